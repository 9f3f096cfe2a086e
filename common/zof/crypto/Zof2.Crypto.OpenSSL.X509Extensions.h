// The extensions of the OpenSSL engine's certificates: one object per extension, typed by its OID for the
// nine extensions of RFC 5280 that the system reads, a plain extension for every other.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Zof2.Crypto.OpenSSL.RSAUtils.h"
#include "Zof2.Crypto.h"

struct X509_extension_st;

namespace Zof {

// Every extension object keeps its certificate alive. Decoding runs once, on first demand; a value that does
// not decode leaves the empty values and raises nothing.
class TOpenSSLX509Extension : public virtual IX509Extension {
public:
    TOpenSSLX509Extension(TX509Handle certificate, X509_extension_st* extension);

    std::shared_ptr<IOid> GetOid() override;
    TBytes GetRawData() override;
    // ENotSupportedException "Modification of OID is not supported." / "Modification of RawData is not
    // supported."
    void SetOid(std::shared_ptr<IOid> value) override;
    void SetRawData(const TBytes& value) override;
    // The default engine's formatter; empty text for an extension without value.
    std::string Format(bool multiline) override;
    bool GetCritical() override;

private:
    void Load();

    TX509Handle FCertificate;
    X509_extension_st* FExtension;
    std::shared_ptr<IOid> FOid;
    TBytes FRawData;
    bool FCritical = false;
    bool FLoaded = false;
};

class TOpenSSLX509Extensions : public virtual IX509Extensions {
public:
    using TFactory = std::function<std::shared_ptr<IX509Extension>(const TX509Handle&, X509_extension_st*)>;

    explicit TOpenSSLX509Extensions(TX509Handle certificate) : FCertContext(std::move(certificate)) {}

    int GetCount() override;
    // EArgumentOutOfRangeException outside 0 .. count-1.
    std::shared_ptr<IX509Extension> GetItem(int index) override;
    // The first in certificate order whose OID equals oidValue ignoring ASCII case; null when none.
    std::shared_ptr<IX509Extension> FindByOid(const std::string& oidValue) override;
    bool HasExtension(const std::string& oidValue) override;
    std::shared_ptr<IX509BasicConstraintsExtension> GetBasicConstraints() override;
    std::shared_ptr<IX509AuthorityKeyIdentifierExtension> GetAuthorityKeyIdentifier() override;
    std::shared_ptr<IX509AuthorityInformationAccessExtension> GetAuthorityInformationAccess() override;
    std::shared_ptr<IX509SubjectAlternativeNameExtension> GetSubjectAlternativeName() override;
    std::shared_ptr<IX509CertificatePoliciesExtension> GetCertificatePolicies() override;
    std::shared_ptr<IX509EnhancedKeyUsageExtension> GetEnhancedKeyUsage() override;
    std::shared_ptr<IX509CRLDistributionPointsExtension> GetCRLDistributionPoints() override;
    std::shared_ptr<IX509SubjectKeyIdentifierExtension> GetSubjectKeyIdentifier() override;
    std::shared_ptr<IX509KeyUsageExtension> GetKeyUsage() override;

private:
    void LoadExtensions();
    void RegisterExtensionFactories();
    template <class I> std::shared_ptr<I> Typed(const char* oid) {
        return std::dynamic_pointer_cast<I>(FindByOid(oid));
    }

    TX509Handle FCertContext;
    std::vector<std::shared_ptr<IX509Extension>> FExtensions;
    std::map<std::string, TFactory> FExtensionFactories;
    bool FLoaded = false;
};

} // namespace Zof

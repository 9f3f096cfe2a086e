// The OpenSSL engine's certificates: the loader, the certificate over an OpenSSL certificate object with its
// private key when it has one, and the certificate stores (PKCS#12 data, or a read-only folder of certificate
// files standing for a system store).
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Zof2.Crypto.OpenSSL.RSAUtils.h"
#include "Zof2.Crypto.h"

struct X509_name_st;

namespace Zof {

// The X.500 text of a name: "key=value" joined by ", " (the values of one multi-valued part by " + "), in
// encoded order or reversed. Values holding , + = " < > # ; a line break or surrounding blanks are quoted
// with ", a quote inside doubled; attributes without a short key are written "OID.<dotted>".
std::string X500NameToText(X509_name_st* name, bool reverse);

enum class TStoreLocation { CurrentUser, LocalMachine };
enum class TStoreName {
    AddressBook,
    AuthRoot,
    CertificateAuthority,
    Disallowed,
    My,
    Root,
    TrustedPeople,
    TrustedPublisher
};

class IX509Store {
public:
    virtual ~IX509Store() = default;
    virtual TStoreLocation GetStoreLocation() = 0;
    virtual TStoreName GetStoreName() = 0;
    // In the store's order; each a new certificate object.
    virtual std::vector<std::shared_ptr<IX509Certificate>> Certificates() = 0;
};

class IOpenSSLX509Certificate {
public:
    virtual ~IOpenSSLX509Certificate() = default;
    virtual x509_st* CertContext() = 0;
};

class TOpenSSLX509Loader : public virtual IX509Loader {
public:
    std::shared_ptr<IX509Certificate> ImportFromBytes(const TBytes& data,
                                                      const std::string& password) override;
    std::shared_ptr<IX509Certificate> ImportFromPkcs12(const TBytes& data,
                                                       const std::string& password) override;
    // The key must be a PEM RSA private key (PKCS#1 or PKCS#8).
    std::shared_ptr<IX509Certificate> ImportFromCertAndKey(const TBytes& cert, const TBytes& key) override;
};

class TOpenSSLX509Certificate : public virtual IOpenSSLX509Certificate,
                                public virtual IX509Certificate,
                                public std::enable_shared_from_this<TOpenSSLX509Certificate> {
public:
    // PEM or DER. A password: EOpenSSLException "Unsupported key encryption"; other bytes:
    // "[X.509] Unable to load certificate".
    static std::shared_ptr<IX509Certificate> LoadFromBytes(const TBytes& bytes, const std::string& password);
    static std::shared_ptr<IX509Certificate>
    LoadFromCertAndKey(const TBytes& certificate, const TBytes& privateKey, const std::string& password);
    // The first certificate with a private key, else the first that is not a CA, else the first.
    static std::shared_ptr<IX509Certificate> LoadFromPkcs12(const TBytes& bytes, const std::string& password);

    // Takes over the certificate and, when given, its private key.
    explicit TOpenSSLX509Certificate(TX509Handle certificate, TPKeyHandle privateKey = nullptr);

    x509_st* CertContext() override { return FCertContext.get(); }

    // The X.500 text of the name in its encoded order ("C=BR, O=..., CN=...").
    std::shared_ptr<IX501RDN> GetIssuer() override;
    std::shared_ptr<IX501RDN> GetSubject() override;
    TBytes GetSerialNumber() override;
    std::string GetSerialNumberString() override;
    int GetVersion() override;
    TDateTime GetNotBefore() override; // local time
    TDateTime GetNotAfter() override;
    std::shared_ptr<IX509Extensions> GetExtensions() override;
    bool IsCertificateAuthority() override;
    std::shared_ptr<IRSAPublicKey> GetPublicKey() override;
    bool HasPrivateKey() override { return FPrivateKey != nullptr; }
    std::shared_ptr<IRSAPrivateKey> GetPrivateKey() override;
    TBytes ExportCertificateDer() override;
    TBytes ExportCertificatePem() override;
    TBytes ExportCertificatePkcs12(const std::string& password) override;
    TBytes ExportCertificate(TX509CertificateFormat format, const std::string& password = "");
    TBytes CertHash() override { return CertHash(THashAlgorithm::SHA1); }
    TBytes CertHash(THashAlgorithm hashAlgorithm) override;
    std::string CertHashString() override { return CertHashString(THashAlgorithm::SHA1); }
    std::string CertHashString(THashAlgorithm hashAlgorithm) override;

private:
    TX509Handle FCertContext;
    TPKeyHandle FPrivateKey;
    std::shared_ptr<IX509Extensions> FExtensions;
};

// A system store is a folder <root>/<store name> ("AddressBook", "AuthRoot", "CA", "Disallowed", "MY",
// "ROOT", "TrustedPeople", "SPC") of certificate files, PEM (one or more certificates) or DER, read in
// file-name order; other files are passed over. The store is never written to.
class TX509Store : public virtual IX509Store {
public:
    TX509Store(TStoreLocation storeLocation, TStoreName storeName);
    // EInvalidCertificateOrPassword "Invalid PKCS#12 content: ..." / "Invalid PKCS#12 password: ..."; data
    // that does not decrypt: EOpenSSLException with the details "Unable to import PKCS#12 certificate store".
    // Both the current algorithms and the legacy ones (RC2, 3DES) are read.
    static std::shared_ptr<TX509Store> OpenFromPkcs12(const TBytes& bytes, const std::string& password);

    // The folder of a location's stores. Defaults: CurrentUser $XDG_DATA_HOME/zuv/certificates (or
    // ~/.local/share/zuv/certificates), LocalMachine /etc/zuv/certificates.
    static std::string GetStoreRoot(TStoreLocation location);
    static void SetStoreRoot(TStoreLocation location, const std::string& folder);
    static std::string StoreNameText(TStoreName name);

    TStoreLocation GetStoreLocation() override { return FLocation; }
    TStoreName GetStoreName() override { return FName; }
    // A system store whose folder cannot be read: EOpenSSLException with "Unable to open certificate store".
    std::vector<std::shared_ptr<IX509Certificate>> Certificates() override;

private:
    struct REntry {
        TX509Handle Certificate;
        TPKeyHandle PrivateKey;
    };
    TX509Store() = default;
    void OpenStore();

    TStoreLocation FLocation = TStoreLocation::CurrentUser;
    TStoreName FName = TStoreName::AddressBook;
    bool FOpened = false;
    std::vector<REntry> FEntries;
};

} // namespace Zof

// The OpenSSL engine's OID lookup over OpenSSL's object catalogue and its ASN.1 formatter over OpenSSL's
// extension printer.
#pragma once
#include <memory>
#include <string>
#include "Zof2.Crypto.Base.h"
#include "Zof2.Crypto.Classes.h"

namespace Zof {

// The base's fixed tables and cache answer lookups without a group; every lookup within a group asks the
// catalogue. OpenSSL's catalogue has no groups, so an object's group is judged from what OpenSSL knows of it
// (a digest, a cipher, a signature or key algorithm, a registered extension, a name attribute, a key purpose,
// a policy). Names are OpenSSL's long names; short names are accepted too. Unknown keys give empty text.
class TOpenSSLOidLookup : public TOidLookup {
public:
    TOpenSSLOidLookup() = default;

protected:
    bool ShouldUseCache(TOidGroup oidGroup) override { return oidGroup == TOidGroup::All; }
    std::string NativeOidToFriendlyName(const std::string& oid, TOidGroup oidGroup,
                                        bool fallBackToAllGroups) override;
    std::string NativeFriendlyNameToOid(const std::string& friendlyName, TOidGroup oidGroup,
                                        bool fallBackToAllGroups) override;
};

// The text OpenSSL prints for a known extension value; empty text for an unknown OID or a value that does not
// decode. Without multiline the lines are joined by ", ".
class TOpenSSLAsnFormatter : public TAsnFormatter {
protected:
    std::string FormatNative(const std::shared_ptr<IOid>& oid, const TBytes& rawData,
                             bool multiline) override;
};

} // namespace Zof

// The engine-independent classes behind the crypto contract: key-pair, credential and signing-key holders,
// the distinguished-name reader, the table-driven OID lookup that an engine extends, PEM sniffing and the
// crypto exception family.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "Platform.Rtl.Exceptions.h"
#include "Zof2.Collections.h"
#include "Zof2.Crypto.h"

namespace Zof {

ZUV_DECLARE_EXCEPTION(ECryptographicException, TRtlException)
ZUV_DECLARE_EXCEPTION(ECertificateException, ECryptographicException)

// Created with an empty message, they carry their default text.
class EInvalidCertificate : public ECertificateException {
public:
    explicit EInvalidCertificate(const std::string& message = "")
        : ECertificateException(message.empty() ? "O certificado é inválido" : message) {}
    const char* ClassName() const noexcept override { return "EInvalidCertificate"; }
};

class EInvalidCertificateOrPassword : public ECertificateException {
public:
    explicit EInvalidCertificateOrPassword(const std::string& message = "")
        : ECertificateException(message.empty() ? "Certificado ou senha inválidos" : message) {}
    const char* ClassName() const noexcept override { return "EInvalidCertificateOrPassword"; }
};

// ---------------------------------------------------------------------------------------------------------------
// Holders: they keep their parts from construction on and never change them.

class TAsymmetricKeyPair : public virtual IAsymmetricKeyPair {
public:
    TAsymmetricKeyPair(std::shared_ptr<IPublicKey> publicKey, std::shared_ptr<IPrivateKey> privateKey)
        : FPublicKey(std::move(publicKey)), FPrivateKey(std::move(privateKey)) {}
    std::shared_ptr<IPublicKey> GetPublicKey() override { return FPublicKey; }
    std::shared_ptr<IPrivateKey> GetPrivateKey() override { return FPrivateKey; }

private:
    std::shared_ptr<IPublicKey> FPublicKey;
    std::shared_ptr<IPrivateKey> FPrivateKey;
};

class TRSAKeyPair : public TAsymmetricKeyPair, public virtual IRSAKeyPair {
public:
    TRSAKeyPair(std::shared_ptr<IRSAPublicKey> publicKey, std::shared_ptr<IRSAPrivateKey> privateKey)
        : TAsymmetricKeyPair(publicKey, privateKey), FRSAPublicKey(std::move(publicKey)),
          FRSAPrivateKey(std::move(privateKey)) {}
    std::shared_ptr<IRSAPublicKey> GetRSAPublicKey() override { return FRSAPublicKey; }
    std::shared_ptr<IRSAPrivateKey> GetRSAPrivateKey() override { return FRSAPrivateKey; }

private:
    std::shared_ptr<IRSAPublicKey> FRSAPublicKey;
    std::shared_ptr<IRSAPrivateKey> FRSAPrivateKey;
};

class TRSACredential : public virtual IRSACredential {
public:
    explicit TRSACredential(std::shared_ptr<IRSAKeyPair> keyPair) : FRSAKeyPair(std::move(keyPair)) {}
    std::shared_ptr<IRSAKeyPair> GetRSAKeyPair() override { return FRSAKeyPair; }

private:
    std::shared_ptr<IRSAKeyPair> FRSAKeyPair;
};

class TX509Credential : public virtual IX509Credential {
public:
    explicit TX509Credential(std::shared_ptr<IX509Certificate> certificate) : FX509(std::move(certificate)) {}
    std::shared_ptr<IX509Certificate> GetX509() override { return FX509; }

private:
    std::shared_ptr<IX509Certificate> FX509;
};

// Signs with the pair's private key and the engine's default signature padding.
class TSigningKey : public virtual ISigningKey {
public:
    explicit TSigningKey(std::shared_ptr<IAsymmetricKeyPair> keyPair) : FKeyPair(std::move(keyPair)) {}
    std::shared_ptr<IPublicKey> GetPublicKey() override { return FKeyPair->GetPublicKey(); }
    TBytes Sign(const TBytes& data, THashAlgorithm hashAlgorithm) override {
        return FKeyPair->GetPrivateKey()->Sign(data, hashAlgorithm);
    }

private:
    std::shared_ptr<IAsymmetricKeyPair> FKeyPair;
};

// Asks the certificate for its private key first: a certificate without a usable one fails here, with the
// engine's exception.
class TX509SigningKey : public TSigningKey, public virtual IX509SigningKey {
public:
    explicit TX509SigningKey(std::shared_ptr<IX509Certificate> certificate);
    std::shared_ptr<IX509Certificate> GetCertificate() override { return FCertificate; }

private:
    std::shared_ptr<IX509Certificate> FCertificate;
};

// ---------------------------------------------------------------------------------------------------------------
// Distinguished names

class TX501Attribute : public virtual IX501Attribute {
public:
    // The name "ST" is kept as "S".
    TX501Attribute(const std::string& name, std::string value);
    std::string GetName() override { return FName; }
    std::string GetValue() override { return FValue; }

private:
    std::string FName;
    std::string FValue;
};

enum class TDNTokenType { PairKey, PairValue, Eof };

// Reads "key=value" pairs separated by "," or ";" (or by "/" alone when the name begins with "/"). Keys are
// identifiers or "OID." followed by a dotted identifier; values may be quoted with ' or " (a doubled quote
// inside is one quote character), and take "\x" byte escapes (UTF-8) and "\c" character escapes.
// EConvertError "TDNTokenizer: Invalid char \"%s\"" for a character that cannot start a key.
class TDNTokenizer {
public:
    explicit TDNTokenizer(std::string name);
    TDNTokenType NextToken();
    TDNTokenType CurrTokenType() const { return FCurrTokenType; }
    const std::string& PairKey() const { return FPairKey; }
    const std::string& PairValue() const { return FPairValue; }
    std::size_t LastPos() const { return FLastPos; }

private:
    char Ch(std::size_t pos) const { return pos < FName.size() ? FName[pos] : '\0'; }
    bool IsSeparator(char c) const;
    std::string ReadValue();

    TDNTokenType FCurrTokenType = TDNTokenType::Eof;
    std::vector<char> FSeparators;
    std::string FName;
    std::size_t FPos = 0;
    std::size_t FLastPos = 0;
    std::string FPairKey;
    std::string FPairValue;
};

// Parses its text once, on the first question. A tokenizer error is raised once and leaves the attributes
// read before the bad character.
class TX501RDN : public virtual IX501RDN {
public:
    explicit TX501RDN(std::string name) : FName(std::move(name)) {}
    // "name=value" for every attribute joined by ", "; the text unchanged when it yielded no attribute.
    std::string GetName() override;
    const TX501AttributeList& GetValues() override;
    std::shared_ptr<IX501Attribute> GetAttribute(const std::string& name) override;

private:
    void Parse();

    std::string FName;
    TX501AttributeList FValues;
    bool FParsed = false;
};

// ---------------------------------------------------------------------------------------------------------------
// OID lookup

// The fixed tables of well-known identifiers and names; an engine supplies ShouldUseCache and the native
// lookups. Create lookups with TOidLookup::Create<TEngineLookup>(...), which runs Initialize once the object
// is complete. The late-bound tables are locked, so one lookup may serve several threads.
class TOidLookup : public virtual IOidLookup {
public:
    template <class TLookup, class... Args> static std::shared_ptr<TLookup> Create(Args&&... args) {
        auto lookup = std::make_shared<TLookup>(std::forward<Args>(args)...);
        static_cast<TOidLookup&>(*lookup).Initialize();
        return lookup;
    }

    std::string ToFriendlyName(const std::string& oid, TOidGroup oidGroup, bool fallBackToAllGroups) override;
    std::string ToOid(const std::string& friendlyName, TOidGroup oidGroup, bool fallBackToAllGroups) override;

    // Sizes of the fixed tables (114 names and aliases, 103 identifiers, 11 older identifiers).
    std::size_t FriendlyNameCount() const { return FFriendlyNameToOid.size(); }
    std::size_t OidCount() const { return FOidToFriendlyName.size(); }
    std::size_t CompatOidCount() const { return FCompatOids.size(); }

protected:
    TOidLookup();
    virtual void Initialize() {}
    virtual bool ShouldUseCache(TOidGroup oidGroup) = 0;
    virtual std::string NativeOidToFriendlyName(const std::string& oid, TOidGroup oidGroup,
                                                bool fallBackToAllGroups);
    virtual std::string NativeFriendlyNameToOid(const std::string& friendlyName, TOidGroup oidGroup,
                                                bool fallBackToAllGroups);

private:
    std::unordered_map<std::string, std::string> FCompatOids;
    std::unordered_map<std::string, std::string, TIgnoreCaseHash, TIgnoreCaseEqual> FFriendlyNameToOid;
    std::unordered_map<std::string, std::string> FOidToFriendlyName;
    TConcurrentDictionary<std::string, std::string, TIgnoreCaseHash, TIgnoreCaseEqual>
        FLateBoundFriendlyNameToOid;
    TConcurrentDictionary<std::string, std::string> FLateBoundOidToFriendlyName;
};

// ---------------------------------------------------------------------------------------------------------------
// PEM sniffing: looks for the RFC 7468 begin lines (before the first zero byte).

class TSSLUtils {
public:
    TSSLUtils() = delete;
    static bool IsPEM(const TBytes& bytes);
    static bool IsPEM(const TBytes& bytes, std::string_view subStr);
    static bool IsPEM(const TBytes& bytes, const TBytes& subStr);
    static bool IsX509CertificatePEM(const TBytes& bytes);
    static bool IsPublicKeyPEM(const TBytes& bytes);
    // Exception "RSAKeyFormat not supported" for a value outside the enumeration.
    static bool IsPublicKeyPEMFormat(const TBytes& bytes, TRSAPublicKeyFormat format);
    static bool IsPrivateKeyPEM(const TBytes& bytes);
    static bool IsPrivateKeyPEMFormat(const TBytes& bytes, TRSAPrivateKeyFormat format);
    static bool IsEncryptedPrivateKeyPEM(const TBytes& bytes);
    // ECryptographicException "Unrecognized RSA key format" for a value outside the enumeration.
    static bool IsEncryptedPrivateKeyPEM(const TBytes& bytes, TRSAPrivateKeyFormat format);
    // ECryptographicException "Unrecognized RSA private key format" / "Unrecognized RSA public key format".
    static TRSAPrivateKeyFormat DetectPEMPrivateKeyFormat(const TBytes& bytes);
    static TRSAPublicKeyFormat DetectPEMPublicKeyFormat(const TBytes& bytes);
};

} // namespace Zof

// The cryptography contract of the common library: the provider and its services, keys, certificates,
// extensions, object identifiers, credentials and signing keys. It holds no cryptography; engines implement
// it and register with TEngineRegister<ICryptoProvider>. Every interface is held by std::shared_ptr;
// interface parents are inherited virtually so that a class may implement a child interface over a class that
// implements the parent. An operation that fails raises an exception of the ECryptographicException family.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Common.Engine.Factory.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Text.h"

namespace Zof {

using Platform::Rtl::TBytes;
using Platform::Rtl::TDateTime;
using TStringArray = std::vector<std::string>;

// Sets out how callers reach cryptography without naming an engine. They obtain a provider, take a
// service from it and receive keys, certificates or plain bytes. The RSA service generates and
// imports keys, while the X509 service turns encoded data into a certificate that leads on to its
// names, keys and extensions. General key interfaces have RSA children that add padding and format
// choices, so a caller can work at either level. Enumerations and plain structs carry options in
// and decoded values out. A default engine has to be registered before the first provider is
// requested.
enum class THashAlgorithm { MD5, SHA1, SHA256, SHA384, SHA512 };
enum class TAsymmetricAlgorithm { RSA, DSA, ECDSA };
// DER is the binary form; PEM is the same data as Base64 text between BEGIN and END lines.
enum class TKeyEncoding { DER, PEM };
enum class TX509CertificateFormat { PEM, DER, PKCS12 };
// PKCS1 holds the bare RSA numbers, while SPKI wraps them with an algorithm identifier. A reader
// expecting one does not find the other's structure.
enum class TRSAPublicKeyFormat { PKCS1, SPKI };
enum class TRSAPrivateKeyFormat { PKCS1, PKCS8 };
// Padding limits the input size. With a 2048-bit key (256 bytes) one operation takes at most 245
// bytes under PKCS1, 214 under OAEP_SHA1 and 190 under OAEP_SHA256. Decrypt needs the padding that
// Encrypt used.
enum class TRSAEncryptionPadding { PKCS1, OAEP_SHA1, OAEP_SHA256 };
// Verify has to be given the same padding as Sign; a PSS signature does not verify as PKCS1.
enum class TRSASignaturePadding { PKCS1, PSS };
// All comes first and so has the value 0, which makes a value-initialized group mean All.
enum class TOidGroup {
    All,
    HashAlgorithm,
    EncryptionAlgorithm,
    PublicKeyAlgorithm,
    SignatureAlgorithm,
    Attribute,
    ExtensionOrAttribute,
    EnhancedKeyUsage,
    Policy,
    Template,
    KeyDerivationFunction
};

// For example, method 1.3.6.1.5.5.7.48.1 marks an OCSP responder and 1.3.6.1.5.5.7.48.2 the place
// of the issuer's certificate.
struct TX509AccessDescription {
    std::string AccessMethod; // dotted OID
    std::string AccessMethodName;
    std::string AccessLocation;
};

struct TX509PolicyInformation {
    std::string PolicyIdentifier; // dotted OID
    TStringArray PolicyQualifiers;
};

// All three parts are optional in the certificate, so a reader has to cope with empty lists.
// Reasons has an initializer because a plain integer member would otherwise start with an
// indeterminate value.
struct TX509DistributionPoint {
    TStringArray DistributionPointName;
    std::uint32_t Reasons = 0;
    TStringArray CRLIssuer;
};

// Bit i is key-usage bit i of RFC 5280 (0 digitalSignature ... 8 decipherOnly).
using TKeyUsageMask = std::uint16_t;

// Forward declarations are enough for the provider, which only returns pointers to these services;
// their definitions follow below.
class ISecureRandom;
class IConvert;
class IHash;
class IRSAAlgorithm;
class IOidLookup;
class IAsnFormatter;
class IX509Loader;

// ---------------------------------------------------------------------------------------------------------------
// Provider and services

// Every call makes new objects; nothing is shared between calls.
class ICryptoProvider {
public:
    // Virtual, as in the other root interfaces here, so that deleting an object through its
    // interface runs the engine class's destructor.
    virtual ~ICryptoProvider() = default;
    virtual std::shared_ptr<ISecureRandom> SecureRandom() = 0;
    virtual std::shared_ptr<IConvert> Convert() = 0;
    // The algorithm is fixed when the digest is created; a second message or another algorithm
    // needs a new object.
    virtual std::shared_ptr<IHash> InitHash(THashAlgorithm algorithm) = 0;
    virtual std::shared_ptr<IRSAAlgorithm> RSA() = 0;
    virtual std::shared_ptr<IOidLookup> OidLookup() = 0;
    virtual std::shared_ptr<IAsnFormatter> AsnFormatter() = 0;
    virtual std::shared_ptr<IX509Loader> X509() = 0;
};

// Bytes from a cryptographically secure generator; the text forms draw size characters (UTF-8 code points of
// the alphabet) with equal chances for every character.
class ISecureRandom {
public:
    virtual ~ISecureRandom() = default;
    virtual TBytes RandomBytes(int size) = 0;
    virtual std::string RandomString(int size) = 0;                             // letters and digits
    // size counts characters, not bytes: three characters from an alphabet of two-byte letters
    // give six bytes of UTF-8.
    virtual std::string RandomString(const std::string& charset, int size) = 0; // the caller's alphabet
    virtual std::string RandomChars(int size) = 0;                              // letters
    virtual std::string RandomLowerString(int size) = 0; // lower-case letters and digits
    virtual std::string RandomLowerChars(int size) = 0;  // lower-case letters
    virtual std::string RandomDigits(int size) = 0;      // digits
};

// Standard Base64 (RFC 4648) as ASCII bytes, with padding and no line breaks.
class IConvert {
public:
    virtual ~IConvert() = default;
    // The output has four characters for every started group of three bytes, so 5 bytes give 8
    // characters, the last one a padding sign.
    virtual TBytes Base64Encode(const TBytes& input) = 0;
    virtual TBytes Base64Decode(const TBytes& input) = 0;
};

// A fresh digest state: Update any number of times, then HashAsBytes once.
class IHash {
public:
    virtual ~IHash() = default;
    // The pieces form one message: updating with "ab" and then "c" gives the digest of "abc".
    virtual void Update(const TBytes& bytes) = 0;
    // The length follows from the algorithm: 16 bytes for MD5, 20 for SHA1, then 32, 48 and 64 for
    // the SHA-2 sizes.
    virtual TBytes HashAsBytes() = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Asymmetric keys and algorithms. The short forms use the defaults: public-key export SPKI, private-key
// export PKCS8, encryption OAEP_SHA1, signatures PKCS1. An empty password means an unencrypted key.

class IPublicKey;
class IRSAPublicKey;

// Holds what both halves of a key have in common. It does not tell a public key from a private
// one; that takes a cast to IPublicKey or IPrivateKey.
class IAsymmetricKey {
public:
    virtual ~IAsymmetricKey() = default;
    virtual TAsymmetricAlgorithm GetAlgorithm() = 0;
    // For RSA this also gives the length of a signature or ciphertext block: 2048 bits make 256
    // bytes.
    virtual int GetKeySizeBits() = 0;
};

class IPublicKey : public virtual IAsymmetricKey {
public:
    virtual TBytes ExportKeyPem() = 0;
    virtual TBytes ExportKey(TKeyEncoding encoding) = 0;
    // Forms a pair with the short Decrypt of IPrivateKey. Both rely on the same default padding,
    // so changing it on one side alone breaks the round trip.
    virtual TBytes Encrypt(const TBytes& data) = 0;
    // The signature comes as bare bytes, so the caller has to supply the hash algorithm that was
    // given to Sign.
    virtual bool Verify(const TBytes& data, const TBytes& signature, THashAlgorithm hashAlgorithm) = 0;
};

class IPrivateKey : public virtual IAsymmetricKey {
public:
    // Takes no password; use ExportKey when the private key has to leave in encrypted form.
    virtual TBytes ExportKeyPem() = 0;
    virtual TBytes ExportKey(TKeyEncoding encoding, const std::string& password) = 0;
    virtual std::shared_ptr<IPublicKey> DerivePublicKey() = 0;
    virtual TBytes Decrypt(const TBytes& data) = 0;
    virtual TBytes Sign(const TBytes& data, THashAlgorithm hashAlgorithm) = 0;
};

// The using declarations are needed because an overload declared here hides inherited methods of
// the same name. Without them Encrypt(data) would not compile on an IRSAPublicKey, although it
// works on an IPublicKey.
class IRSAPublicKey : public virtual IPublicKey {
public:
    using IPublicKey::Encrypt;
    using IPublicKey::ExportKey;
    using IPublicKey::Verify;
    virtual TBytes ExportKey(TKeyEncoding encoding, TRSAPublicKeyFormat format) = 0;
    virtual TBytes Encrypt(const TBytes& data, TRSAEncryptionPadding padding) = 0;
    virtual bool Verify(const TBytes& data, const TBytes& signature, THashAlgorithm hashAlgorithm,
                        TRSASignaturePadding padding) = 0;
};

// The using declarations serve the same purpose as in IRSAPublicKey. ExportKeyPem needs none,
// since no overload here shares its name.
class IRSAPrivateKey : public virtual IPrivateKey {
public:
    using IPrivateKey::Decrypt;
    using IPrivateKey::ExportKey;
    using IPrivateKey::Sign;
    virtual TBytes ExportKey(TKeyEncoding encoding, TRSAPrivateKeyFormat format,
                             const std::string& password) = 0;
    // Has its own name because an override cannot narrow a shared_ptr result: shared_ptr types are
    // not covariant, even where the interfaces they point to are related.
    virtual std::shared_ptr<IRSAPublicKey> DeriveRSAPublicKey() = 0;
    // The padding has to be the one used for encryption; the ciphertext does not state it.
    virtual TBytes Decrypt(const TBytes& data, TRSAEncryptionPadding padding) = 0;
    virtual TBytes Sign(const TBytes& data, THashAlgorithm hashAlgorithm, TRSASignaturePadding padding) = 0;
};

class IAsymmetricKeyPair {
public:
    virtual ~IAsymmetricKeyPair() = default;
    virtual std::shared_ptr<IPublicKey> GetPublicKey() = 0;
    virtual std::shared_ptr<IPrivateKey> GetPrivateKey() = 0;
};

// The RSA-typed views of the pair's two keys (C++ cannot overload on the result type alone).
class IRSAKeyPair : public virtual IAsymmetricKeyPair {
public:
    virtual std::shared_ptr<IRSAPublicKey> GetRSAPublicKey() = 0;
    virtual std::shared_ptr<IRSAPrivateKey> GetRSAPrivateKey() = 0;
};

// Results come back as general interfaces. A caller that needs to choose paddings or formats
// should use the RSA-typed methods of IRSAAlgorithm instead of casting.
class IAsymmetricAlgorithm {
public:
    virtual ~IAsymmetricAlgorithm() = default;
    virtual TAsymmetricAlgorithm GetAlgorithm() = 0;
    virtual std::shared_ptr<IAsymmetricKeyPair> GenerateKeyPair(int keySizeBits) = 0;
    // The private key is enough, because the public half can be derived from it.
    virtual std::shared_ptr<IAsymmetricKeyPair> ImportKeyPair(std::shared_ptr<IPrivateKey> privateKey) = 0;
    virtual std::shared_ptr<IAsymmetricKeyPair> ImportKeyPairFromPkcs12(const TBytes& data,
                                                                        const std::string& password) = 0;
    virtual std::shared_ptr<IPublicKey> ImportPublicKey(const TBytes& data) = 0;
    virtual std::shared_ptr<IPrivateKey> ImportPrivateKey(const TBytes& data,
                                                          const std::string& password) = 0;
};

// Repeats the base's generating and importing methods with RSA result types. An engine implements
// both sets, so a change to one has to be carried over to its counterpart or the two views drift
// apart.
class IRSAAlgorithm : public virtual IAsymmetricAlgorithm {
public:
    virtual std::shared_ptr<IRSAKeyPair> GenerateRSAKeyPair(int keySizeBits) = 0;
    virtual std::shared_ptr<IRSAKeyPair> ImportRSAKeyPair(std::shared_ptr<IRSAPrivateKey> privateKey) = 0;
    virtual std::shared_ptr<IRSAKeyPair> ImportRSAKeyPairFromPkcs12(const TBytes& data,
                                                                    const std::string& password) = 0;
    virtual std::shared_ptr<IRSAPublicKey> ImportRSAPublicKey(const TBytes& data) = 0;
    virtual std::shared_ptr<IRSAPrivateKey> ImportRSAPrivateKey(const TBytes& data,
                                                                const std::string& password) = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Object identifiers and ASN.1 data

class IOidLookup {
public:
    virtual ~IOidLookup() = default;
    // Empty text when unknown.
    virtual std::string ToFriendlyName(const std::string& oid, TOidGroup oidGroup,
                                       bool fallBackToAllGroups) = 0;
    virtual std::string ToOid(const std::string& friendlyName, TOidGroup oidGroup,
                              bool fallBackToAllGroups) = 0;
};

// Objects are mutable and held by shared pointer, so a setter's change is visible to everyone
// holding the same object. Use Clone before altering an identifier that others may hold.
class IOid {
public:
    virtual ~IOid() = default;
    virtual void SetValue(const std::string& value) = 0;
    virtual std::string GetFriendlyName() = 0;
    virtual void SetFriendlyName(const std::string& value) = 0;
    virtual std::string GetValue() = 0;
    virtual void SetGroup(TOidGroup value) = 0;
    virtual TOidGroup GetGroup() = 0;
    virtual std::shared_ptr<IOid> Clone() = 0;
};

// The OID says how the raw bytes are to be read; the bytes alone do not tell. An implementation
// may refuse the setters: the OpenSSL extension class raises ENotSupportedException for both.
class IAsnEncodedData {
public:
    virtual ~IAsnEncodedData() = default;
    virtual std::shared_ptr<IOid> GetOid() = 0;
    virtual TBytes GetRawData() = 0;
    virtual void SetOid(std::shared_ptr<IOid> value) = 0;
    virtual void SetRawData(const TBytes& value) = 0;
    virtual std::string Format(bool multiline) = 0;
};

// Formats an identifier and bytes that need not belong to an object. The OpenSSL extension class
// relies on the default engine's formatter for its own Format.
class IAsnFormatter {
public:
    virtual ~IAsnFormatter() = default;
    virtual std::string Format(std::shared_ptr<IOid> oid, const TBytes& rawData, bool multiline) = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Names and certificates

class IX501Attribute {
public:
    virtual ~IX501Attribute() = default;
    virtual std::string GetName() = 0;
    virtual std::string GetValue() = 0;
};

using TX501AttributeList = std::vector<std::shared_ptr<IX501Attribute>>;

class IX501RDN {
public:
    virtual ~IX501RDN() = default;
    virtual std::string GetName() = 0;
    // Returned by reference, so hold the IX501RDN pointer for as long as the list is in use. A
    // name may contain the same attribute several times, such as two organizational units; this
    // list is the way to reach those after the first.
    virtual const TX501AttributeList& GetValues() = 0;
    // The first attribute of that name ignoring letter case, or null.
    virtual std::shared_ptr<IX501Attribute> GetAttribute(const std::string& name) = 0;
};

class IX509Extension;
class IX509BasicConstraintsExtension;
class IX509AuthorityKeyIdentifierExtension;
class IX509AuthorityInformationAccessExtension;
class IX509SubjectAlternativeNameExtension;
class IX509CertificatePoliciesExtension;
class IX509EnhancedKeyUsageExtension;
class IX509CRLDistributionPointsExtension;
class IX509SubjectKeyIdentifierExtension;
class IX509KeyUsageExtension;

// The typed getters answer null when the certificate lacks that extension.
class IX509Extensions {
public:
    virtual ~IX509Extensions() = default;
    virtual int GetCount() = 0;
    // Zero-based; the list's index error outside 0 .. count-1.
    virtual std::shared_ptr<IX509Extension> GetItem(int index) = 0;
    // Null means not found, so test the result or ask HasExtension before using it.
    virtual std::shared_ptr<IX509Extension> FindByOid(const std::string& oidValue) = 0;
    virtual bool HasExtension(const std::string& oidValue) = 0;
    // In the OpenSSL engine the typed getters search by OID and then cast, so null also results
    // when the object found is not of the requested type.
    virtual std::shared_ptr<IX509BasicConstraintsExtension> GetBasicConstraints() = 0;
    virtual std::shared_ptr<IX509AuthorityKeyIdentifierExtension> GetAuthorityKeyIdentifier() = 0;
    virtual std::shared_ptr<IX509AuthorityInformationAccessExtension> GetAuthorityInformationAccess() = 0;
    virtual std::shared_ptr<IX509SubjectAlternativeNameExtension> GetSubjectAlternativeName() = 0;
    virtual std::shared_ptr<IX509CertificatePoliciesExtension> GetCertificatePolicies() = 0;
    virtual std::shared_ptr<IX509EnhancedKeyUsageExtension> GetEnhancedKeyUsage() = 0;
    virtual std::shared_ptr<IX509CRLDistributionPointsExtension> GetCRLDistributionPoints() = 0;
    virtual std::shared_ptr<IX509SubjectKeyIdentifierExtension> GetSubjectKeyIdentifier() = 0;
    virtual std::shared_ptr<IX509KeyUsageExtension> GetKeyUsage() = 0;
};

class IX509Certificate {
public:
    virtual ~IX509Certificate() = default;
    virtual std::shared_ptr<IX501RDN> GetIssuer() = 0;
    virtual std::shared_ptr<IX501RDN> GetSubject() = 0;
    virtual TBytes GetSerialNumber() = 0;
    virtual std::string GetSerialNumberString() = 0; // lower-case hexadecimal
    // The certificate encodes the version less one: a version 3 certificate stores 2 and answers 3
    // here.
    virtual int GetVersion() = 0;                    // 1, 2 or 3; 0 when unknown
    virtual TDateTime GetNotBefore() = 0;
    virtual TDateTime GetNotAfter() = 0;
    virtual std::shared_ptr<IX509Extensions> GetExtensions() = 0;
    virtual bool IsCertificateAuthority() = 0;
    virtual std::shared_ptr<IRSAPublicKey> GetPublicKey() = 0;
    // Ask this before GetPrivateKey. A certificate read from DER alone carries just the public
    // key.
    virtual bool HasPrivateKey() = 0;
    virtual std::shared_ptr<IRSAPrivateKey> GetPrivateKey() = 0;
    virtual TBytes ExportCertificateDer() = 0;
    virtual TBytes ExportCertificatePem() = 0;
    // PKCS12 is the one export here whose format can carry the private key along with the
    // certificate; the DER and PEM forms hold the certificate alone.
    virtual TBytes ExportCertificatePkcs12(const std::string& password) = 0;
    virtual TBytes CertHash() = 0; // SHA1
    // Compare hashes only when both come from the same algorithm: the short form gives 20 bytes of
    // SHA1, while SHA256 gives 32.
    virtual TBytes CertHash(THashAlgorithm hashAlgorithm) = 0;
    virtual std::string CertHashString() = 0; // SHA1
    virtual std::string CertHashString(THashAlgorithm hashAlgorithm) = 0;
};

class IX509Loader {
public:
    virtual ~IX509Loader() = default;
    // There is no format argument, so the implementation has to work out the encoding from the
    // data.
    virtual std::shared_ptr<IX509Certificate> ImportFromBytes(const TBytes& data,
                                                              const std::string& password) = 0;
    virtual std::shared_ptr<IX509Certificate> ImportFromPkcs12(const TBytes& data,
                                                               const std::string& password) = 0;
    // Certificate and key arrive as separate blocks and have to belong together. Unlike the other
    // two imports, this one has no password parameter.
    virtual std::shared_ptr<IX509Certificate> ImportFromCertAndKey(const TBytes& cert, const TBytes& key) = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Extensions

class IX509Extension : public virtual IAsnEncodedData {
public:
    // Under RFC 5280 a verifier has to reject a certificate with a critical extension that it does
    // not recognize; a non-critical one may be ignored.
    virtual bool GetCritical() = 0;
};

class IX509BasicConstraintsExtension : public virtual IX509Extension {
public:
    virtual bool GetCertificateAuthority() = 0;
    // Separates "no limit" from a limit of 0. Zero is a real constraint: such a CA may issue end
    // certificates but no further intermediate CA. Check this before reading
    // GetPathLengthConstraint.
    virtual bool GetHasPathLengthConstraint() = 0;
    virtual int GetPathLengthConstraint() = 0;
};

class IX509AuthorityKeyIdentifierExtension : public virtual IX509Extension {
public:
    // Matches the subject key identifier of the issuer's certificate, which helps to choose
    // between several issuers of the same name. Issuer and serial number are the other way to name
    // that certificate, and either form may be absent.
    virtual TBytes GetKeyIdentifier() = 0;
    virtual TStringArray GetAuthorityCertIssuer() = 0;
    virtual TBytes GetAuthorityCertSerialNumber() = 0;
};

class IX509AuthorityInformationAccessExtension : public virtual IX509Extension {
public:
    virtual TStringArray GetOCSPUrls() = 0;
    virtual TStringArray GetCAIssuersUrls() = 0;
    // The full list, including access methods other than the two that have a URL getter.
    virtual std::vector<TX509AccessDescription> GetAccessDescriptions() = 0;
};

class IX509SubjectAlternativeNameExtension : public virtual IX509Extension {
public:
    virtual TStringArray GetDnsNames() = 0;
    virtual TStringArray GetEmailAddresses() = 0;
    virtual TStringArray GetIPAddresses() = 0;
    virtual TStringArray GetUris() = 0;
    // An other name consists of an OID and a value whose type depends on it, so it is handed out
    // as encoded data rather than as text.
    virtual std::vector<std::shared_ptr<IAsnEncodedData>> GetOtherNames() = 0;
    // The first other name with that OID value ignoring case, or null.
    virtual std::shared_ptr<IAsnEncodedData> FindOtherName(const std::string& oidValue) = 0;
};

class IX509CertificatePoliciesExtension : public virtual IX509Extension {
public:
    virtual std::vector<TX509PolicyInformation> GetPolicies() = 0;
};

// The six purpose tests are HasKeyPurpose with 1.3.6.1.5.5.7.3.1, .2, .3, .4, .8 and .9.
class IX509EnhancedKeyUsageExtension : public virtual IX509Extension {
public:
    // A certificate without this extension has no such object at all: IX509Extensions answers
    // null. Under RFC 5280 that means the purpose is not restricted, which differs from a list
    // that lacks the wanted purpose.
    virtual TStringArray GetEnhancedKeyUsages() = 0;
    virtual bool HasKeyPurpose(const std::string& oidValue) = 0;
    virtual int GetCount() = 0;
    virtual bool HasServerAuth() = 0;
    virtual bool HasClientAuth() = 0;
    virtual bool HasCodeSigning() = 0;
    virtual bool HasEmailProtection() = 0;
    virtual bool HasTimeStamping() = 0;
    virtual bool HasOcspSigning() = 0;
};

class IX509CRLDistributionPointsExtension : public virtual IX509Extension {
public:
    virtual std::vector<TX509DistributionPoint> GetDistributionPoints() = 0;
    // Flattens the points to their URLs and so loses reasons and CRL issuer; use
    // GetDistributionPoints where those matter.
    virtual TStringArray GetDistributionPointUrls() = 0;
};

class IX509SubjectKeyIdentifierExtension : public virtual IX509Extension {
public:
    // The value that certificates issued by this subject repeat as their authority key identifier.
    virtual TBytes GetKeyIdentifier() = 0;
};

class IX509KeyUsageExtension : public virtual IX509Extension {
public:
    virtual bool GetDigitalSignature() = 0;
    virtual bool GetNonRepudiation() = 0;
    virtual bool GetKeyEncipherment() = 0;
    virtual bool GetDataEncipherment() = 0;
    virtual bool GetKeyAgreement() = 0;
    virtual bool GetKeyCertSign() = 0;
    virtual bool GetCRLSign() = 0;
    // Has a meaning only together with key agreement, as does GetDecipherOnly; RFC 5280 leaves
    // both undefined without it.
    virtual bool GetEncipherOnly() = 0;
    virtual bool GetDecipherOnly() = 0;
    // Nine bits do not fit in a byte. Bit 5 (keyCertSign) is 32 and bit 6 (cRLSign) is 64, so a
    // typical CA has 96. HasKeyUsage(96) is already true with one of the two; to require both,
    // compare GetKeyUsages() & 96 with 96.
    virtual TKeyUsageMask GetKeyUsages() = 0;
    // True when any bit of flags is set in the extension's mask.
    virtual bool HasKeyUsage(TKeyUsageMask flags) = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Credentials and signing keys

class IAuthenticationCredential {
public:
    // The base has no operations. Its virtual destructor makes it polymorphic, so a receiver can
    // use dynamic_pointer_cast to find out which kind of credential it holds.
    virtual ~IAuthenticationCredential() = default;
};

class IRSACredential : public virtual IAuthenticationCredential {
public:
    virtual std::shared_ptr<IRSAKeyPair> GetRSAKeyPair() = 0;
};

class IX509Credential : public virtual IAuthenticationCredential {
public:
    virtual std::shared_ptr<IX509Certificate> GetX509() = 0;
};

// Offers signing without handing out the private key, so a holder can sign and publish the public
// half but cannot export the secret through this interface.
class ISigningKey {
public:
    virtual ~ISigningKey() = default;
    virtual std::shared_ptr<IPublicKey> GetPublicKey() = 0;
    // There is no padding parameter: the implementation decides, and the verifier has to use the
    // same padding.
    virtual TBytes Sign(const TBytes& data, THashAlgorithm hashAlgorithm) = 0;
};

class IX509SigningKey : public virtual ISigningKey {
public:
    // Lets a signer send the certificate with the signature. Its public key has to match
    // GetPublicKey, or receivers cannot verify what Sign produced.
    virtual std::shared_ptr<IX509Certificate> GetCertificate() = 0;
};

// ---------------------------------------------------------------------------------------------------------------

// A new provider from the default engine. With no default engine: EEngineNotFound whose message begins
// "No ICryptoProvider engine registered." and names the engine module to link and register.
std::shared_ptr<ICryptoProvider> GetDefaultCryptoProvider();

class TServiceRegister {
public:
    // Holds static functions only, so creating an object is ruled out.
    TServiceRegister() = delete;
    // "engine@Type.Name"
    static std::string ServiceKey(const std::string& engineName, const std::string& qualifiedTypeName) {
        return engineName + "@" + qualifiedTypeName;
    }
};

} // namespace Zof

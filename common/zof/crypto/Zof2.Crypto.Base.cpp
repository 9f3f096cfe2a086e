// Signing keys, distinguished names, the fixed OID tables and PEM sniffing.
#include "Zof2.Crypto.Base.h"
#include <cctype>
#include "Platform.Rtl.Text.h"

namespace Zof {

namespace Rtl = Platform::Rtl;

TX509SigningKey::TX509SigningKey(std::shared_ptr<IX509Certificate> certificate)
    : TSigningKey([&] {
          std::shared_ptr<IPrivateKey> privateKey = certificate->GetPrivateKey();
          std::shared_ptr<IPublicKey> publicKey = certificate->GetPublicKey();
          return std::make_shared<TAsymmetricKeyPair>(std::move(publicKey), std::move(privateKey));
      }()),
      FCertificate(std::move(certificate)) {}

// ---------------------------------------------------------------------------------------------------------------

TX501Attribute::TX501Attribute(const std::string& name, std::string value)
    : FName(name == "ST" ? "S" : name), FValue(std::move(value)) {}

namespace {

bool IsKeyStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

bool IsKeyChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsBlankChar(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool StartsWithOidPrefix(std::string_view text) {
    return text.size() > 4 && Rtl::SameText(text.substr(0, 4), "OID.") &&
           std::isdigit(static_cast<unsigned char>(text[4]));
}

} // namespace

TDNTokenizer::TDNTokenizer(std::string name) : FName(std::move(name)) {
    if (!FName.empty() && FName[0] == '/')
        FSeparators = {'/'};
    else
        FSeparators = {',', ';'};
}

bool TDNTokenizer::IsSeparator(char c) const {
    return c != '\0' && std::find(FSeparators.begin(), FSeparators.end(), c) != FSeparators.end();
}

TDNTokenType TDNTokenizer::NextToken() {
    while (IsBlankChar(Ch(FPos)) || IsSeparator(Ch(FPos)))
        ++FPos;
    FLastPos = FPos;
    const char c = Ch(FPos);
    if (c == '\0') {
        FCurrTokenType = TDNTokenType::Eof;
    } else if (c == '=') {
        FPairValue = Rtl::Trim(ReadValue());
        FCurrTokenType = TDNTokenType::PairValue;
    } else if (StartsWithOidPrefix(std::string_view(FName).substr(FPos))) {
        // "OID.2.5.4.97": the form that names write for attributes without a short name.
        FPos += 4;
        while (std::isdigit(static_cast<unsigned char>(Ch(FPos))) || Ch(FPos) == '.')
            ++FPos;
        FPairKey = Rtl::Trim(std::string_view(FName).substr(FLastPos, FPos - FLastPos));
        FCurrTokenType = TDNTokenType::PairKey;
    } else if (IsKeyStart(c)) {
        ++FPos;
        while (IsKeyChar(Ch(FPos)))
            ++FPos;
        FPairKey = Rtl::Trim(std::string_view(FName).substr(FLastPos, FPos - FLastPos));
        FCurrTokenType = TDNTokenType::PairKey;
    } else {
        throw Rtl::EConvertError("TDNTokenizer: Invalid char \"" + std::string(1, c) + "\"");
    }
    return FCurrTokenType;
}

std::string TDNTokenizer::ReadValue() {
    ++FPos; // the "="
    char quote = '\0';
    if (Ch(FPos) == '"' || Ch(FPos) == '\'') {
        quote = Ch(FPos);
        ++FPos;
    }
    std::string value, pending;
    const auto flush = [&] {
        if (!pending.empty()) {
            value += Rtl::Utf32ToUtf8(Rtl::Utf8ToUtf32(pending)); // invalid sequences become U+FFFD
            pending.clear();
        }
    };
    const auto append = [&](std::string_view text) {
        flush();
        value += text;
    };
    const auto escaped = [&] {
        if (std::find(FSeparators.begin(), FSeparators.end(), '/') == FSeparators.end())
            FSeparators.push_back('/');
    };
    for (;;) {
        const char c = Ch(FPos);
        if (c == '\0')
            break;
        if (IsSeparator(c)) {
            if (!quote)
                break;
            append(std::string(1, c));
            ++FPos;
            continue;
        }
        if (quote && c == quote) {
            if (Ch(FPos + 1) == quote) { // a doubled quote stands for one
                append(std::string(1, quote));
                FPos += 2;
                continue;
            }
            // The closing quote and the character after it: what follows a quoted value is its separator.
            FPos += 2;
            break;
        }
        if (c == '\\') {
            ++FPos;
            const char d = Ch(FPos);
            if (d == '\0')
                break;
            ++FPos;
            if (d == 'x' || d == 'X') {
                const char e = Ch(FPos);
                if (Platform::Rtl::HexDigitValue(e) < 0) {
                    append(std::string("\\x") + (e ? std::string(1, e) : std::string()));
                    if (e)
                        ++FPos;
                } else {
                    ++FPos;
                    const char f = Ch(FPos);
                    if (Platform::Rtl::HexDigitValue(f) >= 0) {
                        pending += static_cast<char>(Platform::Rtl::HexDigitValue(e) * 16 +
                                                     Platform::Rtl::HexDigitValue(f));
                        ++FPos;
                    } else {
                        append(std::string("\\x") + e + (f ? std::string(1, f) : std::string()));
                        if (f)
                            ++FPos;
                    }
                }
            } else {
                append(std::string(1, d));
            }
            escaped();
            continue;
        }
        append(std::string(1, c));
        ++FPos;
    }
    flush();
    return value;
}

void TX501RDN::Parse() {
    if (FParsed)
        return;
    FParsed = true;
    TDNTokenizer tokenizer(FName);
    std::string key;
    for (;;) {
        switch (tokenizer.NextToken()) {
        case TDNTokenType::PairKey:
            key = tokenizer.PairKey();
            break;
        case TDNTokenType::PairValue:
            FValues.push_back(std::make_shared<TX501Attribute>(key, tokenizer.PairValue()));
            key.clear();
            break;
        case TDNTokenType::Eof:
            return;
        }
    }
}

std::string TX501RDN::GetName() {
    Parse();
    if (FValues.empty())
        return FName;
    std::string result;
    for (const auto& attribute : FValues) {
        if (!result.empty())
            result += ", ";
        result += attribute->GetName() + "=" + attribute->GetValue();
    }
    return result;
}

const TX501AttributeList& TX501RDN::GetValues() {
    Parse();
    return FValues;
}

std::shared_ptr<IX501Attribute> TX501RDN::GetAttribute(const std::string& name) {
    Parse();
    const std::string wanted = Rtl::LowerCase(name);
    for (const auto& attribute : FValues)
        if (Rtl::LowerCase(attribute->GetName()) == wanted)
            return attribute;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

struct ROidEntry {
    const char* Oid;
    const char* Name;
    std::vector<const char*> Aliases;
};

const std::vector<ROidEntry>& OidEntries() {
    static const std::vector<ROidEntry> entries = {
        {"1.2.840.113549.3.7", "3des", {}},
        {"2.16.840.1.101.3.4.1.2", "aes128", {}},
        {"2.16.840.1.101.3.4.1.5", "aes128wrap", {}},
        {"2.16.840.1.101.3.4.1.22", "aes192", {}},
        {"2.16.840.1.101.3.4.1.25", "aes192wrap", {}},
        {"2.16.840.1.101.3.4.1.42", "aes256", {}},
        {"2.16.840.1.101.3.4.1.45", "aes256wrap", {}},
        {"1.3.36.3.3.2.8.1.1.1", "brainpoolP160r1", {}},
        {"1.3.36.3.3.2.8.1.1.2", "brainpoolP160t1", {}},
        {"1.3.36.3.3.2.8.1.1.3", "brainpoolP192r1", {}},
        {"1.3.36.3.3.2.8.1.1.4", "brainpoolP192t1", {}},
        {"1.3.36.3.3.2.8.1.1.5", "brainpoolP224r1", {}},
        {"1.3.36.3.3.2.8.1.1.6", "brainpoolP224t1", {}},
        {"1.3.36.3.3.2.8.1.1.7", "brainpoolP256r1", {}},
        {"1.3.36.3.3.2.8.1.1.8", "brainpoolP256t1", {}},
        {"1.3.36.3.3.2.8.1.1.9", "brainpoolP320r1", {}},
        {"1.3.36.3.3.2.8.1.1.10", "brainpoolP320t1", {}},
        {"1.3.36.3.3.2.8.1.1.11", "brainpoolP384r1", {}},
        {"1.3.36.3.3.2.8.1.1.12", "brainpoolP384t1", {}},
        {"1.3.36.3.3.2.8.1.1.13", "brainpoolP512r1", {}},
        {"1.3.36.3.3.2.8.1.1.14", "brainpoolP512t1", {}},
        {"2.5.4.6", "C", {}},
        {"1.2.840.113549.1.9.16.3.6", "CMS3DESwrap", {}},
        {"1.2.840.113549.1.9.16.3.7", "CMSRC2wrap", {}},
        {"2.5.4.3", "CN", {}},
        {"1.3.6.1.5.5.7.2.1", "CPS", {}},
        {"0.9.2342.19200300.100.1.25", "DC", {}},
        {"1.3.14.3.2.7", "des", {}},
        {"2.5.4.13", "Description", {}},
        {"1.2.840.10046.2.1", "DH", {}},
        {"2.5.4.46", "dnQualifier", {}},
        {"1.2.840.10040.4.1", "DSA", {}},
        {"1.3.14.3.2.27", "dsaSHA1", {}},
        {"1.2.840.113549.1.9.1", "E", {}},
        {"1.2.156.11235.1.1.2.1", "ec192wapi", {}},
        {"1.2.840.10045.2.1", "ECC", {}},
        {"1.3.133.16.840.63.0.2", "ECDH_STD_SHA1_KDF", {}},
        {"1.3.132.1.11.1", "ECDH_STD_SHA256_KDF", {}},
        {"1.3.132.1.11.2", "ECDH_STD_SHA384_KDF", {}},
        {"1.2.840.10045.3.1.7", "ECDSA_P256", {"nistP256", "secP256r1", "x962P256v1", "ECDH_P256"}},
        {"1.3.132.0.34", "ECDSA_P384", {"nistP384", "secP384r1", "ECDH_P384"}},
        {"1.3.132.0.35", "ECDSA_P521", {"nistP521", "secP521r1", "ECDH_P521"}},
        {"1.2.840.113549.1.9.16.3.5", "ESDH", {}},
        {"2.5.4.42", "G", {}},
        {"2.5.4.43", "I", {}},
        {"2.5.4.7", "L", {}},
        {"1.2.840.113549.2.2", "md2", {}},
        {"1.2.840.113549.1.1.2", "md2RSA", {}},
        {"1.2.840.113549.2.4", "md4", {}},
        {"1.2.840.113549.1.1.3", "md4RSA", {}},
        {"1.2.840.113549.2.5", "md5", {}},
        {"1.2.840.113549.1.1.4", "md5RSA", {}},
        {"1.2.840.113549.1.1.8", "mgf1", {}},
        {"2.16.840.1.101.2.1.1.20", "mosaicKMandUpdSig", {}},
        {"2.16.840.1.101.2.1.1.19", "mosaicUpdatedSig", {}},
        {"1.2.840.10045.3.1.1", "nistP192", {}},
        {"1.3.132.0.33", "nistP224", {}},
        {"1.3.6.1.5.5.7.6.2", "NO_SIGN", {}},
        {"2.5.4.10", "O", {}},
        {"2.5.4.11", "OU", {}},
        {"2.5.4.20", "Phone", {}},
        {"2.5.4.18", "POBox", {}},
        {"2.5.4.17", "PostalCode", {}},
        {"1.2.840.113549.3.2", "rc2", {}},
        {"1.2.840.113549.3.4", "rc4", {}},
        {"1.2.840.113549.1.1.1", "RSA", {}},
        {"1.2.840.113549.1.1.7", "RSAES_OAEP", {}},
        {"1.2.840.113549.1.1.10", "RSASSA-PSS", {}},
        {"2.5.4.8", "S", {"ST"}},
        {"1.3.132.0.9", "secP160k1", {}},
        {"1.3.132.0.8", "secP160r1", {}},
        {"1.3.132.0.30", "secP160r2", {}},
        {"1.3.132.0.31", "secP192k1", {}},
        {"1.3.132.0.32", "secP224k1", {}},
        {"1.3.132.0.10", "secP256k1", {}},
        {"2.5.4.5", "SERIALNUMBER", {}},
        {"1.3.14.3.2.26", "sha1", {}},
        {"1.2.840.10040.4.3", "sha1DSA", {}},
        {"1.2.840.10045.4.1", "sha1ECDSA", {}},
        {"1.2.840.113549.1.1.5", "sha1RSA", {}},
        {"2.16.840.1.101.3.4.2.1", "sha256", {}},
        {"1.2.840.10045.4.3.2", "sha256ECDSA", {}},
        {"1.2.840.113549.1.1.11", "sha256RSA", {}},
        {"2.16.840.1.101.3.4.2.2", "sha384", {}},
        {"1.2.840.10045.4.3.3", "sha384ECDSA", {}},
        {"1.2.840.113549.1.1.12", "sha384RSA", {}},
        {"2.16.840.1.101.3.4.2.3", "sha512", {}},
        {"1.2.840.10045.4.3.4", "sha512ECDSA", {}},
        {"1.2.840.113549.1.1.13", "sha512RSA", {}},
        {"2.5.4.4", "SN", {}},
        {"1.2.840.10045.4.3", "specifiedECDSA", {}},
        {"2.5.4.9", "STREET", {}},
        {"2.5.4.12", "T", {}},
        {"2.23.133.2.1", "TPMManufacturer", {}},
        {"2.23.133.2.2", "TPMModel", {}},
        {"2.23.133.2.3", "TPMVersion", {}},
        {"2.23.43.1.4.9", "wtls9", {}},
        {"2.5.4.24", "X21Address", {}},
        {"1.2.840.10045.3.1.2", "x962P192v2", {}},
        {"1.2.840.10045.3.1.3", "x962P192v3", {}},
        {"1.2.840.10045.3.1.4", "x962P239v1", {}},
        {"1.2.840.10045.3.1.5", "x962P239v2", {}},
        {"1.2.840.10045.3.1.6", "x962P239v3", {}},
    };
    return entries;
}

constexpr std::size_t ExpectedNames = 114;
constexpr std::size_t ExpectedOids = 103;

} // namespace

TOidLookup::TOidLookup()
    : FCompatOids{{"1.2.840.113549.1.3.1", "DH"}, {"1.3.14.3.2.12", "DSA"},     {"1.3.14.3.2.13", "sha1DSA"},
                  {"1.3.14.3.2.15", "shaRSA"},    {"1.3.14.3.2.18", "sha"},     {"1.3.14.3.2.2", "md4RSA"},
                  {"1.3.14.3.2.22", "RSA_KEYX"},  {"1.3.14.3.2.29", "sha1RSA"}, {"1.3.14.3.2.3", "md5RSA"},
                  {"1.3.14.3.2.4", "md4RSA"},     {"1.3.14.7.2.3.1", "md2RSA"}},
      FFriendlyNameToOid(ExpectedNames), FOidToFriendlyName(ExpectedOids),
      FLateBoundFriendlyNameToOid(TIgnoreCaseHash(), TIgnoreCaseEqual()) {
    for (const ROidEntry& entry : OidEntries()) {
        FOidToFriendlyName.emplace(entry.Oid, entry.Name);
        FFriendlyNameToOid.emplace(entry.Name, entry.Oid);
        for (const char* alias : entry.Aliases)
            FFriendlyNameToOid.emplace(alias, entry.Oid);
    }
    if (FFriendlyNameToOid.size() != ExpectedNames)
        throw TRtlException("Expected FFriendlyNameToOid.Count = " + std::to_string(ExpectedNames) +
                            ", got " + std::to_string(FFriendlyNameToOid.size()));
    if (FOidToFriendlyName.size() != ExpectedOids)
        throw TRtlException("Expected FOidToFriendlyName.Count = " + std::to_string(ExpectedOids) + ", got " +
                            std::to_string(FOidToFriendlyName.size()));
}

std::string TOidLookup::NativeOidToFriendlyName(const std::string&, TOidGroup, bool) {
    return "";
}

std::string TOidLookup::NativeFriendlyNameToOid(const std::string&, TOidGroup, bool) {
    return "";
}

std::string TOidLookup::ToFriendlyName(const std::string& oid, TOidGroup oidGroup, bool fallBackToAllGroups) {
    if (oid.empty())
        return "";
    const bool useCache = ShouldUseCache(oidGroup);
    if (useCache) {
        if (auto it = FOidToFriendlyName.find(oid); it != FOidToFriendlyName.end())
            return it->second;
        if (auto it = FCompatOids.find(oid); it != FCompatOids.end())
            return it->second;
        std::string cached;
        if (FLateBoundOidToFriendlyName.TryGetValue(oid, cached))
            return cached;
    }
    std::string name = NativeOidToFriendlyName(oid, oidGroup, fallBackToAllGroups);
    if (useCache && !name.empty())
        FLateBoundOidToFriendlyName.TryAdd(oid, name);
    return name;
}

std::string TOidLookup::ToOid(const std::string& friendlyName, TOidGroup oidGroup, bool fallBackToAllGroups) {
    if (friendlyName.empty())
        return "";
    const bool useCache = ShouldUseCache(oidGroup);
    if (useCache) {
        if (auto it = FFriendlyNameToOid.find(friendlyName); it != FFriendlyNameToOid.end())
            return it->second;
        std::string cached;
        if (FLateBoundFriendlyNameToOid.TryGetValue(friendlyName, cached))
            return cached;
    }
    std::string oid = NativeFriendlyNameToOid(friendlyName, oidGroup, fallBackToAllGroups);
    if (useCache && !oid.empty())
        FLateBoundFriendlyNameToOid.TryAdd(friendlyName, oid);
    return oid;
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

const std::string PemCertificate = "-----BEGIN CERTIFICATE-----";
const std::string PemRsaPublicKey = "-----BEGIN RSA PUBLIC KEY-----";
const std::string PemRsaPrivateKey = "-----BEGIN RSA PRIVATE KEY-----";
const std::string PemPublicKey = "-----BEGIN PUBLIC KEY-----";
const std::string PemPrivateKey = "-----BEGIN PRIVATE KEY-----";
const std::string PemEncryptedHeader = "Proc-Type: 4,ENCRYPTED";
const std::string PemEncryptedPrivateKey = "-----BEGIN ENCRYPTED PRIVATE KEY-----";
const std::string PemPrefix = "-----BEGIN";

// The legacy encrypted PKCS #1 form: its begin line, then the processing-type header on the next line
// (written with a line feed or, by Windows tools, a carriage return and a line feed).
bool IsLegacyEncryptedPem(const TBytes& bytes) {
    return TSSLUtils::IsPEM(bytes, PemRsaPrivateKey + "\n" + PemEncryptedHeader) ||
           TSSLUtils::IsPEM(bytes, PemRsaPrivateKey + "\r\n" + PemEncryptedHeader);
}

} // namespace

bool TSSLUtils::IsPEM(const TBytes& bytes, const TBytes& subStr) {
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != 0; ++i) {
        if (bytes[i] != '-')
            continue;
        if (bytes.size() - i >= subStr.size() && std::equal(subStr.begin(), subStr.end(), bytes.begin() + i))
            return true;
    }
    return false;
}

bool TSSLUtils::IsPEM(const TBytes& bytes, std::string_view subStr) {
    return IsPEM(bytes, TBytes(subStr.begin(), subStr.end()));
}

bool TSSLUtils::IsPEM(const TBytes& bytes) {
    return IsPEM(bytes, PemPrefix);
}

bool TSSLUtils::IsX509CertificatePEM(const TBytes& bytes) {
    return IsPEM(bytes, PemCertificate);
}

bool TSSLUtils::IsPublicKeyPEMFormat(const TBytes& bytes, TRSAPublicKeyFormat format) {
    switch (format) {
    case TRSAPublicKeyFormat::PKCS1:
        return IsPEM(bytes, PemRsaPublicKey);
    case TRSAPublicKeyFormat::SPKI:
        return IsPEM(bytes, PemPublicKey);
    }
    throw TRtlException("RSAKeyFormat not supported");
}

bool TSSLUtils::IsPublicKeyPEM(const TBytes& bytes) {
    return IsPublicKeyPEMFormat(bytes, TRSAPublicKeyFormat::PKCS1) ||
           IsPublicKeyPEMFormat(bytes, TRSAPublicKeyFormat::SPKI);
}

bool TSSLUtils::IsPrivateKeyPEMFormat(const TBytes& bytes, TRSAPrivateKeyFormat format) {
    switch (format) {
    case TRSAPrivateKeyFormat::PKCS1:
        return IsPEM(bytes, PemRsaPrivateKey);
    case TRSAPrivateKeyFormat::PKCS8:
        return IsPEM(bytes, PemPrivateKey) || IsPEM(bytes, PemEncryptedPrivateKey);
    }
    throw TRtlException("RSAKeyFormat not supported");
}

bool TSSLUtils::IsEncryptedPrivateKeyPEM(const TBytes& bytes, TRSAPrivateKeyFormat format) {
    switch (format) {
    case TRSAPrivateKeyFormat::PKCS1:
        return IsLegacyEncryptedPem(bytes);
    case TRSAPrivateKeyFormat::PKCS8:
        return IsPEM(bytes, PemEncryptedPrivateKey);
    }
    throw ECryptographicException("Unrecognized RSA key format");
}

bool TSSLUtils::IsEncryptedPrivateKeyPEM(const TBytes& bytes) {
    return IsEncryptedPrivateKeyPEM(bytes, TRSAPrivateKeyFormat::PKCS1) ||
           IsEncryptedPrivateKeyPEM(bytes, TRSAPrivateKeyFormat::PKCS8);
}

bool TSSLUtils::IsPrivateKeyPEM(const TBytes& bytes) {
    return IsPrivateKeyPEMFormat(bytes, TRSAPrivateKeyFormat::PKCS1) ||
           IsPrivateKeyPEMFormat(bytes, TRSAPrivateKeyFormat::PKCS8) || IsEncryptedPrivateKeyPEM(bytes);
}

TRSAPrivateKeyFormat TSSLUtils::DetectPEMPrivateKeyFormat(const TBytes& bytes) {
    if (IsPEM(bytes, PemRsaPrivateKey))
        return TRSAPrivateKeyFormat::PKCS1;
    if (IsPEM(bytes, PemPrivateKey) || IsPEM(bytes, PemEncryptedPrivateKey))
        return TRSAPrivateKeyFormat::PKCS8;
    throw ECryptographicException("Unrecognized RSA private key format");
}

TRSAPublicKeyFormat TSSLUtils::DetectPEMPublicKeyFormat(const TBytes& bytes) {
    if (IsPEM(bytes, PemRsaPublicKey))
        return TRSAPublicKeyFormat::PKCS1;
    if (IsPEM(bytes, PemPublicKey))
        return TRSAPublicKeyFormat::SPKI;
    throw ECryptographicException("Unrecognized RSA public key format");
}

} // namespace Zof

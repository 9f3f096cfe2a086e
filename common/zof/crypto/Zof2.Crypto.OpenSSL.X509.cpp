// Certificates, PKCS#12 data and folder stores on OpenSSL.
#include "Zof2.Crypto.OpenSSL.X509.h"
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Text.h"
#include "Zof2.Crypto.Base.h"
#include "Zof2.Crypto.OpenSSL.RSA.h"
#include "Zof2.Crypto.OpenSSL.X509Extensions.h"
#include "Zof2.Crypto.OpenSSL.h"

namespace Zof {

namespace Rtl = Platform::Rtl;
namespace fs = std::filesystem;

namespace {

// One message for both ways of ending up without a certificate: bytes that do not parse in
// CertificateOfBytes and a PKCS#12 bundle without certificates in LoadFromPkcs12.
const char* UnableToLoad = "[X.509] Unable to load certificate";

// The last argument 1 makes OBJ_obj2txt write the dotted number even for objects with a known
// name; X500Keys and PublicKeyAlgorithm compare against that form. An object that cannot be
// converted gives an empty string.
std::string OidText(const ASN1_OBJECT* object) {
    char text[128];
    const int n = OBJ_obj2txt(text, sizeof text, object, 1);
    if (n <= 0)
        return "";
    // OBJ_obj2txt returns the full text length even when it had to truncate, and the terminator
    // needs one char too. A length of 127 still fits the buffer; 128 does not and is converted
    // again into a string of 129 chars, which is then cut back to 128.
    if (static_cast<std::size_t>(n) < sizeof text)
        return text;
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    OBJ_obj2txt(big.data(), static_cast<int>(big.size()), object, 1);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

// The keys of the X.500 name form.
const std::map<std::string, std::string>& X500Keys() {
    // Keyed by dotted OID, as OidText returns it. X500NameToText writes an OID that is not listed
    // here as "OID." followed by the number.
    static const std::map<std::string, std::string> keys = {
        {"2.5.4.3", "CN"},
        {"2.5.4.7", "L"},
        {"2.5.4.10", "O"},
        {"2.5.4.11", "OU"},
        {"1.2.840.113549.1.9.1", "E"},
        {"2.5.4.6", "C"},
        {"2.5.4.8", "S"},
        {"2.5.4.9", "STREET"},
        {"2.5.4.12", "T"},
        {"2.5.4.42", "G"},
        {"2.5.4.43", "I"},
        {"2.5.4.4", "SN"},
        {"0.9.2342.19200300.100.1.25", "DC"},
        {"2.5.4.5", "SERIALNUMBER"},
        {"2.5.4.13", "Description"},
        {"2.5.4.17", "PostalCode"},
        {"2.5.4.18", "POBox"},
        {"2.5.4.20", "Phone"},
        {"2.5.4.24", "X21Address"},
        {"2.5.4.46", "dnQualifier"},
    };
    return keys;
}

// Quotes a value that would otherwise be ambiguous between the ", " and " + " separators of
// X500NameToText, and doubles inner quotes: A "B" becomes "A ""B""". The emptiness test comes
// first because front() and back() need at least one char; an empty value stays unquoted.
std::string QuoteValue(const std::string& value) {
    const bool needsQuotes = !value.empty() && (value.find_first_of(",+=\"\r\n<>#;") != std::string::npos ||
                                                value.front() == ' ' || value.back() == ' ');
    if (!needsQuotes)
        return value;
    return "\"" + Rtl::StringReplaceAll(value, "\"", "\"\"") + "\"";
}

std::string EntryValue(const X509_NAME_ENTRY* entry) {
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(entry);
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, data);
    // A length of 0 is a valid empty value; only a negative result means that the string could not
    // be converted. OpenSSL allocated the buffer, so it is released here once copied.
    if (n >= 0) {
        std::string value(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n));
        OPENSSL_free(utf8);
        return QuoteValue(value);
    }
    // The failed conversion is handled here by writing the raw content bytes as "#" and hex
    // digits, so its error must not stay queued and show up in a later message.
    ERR_clear_error();
    const unsigned char* bytes = ASN1_STRING_get0_data(data);
    return "#" + Rtl::BytesToHex(bytes, static_cast<std::size_t>(ASN1_STRING_length(data)), true);
}

TDateTime AsnTimeToLocal(const ASN1_TIME* time) {
    std::tm tm{};
    // The null test is needed because ASN1_TIME_to_tm takes a null time as the current time
    // instead of failing.
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1)
        throw EOpenSSLException("The certificate holds an invalid validity date");
    // The tm fields count years from 1900 and months from 0, so March 2024 arrives as 124 and 2
    // and is passed on as 2024 and 3. The result is UTC until the conversion below.
    const TDateTime utc = Rtl::EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                              tm.tm_min, tm.tm_sec, 0);
    return Rtl::UtcToLocal(utc);
}

// Gets the content bytes of an integer by encoding it as DER and cutting off the tag and the
// length. For example 02 02 00 9A gives 00 9A: the leading zero that keeps the number positive
// stays in the result.
TBytes IntegerContent(const ASN1_INTEGER* value) {
    unsigned char* der = nullptr;
    const int n = i2d_ASN1_INTEGER(value, &der);
    if (n <= 0)
        RaiseLastOpenSSLError("i2d_ASN1_INTEGER");
    TBytes encoded(der, der + n);
    OPENSSL_free(der);
    // Position 1 skips the one-byte INTEGER tag; ReadDerLength then moves it on to the first
    // content byte. The min below keeps the end iterator inside the buffer.
    std::size_t position = 1;
    const std::size_t length = TRSAUtils::ReadDerLength(encoded, position);
    return TBytes(encoded.begin() + static_cast<std::ptrdiff_t>(position),
                  encoded.begin() + static_cast<std::ptrdiff_t>(std::min(encoded.size(), position + length)));
}

std::string LowerHex(const TBytes& bytes) {
    return Rtl::BytesToHex(bytes.data(), bytes.size(), false);
}

// Used for error text, so a value outside the enumeration must also give something readable: it
// falls out of the switch and is written as its number.
std::string FormatName(TX509CertificateFormat format) {
    switch (format) {
    case TX509CertificateFormat::PEM:
        return "PEM";
    case TX509CertificateFormat::DER:
        return "DER";
    case TX509CertificateFormat::PKCS12:
        return "PKCS12";
    }
    return std::to_string(static_cast<int>(format));
}

// Reads the algorithm from the OID in the certificate's key info without decoding the key itself,
// so it also answers for keys that the callers then refuse. The OID pointer belongs to the
// certificate and is not freed.
TAsymmetricAlgorithm PublicKeyAlgorithm(x509_st* certificate) {
    if (!certificate)
        throw EOpenSSLException("Invalid certificate context");
    X509_PUBKEY* key = X509_get_X509_PUBKEY(certificate);
    ASN1_OBJECT* algorithm = nullptr;
    if (!key || X509_PUBKEY_get0_param(&algorithm, nullptr, nullptr, nullptr, key) != 1 || !algorithm)
        throw EOpenSSLException("Certificate does not have a public key algorithm OID");
    const std::string oid = OidText(algorithm);
    if (oid == "1.2.840.113549.1.1.1")
        return TAsymmetricAlgorithm::RSA;
    if (oid == "1.2.840.10040.4.1")
        return TAsymmetricAlgorithm::DSA;
    if (oid == "1.2.840.10045.2.1")
        return TAsymmetricAlgorithm::ECDSA;
    throw EOpenSSLException("Unsupported public key algorithm OID: " + oid);
}

// PKCS#12 encryption may use the legacy algorithms (RC2, single DES), which OpenSSL keeps in its legacy
// provider; they are loaded into a library context of their own, used only to decrypt PKCS#12 contents.
class TPkcs12Context {
public:
    // The context is built on the first call, once even with several threads, and lives until the
    // program ends. If it could not be created this returns null, which OpenSSL takes as the
    // default library context.
    static OSSL_LIB_CTX* Get() {
        static TPkcs12Context context;
        return context.FContext;
    }
    ~TPkcs12Context() {
        // The providers belong to the context, so they are unloaded before it is freed.
        if (FLegacy)
            OSSL_PROVIDER_unload(FLegacy);
        if (FDefault)
            OSSL_PROVIDER_unload(FDefault);
        OSSL_LIB_CTX_free(FContext);
    }

private:
    TPkcs12Context() : FContext(OSSL_LIB_CTX_new()) {
        if (FContext) {
            // The default provider has to be loaded by name: OpenSSL brings it in by itself only
            // while no provider was loaded explicitly, so with the legacy one alone the current
            // algorithms would be absent from this context.
            FDefault = OSSL_PROVIDER_load(FContext, "default");
            FLegacy = OSSL_PROVIDER_load(FContext, "legacy");
        }
        // A legacy provider that is not installed is tolerated: FLegacy stays null and files with
        // current algorithms still decrypt. The load error is dropped so that it is not reported
        // for a later, unrelated failure.
        ERR_clear_error();
    }
    OSSL_LIB_CTX* FContext = nullptr;
    OSSL_PROVIDER* FDefault = nullptr;
    OSSL_PROVIDER* FLegacy = nullptr;
};

// Certificates and keys in file order, not yet paired; OpenFromPkcs12 matches them. The handles
// own their objects, so they stay valid after the PKCS#12 structures are freed.
struct RPkcs12Contents {
    std::vector<TX509Handle> Certificates;
    std::vector<TPKeyHandle> Keys;
};

// Walks one list of bags and appends to contents, calling itself for nested lists. It may throw
// midway; the list stays owned by ReadPkcs12, which frees it in either case. The password must be
// the form that ReadPkcs12 settled on, null or text.
void ReadBags(const STACK_OF(PKCS12_SAFEBAG) * bags, const char* pass, int passLength,
              RPkcs12Contents& contents, int depth) {
    const std::string details = "Unable to import PKCS#12 certificate store";
    // Bounds the recursion on nested containers, whose depth is set by the file. The outermost
    // list has depth 0, so depth 8 is still read and depth 9 throws.
    if (depth > 8)
        throw EOpenSSLException("PKCS#12 safe contents nested too deep\r\nDetails: " + details);
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        switch (PKCS12_SAFEBAG_get_nid(bag)) {
        case NID_certBag:
            // A certificate bag can hold other kinds than X.509; those are skipped without an
            // error.
            if (PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate) {
                // get1 hands over a certificate of our own, which WrapX509 then releases; it does
                // not depend on the bag.
                X509* certificate = PKCS12_SAFEBAG_get1_cert(bag);
                if (!certificate)
                    RaiseLastOpenSSLError(details);
                contents.Certificates.push_back(WrapX509(certificate));
            }
            break;
        case NID_keyBag:
        case NID_pkcs8ShroudedKeyBag: {
            // An encrypted key is decrypted into a new object that must be freed here, while a
            // plain key is only borrowed from the bag. Hence the two pointers: info is what we own
            // (null for a plain key, which the free call accepts) and plain is what gets read.
            const bool shrouded = PKCS12_SAFEBAG_get_nid(bag) == NID_pkcs8ShroudedKeyBag;
            PKCS8_PRIV_KEY_INFO* info =
                shrouded ? PKCS12_decrypt_skey_ex(bag, pass, passLength, TPkcs12Context::Get(), nullptr)
                         : nullptr;
            const PKCS8_PRIV_KEY_INFO* plain = shrouded ? info : PKCS12_SAFEBAG_get0_p8inf(bag);
            // Only the decryption uses the separate library context. The key object is created in
            // the default one, so it does not depend on TPkcs12Context. It is built before info is
            // freed because it is read from it.
            EVP_PKEY* key = plain ? EVP_PKCS82PKEY(plain) : nullptr;
            PKCS8_PRIV_KEY_INFO_free(info);
            if (!key)
                RaiseLastOpenSSLError(details);
            contents.Keys.push_back(WrapPKey(key));
            break;
        }
        case NID_safeContentsBag:
            ReadBags(PKCS12_SAFEBAG_get0_safes(bag), pass, passLength, contents, depth + 1);
            break;
        // Other bags, such as revocation lists and secrets, are ignored, so a file that contains
        // them still imports.
        default:
            break;
        }
    }
}

// Works in three steps: parse the outer structure, find the form of the password through the MAC,
// then unpack each safe and collect its bags. Errors of the first two steps are
// EInvalidCertificateOrPassword; later ones are raised through RaiseLastOpenSSLError or ReadBags.
RPkcs12Contents ReadPkcs12(const TBytes& bytes, const std::string& password) {
    // The messages below quote the OpenSSL error queue, so entries left by earlier calls are
    // removed first.
    ERR_clear_error();
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(LONG_MAX))
        throw EInvalidCertificateOrPassword("Invalid PKCS#12 content: " + LastOpenSSLErrorMessage());
    // d2i_PKCS12 advances the pointer it is given, hence a separate variable.
    const unsigned char* p = bytes.data();
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
        d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())), PKCS12_free);
    if (!p12)
        throw EInvalidCertificateOrPassword("Invalid PKCS#12 content: " + LastOpenSSLErrorMessage());
    // An empty password may have been written as an empty text or as no password at all.
    const char* pass = password.c_str();
    int passLength = static_cast<int>(password.size());
    if (PKCS12_mac_present(p12.get())) {
        bool verified = PKCS12_verify_mac(p12.get(), pass, passLength) == 1;
        // The two forms derive different keys: empty text is hashed as a two-byte terminator, no
        // password as nothing. The form that verifies is kept in pass, because the decryption
        // below has to use the same one.
        if (!verified && password.empty() && PKCS12_verify_mac(p12.get(), nullptr, 0) == 1) {
            pass = nullptr;
            verified = true;
        }
        if (!verified)
            throw EInvalidCertificateOrPassword("Invalid PKCS#12 password: " + LastOpenSSLErrorMessage());
        // When only the second attempt succeeded, the error of the first is still queued.
        ERR_clear_error();
    }
    const std::string details = "Unable to import PKCS#12 certificate store";
    STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12.get());
    if (!safes)
        RaiseLastOpenSSLError(details);
    RPkcs12Contents contents;
    try {
        for (int i = 0; i < sk_PKCS7_num(safes); ++i) {
            PKCS7* safe = sk_PKCS7_value(safes, i);
            STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
            switch (OBJ_obj2nid(safe->type)) {
            // Each safe holds its bags either in the clear or encrypted as a whole. Keys in a
            // clear safe can still be shrouded one by one, which ReadBags handles.
            case NID_pkcs7_data:
                bags = PKCS12_unpack_p7data(safe);
                break;
            case NID_pkcs7_encrypted:
                // The inner pointers are optional in the parsed structure. If one is null, bags
                // stays null and the check after the switch raises the error.
                if (safe->d.encrypted && safe->d.encrypted->enc_data)
                    bags = static_cast<STACK_OF(PKCS12_SAFEBAG)*>(PKCS12_item_decrypt_d2i_ex(
                        safe->d.encrypted->enc_data->algorithm, ASN1_ITEM_rptr(PKCS12_SAFEBAGS), pass,
                        passLength, safe->d.encrypted->enc_data->enc_data, 1, TPkcs12Context::Get(),
                        nullptr));
                break;
            default:
                // This continues the for loop, not just the switch, so a safe of another type is
                // passed over before the null check on bags.
                continue;
            }
            if (!bags)
                RaiseLastOpenSSLError(details);
            // The OpenSSL stacks are plain C objects that no destructor frees. Both the bags here
            // and the safes outside are therefore freed on the normal path and again in a handler
            // that rethrows; a new exit from these blocks must do the same.
            try {
                ReadBags(bags, pass, passLength, contents, 0);
            } catch (...) {
                sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
                throw;
            }
            sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
        }
    } catch (...) {
        sk_PKCS7_pop_free(safes, PKCS7_free);
        throw;
    }
    sk_PKCS7_pop_free(safes, PKCS7_free);
    return contents;
}

// A file that cannot be opened gives empty bytes rather than an error, and CertificatesOfFile
// turns those into an empty list.
TBytes ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every certificate of a file: the CERTIFICATE blocks of a PEM file, or one DER certificate.
std::vector<TX509Handle> CertificatesOfFile(const TBytes& bytes) {
    std::vector<TX509Handle> certificates;
    // The memory BIO takes its length as an int, so larger files are treated like files without
    // certificates.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return certificates;
    // Reading ends with an expected error: the PEM loop stops only when no further certificate is
    // found, and a DER attempt may fail. The mark lets exactly these errors be removed while older
    // ones stay queued.
    ERR_set_mark();
    if (TSSLUtils::IsX509CertificatePEM(bytes)) {
        BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
        // Each read continues where the last one stopped in the BIO. A block that does not parse
        // also ends the loop; the certificates read before it are kept. A null BIO skips the loop,
        // and BIO_free accepts null.
        while (bio) {
            X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
            if (!certificate)
                break;
            certificates.push_back(WrapX509(certificate));
        }
        BIO_free(bio);
    } else if (TX509Handle certificate = TRSAUtils::CertificateFromDer(bytes)) {
        certificates.push_back(certificate);
    }
    ERR_pop_to_mark();
    return certificates;
}

// Guards the map of StoreRoots; hold it for every access to that map. Both are function-local
// statics, so they are ready on first use, even during static initialization.
std::mutex& StoreRootLock() {
    static std::mutex lock;
    return lock;
}

// Holds only the folders set through SetStoreRoot. A location without an entry uses the default
// computed in GetStoreRoot.
std::map<TStoreLocation, std::string>& StoreRoots() {
    static std::map<TStoreLocation, std::string> roots;
    return roots;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

std::string X500NameToText(X509_name_st* name, bool reverse) {
    if (!name)
        return "";
    const int count = X509_NAME_entry_count(name);
    // Parts are the entries grouped by their set (a multi-valued part holds several).
    std::vector<std::vector<std::string>> parts;
    int lastSet = -1;
    for (int i = 0; i < count; ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const std::string oid = OidText(X509_NAME_ENTRY_get_object(entry));
        const auto key = X500Keys().find(oid);
        const std::string text =
            (key != X500Keys().end() ? key->second : "OID." + oid) + "=" + EntryValue(entry);
        // Entries of one multi-valued part share a set number, so a change of the number starts a
        // new part. With C=X in set 0 and O=Y, OU=Z in set 1 the result is "C=X, O=Y + OU=Z".
        const int set = X509_NAME_ENTRY_set(entry);
        if (parts.empty() || set != lastSet)
            parts.emplace_back();
        parts.back().push_back(text);
        lastSet = set;
    }
    // Reverses whole parts and leaves the order inside each part alone: the example with sets 0
    // and 1 becomes "O=Y + OU=Z, C=X".
    if (reverse)
        std::reverse(parts.begin(), parts.end());
    std::string result;
    for (const auto& part : parts) {
        if (!result.empty())
            result += ", ";
        result += Rtl::JoinStrings(part, " + ");
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------------

std::shared_ptr<IX509Certificate> TOpenSSLX509Loader::ImportFromBytes(const TBytes& data,
                                                                      const std::string& password) {
    return TOpenSSLX509Certificate::LoadFromBytes(data, password);
}

std::shared_ptr<IX509Certificate> TOpenSSLX509Loader::ImportFromPkcs12(const TBytes& data,
                                                                       const std::string& password) {
    return TOpenSSLX509Certificate::LoadFromPkcs12(data, password);
}

// The empty password is deliberate in effect: LoadFromCertAndKey refuses any other, for the
// certificate and for the key.
std::shared_ptr<IX509Certificate> TOpenSSLX509Loader::ImportFromCertAndKey(const TBytes& cert,
                                                                           const TBytes& key) {
    return TOpenSSLX509Certificate::LoadFromCertAndKey(cert, key, "");
}

namespace {

TX509Handle CertificateOfBytes(const TBytes& bytes, const std::string& password) {
    // Certificates on this path are not encrypted, so a password is refused before the bytes are
    // looked at, even if they would parse. PKCS#12 data goes through LoadFromPkcs12 instead.
    if (!password.empty())
        throw EOpenSSLException("Unsupported key encryption");
    TX509Handle certificate = TSSLUtils::IsX509CertificatePEM(bytes) ? TRSAUtils::CertificateFromPem(bytes)
                                                                     : TRSAUtils::CertificateFromDer(bytes);
    // Both readers report unreadable bytes as a null handle; it becomes an exception here, so
    // callers always get a certificate.
    if (!certificate)
        throw EOpenSSLException(UnableToLoad);
    return certificate;
}

} // namespace

std::shared_ptr<IX509Certificate> TOpenSSLX509Certificate::LoadFromBytes(const TBytes& bytes,
                                                                         const std::string& password) {
    return std::make_shared<TOpenSSLX509Certificate>(CertificateOfBytes(bytes, password));
}

std::shared_ptr<IX509Certificate> TOpenSSLX509Certificate::LoadFromCertAndKey(const TBytes& certificate,
                                                                              const TBytes& privateKey,
                                                                              const std::string& password) {
    TX509Handle context = CertificateOfBytes(certificate, password);
    TPKeyHandle key = TRSAUtils::PemPrivateKeyToKey(privateKey, password);
    return std::make_shared<TOpenSSLX509Certificate>(std::move(context), std::move(key));
}

// Picks the one certificate of a bundle that the caller most likely means: the first with a
// private key, else the first that is not an authority, else the first at all. A bundle of root,
// intermediate and a server certificate with its key gives the server certificate, whatever the
// order.
std::shared_ptr<IX509Certificate> TOpenSSLX509Certificate::LoadFromPkcs12(const TBytes& bytes,
                                                                          const std::string& password) {
    const std::vector<std::shared_ptr<IX509Certificate>> certificates =
        TX509Store::OpenFromPkcs12(bytes, password)->Certificates();
    for (const auto& certificate : certificates)
        if (certificate->HasPrivateKey())
            return certificate;
    for (const auto& certificate : certificates)
        if (!certificate->IsCertificateAuthority())
            return certificate;
    if (certificates.empty())
        throw EOpenSSLException(UnableToLoad);
    return certificates.front();
}

TOpenSSLX509Certificate::TOpenSSLX509Certificate(TX509Handle certificate, TPKeyHandle privateKey)
    : FCertContext(std::move(certificate)), FPrivateKey(std::move(privateKey)) {
    // Tests the member, since the parameter has been moved from by now. The other methods rely on
    // this check and use FCertContext without testing it again. A null private key is allowed and
    // means a certificate without one.
    if (!FCertContext)
        throw EOpenSSLException("Certificate context is not initialized.");
}

std::shared_ptr<IX501RDN> TOpenSSLX509Certificate::GetIssuer() {
    return std::make_shared<TX501RDN>(X500NameToText(X509_get_issuer_name(FCertContext.get()), false));
}

std::shared_ptr<IX501RDN> TOpenSSLX509Certificate::GetSubject() {
    return std::make_shared<TX501RDN>(X500NameToText(X509_get_subject_name(FCertContext.get()), false));
}

TBytes TOpenSSLX509Certificate::GetSerialNumber() {
    return IntegerContent(X509_get0_serialNumber(FCertContext.get()));
}

std::string TOpenSSLX509Certificate::GetSerialNumberString() {
    return LowerHex(GetSerialNumber());
}

int TOpenSSLX509Certificate::GetVersion() {
    const long version = X509_get_version(FCertContext.get());
    // The encoded version counts from 0, so the stored 2 is reported as 3. Values outside 0 to 2
    // give 0.
    return version >= 0 && version <= 2 ? static_cast<int>(version) + 1 : 0;
}

TDateTime TOpenSSLX509Certificate::GetNotBefore() {
    return AsnTimeToLocal(X509_get0_notBefore(FCertContext.get()));
}

TDateTime TOpenSSLX509Certificate::GetNotAfter() {
    return AsnTimeToLocal(X509_get0_notAfter(FCertContext.get()));
}

std::shared_ptr<IX509Extensions> TOpenSSLX509Certificate::GetExtensions() {
    // Created on the first request and then reused. The extensions object receives the shared
    // certificate handle.
    if (!FExtensions)
        FExtensions = std::make_shared<TOpenSSLX509Extensions>(FCertContext);
    return FExtensions;
}

bool TOpenSSLX509Certificate::IsCertificateAuthority() {
    const auto constraints = GetExtensions()->GetBasicConstraints();
    // A certificate without the basic constraints extension counts as not being an authority.
    return constraints && constraints->GetCertificateAuthority();
}

// Takes the raw key bits out of the certificate and turns them into the public-key blob that
// TOpenSSLRSAPublicKey is built from, without creating an OpenSSL key object here.
std::shared_ptr<IRSAPublicKey> TOpenSSLX509Certificate::GetPublicKey() {
    const TAsymmetricAlgorithm algorithm = PublicKeyAlgorithm(FCertContext.get());
    if (algorithm != TAsymmetricAlgorithm::RSA)
        throw EOpenSSLException("Non-RSA public keys not yet supported in TOpenSSLX509Certificate");
    X509_PUBKEY* key = X509_get_X509_PUBKEY(FCertContext.get());
    const unsigned char* bits = nullptr;
    int size = 0;
    if (X509_PUBKEY_get0_param(nullptr, &bits, &size, nullptr, key) != 1 || size <= 0)
        RaiseLastOpenSSLError("X509_PUBKEY_get0_param");
    // The bits point into the certificate, so they are copied and not freed. For RSA they normally
    // are a bare PKCS#1 key; the detection still decides which reader PublicKeyToBlob uses.
    const TBytes pkcs1(bits, bits + size);
    const TRSAPublicKeyFormat format = TRSAUtils::DetectPublicKeyFormat(pkcs1, TKeyEncoding::DER);
    // The key is also given a shared pointer to this certificate. weak_from_this().lock() yields
    // null when the object is not held by a shared_ptr, where shared_from_this() would throw.
    return std::make_shared<TOpenSSLRSAPublicKey>(TRSAUtils::PublicKeyToBlob(pkcs1, format),
                                                  weak_from_this().lock());
}

std::shared_ptr<IRSAPrivateKey> TOpenSSLX509Certificate::GetPrivateKey() {
    // The type is tested twice: here on the certificate's public key and below on the private key
    // itself, which was supplied separately. The null test has to come before the second one.
    if (PublicKeyAlgorithm(FCertContext.get()) != TAsymmetricAlgorithm::RSA)
        throw EOpenSSLException("Only RSA private keys are supported for now.");
    if (!FPrivateKey)
        throw EOpenSSLException("The certificate has no associated private key.");
    if (EVP_PKEY_get_base_id(FPrivateKey.get()) != EVP_PKEY_RSA)
        throw EOpenSSLException("Only RSA private keys are supported for now.");
    return std::make_shared<TOpenSSLRSAPrivateKey>(FPrivateKey);
}

TBytes TOpenSSLX509Certificate::ExportCertificateDer() {
    return ExportCertificate(TX509CertificateFormat::DER);
}

TBytes TOpenSSLX509Certificate::ExportCertificatePem() {
    return ExportCertificate(TX509CertificateFormat::PEM);
}

TBytes TOpenSSLX509Certificate::ExportCertificatePkcs12(const std::string& password) {
    return ExportCertificate(TX509CertificateFormat::PKCS12, password);
}

TBytes TOpenSSLX509Certificate::ExportCertificate(TX509CertificateFormat format,
                                                  const std::string& password) {
    switch (format) {
    case TX509CertificateFormat::DER: {
        // With a null output pointer i2d allocates the buffer itself; it is copied and then freed
        // with OPENSSL_free. The PKCS12 case works the same way.
        unsigned char* der = nullptr;
        const int n = i2d_X509(FCertContext.get(), &der);
        if (n <= 0)
            RaiseLastOpenSSLError("i2d_X509");
        TBytes bytes(der, der + n);
        OPENSSL_free(der);
        return bytes;
    }
    case TX509CertificateFormat::PEM:
        return TRSAUtils::DerToPem(ExportCertificate(TX509CertificateFormat::DER), "CERTIFICATE");
    case TX509CertificateFormat::PKCS12: {
        // Only this format contains the private key, so only it requires one; DER and PEM carry
        // just the certificate.
        if (!FPrivateKey)
            throw EOpenSSLException(
                "The certificate has no private key to export\r\nDetails: PKCS12_create failed");
        ERR_clear_error();
        // The null arguments leave out a friendly name and further chain certificates. The zeros
        // select OpenSSL's default algorithms and iteration counts, so the output can differ
        // between OpenSSL versions.
        PKCS12* p12 = PKCS12_create(password.c_str(), nullptr, FPrivateKey.get(), FCertContext.get(), nullptr,
                                    0, 0, 0, 0, 0);
        if (!p12)
            RaiseLastOpenSSLError("PKCS12_create failed");
        unsigned char* der = nullptr;
        const int n = i2d_PKCS12(p12, &der);
        // Freed before the result is tested, so that the error path does not leak it.
        PKCS12_free(p12);
        if (n <= 0)
            RaiseLastOpenSSLError("i2d_PKCS12 failed");
        TBytes bytes(der, der + n);
        OPENSSL_free(der);
        return bytes;
    }
    }
    // Reached only by a value outside the enumeration, since each case above returns or throws.
    throw EOpenSSLException("[X.509] Unsupported format type: " + FormatName(format));
}

TBytes TOpenSSLX509Certificate::CertHash(THashAlgorithm hashAlgorithm) {
    const std::string name = TOpenSSLUtils::HashAlgorithmToName(hashAlgorithm);
    ERR_clear_error();
    EVP_MD* md = EVP_MD_fetch(nullptr, name.c_str(), nullptr);
    if (!md)
        RaiseLastOpenSSLError("EVP_MD_fetch(" + name + ")");
    // Sized for the largest digest and cut to the reported size afterwards: SHA-256 leaves 32
    // bytes. The hash covers the whole DER certificate, including its signature.
    TBytes digest(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    const int ok = X509_digest(FCertContext.get(), md, digest.data(), &size);
    // CheckOpenSSL may throw, so the digest object is released first and the result is kept in ok.
    EVP_MD_free(md);
    CheckOpenSSL(ok, "X509_digest");
    digest.resize(size);
    return digest;
}

std::string TOpenSSLX509Certificate::CertHashString(THashAlgorithm hashAlgorithm) {
    return LowerHex(CertHash(hashAlgorithm));
}

// ---------------------------------------------------------------------------------------------------------------

TX509Store::TX509Store(TStoreLocation storeLocation, TStoreName storeName)
    : FLocation(storeLocation), FName(storeName) {}

// Builds a store in memory from the bundle and pairs each certificate with the first key that fits
// its public key. A certificate without a fitting key gets a null one, one key may serve several
// certificates, and a key that fits none is dropped.
std::shared_ptr<TX509Store> TX509Store::OpenFromPkcs12(const TBytes& bytes, const std::string& password) {
    RPkcs12Contents contents = ReadPkcs12(bytes, password);
    std::shared_ptr<TX509Store> store(new TX509Store());
    // Marks the store as loaded; otherwise Certificates() would call OpenStore and add the files
    // of a store folder to these entries.
    store->FOpened = true;
    for (const TX509Handle& certificate : contents.Certificates) {
        TPKeyHandle key;
        for (const TPKeyHandle& candidate : contents.Keys) {
            // A key that does not match is a normal outcome here but queues an OpenSSL error; the
            // mark removes just that one.
            ERR_set_mark();
            const bool matches = X509_check_private_key(certificate.get(), candidate.get()) == 1;
            ERR_pop_to_mark();
            if (matches) {
                key = candidate;
                break;
            }
        }
        store->FEntries.push_back({certificate, key});
    }
    return store;
}

// These texts are folder names below the store root, some unlike the enumerator
// (CertificateAuthority is "CA", TrustedPublisher is "SPC"). Changing one makes OpenStore look in
// another folder.
std::string TX509Store::StoreNameText(TStoreName name) {
    switch (name) {
    case TStoreName::AddressBook:
        return "AddressBook";
    case TStoreName::AuthRoot:
        return "AuthRoot";
    case TStoreName::CertificateAuthority:
        return "CA";
    case TStoreName::Disallowed:
        return "Disallowed";
    case TStoreName::My:
        return "MY";
    case TStoreName::Root:
        return "ROOT";
    case TStoreName::TrustedPeople:
        return "TrustedPeople";
    case TStoreName::TrustedPublisher:
        return "SPC";
    }
    throw EOpenSSLException("Unknown certificate store name");
}

// The first match wins: a folder set with SetStoreRoot, the fixed machine folder, XDG_DATA_HOME,
// then HOME. With only HOME=/home/u the result is /home/u/.local/share/zuv/certificates; without
// HOME it is relative to the current directory. Variables set to an empty text count as unset.
std::string TX509Store::GetStoreRoot(TStoreLocation location) {
    {
        std::lock_guard<std::mutex> guard(StoreRootLock());
        const auto it = StoreRoots().find(location);
        if (it != StoreRoots().end())
            return it->second;
    }
    if (location == TStoreLocation::LocalMachine)
        return "/etc/zuv/certificates";
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/zuv/certificates";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/zuv/certificates";
}

// Takes effect for stores opened afterwards; a store that is already open keeps the entries it has
// read.
void TX509Store::SetStoreRoot(TStoreLocation location, const std::string& folder) {
    std::lock_guard<std::mutex> guard(StoreRootLock());
    StoreRoots()[location] = folder;
}

void TX509Store::OpenStore() {
    // Loading happens once per store object, so files added to the folder later are not seen by
    // it.
    if (FOpened)
        return;
    const fs::path folder = fs::path(GetStoreRoot(FLocation)) / StoreNameText(FName);
    std::error_code error;
    std::vector<fs::path> files;
    // The error_code overloads turn a missing or unreadable folder into the exception below, with
    // the path in its text. Subfolders are not searched. An existing but empty folder opens as a
    // store without entries.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file())
            files.push_back(it->path());
    if (error)
        throw EOpenSSLException(error.message() + "\r\nDetails: Unable to open certificate store (" +
                                folder.string() + ")");
    // Directory order is unspecified; sorting by path makes the order of the certificates
    // repeatable.
    std::sort(files.begin(), files.end());
    // A file without a readable certificate adds nothing and does not stop the load. Entries from
    // a folder never have a private key.
    for (const fs::path& file : files)
        for (TX509Handle& certificate : CertificatesOfFile(ReadFileBytes(file)))
            FEntries.push_back({std::move(certificate), nullptr});
    // Set last, so that a failed attempt leaves the store closed and the next call tries again.
    FOpened = true;
}

// Opens the store if needed, so no earlier OpenStore call is required. Each call returns new
// certificate objects, while the private key handle is shared with the store's entry.
std::vector<std::shared_ptr<IX509Certificate>> TX509Store::Certificates() {
    OpenStore();
    std::vector<std::shared_ptr<IX509Certificate>> certificates;
    certificates.reserve(FEntries.size());
    for (const REntry& entry : FEntries) {
        // Each certificate object gets its own copy, so that it outlives the store.
        X509* copy = X509_dup(entry.Certificate.get());
        if (!copy)
            RaiseLastOpenSSLError("X509_dup");
        certificates.push_back(std::make_shared<TOpenSSLX509Certificate>(WrapX509(copy), entry.PrivateKey));
    }
    return certificates;
}

} // namespace Zof

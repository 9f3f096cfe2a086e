// OID lookup and ASN.1 formatting on OpenSSL's object catalogue and extension printer.
#include "Zof2.Crypto.OpenSSL.Oid.h"
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <climits>
#include "Platform.Rtl.Text.h"

namespace Zof {

namespace Rtl = Platform::Rtl;

namespace {

std::string OidOf(int nid) {
    const ASN1_OBJECT* object = OBJ_nid2obj(nid);
    char text[256];
    const int n = object ? OBJ_obj2txt(text, sizeof text, object, 1) : 0;
    return n > 0 && static_cast<std::size_t>(n) < sizeof text ? std::string(text) : std::string();
}

// A backward search that starts at position 0 can match only there, so this tests the prefix
// without scanning the text. The prefixes used below end with a dot, which keeps "2.5.4." from
// matching "2.5.40".
bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool InGroup(int nid, TOidGroup group) {
    const std::string oid = OidOf(nid);
    switch (group) {
    case TOidGroup::All:
        return true;
    case TOidGroup::HashAlgorithm:
        // OpenSSL also finds a digest under the nid of a signature algorithm:
        // sha256WithRSAEncryption leads to SHA-256. The second test drops those, so that they
        // count as signature algorithms and not as hashes.
        return EVP_get_digestbynid(nid) != nullptr && OBJ_find_sigid_algs(nid, nullptr, nullptr) == 0;
    case TOidGroup::EncryptionAlgorithm:
        return EVP_get_cipherbynid(nid) != nullptr;
    case TOidGroup::PublicKeyAlgorithm:
        return nid == NID_rsaEncryption || nid == NID_dsa || nid == NID_X9_62_id_ecPublicKey ||
               nid == NID_dhKeyAgreement || nid == NID_rsassaPss || nid == NID_ED25519 || nid == NID_ED448 ||
               nid == NID_X25519 || nid == NID_X448;
    case TOidGroup::SignatureAlgorithm:
        return OBJ_find_sigid_algs(nid, nullptr, nullptr) == 1;
    case TOidGroup::Attribute:
        return StartsWith(oid, "2.5.4.") || nid == NID_pkcs9_emailAddress || nid == NID_domainComponent ||
               nid == NID_userId;
    case TOidGroup::ExtensionOrAttribute:
        return X509V3_EXT_get_nid(nid) != nullptr || StartsWith(oid, "2.5.29.") ||
               StartsWith(oid, "1.2.840.113549.1.9.");
    case TOidGroup::EnhancedKeyUsage:
        return StartsWith(oid, "1.3.6.1.5.5.7.3.") || nid == NID_anyExtendedKeyUsage;
    case TOidGroup::Policy:
        return nid == NID_any_policy || StartsWith(oid, "1.3.6.1.5.5.7.2.");
    // No object is placed in these two groups, so a lookup in them succeeds only through the
    // fallback to all groups.
    case TOidGroup::Template:
    case TOidGroup::KeyDerivationFunction:
        return false;
    }
    throw ENotSupportedException("TOpenSSLOidLookup.FindOidInfo.OidGroup");
}

// The object for a dotted identifier (nameKey false) or a name, within the group, else within every group
// when asked to fall back.
int FindObject(const std::string& key, bool nameKey, TOidGroup group, bool fallBackToAllGroups) {
    int nid = NID_undef;
    if (nameKey) {
        // The long name is tried before the short one: "commonName" is found here, "CN" by the
        // second call.
        nid = OBJ_ln2nid(key.c_str());
        if (nid == NID_undef)
            nid = OBJ_sn2nid(key.c_str());
    } else {
        // Text that is no OID leaves errors on OpenSSL's queue. The mark removes just those and
        // keeps what was queued before.
        ERR_set_mark();
        // The last argument 1 accepts only dotted numbers, so a name passed as an identifier gives
        // null here and NID_undef below.
        ASN1_OBJECT* object = OBJ_txt2obj(key.c_str(), 1);
        ERR_pop_to_mark();
        if (object) {
            // A well-formed OID that the catalogue lacks also gives NID_undef. The object comes
            // from OBJ_txt2obj and is freed here, since only its number is needed.
            nid = OBJ_obj2nid(object);
            ASN1_OBJECT_free(object);
        }
    }
    if (nid == NID_undef)
        return NID_undef;
    if (InGroup(nid, group))
        return nid;
    // The key is known but lies outside the group. Asking for 1.3.6.1.5.5.7.3.1 among hash
    // algorithms gives NID_undef without the fallback and the key purpose with it.
    return fallBackToAllGroups && group != TOidGroup::All ? nid : NID_undef;
}

} // namespace

std::string TOpenSSLOidLookup::NativeOidToFriendlyName(const std::string& oid, TOidGroup oidGroup,
                                                       bool fallBackToAllGroups) {
    const int nid = FindObject(oid, false, oidGroup, fallBackToAllGroups);
    const char* name = nid == NID_undef ? nullptr : OBJ_nid2ln(nid);
    return name ? name : "";
}

std::string TOpenSSLOidLookup::NativeFriendlyNameToOid(const std::string& friendlyName, TOidGroup oidGroup,
                                                       bool fallBackToAllGroups) {
    const int nid = FindObject(friendlyName, true, oidGroup, fallBackToAllGroups);
    return nid == NID_undef ? "" : OidOf(nid);
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

// Turns "Full Name:\n  URI:a\n  URI:b" into "Full Name: URI:a, URI:b". Empty lines are dropped.
std::string JoinLines(const std::string& text) {
    // A heading line ("Full Name:") is followed by a blank, other lines by ", ".
    std::string result;
    for (const std::string& line : Rtl::SplitString(text, "\n")) {
        const std::string trimmed = Rtl::Trim(line);
        if (trimmed.empty())
            continue;
        // The colon is looked for at the end of the text joined so far, which works because each
        // line was trimmed before it was added.
        if (!result.empty())
            result += result.back() == ':' ? " " : ", ";
        result += trimmed;
    }
    return result;
}

} // namespace

// OpenSSL chooses the printer by the object of an extension, so the raw value is wrapped in a
// temporary, non-critical extension that carries the given OID.
std::string TOpenSSLAsnFormatter::FormatNative(const std::shared_ptr<IOid>& oid, const TBytes& rawData,
                                               bool multiline) {
    // The octet string setter takes an int length, hence the upper bound.
    if (!oid || rawData.empty() || rawData.size() > static_cast<std::size_t>(INT_MAX))
        return "";
    ERR_set_mark();
    std::string text;
    ASN1_OBJECT* object = OBJ_txt2obj(oid->GetValue().c_str(), 1);
    ASN1_OCTET_STRING* value = ASN1_OCTET_STRING_new();
    X509_EXTENSION* extension = nullptr;
    if (object && value &&
        ASN1_OCTET_STRING_set(value, rawData.data(), static_cast<int>(rawData.size())) == 1)
        extension = X509_EXTENSION_create_by_OBJ(nullptr, object, 0, value);
    BIO* out = extension ? BIO_new(BIO_s_mem()) : nullptr;
    if (out && X509V3_EXT_print(out, extension, X509V3_EXT_DEFAULT, 0) == 1) {
        char* data = nullptr;
        // The pointer leads into the memory of the BIO, so the text is copied before BIO_free.
        const long size = BIO_get_mem_data(out, &data);
        if (size > 0)
            text.assign(data, static_cast<std::size_t>(size));
    }
    // These free functions accept null, so one clean-up serves success and a failure at any step
    // above.
    BIO_free(out);
    X509_EXTENSION_free(extension);
    ASN1_OCTET_STRING_free(value);
    ASN1_OBJECT_free(object);
    ERR_pop_to_mark();
    text = Rtl::StringReplaceAll(text, "\r", "");
    if (!multiline)
        return JoinLines(text);
    // Trimmed of blanks, line breaks and zeros at both ends.
    std::size_t begin = 0, end = text.size();
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\0'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace Zof

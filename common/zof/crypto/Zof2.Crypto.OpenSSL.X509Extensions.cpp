// Certificate extensions decoded with OpenSSL's ASN.1 structures.
#include "Zof2.Crypto.OpenSSL.X509Extensions.h"
#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include "Platform.Rtl.Text.h"
#include "Zof2.Collections.h"
#include "Zof2.Crypto.Classes.h"
#include "Zof2.Crypto.OpenSSL.X509.h"

namespace Zof {

namespace Rtl = Platform::Rtl;

namespace {

// Passing 1 as the last argument asks OpenSSL for the dotted form even when it knows a name for
// the object, so the results can be compared with the literal OIDs used below. OBJ_obj2txt returns
// the full length the text needs, so a result of 256 or more means the buffer holds a cut-off OID;
// that case gives an empty string rather than a wrong OID.
std::string ObjectText(const ASN1_OBJECT* object) {
    char text[256];
    const int n = OBJ_obj2txt(text, sizeof text, object, 1);
    return n > 0 && static_cast<std::size_t>(n) < sizeof text ? std::string(text) : std::string();
}

// Copies by pointer and stored length, not up to a terminator, so a zero byte inside the value
// stays in the result instead of shortening it. The bytes are not converted from whatever string
// type the certificate used.
std::string StringText(const ASN1_STRING* value) {
    if (!value)
        return "";
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                       static_cast<std::size_t>(ASN1_STRING_length(value)));
}

// Returns the content bytes without the ASN.1 tag and length; a null value gives an empty array.
TBytes StringBytes(const ASN1_STRING* value) {
    if (!value)
        return {};
    const unsigned char* data = ASN1_STRING_get0_data(value);
    return TBytes(data, data + ASN1_STRING_length(value));
}

// Runs an OpenSSL d2i over the bytes; null (and a clean error queue) when they do not decode.
template <class T, class TFree>
std::unique_ptr<T, TFree> Decode(const TBytes& raw, T* (*d2i)(T**, const unsigned char**, long), TFree free) {
    // The d2i functions advance the pointer they are given, so a local copy is passed rather than
    // the buffer's own pointer.
    const unsigned char* p = raw.data();
    // The mark limits the clean-up to errors raised by this decode; entries that were already in
    // the thread's OpenSSL error queue survive the pop.
    ERR_set_mark();
    // Empty input never reaches d2i. The decoded structure is a separate allocation, so callers
    // may pass a temporary array and go on using the result after it is gone.
    T* value = raw.empty() ? nullptr : d2i(nullptr, &p, static_cast<long>(raw.size()));
    ERR_pop_to_mark();
    return std::unique_ptr<T, TFree>(value, free);
}

// Mirrors the eight bits: 0x80 becomes 0x01, and 0x06 (bits 1 and 2) becomes 0x40 | 0x20 = 0x60.
std::uint8_t ReverseBits(std::uint8_t b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r |= static_cast<std::uint8_t>(0x80u >> i);
    return r;
}

// Bit i of the mask is named bit i of the bit string: each byte reversed, the first byte lowest.
std::uint16_t BitMask(const ASN1_BIT_STRING* bits) {
    // An optional bit string that is absent, such as the reasons of a distribution point, counts
    // as no bits set.
    if (!bits)
        return 0;
    const int length = ASN1_STRING_length(bits);
    const unsigned char* data = ASN1_STRING_get0_data(bits);
    std::uint16_t mask = 0;
    // ASN.1 numbers bits from the top of the first byte, so named bit 0 is 0x80. A key usage byte
    // of 0x06 holds named bits 5 and 6 (certificate and CRL signing) and becomes 0x60, which has
    // mask bits 5 and 6 set.
    if (length >= 1)
        mask = ReverseBits(data[0]);
    // DER drops trailing zero bits, so the second byte is there only when a bit from 8 up is set.
    // Named bit 8 is 0x80 of that byte and becomes 0x100 in the mask. Bytes after the second are
    // not read, as the mask has 16 bits.
    if (length >= 2)
        mask = static_cast<std::uint16_t>(mask | (ReverseBits(data[1]) << 8));
    return mask;
}

// Names inside extensions are written last part first: a name encoded as C=BR, O=X, CN=Y comes out
// as "CN=Y, O=X, C=BR". This is the opposite of the encoded order used for the certificate's own
// issuer and subject, so the two texts can't be compared directly.
std::string DirectoryNameToText(X509_NAME* name) {
    return X500NameToText(name, true);
}

std::string IpAddressText(const ASN1_OCTET_STRING* address) {
    const TBytes bytes = StringBytes(address);
    char text[64];
    // The length alone tells the address family: 4 bytes are IPv4 and 16 are IPv6. Other lengths
    // fall through to the empty string, which the caller takes as a sign to leave the entry out.
    if (bytes.size() == 4) {
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
        return text;
    }
    if (bytes.size() == 16) {
        std::string result;
        for (int i = 0; i < 8; ++i) {
            // Each pair of bytes is one big-endian group in upper-case hex without leading zeros.
            // Runs of zero groups are not shortened to "::", so the address 2001:db8::1 is written
            // "2001:DB8:0:0:0:0:0:1".
            std::snprintf(text, sizeof text, "%X", (bytes[2 * i] << 8) | bytes[2 * i + 1]);
            if (i)
                result += ':';
            result += text;
        }
        return result;
    }
    return "";
}

// ---------------------------------------------------------------------------------------------------------------

class TBasicConstraints : public TOpenSSLX509Extension, public virtual IX509BasicConstraintsExtension {
public:
    using TOpenSSLX509Extension::TOpenSSLX509Extension;
    bool GetCertificateAuthority() override { return Decoded().FCertificateAuthority; }
    bool GetHasPathLengthConstraint() override { return Decoded().FHasPathLengthConstraint; }
    int GetPathLengthConstraint() override { return Decoded().FPathLengthConstraint; }

private:
    // Decodes on first use and returns the object itself, so a getter can call this and read its
    // field in one expression. The other extension classes here follow the same pattern.
    TBasicConstraints& Decoded() {
        // This flag is separate from the FLoaded of the base class: the base's covers reading the
        // OID, raw bytes and critical flag, while this one covers decoding those bytes.
        if (!FLoaded) {
            // Set before decoding, so data that does not decode is tried once and the fields then
            // keep their defaults. Callers see such an extension as empty, not as an error.
            FLoaded = true;
            if (auto value = Decode(GetRawData(), d2i_BASIC_CONSTRAINTS, BASIC_CONSTRAINTS_free)) {
                FCertificateAuthority = value->ca != 0;
                // The path length is optional, and 0 is a meaningful limit (no further CA below
                // this one). An absent limit also yields the number 0, so callers must check this
                // flag before using the number.
                FHasPathLengthConstraint = value->pathlen != nullptr;
                FPathLengthConstraint =
                    value->pathlen ? static_cast<int>(ASN1_INTEGER_get(value->pathlen)) : 0;
            }
        }
        return *this;
    }
    bool FLoaded = false;
    bool FCertificateAuthority = false;
    bool FHasPathLengthConstraint = false;
    int FPathLengthConstraint = 0;
};

// The three parts of the extension are optional and are decoded independently of one another; a
// part that is missing leaves its field empty.
class TAuthorityKeyIdentifier : public TOpenSSLX509Extension,
                                public virtual IX509AuthorityKeyIdentifierExtension {
public:
    using TOpenSSLX509Extension::TOpenSSLX509Extension;
    TBytes GetKeyIdentifier() override { return Decoded().FKeyIdentifier; }
    TStringArray GetAuthorityCertIssuer() override { return Decoded().FAuthorityCertIssuer; }
    // Least significant byte first (the reverse of the certificate's serial number).
    TBytes GetAuthorityCertSerialNumber() override { return Decoded().FAuthorityCertSerialNumber; }

private:
    TAuthorityKeyIdentifier& Decoded() {
        if (!FLoaded) {
            FLoaded = true;
            if (auto value = Decode(GetRawData(), d2i_AUTHORITY_KEYID, AUTHORITY_KEYID_free)) {
                if (value->keyid && ASN1_STRING_length(value->keyid) > 0)
                    FKeyIdentifier = StringBytes(value->keyid);
                // The null test sits in the loop condition because the issuer list may be absent.
                // Only directory names are kept; other kinds of general name, and names whose text
                // is empty, are skipped.
                for (int i = 0; value->issuer && i < sk_GENERAL_NAME_num(value->issuer); ++i) {
                    const GENERAL_NAME* name = sk_GENERAL_NAME_value(value->issuer, i);
                    if (name->type == GEN_DIRNAME)
                        if (std::string text = DirectoryNameToText(name->d.directoryName); !text.empty())
                            FAuthorityCertIssuer.push_back(text);
                }
                if (value->serial && ASN1_STRING_length(value->serial) > 0) {
                    unsigned char* der = nullptr;
                    // With a null output pointer OpenSSL allocates the buffer itself, which is why
                    // it is released with OPENSSL_free below. The serial is encoded again so that
                    // its content bytes include any leading zero DER needs to keep the number
                    // positive.
                    const int n = i2d_ASN1_INTEGER(value->serial, &der);
                    if (n > 0) {
                        TBytes encoded(der, der + n);
                        // Starts after the single INTEGER tag byte, where the length field begins.
                        std::size_t position = 1;
                        try {
                            // For serial 0x1234 the encoding is 02 02 12 34: the length is 2, and
                            // copying two bytes from the end backwards gives 34 12. Serial 0x80 is
                            // encoded as 02 02 00 80 and gives 80 00, so the sign byte stays, as
                            // the last element.
                            const std::size_t length = TRSAUtils::ReadDerLength(encoded, position);
                            if (position + length <= encoded.size())
                                FAuthorityCertSerialNumber.assign(
                                    encoded.rbegin(), encoded.rbegin() + static_cast<std::ptrdiff_t>(length));
                        } catch (const TRtlException&) {
                        }
                    }
                    // Reached also when reading the length raised TRtlException, because the catch
                    // above swallows it and leaves the serial empty. Freeing a null pointer is
                    // allowed, which covers a failed encoding.
                    OPENSSL_free(der);
                }
            }
        }
        return *this;
    }
    bool FLoaded = false;
    TBytes FKeyIdentifier;
    TStringArray FAuthorityCertIssuer;
    TBytes FAuthorityCertSerialNumber;
};

// Splits the access descriptions into one full list and two URL lists. The URL lists are a subset:
// an entry reaches them only when its method is one of the two known OIDs and its location is a
// URI.
class TAuthorityInformationAccess : public TOpenSSLX509Extension,
                                    public virtual IX509AuthorityInformationAccessExtension {
public:
    using TOpenSSLX509Extension::TOpenSSLX509Extension;
    TStringArray GetOCSPUrls() override { return Decoded().FOCSPUrls; }
    TStringArray GetCAIssuersUrls() override { return Decoded().FCAIssuersUrls; }
    std::vector<TX509AccessDescription> GetAccessDescriptions() override {
        return Decoded().FAccessDescriptions;
    }

private:
    TAuthorityInformationAccess& Decoded() {
        if (!FLoaded) {
            FLoaded = true;
            if (auto value = Decode(GetRawData(), d2i_AUTHORITY_INFO_ACCESS, AUTHORITY_INFO_ACCESS_free)) {
                for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(value.get()); ++i) {
                    const ACCESS_DESCRIPTION* access = sk_ACCESS_DESCRIPTION_value(value.get(), i);
                    TX509AccessDescription description;
                    description.AccessMethod = ObjectText(access->method);
                    // The comparison works on dotted text, so it depends on ObjectText never
                    // returning OpenSSL's short or long names.
                    const bool ocsp = description.AccessMethod == "1.3.6.1.5.5.7.48.1";
                    const bool caIssuers = description.AccessMethod == "1.3.6.1.5.5.7.48.2";
                    // A method other than these two is shown under its own dotted OID, so the name
                    // repeats AccessMethod.
                    description.AccessMethodName = ocsp        ? "OCSP"
                                                   : caIssuers ? "CA Issuers"
                                                               : description.AccessMethod;
                    // A location of another kind, such as a directory name, leaves AccessLocation
                    // empty, but the description is still added to the full list below.
                    if (access->location && access->location->type == GEN_URI) {
                        description.AccessLocation =
                            StringText(access->location->d.uniformResourceIdentifier);
                        if (ocsp)
                            FOCSPUrls.push_back(description.AccessLocation);
                        else if (caIssuers)
                            FCAIssuersUrls.push_back(description.AccessLocation);
                    }
                    FAccessDescriptions.push_back(description);
                }
            }
        }
        return *this;
    }
    bool FLoaded = false;
    TStringArray FOCSPUrls, FCAIssuersUrls;
    std::vector<TX509AccessDescription> FAccessDescriptions;
};

// Sorts the alternative names into one list per kind, keeping the certificate's order within each
// list. The relative order of names of different kinds is not kept.
class TSubjectAlternativeName : public TOpenSSLX509Extension,
                                public virtual IX509SubjectAlternativeNameExtension {
public:
    using TOpenSSLX509Extension::TOpenSSLX509Extension;
    TStringArray GetDnsNames() override { return Decoded().FDnsNames; }
    TStringArray GetEmailAddresses() override { return Decoded().FEmailAddresses; }
    TStringArray GetIPAddresses() override { return Decoded().FIPAddresses; }
    TStringArray GetUris() override { return Decoded().FUris; }
    std::vector<std::shared_ptr<IAsnEncodedData>> GetOtherNames() override { return Decoded().FOtherNames; }
    // Returns the first entry whose type OID matches, or null when there is none; later entries
    // with the same OID can be reached only through GetOtherNames.
    std::shared_ptr<IAsnEncodedData> FindOtherName(const std::string& oidValue) override {
        for (const auto& name : Decoded().FOtherNames)
            if (name->GetOid() && Rtl::SameText(name->GetOid()->GetValue(), oidValue))
                return name;
        return nullptr;
    }

private:
    TSubjectAlternativeName& Decoded() {
        if (!FLoaded) {
            FLoaded = true;
            if (auto value = Decode(GetRawData(), d2i_GENERAL_NAMES, GENERAL_NAMES_free)) {
                for (int i = 0; i < sk_GENERAL_NAME_num(value.get()); ++i) {
                    const GENERAL_NAME* name = sk_GENERAL_NAME_value(value.get(), i);
                    switch (name->type) {
                    case GEN_OTHERNAME: {
                        unsigned char* der = nullptr;
                        // Encodes the inner value again as DER with its own tag, so the stored
                        // bytes can be parsed on their own. A UTF8String "ab", for example, is
                        // stored as 0C 02 61 62. If encoding fails the entry is still listed, with
                        // its type OID and no bytes.
                        const int n = i2d_ASN1_TYPE(name->d.otherName->value, &der);
                        const TBytes bytes = n > 0 ? TBytes(der, der + n) : TBytes();
                        OPENSSL_free(der);
                        FOtherNames.push_back(
                            std::make_shared<TAsnEncodedData>(ObjectText(name->d.otherName->type_id), bytes));
                        break;
                    }
                    case GEN_EMAIL:
                        FEmailAddresses.push_back(StringText(name->d.rfc822Name));
                        break;
                    case GEN_DNS:
                        FDnsNames.push_back(StringText(name->d.dNSName));
                        break;
                    case GEN_URI:
                        FUris.push_back(StringText(name->d.uniformResourceIdentifier));
                        break;
                    case GEN_IPADD:
                        // An address that is neither 4 nor 16 bytes long is left out, whereas the
                        // e-mail, DNS and URI cases add their text as it is, even when empty.
                        if (std::string text = IpAddressText(name->d.iPAddress); !text.empty())
                            FIPAddresses.push_back(text);
                        break;
                    // Directory names, registered IDs and the remaining kinds have no list here
                    // and are passed over without error.
                    default:
                        break;
                    }
                }
            }
        }
        return *this;
    }
    bool FLoaded = false;
    TStringArray FDnsNames, FEmailAddresses, FIPAddresses, FUris;
    std::vector<std::shared_ptr<IAsnEncodedData>> FOtherNames;
};

// Turns each policy into its dotted OID plus a list of display texts for its qualifiers. The texts
// carry a prefix that tells the kind, so code that reads them back depends on the exact wording
// below.
class TCertificatePolicies : public TOpenSSLX509Extension, public virtual IX509CertificatePoliciesExtension {
public:
    using TOpenSSLX509Extension::TOpenSSLX509Extension;
    std::vector<TX509PolicyInformation> GetPolicies() override { return Decoded().FPolicies; }

private:
    TCertificatePolicies& Decoded() {
        if (!FLoaded) {
            FLoaded = true;
            if (auto value = Decode(GetRawData(), d2i_CERTIFICATEPOLICIES, CERTIFICATEPOLICIES_free)) {
                for (int i = 0; i < sk_POLICYINFO_num(value.get()); ++i) {
                    const POLICYINFO* policy = sk_POLICYINFO_value(value.get(), i);
                    TX509PolicyInformation information;
                    information.PolicyIdentifier = ObjectText(policy->policyid);
                    // A policy without qualifiers has a null list, which the loop condition treats
                    // as empty; the policy itself is still added.
                    for (int q = 0; policy->qualifiers && q < sk_POLICYQUALINFO_num(policy->qualifiers);
                         ++q) {
                        const POLICYQUALINFO* qualifier = sk_POLICYQUALINFO_value(policy->qualifiers, q);
                        switch (OBJ_obj2nid(qualifier->pqualid)) {
                        case NID_id_qt_cps:
                            if (qualifier->d.cpsuri)
                                if (std::string text = Rtl::Win1252ToUtf8(StringText(qualifier->d.cpsuri));
                                    !text.empty())
                                    information.PolicyQualifiers.push_back("CPS: " + text);
                            break;
                        case NID_id_qt_unotice:
                            // Records only that a notice exists; its text and reference are not
                            // carried over.
                            information.PolicyQualifiers.push_back("User Notice");
                            break;
                        default:
                            // For a qualifier type other than the two above, its OID is reported
                            // and its value is dropped.
                            information.PolicyQualifiers.push_back("Qualifier: " +
                                                                   ObjectText(qualifier->pqualid));
                            break;
                        }
                    }
                    FPolicies.push_back(information);
                }
            }
        }
        return *this;
    }
    bool FLoaded = false;
    std::vector<TX509PolicyInformation> FPolicies;
};

// Holds the key purposes as dotted OIDs in certificate order. An extension that does not decode
// gives an empty list, so the Has... methods answer false; they can't tell that case from a
// purpose that is not listed.
class TEnhancedKeyUsage : public TOpenSSLX509Extension, public virtual IX509EnhancedKeyUsageExtension {
public:
    using TOpenSSLX509Extension::TOpenSSLX509Extension;
    TStringArray GetEnhancedKeyUsages() override { return Decoded().FEnhancedKeyUsages; }
    // Exact text comparison against dotted OIDs. The general anyExtendedKeyUsage OID gets no
    // special treatment: a certificate that lists only 2.5.29.37.0 answers false for server
    // authentication.
    bool HasKeyPurpose(const std::string& oidValue) override {
        for (const std::string& usage : Decoded().FEnhancedKeyUsages)
            if (usage == oidValue)
                return true;
        return false;
    }
    // Counts list entries, so a purpose that the certificate repeats is counted again.
    int GetCount() override { return static_cast<int>(Decoded().FEnhancedKeyUsages.size()); }
    bool HasServerAuth() override { return HasKeyPurpose("1.3.6.1.5.5.7.3.1"); }
    bool HasClientAuth() override { return HasKeyPurpose("1.3.6.1.5.5.7.3.2"); }
    bool HasCodeSigning() override { return HasKeyPurpose("1.3.6.1.5.5.7.3.3"); }
    bool HasEmailProtection() override { return HasKeyPurpose("1.3.6.1.5.5.7.3.4"); }
    bool HasTimeStamping() override { return HasKeyPurpose("1.3.6.1.5.5.7.3.8"); }
    bool HasOcspSigning() override { return HasKeyPurpose("1.3.6.1.5.5.7.3.9"); }

private:
    TEnhancedKeyUsage& Decoded() {
        if (!FLoaded) {
            FLoaded = true;
            if (auto value = Decode(GetRawData(), d2i_EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free))
                for (int i = 0; i < sk_ASN1_OBJECT_num(value.get()); ++i)
                    FEnhancedKeyUsages.push_back(ObjectText(sk_ASN1_OBJECT_value(value.get(), i)));
        }
        return *this;
    }
    bool FLoaded = false;
    TStringArray FEnhancedKeyUsages;
};

// Keeps one entry per distribution point, and beside it a flat list of the URLs from all points.
// Both are filled in the same pass, so the flat list follows the order of the points but does not
// tell which point a URL came from.
class TCRLDistributionPoints : public TOpenSSLX509Extension,
                               public virtual IX509CRLDistributionPointsExtension {
public:
    using TOpenSSLX509Extension::TOpenSSLX509Extension;
    std::vector<TX509DistributionPoint> GetDistributionPoints() override {
        return Decoded().FDistributionPoints;
    }
    TStringArray GetDistributionPointUrls() override { return Decoded().FDistributionPointUrls; }

private:
    // Gives the text of the directory names in a list and skips other kinds of name. A null list,
    // as when a point names no separate CRL issuer, gives an empty array.
    static TStringArray DirectoryNames(const GENERAL_NAMES* names) {
        TStringArray texts;
        for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i) {
            const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
            if (name->type == GEN_DIRNAME)
                if (std::string text = DirectoryNameToText(name->d.directoryName); !text.empty())
                    texts.push_back(text);
        }
        return texts;
    }

    TCRLDistributionPoints& Decoded() {
        if (!FLoaded) {
            FLoaded = true;
            if (auto value = Decode(GetRawData(), d2i_CRL_DIST_POINTS, CRL_DIST_POINTS_free)) {
                for (int i = 0; i < sk_DIST_POINT_num(value.get()); ++i) {
                    const DIST_POINT* point = sk_DIST_POINT_value(value.get(), i);
                    TX509DistributionPoint entry;
                    // Type 0 is the full-name form, a list of general names. The other form holds
                    // a name relative to the CRL issuer; such a point is still added, with its
                    // reasons and issuer but without names.
                    if (point->distpoint && point->distpoint->type == 0) {
                        const GENERAL_NAMES* names = point->distpoint->name.fullname;
                        for (int n = 0; names && n < sk_GENERAL_NAME_num(names); ++n) {
                            const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, n);
                            std::string text;
                            // Two kinds of name are used. Directory names go to the entry alone,
                            // while URIs go both to the entry and to the flat URL list; text stays
                            // empty for other kinds, so nothing is added for them.
                            if (name->type == GEN_DIRNAME) {
                                text = DirectoryNameToText(name->d.directoryName);
                            } else if (name->type == GEN_URI) {
                                text = StringText(name->d.uniformResourceIdentifier);
                                if (!text.empty())
                                    FDistributionPointUrls.push_back(text);
                            }
                            if (!text.empty())
                                entry.DistributionPointName.push_back(text);
                        }
                    }
                    // The reasons use the same named-bit layout as key usage: keyCompromise is
                    // named bit 1, encoded as 0x40, and becomes 0x02. Absent reasons give 0, which
                    // by the standard means the point covers all reasons, not none.
                    entry.Reasons = BitMask(point->reasons);
                    entry.CRLIssuer = DirectoryNames(point->CRLissuer);
                    FDistributionPoints.push_back(entry);
                }
            }
        }
        return *this;
    }
    bool FLoaded = false;
    std::vector<TX509DistributionPoint> FDistributionPoints;
    TStringArray FDistributionPointUrls;
};

class TSubjectKeyIdentifier : public TOpenSSLX509Extension,
                              public virtual IX509SubjectKeyIdentifierExtension {
public:
    using TOpenSSLX509Extension::TOpenSSLX509Extension;
    TBytes GetKeyIdentifier() override {
        if (!FLoaded) {
            FLoaded = true;
            // The raw data is itself an OCTET STRING, so one more layer is removed here. For 04 14
            // followed by 20 bytes, the result is those 20 bytes. Comparing GetRawData with an
            // authority key identifier would fail because of the two header bytes.
            if (auto value = Decode(GetRawData(), d2i_ASN1_OCTET_STRING, ASN1_OCTET_STRING_free))
                FKeyIdentifier = StringBytes(value.get());
        }
        return FKeyIdentifier;
    }

private:
    bool FLoaded = false;
    TBytes FKeyIdentifier;
};

// The single-bit getters all go through GetKeyUsages, which decodes once and caches the mask.
// Their indexes are the named bit numbers of the standard, which BitMask places at the same
// positions in the mask.
class TKeyUsage : public TOpenSSLX509Extension, public virtual IX509KeyUsageExtension {
public:
    using TOpenSSLX509Extension::TOpenSSLX509Extension;
    bool GetDigitalSignature() override { return Bit(0); }
    bool GetNonRepudiation() override { return Bit(1); }
    bool GetKeyEncipherment() override { return Bit(2); }
    bool GetDataEncipherment() override { return Bit(3); }
    bool GetKeyAgreement() override { return Bit(4); }
    bool GetKeyCertSign() override { return Bit(5); }
    bool GetCRLSign() override { return Bit(6); }
    bool GetEncipherOnly() override { return Bit(7); }
    // The one usage stored in the second byte of the bit string, and so the reason the mask must
    // be wider than 8 bits.
    bool GetDecipherOnly() override { return Bit(8); }
    TKeyUsageMask GetKeyUsages() override {
        if (!FLoaded) {
            FLoaded = true;
            if (auto value = Decode(GetRawData(), d2i_ASN1_BIT_STRING, ASN1_BIT_STRING_free))
                FKeyUsages = BitMask(value.get());
        }
        return FKeyUsages;
    }
    // True when at least one of the given flags is set, not when all are. With mask 0x60, asking
    // for 0x21 gives true because bit 5 matches. To require several usages, compare the mask
    // itself; flags of 0 give false.
    bool HasKeyUsage(TKeyUsageMask flags) override { return (GetKeyUsages() & flags) != 0; }

private:
    bool Bit(int i) { return (GetKeyUsages() >> i) & 1; }
    bool FLoaded = false;
    TKeyUsageMask FKeyUsages = 0;
};

// Makes a creator for one extension class, so the table can hold classes with different types
// under one signature. T must accept the certificate and extension pointer, which the classes
// above do by inheriting the base constructor.
template <class T> TOpenSSLX509Extensions::TFactory FactoryOf() {
    return
        [](const TX509Handle& certificate, X509_extension_st* extension) -> std::shared_ptr<IX509Extension> {
            return std::make_shared<T>(certificate, extension);
        };
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

TOpenSSLX509Extension::TOpenSSLX509Extension(TX509Handle certificate, X509_extension_st* extension)
    : FCertificate(std::move(certificate)), FExtension(extension) {}

// Reads the OID, data and critical flag once and keeps copies. FExtension is a pointer into the
// certificate, not an object owned here, so it is valid only as long as the certificate is;
// FCertificate is stored next to it for that reason.
void TOpenSSLX509Extension::Load() {
    if (FLoaded)
        return;
    FOid = std::make_shared<TOid>(ObjectText(X509_EXTENSION_get_object(FExtension)));
    // This is the content of the extension's outer OCTET STRING, so the decoders above start
    // directly at the extension's own structure.
    FRawData = StringBytes(X509_EXTENSION_get_data(FExtension));
    FCritical = X509_EXTENSION_get_critical(FExtension) > 0;
    // Set last, so if a step above throws, the next call reads everything again.
    FLoaded = true;
}

std::shared_ptr<IOid> TOpenSSLX509Extension::GetOid() {
    Load();
    return FOid;
}

TBytes TOpenSSLX509Extension::GetRawData() {
    Load();
    return FRawData;
}

// The object mirrors an extension of an existing certificate, so both setters refuse with an
// exception rather than change the cached copy.
void TOpenSSLX509Extension::SetOid(std::shared_ptr<IOid>) {
    throw ENotSupportedException("Modification of OID is not supported.");
}

void TOpenSSLX509Extension::SetRawData(const TBytes&) {
    throw ENotSupportedException("Modification of RawData is not supported.");
}

// Formatting is left to the default crypto provider's formatter, which gets the OID along with the
// bytes. Without data there is nothing to format, and the provider is not asked.
std::string TOpenSSLX509Extension::Format(bool multiline) {
    Load();
    if (FRawData.empty())
        return "";
    return GetDefaultCryptoProvider()->AsnFormatter()->Format(FOid, FRawData, multiline);
}

bool TOpenSSLX509Extension::GetCritical() {
    Load();
    return FCritical;
}

// ---------------------------------------------------------------------------------------------------------------

void TOpenSSLX509Extensions::RegisterExtensionFactories() {
    // The keys must be dotted OIDs, as LoadExtensions looks them up with the text from ObjectText.
    // A class registered here must also implement the interface that the matching getter at the
    // end requests for the same OID.
    FExtensionFactories["2.5.29.19"] = FactoryOf<TBasicConstraints>();
    FExtensionFactories["2.5.29.35"] = FactoryOf<TAuthorityKeyIdentifier>();
    FExtensionFactories["1.3.6.1.5.5.7.1.1"] = FactoryOf<TAuthorityInformationAccess>();
    FExtensionFactories["2.5.29.17"] = FactoryOf<TSubjectAlternativeName>();
    FExtensionFactories["2.5.29.32"] = FactoryOf<TCertificatePolicies>();
    FExtensionFactories["2.5.29.37"] = FactoryOf<TEnhancedKeyUsage>();
    FExtensionFactories["2.5.29.31"] = FactoryOf<TCRLDistributionPoints>();
    FExtensionFactories["2.5.29.14"] = FactoryOf<TSubjectKeyIdentifier>();
    FExtensionFactories["2.5.29.15"] = FactoryOf<TKeyUsage>();
}

void TOpenSSLX509Extensions::LoadExtensions() {
    if (FLoaded)
        return;
    // Drops entries left by an earlier attempt that threw before FLoaded was set; without this,
    // they would appear twice after the retry.
    FExtensions.clear();
    RegisterExtensionFactories();
    const int count = X509_get_ext_count(FCertContext.get());
    for (int i = 0; i < count; ++i) {
        // OpenSSL hands out a pointer into the certificate here, which must not be freed. The
        // certificate handle goes to the extension object together with it.
        X509_EXTENSION* extension = X509_get_ext(FCertContext.get(), i);
        const std::string oid = ObjectText(X509_EXTENSION_get_object(extension));
        const auto factory = FExtensionFactories.find(oid);
        // An extension with no registered class becomes a plain TOpenSSLX509Extension, so it still
        // counts, keeps its position and offers its OID, raw data and critical flag. Nothing is
        // decoded at this point; that waits for the first getter call.
        FExtensions.push_back(factory != FExtensionFactories.end()
                                  ? factory->second(FCertContext, extension)
                                  : std::make_shared<TOpenSSLX509Extension>(FCertContext, extension));
    }
    FLoaded = true;
}

int TOpenSSLX509Extensions::GetCount() {
    LoadExtensions();
    return static_cast<int>(FExtensions.size());
}

// Indexes run from 0 in certificate order. Loading must come before the range check, since the
// list is empty until then.
std::shared_ptr<IX509Extension> TOpenSSLX509Extensions::GetItem(int index) {
    LoadExtensions();
    if (index < 0 || index >= static_cast<int>(FExtensions.size()))
        throw EArgumentOutOfRangeException("Argument out of range");
    return FExtensions[static_cast<std::size_t>(index)];
}

// Returns the first extension with this OID in certificate order, or null.
std::shared_ptr<IX509Extension> TOpenSSLX509Extensions::FindByOid(const std::string& oidValue) {
    LoadExtensions();
    for (const auto& extension : FExtensions) {
        const std::string value = extension->GetOid()->GetValue();
        // The sizes are compared first because std::equal, called with one end iterator, would
        // otherwise read past the end of a shorter oidValue.
        if (value.size() == oidValue.size() &&
            std::equal(value.begin(), value.end(), oidValue.begin(), [](char a, char b) {
                // The cast to unsigned char is needed because std::tolower is undefined for
                // negative values, which a plain char may hold.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return extension;
    }
    return nullptr;
}

bool TOpenSSLX509Extensions::HasExtension(const std::string& oidValue) {
    return FindByOid(oidValue) != nullptr;
}

// This getter and those below pair an interface with an OID. Both must agree with the class
// registered for that OID in RegisterExtensionFactories, so change the two places together.
std::shared_ptr<IX509BasicConstraintsExtension> TOpenSSLX509Extensions::GetBasicConstraints() {
    return Typed<IX509BasicConstraintsExtension>("2.5.29.19");
}

std::shared_ptr<IX509AuthorityKeyIdentifierExtension> TOpenSSLX509Extensions::GetAuthorityKeyIdentifier() {
    return Typed<IX509AuthorityKeyIdentifierExtension>("2.5.29.35");
}

std::shared_ptr<IX509AuthorityInformationAccessExtension>
TOpenSSLX509Extensions::GetAuthorityInformationAccess() {
    return Typed<IX509AuthorityInformationAccessExtension>("1.3.6.1.5.5.7.1.1");
}

std::shared_ptr<IX509SubjectAlternativeNameExtension> TOpenSSLX509Extensions::GetSubjectAlternativeName() {
    return Typed<IX509SubjectAlternativeNameExtension>("2.5.29.17");
}

std::shared_ptr<IX509CertificatePoliciesExtension> TOpenSSLX509Extensions::GetCertificatePolicies() {
    return Typed<IX509CertificatePoliciesExtension>("2.5.29.32");
}

std::shared_ptr<IX509EnhancedKeyUsageExtension> TOpenSSLX509Extensions::GetEnhancedKeyUsage() {
    return Typed<IX509EnhancedKeyUsageExtension>("2.5.29.37");
}

std::shared_ptr<IX509CRLDistributionPointsExtension> TOpenSSLX509Extensions::GetCRLDistributionPoints() {
    return Typed<IX509CRLDistributionPointsExtension>("2.5.29.31");
}

std::shared_ptr<IX509SubjectKeyIdentifierExtension> TOpenSSLX509Extensions::GetSubjectKeyIdentifier() {
    return Typed<IX509SubjectKeyIdentifierExtension>("2.5.29.14");
}

std::shared_ptr<IX509KeyUsageExtension> TOpenSSLX509Extensions::GetKeyUsage() {
    return Typed<IX509KeyUsageExtension>("2.5.29.15");
}

} // namespace Zof

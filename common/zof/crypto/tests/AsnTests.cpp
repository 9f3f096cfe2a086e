// Object identifiers, ASN.1 data, the DER decoders, the OID lookup and the ASN.1 formatter.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "CryptoTestFiles.h"
#include "Zof2.Crypto.Classes.h"
#include "Zof2.Crypto.OpenSSL.h"

using namespace Zof;
using namespace CryptoTest;

namespace {

class Asn : public TEngineTest {};

} // namespace

TEST_F(Asn, DerDecoderVectors) {
    struct StringCase {
        TBytes data;
        std::string text;
    };
    for (const StringCase& c : std::vector<StringCase>{
             {{0x0C, 0x03, 'A', 'B', 'C'}, "ABC"},
             {{0x1E, 0x04, 0x00, 'A', 0x00, 'B'}, "AB"},
             {{0x0C, 0x05, 'A'}, ""},            // length past the end
             {{0x0C, 0x00}, ""},                 // empty content
             {{0x13, 0x03, ' ', 'X', ' '}, "X"}, // PrintableString, trimmed
             {{0x16, 0x02, 0xE7, 'a'},
              "\xc3\xa7"
              "a"},                                     // IA5String in the ANSI code page
             {{0x04, 0x81, 0x02, 'h', 'i'}, "hi"},      // long length form
             {{0x0C, 0x83, 0x00, 0x00, 0x01, 'x'}, ""}, // three length octets
             {{0x0C}, ""},
             {{0x1E, 0x02, 0xD8, 0x3D}, "\xef\xbf\xbd"}, // a lone surrogate
         })
        EXPECT_EQ(TAsnStringDecoder::DecodeString(c.data), c.text) << Hex(c.data);
    EXPECT_EQ(TAsnStringDecoder::DecodeString({0x30, 0x02, 'o', 'k'}), "0\x02ok"); // other tags: all bytes

    struct IntegerCase {
        TBytes data;
        std::int64_t value;
    };
    for (const IntegerCase& c : std::vector<IntegerCase>{
             {{0x02, 0x02, 0x01, 0x00}, 256},
             {{0x02, 0x01, 0xFF}, 255},
             {{0x02, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
             {{0x02, 0x02, 0x01}, 0},
             {{0x04, 0x01, 0x01}, 0},
         })
        EXPECT_EQ(TAsnStringDecoder::DecodeInteger(c.data), c.value) << Hex(c.data);

    EXPECT_EQ(TAsnStringDecoder::DecodeOID({0x06, 0x03, 0x2A, 0x86, 0x48}), "1.2.840");
    EXPECT_EQ(TAsnStringDecoder::DecodeOID({0x06, 0x03, 0x55, 0x1D, 0x13}), "2.5.29.19");
    EXPECT_EQ(TAsnStringDecoder::DecodeOID({0x06, 0x03, 0x2A, 0x86, 0xF7}), "1.2"); // unfinished arc dropped
    EXPECT_EQ(TAsnStringDecoder::DecodeOID({0x06, 0x05, 0x2A}), "");
    EXPECT_TRUE(TAsnStringDecoder::DecodeBoolean({0x01, 0x01, 0xFF}));
    EXPECT_FALSE(TAsnStringDecoder::DecodeBoolean({0x01, 0x01, 0x00}));
    EXPECT_FALSE(TAsnStringDecoder::DecodeBoolean({0x01, 0x01}));
    EXPECT_EQ(TAsnStringDecoder::ToHexString({0x0A, 0xFF}), "0AFF");
}

TEST_F(Asn, OidValueAndFriendlyNameAreSetOnce) {
    auto oid = std::make_shared<TOid>("sha1RSA");
    EXPECT_EQ(oid->GetValue(), "1.2.840.113549.1.1.5");
    EXPECT_EQ(oid->GetFriendlyName(), "sha1RSA");
    EXPECT_EQ(TOid("1.2.3.4").GetValue(), "1.2.3.4");

    TOid fixed("1.2.3", "");
    fixed.SetValue("1.2.3");
    EXPECT_EQ(fixed.GetValue(), "1.2.3");
    EXPECT_EQ(MessageOf<EPlatformNotSupportedException>([&] { fixed.SetValue("1.2.4"); }),
              "The OID value cannot be changed from its current value.");

    TOid unset;
    unset.SetValue(""); // an empty value changes nothing
    EXPECT_EQ(unset.GetValue(), "");
    unset.SetValue("1.2.5");
    EXPECT_EQ(unset.GetValue(), "1.2.5");
    // Made from empty text, the value is set, to empty text, and stays so.
    TOid fromEmpty(std::string(""));
    EXPECT_EQ(fromEmpty.GetValue(), "");
    EXPECT_EQ(MessageOf<EPlatformNotSupportedException>([&] { fromEmpty.SetValue("1.2.5"); }),
              "The OID value cannot be changed from its current value.");
    TOid named;
    named.SetFriendlyName("sha256");
    EXPECT_EQ(named.GetValue(), "2.16.840.1.101.3.4.2.1");
    named.SetFriendlyName("sha256");
    EXPECT_EQ(MessageOf<EPlatformNotSupportedException>([&] { named.SetFriendlyName("sha1"); }),
              "The OID friendly name cannot be changed from its current value.");
    TOid other("1.2.3.4", "");
    EXPECT_EQ(MessageOf<EPlatformNotSupportedException>([&] { other.SetFriendlyName("sha1"); }),
              "The OID value cannot be changed from its current value.");
    TOid emptyName("1.2.3.4", "");
    emptyName.SetFriendlyName(""); // set, to empty text: asking later does not look up
    EXPECT_EQ(emptyName.GetFriendlyName(), "");
    EXPECT_EQ(MessageOf<EPlatformNotSupportedException>([&] { emptyName.SetFriendlyName("x"); }),
              "The OID friendly name cannot be changed from its current value.");

    auto clone = oid->Clone();
    EXPECT_EQ(clone->GetValue(), oid->GetValue());
    EXPECT_NE(clone, oid);
    oid->SetGroup(TOidGroup::SignatureAlgorithm);
    EXPECT_EQ(oid->GetGroup(), TOidGroup::SignatureAlgorithm);
    EXPECT_THROW(TOid(std::shared_ptr<IOid>()), EArgumentNilException);
}

TEST_F(Asn, OidFactories) {
    const auto fromValue = TOid::FromOidValue("2.16.840.1.101.3.4.2.1", TOidGroup::All);
    EXPECT_EQ(fromValue->GetFriendlyName(), "sha256");
    EXPECT_EQ(TOid::FromFriendlyName("CN", TOidGroup::All)->GetValue(), "2.5.4.3");
    EXPECT_EQ(
        MessageOf<ECryptographicException>([] { TOid::FromFriendlyName("noSuchName", TOidGroup::All); }),
        "No OID value matches with name \"noSuchName\".");
    EXPECT_EQ(MessageOf<ECryptographicException>([] { TOid::FromOidValue("1.2.3.4.5.6.7", TOidGroup::All); }),
              "The OID value \"1.2.3.4.5.6.7\" is invalid.");
    EXPECT_EQ(MessageOf<EArgumentNilException>([] { TOid::FromOidValue("", TOidGroup::All); }),
              "TOid.FromOidValue.AOidValue");
    EXPECT_EQ(MessageOf<EArgumentNilException>([] { TOid::FromFriendlyName("", TOidGroup::All); }),
              "TOid.FromFriendlyName.AFriendlyName");
}

TEST_F(Asn, LookupGroups) {
    const auto lookup = GetDefaultCryptoProvider()->OidLookup();
    // Known to OpenSSL's catalogue, not to the fixed tables.
    EXPECT_EQ(lookup->ToFriendlyName("2.5.29.19", TOidGroup::All, false), "X509v3 Basic Constraints");
    EXPECT_EQ(lookup->ToFriendlyName("2.5.29.19", TOidGroup::ExtensionOrAttribute, false),
              "X509v3 Basic Constraints");
    EXPECT_EQ(lookup->ToFriendlyName("2.5.29.19", TOidGroup::HashAlgorithm, false), "");
    EXPECT_EQ(lookup->ToFriendlyName("2.5.29.19", TOidGroup::HashAlgorithm, true),
              "X509v3 Basic Constraints");
    // A name that lives in another group: found only through the fallback.
    EXPECT_EQ(lookup->ToOid("TLS Web Server Authentication", TOidGroup::EnhancedKeyUsage, false),
              "1.3.6.1.5.5.7.3.1");
    EXPECT_EQ(lookup->ToOid("TLS Web Server Authentication", TOidGroup::HashAlgorithm, false), "");
    EXPECT_EQ(lookup->ToOid("TLS Web Server Authentication", TOidGroup::HashAlgorithm, true),
              "1.3.6.1.5.5.7.3.1");
    EXPECT_EQ(lookup->ToOid("sha256", TOidGroup::HashAlgorithm, false), "2.16.840.1.101.3.4.2.1");
    EXPECT_EQ(lookup->ToOid("sha256WithRSAEncryption", TOidGroup::SignatureAlgorithm, false),
              "1.2.840.113549.1.1.11");
    EXPECT_EQ(lookup->ToOid("sha256WithRSAEncryption", TOidGroup::HashAlgorithm, false), "");
    EXPECT_EQ(lookup->ToFriendlyName("1.2.3.4.5.6.7", TOidGroup::All, true), "");
    EXPECT_EQ(lookup->ToOid("no such name", TOidGroup::All, true), "");
}

TEST_F(Asn, EncodedDataAndFormatting) {
    TAsnEncodedData empty("2.5.29.19", {});
    EXPECT_EQ(empty.Format(false), "");
    // Basic constraints: SEQUENCE { BOOLEAN TRUE, INTEGER 0 }.
    auto constraints = std::make_shared<TAsnEncodedData>(
        "2.5.29.19", TBytes{0x30, 0x06, 0x01, 0x01, 0xFF, 0x02, 0x01, 0x00});
    EXPECT_EQ(constraints->Format(false), "CA:TRUE, pathlen:0");
    EXPECT_EQ(constraints->Format(true), "CA:TRUE, pathlen:0");
    // Unknown OID and bytes that are not the structure: the hexadecimal form.
    EXPECT_EQ(TAsnEncodedData("1.2.3.4.5", TBytes{0x0A, 0xBC}).Format(true), "0ABC");
    EXPECT_EQ(TAsnEncodedData("2.5.29.19", TBytes{0x01, 0x02}).Format(false), "0102");
    // A copy clones the identifier and copies the bytes.
    TAsnEncodedData copy(std::static_pointer_cast<IAsnEncodedData>(constraints));
    EXPECT_NE(copy.GetOid(), constraints->GetOid());
    EXPECT_EQ(copy.GetOid()->GetValue(), "2.5.29.19");
    EXPECT_EQ(copy.GetRawData(), constraints->GetRawData());
    TAsnEncodedData bytesOnly(TBytes{1});
    EXPECT_FALSE(bytesOnly.GetOid());
    bytesOnly.CopyFrom(constraints);
    EXPECT_EQ(bytesOnly.GetRawData().size(), 8u);
    EXPECT_THROW(bytesOnly.CopyFrom(nullptr), EArgumentNilException);
    EXPECT_THROW(bytesOnly.CopyFrom(std::make_shared<TAsnEncodedData>(TBytes{1})), EArgumentNilException);
    EXPECT_THROW(TAsnEncodedData(std::shared_ptr<IAsnEncodedData>()), EArgumentNilException);
}

// The XML Signature and XAdES data classes: a Signature document read into the classes, owned members, and a
// QualifyingProperties document with its time stamps.
#include <gtest/gtest.h>
#include <sstream>
#include "Zof2.Xml.Crypto.Signature.h"
#include "Zof2.Xml.Handlers.h"
#include "Zof2.Xml.h"

using namespace Zof::Xml;
using namespace Zof::Xml::Crypto::Signature;

namespace {

// Parses xml and hands back the object built for the root element matched by ns and root. The
// pointer stays null when the handler's callback never delivers an object, so the callers assert
// it before they dereference it.
template <class T>
std::unique_ptr<T> ReadRoot(const std::string& xml, const std::string& root, const std::string& ns) {
    // Registration comes before GetType looks up T. Each read calls it again, and the class count
    // of 65 checked further down has to hold after such repeats, so registering twice must not add
    // entries.
    RegisterXmlSignatureClasses();
    std::istringstream in(xml);
    TXmlParser parser(in);
    // The callback captures this by reference and runs inside Parse, so it has to be declared
    // before the handler and outlive the parse.
    std::unique_ptr<TObject> result;
    // The handler is matched by namespace URI and local name, so a prefix in the document makes no
    // difference. TakeObject moves the finished object out of the builder's result, which lets it
    // survive the parser.
    parser.Handler().AddChildHandler(
        ns, root,
        std::make_unique<TGenericHandler>(
            TXmlRtti::GetType<T>(), [&](TXmlBuilderResult& r) { result = r.TakeObject(); }, true));
    parser.Parse();
    return std::unique_ptr<T>(dynamic_cast<T*>(result.release()));
}

// Copies the bytes one for one, with no character conversion, so that decoded base64 can be
// compared with a literal: 61 62 63 becomes "abc".
std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// The first Reference carries its children and the second only a URI, so present and absent
// members are both covered. The base64 texts decode as YWJj to "abc", eHl6 to "xyz" and MTIz to
// "123".
TEST(XmlSignatureClasses, ReadsASignatureWithItsReferencesAndKeyInfo) {
    auto signature = ReadRoot<TSignatureType>(
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"sig1\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"#lote1\"><Transforms><Transform Algorithm=\"t1\"/><Transform "
        "Algorithm=\"t2\"/></Transforms>"
        "<DigestMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>YWJj</DigestValue></Reference>"
        "<Reference URI=\"#rps1\"/></SignedInfo><SignatureValue>eHl6</SignatureValue>"
        "<KeyInfo><X509Data><X509Certificate>MTIz</X509Certificate></X509Data></KeyInfo>"
        "<Object Id=\"o1\"/><Object Id=\"o2\"/></Signature>",
        "Signature", DsNamespace);
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->Id(), "sig1");
    ASSERT_TRUE(signature->SignedInfo());
    EXPECT_EQ(signature->SignedInfo()->CanonicalizationMethod()->Algorithm(),
              "http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(signature->SignedInfo()->Reference().size(), 2u);
    const TReferenceType& first = *signature->SignedInfo()->Reference()[0];
    EXPECT_EQ(first.URI(), "#lote1");
    ASSERT_TRUE(first.Transforms());
    EXPECT_EQ(first.Transforms()->Transform().size(), 2u);
    ASSERT_TRUE(first.DigestValue().has_value());
    EXPECT_EQ(Text(*first.DigestValue()), "abc");
    // A missing DigestValue element leaves the optional empty, which is different from an element
    // whose content is zero bytes long.
    EXPECT_FALSE(signature->SignedInfo()->Reference()[1]->DigestValue().has_value());
    // The && order matters: the SignatureValue pointer is tested before its Value is asked for.
    ASSERT_TRUE(signature->SignatureValue() && signature->SignatureValue()->Value());
    EXPECT_EQ(Text(*signature->SignatureValue()->Value()), "xyz");
    ASSERT_TRUE(signature->KeyInfo() && signature->KeyInfo()->X509Data());
    EXPECT_EQ(Text(*signature->KeyInfo()->X509Data()->X509Certificate()), "123");
    ASSERT_EQ(signature->Object().size(), 2u);
    // Repeated elements are appended in document order, so index 1 is the second Object.
    EXPECT_EQ(signature->Object()[1]->Id(), "o2");
}

// The signature takes ownership of the raw pointers given to its setter, which is why nothing here
// calls delete.
TEST(XmlSignatureClasses, SettersOwnTheirMembers) {
    TSignatureType signature;
    auto* info = new TSignedInfoType;
    signature.SetSignedInfo(info);
    // A setter that freed the old member without comparing pointers would leave the signature
    // holding a dangling one, and the address check below would still pass. The harm would appear
    // at the next replacement, as a second delete.
    signature.SetSignedInfo(info); // the same object again: kept
    EXPECT_EQ(signature.SignedInfo(), info);
    // From here on info points to freed memory, so the check that follows compares with nullptr
    // and no longer with info.
    signature.SetSignedInfo(new TSignedInfoType); // the previous one is freed
    EXPECT_NE(signature.SignedInfo(), nullptr);
    // Setting null drops the held object and leaves the member empty, the same state as an element
    // that was not read.
    signature.SetSignedInfo(nullptr);
    EXPECT_EQ(signature.SignedInfo(), nullptr);
}

// XAdES elements embed XML Signature ones: CertDigest is in the xades namespace while its
// DigestMethod and DigestValue are in ds. One class therefore has to map its members to different
// namespaces, and a match on the class's own namespace alone would leave those members empty.
TEST(XmlSignatureClasses, ReadsQualifyingPropertiesWithTimeStampsInBothNamespaces) {
    auto properties = ReadRoot<TQualifyingPropertiesType>(
        "<xades:QualifyingProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\" "
        "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Target=\"#sig1\"><xades:SignedProperties Id=\"sp\">"
        "<xades:SignedSignatureProperties><xades:SigningTime>2026-12-16T01:50:00Z</xades:SigningTime>"
        "<xades:SigningCertificate><xades:Cert><xades:CertDigest><ds:DigestMethod Algorithm=\"sha256\"/>"
        "<ds:DigestValue>YWJj</ds:DigestValue></xades:CertDigest><xades:IssuerSerial><ds:X509IssuerName>CN=AC"
        "</ds:X509IssuerName><ds:X509SerialNumber>123456789012345678901234567890</ds:X509SerialNumber>"
        "</xades:IssuerSerial></xades:Cert></xades:SigningCertificate></xades:SignedSignatureProperties>"
        "</xades:SignedProperties><xades:UnsignedProperties><xades:UnsignedSignatureProperties>"
        "<xades:SignatureTimeStamp Id=\"ts\"><xades:Include URI=\"#a\"/><xades:EncapsulatedTimeStamp "
        "Encoding=\"der\">"
        "MTIz</xades:EncapsulatedTimeStamp></xades:SignatureTimeStamp></xades:UnsignedSignatureProperties>"
        "</xades:UnsignedProperties></xades:QualifyingProperties>",
        "QualifyingProperties", XadesNamespace);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->Target(), "#sig1");
    // The trailing underscore is needed because signed is a C++ keyword. The pointer is borrowed
    // and is valid only while properties lives.
    auto* signed_ = properties->SignedProperties();
    ASSERT_TRUE(signed_ && signed_->SignedSignatureProperties());
    // Only the presence of the time is checked here, not the moment it was converted to.
    EXPECT_TRUE(signed_->SignedSignatureProperties()->SigningTime().has_value());
    // A reference to the list inside properties, not a copy, since the list's elements belong to
    // that object.
    auto& certs = signed_->SignedSignatureProperties()->SigningCertificate()->Cert();
    ASSERT_EQ(certs.size(), 1u);
    EXPECT_EQ(Text(*certs[0]->CertDigest()->DigestValue()), "abc");
    EXPECT_EQ(certs[0]->CertDigest()->DigestMethod()->Algorithm(), "sha256");
    // Thirty digits do not fit a 64-bit integer, which ends at about 20 digits, so the serial
    // number has to be kept as text to come back unchanged.
    EXPECT_EQ(certs[0]->IssuerSerial()->X509SerialNumber(), "123456789012345678901234567890");
    auto* stamp = properties->UnsignedProperties()->UnsignedSignatureProperties()->SignatureTimeStamp();
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->Id(), "ts");
    ASSERT_EQ(stamp->Include().size(), 1u);
    EXPECT_EQ(stamp->Include()[0]->URI(), "#a");
    ASSERT_TRUE(stamp->EncapsulatedTimeStamp());
    // Encoding comes from the attribute and Value from the text of the same element, so one class
    // has to gather both.
    EXPECT_EQ(stamp->EncapsulatedTimeStamp()->Encoding(), "der");
    EXPECT_EQ(Text(*stamp->EncapsulatedTimeStamp()->Value()), "123");
}

// Walks the type registry instead of a hand-written list, so a newly registered signature class is
// checked without editing the loop.
TEST(XmlSignatureClasses, EveryClassIsDeclaredWithItsNamespace) {
    RegisterXmlSignatureClasses();
    int count = 0;
    for (const TXmlRttiType* type : TXmlRtti::Types())
        if (type->QualifiedName().rfind("Zof2.Xml.Crypto.Signature.", 0) == 0) {
            // rfind with start position 0 can match only at the beginning, which makes it a prefix
            // test. Types registered under other names are passed over.
            ++count;
            // EXPECT keeps the loop going after a failure, and the streamed name tells which class
            // failed.
            EXPECT_TRUE(type->CanCreate()) << type->QualifiedName();
            // Every class's handler can be built (members that hide a base's member included).
            EXPECT_NO_THROW(TGenericHandler(*type, nullptr, true)) << type->QualifiedName();
        }
    // The exact number also catches a loop that matched nothing, which would otherwise pass. It
    // has to be changed whenever a class is added to or removed from this namespace.
    EXPECT_EQ(count, 65);
}

// The first written text is not compared with the input, since the serializer may lay out the same
// content differently. Instead the values are checked after a second read, and a second write must
// equal the first.
TEST(XmlSignatureClasses, ASignatureRoundTripsThroughTheSerializer) {
    const std::string xml =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"sig1\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"#lote1\"><Transforms><Transform Algorithm=\"t1\"/><Transform "
        "Algorithm=\"t2\"/></Transforms>"
        "<DigestMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>YWJj</DigestValue></Reference>"
        "</SignedInfo><SignatureValue>eHl6</SignatureValue>"
        "<KeyInfo><X509Data><X509Certificate>MTIz</X509Certificate></X509Data></KeyInfo></Signature>";
    auto first = ReadRoot<TSignatureType>(xml, "Signature", DsNamespace);
    ASSERT_TRUE(first);
    // The root name is passed explicitly because the class is called TSignatureType while the
    // element must be Signature for the next read to match it.
    const std::string written = TXml::Serialize(*first, false, "Signature");
    auto second = ReadRoot<TSignatureType>(written, "Signature", DsNamespace);
    // Prints the serialized text on failure, as that is what could not be read back.
    ASSERT_TRUE(second) << written;
    EXPECT_EQ(second->Id(), "sig1");
    ASSERT_TRUE(second->SignedInfo());
    ASSERT_EQ(second->SignedInfo()->Reference().size(), 1u);
    const TReferenceType& reference = *second->SignedInfo()->Reference()[0];
    EXPECT_EQ(reference.URI(), "#lote1");
    ASSERT_TRUE(reference.Transforms());
    EXPECT_EQ(reference.Transforms()->Transform().size(), 2u);
    EXPECT_EQ(reference.DigestMethod()->Algorithm(), "http://www.w3.org/2000/09/xmldsig#sha1");
    EXPECT_EQ(Text(*reference.DigestValue()), "abc");
    EXPECT_EQ(Text(*second->SignatureValue()->Value()), "xyz");
    EXPECT_EQ(Text(*second->KeyInfo()->X509Data()->X509Certificate()), "123");
    // Written again, the same bytes.
    EXPECT_EQ(TXml::Serialize(*second, false, "Signature"), written);
}

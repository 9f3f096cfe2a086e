// Distinguished names, the OID tables, PEM sniffing and the key holders.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "CryptoTestFiles.h"
#include "Platform.Rtl.Exceptions.h"
#include "Zof2.Crypto.Base.h"

using namespace Zof;
using CryptoTest::Bytes;

namespace {

std::string Pairs(const std::string& name) {
    TX501RDN rdn(name);
    std::string out;
    for (const auto& a : rdn.GetValues())
        out += "[" + a->GetName() + "|" + a->GetValue() + "]";
    return out;
}

// An engine's lookup: here the engine knows one name the tables lack and counts its calls.
class TTestOidLookup : public TOidLookup {
public:
    int NativeCalls = 0;
    bool Initialized = false;

protected:
    void Initialize() override { Initialized = true; }
    bool ShouldUseCache(TOidGroup group) override { return group != TOidGroup::Template; }
    std::string NativeOidToFriendlyName(const std::string& oid, TOidGroup, bool) override {
        ++NativeCalls;
        return oid == "1.2.3.4" ? "testName" : "";
    }
    std::string NativeFriendlyNameToOid(const std::string& name, TOidGroup, bool) override {
        ++NativeCalls;
        return name == "RSA_KEYX" ? "1.3.14.3.2.22" : "";
    }
};

} // namespace

TEST(DistinguishedName, ReadsTheNameForms) {
    struct Case {
        const char* name;
        const char* pairs;
    };
    for (const Case& c : std::vector<Case>{{"CN=Fulano, O=Empresa; ST=SP", "[CN|Fulano][O|Empresa][S|SP]"},
                                           {"/C=BR/O=Org", "[C|BR][O|Org]"},
                                           {"CN=a,b", "[CN|a]"},
                                           {"CN=\"a, b\", O=x", "[CN|a, b][O|x]"},
                                           {"CN='x;y'", "[CN|x;y]"},
                                           // the character after a closing quote is passed over
                                           {"CN=\"a\"O=b", "[CN|a][|b]"},
                                           {"CN=\"a\" ,O=b", "[CN|a][O|b]"},
                                           {"CN=\\x41\\x42", "[CN|AB]"},
                                           {"CN=\\xC3\\xA9", "[CN|\xC3\xA9]"},
                                           {"CN=a\\,b", "[CN|a,b]"},
                                           {"CN=a\\,b, O=c/d", "[CN|a,b][O|c]"},
                                           {"CN=\\xZ1", "[CN|\\xZ1]"},
                                           {"CN=\"Say \"\"hi\"\"\", O=x", "[CN|Say \"hi\"][O|x]"},
                                           {"OID.2.5.4.97=NTRBR-123, CN=x", "[OID.2.5.4.97|NTRBR-123][CN|x]"},
                                           {"CN=  padded  ", "[CN|padded]"},
                                           {"no equals sign", ""}}) {
        EXPECT_EQ(Pairs(c.name), c.pairs) << c.name;
    }
}

TEST(DistinguishedName, NamesAndAttributes) {
    TX501RDN rdn("CN=Fulano, O=Empresa; ST=SP");
    EXPECT_EQ(rdn.GetName(), "CN=Fulano, O=Empresa, S=SP");
    ASSERT_TRUE(rdn.GetAttribute("cn"));
    EXPECT_EQ(rdn.GetAttribute("cn")->GetValue(), "Fulano");
    EXPECT_FALSE(rdn.GetAttribute("OU"));
    EXPECT_EQ(TX501RDN("no equals sign").GetName(), "no equals sign");
    TX501RDN longName("CN=" + std::string(5000, 'x'));
    EXPECT_EQ(longName.GetValues().at(0)->GetValue().size(), 5000u);
}

TEST(DistinguishedName, AKeyStartingWithADigitStopsTheParse) {
    TX501RDN rdn("CN=x, 2.5.4.3=y, O=z");
    try {
        rdn.GetValues();
        FAIL();
    } catch (const Platform::Rtl::EConvertError& e) {
        EXPECT_STREQ(e.what(), "TDNTokenizer: Invalid char \"2\"");
    }
    EXPECT_EQ(rdn.GetValues().size(), 1u); // what was read before the bad character, no second parse
    EXPECT_EQ(rdn.GetName(), "CN=x");
}

TEST(OidLookup, FixedTablesAndLateBoundAnswers) {
    auto lookup = TOidLookup::Create<TTestOidLookup>();
    EXPECT_TRUE(lookup->Initialized);
    EXPECT_EQ(lookup->FriendlyNameCount(), 114u);
    EXPECT_EQ(lookup->OidCount(), 103u);
    EXPECT_EQ(lookup->CompatOidCount(), 11u);
    EXPECT_EQ(lookup->ToFriendlyName("1.3.14.3.2.29", TOidGroup::All, false), "sha1RSA");
    EXPECT_EQ(lookup->ToFriendlyName("2.5.4.3", TOidGroup::All, false), "CN");
    EXPECT_EQ(lookup->ToOid("nistp256", TOidGroup::All, false), "1.2.840.10045.3.1.7");
    EXPECT_EQ(lookup->ToOid("NISTP256", TOidGroup::All, false), "1.2.840.10045.3.1.7");
    EXPECT_EQ(lookup->ToOid("st", TOidGroup::All, false), "2.5.4.8");
    EXPECT_EQ(lookup->ToFriendlyName("", TOidGroup::All, false), "");
    EXPECT_EQ(lookup->NativeCalls, 0);

    EXPECT_EQ(lookup->ToOid("RSA_KEYX", TOidGroup::All, false),
              "1.3.14.3.2.22"); // the compat table is one-way
    EXPECT_EQ(lookup->NativeCalls, 1);
    EXPECT_EQ(lookup->ToOid("rsa_keyx", TOidGroup::All, false), "1.3.14.3.2.22"); // now late-bound
    EXPECT_EQ(lookup->NativeCalls, 1);
    EXPECT_EQ(lookup->ToFriendlyName("1.2.3.4", TOidGroup::All, false), "testName");
    EXPECT_EQ(lookup->ToFriendlyName("1.2.3.4", TOidGroup::All, false), "testName");
    EXPECT_EQ(lookup->NativeCalls, 2);
    EXPECT_EQ(lookup->ToFriendlyName("2.5.4.3", TOidGroup::Template, false),
              ""); // no cache: the engine answers
    EXPECT_EQ(lookup->NativeCalls, 3);
    EXPECT_EQ(lookup->ToFriendlyName("9.9.9", TOidGroup::All, false), "");
}

TEST(PemSniffing, MarkersFormatsAndLimits) {
    const TBytes cert = Bytes("junk\n-----BEGIN CERTIFICATE-----\nMIIB...");
    EXPECT_TRUE(TSSLUtils::IsPEM(cert));
    EXPECT_TRUE(TSSLUtils::IsX509CertificatePEM(cert));
    EXPECT_FALSE(TSSLUtils::IsPublicKeyPEM(cert));

    TBytes afterZero = Bytes("xx");
    afterZero.push_back(0);
    const TBytes tail = Bytes("-----BEGIN CERTIFICATE-----");
    afterZero.insert(afterZero.end(), tail.begin(), tail.end());
    EXPECT_FALSE(TSSLUtils::IsX509CertificatePEM(afterZero));
    EXPECT_FALSE(TSSLUtils::IsX509CertificatePEM(Bytes("-----BEGIN CERTIFI")));

    EXPECT_EQ(TSSLUtils::DetectPEMPublicKeyFormat(Bytes("-----BEGIN RSA PUBLIC KEY-----")),
              TRSAPublicKeyFormat::PKCS1);
    EXPECT_EQ(TSSLUtils::DetectPEMPublicKeyFormat(Bytes("-----BEGIN PUBLIC KEY-----")),
              TRSAPublicKeyFormat::SPKI);
    EXPECT_EQ(TSSLUtils::DetectPEMPrivateKeyFormat(Bytes("-----BEGIN RSA PRIVATE KEY-----")),
              TRSAPrivateKeyFormat::PKCS1);
    EXPECT_EQ(TSSLUtils::DetectPEMPrivateKeyFormat(Bytes("-----BEGIN ENCRYPTED PRIVATE KEY-----")),
              TRSAPrivateKeyFormat::PKCS8);
    EXPECT_THROW(TSSLUtils::DetectPEMPrivateKeyFormat(Bytes("-----BEGIN PUBLIC KEY-----")),
                 ECryptographicException);
    EXPECT_THROW(TSSLUtils::DetectPEMPublicKeyFormat(cert), ECryptographicException);

    for (const char* eol : {"\n", "\r\n"}) {
        const TBytes legacy =
            Bytes(std::string("-----BEGIN RSA PRIVATE KEY-----") + eol + "Proc-Type: 4,ENCRYPTED\n");
        EXPECT_TRUE(TSSLUtils::IsEncryptedPrivateKeyPEM(legacy, TRSAPrivateKeyFormat::PKCS1));
        EXPECT_TRUE(TSSLUtils::IsPrivateKeyPEMFormat(legacy, TRSAPrivateKeyFormat::PKCS1));
    }
    EXPECT_FALSE(TSSLUtils::IsEncryptedPrivateKeyPEM(Bytes("-----BEGIN RSA PRIVATE KEY-----\nMIIE")));
    EXPECT_THROW(TSSLUtils::IsPublicKeyPEMFormat(cert, static_cast<TRSAPublicKeyFormat>(9)),
                 Platform::Rtl::Exception);
    EXPECT_THROW(TSSLUtils::IsEncryptedPrivateKeyPEM(cert, static_cast<TRSAPrivateKeyFormat>(9)),
                 ECryptographicException);
}

TEST(CryptoExceptions, DefaultTexts) {
    EXPECT_STREQ(EInvalidCertificate().what(), "O certificado é inválido");
    EXPECT_STREQ(EInvalidCertificateOrPassword("").what(), "Certificado ou senha inválidos");
    EXPECT_STREQ(EInvalidCertificate("outro").what(), "outro");
}

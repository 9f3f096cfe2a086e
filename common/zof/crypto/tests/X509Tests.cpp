// Certificates, their extensions and the stores, on fixtures that the openssl command makes at run time.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <string>
#include <vector>
#include "CryptoTestFiles.h"
#include "Zof2.Crypto.Classes.h"
#include "Zof2.Crypto.OpenSSL.X509.h"
#include "Zof2.Crypto.OpenSSL.h"

using namespace Zof;
using namespace CryptoTest;

namespace {

class X509Certificates : public TEngineTest {
protected:
    static std::shared_ptr<IX509Certificate> Load(const std::string& name) {
        return GetDefaultCryptoProvider()->X509()->ImportFromBytes(ReadFile(Certificates() / name), "");
    }
    static std::shared_ptr<IX509Certificate> Pfx(const std::string& name,
                                                 const std::string& password = "segredo") {
        return GetDefaultCryptoProvider()->X509()->ImportFromPkcs12(ReadFile(Certificates() / name),
                                                                    password);
    }
    static std::string Fingerprint(const std::string& name, const std::string& digest) {
        std::string output;
        EXPECT_EQ(Certificates().OpenSSL("x509 -in " + name + " -noout -fingerprint -" + digest, &output), 0);
        std::string hex;
        for (const char c : output.substr(output.find('=') + 1))
            if (std::isxdigit(static_cast<unsigned char>(c)))
                hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return hex;
    }
};

TStringArray Texts(std::initializer_list<const char*> texts) {
    return TStringArray(texts.begin(), texts.end());
}

} // namespace

TEST_F(X509Certificates, CertificateFields) {
    const auto ee = Load("ee.crt");
    EXPECT_EQ(ee->GetVersion(), 3);
    EXPECT_EQ(ee->GetSerialNumberString(), "01a2");
    EXPECT_EQ(ee->GetSerialNumber(), (TBytes{0x01, 0xA2}));
    EXPECT_EQ(ee->CertHashString(), Fingerprint("ee.crt", "sha1"));
    EXPECT_EQ(ee->CertHashString(THashAlgorithm::SHA256), Fingerprint("ee.crt", "sha256"));
    EXPECT_EQ(ee->CertHash(THashAlgorithm::SHA256).size(), 32u);
    EXPECT_EQ(ee->CertHash().size(), 20u);
    EXPECT_FALSE(ee->IsCertificateAuthority());
    EXPECT_TRUE(Load("ca.crt")->IsCertificateAuthority());
    EXPECT_LT(ee->GetNotBefore(), ee->GetNotAfter());
    EXPECT_NEAR(ee->GetNotAfter().Value() - ee->GetNotBefore().Value(), 30.0, 1e-6);
    EXPECT_FALSE(ee->HasPrivateKey());
    EXPECT_EQ(ee->GetPublicKey()->GetKeySizeBits(), 2048);

    // Names: the X.500 text in encoded order, quoting what needs it; the reader reads it back.
    EXPECT_EQ(ee->GetIssuer()->GetName(), "C=BR, O=Zuv Teste, CN=Zuv Teste CA");
    const auto subject = ee->GetSubject();
    EXPECT_EQ(subject->GetAttribute("O")->GetValue(), "Prefeitura, Teste");
    EXPECT_EQ(subject->GetAttribute("CN")->GetValue(), "Jos\xc3\xa9 \"Z\xc3\xa9\" Silva");
    EXPECT_EQ(subject->GetAttribute("C")->GetValue(), "BR");
}

TEST_F(X509Certificates, NameText) {
    X509_NAME* name = X509_NAME_new();
    const auto add = [&](const char* field, const char* value, int set) {
        X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value),
                                   -1, -1, set);
    };
    add("C", "BR", 0);
    add("O", "A, B", 0);
    add("OU", "x+y", 0);
    add("OU", "plain", -1); // the same part as the one before
    add("CN", " padded ", 0);
    add("2.5.4.97", "NTRBR-1", 0);
    add("CN", "say \"hi\"", 0);
    EXPECT_EQ(X500NameToText(name, false), "C=BR, O=\"A, B\", OU=\"x+y\" + OU=plain, CN=\" padded \", "
                                           "OID.2.5.4.97=NTRBR-1, CN=\"say \"\"hi\"\"\"");
    EXPECT_EQ(X500NameToText(name, true), "CN=\"say \"\"hi\"\"\", OID.2.5.4.97=NTRBR-1, CN=\" padded \", "
                                          "OU=\"x+y\" + OU=plain, O=\"A, B\", C=BR");
    X509_NAME_free(name);
}

TEST_F(X509Certificates, PemDerAndExports) {
    const TBytes pem = ReadFile(Certificates() / "ee.crt");
    const auto fromPem = Load("ee.crt");
    const auto fromDer =
        GetDefaultCryptoProvider()->X509()->ImportFromBytes(fromPem->ExportCertificateDer(), "");
    EXPECT_EQ(fromPem->CertHash(), fromDer->CertHash());
    const TBytes exported = fromDer->ExportCertificatePem();
    EXPECT_EQ(exported, pem); // 64-character lines, line feeds only, as openssl writes it
    EXPECT_EQ(Text(exported).find('\r'), std::string::npos);
    const auto loader = GetDefaultCryptoProvider()->X509();
    EXPECT_EQ(MessageOf<EOpenSSLException>([&] { loader->ImportFromBytes(Bytes("not a certificate"), ""); }),
              "[X.509] Unable to load certificate");
    EXPECT_EQ(MessageOf<EOpenSSLException>([&] { loader->ImportFromBytes({}, ""); }),
              "[X.509] Unable to load certificate");
    EXPECT_EQ(MessageOf<EOpenSSLException>([&] { loader->ImportFromBytes(pem, "x"); }),
              "Unsupported key encryption");
    EXPECT_NE(MessageOf<EOpenSSLException>([&] {
                  loader->ImportFromBytes(
                      Bytes("-----BEGIN CERTIFICATE-----\n@@\n-----END CERTIFICATE-----\n"), "");
              }).find("Failed to convert PEM private key"),
              std::string::npos);
    TBytes truncated = fromPem->ExportCertificateDer();
    truncated.resize(truncated.size() / 2);
    EXPECT_THROW(loader->ImportFromBytes(truncated, ""), EOpenSSLException);
    EXPECT_THROW(fromPem->ExportCertificatePkcs12("x"), EOpenSSLException); // no private key to export
}

TEST_F(X509Certificates, CertificateWithSeparateKey) {
    const auto loader = GetDefaultCryptoProvider()->X509();
    const TBytes cert = ReadFile(Certificates() / "ee.crt"), key = ReadFile(Certificates() / "ee.key");
    const auto withKey = loader->ImportFromCertAndKey(cert, key);
    ASSERT_TRUE(withKey->HasPrivateKey());
    const TBytes data = Bytes("nota fiscal");
    const TBytes signature = withKey->GetPrivateKey()->Sign(data, THashAlgorithm::SHA256);
    EXPECT_TRUE(withKey->GetPublicKey()->Verify(data, signature, THashAlgorithm::SHA256));
    TX509SigningKey signingKey(withKey);
    EXPECT_TRUE(signingKey.GetPublicKey()->Verify(data, signingKey.Sign(data, THashAlgorithm::SHA1),
                                                  THashAlgorithm::SHA1));
    // A DER private key is refused; the PKCS#12 export reads back with its key.
    const TBytes derKey = withKey->GetPrivateKey()->ExportKey(TKeyEncoding::DER, "");
    EXPECT_EQ(MessageOf<ECryptographicException>([&] { loader->ImportFromCertAndKey(cert, derKey); }),
              "Unrecognized RSA private key format");
    const TBytes pfx = withKey->ExportCertificatePkcs12("nova senha");
    const auto back = loader->ImportFromPkcs12(pfx, "nova senha");
    EXPECT_TRUE(back->HasPrivateKey());
    EXPECT_EQ(back->CertHash(), withKey->CertHash());
}

TEST_F(X509Certificates, Pkcs12ChoiceOrder) {
    struct Case {
        std::string file;
        std::string serial;
        bool hasKey;
    };
    for (const Case& c : std::vector<Case>{
             {"ee.pfx", "01a2", true},
             {"ee-legacy.pfx", "01a2", true}, // RC2 and 3DES: the legacy algorithms
             {"nokeys.pfx", "01a2", false},   // CA first, no keys: the first that is not a CA
             {"ca-only.pfx", "0102", false},  // only CAs: the first
         }) {
        SCOPED_TRACE(c.file);
        const auto certificate = Pfx(c.file);
        EXPECT_EQ(certificate->GetSerialNumberString(), c.serial);
        EXPECT_EQ(certificate->HasPrivateKey(), c.hasKey);
        if (c.hasKey) {
            EXPECT_EQ(certificate->GetPrivateKey()->GetKeySizeBits(),
                      certificate->GetPublicKey()->GetKeySizeBits());
        }
    }
    const auto store = TX509Store::OpenFromPkcs12(ReadFile(Certificates() / "ee-legacy.pfx"), "segredo");
    EXPECT_EQ(store->Certificates().size(), 2u);
    EXPECT_EQ(store->GetStoreLocation(), TStoreLocation::CurrentUser);
    EXPECT_EQ(store->GetStoreName(), TStoreName::AddressBook);

    const auto pair = GetDefaultCryptoProvider()->RSA()->ImportKeyPairFromPkcs12(
        ReadFile(Certificates() / "ee.pfx"), "segredo");
    const TBytes data = Bytes("x");
    EXPECT_TRUE(pair->GetPublicKey()->Verify(data, pair->GetPrivateKey()->Sign(data, THashAlgorithm::SHA256),
                                             THashAlgorithm::SHA256));
    EXPECT_EQ(MessageOf<EOpenSSLException>([&] {
                  GetDefaultCryptoProvider()->RSA()->ImportKeyPairFromPkcs12(
                      ReadFile(Certificates() / "nokeys.pfx"), "segredo");
              }),
              "PKCS#12 does not contain an associated private key.");
}

TEST_F(X509Certificates, Pkcs12WithTheKeyedCertificateSecond) {
    // A CA certificate first, the end-entity certificate and its key after it.
    const TFiles& f = Certificates();
    const auto read = [&](const std::string& name) {
        BIO* bio = BIO_new_file((f / name).c_str(), "r");
        ::X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        return certificate;
    };
    ::X509* ca = read("ca.crt");
    ::X509* ee = read("ee.crt");
    BIO* keyBio = BIO_new_file((f / "ee.key").c_str(), "r");
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
    PKCS12_add_cert(&bags, ca);
    PKCS12_add_cert(&bags, ee);
    PKCS12_add_key(&bags, key, 0, PKCS12_DEFAULT_ITER, NID_aes_256_cbc, "segredo");
    STACK_OF(PKCS7)* safes = nullptr;
    PKCS12_add_safe(&safes, bags, -1, 0, "segredo");
    PKCS12* p12 = PKCS12_add_safes(safes, 0);
    PKCS12_set_mac(p12, "segredo", -1, nullptr, 0, PKCS12_DEFAULT_ITER, nullptr);
    unsigned char* der = nullptr;
    const int n = i2d_PKCS12(p12, &der);
    const TBytes pfx(der, der + n);
    OPENSSL_free(der);
    PKCS12_free(p12);
    sk_PKCS7_pop_free(safes, PKCS7_free);
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    EVP_PKEY_free(key);
    X509_free(ca);
    X509_free(ee);

    const auto store = TX509Store::OpenFromPkcs12(pfx, "segredo");
    ASSERT_EQ(store->Certificates().size(), 2u);
    EXPECT_EQ(store->Certificates()[0]->GetSerialNumberString(), "0102");
    const auto chosen = GetDefaultCryptoProvider()->X509()->ImportFromPkcs12(pfx, "segredo");
    EXPECT_EQ(chosen->GetSerialNumberString(), "01a2");
    EXPECT_TRUE(chosen->HasPrivateKey());
}

TEST_F(X509Certificates, Pkcs12ErrorsAreClear) {
    const auto loader = GetDefaultCryptoProvider()->X509();
    const TBytes pfx = ReadFile(Certificates() / "ee-legacy.pfx");
    const std::string wrong =
        MessageOf<EInvalidCertificateOrPassword>([&] { loader->ImportFromPkcs12(pfx, "errada"); });
    EXPECT_EQ(wrong.rfind("Invalid PKCS#12 password: ", 0), 0u) << wrong;
    const std::string content =
        MessageOf<EInvalidCertificateOrPassword>([&] { loader->ImportFromPkcs12(Bytes("not pkcs12"), "x"); });
    EXPECT_EQ(content.rfind("Invalid PKCS#12 content: ", 0), 0u) << content;
    EXPECT_THROW(loader->ImportFromPkcs12({}, ""), EInvalidCertificateOrPassword);
    TBytes damaged = pfx;
    damaged.resize(damaged.size() - 40);
    EXPECT_THROW(loader->ImportFromPkcs12(damaged, "segredo"), ECryptographicException);
}

TEST_F(X509Certificates, ExtensionsOfTheEndEntity) {
    const auto extensions = Load("ee.crt")->GetExtensions();
    ASSERT_EQ(extensions->GetCount(), 10);
    // Certificate order: key usage, basic constraints, a private OID, ...
    EXPECT_EQ(extensions->GetItem(0)->GetOid()->GetValue(), "2.5.29.15");
    const auto privateOid = extensions->GetItem(2);
    EXPECT_EQ(privateOid->GetOid()->GetValue(), "1.3.6.1.4.1.99999.1");
    EXPECT_FALSE(std::dynamic_pointer_cast<IX509KeyUsageExtension>(privateOid));
    EXPECT_EQ(privateOid->Format(false), "0C077072697661646F"); // unknown to the formatter: hexadecimal
    EXPECT_THROW(extensions->GetItem(10), EArgumentOutOfRangeException);
    EXPECT_THROW(extensions->GetItem(-1), EArgumentOutOfRangeException);
    EXPECT_TRUE(extensions->HasExtension("2.5.29.17"));
    EXPECT_FALSE(extensions->HasExtension("2.5.29.30"));
    EXPECT_EQ(MessageOf<ENotSupportedException>([&] { privateOid->SetRawData({}); }),
              "Modification of RawData is not supported.");
    EXPECT_EQ(MessageOf<ENotSupportedException>([&] { privateOid->SetOid(nullptr); }),
              "Modification of OID is not supported.");

    const auto keyUsage = extensions->GetKeyUsage();
    ASSERT_TRUE(keyUsage);
    EXPECT_EQ(keyUsage->GetKeyUsages(), 0x0005);
    EXPECT_TRUE(keyUsage->GetDigitalSignature());
    EXPECT_TRUE(keyUsage->GetKeyEncipherment());
    EXPECT_FALSE(keyUsage->GetNonRepudiation());
    EXPECT_TRUE(keyUsage->GetCritical());
    EXPECT_TRUE(keyUsage->HasKeyUsage(0x0004 | 0x0100));
    EXPECT_FALSE(keyUsage->HasKeyUsage(0x0100));

    const auto constraints = extensions->GetBasicConstraints();
    EXPECT_TRUE(constraints->GetCritical());
    EXPECT_FALSE(constraints->GetCertificateAuthority());
    EXPECT_FALSE(constraints->GetHasPathLengthConstraint());
    EXPECT_EQ(constraints->Format(false), "CA:FALSE");

    const auto usages = extensions->GetEnhancedKeyUsage();
    EXPECT_EQ(usages->GetEnhancedKeyUsages(), Texts({"1.3.6.1.5.5.7.3.1", "1.3.6.1.5.5.7.3.2"}));
    EXPECT_EQ(usages->GetCount(), 2);
    EXPECT_TRUE(usages->HasServerAuth());
    EXPECT_TRUE(usages->HasClientAuth());
    EXPECT_FALSE(usages->HasCodeSigning());

    const auto names = extensions->GetSubjectAlternativeName();
    EXPECT_EQ(names->GetDnsNames(), Texts({"www.example.com"}));
    EXPECT_EQ(names->GetEmailAddresses(), Texts({"fiscal@example.com"}));
    EXPECT_EQ(names->GetIPAddresses(), Texts({"192.168.0.1", "2001:DB8:0:0:0:0:0:1"}));
    EXPECT_EQ(names->GetUris(), Texts({"https://example.com/x"}));
    ASSERT_EQ(names->GetOtherNames().size(), 1u);
    const auto upn = names->FindOtherName("1.3.6.1.4.1.311.20.2.3");
    ASSERT_TRUE(upn);
    EXPECT_EQ(TAsnStringDecoder::DecodeString(upn->GetRawData()), "upn@example.com");
    EXPECT_FALSE(names->FindOtherName("1.2.3"));

    const auto access = extensions->GetAuthorityInformationAccess();
    EXPECT_EQ(access->GetOCSPUrls(), Texts({"http://ocsp.example.com"}));
    EXPECT_EQ(access->GetCAIssuersUrls(), Texts({"http://ca.example.com/ca.crt"}));
    const auto descriptions = access->GetAccessDescriptions();
    ASSERT_EQ(descriptions.size(), 3u);
    EXPECT_EQ(descriptions[1].AccessMethodName, "CA Issuers");
    EXPECT_EQ(descriptions[2].AccessMethod, "1.3.6.1.5.5.7.48.1");
    EXPECT_EQ(descriptions[2].AccessMethodName, "OCSP");
    EXPECT_EQ(descriptions[2].AccessLocation, ""); // a directory name, not a URI

    const auto policies = extensions->GetCertificatePolicies()->GetPolicies();
    ASSERT_EQ(policies.size(), 1u);
    EXPECT_EQ(policies[0].PolicyIdentifier, "2.16.76.1.2.1.1");
    EXPECT_EQ(policies[0].PolicyQualifiers, Texts({"CPS: cps01", "User Notice"}));

    const auto crl = extensions->GetCRLDistributionPoints();
    ASSERT_EQ(crl->GetDistributionPoints().size(), 1u);
    EXPECT_EQ(crl->GetDistributionPoints()[0].DistributionPointName,
              Texts({"http://crl.example.com/ca.crl"}));
    EXPECT_EQ(crl->GetDistributionPoints()[0].Reasons, 0x0006u);
    EXPECT_EQ(crl->GetDistributionPointUrls(), Texts({"http://crl.example.com/ca.crl"}));
    EXPECT_NE(crl->Format(true).find('\n'), std::string::npos);
    EXPECT_EQ(crl->Format(true).front(), 'F'); // no line break at either end
    EXPECT_EQ(crl->Format(false).rfind("Full Name: URI:http://crl.example.com/ca.crl", 0), 0u)
        << crl->Format(false);
    EXPECT_EQ(crl->Format(false).find('\n'), std::string::npos);

    const auto ca = Load("ca.crt");
    const auto keyId = extensions->GetSubjectKeyIdentifier()->GetKeyIdentifier();
    EXPECT_EQ(keyId.size(), 20u);
    const auto authority = extensions->GetAuthorityKeyIdentifier();
    EXPECT_EQ(authority->GetKeyIdentifier(),
              ca->GetExtensions()->GetSubjectKeyIdentifier()->GetKeyIdentifier());
    EXPECT_EQ(authority->GetAuthorityCertIssuer(), Texts({"CN=Zuv Teste CA, O=Zuv Teste, C=BR"}));
    EXPECT_EQ(authority->GetAuthorityCertSerialNumber(), (TBytes{0x02, 0x01})); // least significant first
}

TEST_F(X509Certificates, KeyUsageMasksAndCaConstraints) {
    const auto second = Load("ee2.crt")->GetExtensions()->GetKeyUsage();
    EXPECT_EQ(second->GetKeyUsages(), 0x0105);
    EXPECT_TRUE(second->GetDecipherOnly());
    EXPECT_FALSE(second->GetCritical());
    const auto ca = Load("ca.crt")->GetExtensions();
    EXPECT_EQ(ca->GetKeyUsage()->GetKeyUsages(), 0x0060);
    EXPECT_TRUE(ca->GetKeyUsage()->GetKeyCertSign());
    EXPECT_TRUE(ca->GetKeyUsage()->GetCRLSign());
    EXPECT_TRUE(ca->GetBasicConstraints()->GetCertificateAuthority());
    EXPECT_TRUE(ca->GetBasicConstraints()->GetHasPathLengthConstraint());
    EXPECT_EQ(ca->GetBasicConstraints()->GetPathLengthConstraint(), 1);
    EXPECT_FALSE(ca->GetSubjectAlternativeName());
    EXPECT_FALSE(ca->GetCRLDistributionPoints());
}

TEST_F(X509Certificates, FolderStoreIsReadOnly) {
    const TFiles& f = Certificates();
    const fs::path root = f / "stores";
    fs::create_directories(root / "SPC");
    fs::create_directories(root / "ROOT");
    fs::copy_file(f / "ca-ee.pem", root / "SPC" / "a-both.pem");
    WriteFile(root / "SPC" / "b-ee2.der", Load("ee2.crt")->ExportCertificateDer());
    WriteFile(root / "SPC" / "c-readme.txt", std::string("not a certificate"));
    TX509Store::SetStoreRoot(TStoreLocation::CurrentUser, root.string());
    const auto before = fs::last_write_time(root / "SPC");

    TX509Store store(TStoreLocation::CurrentUser, TStoreName::TrustedPublisher);
    const auto certificates = store.Certificates();
    ASSERT_EQ(certificates.size(), 3u);
    EXPECT_EQ(certificates[0]->GetSerialNumberString(), "0102");
    EXPECT_EQ(certificates[1]->GetSerialNumberString(), "01a2");
    EXPECT_EQ(certificates[2]->GetSerialNumberString(), "07");
    EXPECT_FALSE(certificates[1]->HasPrivateKey());
    EXPECT_TRUE(TX509Store(TStoreLocation::CurrentUser, TStoreName::Root).Certificates().empty());
    EXPECT_EQ(fs::last_write_time(root / "SPC"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "SPC"), fs::directory_iterator()), 3);

    const std::string missing = MessageOf<EOpenSSLException>(
        [] { TX509Store(TStoreLocation::CurrentUser, TStoreName::My).Certificates(); });
    EXPECT_NE(missing.find("Unable to open certificate store"), std::string::npos) << missing;
    EXPECT_EQ(TX509Store::StoreNameText(TStoreName::CertificateAuthority), "CA");
    EXPECT_EQ(TX509Store::StoreNameText(TStoreName::My), "MY");
}

TEST_F(X509Certificates, KeysOfOtherAlgorithmsAreRefusedClearly) {
    const TFiles& f = Certificates();
    f.MustOpenSSL(
        "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ec.key -out ec.crt -days 1 "
        "-subj /CN=EC");
    f.MustOpenSSL("pkcs12 -export -in ec.crt -inkey ec.key -passout pass:segredo -out ec.pfx");
    const auto ec = Load("ec.crt");
    EXPECT_EQ(MessageOf<EOpenSSLException>([&] { ec->GetPublicKey(); }),
              "Non-RSA public keys not yet supported in TOpenSSLX509Certificate");
    const auto fromPfx = Pfx("ec.pfx");
    EXPECT_TRUE(fromPfx->HasPrivateKey());
    EXPECT_EQ(MessageOf<EOpenSSLException>([&] { fromPfx->GetPrivateKey(); }),
              "Only RSA private keys are supported for now.");
    EXPECT_THROW(
        GetDefaultCryptoProvider()->RSA()->ImportKeyPairFromPkcs12(ReadFile(f / "ec.pfx"), "segredo"),
        EOpenSSLException);
    EXPECT_THROW(GetDefaultCryptoProvider()->RSA()->ImportRSAPrivateKey(ReadFile(f / "ec.key"), ""),
                 EOpenSSLException);
}

// RSA keys: generation, signatures checked both ways against the openssl command, OAEP and its limits, key
// encodings byte for byte against openssl pkey / pkcs8 / rsa, and the small PKCS#1 reader.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "CryptoTestFiles.h"
#include "Zof2.Crypto.OpenSSL.RSA.h"
#include "Zof2.Crypto.OpenSSL.RSAUtils.h"
#include "Zof2.Crypto.OpenSSL.h"

using namespace Zof;
using namespace CryptoTest;

namespace RsaTests {

namespace {

class RSA : public TEngineTest {
protected:
    static std::shared_ptr<IRSAKeyPair> Pair() {
        static std::shared_ptr<IRSAKeyPair> pair =
            std::make_shared<TOpenSSLRSAAlgorithm>()->GenerateRSAKeyPair(2048);
        return pair;
    }
    // A key made by openssl genpkey, and the files openssl pkey / rsa write for it.
    static const TFiles& OpenSSLKey() {
        static bool made = [] {
            const TFiles& f = TFiles::Instance();
            f.MustOpenSSL("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out k.pem");
            f.MustOpenSSL("pkcs8 -topk8 -nocrypt -in k.pem -outform DER -out k8.der");
            f.MustOpenSSL("pkey -in k.pem -traditional -out k1.pem");
            f.MustOpenSSL("pkey -in k.pem -traditional -outform DER -out k1.der");
            f.MustOpenSSL("pkey -in k.pem -pubout -out spki.pem");
            f.MustOpenSSL("pkey -in k.pem -pubout -outform DER -out spki.der");
            f.MustOpenSSL("rsa -in k.pem -RSAPublicKey_out -out rpub.pem");
            f.MustOpenSSL("rsa -in k.pem -RSAPublicKey_out -outform DER -out rpub.der");
            return true;
        }();
        (void)made;
        return TFiles::Instance();
    }
};

std::string DigestOption(THashAlgorithm algorithm) {
    return algorithm == THashAlgorithm::SHA1     ? "-sha1"
           : algorithm == THashAlgorithm::SHA256 ? "-sha256"
                                                 : "-sha512";
}

std::string PaddingOptions(TRSASignaturePadding padding) {
    return padding == TRSASignaturePadding::PSS
               ? " -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:digest"
               : "";
}

} // namespace

TEST_F(RSA, GeneratedKeySignsAndVerifies) {
    const auto pair = Pair();
    EXPECT_EQ(pair->GetRSAPublicKey()->GetKeySizeBits(), 2048);
    EXPECT_EQ(pair->GetRSAPrivateKey()->GetKeySizeBits(), 2048);
    const TBytes data = Bytes("Lançamento 2026/0001");
    for (const TRSASignaturePadding padding : {TRSASignaturePadding::PKCS1, TRSASignaturePadding::PSS}) {
        const TBytes signature = pair->GetRSAPrivateKey()->Sign(data, THashAlgorithm::SHA256, padding);
        EXPECT_EQ(signature.size(), 256u);
        EXPECT_TRUE(pair->GetRSAPublicKey()->Verify(data, signature, THashAlgorithm::SHA256, padding));
        TBytes changed = data;
        changed[0] ^= 1;
        EXPECT_FALSE(pair->GetRSAPublicKey()->Verify(changed, signature, THashAlgorithm::SHA256, padding));
        EXPECT_FALSE(pair->GetRSAPublicKey()->Verify(data, signature, THashAlgorithm::SHA1, padding));
        EXPECT_FALSE(pair->GetRSAPublicKey()->Verify(data, TBytes(signature.begin(), signature.begin() + 10),
                                                     THashAlgorithm::SHA256, padding));
        EXPECT_FALSE(pair->GetRSAPublicKey()->Verify(data, {}, THashAlgorithm::SHA256, padding));
    }
    // The short forms are PKCS#1 v1.5, which is deterministic.
    EXPECT_EQ(pair->GetRSAPrivateKey()->Sign(data, THashAlgorithm::SHA1),
              pair->GetRSAPrivateKey()->Sign(data, THashAlgorithm::SHA1, TRSASignaturePadding::PKCS1));
    EXPECT_TRUE(pair->GetPublicKey()->Verify(data, pair->GetPrivateKey()->Sign(data, THashAlgorithm::SHA512),
                                             THashAlgorithm::SHA512));
}

TEST_F(RSA, SignaturesAgreeWithTheOpenSSLCommand) {
    const TFiles& f = OpenSSLKey();
    const auto algorithm = std::make_shared<TOpenSSLRSAAlgorithm>();
    const auto ours = Pair();
    WriteFile(f / "our-pub.pem", ours->GetRSAPublicKey()->ExportKeyPem());
    const auto theirs = algorithm->ImportRSAPrivateKey(ReadFile(f / "k.pem"), "");
    const auto theirPublic = algorithm->ImportRSAPublicKey(ReadFile(f / "spki.pem"));
    const TBytes data = Bytes("dados assinados");
    WriteFile(f / "data.bin", data);
    for (const THashAlgorithm hash : {THashAlgorithm::SHA1, THashAlgorithm::SHA256, THashAlgorithm::SHA512})
        for (const TRSASignaturePadding padding : {TRSASignaturePadding::PKCS1, TRSASignaturePadding::PSS}) {
            SCOPED_TRACE(DigestOption(hash) + PaddingOptions(padding));
            // Ours, checked by openssl.
            WriteFile(f / "our.sig", ours->GetRSAPrivateKey()->Sign(data, hash, padding));
            std::string output;
            EXPECT_EQ(f.OpenSSL("dgst " + DigestOption(hash) + " -verify our-pub.pem -signature our.sig" +
                                    PaddingOptions(padding) + " data.bin",
                                &output),
                      0);
            EXPECT_NE(output.find("Verified OK"), std::string::npos) << output;
            // Theirs, checked by us.
            f.MustOpenSSL("dgst " + DigestOption(hash) + " -sign k.pem -out their.sig" +
                          PaddingOptions(padding) + " data.bin");
            const TBytes theirSignature = ReadFile(f / "their.sig");
            EXPECT_TRUE(theirPublic->Verify(data, theirSignature, hash, padding));
            // PKCS#1 v1.5 is deterministic: the same key gives the same bytes as openssl.
            if (padding == TRSASignaturePadding::PKCS1) {
                EXPECT_EQ(theirs->Sign(data, hash, padding), theirSignature);
            }
        }
}

TEST_F(RSA, OaepLimitsAndRoundTrips) {
    const auto pair = Pair();
    const auto publicKey = pair->GetRSAPublicKey();
    const auto privateKey = pair->GetRSAPrivateKey();
    struct Case {
        TRSAEncryptionPadding padding;
        std::size_t limit;
    };
    for (const Case& c :
         {Case{TRSAEncryptionPadding::OAEP_SHA1, 214}, Case{TRSAEncryptionPadding::OAEP_SHA256, 190}}) {
        const TBytes largest(c.limit, 0x5A);
        const TBytes encrypted = publicKey->Encrypt(largest, c.padding);
        EXPECT_EQ(encrypted.size(), 256u);
        EXPECT_EQ(privateKey->Decrypt(encrypted, c.padding), largest);
        EXPECT_EQ(
            MessageOf<EOpenSSLException>([&] { publicKey->Encrypt(TBytes(c.limit + 1, 1), c.padding); }),
            "Data too large for RSA-OAEP. Max " + std::to_string(c.limit) + " bytes for this key/hash, got " +
                std::to_string(c.limit + 1) + ".");
        EXPECT_TRUE(publicKey->Encrypt({}, c.padding).empty());
        EXPECT_TRUE(privateKey->Decrypt({}, c.padding).empty());
    }
    const TBytes secret = Bytes("senha do certificado");
    EXPECT_EQ(privateKey->Decrypt(publicKey->Encrypt(secret)), secret); // the defaults: OAEP with SHA-1
    EXPECT_THROW(privateKey->Decrypt(publicKey->Encrypt(secret), TRSAEncryptionPadding::OAEP_SHA256),
                 EOpenSSLException);
    const TBytes pkcs1 = publicKey->Encrypt(secret, TRSAEncryptionPadding::PKCS1);
    EXPECT_EQ(privateKey->Decrypt(pkcs1, TRSAEncryptionPadding::PKCS1), secret);
    EXPECT_TRUE(privateKey->Decrypt({}, TRSAEncryptionPadding::PKCS1).empty());
    EXPECT_THROW(privateKey->Decrypt(TBytes(256, 7), TRSAEncryptionPadding::OAEP_SHA1), EOpenSSLException);
}

TEST_F(RSA, EncodingsEqualOpenSSLOutput) {
    const TFiles& f = OpenSSLKey();
    const auto algorithm = std::make_shared<TOpenSSLRSAAlgorithm>();
    // Every form of the key reads back to a key that writes every form exactly as openssl does.
    for (const char* input : {"k.pem", "k8.der", "k1.pem", "k1.der"}) {
        SCOPED_TRACE(input);
        const auto key = algorithm->ImportRSAPrivateKey(ReadFile(f / input), "");
        EXPECT_EQ(key->GetKeySizeBits(), 2048);
        EXPECT_EQ(key->ExportKeyPem(), ReadFile(f / "k.pem"));
        EXPECT_EQ(key->ExportKey(TKeyEncoding::DER, ""), ReadFile(f / "k8.der"));
        EXPECT_EQ(key->ExportKey(TKeyEncoding::PEM, TRSAPrivateKeyFormat::PKCS1, ""), ReadFile(f / "k1.pem"));
        EXPECT_EQ(key->ExportKey(TKeyEncoding::DER, TRSAPrivateKeyFormat::PKCS1, ""), ReadFile(f / "k1.der"));
        const auto derived = key->DeriveRSAPublicKey();
        EXPECT_EQ(derived->ExportKeyPem(), ReadFile(f / "spki.pem"));
        EXPECT_EQ(derived->ExportKey(TKeyEncoding::DER), ReadFile(f / "spki.der"));
        EXPECT_EQ(derived->ExportKey(TKeyEncoding::PEM, TRSAPublicKeyFormat::PKCS1),
                  ReadFile(f / "rpub.pem"));
        EXPECT_EQ(derived->ExportKey(TKeyEncoding::DER, TRSAPublicKeyFormat::PKCS1),
                  ReadFile(f / "rpub.der"));
        EXPECT_EQ(MessageOf<EOpenSSLException>([&] { key->ExportKey(TKeyEncoding::PEM, "x"); }),
                  "Unsupported key encryption");
    }
    for (const char* input : {"spki.pem", "spki.der", "rpub.pem", "rpub.der"}) {
        SCOPED_TRACE(input);
        const auto key = algorithm->ImportRSAPublicKey(ReadFile(f / input));
        EXPECT_EQ(key->GetKeySizeBits(), 2048);
        EXPECT_EQ(key->ExportKey(TKeyEncoding::DER), ReadFile(f / "spki.der"));
    }
    // Our PEM: 64-character lines, line feeds only, the PKCS#8 algorithm identifier rsaEncryption with NULL.
    const std::string pem = Text(Pair()->GetRSAPrivateKey()->ExportKeyPem());
    EXPECT_EQ(pem.find('\r'), std::string::npos);
    EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
    const auto lines = Platform::Rtl::SplitString(pem, "\n");
    for (std::size_t i = 1; i + 3 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 64u);
    const TBytes der = Pair()->GetRSAPrivateKey()->ExportKey(TKeyEncoding::DER, "");
    const TBytes algorithmId = {0x30, 0x0D, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                0xF7, 0x0D, 0x01, 0x01, 0x01, 0x05, 0x00};
    EXPECT_NE(std::search(der.begin(), der.end(), algorithmId.begin(), algorithmId.end()), der.end());
}

TEST_F(RSA, KeyFilesThatDoNotReadGiveClearErrors) {
    const auto algorithm = std::make_shared<TOpenSSLRSAAlgorithm>();
    EXPECT_EQ(MessageOf<EOpenSSLException>([&] { algorithm->ImportRSAPrivateKey({}, ""); }),
              "Empty DER data");
    EXPECT_EQ(MessageOf<EOpenSSLException>([&] { algorithm->ImportRSAPrivateKey(Bytes("garbage"), ""); }),
              "Unrecognized DER RSA private key format");
    EXPECT_EQ(MessageOf<ECryptographicException>([&] {
                  algorithm->ImportRSAPrivateKey(
                      Bytes("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"), "");
              }),
              "Unrecognized RSA private key format");
    EXPECT_EQ(MessageOf<EOpenSSLException>([&] {
                  algorithm->ImportRSAPrivateKey(TRSAUtils::DerToPem(TBytes{1, 2, 3}, "PRIVATE KEY"), "");
              }).find("Details: Failed to parse private key") != std::string::npos,
              true);
    EXPECT_NE(MessageOf<EOpenSSLException>([&] {
                  algorithm->ImportRSAPrivateKey(
                      Bytes("-----BEGIN PRIVATE KEY-----\n!!!\n-----END PRIVATE KEY-----\n"), "");
              }).find("Failed to convert PEM private key"),
              std::string::npos);
    EXPECT_EQ(MessageOf<EOpenSSLException>(
                  [&] { algorithm->ImportRSAPrivateKey(Pair()->GetRSAPrivateKey()->ExportKeyPem(), "x"); }),
              "Unsupported key encryption");
    EXPECT_EQ(MessageOf<ECryptographicException>([&] {
                  algorithm->ImportRSAPublicKey(TBytes{0x31, 0x00});
              }),
              "PKCS#1: SEQUENCE expected");
    EXPECT_EQ(MessageOf<ECryptographicException>([&] {
                  algorithm->ImportRSAPublicKey(TBytes{0x30, 0x82, 0x01});
              }),
              "PKCS#1: the data ends early");

    class TOtherKey : public virtual IPrivateKey {
    public:
        TAsymmetricAlgorithm GetAlgorithm() override { return TAsymmetricAlgorithm::DSA; }
        int GetKeySizeBits() override { return 1024; }
        TBytes ExportKeyPem() override { return {}; }
        TBytes ExportKey(TKeyEncoding, const std::string&) override { return {}; }
        std::shared_ptr<IPublicKey> DerivePublicKey() override { return nullptr; }
        TBytes Decrypt(const TBytes&) override { return {}; }
        TBytes Sign(const TBytes&, THashAlgorithm) override { return {}; }
    };
    EXPECT_EQ(MessageOf<EOpenSSLException>([&] { algorithm->ImportKeyPair(std::make_shared<TOtherKey>()); }),
              "The provided private key is not an RSA private key. Received algorithm: DSA");
    EXPECT_NE(MessageOf<EOpenSSLException>([&] {
                  algorithm->GenerateRSAKeyPair(256);
              }).find("EVP_PKEY_keygen size=256"),
              std::string::npos);
    const auto pair = algorithm->ImportKeyPair(Pair()->GetPrivateKey());
    EXPECT_EQ(pair->GetPublicKey()->ExportKeyPem(), Pair()->GetPublicKey()->ExportKeyPem());
}

TEST(RSAUtils, Pkcs1ReaderAndBlob) {
    const TBytes blob =
        TRSAUtils::Pkcs1PublicKeyToBlob({0x30, 0x09, 0x02, 0x02, 0x00, 0xC3, 0x02, 0x03, 0x01, 0x00, 0x01});
    EXPECT_EQ(Hex(blob), "52534131"
                         "08000000"
                         "03000000"
                         "01000000"
                         "00000000"
                         "00000000"
                         "010001"
                         "c3");
    struct Case {
        TBytes der;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {{0x31, 0x03}, "PKCS#1: SEQUENCE expected"},
             {{}, "PKCS#1: SEQUENCE expected"},
             {{0x30, 0x03, 0x04, 0x01, 0x00}, "PKCS#1: INTEGER expected for modulus"},
             {{0x30, 0x05, 0x02, 0x01, 0x05, 0x04, 0x00}, "PKCS#1: INTEGER expected for exponent"},
             {{0x30, 0x05, 0x02, 0x01, 0x05}, "PKCS#1: INTEGER expected for exponent"},
             {{0x30, 0x05, 0x02, 0x09, 0x05}, "PKCS#1: the data ends early"},
             {{0x30, 0x05, 0x02, 0x01, 0x05, 0x02, 0x84, 0xFF}, "PKCS#1: the data ends early"},
         }) {
        TBytes modulus, exponent;
        try {
            TRSAUtils::ParsePkcs1PublicKey(c.der, modulus, exponent);
            ADD_FAILURE() << Hex(c.der);
        } catch (const ECryptographicException& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << Hex(c.der);
        }
        // The blob reader answers the crypto library's own exception, as for every other malformed key.
        EXPECT_EQ(MessageOf<ECryptographicException>(
                      [&] { TRSAUtils::PublicKeyToBlob(c.der, TRSAPublicKeyFormat::PKCS1); }),
                  c.message);
    }
    std::size_t position = 0;
    EXPECT_EQ(TRSAUtils::ReadDerLength({0x82, 0x01, 0x00}, position), 256u);
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(TRSAUtils::StripLeadingZeros({0, 0, 1}), TBytes{1});
    EXPECT_TRUE(TRSAUtils::StripLeadingZeros({0, 0}).empty());
    EXPECT_EQ(TRSAUtils::StripLeadingZeros({1, 0}), (TBytes{1, 0}));
    EXPECT_EQ(TRSAUtils::DetectDerPublicKeyFormat({0x30, 0x00}), TRSAPublicKeyFormat::PKCS1);
    EXPECT_THROW(TRSAUtils::DetectDerPublicKeyFormat({}), EOpenSSLException);
    EXPECT_EQ(Text(TRSAUtils::DerToPem({1, 2, 3}, "X")), "-----BEGIN X-----\nAQID\n-----END X-----\n");
    // A DER private key is refused where only PEM is taken.
    EXPECT_THROW(TRSAUtils::PemPrivateKeyToKey({0x30, 0x00}, ""), ECryptographicException);
}

} // namespace RsaTests

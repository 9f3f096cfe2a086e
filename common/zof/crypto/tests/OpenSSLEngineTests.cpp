// The OpenSSL engine's random source, Base64 conversion and error texts.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "CryptoTestFiles.h"
#include "Platform.Rtl.Text.h"
#include "Zof2.Crypto.OpenSSL.h"

using namespace Zof;
using CryptoTest::Bytes;

namespace {

std::shared_ptr<ICryptoProvider> Provider() {
    return std::make_shared<TOpenSSLCryptoProvider>();
}

} // namespace

TEST(OpenSSLEngine, RandomBytes) {
    const auto random = Provider()->SecureRandom();
    EXPECT_TRUE(random->RandomBytes(0).empty());
    const TBytes a = random->RandomBytes(16), b = random->RandomBytes(16);
    EXPECT_EQ(a.size(), 16u);
    EXPECT_NE(a, b);
    EXPECT_THROW(random->RandomBytes(-1), Platform::Rtl::EArgumentException);
}

TEST(OpenSSLEngine, RandomTextStaysInItsAlphabet) {
    const auto random = Provider()->SecureRandom();
    struct Case {
        std::function<std::string()> draw;
        std::string alphabet;
    };
    const std::string digits = "0123456789", lower = "abcdefghijklmnopqrstuvwxyz",
                      upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (const Case& c : std::vector<Case>{{[&] { return random->RandomDigits(64); }, digits},
                                           {[&] { return random->RandomString(64); }, digits + lower + upper},
                                           {[&] { return random->RandomChars(64); }, lower + upper},
                                           {[&] { return random->RandomLowerString(64); }, digits + lower},
                                           {[&] { return random->RandomLowerChars(64); }, lower},
                                           {[&] { return random->RandomString("AB", 64); }, "AB"}}) {
        const std::string text = c.draw();
        EXPECT_EQ(text.size(), 64u);
        EXPECT_EQ(text.find_first_not_of(c.alphabet), std::string::npos) << text;
    }
    EXPECT_EQ(random->RandomDigits(6).size(), 6u);
    EXPECT_EQ(Platform::Rtl::Utf8Length(random->RandomString("çé", 5)), 5u); // characters, not bytes
    EXPECT_EQ(random->RandomString("", 0), "");
    EXPECT_THROW(random->RandomString("", 1), Platform::Rtl::EArgumentException);
}

TEST(OpenSSLEngine, RandomStringFavoursNoCharacter) {
    // 62 characters do not divide 256: taking bytes modulo 62 would give "0" to "7" 5/256 instead of 4/256.
    const std::string text = std::make_shared<TOpenSSLSecureRandom>()->RandomString(124'000);
    std::map<char, int> counts;
    for (const char c : text)
        ++counts[c];
    ASSERT_EQ(counts.size(), 62u);
    int firstEight = 0;
    for (const char c : std::string("01234567"))
        firstEight += counts[c];
    // Expected 16,000 without bias and about 19,375 with it; the standard deviation is about 120.
    EXPECT_NEAR(firstEight, 16'000, 800);
}

TEST(OpenSSLEngine, Base64OfTheStandardVectors) {
    const auto convert = Provider()->Convert();
    for (const auto& [plain, encoded] :
         std::vector<std::pair<std::string, std::string>>{{"", ""},
                                                          {"f", "Zg=="},
                                                          {"fo", "Zm8="},
                                                          {"foo", "Zm9v"},
                                                          {"foob", "Zm9vYg=="},
                                                          {"fooba", "Zm9vYmE="},
                                                          {"foobar", "Zm9vYmFy"},
                                                          {"abc", "YWJj"}}) {
        EXPECT_EQ(convert->Base64Encode(Bytes(plain)), Bytes(encoded)) << plain;
        EXPECT_EQ(convert->Base64Decode(Bytes(encoded)), Bytes(plain)) << encoded;
    }
    const TBytes hundred(100, 0xAB);
    const TBytes encoded = convert->Base64Encode(hundred);
    EXPECT_EQ(encoded.size(), 136u);
    EXPECT_EQ(std::count(encoded.begin(), encoded.end(), '\n'), 0);
    EXPECT_EQ(convert->Base64Decode(encoded), hundred);
    for (const char* bad : {"Zm9", "Zm9*", "Z===", "Zm=v"})
        EXPECT_THROW(convert->Base64Decode(Bytes(bad)), EOpenSSLException) << bad;
}

TEST(OpenSSLEngine, ErrorTextsCarryTheQueuedErrorAndTheDetails) {
    ERR_clear_error();
    EXPECT_EQ(LastOpenSSLErrorMessage(), "A call to an OpenSSL function failed");
    EXPECT_EQ(EVP_get_digestbyname("no-such-digest"), nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const int result = EVP_DigestInit_ex(ctx, nullptr, nullptr); // queues an error
    EVP_MD_CTX_free(ctx);
    try {
        CheckOpenSSL(result, "digest start");
        FAIL();
    } catch (const EOpenSSLException& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("OpenSSL error: (", 0), 0u) << message;
        EXPECT_NE(message.find("\r\nDetails: digest start"), std::string::npos) << message;
    }
    EXPECT_EQ(LastOpenSSLErrorMessage(), "A call to an OpenSSL function failed"); // the queue was emptied
}

// Digests, the keyed digest, random codes and the configuration scrambler.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "Platform.Rtl.Text.h"
#include "Vantrel.Utils.Encryption.h"

using namespace Vantrel::Core;

namespace {

// Pins down TEncryptionUtils with known digests, round trips and inputs it must refuse. The keyed
// functions read their key and base text from a settings object installed through a static call,
// so it is shared by the whole process. The fixture installs a valid one and removes it after each
// test; the test outside the fixture that installs its own removes it at its end. Random codes
// cannot be predicted, so they are checked by length and alphabet alone.
class TFixedSettings : public IEncryptionSettings {
public:
    TFixedSettings(std::string key, std::string base) : FKey(std::move(key)), FBase(std::move(base)) {}
    std::string ChavePrivada() const override { return FKey; }
    std::string SenhaSuporteBase() const override { return FBase; }

private:
    std::string FKey, FBase;
};

// Sixteen letters and digits, the form that is accepted; the malformed keys further down are
// variations of it.
const std::string CTestKey = "A1b2C3d4E5f6G7h8";

class EncryptionSettings : public ::testing::Test {
protected:
    void SetUp() override {
        TEncryptionUtils::SetSettings(std::make_shared<TFixedSettings>(CTestKey, "SUPORTE"));
    }
    void TearDown() override { TEncryptionUtils::SetSettings(nullptr); }
};

// Accepts only one letter case at a time: with upper false, "A" fails. An empty text passes, so
// callers check the length separately.
bool IsHex(const std::string& s, bool upper) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (upper ? (c >= 'A' && c <= 'F') : (c >= 'a' && c <= 'f'))))
            return false;
    return true;
}

} // namespace

TEST(Encryption, Md5HashesWindows1252Bytes) {
    struct Case {
        std::string text, digest;
    };
    // The ç tells the encodings apart: it is the single byte E7 in Windows-1252 but C3 A7 in
    // UTF-8. Plain ASCII such as "abc" gives the same digest either way.
    for (const auto& c : std::vector<Case>{{"", "d41d8cd98f00b204e9800998ecf8427e"},
                                           {"abc", "900150983cd24fb0d6963f7d28e17f72"},
                                           {"ç", "9d5a273e0fb6aebca825009ee2363e2c"}}) {
        EXPECT_EQ(TEncryptionUtils::Md5(c.text), c.digest) << c.text;
        EXPECT_EQ(TEncryptionUtils::Md5(c.text, TEncoding::ANSI), c.digest) << c.text;
    }
}

TEST(Encryption, Md5WithUtf8EncodingHashesTheUtf8Bytes) {
    EXPECT_EQ(TEncryptionUtils::Md5("ção", TEncoding::UTF8), "28452896dc8896b5ec91899a8f0c4143");
    EXPECT_EQ(TEncryptionUtils::Md5("abc", TEncoding::UTF8), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Encryption, Md5OfStreamReadsFromTheStart) {
    std::istringstream stream("abc");
    char skipped[2];
    // Moves the read position to 2. A digest taken from there would cover only "c", so matching
    // the digest of "abc" shows that the stream is read from its start.
    stream.read(skipped, 2);
    EXPECT_EQ(TEncryptionUtils::Md5(stream), "900150983cd24fb0d6963f7d28e17f72");
    std::istringstream empty("");
    EXPECT_EQ(TEncryptionUtils::Md5(empty), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Encryption, Sha256HashesUtf8Bytes) {
    EXPECT_EQ(TEncryptionUtils::Sha256("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(TEncryptionUtils::Sha256(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(EncryptionSettings, KeyedDigestAppendsThePrivateKey) {
    struct Case {
        std::string text, digest;
    };
    for (const auto& c : std::vector<Case>{{"", "e69caf5453135c61d6b5274af74e6860"},
                                           {"abc", "f36b69ec2ec87a1f603c3013c7b70cf6"},
                                           {"ção", "1a9011b4be2aa3acf76a28cd2a2c15bd"}}) {
        EXPECT_EQ(TEncryptionUtils::Md5_CHAVE_PRIVADA(c.text), c.digest) << c.text;
        // The key goes after the text, with no separator: "abc" is hashed as "abc" followed
        // directly by the sixteen key characters.
        EXPECT_EQ(TEncryptionUtils::Md5_CHAVE_PRIVADA(c.text), TEncryptionUtils::Md5(c.text + CTestKey));
    }
}

TEST(Encryption, KeyedDigestRefusesAMissingOrMalformedKeyWithoutShowingIt) {
    TEncryptionUtils::SetSettings(nullptr);
    EXPECT_THROW(TEncryptionUtils::Md5_CHAVE_PRIVADA("abc"), EVantrelCoreException);
    // Besides the empty key, these have 15 characters, 17 characters, and 16 with a hyphen in the
    // last place, so both length and character set are enforced.
    for (const std::string key : {"", "A1b2C3d4E5f6G7h", "A1b2C3d4E5f6G7h8X", "A1b2C3d4E5f6G7h-"}) {
        TEncryptionUtils::SetSettings(std::make_shared<TFixedSettings>(key, "SUPORTE"));
        try {
            TEncryptionUtils::Md5_CHAVE_PRIVADA("abc");
            ADD_FAILURE() << "accepted key of " << key.size() << " characters";
        } catch (const EVantrelCoreException& e) {
            // Searching for an empty text succeeds at position 0 of any string, so the check that
            // the message does not reveal the key makes sense only for the others.
            if (!key.empty()) {
                EXPECT_EQ(std::string(e.what()).find(key), std::string::npos);
            }
        }
    }
    TEncryptionUtils::SetSettings(nullptr);
}

TEST_F(EncryptionSettings, SenhaSuporteIsEightUpperHexDerivedFromTheSettings) {
    const auto day = Platform::Rtl::EncodeDate(2024, 3, 15);
    EXPECT_EQ(TEncryptionUtils::SenhaSuporte(day), "E2C48772");
    // The date takes part in the result: the next day must give a different code under the same
    // settings.
    EXPECT_NE(TEncryptionUtils::SenhaSuporte(Platform::Rtl::EncodeDate(2024, 3, 16)), "E2C48772");
    TEncryptionUtils::SetSettings(std::make_shared<TFixedSettings>(CTestKey, ""));
    EXPECT_THROW(TEncryptionUtils::SenhaSuporte(day), EVantrelCoreException);
}

TEST(Encryption, HexadecimalCodeIsLowerHexOfAtMost32) {
    struct Case {
        int digits;
        std::size_t length;
    };
    // Zero and negative counts give an empty code, and larger requests are cut rather than
    // refused: 40 yields 32 digits.
    for (const auto& c : std::vector<Case>{{-1, 0}, {0, 0}, {1, 1}, {6, 6}, {32, 32}, {40, 32}}) {
        const std::string code = TEncryptionUtils::GerarCodigoHexadecimal(c.digits);
        EXPECT_EQ(code.size(), c.length) << c.digits;
        EXPECT_TRUE(IsHex(code, false)) << code;
    }
}

TEST(Encryption, NumericCodeDrawsEveryDigit) {
    EXPECT_EQ(TEncryptionUtils::GerarCodigoNumerico(0), "");
    EXPECT_EQ(TEncryptionUtils::GerarCodigoNumerico(-3), "");
    EXPECT_EQ(TEncryptionUtils::GerarCodigoNumerico(6).size(), 6u);
    // With even draws, the chance that a given digit is absent from 2000 is 0.9 to the power 2000,
    // so a missing digit means it cannot be drawn.
    const std::string many = TEncryptionUtils::GerarCodigoNumerico(2000);
    ASSERT_EQ(many.size(), 2000u);
    EXPECT_EQ(std::set<char>(many.begin(), many.end()),
              std::set<char>({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
}

TEST(Encryption, PasswordDrawsFromTheAlphabetOfItsKind) {
    // The letter O is left out in both cases while the digit 0 is present. The special characters
    // leave out both quote marks and the backtick.
    const std::string letters = "ABCDEFGHIJLMNPQRSTUVXZKYWabcdefghijlmnpqrstuvxzkyw0123456789";
    const std::string special = "!#$%&()*+,-./:;<=>?@[\\]^_{|}~";
    EXPECT_EQ(TEncryptionUtils::GerarSenha(0, true), "");
    const std::string plain = TEncryptionUtils::GerarSenha(2000, false);
    ASSERT_EQ(plain.size(), 2000u);
    EXPECT_EQ(plain.find_first_not_of(letters), std::string::npos);
    const std::string withSpecial = TEncryptionUtils::GerarSenha(2000, true);
    ASSERT_EQ(withSpecial.size(), 2000u);
    EXPECT_EQ(withSpecial.find_first_not_of(letters + special), std::string::npos);
    EXPECT_NE(withSpecial.find_first_of(special), std::string::npos);
    // The 9 closes the basic alphabet as listed here, so finding it shows that its end stays
    // reachable when special characters are added.
    EXPECT_NE(withSpecial.find_first_of("9"), std::string::npos);
}

TEST(Encryption, ScramblerRoundTripsSingleByteTexts) {
    std::u32string everyByte;
    // Starts at 1, leaving out the zero character, and ends at 255, the last code point that fits
    // in one byte.
    for (char32_t cp = 1; cp <= 255; ++cp)
        everyByte += cp;
    // Longer than 255 characters, so a position kept in a single byte would wrap within this text.
    const std::string long300(300, 'x');
    for (const std::string& text : {std::string(), std::string("senha"), std::string("C:\\Zuv\\zuv.fdb"),
                                    std::string("Ação çÿ"), Platform::Rtl::Utf32ToUtf8(everyByte), long300}) {
        const std::string encoded = TEncryptionUtils::Encode(text);
        // Two digits per character, not per UTF-8 byte: "Ação çÿ" has 7 characters in 11 bytes and
        // gives 14 digits.
        EXPECT_EQ(encoded.size(), 2 * Platform::Rtl::Utf8Length(text)) << text;
        EXPECT_TRUE(IsHex(encoded, true)) << encoded;
        EXPECT_EQ(TEncryptionUtils::Decode(encoded), text);
    }
    EXPECT_EQ(TEncryptionUtils::Encode(""), "");
    // The same text must always scramble to the same result, so no random part is involved.
    EXPECT_EQ(TEncryptionUtils::Encode("senha"), TEncryptionUtils::Encode("senha"));
    EXPECT_NE(TEncryptionUtils::Encode("senha"), TEncryptionUtils::Encode("senhb"));
}

TEST(Encryption, DecodeIgnoresATrailingOddDigitAndReadsLowerCase) {
    const std::string encoded = TEncryptionUtils::Encode("abc");
    // "abc" encodes to six digits; the added F is a seventh without a partner and is dropped.
    EXPECT_EQ(TEncryptionUtils::Decode(encoded + "F"), "abc");
    EXPECT_EQ(TEncryptionUtils::Decode(Platform::Rtl::LowerCase(encoded)), "abc");
}

TEST(Encryption, ScramblerRefusesWhatItCannotCarry) {
    // A wrong digit is refused in either place of a pair, as are blanks and punctuation. The last
    // literal is split because a hexadecimal escape takes every hex digit after it, so the 1 would
    // otherwise join A7.
    for (const std::string text : {"G0", "0G", "  ", "1-2A", "zz",
                                   "A\xC3\xA7"
                                   "1"}) {
        try {
            TEncryptionUtils::Decode(text);
            ADD_FAILURE() << "decoded " << text;
        } catch (const EEncryptionException& e) {
            // The message is the same for every refused text and does not repeat the input.
            EXPECT_STREQ(e.what(), "E99: TEncryption.Decode");
        }
    }
    // Dropping the high byte would corrupt the text silently.
    EXPECT_THROW(TEncryptionUtils::Encode("preço €"), EEncryptionException);
}

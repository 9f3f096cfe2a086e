// The Base64 codec: what each set of rules accepts and refuses, and that what it writes reads back.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>
#include "Zof2.Base64.h"

using namespace Zof;

namespace {

// Checks the Base64 codec from three sides: a table of texts that each rule set must accept or
// refuse, a table of known encodings, and a round trip over generated bytes. The rule sets
// declared here are shared by the decoding table and the round trip, together with DocumentBase64
// from the codec. In the decoding table TryDecode, in its text and its byte form, and IsValid must
// agree on each text. The empty braces take the codec's defaults, which the table shows to require
// padding and refuse blanks.
constexpr RBase64Rules Padded{};                                                 // JSON blobs, link tokens
constexpr RBase64Rules Url{TBase64Alphabet::Url, TBase64Padding::Absent, false}; // signed tokens
// Either means fully padded or not padded at all; a partly padded "Zg=" is still refused.
constexpr RBase64Rules Either{TBase64Alphabet::Standard, TBase64Padding::Either, false}; // the NFS-e web API
constexpr RBase64Rules UrlEither{TBase64Alphabet::Url, TBase64Padding::Either, false};

} // namespace

// Each row runs through both TryDecode overloads and IsValid, so a change that lets one of them
// drift from the others fails here.
TEST(Base64, DecodesWhatTheRulesAllowAndNothingElse) {
    struct Case {
        std::string text;
        RBase64Rules rules;
        // No value means the text must be refused. That differs from an empty string, which is the
        // correct result of decoding empty text.
        std::optional<std::string> bytes;
        const char* why;
    };
    const std::optional<std::string> refused;
    // Example: in "+/8=" the characters stand for 62, 63 and 60, whose bits 111110 111111 111100
    // give FB FF and two spare zero bits. A single character left over carries only six bits, less
    // than a byte, so "Zm9vY" is refused even where padding is optional. The row with the zero
    // byte passes its length, since a plain literal would end before that byte.
    for (const auto& c :
         std::vector<Case>{{"", Padded, "", "empty text, no bytes"},
                           {"Zg==", Padded, "f", "two of padding"},
                           {"Zm8=", Padded, "fo", "one of padding"},
                           {"Zm9vYmFy", Padded, "foobar", "no padding needed"},
                           {"+/8=", Padded, "\xFB\xFF", "the standard alphabet's last two"},
                           {"Zg", Padded, refused, "padding required"},
                           {"Zg=", Padded, refused, "padding cut short"},
                           {"Zm8==", Padded, refused, "padding beyond the group"},
                           {"Z===", Padded, refused, "three of padding"},
                           {"====", Padded, refused, "padding alone"},
                           {"Zm9vY", Padded, refused, "a single character left"},
                           {"Zg==Zg==", Padded, refused, "padding inside the text"},
                           {"Zm=v", Padded, refused, "padding before data"},
                           {"Zm9*", Padded, refused, "a character of no alphabet"},
                           {"-_8=", Padded, refused, "the URL alphabet"},
                           {"Zm9v\n", Padded, refused, "a line break"},
                           {std::string("Zm9\0", 4), Padded, refused, "a zero byte"},
                           {"Zm9\xC3", Padded, refused, "a byte above ASCII"},
                           {"Zm9v\r\nYmFy", DocumentBase64, "foobar", "lines"},
                           {" Zg =\t= ", DocumentBase64, "f", "blanks anywhere, padding included"},
                           {"Zm9v\vYmFy", DocumentBase64, refused, "a vertical tab is no blank"},
                           {"Zg\n", DocumentBase64, refused, "padding still required"},
                           {"-_8", Url, "\xFB\xFF", "the URL alphabet's last two"},
                           {"Zg", Url, "f", "a short last group"},
                           {"Zg==", Url, refused, "padding in a token"},
                           {"+/8", Url, refused, "the standard alphabet"},
                           {"Zm9vY", Url, refused, "a single character left"},
                           {"Zg", Either, "f", "unpadded"},
                           {"Zg==", Either, "f", "padded"},
                           {"Zg=", Either, refused, "padding cut short"},
                           {"Zm9vY", Either, refused, "a single character left"},
                           {"-_8", Either, refused, "the other alphabet"},
                           {"-_8=", UrlEither, "\xFB\xFF", "padded URL alphabet"},
                           {"-/8=", UrlEither, refused, "the two alphabets mixed"}}) {
        // Starts filled on purpose: after a refusal the output must be empty, so leftovers from
        // before the call would show.
        std::string bytes = "left over";
        EXPECT_EQ(TBase64::TryDecode(c.text, bytes, c.rules), c.bytes.has_value()) << c.why;
        EXPECT_EQ(bytes, c.bytes.value_or("")) << c.why;
        EXPECT_EQ(TBase64::IsValid(c.text, c.rules), c.bytes.has_value()) << c.why;
        // The byte overload has to clear its output in the same way, hence the three bytes to
        // begin with.
        TBytes raw{1, 2, 3};
        EXPECT_EQ(TBase64::TryDecode(c.text, raw, c.rules), c.bytes.has_value()) << c.why;
        EXPECT_EQ(std::string(raw.begin(), raw.end()), c.bytes.value_or("")) << c.why;
    }
}

// The inputs cover one, two and three bytes in the last group. Three bytes need no padding, so
// "foo" reads the same in both columns, while the rows with high bytes bring out the characters in
// which the alphabets differ.
TEST(Base64, EncodesBothAlphabetsWithAndWithoutPadding) {
    struct Case {
        std::string bytes, standard, url;
    };
    // Example: FF FF FE splits into 63, 63, 63 and 62, which is "///+" in the standard alphabet
    // and "___-" in the URL one.
    for (const auto& c : std::vector<Case>{{"", "", ""},
                                           {"f", "Zg==", "Zg"},
                                           {"fo", "Zm8=", "Zm8"},
                                           {"foo", "Zm9v", "Zm9v"},
                                           {"\xFB\xFF", "+/8=", "-_8"},
                                           {"\xFF\xFF\xFE", "///+", "___-"}}) {
        // Without further arguments Encode must use the standard alphabet with padding, for text
        // and for bytes alike.
        EXPECT_EQ(TBase64::Encode(c.bytes), c.standard) << c.standard;
        EXPECT_EQ(TBase64::Encode(TBytes(c.bytes.begin(), c.bytes.end())), c.standard) << c.standard;
        EXPECT_EQ(TBase64::Encode(c.bytes, TBase64Alphabet::Url, false), c.url) << c.url;
    }
}

// Expected values are not listed here; the original bytes serve as the check, so this test finds a
// mismatch between writer and reader but not an error that both share.
TEST(Base64, WhatItWritesReadsBackUnderTheMatchingRules) {
    // Lengths 0 to 6 reach each remainder of a division by three at least twice, and so each form
    // of last group both alone and after a full one.
    for (std::size_t length = 0; length <= 6; ++length) {
        for (int first = 0; first < 256; ++first) {
            std::string bytes(length, '\0');
            // Bytes step by 97 modulo 256, so neighbours differ: a first byte of 200 is followed
            // by 41 and 138. Over the loop the first byte takes all 256 values.
            for (std::size_t i = 0; i < length; ++i)
                bytes[i] = static_cast<char>((first + 97 * static_cast<int>(i)) & 0xFF);
            // Each entry pairs a way of writing with rules that must read it. Either comes twice
            // because it has to accept the padded and the unpadded form.
            for (const auto& [alphabet, padded, rules] :
                 std::vector<std::tuple<TBase64Alphabet, bool, RBase64Rules>>{
                     {TBase64Alphabet::Standard, true, Padded},
                     {TBase64Alphabet::Standard, true, DocumentBase64},
                     {TBase64Alphabet::Standard, true, Either},
                     {TBase64Alphabet::Standard, false, Either},
                     {TBase64Alphabet::Url, false, Url},
                     {TBase64Alphabet::Url, true, UrlEither}}) {
                const std::string text = TBase64::Encode(bytes, alphabet, padded);
                std::string back;
                // ASSERT leaves the test at the first failure, which avoids thousands of repeated
                // messages from the loops.
                ASSERT_TRUE(TBase64::TryDecode(text, back, rules)) << text;
                ASSERT_EQ(back, bytes) << text;
            }
        }
    }
}

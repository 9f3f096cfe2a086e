// Tests of the text helpers: code pages, case mapping, trimming, splitting and integer conversion.
#include <gtest/gtest.h>

#include "Platform.Rtl.Text.h"

using namespace Platform::Rtl;

// Covers the conversions between UTF-8, UTF-32 and the single-byte code pages, and the string
// helpers that work on UTF-8 text. Lengths and cuts count characters, not bytes, and case mapping
// reaches the accented Latin-1 letters unless the function is the ASCII one. Bad input either gets
// a substitute or raises an error, depending on the function and its strict flag. Most tests walk
// a table whose rows stand on their own.
TEST(Text, EveryWin1252ByteSurvivesTheRoundTrip) {
    // Bytes to which the code page gives no character. They still survive the round trip, as each
    // maps to the control code point of the same number: 81 becomes U+0081.
    const std::string undefined = "\x81\x8D\x8F\x90\x9D";
    int defined = 0;
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = Win1252ToUtf8(byte);
        // The strict flag makes an unmappable character throw, so no byte can slip through as a
        // question mark.
        EXPECT_EQ(Utf8ToWin1252(utf8, true), byte) << b;
        EXPECT_EQ(Utf8Length(utf8), 1u) << b;
        if (undefined.find(static_cast<char>(b)) == std::string::npos)
            ++defined;
    }
    // 256 bytes less the five undefined ones.
    EXPECT_EQ(defined, 251);
}

TEST(Text, Win1252MapsTheCharactersOfTheSystem) {
    struct Case {
        std::string utf8, win1252;
    };
    // The quoted word is split into several literals because a hex escape swallows every hex digit
    // after it: written in one piece, the "a" of aspas would join \x93.
    for (const auto& c : std::vector<Case>{{"ç", "\xE7"},
                                           {"Ação", "A\xE7\xE3o"},
                                           {"€", "\x80"},
                                           {"“aspas”", "\x93"
                                                       "aspas"
                                                       "\x94"},
                                           {"Œ–ž", "\x8C\x96\x9E"},
                                           {"", ""}}) {
        EXPECT_EQ(Utf8ToWin1252(c.utf8), c.win1252) << c.utf8;
        EXPECT_EQ(Win1252ToUtf8(c.win1252), c.utf8) << c.utf8;
    }
    EXPECT_EQ(Win1252ToUtf8("\x81"), "\xC2\x81");
}

TEST(Text, UnmappableCharactersBecomeQuestionMarksOrRaiseWhenStrict) {
    struct Case {
        std::string utf8, lenient;
    };
    // One question mark stands for one character, not one byte: the two ideographs take six bytes
    // and give two marks. U+0080 is valid UTF-8 but has no byte here, since byte 80 is the euro
    // sign.
    for (const auto& c : std::vector<Case>{{"日本", "??"},
                                           {"a\xFF"
                                            "b",
                                            "a?b"},
                                           {"\xC3", "?"},
                                           {"x\xC2\x80", "x?"}}) {
        EXPECT_EQ(Utf8ToWin1252(c.utf8), c.lenient);
        EXPECT_THROW(Utf8ToWin1252(c.utf8, true), EConvertError);
    }
    // Latin-1 has no euro sign, so it becomes a question mark here, and in the other direction
    // byte 80 is the control character U+0080.
    EXPECT_EQ(Utf8ToLatin1("ção€"), "\xE7\xE3o?");
    EXPECT_EQ(Latin1ToUtf8("\xE7\x80"), "ç\xC2\x80");
}

TEST(Text, Utf8DecodingReplacesInvalidSequences) {
    EXPECT_EQ(Utf8ToUtf32("aç€😀"), std::u32string({U'a', U'ç', U'€', U'😀'}));
    // Each byte of an invalid sequence gets its own replacement character: two for the overlong
    // slash, three for the encoded surrogate.
    EXPECT_EQ(Utf8ToUtf32("\xC0\xAF"), std::u32string({0xFFFD, 0xFFFD}));             // overlong
    EXPECT_EQ(Utf8ToUtf32("\xED\xA0\x80"), std::u32string({0xFFFD, 0xFFFD, 0xFFFD})); // surrogate
    EXPECT_EQ(Utf32ToUtf8(U"aç😀"), "aç😀");
    EXPECT_EQ(CodePointToUtf8(0xE7), "ç");
    EXPECT_EQ(Utf8Length("ação"), 4u);
    // The cut falls after whole characters, so the two bytes of the second letter stay together.
    EXPECT_EQ(Utf8Left("ação", 2), "aç");
    EXPECT_EQ(Utf8Left("ação", 10), "ação");
}

// The accent removal the DIRF file is written with: each accented letter of the Latin range and the ordinal
// and superscript signs become their bare letter or digit, the rest stays as it is.
TEST(Text, RemoveAccentsWritesEachAccentedLetterBare) {
    struct Case {
        const char *text, *bare;
    };
    // The degree sign becomes an o like the ordinal sign. Ligatures and the sharp s have no single
    // bare letter and pass through.
    for (const Case& c :
         {Case{"Nº 1º andar, São João", "No 1o andar, Sao Joao"},
          Case{"ÀÁÂÃÄÅ àáâãäåª ÈÉÊË èéêë", "AAAAAA aaaaaaa EEEE eeee"},
          Case{"ÌÍÎÏ ìíîï ÒÓÔÕÖØ òóôõöø°", "IIII iiii OOOOOO ooooooo"},
          Case{"ÙÚÛÜ ùúûü Šš Žž ŸÝ ýÿ", "UUUU uuuu Ss Zz YY yy"}, Case{"Ç ç Ñ ñ ¹²³", "C c N n 123"},
          Case{"ß Æ æ Œ € 日 R$ 12,50", "ß Æ æ Œ € 日 R$ 12,50"}, Case{"", ""}})
        EXPECT_EQ(RemoveAccents(c.text), c.bare) << c.text;
}

TEST(Text, CaseMappingKnowsLatin1Letters) {
    // The capital of ÿ lies outside Latin-1 and ß has no single capital, so both stay. The signs ×
    // and ÷ sit among the letters, 32 apart like a case pair, and must not be turned into each
    // other.
    EXPECT_EQ(UpperCase("ação é ÿ ß ÷ 日"), "AÇÃO É ÿ ß ÷ 日");
    EXPECT_EQ(LowerCase("AÇÃO É × Ñ"), "ação é × ñ");
    struct Case {
        std::string a, b;
        int sign;
    };
    // Case is ignored but accents count: é sorts after E. A longer text sorts by its first
    // difference, so abcd comes after ABC.
    for (const auto& c : std::vector<Case>{
             {"AÇÃO", "ação", 0}, {"abc", "ABD", -1}, {"abcd", "ABC", 1}, {"", "", 0}, {"é", "E", 1}}) {
        const int r = CompareText(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since only its sign is relied on.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
    EXPECT_TRUE(SameText("São Paulo", "SÃO PAULO"));
    EXPECT_TRUE(StartsText("SÃO", "são paulo"));
    // The part sought is one character longer than the text, which must give false without reading
    // past the end.
    EXPECT_FALSE(StartsText("são paulo!", "são paulo"));
    EXPECT_TRUE(EndsText("PAULO", "são paulo"));
    EXPECT_FALSE(EndsText("xsão paulo", "são paulo"));
}

TEST(Text, TrimSplitJoinReplace) {
    // Control characters such as \x01 are trimmed along with blanks.
    EXPECT_EQ(Trim(" \t\r\n ação \x01"), "ação");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    // Two delimiters in a row give an empty field, but empty text gives no field at all.
    EXPECT_EQ(SplitString("A|B||C", "|"), (std::vector<std::string>{"A", "B", "", "C"}));
    EXPECT_EQ(SplitString("a\r\nb", "\r\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitString("", "|").empty());
    EXPECT_EQ(JoinStrings({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(StringReplaceAll("aXbXXc", "X", "--"), "a--b----c");
    // An empty search text would match everywhere, so the input comes back unchanged.
    EXPECT_EQ(StringReplaceAll("abc", "", "-"), "abc");
    const unsigned char bytes[] = {0x00, 0xAB, 0xFF};
    EXPECT_EQ(BytesToHex(bytes, 3), "00abff");
    EXPECT_EQ(BytesToHex(bytes, 3, true), "00ABFF");
    EXPECT_EQ(HexDigit(11), 'B');
    // Only the low four bits count: 1F gives 15, written as f.
    EXPECT_EQ(HexDigit(0x1F, false), 'f');
    // The slash comes just before 0 in ASCII and g just after f, which tests the edges of the
    // ranges.
    for (const auto& [digit, value] : std::vector<std::pair<char, int>>{
             {'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', -1}, {'G', -1}, {' ', -1}, {'/', -1}})
        EXPECT_EQ(HexDigitValue(digit), value) << digit;
    EXPECT_EQ(AsciiUpperCase("select rdb$relations_çã1"), "SELECT RDB$RELATIONS_çã1");
}

TEST(Text, JsonQuoteWritesAsciiWithEscapes) {
    struct Case {
        std::string text, shortControls, unicodeControls;
    };
    // Characters above FFFF become a surrogate pair: 1F600 less 10000 is F600, whose upper bits
    // give D83D and lower ten bits DE00. The slash and byte 7F are written as they are. Texts with
    // a zero byte need an explicit length, or the literal would end there.
    for (const auto& c : std::vector<Case>{
             {"", "\"\"", "\"\""},
             {"ção", "\"\\u00E7\\u00E3o\"", "\"\\u00E7\\u00E3o\""},
             {"a\"b\\c/d", "\"a\\\"b\\\\c/d\"", "\"a\\\"b\\\\c/d\""},
             {"l1\r\nl2\t\b\f", "\"l1\\r\\nl2\\t\\b\\f\"", "\"l1\\u000D\\u000Al2\\u0009\\u0008\\u000C\""},
             {std::string("\x01\x1F\x7F~", 4), "\"\\u0001\\u001F\x7F~\"", "\"\\u0001\\u001F\x7F~\""},
             {"\xF0\x9F\x98\x80", "\"\\uD83D\\uDE00\"", "\"\\uD83D\\uDE00\""},
             {"\xC3(", "\"\\uFFFD(\"", "\"\\uFFFD(\""},
             {std::string("a\0b", 3), "\"a\\u0000b\"", "\"a\\u0000b\""}}) {
        EXPECT_EQ(JsonQuote(c.text), c.shortControls) << c.text;
        EXPECT_EQ(JsonQuote(c.text, TJsonEscaping::UnicodeControls), c.unicodeControls) << c.text;
    }
}

TEST(Text, StrToIntAcceptsDecimalIntegersOnly) {
    struct Case {
        std::string text;
        bool ok;
        long long value;
    };
    // Blanks are allowed in front but not behind. The smallest value is written as a subtraction
    // because its digits without the sign don't fit a long long.
    for (const auto& c : std::vector<Case>{{"42", true, 42},
                                           {"-42", true, -42},
                                           {"+7", true, 7},
                                           {"  12", true, 12},
                                           {"9223372036854775807", true, 9223372036854775807LL},
                                           {"-9223372036854775808", true, -9223372036854775807LL - 1},
                                           {"9223372036854775808", false, 0},
                                           {"1E5", false, 0},
                                           {"12 ", false, 0},
                                           {"+-1", false, 0},
                                           {"-", false, 0},
                                           {"", false, 0},
                                           {"0x10", false, 0}}) {
        long long v = 0;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        // The output is compared only after a success; no value is promised for refused text.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
        EXPECT_STREQ(e.ClassName(), "EConvertError");
    }
    EXPECT_EQ(IntToStr(-5), "-5");
}

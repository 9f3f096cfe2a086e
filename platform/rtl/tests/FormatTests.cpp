// Tests of FormatFloat, FloatToStr / StrToFloat and the rounding functions.
#include <gtest/gtest.h>

#include <clocale>

#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Format.h"

using namespace Platform::Rtl;

// Pins down the text and numbers that the formatting, parsing and rounding functions give, mostly
// by walking tables of inputs with the results expected. Calls without settings use a decimal
// comma and group thousands with dots; TFormatSettings::Invariant() gives a decimal point and no
// grouping. Table rows don't depend on each other, and a failed row prints its input. The one
// state shared beyond a test is the C locale of the process, which the last test changes and sets
// to "C" again.
TEST(Format, FormatFloatPatternsOfTheSystem) {
    struct Case {
        // Semicolons split the pattern into sections for positive, negative and zero values. A
        // negative section gets the value without its sign, so "0.00;(0.00)" writes -5 as (5,00).
        // An empty one falls back to the first section with a minus: ",0;" writes -1234 as -1.234.
        // The zero section is chosen after rounding, so 0.001 under "0.00;(0.00);zero" gives zero.
        std::string pattern;
        // Ties round away from zero on the decimal digits of the value and not on its binary form:
        // the double nearest to 1.005 lies just below it, yet "0.00" gives 1,01. A value that
        // rounds to zero loses its minus, so -0.001 gives 0,00.
        double value;
        // Quoted text is copied without its quotes, and a percent sign is plain text that doesn't
        // multiply by 100: 12.5 gives 12,50 %. E+ writes the sign of a positive exponent and E-
        // leaves it out, hence 1,23E+03 but 1,2E4.
        std::string expected;
    };
    // One comma before the decimal point turns on grouping by three, however many # signs stand
    // around it. A 0 is a digit that must appear, so "000000" pads 42 to 000042; a # appears only
    // when needed, so "#.##" writes zero as empty text.
    for (const auto& c : std::vector<Case>{
             {"#,##0.00", 1234.56, "1.234,56"},
             {"#,##0.00", -1234.56, "-1.234,56"},
             {"#,##0.00", 0, "0,00"},
             {",0.00", 1234567.891, "1.234.567,89"},
             {"#,0.00", 0.5, "0,50"},
             {"#,0.00", 999.995, "1.000,00"},
             {"R$ ,0.00", 1234.5, "R$ 1.234,50"},
             {",0.00 %", 12.5, "12,50 %"},
             {"#,0.00 U", 1, "1,00 U"},
             {"###,###,##0.00", 1234567.5, "1.234.567,50"},
             {"R$ ###,###,##0.00", 0.07, "R$ 0,07"},
             {"##0.00 %", 5, "5,00 %"},
             {",0.0000", 1.23456, "1,2346"},
             {"0.00", 1.005, "1,01"},
             {"0.00", -0.001, "0,00"},
             {"0.00", 2.675, "2,68"},
             {"00", 5, "05"},
             {"000000", 42, "000042"},
             {"#0.00", 0.5, "0,50"},
             {"##0.00", 5, "5,00"},
             {"0", 2.5, "3"},
             {"0", -2.5, "-3"},
             {"#.##", 0, ""},
             {"0.##", 5, "5"},
             {"0.##", 5.5, "5,5"},
             {"0.0#", 5.123, "5,12"},
             {"0", 1234567, "1234567"},
             {"'R$' 0.00", 3, "R$ 3,00"},
             {"\"x\"0", 3, "x3"},
             {",0.00;-,0.00", -5, "-5,00"},
             {"0.00;(0.00);zero", -5, "(5,00)"},
             {"0.00;(0.00);zero", 0, "zero"},
             {"0.00;(0.00);zero", 0.001, "zero"},
             {"0.00;(0.00)", 0, "0,00"},
             {",0;", -1234, "-1.234"},
             {",0.00;", 1234, "1.234,00"},
             {"0.00E+00", 1234.5, "1,23E+03"},
             {"0.00E+00", 0.000123, "1,23E-04"},
             {"0.0E-0", 12345, "1,2E4"},
         }) {
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
    }
    // The comma in the pattern asks for grouping, but the invariant settings put no separator
    // there.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.56, TFormatSettings::Invariant()), "1234.56");
    // An empty pattern falls back to the general form instead of giving empty text.
    EXPECT_EQ(FormatFloat("", 1.5), "1,5");
}

TEST(Format, FormatFloatOfDecimalsIsExact) {
    // 23 significant digits are more than a double can hold, so a detour through double would
    // change the integer part of the text.
    const TDecimal big = TDecimal::Parse("12345678901234567890.125");
    EXPECT_EQ(FormatFloat(",0.00", big), "12.345.678.901.234.567.890,13");
    // -0.005 is a tie and moves away from zero to -0,01, while -0.004 rounds to zero and drops its
    // sign.
    EXPECT_EQ(FormatFloat("#,##0.00", TDecimal::Parse("-0.005")), "-0,01");
    EXPECT_EQ(FormatFloat("#,##0.00", TDecimal::Parse("-0.004")), "0,00");
    EXPECT_EQ(FormatFloat("0.00", TDecimal(7)), "7,00");
}

TEST(Format, FloatToStrWritesFifteenSignificantDigits) {
    struct Case {
        double value;
        std::string expected;
    };
    // The value is rounded to fifteen digits first and the form is chosen afterwards:
    // 999999999999999.9 becomes 1E15, while 999999999999999 still fits without an exponent. On the
    // small side 0.00001 stays plain and 1e-6 takes the exponent. Rounding also hides binary
    // noise, so 0.1 + 0.2 gives 0,3.
    for (const auto& c : std::vector<Case>{{0.1, "0,1"},
                                           {-1.5, "-1,5"},
                                           {0, "0"},
                                           {-0.0, "0"},
                                           {100, "100"},
                                           {-9093.305, "-9093,305"},
                                           {0.1 + 0.2, "0,3"},
                                           {1.0 / 3, "0,333333333333333"},
                                           {2.0 / 3, "0,666666666666667"},
                                           {123456789012345.0, "123456789012345"},
                                           {999999999999999.0, "999999999999999"},
                                           {999999999999999.9, "1E15"},
                                           {1234567890123456.0, "1,23456789012346E15"},
                                           {1e15, "1E15"},
                                           {-1e20, "-1E20"},
                                           {1e100, "1E100"},
                                           {1.5e-7, "1,5E-7"},
                                           {1e-6, "1E-6"},
                                           {0.00001, "0,00001"},
                                           {0.0000123456, "0,0000123456"},
                                           {0.0000099999999999999999, "0,00001"},
                                           {5e-324, "4,94065645841247E-324"},
                                           {1.7976931348623157e308, "1,79769313486232E308"}}) {
        EXPECT_EQ(FloatToStr(c.value), c.expected) << c.value;
    }
    EXPECT_EQ(FloatToStr(12.5, TFormatSettings::Invariant()), "12.5");
    EXPECT_EQ(FloatToStr(1.5e-7, TFormatSettings::Invariant()), "1.5E-7");
}

TEST(Format, StrToFloatUsesTheGivenDecimalSeparator) {
    EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloat(" -2,25 "), -2.25);
    EXPECT_DOUBLE_EQ(StrToFloat("1.5e3", TFormatSettings::Invariant()), 1500);
    EXPECT_DOUBLE_EQ(StrToFloat("+3", TFormatSettings::Invariant()), 3);
    EXPECT_DOUBLE_EQ(StrToFloat("-1,5E+3"), -1500);
    EXPECT_DOUBLE_EQ(StrToFloat("+2e-3", TFormatSettings::Invariant()), 0.002);
    // The dot is refused both as decimal separator and as grouping, because the default settings
    // expect a comma. Words such as inf and nan, which strtod would take, are refused too, as are
    // doubled signs and an exponent without digits.
    for (const std::string bad : {"1.5", "abc", "", "1,5,5", "1.234,5", "inf", "nan", "1e", "+-1", "-+1",
                                  "--1", "++1", "1-", "1e+-3", "1+2", "-", "+", ",", "1 2"}) {
        double v = 0;
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    }
    try {
        StrToFloat("1.5");
        // Reached only if nothing was thrown; FAIL then ends the test.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1.5' is not a valid floating point value");
    }
}

TEST(Format, RoundingFunctions) {
    struct Case {
        double value;
        long long round, trunc, ceil, floor;
    };
    // Round sends ties to the even neighbour, unlike FormatFloat: 0.5 gives 0 and 2.5 gives 2. The
    // negative rows tell the others apart: for -2.5, Trunc and Ceil give -2 but Floor gives -3.
    for (const auto& c : std::vector<Case>{{0.5, 0, 0, 1, 0},
                                           {1.5, 2, 1, 2, 1},
                                           {2.5, 2, 2, 3, 2},
                                           {-2.5, -2, -2, -2, -3},
                                           {2.6, 3, 2, 3, 2},
                                           {-0.4, 0, 0, 0, -1}}) {
        EXPECT_EQ(Round(c.value), c.round) << c.value;
        EXPECT_EQ(Trunc(c.value), c.trunc) << c.value;
        EXPECT_EQ(Ceil(c.value), c.ceil) << c.value;
        EXPECT_EQ(Floor(c.value), c.floor) << c.value;
    }
    // The value is far beyond any built-in integer, so Round must throw rather than return a
    // wrapped number.
    EXPECT_THROW(Round(1e300), EInvalidOperation);
    EXPECT_DOUBLE_EQ(Frac(-2.25), -0.25);

    struct RoundCase {
        double value;
        // Power of ten to round to: -2 keeps hundredths, 2 rounds to hundreds.
        int digit;
        double simple, bankers;
    };
    // The two functions differ on ties alone. 1250 to hundreds gives 1300 away from zero and 1200
    // to the even hundred; 2.355 gives 2.36 both ways, as the even neighbour is also the outer
    // one.
    for (const auto& c : std::vector<RoundCase>{{2.345, -2, 2.35, 2.34},
                                                {2.355, -2, 2.36, 2.36},
                                                {1.005, -2, 1.01, 1.0},
                                                {-2.345, -2, -2.35, -2.34},
                                                {2.5, 0, 3, 2},
                                                {1250, 2, 1300, 1200},
                                                {0.125, -2, 0.13, 0.12}}) {
        EXPECT_DOUBLE_EQ(SimpleRoundTo(c.value, c.digit), c.simple) << c.value;
        EXPECT_DOUBLE_EQ(RoundTo(c.value, c.digit), c.bankers) << c.value;
    }
}

TEST(Format, ConversionsIgnoreTheProcessLocale) {
    // A user interface may switch the C locale to one with a decimal comma.
    const char* chosen = nullptr;
    // Systems spell the same locale differently, so the first name that setlocale accepts is used.
    // A refused name returns null and leaves the locale as it was.
    for (const char* name : {"pt_BR.UTF-8", "pt_BR.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    // Under a locale with a decimal point the checks below would pass without proving anything.
    if (!chosen)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_DOUBLE_EQ(TDecimal::Parse("1234.56").ToDouble(), 1234.56);
    EXPECT_DOUBLE_EQ(SimpleRoundTo(2.345, -2), 2.35);
    EXPECT_EQ(FloatToStr(1.5, TFormatSettings::Invariant()), "1.5");
    EXPECT_DOUBLE_EQ(StrToFloat("1.5", TFormatSettings::Invariant()), 1.5);
    // The locale belongs to the whole process, so later tests would otherwise run under the
    // decimal comma.
    std::setlocale(LC_ALL, "C");
}

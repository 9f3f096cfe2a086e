// Tests of the fixed-point decimal: text forms, exact arithmetic, rounding and overflow.
#include <gtest/gtest.h>

#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Exceptions.h"

using namespace Platform::Rtl;

namespace {
// Checks a decimal stored as a signed 128-bit integer with a scale of 0 to 18 decimal places.
// Operands are mostly written as text and parsed through this helper, and results are mostly
// compared as text, because equality ignores the scale: 1.50 equals 1.5, so only the text also
// pins the number of decimals. Results that do not fit are expected to raise EConvertError, while
// a zero divisor or an invalid scale raises EArgumentException.
TDecimal D(const char* text) {
    return TDecimal::Parse(text);
}
} // namespace

TEST(Decimal, ParsesAndWritesTheSqlForm) {
    struct Case {
        std::string text, written;
        int scale;
    };
    // The scale is the number of decimals written, trailing zeros included, so "007.10" keeps
    // scale 2. The last row has 19 decimals, one more than fits, and is rounded: ...6789 becomes
    // ...679.
    for (const auto& c : std::vector<Case>{{"1234.56", "1234.56", 2},
                                           {"-0.5", "-0.5", 1},
                                           {"0", "0", 0},
                                           {"007.10", "7.10", 2},
                                           {"+3", "3", 0},
                                           {".25", "0.25", 2},
                                           {"-0.001", "-0.001", 3},
                                           {"12345678901234567890123.5", "12345678901234567890123.5", 1},
                                           {"0.1234567890123456789", "0.123456789012345679", 18}}) {
        const TDecimal d = TDecimal::Parse(c.text);
        EXPECT_EQ(d.ToString(), c.written) << c.text;
        EXPECT_EQ(d.Scale(), c.scale) << c.text;
    }
    // Exponents, commas and inner blanks are refused. TryParse and Parse must agree on every one
    // of these texts.
    for (const std::string bad : {"", "-", ".", "1e3", "1.2.3", "abc", "1,5", "12a", "- 1"}) {
        TDecimal d;
        EXPECT_FALSE(TDecimal::TryParse(bad, d)) << bad;
        EXPECT_THROW(TDecimal::Parse(bad), EConvertError) << bad;
    }
    EXPECT_EQ(TDecimal::FromUnscaled(12345, 2).ToString(), "123.45");
    // The unscaled integer is divided by ten to the scale: -5 at scale 3 is -5/1000.
    EXPECT_EQ(TDecimal::FromUnscaled(-5, 3).ToStringBR(), "-0,005");
    EXPECT_THROW(TDecimal::FromUnscaled(1, 19), EArgumentException);
}

TEST(Decimal, ParsesTheBrazilianForm) {
    struct Case {
        std::string text, sql;
    };
    // Here the dot groups thousands and the comma marks the decimals, so "1.234" is 1234, whereas
    // Parse would read it as a little over one. The dots may be left out.
    for (const auto& c : std::vector<Case>{{"1.234,56", "1234.56"},
                                           {"1234,56", "1234.56"},
                                           {"-1.234.567,8", "-1234567.8"},
                                           {"1.234", "1234"},
                                           {"0,5", "0.5"}}) {
        EXPECT_EQ(TDecimal::ParseBR(c.text).ToString(), c.sql) << c.text;
    }
    // Once dots are used, each must be followed by exactly three digits and the first group may
    // not be empty. Otherwise "12.34", a number in SQL form, would be taken for 1234.
    for (const std::string bad : {"1.23,4", "12.34", "1..234", ".234", "1,2,3", "1.234.5", ""})
        EXPECT_THROW(TDecimal::ParseBR(bad), EConvertError) << bad;
    EXPECT_EQ(D("1234.50").ToStringBR(), "1234,50");
}

TEST(Decimal, ArithmeticIsExact) {
    EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
    EXPECT_EQ((D("0.1") + D("0.2")).ToString(), "0.3");
    // A product has the sum of both scales: 2 + 0 gives 3.30, and below 1 + 2 gives -0.375.
    EXPECT_EQ((D("1.10") * 3).ToString(), "3.30");
    EXPECT_EQ((D("0.5") * std::int64_t{3}).ToString(), "1.5");
    EXPECT_EQ((D("1.5") * D("-0.25")).ToString(), "-0.375");
    EXPECT_EQ((D("10") - D("0.01")).ToString(), "9.99");
    EXPECT_EQ((-D("2.50")).ToString(), "-2.50");
    // With short operands the operator gives six decimals, but a divisor with 18 decimals yields
    // 18, as the wide-intermediate test shows. Divide takes the number of decimals from the
    // caller.
    EXPECT_EQ((D("10") / D("3")).ToString(), "3.333333");
    EXPECT_EQ((D("2") / D("3")).ToString(), "0.666667");
    EXPECT_EQ(D("2").Divide(D("3"), 2).ToString(), "0.67");
    EXPECT_EQ(D("-2").Divide(D("3"), 2).ToString(), "-0.67");
    EXPECT_EQ(D("1").Divide(D("8"), 2).ToString(), "0.13");
    EXPECT_EQ(D("100.00").Divide(D("0.5"), 0).ToString(), "200");
    // A zero written with decimals is still a zero divisor.
    EXPECT_THROW(D("1") / D("0.00"), EArgumentException);
    // Products beyond the largest scale are rounded back to it.
    EXPECT_EQ((D("0.000000001") * D("0.0000000015")).ToString(), "0.000000000000000002");
}

TEST(Decimal, RoundingIsHalfAwayFromZero) {
    struct Case {
        std::string value;
        int digits;
        std::string rounded, truncated;
    };
    // Ties move away from zero on both sides, and Trunc just drops digits. Negative digits work
    // left of the point: 15 at -1 becomes 20 or 10. Asking for more digits than the value has
    // leaves it unpadded, so 1.5 at 2 stays "1.5".
    for (const auto& c : std::vector<Case>{{"2.345", 2, "2.35", "2.34"},
                                           {"-2.345", 2, "-2.35", "-2.34"},
                                           {"2.344", 2, "2.34", "2.34"},
                                           {"2.5", 0, "3", "2"},
                                           {"-2.5", 0, "-3", "-2"},
                                           {"0.125", 2, "0.13", "0.12"},
                                           {"1.5", 2, "1.5", "1.5"},
                                           {"15", -1, "20", "10"},
                                           {"-1249.99", -2, "-1200", "-1200"}}) {
        EXPECT_EQ(D(c.value.c_str()).Round(c.digits).ToString(), c.rounded) << c.value;
        EXPECT_EQ(D(c.value.c_str()).Trunc(c.digits).ToString(), c.truncated) << c.value;
    }
    // Unlike Round, Rescale always ends at the scale asked for, padding with zeros or rounding as
    // needed.
    EXPECT_EQ(D("1.5").Rescale(3).ToString(), "1.500");
    EXPECT_EQ(D("1.005").Rescale(2).ToString(), "1.01");
    EXPECT_EQ(D("-7.9").ToInt64(), -7);
}

TEST(Decimal, RoundingHalfToEven) {
    struct Case {
        std::string value;
        int digits;
        std::string rounded;
    };
    // Only an exact tie goes to the even digit: 0.125 gives 0.12 and 0.375 gives 0.38, but 0.1251
    // is past the tie and gives 0.13. The rule also holds left of the point, where 1250 becomes
    // 1200 and 1350 becomes 1400.
    for (const auto& c : std::vector<Case>{{"0.125", 2, "0.12"},
                                           {"0.375", 2, "0.38"},
                                           {"-0.125", 2, "-0.12"},
                                           {"0.1251", 2, "0.13"},
                                           {"2.5", 0, "2"},
                                           {"3.5", 0, "4"},
                                           {"-2.5", 0, "-2"},
                                           {"1250", -2, "1200"},
                                           {"1350", -2, "1400"},
                                           {"1.5", 2, "1.5"}}) {
        EXPECT_EQ(D(c.value.c_str()).Round(c.digits, TRoundingMode::HalfEven).ToString(), c.rounded)
            << c.value;
    }
    EXPECT_EQ(D("0.125").Rescale(2, TRoundingMode::HalfEven).ToString(), "0.12");
    EXPECT_EQ(D("1").Divide(D("8"), 2, TRoundingMode::HalfEven).ToString(), "0.12");
}

TEST(Decimal, WideIntermediatesGiveEveryResultThatFits) {
    // To get 18 decimals the dividend is scaled to 171 × 10^36, or 1.71 × 10^38, just above the
    // 128-bit limit of about 1.7014 × 10^38. The quotient fits easily, so the intermediate must be
    // wider than the stored value.
    EXPECT_EQ((D("171.00") / D("0.333333333333333333")).ToString(), "513.000000000000000513");
    EXPECT_EQ((D("1.123456789012345678") * D("2.987654321098765432")).ToString(), "3.356500530260478582");
    EXPECT_EQ((D("12345678901234567890.123456789012345678") * D("0.000000000000000001")).ToString(),
              "12.345678901234567890");
    // This is -2^127, the lowest stored value. Its positive twin is one above the maximum, so a
    // parser cannot build the magnitude as a signed 128-bit number and negate it afterwards.
    const std::string minText = "-170141183460469231731687303715884105728";
    EXPECT_EQ(TDecimal::Parse(minText).ToString(), minText);
    EXPECT_THROW(TDecimal::Parse("170141183460469231731687303715884105728"), EConvertError);
    EXPECT_EQ(TDecimal::Parse(minText) + TDecimal(1),
              TDecimal::Parse("-170141183460469231731687303715884105727"));
    // The result is exactly the maximum and must not raise. Subtracting by first negating the
    // right operand would overflow here, as the next check shows.
    EXPECT_EQ((TDecimal(-1) - TDecimal::Parse(minText)).ToString(),
              "170141183460469231731687303715884105727");
    EXPECT_THROW(-TDecimal::Parse(minText), EConvertError);
    // More than 38 digits whose fraction goes past the largest scale round instead of overflowing.
    EXPECT_EQ(TDecimal::Parse("12345678901234567890.1234567890123456789012345").ToString(),
              "12345678901234567890.123456789012345679");
    // The value is just under half of the last decimal, so it rounds to zero, and a zero is
    // written without the minus sign.
    EXPECT_EQ(TDecimal::Parse("-0.00000000000000000049999999999999999999999").ToString(),
              "0.000000000000000000");
}

TEST(Decimal, AgreesWithExactArithmeticOnRandomOperands) {
    // Generated by gen_decimal_vectors.py from Python's exact arithmetic.
    struct Case {
        // The signs call the operators. 'd' is Divide and 'e' is Round, both half to even; 'r' is
        // Rescale with its default rounding, and 'p' only parses and writes back.
        char op;
        const char* a;
        const char* b;
        // Number of decimals for 'd', 'r' and 'e'; the other operations ignore it.
        int n;
        const char* expected;
    };
    static const Case cases[] = {
#include "DecimalVectors.inc"
    };
    for (const Case& c : cases) {
        std::string got;
        try {
            switch (c.op) {
            case '+':
                got = (D(c.a) + D(c.b)).ToString();
                break;
            case '-':
                got = (D(c.a) - D(c.b)).ToString();
                break;
            case '*':
                got = (D(c.a) * D(c.b)).ToString();
                break;
            case '/':
                got = (D(c.a) / D(c.b)).ToString();
                break;
            case 'd':
                got = D(c.a).Divide(D(c.b), c.n, TRoundingMode::HalfEven).ToString();
                break;
            case 'r':
                got = D(c.a).Rescale(c.n).ToString();
                break;
            case 'e':
                got = D(c.a).Round(c.n, TRoundingMode::HalfEven).ToString();
                break;
            case 'p':
                got = D(c.a).ToString();
                break;
            }
        } catch (const EConvertError&) {
            // Vectors whose result does not fit expect this word. Parsing happens inside the try
            // as well, so an operand that cannot be parsed also ends here.
            got = "overflow";
        }
        EXPECT_EQ(got, c.expected) << c.a << " " << c.op << " " << c.b << " " << c.n;
    }
}

TEST(Decimal, FromDoubleRoundsTheValueMeant) {
    struct Case {
        double value;
        int scale;
        std::string expected;
    };
    // The double nearest to 1.005 lies slightly below it, and rounding its exact binary value
    // would give 1.00. The expected 1.01 requires rounding the short decimal that the double
    // stands for. Results are padded to the scale, and -0.004 becomes "0.00" without a sign.
    for (const auto& c : std::vector<Case>{{1.005, 2, "1.01"},
                                           {0.1 + 0.2, 2, "0.30"},
                                           {-2.5, 0, "-3"},
                                           {1234.5678, 4, "1234.5678"},
                                           {-0.004, 2, "0.00"},
                                           {-0.005, 2, "-0.01"},
                                           {1e-30, 4, "0.0000"},
                                           {123.0, 0, "123"}}) {
        EXPECT_EQ(TDecimal::FromDouble(c.value, c.scale).ToString(), c.expected) << c.value;
    }
    EXPECT_DOUBLE_EQ(D("1234.56").ToDouble(), 1234.56);
    // The division gives infinity, which has no decimal form.
    EXPECT_THROW(TDecimal::FromDouble(1.0 / 0.0), EConvertError);
}

TEST(Decimal, OverflowRaisesInsteadOfWrapping) {
    // Inverting a lone top bit leaves the 127 lower bits set: 2^127 - 1, the largest stored value.
    // The shift is done unsigned because that bit is the sign bit of the signed type.
    const __int128 max = ~(static_cast<unsigned __int128>(1) << 127);
    const TDecimal big = TDecimal::FromUnscaled(max, 0);
    EXPECT_THROW(big + TDecimal(1), EConvertError);
    EXPECT_THROW(big * TDecimal(2), EConvertError);
    // The negative range reaches one further, so -big - 1 would still fit; 2 is the smallest
    // amount that overflows.
    EXPECT_THROW(-big - TDecimal(2), EConvertError);
    EXPECT_THROW(big.Rescale(1), EConvertError);
    EXPECT_THROW(TDecimal::Parse("1234567890123456789012345678901234567890"), EConvertError);
    EXPECT_THROW(TDecimal::FromUnscaled(max, 0).ToInt64(), EConvertError);
    // The quotient is 10^21, and 18 decimals would need an integer of 10^39, beyond the limit of
    // about 1.7 × 10^38.
    EXPECT_THROW(TDecimal(1000).Divide(TDecimal::FromUnscaled(1, 18), 18), EConvertError);
}

TEST(Decimal, ComparesValuesAcrossScales) {
    EXPECT_EQ(D("1.50"), D("1.5"));
    EXPECT_LT(D("-1.5"), D("-1.49"));
    EXPECT_GT(D("0.000000000000000001"), D("0"));
    EXPECT_LT(D("99999999999999999999.5"), D("100000000000000000000"));
    const __int128 max = ~(static_cast<unsigned __int128>(1) << 127);
    // Bringing both to scale 18 would multiply the maximum by 10^18 and overflow 128 bits, so a
    // comparison must handle such a gap without raising or wrapping.
    EXPECT_GT(TDecimal::FromUnscaled(max, 0), TDecimal::FromUnscaled(max, 18));
    EXPECT_EQ(D("-0.0").Sign(), 0);
    EXPECT_TRUE(D("0.00").IsZero());
}

// Tests of the variant value's conversions and of Format.
#include <gtest/gtest.h>

#include "Platform.Rtl.Variant.h"

using namespace Platform::Rtl;

namespace {
// Pins down how a variant is tagged, converted and compared, and what each Format directive
// prints. Failures are checked by text: ErrorOf runs a callable and returns the message of the
// EConvertError it throws, or "no error" if it returns, so a conversion that wrongly succeeds
// shows up as a mismatch. Exceptions of other types pass through and fail the test themselves. The
// type and Format tests walk tables of cases, so new ones are added as rows.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EConvertError& e) {
        return e.what();
    }
    return "no error";
}
} // namespace

TEST(Variant, KeepsTheTypeItWasMadeWith) {
    struct Case {
        TValue value;
        TVarType type;
        const char* name;
    };
    // The literal's C++ type decides the tag: 5 is Integer, 5LL is Int64. DateTime is the one tag
    // here whose name differs, printing as Date, and the error messages further down use that
    // name.
    for (const auto& c : std::vector<Case>{{TValue(), TVarType::Null, "Null"},
                                           {TValue(5), TVarType::Integer, "Integer"},
                                           {TValue(5LL), TVarType::Int64, "Int64"},
                                           {TValue(std::int64_t{5}), TVarType::Int64, "Int64"},
                                           {TValue(TDecimal(5)), TVarType::Decimal, "Decimal"},
                                           {TValue(5.0), TVarType::Double, "Double"},
                                           {TValue("x"), TVarType::String, "String"},
                                           {TValue(true), TVarType::Boolean, "Boolean"},
                                           {TValue(EncodeDate(2024, 1, 1)), TVarType::DateTime, "Date"},
                                           {TValue(TBytes{1, 2}), TVarType::Bytes, "Bytes"}}) {
        EXPECT_EQ(c.value.Type(), c.type);
        EXPECT_STREQ(VarTypeName(c.value.Type()), c.name);
    }
    EXPECT_TRUE(TValue(nullptr).IsNull());
}

TEST(Variant, ConvertsBetweenTypes) {
    // Null converts to the empty value of the target: 0, empty text or false.
    EXPECT_EQ(TValue().AsInteger(), 0);
    EXPECT_EQ(TValue().AsString(), "");
    EXPECT_FALSE(TValue().AsBoolean());
    EXPECT_EQ(TValue(" 42").AsInteger(), 42);
    EXPECT_EQ(TValue("2.5").AsInteger(), 2); // banker's rounding, as Delphi's variants
    EXPECT_EQ(TValue(3.5).AsInteger(), 4);
    // Halves go to the even neighbour for decimals as well: 2.5 gives 2 and -3.5 gives -4.
    EXPECT_EQ(TValue(TDecimal::Parse("2.5")).AsInt64(), 2);
    EXPECT_EQ(TValue(TDecimal::Parse("-3.5")).AsInt64(), -4);
    EXPECT_EQ(TValue(true).AsInteger(), 1);
    EXPECT_EQ(TValue(12.5).AsString(), "12.5");
    // A decimal keeps its scale as text, so the trailing zero stays.
    EXPECT_EQ(TValue(TDecimal::Parse("1234.50")).AsString(), "1234.50");
    // A value at midnight prints the date alone; the next line has a time and prints both.
    EXPECT_EQ(TValue(EncodeDate(2015, 4, 1)).AsString(), "01/04/2015");
    EXPECT_EQ(TValue(EncodeDateTime(2015, 4, 1, 10, 0, 0, 0)).AsString(), "01/04/2015 10:00:00");
    EXPECT_EQ(TValue(false).AsString(), "False");
    EXPECT_EQ(TValue("1234.56").AsDecimal().ToString(), "1234.56");
    // With both separators present the dot groups thousands and the comma marks decimals.
    EXPECT_EQ(TValue("1.234,56").AsDecimal().ToString(), "1234.56");
    EXPECT_EQ(TValue(0.1).AsDecimal().ToString(), "0.1");
    EXPECT_DOUBLE_EQ(TValue("1,5").AsDouble(), 1.5);
    EXPECT_DOUBLE_EQ(TValue("1.5").AsDouble(), 1.5);
    EXPECT_TRUE(TValue("TRUE").AsBoolean());
    EXPECT_FALSE(TValue("0").AsBoolean());
    EXPECT_TRUE(TValue(2LL).AsBoolean());
    EXPECT_EQ(TValue("01/04/2015 10:20").AsDateTime(), EncodeDateTime(2015, 4, 1, 10, 20, 0, 0));
    // The whole part counts days and the fraction is the time of day, so .5 is noon.
    EXPECT_EQ(TValue(45351.5).AsDateTime(), EncodeDateTime(2024, 2, 29, 12, 0, 0, 0));
    EXPECT_EQ(TValue("ab").AsBytes(), (TBytes{'a', 'b'}));
    EXPECT_EQ(TValue(TBytes{'a', 'b'}).AsString(), "ab");
}

TEST(Variant, ImpossibleConversionsRaise) {
    EXPECT_EQ(ErrorOf([] { TValue("abc").AsInteger(); }),
              "Could not convert variant of type (String) into type (Integer)");
    // 3000000000 is above 2147483647, the largest Integer. A value out of range has its own
    // message, distinct from a pair of types that cannot convert.
    EXPECT_EQ(ErrorOf([] { TValue(3000000000LL).AsInteger(); }),
              "Overflow while converting variant of type (Int64) into type (Integer)");
    EXPECT_EQ(ErrorOf([] { TValue(1e300).AsInt64(); }),
              "Overflow while converting variant of type (Double) into type (Int64)");
    EXPECT_EQ(ErrorOf([] { TValue("yes").AsBoolean(); }),
              "Could not convert variant of type (String) into type (Boolean)");
    // The text has the shape of a date, but February has no 31st.
    EXPECT_EQ(ErrorOf([] { TValue("31/02/2024").AsDateTime(); }),
              "Could not convert variant of type (String) into type (Date)");
    EXPECT_EQ(ErrorOf([] { TValue(TBytes{1}).AsDouble(); }),
              "Could not convert variant of type (Bytes) into type (Double)");
    EXPECT_EQ(ErrorOf([] { TValue(true).AsDateTime(); }),
              "Could not convert variant of type (Boolean) into type (Date)");
    EXPECT_EQ(ErrorOf([] { TValue(5).AsBytes(); }),
              "Could not convert variant of type (Integer) into type (Bytes)");
}

TEST(Variant, EqualityNeedsTheSameTypeAndValue) {
    EXPECT_EQ(TValue(), TValue());
    EXPECT_EQ(TValue("a"), TValue(std::string("a")));
    // Decimals compare by value, so their scale does not matter, whereas the next line shows that
    // equal numbers of different types do differ.
    EXPECT_EQ(TValue(TDecimal::Parse("1.50")), TValue(TDecimal::Parse("1.5")));
    EXPECT_NE(TValue(5), TValue(5LL));
    EXPECT_NE(TValue(), TValue(0));
    EXPECT_NE(TValue("1"), TValue(1));
}

TEST(Variant, FormatDirectives) {
    struct Case {
        std::string pattern;
        std::vector<TValue> args;
        std::string expected;
    };
    // Rows worth noting: %x of -1 as Integer gives eight digits; %.0f of 2.5 gives 3, where
    // AsInteger would give 2; -0.04 to one place loses its sign. Widths count characters, so ç,
    // two bytes in UTF-8, gets two blanks in %3s. An index moves the position for what follows:
    // after %1:s and %0:s a plain %s takes argument 1 again.
    for (const auto& c : std::vector<Case>{
             {"Sql Dialect \"%s\" not supported", {"Oracle"}, "Sql Dialect \"Oracle\" not supported"},
             {"%d itens", {42}, "42 itens"},
             {"[%5d]", {42}, "[   42]"},
             {"[%-5d]", {-42}, "[-42  ]"},
             {"[%.3d]", {-7}, "[-007]"},
             {"%d", {9000000000LL}, "9000000000"},
             {"%x", {255}, "FF"},
             {"%x", {-1}, "FFFFFFFF"},
             {"%.4x", {255LL}, "00FF"},
             {"%.2f", {3.14159}, "3.14"},
             {"%f", {2.5}, "2.50"},
             {"%.0f", {2.5}, "3"},
             {"%.1f", {-0.04}, "0.0"},
             {"%.2f", {TValue(TDecimal::Parse("1234.565"))}, "1234.57"},
             {"%8.2f|", {1.5}, "    1.50|"},
             {"%g", {1.5}, "1.5"},
             {"%g", {1e20}, "1E20"},
             {"%g", {0.1 + 0.2}, "0.3"},
             {"%.3g", {3.14159}, "3.14"},
             {"%e", {1234.5}, "1.23450000000000E+003"},
             {"100%%", {}, "100%"},
             {"%s/%s", {5, TValue()}, "5/"},
             {"[%3s][%-3s][%.2s]", {"ç", "a", "ação"}, "[  ç][a  ][aç]"},
             {"%1:s %0:s %s", {"a", "b"}, "b a b"},
             {"%S %D", {"x", 1}, "x 1"},
         }) {
        std::string result;
        // The elements are written out for each count, and the default branch reads three, so a
        // row may have at most three arguments.
        switch (c.args.size()) {
        case 0:
            result = Format(c.pattern, {});
            break;
        case 1:
            result = Format(c.pattern, {c.args[0]});
            break;
        case 2:
            result = Format(c.pattern, {c.args[0], c.args[1]});
            break;
        default:
            result = Format(c.pattern, {c.args[0], c.args[1], c.args[2]});
            break;
        }
        EXPECT_EQ(result, c.expected) << c.pattern;
    }
}

TEST(Variant, FormatRejectsMismatchedArguments) {
    EXPECT_EQ(ErrorOf([] { Format("%d", {"abc"}); }), "Format '%d' invalid or incompatible with argument");
    EXPECT_EQ(ErrorOf([] { Format("%d", {1.5}); }), "Format '%d' invalid or incompatible with argument");
    // Format does not convert numbers: %f refuses the integer 1 just as %d refuses 1.5 above.
    EXPECT_EQ(ErrorOf([] { Format("%f", {1}); }), "Format '%f' invalid or incompatible with argument");
    EXPECT_EQ(ErrorOf([] { Format("%x", {TValue()}); }), "Format '%x' invalid or incompatible with argument");
    EXPECT_EQ(ErrorOf([] { Format("%q", {1}); }), "Format '%q' invalid or incompatible with argument");
    EXPECT_EQ(ErrorOf([] { Format("abc %", {1}); }), "Format 'abc %' invalid or incompatible with argument");
    // Too few arguments give a message of their own, quoting the whole pattern.
    EXPECT_EQ(ErrorOf([] { Format("%s %s", {"a"}); }), "No argument for format '%s %s'");
}

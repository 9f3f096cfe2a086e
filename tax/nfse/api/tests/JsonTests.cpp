// The JSON wrapper's read rules and the base converter's scalar forms.
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "OpenApiJson.h"
#include "TestSupport.h"

using namespace Zuv::Nfse::Api;
using namespace Platform::Rtl;

namespace {

// Checks how JSON values are read, built and written by the wrapper, and how the base converter
// turns scalars into JSON text and back. The wrapper tests parse a text with the helper below and
// hand the value's address to the read functions, which also have to cope with a null pointer. The
// helper records a failed parse without stopping the test and goes on with a default value. The
// converter tests start from JSON text directly and run in a fixture whose local time is three
// hours behind UTC.
TJsonValue Parsed(const std::string& AText) {
    auto value = DefaultJsonWrapper().JsonToJsonValue(AText);
    EXPECT_TRUE(value.has_value()) << AText;
    return value ? *value : TJsonValue();
}

} // namespace

// Three outcomes are told apart: a whole number that fits is returned, a value that is no whole
// number by its text gives 0, and a text that looks whole but does not convert raises. The text
// decides, not the value: "1.5e3" gives 0 although it equals 1500, while "1e5" raises.
TEST(OpenApiJson, IntegerReadsTakeWholeNumbersOnlyAndRaiseOnTextThatDoesNotConvert) {
    const TJsonWrapper& json = DefaultJsonWrapper();
    struct Case {
        std::string json;
        std::int32_t value;
    };
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus is applied.
    for (const auto& c : std::vector<Case>{{"12", 12},
                                           {"-7", -7},
                                           {"0", 0},
                                           {"-0", 0},
                                           {"12.0", 0},
                                           {"1.5e3", 0},
                                           {"1e-5", 0},
                                           {"1E-5", 0},
                                           {"\"12\"", 0},
                                           {"true", 0},
                                           {"null", 0},
                                           {"[1]", 0},
                                           {"2147483647", 2147483647},
                                           {"-2147483648", -2147483647 - 1}}) {
        const TJsonValue v = Parsed(c.json);
        EXPECT_EQ(c.value, json.IntegerFromJsonValue(&v)) << c.json;
    }
    EXPECT_EQ(0, json.IntegerFromJsonValue(nullptr));
    // 2147483648 is one above the 32-bit maximum. 1e5 would fit as 100000, yet a positive exponent
    // is refused in either letter case.
    for (const std::string text :
         {"3000000000", "2147483648", "1E5", "1e5", "-1e+5", "99999999999999999999"}) {
        const TJsonValue v = Parsed(text);
        EXPECT_THROW(json.IntegerFromJsonValue(&v), EConvertError) << text;
    }
    // The same text that raises as a 32-bit integer above is within the 64-bit range.
    const TJsonValue big = Parsed("3000000000");
    EXPECT_EQ(3000000000LL, json.Int64FromJsonValue(&big));
    // One above the 64-bit maximum of 9223372036854775807.
    const TJsonValue huge = Parsed("9223372036854775808");
    EXPECT_THROW(json.Int64FromJsonValue(&huge), EConvertError);
    // The point is enough to give 0; the fraction is neither cut off to 3000000000 nor reported as
    // an error.
    const TJsonValue fraction = Parsed("3000000000.5");
    EXPECT_EQ(0, json.Int64FromJsonValue(&fraction));
}

TEST(OpenApiJson, TextFlagAndFloatReadsNeverFailOnAWrongType) {
    const TJsonWrapper& json = DefaultJsonWrapper();
    struct Case {
        std::string json, text;
        bool flag;
        double number;
    };
    // A number read as text keeps its spelling, so "15.50" does not become "15.5". There is no
    // conversion between strings and the other kinds: the string "true" is not a true flag. 1e-400
    // is too small for a double and reads as 0, while its text survives.
    for (const auto& c : std::vector<Case>{{"15.50", "15.50", false, 15.5},
                                           {"\"abc\"", "abc", false, 0},
                                           {"\"true\"", "true", false, 0},
                                           {"true", "", true, 0},
                                           {"false", "", false, 0},
                                           {"null", "", false, 0},
                                           {"{}", "", false, 0},
                                           {"-1.25e2", "-1.25e2", false, -125},
                                           {"1e-400", "1e-400", false, 0}}) {
        const TJsonValue v = Parsed(c.json);
        EXPECT_EQ(c.text, json.StringFromJsonValue(&v)) << c.json;
        EXPECT_EQ(c.flag, json.BooleanFromJsonValue(&v)) << c.json;
        EXPECT_DOUBLE_EQ(c.number, json.DoubleFromJsonValue(&v)) << c.json;
    }
    EXPECT_EQ("", json.StringFromJsonValue(nullptr));
    EXPECT_FALSE(json.BooleanFromJsonValue(nullptr));
    // Too large is treated differently from too small: 1e400 raises instead of giving infinity.
    const TJsonValue overflow = Parsed("1e400");
    EXPECT_THROW(json.DoubleFromJsonValue(&overflow), EConvertError);
    // JSON has no notation for infinity, so writing it raises.
    EXPECT_THROW(json.DoubleToJsonValue(std::numeric_limits<double>::infinity()), EConvertError);
    // The comparison is exact, so the written digits must be enough to restore the same double.
    for (const double d : {0.1, -2.5, 1e21, 123456789.123, -0.0}) {
        const TJsonValue written = Parsed(json.JsonValueToJson(json.DoubleToJsonValue(d)));
        EXPECT_EQ(d, json.DoubleFromJsonValue(&written)) << d;
    }
}

TEST(OpenApiJson, TypeTestsObjectsAndArrays) {
    const TJsonWrapper& json = DefaultJsonWrapper();
    const TJsonValue number = Parsed("1"), text = Parsed("\"x\""), null = Parsed("null");
    // A number also passes as a string, in line with the text read above that returns its digits.
    EXPECT_TRUE(json.IsString(&number));
    EXPECT_TRUE(json.IsNumber(&number));
    EXPECT_FALSE(json.IsNumber(&text));
    EXPECT_TRUE(json.IsNull(&null));
    // A missing value is of no type at all; in particular a null pointer is not a JSON null.
    for (const bool r : {json.IsObject(nullptr), json.IsArray(nullptr), json.IsString(nullptr),
                         json.IsNumber(nullptr), json.IsBoolean(nullptr), json.IsNull(nullptr)})
        EXPECT_FALSE(r);

    TJsonValue object = json.CreateObject();
    // Adding never replaces: "Id" and both "id" members stay in the object in the order they were
    // added, as the written text below shows.
    json.ObjAddProp(object, "Id", json.StringToJsonValue("upper"));
    json.ObjAddProp(object, "id", json.IntegerToJsonValue(7));
    json.ObjAddProp(object, "id", json.BooleanToJsonValue(true));
    const TJsonValue* member = nullptr;
    ASSERT_TRUE(json.ObjContains(object, "id", member));
    EXPECT_EQ(7, json.IntegerFromJsonValue(member)) << "names compare with case, the first of a name wins";
    // A failed lookup also resets the pointer, so a result found earlier cannot be mistaken for
    // this one.
    EXPECT_FALSE(json.ObjContains(object, "ID", member));
    EXPECT_EQ(nullptr, member);
    // Asking something that is not an object for a member is answered with false, not with an
    // exception.
    EXPECT_FALSE(json.ObjContains(json.CreateArray(), "id", member));
    EXPECT_EQ(R"({"Id":"upper","id":7,"id":true})", json.JsonValueToJson(object));

    // Parsed objects follow the same rule as built ones: the first of two equal names is found.
    const TJsonValue duplicate = Parsed(R"({"a":"first","a":"second"})");
    ASSERT_TRUE(json.ObjContains(duplicate, "a", member));
    EXPECT_EQ("first", json.StringFromJsonValue(member));

    TJsonValue array = json.CreateArray();
    json.ArrayAdd(array, json.Int64ToJsonValue(-9000000000LL));
    json.ArrayAdd(array, json.CreateNull());
    EXPECT_EQ(2, json.ArrayLength(array));
    EXPECT_EQ(-9000000000LL, json.Int64FromJsonValue(&json.ArrayGet(array, 0)));
    // With two elements the valid indexes are 0 and 1; the length itself and a negative index both
    // raise.
    EXPECT_THROW(json.ArrayGet(array, 2), EArgumentOutOfRangeException);
    EXPECT_THROW(json.ArrayGet(array, -1), EArgumentOutOfRangeException);
    EXPECT_EQ("[-9000000000,null]", json.JsonValueToJson(array));
    // Empty text counts as malformed too. The last text is a string holding the lone byte 0xFF,
    // which is not valid UTF-8.
    for (const std::string bad : {"", "{", "[1,]", "{\"a\" 1}", "\"\xFF\""})
        EXPECT_FALSE(json.JsonToJsonValue(bad).has_value()) << bad;
}

// A suite of its own is needed because googletest does not let tests of one suite use different
// fixtures, and those above run without one.
class OpenApiConverter : public NfseApiTests::TLocalZoneMinus3 {};

TEST_F(OpenApiConverter, DatesAndDateTimesGoOutAsUtcAndComeBackInLocalTime) {
    const TCustomJsonConverter converter;
    EXPECT_EQ("\"2025-03-07\"", converter.TDateToJson(EncodeDateTime(2025, 3, 7, 10, 5, 9, 42)));
    // 10:05:09.042 local time plus three hours is 13:05:09.042 in UTC; the milliseconds are
    // written with three digits.
    EXPECT_EQ("\"2025-03-07T13:05:09.042Z\"",
              converter.TDateTimeToJson(EncodeDateTime(2025, 3, 7, 10, 5, 9, 42)));
    struct Case {
        std::string json;
        TDateTime value;
    };
    // A time marked Z is moved to local time, 13:05 becoming 10:05, while one without a zone is
    // taken as local already. Of the fraction .123987 the value .123 is expected, not a rounded
    // .124. Empty, null, wrongly typed and malformed input gives the default value, and an
    // unquoted number is read by its digits as year, month and day.
    for (const auto& c : std::vector<Case>{
             {"\"2025-03-07T13:05:09Z\"", EncodeDateTime(2025, 3, 7, 10, 5, 9, 0)},
             {"\"2025-03-07T13:05:09\"", EncodeDateTime(2025, 3, 7, 13, 5, 9, 0)},
             {"\"2025-03-07T13:05:09.123987-03:00\"", EncodeDateTime(2025, 3, 7, 13, 5, 9, 123)},
             {"\"\"", TDateTime()},
             {"null", TDateTime()},
             {"true", TDateTime()},
             {"not json", TDateTime()},
             {"20250307", EncodeDate(2025, 3, 7)}}) {
        EXPECT_EQ(0, MilliSecondsBetween(c.value, converter.TDateTimeFromJson(c.json))) << c.json;
    }
    EXPECT_EQ(0, MilliSecondsBetween(EncodeDate(2025, 3, 7), converter.TDateFromJson("\"20250307\"")));
    // A date of zeros counts as no date and gives the default value instead of raising.
    EXPECT_EQ(0, MilliSecondsBetween(TDateTime(), converter.TDateFromJson("\"0000-00-00\"")));
    EXPECT_EQ(0, MilliSecondsBetween(EncodeDateTime(2025, 3, 7, 13, 5, 9, 0),
                                     converter.TDateFromJson("\"2025-03-07T13:05:09\"")))
        << "a date read keeps the time of day";
    // Dates are accepted with both dashes or with none; one dash alone raises.
    EXPECT_THROW(converter.TDateFromJson("\"2025-0307\""), EConvertError);
    try {
        // Text that is present but no date raises, unlike empty or malformed JSON. The message
        // quotes the text without its JSON quotes.
        converter.TDateTimeFromJson("\"07/03/2025\"");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ("Value 07/03/2025 is not a valid datetime", std::string(e.what()));
    }
}

TEST_F(OpenApiConverter, TextFormsRoundTripAndInvalidJsonGivesTheDefaults) {
    const TCustomJsonConverter converter;
    EXPECT_EQ("\"a\\\"b\"", converter.StringToJson("a\"b"));
    EXPECT_EQ("a\"b", converter.StringFromJson("\"a\\\"b\""));
    EXPECT_EQ("-7", converter.IntegerToJson(-7));
    EXPECT_EQ(-7, converter.IntegerFromJson("-7"));
    EXPECT_EQ("9000000000", converter.Int64ToJson(9000000000LL));
    EXPECT_EQ(9000000000LL, converter.Int64FromJson("9000000000"));
    EXPECT_EQ("true", converter.BooleanToJson(true));
    EXPECT_TRUE(converter.BooleanFromJson("true"));
    EXPECT_DOUBLE_EQ(0.5, converter.DoubleFromJson(converter.DoubleToJson(0.5)));
    EXPECT_EQ("\"YWJj\"", converter.TBytesToJson(TBytes{'a', 'b', 'c'}));
    // 0xFF splits into the six-bit groups 111111 and 110000, which are "/" and "w" in Base64; two
    // "=" fill the group of four.
    EXPECT_EQ("\"/w==\"", converter.TBytesToJson(TBytes{0xFF}));
    // Reading also takes the URL-safe alphabet, where "_" stands for "/", and does without the
    // padding.
    EXPECT_EQ(TBytes{0xFF}, converter.TBytesFromJson("\"_w\""));
    // "1" is 110101 and "2" is 110110 in Base64; the first eight of these bits are 11010111, or
    // 0xD7, and the remaining four are dropped.
    EXPECT_EQ(TBytes{0xD7}, converter.TBytesFromJson("12")) << "a number reads as its text";
    EXPECT_EQ(TBytes{}, converter.TBytesFromJson("true"));
    EXPECT_EQ(TBytes{}, converter.TBytesFromJson("{}"));
    // JSON that does not parse never raises here; each read gives the empty or zero value of its
    // type.
    for (const std::string bad : {"", "{", "tru", "\"open"}) {
        EXPECT_EQ("", converter.StringFromJson(bad)) << bad;
        EXPECT_EQ(0, converter.IntegerFromJson(bad)) << bad;
        EXPECT_EQ(0, converter.Int64FromJson(bad)) << bad;
        EXPECT_EQ(0.0, converter.DoubleFromJson(bad)) << bad;
        EXPECT_FALSE(converter.BooleanFromJson(bad)) << bad;
        EXPECT_EQ(TBytes{}, converter.TBytesFromJson(bad)) << bad;
    }
}

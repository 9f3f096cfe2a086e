// The lenient JSON reading that clients of outside services use: duplicates kept, bad text gives no value.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Vantrel.XData.Json.h"

using Vantrel::XData::EJsonParseError;
using Vantrel::XData::TJsonValue;

// The members a, b and a count as three, not two, and the inner object keeps both of its x
// members. Find gives the first, while ToString writes them all in their order. The strict Parse
// throws on the same kind of text.
TEST(JsonLenient, DuplicateMembersAreAllKeptAndFindGivesTheFirst) {
    const auto value = TJsonValue::ParseLenient(R"({"a":1,"b":{"x":true,"x":false},"a":"two"})");
    ASSERT_TRUE(value.has_value());
    ASSERT_EQ(3u, value->Members().size());
    EXPECT_EQ("1", value->Find("a")->Text());
    EXPECT_TRUE(value->Find("b")->Find("x")->AsBoolean());
    EXPECT_EQ(R"({"a":1,"b":{"x":true,"x":false},"a":"two"})", value->ToString());
    EXPECT_THROW(TJsonValue::Parse(R"({"a":1,"a":2})"), EJsonParseError);
}

TEST(JsonLenient, TextThatIsNotJsonGivesNoValue) {
    // The 65 arrays are properly closed, so nothing but their depth can make this text fail.
    const std::string deep = std::string(65, '[') + std::string(65, ']');
    for (const std::string text : {"", "   ", "{", "{\"a\":}", "[1,]", "nul", "01", "1.", "\"\xC3\"", "{} {}",
                                   "{'a':1}", "\"tab\tinside\"", deep.c_str()}) {
        EXPECT_FALSE(TJsonValue::ParseLenient(text).has_value()) << text;
    }
    // Blanks around the value are skipped, and Text keeps the number as written, with its trailing
    // zero.
    const auto number = TJsonValue::ParseLenient(" 15.50 ");
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ("15.50", number->Text());
}

// The steps give k as 1, then 1 and 2, then 3 and 2.
TEST(JsonLenient, AddMemberAppendsBesideAnExistingName) {
    TJsonValue object = TJsonValue::Object();
    object.Set("k", TJsonValue::Integer(1));
    object.AddMember("k", TJsonValue::Integer(2));
    object.Set("k", TJsonValue::Integer(3)); // Set replaces the first of that name
    EXPECT_EQ(R"({"k":3,"k":2})", object.ToString());
}

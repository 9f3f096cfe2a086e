// Run-time values and the validation framework's results and exception.
#include <gtest/gtest.h>
#include "Platform.Rtl.Validation.h"

using namespace Platform::Rtl;

// Checks what a run-time value reports about itself and how an exception built from validation
// results flattens their errors, one per line, after its message.
TEST(RttiValue, KnowsItsKindTypeAndEmptiness) {
    static const std::vector<std::string> names{"Um", "Dois"};
    EXPECT_TRUE(TRttiValue().IsEmpty());
    // A null object counts as empty even though a type is given, while the empty string below is
    // still a value.
    EXPECT_TRUE(TRttiValue::FromObject(nullptr, typeid(int), "TX").IsEmpty());
    EXPECT_FALSE(TRttiValue::FromString("").IsEmpty());
    EXPECT_EQ(TRttiValue::FromEnumeration("TNum", 1, &names).EnumName(), "Dois");
    EXPECT_EQ(TRttiValue::FromBoolean(true).EnumName(), "True");
    EXPECT_EQ(TRttiValue::FromInteger(3).TypeName(), "Integer");
    EXPECT_EQ(TRttiValue::FromDateTime(TDateTime(1.5), TypeNames::Date).Kind(), TTypeKind::Float);
    EXPECT_STREQ(TypeKindName(TTypeKind::Record), "tkRecord");
    EXPECT_THROW(TRttiValue::FromString("x").AsOrdinal(), EInvalidCast);
    EXPECT_DOUBLE_EQ(TRttiValue::FromDecimal(TDecimal::Parse("12.50")).AsFloat(), 12.5);
}

TEST(ValidationException, ListsTheErrorsAfterItsMessage) {
    std::vector<IValidationResultPtr> results{TValidationResult::Failed("a"),
                                              TValidationResult::Failed({{"X", "b"}, {"Y", "c"}})};
    EXPECT_STREQ(EValidationException(results, "Validation failed").what(), "Validation failed\na\nb\nc");
    // The third argument caps errors, not results: both results are read, but of a, b and c only
    // the first two are listed.
    EXPECT_STREQ(EValidationException(results, "Validation failed", 2).what(), "Validation failed\na\nb");
    EXPECT_EQ(EValidationException(results, "m").Results().size(), 2u);
    EXPECT_TRUE(TValidationResult::Success()->Succeeded());
}

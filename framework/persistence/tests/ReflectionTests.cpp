// Persistence reflection: identifier texts and columns, member access by name and copying of mapped fields.
#include <gtest/gtest.h>
#include "DaoTestModel.h"
#include "Vantrel.Persistence.Reflection.h"

using namespace Vantrel::Persistence;
using namespace DaoTest;

TEST(PersistenceReflection, IdentifierTextsAndColumns) {
    EXPECT_EQ(TPersistenceReflection::GetIdColumn(typeid(TPair)), "A|B");
    EXPECT_TRUE(TPersistenceReflection::HasCompositeId(typeid(TPair)));
    EXPECT_EQ(TPersistenceReflection::GetIdColumn(typeid(TItem)), "ID");
    EXPECT_EQ(TPersistenceReflection::GetIdMember(typeid(TItem)), "Id");
    EXPECT_EQ(TPersistenceReflection::GetTable(typeid(TItem)), "TB_ITEM");
    EXPECT_EQ(TPersistenceReflection::GetColumnByPropertyName(typeid(TItem), "Valor"), "VALOR");
    EXPECT_EQ(TPersistenceReflection::GetColumnByPropertyName(typeid(TItem), "Outro"), "");

    struct Case {
        TValue value;
        std::string text;
    };
    for (const auto& c : std::vector<Case>{
             {TValue("O'Brien"), "'O''Brien'"}, {TValue(42), "42"}, {TValue(std::int64_t{7}), "7"}})
        EXPECT_EQ(TPersistenceReflection::GetIdValueAsString(c.value), c.text);
    try {
        TPersistenceReflection::GetIdValueAsString(TValue(Platform::Rtl::EncodeDate(2024, 1, 2)));
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "VarType not supported in \"TPersistenceReflection.GetIdValueAsString\"");
    }
}

TEST(PersistenceReflection, MembersByName) {
    auto item = std::make_shared<TItem>();
    auto ref = TObjectRef::Of(item);
    TPersistenceReflection::SetValueMember(ref, "Valor", TValue(5));
    TPersistenceReflection::SetValueMember(ref, "Valor", TValue());
    EXPECT_EQ(TPersistenceReflection::GetValueMember(ref, "Valor"), TValue(5));
    TPersistenceReflection::SetValueProperty(ref, "Nome", TValue("n"));
    EXPECT_EQ(TPersistenceReflection::GetValueProperty(ref, "Nome"), TValue("n"));
    EXPECT_TRUE(TPersistenceReflection::IsNullable(ref, "Valor"));
    EXPECT_FALSE(TPersistenceReflection::HasIdValue(ref));
    try {
        TPersistenceReflection::GetValueMember(ref, "Outro");
        FAIL();
    } catch (const EMemberNotFound& e) {
        EXPECT_STREQ(e.what(), "Member name \"Outro\" not found in class \"TItem\"");
    }
    EXPECT_THROW(TPersistenceReflection::GetValueMember(ref, "Nome", "NoSuchModel"),
                 Platform::Rtl::Exception);
}

TEST(PersistenceReflection, CopyFieldsLeavesTheKeyUnlessAsked) {
    auto from = std::make_shared<TItem>();
    from->FId = 3;
    from->FNome = "n";
    from->FValor = 9;
    for (bool copyId : {false, true}) {
        auto to = std::make_shared<TItem>();
        TPersistenceReflection::CopyFields(TObjectRef::Of(from), TObjectRef::Of(to), copyId);
        EXPECT_EQ(to->FId, copyId ? 3 : 0);
        EXPECT_EQ(to->FNome, "n");
        EXPECT_EQ(to->FValor.Value(), 9);
    }
}

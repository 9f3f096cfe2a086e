// The schema model and its factories, and the precondition exceptions with their properties.
#include <gtest/gtest.h>
#include <type_traits>
#include "Migration.Exception.h"
#include "Migration.Schema.ForeignKey.h"
#include "Migration.Schema.Index.h"
#include "Migration.Schema.PrimaryKey.h"
#include "Migration.Schema.Sequence.h"
#include "Migration.Schema.Table.h"

using namespace Vantrel::Migration;
using DT = TDefine::DataTypes;

// Pins down what the schema factories and the migration exceptions hold, without touching a
// database. The first tests cover argument overloads, column order and derived names, on which the
// generated SQL depends; the last ones cover the exceptions' properties and their inheritance, on
// which handlers depend.
TEST(SchemaModel, NewColumnOverloadsResolveByTheTypeOfTheLastArgument) {
    struct Case {
        const char* Name;
        TColumn Column;
        int Length, Precision;
        bool Nullable;
    };
    // A bool as third argument must select the nullable overload: dtINTEGER with false gives
    // length -1 and not nullable. Converted to a number it would give length 0 and stay nullable.
    // Where length or precision is not passed, -1 is expected.
    for (const auto& c : std::vector<Case>{
             {"name,type", NewColumn("A", DT::dtINTEGER), -1, -1, true},
             {"name,type,length", NewColumn("A", DT::dtVARCHAR, 100), 100, -1, true},
             {"name,type,length,precision", NewColumn("A", DT::dtNUMERIC, 15, 2), 15, 2, true},
             {"name,type,length,precision,nullable", NewColumn("A", DT::dtNUMERIC, 15, 2, false), 15, 2,
              false},
             {"name,type,nullable", NewColumn("A", DT::dtINTEGER, false), -1, -1, false},
             {"name,type,length,nullable", NewColumn("A", DT::dtVARCHAR, 30, false), 30, -1, false},
             {"constructor", TColumn("A", DT::dtDATE), -1, -1, true}}) {
        EXPECT_EQ(c.Column.ColumnName(), "A") << c.Name;
        EXPECT_EQ(c.Column.Length(), c.Length) << c.Name;
        EXPECT_EQ(c.Column.Precision(), c.Precision) << c.Name;
        EXPECT_EQ(c.Column.Nullable(), c.Nullable) << c.Name;
        EXPECT_FALSE(c.Column.AutoIncrement()) << c.Name;
        EXPECT_FALSE(c.Column.Unicode()) << c.Name;
        EXPECT_TRUE(c.Column.DefaultValue().IsNull()) << c.Name;
    }
    // The positional order is length, precision, nullable, auto-increment, default. Two
    // neighbouring bools are easily swapped, so the second is checked through AutoIncrement.
    const TColumn full("B", DT::dtCHAR, 1, 0, false, true, Platform::Rtl::TValue("S"));
    EXPECT_TRUE(full.AutoIncrement());
    EXPECT_FALSE(full.Unicode());
    EXPECT_EQ(full.DefaultValue().AsString(), "S");
}

TEST(SchemaModel, TableKeepsItsColumnsInOrder) {
    // B stands before A on purpose: sorted columns would fail the checks below.
    const TTable table = NewTable("TB_X", {NewColumn("B", DT::dtINTEGER), NewColumn("A", DT::dtDATE)});
    EXPECT_EQ(table.TableName(), "TB_X");
    // ASSERT ends the test here, because indexing a shorter list would be undefined.
    ASSERT_EQ(table.Columns().size(), 2u);
    EXPECT_EQ(table.Columns()[0].ColumnName(), "B");
    EXPECT_EQ(table.Columns()[1].ColumnType(), DT::dtDATE);
}

TEST(SchemaModel, DefaultNames) {
    EXPECT_EQ(NewPrimaryKey("TB_X", {"A", "B"}).Name(), "PKY_TB_X");
    EXPECT_EQ(NewPrimaryKey("TB_X", "A").Name(), "PKY_TB_X");
    // CreateName adds the columns to the name, whereas the factory without a name uses the table
    // alone. The two results are not interchangeable when a key is looked up by name.
    EXPECT_EQ(TPrimaryKey::CreateName("TB_X", {"A", "B"}), "PKY_TB_X_A_B");
    EXPECT_EQ(NewPrimaryKey("PK_X", "TB_X", "A").Name(), "PK_X");
    EXPECT_EQ(NewPrimaryKey("PK_X", "TB_X", {"A", "B"}).Columns(), (TNameList{"A", "B"}));
    // TNameList is spelled out to select the list overload. A key without columns is accepted at
    // this stage.
    EXPECT_TRUE(NewPrimaryKey("TB_X", TNameList{}).Columns().empty());
    EXPECT_EQ(NewIndex("", "TB_X", {"A", "B"}, false).Name(), "IDX_TB_X_A_B");
    // An empty name asks for a derived one. With no columns the separator remains, giving
    // IDX_TB_X_ with a trailing underscore.
    EXPECT_EQ(NewIndex("", "TB_X", {}, true).Name(), "IDX_TB_X_");
    EXPECT_EQ(TIndex("TB_X", {"A"}).Name(), "IDX_TB_X_A");
    EXPECT_FALSE(TIndex("TB_X", {"A"}).Unique());
    EXPECT_EQ(NewIndex("IX", "TB_X", {"A"}, true).Name(), "IX");
    // Unlike an index, a foreign key keeps its empty name; a caller wanting a derived one calls
    // CreateName, which joins parent table, parent columns and child table.
    EXPECT_EQ(NewForeignKey("", "TB_P", "ID", "TB_C", "ID_P").Name(), "");
    EXPECT_EQ(TForeignKey::CreateName("TB_P", "TB_C", {"ID", "ANO"}), "fky_TB_P_ID_ANO_TB_C");
    EXPECT_EQ(NewSequence("TB_X_PK").Name(), "TB_X_PK");
    // Names are kept verbatim: neither trimmed nor converted to upper case.
    EXPECT_EQ(NewPrimaryKey(" pk x", "tb_x", "a").Name(), " pk x");
}

TEST(SchemaModel, ForeignKeyPairsColumnsByPosition) {
    // The pairing is purely by index: ID belongs to ID_P and ANO to ANO_P, so the order of both
    // lists has to be kept.
    const TForeignKey key = NewForeignKey("FK", "TB_P", {"ID", "ANO"}, "TB_C", {"ID_P", "ANO_P"});
    EXPECT_EQ(key.ParentTable(), "TB_P");
    EXPECT_EQ(key.ParentColumns(), (TNameList{"ID", "ANO"}));
    EXPECT_EQ(key.ChildTable(), "TB_C");
    EXPECT_EQ(key.ChildColumns(), (TNameList{"ID_P", "ANO_P"}));
}

TEST(SchemaModel, NameFromColumns) {
    EXPECT_EQ(TConstraintHelper::nameFromColumns({"A"}), "A");
    EXPECT_EQ(TConstraintHelper::nameFromColumns({"A", "B", "C"}), "A_B_C");
    // The separator goes between names, so an empty list gives an empty text.
    EXPECT_EQ(TConstraintHelper::nameFromColumns(TNameList{}), "");
}

TEST(MigrationErrors, CarryTheirNamesAndAnEmptyMessageUnlessGiven) {
    const EColumnHaveNullValues column("NOME", "TB_X");
    EXPECT_EQ(column.Column(), "NOME");
    EXPECT_EQ(column.Table(), "TB_X");
    EXPECT_EQ(column.Message(), "");
    EXPECT_STREQ(column.ClassName(), "EColumnHaveNullValues");
    // A message is stored when given; leaving it out and passing an empty one have the same
    // result.
    EXPECT_EQ(EColumnNotExist("C", "T", "mensagem").Message(), "mensagem");
    EXPECT_EQ(EColumnNotExist("C", "T", "").Message(), "");
    EXPECT_EQ(EIndexExist("IX", "T").Name(), "IX");
    EXPECT_EQ(EIndexExist("IX", "T").Table(), "T");
    EXPECT_EQ(EIndexNotExist("IX").Name(), "IX");
    EXPECT_EQ(ESequenceNotExist("SEQ").Name(), "SEQ");
    EXPECT_EQ(EForeignKeyExist("FK", "TB_C").ChildTable(), "TB_C");
    EXPECT_EQ(ECheckNotExist("CK", "T").Name(), "CK");
    EXPECT_EQ(EPrimaryKeyExist("T").Table(), "T");
    EXPECT_EQ(ENoClassMigrationDetected().Message(), "");
}

TEST(MigrationErrors, FamilyTree) {
    // These relations are checked at compile time, so a broken hierarchy stops the build instead
    // of failing a test.
    static_assert(std::is_base_of_v<ESchemaMigrationException, ETableExist>);
    static_assert(std::is_base_of_v<EConstraintException, EPrimaryKeyExist>);
    static_assert(std::is_base_of_v<EConstraintException, ECheckExist>);
    static_assert(!std::is_base_of_v<EConstraintException, EIndexExist>);
    static_assert(std::is_base_of_v<Platform::Rtl::Exception, ENoClassMigrationDetected>);
    bool caughtAsSchemaError = false;
    try {
        // The inner handler would intercept the exception if it belonged to the schema family. It
        // must fall through to the outer one, where ClassName still reports the concrete class.
        try {
            throw ENoClassMigrationDetected();
        } catch (const ESchemaMigrationException&) {
            caughtAsSchemaError = true;
        }
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.ClassName(), "ENoClassMigrationDetected");
    }
    EXPECT_FALSE(caughtAsSchemaError);
}

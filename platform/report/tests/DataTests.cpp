// Row sets read from a query keep each column's kind and value, with calculated fields computed per row.
#include <gtest/gtest.h>
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Report.Data.h"
#include "Platform.Rtl.Decimal.h"

using namespace Platform::Report;

// Checks the two ways a row set gets its rows: loaded from a Firebird query, which brings its own
// fields, and appended by field name to fields declared beforehand. Both tests add a calculated
// field that doubles a decimal column, and both include a row without that value, so the
// callback's null branch runs. After the values they check the refusals, which depend on the
// fields and rows set up earlier in the same test.
TEST(ReportRowSets, AQueryBecomesTypedRowsWithItsCalculatedFields) {
    // Declared first so that it is destroyed last, after the connection and the queries that use
    // it.
    Platform::Db::Testing::TTempFirebirdDatabase database;
    auto connection = database.Connect();
    auto ddl = connection->CreateQuery();
    // One column for each kind expected below; the two blobs differ only in their subtype, which
    // decides between Blob and Text.
    ddl->ExecSQL(
        "create table t (id integer, nome varchar(40), valor numeric(15,2), dia date, quando timestamp, "
        "foto blob sub_type binary, obs blob sub_type text)");
    ddl->ExecSQL(
        "insert into t values (1, 'São João', 1234.56, '2026-03-05', '2026-03-05 14:30:00', x'FFD8', "
        "'linha 1')");
    ddl->ExecSQL("insert into t values (2, null, null, null, null, null, null)");
    auto query = connection->CreateQuery();
    // The order matters, since the checks below address the rows by index: 0 is the filled row, 1
    // the one with nulls.
    query->SetSQLText("select id, nome, valor, dia, quando, foto, obs from t order by id");
    query->Open();
    TRowSet rows("frT");
    // Added before Load brings the query's columns. The callback spells the column in both cases
    // because field names ignore case, and it returns null for a null amount instead of
    // multiplying it.
    rows.AddCalculated("DOBRO", TFieldKind::Decimal, [](const TRowRef& r) {
        return r["valor"].IsNull() ? TValue() : TValue(r["VALOR"].AsDecimal() * Platform::Rtl::TDecimal(2));
    });
    rows.Load(*query);
    // Load leaves the query closed, so its caller need not do it.
    EXPECT_FALSE(query->Active());
    ASSERT_EQ(rows.RowCount(), 2u);
    struct Case {
        const char* field;
        TFieldKind kind;
    };
    for (const Case& c : std::vector<Case>{{"ID", TFieldKind::Integer},
                                           {"NOME", TFieldKind::Text},
                                           {"VALOR", TFieldKind::Decimal},
                                           {"DIA", TFieldKind::Date},
                                           {"QUANDO", TFieldKind::DateTime},
                                           {"FOTO", TFieldKind::Blob},
                                           {"OBS", TFieldKind::Text},
                                           {"DOBRO", TFieldKind::Decimal}})
        EXPECT_EQ(rows.Field(rows.FieldIndex(c.field)).Kind, c.kind) << c.field;
    EXPECT_EQ(rows.Value(0, "nome").AsString(), "São João");
    // 1234.56 times 2, computed in decimals and so exact to the cent.
    EXPECT_EQ(rows.Value(0, "DOBRO").AsDecimal().ToString(), "2469.12");
    EXPECT_EQ(rows.Value(0, "FOTO").AsBytes(), (Platform::Rtl::TBytes{0xFF, 0xD8}));
    EXPECT_TRUE(rows.Value(1, "DOBRO").IsNull());
    EXPECT_TRUE(rows.Value(1, "DIA").IsNull());
    // FindField reports an unknown name as -1, while FieldIndex raises the error.
    EXPECT_EQ(rows.FindField("nada"), -1);
    EXPECT_THROW(rows.FieldIndex("nada"), EReportError);
    // A row by position needs its full set of values; one value for seven loaded columns is
    // refused.
    EXPECT_THROW(rows.AppendRow({TValue(1)}), EReportError);
    // The name is new, so it is the rows already loaded that forbid another field.
    EXPECT_THROW(rows.AddField("EXTRA", TFieldKind::Text), EReportError);
}

TEST(ReportRowSets, RowsByFieldNameTakeTheirFieldsKindsAndLeaveTheOthersNull) {
    TRowSet rows("cdsTitulos");
    rows.AddField("Numero", TFieldKind::Integer)
        .AddField("Valor", TFieldKind::Decimal)
        .AddField("Texto", TFieldKind::Text)
        .AddField("Dia", TFieldKind::Date)
        .AddCalculated("Dobro", TFieldKind::Decimal, [](const TRowRef& r) {
            return r["Valor"].IsNull() ? TValue()
                                       : TValue(r["Valor"].AsDecimal() * Platform::Rtl::TDecimal(2));
        });
    // The names come in another order and case than declared, and the values in other types than
    // their fields: the text "12.50" becomes a decimal, "7" an integer, "05/03/2024" a date read
    // day first, and the decimal 1.5 a text.
    rows.AppendNamedRow({{"valor", TValue("12.50")},
                         {"NUMERO", TValue("7")},
                         {"Dia", TValue("05/03/2024")},
                         {"Texto", TValue(Platform::Rtl::TDecimal::Parse("1.5"))}});
    rows.AppendNamedRow({{"Texto", TValue("só o texto")}});
    ASSERT_EQ(rows.RowCount(), 2u);
    // Compares the stored type as well, since a text "7" could also read as the number 7.
    EXPECT_EQ(rows.Value(0, "Numero").Type(), TValue(std::int64_t(7)).Type());
    EXPECT_EQ(rows.Value(0, "Numero").AsInteger(), 7);
    EXPECT_EQ(rows.Value(0, "Dobro").AsDecimal().ToString(), "25.00");
    EXPECT_EQ(rows.Value(0, "Texto").AsString(), "1.5");
    EXPECT_EQ(rows.Value(0, "Dia").AsDateTime(), Platform::Rtl::EncodeDate(2024, 3, 5));
    for (const char* field : {"Numero", "Valor", "Dia", "Dobro"})
        EXPECT_TRUE(rows.Value(1, field).IsNull()) << field;
    // An unknown or calculated field appends nothing; Clear keeps the fields.
    EXPECT_THROW(rows.AppendNamedRow({{"Texto", TValue("x")}, {"Nada", TValue(1)}}), EReportError);
    EXPECT_THROW(rows.AppendNamedRow({{"Dobro", TValue(1)}}), EReportError);
    EXPECT_EQ(rows.RowCount(), 2u);
    rows.Clear();
    EXPECT_TRUE(rows.IsEmpty());
    rows.AppendNamedRow({{"Numero", TValue(1)}});
    EXPECT_EQ(rows.RowCount(), 1u);
}

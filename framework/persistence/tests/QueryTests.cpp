// The query object and the procedure-call builder on a real embedded database.
#include <gtest/gtest.h>
#include "Platform.Db.Identifiers.h"
#include "Platform.Db.Testing.h"
#include "Vantrel.Persistence.SqlBuilder.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Core.PersistenceExceptions.h"

using namespace Vantrel::Persistence;
using Platform::Db::Testing::TTempFirebirdDatabase;
using Platform::Rtl::TValue;

// Values are written into the text in order, separated by a comma and a space. An empty list still
// gives the parentheses, and a 64-bit integer is written just like a smaller one.
TEST(SQLBuilder, ExecuteProcedureTextListsNumericValues) {
    struct Case {
        std::vector<TValue> values;
        std::string text;
    };
    for (const auto& c :
         std::vector<Case>{{{315}, "EXECUTE PROCEDURE IPTU_LOTE_PROCESSA(315)"},
                           {{}, "EXECUTE PROCEDURE IPTU_LOTE_PROCESSA()"},
                           {{1, std::int64_t{20}}, "EXECUTE PROCEDURE IPTU_LOTE_PROCESSA(1, 20)"}})
        EXPECT_EQ(TSQLBuilder::getSqlExecuteProcedure("IPTU_LOTE_PROCESSA", c.values), c.text);
}

// A text value is refused outright instead of being quoted, since the call text holds its values
// directly: this one would close the parenthesis and add a DELETE. The procedure name must be a
// plain identifier, so empty and quoted names fail too.
TEST(SQLBuilder, ExecuteProcedureRefusesTextValuesAndNamesThatAreNotPlain) {
    EXPECT_THROW(TSQLBuilder::getSqlExecuteProcedure("P", {TValue("1); DELETE FROM X; --")}),
                 Platform::Rtl::EArgumentException);
    for (const char* name : {"P(1); DELETE FROM X; --", "P Q", "", "\"P\""})
        EXPECT_THROW(TSQLBuilder::getSqlExecuteProcedure(name, {TValue(1)}), Platform::Db::EInvalidIdentifier)
            << name;
}

TEST(FireDacQuery, NilConnectionIsRefused) {
    try {
        // The missing connection is refused when the query is created, not when the first
        // statement runs.
        TFireDacQuery::New(nullptr);
        FAIL() << "no exception";
    } catch (const Vantrel::Core::EDBConnectionIsNull& e) {
        EXPECT_STREQ(e.what(), "IDBConnection is null");
    }
}

// One query object goes through every step and each step needs the ones before: the table, then
// the procedure that fills it, then the rows that are read back.
TEST(FireDacQuery, RunsStatementsAndProceduresOnTheConnection) {
    TTempFirebirdDatabase db;
    auto connection = db.Connect();
    auto query = TFireDacQuery::New(connection);
    EXPECT_FALSE(query->GetRecordCountModeTotal());
    query->SetRecordCountModeTotal(true);
    EXPECT_TRUE(query->GetRecordCountModeTotal());

    query->ExecSQL("CREATE TABLE T (ID INTEGER NOT NULL, NOME VARCHAR(20))");
    query->ExecSQL(
        "CREATE PROCEDURE P_INS (A INTEGER) AS BEGIN INSERT INTO T (ID, NOME) VALUES (:A, 'p'); END");
    // The procedure inserts row 7, which the SELECT below expects to find first.
    query->ExecuteProcedure("P_INS", {7});

    query->SetSQL({"INSERT INTO T (ID, NOME)", "VALUES (:ID, :NOME)"});
    // The two lines form one statement, and its parameters are known as soon as the text is set.
    // They are numbered from 0 in order of appearance: ID is 0 and NOME is 1.
    ASSERT_EQ(query->GetParamCount(), 2);
    EXPECT_EQ(query->getParamName(1), "NOME");
    query->setParamValue("ID", 8);
    // Parameters can be set by name or by index, and index 1 is NOME. The accented text also
    // checks that such characters survive the trip to the server and back.
    query->setParamValue(1, std::string("Avaliação"));
    query->ExecSQL();

    query->SetSQL({"SELECT ID, NOME FROM T ORDER BY ID"});
    query->Open();
    EXPECT_TRUE(query->GetActive());
    EXPECT_EQ(query->GetRecordCount(), 2);
    // Opening leaves the data set on its first row, and ORDER BY makes that row 7. One Next then
    // reaches row 8.
    EXPECT_EQ(query->GetFields().FieldByName("ID").AsInteger(), 7);
    query->getDataset().Next();
    EXPECT_EQ(query->GetFields().FieldByName("NOME").AsString(), "Avaliação");

    // Running a statement of its own closes the open result set and leaves only that line.
    query->ExecSQL("DELETE FROM T WHERE ID = 7");
    EXPECT_FALSE(query->GetActive());
    EXPECT_EQ(query->GetSQL(), std::vector<std::string>{"DELETE FROM T WHERE ID = 7"});
}

// The version table: its creation, its reads and writes and the checks in front of them, on both dialects.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Migration.Configure.h"
#include "Migration.Engine.h"
#include "Migration.Exception.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "Migration.PostgreSqlGenerator.h"
#include "Platform.Db.Query.h"
#include "DialectDatabase.h"
#include "Platform.Db.Testing.h"

using namespace Vantrel::Migration;
using namespace Vantrel::Migration::Testing;

namespace {

// Exercises the version table on a real database for each dialect given at the end of the file.
// The base fixture supplies the connection, the generator, the executor and the configuration;
// Exec prepares tables by plain SQL and Rows returns their content as text. The tests then go
// through the engine or the executor and compare both what was read and what was stored.
class VersionTable : public TDialectDatabaseTest {
protected:
    void Exec(const std::string& sql) { FConnection->CreateQuery()->ExecSQL(sql); }
    // Flattens the table into one text: rows (3,0) and (9,1) become "(3,0)(9,1)", a null field
    // reads "null" and an empty table gives an empty text. Fields follow the order in which the
    // columns were created, and rows come without a defined order.
    std::string Rows() {
        auto query = FConnection->CreateQuery();
        query->SetSQLText("SELECT * FROM VERSION");
        query->Open();
        std::string rows;
        for (; !query->Eof(); query->Next()) {
            rows += "(";
            for (int i = 0; i < query->FieldCount(); ++i)
                rows +=
                    (i ? "," : "") + (query->Fields()[i].IsNull() ? "null" : query->Fields()[i].AsString());
            rows += ")";
        }
        return rows;
    }
};

} // namespace

TEST_P(VersionTable, FirstEngineCreatesItWithOneRowAtVersionZero) {
    // Asked before the table exists, the generator answers -1 and false, whereas the executor
    // throws for a missing table.
    EXPECT_EQ(FGenerator->getCurrentVersion(), -1);
    EXPECT_FALSE(FGenerator->getIsUpdating());
    // Constructing the engine is what creates the table and its single row.
    TEngine engine(FExecute.get());
    EXPECT_EQ(Rows(), "(0,0)");
    EXPECT_EQ(engine.getCurrentVersion(), 0);
    EXPECT_FALSE(engine.isUpdating());
    EXPECT_FALSE(FExecute->ColumnNullable("CURRENT_VERSION", "VERSION"));
    EXPECT_FALSE(FExecute->ColumnNullable("IS_UPDATING", "VERSION"));
    // A second engine must find the table and leave it alone, without another row.
    TEngine second(FExecute.get());
    EXPECT_EQ(Rows(), "(0,0)");
    FExecute->updateCurrentVersion(58);
    FExecute->updateIsUpdating(true);
    EXPECT_EQ(FExecute->getCurrentVersion(), 58);
    EXPECT_TRUE(FExecute->getIsUpdating());
}

TEST_P(VersionTable, AnEmptyTableIsLeftAloneAndReadsAsNoVersion) {
    // The columns allow nulls, which the insert of the flag alone relies on: it leaves the version
    // null.
    Exec("CREATE TABLE VERSION (CURRENT_VERSION INTEGER, IS_UPDATING INTEGER)");
    TEngine engine(FExecute.get());
    // The engine puts a row in a table it creates itself, not in one it finds empty, so the
    // version then reads -1.
    EXPECT_EQ(Rows(), "");
    EXPECT_EQ(engine.getCurrentVersion(), -1);
    EXPECT_FALSE(engine.isUpdating());
    // The flag goes in alone; the version then updates that same row.
    FExecute->updateIsUpdating(true);
    EXPECT_EQ(Rows(), "(null,1)");
    FExecute->updateCurrentVersion(7);
    EXPECT_EQ(Rows(), "(7,1)");
}

TEST_P(VersionTable, WritesReachEveryRowAndReadsTakeTheFirst) {
    Exec("CREATE TABLE VERSION (CURRENT_VERSION INTEGER, IS_UPDATING INTEGER)");
    // The two rows are identical, so the comparison does not depend on the order in which the
    // database returns them.
    Exec("INSERT INTO VERSION VALUES (3, 0)");
    Exec("INSERT INTO VERSION VALUES (3, 0)");
    FExecute->updateCurrentVersion(9);
    FExecute->updateIsUpdating(true);
    EXPECT_EQ(Rows(), "(9,1)(9,1)");
}

TEST_P(VersionTable, MissingTableOrColumnIsReportedInPortuguese) {
    try {
        FExecute->getCurrentVersion();
        // FAIL also leaves the test, so reaching this line cannot be mistaken for a pass.
        FAIL();
    } catch (const ETableNotExist& e) {
        EXPECT_EQ(e.Table(), "VERSION");
        EXPECT_EQ(
            e.Message(),
            "Não foi possível obter a versão atual do banco de dados, pois a tabela \"VERSION\" não existe.");
    }
    // Writing checks for the table as well, instead of creating it.
    EXPECT_THROW(FExecute->updateCurrentVersion(1), ETableNotExist);
    Exec("CREATE TABLE VERSION (IS_UPDATING INTEGER)");
    try {
        FExecute->getCurrentVersion();
        FAIL();
    } catch (const EColumnNotExist& e) {
        EXPECT_EQ(e.Column(), "CURRENT_VERSION");
        EXPECT_EQ(e.Message(),
                  "Não foi possível obter a versão atual do banco de dados, pois o campo \"CURRENT_VERSION\" "
                  "não existe na tabela \"VERSION\".");
    }
    // Each read needs just its own column: the flag column exists and has no row, which reads as
    // not updating.
    EXPECT_FALSE(FExecute->getIsUpdating());
    try {
        FExecute->updateCurrentVersion(1);
        FAIL();
    } catch (const EColumnNotExist& e) {
        // A write throws the same exception type as the read but without a message, so callers
        // cannot count on a text.
        EXPECT_EQ(e.Message(), "");
    }
    Exec("DROP TABLE VERSION");
    Exec("CREATE TABLE VERSION (CURRENT_VERSION INTEGER)");
    try {
        FExecute->getIsUpdating();
        FAIL();
    } catch (const EColumnNotExist& e) {
        EXPECT_EQ(
            e.Message(),
            "Não foi possível obter o status de migração do banco de dados, pois o campo \"IS_UPDATING\" "
            "não existe na tabela \"VERSION\".");
    }
}

TEST_P(VersionTable, FlagIsReadByTheTypeOfItsColumn) {
    struct Case {
        std::string Type, Value;
        bool Updating;
    };
    // The fixed-length text rows expect opposite results on the two dialects.
    const bool firebird = GetParam() == TDialect::Firebird;
    // Whole numbers count as true when they equal 1, so 2 is false. Text counts by word, so '1' is
    // false, and a NUMERIC 1 is not recognised at all.
    for (const auto& c : std::vector<Case>{{"VARCHAR(5)", "'sim'", true},
                                           {"VARCHAR(5)", "'Y'", true},
                                           {"VARCHAR(5)", "'yes'", true},
                                           {"VARCHAR(5)", "'1'", false},
                                           {"VARCHAR(5)", "'nao'", false},
                                           // Fixed-length text counts only when it is wide: the Firebird
                                           // connection speaks WIN1252, the PostgreSQL one UTF-8.
                                           {"CHAR(1)", "'S'", !firebird},
                                           {"CHAR(3)", "'sim'", !firebird},
                                           {"INTEGER", "2", false},
                                           {"INTEGER", "1", true},
                                           {"SMALLINT", "1", true},
                                           {"BIGINT", "1", true},
                                           {"INTEGER", "0", false},
                                           {"NUMERIC(5,2)", "1", false}}) {
        // One table for every case: reading the flag leaves nothing that keeps the table from being dropped.
        FConfigure.setVersionInformation("VERSAO_FLAG", "ATUAL", "FLAG");
        // Uses the table and column names just configured, so the reads below also prove that the
        // names are not fixed.
        Exec("CREATE TABLE VERSAO_FLAG (ATUAL INTEGER, FLAG " + c.Type + ")");
        Exec("INSERT INTO VERSAO_FLAG VALUES (1, " + c.Value + ")");
        EXPECT_EQ(FExecute->getIsUpdating(), c.Updating) << c.Type << " " << c.Value;
        EXPECT_EQ(FExecute->getCurrentVersion(), 1);
        // The next case creates the same table again, so this drop has to succeed right after the
        // reads.
        Exec("DROP TABLE VERSAO_FLAG");
    }
}

TEST_P(VersionTable, ReadingTheVersionLeavesTheTableFreeToDrop) {
    TEngine engine(FExecute.get());
    EXPECT_EQ(FExecute->getCurrentVersion(), 0);
    EXPECT_FALSE(FExecute->getIsUpdating());
    // A result set or transaction left open by the reads could block this drop, which is why both
    // reads come first.
    EXPECT_NO_THROW(Exec("DROP TABLE VERSION"));
    EXPECT_FALSE(FConnection->InTransaction());
}

// Runs each test above once per dialect; DialectName labels the instances in the output.
INSTANTIATE_TEST_SUITE_P(Dialects, VersionTable, ::testing::Values(TDialect::Firebird, TDialect::PostgreSQL),
                         DialectName);

// Catalogue questions and checked schema changes of the executor, on the embedded Firebird engine and
// PostgreSQL.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Migration.Configure.h"
#include "Migration.Exception.h"
#include "Migration.Execute.h"
#include "Migration.Firebird3Generator.h"
#include "Migration.GeneratorFactory.h"
#include "Migration.PostgreSqlGenerator.h"
#include "Migration.Validator.h"
#include "Platform.Db.Identifiers.h"
#include "Platform.Db.Query.h"
#include "DialectDatabase.h"
#include "Platform.Db.Testing.h"

using namespace Vantrel::Migration;
using namespace Vantrel::Migration::Testing;
using DT = TDefine::DataTypes;

namespace {

// Asks the catalogue questions and makes the checked schema changes on real databases, once for
// each dialect named in the suite's instantiation. The fixture adds two small tables to the
// connection, generator and executor of its base; the tests then change the schema through the
// executor and ask it again, so that answers, checks and database must agree. Refusals are read
// through a helper that hands back the exception, whose table, column or name is compared. The
// tests outside the fixture build their own databases and configuration, as they concern a single
// dialect or the generator factory.
class Catalogue : public TDialectDatabaseTest {
protected:
    // The base runs first because it makes FExecute. TB_P gets a primary key and TB_C gets none,
    // nor a foreign key to TB_P, and the tests below count on that difference. Both tables start
    // empty.
    void SetUp() override {
        TDialectDatabaseTest::SetUp();
        FExecute->CreateTable(
            NewTable("TB_P", {NewColumn("ID", DT::dtINTEGER, false), NewColumn("NOME", DT::dtVARCHAR, 60)}));
        // No key name is given here; the key is later found as PKY_TB_P, a name made from the
        // table's.
        FExecute->AddPrimaryKey(NewPrimaryKey("TB_P", "ID"));
        FExecute->CreateTable(
            NewTable("TB_C", {NewColumn("ID", DT::dtINTEGER, false), NewColumn("ID_P", DT::dtINTEGER),
                              NewColumn("CODIGO", DT::dtVARCHAR, 10)}));
    }

    // Reads the first field of the first row, past the executor and its checks. There is no test
    // for an empty result, so the statement must give a row, as COUNT(*) does even on an empty
    // table.
    int Count(const std::string& sql) {
        auto query = FConnection->CreateQuery();
        query->SetSQLText(sql);
        query->Open();
        return query->Fields()[0].AsInteger();
    }
};

// E is named by the caller and F is deduced. The exception comes back as a copy, so its details
// can still be read after the handler has ended. An exception that is not an E passes through and
// fails the test by itself.
template <class E, class F> E Raised(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e;
    }
    // Thrown outside the try block, so it cannot be taken for the awaited exception even if E were
    // a base of std::runtime_error.
    throw std::runtime_error("expected exception not raised");
}

} // namespace

TEST_P(Catalogue, TablesColumnsAndSequences) {
    EXPECT_TRUE(FExecute->TableExists("TB_P"));
    EXPECT_FALSE(FExecute->TableExists("TB_NADA"));
    EXPECT_TRUE(FExecute->ColumnExists("NOME", "TB_P"));
    EXPECT_FALSE(FExecute->ColumnExists("NOME", "TB_C"));
    EXPECT_FALSE(FExecute->SequenceExists("TB_P_PK"));
    FExecute->CreateSequence(NewSequence("TB_P_PK"));
    EXPECT_TRUE(FExecute->SequenceExists("TB_P_PK"));
    // A sequence from which nothing was drawn reads as 0 on both dialects.
    EXPECT_EQ(FExecute->GetSequenceValue(NewSequence("TB_P_PK")), 0);
    // The refusal has the migration's own type, unlike the plain Exception expected where the
    // database itself refuses a statement.
    EXPECT_THROW(FExecute->CreateSequence(NewSequence("TB_P_PK")), ESequenceExist);
    FExecute->DropSequence(NewSequence("TB_P_PK"));
    EXPECT_FALSE(FExecute->SequenceExists("TB_P_PK"));
    // Reading a dropped sequence is refused too, and the exception carries the name that was asked
    // for.
    EXPECT_EQ(Raised<ESequenceNotExist>([&] { FExecute->GetSequenceValue(NewSequence("TB_P_PK")); }).Name(),
              "TB_P_PK");
    // Tables and views are both relations to the database, so the two questions must keep them
    // apart in both directions.
    FExecute->ExecuteScript("CREATE VIEW VW_P AS SELECT ID FROM TB_P");
    EXPECT_TRUE(FExecute->ViewExists("VW_P"));
    EXPECT_FALSE(FExecute->TableExists("VW_P"));
    EXPECT_FALSE(FExecute->ViewExists("TB_P"));
}

TEST_P(Catalogue, IndexExistsCountsOnlyPlainIndexes) {
    // Three objects that an index stands behind: a plain index, a unique one and a foreign key. Of
    // these three names the question below finds just the first.
    FExecute->AddIndex(NewIndex("IDX_C_CODIGO", "TB_C", {"CODIGO"}, false));
    FExecute->AddIndex(NewIndex("UK_C_ID", "TB_C", {"ID"}, true));
    FExecute->AddForeignKey(NewForeignKey("FK_C_P", "TB_P", "ID", "TB_C", "ID_P"));
    EXPECT_TRUE(FExecute->IndexExists("IDX_C_CODIGO", "TB_C"));
    EXPECT_TRUE(FExecute->Exists(NewIndex("IDX_C_CODIGO", "TB_C", {"CODIGO"}, false)));
    // The table is part of the question: the right index name with the wrong table is answered
    // with false.
    EXPECT_FALSE(FExecute->IndexExists("IDX_C_CODIGO", "TB_P"));
    EXPECT_FALSE(FExecute->IndexExists("UK_C_ID", "TB_C"));
    // On PostgreSQL the index added for the key bears another name, IX_FK_C_P; on Firebird the
    // index has the key's name but belongs to the constraint, so it does not count as plain.
    EXPECT_FALSE(FExecute->IndexExists("FK_C_P", "TB_C"));
    // The unique constraint is not seen, so the check lets the statement through and the database refuses it.
    EXPECT_THROW(FExecute->AddIndex(NewIndex("UK_C_ID", "TB_C", {"ID"}, true)), Platform::Rtl::Exception);
    // For a plain index the check does see the first one, so the refusal comes as EIndexExist with
    // the table filled in.
    EXPECT_EQ(Raised<EIndexExist>([&] {
                  FExecute->AddIndex(NewIndex("IDX_C_CODIGO", "TB_C", {"CODIGO"}, false));
              }).Table(),
              "TB_C");
    FExecute->DropIndex("IDX_C_CODIGO", "TB_C", false);
    EXPECT_FALSE(FExecute->IndexExists("IDX_C_CODIGO", "TB_C"));
    // The drop asks the same question as IndexExists, so a unique constraint is answered with
    // EIndexNotExist although UK_C_ID is still in the database.
    EXPECT_EQ(Raised<EIndexNotExist>([&] { FExecute->DropIndex("UK_C_ID", "TB_C", true); }).Name(),
              "UK_C_ID");
}

TEST_P(Catalogue, PrimaryAndForeignKeys) {
    EXPECT_TRUE(FExecute->PrimaryKeyExists("TB_P"));
    // An empty name asks for whatever key the table has, as does the form with the table alone; a
    // name that is given has to match, as PK_OUTRO shows.
    EXPECT_TRUE(FExecute->PrimaryKeyExists("", "TB_P"));
    EXPECT_TRUE(FExecute->PrimaryKeyExists("PKY_TB_P", "TB_P"));
    EXPECT_FALSE(FExecute->PrimaryKeyExists("PK_OUTRO", "TB_P"));
    EXPECT_FALSE(FExecute->PrimaryKeyExists("TB_C"));
    // The check goes by table: PK_OUTRO is a new name on another column, yet TB_P already has a
    // key.
    EXPECT_EQ(Raised<EPrimaryKeyExist>([&] {
                  FExecute->AddPrimaryKey(NewPrimaryKey("PK_OUTRO", "TB_P", "NOME"));
              }).Table(),
              "TB_P");
    // ID exists and NADA does not, so the exception must name the second column of the key; the
    // check goes through the list and does not stop at its first entry.
    EXPECT_EQ(Raised<EColumnNotExist>([&] {
                  FExecute->AddPrimaryKey(NewPrimaryKey("TB_C", {"ID", "NADA"}));
              }).Column(),
              "NADA");

    // One description serves for asking, adding and dropping. It names the parent table and column
    // first, then the child's.
    const TForeignKey key = NewForeignKey("FK_C_P", "TB_P", "ID", "TB_C", "ID_P");
    EXPECT_FALSE(FExecute->Exists(key));
    FExecute->AddForeignKey(key);
    EXPECT_TRUE(FExecute->ForeignKeyExists("FK_C_P", "TB_C"));
    // PostgreSQL makes no index with a foreign key, so the generator adds one (Firebird's is the key's own).
    if (GetParam() == Vantrel::Migration::Testing::TDialect::PostgreSQL) {
        EXPECT_TRUE(FExecute->IndexExists("IX_FK_C_P", "TB_C"));
    }
    // A foreign key belongs to its child table; asked of the parent TB_P, the same name is not
    // found.
    EXPECT_FALSE(FExecute->ForeignKeyExists("FK_C_P", "TB_P"));
    EXPECT_EQ(Raised<EForeignKeyExist>([&] { FExecute->AddForeignKey(key); }).ChildTable(), "TB_C");
    FExecute->DropForeignKey("FK_C_P", "TB_C");
    EXPECT_FALSE(FExecute->Exists(key));
    // On PostgreSQL the added index has to go with the key, or adding the key again would meet a
    // leftover IX_FK_C_P. On Firebird there was no index of that name to begin with.
    EXPECT_FALSE(FExecute->IndexExists("IX_FK_C_P", "TB_C"));
    EXPECT_THROW(FExecute->DropForeignKey(key), EForeignKeyNotExist);

    // Any key of the table passes the check; only the statement carries the name.
    FExecute->DropPrimaryKey(NewPrimaryKey("TB_P", "ID"));
    EXPECT_FALSE(FExecute->PrimaryKeyExists("TB_P"));
    // With no key left on the table, even the right name is refused, and the exception tells the
    // table.
    EXPECT_EQ(Raised<EPrimaryKeyNotExist>([&] { FExecute->DropPrimaryKey("PKY_TB_P", "TB_P"); }).Table(),
              "TB_P");
}

TEST_P(Catalogue, ColumnFactsAndNullability) {
    // Two rows with different IDs and no CODIGO: enough to make CODIGO both null and duplicate
    // while ID is neither. The ID_P values need no rows in TB_P, since the foreign key is not made
    // here.
    FExecute->ExecuteScript("INSERT INTO TB_C (ID, ID_P, CODIGO) VALUES (1, 1, NULL);"
                            "INSERT INTO TB_C (ID, ID_P, CODIGO) VALUES (2, 2, NULL)");
    EXPECT_TRUE(FExecute->ColumnNullable("CODIGO", "TB_C"));
    EXPECT_FALSE(FExecute->ColumnNullable("ID", "TB_C"));
    // A missing column, or a missing table, is answered as nullable and does not raise. Code that
    // needs the column to exist has to ask that separately.
    EXPECT_TRUE(FExecute->ColumnNullable("NADA", "TB_C"));
    EXPECT_TRUE(FExecute->ColumnNullable("ID", "TB_NADA"));
    EXPECT_TRUE(FExecute->ColumnHaveNullValue("CODIGO", "TB_C"));
    EXPECT_FALSE(FExecute->ColumnHaveNullValue("ID", "TB_C"));
    // The two NULLs count as duplicates of each other, though SQL does not hold NULL equal to NULL
    // in a comparison.
    EXPECT_TRUE(FExecute->ColumnHaveDuplicateValue("CODIGO", "TB_C"));
    EXPECT_FALSE(FExecute->ColumnHaveDuplicateValue("ID", "TB_C"));

    // The validator turns the same questions into exceptions: it returns quietly when the
    // condition holds and raises the matching type when it does not.
    TValidator validator(FGenerator);
    EXPECT_EQ(Raised<EColumnHaveDuplicateValues>([&] {
                  validator.ColumnNotHaveDuplicateValue("CODIGO", "TB_C");
              }).Column(),
              "CODIGO");
    EXPECT_NO_THROW(validator.ColumnNotHaveDuplicateValue("ID", "TB_C"));
    // A text passed by the caller comes back unchanged as the exception's message.
    EXPECT_EQ(Raised<EColumnAlreadyNullable>([&] {
                  validator.ColumnNotNullable("CODIGO", "TB_C", "texto");
              }).Message(),
              "texto");
    // Passes for a column that does not exist, because the question beneath reports NADA as
    // nullable.
    EXPECT_NO_THROW(validator.ColumnNullable("NADA", "TB_C"));
    EXPECT_EQ(
        Raised<EPrimaryKeyNotExist>([&] { validator.PrimaryKeyExists("PK_OUTRO", "TB_P", ""); }).Table(),
        "TB_P");
    // Without a key name any primary key of TB_P is enough, whereas the call above asked for one
    // by name.
    EXPECT_NO_THROW(validator.PrimaryKeyExists("TB_P"));

    // False asks for NOT NULL. It is refused while NULLs remain, and the next question shows that
    // the column was left as it was.
    EXPECT_EQ(
        Raised<EColumnHaveNullValues>([&] { FExecute->SetNullableColumn("CODIGO", "TB_C", false); }).Column(),
        "CODIGO");
    EXPECT_TRUE(FExecute->ColumnNullable("CODIGO", "TB_C"));
    // ID is NOT NULL already, so a change that would alter nothing is refused as well.
    EXPECT_EQ(Raised<EColumnNotIsNullable>([&] { FExecute->SetNullableColumn("ID", "TB_C", false); }).Table(),
              "TB_C");
    // Gives the rows X1 and X2. With no NULL left, the call refused above now goes through, and
    // the way back to nullable needs no look at the data.
    FExecute->ExecuteScript("UPDATE TB_C SET CODIGO = 'X' || ID");
    FExecute->SetNullableColumn("CODIGO", "TB_C", false);
    EXPECT_FALSE(FExecute->ColumnNullable("CODIGO", "TB_C"));
    FExecute->SetNullableColumn("CODIGO", "TB_C", true);
    EXPECT_TRUE(FExecute->ColumnNullable("CODIGO", "TB_C"));
}

// Every question lets go of what it read: a statement or cursor left on the table would keep Firebird from
// dropping or recreating it ("object TABLE ... is in use").
TEST_P(Catalogue, QuestionsLeaveNoTableInUse) {
    // RECREATE TABLE drops and creates in one statement on Firebird. PostgreSQL has no such
    // statement, so there the table is dropped separately before the script runs.
    const std::string recreate = GetParam() == TDialect::Firebird ? "RECREATE TABLE TB_C (ID INTEGER)"
                                                                  : "CREATE TABLE TB_C (ID INTEGER)";
    FExecute->ExecuteScript("INSERT INTO TB_C (ID, ID_P, CODIGO) VALUES (1, 1, NULL)");
    // Adds the IDs 2 to 61, all with 'A', beside row 1 with its NULL, so that both questions below
    // have something to find.
    for (int i = 0; i < 60; ++i)
        FExecute->ExecuteScript("INSERT INTO TB_C (ID, ID_P, CODIGO) VALUES (" + std::to_string(i + 2) +
                                ", 1, 'A')");
    EXPECT_TRUE(FExecute->ColumnHaveDuplicateValue("CODIGO", "TB_C"));
    EXPECT_TRUE(FExecute->ColumnHaveNullValue("CODIGO", "TB_C"));
    if (GetParam() == TDialect::PostgreSQL)
        FExecute->DropTable("TB_C");
    EXPECT_NO_THROW(FExecute->ExecuteScript(recreate));
    // Neither the questions nor the scripts may leave a transaction open on the shared connection.
    EXPECT_FALSE(FConnection->InTransaction());

    // The new TB_C has no rows, hence no duplicates. The drop that follows shows that this
    // question, too, has let go of the table.
    EXPECT_FALSE(FExecute->ColumnHaveDuplicateValue("ID", "TB_C"));
    EXPECT_NO_THROW(FExecute->DropTable("TB_C"));
}

TEST_P(Catalogue, NamesThatAreNotPlainIdentifiersAreRefused) {
    // Five ways to fail: a second statement, a blank, a leading digit, a double quote and an empty
    // name. The names are tried in turn as table, column, index column and sequence.
    for (const std::string& bad : {std::string("TB_C; DROP TABLE TB_P"), std::string("TB C"),
                                   std::string("1TB"), std::string("TB\"C"), std::string()}) {
        // The name is refused while the statement's text is being built, so nothing reaches the
        // database. The streamed name tells which case failed.
        EXPECT_THROW(FGenerator->DropTableStatement(bad), Platform::Db::EInvalidIdentifier) << bad;
        EXPECT_THROW(FGenerator->ColumnHaveNullValue("ID", bad), Platform::Db::EInvalidIdentifier) << bad;
        EXPECT_THROW(FGenerator->ColumnHaveDuplicateValue(bad, "TB_C"), Platform::Db::EInvalidIdentifier)
            << bad;
        EXPECT_THROW(FGenerator->AddColumnStatement(NewColumn(bad, DT::dtINTEGER), "TB_C"),
                     Platform::Db::EInvalidIdentifier)
            << bad;
        EXPECT_THROW(FGenerator->AddIndexStatement(NewIndex("IX_C", "TB_C", {bad}, false)),
                     Platform::Db::EInvalidIdentifier)
            << bad;
        EXPECT_THROW(FGenerator->RenameColumnStatement(bad, "CODIGO", "TB_C"),
                     Platform::Db::EInvalidIdentifier)
            << bad;
        EXPECT_THROW(FGenerator->SetNullableColumnStatement(bad, "TB_C", true),
                     Platform::Db::EInvalidIdentifier)
            << bad;
        EXPECT_THROW(FGenerator->GetSequenceValueStatement(NewSequence(bad)),
                     Platform::Db::EInvalidIdentifier)
            << bad;
    }
    // Digits, the underscore and the dollar sign are accepted after the first letter, and the name
    // goes into the statement unquoted and unchanged.
    EXPECT_EQ(FGenerator->DropTableStatement("TB_$1"), "DROP TABLE TB_$1");
    // Also shows that TB_P is still there: the count would raise if the table had been dropped.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TB_P"), 0);
}

TEST_P(Catalogue, ColumnChangesAreChecked) {
    // The name alone decides; that the new table has other columns makes no difference.
    EXPECT_EQ(Raised<ETableExist>([&] {
                  FExecute->CreateTable(NewTable("TB_P", {NewColumn("A", DT::dtINTEGER)}));
              }).Table(),
              "TB_P");
    // No text was passed to the executor, so the message stays empty and the facts are in the
    // exception's fields.
    EXPECT_EQ(Raised<EColumnExist>([&] {
                  FExecute->AddColumn(NewColumn("NOME", DT::dtVARCHAR, 10), "TB_P");
              }).Message(),
              "");
    // The table is checked ahead of the column, so a missing table is reported as such.
    EXPECT_THROW(FExecute->AddColumn(NewColumn("NOME", DT::dtVARCHAR, 10), "TB_NADA"), ETableNotExist);
    FExecute->AddColumn(NewColumn("VALOR", DT::dtNUMERIC, 15, 2), "TB_P");
    EXPECT_TRUE(FExecute->ColumnExists("VALOR", "TB_P"));
    // The new name comes first and the old one second: VALOR becomes VALOR2. Swapped, the call
    // would look for a column VALOR2 that does not exist yet.
    FExecute->RenameColumn("VALOR2", "VALOR", "TB_P");
    EXPECT_FALSE(FExecute->ColumnExists("VALOR", "TB_P"));
    EXPECT_TRUE(FExecute->ColumnExists("VALOR2", "TB_P"));
    EXPECT_THROW(FExecute->RenameColumn("X", "VALOR", "TB_P"), EColumnNotExist);
    FExecute->DropColumn("VALOR2", "TB_P");
    EXPECT_FALSE(FExecute->ColumnExists("VALOR2", "TB_P"));
    EXPECT_THROW(FExecute->DropColumn("VALOR2", "TB_P"), EColumnNotExist);
    FExecute->DropTable("TB_C");
    EXPECT_FALSE(FExecute->TableExists("TB_C"));
    EXPECT_THROW(FExecute->DropTable("TB_C"), ETableNotExist);
}

TEST_P(Catalogue, ScriptRunsEveryCommandAndReportsTheLastFailure) {
    try {
        // The first and third commands fail on missing tables and the one between them is good,
        // which tells apart stopping at the first failure, undoing everything and going on.
        FExecute->ExecuteScript("INSERT INTO TB_NADA VALUES (1);"
                                "INSERT INTO TB_P (ID, NOME) VALUES (1, 'A');"
                                "INSERT INTO TB_OUTRA VALUES (1)");
        FAIL() << "no exception";
    } catch (const Platform::Rtl::Exception& e) {
        // ClassName gives the class of the object itself, so this asks for the plain base
        // exception and not one derived from it.
        EXPECT_STREQ(e.ClassName(), "Exception");
        // PostgreSQL folds unquoted names to lower case and its message shows the folded form;
        // Firebird folds them to upper case. The third command's table is expected, not the
        // first's.
        EXPECT_NE(e.Message().find(GetParam() == TDialect::Firebird ? "TB_OUTRA" : "tb_outra"),
                  std::string::npos)
            << e.Message();
    }
    // The good insert stays, although a command failed before it and another after it.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TB_P"), 1);
}

// Without this line the TEST_P bodies above would not run. DialectName puts the dialect into each
// test's name.
INSTANTIATE_TEST_SUITE_P(Dialects, Catalogue, ::testing::Values(TDialect::Firebird, TDialect::PostgreSQL),
                         DialectName);

TEST(FirebirdCatalogue, ColumnPositionsAndCheckConstraints) {
    Platform::Db::Testing::TTempFirebirdDatabase database;
    auto connection = database.Connect();
    TConfigure configure(TDefine::Databases::dbFirebird_2_5);
    auto generator = TGeneratorFactory::GetGenerator(configure, connection);
    // The driver says 2.5, yet the generator is the one for Firebird 3: with a connection at hand,
    // the engine's own version decides.
    ASSERT_NE(dynamic_cast<TFirebird3Generator*>(generator.get()), nullptr);
    TExecute execute(connection, generator);
    execute.CreateTable(NewTable("TB_X", {NewColumn("A", DT::dtINTEGER), NewColumn("B", DT::dtINTEGER)}));
    // Builds the text without running it. TB_X has the two columns A and B, so a column at the end
    // gets position 2 + 1 = 3.
    EXPECT_EQ(generator->AddColumnStatement(NewColumn("C", DT::dtINTEGER), "TB_X"),
              "ALTER TABLE TB_X ADD C INTEGER; ALTER TABLE TB_X ALTER C POSITION 3");
    // When the column to follow is not found, the new one goes to the end, with the same statement
    // as before.
    EXPECT_EQ(generator->AddColumnStatement(NewColumn("C", DT::dtINTEGER), "TB_X", std::string("NADA")),
              "ALTER TABLE TB_X ADD C INTEGER; ALTER TABLE TB_X ALTER C POSITION 3");
    // The columns go from A B to A B C, then AA after A gives A AA B C, and position 1 puts
    // PRIMEIRA in front of them. Positions count from 1.
    execute.AddColumn(NewColumn("C", DT::dtINTEGER), "TB_X");
    execute.AddColumn(NewColumn("AA", DT::dtINTEGER), "TB_X", "A");
    execute.AddColumn(NewColumn("PRIMEIRA", DT::dtINTEGER), "TB_X", 1);
    auto query = connection->CreateQuery();
    // TRIM is needed because Firebird pads the names in its system tables with blanks.
    query->SetSQLText("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TB_X' "
                      "ORDER BY RDB$FIELD_POSITION");
    query->Open();
    std::string order;
    for (; !query->Eof(); query->Next())
        order += query->Fields()[0].AsString() + " ";
    EXPECT_EQ(order, "PRIMEIRA A AA B C ");

    execute.AddCheck("CK_X_A", "TB_X", "A > 0");
    EXPECT_TRUE(execute.CheckExists("CK_X_A", "TB_X"));
    // The constraint is looked for on the given table; TB_Y does not exist and is answered with
    // false, not with an exception.
    EXPECT_FALSE(execute.CheckExists("CK_X_A", "TB_Y"));
    execute.DropCheck("CK_X_A", "TB_X");
    EXPECT_FALSE(execute.CheckExists("CK_X_A", "TB_X"));

    execute.CreateSequence(NewSequence("TB_X_PK"));
    // Reading gives back the 41 just set, so the read itself does not move the sequence on.
    execute.SetSequenceValue(NewSequence("TB_X_PK"), 41);
    EXPECT_EQ(execute.GetSequenceValue(NewSequence("TB_X_PK")), 41);
    EXPECT_THROW(execute.CreateDatabase("X"), Platform::Rtl::Exception);
}

TEST(GeneratorFactory, PicksTheGeneratorFromTheServerEngineVersion) {
    Platform::Db::Testing::TTempFirebirdDatabase database(
        Platform::Db::Testing::TTempFirebirdDatabase::TKind::Server);
    auto connection = database.Connect();
    // Two driver settings, one connection: both lead to the same generator class, as the engine's
    // version outweighs the setting.
    for (auto driver : {TDefine::Databases::dbFirebird_2_5, TDefine::Databases::dbFirebird_3}) {
        TConfigure configure(driver);
        auto generator = TGeneratorFactory::GetGenerator(configure, connection);
        EXPECT_NE(dynamic_cast<TFirebird3Generator*>(generator.get()), nullptr);
        // The generator keeps the address of the caller's configuration, not a copy, so the
        // configuration has to outlive it.
        EXPECT_EQ(generator->Configure(), &configure);
    }
    // With no connection there is no engine to ask, so the configured 2.5 decides and another
    // generator class comes back.
    TConfigure configure(TDefine::Databases::dbFirebird_2_5);
    auto offline = TGeneratorFactory::GetGenerator(configure, nullptr);
    EXPECT_EQ(dynamic_cast<TFirebird3Generator*>(offline.get()), nullptr);
}

TEST(GeneratorFactory, RefusesTheOtherDrivers) {
    struct Case {
        TDefine::Databases Driver;
        std::string Message;
    };
    // The driver's enumerator name is part of the first two messages, while Unknow has a text of
    // its own. A null connection is enough, since the refusal does not depend on one.
    for (const auto& c :
         std::vector<Case>{{TDefine::Databases::dbPostgreSQL_8,
                            "Database Generator for \"dbPostgreSQL_8\" not implemented"},
                           {TDefine::Databases::dbPostgreSQL_9,
                            "Database Generator for \"dbPostgreSQL_9\" not implemented"},
                           {TDefine::Databases::Unknow, "Unknow database type on TConfigure!"}}) {
        TConfigure configure(c.Driver);
        try {
            TGeneratorFactory::GetGenerator(configure, nullptr);
            // Records the failure and lets the loop go on; FAIL would leave the test and skip the
            // remaining drivers.
            ADD_FAILURE() << c.Message;
        } catch (const Platform::Rtl::Exception& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    EXPECT_THROW(TExecute(nullptr), Platform::Rtl::Exception);
}

TEST(FirebirdCatalogue, ColumnAfterAnotherIsPlacedByCountingAfterADrop) {
    Platform::Db::Testing::TTempFirebirdDatabase database;
    auto connection = database.Connect();
    TConfigure configure(TDefine::Databases::dbFirebird_2_5);
    auto generator = TGeneratorFactory::GetGenerator(configure, connection);
    TExecute execute(connection, generator);
    execute.CreateTable(NewTable("TB_G", {NewColumn("A", DT::dtINTEGER), NewColumn("B", DT::dtINTEGER),
                                          NewColumn("C", DT::dtINTEGER), NewColumn("D", DT::dtINTEGER)}));
    // Leaves A C D. C was created third but is now second, so a place taken from the original
    // numbering would be one too far.
    execute.DropColumn("B", "TB_G");
    // Counting gives C place 2 and X place 3: A C X D. Y goes to the end as the fifth, and Z after
    // A takes place 2: A Z C X D Y.
    execute.AddColumn(NewColumn("X", DT::dtINTEGER), "TB_G", "C");
    execute.AddColumn(NewColumn("Y", DT::dtINTEGER), "TB_G");
    execute.AddColumn(NewColumn("Z", DT::dtINTEGER), "TB_G", "A");
    auto query = connection->CreateQuery();
    query->SetSQLText("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TB_G' "
                      "ORDER BY RDB$FIELD_POSITION");
    query->Open();
    std::string order;
    for (; !query->Eof(); query->Next())
        order += query->Fields()[0].AsString() + " ";
    EXPECT_EQ(order, "A Z C X D Y ");
}

TEST(PostgreSqlCatalogue, CreatesAndDropsADatabaseOutsideATransaction) {
    Platform::Db::Testing::TTempPostgresDatabase database;
    TConfigure configure(TDefine::Databases::dbPostgreSQL_9);
    // Made directly, because the factory refuses the PostgreSQL drivers; SetConfigure then does by
    // hand what the factory does for its generators.
    auto generator = std::make_shared<TPostgreSqlGenerator>(database.Connect());
    generator->SetConfigure(&configure);
    TExecute execute(generator);
    const std::string name = database.Name() + "_novo";
    // PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside a transaction block, so these
    // calls succeed just when the executor runs them outside one.
    execute.CreateDatabase(name);
    EXPECT_TRUE(execute.DatabaseExists(name));
    execute.DropDatabase(name);
    EXPECT_FALSE(execute.DatabaseExists(name));
    EXPECT_THROW(execute.DropDatabase(name), Platform::Rtl::Exception);
}

TEST(PostgreSqlCatalogue, DatabaseExistsAsksTheServerList) {
    Platform::Db::Testing::TTempPostgresDatabase database;
    TConfigure configure(TDefine::Databases::dbPostgreSQL_9);
    TPostgreSqlGenerator generator(database.Connect());
    EXPECT_TRUE(generator.DatabaseExists(database.Name()));
    // The server's own standard database, not the one connected to, so the answer must come from
    // the server's list and not from the connection.
    EXPECT_TRUE(generator.DatabaseExists("postgres"));
    EXPECT_FALSE(generator.DatabaseExists(database.Name() + "_nada"));
}

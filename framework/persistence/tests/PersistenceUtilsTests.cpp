// Server questions, connection parameters and the database metadata on real Firebird and PostgreSQL servers.
#include <gtest/gtest.h>
#include <cmath>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Identifiers.h"
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Persistence.Drivers.FireDAC.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.Persistence.Metadata.h"
#include "Vantrel.Persistence.Utils.h"

using namespace Vantrel::Persistence;
using Platform::Db::Testing::TTempFirebirdDatabase;
using Platform::Db::Testing::TTempPostgresDatabase;

// The calls run in a fixed order because each expected number builds on the one before. With false
// the current value is read as it stands; with true the generator moves on by one and the new
// value comes back. The fresh generator therefore gives 0, 0, 1, 2 and, once set to 100, 101.
TEST(PersistenceUtils, SequenceValueReadsAndAdvancesAGenerator) {
    TTempFirebirdDatabase db;
    auto connection = db.Connect();
    TFireDacQuery::New(connection)->ExecSQL("CREATE SEQUENCE TB_TESTE_PK");
    // Reading twice without advancing shows that the first read left the generator alone; a single
    // read of 0 could not tell.
    EXPECT_EQ(TPersistenceUtils::SequenceValue(connection, "TB_TESTE_PK", false), 0);
    EXPECT_EQ(TPersistenceUtils::SequenceValue(connection, "TB_TESTE_PK", false), 0);
    EXPECT_EQ(TPersistenceUtils::SequenceValue(connection, "TB_TESTE_PK", true), 1);
    EXPECT_EQ(TPersistenceUtils::SequenceValue(connection, "TB_TESTE_PK", true), 2);
    // The value set is the current one, not the next one to hand out, so the following advancing
    // read gives 101 and not 100.
    TPersistenceUtils::SetSequenceValue(connection, "TB_TESTE_PK", 100);
    EXPECT_EQ(TPersistenceUtils::SequenceValue(connection, "TB_TESTE_PK", true), 101);
    // Every read lets go of its statement, so the sequence can go at once.
    EXPECT_NO_THROW(TFireDacQuery::New(connection)->ExecSQL("DROP SEQUENCE TB_TESTE_PK"));
}

TEST(PersistenceUtils, SequenceNamesMustBePlainIdentifiers) {
    TTempFirebirdDatabase db;
    auto connection = db.Connect();
    TFireDacQuery::New(connection)->ExecSQL("CREATE SEQUENCE TB_TESTE_PK");
    // These names hold further SQL that would close the call early, a space, double quotes and
    // nothing at all. The quoted form is refused too, although Firebird itself accepts delimited
    // identifiers.
    for (const std::string& bad :
         {std::string("TB_TESTE_PK, 1) FROM RDB$DATABASE UNION SELECT GEN_ID(TB_TESTE_PK"),
          std::string("TB TESTE"), std::string("\"TB_TESTE_PK\""), std::string()}) {
        EXPECT_THROW(TPersistenceUtils::SequenceValue(connection, bad, true),
                     Platform::Db::EInvalidIdentifier)
            << bad;
        EXPECT_THROW(TPersistenceUtils::SetSequenceValue(connection, bad, 5),
                     Platform::Db::EInvalidIdentifier)
            << bad;
    }
    // The generator still stands at 0, so no refused call reached it: an advancing read would have
    // left at least 1, and a set would have left 5.
    EXPECT_EQ(TPersistenceUtils::SequenceValue(connection, "TB_TESTE_PK", false), 0);
}

// Only the settings of the connection matter here, so the test creates no database for the path it
// names.
TEST(PersistenceUtils, PathAndParametersOfATcpConnection) {
    auto connection = Platform::Db::CreateConnection({{"DriverID", "FB"},
                                                      {"Server", "localhost"},
                                                      {"Port", "3055"},
                                                      {"Database", "/dados/zuv.fdb"},
                                                      {"User_Name", "SYSDBA"},
                                                      {"Password", "segredo"}});
    // Server, port and database are joined as server/port:database, the form Firebird uses for a
    // TCP connection.
    EXPECT_EQ(TPersistenceUtils::getPathBanco(connection), "localhost/3055:/dados/zuv.fdb");
    auto params = TPersistenceUtils::GetDBConnectionParams(connection);
    EXPECT_EQ(params.Hostname, "localhost");
    // The port is kept as the text "3055" in the settings and comes out as a number here.
    EXPECT_EQ(params.Port, 3055);
    EXPECT_EQ(params.User, "SYSDBA");

    auto clone = TPersistenceUtils::CloneConnection(connection);
    // Cloning copies the settings but does not open the new connection.
    EXPECT_FALSE(clone->Connected());
    EXPECT_EQ(TPersistenceUtils::getPathBanco(clone), "localhost/3055:/dados/zuv.fdb");
    // A clone keeps the time limits of the connection it copies.
    connection->Params().SetValue("StatementTimeout", "7");
    connection->Params().SetValue("LockTimeout", "3");
    // The clone is taken again because the first one was made before the two limits were set.
    clone = TPersistenceUtils::CloneConnection(connection);
    EXPECT_EQ(clone->Params().Value("StatementTimeout"), "7");
    EXPECT_EQ(clone->Params().Value("LockTimeout"), "3");

    // An empty port is not replaced by a default: turning it into a number fails and the error
    // reaches the caller. This step comes last because it spoils the settings that the earlier
    // checks read.
    connection->Params().SetValue("Port", "");
    EXPECT_THROW(TPersistenceUtils::getPathBanco(connection), Platform::Rtl::EConvertError);
}

namespace {
// Holds the checks that both servers must pass; the caller supplies the connection and the product
// name that the version text must begin with.
void ExpectServerAnswers(const std::shared_ptr<Platform::Db::IDBConnection>& connection,
                         const std::string& product) {
    auto query = TFireDacQuery::New(connection);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with". The added space makes the product name end there.
    EXPECT_EQ(TPersistenceUtils::getVersaoBanco(*query).rfind(product + " ", 0), 0u);
    const auto now = Platform::Rtl::Now();
    // Date-time values count in days, so the limit of 1.0 allows just under 24 hours between the
    // two clocks, enough for a server running in another time zone.
    EXPECT_LT(std::fabs(TPersistenceUtils::getDataHora(*query).Value() - now.Value()), 1.0);
    const auto today = TPersistenceUtils::getData(*query);
    // A value equal to its own floor has no fraction, which means the server's date carries no
    // time of day.
    EXPECT_EQ(today.Value(), std::floor(today.Value()));
    // Two whole dates on either side of midnight differ by exactly 1.0, so this limit must include
    // 1.0, unlike the one for the date-time above.
    EXPECT_LE(std::fabs(today.Value() - Platform::Rtl::Today().Value()), 1.0);
}
} // namespace

TEST(PersistenceUtils, ServerDateTimeAndVersionOnFirebird) {
    TTempFirebirdDatabase db;
    ExpectServerAnswers(db.Connect(), "Firebird");
}

TEST(PersistenceUtils, ServerDateTimeAndVersionOnPostgreSQL) {
    TTempPostgresDatabase db;
    auto connection = db.Connect();
    ExpectServerAnswers(connection, "PostgreSQL");
    auto query = TFireDacQuery::New(connection);
    auto words = TPersistenceUtils::getVersaoBanco(*query);
    // One space means two words, the product and its version. The helper checks only how the text
    // begins, so this catches anything that follows the version.
    EXPECT_EQ(std::count(words.begin(), words.end(), ' '), 1) << words;
}

TEST(DatabaseMetadata, RefusesOtherDialects) {
    TTempPostgresDatabase db;
    try {
        TDatabaseMetadata metadata(db.Connect());
        // FAIL ends the test at once. Without it, a constructor that accepted the connection would
        // let the test pass with nothing checked.
        FAIL() << "no exception";
    } catch (const Vantrel::Core::ESqlDialectNotSupported& e) {
        EXPECT_STREQ(e.what(), "Não existe classe que implementeSql Dialect \"PostgreSQL\" not supported");
    }
}

// One master row is referred to from three tables that differ in what counts: TB_ITEM has 1234
// rows, TB_NOTA has none, and TB_ANEXO has one row behind a cascading delete.
TEST(DatabaseMetadata, CountsDependentRowsPerReferringTable) {
    TTempFirebirdDatabase db;
    auto connection = db.Connect();
    auto query = TFireDacQuery::New(connection);
    query->ExecSQL("CREATE TABLE TB_MESTRE (ID INTEGER NOT NULL PRIMARY KEY)");
    query->ExecSQL("CREATE TABLE TB_ITEM (ID INTEGER NOT NULL PRIMARY KEY, ID_MESTRE INTEGER "
                   "REFERENCES TB_MESTRE (ID))");
    query->ExecSQL("CREATE TABLE TB_NOTA (ID INTEGER NOT NULL PRIMARY KEY, MESTRE INTEGER "
                   "REFERENCES TB_MESTRE (ID))");
    query->ExecSQL("CREATE TABLE TB_ANEXO (ID INTEGER NOT NULL PRIMARY KEY, MESTRE INTEGER "
                   "REFERENCES TB_MESTRE (ID) ON DELETE CASCADE)");
    query->ExecSQL("INSERT INTO TB_MESTRE (ID) VALUES (1)");
    // The loop runs on the server, so 1234 rows need one statement. A count above 999 also brings
    // the thousands separator into the text checked below.
    query->ExecSQL("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1234) DO BEGIN "
                   "INSERT INTO TB_ITEM (ID, ID_MESTRE) VALUES (:I, 1); I = I + 1; END END");
    query->ExecSQL("INSERT INTO TB_ANEXO (ID, MESTRE) VALUES (1, 1)");

    TDatabaseMetadata metadata(connection);
    EXPECT_TRUE(metadata.HasDetailTables("TB_MESTRE"));
    // TB_ITEM refers to another table but nothing refers to it, so it has a master and no details.
    EXPECT_FALSE(metadata.HasDetailTables("TB_ITEM"));
    auto masters = metadata.MasterTables("TB_ITEM");
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(masters[0].Table, "TB_MESTRE");
    // The column given is the one referred to in the master table, not the referring ID_MESTRE.
    EXPECT_EQ(masters[0].Column, "ID");
    // The structure alone decides here: the empty TB_NOTA and the cascading TB_ANEXO count as
    // well.
    EXPECT_EQ(metadata.DetailTables("TB_MESTRE").size(), 3u);

    // Only TB_ITEM is named, since TB_NOTA has no rows and the row in TB_ANEXO would go with its
    // master. The count is written with a dot between thousands, and the entry ends in a carriage
    // return.
    EXPECT_EQ(metadata.NumberOfDependenteRecordsText("TB_MESTRE", 1, false), "TB_ITEM   (1.234)\r");
    // With the last argument true, the referring column follows the table name in parentheses.
    EXPECT_EQ(metadata.NumberOfDependenteRecordsText("TB_MESTRE", 1, true),
              "TB_ITEM (ID_MESTRE)   (1.234)\r");
    // Both flags off leave two of the three detail tables, and so do both flags on in the next
    // check.
    EXPECT_EQ(metadata.NumberOfDependenteRecords("TB_MESTRE", 1, false, false).size(), 2u);
    EXPECT_EQ(metadata.NumberOfDependenteRecords("TB_MESTRE", 1, true, true).size(), 2u);
    // A table without details gives an empty list, not an error.
    EXPECT_TRUE(metadata.NumberOfDependenteRecords("TB_ITEM", 1, false, false).empty());
}

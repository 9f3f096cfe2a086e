// Provisioning of schemas, roles and databases on the loopback PostgreSQL server.
#include <gtest/gtest.h>
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Logging.Appenders.h"
#include "Vantrel.Persistence.Database.h"
#include "Vantrel.Persistence.Exceptions.h"

using namespace Vantrel::Persistence;
using Platform::Db::Testing::TTempFirebirdDatabase;
using Platform::Db::Testing::TTempPostgresDatabase;
using Platform::Db::Testing::UniqueName;

TEST(DatabaseFactory, RefusesDialectsOtherThanPostgreSQL) {
    TTempFirebirdDatabase db;
    try {
        TDatabaseFactory::GetDatabase(db.Connect(), "teste", {}, false);
        FAIL() << "no exception";
    } catch (const Vantrel::Core::ESqlDialectNotSupported& e) {
        EXPECT_STREQ(e.what(), "Sql Dialect \"Firebird\" not supported");
    }
}

TEST(DatabaseFactory, SchemasAreTestedAndCreatedOnce) {
    TTempPostgresDatabase db;
    auto lines = std::make_shared<Vantrel::Core::TMemoLines>();
    auto appender = std::make_shared<Vantrel::Core::TMemoLogAppender>(lines);
    appender->SetLevels(Vantrel::Core::LogLevelsAll());   // the messages are written at debug level
    auto database = TDatabaseFactory::GetDatabase(db.Connect(), "teste", {appender}, false);

    // A quote inside the name stays inside the quoted identifier.
    const std::string schema = "esquema\"x";
    EXPECT_FALSE(database->SchemaExists(schema));
    database->CreateSchema(schema);
    database->CreateSchema(schema);
    EXPECT_TRUE(database->SchemaExists(schema));
    EXPECT_TRUE(database->SchemaExists("public"));
    EXPECT_FALSE(database->ExtensionExists("hstore"));
    EXPECT_TRUE(database->ExtensionExists("plpgsql"));

    Platform::Rtl::TTask::WaitForIdle();   // loggers without a queue write from pool tasks
    bool logged = false;
    for (const auto& line : lines->Lines())
        logged = logged || line.find("Schema esquema\"x already exists.") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(DatabaseFactory, CreatesARoleAndADatabaseOwnedByIt) {
    TTempPostgresDatabase db;
    auto connection = db.Connect();
    auto database = TDatabaseFactory::GetDatabase(connection, "teste", {}, false);
    const auto role = UniqueName("papel");
    const auto name = UniqueName("banco");
    database->CreateUser(role, "s'enha");
    EXPECT_TRUE(database->UserExists(role));
    database->CreateDatabase(name, role);
    EXPECT_TRUE(database->DatabaseExists(name));

    auto query = connection->CreateQuery();
    query->SetSQLText("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = :N");
    query->ParamByName("N").SetValue(name);
    query->Open();
    EXPECT_EQ(query->Fields()[0].AsString(), role);
    query->Close();
    query->ExecSQL("GRANT \"" + role + "\" TO CURRENT_USER");
    query->ExecSQL("DROP DATABASE \"" + name + "\"");
    query->ExecSQL("DROP ROLE \"" + role + "\"");
}

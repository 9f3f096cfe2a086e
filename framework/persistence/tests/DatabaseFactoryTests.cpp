// Provisioning of schemas, roles and databases on the loopback PostgreSQL server.
#include <gtest/gtest.h>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Logging.Appenders.h"
#include "Vantrel.Persistence.Database.h"
#include "Vantrel.Core.PersistenceExceptions.h"

using namespace Vantrel::Persistence;
using Platform::Db::Testing::TTempFirebirdDatabase;
using Platform::Db::Testing::TTempPostgresDatabase;
using Platform::Db::Testing::UniqueName;

TEST(DatabaseFactory, RefusesDialectsOtherThanPostgreSQL) {
    TTempFirebirdDatabase db;
    try {
        // The dialect is taken from the connection, so a Firebird one is refused as soon as the
        // database object is asked for.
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
    appender->SetLevels(Vantrel::Core::LogLevelsAll()); // the messages are written at debug level
    auto database = TDatabaseFactory::GetDatabase(db.Connect(), "teste", {appender}, false);

    // A quote inside the name stays inside the quoted identifier.
    const std::string schema = "esquema\"x";
    EXPECT_FALSE(database->SchemaExists(schema));
    // The second call finds the schema there and must return without an error; the message it logs
    // instead is looked for below.
    database->CreateSchema(schema);
    database->CreateSchema(schema);
    EXPECT_TRUE(database->SchemaExists(schema));
    EXPECT_TRUE(database->SchemaExists("public"));
    // PostgreSQL installs plpgsql in a new database by itself, whereas hstore has to be created
    // first, which gives one sure case of each answer.
    EXPECT_FALSE(database->ExtensionExists("hstore"));
    EXPECT_TRUE(database->ExtensionExists("plpgsql"));

    Platform::Rtl::TTask::WaitForIdle(); // loggers without a queue write from pool tasks
    bool logged = false;
    // The text is searched inside each line, so whatever the appender writes around the message
    // does not matter. The name appears with its single quote, not doubled as in a quoted
    // identifier.
    for (const auto& line : lines->Lines())
        logged = logged || line.find("Schema esquema\"x already exists.") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(DatabaseFactory, CreatesARoleAndADatabaseOwnedByIt) {
    TTempPostgresDatabase db;
    auto connection = db.Connect();
    auto database = TDatabaseFactory::GetDatabase(connection, "teste", {}, false);
    // Roles and databases belong to the whole server, not to the temporary database, so they need
    // names of their own and are dropped by the test itself.
    const auto role = UniqueName("papel");
    const auto name = UniqueName("banco");
    // The quote in the password would end a plain SQL literal early if it were put into a
    // statement as it stands.
    database->CreateUser(role, "s'enha");
    EXPECT_TRUE(database->UserExists(role));
    database->CreateDatabase(name, role);
    EXPECT_TRUE(database->DatabaseExists(name));

    auto query = connection->CreateQuery();
    // The catalogue holds the owner as an object id in datdba, which pg_get_userbyid turns into
    // the role name.
    query->SetSQLText("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = :N");
    query->ParamByName("N").SetValue(name);
    query->Open();
    EXPECT_EQ(query->Fields()[0].AsString(), role);
    query->Close();
    // The order matters: a login that is no superuser may drop the database only as a member of
    // the owning role, and the role cannot be dropped while it still owns the database.
    query->ExecSQL("GRANT \"" + role + "\" TO CURRENT_USER");
    query->ExecSQL("DROP DATABASE \"" + name + "\"");
    query->ExecSQL("DROP ROLE \"" + role + "\"");
}

TEST(DatabaseFactory, TheRolePasswordNeverTravelsInTheStatementText) {
    TTempPostgresDatabase db;
    auto connection = db.Connect();
    auto pid = connection->CreateQuery();
    pid->SetSQLText("SELECT pg_backend_pid()");
    pid->Open();
    // Read on the connection that will create the role, because the process id is how the observer
    // finds that session.
    const auto backend = pid->Fields()[0].AsInteger();
    pid->Close();
    auto database = TDatabaseFactory::GetDatabase(connection, "teste", {}, false);
    const auto role = UniqueName("papel");
    const std::string password = "segredo-de-teste-9f3";
    database->CreateUser(role, password);

    // The server shows the last statement of an idle session to the same login: the one that made the role.
    auto observer = db.Connect();
    // Nothing else may run on the first connection before this read, since pg_stat_activity keeps
    // just the latest statement of a session.
    auto activity = observer->CreateQuery();
    activity->SetSQLText("SELECT query FROM pg_stat_activity WHERE pid = :PID");
    activity->ParamByName("PID").SetValue(backend);
    activity->Open();
    const std::string last = activity->Fields()[0].AsString();
    // Checked first, because the missing password proves something only if the text shown is
    // really the statement that created the role.
    EXPECT_NE(last.find("CREATE ROLE"), std::string::npos) << last;
    EXPECT_EQ(last.find(password), std::string::npos) << last;
    activity->Close();

    // The verifier still lets the role log in with its password.
    auto params = connection->Params();
    params.SetValue("User_Name", role);
    params.SetValue("Password", password);
    // A separate login as the new role; connecting succeeds only if the server accepts the
    // original password against what was stored for it.
    auto login = Platform::Db::CreateConnection(params);
    EXPECT_NO_THROW(login->Connect());
    login->Disconnect();
    connection->CreateQuery()->ExecSQL("DROP ROLE \"" + role + "\"");
}

TEST(DatabaseFactory, AFailedCreateDatabaseTakesBackTheOwnerMembership) {
    TTempPostgresDatabase db;
    auto connection = db.Connect();
    auto database = TDatabaseFactory::GetDatabase(connection, "teste", {}, false);
    const auto role = UniqueName("papel");
    database->CreateUser(role, "x");
    // The test database exists already, so CREATE DATABASE fails after the GRANT.
    EXPECT_THROW(database->CreateDatabase(db.Name(), role), Platform::Db::EDatabaseError);
    auto query = connection->CreateQuery();
    // Counts the memberships of the current login in the new role. A GRANT left behind by the
    // failed call would make it 1 instead of 0.
    query->SetSQLText(
        "SELECT COUNT(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.roleid "
        "JOIN pg_roles u ON u.oid = m.member WHERE r.rolname = :R AND u.rolname = CURRENT_USER");
    query->ParamByName("R").SetValue(role);
    query->Open();
    EXPECT_EQ(query->Fields()[0].AsInteger(), 0);
    query->Close();
    // The failed call left no database owned by the role, so it can be dropped directly.
    query->ExecSQL("DROP ROLE \"" + role + "\"");
}

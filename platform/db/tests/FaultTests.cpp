// What the drivers and the pool make of failures on both servers: lost sessions, key violations, conflicts,
// lock and statement time limits, characters the character set lacks.
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <thread>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Pool.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"

using namespace Platform::Db;
using Platform::Db::Testing::TTempFirebirdDatabase;
using Platform::Db::Testing::TTempPostgresDatabase;
using Platform::Rtl::TValue;

namespace {

// One scratch database on the loopback Firebird server or on the loopback PostgreSQL server.
struct RServer {
    std::string Name;
    bool Firebird;
};

void PrintTo(const RServer& s, std::ostream* os) {
    *os << s.Name;
}

class Faults : public ::testing::TestWithParam<RServer> {
protected:
    void SetUp() override {
        if (Firebird()) {
            FFirebird = std::make_unique<TTempFirebirdDatabase>(TTempFirebirdDatabase::TKind::Server);
            FParams = FFirebird->Params();
        } else {
            FPostgres = std::make_unique<TTempPostgresDatabase>();
            FParams = FPostgres->Params();
        }
        auto c = Connect();
        Exec(*c, "CREATE TABLE PAI (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))");
        Exec(*c, "ALTER TABLE PAI ADD CONSTRAINT UK_PAI_NOME UNIQUE (NOME)");
        Exec(*c, "CREATE TABLE FILHO (ID INTEGER NOT NULL PRIMARY KEY, PAI_ID INTEGER)");
        Exec(*c, "ALTER TABLE FILHO ADD CONSTRAINT FK_FILHO_PAI FOREIGN KEY (PAI_ID) REFERENCES PAI (ID)");
        Exec(*c, "INSERT INTO PAI (ID, NOME) VALUES (1, 'um')");
    }

    bool Firebird() const { return GetParam().Firebird; }

    std::shared_ptr<IDBConnection> Connect(const TConnectionParams* AParams = nullptr) {
        auto c = CreateConnection(AParams ? *AParams : FParams);
        c->Connect();
        return c;
    }
    static void Exec(IDBConnection& c, const std::string& sql) { c.CreateQuery()->ExecSQL(sql); }
    static int Count(IDBConnection& c, const std::string& sql) {
        auto q = c.CreateQuery();
        q->SetSQLText(sql);
        q->Open();
        return q->Fields()[0].AsInteger();
    }
    // Ends every other session of the database, as an administrator does.
    void KillOtherSessions() {
        auto admin = Connect();
        if (Firebird())
            Exec(*admin, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        else
            // Only the client sessions: a maintenance worker (autovacuum) may be on the database too, and
            // ending it needs a superuser.
            Count(*admin, "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
                          "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                          "AND backend_type = 'client backend'");
    }
    static EDatabaseError Raised(const std::function<void()>& AWork) {
        try {
            AWork();
        } catch (const EDatabaseError& e) {
            return e;
        }
        ADD_FAILURE() << "no database error";
        return EDatabaseError("none");
    }

    std::unique_ptr<TTempFirebirdDatabase> FFirebird;
    std::unique_ptr<TTempPostgresDatabase> FPostgres;
    TConnectionParams FParams;
};

} // namespace

// A connection's life as its callers see it, the same on both drivers: the driver named in its parameters;
// connected only between Connect and Disconnect, each harmless when repeated; a transaction begun on a closed
// connection connects it; only the outermost of nested transactions reaches the database; the statements it
// keeps released at once.
TEST_P(Faults, AConnectionLivesTheSameOnBothDrivers) {
    TConnectionParams params = FParams;
    params.SetValue("DriverID", Firebird() ? "FB" : "PG");
    auto c = CreateConnection(params);
    auto other = Connect();
    const std::string driver = Firebird() ? "FB" : "PG";
    EXPECT_EQ(driver, c->Params().Value("DriverID"));
    EXPECT_EQ(driver, c->DriverID());
    EXPECT_EQ(Firebird() ? "Firebird" : "PostgreSQL", c->SqlDialect());
    struct Step {
        std::string Name;
        std::function<void()> Do;
        bool Connected, InTransaction;
        int RowsSeenByAnother;
    };
    std::shared_ptr<IDBTransaction> outer, inner;
    const std::vector<Step> steps = {
        {"new", [] {}, false, false, 1},
        {"connect", [&] { c->Connect(); }, true, false, 1},
        {"connect again", [&] { c->Connect(); }, true, false, 1},
        {"begin", [&] { outer = c->BeginTransaction(); }, true, true, 1},
        {"begin nested", [&] { inner = c->BeginTransaction(); }, true, true, 1},
        {"insert", [&] { Exec(*c, "INSERT INTO PAI (ID, NOME) VALUES (2, 'dois')"); }, true, true, 1},
        {"commit nested", [&] { inner->Commit(); }, true, true, 1},
        {"commit outer", [&] { outer->Commit(); }, true, false, 2},
        {"disconnect", [&] { c->Disconnect(); }, false, false, 2},
        {"disconnect again", [&] { c->Disconnect(); }, false, false, 2},
        {"begin while closed", [&] { outer = c->BeginTransaction(); }, true, true, 2},
        {"insert and roll back",
         [&] {
             Exec(*c, "INSERT INTO PAI (ID, NOME) VALUES (3, 'tres')");
             outer->Rollback();
         },
         true, false, 2},
    };
    for (const auto& step : steps) {
        step.Do();
        EXPECT_EQ(step.Connected, c->Connected()) << step.Name;
        EXPECT_EQ(step.InTransaction, c->InTransaction()) << step.Name;
        EXPECT_FALSE(c->Lost()) << step.Name;
        EXPECT_EQ(step.RowsSeenByAnother, Count(*other, "SELECT COUNT(*) FROM PAI")) << step.Name;
    }
    EXPECT_EQ(2, Count(*c, "SELECT COUNT(*) FROM PAI"));
    EXPECT_GT(c->CachedStatementCount(), 0u);
    c->ReleaseStatements();
    EXPECT_EQ(0u, c->CachedStatementCount());
    // A query that outlives its connection object refuses to run.
    auto query = c->CreateQuery();
    c.reset();
    EXPECT_THROW(query->ExecSQL("DELETE FROM PAI"), EDatabaseError);
    EXPECT_EQ(2, Count(*other, "SELECT COUNT(*) FROM PAI"));
}

TEST_P(Faults, ALostSessionIsNeverHandedOutAgainAndTheNextUseConnectsAnew) {
    TDBConnectionPool pool([&] { return Connect(); }, 4);
    {
        auto a = pool.GetConnection(), b = pool.GetConnection();
        EXPECT_EQ(Count(*a, "SELECT COUNT(*) FROM PAI"), 1);
        EXPECT_EQ(Count(*b, "SELECT COUNT(*) FROM PAI"), 1);
    }
    ASSERT_EQ(pool.IdleCount(), 2);
    KillOtherSessions();
    if (!Firebird()) {
        // The server ends a signalled backend a moment later; the pool's look at an idle socket sees only an
        // end that has happened.
        auto admin = Connect();
        for (int i = 0; i < 500 && Count(*admin, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                 "current_database() AND pid <> pg_backend_pid() "
                                                 "AND backend_type = 'client backend'") > 0;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
        auto dead = pool.GetConnection();
        if (Firebird()) {
            // The client hears nothing of the end of an idle attachment: its first use finds it lost.
            const auto e = Raised([&] { Count(*dead, "SELECT COUNT(*) FROM PAI"); });
            EXPECT_EQ(e.Kind(), TDatabaseErrorKind::ConnectionLost) << e.what();
            EXPECT_TRUE(dead->Lost());
        } else {
            // The server told the idle sessions of their end: the pool closed both and handed out a new one.
            EXPECT_EQ(Count(*dead, "SELECT COUNT(*) FROM PAI"), 1);
            EXPECT_FALSE(dead->Lost());
        }
    }
    // The lost ones are gone (Firebird: the lost one took its idle neighbour, lost as well, along); what the
    // pool hands out now works.
    EXPECT_EQ(pool.IdleCount(), Firebird() ? 0 : 1);
    for (int i = 0; i < 3; ++i) {
        auto fresh = pool.GetConnection();
        EXPECT_EQ(Count(*fresh, "SELECT COUNT(*) FROM PAI"), 1);
        EXPECT_FALSE(fresh->Lost());
    }

    // A connection kept by its owner reconnects at its next use, also from inside a lost transaction.
    auto kept = Connect();
    auto tx = kept->BeginTransaction();
    Exec(*kept, "UPDATE PAI SET NOME = 'dois' WHERE ID = 1");
    KillOtherSessions();
    EXPECT_EQ(Raised([&] { tx->Commit(); }).Kind(), TDatabaseErrorKind::ConnectionLost);
    EXPECT_EQ(Count(*kept, "SELECT COUNT(*) FROM PAI WHERE NOME = 'um'"), 1);
    EXPECT_FALSE(kept->Lost());
}

TEST_P(Faults, RowsInsertedTogetherAreAllOrNoneAndALostSessionIsReportedLost) {
    auto c = Connect();
    const std::vector<std::string> columns{"ID", "PAI_ID"};
    std::vector<TValue> values{TValue(1), TValue(1), TValue(2), TValue(1)};
    c->InsertRows("FILHO", columns, values);
    EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM FILHO"), 2);
    // A row whose parent does not exist: none of the three is stored.
    values = {TValue(3), TValue(1), TValue(4), TValue(9), TValue(5), TValue(1)};
    EXPECT_EQ(Raised([&] { c->InsertRows("FILHO", columns, values); }).Kind(),
              TDatabaseErrorKind::ForeignKeyViolation);
    EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM FILHO"), 2);

    auto tx = c->BeginTransaction();
    Exec(*c, "INSERT INTO PAI (ID, NOME) VALUES (2, 'dois')");
    KillOtherSessions();
    values = {TValue(6), TValue(1), TValue(7), TValue(2)};
    const auto e = Raised([&] { c->InsertRows("FILHO", columns, values); });
    EXPECT_EQ(e.Kind(), TDatabaseErrorKind::ConnectionLost) << e.what();
    EXPECT_TRUE(c->Lost());
    // Its transaction went with the session (ending it may say so).
    try {
        tx->Rollback();
    } catch (const EDatabaseError&) {
    }
    tx.reset();
    EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM PAI"), 1);
    EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM FILHO"), 2);
    EXPECT_FALSE(c->Lost());

    // A commit after the loss says that nothing was committed, and the rows are not there.
    tx = c->BeginTransaction();
    Exec(*c, "INSERT INTO PAI (ID, NOME) VALUES (3, 'tres')");
    KillOtherSessions();
    EXPECT_EQ(Raised([&] { c->InsertRows("FILHO", columns, values); }).Kind(),
              TDatabaseErrorKind::ConnectionLost);
    EXPECT_EQ(Raised([&] { tx->Commit(); }).Kind(), TDatabaseErrorKind::ConnectionLost);
    tx.reset();
    EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM PAI"), 1);
    EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM FILHO"), 2);
}

TEST_P(Faults, KeyViolationsNameTheirConstraint) {
    auto c = Connect();
    struct Case {
        std::string sql;
        TDatabaseErrorKind kind;
        std::string constraint;
    };
    for (const auto& k : std::vector<Case>{
             {"INSERT INTO PAI (ID, NOME) VALUES (2, 'um')", TDatabaseErrorKind::UniqueViolation,
              "UK_PAI_NOME"},
             {"INSERT INTO FILHO (ID, PAI_ID) VALUES (1, 99)", TDatabaseErrorKind::ForeignKeyViolation,
              "FK_FILHO_PAI"},
         }) {
        const auto e = Raised([&] { Exec(*c, k.sql); });
        EXPECT_EQ(e.Kind(), k.kind) << k.sql << ": " << e.what();
        EXPECT_TRUE(Platform::Rtl::SameText(e.ConstraintName(), k.constraint)) << e.ConstraintName();
    }
    Exec(*c, "INSERT INTO FILHO (ID, PAI_ID) VALUES (1, 1)");
    const auto used = Raised([&] { Exec(*c, "DELETE FROM PAI WHERE ID = 1"); });
    EXPECT_EQ(used.Kind(), TDatabaseErrorKind::ForeignKeyViolation) << used.what();
    EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM PAI"), 1);
}

TEST_P(Faults, ARowLockedByAnotherSessionWaitsOnlyTheLockTimeLimit) {
    auto holder = Connect();
    auto hold = holder->BeginTransaction();
    Exec(*holder, "UPDATE PAI SET NOME = 'preso' WHERE ID = 1");
    TConnectionParams limited = FParams;
    limited.SetValue("LockTimeout", "1");
    auto waiter = Connect(&limited);
    const auto start = std::chrono::steady_clock::now();
    const auto e = Raised([&] { Exec(*waiter, "UPDATE PAI SET NOME = 'outro' WHERE ID = 1"); });
    // Firebird reports a record lock that outlived the limit as the update conflict it would have become.
    EXPECT_EQ(e.Kind(), Firebird() ? TDatabaseErrorKind::UpdateConflict : TDatabaseErrorKind::LockTimeout)
        << e.what();
    // Bounded, not the unlimited wait of a connection without the setting.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    hold->Rollback();
    Exec(*waiter, "UPDATE PAI SET NOME = 'outro' WHERE ID = 1");
    EXPECT_EQ(Count(*holder, "SELECT COUNT(*) FROM PAI WHERE NOME = 'outro'"), 1);
}

TEST_P(Faults, ConcurrentUpdatesOfOneRowAreAnUpdateConflict) {
    auto first = Connect(), second = Connect();
    std::shared_ptr<IDBTransaction> late = second->BeginTransaction();
    if (!Firebird()) {
        // PostgreSQL's read committed takes the newer row; a snapshot transaction conflicts instead.
        late->Rollback();
        late = second->BeginTransaction();
        Exec(*second, "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
        Count(*second, "SELECT COUNT(*) FROM PAI");
    }
    auto tx = first->BeginTransaction();
    Exec(*first, "UPDATE PAI SET NOME = 'primeiro' WHERE ID = 1");
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tx->Commit();
    });
    const auto e = Raised([&] { Exec(*second, "UPDATE PAI SET NOME = 'segundo' WHERE ID = 1"); });
    commit.join();
    EXPECT_EQ(e.Kind(), TDatabaseErrorKind::UpdateConflict) << e.what();
    late->Rollback();
    EXPECT_EQ(Count(*first, "SELECT COUNT(*) FROM PAI WHERE NOME = 'primeiro'"), 1);
}

TEST_P(Faults, TextTheServerCannotKeepIsRefusedNotAltered) {
    auto c = Connect();
    auto q = c->CreateQuery();
    q->SetSQLText("INSERT INTO PAI (ID, NOME) VALUES (:ID, :NOME)");
    q->ParamByName("ID").SetValue(5);
    // Firebird's WIN1252 has no emoji; PostgreSQL keeps no NUL in a text.
    q->ParamByName("NOME").SetValue(
        Platform::Rtl::TValue(Firebird() ? std::string("a \xF0\x9F\x98\x80") : std::string("a\0b", 3)));
    EXPECT_EQ(Raised([&] { q->ExecSQL(); }).Kind(), TDatabaseErrorKind::Unrepresentable);
    EXPECT_EQ(Count(*c, "SELECT COUNT(*) FROM PAI WHERE ID = 5"), 0);
}

TEST(PostgresFaults, AStatementRunsOnlyTheStatementTimeLimit) {
    TTempPostgresDatabase database;
    TConnectionParams params = database.Params();
    params.SetValue("StatementTimeout", "0.3");
    auto c = CreateConnection(params);
    c->Connect();
    auto q = c->CreateQuery();
    q->SetSQLText("SELECT pg_sleep(5)");
    try {
        q->Open();
        FAIL() << "the statement ran past its limit";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDatabaseErrorKind::StatementTimeout) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(BothServers, Faults,
                         ::testing::Values(RServer{"Firebird", true}, RServer{"PostgreSQL", false}),
                         [](const ::testing::TestParamInfo<RServer>& info) { return info.param.Name; });

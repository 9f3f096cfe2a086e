// The connection pool over real Firebird connections.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include "Platform.Db.Firebird.h"
#include "Platform.Db.Pool.h"
#include "Platform.Db.Testing.h"

using namespace Platform::Db;
using Platform::Db::Testing::TTempFirebirdDatabase;

namespace {

// One thread of its own that runs the work it is given, one piece at a time; Do waits for the piece to end.
class TOtherThread {
public:
    // FThread is declared last, so the mutex, the condition variable and the flags exist before
    // Loop starts using them; moved above them, the thread could touch members not yet
    // constructed.
    TOtherThread() : FThread([this] { Loop(); }) {}
    ~TOtherThread() {
        // An empty function is the stop signal. Loop answers it before it returns, so Do comes
        // back and the join that follows ends.
        Do(nullptr);
        FThread.join();
    }
    // FPending carries the exchange both ways: Do sets it and waits for it to clear, Loop waits
    // for it and clears it. Since Do returns only once the work has ended, the work may capture
    // the caller's locals by reference. After an empty function no thread is left to answer, so a
    // further call would wait forever.
    void Do(std::function<void()> AWork) {
        std::unique_lock lock(FLock);
        FWork = std::move(AWork);
        FPending = true;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return !FPending; });
    }

private:
    void Loop() {
        for (;;) {
            std::unique_lock lock(FLock);
            FChanged.wait(lock, [this] { return FPending; });
            if (!FWork) {
                // Cleared before returning, or the Do that sent the empty function would never
                // wake.
                FPending = false;
                FChanged.notify_all();
                return;
            }
            // Runs with FLock held, so the work must not call Do on the same object. An exception
            // leaving the work would end the whole process, as nothing on this thread catches it.
            FWork();
            FPending = false;
            FChanged.notify_all();
        }
    }
    std::mutex FLock;
    std::condition_variable FChanged;
    std::function<void()> FWork;
    bool FPending = false;
    std::thread FThread;
};

} // namespace

TEST(ConnectionPool, ReleaseReturnsTheConnectionForReuse) {
    TTempFirebirdDatabase db;
    int made = 0;
    TDBConnectionPool pool([&] {
        ++made;
        return db.Connect();
    });
    EXPECT_EQ(pool.Size(), 10);
    IDBConnection* first = nullptr;
    {
        auto c = pool.GetConnection();
        // Kept only to compare addresses once the handle has gone back to the pool; it owns
        // nothing.
        first = c.get();
        EXPECT_TRUE(c->Connected());
    }
    EXPECT_EQ(pool.IdleCount(), 1);
    auto again = pool.GetConnection();
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(made, 1);
}

TEST(ConnectionPool, KeepsAtMostSizeIdleAndDropsConnectionsInTransaction) {
    TTempFirebirdDatabase db;
    TDBConnectionPool pool([&] { return db.Connect(); }, 2);
    {
        // Three are out at once from a pool of size 2: the size bounds the idle connections, not
        // those in use. On release two are kept and the third is dropped.
        auto a = pool.GetConnection(), b = pool.GetConnection(), c = pool.GetConnection();
        EXPECT_NE(a.get(), b.get());
    }
    EXPECT_EQ(pool.IdleCount(), 2);
    std::shared_ptr<IDBTransaction> tx;
    {
        auto c = pool.GetConnection();
        // The transaction is held outside the block, so it is still open when the connection is
        // released. One of the two idle connections was taken and does not come back, which leaves
        // 1.
        tx = c->BeginTransaction();
    }
    EXPECT_EQ(pool.IdleCount(), 1);
    EXPECT_THROW(TDBConnectionPool(nullptr), Platform::Rtl::EArgumentException);
}

TEST(ConnectionPool, AThreadGetsBackTheIdleConnectionItReleasedElseTheOneIdleShortest) {
    TTempFirebirdDatabase db;
    TDBConnectionPool pool([&] { return db.Connect(); }, 4);
    TOtherThread other;
    IDBConnection *x = nullptr, *y = nullptr;
    other.Do([&] {
        auto a = pool.GetConnection(), b = pool.GetConnection();
        x = a.get();
        y = b.get();
        // The order matters: x is released first and y last, so y is the one idle shortest.
        a.reset();
        b.reset();
    });
    ASSERT_EQ(pool.IdleCount(), 2);
    // None of this thread's own is idle: the one released last.
    auto mine = pool.GetConnection();
    EXPECT_EQ(mine.get(), y);
    // Released by this thread, y now counts as this thread's own, while x is still the other
    // thread's.
    mine.reset();
    // The other thread's own is idle, though another was released after it.
    other.Do([&] { EXPECT_EQ(pool.GetConnection().get(), x); });
    // Here x was released last, yet this thread gets y, because its own idle connection comes
    // before the one idle shortest.
    EXPECT_EQ(pool.GetConnection().get(), y);
    EXPECT_EQ(pool.IdleCount(), 2);
}

// ---------------------------------------------------------------------------------------------------------
// Pools that share a limit, over real PostgreSQL connections

namespace {

using Platform::Db::Testing::TTempPostgresDatabase;
using namespace std::chrono_literals;

// The sessions the server has open on the database, as it sees them.
int ServerSessions(IDBConnection& AAdmin, const std::string& ADatabase) {
    auto query = AAdmin.CreateQuery();
    query->SetSQLText("SELECT count(*) FROM pg_stat_activity WHERE datname = :D");
    query->Params().ParamByName("D").SetValue(Platform::Rtl::TValue(ADatabase));
    query->Open();
    return static_cast<int>(query->Fields()[0].AsInteger());
}

// Asks again until the condition holds or ten seconds pass: the server ends a session shortly after its
// client closed it.
bool Eventually(const std::function<bool()>& ACondition) {
    // A steady clock keeps the wait unaffected by changes of the system time. The condition is
    // tested before the deadline, so one that already holds returns without sleeping.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!ACondition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Connects to the server's configured database rather than the temporary one, so that its own
// session is not among those ServerSessions counts for the test.
std::shared_ptr<IDBConnection> Admin() {
    const auto server = Platform::Db::Testing::PostgresServerSettings();
    auto connection = CreateConnection({{"DriverID", "PG"},
                                        {"Server", server.Host},
                                        {"Port", std::to_string(server.Port)},
                                        {"Database", server.Database},
                                        {"User_Name", server.User},
                                        {"Password", server.Password}});
    connection->Connect();
    return connection;
}

} // namespace

TEST(ConnectionLimit, PoolsShareTheLimitAndANewConnectionTakesThePlaceOfTheOneIdleLongest) {
    TTempPostgresDatabase db;
    auto admin = Admin();
    auto limit = std::make_shared<TConnectionLimit>(RConnectionLimitSettings{2, 60s, 5s});
    TDBConnectionPool a([&] { return db.Connect(); }, 10, limit), b([&] { return db.Connect(); }, 10, limit),
        c([&] { return db.Connect(); }, 10, limit);
    // Pools open nothing before their first use.
    EXPECT_EQ(limit->OpenCount(), 0);
    EXPECT_EQ(ServerSessions(*admin, db.Name()), 0);
    // The handle is released at once, leaving the connection idle in its pool. Pool a goes first,
    // which makes its connection the one idle longest.
    a.GetConnection().reset();
    b.GetConnection().reset();
    EXPECT_EQ(limit->OpenCount(), 2);
    EXPECT_EQ(limit->IdleCount(), 2);
    {
        // At the limit: a's idle connection (idle longest) is closed for c's.
        auto fromC = c.GetConnection();
        EXPECT_TRUE(fromC->Connected());
        EXPECT_EQ(a.IdleCount(), 0);
        EXPECT_EQ(b.IdleCount(), 1);
        // b's own idle one is reused, whatever the limit.
        auto fromB = b.GetConnection();
        EXPECT_EQ(limit->OpenCount(), 2);
    }
    EXPECT_EQ(limit->PeakOpenCount(), 2);
    EXPECT_TRUE(Eventually([&] { return ServerSessions(*admin, db.Name()) == 2; }));
    // Many threads on the three pools: never more than the limit open.
    std::vector<std::thread> threads;
    // Counted rather than asserted in the threads, since an exception leaving a thread would end
    // the process.
    std::atomic<int> failures = 0;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            // Threads 0 and 3 use a, 1 and 4 use b, 2 and 5 use c, so six threads compete for two
            // places and must wait or close another pool's idle connection.
            TDBConnectionPool& pool = t % 3 == 0 ? a : t % 3 == 1 ? b : c;
            for (int i = 0; i < 20; ++i)
                try {
                    auto connection = pool.GetConnection();
                    connection->CreateQuery()->ExecSQL("SELECT 1");
                } catch (const std::exception&) {
                    ++failures;
                }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(limit->PeakOpenCount(), 2);
    EXPECT_LE(limit->OpenCount(), 2);
    // All handles are back by now, so closing the idle connections of the three pools brings the
    // count to 0 while the pools still exist.
    limit->CloseIdle();
    EXPECT_EQ(limit->OpenCount(), 0);
    EXPECT_TRUE(Eventually([&] { return ServerSessions(*admin, db.Name()) == 0; }));
}

TEST(ConnectionLimit, AtTheLimitAPoolWaitsForAReleaseAndRefusesInPortugueseAfterItsWait) {
    TTempPostgresDatabase db;
    auto limit = std::make_shared<TConnectionLimit>(RConnectionLimitSettings{1, 60s, 300ms});
    TDBConnectionPool a([&] { return db.Connect(); }, 10, limit), b([&] { return db.Connect(); }, 10, limit);
    auto held = a.GetConnection();
    try {
        b.GetConnection();
        ADD_FAILURE() << "a connection beyond the limit";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDatabaseErrorKind::ConnectionLimit);
        // The wait is told in whole seconds, so 300 ms reads as 0 s; the 1 is the limit.
        EXPECT_STREQ(e.what(),
                     "Todas as 1 conexões permitidas com os bancos de dados estão em uso; nenhuma ficou "
                     "livre em 0 s.");
    }
    // The refused request took no place: only the held connection counts.
    EXPECT_EQ(limit->OpenCount(), 1);
    // Released while the other waits: the waiting pool gets its connection.
    auto waiting = std::make_shared<TConnectionLimit>(RConnectionLimitSettings{1, 60s, 30s});
    TDBConnectionPool x([&] { return db.Connect(); }, 10, waiting),
        y([&] { return db.Connect(); }, 10, waiting);
    auto first = x.GetConnection();
    std::shared_ptr<IDBConnection> second;
    std::thread other([&] { second = y.GetConnection(); });
    // Gives the other thread time to reach its wait, so the release below meets a pool already
    // waiting.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(second);
    first.reset();
    other.join();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->Connected());
    // The connection released to x had to give up its place before y's was counted; otherwise the
    // peak would be 2.
    EXPECT_EQ(waiting->PeakOpenCount(), 1);
}

TEST(ConnectionLimit, IdleConnectionsCloseAfterTheIdleTimeAndEveryClosedOneFreesItsPlace) {
    TTempPostgresDatabase db;
    auto admin = Admin();
    {
        auto closing = std::make_shared<TConnectionLimit>(RConnectionLimitSettings{2, 200ms, 5s});
        TDBConnectionPool a([&] { return db.Connect(); }, 10, closing);
        a.GetConnection().reset();
        // The pool is not called in the meantime: the 200 ms idle time alone gets the connection
        // closed.
        EXPECT_TRUE(Eventually([&] { return closing->OpenCount() == 0; }));
        EXPECT_EQ(a.IdleCount(), 0);
        EXPECT_TRUE(Eventually([&] { return ServerSessions(*admin, db.Name()) == 0; }));
        // Used again, the pool opens a new one.
        EXPECT_TRUE(a.GetConnection()->Connected());
        EXPECT_EQ(closing->PeakOpenCount(), 1);
    }
    auto limit = std::make_shared<TConnectionLimit>(RConnectionLimitSettings{2, 60s, 5s});
    // A factory that fails, a connection that outlives its pool, one released in a transaction and a pool
    // that ends with idle ones: each gives its place back.
    bool fail = true;
    auto b = std::make_unique<TDBConnectionPool>(
        [&]() -> std::shared_ptr<IDBConnection> {
            if (fail)
                throw EDatabaseError("refused");
            return db.Connect();
        },
        1, limit);
    EXPECT_THROW(b->GetConnection(), EDatabaseError);
    // The place taken for the new connection is given back when the factory throws.
    EXPECT_EQ(limit->OpenCount(), 0);
    fail = false;
    auto outliving = b->GetConnection();
    std::shared_ptr<IDBTransaction> open;
    {
        // With outliving this fills both places. The pool has room for one idle connection, so the
        // fall from 2 to 1 below comes from the open transaction, not from a full pool.
        auto inTransaction = b->GetConnection();
        open = inTransaction->BeginTransaction();
        EXPECT_EQ(limit->OpenCount(), 2);
    }
    EXPECT_EQ(limit->OpenCount(), 1);
    open.reset();
    // The pool goes while outliving is still in use; releasing that one afterwards must still free
    // its place in the limit.
    b.reset();
    outliving.reset();
    EXPECT_EQ(limit->OpenCount(), 0);
    TDBConnectionPool c([&] { return db.Connect(); }, 10, limit);
    c.GetConnection().reset();
    EXPECT_EQ(limit->OpenCount(), 1);
    {
        TDBConnectionPool d([&] { return db.Connect(); }, 10, limit);
        d.GetConnection().reset();
        EXPECT_EQ(limit->OpenCount(), 2);
    }
    // The end of d closed its own idle connection only; the one idle in c still counts.
    EXPECT_EQ(limit->OpenCount(), 1);
    limit->CloseIdle();
    EXPECT_EQ(limit->OpenCount(), 0);
    EXPECT_TRUE(Eventually([&] { return ServerSessions(*admin, db.Name()) == 0; }));
}

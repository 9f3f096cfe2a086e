// The connection pool over real Firebird connections.
#include <gtest/gtest.h>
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
    TOtherThread() : FThread([this] { Loop(); }) {}
    ~TOtherThread() {
        Do(nullptr);
        FThread.join();
    }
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
                FPending = false;
                FChanged.notify_all();
                return;
            }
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

}

TEST(ConnectionPool, ReleaseReturnsTheConnectionForReuse) {
    TTempFirebirdDatabase db;
    int made = 0;
    TDBConnectionPool pool([&] { ++made; return db.Connect(); });
    EXPECT_EQ(pool.Size(), 10);
    IDBConnection* first = nullptr;
    {
        auto c = pool.GetConnection();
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
        auto a = pool.GetConnection(), b = pool.GetConnection(), c = pool.GetConnection();
        EXPECT_NE(a.get(), b.get());
    }
    EXPECT_EQ(pool.IdleCount(), 2);
    std::shared_ptr<IDBTransaction> tx;
    {
        auto c = pool.GetConnection();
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
        a.reset();
        b.reset();
    });
    ASSERT_EQ(pool.IdleCount(), 2);
    // None of this thread's own is idle: the one released last.
    auto mine = pool.GetConnection();
    EXPECT_EQ(mine.get(), y);
    mine.reset();
    // The other thread's own is idle, though another was released after it.
    other.Do([&] { EXPECT_EQ(pool.GetConnection().get(), x); });
    EXPECT_EQ(pool.GetConnection().get(), y);
    EXPECT_EQ(pool.IdleCount(), 2);
}

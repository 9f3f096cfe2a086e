// The connection pool over real Firebird connections.
#include <gtest/gtest.h>
#include "Platform.Db.Firebird.h"
#include "Platform.Db.Pool.h"
#include "Platform.Db.Testing.h"

using namespace Platform::Db;
using Platform::Db::Testing::TTempFirebirdDatabase;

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

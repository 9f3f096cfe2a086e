// The connection pool: idle connections kept for reuse, handed out as shared pointers that return on release.
#include "Platform.Db.Pool.h"
#include <mutex>
#include <thread>
#include <vector>

namespace Platform::Db {

namespace {

struct RIdle {
    std::shared_ptr<IDBConnection> Connection;
    std::thread::id LastUser;
};

}

struct TDBConnectionPool::TState {
    TDBConnectionFactoryProc Factory;
    int Size = 0;
    std::mutex Lock;
    std::vector<RIdle> Idle;
};

TDBConnectionPool::TDBConnectionPool(TDBConnectionFactoryProc factory, int size)
    : FState(std::make_shared<TState>()) {
    if (!factory) throw Platform::Rtl::EArgumentException("Connection pool needs a connection factory");
    if (size < 1) throw Platform::Rtl::EArgumentException("Connection pool size must be at least 1");
    FState->Factory = std::move(factory);
    FState->Size = size;
}

TDBConnectionPool::~TDBConnectionPool() = default;

std::shared_ptr<IDBConnection> TDBConnectionPool::GetConnection() {
    std::shared_ptr<IDBConnection> connection;
    {
        // The thread's own connection of last time when it is idle, else the one idle shortest: a connection
        // that stays with one thread keeps its socket and buffers warm in that thread's caches.
        std::lock_guard guard(FState->Lock);
        auto& idle = FState->Idle;
        if (!idle.empty()) {
            auto chosen = std::prev(idle.end());
            const auto self = std::this_thread::get_id();
            for (auto it = idle.rbegin(); it != idle.rend(); ++it)
                if (it->LastUser == self) {
                    chosen = std::prev(it.base());
                    break;
                }
            connection = std::move(chosen->Connection);
            idle.erase(chosen);
        }
    }
    if (!connection) connection = FState->Factory();
    if (!connection) throw Platform::Rtl::EInvalidOperation("Connection factory returned no connection");
    std::weak_ptr<TState> pool = FState;
    // The handed-out pointer aliases the pooled one; its deleter puts the connection back.
    auto* raw = connection.get();
    return std::shared_ptr<IDBConnection>(raw, [pool, connection](IDBConnection*) mutable {
        auto state = pool.lock();
        if (!state) return;
        if (connection->Lost()) {
            // The session was lost: so, most likely, were the idle ones of the same server (a restart, every
            // attachment killed). They go too and the next users get new connections.
            std::vector<RIdle> dropped;
            std::lock_guard guard(state->Lock);
            dropped.swap(state->Idle);
            return;
        }
        if (connection->InTransaction()) return;
        try {
            connection->EnterIdle();
        } catch (...) {
            return;
        }
        std::lock_guard guard(state->Lock);
        if (static_cast<int>(state->Idle.size()) < state->Size)
            state->Idle.push_back({std::move(connection), std::this_thread::get_id()});
    });
}

int TDBConnectionPool::Size() const { return FState->Size; }

int TDBConnectionPool::IdleCount() const {
    std::lock_guard guard(FState->Lock);
    return static_cast<int>(FState->Idle.size());
}

}

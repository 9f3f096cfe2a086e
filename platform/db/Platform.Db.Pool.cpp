// The connection pool: idle connections kept for reuse, handed out as shared pointers that return on release;
// and the limit several pools share.
#include "Platform.Db.Pool.h"
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform::Db {

namespace {

using TClock = std::chrono::steady_clock;

struct RIdle {
    std::shared_ptr<IDBConnection> Connection;
    std::thread::id LastUser;
    TClock::time_point Since;
};

} // namespace

struct TConnectionLimit::TState {
    RConnectionLimitSettings Settings;
    std::mutex Lock;
    // A connection of one of the pools went idle or was closed.
    std::condition_variable Changed;
    std::condition_variable Wake;
    int Open = 0;
    int Peak = 0;
    // The pools' states, each listed while it lives (it leaves the list in its destructor, under Lock).
    std::vector<TDBConnectionPool::TState*> Pools;
    bool Stopping = false;
    std::thread Closer;

    // Counts connections closed (after they were), under no lock.
    void Closed(int ACount) {
        if (ACount == 0)
            return;
        std::lock_guard guard(Lock);
        Open -= ACount;
        Changed.notify_all();
    }
    // The idle connections (of every pool) idle since before AThreshold, out of their pools; under Lock.
    std::vector<std::shared_ptr<IDBConnection>> TakeIdleSince(TClock::time_point AThreshold);
    // The connection idle longest in any pool, out of its pool; null when none is idle. Under Lock.
    std::shared_ptr<IDBConnection> TakeLongestIdle();
    void CloseLoop();
};

struct TDBConnectionPool::TState {
    TDBConnectionFactoryProc Factory;
    int Size = 0;
    std::shared_ptr<TConnectionLimit::TState> Limit;
    std::mutex OwnLock;
    std::vector<RIdle> Idle;

    // A pool under a limit keeps its idle list under the limit's lock, which the limit's closer and the other
    // pools' evictions take too.
    std::mutex& Lock() { return Limit ? Limit->Lock : OwnLock; }

    ~TState() {
        if (!Limit)
            return;
        std::vector<RIdle> closing;
        {
            std::lock_guard guard(Limit->Lock);
            std::erase(Limit->Pools, this);
            closing.swap(Idle);
        }
        const int count = static_cast<int>(closing.size());
        closing.clear();
        Limit->Closed(count);
    }
};

std::vector<std::shared_ptr<IDBConnection>>
TConnectionLimit::TState::TakeIdleSince(TClock::time_point AThreshold) {
    std::vector<std::shared_ptr<IDBConnection>> taken;
    for (auto* pool : Pools) {
        auto& idle = pool->Idle;
        for (auto it = idle.begin(); it != idle.end();) {
            if (it->Since <= AThreshold) {
                taken.push_back(std::move(it->Connection));
                it = idle.erase(it);
            } else {
                ++it;
            }
        }
    }
    return taken;
}

std::shared_ptr<IDBConnection> TConnectionLimit::TState::TakeLongestIdle() {
    std::vector<RIdle>* from = nullptr;
    std::vector<RIdle>::iterator oldest;
    for (auto* pool : Pools)
        for (auto it = pool->Idle.begin(); it != pool->Idle.end(); ++it)
            if (!from || it->Since < oldest->Since) {
                from = &pool->Idle;
                oldest = it;
            }
    if (!from)
        return nullptr;
    auto connection = std::move(oldest->Connection);
    from->erase(oldest);
    return connection;
}

void TConnectionLimit::TState::CloseLoop() {
    std::unique_lock lock(Lock);
    const auto period = std::clamp<std::chrono::milliseconds>(
        Settings.IdleTime / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
    while (!Stopping) {
        Wake.wait_for(lock, period, [this] { return Stopping; });
        if (Stopping)
            break;
        auto expired = TakeIdleSince(TClock::now() - Settings.IdleTime);
        if (expired.empty())
            continue;
        const int count = static_cast<int>(expired.size());
        lock.unlock();
        expired.clear();
        lock.lock();
        Open -= count;
        Changed.notify_all();
    }
}

TConnectionLimit::TConnectionLimit(RConnectionLimitSettings ASettings) : FState(std::make_shared<TState>()) {
    if (ASettings.MaxOpen < 1)
        throw Platform::Rtl::EArgumentException("A connection limit must allow at least one connection");
    FState->Settings = ASettings;
    FState->Closer = std::thread([state = FState.get()] { state->CloseLoop(); });
}

TConnectionLimit::~TConnectionLimit() {
    {
        std::lock_guard guard(FState->Lock);
        FState->Stopping = true;
    }
    FState->Wake.notify_all();
    FState->Closer.join();
}

const RConnectionLimitSettings& TConnectionLimit::Settings() const {
    return FState->Settings;
}

int TConnectionLimit::OpenCount() const {
    std::lock_guard guard(FState->Lock);
    return FState->Open;
}

int TConnectionLimit::PeakOpenCount() const {
    std::lock_guard guard(FState->Lock);
    return FState->Peak;
}

int TConnectionLimit::IdleCount() const {
    std::lock_guard guard(FState->Lock);
    std::size_t count = 0;
    for (const auto* pool : FState->Pools)
        count += pool->Idle.size();
    return static_cast<int>(count);
}

void TConnectionLimit::CloseIdle() {
    std::vector<std::shared_ptr<IDBConnection>> closing;
    {
        std::lock_guard guard(FState->Lock);
        closing = FState->TakeIdleSince(TClock::time_point::max());
    }
    const int count = static_cast<int>(closing.size());
    closing.clear();
    FState->Closed(count);
}

TDBConnectionPool::TDBConnectionPool(TDBConnectionFactoryProc factory, int size,
                                     std::shared_ptr<TConnectionLimit> limit)
    : FState(std::make_shared<TState>()) {
    if (!factory)
        throw Platform::Rtl::EArgumentException("Connection pool needs a connection factory");
    if (size < 1)
        throw Platform::Rtl::EArgumentException("Connection pool size must be at least 1");
    FState->Factory = std::move(factory);
    FState->Size = size;
    if (limit) {
        FState->Limit = limit->FState;
        std::lock_guard guard(FState->Limit->Lock);
        FState->Limit->Pools.push_back(FState.get());
    }
}

TDBConnectionPool::~TDBConnectionPool() = default;

namespace {

// The thread's own connection of last time when it is idle, else the one idle shortest: a connection that
// stays with one thread keeps its socket and buffers warm in that thread's caches. Under the pool's lock.
std::shared_ptr<IDBConnection> TakeIdle(std::vector<RIdle>& AIdle) {
    if (AIdle.empty())
        return nullptr;
    auto chosen = std::prev(AIdle.end());
    const auto self = std::this_thread::get_id();
    for (auto it = AIdle.rbegin(); it != AIdle.rend(); ++it)
        if (it->LastUser == self) {
            chosen = std::prev(it.base());
            break;
        }
    auto connection = std::move(chosen->Connection);
    AIdle.erase(chosen);
    return connection;
}

} // namespace

std::shared_ptr<IDBConnection> TDBConnectionPool::GetConnection() {
    std::shared_ptr<IDBConnection> connection;
    auto* limit = FState->Limit.get();
    if (!limit) {
        for (;;) {
            {
                std::lock_guard guard(FState->OwnLock);
                connection = TakeIdle(FState->Idle);
            }
            // An idle connection whose session the server ended is closed, and the next one tried.
            if (!connection || !connection->IdleSessionEnded())
                break;
            connection.reset();
        }
        if (!connection)
            connection = FState->Factory();
    } else {
        for (;;) {
            // An idle one of this pool; else a new one within the limit, in the place of the connection idle
            // longest in any pool when the limit is reached; else wait for one of those to come.
            std::shared_ptr<IDBConnection> evicted;
            bool opening = false;
            {
                std::unique_lock lock(limit->Lock);
                const auto deadline = TClock::now() + limit->Settings.Wait;
                for (bool last = false;;) {
                    if ((connection = TakeIdle(FState->Idle)))
                        break;
                    if (limit->Open < limit->Settings.MaxOpen) {
                        ++limit->Open;
                        limit->Peak = std::max(limit->Peak, limit->Open);
                        opening = true;
                        break;
                    }
                    if ((evicted = limit->TakeLongestIdle())) {
                        opening = true;
                        break;
                    }
                    if (last) {
                        const auto seconds =
                            std::chrono::duration_cast<std::chrono::seconds>(limit->Settings.Wait).count();
                        throw EDatabaseError(
                            "Todas as " + std::to_string(limit->Settings.MaxOpen) +
                                " conexões permitidas com os bancos de dados estão em uso; nenhuma "
                                "ficou livre em " +
                                std::to_string(seconds) + " s.",
                            0, {}, TDatabaseErrorKind::ConnectionLimit);
                    }
                    last = limit->Changed.wait_until(lock, deadline) == std::cv_status::timeout;
                }
            }
            if (opening) {
                // The connection given up first, so that the server never sees more than the limit.
                evicted.reset();
                try {
                    connection = FState->Factory();
                } catch (...) {
                    limit->Closed(1);
                    throw;
                }
                if (!connection)
                    limit->Closed(1);
                break;
            }
            // An idle connection whose session the server ended is closed (and no longer counted), and the
            // next one tried.
            if (!connection->IdleSessionEnded())
                break;
            connection.reset();
            limit->Closed(1);
        }
    }
    if (!connection)
        throw Platform::Rtl::EInvalidOperation("Connection factory returned no connection");
    std::weak_ptr<TState> pool = FState;
    // The handed-out pointer aliases the pooled one; its deleter puts the connection back.
    auto* raw = connection.get();
    return std::shared_ptr<IDBConnection>(
        raw, [pool, limitState = FState->Limit, connection](IDBConnection*) mutable {
            auto state = pool.lock();
            std::vector<RIdle> dropped;
            bool kept = false;
            if (state) {
                if (connection->Lost()) {
                    // The session was lost: so, most likely, were the idle ones of the same server (a
                    // restart, every attachment killed). They go too and the next users get new connections.
                    std::lock_guard guard(state->Lock());
                    dropped.swap(state->Idle);
                } else if (!connection->InTransaction()) {
                    bool idle = true;
                    try {
                        connection->EnterIdle();
                    } catch (...) {
                        idle = false;
                    }
                    if (idle) {
                        std::lock_guard guard(state->Lock());
                        if (static_cast<int>(state->Idle.size()) < state->Size) {
                            state->Idle.push_back(
                                {std::move(connection), std::this_thread::get_id(), TClock::now()});
                            kept = true;
                            if (limitState)
                                limitState->Changed.notify_all();
                        }
                    }
                }
            }
            const int closed = static_cast<int>(dropped.size()) + (kept ? 0 : 1);
            dropped.clear();
            connection.reset();
            if (limitState)
                limitState->Closed(closed);
            // Last: the pool's state may end here, and its destructor takes the limit's lock.
            state.reset();
        });
}

int TDBConnectionPool::Size() const {
    return FState->Size;
}

int TDBConnectionPool::IdleCount() const {
    std::lock_guard guard(FState->Lock());
    return static_cast<int>(FState->Idle.size());
}

} // namespace Platform::Db

// A pool of connections made by a factory; a connection goes back to the pool when its last user lets it go.
// Pools may share a limit: the connections of all of them counted together, idle ones closed after a while.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include "Platform.Db.Connection.h"

namespace Platform::Db {

class IDBConnectionPool {
public:
    virtual ~IDBConnectionPool() = default;
    // An idle pooled connection, or a new one from the factory when none is idle. The connection returns to
    // the pool when the last std::shared_ptr to it is released.
    virtual std::shared_ptr<IDBConnection> GetConnection() = 0;
    virtual int Size() const = 0;
    virtual int IdleCount() const = 0;
};

using TDBConnectionFactoryProc = std::function<std::shared_ptr<IDBConnection>()>;

struct RConnectionLimitSettings {
    int MaxOpen = 32;                          // open connections of all the pools together, idle or in use
    std::chrono::milliseconds IdleTime{60000}; // an idle connection is closed after this long
    std::chrono::milliseconds Wait{10000};     // how long a pool waits for a connection at the limit
};

// The connections of the pools made with it, counted together: at most MaxOpen are open at once, and one idle
// for IdleTime is closed (by a thread of the limit's own). A pool that needs a new connection at the limit
// first closes the connection idle longest in any of its pools; with none idle it waits up to Wait for one to
// be released or closed, then raises EDatabaseError of kind ConnectionLimit. Thread-safe.
class TConnectionLimit {
public:
    explicit TConnectionLimit(RConnectionLimitSettings ASettings);
    // Stops closing idle connections; its pools still count their connections against the limit.
    ~TConnectionLimit();
    TConnectionLimit(const TConnectionLimit&) = delete;
    TConnectionLimit& operator=(const TConnectionLimit&) = delete;

    const RConnectionLimitSettings& Settings() const;
    // The connections open now (in use or idle), and the most ever open at once.
    int OpenCount() const;
    int PeakOpenCount() const;
    int IdleCount() const;
    // Closes every idle connection of the pools now.
    void CloseIdle();

private:
    friend class TDBConnectionPool;
    struct TState;
    std::shared_ptr<TState> FState;
};

// Thread-safe. Keeps at most size idle connections; one released beyond that, or released while it still has
// an open transaction, is dropped instead of kept. A connection released after it lost its session is dropped
// with every idle one, so that no broken connection is handed out again; an idle one whose session the server
// ended meanwhile (IDBConnection::IdleSessionEnded) is closed instead of handed out, and the next one taken.
// Connections may outlive the pool (they are then dropped on release). With a limit the pool's connections
// count against it, as above.
class TDBConnectionPool : public IDBConnectionPool {
public:
    static constexpr int DefaultSize = 10;

    explicit TDBConnectionPool(TDBConnectionFactoryProc factory, int size = DefaultSize,
                               std::shared_ptr<TConnectionLimit> limit = nullptr);
    ~TDBConnectionPool() override;

    std::shared_ptr<IDBConnection> GetConnection() override;
    int Size() const override;
    int IdleCount() const override;

private:
    friend class TConnectionLimit;
    struct TState;
    std::shared_ptr<TState> FState;
};

} // namespace Platform::Db

// A pool of connections made by a factory; a connection goes back to the pool when its last user lets it go.
#pragma once
#include <functional>
#include <memory>
#include "Platform.Db.Connection.h"

namespace Platform::Db {

class IDBConnectionPool {
public:
    virtual ~IDBConnectionPool() = default;
    // An idle pooled connection, or a new one from the factory when none is idle. The connection returns to the
    // pool when the last std::shared_ptr to it is released.
    virtual std::shared_ptr<IDBConnection> GetConnection() = 0;
    virtual int Size() const = 0;
    virtual int IdleCount() const = 0;
};

using TDBConnectionFactoryProc = std::function<std::shared_ptr<IDBConnection>()>;

// Thread-safe. Keeps at most size idle connections; one released beyond that, or released while it still has
// an open transaction, is dropped instead of kept. A connection released after it lost its session is dropped
// with every idle one, so that no broken connection is handed out again. Connections may outlive the pool (they
// are then dropped on release).
class TDBConnectionPool : public IDBConnectionPool {
public:
    static constexpr int DefaultSize = 10;

    explicit TDBConnectionPool(TDBConnectionFactoryProc factory, int size = DefaultSize);
    ~TDBConnectionPool() override;

    std::shared_ptr<IDBConnection> GetConnection() override;
    int Size() const override;
    int IdleCount() const override;

private:
    struct TState;
    std::shared_ptr<TState> FState;
};

}

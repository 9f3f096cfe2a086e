// Makes the per-thread connections that the container hands out and keeps every one of them.
#include "uConnectionManager.h"

#include "Platform.Rtl.Threads.h"
#include "uDMConnection.h"
#include "Vantrel.Persistence.Utils.h"

namespace Zuv::App {

// Gives out database connections and keeps a shared reference to each one, so that a single call
// can later close or reconfigure them all. The data module supplies the connection itself on the
// main thread and the model to clone on other threads. FLock guards the list only: the methods
// that walk it copy it under the lock and talk to the server after releasing it.
std::shared_ptr<Platform::Db::IDBConnection> TConnectionManager::GetNewConnectionInstance() {
    std::shared_ptr<Platform::Db::IDBConnection> connection;
    if (Platform::Rtl::TThread::IsMainThread()) {
        connection = dmConnection().Connection();
    } else {
        connection = Vantrel::Persistence::TPersistenceUtils::CloneConnection(dmConnection().Connection());
        connection->Connect();
    }
    std::lock_guard lock(FLock);
    FConnections.push_back(connection);
    return connection;
}

void TConnectionManager::DisconnectAll() {
    std::vector<std::shared_ptr<Platform::Db::IDBConnection>> connections;
    {
        std::lock_guard lock(FLock);
        // A connection added after this copy is not part of this pass; the shared pointers keep
        // the copied ones alive meanwhile.
        connections = FConnections;
    }
    for (const auto& connection : connections)
        if (connection && connection->Connected())
            connection->Disconnect();
}

void TConnectionManager::AplicarParametros(const Platform::Db::TConnectionParams& AParams) {
    std::vector<std::shared_ptr<Platform::Db::IDBConnection>> connections;
    {
        std::lock_guard lock(FLock);
        connections = FConnections;
    }
    for (const auto& connection : connections) {
        if (!connection)
            continue;
        if (connection->Connected())
            connection->Disconnect();
        // Only the names present in AParams are overwritten; a connection's other parameters stay
        // as they were.
        for (const std::string& name : AParams.Names())
            connection->Params().SetValue(name, AParams.Value(name));
    }
}

std::size_t TConnectionManager::Count() const {
    std::lock_guard lock(FLock);
    return FConnections.size();
}

} // namespace Zuv::App

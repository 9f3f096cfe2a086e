// Makes the per-thread connections that the container hands out and keeps every one of them.
#pragma once
#include <memory>
#include <mutex>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Di.Types.h"

namespace Zuv::App {

class TConnectionManager {
public:
    // The user interface's thread gets the data module's connection itself (opened by its first user); any
    // other thread a clone of it, connected at once. Every connection is kept in the order made.
    std::shared_ptr<Platform::Db::IDBConnection> GetNewConnectionInstance();
    // Disconnects every kept connection that is connected; the list keeps them.
    void DisconnectAll();
    // The connection settings changed: every kept connection is closed and takes these parameters, so that
    // its next use connects to the new server and database.
    void AplicarParametros(const Platform::Db::TConnectionParams& AParams);
    std::size_t Count() const;

private:
    mutable std::mutex FLock; // threads add their connections concurrently
    std::vector<std::shared_ptr<Platform::Db::IDBConnection>> FConnections;
};

} // namespace Zuv::App

ZUV_DI_CLASS(Zuv::App::TConnectionManager, "uConnectionManager.TConnectionManager")

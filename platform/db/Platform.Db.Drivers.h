// The driver registry: connections made by the "DriverID" parameter, drivers registered by explicit calls.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Db.Connection.h"

namespace Platform::Db {

// Makes a new, unconnected connection of one driver from its parameters.
using TConnectionFactory = std::function<std::shared_ptr<IDBConnection>(const TConnectionParams& params)>;

// Process-wide and thread-safe. Driver IDs compare without regard to case.
class TDBDriverRegistry {
public:
    // The registry with the built-in drivers "FB" and "PG" registered (once, on first use).
    static TDBDriverRegistry& Instance();

    void RegisterDriver(std::string_view driverId, TConnectionFactory factory);
    bool IsRegistered(std::string_view driverId) const;
    std::vector<std::string> DriverIDs() const;
    // EDatabaseError "Driver \"%s\" is not registered" for an unknown or empty "DriverID".
    std::shared_ptr<IDBConnection> CreateConnection(const TConnectionParams& params) const;

    TDBDriverRegistry();
    ~TDBDriverRegistry();
    TDBDriverRegistry(const TDBDriverRegistry&) = delete;
    TDBDriverRegistry& operator=(const TDBDriverRegistry&) = delete;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// A new, unconnected connection of the driver that params' "DriverID" names.
std::shared_ptr<IDBConnection> CreateConnection(const TConnectionParams& params);

// Registration functions of the drivers, called by TDBDriverRegistry::Instance. Each driver's source defines
// its own (Platform.Db.Firebird.cpp, Platform.Db.PostgreSQL.cpp).
void RegisterFirebirdDriver(TDBDriverRegistry& registry);
void RegisterPostgreSQLDriver(TDBDriverRegistry& registry);

} // namespace Platform::Db

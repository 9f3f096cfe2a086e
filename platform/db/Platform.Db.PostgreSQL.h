// The PostgreSQL driver ("PG") over libpq, behind the same connection contract as the Firebird driver.
#pragma once
#include <memory>
#include "Platform.Db.Connection.h"

namespace Platform::Db {

// A new, unconnected PostgreSQL connection. Parameters: "Server" (a host, or "host/port" whose port wins over
// "Port"), "Port", "Database", "User_Name", "Password", "ApplicationName". Text travels as UTF-8.
std::shared_ptr<IDBConnection> NewPostgreSQLConnection(const TConnectionParams& params);

}

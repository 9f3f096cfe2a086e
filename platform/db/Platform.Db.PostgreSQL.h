// The PostgreSQL driver ("PG") over libpq, behind the same connection contract as the Firebird driver.
#pragma once
#include <memory>
#include <string>
#include "Platform.Db.Connection.h"

namespace Platform::Db {

// A new, unconnected PostgreSQL connection. Parameters: "Server" (a host, or "host/port" whose port wins over
// "Port"), "Port", "Database", "User_Name", "Password", "ApplicationName". Text travels as UTF-8.
std::shared_ptr<IDBConnection> NewPostgreSQLConnection(const TConnectionParams& params);

// The verifier the server keeps for a login role's password, computed on the client in the form the server's
// "password_encryption" asks for (connecting first when needed). A CREATE or ALTER ROLE that writes the
// verifier instead of the password keeps the password itself out of the statement text, and so out of every
// log that records statements. EDatabaseError for a connection of another driver.
std::string PostgresPasswordVerifier(IDBConnection& connection, const std::string& role,
                                     const std::string& password);

} // namespace Platform::Db

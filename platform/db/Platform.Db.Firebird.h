// The Firebird driver ("FB") over the Firebird 3 client: a TCP server or the embedded engine.
#pragma once
#include <memory>
#include <string>
#include "Platform.Db.Connection.h"

namespace Platform::Db {

// Where a Firebird connection goes, read from the driver parameters: "Server" is a host or "host/port" (a
// port there wins over "Port"); no server, or "Protocol" = "Local", means the embedded engine on the file
// "Database".
struct RFirebirdTarget {
    std::string Host; // empty for the embedded engine
    int Port = 0;     // 0 when neither "Server" nor "Port" names one (the client's default 3050)
    std::string Database;
    bool Embedded() const { return Host.empty(); }
    // The client's connect string: "host/port:database", "host:database" or the bare path.
    std::string ConnectString() const;
    // The service manager's name on that server: "host/port:service_mgr", or "service_mgr" for the embedded
    // one.
    std::string ServiceManagerName() const;
};
RFirebirdTarget ResolveFirebirdTarget(const TConnectionParams& params);

// A new, unconnected Firebird connection. "CharacterSet" defaults to "WIN1252"; text is converted between it
// and UTF-8 ("UTF8" and "NONE" pass bytes through).
std::shared_ptr<IDBConnection> NewFirebirdConnection(const TConnectionParams& params);

// Creates the database that params name, with the default character set (page size 8192, dialect 3).
// EDatabaseError when it exists or cannot be created.
// "ForcedWrites" = "False" makes a database whose pages the engine does not write through at each commit (for
// scratch databases only: a crash can lose committed work).
void CreateFirebirdDatabase(const TConnectionParams& params, const std::string& characterSet = "WIN1252");
// Drops the database that params name (it must have no other attachment).
void DropFirebirdDatabase(const TConnectionParams& params);

} // namespace Platform::Db

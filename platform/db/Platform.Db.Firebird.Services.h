// Firebird backup and restore through the service manager of a server ("host/port") or of the embedded
// engine.
#pragma once
#include <functional>
#include <string>
#include "Platform.Db.Connection.h"

namespace Platform::Db {

// Where the service runs and on which database. An empty Host means the local embedded engine; a Port of 1 or
// more is added to the host as "host/port" (unless Host already names one).
class TFirebirdService {
public:
    std::string Host;
    int Port = 0;
    std::string Database;
    std::string User;
    std::string Password;
    // Each line of the service's verbose output, as it comes.
    std::function<void(const std::string& line)> OnProgress;

    // Host, port, database and login taken from Firebird connection parameters.
    void AssignParams(const TConnectionParams& params);
    // "host/port:service_mgr", "host:service_mgr" or "service_mgr".
    std::string ServiceManagerName() const;

protected:
    TFirebirdService() = default;
    ~TFirebirdService() = default;
};

// Backs Database up into a backup (.fbk) file; the path is on the machine of the server.
class TFirebirdBackupService : public TFirebirdService {
public:
    void Backup(const std::string& backupFile) const;
};

// Restores a backup file into Database, replacing the database when it exists. The database must have no
// attachment at that moment.
class TFirebirdRestoreService : public TFirebirdService {
public:
    void Restore(const std::string& backupFile) const;
};

} // namespace Platform::Db

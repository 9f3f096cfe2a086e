// Test fixtures for every module's tests: fresh Firebird databases (embedded or on the loopback server) and
// the settings of the loopback servers from the ZUV_TEST_* environment (defaults as scripts/test-env.sh).
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include "Platform.Db.Connection.h"

namespace Platform::Db::Testing {

struct RServerSettings {
    std::string Host;
    int Port = 0;
    std::string User;
    std::string Password;
    std::string Database; // PostgreSQL: the test database; Firebird: the folder for server-side files
};
// ZUV_TEST_FB_HOST/PORT/USER/PASSWORD/DATA: 127.0.0.1, 3055, SYSDBA, zuvtest, /tmp/zuv-test-firebird.
RServerSettings FirebirdServerSettings();
// ZUV_TEST_PG_HOST/PORT/USER/PASSWORD/DATABASE: 127.0.0.1, 55432, zuv, zuvtest, zuv_test.
RServerSettings PostgresServerSettings();

// A folder of its own under the system's temporary folder, removed with everything in it at destruction.
class TTempFolder {
public:
    explicit TTempFolder(const std::string& prefix = "zuv-test");
    explicit TTempFolder(const std::filesystem::path& parent, const std::string& prefix);
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

// A new empty WIN1252 Firebird database in a folder of its own, dropped at destruction. The engine knows a
// database by its file's inode, so a dropped database's inode number stays taken: the next scratch databases
// of the process never get it.
class TTempFirebirdDatabase {
public:
    enum class TKind { Embedded, Server };
    // Embedded: a file under the system's temporary folder, opened by the embedded engine.
    // Server: a file under the ZUV_TEST_FB_DATA folder, opened through the loopback server.
    explicit TTempFirebirdDatabase(TKind kind = TKind::Embedded);
    // Embedded: a copy of the database file at copyOf, which no connection may have open while it is copied
    // (a template that a test executable builds once).
    explicit TTempFirebirdDatabase(const std::filesystem::path& copyOf);
    ~TTempFirebirdDatabase();
    TTempFirebirdDatabase(const TTempFirebirdDatabase&) = delete;
    TTempFirebirdDatabase& operator=(const TTempFirebirdDatabase&) = delete;

    TKind Kind() const { return FKind; }
    // "DriverID" = "FB", "Database", "User_Name", "Password", "CharacterSet" = "WIN1252", and for the server
    // "Server" = host and "Port" = port.
    const TConnectionParams& Params() const { return FParams; }
    const std::filesystem::path& FilePath() const { return FFile; }
    // A new connection to the database, already connected.
    std::shared_ptr<IDBConnection> Connect() const;

private:
    TKind FKind;
    std::unique_ptr<TTempFolder> FFolder;
    std::filesystem::path FFile;
    TConnectionParams FParams;
};

// A new empty PostgreSQL database on the loopback server (a unique name), dropped at destruction.
class TTempPostgresDatabase {
public:
    TTempPostgresDatabase();
    ~TTempPostgresDatabase();
    TTempPostgresDatabase(const TTempPostgresDatabase&) = delete;
    TTempPostgresDatabase& operator=(const TTempPostgresDatabase&) = delete;

    const std::string& Name() const { return FName; }
    // "DriverID" = "PG", "Server", "Port", "Database" = Name(), "User_Name", "Password".
    const TConnectionParams& Params() const { return FParams; }
    std::shared_ptr<IDBConnection> Connect() const;

private:
    std::string FName;
    TConnectionParams FParams;
};

// A name no other test process uses at the same time: prefix + process id + counter + random digits.
std::string UniqueName(const std::string& prefix);

// Stops the Firebird client and the embedded engine with their threads; every attachment still open is ended.
// Runs once, by itself when a test process ends.
void ShutdownFirebirdClient();

} // namespace Platform::Db::Testing

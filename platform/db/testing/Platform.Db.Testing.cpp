// Test fixtures: fresh Firebird and PostgreSQL databases and the loopback servers' settings.
#include "Platform.Db.Testing.h"
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <ibase.h>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Firebird.h"
#include "Platform.Db.Query.h"

namespace Platform::Db::Testing {

namespace {
std::string Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}
int EnvPort(const char* name, int fallback) {
    const std::string v = Env(name, "");
    if (v.empty())
        return fallback;
    try {
        return std::stoi(v);
    } catch (const std::exception&) {
        throw Platform::Rtl::EConvertError("'" + v + "' is not a valid integer value");
    }
}
} // namespace

RServerSettings FirebirdServerSettings() {
    return {Env("ZUV_TEST_FB_HOST", "127.0.0.1"), EnvPort("ZUV_TEST_FB_PORT", 3055),
            Env("ZUV_TEST_FB_USER", "SYSDBA"), Env("ZUV_TEST_FB_PASSWORD", "zuvtest"),
            Env("ZUV_TEST_FB_DATA", "/tmp/zuv-test-firebird")};
}

RServerSettings PostgresServerSettings() {
    return {Env("ZUV_TEST_PG_HOST", "127.0.0.1"), EnvPort("ZUV_TEST_PG_PORT", 55432),
            Env("ZUV_TEST_PG_USER", "zuv"), Env("ZUV_TEST_PG_PASSWORD", "zuvtest"),
            Env("ZUV_TEST_PG_DATABASE", "zuv_test")};
}

namespace {

// The engine knows a database by its file's identity (device and inode), and keeps some state of a dropped
// one for a while after the drop. A new scratch file that got the dropped file's inode number would meet that
// state: its attachments were shut down ("connection shutdown") when the tests made many databases in one
// process. So each dropped file's inode stays taken, emptied, by a descriptor of ours (the newest few
// hundred).
class TPinnedInodes {
public:
    void Pin(int fd) {
        std::lock_guard lock(FLock);
        FFds.push_back(fd);
        if (FFds.size() > Limit) {
            ::close(FFds.front());
            FFds.pop_front();
        }
    }

private:
    static constexpr std::size_t Limit = 256;
    std::mutex FLock;
    std::deque<int> FFds;
};

TPinnedInodes& PinnedInodes() {
    static auto* pinned = new TPinnedInodes; // the descriptors go with the process
    return *pinned;
}

// Made before any test runs, so it goes after every database and connection the tests keep in statics: the
// embedded engine's threads stop before the process ends, instead of running on while the leak checker, which
// runs last, stops the world.
struct TEngineShutdown {
    ~TEngineShutdown() { ShutdownFirebirdClient(); }
} EngineShutdown;

} // namespace

void ShutdownFirebirdClient() {
    static std::once_flag once;
    std::call_once(once, [] { fb_shutdown(0, fb_shutrsn_app_stopped); });
}

std::string UniqueName(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device{}();
    return prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
           std::to_string(salt % 100000);
}

TTempFolder::TTempFolder(const std::string& prefix)
    : TTempFolder(std::filesystem::temp_directory_path(), prefix) {}

TTempFolder::TTempFolder(const std::filesystem::path& parent, const std::string& prefix) {
    std::filesystem::create_directories(parent);
    FPath = parent / UniqueName(prefix);
    std::filesystem::create_directory(FPath);
}

TTempFolder::~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

namespace {
TConnectionParams FirebirdParams(TTempFirebirdDatabase::TKind kind, const std::filesystem::path& file) {
    const RServerSettings server = FirebirdServerSettings();
    TConnectionParams params;
    params.SetValue("DriverID", "FB");
    if (kind == TTempFirebirdDatabase::TKind::Server) {
        params.SetValue("Server", server.Host);
        params.SetValue("Port", std::to_string(server.Port));
        params.SetValue("Protocol", "TCPIP");
    }
    params.SetValue("Database", file.string());
    params.SetValue("User_Name", server.User);
    params.SetValue("Password", server.Password);
    params.SetValue("CharacterSet", "WIN1252");
    return params;
}
} // namespace

TTempFirebirdDatabase::TTempFirebirdDatabase(TKind kind) : FKind(kind) {
    const RServerSettings server = FirebirdServerSettings();
    FFolder = kind == TKind::Embedded
                  ? std::make_unique<TTempFolder>("zuv-fb")
                  : std::make_unique<TTempFolder>(std::filesystem::path(server.Database), "zuv-fb");
    FFile = FFolder->Path() / "test.fdb";
    FParams = FirebirdParams(kind, FFile);
    // Scratch databases need no write-through at each commit; the tests commit a great deal.
    TConnectionParams create = FParams;
    create.SetValue("ForcedWrites", "False");
    CreateFirebirdDatabase(create, "WIN1252");
}

TTempFirebirdDatabase::TTempFirebirdDatabase(const std::filesystem::path& copyOf) : FKind(TKind::Embedded) {
    FFolder = std::make_unique<TTempFolder>("zuv-fb");
    FFile = FFolder->Path() / "test.fdb";
    std::filesystem::copy_file(copyOf, FFile);
    FParams = FirebirdParams(FKind, FFile);
}

TTempFirebirdDatabase::~TTempFirebirdDatabase() {
    // Open before the drop, so the inode outlives the file's name; a server's file may not be ours to open.
    const int fd = ::open(FFile.c_str(), O_RDWR | O_CLOEXEC);
    try {
        DropFirebirdDatabase(FParams);
    } catch (...) {
    }
    if (fd < 0)
        return;
    std::error_code ec;
    if (std::filesystem::exists(FFile, ec) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return;
    }
    PinnedInodes().Pin(fd);
}

std::shared_ptr<IDBConnection> TTempFirebirdDatabase::Connect() const {
    auto connection = NewFirebirdConnection(FParams);
    connection->Connect();
    return connection;
}

namespace {
TConnectionParams PostgresParams(const RServerSettings& s, const std::string& database) {
    TConnectionParams p;
    p.SetValue("DriverID", "PG");
    p.SetValue("Server", s.Host);
    p.SetValue("Port", std::to_string(s.Port));
    p.SetValue("Database", database);
    p.SetValue("User_Name", s.User);
    p.SetValue("Password", s.Password);
    return p;
}
} // namespace

TTempPostgresDatabase::TTempPostgresDatabase() {
    const RServerSettings server = PostgresServerSettings();
    // Names are made here from digits and letters only, so the identifier needs no quoting.
    FName = UniqueName("zuvt");
    auto admin = CreateConnection(PostgresParams(server, server.Database));
    admin->Connect();
    admin->CreateQuery()->ExecSQL("CREATE DATABASE " + FName);
    FParams = PostgresParams(server, FName);
}

TTempPostgresDatabase::~TTempPostgresDatabase() {
    try {
        const RServerSettings server = PostgresServerSettings();
        auto admin = CreateConnection(PostgresParams(server, server.Database));
        admin->Connect();
        try {
            admin->CreateQuery()->ExecSQL("DROP DATABASE IF EXISTS " + FName + " WITH (FORCE)");
            return;
        } catch (const std::exception&) {
            // FORCE ends no session the account may not signal: the autovacuum worker of a database that
            // was written a lot. A plain drop cancels that worker itself once the account's own sessions
            // (a pool still open in the test) are ended; one of them may connect again in between.
        }
        for (int attempt = 0; attempt < 50; ++attempt) {
            try {
                admin->CreateQuery()->ExecSQL(
                    "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + FName +
                    "' AND usename = current_user AND pid <> pg_backend_pid()");
                admin->CreateQuery()->ExecSQL("DROP DATABASE IF EXISTS " + FName);
                return;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    } catch (...) {
    }
}

std::shared_ptr<IDBConnection> TTempPostgresDatabase::Connect() const {
    auto connection = CreateConnection(FParams);
    connection->Connect();
    return connection;
}

} // namespace Platform::Db::Testing

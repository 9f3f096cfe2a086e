// The tests' program folder, installation settings, "config.ini" and the server database "zuv.fdb" it names,
// made once per test executable, and the shell's container wiring on it.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Platform.Db.Connection.h"
#include "uShellInterfaces.h"

namespace AppTest {

// Stands in for the user interface's event loop: work posted from other threads runs when the test pumps it.
class TMainLoop {
public:
    TMainLoop();
    ~TMainLoop();
    TMainLoop(const TMainLoop&) = delete;
    TMainLoop& operator=(const TMainLoop&) = delete;
    // Runs posted work until nothing is posted and done() holds (or five minutes passed).
    void RunUntil(const std::function<bool()>& done);

private:
    std::mutex FLock;
    std::condition_variable FReady;
    std::deque<std::function<void()>> FWork;
};

// The program folder (ends in "/") and the database that its "config.ini" points to.
const std::string& AppFolder();
const std::string& DatabaseFolder();
std::string DatabasePath();
Platform::Db::TConnectionParams DatabaseParams();
// A new connection to "zuv.fdb", connected.
std::shared_ptr<Platform::Db::IDBConnection> ConnectDatabase();

// The rows of the general log LOG_GERAL, oldest first.
struct RLogRow {
    bool Erro;
    std::string Tipo, Subtipo, Historico;
};
std::vector<RLogRow> LogRows();
void ClearLogRows();
// Runs one statement on a connection of its own.
void Execute(const std::string& ASql);

// Once per process: the program's classes, the installation's secrets, the shell's registrations, the calling
// thread's connection connected, the global configuration made on it, the general-log tables and the security
// tables.
void PrepareShell();

} // namespace AppTest

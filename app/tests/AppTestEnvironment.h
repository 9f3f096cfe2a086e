// The tests' program folder, installation settings, "config.ini" and the server database "zuv.fdb" it names,
// made once per test executable, and stand-ins for the access-control and log-manager classes.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Platform.Db.Connection.h"
#include "uShellInterfaces.h"

namespace AppTest {

// The program folder (ends in "/") and the database that its "config.ini" points to.
const std::string& AppFolder();
const std::string& DatabaseFolder();
std::string DatabasePath();
Platform::Db::TConnectionParams DatabaseParams();
// A new connection to "zuv.fdb", connected.
std::shared_ptr<Platform::Db::IDBConnection> ConnectDatabase();

// The rows the stand-in log manager was asked to write.
struct RLogRow {
    bool Erro;
    std::string Tipo, Subtipo, Historico;
};
std::vector<RLogRow> LoggedRows();
void ClearLoggedRows();

// Registers the stand-ins with the class registry (once).
void RegisterStandIns();

}

// The connection data module: the one database connection of the user interface's thread, its driver
// parameters filled from "config.ini".
#pragma once
#include <memory>
#include "Platform.Db.Connection.h"

namespace Zuv::App {

struct RConexaoConfig;

class TdmConnection {
public:
    // Made unconnected, with the parameters of "config.ini".
    TdmConnection();
    TdmConnection(const TdmConnection&) = delete;
    TdmConnection& operator=(const TdmConnection&) = delete;

    // Fills the driver parameters from "config.ini" (the database path by the folder rule); does not connect.
    // True when a value changed: a connection open with the old values is then closed, so that its next use
    // connects with the new ones.
    bool CarregarConfiguracoes();

    // The driver parameters for the five connection settings and the database path, with the installation's
    // time limit of every call to the server ("StatementTimeout").
    static Platform::Db::TConnectionParams DriverParams(const std::string& AHostName, int APort,
                                                        const std::string& ADatabase,
                                                        const std::string& AUser,
                                                        const std::string& APassword);

    const std::shared_ptr<Platform::Db::IDBConnection>& Connection() const { return FConnection; }

private:
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
};

// The process's data module, made on the first call from whichever thread makes it.
TdmConnection& dmConnection();

} // namespace Zuv::App

// The connection data module: the user interface thread's database connection, set from "config.ini".
#include "uDMConnection.h"

#include <mutex>
#include "Platform.Db.Drivers.h"
#include "UArquivoINI.h"
#include "UFuncoesPath.h"
#include "uInstallationSettings.h"

namespace Zuv::App {

// Turns the settings of the INI file into driver parameters and keeps them on one long-lived
// connection object. The constructor creates that object and loads it through
// CarregarConfiguracoes, which can be called again to pick up edited settings. Nothing here opens
// the connection; dmConnection hands out the single module that owns it.
Platform::Db::TConnectionParams TdmConnection::DriverParams(const std::string& AHostName, int APort,
                                                            const std::string& ADatabase,
                                                            const std::string& AUser,
                                                            const std::string& APassword) {
    Platform::Db::TConnectionParams params;
    params.SetValue("DriverID", "FB");
    params.SetValue("Server", AHostName);
    params.SetValue("Port", std::to_string(APort));
    params.SetValue("Database", ADatabase);
    params.SetValue("User_Name", AUser);
    params.SetValue("Password", APassword);
    params.SetValue("Protocol", "TCPIP");
    params.SetValue("CharacterSet", "WIN1252");
    params.SetValue("ExtendedMetadata", "False");
    // No call waits on the server without end: a server that stopped answering is told to the clerk.
    params.SetValue("StatementTimeout",
                    std::to_string(TInstallationSettings::Instance()->TempoLimiteBanco()));
    return params;
}

TdmConnection::TdmConnection() {
    // The driver alone is enough to create the object; CarregarConfiguracoes then fills in the
    // rest.
    Platform::Db::TConnectionParams params;
    params.SetValue("DriverID", "FB");
    FConnection = Platform::Db::CreateConnection(params);
    CarregarConfiguracoes();
}

bool TdmConnection::CarregarConfiguracoes() {
    TArquivoINI ini;
    const std::string database = TFuncoesPath::ConnectionUrl(ini.Folder, "zuv.fdb", false);
    // A reference to the connection's own parameters, so the writes below take effect on it
    // directly.
    auto& target = FConnection->Params();
    const Platform::Db::TConnectionParams params =
        DriverParams(ini.HostName, ini.Port, database, ini.User, ini.Password);
    // Compared before anything is written: a port going from 3050 to 3051 makes this true, while
    // rereading an unchanged file leaves it false and an open connection undisturbed.
    bool mudou = false;
    for (const std::string& name : params.Names())
        mudou = mudou || target.Value(name) != params.Value(name);
    if (mudou && FConnection->Connected())
        FConnection->Disconnect();
    for (const std::string& name : params.Names())
        target.SetValue(name, params.Value(name));
    return mudou;
}

TdmConnection& dmConnection() {
    static std::once_flag once;
    static std::unique_ptr<TdmConnection> module;
    // If the constructor throws, call_once leaves the flag unset, so the next call tries again.
    std::call_once(once, [] { module = std::make_unique<TdmConnection>(); });
    return *module;
}

} // namespace Zuv::App

// The server host: servers that put REST modules on one HTTP listener each, the global server with the shared
// connection pools and the global modules, and the manager that starts and stops them together.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Db.Pool.h"
#include "Platform.Http.Server.h"
#include "Vantrel.Logging.h"

namespace Vantrel::XData {

class IXDataServer {
public:
    virtual ~IXDataServer() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    // Serves the module under its base URL; modules are added before the server starts.
    virtual void AddModule(std::shared_ptr<Platform::Http::THttpServerModule> AModule) = 0;
    virtual std::string ServerName() const = 0;
};

class TXDataServer : public IXDataServer {
public:
    TXDataServer(std::string AServerName, const Vantrel::Core::TLogAppenderList& ALogAppenders,
                 bool AUseQueue, Platform::Http::THttpServerSettings ASettings = {});
    ~TXDataServer() override;
    void Start() override;
    void Stop() override;
    bool IsRunning() const override;
    // A framework module is told here that its construction is complete ("Module %s criado.").
    void AddModule(std::shared_ptr<Platform::Http::THttpServerModule> AModule) override;
    std::string ServerName() const override { return FServerName; }
    // In the order added.
    const std::vector<std::shared_ptr<Platform::Http::THttpServerModule>>& Modules() const;
    const std::shared_ptr<Vantrel::Core::TVLogger>& Logger() const { return FLogger; }

private:
    std::string FServerName;
    std::unique_ptr<Platform::Http::THttpServer> FHttpServer;
    std::shared_ptr<Vantrel::Core::TVLogger> FLogger;
    bool FUseQueue;
};

// What a global module is made with.
struct RGlobalModuleArgs {
    std::shared_ptr<Platform::Db::IDBConnectionPool> AcessoPool;
    std::shared_ptr<Platform::Db::IDBConnectionPool> LogPool;
    Vantrel::Core::TLogAppenderList Appenders;
};
using TGlobalModuleFactory =
    std::function<std::shared_ptr<Platform::Http::THttpServerModule>(const RGlobalModuleArgs&)>;

// Mounts the global modules in the order of its factories. The suite's modules live above the framework, so
// the suite installs their factories (central log, login, access, utilities, log intake with TLS, log intake
// without) with SetModuleFactories at start.
class TGlobalServer : public TXDataServer {
public:
    TGlobalServer(std::shared_ptr<Platform::Db::IDBConnection> AAcessoGlobalConnection,
                  std::shared_ptr<Platform::Db::IDBConnection> ALogGlobalConnection,
                  const Vantrel::Core::TLogAppenderList& ALogAppenders, bool AUseQueue,
                  Platform::Http::THttpServerSettings ASettings = {});
    static void SetModuleFactories(std::vector<TGlobalModuleFactory> AFactories);
    static std::vector<TGlobalModuleFactory> ModuleFactories();
    const std::shared_ptr<Platform::Db::IDBConnectionPool>& AcessoGlobalConnectionPool() const {
        return FAcessoPool;
    }
    const std::shared_ptr<Platform::Db::IDBConnectionPool>& LogGlobalConnectionPool() const {
        return FLogPool;
    }

private:
    std::shared_ptr<Platform::Db::IDBConnection> FAcessoGlobalConnection;
    std::shared_ptr<Platform::Db::IDBConnection> FLogGlobalConnection;
    std::shared_ptr<Platform::Db::IDBConnectionPool> FAcessoPool;
    std::shared_ptr<Platform::Db::IDBConnectionPool> FLogPool;
};

class TTenantServer : public TXDataServer {
public:
    TTenantServer(const Vantrel::Core::TLogAppenderList& ALogAppenders, bool AUseQueue,
                  Platform::Http::THttpServerSettings ASettings = {})
        : TXDataServer("TenantServer", ALogAppenders, AUseQueue, std::move(ASettings)) {}
};

// Time limits of the statements of a request when the template connection's settings name none (seconds).
inline constexpr const char* DefaultLockTimeout = "10";
inline constexpr const char* DefaultStatementTimeout = "60";

// A pool of 10 connections, each a clone of the template connection with its lock and statement time limits
// ("LockTimeout", "StatementTimeout"; the defaults above when it has none), connected. A pool of the central
// log (ALog) has its connections store long texts with the database's faster compression where it has one.
std::shared_ptr<Platform::Db::IDBConnectionPool>
CloningConnectionPool(std::shared_ptr<Platform::Db::IDBConnection> ATemplate, bool ALog = false);

class TXDataServerManager {
public:
    TXDataServerManager(std::shared_ptr<Platform::Db::IDBConnection> AConfigGlobalConnection,
                        std::shared_ptr<Platform::Db::IDBConnection> AAcessoGlobalConnection,
                        std::shared_ptr<Platform::Db::IDBConnection> ALogGlobalConnection,
                        const Vantrel::Core::TLogAppenderList& ALogAppenders, bool AUseQueue);
    // Stops the servers first when they run.
    ~TXDataServerManager();
    TXDataServerManager(const TXDataServerManager&) = delete;
    TXDataServerManager& operator=(const TXDataServerManager&) = delete;

    // Creates the global server on the first call, then starts it and every tenant server. A failure is
    // logged at fatal level and raised again; IsRunning is then false.
    void Start();
    void Stop();
    bool IsRunning() const { return FIsRunning; }
    // Listener settings for the global server (certificate and key of the https prefixes); before Start.
    void SetHttpSettings(Platform::Http::THttpServerSettings ASettings) {
        FHttpSettings = std::move(ASettings);
    }
    const std::shared_ptr<IXDataServer>& GlobalServer() const { return FGlobalServer; }
    // Empty unless a host puts servers in it.
    std::vector<std::shared_ptr<IXDataServer>>& TenantServers() { return FTenantServers; }
    const std::shared_ptr<Vantrel::Core::TVLogger>& Logger() const { return FLogger; }

private:
    std::shared_ptr<Platform::Db::IDBConnection> FAcessoGlobalConnection;
    std::shared_ptr<Platform::Db::IDBConnection> FConfigGlobalConnection;
    std::shared_ptr<Platform::Db::IDBConnection> FLogGlobalConnection;
    bool FIsRunning = false;
    std::shared_ptr<IXDataServer> FGlobalServer;
    std::vector<std::shared_ptr<IXDataServer>> FTenantServers;
    std::shared_ptr<Vantrel::Core::TVLogger> FLogger;
    bool FUseQueue;
    Platform::Http::THttpServerSettings FHttpSettings;
    int FConfigSqlToken = -1;
};

// Binds the audit sink contract to the framework's audit data logger in the container (once).
void RegisterAuditDataLogger();
// Declares the framework's own contracts: the metadata service and the job service.
void RegisterXDataContracts();

} // namespace Vantrel::XData

// The server host.
#include "Vantrel.XData.Server.h"

#include <mutex>
#include "Metadata.RestService.h"
#include "Platform.Di.Container.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Mapping.h"
#include "Log.Entidades.h"
#include "Vantrel.Logging.Appenders.Database.h"
#include "Vantrel.Persistence.Utils.h"
#include "Vantrel.XData.Jobs.h"
#include "Vantrel.XData.Logging.Appenders.h"
#include "Vantrel.XData.Server.Module.h"
#include "uAuditDataLogger.h"

namespace Vantrel::XData {

// The logger gets its appenders before the HTTP server is made, so the closing debug message
// reaches each of them. Nothing is started here; that is left to Start().
TXDataServer::TXDataServer(std::string AServerName, const Vantrel::Core::TLogAppenderList& ALogAppenders,
                           bool AUseQueue, Platform::Http::THttpServerSettings ASettings)
    : FServerName(std::move(AServerName)), FUseQueue(AUseQueue) {
    FLogger = Vantrel::Core::TVLogger::Create("", FServerName, FUseQueue);
    for (const auto& appender : ALogAppenders)
        FLogger->AddAppender(appender);
    FHttpServer = std::make_unique<Platform::Http::THttpServer>(std::move(ASettings));
    FLogger->Debug("Servidor " + FServerName + " criado.");
}

TXDataServer::~TXDataServer() = default;

void TXDataServer::Start() {
    FHttpServer->Start();
    // Written only once the listener's Start() has returned; an exception from it goes to the
    // caller and this line is not logged.
    FLogger->Info("Servidor " + FServerName + " iniciado.");
}

void TXDataServer::Stop() {
    FHttpServer->Stop();
    FLogger->Info("Servidor " + FServerName + " parado.");
}

bool TXDataServer::IsRunning() const {
    return FHttpServer->IsRunning();
}

void TXDataServer::AddModule(std::shared_ptr<Platform::Http::THttpServerModule> AModule) {
    // The cast gives null for modules that are not framework modules, which are added without this
    // call. It has to come before the move below, which empties AModule.
    if (auto* module = dynamic_cast<TVantrelXDataServerModule*>(AModule.get()))
        module->AfterConstruction();
    FHttpServer->AddModule(std::move(AModule));
}

const std::vector<std::shared_ptr<Platform::Http::THttpServerModule>>& TXDataServer::Modules() const {
    return FHttpServer->Modules();
}

namespace {

std::mutex FactoriesLock;
// Hands out a reference to the shared list, so callers hold FactoriesLock for as long as they use
// it. As a function-local static, the list is built on first use.
std::vector<TGlobalModuleFactory>& Factories() {
    static std::vector<TGlobalModuleFactory> factories;
    return factories;
}

} // namespace

namespace {

// The central log's rows carry whole request and response bodies, which PostgreSQL compresses as it stores
// them; with its default method (pglz) that compression was most of the database's work for the log. Its
// connections ask for lz4 (PostgreSQL 14 and later, where the server was built with it), a fraction of the
// cost; the stored texts are the same. A server without it keeps its default.
void PreferFastCompression(Platform::Db::IDBConnection& AConnection) {
    if (AConnection.DriverID() != "PG")
        return;
    try {
        auto query = AConnection.CreateQuery();
        // The last argument, false, makes the setting last for the whole session instead of the
        // current transaction, so one call per connection is enough. It is a SELECT that returns a
        // row, hence Open() and Close().
        query->SetSQLText("SELECT set_config('default_toast_compression', 'lz4', false)");
        query->Open();
        query->Close();
    } catch (const Platform::Db::EDatabaseError&) {
    }
}

} // namespace

// The pool's factory function captures the template by shared_ptr, so the template lives at least
// as long as the pool. The limits are read from it for each clone, not once for the pool.
std::shared_ptr<Platform::Db::IDBConnectionPool>
CloningConnectionPool(std::shared_ptr<Platform::Db::IDBConnection> ATemplate, bool ALog) {
    return std::make_shared<Platform::Db::TDBConnectionPool>(
        [ATemplate, ALog] {
            auto connection = Vantrel::Persistence::TPersistenceUtils::CloneConnection(ATemplate);
            // A request's statements never wait without limit: the template's own limits, else the defaults
            // ("0" in the template's settings lifts a limit).
            for (const auto& [name, fallback] : {std::pair{"LockTimeout", DefaultLockTimeout},
                                                 std::pair{"StatementTimeout", DefaultStatementTimeout}}) {
                // Only an empty value takes the fallback: with no "LockTimeout" in the template
                // the clone gets "10", with "25" it keeps "25", and "0" is not empty and so stays
                // "0".
                const std::string value = ATemplate->Params().Value(name);
                connection->Params().SetValue(name, value.empty() ? fallback : value);
            }
            // The limits are set before this point so that a connection opened here already has
            // them among its parameters.
            if (!connection->Connected())
                connection->Connect();
            // Needs the open connection, since it runs a query on it. A database error there is
            // swallowed, so the connection is still handed out.
            if (ALog)
                PreferFastCompression(*connection);
            return connection;
        },
        Platform::Db::TDBConnectionPool::DefaultSize);
}

// Replaces the whole list. A global server reads it in its constructor, so a change affects only
// servers made afterwards.
void TGlobalServer::SetModuleFactories(std::vector<TGlobalModuleFactory> AFactories) {
    std::lock_guard lock(FactoriesLock);
    Factories() = std::move(AFactories);
}

// Returns a copy, so the caller can run the factories without holding the lock. A factory that
// itself called SetModuleFactories() under the lock would block on this non-recursive mutex.
std::vector<TGlobalModuleFactory> TGlobalServer::ModuleFactories() {
    std::lock_guard lock(FactoriesLock);
    return Factories();
}

// The base class is constructed first, which is why Logger() is usable in this body. Both pools
// must exist before the arguments are assembled, and the modules are mounted here, before Start()
// is called. If a factory throws, construction fails as a whole.
TGlobalServer::TGlobalServer(std::shared_ptr<Platform::Db::IDBConnection> AAcessoGlobalConnection,
                             std::shared_ptr<Platform::Db::IDBConnection> ALogGlobalConnection,
                             const Vantrel::Core::TLogAppenderList& ALogAppenders, bool AUseQueue,
                             Platform::Http::THttpServerSettings ASettings)
    : TXDataServer("GlobalServer", ALogAppenders, AUseQueue, std::move(ASettings)),
      FAcessoGlobalConnection(std::move(AAcessoGlobalConnection)),
      FLogGlobalConnection(std::move(ALogGlobalConnection)) {
    FAcessoPool = CloningConnectionPool(FAcessoGlobalConnection);
    Logger()->Debug("FAcessoGlobalConnectionPool criado.");
    FLogPool = CloningConnectionPool(FLogGlobalConnection, true);
    Logger()->Debug("FLogGlobalConnectionPool criado.");
    const RGlobalModuleArgs args{FAcessoPool, FLogPool, Logger()->Appenders()};
    for (const auto& factory : ModuleFactories())
        AddModule(factory(args));
}

void RegisterAuditDataLogger() {
    static std::once_flag once;
    // If the body throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        auto& container = Platform::Di::GlobalContainer();
        // A sink the host has already registered is kept; the framework's own is only the
        // fallback. Build() runs in either case.
        if (!container.IsRegistered<Vantrel::Core::IAuditDataLogger>())
            container.RegisterType<Vantrel::Core::IAuditDataLogger, Vantrel::Persistence::TAuditDataLogger>()
                .WithConstructor<std::string, Vantrel::Core::TLogAppenderList, bool>();
        container.Build();
    });
}

void RegisterXDataContracts() {
    RegisterMetadataService();
    RegisterJobService();
}

TXDataServerManager::TXDataServerManager(std::shared_ptr<Platform::Db::IDBConnection> AConfigGlobalConnection,
                                         std::shared_ptr<Platform::Db::IDBConnection> AAcessoGlobalConnection,
                                         std::shared_ptr<Platform::Db::IDBConnection> ALogGlobalConnection,
                                         const Vantrel::Core::TLogAppenderList& ALogAppenders, bool AUseQueue)
    : FAcessoGlobalConnection(std::move(AAcessoGlobalConnection)),
      FConfigGlobalConnection(std::move(AConfigGlobalConnection)),
      FLogGlobalConnection(std::move(ALogGlobalConnection)), FUseQueue(AUseQueue) {
    // The appenders added here also serve the global server, which receives FLogger->Appenders()
    // in Start(). The log pool below is separate from the one TGlobalServer makes over the same
    // template connection.
    FLogger = Vantrel::Core::TVLogger::Create("", "ServerManager", FUseQueue);
    // The central log database and the system log, then the host's own destinations.
    FLogger->AddAppender(std::make_shared<Vantrel::Persistence::TSaveLogInDatabaseAppender>(
        CloningConnectionPool(FLogGlobalConnection, true), Platform::Orm::TMappingExplorer::Get("Log")));
    FLogger->AddAppender(std::make_shared<Vantrel::Core::TVEventLogJsonAppender>());
    for (const auto& appender : ALogAppenders)
        FLogger->AddAppender(appender);
}

TXDataServerManager::~TXDataServerManager() {
    // An exception leaving a destructor would end the process, so a failing Stop() is logged
    // instead.
    try {
        if (FIsRunning)
            Stop();
    } catch (const std::exception& e) {
        FLogger->Error(std::string("Erro ao parar os servidores: ") + e.what());
    }
    // A negative token means that Start() never subscribed. Otherwise the handler must be removed,
    // or it would go on logging the "Config" model's SQL, and hold the logger, after the manager
    // is gone.
    if (FConfigSqlToken >= 0)
        Platform::Orm::TMappingExplorer::Get("Config")->Events().UnsubscribeSqlExecuting(FConfigSqlToken);
}

void TXDataServerManager::Start() {
    FLogger->Info("Iniciando servidores...");
    try {
        // Later calls reuse the same server with its pools and modules, so HTTP settings changed
        // after it was built have no effect on it.
        if (!FGlobalServer) {
            RegisterAuditDataLogger();
            // Tested apart from FGlobalServer: if an earlier Start() subscribed and then failed to
            // build the server, the token is already set, and a second subscription would log each
            // statement twice.
            if (FConfigSqlToken < 0)
                FConfigSqlToken =
                    Platform::Orm::TMappingExplorer::Get("Config")->Events().SubscribeSqlExecuting(
                        [logger = FLogger](const Platform::Orm::RSqlExecutingArgs& args) {
                            // The handler captures the logger by shared_ptr and not the manager.
                            // The event takes its text from record->Message() first, because the
                            // record is then moved into DataObject and the local pointer is empty.
                            auto record = std::make_unique<Vantrel::Persistence::TSQLLog>(
                                logger->Slug(), logger->LoggerName(), args.Sql, SqlParamsText(args.Params));
                            Vantrel::Core::TLogEvent event(Vantrel::Core::TLogLevel::Debug,
                                                           Vantrel::Core::TLogEventType::Text,
                                                           record->Message());
                            event.DataObject = std::move(record);
                            logger->Log(std::move(event));
                        });
            FGlobalServer = std::make_shared<TGlobalServer>(FAcessoGlobalConnection, FLogGlobalConnection,
                                                            FLogger->Appenders(), FUseQueue, FHttpSettings);
        }
        // The global server starts before the tenant servers; Stop() goes the other way round.
        FGlobalServer->Start();
        for (const auto& server : FTenantServers)
            server->Start();
    } catch (const std::exception& e) {
        FIsRunning = false;
        FLogger->Fatal(std::string("Erro ao iniciar os servidores: ") + e.what());
        throw;
    }
    FLogger->Info("Servidores iniciados.");
    // Set only after every server has started, since the destructor calls Stop() only when this
    // flag is true.
    FIsRunning = true;
}

void TXDataServerManager::Stop() {
    FLogger->Info("Parando servidores...");
    for (const auto& server : FTenantServers)
        server->Stop();
    // Null when Stop() is called before the first Start() has built the server.
    if (FGlobalServer)
        FGlobalServer->Stop();
    // Cleared last, so a Stop() that throws leaves the flag set and the destructor tries once
    // more.
    FIsRunning = false;
    FLogger->Info("Servidores parados.");
}

} // namespace Vantrel::XData

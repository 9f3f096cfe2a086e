// The suite's server host.
#include "Suite.Host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include "Acesso.DataService.h"
#include "Acesso.Entidades.h"
#include "Acesso.Notificacao.h"
#include "Acesso.Registration.h"
#include "Acesso.Senha.h"
#include "Acesso.Tentativas.h"
#include "Acesso.RestModule.h"
#include "Administracao.RestModule.h"
#include "Censo.RestModule.h"
#include "Comum.Registration.h"
#include "Comum.RestModule.h"
#include "Compras.RestModule.h"
#include "Config.Cifra.h"
#include "Config.Entidades.h"
#include "JuxSync.Registration.h"
#include "JuxSync.RestModule.h"
#include "Kuz.RestModule.h"
#include "Legislacao.RestModule.h"
#include "Log.RestModule.h"
#include "Vantrel.Email.Client.h"
#include "Vantrel.Utils.RegularExpressions.h"
#include "Vantrel.Logging.h"
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Pool.h"
#include "Platform.Http.Server.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Guid.h"
#include "Protocolo.RestModule.h"
#include "Quv.RestModule.h"
#include "Server.Instances.h"
#include "Suite.Host.Bootstrap.h"
#include "Suite.Host.DataFiles.h"
#include "Util.RestModule.h"
#include "Util.RestService.h"
#include "Vantrel.Core.Interfaces.h"
#include "Vantrel.Logging.Appenders.Database.h"
#include "Vantrel.Middleware.Logging.h"
#include "Vantrel.XData.Server.Middleware.h"
#include "Vantrel.XData.Jwt.h"
#include "Vantrel.XData.Server.h"
#include "Wox.RestModule.h"
#include "Wox.Registration.h"
#include "Zuv.RestService.h"
#include "Administracao.Registration.h"
#include "Censo.Registration.h"
#include "Compras.Registration.h"
#include "Kuz.Registration.h"
#include "Legislacao.Registration.h"
#include "Protocolo.Registration.h"
#include "Quv.Registration.h"
#include "Zuv.RestModule.h"

namespace Suite::Host {

using Platform::Db::IDBConnectionPool;
using Vantrel::XData::RGlobalModuleArgs;
using Vantrel::XData::TGlobalModuleFactory;

namespace {

class TSigningSecret : public Vantrel::XData::IJwtSettings {
public:
    explicit TSigningSecret(std::string ASecret) : FSecret(std::move(ASecret)) {}
    std::string SigningSecret() const override { return FSecret; }

private:
    std::string FSecret;
};

// The server's own answer to what the program is: a data-access object outside any request and any job has no
// connection to take and fails ("AConnection not defined in TGenericDAO.InternalCreate").
class TSuiteApplicationController : public Vantrel::Core::IApplicationController {
public:
    bool Initialize() override { return true; }
    Vantrel::Core::TApplicationType GetApplicationType() override {
        return Vantrel::Core::TApplicationType::atXDataServer;
    }
    void Terminate() override {}
};

std::shared_ptr<Platform::Db::IDBConnection> Connect(const Platform::Db::TConnectionParams& AParams) {
    auto connection = Platform::Db::CreateConnection(AParams);
    connection->Connect();
    return connection;
}

// A model's tables brought up to its mapping on the connection, as its module brings them up at its start.
void UpdateModelTables(const std::shared_ptr<Platform::Db::IDBConnection>& AConnection,
                       const std::string& AModel) {
    Platform::Orm::TDatabaseManager update(AConnection, Platform::Orm::TMappingExplorer::Get(AModel));
    update.SetIgnoreConstraintName(true);
    update.UpdateDatabase();
}

// A pool keeps as many idle connections as the listener runs requests at once: beyond its size, each request
// would open a connection of its own and close it again. The limit shared by every tenant bounds them all.
std::shared_ptr<IDBConnectionPool> Pool(Platform::Db::TConnectionParams AParams,
                                        std::shared_ptr<Platform::Db::TConnectionLimit> ALimit = nullptr) {
    return std::make_shared<Platform::Db::TDBConnectionPool>(
        [params = std::move(AParams)] { return Connect(params); },
        std::max(Platform::Db::TDBConnectionPool::DefaultSize,
                 Platform::Http::THttpServerSettings{}.HandlerThreads),
        std::move(ALimit));
}

// The time limits of the settings on a pool's sessions: a lock waited for and a statement's run.
Platform::Db::TConnectionParams Limited(Platform::Db::TConnectionParams AParams,
                                        const RHostSettings& ASettings) {
    AParams.SetValue("LockTimeout", std::to_string(ASettings.LockWaitSeconds));
    AParams.SetValue("StatementTimeout", std::to_string(ASettings.StatementSeconds));
    return AParams;
}

void InstallSecrets(const RHostSettings& ASettings) {
    if (ASettings.TokenSecret.empty())
        throw EHostSettings(
            "O segredo de assinatura dos tokens não está definido; o servidor não inicia sem ele.");
    if (ASettings.AtRestKey.empty())
        throw EHostSettings(
            "A chave de proteção dos dados não está definida; o servidor não inicia sem ela.");
    Suite::Acesso::TCifraConfig::SetChave(ASettings.AtRestKey);
    Vantrel::XData::TJwt::SetSettings(std::make_shared<TSigningSecret>(ASettings.TokenSecret));
}

// The access module's mail account, web client and link limits; the host's appenders log its failed mails.
void InstallContas(const RContasSettings& AContas, const Vantrel::Core::TLogAppenderList& AAppenders) {
    Suite::Acesso::TNotificacao::Configure({AContas.SmtpServer, AContas.SmtpPort, AContas.SmtpImplicitTls,
                                            AContas.SmtpUser, AContas.SmtpPassword, AContas.FrontEnd,
                                            AContas.SenderName});
    if (!AContas.SmtpCaFile.empty())
        Vantrel::Core::TVantrelEmailClient::SetCaFile(AContas.SmtpCaFile);
    Suite::Acesso::RAcessoSettings acesso;
    acesso.ValidadeRecuperacaoMinutos = AContas.RecoveryMinutes;
    Suite::Acesso::TAcessoSettings::Configure(acesso);
    Suite::Acesso::TSenhaUtils::SetIteracoes(AContas.PasswordIterations);
    Suite::Acesso::TTentativasLogin::Configure({AContas.LoginFailures, AContas.FailureWindowSeconds});
    auto logger = Suite::Acesso::TNotificacao::Logger();
    for (const auto& appender : AAppenders) {
        const auto& present = logger->Appenders();
        if (std::find(present.begin(), present.end(), appender) == present.end())
            logger->AddAppender(appender);
    }
}

// What a path no module serves reaches (a tenant that does not exist, a module it lacks): the listener's own
// 404, after the request log's record, so that every request leaves its line.
class TUnservedPathModule : public Vantrel::XData::TXDataMiddlewareModule {
public:
    TUnservedPathModule(std::string ABaseUrl, const Vantrel::Core::TLogAppenderList& AAppenders)
        : TXDataMiddlewareModule(std::move(ABaseUrl)) {
        auto logger = Vantrel::Core::TVLogger::Create("", "CaminhoSemModulo", false);
        for (const auto& appender : AAppenders)
            logger->AddAppender(appender);
        AddMiddleware(std::make_shared<Vantrel::XData::TLoggingMiddleware>(logger));
    }

protected:
    void HandleRequest(Platform::Http::THttpServerContext& AContext) override {
        Vantrel::XData::AnswerRequest(AContext, 404, "Not Found");
    }
};

std::shared_ptr<Suite::Acesso::TEmpresaLicenciadaConfig>
FindTenantSettings(Platform::Orm::TObjectManager& AManager, const std::string& ASlug) {
    auto criteria = AManager.CreateCriteria<Suite::Acesso::TEmpresaLicenciadaConfig>();
    criteria.Add(Platform::Orm::Linq().Eq("Slug", Platform::Rtl::TValue(ASlug)));
    return criteria.UniqueObject().As<Suite::Acesso::TEmpresaLicenciadaConfig>();
}

template <class TModule>
std::shared_ptr<Platform::Http::THttpServerModule>
MakeTenantModule(const std::string& ASlug, std::shared_ptr<IDBConnectionPool> APool,
                 const Vantrel::Core::TLogAppenderList& AAppenders) {
    return std::make_shared<TModule>(ASlug, std::move(APool), AAppenders);
}

// The twelve modules of a tenant, in the catalogue's order.
std::vector<std::shared_ptr<Platform::Http::THttpServerModule>>
BuildTenantModules(const std::string& ASlug, const std::shared_ptr<IDBConnectionPool>& APool,
                   const Vantrel::Core::TLogAppenderList& AAppenders) {
    using TMake = std::shared_ptr<Platform::Http::THttpServerModule> (*)(
        const std::string&, std::shared_ptr<IDBConnectionPool>, const Vantrel::Core::TLogAppenderList&);
    static const TMake makers[] = {
        &MakeTenantModule<Suite::Log::TLogModule>,
        &MakeTenantModule<Suite::JuxSync::TJuxSyncModule>,
        &MakeTenantModule<Suite::Comum::TComumModule>,
        &MakeTenantModule<Suite::Zuv::TZuvModule>,
        &MakeTenantModule<Suite::Wox::TWoxModule>,
        &MakeTenantModule<Suite::Kuz::TKuzModule>,
        &MakeTenantModule<Suite::Quv::TQuvModule>,
        &MakeTenantModule<Suite::Compras::TComprasModule>,
        &MakeTenantModule<Suite::Censo::TCensoModule>,
        &MakeTenantModule<Suite::Administracao::TAdministracaoModule>,
        &MakeTenantModule<Suite::Legislacao::TLegislacaoModule>,
        &MakeTenantModule<Suite::Protocolo::TProtocoloModule>,
    };
    std::vector<std::shared_ptr<Platform::Http::THttpServerModule>> modules;
    for (TMake make : makers)
        modules.push_back(make(ASlug, APool, AAppenders));
    return modules;
}

struct RTenantToBuild {
    std::string Slug;
    std::shared_ptr<IDBConnectionPool> Pool;
    std::vector<std::shared_ptr<Platform::Http::THttpServerModule>> Modules;
    std::exception_ptr Failure;
    std::string ConnectionError; // the tenant's database did not answer: the tenant is left out
};

// Brings each tenant's database up (its first connection and the bootstrap script) and builds its modules, a
// tenant at a time on each of AThreads threads: a tenant's start waits mostly on its own database (a new
// connection, its login, the script, the schema updates), so tenants started side by side take a fraction of
// the time. A tenant whose database does not answer gets its error noted and no modules. The first failure,
// in the settings' order, is raised once all are done.
void BuildTenants(std::vector<RTenantToBuild>& ATenants, const Vantrel::Core::TLogAppenderList& AAppenders,
                  std::size_t AThreads) {
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t i; (i = next++) < ATenants.size();) {
            auto& tenant = ATenants[i];
            try {
                {
                    std::shared_ptr<Platform::Db::IDBConnection> connection;
                    try {
                        connection = tenant.Pool->GetConnection();
                    } catch (const std::exception& e) {
                        tenant.ConnectionError = e.what();
                        continue;
                    }
                    RunBootstrapScript(*connection, TDatabaseKind::Empresa);
                }
                // The twelve modules' schema updates read the tenant's catalogue once between them while
                // none of them changes a structure.
                Platform::Orm::TSchemaCatalogueScope catalogue;
                tenant.Modules = BuildTenantModules(tenant.Slug, tenant.Pool, AAppenders);
            } catch (...) {
                tenant.Failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < std::min(AThreads, ATenants.size()); ++t)
        threads.emplace_back(work);
    work();
    for (auto& thread : threads)
        thread.join();
    for (auto& tenant : ATenants)
        if (tenant.Failure)
            std::rethrow_exception(tenant.Failure);
}

} // namespace

void RegisterSuiteClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& container = Platform::Di::GlobalContainer();
        if (!container.IsRegistered<Vantrel::Core::IApplicationController>()) {
            container.RegisterFactory<Vantrel::Core::IApplicationController>(
                [] { return std::make_shared<TSuiteApplicationController>(); },
                Platform::Di::TLifetime::Singleton);
            container.Build();
        }
        Suite::Comum::RegisterComumClasses();
        Suite::Acesso::RegisterAcessoEntities();
        Suite::Acesso::RegisterAcessoServices();
        Suite::Util::RegisterUtilClasses();
        Suite::JuxSync::RegisterJuxSyncClasses();
        Suite::Zuv::RegisterZuvClasses();
        Suite::Wox::RegisterWoxClasses();
        Suite::Administracao::RegisterAdministracaoClasses();
        Suite::Compras::RegisterComprasClasses();
        Suite::Kuz::RegisterKuzClasses();
        Suite::Quv::RegisterQuvClasses();
        Suite::Protocolo::RegisterProtocoloClasses();
        Suite::Censo::RegisterCensoClasses();
        Suite::Legislacao::RegisterLegislacaoClasses();
        Suite::Instances::RegisterServerInstanceClasses();
        Suite::Instances::RegisterServerDataServices();
        Vantrel::XData::RegisterXDataContracts();
        Vantrel::XData::RegisterAuditDataLogger();
    });
}

struct TSuiteHost::TState {
    std::shared_ptr<Platform::Db::IDBConnection> Acesso;
    std::shared_ptr<Platform::Db::IDBConnection> Log;
    // Shared by the tenants' pools: their connections, all tenants together.
    std::shared_ptr<Platform::Db::TConnectionLimit> TenantLimit;
    std::vector<std::shared_ptr<IDBConnectionPool>> Pools;
};

const Platform::Db::TConnectionLimit* TSuiteHost::TenantConnections() const {
    return FState ? FState->TenantLimit.get() : nullptr;
}

TSuiteHost::TSuiteHost(RHostSettings ASettings, Vantrel::Core::TLogAppenderList ALogAppenders)
    : FSettings(std::move(ASettings)), FAppenders(std::move(ALogAppenders)) {
    FLogger = Vantrel::Core::TVLogger::Create("", "SuiteHost", false);
    for (const auto& appender : FAppenders)
        FLogger->AddAppender(appender);
}

TSuiteHost::~TSuiteHost() {
    try {
        Stop();
    } catch (const std::exception& e) {
        FLogger->Error(std::string("Erro ao parar o servidor: ") + e.what());
    }
}

bool TSuiteHost::IsRunning() const {
    return FManager && FManager->IsRunning();
}

void TSuiteHost::Stop() {
    if (FManager && FManager->IsRunning())
        FManager->Stop();
    // The modules' log events still pending are written while their databases and pools are there: a stopped
    // host leaves nothing for the log writer to do after its pools or the process are gone.
    Vantrel::Core::TVLogger::Shutdown();
    FManager.reset();
    Vantrel::XData::TGlobalServer::SetModuleFactories({});
    FState.reset();
    Vantrel::Core::TVLogger::Shutdown();
}

void TSuiteHost::Start() {
    if (IsRunning())
        return;
    try {
        InstallSecrets(FSettings);
        InstallContas(FSettings.Contas, FAppenders);
        if (FSettings.Contas.AddressFailuresGiven)
            FLogger->Warn(
                "A chave falhas_endereco da seção [contas] não tem mais efeito: as falhas de entrada são "
                "contadas por usuário e endereço juntos, e nenhuma conta recusa todos os usuários de um "
                "endereço.");
        // The central log's outage and its end are told in the program's own log, straight to its
        // destinations: the log's writer may be the one that reports.
        Vantrel::Persistence::TSaveLogInDatabaseAppender::SetReporter(
            [appenders = FAppenders](Vantrel::Core::TLogLevel ALevel, const std::string& AText) {
                Vantrel::Core::TLogEvent event(ALevel, Vantrel::Core::TLogEventType::Text, AText);
                for (const auto& appender : appenders)
                    try {
                        appender->Send(event);
                    } catch (...) {
                        // A destination that fails loses the line, not the writer.
                    }
            });
        RegisterSuiteClasses();
        Suite::Comum::TSuiteUrls::Configure({FSettings.Address, FSettings.TlsPort, FSettings.HttpPort});
        if (!FSettings.DataFolder.empty())
            Vantrel::XData::TVantrelXDataServerModule::SetDataFolder(FSettings.DataFolder);
        if (FSettings.ShipDataFiles)
            ShipDataFolder();

        auto state = std::make_unique<TState>();
        state->Acesso = Connect(FSettings.Acesso.Params());
        state->Log = Connect(FSettings.Log.Params());
        RunBootstrapScript(*state->Acesso, TDatabaseKind::Acesso);
        RunBootstrapScript(*state->Log, TDatabaseKind::Log);
        // The central log's tables before the first module: the servers' loggers write into them while the
        // modules are being built, before the log module would bring them up.
        UpdateModelTables(state->Log, "Log");

        std::vector<TGlobalModuleFactory> factories{
            [](const RGlobalModuleArgs& a) {
                return std::make_shared<Suite::Log::TLogGlobalModule>(a.LogPool, a.Appenders);
            },
            [](const RGlobalModuleArgs& a) {
                return std::make_shared<Suite::Acesso::TLoginModule>(a.AcessoPool, a.Appenders);
            },
            [](const RGlobalModuleArgs& a) {
                return std::make_shared<Suite::Acesso::TAcessoModule>(a.AcessoPool, a.Appenders);
            },
            [](const RGlobalModuleArgs& a) {
                return std::make_shared<Suite::Util::TUtilModule>(a.Appenders);
            },
            [](const RGlobalModuleArgs& a) {
                return std::make_shared<Suite::Log::TLogServiceGlobalModule>(true, a.LogPool, a.Appenders);
            },
            [](const RGlobalModuleArgs& a) {
                return std::make_shared<Suite::Log::TLogServiceGlobalModule>(false, a.LogPool, a.Appenders);
            }};
        if (FSettings.Contabilidade) {
            auto connection = Connect(FSettings.Contabilidade->Params());
            RunBootstrapScript(*connection, TDatabaseKind::Contabilidade);
            auto pool = Pool(Limited(FSettings.Contabilidade->Params(), FSettings));
            state->Pools.push_back(pool);
            factories.push_back([pool](const RGlobalModuleArgs& a) {
                return std::make_shared<Suite::Wox::TWoxGlobalModule>(pool, a.Appenders);
            });
        }

        FMountedTenants.clear();
        std::vector<RTenantToBuild> tenants;
        state->TenantLimit =
            std::make_shared<Platform::Db::TConnectionLimit>(Platform::Db::RConnectionLimitSettings{
                FSettings.TenantConnections, std::chrono::seconds(FSettings.IdleConnectionSeconds),
                std::chrono::seconds(FSettings.ConnectionWaitSeconds)});
        Platform::Orm::TObjectManager config(state->Acesso, Platform::Orm::TMappingExplorer::Get("Config"));
        for (const auto& tenant : FSettings.Tenants) {
            const std::string& slug = tenant.Slug;
            auto row = FindTenantSettings(config, slug);
            if (!row) {
                FLogger->Warn("A empresa " + slug +
                              " não tem configurações de banco de dados em "
                              "\"$config\".TB_EMPRESA_LICENCIADA_CONFIG e não foi montada.");
                continue;
            }
            RDatabaseSettings database{
                tenant.Server, tenant.Port, row->DatabaseName(), row->DatabaseUser(), {}};
            try {
                database.Password = row->AbrirDatabasePassword();
            } catch (const Suite::Acesso::ECifraConfig& e) {
                FLogger->Error("A senha do banco de dados da empresa " + slug + " não pôde ser aberta (" +
                               e.what() + "); a empresa não foi montada.");
                continue;
            }
            // The tenant's pool counts every connection of its own against the tenants' limit, the start's
            // too.
            tenants.push_back(
                {slug, Pool(Limited(database.Params(), FSettings), state->TenantLimit), {}, nullptr, {}});
        }
        config.Clear();

        // The global pools' connections are clones of these two, made with their limits.
        for (const auto& connection : {state->Acesso, state->Log}) {
            const auto limited = Limited({}, FSettings);
            for (const auto& name : limited.Names())
                connection->Params().SetValue(name, limited.Value(name));
        }
        auto manager = std::make_unique<Vantrel::XData::TXDataServerManager>(state->Acesso, state->Acesso,
                                                                             state->Log, FAppenders, false);
        // The global server gives its modules the manager's destinations; the tenants' modules are built with
        // the same ones before it, and mounted after the global modules in the settings' order.
        const std::size_t threads = std::clamp<std::size_t>(
            std::min<std::size_t>(std::thread::hardware_concurrency(), FSettings.TenantConnections), 1, 8);
        BuildTenants(tenants, manager->Logger()->Appenders(), threads);
        for (auto& tenant : tenants) {
            if (!tenant.ConnectionError.empty()) {
                FLogger->Error("Não foi possível conectar ao banco de dados da empresa " + tenant.Slug +
                               " (" + tenant.ConnectionError + "); a empresa não foi montada.");
                continue;
            }
            state->Pools.push_back(tenant.Pool);
            FMountedTenants.push_back(tenant.Slug);
            // A tenant whose requests wait (on its locked rows) holds at most its share of the handler
            // threads.
            for (auto& module : tenant.Modules) {
                module->SetHandlerGroup(tenant.Slug);
                factories.push_back([module](const RGlobalModuleArgs&) { return module; });
            }
        }
        tenants.clear();
        for (const bool secure : {true, false})
            factories.push_back([secure](const RGlobalModuleArgs& a) {
                return std::make_shared<TUnservedPathModule>(secure ? Suite::Comum::TSuiteUrls::Global("")
                                                                    : Suite::Comum::TSuiteUrls::Plain(""),
                                                             a.Appenders);
            });
        Vantrel::XData::TGlobalServer::SetModuleFactories(std::move(factories));
        Platform::Http::THttpServerSettings http;
        http.WorkerThreads = FSettings.WorkerThreads;
        http.HandlerThreadsPerGroup = FSettings.TenantHandlerThreads;
        // A tenant's request waits for its turn no longer than for a locked row.
        http.HandlerGroupWait = std::chrono::seconds(FSettings.LockWaitSeconds);
        http.MaxConnectionsPerAddress = static_cast<std::size_t>(FSettings.ConnectionsPerAddress);
        http.TrustedProxies = FSettings.TrustedProxies;
        http.CertificateFile = FSettings.CertificateFile;
        http.PrivateKeyFile = FSettings.PrivateKeyFile;
        manager->SetHttpSettings(http);
        FState = std::move(state);
        FManager = std::move(manager);
        FManager->Start();
        // What the modules' construction opened goes: a tenant's pool opens its connections at its first
        // request.
        FState->TenantLimit->CloseIdle();
        LinkTenantSettings(*FState->Acesso);
        FLogger->Info("Servidor iniciado: " + std::to_string(FMountedTenants.size()) +
                      " empresa(s) montada(s).");
    } catch (const std::exception& e) {
        FLogger->Fatal(std::string("O servidor não pôde iniciar: ") + e.what());
        Stop();
        throw;
    }
}

namespace {

// The key of the first row of a one-parameter query; empty for none.
std::string FirstKey(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
                     const std::string& AValue) {
    auto query = AConnection.CreateQuery();
    query->SetSQLText(ASql);
    query->Params().ParamByName("V").SetValue(Platform::Rtl::TValue(AValue));
    query->Open();
    std::string key = query->Eof() ? std::string() : query->Fields()[0].AsString();
    query->Close();
    return key;
}

bool HasControl(const std::string& AText) {
    for (unsigned char c : AText)
        if (c < 32 || c == 127)
            return true;
    return false;
}

std::size_t Characters(const std::string& AText) {
    std::size_t n = 0;
    for (unsigned char c : AText)
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// The access database of an operator's registration, connected, with its bootstrap script run and the access
// model's tables up: the access module would bring them up at its first start, the rows written now need
// them.
std::shared_ptr<Platform::Db::IDBConnection> ConnectAcesso(const RHostSettings& ASettings) {
    RegisterSuiteClasses();
    auto connection = Connect(ASettings.Acesso.Params());
    RunBootstrapScript(*connection, TDatabaseKind::Acesso);
    UpdateModelTables(connection, "Acesso");
    return connection;
}

} // namespace

bool TSuiteHost::RegisterUser(const RHostSettings& ASettings, const RUserRegistration& AUser) {
    if (AUser.Login.empty() || Characters(AUser.Login) > 100 || HasControl(AUser.Login) ||
        AUser.Login.find(' ') != std::string::npos)
        throw EHostSettings("Usuário inválido \"" + AUser.Login +
                            "\": use de 1 a 100 caracteres, sem espaços.");
    auto connection = ConnectAcesso(ASettings);
    Platform::Orm::TObjectManager manager(connection, Platform::Orm::TMappingExplorer::Get("Acesso"));
    std::shared_ptr<Suite::Acesso::TEmpresaLicenciada> empresa;
    if (!AUser.AdministratorOf.empty()) {
        const std::string id =
            FirstKey(*connection, "SELECT ID FROM acesso.TB_EMPRESA_LICENCIADA WHERE SLUG = :V",
                     AUser.AdministratorOf);
        if (id.empty())
            throw EHostSettings("A empresa " + AUser.AdministratorOf +
                                " não está registrada (registre-a antes com run-server.sh --add-tenant).");
        empresa = manager.Find<Suite::Acesso::TEmpresaLicenciada>(Platform::Rtl::TValue(id));
    }
    const std::string existing = FirstKey(
        *connection, "SELECT ID FROM acesso.TB_USUARIO WHERE lower(USUARIO) = lower(:V)", AUser.Login);
    std::shared_ptr<Suite::Acesso::TUsuario> usuario;
    if (!existing.empty()) {
        if (!empresa)
            throw EHostSettings("O usuário " + AUser.Login + " já existe.");
        usuario = manager.Find<Suite::Acesso::TUsuario>(Platform::Rtl::TValue(existing));
        auto query = connection->CreateQuery();
        query->SetSQLText("SELECT count(*) FROM acesso.TB_USUARIO_CREDENCIAMENTO WHERE USUARIO_ID = :U AND "
                          "EMPRESA_LICENCIADA_ID = :E");
        query->Params().ParamByName("U").SetValue(Platform::Rtl::TValue(usuario->Id()));
        query->Params().ParamByName("E").SetValue(Platform::Rtl::TValue(empresa->Id()));
        query->Open();
        const bool credenciado = query->Fields()[0].AsInteger() > 0;
        query->Close();
        if (credenciado)
            throw EHostSettings("O usuário " + AUser.Login + " já está credenciado na empresa " +
                                AUser.AdministratorOf + ".");
    } else {
        if (!Vantrel::Core::TRegularExpressionsUtils::IsUsername(AUser.Login))
            throw EHostSettings("Usuário inválido \"" + AUser.Login +
                                "\": use de 6 a 20 letras minúsculas, dígitos, \"_\" ou \"-\".");
        if (AUser.Nome.empty() || Characters(AUser.Nome) > 255 || HasControl(AUser.Nome))
            throw EHostSettings("Informe o nome do usuário (até 255 caracteres) com --name.");
        if (AUser.Email.empty() || Characters(AUser.Email) > 100 || HasControl(AUser.Email) ||
            !Vantrel::Core::TRegularExpressionsUtils::IsEmail(AUser.Email))
            throw EHostSettings("E-mail inválido \"" + AUser.Email + "\".");
        if (!FirstKey(*connection, "SELECT ID FROM acesso.TB_USUARIO_EMAIL WHERE lower(EMAIL) = lower(:V)",
                      AUser.Email)
                 .empty())
            throw EHostSettings("O e-mail " + AUser.Email + " já é de outro usuário.");
        const std::size_t tamanho = Characters(AUser.Password);
        if (tamanho < 6 || tamanho > 32)
            throw EHostSettings("A nova senha deve conter entre 6 e 32 caracteres.");
        Suite::Acesso::TSenhaUtils::SetIteracoes(ASettings.Contas.PasswordIterations);
        usuario = std::make_shared<Suite::Acesso::TUsuario>();
        usuario->SetUsuario(AUser.Login);
        usuario->SetNome(AUser.Nome);
        usuario->SetSenha(Suite::Acesso::TSenhaUtils::Digerir(AUser.Password));
        usuario->SetAtivo(true);
        usuario->SetSuporte(AUser.Suporte);
        usuario->SetPodeAlterarSenha(true);
        usuario->SetSenhaDescartavel(false);
        auto email = std::make_shared<Suite::Acesso::TUsuarioEmail>();
        email->SetEmail(AUser.Email);
        email->SetPrincipal(true);
        usuario->Emails().Add(email);
    }
    auto transaction = connection->BeginTransaction();
    if (existing.empty())
        manager.Save(usuario);
    if (empresa) {
        auto credenciamento = std::make_shared<Suite::Acesso::TUsuarioCredenciamento>();
        credenciamento->SetUsuario(usuario);
        credenciamento->SetEmpresaLicenciada(empresa);
        credenciamento->SetDataHoraCredenciamento(Platform::Rtl::Now());
        credenciamento->SetAtivo(true);
        credenciamento->SetAdministrador(true);
        manager.Save(credenciamento);
    }
    manager.Flush();
    transaction->Commit();
    return existing.empty();
}

void TSuiteHost::ShipDataFolder() {
    const auto folder = Vantrel::XData::TVantrelXDataServerModule::DataFolder();
    std::vector<std::string> written;
    try {
        written = ShipDataFiles(folder);
        if (!written.empty())
            FLogger->Info("Pasta de dados " + folder.string() + ": " + std::to_string(written.size()) +
                          " arquivo(s) de carga inicial e modelo(s) de e-mail criados.");
    } catch (const std::exception& e) {
        FLogger->Warn(
            "Os arquivos de carga inicial e os modelos de e-mail não puderam ser criados na pasta de dados " +
            folder.string() + ": " + e.what());
    }
    // Named on the start that wrote the files (the first one), not on every start.
    const auto empty = written.empty() ? std::vector<std::string>{} : TablesWithoutInitialRows(folder);
    if (empty.empty())
        return;
    std::string names;
    for (const auto& table : empty)
        names += (names.empty() ? "" : ", ") + table;
    FLogger->Info(
        "Tabelas sem carga inicial (o programa não traz linhas para elas; a instalação pode preencher os "
        "arquivos de carga_inicial/empresa): " +
        names + ".");
}

void TSuiteHost::RegisterTenant(const RHostSettings& ASettings, const RTenantRegistration& ATenant) {
    if (!IsValidSlug(ATenant.Slug))
        throw EHostSettings("Slug inválido \"" + ATenant.Slug +
                            "\": use de 1 a 30 letras minúsculas, dígitos ou hífens.");
    InstallSecrets(ASettings);
    auto connection = ConnectAcesso(ASettings);
    LinkTenantSettings(*connection);
    // The company row is mapped in both models; its credentials only in the access model.
    Platform::Orm::TObjectManager manager(
        connection, std::make_shared<Platform::Orm::TMappingExplorer>(
                        Platform::Orm::TMappingSetup().AddModel("Acesso").AddModel("Config")));
    if (FindTenantSettings(manager, ATenant.Slug))
        throw EHostSettings("A empresa " + ATenant.Slug + " já está registrada.");
    // The company's unique key, checked first so that the operator reads which one, not the database's text.
    if (!FirstKey(*connection, "SELECT ID FROM acesso.TB_EMPRESA_LICENCIADA WHERE CNPJ = :V", ATenant.Cnpj)
             .empty())
        throw EHostSettings("Já existe uma empresa registrada com o CNPJ " + ATenant.Cnpj + ".");
    auto empresa = std::make_shared<Suite::Acesso::TEmpresaLicenciada>();
    empresa->SetCnpj(ATenant.Cnpj);
    empresa->SetRazaoSocial(ATenant.RazaoSocial);
    empresa->SetSlug(ATenant.Slug);
    auto config = std::make_shared<Suite::Acesso::TEmpresaLicenciadaConfig>();
    config->SetSlug(ATenant.Slug);
    config->SetDatabaseName(ATenant.DatabaseName);
    config->SetDatabaseUser(ATenant.DatabaseUser);
    config->SelarDatabasePassword(ATenant.DatabasePassword);
    config->SetEmpresaLicenciada(empresa);
    auto transaction = connection->BeginTransaction();
    manager.Save(empresa);
    manager.Save(config);
    transaction->Commit();
}

} // namespace Suite::Host

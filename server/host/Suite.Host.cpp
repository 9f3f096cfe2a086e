// The suite's server host.
#include "Suite.Host.h"

#include <algorithm>
#include <mutex>
#include "Acesso.DataService.h"
#include "Acesso.Entidades.h"
#include "Acesso.Notificacao.h"
#include "Acesso.Registration.h"
#include "Acesso.Senha.h"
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
#include "Vantrel.Logging.h"
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Pool.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Platform.Rtl.Guid.h"
#include "Protocolo.RestModule.h"
#include "Quv.RestModule.h"
#include "Server.Instances.h"
#include "Suite.Host.Bootstrap.h"
#include "Util.RestModule.h"
#include "Util.RestService.h"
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

std::shared_ptr<Platform::Db::IDBConnection> Connect(const Platform::Db::TConnectionParams& AParams) {
    auto connection = Platform::Db::CreateConnection(AParams);
    connection->Connect();
    return connection;
}

std::shared_ptr<IDBConnectionPool> Pool(Platform::Db::TConnectionParams AParams) {
    return std::make_shared<Platform::Db::TDBConnectionPool>(
        [params = std::move(AParams)] { return Connect(params); });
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
    Suite::Acesso::TNotificacao::Configure(
        {AContas.SmtpServer, AContas.SmtpPort, AContas.SmtpUser, AContas.SmtpPassword, AContas.FrontEnd});
    Suite::Acesso::RAcessoSettings acesso;
    acesso.ValidadeRecuperacaoMinutos = AContas.RecoveryMinutes;
    Suite::Acesso::TAcessoSettings::Configure(acesso);
    Suite::Acesso::TSenhaUtils::SetIteracoes(AContas.PasswordIterations);
    auto logger = Suite::Acesso::TNotificacao::Logger();
    for (const auto& appender : AAppenders) {
        const auto& present = logger->Appenders();
        if (std::find(present.begin(), present.end(), appender) == present.end())
            logger->AddAppender(appender);
    }
}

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
void AddTenantFactories(std::vector<TGlobalModuleFactory>& AFactories, const std::string& ASlug,
                        const std::shared_ptr<IDBConnectionPool>& APool) {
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
    for (TMake make : makers)
        AFactories.push_back(
            [make, ASlug, APool](const RGlobalModuleArgs& a) { return make(ASlug, APool, a.Appenders); });
}

} // namespace

void RegisterSuiteClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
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
    std::vector<std::shared_ptr<IDBConnectionPool>> Pools;
};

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
        RegisterSuiteClasses();
        Suite::Comum::TSuiteUrls::Configure({FSettings.Address, FSettings.TlsPort, FSettings.HttpPort});
        if (!FSettings.DataFolder.empty())
            Vantrel::XData::TVantrelXDataServerModule::SetDataFolder(FSettings.DataFolder);

        auto state = std::make_unique<TState>();
        state->Acesso = Connect(FSettings.Acesso.Params());
        state->Log = Connect(FSettings.Log.Params());
        RunBootstrapScript(*state->Acesso, TDatabaseKind::Acesso);
        RunBootstrapScript(*state->Log, TDatabaseKind::Log);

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
            auto pool = Pool(FSettings.Contabilidade->Params());
            state->Pools.push_back(pool);
            factories.push_back([pool](const RGlobalModuleArgs& a) {
                return std::make_shared<Suite::Wox::TWoxGlobalModule>(pool, a.Appenders);
            });
        }

        FMountedTenants.clear();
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
            std::shared_ptr<Platform::Db::IDBConnection> connection;
            try {
                connection = Connect(database.Params());
            } catch (const std::exception& e) {
                FLogger->Error("Não foi possível conectar ao banco de dados da empresa " + slug + " (" +
                               e.what() + "); a empresa não foi montada.");
                continue;
            }
            RunBootstrapScript(*connection, TDatabaseKind::Empresa);
            auto pool = Pool(database.Params());
            state->Pools.push_back(pool);
            AddTenantFactories(factories, slug, pool);
            FMountedTenants.push_back(slug);
        }
        config.Clear();

        Vantrel::XData::TGlobalServer::SetModuleFactories(std::move(factories));
        auto manager = std::make_unique<Vantrel::XData::TXDataServerManager>(state->Acesso, state->Acesso,
                                                                             state->Log, FAppenders, false);
        Platform::Http::THttpServerSettings http;
        http.WorkerThreads = FSettings.WorkerThreads;
        http.CertificateFile = FSettings.CertificateFile;
        http.PrivateKeyFile = FSettings.PrivateKeyFile;
        manager->SetHttpSettings(http);
        FState = std::move(state);
        FManager = std::move(manager);
        FManager->Start();
        LinkTenantSettings(*FState->Acesso);
        FLogger->Info("Servidor iniciado: " + std::to_string(FMountedTenants.size()) +
                      " empresa(s) montada(s).");
    } catch (const std::exception& e) {
        FLogger->Fatal(std::string("O servidor não pôde iniciar: ") + e.what());
        Stop();
        throw;
    }
}

void TSuiteHost::RegisterTenant(const RHostSettings& ASettings, const RTenantRegistration& ATenant) {
    if (!IsValidSlug(ATenant.Slug))
        throw EHostSettings("Slug inválido \"" + ATenant.Slug +
                            "\": use de 1 a 30 letras minúsculas, dígitos ou hífens.");
    InstallSecrets(ASettings);
    RegisterSuiteClasses();
    auto connection = Connect(ASettings.Acesso.Params());
    RunBootstrapScript(*connection, TDatabaseKind::Acesso);
    // The access module would bring these tables up at its first start; the company row needs them now.
    {
        Platform::Orm::TDatabaseManager update(connection, Platform::Orm::TMappingExplorer::Get("Acesso"));
        update.SetIgnoreConstraintName(true);
        update.UpdateDatabase();
    }
    LinkTenantSettings(*connection);
    // The company row is mapped in both models; its credentials only in the access model.
    Platform::Orm::TObjectManager manager(
        connection, std::make_shared<Platform::Orm::TMappingExplorer>(
                        Platform::Orm::TMappingSetup().AddModel("Acesso").AddModel("Config")));
    if (FindTenantSettings(manager, ATenant.Slug))
        throw EHostSettings("A empresa " + ATenant.Slug + " já está registrada.");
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

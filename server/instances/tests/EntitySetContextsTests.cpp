// Where the entity sets' data services find their object manager: none outside a request and a job on the
// server, a connection of its own for the tenant settings' lookup; and the container binding of a named data
// service raced by eight first calls in a process where nothing has bound it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <latch>
#include <thread>
#include <unistd.h>
#include "Acesso.DataService.h"
#include "Config.DataService.h"
#include "Platform.Db.Testing.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Acesso.Registration.h"
#include "Server.Instances.Declarations.h"
#include "Server.Instances.h"
#include "Suite.Host.Bootstrap.h"
#include "Suite.Modulos.Testing.h"
#include "Vantrel.Core.ContainerManager.h"
#include "Vantrel.Persistence.DAO.Counter.h"
#include "Vantrel.Persistence.OperationContext.h"

namespace {

using Suite::Zuv::Testing::Servidor;
using Suite::Zuv::Testing::Valor;

const char* const SSemConexao = "AConnection not defined in TGenericDAO.InternalCreate";

// The message of what AMake throws; empty when it throws nothing.
template <class F> std::string FalhaDe(F&& AMake) {
    try {
        AMake();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

std::unique_ptr<Platform::Orm::TObjectManager> ManagerDoAcesso() {
    return std::make_unique<Platform::Orm::TObjectManager>(
        Servidor().Acesso().Connect(),
        std::make_shared<Platform::Orm::TMappingExplorer>(Platform::Orm::TMappingSetup().AddModel("Acesso")));
}

TEST(EntitySetContexts, OutsideARequestAndAJobTheServerBuildsNoDataAccessObject) {
    Servidor();
    using namespace Suite::Acesso;
    struct Case {
        std::string What;
        std::function<void()> Make;
    };
    const std::vector<Case> cases{
        {"typed DAO", [] { Vantrel::Persistence::TGenericDAO<TPerfil> dao; }},
        {"plain data service",
         [] { Vantrel::Persistence::TGenericDataService<Suite::Log::TLogGeralSync> s; }},
        {"named data service", [] { TUsuarioDataService s; }},
        {"named data service from the container",
         [] { Platform::Di::GlobalContainer().Resolve<IPerfilDataService>(); }}};
    for (const auto& c : cases) {
        EXPECT_EQ(FalhaDe(c.Make), SSemConexao) << c.What;
        // A server thread of its own is no different.
        std::string other;
        std::thread([&] { other = FalhaDe(c.Make); }).join();
        EXPECT_EQ(other, SSemConexao) << c.What;
    }
    // Inside a request each takes the request's manager.
    auto manager = ManagerDoAcesso();
    Vantrel::Persistence::TRequestOperationContext::TScope scope(*manager);
    TUsuarioDataService usuarios;
    EXPECT_EQ(&usuarios.Manager(), manager.get());
    EXPECT_EQ(FalhaDe(cases[1].Make), "");
}

TEST(EntitySetContexts, TheSettingsLookupRunsOnItsOwnConnectionAndManager) {
    auto& h = Servidor();
    using Suite::Acesso::IEmpresaLicenciadaConfigDataService;
    using Suite::Acesso::TEmpresaLicenciadaConfig;
    using Suite::Acesso::TEmpresaLicenciadaConfigDataService;
    auto acesso = h.Acesso().Connect();
    const std::string demo =
        Valor(*acesso, "SELECT ID FROM acesso.TB_EMPRESA_LICENCIADA WHERE SLUG = 'demo'");
    const std::string outra =
        Valor(*acesso, "SELECT ID FROM acesso.TB_EMPRESA_LICENCIADA WHERE SLUG = 'outra'");
    auto& container = Platform::Di::GlobalContainer();

    // Even inside a request the lookup keeps to the connection it was given, each on a manager of its own, as
    // two token issues do.
    auto request = ManagerDoAcesso();
    Vantrel::Persistence::TRequestOperationContext::TScope scope(*request);
    TEmpresaLicenciadaConfigDataService primeira(h.Acesso().Connect()), segunda(h.Acesso().Connect());
    EXPECT_NE(&primeira.Manager(), request.get());
    EXPECT_NE(&primeira.Manager(), &segunda.Manager());
    EXPECT_NE(primeira.Connection(), segunda.Connection());

    struct Case {
        std::string What, EmpresaId, Slug; // empty: no row
    };
    for (const auto& c : std::vector<Case>{{"one row", demo, "demo"},
                                           {"the other tenant's row", outra, "outra"},
                                           {"no row", "00000000-0000-4000-8000-00000000c0f9", ""},
                                           {"an empty id", "", ""}}) {
        const auto config = primeira.GetConfigByEmpresaId(c.EmpresaId);
        if (c.Slug.empty()) {
            EXPECT_EQ(config, nullptr) << c.What;
        } else {
            ASSERT_NE(config, nullptr) << c.What;
            EXPECT_EQ(config->Slug(), c.Slug) << c.What;
        }
    }
    EXPECT_EQ(segunda.GetConfigByEmpresaId(demo)->Slug(), "demo");
    // Nothing of the lookup is bound in the container.
    EXPECT_FALSE(container.IsRegistered<IEmpresaLicenciadaConfigDataService>());
    EXPECT_FALSE(container.IsRegistered<Vantrel::Persistence::IDAO<TEmpresaLicenciadaConfig>>());
    EXPECT_FALSE(container.IsRegistered<Vantrel::Persistence::IDataService<TEmpresaLicenciadaConfig>>());
}

// In a fresh process, where nothing has bound the tenants' named data service: eight requests reach its first
// call together. Writes one line of what it saw (the bindings counted by the container manager) and ends the
// process with 0.
[[noreturn]] void OitoPrimeirasChamadas() {
    using Suite::Acesso::IEmpresaLicenciadaDataService;
    using Suite::Acesso::TEmpresaLicenciada;
    using TRest = Vantrel::XData::TAbstractRestDataService<TEmpresaLicenciada, IEmpresaLicenciadaDataService>;
    int status = 1;
    {
        Suite::Acesso::RegisterAcessoEntities();
        Suite::Acesso::RegisterAcessoServices();
        Suite::Instances::RegisterServerInstanceClasses();
        auto& container = Platform::Di::GlobalContainer();
        const bool boundBefore = container.IsRegistered<IEmpresaLicenciadaDataService>();
        Platform::Db::Testing::TTempPostgresDatabase database;
        {
            auto connection = database.Connect();
            Suite::Host::RunBootstrapScript(*connection, Suite::Host::TDatabaseKind::Acesso);
            Platform::Orm::TDatabaseManager update(connection,
                                                   Platform::Orm::TMappingExplorer::Get("Acesso"));
            update.SetIgnoreConstraintName(true);
            update.UpdateDatabase();
        }
        constexpr int kCalls = 8;
        std::latch ready(kCalls);
        std::atomic<int> served{0};
        std::vector<std::string> failures(kCalls);
        std::vector<std::thread> calls;
        const auto built = Vantrel::Persistence::ContextDAOsBuilt();
        const auto bindings = Vantrel::Core::TContainerManager::BindingsMade();
        for (int i = 0; i < kCalls; ++i)
            calls.emplace_back([&, i] {
                try {
                    Platform::Orm::TObjectManager manager(
                        database.Connect(), std::make_shared<Platform::Orm::TMappingExplorer>(
                                                Platform::Orm::TMappingSetup().AddModel("Acesso")));
                    Vantrel::Persistence::TRequestOperationContext::TScope scope(manager);
                    ready.arrive_and_wait();
                    TRest service;
                    service.List().ListObjects();
                    ++served;
                } catch (const std::exception& e) {
                    failures[i] = e.what();
                }
            });
        for (auto& call : calls)
            call.join();
        const auto daos = Vantrel::Persistence::ContextDAOsBuilt() - built;
        const auto made = Vantrel::Core::TContainerManager::BindingsMade() - bindings;
        std::fprintf(
            stderr,
            "bound before: %s; served: %d of %d; DAOs built: %llu; bindings made: %llu; bound after: %s\n",
            boundBefore ? "yes" : "no", served.load(), kCalls, static_cast<unsigned long long>(daos),
            static_cast<unsigned long long>(made),
            container.IsRegistered<IEmpresaLicenciadaDataService>() ? "yes" : "no");
        for (const auto& f : failures)
            if (!f.empty())
                std::fprintf(stderr, "failure: %s\n", f.c_str());
        status = 0;
    }
    std::fflush(stderr);
    ::_exit(status);
}

TEST(EntitySetContextsDeathTest, EightConcurrentFirstCallsOfANamedSetAreAllServedWithOneBinding) {
    // A process of its own: the container of this one may already hold the binding.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(OitoPrimeirasChamadas(), ::testing::ExitedWithCode(0),
                "bound before: no; served: 8 of 8; DAOs built: 8; bindings made: 1; bound after: yes\n$");
}

} // namespace

// The program's start-up, driven headless up to where the login window would open.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include "AppTestEnvironment.h"
#include "DataService.Contribuinte.h"
#include "DataService.Interfaces.h"
#include "DataService.Parametro.h"
#include "Entidades.Zuv.h"
#include "Migration.Execute.h"
#include "Vantrel.Persistence.DataService.h"
#include "Platform.Db.Query.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Container.h"
#include "Vantrel.Exceptions.h"
#include "Platform.Orm.Mapping.h"
#include "UExcecoesManager.h"
#include "uApplicationController.h"
#include "uConnectionManager.h"
#include "uDMConnection.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"
#include "Vantrel.Config.Interfaces.h"
#include "Vantrel.Utils.Encryption.h"

using namespace Zuv::App;
using Platform::Di::GlobalContainer;

namespace StartUpTest {

class TOtherUIConfig : public Vantrel::Core::IUIConfig {
public:
    unsigned CorDesabilitado() const override { return 0; }
    unsigned CorBordaDesabilitado() const override { return 0; }
    unsigned CorBordaHabilitado() const override { return 0; }
    unsigned CorPreenchimentoFocused() const override { return 0; }
    unsigned CorBordaFocused() const override { return 0; }
    unsigned CorPreenchimento() const override { return 0; }
    unsigned CorBorda() const override { return 0; }
};

} // namespace StartUpTest

namespace StartUpTest {

// A desktop data service as the tax subsystems declare theirs.
class TCidadeService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TCidade>,
                       public virtual Zuv::Model::ICidadeService {
public:
    std::shared_ptr<Zuv::Model::TCidade> GetCidadeByIbge(const std::string&) override { return nullptr; }
};

} // namespace StartUpTest

ZUV_DI_CLASS(StartUpTest::TOtherUIConfig, "StartUpTest.TOtherUIConfig")
ZUV_DI_CLASS(StartUpTest::TCidadeService, "StartUpTest.TCidadeService")

namespace {

class THeadlessShell : public IDesktopShell {
public:
    std::vector<std::string> Calls;
    std::function<bool()> OnLogin;

    void SetTitle(const std::string& ATitle) override { Calls.push_back("title:" + ATitle); }
    void InstallExceptionHandler(std::function<void(std::exception_ptr)> AHandler) override {
        Handler = std::move(AHandler);
        Calls.push_back("handler");
    }
    void KeepMainFormOffTaskbar() override { Calls.push_back("taskbar"); }
    void InstallShortcutHandler() override { Calls.push_back("shortcuts"); }
    void SetHintPauses(int APauseMs, int AHidePauseMs) override {
        Calls.push_back("hints:" + std::to_string(APauseMs) + "/" + std::to_string(AHidePauseMs));
    }
    void ShowFormManagerHost() override { Calls.push_back("formhost"); }
    bool ShowLogin() override {
        Calls.push_back("login");
        return OnLogin ? OnLogin() : false;
    }
    void RunMainWindow() override { Calls.push_back("main"); }
    void TerminateApplication() override { Calls.push_back("terminate"); }

    std::function<void(std::exception_ptr)> Handler;
};

} // namespace

TEST(StartUp, RunsHeadlessUpToTheLoginAndTerminatesAfterAFailedOne) {
    Platform::Di::ClassRegistry()
        .Add<StartUpTest::TCidadeService>()
        .Implements<Zuv::Model::ICidadeService, Vantrel::Persistence::IDataService<Zuv::Model::TCidade>,
                    Vantrel::Persistence::IDAO<Zuv::Model::TCidade>>();
    auto shell = std::make_shared<THeadlessShell>();
    std::shared_ptr<Platform::Db::IDBConnection> workerConnection;
    shell->OnLogin = [&]() -> bool {
        // Where the login window would open, everything it relies on is in place.
        auto& container = GlobalContainer();
        auto controller = container.Resolve<Vantrel::Core::IApplicationController>();
        EXPECT_EQ(controller->GetApplicationType(), Vantrel::Core::TApplicationType::atDesktopApplication);
        EXPECT_EQ(container.Resolve<Vantrel::Core::IApplicationConfig>(),
                  container.Resolve<Vantrel::Core::IApplicationConfig>());
        EXPECT_EQ(container.Resolve<IAccessControl>(), GlobalAccessControl());
        EXPECT_NE(container.Resolve<Vantrel::Core::IUser>(), container.Resolve<Vantrel::Core::IUser>());
        EXPECT_EQ(container.Resolve<Vantrel::Core::IXDataConfig>()->ProdPort(), 2001);
        // Data services are found in the class registry and made anew on every resolve.
        auto service = container.Resolve<Zuv::Model::ICidadeService>();
        EXPECT_TRUE(service);
        EXPECT_NE(service, container.Resolve<Zuv::Model::ICidadeService>());
        EXPECT_TRUE(container.IsRegistered<Vantrel::Persistence::IDAO<Zuv::Model::TCidade>>());
        // The registers' services come from their module's registration.
        EXPECT_TRUE(std::dynamic_pointer_cast<Zuv::Registers::TParametroService>(
            container.Resolve<Zuv::Model::IParametroService>()));
        EXPECT_TRUE(std::dynamic_pointer_cast<Zuv::Registers::TContribuinteService>(
            container.Resolve<Zuv::Model::IContribuinteService>()));
        // The digests use the installation's key.
        EXPECT_EQ(Vantrel::Core::TEncryptionUtils::Md5_CHAVE_PRIVADA("x").size(), 32u);

        // The desktop mapping is the mapper's default and holds the two classes without a model.
        auto explorer = Platform::Orm::TMappingExplorer::Default();
        EXPECT_NE(explorer->FindClassMap("TUsuarioProxyLogin"), nullptr);
        EXPECT_NE(explorer->FindClassMap("TParametroLogomarca"), nullptr);
        EXPECT_NE(explorer->FindClassMap("TDam"), nullptr);
        EXPECT_NE(explorer->FindClassMap("TUsuario"), nullptr);
        EXPECT_NE(explorer->FindClassMap("TLogGeralSync"), nullptr);

        // One connection per thread: the data module's on this thread, a connected clone on another.
        auto main = container.Resolve<Platform::Db::IDBConnection>();
        EXPECT_EQ(main, dmConnection().Connection());
        EXPECT_EQ(main, container.Resolve<Platform::Db::IDBConnection>());
        std::thread worker([&] { workerConnection = GlobalDBConnection(); });
        worker.join();
        EXPECT_NE(workerConnection, main);
        EXPECT_TRUE(workerConnection->Connected());

        // The login's first steps: the local file check, the global configuration (version table) and the
        // general-log tables.
        TDatabaseUtils::VerificarSeBancoLocalExiste();
        EXPECT_EQ(GlobalConfig().Execute().getCurrentVersion(), 0);
        TDatabaseUtils::VerificarEstrutura();
        EXPECT_TRUE(GlobalConfig().Execute().TableExists("LOG_GERAL"));
        EXPECT_TRUE(TDatabaseUtils::PodeConectar());
        return false;
    };
    EXPECT_EQ(RunDesktop(shell), 0);
    EXPECT_EQ(shell->Calls,
              (std::vector<std::string>{"title:ZUV - Fenadral", "handler", "taskbar", "shortcuts",
                                        "hints:500/10000", "formhost", "login", "terminate"}));
    ASSERT_TRUE(shell->Handler);
    // A failed login disconnects every connection handed out.
    EXPECT_FALSE(workerConnection->Connected());
    EXPECT_FALSE(dmConnection().Connection()->Connected());
    EXPECT_GE(GlobalContainer().Resolve<TConnectionManager>()->Count(), 2u);
    // While the application closes, a late exception shows nothing.
    EXPECT_EQ(TTratamentoExcecoes::Classify(std::make_exception_ptr(std::runtime_error("late"))).Action,
              TExceptionAction::Drop);
    // The program would end here; the other tests of this process go on classifying.
    TTratamentoExcecoes::SetTerminating(false);
}

// The class registry keeps what is added to it for the rest of the process, so the second implementation is
// added in a child process of its own.
TEST(StartUpDeathTest, ASecondImplementationOfARegisteredInterfaceStopsTheRegistration) {
    EXPECT_EXIT(
        {
            RegisterProgramClasses();
            Platform::Di::ClassRegistry()
                .Add<StartUpTest::TOtherUIConfig>()
                .Implements<Vantrel::Core::IUIConfig>();
            TApplicationController controller;
            try {
                controller.RegisterTypes();
                std::fputs("no error", stderr);
                std::_Exit(1);
            } catch (const Vantrel::Core::EVantrelCoreException& e) {
                std::fputs(e.what(), stderr);
                std::_Exit(0);
            }
        },
        testing::ExitedWithCode(0),
        "Foram encontradas 2 classes que implementam a interface Vantrel\\.Config\\.Interfaces\\.IUIConfig"
        ".*- uUIConfig\\.TUIConfig.*- StartUpTest\\.TOtherUIConfig");
}

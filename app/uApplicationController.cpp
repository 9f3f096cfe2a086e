// The application controller and the program's start-up order, up to the login and the main loop.
#include "uApplicationController.h"

#include <fstream>
#include <mutex>
#include <set>
#include "Entidades.Log.h"
#include "Entidades.Security.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Mapping.h"
#include "UExcecoesManager.h"
#include "uAuditDataLogger.h"
#include "uConnectionManager.h"
#include "uGlobalConfig.h"
#include "uInstallationSettings.h"
#include "uShellInterfaces.h"
#include "Vantrel.Audit.Manager.h"
#include "Vantrel.Config.Interfaces.h"
#include "Vantrel.Core.ContainerManager.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Persistence.Interfaces.h"
#include "Vantrel.Security.Interfaces.h"
#include "Vantrel.Utils.Encryption.h"
#include "Zuv.App.Registration.h"
#include "Zuv.Dam.Host.h"
#include "Zuv.Dam.Registration.h"
#include "Zuv.Documents.Registration.h"
#include "Zuv.Instances.h"
#include "Zuv.Iptu.Registration.h"
#include "Zuv.Iptu.Shell.h"
#include "Zuv.Migrations.Host.h"
#include "Zuv.Migrations.Registration.h"
#include "Zuv.Model.Registration.h"
#include "Zuv.Nfse.Registration.h"
#include "Zuv.Registers.Registration.h"
#include "Zuv.Registers.Segredos.h"
#include "Zof2.Crypto.OpenSSL.h"

ZUV_DI_CLASS(Vantrel::Persistence::TAuditManager, "Vantrel.Audit.Manager.TAuditManager")

namespace Zuv::App {

using Platform::Di::GlobalContainer;
using Platform::Di::TLifetime;
using Vantrel::Core::TContainerManager;

namespace {

std::mutex GShellLock;
std::shared_ptr<IDesktopShell> GShell;

// Only a process being traced (a debugger attached) writes its SQL out.
bool DebuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stol(line.substr(10)) != 0;
    return false;
}

} // namespace

void TApplicationController::SetShell(std::shared_ptr<IDesktopShell> AShell) {
    std::lock_guard lock(GShellLock);
    GShell = std::move(AShell);
}

std::shared_ptr<IDesktopShell> TApplicationController::Shell() {
    std::lock_guard lock(GShellLock);
    if (!GShell)
        throw Platform::Rtl::EInvalidOperation("No desktop shell installed");
    return GShell;
}

void RegisterProgramClasses() {
    // The common library's cryptography (the random source of new identifiers, such as an invoice's external
    // id towards the NFS-e web API) runs on OpenSSL.
    Zof::RegisterOpenSSLCryptoEngine();
    Zuv::Model::RegisterModelClasses();
    RegisterAppClasses();
    Zuv::Migrations::RegisterMigrations();
    // The steps act as their own user, so the audit and log rows of their changes name it.
    Zuv::Migrations::TMigrationHost host;
    host.ActAs = [](const std::string& AUsuario) {
        // Through the container, not the global configuration: the first run migrates before that object
        // may be made (its engine keeps the connection of the thread that makes it).
        std::shared_ptr<IUserManager> users;
        GlobalAccessControl()->UserManager(users);
        users->SetUsuarioLogado(AUsuario);
    };
    Zuv::Migrations::SetMigrationHost(std::move(host));
    Zuv::Dam::RegisterDamClasses();
    // The payment-slip services sit below the shell: its access control, logged user and the Pix service's
    // installation settings reach them through their host. The windows add their parts of it.
    Zuv::Dam::TDamHost damHost = Zuv::Dam::DamHost();
    damHost.VerificarPermissao = [](const std::string& AChave) {
        GlobalConfig().AccessControl()->VerificarPermissao(AChave);
    };
    damHost.UsuarioLogado = [] {
        auto usuario = GlobalConfig().AccessControl()->UsuarioLogado();
        return usuario ? usuario->getUsuario() : std::string();
    };
    damHost.PixConfiguracao = [] {
        Zuv::Dam::RPixConfiguracao configuracao;
        configuracao.BaseUrl = TInstallationSettings::Instance()->PixBaseUrl();
        configuracao.Token = TInstallationSettings::Instance()->PixToken();
        return configuracao;
    };
    Zuv::Dam::SetDamHost(std::move(damHost));
    Zuv::Registers::RegisterRegistersClasses();
    // The secrets the database keeps are protected under the installation's key, read from its file at each
    // use.
    Zuv::Registers::TProtecaoSegredo::SetChaveProvider(
        [] { return TInstallationSettings::Instance()->ChaveSegredos(); });
    Zuv::Iptu::RegisterIptuClasses();
    // The IPTU services check permissions and stamp the logged user through the shell.
    Zuv::Iptu::TIptuShell::SetVerificarPermissao(
        [](const std::string& AChave) { GlobalAccessControl()->VerificarPermissao(AChave); });
    Zuv::Iptu::TIptuShell::SetUsuarioLogado([] {
        auto usuario = GlobalUsuarioLogado();
        return usuario ? usuario->getUsuario() : std::string();
    });
    // A run's log words the failures from below (lost connection, full disk, time limit) as the exception
    // handler does; the run asks while it handles the error.
    Zuv::Iptu::TIptuShell::SetMensagemErro([](const std::exception& AErro) {
        const std::exception_ptr atual = std::current_exception();
        return atual ? TTratamentoExcecoes::MensagemErro(atual) : std::string(AErro.what());
    });
    Zuv::Nfse::RegisterNfseClasses();
    Zuv::Documents::RegisterDocumentsClasses();
    // The NFS-e web API's addresses and the program's name towards it, read from the installation's file at
    // each use.
    Zuv::Nfse::Api::SetVantrelApiSettingsProvider(
        [] { return TInstallationSettings::Instance()->NfseApi(); });
    // The per-entity generics after the domain services, so that a domain service keeps the data-access
    // interfaces of its entity when RegisterDataServices binds them.
    Zuv::Instances::RegisterInstanceClasses();
}

void TApplicationController::CreateDefaultExplorer() {
    if (FExplorer)
        return;
    Platform::Orm::TMappingSetup setup;
    setup.AddModel("Zuv").AddModel("Security");
    // The taxation log classes by name: the framework's server log records share the model name "Log" and
    // live on the central log database only.
#define ZUV_MODEL_CLASS(Class, Unit)                                                                         \
    if (std::string_view(Unit) == "Log")                                                                     \
        setup.AddClass<Zuv::Model::Class>();
#include "Zuv.Model.Classes.inc"
#undef ZUV_MODEL_CLASS
    setup.AddModel("Migration");
    setup.AddClass("TUsuarioProxyLogin").AddClass("TParametroLogomarca");
    FExplorer = std::make_shared<Platform::Orm::TMappingExplorer>(setup);
    Platform::Orm::TMappingExplorer::ReplaceDefault(FExplorer);
    if (DebuggerAttached())
        FExplorer->Events().SubscribeSqlExecuting([](const Platform::Orm::RSqlExecutingArgs& args) {
            Vantrel::Persistence::TListener listener;
            listener.Execute(args);
        });
}

void TApplicationController::RegisterTypes() {
    auto& container = GlobalContainer();
    CreateDefaultExplorer();
    if (!container.IsRegistered<Vantrel::Persistence::TAuditManager>()) {
        auto explorer = FExplorer;
        container.RegisterFactory<Vantrel::Persistence::TAuditManager>(
            [explorer] {
                return std::make_shared<Vantrel::Persistence::TAuditManager>(
                    "", "ZUV12D", explorer, Vantrel::Core::TLogAppenderList{}, false);
            },
            TLifetime::Singleton);
    }
    container.Build();
    if (!container.IsRegistered<TConnectionManager>())
        container.RegisterFactory<TConnectionManager>([] { return std::make_shared<TConnectionManager>(); },
                                                      TLifetime::Singleton);
    if (!container.IsRegistered<Platform::Db::IDBConnection>())
        container.RegisterFactory<Platform::Db::IDBConnection>(
            [] { return GlobalContainer().Resolve<TConnectionManager>()->GetNewConnectionInstance(); },
            TLifetime::SingletonPerThread);

    TContainerManager::Register<Vantrel::Core::IXDataConfig>(Vantrel::Core::rmSingleton);
    TContainerManager::Register<Vantrel::Core::IUIConfig>(Vantrel::Core::rmSingleton);
    TContainerManager::Register<Vantrel::Core::IApplicationConfig>(Vantrel::Core::rmSingleton);
    TContainerManager::Register<IAccessControl>(Vantrel::Core::rmSingleton);
    TContainerManager::Register<Vantrel::Core::IPermissionTree>(Vantrel::Core::rmSingleton);
    TContainerManager::Register<IUserManager>(Vantrel::Core::rmSingleton);
    TContainerManager::Register<IGroupManager>(Vantrel::Core::rmSingleton);
    // The audit sink is made per resolve: each audit manager keeps the one it resolved with its own slug,
    // appenders and queue flag, so that every module or tenant writes under its own slug.
    Vantrel::Core::TReflectionUtils::CheckSingleImplementation<Vantrel::Core::IAuditDataLogger>();
    if (!container.IsRegistered<Vantrel::Core::IAuditDataLogger>())
        container
            .RegisterType<Vantrel::Core::IAuditDataLogger, Vantrel::Persistence::TAuditDataLogger>(
                TLifetime::Transient)
            .WithConstructor<std::string, Vantrel::Core::TLogAppenderList, bool>();
    TContainerManager::Register<Vantrel::Core::IUser>(Vantrel::Core::rmDefault);
    TContainerManager::Register<Vantrel::Core::IUserLogin>(Vantrel::Core::rmDefault);
    TContainerManager::Register<ILogManager>(Vantrel::Core::rmSingleton);
    container.Build();
}

void TApplicationController::RegisterDataServices() {
    auto& container = GlobalContainer();
    auto& registry = Platform::Di::ClassRegistry();
    std::set<const Platform::Di::TClassInfo*> seen;
    for (const char* guid : {Vantrel::Persistence::IDataServiceGuid, Vantrel::Persistence::IDAOTypedGuid}) {
        for (const Platform::Di::TClassInfo* info :
             registry.Implementing(Platform::Rtl::StringToGUID(guid))) {
            if (!info->CanCreate() || !seen.insert(info).second)
                continue;
            // Every interface of the class; the first class registered for an interface keeps it.
            for (const Platform::Di::TInterfaceEntry* entry : info->Interfaces())
                if (!container.IsRegistered(entry->Type))
                    container.RegisterClass(*info, entry->Type, entry->QualifiedName, TLifetime::Transient);
        }
    }
    container.Build();
}

bool TApplicationController::Initialize() {
    auto shell = Shell();
    shell->SetTitle("ZUV - Fenadral");
    RegisterProgramClasses();
    // The installation's secrets reach the digests only through its settings file.
    Vantrel::Core::TEncryptionUtils::SetSettings(TInstallationSettings::Instance());
    RegisterTypes();
    RegisterDataServices();
    TTratamentoExcecoes::SetTerminating(false);
    shell->InstallExceptionHandler(&TTratamentoExcecoes::OnException);
    TTratamentoExcecoes::RegisterSettings();
    shell->KeepMainFormOffTaskbar();
    shell->InstallShortcutHandler();
    shell->SetHintPauses(500, 10000);
    // The Brazilian number and date formats are those of the run-time library's conversions, whatever the
    // workstation's locale; nothing is left to switch here.
    shell->ShowFormManagerHost();
    return shell->ShowLogin();
}

void TApplicationController::Terminate() {
    GlobalContainer().Resolve<TConnectionManager>()->DisconnectAll();
}

void RegisterApplicationController() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& container = GlobalContainer();
        container.RegisterFactory<Vantrel::Core::IApplicationController>(
            [] { return std::make_shared<TApplicationController>(); }, TLifetime::Singleton);
        container.Build();
    });
}

int RunDesktop(std::shared_ptr<IDesktopShell> AShell) {
    TApplicationController::SetShell(AShell);
    RegisterApplicationController();
    auto& container = GlobalContainer();
    if (container.Resolve<Vantrel::Core::IApplicationController>()->Initialize()) {
        AShell->RunMainWindow();
    } else {
        container.Resolve<Vantrel::Core::IApplicationController>()->Terminate();
        TTratamentoExcecoes::SetTerminating(true);
        AShell->TerminateApplication();
    }
    return 0;
}

} // namespace Zuv::App

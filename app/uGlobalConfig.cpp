// The process's global configuration object and the short routines that reach it.
#include "uGlobalConfig.h"

#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Migration.Configure.h"
#include "Migration.Engine.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "UBackupRestore.h"

namespace Zuv::App {

using Platform::Di::GlobalContainer;

TGlobalConfig::TGlobalConfig() {
    FConfigure = std::make_unique<Vantrel::Migration::TConfigure>(
        Vantrel::Migration::TDefine::Databases::dbFirebird_2_5);
    auto generator = Vantrel::Migration::TGeneratorFactory::GetGenerator(*FConfigure, DBConnection());
    FExecute = std::make_unique<Vantrel::Migration::TExecute>(generator);
    FEngine = std::make_unique<Vantrel::Migration::TEngine>(FExecute.get());
}

TGlobalConfig::~TGlobalConfig() = default;

std::shared_ptr<Vantrel::Core::IApplicationConfig> TGlobalConfig::ApplicationConfig() const {
    return GlobalContainer().Resolve<Vantrel::Core::IApplicationConfig>();
}

std::shared_ptr<Vantrel::Core::IXDataConfig> TGlobalConfig::XDataConfig() const {
    return GlobalContainer().Resolve<Vantrel::Core::IXDataConfig>();
}

std::shared_ptr<Vantrel::Core::IUIConfig> TGlobalConfig::UIConfig() const {
    return GlobalContainer().Resolve<Vantrel::Core::IUIConfig>();
}

void TGlobalConfig::AccessControl(std::shared_ptr<IAccessControl>& AAccessControl) const {
    AAccessControl = AccessControl();
}

std::shared_ptr<IAccessControl> TGlobalConfig::AccessControl() const {
    return GlobalContainer().Resolve<IAccessControl>();
}

std::shared_ptr<Platform::Db::IDBConnection> TGlobalConfig::DBConnection() const {
    return GlobalContainer().Resolve<Platform::Db::IDBConnection>();
}

Vantrel::Persistence::RDBConnectionParams TGlobalConfig::DBConnectionParams() const {
    return Vantrel::Persistence::TPersistenceUtils::GetDBConnectionParams(DBConnection());
}

std::shared_ptr<ILogManager> TGlobalConfig::LogManager() const {
    GlobalContainer().Build();
    return GlobalContainer().Resolve<ILogManager>();
}

std::shared_ptr<TBackupThread> TGlobalConfig::BackupThread() const {
    std::lock_guard lock(FLock);
    return FBackupThread;
}

void TGlobalConfig::SetBackupThread(std::shared_ptr<TBackupThread> AThread) {
    std::lock_guard lock(FLock);
    FBackupThread = std::move(AThread);
}

std::shared_ptr<TRestoreThread> TGlobalConfig::RestoreThread() const {
    std::lock_guard lock(FLock);
    return FRestoreThread;
}

void TGlobalConfig::SetRestoreThread(std::shared_ptr<TRestoreThread> AThread) {
    std::lock_guard lock(FLock);
    FRestoreThread = std::move(AThread);
}

std::shared_ptr<Zuv::Model::IParametroService> TGlobalConfig::ParametroService() const {
    std::lock_guard lock(FLock);
    // Resolved on first use rather than at construction: the parameters service comes with the registers
    // subsystem, and the login's first use of this object needs only the engine.
    if (!FParametroService)
        FParametroService = GlobalContainer().Resolve<Zuv::Model::IParametroService>();
    return FParametroService;
}

std::shared_ptr<Zuv::Model::TParametro> TGlobalConfig::Parametros() const {
    return ParametroService()->getParametroFromDB();
}

std::shared_ptr<TJPEGImage> TGlobalConfig::Imagem(int AWhich, std::shared_ptr<TJPEGImage>& AKept) {
    auto parametros = Parametros();
    if (!parametros)
        return nullptr;
    auto dao = GenericDAO<Zuv::Model::TParametroLogomarca>();
    auto row = dao->Find(Platform::Rtl::TValue(parametros->Id()));
    if (!row)
        return nullptr;
    const Platform::Rtl::TBytes& blob = AWhich == 1   ? row->Logomarca1()
                                        : AWhich == 2 ? row->Logomarca2()
                                                      : row->AssinaturaNotaImg();
    std::lock_guard lock(FLock);
    if (!AKept)
        AKept = std::make_shared<TJPEGImage>();
    if (blob.empty())
        return nullptr;
    AKept->Data = blob;
    return AKept;
}

std::shared_ptr<TJPEGImage> TGlobalConfig::Logomarca1() {
    return Imagem(1, FLogomarca1);
}
std::shared_ptr<TJPEGImage> TGlobalConfig::Logomarca2() {
    return Imagem(2, FLogomarca2);
}
std::shared_ptr<TJPEGImage> TGlobalConfig::AssinaturaNotaImg() {
    return Imagem(3, FAssinaturaNotaImg);
}

TGlobalConfig& GlobalConfig() {
    // Never destroyed: at the process's end the database client may already be gone, and the connection the
    // executor keeps would then be ended after it.
    static TGlobalConfig* config = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { config = new TGlobalConfig(); });
    return *config;
}

std::shared_ptr<IAccessControl> GlobalAccessControl() {
    return GlobalContainer().Resolve<IAccessControl>();
}

std::shared_ptr<Vantrel::Core::IUser> GlobalUsuarioLogado() {
    return GlobalAccessControl()->UsuarioLogado();
}

std::shared_ptr<Platform::Db::IDBConnection> GlobalDBConnection() {
    return GlobalConfig().DBConnection();
}

std::shared_ptr<Zuv::Model::TParametro> GlobalParametros() {
    return GlobalConfig().Parametros();
}

} // namespace Zuv::App

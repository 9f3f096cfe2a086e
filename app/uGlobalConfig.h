// The process's global configuration object and the short routines that reach it.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include "Platform.Db.Connection.h"
#include "Platform.Di.Container.h"
#include "uShellInterfaces.h"
#include "Vantrel.Config.Interfaces.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Persistence.Utils.h"

namespace Vantrel::Migration {
class TConfigure;
class TExecute;
class TEngine;
} // namespace Vantrel::Migration

namespace Zuv::Model {
class TParametro;
class IParametroService;
} // namespace Zuv::Model

namespace Zuv::App {

class TBackupThread;
class TRestoreThread;

// A picture kept by the global configuration: the bytes of the JPEG image as stored in the database.
struct TJPEGImage {
    Platform::Rtl::TBytes Data;
};

class TGlobalConfig {
public:
    // Builds the migration configuration (Firebird 2.5 dialect), its generator, executor and engine on the
    // calling thread's connection; the engine creates the version table when it is missing.
    TGlobalConfig();
    ~TGlobalConfig();
    TGlobalConfig(const TGlobalConfig&) = delete;
    TGlobalConfig& operator=(const TGlobalConfig&) = delete;

    std::shared_ptr<Vantrel::Core::IApplicationConfig> ApplicationConfig() const;
    std::shared_ptr<Vantrel::Core::IXDataConfig> XDataConfig() const;
    std::shared_ptr<Vantrel::Core::IUIConfig> UIConfig() const;
    void AccessControl(std::shared_ptr<IAccessControl>& AAccessControl) const;
    std::shared_ptr<IAccessControl> AccessControl() const;
    // The calling thread's connection and its parameters.
    std::shared_ptr<Platform::Db::IDBConnection> DBConnection() const;
    Vantrel::Persistence::RDBConnectionParams DBConnectionParams() const;
    std::shared_ptr<ILogManager> LogManager() const;

    // A new untyped data-access object whose manager loads and saves any mapped class.
    std::shared_ptr<Vantrel::Persistence::IDAO<>> GenericDAO() const {
        return std::make_shared<Vantrel::Persistence::TGenericDAO<>>();
    }
    // A new typed data-access object: owning its objects, with the flag, or with the flag and a connection
    // (none means the calling thread's connection).
    template <class T> std::shared_ptr<Vantrel::Persistence::IDAO<T>> GenericDAO() const {
        return GenericDAO<T>(true);
    }
    template <class T> std::shared_ptr<Vantrel::Persistence::IDAO<T>> GenericDAO(bool AOwnsObjects) const {
        return GenericDAO<T>(AOwnsObjects, nullptr);
    }
    template <class T>
    std::shared_ptr<Vantrel::Persistence::IDAO<T>>
    GenericDAO(bool AOwnsObjects, std::shared_ptr<Platform::Db::IDBConnection> AConnection) const {
        if (!AConnection)
            return std::make_shared<Vantrel::Persistence::TGenericDAO<T>>(AOwnsObjects);
        return std::make_shared<Vantrel::Persistence::TGenericDAO<T>>(AOwnsObjects, std::move(AConnection));
    }

    Vantrel::Migration::TEngine& Engine() const { return *FEngine; }
    Vantrel::Migration::TExecute& Execute() const { return *FExecute; }

    // The running backup and restore threads; set by whoever starts one, cleared when it reports its end.
    std::shared_ptr<TBackupThread> BackupThread() const;
    void SetBackupThread(std::shared_ptr<TBackupThread> AThread);
    std::shared_ptr<TRestoreThread> RestoreThread() const;
    void SetRestoreThread(std::shared_ptr<TRestoreThread> AThread);
    bool BackupThreadRunning() const { return BackupThread() != nullptr; }
    bool RestoreThreadRunning() const { return RestoreThread() != nullptr; }

    // The parameters row, read again from the database on every call (the parameters service's).
    std::shared_ptr<Zuv::Model::TParametro> Parametros() const;
    // The logo and signature pictures of the parameters row, read again on every call and kept here; null
    // when the row's blob is empty (the kept picture then keeps its previous content).
    std::shared_ptr<TJPEGImage> Logomarca1();
    std::shared_ptr<TJPEGImage> Logomarca2();
    std::shared_ptr<TJPEGImage> AssinaturaNotaImg();

private:
    std::shared_ptr<TJPEGImage> Imagem(int AWhich, std::shared_ptr<TJPEGImage>& AKept);
    std::shared_ptr<Zuv::Model::IParametroService> ParametroService() const;

    std::unique_ptr<Vantrel::Migration::TConfigure> FConfigure;
    std::unique_ptr<Vantrel::Migration::TExecute> FExecute;
    std::unique_ptr<Vantrel::Migration::TEngine> FEngine;
    mutable std::mutex FLock;
    mutable std::shared_ptr<Zuv::Model::IParametroService> FParametroService;
    std::shared_ptr<TBackupThread> FBackupThread;
    std::shared_ptr<TRestoreThread> FRestoreThread;
    std::shared_ptr<TJPEGImage> FLogomarca1, FLogomarca2, FAssinaturaNotaImg;
};

// The process's object, made by the first call (once, also under concurrent first calls) and kept to the end.
TGlobalConfig& GlobalConfig();
std::shared_ptr<IAccessControl> GlobalAccessControl();
std::shared_ptr<Vantrel::Core::IUser> GlobalUsuarioLogado();
std::shared_ptr<Platform::Db::IDBConnection> GlobalDBConnection();
std::shared_ptr<Zuv::Model::TParametro> GlobalParametros();

// The state of a service of this machine, as its service manager (systemd) knows it.
class TFuncoesServico {
public:
    enum class TStatusServico { ssParado, ssIniciado, ssNaoExistente };

    TFuncoesServico() = delete;
    // Running gives ssIniciado; stopped, failed, starting, stopping or frozen (systemd's pause) ssParado; a
    // name no unit bears, a state that cannot be read or any other state ssNaoExistente.
    static TStatusServico getServiceStatus(const std::string& AName);
    // The same through the given service manager's command-line program (its "show" answer is read).
    static TStatusServico getServiceStatus(const std::string& AName, const std::string& ASystemctl);
};

} // namespace Zuv::App

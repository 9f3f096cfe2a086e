// The process's global configuration object and the short routines that reach it.
#include "uGlobalConfig.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "DataService.Interfaces.h"
#include "Entidades.Zuv.h"
#include "Migration.Configure.h"
#include "Migration.Engine.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "UBackupRestore.h"

// Gives the process one configuration object, made on first use, that builds the migration engine
// on a database connection and finds the other services through the global container. Its backup
// and restore threads, its kept pictures and its cached parameters service share one mutex, FLock,
// which the methods here hold only for short steps. The Global functions are shortcuts over that
// object or over the container itself. The service status routines at the end are independent of
// it: they run systemctl, turn its output into a map of properties and reduce that map to three
// states.
extern char** environ;

namespace Zuv::App {

using Platform::Di::GlobalContainer;

// The order follows the dependencies: the generator needs the configuration and a connection, the
// executor needs the generator, and the engine keeps a plain pointer to the executor. FEngine is
// declared after FExecute, so it is destroyed first and never outlives what it points to. An
// exception in any step leaves no object behind, which GlobalConfig() relies on to try again.
TGlobalConfig::TGlobalConfig() {
    FConfigure = std::make_unique<Vantrel::Migration::TConfigure>(
        Vantrel::Migration::TDefine::Databases::dbFirebird_2_5);
    auto generator = Vantrel::Migration::TGeneratorFactory::GetGenerator(*FConfigure, DBConnection());
    FExecute = std::make_unique<Vantrel::Migration::TExecute>(generator);
    FEngine = std::make_unique<Vantrel::Migration::TEngine>(FExecute.get());
}

// Defined here because the header only forward-declares the migration classes, and unique_ptr
// needs the complete types to delete them.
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
    // The pointer is copied under the lock, so a concurrent SetBackupThread cannot change it
    // half-way. The caller's copy then keeps the thread object alive even after the member is
    // cleared.
    std::lock_guard lock(FLock);
    return FBackupThread;
}

void TGlobalConfig::SetBackupThread(std::shared_ptr<TBackupThread> AThread) {
    std::lock_guard lock(FLock);
    // Storing null is how the end of a backup is recorded: BackupThreadRunning tests nothing but
    // this pointer.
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
    // Test and assignment happen under one lock, so two first callers resolve the service once.
    // FLock is not recursive, so no caller may hold it when calling this or Parametros().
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

// Reads the parameters row for its id, then the picture row with that id. AWhich 1 and 2 choose
// the logos and any other value the signature. FLock is taken only after both reads, because
// Parametros() locks it itself and would otherwise wait for ever.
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
    // The kept object is refilled, not replaced, so a pointer returned by an earlier call shows
    // the new bytes too.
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
    // Made under a lock of its own, not by call_once: the making fails while no connection is registered (a
    // window opened before the login's), and the next call must try again. A call_once whose function threw
    // does not let it under every runtime: the thread sanitizer's keeps the flag taken, and the next caller
    // waits on it for ever.
    static std::atomic<TGlobalConfig*> config{nullptr};
    // The acquire load pairs with the release store below: a caller that sees the pointer also
    // sees the finished object, without touching the mutex.
    if (auto* made = config.load(std::memory_order_acquire))
        return *made;
    static std::mutex lock;
    std::lock_guard guard(lock);
    // Checked again because another thread may have made the object while this one waited for the
    // lock. When the constructor throws, nothing is stored and the guard lets go of the lock, so
    // the next call starts afresh.
    if (!config.load(std::memory_order_relaxed))
        config.store(new TGlobalConfig(), std::memory_order_release);
    return *config.load(std::memory_order_relaxed);
}

// Asks the container directly, so this call does not itself make the configuration object;
// GlobalDBConnection and GlobalParametros do.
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

namespace {

// The unit's properties as "show" writes them, one "Name=value" a line; empty when the program cannot run or
// ends with an error.
std::map<std::string, std::string> PropriedadesUnidade(const std::string& ASystemctl,
                                                       const std::string& AName) {
    std::map<std::string, std::string> result;
    // The name is one argument after "--": never read as an option, never through a shell.
    std::vector<std::string> args{
        ASystemctl, "show", "--property=LoadState", "--property=ActiveState", "--property=FreezerState",
        "--",       AName};
    // These pointers reach into the strings of args, which must not change until the program is
    // started. The null entry added last ends the list.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int saida[2];
    // With O_CLOEXEC the started program keeps only the copy made on its standard output, and
    // other programs started meanwhile do not inherit the write end and delay the end of file.
    if (::pipe2(saida, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, and takes the path as given,
    // without searching PATH.
    const int erro = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    ::close(saida[1]);
    std::string texto;
    if (erro == 0) {
        char buffer[1024];
        ssize_t n;
        // Reading comes before waitpid, since a program blocked on a full pipe would never end.
        // The loop finishes at end of file, which can arrive only because this process has closed
        // its own write end; a read interrupted by a signal is repeated.
        while ((n = ::read(saida[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                texto.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(saida[0]);
    if (erro != 0)
        return result;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return result;
    // Cuts the text into lines and each line at its first '=', so a value may hold further ones.
    // With "LoadState=loaded" first, the newline is at 16 and the next line starts at 17. A last
    // line without a newline is taken too.
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        std::size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos)
            fim = texto.size();
        const std::string linha = texto.substr(inicio, fim - inicio);
        if (const auto igual = linha.find('='); igual != std::string::npos)
            result[linha.substr(0, igual)] = linha.substr(igual + 1);
        inicio = fim + 1;
    }
    return result;
}

} // namespace

TFuncoesServico::TStatusServico TFuncoesServico::getServiceStatus(const std::string& AName) {
    return getServiceStatus(AName, "/usr/bin/systemctl");
}

TFuncoesServico::TStatusServico TFuncoesServico::getServiceStatus(const std::string& AName,
                                                                  const std::string& ASystemctl) {
    if (AName.empty())
        return TStatusServico::ssNaoExistente;
    const auto propriedades = PropriedadesUnidade(ASystemctl, AName);
    // A property that is absent reads as empty text. A failed run gives an empty map, so it fails
    // the LoadState test below and ends as ssNaoExistente.
    const auto valor = [&](const char* ANome) {
        const auto it = propriedades.find(ANome);
        return it == propriedades.end() ? std::string() : it->second;
    };
    if (valor("LoadState") != "loaded")
        return TStatusServico::ssNaoExistente;
    const std::string estado = valor("ActiveState");
    const std::string congelado = valor("FreezerState");
    // A frozen unit still reports itself as active, so the freezer state decides: "active" with
    // "frozen" gives ssParado, while "active" with "running", or with no FreezerState at all,
    // gives ssIniciado.
    if (estado == "active" || estado == "reloading" || estado == "refreshing")
        return congelado == "frozen" || congelado == "freezing" || congelado == "thawing"
                   ? TStatusServico::ssParado
                   : TStatusServico::ssIniciado;
    if (estado == "inactive" || estado == "failed" || estado == "activating" || estado == "deactivating")
        return TStatusServico::ssParado;
    return TStatusServico::ssNaoExistente;
}

} // namespace Zuv::App

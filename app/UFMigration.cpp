// The database update wizard's logic: backup, migration to the program's version, restore on failure.
#include "UFMigration.h"
#include <sstream>
#include <typeinfo>
#include "Log.Manager.h"
#include "Migration.Configure.h"
#include "Migration.Engine.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Exceptions.h"
#include "uDMConnection.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"

namespace Zuv::App {

using namespace Vantrel::Migration;

// Drives a database update in three phases and keeps the state a window draws. Advancing from the
// ready page makes a TProcesso, whose thread starts the backup; the backup's finish message runs
// the migration, and a migration error leads to the restore. TProcesso brings each message to the
// main thread, calls the form's handler and only then acts on it; the handlers turn messages into
// log lines, page changes and redraws. Handlers must be registered before Start, and FTextoErro
// filled before IrPara opens the error page.
const char* const ResumoMigracao =
    "1. Antes de realizar a atualização, um backup da base de dados será feito para garantir a integridade "
    "dos "
    "dados em caso de falhas nesse processo;\n\n"
    "2. A base de dados se encontra na versão @current_version e será atualizada para a versão "
    "@target_version;\n\n"
    "3. Caso haja alguma falha no processo, o estado inicial da base de dados será restaurado;\n\n"
    "4. Após a conclusão do processo, o sistema deverá ser reiniciado.";

namespace {

const std::string kSeparador(56, '=');
constexpr const char* kTipoLog = "MIGRATE";

// The next search starts after the inserted text, so a `to` that contains `from` is not replaced
// again: with "a" to "aa", "aba" becomes "aabaa". `from` must not be empty, since an empty string
// is found at every position and the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Strips spaces only, not tabs. A text of nothing but spaces gives an empty string here; substr at
// npos would throw.
std::string TrimLeft(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The class name of an exception as the log shows it: the run-time library's own name, else the C++ type.
std::string ClassNameOf(const std::exception& error) {
    if (const auto* rtl = dynamic_cast<const Platform::Rtl::Exception*>(&error))
        return rtl->ClassName();
    // typeid sees the object's real type through the reference, but the text is the compiler's
    // own: GCC gives "St13runtime_error" for a std::runtime_error.
    return typeid(error).name();
}

// Each thread keeps the manager in its own shared_ptr, which holds it alive until the thread ends;
// callers get a borrowed pointer and must not free it.
ILogManager* LogManager() {
    static thread_local std::shared_ptr<ILogManager> manager;
    if (!manager)
        manager = GlobalConfig().LogManager();
    return manager.get();
}

// Logging never stops the wizard: a general log that cannot be written loses only its row.
void LogSync(bool erro, const std::string& subtipo, const std::string& historico) {
    // The manager is looked up inside the try, so a failure to obtain it is swallowed too and the
    // caller's work goes on.
    try {
        LogManager()->LogSync(erro, kTipoLog, subtipo, historico);
    } catch (...) {
    }
}
void LogPlain(bool erro, const std::string& subtipo, const std::string& historico) {
    try {
        LogManager()->Log(erro, kTipoLog, subtipo, historico);
    } catch (...) {
    }
}

// Runs the procedure on the user interface's thread and waits for it (at once when called there).
void OnMainThread(const std::function<void()>& proc) {
    // The interceptors pass lambdas that capture their arguments by reference; that holds only
    // because this call does not return before the procedure has run.
    Platform::Rtl::TThread::Synchronize(proc);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TProcesso

TProcesso::TProcesso(int ATargetVersion)
    : FVivo(std::make_shared<bool>(true)), FTargetVersion(ATargetVersion) {
    // Build order follows who uses whom: the generator needs the configuration and connection,
    // TExecute the generator, and TEngine a plain pointer to TExecute. The destructor takes them
    // down the other way.
    auto connection = dmConnection().Connection();
    FConfigure = std::make_unique<TConfigure>(TDefine::Databases::dbFirebird_2_5);
    FGenerator = TGeneratorFactory::GetGenerator(*FConfigure, connection);
    // What keeps the worker from being made is the installation's connection, told to the clerk as it is.
    if (!FGenerator)
        throw Vantrel::Core::EBusinessException("Gerador de SQL não encontrado para o banco de dados.");
    FExecute = std::make_unique<TExecute>(FGenerator);
    FEngine = std::make_unique<TEngine>(FExecute.get());
    std::weak_ptr<bool> vivo = FVivo;
    FEngine->SetNotification([this](const IMigrateMessagePtr& Msg) { MigrateNotifyInterceptor(Msg); });

    const auto& params = connection->Params();
    const std::string server = params.Value("Server");
    // Keeps what stands before the first slash: "srv01/3050" gives "srv01". Without a slash, find
    // returns npos and substr takes the whole text. "/3050" leaves an empty host, refused below.
    const std::string host = TrimLeft(server.substr(0, server.find('/')));
    if (host.empty())
        throw Vantrel::Core::EBusinessException("O parâmetro \"Server\" da conexão está vazio.");
    FBackup = TBackupThread::New();
    FBackup->Host = host;
    try {
        FBackup->Port = static_cast<int>(Platform::Rtl::StrToInt(params.Value("Port")));
    } catch (const std::exception&) {
        throw Vantrel::Core::EBusinessException("O parâmetro \"Port\" da conexão não é um número: \"" +
                                                params.Value("Port") + "\".");
    }
    FBackup->Database = params.Value("Database");
    FBackup->User = params.Value("User_Name");
    FBackup->Password = params.Value("Password");
    // The archive threads may outlive the worker: what they report after it is gone goes nowhere.
    FBackup->setNotifyProc([this, vivo](TBackupRestoreMessage tipo, const std::string& mensagem) {
        if (vivo.lock())
            BackupNotifyInterceptor(tipo, mensagem);
    });

    // The restore gets the values already checked for the backup, so both work on the same
    // database. BackupFile stays unset until a migration fails.
    FRestore = TRestoreThread::New();
    FRestore->Host = FBackup->Host;
    FRestore->Database = FBackup->Database;
    FRestore->User = FBackup->User;
    FRestore->Password = FBackup->Password;
    FRestore->Port = FBackup->Port;
    FRestore->setNotifyProc([this, vivo](TBackupRestoreMessage tipo, const std::string& mensagem) {
        if (vivo.lock())
            RestoreNotifyInterceptor(tipo, mensagem);
    });
}

// The order matters. Waiting first lets Execute return before what it uses goes. Dropping FVivo
// then makes the archive threads' weak references expire, so their later messages stop at the
// lock. The engine points into FExecute and so is freed before it.
TProcesso::~TProcesso() {
    WaitFor();
    FVivo.reset();
    FEngine->SetNotification({});
    FEngine.reset();
    FExecute.reset();
    FGenerator.reset();
    FConfigure.reset();
}

// A second procedure is dropped without an error. A slot may also stay empty: the interceptors
// test it before calling.
void TProcesso::setNotifyBackup(TBackupRestoreNotify AProc) {
    if (!FNotifyBackup)
        FNotifyBackup = std::move(AProc);
}
void TProcesso::setNotifyRestore(TBackupRestoreNotify AProc) {
    if (!FNotifyRestore)
        FNotifyRestore = std::move(AProc);
}
void TProcesso::setNotifyMigration(TProcNotify AProc) {
    if (!FNotifyMigration)
        FNotifyMigration = std::move(AProc);
}

// Nothing here waits for the backup to end; the rest of the run is driven by the messages it
// sends.
void TProcesso::Execute() {
    FBackup->Start();
}

// The order inside keeps the log right: the form's handler overwrites the last line with the
// backup's OK, and the migration appends its first line only afterwards.
void TProcesso::BackupNotifyInterceptor(TBackupRestoreMessage tipo, const std::string& mensagem) {
    OnMainThread([&] {
        if (FNotifyBackup)
            FNotifyBackup(tipo, mensagem);
        if (tipo == TBackupRestoreMessage::brFinish) {
            // Must be set before Migrate: a migration error is reported from within that call, and
            // the restore takes its archive from FBackupFile there.
            FBackupFile = FBackup->BackupFilePath + FBackup->BackupFileName();
            FEngine->Migrate(FTargetVersion);
        }
    });
}

// The form is told first, so FTextoErro already holds the migration's error when a failed
// disconnection sends brError and FalhaSemRestauracao adds to that text.
void TProcesso::MigrateNotifyInterceptor(const IMigrateMessagePtr& Msg) {
    OnMainThread([&] {
        if (FNotifyMigration)
            FNotifyMigration(Msg);
        if (!Msg->getError())
            return;
        try {
            TDatabaseUtils::Desconectar(true);
        } catch (const std::exception& error) {
            // Other stations still attached: restoring over them would fail half-way, so the restore does not
            // start and the wizard says how to restore by hand.
            if (FNotifyRestore)
                FNotifyRestore(TBackupRestoreMessage::brError,
                               std::string("Não foi possível desconectar os usuários da base de dados: ") +
                                   error.what());
            return;
        }
        // Given before Start, so the restore has the archive's path from its first moment; the
        // form's brStart handler logs the same field.
        FRestore->BackupFile = FBackupFile;
        FRestore->Start();
    });
}

void TProcesso::RestoreNotifyInterceptor(TBackupRestoreMessage tipo, const std::string& mensagem) {
    OnMainThread([&] {
        if (FNotifyRestore)
            FNotifyRestore(tipo, mensagem);
    });
}

// ---------------------------------------------------------------------------------------------------------------
// TFMigration

TFMigration::TFMigration() : FVivo(std::make_shared<bool>(true)) {
    // No callback is set yet, so nothing is redrawn; IrPara leaves the redraw to its callers.
    IrPara(TPaginaMigracao::PaginaBemVindo);
}

TFMigration::~TFMigration() {
    *FVivo = false;
    // The flag is lowered first: freeing the worker waits for its thread, and a message delivered
    // meanwhile must not reach a form being destroyed.
    FProcesso.reset();
}

void TFMigration::Changed() {
    // Calling an empty std::function throws, so this test lets the form work with no window
    // attached.
    if (OnChanged)
        OnChanged();
}

bool TFMigration::VoltarHabilitado() const {
    return FPagina == TPaginaMigracao::PaginaTudoPronto;
}

// A stale updating flag blocks the welcome page, and the unticked box blocks the ready page. On
// the other pages the worker's messages or Finalizar take over.
bool TFMigration::AvancarHabilitado() const {
    switch (FPagina) {
    case TPaginaMigracao::PaginaBemVindo:
        return !FIndicadorPendente;
    case TPaginaMigracao::PaginaTudoPronto:
        return FConfirmado;
    default:
        return false;
    }
}

// PaginaProcesso can be showing with no work running: the worker's constructor may raise after
// that page has opened, and FTrabalhando is then still false, so the user can leave. The two
// result pages close through Finalizar.
bool TFMigration::CancelarHabilitado() const {
    return !FTrabalhando &&
           (FPagina == TPaginaMigracao::PaginaBemVindo || FPagina == TPaginaMigracao::PaginaTudoPronto ||
            FPagina == TPaginaMigracao::PaginaProcesso);
}

void TFMigration::FormShow() {
    // Each show starts from the template, so the placeholders are there again. With 41 and 45 the
    // text reads "na versão 41 e será atualizada para a versão 45".
    FResumo = ResumoMigracao;
    ReplaceAll(FResumo, "@current_version", std::to_string(CurrentVersion));
    ReplaceAll(FResumo, "@target_version", std::to_string(TargetVersion));
    VerificarIndicador();
    Changed();
}

// Resets its three fields first, so an early return means no flag is pending. A pending flag may
// be cleared only when the database is local and exactly 0 other connections are counted.
void TFMigration::VerificarIndicador() {
    FIndicadorPendente = false;
    FPodeLimparIndicador = false;
    FAvisoIndicador.clear();
    try {
        TConfigure configure(TDefine::Databases::dbFirebird_2_5);
        TExecute execute(TGeneratorFactory::GetGenerator(configure, dmConnection().Connection()));
        // The table test comes first: without a version table there is no flag to read, and ||
        // then skips getIsUpdating.
        if (!execute.TableExists(configure.VersionTable()) || !execute.getIsUpdating())
            return;
    } catch (const std::exception&) {
        return; // the run itself will report what is wrong with the database
    }
    FIndicadorPendente = true;
    bool local = false;
    // A test that fails counts as not local, so the flag cannot be cleared from here.
    try {
        local = TDatabaseUtils::BancoLocal();
    } catch (...) {
    }
    // -1 means not counted. It stays when the query fails, and as it is not 0 it blocks the
    // clearing just as a count of 2 would, with the same warning on a local database.
    std::int64_t outras = -1;
    try {
        auto query = dmConnection().Connection()->CreateQuery();
        // Leaves out this connection and those marked as system ones. COALESCE makes a null flag
        // count as an ordinary connection; a bare comparison with null would drop the row.
        query->SetSQLText(
            "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
            "AND COALESCE(MON$SYSTEM_FLAG, 0) = 0");
        query->Open();
        outras = query->Fields()[0].AsInt64();
        query->Close();
    } catch (...) {
    }
    FPodeLimparIndicador = local && outras == 0;
    if (!local)
        FAvisoIndicador = "A base de dados está marcada como em atualização. A marca só pode ser removida no "
                          "computador servidor do banco de dados.";
    else if (outras != 0)
        FAvisoIndicador =
            "A base de dados está marcada como em atualização e há outras conexões abertas. Feche o "
            "sistema nos outros computadores antes de remover a marca.";
    else
        FAvisoIndicador =
            "A base de dados está marcada como em atualização por uma execução que não terminou. "
            "Remova a marca para continuar.";
}

void TFMigration::LimparIndicador() {
    if (!FIndicadorPendente)
        return;
    VerificarIndicador(); // the state may have changed since the window showed it
    // The second look may find the flag gone or other stations connected; then only the window is
    // refreshed and the database is left alone.
    if (!FIndicadorPendente || !FPodeLimparIndicador) {
        Changed();
        return;
    }
    TConfigure configure(TDefine::Databases::dbFirebird_2_5);
    TExecute execute(TGeneratorFactory::GetGenerator(configure, dmConnection().Connection()));
    execute.updateIsUpdating(false);
    LogSync(false, "Indicador",
            "Indicador de atualização em andamento removido manualmente na versão " +
                std::to_string(execute.getCurrentVersion()) + ".");
    // Reads the flag again instead of just resetting the fields, so the buttons follow what the
    // database now holds.
    VerificarIndicador();
    Changed();
}

void TFMigration::ckConfirmarClick(bool AMarcado) {
    FConfirmado = AMarcado;
    Changed();
}

// Changes the page's state without a redraw. The "Ver log" memo is emptied and hidden at each
// change. For the error page FTextoErro must be complete beforehand, since PaginaErroEnterPage
// copies it at once.
void TFMigration::IrPara(TPaginaMigracao APagina) {
    FPagina = APagina;
    FMemoVerLog.clear();
    FMemoVerLogVisivel = false;
    switch (APagina) {
    case TPaginaMigracao::PaginaBemVindo:
        FTitulo = "Assistente de Atualização do Banco de Dados";
        FSubtitulo.clear();
        break;
    case TPaginaMigracao::PaginaTudoPronto:
        FTitulo.clear();
        FSubtitulo.clear();
        break;
    case TPaginaMigracao::PaginaProcesso:
        FTitulo = "Migrando Banco de Dados...";
        FSubtitulo = "Aguarde enquanto o sistema realiza a migração da base de dados...";
        break;
    case TPaginaMigracao::PaginaSucesso:
        FTitulo = "Base de Dados Atualizada!";
        FSubtitulo = "O processo de atualização de base de dados foi completado com sucesso.";
        break;
    case TPaginaMigracao::PaginaErro:
        FTitulo = "Atualização da base de dados falhou!";
        FSubtitulo =
            "O processo de atualização da base de dados apresentou erros e não foi completada com sucesso.";
        PaginaErroEnterPage();
        break;
    }
}

void TFMigration::Avancar() {
    if (!AvancarHabilitado())
        return;
    // IrPara changes FPagina, so the else below matters: two separate ifs would carry one click
    // from the welcome page straight into the update, past the confirmation box.
    if (FPagina == TPaginaMigracao::PaginaBemVindo) {
        IrPara(TPaginaMigracao::PaginaTudoPronto);
        Changed();
    } else if (FPagina == TPaginaMigracao::PaginaTudoPronto) {
        IrPara(TPaginaMigracao::PaginaProcesso);
        Changed();
        PaginaProcessoEnterPage();
    }
}

void TFMigration::Voltar() {
    if (!VoltarHabilitado())
        return;
    IrPara(TPaginaMigracao::PaginaBemVindo);
    Changed();
}

bool TFMigration::Cancelar() {
    if (!CancelarHabilitado())
        return false;
    if (OnClose)
        OnClose();
    return true;
}

void TFMigration::Finalizar() {
    if (FPagina == TPaginaMigracao::PaginaSucesso) {
        // The worker is freed before OnRestart, so its engine and generator are gone when the
        // program starts anew.
        FProcesso.reset();
        if (OnRestart)
            OnRestart();
        if (OnClose)
            OnClose();
    } else if (FPagina == TPaginaMigracao::PaginaErro) {
        if (OnClose)
            OnClose();
    }
}

void TFMigration::lb_ver_logClick() {
    if (FPagina != TPaginaMigracao::PaginaSucesso && FPagina != TPaginaMigracao::PaginaErro)
        return;
    FMemoVerLogVisivel = true;
    // IrPara emptied the memo when the page opened, so the first click shows exactly the run's
    // log.
    FMemoVerLog.insert(FMemoVerLog.end(), FMemoLog.begin(), FMemoLog.end());
    Changed();
}

// The handlers are set before Start so that the first message finds them. FTrabalhando rises only
// once the constructor has succeeded; if that raises, Cancelar stays available. The lambdas test
// the flag's value as well as its existence, because the form's destructor lowers it before
// releasing it.
void TFMigration::PaginaProcessoEnterPage() {
    FProcesso = std::make_shared<TProcesso>(TargetVersion);
    std::weak_ptr<bool> vivo = FVivo;
    FProcesso->setNotifyBackup([this, vivo](TBackupRestoreMessage tipo, const std::string& mensagem) {
        if (auto v = vivo.lock(); v && *v)
            TratarMensagemBackup(tipo, mensagem);
    });
    FProcesso->setNotifyRestore([this, vivo](TBackupRestoreMessage tipo, const std::string& mensagem) {
        if (auto v = vivo.lock(); v && *v)
            TratarMensagemRestore(tipo, mensagem);
    });
    FProcesso->setNotifyMigration([this, vivo](const IMigrateMessagePtr& Msg) {
        if (auto v = vivo.lock(); v && *v)
            TratarMensagemMigracao(Msg);
    });
    FStatus.clear();
    FTrabalhando = true;
    Changed();
    FProcesso->Start();
}

void TFMigration::PaginaErroEnterPage() {
    FMemoErro.clear();
    FMemoErro.push_back(FTextoErro);
}

std::string TFMigration::SubtipoLog() const {
    std::ostringstream id;
    if (FProcesso)
        id << FProcesso->ThreadID();
    return "ThreadID: " + id.str();
}

// The last line written at brStart is a placeholder that brFinish overwrites, so nothing may be
// appended to FMemoLog between the two. FTrabalhando stays true after brFinish because the
// migration follows within the same call.
void TFMigration::TratarMensagemBackup(TBackupRestoreMessage tipo, const std::string& mensagem) {
    switch (tipo) {
    case TBackupRestoreMessage::brStart:
        FMemoLog.push_back(kSeparador);
        FMemoLog.push_back("BACKUP: Iniciando Backup dos Dados.");
        FMemoLog.push_back("BACKUP: Processando.......");
        LogSync(false, SubtipoLog(), "Backup Iniciado.");
        break;
    case TBackupRestoreMessage::brFinish:
        if (!FMemoLog.empty())
            FMemoLog.back() = "BACKUP: Processando.... OK!";
        LogSync(false, SubtipoLog(),
                "Backup Finalizado com sucesso. Salvo em: " + FProcesso->Backup()->BackupFilePath +
                    FProcesso->Backup()->BackupFileName());
        break;
    case TBackupRestoreMessage::brError:
        // Nothing was changed: no migration and no restore follow.
        FTextoErro = mensagem;
        LogSync(false, SubtipoLog(), "Erro ao fazer o backup: " + FTextoErro);
        FTrabalhando = false;
        IrPara(TPaginaMigracao::PaginaErro);
        break;
    case TBackupRestoreMessage::brLog:
        return;
    }
    Changed();
}

void TFMigration::TratarMensagemMigracao(const IMigrateMessagePtr& Msg) {
    if (dynamic_cast<const TMessageStart*>(Msg.get())) {
        FTitulo = "Migrando banco de dados...";
        FSubtitulo = "Aguarde enquanto o sistema realiza a migração da base de dados...";
        FStatus = "Migração Iniciada";
        FMemoLog.push_back("");
        FMemoLog.push_back(kSeparador);
        FMemoLog.push_back("MIGRATE: Iniciando a migração da base de dados.");
        FMemoLog.push_back("MIGRATE: Processando.......");
        LogSync(false, SubtipoLog(),
                "Migração Iniciada. Versão " + std::to_string(CurrentVersion) + " para " +
                    std::to_string(TargetVersion) + ".");
    } else if (dynamic_cast<const TMessageLog*>(Msg.get())) {
        FStatus = Msg->getMessage();
        FMemoLog.push_back("MIGRATE " + std::to_string(Msg->getVersion()) + ": " + Msg->getMessage());
        LogPlain(false, SubtipoLog(), "Log: " + Msg->getMessage());
    } else if (dynamic_cast<const TMessageFinish*>(Msg.get())) {
        FStatus = "MIGRATE: Migração Concluída!";
        FMemoLog.push_back(FStatus);
        LogSync(false, SubtipoLog(), "Migração Finalizada com sucesso.");
        // The worker is not freed here: this message comes from inside its own call to Migrate.
        // Finalizar does it later.
        FTrabalhando = false;
        IrPara(TPaginaMigracao::PaginaSucesso);
    } else if (const std::exception* error = Msg->getError()) {
        // The page stays: the restore of the fresh archive follows.
        FStatus = "Erro ao Migrar base de dados";
        FMemoLog.push_back("MIGRATE: " + Msg->getMessage());
        FMemoLog.push_back("MIGRATE: Migração abortada!");
        // Kept for the error page, which opens only when the restore has ended or could not start.
        // FTrabalhando stays true until then.
        FTextoErro = ClassNameOf(*error) + ": " + Msg->getMessage();
        LogSync(true, SubtipoLog(), "Erro ao fazer a migração: " + FTextoErro);
    }
    Changed();
}

void TFMigration::FalhaSemRestauracao(const std::string& AMotivo) {
    // The database is in the state the failed migration left; the archive stays where it is.
    const std::string arquivo = FProcesso ? FProcesso->BackupFile() : std::string();
    // Appended, not assigned: the migration's error stays on top, followed by the reason, the
    // archive's path and the manual steps.
    FTextoErro +=
        "\n\nA restauração automática não foi concluída: " + AMotivo +
        "\nO backup feito antes da atualização foi mantido em: " + arquivo +
        "\nPara restaurar manualmente: feche o sistema em todos os computadores, extraia o arquivo .fbk "
        "do backup e restaure-o sobre a base de dados com o gbak (gbak -c -rep <arquivo.fbk> <base de "
        "dados>), ou peça ajuda ao suporte.";
    FTrabalhando = false;
    IrPara(TPaginaMigracao::PaginaErro);
}

void TFMigration::TratarMensagemRestore(TBackupRestoreMessage tipo, const std::string& mensagem) {
    switch (tipo) {
    case TBackupRestoreMessage::brStart:
        LogSync(false, SubtipoLog(),
                "Restore Iniciado. Arquivo de backup: " + FProcesso->Restore()->BackupFile);
        // A failed disconnection is ignored here; the restore goes on and reports its own outcome.
        try {
            TDatabaseUtils::Desconectar(false);
        } catch (...) {
        }
        FTitulo = "Realizando Restauração de Dados...";
        FSubtitulo = "Aguarde enquanto o sistema restaura a base de dados...";
        FMemoLog.push_back("");
        FMemoLog.push_back(kSeparador);
        FMemoLog.push_back("RESTORE: Iniciando a restauração dos dados.");
        FMemoLog.push_back("RESTORE: Processando.......");
        break;
    case TBackupRestoreMessage::brFinish:
        if (!FMemoLog.empty())
            FMemoLog.back() = "RESTORE: Processando.... OK!";
        FMemoLog.push_back("RESTORE: Banco de dados restaurado!");
        LogSync(false, SubtipoLog(), "Restore Finalizado com sucesso.");
        FTrabalhando = false;
        // A good restore still ends on the error page: the data is back but the update failed, and
        // FTextoErro holds the migration's error.
        IrPara(TPaginaMigracao::PaginaErro);
        break;
    case TBackupRestoreMessage::brError:
        FStatus = mensagem;
        // Adds a line instead of overwriting the last one, because brError can come without a
        // brStart when the users could not be disconnected.
        FMemoLog.push_back("RESTORE: " + mensagem);
        LogSync(true, SubtipoLog(), "Erro ao fazer o restore: " + mensagem);
        FalhaSemRestauracao(mensagem);
        break;
    case TBackupRestoreMessage::brLog:
        return;
    }
    Changed();
}

} // namespace Zuv::App

// The backup and restore wizard's logic: its pages, the archives offered, the engine's threads it follows.
#include "UFBackupRestore.Presenter.h"

#include <sys/stat.h>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include "Log.Manager.h"
#include "Platform.Db.Zip.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Text.h"
#include "UArquivoINI.h"
#include "UDialogUtils.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"

namespace Zuv::App {

namespace fs = std::filesystem;
using Platform::Rtl::TDateTime;
using P = TPaginaBackup;

namespace {

// Drives a page-by-page state machine kept in FPagina: Avancar and Voltar choose the page, and
// IrPara also runs what entering it requires, down to starting an engine thread. From there the
// thread's messages take over: NotificarBackup or NotificarRestore updates status, log and page,
// then calls Changed. Threads are registered in GlobalConfig before they start, because the
// handlers look them up there. A restore uses two threads in turn, a safety backup and then the
// restore itself, and FFaseBackup tells whose messages are arriving. Mostrar comes first, since it
// loads the preferences and sets the first page.
std::string ComBarra(std::string APasta) {
    if (!APasta.empty() && APasta.back() != '/')
        APasta += '/';
    return APasta;
}

// Gives the local time that ListarBackups sorts by. A file that can't be read by stat gets the
// zero date, so it stays in the list but falls behind files with later dates.
TDateTime Criacao(const std::string& AArquivo) {
    struct stat info {};
    if (::stat(AArquivo.c_str(), &info) != 0)
        return TDateTime(0);
    // The modification time is the closest to a creation time that every file system keeps.
    std::tm local{};
    ::localtime_r(&info.st_mtim.tv_sec, &local);
    // std::tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2 and is
    // passed on as 2024 and 3.
    return Platform::Rtl::EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                         local.tm_min, local.tm_sec, 0);
}

} // namespace

// Empties both global thread slots, so the handlers can't pick up a thread left by an earlier
// wizard. FVivo starts true and is shared with the notify lambdas.
TFBackupRestorePresenter::TFBackupRestorePresenter() : FVivo(std::make_shared<bool>(true)) {
    GlobalConfig().SetBackupThread(nullptr);
    GlobalConfig().SetRestoreThread(nullptr);
}

// The lambdas given to the threads hold a raw this but their own copy of the FVivo pointer.
// Setting the flag false lets a message that arrives after destruction be dropped before this is
// touched.
TFBackupRestorePresenter::~TFBackupRestorePresenter() {
    *FVivo = false;
}

// The test is needed because calling an empty std::function throws.
void TFBackupRestorePresenter::Changed() {
    if (OnChanged)
        OnChanged();
}

std::string TFBackupRestorePresenter::PastaPadraoBackup() {
    return TBackupThread::PastaBackup();
}

// IsBackup must be set before this call, as it decides both the first page and the caption. Until
// this runs FPreferencias is null, which is why other methods test it.
std::string TFBackupRestorePresenter::Mostrar() {
    const auto user = GlobalUsuarioLogado();
    FPreferencias = std::make_unique<TArquivoINI_Preferencias>(user ? user->getUsuario() : std::string());
    FPagina = IsBackup ? P::PaginaBackupBemVindo : P::PaginaRestoreBemVindo;
    return IsBackup ? "Assistente de Backup" : "Assistente de Restauração de Backup";
}

// Derives the folder choice again on each entry to a folder page, from the path last saved. A
// saved folder that no longer exists, or that is the default one, selects the default option.
void TFBackupRestorePresenter::EntrarDestino() {
    const std::string last = FPreferencias ? FPreferencias->PathUltimoBackup : std::string();
    // The slash is added before comparing, so "/x/backup" and "/x/backup/" count as the same
    // folder.
    if (!last.empty() && Platform::Rtl::DirectoryExists(last) && ComBarra(last) != PastaPadraoBackup()) {
        PastaPadrao = false;
        PastaEscolhida = last;
    } else {
        PastaPadrao = true;
    }
}

std::string TFBackupRestorePresenter::PastaAtual() const {
    return PastaPadrao ? PastaPadraoBackup() : ComBarra(PastaEscolhida);
}

// Sets the page first and then runs its entry action. Going to a process page starts the work at
// once, so those two pages must be entered only when everything they read is ready.
void TFBackupRestorePresenter::IrPara(TPaginaBackup APagina) {
    FPagina = APagina;
    if (APagina == P::PaginaBackupDestino || APagina == P::PaginaRestoreLocal)
        EntrarDestino();
    if (APagina == P::PaginaBackupProcesso)
        IniciarBackup();
    if (APagina == P::PaginaRestoreProcesso)
        IniciarRestore();
}

// Repeats the button's own condition, so a call made while a thread runs or without a valid
// selection changes nothing.
void TFBackupRestorePresenter::Avancar() {
    if (!AvancarHabilitado())
        return;
    switch (FPagina) {
    case P::PaginaBackupBemVindo:
        IrPara(P::PaginaBackupDestino);
        break;
    case P::PaginaBackupDestino:
        // Saved before the summary page appears, because Resumo and IniciarBackup read the
        // destination from PathUltimoBackup and not from the page's folder fields.
        if (FPreferencias) {
            FPreferencias->PathUltimoBackup = PastaAtual();
            FPreferencias->Salvar();
        }
        IrPara(P::PaginaBackupResumo);
        break;
    case P::PaginaBackupResumo:
        IrPara(P::PaginaBackupProcesso);
        break;
    case P::PaginaRestoreBemVindo:
        IrPara(P::PaginaRestoreLocal);
        break;
    case P::PaginaRestoreLocal: {
        const std::string folder = PastaAtual();
        // The folder is tested first, so a missing one gives an empty list and the same message as
        // a folder without archives; the wizard then stays on this page.
        FBackups =
            Platform::Rtl::DirectoryExists(folder) ? ListarBackups(folder) : std::vector<RArquivoBackup>{};
        if (FBackups.empty()) {
            TDialogUtils::ShowMessage("Não existem backup's no local selecionado. Escolha outro local.",
                                      Vantrel::Core::TMsgDlgType::mtInformation);
            return;
        }
        // Index 0 is the newest archive, since ListarBackups sorts by descending date.
        Selecionado = 0;
        IrPara(P::PaginaRestoreSelecionarBackup);
        break;
    }
    case P::PaginaRestoreSelecionarBackup:
        IrPara(P::PaginaRestoreTudoPronto);
        break;
    case P::PaginaRestoreTudoPronto:
        IrPara(P::PaginaRestoreProcesso);
        break;
    default:
        break;
    }
}

// Some steps assign FPagina directly because the target page has no entry action. Those leading to
// a folder page go through IrPara, so that EntrarDestino reloads the saved folder.
void TFBackupRestorePresenter::Voltar() {
    if (!VoltarHabilitado())
        return;
    switch (FPagina) {
    case P::PaginaBackupDestino:
        FPagina = P::PaginaBackupBemVindo;
        break;
    case P::PaginaBackupResumo:
        IrPara(P::PaginaBackupDestino);
        break;
    case P::PaginaRestoreLocal:
        FPagina = P::PaginaRestoreBemVindo;
        break;
    case P::PaginaRestoreSelecionarBackup:
        IrPara(P::PaginaRestoreLocal);
        break;
    case P::PaginaRestoreTudoPronto:
        // FBackups and Selecionado are left alone, so the earlier choice is still marked on
        // return.
        FPagina = P::PaginaRestoreSelecionarBackup;
        break;
    default:
        break;
    }
}

// Going back is refused while a thread runs, and also on the welcome, process and result pages,
// which fall to the default.
bool TFBackupRestorePresenter::VoltarHabilitado() const {
    if (FRodando)
        return false;
    switch (FPagina) {
    case P::PaginaBackupDestino:
    case P::PaginaBackupResumo:
    case P::PaginaRestoreLocal:
    case P::PaginaRestoreSelecionarBackup:
    case P::PaginaRestoreTudoPronto:
        return true;
    default:
        return false;
    }
}

bool TFBackupRestorePresenter::AvancarHabilitado() const {
    if (FRodando)
        return false;
    switch (FPagina) {
    case P::PaginaBackupProcesso:
    case P::PaginaRestoreProcesso:
    case P::PaginaSucesso:
    case P::PaginaErro:
        return false;
    case P::PaginaRestoreTudoPronto:
        // Concordo gates only this step, the last one before the restore starts.
        return Concordo;
    case P::PaginaRestoreSelecionarBackup:
        // With three archives the valid indexes are 0 to 2. IniciarRestore relies on this range
        // when it takes the chosen entry.
        return Selecionado >= 0 && Selecionado < static_cast<int>(FBackups.size());
    default:
        return true;
    }
}

bool TFBackupRestorePresenter::FinalizarHabilitado() const {
    return FPagina == P::PaginaSucesso || FPagina == P::PaginaErro;
}

void TFBackupRestorePresenter::Finalizar() {
    if (!FinalizarHabilitado())
        return;
    if (OnClose)
        OnClose();
}

// Has a side effect when it agrees to close: the preferences are released, so Mostrar must run
// again before the wizard is reused. A running restore is tested before a running backup, so its
// warning is shown if both are active.
bool TFBackupRestorePresenter::PodeFechar() {
    if (GlobalConfig().RestoreThreadRunning()) {
        TDialogUtils::ShowMessage(
            "Foi detectado um restauramento de dados em andamento. Favor aguardar o término do "
            "mesmo antes de fechar o sistema.",
            Vantrel::Core::TMsgDlgType::mtWarning);
        return false;
    }
    if (GlobalConfig().BackupThreadRunning()) {
        TDialogUtils::ShowMessage(
            "Foi detectado um backup de dados em andamento. Favor aguardar o término do mesmo "
            "antes de fechar o sistema.",
            Vantrel::Core::TMsgDlgType::mtWarning);
        return false;
    }
    FPreferencias.reset();
    return true;
}

// Shows the destination stored by Avancar, which is the same value IniciarBackup uses, so the
// summary and the actual backup agree.
std::string TFBackupRestorePresenter::Resumo() const {
    const auto params = GlobalConfig().DBConnectionParams();
    return "Operação: Realizar Cópia de Segurança do Banco de Dados\n\nBanco de Dados: " + params.Hostname +
           ":" + params.Database +
           "\n\nLocalização do Backup: " + (FPreferencias ? FPreferencias->PathUltimoBackup : "");
}

// The extension is tested first, so files of other kinds are rejected without being opened. Both
// the extension and the entry name are lower-cased, so "COPY.ZIP" holding "Backup_ZUV_1.FBK"
// qualifies.
bool TFBackupRestorePresenter::ArquivoQualificado(const std::string& AArquivo) {
    if (Platform::Rtl::LowerCase(fs::path(AArquivo).extension().string()) != ".zip")
        return false;
    try {
        const std::vector<std::string> entries = Platform::Db::ZipEntryNames(AArquivo);
        if (entries.size() != 1)
            return false;
        const std::string name = Platform::Rtl::LowerCase(entries.front());
        return name.size() >= 10 && name.compare(0, 10, "backup_zuv") == 0 && name.size() >= 3 &&
               name.compare(name.size() - 3, 3, "fbk") == 0;
    } catch (const std::exception&) {
        // An archive that can't be read counts as not qualified, so one damaged file doesn't stop
        // the listing of the others.
        return false;
    }
}

std::vector<RArquivoBackup> TFBackupRestorePresenter::ListarBackups(const std::string& APasta) {
    std::vector<RArquivoBackup> list;
    std::error_code error;
    // With the error code passed, a folder that can't be opened gives an empty loop instead of an
    // exception from the constructor.
    for (const auto& entry : fs::directory_iterator(APasta, error)) {
        if (!entry.is_regular_file())
            continue;
        const std::string path = entry.path().string();
        if (ArquivoQualificado(path))
            list.push_back({Criacao(path), entry.path().filename().string(), path});
    }
    std::sort(list.begin(), list.end(), [](const RArquivoBackup& A, const RArquivoBackup& B) {
        return A.timestamp.Value() > B.timestamp.Value();
    });
    return list;
}

// FStatus holds just the latest text while FLog keeps the sequence. An empty text leaves both as
// they were, so a message without words doesn't blank the status.
void TFBackupRestorePresenter::Mensagem(const std::string& AText) {
    if (AText.empty())
        return;
    FStatus = AText;
    FLog.push_back(AText);
}

void TFBackupRestorePresenter::IniciarBackup() {
    FStatus.clear();
    // Turns off both navigation buttons until the finish or error message resets it.
    FRodando = true;
    auto thread = TBackupThread::New();
    const auto params = GlobalConfig().DBConnectionParams();
    thread->BackupFilePath = FPreferencias ? FPreferencias->PathUltimoBackup : PastaPadraoBackup();
    thread->Host = params.Hostname;
    thread->Database = params.Database;
    thread->User = params.User;
    thread->Password = params.Password;
    thread->Port = params.Port;
    // The flag is captured by value as a shared pointer, so it can still be read after the
    // presenter is gone; it must be tested before any member is used.
    thread->setNotifyProc([this, vivo = FVivo](TBackupRestoreMessage AKind, const std::string& AText) {
        if (*vivo)
            NotificarBackup(AKind, AText);
    });
    // Registered before Start because NotificarBackup finds the thread through GlobalConfig, even
    // for its first message.
    GlobalConfig().SetBackupThread(thread);
    thread->Start();
}

void TFBackupRestorePresenter::NotificarBackup(TBackupRestoreMessage AKind, const std::string& AText) {
    Mensagem(AText);
    auto log = GlobalConfig().LogManager();
    const auto thread = GlobalConfig().BackupThread();
    // When the slot is already empty, the id remembered from an earlier message is used, so a late
    // row still names the thread.
    const std::string id = "ThreadID: " + std::to_string(thread ? thread->ThreadID() : FThreadID) + "; ";
    if (thread)
        FThreadID = thread->ThreadID();
    switch (AKind) {
    case TBackupRestoreMessage::brStart:
        log->LogSync(false, "BACKUP", "INICIO", id + "Backup Iniciado.");
        break;
    case TBackupRestoreMessage::brFinish:
        // Clearing FRodando and moving to a result page go together: Finalizar works only on the
        // success and error pages. The slot is emptied after the log row, which still needs the
        // thread's path and file name.
        FRodando = false;
        FPagina = P::PaginaSucesso;
        log->LogSync(false, "BACKUP", "OK",
                     id + "Backup Finalizado com sucesso. Salvo em: " +
                         ComBarra(thread ? thread->BackupFilePath : "") +
                         (thread ? thread->BackupFileName() : ""));
        GlobalConfig().SetBackupThread(nullptr);
        break;
    case TBackupRestoreMessage::brError:
        FRodando = false;
        FErroTexto = AText;
        FPagina = P::PaginaErro;
        log->LogSync(
            true, "BACKUP", "ERRO",
            id + "Erro ao realizar o backup: " + AText +
                (thread && !thread->DetalheErro().empty() ? " (" + thread->DetalheErro() + ")" : ""));
        GlobalConfig().SetBackupThread(nullptr);
        break;
    case TBackupRestoreMessage::brLog:
        break;
    }
    Changed();
}

// Prepares both threads but starts only the safety backup; NotificarRestore starts the restore
// once that copy has finished. If the copy fails, the restore is never started.
void TFBackupRestorePresenter::IniciarRestore() {
    FFaseBackup = true;
    FStatus.clear();
    FRodando = true;
    // Copied out of the list, so the rest of the method doesn't depend on FBackups. at() throws if
    // the index is out of range.
    const RArquivoBackup chosen = FBackups.at(static_cast<std::size_t>(Selecionado));
    const auto params = GlobalConfig().DBConnectionParams();
    // Both threads share this one handler, so the kind of message alone doesn't tell which of them
    // sent it; FFaseBackup does.
    auto notify = [this, vivo = FVivo](TBackupRestoreMessage AKind, const std::string& AText) {
        if (*vivo)
            NotificarRestore(AKind, AText);
    };
    auto restore = TRestoreThread::New();
    restore->BackupFile = chosen.nome_completo;
    restore->Host = params.Hostname;
    restore->Database = params.Database;
    restore->User = params.User;
    restore->Password = params.Password;
    restore->Port = params.Port;
    restore->setNotifyProc(notify);
    GlobalConfig().SetRestoreThread(restore);
    auto backup = TBackupThread::New();
    // The safety copy is written to the folder of the chosen archive, not to the saved backup
    // destination.
    backup->BackupFilePath = ComBarra(fs::path(chosen.nome_completo).parent_path().string());
    backup->Host = params.Hostname;
    backup->Database = params.Database;
    backup->User = params.User;
    backup->Password = params.Password;
    backup->Port = params.Port;
    backup->setNotifyProc(notify);
    GlobalConfig().SetBackupThread(backup);
    backup->Start();
}

// Runs the sequence backup start, backup finish, restore start, restore finish, with FFaseBackup
// separating the halves. The thread pointers are read at the top, before a branch below empties
// their slots.
void TFBackupRestorePresenter::NotificarRestore(TBackupRestoreMessage AKind, const std::string& AText) {
    Mensagem(AText);
    auto log = GlobalConfig().LogManager();
    const auto restore = GlobalConfig().RestoreThread();
    const auto backup = GlobalConfig().BackupThread();
    // Both phases name the restore thread, which has not started during the safety backup.
    if (restore && restore->ThreadID())
        FThreadID = restore->ThreadID();
    else if (FFaseBackup && backup)
        FThreadID = backup->ThreadID();
    const std::string id = "ThreadID: " + std::to_string(FThreadID) + "; ";
    switch (AKind) {
    case TBackupRestoreMessage::brStart:
        // This case is reached twice in a full restore, once for each thread, and the connections
        // are ended both times.
        if (FFaseBackup)
            log->LogSync(false, "RESTORE", "BACKUP", id + "Backup Iniciado.");
        else
            log->LogSync(false, "RESTORE", "INICIO",
                         id + "Restore Iniciado. Arquivo de backup: " + (restore ? restore->BackupFile : ""));
        // Already as the safety backup starts, every other station's session ends: what they would write
        // meanwhile is in no copy, and the restore overwrites it.
        TThreadLog::FinalizarSincronizacao();
        TDatabaseUtils::Desconectar(true);
        break;
    case TBackupRestoreMessage::brFinish:
        // The end of the safety copy is only the midpoint: FRodando stays true and the page
        // doesn't change, so navigation remains off until the restore ends.
        if (FFaseBackup) {
            // The sessions ended as the copy started: this station's comes back for the row, and goes again
            // with every other before the restore.
            TDatabaseUtils::Reconectar();
            log->LogSync(false, "RESTORE", "BACKUP",
                         id + "Backup Finalizado com sucesso. Salvo em: " +
                             ComBarra(backup ? backup->BackupFilePath : "") +
                             (backup ? backup->BackupFileName() : ""));
            TThreadLog::FinalizarSincronizacao();
            TDatabaseUtils::Desconectar(true);
            GlobalConfig().SetBackupThread(nullptr);
            // Must be false before Start, otherwise the restore's first messages would be taken
            // for those of the backup.
            FFaseBackup = false;
            if (restore)
                restore->Start();
        } else {
            // The connections were cut at the restore's start, so they are brought back before the
            // success page is shown.
            TDatabaseUtils::Reconectar();
            FRestoreSucess = true;
            FRodando = false;
            GlobalConfig().SetRestoreThread(nullptr);
            FPagina = P::PaginaSucesso;
        }
        break;
    case TBackupRestoreMessage::brError:
        // A failed reconnection is swallowed here so that the error page, the reset of FRodando
        // and the emptying of the slots still happen, and AText remains the error shown.
        try {
            TDatabaseUtils::Reconectar();
        } catch (const std::exception&) {
        }
        FErroTexto = AText;
        FPagina = P::PaginaErro;
        FRodando = false;
        if (restore)
            log->LogSync(true, "RESTORE", "ERRO",
                         id + (FFaseBackup ? "Erro ao fazer o backup: " : "Erro ao fazer o restore: ") +
                             AText);
        // Both slots are emptied whichever half failed, since during the safety copy the restore
        // thread is registered too, though not started.
        GlobalConfig().SetBackupThread(nullptr);
        GlobalConfig().SetRestoreThread(nullptr);
        break;
    case TBackupRestoreMessage::brLog:
        break;
    }
    // Reached by every kind of message, so a plain log message also redraws the status and the
    // list.
    Changed();
}

// The switch has no default, which lets a compiler warn when a new page lacks a title. The empty
// return covers a value outside the enumeration.
std::string TFBackupRestorePresenter::Titulo() const {
    switch (FPagina) {
    case P::PaginaBackupBemVindo:
        return "Bem vindo ao Assistente de Backup";
    case P::PaginaBackupDestino:
        return "Escolha o local onde o backup será salvo";
    case P::PaginaBackupResumo:
        return "Tudo Pronto";
    case P::PaginaBackupProcesso:
        return "Realizando Backup...";
    case P::PaginaRestoreBemVindo:
        return "Bem vindo ao Assistente de Restauração de Dados";
    case P::PaginaRestoreLocal:
        return "Procurar Backup para Restaurar";
    case P::PaginaRestoreSelecionarBackup:
        return "Escolha o Backup a ser Restaurado";
    case P::PaginaRestoreTudoPronto:
        return "Tudo Pronto";
    case P::PaginaRestoreProcesso:
        return "Realizando Restauração dos Dados...";
    case P::PaginaSucesso:
        // Both wizards share the result pages, so IsBackup chooses the wording and must not change
        // while the wizard is open.
        return IsBackup ? "Backup finalizado com sucesso!" : "Restauração finalizada com sucesso!";
    case P::PaginaErro:
        return IsBackup ? "Erro ao efetuar o backup!" : "Erro ao efetuar a restauração de dados!";
    }
    return {};
}

std::string TFBackupRestorePresenter::Subtitulo() const {
    switch (FPagina) {
    case P::PaginaBackupResumo:
        return "Estamos prontos para iniciar o backup";
    case P::PaginaBackupProcesso:
        return "Aguarde enquanto o sistema realiza a Cópia de Segurança dos dados...";
    case P::PaginaRestoreLocal:
        return "Informe um local onde o assistente irá procurar por Cópias de Segurança para restauração dos "
               "dados.";
    case P::PaginaRestoreSelecionarBackup:
        return "Abaixo, serão listados todos os backups detectados com seus nomes e data/hora que foram "
               "criados. "
               "Escolha um deles.";
    case P::PaginaRestoreTudoPronto:
        return "Estamos prontos para iniciar a restauração dos dados.";
    case P::PaginaRestoreProcesso:
        return "Aguarde enquanto o sistema realiza a restauração dos dados a partir de uma Cópia de "
               "Segurança...";
    case P::PaginaSucesso:
        return IsBackup ? "O processo de backup foi finalizado com sucesso."
                        : "O processo de restauração de dados foi finalizado com sucesso.";
    case P::PaginaErro:
        return IsBackup ? "O processo de backup não foi finalizado por causa de um erro."
                        : "O processo de restauração não foi finalizado por causa de um erro.";
    // The welcome pages and the backup destination page have no subtitle and get an empty text.
    default:
        return {};
    }
}

} // namespace Zuv::App

// The main window's rules: menu visibility, every command, the status texts, backup and the close sequence.
#include "UFPrincipal.Presenter.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include "DataService.Interfaces.h"
#include "Entidades.Log.h"
#include "Entidades.Zuv.h"
#include "Log.Manager.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Rtl.Threads.h"
#include "UArquivoINI.h"
#include "UAtualizacao.h"
#include "UDialogUtils.h"
#include "UFuncoes.h"
#include "UTcpServicesMonitor.h"
#include "Vantrel.Config.Interfaces.h"
#include "Vantrel.UI.MainMenuController.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"
#include "uUserManager.h"

namespace Zuv::App {

using Platform::Di::GlobalContainer;
using Platform::Rtl::TDateTime;
using Vantrel::Core::TMsgDlgType;

namespace {

// Taken around every access to Launchers(), which does no locking of its own. RegistrarRelatorio
// writes the map and Relatorio reads it.
std::mutex GLaunchersLock;
// The map is a local static, built on first call, so a launcher registered while other globals are
// still being constructed finds it ready.
std::map<std::string, TPrincipalPresenter::TLauncher>& Launchers() {
    static std::map<std::string, TPrincipalPresenter::TLauncher> launchers;
    return launchers;
}

std::shared_ptr<IUserManager> Users() {
    std::shared_ptr<IUserManager> users;
    GlobalAccessControl()->UserManager(users);
    return users;
}

void Info(const std::string& AText) {
    TDialogUtils::ShowMessage(AText, TMsgDlgType::mtInformation);
}

// Gives the date as the result and the log row itself through ARow. Fechar needs the row's Id to
// tell one backup from another, while the status bar uses just the date. With no backup on record
// ARow is null and the result is empty.
std::optional<TDateTime> DataUltimoBackup(std::shared_ptr<Zuv::Model::TLogGeralSync>& ARow) {
    ARow = GlobalContainer().Resolve<Zuv::Model::ILogService>()->UltimoBackup();
    if (!ARow)
        return std::nullopt;
    return ARow->DataHora();
}

} // namespace

// Cleared when the window goes, so that reports queued by the monitor or the update check find nothing to do.
struct TPrincipalPresenter::TAlive {
    // Callbacks keep their own shared copy of this object, so the flag can still be read after the
    // presenter is gone. They must test it before they touch the presenter or its view.
    bool Vivo = true;
};

TPrincipalPresenter::TPrincipalPresenter(IPrincipalView& AView)
    : FView(AView), FAlive(std::make_shared<TAlive>()) {
    // The default source of the company's CNPJ: the parameter service's record when that service
    // is registered, otherwise the first row the DAO finds. Having no record gives an empty
    // string, which CnpjConfigurado takes as not configured. The lookup runs at each call, not
    // once here.
    CnpjEmpresa = [] {
        std::shared_ptr<Zuv::Model::TParametro> parametros;
        if (GlobalContainer().IsRegistered<Zuv::Model::IParametroService>()) {
            parametros = GlobalParametros();
        } else {
            const auto all = GlobalConfig().GenericDAO<Zuv::Model::TParametro>()->FindAll();
            if (!all.empty())
                parametros = all.front();
        }
        return parametros ? parametros->Cnpj() : std::string();
    };
}

TPrincipalPresenter::~TPrincipalPresenter() {
    FAlive->Vivo = false;
    Destruir();
    // The controller was given a pointer into FMenu and a callback that captures this. Both are
    // withdrawn here, before the members they refer to are destroyed.
    auto& controller = MainMenuController();
    controller.RegisterMenuJanela(nullptr);
    controller.OnChanged = nullptr;
}

void TPrincipalPresenter::Criar() {
    FReiniciarSistema = false;
    auto& controller = MainMenuController();
    // The pointer handed over stays valid while items are added around it, because each item is
    // held by its own unique_ptr and does not move when the parent's vector grows.
    controller.RegisterMenuJanela(FMenu.Find("MenuJanela"));
    controller.OnChanged = [this, alive = FAlive] {
        if (alive->Vivo)
            FView.AtualizarMenu();
    };
}

// The permissions come first, so the menu is already filtered when the window is maximised. The
// automatic backup and the internet monitor start last, since both report into panels of the
// status bar filled just before.
void TPrincipalPresenter::Mostrar(bool AMonitor) {
    AplicarPermissoesMenu();
    FView.Maximizar();
    AtualizarBarraStatus();
    // The automatic backup starts only when the database is local and the log shows no backup in
    // the last 24 hours. A station working on a remote database never starts one.
    if (BancoLocal()) {
        auto logs = GlobalContainer().Resolve<Zuv::Model::ILogService>();
        if (!logs->PossuiBackupNasUltimas24horas())
            TFuncoesBackup::IniciarBackupAutomatico(
                [this, alive = FAlive](TBackupRestoreMessage AKind, const std::string& AText) {
                    if (alive->Vivo)
                        ProcBackupAutomatico(AKind, AText);
                });
    }
    // Without the monitor the thread pointer stays null, which Destruir allows for. NovoMonitor,
    // when set, supplies the thread in place of the standard one.
    if (AMonitor) {
        FThreadMonitorarInternet = NovoMonitor ? NovoMonitor() : std::make_unique<TThreadMonitorarInternet>();
        // The handler is attached before Start, so the first status cannot be missed. It captures
        // this without the alive flag, because Destruir waits for the monitor to end before the
        // presenter goes.
        FThreadMonitorarInternet->Events().OnStatus().Attach(
            [this](TInternetStatus AStatus, int APing) { OnInternetStatus(AStatus, APing); });
        FThreadMonitorarInternet->Start();
    }
}

bool TPrincipalPresenter::BancoLocal() const {
    return TDatabaseUtils::BancoLocal();
}

// Works in layers, each overriding the one before: design visibility, then Tag, then permission
// key, then the fixed rule for "ImportarCNAE1", and last the removal of empty menus. An item with
// Tag 1 whose key the user lacks is shown by the tag step and hidden again by the key step.
void TPrincipalPresenter::AplicarPermissoesMenu() {
    // Every item back to its design first, so that nothing a system user saw stays visible for the next user.
    FMenu.RestaurarVisibilidade();
    const auto users = Users();
    const auto user = users->UsuarioLogado();
    // With nobody logged in this is false, and the key step below then hides every item that has a
    // key.
    const bool sistema = user && users->UsuarioSistema(user);
    // A system user sees every item, even those hidden by design or tagged -1. For the others Tag
    // 1 shows, Tag -1 hides, and any other tag keeps the design visibility.
    for (TMenuItem* item : FMenu.All()) {
        if (sistema)
            item->Visible = true;
        else if (item->Tag == 1)
            item->Visible = true;
        else if (item->Tag == -1)
            item->Visible = false;
    }
    // The key decides in both directions: a granted key also shows an item that its tag or design
    // had hidden. Items without a key keep what the tag step left.
    if (!sistema) {
        for (TMenuItem* item : FMenu.All())
            if (!item->Key.empty())
                item->Visible = user && users->UsuarioTemPermissao(user, item->Key);
        // The activity-code table is the system's reference data, which only its support staff replace
        // ("ImportarCNAE1" refuses everyone else): the item is not offered to those it would refuse.
        if (TMenuItem* importar = FMenu.Find("ImportarCNAE1"))
            importar->Visible = false;
    }
    // A menu left without any command the user may run would drop down empty: it goes too, and so may its
    // parent.
    std::function<bool(TMenuItem&)> algumComando = [&](TMenuItem& AItem) {
        // An item without children is judged as a command, so a separator never keeps a menu
        // alive. Nothing is changed here, so a top menu that has no children at all stays as it
        // was.
        if (AItem.Count() == 0)
            return AItem.Visible && !AItem.IsSeparator();
        bool algum = false;
        // The recursive call stands on the left of the || so that it runs for every child. The
        // other way round, the first command found would skip the remaining children, and empty
        // submenus among them would stay visible.
        for (const auto& filho : AItem.Children())
            algum = algumComando(*filho) || algum;
        if (!algum)
            AItem.Visible = false;
        // Returns the item's own visibility, not whether a command was found. A submenu hidden by
        // its key does not count for its parent, even when commands inside it are marked visible.
        return AItem.Visible;
    };
    // This pass runs for system users too. The results are not needed at the top level, as each
    // call has already hidden what must go.
    for (const auto& topo : FMenu.Root().Children())
        algumComando(*topo);
    // The view is told once, after all the steps, so it never mirrors a half-applied state.
    FView.AtualizarMenu();
}

// The number in parentheses is the database version this program expects. The version actually
// found in the database goes to the spVersaoBanco panel, so the two can be compared on the status
// bar.
std::string TPrincipalPresenter::TextoVersao(int ABuild) {
    auto config = GlobalContainer().Resolve<Vantrel::Core::IApplicationConfig>();
    return "Versão: " + config->SistemaVersao() + "  (" + std::to_string(TUserManager::VersaoBancoEsperada) +
           ")   Build " + std::to_string(ABuild);
}

std::string TPrincipalPresenter::TextoUltimoBackup(std::optional<TDateTime> ADataHora) {
    if (!ADataHora)
        return "Último Backup: Nenhum";
    // In this format "mm" is the month and "nn" the minutes. The final "h" is added outside the
    // format, where it would be read as the hour: 5 March at 14:07 ends in "14:07h".
    return "Último Backup: " + Platform::Rtl::FormatDateTime("dd/mm/yyyy hh:nn", *ADataHora) + "h";
}

std::string TPrincipalPresenter::TextoInternet(int APingTime) {
    return "Internet (" + Platform::Rtl::FormatFloat("#,0", APingTime) + "ms)";
}

std::string TPrincipalPresenter::TextoDataExtenso(TDateTime AData) {
    // The quotes keep "de" as plain text; without them its "d" would be read as the day.
    return Platform::Rtl::FormatDateTime("dddd, d 'de' mmmm 'de' yyyy", AData);
}

std::string TPrincipalPresenter::TextoVelocidade(double AKBs) {
    // The fraction is cut before formatting, so 1023.9 is shown as 1023 with its thousands grouped
    // and not rounded up to 1024.
    return Platform::Rtl::FormatFloat("#,0", std::trunc(AKBs)) + " KB/s";
}

// Reads the log service again at each call, so it must run after a backup has been logged. The row
// is dropped, as the panel needs only the date.
void TPrincipalPresenter::PreencherUltimoBackup() {
    std::shared_ptr<Zuv::Model::TLogGeralSync> row;
    FView.SetPainel(TPainel::spDataUltimoBackup, TextoUltimoBackup(DataUltimoBackup(row)));
}

// Fills the panels afresh when the window is shown and again after a change of user, so nothing
// about the previous user remains.
void TPrincipalPresenter::AtualizarBarraStatus() {
    FView.SetPainel(TPainel::spVersao, TextoVersao(TFuncoesVersao::getBuildNumber()));
    const auto user = GlobalUsuarioLogado();
    FView.SetPainel(TPainel::spUsuario,
                    user ? Platform::Rtl::Format("Usuário: %s (%s)", {user->getUsuario(), user->getNome()})
                         : std::string("Usuário:"));
    const auto [width, height] = FView.Resolucao();
    FView.SetPainel(TPainel::spResolucao,
                    "Resolução da Tela: [" + std::to_string(width) + "x" + std::to_string(height) + "]");
    FView.SetPainel(TPainel::spDataExtenso, TextoDataExtenso(TFuncoes::getDataCliente()));
    FView.SetPainel(TPainel::spVersaoBanco,
                    "BD: " + TFuncoes::getVersaoBanco() + " (" + TFuncoes::getPathBanco() + ")");
    PreencherUltimoBackup();
    FView.SetPainel(TPainel::spIpLocal, "IP Local: " + TFuncoesEstacao::getIP());
    FView.SetPainelVisivel(TPainel::spIpExterno, false);
    // Follows the updater's present state, so a refresh during a download, such as after a change
    // of user, does not hide its progress.
    FView.SetDownloadVisivel(TAtualizacao::Instance().Downloading());
}

// Turns the messages of the automatic backup into log entries and status bar changes. Both
// endings, success and error, first drop the thread kept in the global configuration and then hide
// the progress bar that the start message showed.
void TPrincipalPresenter::ProcBackupAutomatico(TBackupRestoreMessage AKind, const std::string& AMensagem) {
    auto log = GlobalConfig().LogManager();
    switch (AKind) {
    case TBackupRestoreMessage::brStart:
        log->LogSync(false, "BACKUP", "INICIO", "Backup Automático Iniciado.");
        FView.SetPainel(TPainel::spBackupAutomaticoMensagem, "Iniciando backup...");
        FView.SetBarraBackupVisivel(true);
        break;
    case TBackupRestoreMessage::brFinish:
        GlobalConfig().SetBackupThread(nullptr);
        // Logged before PreencherUltimoBackup runs below, because that call takes the last backup
        // from the log service. In the other order the panel could still show the previous backup.
        log->LogSync(false, "BACKUP", "OK", "Backup Automático Finalizado com Sucesso.");
        FView.SetPainel(TPainel::spBackupAutomaticoMensagem, "Backup finalizado com sucesso!");
        FView.SetBarraBackupVisivel(false);
        PreencherUltimoBackup();
        break;
    case TBackupRestoreMessage::brError:
        GlobalConfig().SetBackupThread(nullptr);
        log->LogSync(true, "BACKUP", "ERRO", "Backup Automático erro: " + AMensagem);
        FView.SetPainel(TPainel::spBackupAutomaticoMensagem, "Erro ao realizar backup!");
        FView.SetBarraBackupVisivel(false);
        break;
    // Progress texts go to the panel alone; they are not logged and leave the bar as it is.
    case TBackupRestoreMessage::brLog:
        FView.SetPainel(TPainel::spBackupAutomaticoMensagem, AMensagem);
        break;
    }
}

void TPrincipalPresenter::OnInternetStatus(TInternetStatus AStatus, int APingTime) {
    // Queued, never waited for: the main thread may itself be waiting for the monitor to end.
    Platform::Rtl::TMainThreadDispatcher::Post([this, alive = FAlive, AStatus, APingTime] {
        // Tested when the main thread serves the report, not when the monitor posts it. A report
        // queued earlier and served while Destruir is waiting is dropped here.
        if (!alive->Vivo)
            return;
        switch (AStatus) {
        case TInternetStatus::isConnected:
            FView.SetImagemInternet(0);
            FView.SetPainel(TPainel::spStatusInternet, TextoInternet(APingTime));
            FView.SetPainel(TPainel::spIpLocal, "IP Local: " + TFuncoesEstacao::getIP());
            // Each report of a connection also starts a silent update check. A ping report only
            // refreshes the time shown.
            Atualizar(true);
            break;
        case TInternetStatus::isDisconnected:
            FView.SetImagemInternet(2);
            FView.SetPainel(TPainel::spStatusInternet, "Internet");
            FView.SetPainel(TPainel::spIpLocal, "IP Local: " + TFuncoesEstacao::getIP());
            FView.SetPainelVisivel(TPainel::spIpExterno, false);
            break;
        case TInternetStatus::isPing:
            FView.SetPainel(TPainel::spStatusInternet, TextoInternet(APingTime));
            break;
        }
    });
}

// False means the user asked, and the update window opens at once. True is the background check,
// which stays silent on an error or when there is nothing new and opens the window only for a new
// version.
void TPrincipalPresenter::Atualizar(bool AFlag) {
    if (!AFlag) {
        FView.AbrirAtualizacao(false);
        return;
    }
    auto& updater = TAtualizacao::Instance();
    // No check is started while a download is already under way.
    if (updater.Downloading())
        return;
    updater.VerifyNewVersion([this, alive = FAlive](bool ANova, const std::vector<RVersion>&, bool AErro) {
        if (alive->Vivo && !AErro && ANova)
            FView.AbrirAtualizacao(true);
    });
}

void TPrincipalPresenter::Notificar(AMessage AKind, int APercentual, const std::string&, double AVelocidade) {
    switch (AKind) {
    case AMessage::taBegin:
        // Text, speed and progress are all reset here, since the panels may still hold the values
        // of an earlier download.
        FView.SetDownloadVisivel(true);
        FView.SetPainel(TPainel::spAtualizacaoTexto, "Baixando atualização:");
        FView.SetPainel(TPainel::spAtualizacaoVelocidade, "0 KB/s");
        FView.SetProgressoDownload(0);
        break;
    case AMessage::taDownloading:
        FView.SetProgressoDownload(APercentual);
        FView.SetPainel(TPainel::spAtualizacaoVelocidade, TextoVelocidade(AVelocidade));
        break;
    // Success and error end alike in the status bar: the download area is hidden and the message
    // text is not shown.
    case AMessage::taEnd:
    case AMessage::taError:
        FView.SetDownloadVisivel(false);
        break;
    }
}

// An empty result means that no reminder is due, and Fechar then closes without asking about a
// backup. Having no backup on record always gives a reminder.
std::string TPrincipalPresenter::LembreteBackup(std::optional<TDateTime> AUltimo, TDateTime AAgora) {
    if (!AUltimo)
        return "Não foi encontrado registro do último backup da base de dados!";
    // The difference is in days, so it is multiplied by 24 and 60 and cut to whole minutes. A
    // backup made 30 minutes and 50 seconds ago counts as 30 and gives no reminder, while one made
    // 31 and a half minutes ago counts as 31 and does.
    const double minutes = std::trunc(std::fabs(AAgora.Value() - AUltimo->Value()) * 24 * 60 + 1e-9);
    if (minutes <= 30)
        return {};
    return Platform::Rtl::Format("Seu último backup foi no dia %s às %s.",
                                 {Platform::Rtl::FormatDateTime("dd/mm/yyyy", *AUltimo),
                                  Platform::Rtl::FormatDateTime("hh:nn", *AUltimo) + "h"});
}

namespace {

// Atomic, so it may be set on one thread and read on another. Nothing sets it back: once the end
// is requested, Fechar lets the window close without questions for the rest of the run.
std::atomic<bool> GEncerramentoSolicitado{false};

} // namespace

void TPrincipalPresenter::SolicitarEncerramento() {
    GEncerramentoSolicitado = true;
}
bool TPrincipalPresenter::EncerramentoSolicitado() {
    return GEncerramentoSolicitado;
}
bool TPrincipalPresenter::ProcessamentoEmAndamento() {
    return GlobalConfig().BackupThreadRunning() || GlobalConfig().RestoreThreadRunning();
}

// Returns whether the window may close. The first test lets three cases through without any
// question: a restart after a restore, a user change that left nobody logged in, and a requested
// end of the program.
bool TPrincipalPresenter::Fechar() {
    if (FReiniciarSistema || FSemUsuario || GEncerramentoSolicitado)
        return true;
    if (!TDialogUtils::JanelaSimNao("Confirmação", "Deseja fechar o sistema?", TBotao::bSim))
        return false;
    // Not a question but a refusal: the window stays open while the backup thread runs, even
    // though the user has just confirmed.
    if (GlobalConfig().BackupThreadRunning()) {
        TDialogUtils::ShowMessage(
            "Foi detectado um backup de dados em andamento. Favor aguardar o término do "
            "mesmo antes de fechar o sistema.",
            TMsgDlgType::mtWarning);
        return false;
    }
    // The row is kept so that it can be compared, after the wizard, with the last backup found
    // then.
    std::shared_ptr<Zuv::Model::TLogGeralSync> antes;
    const auto ultimo = DataUltimoBackup(antes);
    const std::string lembrete = LembreteBackup(ultimo, TFuncoes::getDataHoraCliente());
    if (lembrete.empty())
        return true;
    auto log = GlobalConfig().LogManager();
    log->LogSync(false, "BACKUP", "AVISO", "Aviso ao sair do sistema: " + lembrete);
    const std::string primeira =
        "Para sua segurança, lembre-se de fazer backup de seu banco de dados periodicamente.";
    const bool sim =
        ultimo ? TDialogUtils::JanelaSimNao("Alerta de backup",
                                            primeira + "\r\r" + lembrete + "\r\rDeseja fazer outro agora?",
                                            TBotao::bSim)
               : TDialogUtils::JanelaSimNao("Alerta de backup!",
                                            primeira + "\r\r" + lembrete +
                                                "\r\rDeseja realizar o backup da base de dados agora?",
                                            TBotao::bSim);
    // Declining is logged and still closes the window. The reminder never forces a backup.
    if (!sim) {
        log->LogSync(false, "BACKUP", "RECUSA", "Aviso ao sair do sistema: " + lembrete);
        return true;
    }
    // Goes through the menu item, so the same visibility and key checks apply as for the toolbar.
    // A user who may not run backups gets the refusal message and, with no new row, ends in the
    // branch below that keeps the window open.
    ExecutarItemMenu("MenuBackupDados");
    std::shared_ptr<Zuv::Model::TLogGeralSync> depois;
    DataUltimoBackup(depois);
    // A backup was made only if the last row changed. Id 41 before and 41 after, or no row both
    // times, means none; 41 then 42, or no row then a first one, means a new copy exists.
    const bool nenhumNovo = (!antes && !depois) || (antes && depois && antes->Id() == depois->Id());
    if (nenhumNovo) {
        log->LogSync(false, "BACKUP", "RECUSA", "Aviso ao sair do sistema: " + lembrete);
        // Having accepted a backup that was then not made, the user returns to the program instead
        // of leaving without the copy.
        return false;
    }
    return true;
}

// Can run more than once: the destructor calls it again, and a monitor that has already ended is
// skipped because its pointer was reset.
void TPrincipalPresenter::Destruir() {
    // Nothing reaches the window from here on: what the threads still report finds it gone.
    FAlive->Vivo = false;
    // This also runs from the destructor, where an exception that escaped would end the program at
    // once.
    try {
        if (FThreadMonitorarInternet) {
            // The stop is requested before the wait, and the object is released only after the
            // thread has ended.
            FThreadMonitorarInternet->Terminate();
            // The main thread keeps serving queued work while the monitor ends.
            FThreadMonitorarInternet->WaitFor([] { Platform::Rtl::TMainThreadDispatcher::ProcessPending(); });
            FThreadMonitorarInternet.reset();
        }
        TThreadLog::FinalizarSincronizacao();
        // A backup or restore still running (the automatic backup starts with the window) ends before the
        // window does, and with it the program: it uses the database client and the settings, which go at the
        // end. Its messages wait for the main thread, which serves them meanwhile.
        TBackupRestoreThreadBase::AguardarTodas(
            [] { Platform::Rtl::TMainThreadDispatcher::ProcessPending(); });
        // So does an update check or download under way (each request has its time limit).
        TAtualizacao::Instance().WaitIdle();
    } catch (...) {
    }
}

// The result says whether the key was used. With any inner window open, Esc does not close the
// main window.
bool TPrincipalPresenter::TeclaEsc() {
    if (FView.QtdJanelas() > 0)
        return false;
    FView.Fechar();
    return true;
}

bool TPrincipalPresenter::AtalhoEngolido(int AKey, bool AAlt, bool AShift, bool AControl) {
    // Matches the key with Alt alone; the same key with Shift or Ctrl held as well is let through.
    return AKey == 80 && AAlt && !AShift && !AControl;
}

bool TPrincipalPresenter::CtrlTabEngolido(int AWParam, bool AControl) {
    // 9 is the code of the Tab key. Shift is not looked at, so Ctrl+Shift+Tab is swallowed too.
    return AControl && AWParam == 9;
}

// A second registration under the same name replaces the first. The name must match the one
// Comando passes to Relatorio, or the user is told that the screen is unavailable.
void TPrincipalPresenter::RegistrarRelatorio(const std::string& ANome, TLauncher ALauncher) {
    std::lock_guard lock(GLaunchersLock);
    Launchers()[ANome] = std::move(ALauncher);
}

// The way in for callers that name an item without a click on the menu. The item and all its
// parents must be visible, and an unknown name gets the same refusal as a hidden item.
void TPrincipalPresenter::ExecutarItemMenu(const std::string& AItem) {
    const TMenuItem* item = FMenu.Find(AItem);
    if (!item || !TMenuPrincipal::VisivelAteATopo(*item)) {
        TDialogUtils::ShowMessage(SemPermissao, TMsgDlgType::mtError);
        return;
    }
    Clicar(AItem);
}

void TPrincipalPresenter::Clicar(const std::string& AItem) {
    const TMenuItem* item = FMenu.Find(AItem);
    if (!item)
        return;
    // A click reaches here only for an item the menu showed; its key is checked again all the same.
    if (!item->Key.empty())
        GlobalAccessControl()->VerificarPermissao(item->Key);
    // Entries of open windows bring their window forward and stop here, as they stand for a window
    // and not for a command.
    if (item->Janela) {
        MainMenuController().TrazerJanela(*item);
        return;
    }
    Comando(AItem);
}

// The three actions tested first are not menu names and skip the visibility check. Any other
// action is taken as a menu item's name and goes through it.
void TPrincipalPresenter::Botao(const std::string& AAction) {
    if (AAction == "Atualizar")
        Atualizar(false);
    else if (AAction == "TrocarUsuario")
        TrocarUsuario();
    else if (AAction == "Sair")
        FView.Fechar();
    else
        ExecutarItemMenu(AAction);
}

// Only blank or not blank is tested; the number itself is not validated. On false the message has
// already been shown, so the caller just stops.
bool TPrincipalPresenter::CnpjConfigurado() {
    if (!Platform::Rtl::Trim(CnpjEmpresa()).empty())
        return true;
    Info("É necessário configurar os parâmetros da empresa!");
    return false;
}

void TPrincipalPresenter::Relatorio(const std::string& ALauncher, const RValoresDialogo& AValores) {
    TLauncher launcher;
    {
        // The launcher is copied under the lock and called after its release. The mutex is not
        // recursive, so a launcher that registered another while it was still held would block
        // itself.
        std::lock_guard lock(GLaunchersLock);
        const auto it = Launchers().find(ALauncher);
        if (it != Launchers().end())
            launcher = it->second;
    }
    if (!launcher) {
        Info(TelaIndisponivel);
        return;
    }
    launcher(AValores);
}

// Asks for the values first and runs the listing only if the dialog was confirmed; a cancelled
// dialog does nothing.
void TPrincipalPresenter::Relatorio(TDialogoEscolha ADialogo, const std::string& ALauncher) {
    RValoresDialogo valores;
    if (FView.Escolher(ADialogo, valores))
        Relatorio(ALauncher, valores);
}

// A system user gets the form in its standard mode, and anyone else, or no user at all, in
// search-only mode.
void TPrincipalPresenter::AbrirInterna(const std::string& AForm, const std::string& AEntity) {
    const auto user = GlobalUsuarioLogado();
    const bool sistema = user && Users()->UsuarioSistema(user);
    FView.AbrirTela({AForm, AEntity, "", sistema ? TModoAbertura::Padrao : TModoAbertura::SomenteBusca});
}

void TPrincipalPresenter::AbrirParametrosEmpresa() {
    // Opens for editing unless the service is registered and counts no record, in which case the
    // form opens to insert the first one.
    RAberturaTela tela{"TFParametrosEmpresa", "TParametro", "", TModoAbertura::EdicaoParametro};
    if (GlobalContainer().IsRegistered<Zuv::Model::IParametroService>()) {
        auto service = GlobalContainer().Resolve<Zuv::Model::IParametroService>();
        service->getParametroFromDB();
        if (service->CountAll() == 0)
            tela.Modo = TModoAbertura::InsercaoParametro;
    }
    FView.AbrirTela(tela);
}

void TPrincipalPresenter::AlterarSenha() {
    const auto user = GlobalUsuarioLogado();
    // Only the value "N" blocks the change; any other value, an empty one included, opens the
    // form.
    if (user && user->getAlterarSenha() == "N") {
        TDialogUtils::ShowMessage("Você não possui permissão para alterar a sua senha.\rSomente um usuário "
                                  "administrador poderá alterá-la.",
                                  TMsgDlgType::mtError);
        return;
    }
    FView.AbrirTela({"TFAlterarSenha", "", "", TModoAbertura::Padrao, true});
}

void TPrincipalPresenter::Backup() {
    TArquivoINI ini;
    // The configured host is compared as text, "localhost" in any letter case. Any other spelling,
    // such as the machine's own network name, counts as remote.
    if (Platform::Rtl::LowerCase(ini.HostName) != "localhost" && ini.HostName != "127.0.0.1") {
        Info("Somente é possível realizar o backup do servidor");
        return;
    }
    FView.AssistenteBackup(true);
    // The copy the wizard made is the status bar's last backup now, not the one read when the program
    // started.
    PreencherUltimoBackup();
}

void TPrincipalPresenter::Restore() {
    if (FView.QtdJanelas() > 0) {
        Info("Feche todas as abas para poder realizar a restauração dos dados!");
        return;
    }
    // Cleared first, so that only the result of this wizard decides about the restart.
    FReiniciarSistema = false;
    if (FView.AssistenteBackup(false)) {
        Info("Após a restauração dos dados, é necessário reiniciar o sistema.");
        FReiniciarSistema = true;
    }
    if (FReiniciarSistema) {
        // The flag must already be set at this point: it makes the close check pass at once,
        // without the confirmation or the backup reminder.
        FView.Fechar();
        FView.Terminar(true);
    }
}

void TPrincipalPresenter::TrocarUsuario() {
    if (GlobalConfig().BackupThreadRunning()) {
        TDialogUtils::ShowMessage(
            "Foi detectado um backup de dados em andamento. Favor aguardar o término do "
            "mesmo antes de trocar de usuário.",
            TMsgDlgType::mtWarning);
        return;
    }
    if (FView.QtdJanelas() > 0) {
        Info("Feche todas as abas para poder trocar de usuário!");
        return;
    }
    // False means that nobody is logged in now. FSemUsuario is set before Terminar, so the close
    // check asks nothing.
    if (!FView.TrocarUsuario()) {
        FSemUsuario = true;
        FView.Terminar(false);
        return;
    }
    // The new user's permissions rebuild the menu from its design state, then the status bar takes
    // the new name.
    AplicarPermissoesMenu();
    AtualizarBarraStatus();
}

// Looks the item up in tables and then in a chain of single names; a name found nowhere does
// nothing. The names must equal those in the menu letter for letter, odd spellings such as
// "iposdeDAM1" included, so changing one side alone makes the command go silent.
void TPrincipalPresenter::Comando(const std::string& AItem) {
    // Register forms with a permission prefix.
    static const std::map<std::string, std::pair<const char*, std::pair<const char*, const char*>>>
        cadastros = {
            {"MenuTabelaIR", {"TFCadIR", {"TIr", "TAB_IR"}}},
            {"MenuTabelaUFIR", {"TFCadUFIR", {"TUfir", "TAB_UFIR"}}},
            {"MenuTabelaINSS", {"TFCadINSS", {"TInss", "TAB_INSS"}}},
            {"MenuTomadores", {"TFCadTomadores", {"TTomador", "TAB_TOMADOR"}}},
            {"MenuTabelaLocalizacao", {"TFCadFatorLocalizacao", {"TFatorLocalizacao", "TAB_LOC"}}},
            {"MenuIsencoes", {"TFCadIsencao", {"TIsencao", "TAB_ISENCAO"}}},
            {"MenuMotivoCancelamento", {"TFCadMotivoCancelamento", {"TMotivoCancelamento", "TAB_CAN"}}},
            {"MenuTipoAlvara", {"TFCadTipoAlvara", {"TAlvaraTipo", "TAB_TP_ALV"}}},
            {"MenuTipoLogradouro", {"TFCadTipoLogradouros", {"TLogradouroTipo", "TAB_TP_LOGR"}}},
            {"MenuServicos", {"TFCadServicos", {"TServico", "TAB_SERV"}}},
            {"MenuReceitas", {"TFCadReceitas", {"TReceita", "TAB_REC"}}},
            {"MenuNaturezaITBI", {"TFCadNaturezaITBI", {"TNaturezaItbi", "TAB_NAT_ITBI"}}},
            {"MenuConvenios", {"TFCadConvenios", {"TConvenio", "TAB_CONV"}}},
            {"MenuTabelaLogradouros", {"TFCadLogradouros", {"TLogradouro", "TAB_LOGR"}}},
            {"MenuTabelaBairros", {"TFCadBairros", {"TBairro", "TAB_BAI"}}},
            {"MenuTabelaCartorios", {"TFCadCartorios", {"TCartorio", "TAB_CART"}}},
            {"MenuTabelaBancos", {"TFCadBancos", {"TBanco", "TAB_BANC"}}},
            {"MenuTabelaModelosCertidaoNegativa",
             {"TFCadModelosCertidaoNegativa", {"TModeloCertidaoNegativa", "TAB_MODELO_CERTIDAO"}}},
        };
    // List and tool forms; the second value says whether the CNPJ check comes first.
    static const std::map<std::string, std::pair<const char*, bool>> listas = {
        {"MenuParametrosIPTU", {"TFParametrosImovelIPTU", false}},
        {"MenuCadastroEconomico", {"TFCadastroEconomico", false}},
        {"MenuNotaFiscal", {"TFNotasFiscais", true}},
        {"MenuAlvara", {"TFAlvaras", true}},
        {"MenuImoveis", {"TFImoveis", true}},
        {"MenuITBI", {"TFITBIs", true}},
        {"MenuHabite", {"TFHabites", true}},
        {"MenuIPTU", {"TFIPTUs", true}},
        {"menuDAM", {"TFDAMs", true}},
        {"MenuCertidaoNegativa", {"TFCertidoesNegativas", true}},
        {"MenuDirfAnual", {"TFDirfAnual", true}},
    };
    // These tables are opened through AbrirInterna, so the mode depends on whether a system user
    // is logged in.
    static const std::map<std::string, std::pair<const char*, const char*>> internas = {
        {"abeladeCidades1", {"TFCadTICidade", "TCidade"}},
        {"abelaInternadeSegmentos1", {"TFCadTISegmentos", "TSegmento"}},
        {"Valores1", {"TFCadTIValores", "TValor"}},
        {"NumeraodeNotas1", {"TFCadTINotaNumeracao", "TNotaNumeracao"}},
        {"iposdeDAM1", {"TFCadTIDAMTipo", "TDamTipo"}},
    };
    // Listings after a choice dialog of their own.
    static const std::map<std::string, std::pair<TDialogoEscolha, const char*>> relatorios = {
        {"MenuRelReceitas", {TDialogoEscolha::Periodo, "ImprimirReceitasApuradas"}},
        {"MenuRelINSS", {TDialogoEscolha::Periodo, "ImprimirINSS"}},
        {"MenuRelIRRF", {TDialogoEscolha::Periodo, "ImprimirIRRF"}},
        {"MenuRelNotaFiscalEmitidas", {TDialogoEscolha::Periodo, "ImprimirNotasEmitidas"}},
        {"MenuRelNotaFiscalEmitidasServico", {TDialogoEscolha::Periodo, "ImprimirNotasServicos"}},
        {"MenuRelNotaFiscalCanceladas", {TDialogoEscolha::Periodo, "ImprimirNotasCanceladas"}},
        {"MenuRelAlvarasEmitidos", {TDialogoEscolha::Periodo, "ImprimirAlvarasEmitidos"}},
        {"MenuRelAlvarasCancelados", {TDialogoEscolha::Periodo, "ImprimirAlvarasCancelados"}},
        {"MenuRelITBIsEmitidos", {TDialogoEscolha::Periodo, "ImprimirITBIsEmitidos"}},
        {"MenuRelITBIsCancelados", {TDialogoEscolha::Periodo, "ImprimirITBIsCancelados"}},
        {"MenuRelHabiteEmitidos", {TDialogoEscolha::Periodo, "ImprimirHabiteSeEmitidos"}},
        {"MenuRelHabiteCancelados", {TDialogoEscolha::Periodo, "ImprimirHabiteSeCancelados"}},
        {"MenuRelDAMsEmitidos", {TDialogoEscolha::PeriodoReceita, "ImprimirDAMsEmitidosReceita"}},
        {"MenuRelDAMsPagos", {TDialogoEscolha::Periodo, "ImprimirDAMsPagos"}},
        {"MenuRelDAMsCancelados", {TDialogoEscolha::Periodo, "ImprimirDAMsCancelados"}},
        {"MenuRelDAMsContribuinte",
         {TDialogoEscolha::PeriodoStatusContribuinte, "ImprimirDAMsStatusContribuinte"}},
        {"MenuRelContribuinteTipoRegime",
         {TDialogoEscolha::RelatorioContribuinte, "ImprimirContribuinteTipoRegime"}},
        {"MenuRelCadastroEconomico",
         {TDialogoEscolha::RelatorioCadastroEconomico, "ImprimirCadastroEconomico"}},
        {"MenuRelInscricaoMunicipal",
         {TDialogoEscolha::RelatorioCadastroEconomico, "ImprimirInscricaoMunicipal"}},
    };
    // Listings whose dialog belongs to another subsystem's screens.
    static const std::map<std::string, const char*> dialogosExternos = {
        {"MenuRelDIRF", "TFImprimirDIRF"},
        {"MenuRelNotaFiscalEmitidasPrestador", "TFEscolherPeriodoNotasEmitidas"},
        {"MenuRelNotaFiscalEmitidasTomador", "TFEscolherPeriodoNotasEmitidasTomador"},
        {"MenuRelNotaFiscalEmitidasValor", "TFEscolherPeriodoValorNotasEmitidas"},
        {"MenuRelIPTUImovel", "TFEscolherPeriodoIPTU"},
    };
    static const std::map<std::string, std::pair<const char*, const char*>> dialogos = {
        {"MenuPermissoes", {"TFPermissoesGrupos", ""}},
        {"MenuLogEventos", {"TFVantrelAuditUILogEventos", ""}},
        {"SobreoZUV12D1", {"TFSobre", ""}},
    };

    if (const auto it = cadastros.find(AItem); it != cadastros.end()) {
        // The form, entity and permission prefix go to the view together: "MenuTabelaIR" opens
        // "TFCadIR" for "TIr" with the prefix "TAB_IR".
        FView.AbrirTela({it->second.first, it->second.second.first, it->second.second.second});
    } else if (const auto it = listas.find(AItem); it != listas.end()) {
        // The CNPJ is looked up only where the flag asks for it. "MenuParametrosIPTU" opens
        // without one, while "MenuIPTU" shows the message and opens nothing.
        if (!it->second.second || CnpjConfigurado())
            FView.AbrirTela({it->second.first});
    } else if (const auto it = internas.find(AItem); it != internas.end()) {
        AbrirInterna(it->second.first, it->second.second);
    } else if (const auto it = relatorios.find(AItem); it != relatorios.end()) {
        Relatorio(it->second.first, it->second.second);
    } else if (const auto it = dialogosExternos.find(AItem); it != dialogosExternos.end()) {
        FView.AbrirTela({it->second, "", "", TModoAbertura::Padrao, true});
    } else if (const auto it = dialogos.find(AItem); it != dialogos.end()) {
        FView.AbrirTela({it->second.first, "", "", TModoAbertura::Padrao, true});
    } else if (AItem == "MenuParametrosEmpresa") {
        AbrirParametrosEmpresa();
    } else if (AItem == "MenuTabelaCNAE") {
        // Search-only for everybody, system users included, unlike the tables in internas.
        FView.AbrirTela({"TFCadTICNAE", "TCnae", "", TModoAbertura::SomenteBusca});
    } else if (AItem == "MenuListaLCP116") {
        FView.AbrirTela({"TFCadTILCP116", "TLcp116", "", TModoAbertura::SomenteBusca});
    } else if (AItem == "ImportarCNAE1") {
        // A new version of the activity-code table is the system's own data, kept by its support staff.
        const auto user = GlobalUsuarioLogado();
        // Tested again here although the menu hides the item from these users, so the rule does
        // not rest on the menu alone.
        if (!user || !Users()->UsuarioSistema(user)) {
            TDialogUtils::ShowMessage(SemPermissao, TMsgDlgType::mtError);
            return;
        }
        FView.AbrirTela({"TFImportaCNAE", "", "", TModoAbertura::Padrao, true});
    } else if (AItem == "MenuTabelaSELIC") {
        // This key is fixed in the code and checked before the form opens, whatever key the menu
        // item itself carries.
        GlobalAccessControl()->VerificarPermissao("TAB_SELIC");
        FView.AbrirTela({"TFCadSELIC"});
    } else if (AItem == "MenuRelImoveisLogradouros") {
        // This listing and the next have no dialog, so their launchers get default values.
        Relatorio(std::string("ImprimirLogradouros"), RValoresDialogo{});
    } else if (AItem == "MenuRelImoveisPorFator") {
        Relatorio(std::string("ImprimirImovelFator"), RValoresDialogo{});
    } else if (AItem == "ExportaodeReceitas1") {
        RValoresDialogo valores;
        if (!FView.Escolher(TDialogoEscolha::Competencia, valores))
            return;
        // Tested only after the period has been chosen, so the user may fill in the dialog and
        // still be told that the screen is unavailable.
        if (!GlobalContainer().IsRegistered<Zuv::Model::IDamService>()) {
            Info(TelaIndisponivel);
            return;
        }
        GlobalContainer().Resolve<Zuv::Model::IDamService>()->ExportarReceitasTributarias(valores.data1,
                                                                                          valores.data2);
    } else if (AItem == "MenuUsuarios") {
        FView.AbrirTela({"TFCadUsuarios", "TUsuario"});
    } else if (AItem == "MenuGrupos") {
        FView.AbrirTela({"TFCadGrupos", "TGrupo"});
    } else if (AItem == "MenuAlterarSenha") {
        AlterarSenha();
    } else if (AItem == "MenuBackupDados") {
        Backup();
    } else if (AItem == "MenuRestoreDados") {
        Restore();
    } else if (AItem == "MenuAtualizacao") {
        Atualizar(false);
    } else if (AItem == "MenuJanelaFecharTodas") {
        FView.FecharJanelas();
    } else if (AItem == "SiteFenadral1") {
        FView.AbrirURL(REnderecosAjuda::Site);
    } else if (AItem == "AcessarreadoCliente1") {
        FView.AbrirURL(REnderecosAjuda::AreaCliente);
    } else if (AItem == "CentraldeDownloads1") {
        FView.AbrirURL(REnderecosAjuda::Downloads);
    } else if (AItem == "TrocarUsurio1") {
        TrocarUsuario();
    } else if (AItem == "Sair2") {
        FView.Fechar();
    }
}

} // namespace Zuv::App

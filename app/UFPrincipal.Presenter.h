// The main window's rules: the menu visibility of the logged user, every menu and toolbar command, the status
// bar texts, the automatic backup, the internet and download reports, the user change and the close sequence.
// The Qt window (TFPrincipal) shows the menu model and the panes and forwards its events here.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "UBackupRestore.h"
#include "UFPrincipal.Menu.h"

namespace Zuv::App {

class TThreadMonitorarInternet;
enum class TInternetStatus;
enum class AMessage;

// How a command opens its screen.
enum class TModoAbertura {
    Padrao,            // the form's default mode (with the permission prefix, when one is given)
    SomenteBusca,      // [modoSomenteBusca, pnlGrid]
    InsercaoParametro, // the parameters form on an empty table
    EdicaoParametro    // the parameters form on its row
};

struct RAberturaTela {
    RAberturaTela(std::string AFormClass = {}, std::string AEntityClass = {},
                  std::string APermissaoRadical = {}, TModoAbertura AModo = TModoAbertura::Padrao,
                  bool AModal = false)
        : FormClass(std::move(AFormClass)), EntityClass(std::move(AEntityClass)),
          PermissaoRadical(std::move(APermissaoRadical)), Modo(AModo), Modal(AModal) {}
    std::string FormClass;
    std::string EntityClass; // empty for list and tool forms
    std::string PermissaoRadical;
    TModoAbertura Modo = TModoAbertura::Padrao;
    bool Modal = false;
};

// The choice dialogs of the listings and what they hand back.
enum class TDialogoEscolha {
    Periodo,
    Competencia,
    PeriodoStatusContribuinte,
    PeriodoReceita,
    RelatorioContribuinte,
    RelatorioCadastroEconomico
};
struct RValoresDialogo {
    Platform::Rtl::TDateTime data1{0}, data2{0};
    std::string contribuinte, status, simples_nacional;
    int contribuinte_id = 0;
    std::vector<std::string> list_receita;
};

enum class TPainel {
    spVersao,
    spUsuario,
    spResolucao,
    spDataExtenso,
    spVersaoBanco,
    spDataUltimoBackup,
    spIpLocal,
    spIpExterno,
    spStatusInternet,
    spBackupAutomaticoMensagem,
    spAtualizacaoTexto,
    spAtualizacaoVelocidade
};

class IPrincipalView {
public:
    virtual ~IPrincipalView() = default;
    // The menu model changed.
    virtual void AtualizarMenu() = 0;
    virtual void SetPainel(TPainel APainel, const std::string& ATexto) = 0;
    virtual void SetPainelVisivel(TPainel APainel, bool AVisivel) = 0;
    // Picture of the internet pane (0 connected, 2 disconnected).
    virtual void SetImagemInternet(int AIndice) = 0;
    // The four download panes, and the bar's percentage.
    virtual void SetDownloadVisivel(bool AVisivel) = 0;
    virtual void SetProgressoDownload(int APercentual) = 0;
    virtual void SetBarraBackupVisivel(bool AVisivel) = 0;
    virtual int QtdJanelas() const = 0;
    virtual void FecharJanelas() = 0;
    virtual void Maximizar() = 0;
    virtual std::pair<int, int> Resolucao() const = 0;
    // Closes the main window (the close sequence runs).
    virtual void Fechar() = 0;
    // The screen of a class through the form manager; one that does not exist yet says so.
    virtual void AbrirTela(const RAberturaTela& ATela) = 0;
    // A choice dialog modally; true with OK, the values filled.
    virtual bool Escolher(TDialogoEscolha ADialogo, RValoresDialogo& AValores) = 0;
    // The backup/restore wizard modally; true when a restore succeeded.
    virtual bool AssistenteBackup(bool AIsBackup) = 0;
    // The login window for a user change; true when the new user logged in.
    virtual bool TrocarUsuario() = 0;
    virtual void AbrirAtualizacao(bool AIniciarComNovaVersao) = 0;
    virtual void AbrirURL(const std::string& AUrl) = 0;
    // Ends the program; starts it again first with AReiniciar.
    virtual void Terminar(bool AReiniciar) = 0;
};

class TPrincipalPresenter {
public:
    static constexpr const char* TelaIndisponivel = "Tela ainda não disponível nesta versão.";
    static constexpr const char* SemPermissao = "Sem Permissão.";

    explicit TPrincipalPresenter(IPrincipalView& AView);
    ~TPrincipalPresenter();
    TPrincipalPresenter(const TPrincipalPresenter&) = delete;
    TPrincipalPresenter& operator=(const TPrincipalPresenter&) = delete;

    TMenuPrincipal& Menu() { return FMenu; }

    // FormCreate: the "Janela" menu to the window-list controller.
    void Criar();
    // FormShow: menus, status bars, the automatic backup and the internet monitor (none when AMonitor is
    // false, for tests).
    void Mostrar(bool AMonitor = true);
    // FormClose: whether the window may close. Once the system asked the program to end (SIGTERM at logout or
    // shutdown), it closes without questions: nobody is there to answer them.
    bool Fechar();
    // The end the system asked for, and whether a backup or restore still runs (the end waits for it).
    static void SolicitarEncerramento();
    static bool EncerramentoSolicitado();
    static bool ProcessamentoEmAndamento();
    // FormDestroy: ends the monitor (pumping the main thread's work while it ends), stops the log
    // synchronisation; errors are swallowed.
    void Destruir();

    void AplicarPermissoesMenu();
    void AtualizarBarraStatus();
    // A menu item's click: its key verified again, then its command.
    void Clicar(const std::string& AItem);
    // For toolbar buttons and the close sequence: "Sem Permissão." when the item or a parent is hidden.
    void ExecutarItemMenu(const std::string& AItem);
    // A toolbar button by its action.
    void Botao(const std::string& AAction);
    void TrocarUsuario();
    // Update check (true, on each return of the internet) or the update window (false).
    void Atualizar(bool AFlag);
    // Esc: true when the key was taken.
    bool TeclaEsc();

    void ProcBackupAutomatico(TBackupRestoreMessage AKind, const std::string& AMensagem);
    // On the monitor's thread: the report is queued for the main thread and dropped once the window is gone.
    void OnInternetStatus(TInternetStatus AStatus, int APingTime);
    // The download observer's report, on the main thread.
    void Notificar(AMessage AKind, int APercentual, const std::string& ATexto, double AVelocidade);

    bool ReiniciarSistema() const { return FReiniciarSistema; }

    // Texts of the panes.
    static std::string TextoVersao(int ABuild);
    static std::string TextoUltimoBackup(std::optional<Platform::Rtl::TDateTime> ADataHora);
    static std::string TextoInternet(int APingTime);
    static std::string TextoDataExtenso(Platform::Rtl::TDateTime AData);
    static std::string TextoVelocidade(double AKBs);
    // The reminder on closing: empty when the last backup is at most 30 whole minutes from the server's time.
    static std::string LembreteBackup(std::optional<Platform::Rtl::TDateTime> AUltimo,
                                      Platform::Rtl::TDateTime AAgora);
    // Alt+P (neither Shift nor Control) is swallowed, as is any key with Control down whose code is Tab.
    static bool AtalhoEngolido(int AKey, bool AAlt, bool AShift, bool AControl);
    static bool CtrlTabEngolido(int AWParam, bool AControl);

    // Listings by launcher name; a listing no module registered says the screen is not there yet.
    using TLauncher = std::function<void(const RValoresDialogo&)>;
    static void RegistrarRelatorio(const std::string& ANome, TLauncher ALauncher);

    // The municipality's CNPJ; tests replace it.
    std::function<std::string()> CnpjEmpresa;
    // The internet monitor the window starts (the installation's hosts); tests give one on loopback.
    std::function<std::unique_ptr<TThreadMonitorarInternet>()> NovoMonitor;

private:
    void Comando(const std::string& AItem);
    bool CnpjConfigurado();
    void Relatorio(TDialogoEscolha ADialogo, const std::string& ALauncher);
    void Relatorio(const std::string& ALauncher, const RValoresDialogo& AValores);
    void AbrirParametrosEmpresa();
    void Backup();
    void Restore();
    void AlterarSenha();
    void AbrirInterna(const std::string& AForm, const std::string& AEntity);
    void PreencherUltimoBackup();
    bool BancoLocal() const;

    struct TAlive;
    IPrincipalView& FView;
    TMenuPrincipal FMenu;
    std::unique_ptr<TThreadMonitorarInternet> FThreadMonitorarInternet;
    std::shared_ptr<TAlive> FAlive;
    bool FReiniciarSistema = false;
    // The login window of a user change closed without a login: the program ends without asking, since a
    // "Não" would leave it running for nobody.
    bool FSemUsuario = false;
};

} // namespace Zuv::App

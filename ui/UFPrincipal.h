// The main window: the tabbed MDI host of the screens, the menu and toolbar mirrored from the presenter's
// menu model, the three status bars, and the keys of the whole application (Esc, Ctrl+Tab, Alt+P).
#pragma once
#include <map>
#include <memory>
#include <QMainWindow>
#include "UFPrincipal.Presenter.h"

class QLabel;
class QProgressBar;
class QToolBar;
class QWidget;

namespace Platform::Widgets {
class TMdiHost;
}

namespace Zuv::Ui {

class TFPrincipal : public QMainWindow, public Zuv::App::IPrincipalView {
    Q_OBJECT
public:
    explicit TFPrincipal(QWidget* AParent = nullptr);
    ~TFPrincipal() override;

    Zuv::App::TPrincipalPresenter& Presenter() { return *FPresenter; }
    Platform::Widgets::TMdiHost* Host() const { return FHost; }
    QLabel* Painel(Zuv::App::TPainel APainel) const;
    QToolBar* Toolbar() const { return FToolbar; }
    // Without the monitor, for tests.
    void SetMonitorar(bool AValue) { FMonitorar = AValue; }
    // The caption: the program's own, followed by " - [" + the active tab's caption + "]" while a tab is
    // open.
    static QString TituloPrincipal();
    static QString TituloComTela(const QString& ATituloTela);
    void AtualizarTitulo();

    // IPrincipalView
    void AtualizarMenu() override;
    void SetPainel(Zuv::App::TPainel APainel, const std::string& ATexto) override;
    void SetPainelVisivel(Zuv::App::TPainel APainel, bool AVisivel) override;
    void SetImagemInternet(int AIndice) override;
    void SetDownloadVisivel(bool AVisivel) override;
    void SetProgressoDownload(int APercentual) override;
    void SetBarraBackupVisivel(bool AVisivel) override;
    int QtdJanelas() const override;
    void FecharJanelas() override;
    void Maximizar() override;
    std::pair<int, int> Resolucao() const override;
    void Fechar() override;
    void AbrirTela(const Zuv::App::RAberturaTela& ATela) override;
    bool Escolher(Zuv::App::TDialogoEscolha ADialogo, Zuv::App::RValoresDialogo& AValores) override;
    bool AssistenteBackup(bool AIsBackup) override;
    bool TrocarUsuario() override;
    void AbrirAtualizacao(bool AIniciarComNovaVersao) override;
    void AbrirURL(const std::string& AUrl) override;
    void Terminar(bool AReiniciar) override;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void Run(const std::function<void()>& AAction);
    void MontarToolbar();
    void MontarStatus();

    struct TObserver;
    std::unique_ptr<Zuv::App::TPrincipalPresenter> FPresenter;
    std::shared_ptr<TObserver> FObserver;
    Platform::Widgets::TMdiHost* FHost;
    QToolBar* FToolbar = nullptr;
    QWidget* FBarraBackup = nullptr;
    QLabel* FImagemInternet = nullptr;
    QProgressBar* FProgresso = nullptr;
    QWidget* FDownload = nullptr;
    std::map<Zuv::App::TPainel, QLabel*> FPaineis;
    std::vector<int> FTokens;
    bool FMostrado = false;
    bool FMonitorar = true;
};

// The screens and dialogs of the shell, by class name, in the form manager's registry.
void RegistrarTelasShell();

} // namespace Zuv::Ui

// The update window: the check, the release notes, the updater's download and its installation, over the
// process's update client; the window is one of the client's observers while it is open.
#pragma once
#include <memory>
#include <QDialog>
#include "UAtualizacao.h"
#include "UFAtualizacao.Presenter.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace Zuv::Ui {

class TFAtualizacao : public QDialog {
    Q_OBJECT
public:
    explicit TFAtualizacao(QWidget* AParent = nullptr);
    ~TFAtualizacao() override;

    bool IniciarComNovaVersao = false;
    // An observer to add besides the window itself (the main window).
    std::shared_ptr<Zuv::App::IAtualizadorObserver> FormPrincipal;

    QString PaginaAtual() const;
    void MostrarPagina(Zuv::App::TPaginaAtualizacao APagina);
    void Notificar(Zuv::App::AMessage AKind, int APercentual, const std::string& ATexto, double AVelocidade);
    void ResultadoVerificacao(bool ANovaVersao, const std::vector<Zuv::App::RVersion>& AVersoes, bool AErro);

    QStackedWidget* notebook;
    QLabel* lbVersao;
    QPlainTextEdit* mmNotas;
    QProgressBar* pbDownload;
    QLabel* lbVelocidade;
    QPushButton* btContinuar;
    QLabel* lbConcluido1;
    QLabel* lbConcluido2;
    QPushButton* btInstalar;
    QLabel* lbErro;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void Verificar();
    void PreencherNovaVersao(const std::vector<Zuv::App::RVersion>& AVersoes);
    void Instalar();

    struct TObserver;
    std::shared_ptr<TObserver> FObserver;
    std::shared_ptr<bool> FAberta;
};

// Creates the window, shows it modally and releases it.
void AbrirAtualizacao(bool AIniciarComNovaVersao,
                      std::shared_ptr<Zuv::App::IAtualizadorObserver> AFormPrincipal);

} // namespace Zuv::Ui

// The login window: borderless, four pages (login, first access, wait, error) over the login presenter; and
// the password-change dialog over its presenter. Both only show and forward.
#pragma once
#include <memory>
#include <QDialog>
#include "UFAlterarSenha.Presenter.h"
#include "UFLogin.Presenter.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace Zuv::Ui {

class TFLogin : public QDialog, public Zuv::App::ILoginView {
    Q_OBJECT
public:
    explicit TFLogin(QWidget* AParent = nullptr);
    ~TFLogin() override;

    bool Logou() const { return FPresenter->Logou; }
    void SetTrocarUsuario(bool AValue) { FPresenter->trocar_usuario = AValue; }
    Zuv::App::TLoginPresenter& Presenter() { return *FPresenter; }
    // The name of the page shown ("login", "cadastro_usuario", "aguarde", "erro").
    QString PaginaAtual() const;

    // ILoginView
    void MostrarPagina(Zuv::App::TPaginaLogin APagina) override;
    void SetStatusTexto(const std::string& ATexto) override;
    void SetErroTexto(const std::string& ATexto) override;
    std::string Texto(Zuv::App::TCampoLogin ACampo) const override;
    void SetTexto(Zuv::App::TCampoLogin ACampo, const std::string& ATexto) override;
    void Focar(Zuv::App::TCampoLogin ACampo) override;
    void HabilitarCampos(Zuv::App::TPaginaLogin APagina, bool AHabilitar) override;
    bool BtEntrarHabilitado() const override;
    void Fechar() override;
    void MostrarConfiguracoes() override;

    QLabel* lb_versao;
    QLabel* lb_build;
    QToolButton* Image2; // "Configurações"
    QToolButton* Image3; // "Sair"
    QStackedWidget* notebook;
    QLineEdit* edUsuario;
    QLineEdit* edSenha;
    QPushButton* btEntrar;
    QLineEdit* edNovoUsuario;
    QLineEdit* edNovaSenha;
    QLineEdit* edConfirmacaoNovaSenha;
    QPushButton* btAcessarSistemaPrimeiraVez;
    QLabel* lb_status;
    QLabel* lb_erro;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    QLineEdit* Campo(Zuv::App::TCampoLogin ACampo) const;
    void Run(const std::function<void()>& AAction);

    std::unique_ptr<Zuv::App::TLoginPresenter> FPresenter;
    bool FVerificado = false;
};

class TFAlterarSenha : public QDialog, public Zuv::App::IAlterarSenhaView {
    Q_OBJECT
public:
    explicit TFAlterarSenha(QWidget* AParent = nullptr);
    ~TFAlterarSenha() override;

    void SetUsuario(const std::string& ANome) override;
    std::string Texto(Zuv::App::TCampoSenha ACampo) const override;
    void SetTexto(Zuv::App::TCampoSenha ACampo, const std::string& ATexto) override;
    void Focar(Zuv::App::TCampoSenha ACampo) override;
    void FecharOk() override;

    Zuv::App::TAlterarSenhaPresenter& Presenter() { return *FPresenter; }

    QLabel* lb_usuario;
    QLineEdit* ed_senha_atual;
    QLineEdit* ed_senha1;
    QLineEdit* ed_senha2;
    QPushButton* bt_alterar;
    QPushButton* bt_cancelar;

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    QLineEdit* Campo(Zuv::App::TCampoSenha ACampo) const;
    std::unique_ptr<Zuv::App::TAlterarSenhaPresenter> FPresenter;
};

// The login procedure's windows on Qt: the password change, the database update wizard and the program
// update.
void InstalarJanelasLogin();
// The password-change dialog modally; true when it ended with OK.
bool MostrarAlterarSenha();

} // namespace Zuv::Ui

// The connection settings window ("Configurar Conexão"), opened from the login window: server, database
// folder, user, password and port of "config.ini". Its rules are TConfiguracaoConexaoPresenter's.
#pragma once
#include <functional>
#include <string>
#include "UFConfiguracaoConexaoCliente.Presenter.h"
#include "Vantrel.UI.Base.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Zuv::Ui {

class TFConfiguracaoConexaoCliente : public TFVantrelUIBase {
    Q_OBJECT
public:
    // AArquivo empty: "config.ini" in the program's folder; the default password is the installation's.
    explicit TFConfiguracaoConexaoCliente(QWidget* AParent = nullptr, std::string AArquivo = {});

    RConexaoCampos Campos() const;
    void MostrarCampos(const RConexaoCampos& ACampos);
    void btSalvarClick();
    void btPastaClick();
    // The folder chooser (default: the system's folder dialog); empty: nothing chosen.
    std::function<std::string(const std::string& ATitulo, const std::string& AInicial)> EscolherPasta;

    QLineEdit* ed_servidor;
    QLineEdit* ed_pasta;
    QPushButton* bt_pasta;
    QCheckBox* ck_padrao;
    QLineEdit* ed_usuario;
    QLineEdit* ed_senha;
    QLineEdit* ed_porta;
    QLabel* lb_ip;
    QPushButton* bt_salvar;
    QPushButton* bt_cancelar;

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void AplicarPadrao(bool APadrao);
    TConfiguracaoConexaoPresenter FPresenter;
    QLabel *FLbUsuario, *FLbSenha, *FLbPorta;
};

} // namespace Zuv::Ui

// The user register: the users of the program with their groups, situation and account options. Its rules are
// TCadUsuariosPresenter's; this form shows them on the base register form.
#pragma once
#include <QListWidget>
#include "UFCadUsuarios.Presenter.h"
#include "Vantrel.UI.Base.Cadastro.h"

class QComboBox;
class QLineEdit;

namespace Platform::Widgets {
class TEdit;
class TMaskEdit;
} // namespace Platform::Widgets

namespace Zuv::Ui {

class TFCadUsuarios : public TFVantrelUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadUsuarios(
        QWidget* AParent = nullptr,
        std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection = nullptr);

    void PreencherObjeto() override;
    void PreencherCampos() override;
    bool ValidarAntesDeSalvar() override;
    bool PodeDeletar() override;
    void DepoisDeNovo() override;
    void DepoisDeEditar() override;

    // The fields as they stand, and back.
    RUsuarioCampos Campos() const;
    void MostrarCampos(const RUsuarioCampos& ACampos);
    // The group codes of the list, every one unticked.
    void CarregarGrupos();

    Platform::Widgets::TEdit* ed_usuario;
    Platform::Widgets::TEdit* ed_nome;
    Platform::Widgets::TEdit* ed_senha1;
    Platform::Widgets::TEdit* ed_senha2;
    QListWidget* ed_grupos;
    QComboBox* ed_situacao;
    QLineEdit* edEmail;
    Platform::Widgets::TMaskEdit* edTelefone;
    QComboBox* ed_proximo_acesso;
    QComboBox* ed_alterar_senha;

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    std::string UsuarioLogado() const;
    TCadUsuariosPresenter FRegras;
    bool FGruposCarregados = false;
};

} // namespace Zuv::Ui

// The group register: the groups that users belong to, one of them at most administrative. Its rules are
// TCadGruposPresenter's.
#pragma once
#include "UFCadGrupos.Presenter.h"
#include "Vantrel.UI.Base.Cadastro.h"

class QComboBox;

namespace Platform::Widgets {
class TEdit;
}

namespace Zuv::Ui {

class TFCadGrupos : public TFVantrelUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadGrupos(QWidget* AParent = nullptr,
                         std::function<std::shared_ptr<Platform::Db::IDBConnection>()> AConnection = nullptr);

    void PreencherObjeto() override;
    void PreencherCampos() override;
    bool ValidarAntesDeSalvar() override;
    void DepoisDeNovo() override;
    void DepoisDeEditar() override;
    RGrupoCampos Campos() const;

    Platform::Widgets::TEdit* ed_grupo;
    Platform::Widgets::TEdit* ed_nome;
    QComboBox* ed_administrativo;

private:
    TCadGruposPresenter FRegras;
};

} // namespace Zuv::Ui

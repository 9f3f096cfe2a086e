// The clearance certificate's issue dialog ("Emitir Nova Certidão Negativa de Débitos"): the template and the
// taxpayer by code with their names shown, "Emitir Certidão" and "Cancelar". Its rules are
// TCertidaoNegativaPresenter's; it closes after an issue.
#pragma once
#include <functional>
#include <memory>
#include <QDialog>
#include "UFCadCertidaoNegativa.Presenter.h"
#include "Vantrel.UI.Base.Cadastro.h"
#include "Vantrel.UI.ButtonEdit.Types.h"

class QLabel;
class QPushButton;

namespace Platform::Widgets {
class TButtonEdit;
}

namespace Zuv::Ui::Documents {

// The lookup binding of the template edit: TModeloCertidaoNegativa with a register screen as its search
// window.
using TVinculoModeloCertidao =
    std::function<void(Platform::Widgets::TButtonEdit*, TProcButtonEditRegister, TProcButtonEditOnChange)>;
// The binding every new dialog uses; by default the templates' register TFCadModelosCertidaoNegativa
// (ButtonEditManager().RegistrarButtonEdit<TModeloCertidaoNegativa, F>(edit, true, registro, onChange)).
void SetVinculoModeloCertidao(TVinculoModeloCertidao AVinculo);

class TFCadCertidaoNegativa : public QDialog {
    Q_OBJECT
public:
    explicit TFCadCertidaoNegativa(QWidget* AParent = nullptr,
                                   std::shared_ptr<Platform::Db::IDBConnection> AConexao = nullptr);
    ~TFCadCertidaoNegativa() override;

    TCertidaoNegativaPresenter& Presenter() { return FPresenter; }
    // The certificate of the last issue, once the dialog has closed after it.
    std::optional<RCertidaoEmitida> Emitida;

    void bt_emitirClick();

    // The lookups: a code typed, or chosen in the register's search window (the button; F8 in either edit
    // opens the taxpayers').
    Platform::Widgets::TButtonEdit *ed_modelo_certidao, *ed_contribuinte;
    QLabel *lb_modelo_certidao, *lb_contribuinte, *lb_cpf_cnpj_contribuinte;
    QPushButton *bt_emitir, *bt_cancelar;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void RegistrarButtonEdits();
    void ModeloAlterado();
    void ContribuinteAlterado();

    TCertidaoNegativaPresenter FPresenter;
    bool FButtonEditsRegistrados = false;
};

} // namespace Zuv::Ui::Documents

// The clearance certificate's issue dialog ("Emitir Nova Certidão Negativa de Débitos"): the template and the
// taxpayer by code with their names shown, "Emitir Certidão" and "Cancelar". Its rules are
// TCertidaoNegativaPresenter's; it closes after an issue.
#pragma once
#include <memory>
#include <QDialog>
#include "UFCadCertidaoNegativa.Presenter.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Zuv::Ui::Documents {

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

    QLineEdit *ed_modelo_certidao, *ed_contribuinte;
    QLabel *lb_modelo_certidao, *lb_contribuinte, *lb_cpf_cnpj_contribuinte;
    QPushButton *bt_emitir, *bt_cancelar;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ModeloAlterado();
    void ContribuinteAlterado();

    TCertidaoNegativaPresenter FPresenter;
};

}

// The modal dialog that collects a new due date with its charges ("Alterar Vencimento de DAM"); its rules are
// TAlterarVencimentoPresenter's, and the caller asks the slip service to replace the slip.
#pragma once
#include <memory>
#include <QDialog>
#include "UFAlterarVencimentoDAM.Presenter.h"
#include "UFBaixarDAM.h"

namespace Zuv::Ui::Dam {

class TFAlterarVencimentoDAM : public QDialog {
    Q_OBJECT
public:
    // DataVencimento and ValorParcela are the slip's; the other values come from the database.
    TFAlterarVencimentoDAM(TDateTime DataVencimento, const TDecimal& ValorParcela,
                           TConexaoProvider AConexao = nullptr, QWidget* AParent = nullptr);
    ~TFAlterarVencimentoDAM() override;

    TAlterarVencimentoPresenter& Presenter() { return *FPresenter; }
    // "Alterar Vencimento": the checks, the question, the outputs and the OK result.
    void AlterarVencimento();
    void Selic();

    Platform::Widgets::TMaskEdit* ed_novo_vencimento;
    Platform::Widgets::TCurrencyEdit *ed_multa, *ed_juros, *ed_multa_aplicada;
    QLabel *lb_valor_dam, *lb_vencimento_original, *lb_valor_pagar;
    QPushButton *btSelic, *btAlterar, *btCancelar;

private:
    void LerCampos();
    void Mostrar();

    std::unique_ptr<TAlterarVencimentoPresenter> FPresenter;
    bool FRecalculando = false;
};

} // namespace Zuv::Ui::Dam

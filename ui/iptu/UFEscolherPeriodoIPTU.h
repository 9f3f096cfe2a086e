// "Escolha o Período": the filter of the IPTU slips report (period, slip situation, one property or one
// taxpayer). Its rules are TEscolherPeriodoIPTUPresenter's; the window only shows and forwards.
#pragma once
#include <QDialog>
#include "UFImprimirDAMsIPTU.Presenter.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace Platform::Widgets {
class TButtonEdit;
class TMaskEdit;
} // namespace Platform::Widgets

namespace Zuv::Ui::Iptu {

class TFEscolherPeriodoIPTU : public QDialog {
    Q_OBJECT
public:
    explicit TFEscolherPeriodoIPTU(QWidget* AParent = nullptr);
    ~TFEscolherPeriodoIPTU() override;

    TEscolherPeriodoIPTUPresenter& Presenter() { return FPresenter; }
    // "OK": the results are stored and the dialog accepted, or a warning keeps it open.
    void Ok();

    Platform::Widgets::TMaskEdit *ed_data1, *ed_data2;
    QComboBox* cb_situacao;
    QRadioButton *rb_imovel, *rb_contribuinte;
    QGroupBox *gb_imovel, *gb_contribuinte;
    Platform::Widgets::TButtonEdit *ed_cod_imovel, *ed_cod_contribuinte;
    QLabel *lb_rua, *lb_bairro, *lb_numero, *lb_proprietario, *lb_contribuinte;
    // Which date of the slips the period takes.
    QLabel* lb_periodo;
    QPushButton *btOk, *btCancelar;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void TipoAlterado();
    void ImovelEscolhido(int ACodigo);
    QWidget* Controle(const std::string& ANome) const;
    TEscolherPeriodoIPTUPresenter FPresenter;
    bool FMostrado = false;
};

// The dialog from the main window's report menu; after OK the matching IPTU slips report.
void RelacaoDAMsIPTU(QWidget* AParent);

} // namespace Zuv::Ui::Iptu

// The service invoices' small modal dialogs: "Opções de Impressão" of an issue and the two "Escolha o
// Período" filters of the issued-invoices reports. Their rules are the presenters'.
#pragma once
#include <memory>
#include <QDialog>
#include "UFNotaFiscalDialogos.Presenter.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Platform::Widgets {
class TButtonEdit;
class TMaskEdit;
} // namespace Platform::Widgets

namespace Zuv::Ui::Nfse {

class TFImprimirNotaFiscal : public QDialog {
    Q_OBJECT
public:
    explicit TFImprimirNotaFiscal(const ROpcoesEmissaoNota& APresets, QWidget* AParent = nullptr);
    ~TFImprimirNotaFiscal() override;
    // The answers after OK.
    ROpcoesEmissaoNota Opcoes() const;
    QComboBox *ed_nota, *ed_op, *ed_dam, *ed_tipo_recibo;
    QCheckBox* ck_vias_dam;
    QPushButton *btEmitir, *btCancelar;
    QLabel* lbOp;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    void LerControles();
    std::unique_ptr<TImprimirNotaFiscalPresenter> FPresenter;
    ROpcoesEmissaoNota FOpcoes;
    bool FMostrado = false;
};

class TFEscolherPeriodoNotasEmitidas : public QDialog {
    Q_OBJECT
public:
    explicit TFEscolherPeriodoNotasEmitidas(TQuebraRelatorio AQuebra, QWidget* AParent = nullptr);
    ~TFEscolherPeriodoNotasEmitidas() override;
    TEscolherPeriodoNotasEmitidasPresenter& Presenter() { return FPresenter; }
    Platform::Widgets::TMaskEdit *ed_data1, *ed_data2;
    // The taker or provider: a code typed, or chosen in its register's search window (the button or F8).
    Platform::Widgets::TButtonEdit* ed_quebra;
    QLabel* lb_quebra;
    QGroupBox* gbQuebra;
    QPushButton *btOk, *btCancelar;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    TEscolherPeriodoNotasEmitidasPresenter FPresenter;
};

class TFEscolherPeriodoValorNotasEmitidas : public QDialog {
    Q_OBJECT
public:
    explicit TFEscolherPeriodoValorNotasEmitidas(QWidget* AParent = nullptr);
    TEscolherPeriodoValorNotasEmitidasPresenter& Presenter() { return FPresenter; }
    Platform::Widgets::TMaskEdit *ed_data1, *ed_data2;
    QComboBox* cb_operador;
    QLineEdit* ed_valor;
    QPushButton *btOk, *btCancelar;

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    TEscolherPeriodoValorNotasEmitidasPresenter FPresenter;
};

} // namespace Zuv::Ui::Nfse

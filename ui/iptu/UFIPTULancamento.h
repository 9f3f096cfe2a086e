// "Visualização de Lançamento de IPTU": one assessment with its eight calculations and the actions on it. Its
// rules are TIPTULancamentoPresenter's; the window only shows and forwards.
#pragma once
#include <QDialog>
#include "UFIPTULancamento.Presenter.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace Zuv::Ui::Iptu {

class TFIPTULancamento : public QDialog {
    Q_OBJECT
public:
    explicit TFIPTULancamento(int AIdLancamento, QWidget* AParent = nullptr);
    ~TFIPTULancamento() override;

    TIPTULancamentoPresenter& Presenter() { return FPresenter; }
    QTabWidget* Calculos() const { return FCalculos; }
    // The value, formula and variables of the calculation tab (0 .. 7).
    QLineEdit* Valor(int AAba) const;
    QLineEdit* Formula(int AAba) const;
    QPlainTextEdit* Variaveis(int AAba) const;
    // Shows the assessment again (after an action, or when the property window closed).
    void Mostrar();

    QLabel *lb_status, *lb_id_lancamento, *lb_codigo_imovel;
    QPushButton *btCancelar, *btBCI, *btVisualizarImovel, *btExtratoIPTU, *btMemoriaCalculo, *btFechar,
        *btProcessar, *btEmitir, *btImprimirCarne;

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void Acao(void (TIPTULancamentoPresenter::*AAcao)());
    TIPTULancamentoPresenter FPresenter;
    QTabWidget* FCalculos;
    bool FMostrado = false, FFechar = false;
};

// The window, modally, for the assessment; returns once it has closed.
void DialogoLancamento(int AIdLancamento);

} // namespace Zuv::Ui::Iptu

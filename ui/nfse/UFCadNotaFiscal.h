// "Cadastro de Nota Fiscal Avulsa": one service invoice with its provider, service and taker, dates, items,
// construction work and history, and the charges the tax engine computes. Its rules are
// TCadNotaFiscalPresenter's; the window shows what the presenter holds and forwards what the user does.
#pragma once
#include <memory>
#include <QWidget>
#include "UFNotasFiscais.Presenter.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace Platform::Widgets {
class TButtonEdit;
class TDataGrid;
class TMaskEdit;
} // namespace Platform::Widgets

namespace Zuv::Ui {
class TServerGridView;
}

namespace Zuv::Ui::Nfse {

class TCadNotaFiscalPresenter;

class TFCadNotaFiscal : public QWidget {
    Q_OBJECT
public:
    explicit TFCadNotaFiscal(QWidget* AParent = nullptr);
    ~TFCadNotaFiscal() override;
    // What the list asks for (mode, invoice, invoice to copy); set before the window shows.
    void Iniciar(const RPedidoCadastroNota& APedido);
    TCadNotaFiscalPresenter* Presenter() const { return FPresenter.get(); }
    // The invoice saved in this window (0: none).
    int IdSalva() const;
    // Shows what the presenter holds.
    void Mostrar();
    // The three totals' labels: services, taxes and the invoice's total.
    void AtualizarTotais();
    // The detail group: its caption and memo as the presenter holds them.
    void MostrarDetalhamento();

    QLineEdit* ed_codigo;
    // The lookups: a code typed, or chosen in the register's search window (the button or F8).
    Platform::Widgets::TButtonEdit *ed_prestador, *ed_servico, *ed_tomador, *ed_lcp116;
    Platform::Widgets::TMaskEdit *ed_data_emissao, *ed_data_vencimento, *ed_obra_cep;
    QLabel *lbNotaSerie, *lb_prestador, *lb_cpf_cnpj_prestador, *lb_servico, *lb_prestador_obs, *lb_lcp116,
        *lb_tomador, *lb_cpf_cnpj_tomador, *lb_orgao_publico, *lbTotalServicos, *lbTotalImpostos,
        *lbTotalNota, *lbImpostosNaoAdicionados, *lbLcp116;
    QComboBox *ed_tipo_recibo, *ed_obra_tipo_identificacao;
    QLineEdit *ed_servico_descricao, *ed_servico_unidade, *ed_servico_quantidade, *ed_servico_valor;
    QLineEdit *ed_obra_cno_cei, *ed_obra_cib, *ed_obra_logradouro, *ed_obra_numero, *ed_obra_bairro;
    QPushButton *bt_adicionar_servico, *btSalvar, *btFechar;
    // The items and the charges: rows the window holds, on grids registered with the grid manager when the
    // window shows (the items with the sum of their totals in the footer).
    Zuv::Ui::TServerGridView* gridServicos;
    Zuv::Ui::TServerGridView* gridImpostos;
    QPlainTextEdit *ed_detalhamento_calculo_imposto, *ed_historico;
    QGroupBox *gbPrestador, *gbTomador, *gbServicos, *gbImpostos, *gbDetalhamento, *gbDatas;
    QTabWidget* pcPaginas;
    QStackedWidget* pcObra;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    bool eventFilter(QObject* AObjeto, QEvent* AEvento) override;

private:
    void RegistrarButtonEdits();
    void Focar(int ACampo);
    void Acao(const std::function<void()>& AAcao);
    std::unique_ptr<TCadNotaFiscalPresenter> FPresenter;
    QWidget *FPaginaHistorico, *FPaginaObra;
    bool FButtonEditsRegistrados = false;
    // Set while Mostrar fills the grids, whose moves are then not the clerk's.
    bool FMostrando = false;
};

} // namespace Zuv::Ui::Nfse

// The modal dialog of one kind of the ITBI declaration's other parties (other buyers, other sellers,
// brokers): person kind, CPF or CNPJ and name, and for a broker the value paid. Its rules are
// TCadItbiContribuintesModelo's; the declaration's form fills the rows before showing it and takes them back
// after it closes.
#pragma once
#include <memory>
#include <QDialog>
#include "Zuv.Documents.Itbi.Modelo.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace Platform::Widgets {
class TCurrencyEdit;
}

namespace Zuv::Ui::Documents {

class TFCadITBIContribuintes : public QDialog {
    Q_OBJECT
public:
    TFCadITBIContribuintes(const std::string& ATipo, QWidget* AParent = nullptr);
    ~TFCadITBIContribuintes() override;

    Zuv::Documents::TCadItbiContribuintesModelo& Modelo() { return *FModelo; }
    // The rows back in the grid (after the caller appended its own).
    void Mostrar();

    void Novo();
    void Editar();
    void Salvar();
    void Cancelar();
    void Deletar();

    QComboBox* ed_tipo_pessoa;
    QLabel *lb_cpf_cnpj, *lb_valor_corretagem;
    QLineEdit *ed_cpf_cnpj, *ed_nome;
    Platform::Widgets::TCurrencyEdit* ed_valor_corretagem;
    QTableWidget* viewContribuintes;
    QPushButton *btNovo, *btEditar, *btCancelar, *btSalvar, *btSair, *btDeletar;

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    // Enter walks the edits, a number entered without the person's kind sends the focus to it, and the keys
    // the buttons name (INS, F2, F4, DEL) press them.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void MostrarAtual();
    void MostrarEstado();
    void TipoPessoaAlterado();
    // The key a button names, when that button is enabled: true when it was pressed.
    bool TeclaDeBotao(int AKey, const QObject* AWatched);
    std::string Digitos() const;

    std::unique_ptr<Zuv::Documents::TCadItbiContribuintesModelo> FModelo;
};

} // namespace Zuv::Ui::Documents

// The IPTU parameters window ("Parâmetros do Imóvel / IPTU"): the exercise selector, nine tabs and the save,
// print, new-exercise and delete buttons. Its rules are TParametrosImovelIPTUPresenter's; the window shows what
// the presenter holds and forwards every event.
#pragma once
#include <map>
#include <QSyntaxHighlighter>
#include <QWidget>
#include "UFParametrosImovelIPTU.Presenter.h"

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

namespace Zuv::Ui::Iptu {

// The formula editor's colours: Pascal words bold, comments green, numbers and strings blue, hexadecimal
// numbers fuchsia.
class TPascalHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& AText) override;
};

class TFParametrosImovelIPTU : public QWidget {
    Q_OBJECT
public:
    explicit TFParametrosImovelIPTU(QWidget* AParent = nullptr);
    ~TFParametrosImovelIPTU() override;

    TParametrosImovelIPTUPresenter& Presenter() { return FPresenter; }
    // Shows what the presenter holds.
    void Mostrar();
    QTabWidget* Abas() const { return FAbas; }
    QLineEdit* Editor(const std::string& ANome) const;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void LerCampos();
    void BotoesFaixa(QBoxLayout* ALayout, QTableWidget* ATabela, TTipoFaixa ATipo, const char* ANovo);
    void MostrarLista(QTableWidget* ATabela, const std::vector<TLinha>& ALinhas,
                      const std::vector<std::pair<std::string, std::string>>& AColunas);

    TParametrosImovelIPTUPresenter FPresenter;
    bool FMostrado = false;
    bool FAtualizando = false;
    QComboBox* cb_data_exercicio;
    QTabWidget* FAbas;
    std::map<std::string, QLineEdit*> FEditores;
    QRadioButton *rbUnica, *rbFaixas, *rbFator;
    QStackedWidget* FPaginasAliquota;
    QComboBox* cb_fator_aliquota;
    QTableWidget *FFaixasV, *FFaixasF, *FParcelas, *FPrevio, *FGlebas, *FSubtipos, *FLocalizacao;
    QComboBox* cb_formula;
    QPlainTextEdit* FFormula;
    QListWidget* FVariaveis;
    QPlainTextEdit* FEspecificacao;
    QPushButton *btSalvar, *btImprimir, *btNovoExercicio, *btExcluirExercicio;
};

}

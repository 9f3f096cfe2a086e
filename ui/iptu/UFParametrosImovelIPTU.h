// The IPTU parameters window ("Parâmetros do Imóvel / IPTU"): the exercise selector, nine tabs and the save,
// print, new-exercise and delete buttons. Its rules are TParametrosImovelIPTUPresenter's; the window shows
// what the presenter holds and forwards every event.
#pragma once
#include <functional>
#include <map>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QWidget>
#include "UFParametrosImovelIPTU.Presenter.h"

class QBoxLayout;
class QComboBox;
class QKeyEvent;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QTabWidget;

namespace Zuv::Ui {
class TServerGridView;
}

namespace Zuv::Ui::Iptu {

// The formula editor's colours: Pascal words bold, comments green (a "{" or "(*" comment across lines),
// numbers, strings and characters blue, hexadecimal numbers fuchsia.
class TPascalHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& AText) override;
};

// The formula editor: a new line keeps the indentation of the one it breaks; Tab writes spaces, up to the
// start of the next word of the line above (else to the next tab stop), and Backspace in the indentation goes
// back to the indentation of a line above; End goes to the line's last character that is no blank, and again
// to its very end; the current line is highlighted; dragging the scroll bar shows the top line's number.
class TEditorFormula : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TEditorFormula(QWidget* AParent = nullptr);
    static constexpr int LarguraTabulacao = 2;

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void DestacarLinhaAtual();
    // The text of the nearest line above the current one that holds more than blanks ("" for none).
    QString LinhaAnteriorComTexto() const;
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
    // A field's control: its line editor (the value editors of the subtypes and location factors included) or
    // its choice list; the editor alone, null for a list; by name, the same (null for a name of no field).
    QWidget* Controle(TCampoParametro ACampo) const;
    QLineEdit* Editor(TCampoParametro ACampo) const;
    QLineEdit* Editor(const std::string& ANome) const;
    QStatusBar* BarraStatus() const { return FStatus; }
    TServerGridView* GradeSubtipos() const { return FSubtipos; }
    TServerGridView* GradeLocalizacao() const { return FLocalizacao; }
    // The eight lists, each registered with the grid manager as the window shows (the column menu, the
    // chooser, the styles and the print preview then work on them), by name ("gridSubtipos", ...).
    const std::vector<TServerGridView*>& Grades() const { return FGrades; }
    TServerGridView* Grade(const std::string& ANome) const;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    // A value list with its editor and its two buttons (subtypes, location factors): the rows shown, the key
    // of a row (to find it again after the reload), its value column and the presenter's save and delete.
    struct RValores {
        TCampoParametro Campo = TCampoParametro::ValorSubtipo; // its editor's
        TServerGridView* Grade = nullptr;
        QLineEdit* Editor = nullptr;
        QPushButton *Salvar = nullptr, *Excluir = nullptr;
        std::vector<TLinha> Linhas;
        std::function<std::vector<TLinha>()> Ler;
        std::function<std::string(const TLinha&)> Chave;
        std::function<void(const TLinha&, const std::string& AValor)> Gravar;
        std::function<bool(const TLinha&)> Apagar;
        bool EscVoltaGrade = false;
    };
    void CriarValores(RValores& AValores, QWidget* APagina, const char* AGrupo, TCampoParametro AEditor);
    // Reloads the list and goes back to the row of the key (the first row when it is gone).
    void MostrarValores(RValores& AValores, const std::string& AChave);
    void LinhaValores(RValores& AValores);
    void SalvarValor(RValores& AValores);
    void ExcluirValor(RValores& AValores);
    void LerCampos();
    QGroupBox* GrupoFaixas(QWidget* APagina, const char* ATitulo, TServerGridView* AGrade, TTipoFaixa ATipo,
                           const char* ANovo);
    void MostrarFaixasAliquota();
    // A list of the window: its grid under its column table, the grid manager's key of the window's.
    TServerGridView* NovaGrade(QWidget* APai, const char* ANome);
    // The rows shown, one value per column of the grid's table; the current row stays where it was while it
    // exists.
    void MostrarLista(TServerGridView* AGrade, const std::vector<TLinha>& ALinhas);

    TParametrosImovelIPTUPresenter FPresenter;
    bool FMostrado = false;
    bool FAtualizando = false;
    QComboBox* cb_data_exercicio;
    QComboBox* cb_exercicio_encerrado;
    QTabWidget* FAbas;
    // The line editors of the presenter's texts, as the constructor made them.
    std::map<TCampoParametro, QLineEdit*> FEditores;
    QRadioButton *rbUnica, *rbFaixas, *rbFator;
    QStackedWidget* FPaginasAliquota;
    QComboBox* cb_fator_aliquota;
    TServerGridView *FFaixasV, *FFaixasF, *FItensFator, *FParcelas, *FPrevio, *FGlebas, *FSubtipos,
        *FLocalizacao;
    std::vector<TServerGridView*> FGrades;
    // "Editar" of each rule table, for Enter on its list (by the list's table, which takes the keys).
    std::map<QObject*, std::function<void()>> FEditarFaixa;
    QComboBox* cb_formula;
    QPlainTextEdit* FFormula;
    QListWidget* FVariaveis;
    QPlainTextEdit* FEspecificacao;
    QPushButton *btSalvar, *btImprimir, *btNovoExercicio, *btExcluirExercicio;
    RValores FValSubtipos, FValLocalizacao;
    QStatusBar* FStatus;
};

} // namespace Zuv::Ui::Iptu

// The IPTU parameters window.
#include "UFParametrosImovelIPTU.h"
#include <initializer_list>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>
#include <QCursor>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Widgets.Controls.h"
#include "UFBuscaImovel.h"
#include "UFIPTUDialogos.h"
#include "Vantrel.UI.Base.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Texto.h"
#include "Zuv.Ui.Iptu.Colunas.h"
#include "Zuv.Ui.Iptu.Relatorios.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui::Iptu {

namespace {

using CP = TCampoParametro;

// The id of a list's current row (0 without one): the field its table names, "ID" or "ID_ITEM".
int IdAtual(const Zuv::Ui::TServerGridView& AGrade, const char* ACampo = "ID") {
    // Zero stands for "no row", and the callers rely on it: the edit and delete buttons skip the
    // presenter, and the land factor's scroll handler returns. The row is tested before FieldValue
    // is asked, so an empty list never reaches the read.
    if (AGrade.CurrentRow() < 0 || AGrade.RecordCount() == 0)
        return 0;
    const TValue v = AGrade.FieldValue(ACampo);
    return v.IsNull() ? 0 : v.AsInteger();
}

// The single rate shows its "%" also while it is being edited.
class TEditorAliquotaUnica : public Platform::Widgets::TCurrencyEdit {
public:
    using TCurrencyEdit::TCurrencyEdit;

protected:
    // Calls QLineEdit's handler directly and passes over TCurrencyEdit's own, so whatever the
    // currency editor does to its text on gaining the focus is left out for this one field.
    // Calling the direct base class here would bring that back.
    void focusInEvent(QFocusEvent* AEvent) override { QLineEdit::focusInEvent(AEvent); }
};

// What an editor of the window holds for the presenter: a date editor's text only when a digit was typed
// (its mask alone is blank); a number editor's text as it shows, its "%" or "R$" included, which the
// presenter reads past.
std::string TextoDoEditorParametro(const QLineEdit* AEdit) {
    // The cast tells the kinds of editor apart at run time. A date line with no digit gives an
    // empty string, so the presenter can take it as blank; once a digit is there the whole masked
    // text goes over, complete or not.
    if (const auto* data = qobject_cast<const Platform::Widgets::TMaskEdit*>(AEdit))
        return data->Digits().isEmpty() ? std::string() : data->text().toStdString();
    return AEdit->text().toStdString();
}

// A presenter's text into its editor: a number editor shows it in its format, unless it is being edited with
// that value already (its cursor stays); a text that is no number stays as typed, for the save to tell.
void MostrarNoEditorParametro(QLineEdit* AEdit, const std::string& ATexto) {
    // Both conditions must hold to take the number path: the editor is a currency editor and the
    // text reads as a number. Otherwise control falls through to the plain comparison at the end,
    // which is how unreadable text stays visible in a currency editor.
    if (auto* numero = qobject_cast<Platform::Widgets::TCurrencyEdit*>(AEdit))
        if (const auto valor = LerNumero(ATexto)) {
            // The comparison is by value, not by text, because the same number can be written in
            // several ways while it is typed. Without the focus the value is set each time, which
            // also brings the display format back.
            if (!numero->hasFocus() || LerNumero(TextoDoEditorParametro(AEdit)) != valor)
                numero->SetValue(*valor);
            return;
        }
    // Equal text is left alone because setText moves the cursor to the end and drops the line's
    // undo history.
    if (TextoDoEditorParametro(AEdit) != ATexto)
        AEdit->setText(Q(ATexto));
}

// The display formats of the number editors that show one.
const char* FormatoDoCampo(TCampoParametro ACampo) {
    // A null result is a choice too: the constructor then builds a plain QLineEdit. The land
    // value, the service rates and the factor items go that way, so they show their text exactly
    // as the presenter holds it.
    switch (ACampo) {
    case TCampoParametro::DescontoCotaUnica:
        return ",0.00 %";
    case TCampoParametro::ValorMinimoIptu:
        return "R$ ,0.00";
    case TCampoParametro::AliquotaUnica:
        return "0.00 %";
    default:
        return nullptr;
    }
}

} // namespace

// One pass from left to right, so that a comment mark inside a string or a word inside a comment keeps the
// colour of what holds it. A "{" or "(*" comment left open goes on into the next lines: the block state says
// which one (1 or 2) until its end mark comes.
void TPascalHighlighter::highlightBlock(const QString& AText) {
    // Static, so the expression is built once and not for each line. The anchors work because it
    // is matched against a word already cut out by the scan below: "endereco" is tested whole and
    // does not count as "end".
    static const QRegularExpression palavras(
        QStringLiteral("^(begin|end|if|then|else|var|and|or|not|div|mod|while|do|for|to|downto|case|of|"
                       "function|procedure|repeat|until|true|false)$"),
        QRegularExpression::CaseInsensitiveOption);
    QTextCharFormat negrito;
    negrito.setFontWeight(QFont::Bold);
    QTextCharFormat azul;
    azul.setForeground(Qt::blue);
    QTextCharFormat fucsia;
    fucsia.setForeground(Qt::magenta);
    QTextCharFormat verde;
    verde.setForeground(Qt::darkGreen);
    const int n = static_cast<int>(AText.size());
    // The helpers test the index against the line's length themselves, so the scan may ask about
    // the character after the last one without a check of its own.
    auto letra = [&](int i) { return i < n && (AText[i].isLetter() || AText[i] == u'_'); };
    auto digito = [&](int i) { return i < n && AText[i].isDigit(); };
    auto hexa = [&](int i) {
        return i < n && (AText[i].isDigit() || QStringLiteral("abcdefABCDEF").contains(AText[i]));
    };
    // A comment from AInicio whose end mark is AFim: coloured to that mark, or to the end of the line and on.
    auto comentario = [&](int AInicio, int ADesde, const QString& AFim, int AEstado) {
        // The search starts at ADesde, past the opening mark, so that the opening cannot double as
        // the end. In "(*)" the "*" at index 1 and the ")" at index 2 would read as "*)"; starting
        // at index 2 leaves the comment open, as it should be.
        const int fim = static_cast<int>(AText.indexOf(AFim, ADesde));
        if (fim < 0) {
            setFormat(AInicio, n - AInicio, verde);
            // Storing the state is what carries the comment on: when a block's state changes,
            // QSyntaxHighlighter goes on to highlight the block after it, so opening or closing a
            // comment recolours the lines below.
            setCurrentBlockState(AEstado);
            return n;
        }
        const int depois = fim + static_cast<int>(AFim.size());
        setFormat(AInicio, depois - AInicio, verde);
        return depois;
    };
    // A block keeps its state between passes, so it has to be reset before the scan. Otherwise a
    // line whose open comment was just closed would still tell the next line that it is inside
    // one.
    setCurrentBlockState(0);
    int i = 0;
    // The first line of the document has the previous state -1 and is scanned from column 0. When
    // the comment carried in does not end on this line, the helper returns n and the loop below
    // does not run.
    if (previousBlockState() == 1)
        i = comentario(0, 0, QStringLiteral("}"), 1);
    else if (previousBlockState() == 2)
        i = comentario(0, 0, QStringLiteral("*)"), 2);
    while (i < n) {
        const QChar c = AText[i];
        const QChar proximo = i + 1 < n ? AText[i + 1] : QChar();
        if (c == u'{') {
            i = comentario(i, i + 1, QStringLiteral("}"), 1);
        } else if (c == u'(' && proximo == u'*') {
            i = comentario(i, i + 2, QStringLiteral("*)"), 2);
        } else if (c == u'/' && proximo == u'/') {
            setFormat(i, n - i, verde);
            i = n;
        } else if (c == u'\'') {
            // A string left open is coloured to the end of its line and stops there, with no state
            // for the next one. A doubled quote needs no case of its own: 'a''b' is read as two
            // strings side by side, both blue.
            int fim = static_cast<int>(AText.indexOf(u'\'', i + 1));
            fim = fim < 0 ? n : fim + 1;
            setFormat(i, fim - i, azul);
            i = fim;
        } else if ((c == u'$' && hexa(i + 1)) || (c == u'#' && digito(i + 1))) {
            // A "$" takes hexadecimal digits and a "#" decimal ones, so "$1F" turns magenta and
            // "#13" blue. The branch was entered only with a fitting digit after the mark; a lone
            // "$" or "#" is stepped over at the end of the chain.
            int fim = i + 1;
            while (c == u'$' ? hexa(fim) : digito(fim))
                ++fim;
            setFormat(i, fim - i, c == u'$' ? fucsia : azul);
            i = fim;
        } else if (c.isDigit()) {
            int fim = i;
            while (digito(fim))
                ++fim;
            // The point belongs to the number only when a digit follows it. "3.14" is coloured
            // whole, while in "1..5" the scan stops after the 1, steps over both points and starts
            // a new number at the 5.
            if (fim < n && AText[fim] == u'.' && digito(fim + 1))
                for (++fim; digito(fim);)
                    ++fim;
            setFormat(i, fim - i, azul);
            i = fim;
        } else if (letra(i)) {
            int fim = i;
            // Digits count inside a word though they cannot start one, so "end1" is one word and
            // not a bold "end" followed by a number.
            while (letra(fim) || digito(fim))
                ++fim;
            if (palavras.match(AText.mid(i, fim - i)).hasMatch())
                setFormat(i, fim - i, negrito);
            i = fim;
        } else {
            // Blanks, operators and other marks end up here. Each branch of the chain has to move
            // i forward, or the loop would never end on that character.
            ++i;
        }
    }
}

TEditorFormula::TEditorFormula(QWidget* AParent) : QPlainTextEdit(AParent) {
    setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * LarguraTabulacao);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TEditorFormula::DestacarLinhaAtual);
    // sliderMoved comes only while the user drags the slider, so the wheel and the keys bring up
    // no tip. Block numbers start at 0, hence the 1 added for the line shown.
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int) {
        const QTextBlock topo = firstVisibleBlock();
        QToolTip::showText(QCursor::pos(), QStringLiteral("Linha: %1").arg(topo.blockNumber() + 1), this);
    });
    // The signal tells of later moves only, so the line the cursor starts on has to be marked by
    // hand.
    DestacarLinhaAtual();
}

void TEditorFormula::DestacarLinhaAtual() {
    QTextEdit::ExtraSelection linha;
    linha.format.setBackground(QColor(255, 255, 210));
    linha.format.setProperty(QTextFormat::FullWidthSelection, true);
    linha.cursor = textCursor();
    // textCursor() returns a copy, so clearing its selection leaves the user's own as it is. With
    // the selection kept, the background would cover the selected text instead of the one line the
    // cursor stands on.
    linha.cursor.clearSelection();
    setExtraSelections({linha});
}

QString TEditorFormula::LinhaAnteriorComTexto() const {
    // Starts at the line before the cursor's and passes over blank ones. With no line of text
    // above, the result is empty, which sends the Tab key to its fixed stops.
    for (QTextBlock b = textCursor().block().previous(); b.isValid(); b = b.previous())
        if (!b.text().trimmed().isEmpty())
            return b.text();
    return {};
}

namespace {

// The blanks a line starts with, as columns (a tab that came in a pasted text counts to its stop).
int IndentacaoFormula(const QString& ALinha) {
    int coluna = 0;
    for (QChar c : ALinha) {
        // A tab fills up to the next multiple of the width rather than adding a fixed amount. With
        // a width of 4, one blank and a tab give 1 + (4 - 1 % 4) = 4 columns, the same as a tab
        // alone.
        if (c == u' ')
            ++coluna;
        else if (c == u'\t')
            coluna += TEditorFormula::LarguraTabulacao - coluna % TEditorFormula::LarguraTabulacao;
        else
            break;
    }
    return coluna;
}

} // namespace

void TEditorFormula::keyPressEvent(QKeyEvent* AEvent) {
    // The keypad's Enter arrives with its own modifier; with that bit removed, the comparisons
    // below treat both Enter keys alike.
    const auto mods = AEvent->modifiers() & ~Qt::KeypadModifier;
    QTextCursor cursor = textCursor();
    const QString linha = cursor.block().text();
    const int coluna = cursor.positionInBlock();
    if ((AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) &&
        (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        // The new line starts under the first character of the one it breaks.
        int blancos = 0;
        // Only blanks to the left of the cursor are counted. With the cursor at column 2 of a line
        // indented by 4, two blanks are inserted and the two right of the cursor move down with
        // the text, so the text keeps its indentation of 4.
        while (blancos < coluna && blancos < linha.size() && linha[blancos] == u' ')
            ++blancos;
        cursor.insertText(QStringLiteral("\n") + QString(blancos, QLatin1Char(' ')));
        setTextCursor(cursor);
        return;
    }
    if (AEvent->key() == Qt::Key_Tab && mods == Qt::NoModifier && !cursor.hasSelection()) {
        // Up to the start of the next word of the line above, else to the next stop: always in spaces.
        const QString acima = LinhaAnteriorComTexto();
        // The first loop leaves the word above the cursor, the second passes the blanks after it.
        // Under "x := 10;" at column 0 they stop at 1 and then at 2, so two blanks are inserted
        // and the cursor stands under the ":=".
        int alvo = coluna;
        while (alvo < acima.size() && acima[alvo] != u' ')
            ++alvo;
        while (alvo < acima.size() && acima[alvo] == u' ')
            ++alvo;
        // Used when the line above has no further word, or there is no such line. With a width of
        // 4, column 5 gives (5 / 4 + 1) * 4 = 8, so three blanks go in; a cursor already on a stop
        // moves a full width on.
        if (alvo >= acima.size() || alvo <= coluna)
            alvo = (coluna / LarguraTabulacao + 1) * LarguraTabulacao;
        cursor.insertText(QString(alvo - coluna, QLatin1Char(' ')));
        setTextCursor(cursor);
        return;
    }
    // The special step applies only when everything left of the cursor is blank and holds no tab.
    // Then a column is the same as a character position, which the cursor move below depends on;
    // with a tab there, the key does its usual work.
    if (AEvent->key() == Qt::Key_Backspace && mods == Qt::NoModifier && !cursor.hasSelection() &&
        coluna > 0 && linha.left(coluna).trimmed().isEmpty() && !linha.left(coluna).contains(u'\t')) {
        // In the indentation: back to the indentation of the nearest line above that starts further left.
        int alvo = 0;
        // Lines at the same or a deeper indentation are passed over. From column 8, under lines
        // starting at 8, 4 and 0 counted upwards, the step goes to 4. With no line further left
        // the target stays 0 and the indentation left of the cursor goes.
        for (QTextBlock b = cursor.block().previous(); b.isValid(); b = b.previous())
            if (!b.text().trimmed().isEmpty() && IndentacaoFormula(b.text()) < coluna) {
                alvo = IndentacaoFormula(b.text());
                break;
            }
        // The surplus blanks are selected from the cursor back to the target and removed in one
        // go, so a single undo brings them back.
        cursor.setPosition(cursor.block().position() + alvo, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        setTextCursor(cursor);
        return;
    }
    if (AEvent->key() == Qt::Key_End && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        // First to the last character that is no blank, then to the very end.
        int fim = static_cast<int>(linha.size());
        // For "abc" with two blanks after it, fim is 3 and the line's end is 5: End goes from
        // column 1 to 3, from 3 to 5, and from 5 back to 3. With Shift the anchor stays and the
        // same steps extend the selection.
        while (fim > 0 && linha[fim - 1].isSpace())
            --fim;
        const int destino = coluna == fim ? static_cast<int>(linha.size()) : fim;
        cursor.setPosition(cursor.block().position() + destino,
                           mods == Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
        return;
    }
    QPlainTextEdit::keyPressEvent(AEvent);
}

TFParametrosImovelIPTU::TFParametrosImovelIPTU(QWidget* AParent) : QWidget(AParent) {
    setObjectName(QStringLiteral("FParametrosImovelIPTU"));
    setWindowTitle(QStringLiteral("Parâmetros do Imóvel / IPTU"));
    auto* topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Exercício:"), this));
    cb_data_exercicio = new QComboBox(this);
    cb_data_exercicio->setObjectName(QString::fromLatin1(NomeDoCampo(CP::DataExercicio)));
    // The window shows before its exercises are read: the selector follows what it holds, never narrower than
    // a whole "dd.mm.yyyy".
    cb_data_exercicio->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cb_data_exercicio->setMinimumContentsLength(10);
    topo->addWidget(cb_data_exercicio);
    // Each call adds its button to the end of the top row, so the order of the four calls below is
    // the order on screen.
    auto botao = [this, topo](const char* nome, const char* texto) {
        auto* b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nome));
        topo->addWidget(b);
        return b;
    };
    btSalvar = botao("btSalvar", "Salvar [F4]");
    btImprimir = botao("btImprimir", "Imprimir Parâmetros");
    btNovoExercicio = botao("btNovoExercicio", "Abrir Novo Exercício");
    btExcluirExercicio = botao("btExcluirExercicio", "Excluir Exercício");
    topo->addStretch();

    FAbas = new QTabWidget(this);
    FAbas->setObjectName(QStringLiteral("pcParametros"));
    // The pages are found again by their caption. The captions written below must match
    // AbasParametros() letter for letter, since operator[] answers an unknown one with a null page
    // and no error.
    std::map<std::string, QWidget*> paginas;
    for (const auto& aba : AbasParametros()) {
        auto* pagina = new QWidget(FAbas);
        FAbas->addTab(pagina, Q(aba));
        paginas[aba] = pagina;
    }
    // A due date takes the date mask; the discount, the minimum value and the single rate show their "%" or
    // "R$".
    auto editor = [this](CP campo, QWidget* pai) {
        // Registering the editor in FEditores is what ties a field to the window: the loops for
        // hints, typing, display and reading before a save all run over that map. An editor made
        // without this helper has to be wired by hand, as CriarValores does.
        QLineEdit* e = nullptr;
        if (DescricaoDoCampo(campo).Controle == TControleParametro::Data) {
            e = new Platform::Widgets::TMaskEdit(Platform::Widgets::TMaskKind::mkData, pai);
        } else if (const char* formato = FormatoDoCampo(campo)) {
            auto* numero = campo == CP::AliquotaUnica ? new TEditorAliquotaUnica(pai)
                                                      : new Platform::Widgets::TCurrencyEdit(pai);
            numero->SetDisplayFormat(formato);
            e = numero;
        } else {
            e = new QLineEdit(pai);
        }
        e->setObjectName(QString::fromLatin1(NomeDoCampo(campo)));
        FEditores[campo] = e;
        return e;
    };
    // General values.
    {
        auto* pagina = paginas["Informações Gerais"];
        auto* grade = new QGridLayout(pagina);
        auto* gerais = new QGroupBox(QStringLiteral("GERAIS:"), pagina);
        auto* form = new QFormLayout(gerais);
        // Closed or open: one of the two entries, the letter stored.
        cb_exercicio_encerrado = new QComboBox(gerais);
        cb_exercicio_encerrado->setObjectName(QString::fromLatin1(NomeDoCampo(CP::ExercicioEncerrado)));
        cb_exercicio_encerrado->addItem(QStringLiteral("S - Sim"), QStringLiteral("S"));
        cb_exercicio_encerrado->addItem(QStringLiteral("N - Não"), QStringLiteral("N"));
        // Index -1 is the state without a choice, which the presenter sees as an empty text.
        // addItem has already made the first entry current, so without this line the list would
        // start on "S - Sim".
        cb_exercicio_encerrado->setCurrentIndex(-1);
        form->addRow(QStringLiteral("Exercício Encerrado.....:"), cb_exercicio_encerrado);
        const std::pair<CP, const char*> campos[] = {{CP::DescontoCotaUnica, "Desconto na Cota Única..:"},
                                                     {CP::ValorM2Terreno, "Valor do M² do Terreno..:"},
                                                     {CP::ValorMinimoIptu, "Valor Mínimo do IPTU....:"},
                                                     {CP::VencimentoCotaUnica, "Vencimento da Cota Única:"}};
        for (const auto& [campo, rotulo] : campos)
            form->addRow(QString::fromUtf8(rotulo), editor(campo, gerais));
        grade->addWidget(gerais, 0, 0);
        // The rates of the three public services in a panel of their own.
        auto* servicos = new QGroupBox(QStringLiteral("SERVIÇOS PÚBLICOS:"), pagina);
        servicos->setObjectName(QStringLiteral("gbServicosPublicos"));
        auto* formServicos = new QFormLayout(servicos);
        const std::pair<CP, const char*> aliquotas[] = {{CP::AliquotaTcc, "Alíquota TCC...........:"},
                                                        {CP::AliquotaTip, "Alíquota TIP...........:"},
                                                        {CP::AliquotaTlp, "Alíquota TLP...........:"}};
        for (const auto& [campo, rotulo] : aliquotas)
            formServicos->addRow(QString::fromUtf8(rotulo), editor(campo, servicos));
        grade->addWidget(servicos, 1, 0);
    }
    // Factor item editors, by panel.
    // Panels in rows of three beside the general values, in rows of four on the building tab.
    std::map<std::string, int> paineisNaAba;
    for (const auto& painel : PaineisFatores()) {
        QWidget* pagina = paginas[painel.Aba];
        // The general tab already has its grid from the block above, while another page gets one
        // when its first panel comes up. Making a second layout on a page that has one would fail,
        // as a widget holds only one.
        QGridLayout* layout = qobject_cast<QGridLayout*>(pagina->layout());
        if (!layout)
            layout = new QGridLayout(pagina);
        const bool gerais = painel.Aba == "Informações Gerais";
        const int k = paineisNaAba[painel.Aba]++;
        const int colunas = gerais ? 2 : 4;
        auto* grupo = new QGroupBox(Q(painel.Titulo), pagina);
        auto* form = new QFormLayout(grupo);
        // Item numbers start at 1 and the vector at 0, hence the n - 1 for the label beside the n
        // for the field.
        for (int n = 1; n <= static_cast<int>(painel.Itens.size()); ++n)
            form->addRow(Q(painel.Itens[static_cast<std::size_t>(n - 1)]),
                         editor(CampoItemFator(painel.Fator, n), grupo));
        // On the general tab column 0 belongs to the two boxes above, so its panels 0, 1 and 2 go
        // to (0,1), (0,2) and (1,1). With four columns, panel 5 of another tab goes to (1,1).
        layout->addWidget(grupo, k / colunas, k % colunas + (gerais ? 1 : 0));
    }
    // Lists.
    FSubtipos = NovaGrade(paginas["Subtipos"], "gridSubtipos");
    // The list, its presenter calls and its key are set before CriarValores, which puts the grid
    // into the page and ties handlers to it. The shared code for value lists then works through
    // these functions and needs no knowledge of which list it serves.
    FValSubtipos.Grade = FSubtipos;
    FValSubtipos.Ler = [this] { return FPresenter.Subtipos(); };
    // A factor or a combination alone need not name one row, so the key joins both. It is used to
    // find the row again after a reload, when row numbers may have changed.
    FValSubtipos.Chave = [](const TLinha& ALinha) {
        return ALinha.Texto("FATOR") + ";" + ALinha.Texto("COD_COMBINACAO");
    };
    FValSubtipos.Gravar = [this](const TLinha& ALinha, const std::string& AValor) {
        FPresenter.SalvarSubtipo(ALinha.Texto("FATOR"), ALinha.Inteiro("COD_COMBINACAO"), AValor);
    };
    FValSubtipos.Apagar = [this](const TLinha& ALinha) {
        return FPresenter.ExcluirSubtipo(ALinha.Texto("FATOR"), ALinha.Inteiro("COD_COMBINACAO"));
    };
    CriarValores(FValSubtipos, paginas["Subtipos"], "Subtipos", CP::ValorSubtipo);
    FLocalizacao = NovaGrade(paginas["Fator de Localização"], "gridFatorLocalizacao");
    FValLocalizacao.Grade = FLocalizacao;
    FValLocalizacao.Ler = [this] { return FPresenter.FatoresLocalizacao(); };
    FValLocalizacao.Chave = [](const TLinha& ALinha) { return ALinha.Texto("ID_FATOR_LOCALIZACAO"); };
    FValLocalizacao.Gravar = [this](const TLinha& ALinha, const std::string& AValor) {
        FPresenter.SalvarFatorLocalizacao(ALinha.Inteiro("ID_FATOR_LOCALIZACAO"), AValor);
    };
    FValLocalizacao.Apagar = [this](const TLinha& ALinha) {
        return FPresenter.ExcluirFatorLocalizacao(ALinha.Inteiro("ID_FATOR_LOCALIZACAO"));
    };
    // Escape in this editor returns to the list. Without the flag, as for the subtypes, the event
    // filter lets Escape pass, and the window closes on it once it gets there.
    FValLocalizacao.EscVoltaGrade = true;
    CriarValores(FValLocalizacao, paginas["Fator de Localização"], "Valores", CP::ValorFatorLocalizacao);
    FGlebas = NovaGrade(paginas["Fator Gleba"], "gridFatorGleba");
    (new QVBoxLayout(paginas["Fator Gleba"]))
        ->addWidget(GrupoFaixas(paginas["Fator Gleba"], "Fator de gleba por faixas de área do terreno",
                                FGlebas, TTipoFaixa::Gleba, "Novo Fator"));
    FPrevio = NovaGrade(paginas["Relatório Prévio"], "gridPrevio");
    (new QVBoxLayout(paginas["Relatório Prévio"]))
        ->addWidget(GrupoFaixas(paginas["Relatório Prévio"],
                                "Regra de faixas de IPTU para exibição no relatório prévio do exercício",
                                FPrevio, TTipoFaixa::Previo, "Nova Regra"));
    {
        auto* pagina = paginas["Parcelamento"];
        auto* layout = new QVBoxLayout(pagina);
        auto* datas = new QFormLayout;
        datas->addRow(QStringLiteral("Vencimento da 1a Parcela:"), editor(CP::Vencimento1aParcela, pagina));
        datas->addRow(QStringLiteral("Vencimento da 2a Parcela:"), editor(CP::Vencimento2aParcela, pagina));
        datas->addRow(QStringLiteral("Vencimento da 3a Parcela:"), editor(CP::Vencimento3aParcela, pagina));
        layout->addLayout(datas);
        FParcelas = NovaGrade(pagina, "gridParcelas");
        layout->addWidget(GrupoFaixas(pagina, "Regras para Parcelamento do Valor do IPTU", FParcelas,
                                      TTipoFaixa::Parcela, "Nova Regra"),
                          1);
    }
    {
        auto* pagina = paginas["Alíquotas IPTU"];
        auto* layout = new QVBoxLayout(pagina);
        auto* grupo = new QGroupBox(QStringLiteral("Configurações da Alíquota"), pagina);
        auto* radios = new QHBoxLayout(grupo);
        rbUnica = new QRadioButton(QStringLiteral("Alíquota única"), grupo);
        rbFaixas = new QRadioButton(QStringLiteral("Por faixas de VVI (valor venal do imóvel)"), grupo);
        rbFator = new QRadioButton(QStringLiteral("Por faixas de VVI e informações do terreno"), grupo);
        for (auto* r : {rbUnica, rbFaixas, rbFator})
            radios->addWidget(r);
        layout->addWidget(grupo);
        FPaginasAliquota = new QStackedWidget(pagina);
        auto* u = new QWidget(FPaginasAliquota);
        u->setObjectName(QStringLiteral("U"));
        auto* unica = new QGroupBox(QStringLiteral("Alíquota única"), u);
        unica->setObjectName(QStringLiteral("gbAliquotaUnica"));
        (new QFormLayout(unica))
            ->addRow(QStringLiteral("Valor da Alíquota do IPTU:"), editor(CP::AliquotaUnica, unica));
        auto* ul = new QVBoxLayout(u);
        ul->addWidget(unica);
        ul->addStretch();
        auto* v = new QWidget(FPaginasAliquota);
        v->setObjectName(QStringLiteral("V"));
        FFaixasV = NovaGrade(v, "gridAliquotasVVI");
        (new QVBoxLayout(v))
            ->addWidget(GrupoFaixas(v, "Alíquota por faixas de VVI", FFaixasV, TTipoFaixa::Aliquota,
                                    "Nova Alíquota"));
        // Page "F": the bands of the item chosen in the land factor's list.
        auto* f = new QWidget(FPaginasAliquota);
        f->setObjectName(QStringLiteral("F"));
        auto* fl = new QHBoxLayout(f);
        auto* terreno = new QGroupBox(QStringLiteral("Fator Terreno"), f);
        terreno->setObjectName(QStringLiteral("gbFatorTerreno"));
        auto* tl = new QVBoxLayout(terreno);
        cb_fator_aliquota = new QComboBox(terreno);
        cb_fator_aliquota->setObjectName(QString::fromLatin1(NomeDoCampo(CP::FatorAliquota)));
        tl->addWidget(cb_fator_aliquota);
        FItensFator = NovaGrade(terreno, "gridItensFator");
        tl->addWidget(FItensFator, 1);
        fl->addWidget(terreno, 1);
        FFaixasF = NovaGrade(f, "gridAliquotasFator");
        fl->addWidget(GrupoFaixas(f, "Alíquota por faixas de VVI e informações do terreno", FFaixasF,
                                  TTipoFaixa::Aliquota, "Nova Alíquota"),
                      2);
        // The order decides the page numbers: Mostrar sets 0 for "U", 1 for "V" and 2 for "F".
        // Adding a page between them would mean changing that line as well.
        for (auto* p : {u, v, f})
            FPaginasAliquota->addWidget(p);
        layout->addWidget(FPaginasAliquota, 1);
    }
    {
        auto* pagina = paginas["Fórmulas"];
        auto* layout = new QHBoxLayout(pagina);
        auto* esquerda = new QVBoxLayout;
        esquerda->addWidget(new QLabel(QStringLiteral("Escolha a Fórmula:"), pagina));
        cb_formula = new QComboBox(pagina);
        cb_formula->setObjectName(QStringLiteral("cb_formula"));
        // The list is filled before its signal is connected further down; the first addItem
        // already changes the current index and would otherwise select a formula in the presenter
        // while the window is being built.
        for (const auto& f : TParametrosImovelIPTUPresenter::ListaFormulas())
            cb_formula->addItem(Q(f));
        esquerda->addWidget(cb_formula);
        FFormula = new TEditorFormula(pagina);
        FFormula->setObjectName(QStringLiteral("ed_formula"));
        // The editor's Tab, Enter and Backspace rules count characters as columns, so words line
        // up under each other only in a font whose characters share one width.
        FFormula->setFont(QFont(QStringLiteral("DejaVu Sans Mono")));
        // The highlighter belongs to the document, which also deletes it, so no pointer is kept.
        new TPascalHighlighter(FFormula->document());
        esquerda->addWidget(FFormula, 1);
        auto* botoes = new QHBoxLayout;
        auto* validar = new QPushButton(QStringLiteral("Validar/Testar Fórmula"), pagina);
        auto* restaurar = new QPushButton(QStringLiteral("Restaurar Padrão"), pagina);
        botoes->addWidget(validar);
        botoes->addWidget(restaurar);
        esquerda->addLayout(botoes);
        layout->addLayout(esquerda, 2);
        auto* direita = new QVBoxLayout;
        direita->addWidget(new QLabel(QStringLiteral("Variáveis:"), pagina));
        FVariaveis = new QListWidget(pagina);
        direita->addWidget(FVariaveis, 1);
        direita->addWidget(new QLabel(QStringLiteral("Especificação:"), pagina));
        FEspecificacao = new QPlainTextEdit(pagina);
        FEspecificacao->setReadOnly(true);
        direita->addWidget(FEspecificacao);
        layout->addLayout(direita, 1);
        connect(validar, &QPushButton::clicked, this,
                [this] { RunGuarded([this] { FPresenter.ValidarFormula(); }); });
        connect(restaurar, &QPushButton::clicked, this, [this] {
            RunGuarded([this] {
                FPresenter.RestaurarPadrao();
                Mostrar();
            });
        });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(FAbas, 1);
    FStatus = new QStatusBar(this);
    FStatus->setObjectName(QStringLiteral("StatusBar"));
    FStatus->setSizeGripEnabled(false);
    layout->addWidget(FStatus);
    // Every editor shows its hint in the status bar while it has the focus.
    for (auto& [campo, edit] : FEditores) {
        // The loop has to come after the last editor has been built, as it covers only what
        // FEditores holds by now. The filter is how the window learns of the focus, since a
        // child's focus events do not reach its parent.
        edit->installEventFilter(this);
        edit->setToolTip(Q(TParametrosImovelIPTUPresenter::Dica(campo)));
    }
    cb_exercicio_encerrado->installEventFilter(this);
    cb_exercicio_encerrado->setToolTip(Q(TParametrosImovelIPTUPresenter::Dica(CP::ExercicioEncerrado)));
    connect(cb_exercicio_encerrado, &QComboBox::currentIndexChanged, this, [this](int AIndice) {
        // Mostrar sets this list too, and its change must not be taken for the user's. What goes
        // to the presenter is the letter stored with the entry, not the text shown.
        if (!FAtualizando)
            FPresenter.Campos[CP::ExercicioEncerrado] =
                AIndice < 0 ? std::string()
                            : cb_exercicio_encerrado->itemData(AIndice).toString().toStdString();
    });

    FPresenter.Focar = [this](const std::string& AAba, TCampoParametro ACampo) {
        // The tab comes forward before the focus is set, so that the control is on a visible page
        // by then. A name that fits no tab, such as the empty one, leaves the current tab in
        // place.
        for (int i = 0; i < FAbas->count(); ++i)
            if (FAbas->tabText(i).toStdString() == AAba)
                FAbas->setCurrentIndex(i);
        // The field a refusal names may be a list (the exercise, the rate's factor) as well as a line.
        if (auto* w = Controle(ACampo))
            w->setFocus();
    };
    // close() goes through closeEvent, so a close asked for by the presenter also passes
    // PodeFechar.
    FPresenter.Fechar = [this] { close(); };
    FPresenter.DialogoFaixa = &DialogoFaixa;
    FPresenter.DialogoNovoExercicio = &DialogoNovoExercicio;
    // The formula test's property: the search grid, modal, on a new empty property; the chosen row's id.
    FPresenter.EscolherImovel = [this]() -> std::optional<int> {
        using E = Zuv::Ui::TStateOfVisualComponents;
        TFBuscaImovel busca(this);
        busca.SetObjeto(Platform::Orm::TObjectRef::Of(std::make_shared<Zuv::Model::TImovel>()));
        busca.SetDAO(Zuv::Ui::ButtonEditManager().NovoDAO());
        busca.SetModo(Zuv::Ui::TModo{E::modoSomenteBusca, E::pnlGrid});
        busca.SetTitulo("Escolha o Imóvel");
        busca.exec();
        // The search was handed a new property to fill, so an object is there even when the user
        // leaves without a choice. Escolheu is asked first for that reason; without it the id of
        // the empty property could pass for a chosen one.
        const auto imovel = busca.Presenter().Escolheu ? busca.ObjetoAs<Zuv::Model::TImovel>() : nullptr;
        if (!imovel)
            return std::nullopt;
        return imovel->Id();
    };
    FPresenter.ImprimirParametros = [](TDateTime AExercicio) {
        // The launcher may not be set, and then printing does nothing.
        if (const auto& lancar = LancadoresIPTU().Parametros)
            lancar(AExercicio);
    };
    connect(cb_data_exercicio, &QComboBox::currentTextChanged, this, [this](const QString& ATexto) {
        // Mostrar clears and refills this very list, which sends the same signal. Without the
        // guard each refill would select exercises again and call Mostrar from within itself.
        if (FAtualizando)
            return;
        RunGuarded([&] {
            FPresenter.Selecionar(ATexto.toStdString());
            Mostrar();
        });
    });
    for (auto& [id, edit] : FEditores) {
        // The loop's names change with each turn, so the handlers capture copies of the field and
        // of the pointer. textEdited comes only from the user's typing and not from setText, which
        // is why this handler needs no guard against Mostrar.
        const CP campo = id;
        QLineEdit* e = edit;
        connect(edit, &QLineEdit::textEdited, this,
                [this, campo, e](const QString&) { FPresenter.Campos[campo] = TextoDoEditorParametro(e); });
        // editingFinished comes on Enter as well as on losing the focus, so the weekend check runs
        // in both cases.
        if (DescricaoDoCampo(campo).Controle == TControleParametro::Data)
            connect(edit, &QLineEdit::editingFinished, this, [this, campo] { FPresenter.SairDaData(campo); });
    }
    auto tipo = [this](const char* ATipo) {
        return [this, ATipo](bool AMarcado) {
            // A change of choice sends two signals, one from the button going off and one from the
            // button coming on. Only the second is acted on, so the presenter is told once.
            if (!AMarcado || FAtualizando)
                return;
            RunGuarded([&] {
                FPresenter.EscolherTipoAliquota(ATipo);
                Mostrar();
            });
        };
    };
    connect(rbUnica, &QRadioButton::toggled, this, tipo("U"));
    connect(rbFaixas, &QRadioButton::toggled, this, tipo("V"));
    connect(rbFator, &QRadioButton::toggled, this, tipo("F"));
    connect(cb_fator_aliquota, &QComboBox::currentIndexChanged, this, [this](int) {
        if (FAtualizando)
            return;
        RunGuarded([&] {
            FPresenter.EscolherFator(cb_fator_aliquota->currentData().toString().toStdString());
            Mostrar();
        });
    });
    // Moving to another item of the land factor shows that item's bands.
    FItensFator->SetAfterScroll([this] {
        // Three cases are passed over: the window filling the list, no current row, and the item
        // already shown. Only the bands are shown again afterwards; a full Mostrar would refill
        // the list the user is moving through.
        const int item = IdAtual(*FItensFator, "ID_ITEM");
        if (FAtualizando || item == 0 || item == FPresenter.ItemAtual())
            return;
        RunGuarded([&] {
            FPresenter.EscolherItem(item);
            MostrarFaixasAliquota();
        });
    });
    connect(cb_formula, &QComboBox::currentIndexChanged, this, [this](int AIndice) {
        if (FAtualizando)
            return;
        RunGuarded([&] {
            FPresenter.SelecionarFormula(AIndice);
            Mostrar();
        });
    });
    connect(FFormula, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText sends textChanged too, so without the guard showing a formula would count
        // as the user editing it.
        if (!FAtualizando)
            FPresenter.EditarFormula(FFormula->toPlainText().toStdString());
    });
    connect(FVariaveis, &QListWidget::currentTextChanged, this, [this](const QString& ANome) {
        // No guard is needed, since looking up a specification changes nothing in the presenter.
        // Mostrar empties this box after refilling the variables, so a text set along the way does
        // not remain.
        FEspecificacao->setPlainText(Q(FPresenter.Especificacao(ANome.toStdString())));
    });
    connect(btSalvar, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            // The editors are read once more before the save, because the typing handler misses
            // changes made in code. The presenter then checks what the screen shows.
            LerCampos();
            FPresenter.Salvar();
        });
    });
    connect(btImprimir, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { FPresenter.Imprimir(); }); });
    connect(btNovoExercicio, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            // Mostrar stands inside the guarded call here, so an exception from the presenter
            // skips it and the window keeps what it showed. The rule tables below do it the other
            // way and refresh even after a failure.
            FPresenter.NovoExercicio();
            Mostrar();
        });
    });
    connect(btExcluirExercicio, &QPushButton::clicked, this, [this] {
        RunGuarded([this] {
            FPresenter.ExcluirExercicio();
            Mostrar();
        });
    });
    resize(1180, 700);
}

// The fields report the end of editing when the window closes, after this form's members are gone.
TFParametrosImovelIPTU::~TFParametrosImovelIPTU() {
    Zuv::Ui::DisconnectFormHandlers(this);
    // The lists go after this form's members: none of their handlers reaches them then.
    for (auto* grade : FGrades) {
        grade->SetAfterScroll(nullptr);
        grade->OnDblClick = nullptr;
    }
}

// A rule table in its group with "Nova", "Editar" and "Excluir" above it ("Novo Fator", "Excluir", "Editar"
// for the land-area bands); each stores at once, shows the lists again and, after a store, moves to the
// stored row.
QGroupBox* TFParametrosImovelIPTU::GrupoFaixas(QWidget* APagina, const char* ATitulo, TServerGridView* AGrade,
                                               TTipoFaixa ATipo, const char* ANovo) {
    auto* grupo = new QGroupBox(QString::fromUtf8(ATitulo), APagina);
    auto* layout = new QVBoxLayout(grupo);
    AGrade->setParent(grupo);
    auto* linha = new QHBoxLayout;
    auto* novo = new QPushButton(QString::fromUtf8(ANovo), grupo);
    auto* editar = new QPushButton(QStringLiteral("Editar"), grupo);
    auto* excluir = new QPushButton(QStringLiteral("Excluir"), grupo);
    // The button names come from the list's: "gridPrevio" gives "gridPrevio_novo",
    // "gridPrevio_editar" and "gridPrevio_excluir". The list must therefore have its name before
    // it comes here.
    const QString nome = AGrade->objectName();
    novo->setObjectName(nome + QStringLiteral("_novo"));
    editar->setObjectName(nome + QStringLiteral("_editar"));
    excluir->setObjectName(nome + QStringLiteral("_excluir"));
    linha->addWidget(novo);
    if (ATipo == TTipoFaixa::Gleba) {
        linha->addWidget(excluir);
        linha->addWidget(editar);
    } else {
        linha->addWidget(editar);
        linha->addWidget(excluir);
    }
    linha->addStretch();
    layout->addLayout(linha);
    layout->addWidget(AGrade, 1);
    // The id is read when a button is pressed, not when the group is built, as the current row
    // changes all the time.
    auto idAtual = [AGrade] { return IdAtual(*AGrade); };
    // The stored row becomes the current one of the list shown again, and the list takes the focus.
    auto irPara = [AGrade](int AId) {
        // Zero means that nothing was stored, after a cancel, a refusal or an exception. The
        // current row and the focus then stay as the refresh left them.
        if (AId == 0)
            return;
        AGrade->Locate("ID", TValue(AId));
        AGrade->SetFocus();
    };
    connect(novo, &QPushButton::clicked, this, [this, ATipo, irPara] {
        // Declared outside the guarded call so that it keeps 0 when the presenter throws. The
        // refresh has to come before the move, since a new row is not in the list until it has
        // been read again.
        int id = 0;
        RunGuarded([&] { id = FPresenter.NovaFaixa(ATipo); });
        Mostrar();
        irPara(id);
    });
    auto editarAtual = [this, ATipo, idAtual, irPara] {
        int id = 0;
        RunGuarded([&] {
            if (const int atual = idAtual())
                id = FPresenter.EditarFaixa(ATipo, atual);
        });
        Mostrar();
        irPara(id);
    };
    connect(editar, &QPushButton::clicked, this, editarAtual);
    // The same function serves the button, the double click and, through FEditarFaixa, the Enter
    // key on the table, so the three cannot drift apart. The map is keyed by the inner table
    // because that is the object the event filter receives.
    AGrade->OnDblClick = editarAtual;
    FEditarFaixa[&AGrade->Table()] = editarAtual;
    AGrade->Table().installEventFilter(this);
    connect(excluir, &QPushButton::clicked, this, [this, ATipo, idAtual] {
        RunGuarded([&] {
            if (const int id = idAtual())
                FPresenter.ExcluirFaixa(ATipo, id);
        });
        Mostrar();
    });
    return grupo;
}

QLineEdit* TFParametrosImovelIPTU::Editor(TCampoParametro ACampo) const {
    auto it = FEditores.find(ACampo);
    if (it != FEditores.end())
        return it->second;
    // The editors of the two value lists are not in FEditores, so they are looked up apart. That
    // also keeps them out of LerCampos and of the save of the whole window: their values are
    // stored one by one.
    for (const RValores* v : {&FValSubtipos, &FValLocalizacao})
        if (v->Editor && v->Campo == ACampo)
            return v->Editor;
    return nullptr;
}

QLineEdit* TFParametrosImovelIPTU::Editor(const std::string& ANome) const {
    const auto campo = CampoDoNome<TCampoParametro>(ANome);
    return campo ? Editor(*campo) : nullptr;
}

QWidget* TFParametrosImovelIPTU::Controle(TCampoParametro ACampo) const {
    // The fields shown as choice lists have no line editor, so Editor would return null for them
    // and a refusal naming one could not set the focus.
    switch (ACampo) {
    case CP::DataExercicio:
        return cb_data_exercicio;
    case CP::FatorAliquota:
        return cb_fator_aliquota;
    case CP::ExercicioEncerrado:
        return cb_exercicio_encerrado;
    default:
        return Editor(ACampo);
    }
}

void TFParametrosImovelIPTU::CriarValores(RValores& AValores, QWidget* APagina, const char* AGrupo,
                                          TCampoParametro AEditor) {
    auto* layout = new QVBoxLayout(APagina);
    auto* grupo = new QGroupBox(QString::fromUtf8(AGrupo), APagina);
    auto* dentro = new QVBoxLayout(grupo);
    AValores.Grade->setParent(grupo);
    dentro->addWidget(AValores.Grade, 1);
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Valor:"), grupo));
    AValores.Campo = AEditor;
    // The validator set below accepts "-1.234,5678" and stops a fifth decimal after the comma.
    // Each part of its pattern is optional, so an empty line passes too; it has to, because
    // storing a blank text is how a value row is deleted.
    AValores.Editor = new QLineEdit(grupo);
    const QString nome = QString::fromLatin1(NomeDoCampo(AEditor));
    AValores.Editor->setObjectName(nome);
    // ",0.0000": a signed number with up to four decimals, comma or point.
    AValores.Editor->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9.]{0,15}([,][0-9]{0,4})?")), AValores.Editor));
    linha->addWidget(AValores.Editor);
    AValores.Salvar = new QPushButton(QStringLiteral("Salvar [ENTER]"), grupo);
    AValores.Excluir = new QPushButton(QStringLiteral("Excluir [DEL]"), grupo);
    AValores.Salvar->setObjectName(nome + QStringLiteral("_salvar"));
    AValores.Excluir->setObjectName(nome + QStringLiteral("_excluir"));
    linha->addWidget(AValores.Salvar);
    linha->addWidget(AValores.Excluir);
    linha->addStretch();
    dentro->addLayout(linha);
    layout->addWidget(grupo);
    // The handlers keep this pointer for as long as the window lives, so the structure passed in
    // must live as long; both callers pass a member of the window.
    RValores* v = &AValores;
    AValores.Grade->SetAfterScroll([this, v] { LinhaValores(*v); });
    // The row's value is already in the editor at this point, put there by the scroll handler; a
    // double click only moves the focus to it.
    AValores.Grade->OnDblClick = [v] {
        if (!v->Linhas.empty())
            v->Editor->setFocus();
    };
    connect(AValores.Salvar, &QPushButton::clicked, this, [this, v] { SalvarValor(*v); });
    connect(AValores.Excluir, &QPushButton::clicked, this, [this, v] { ExcluirValor(*v); });
    for (QWidget* w : std::initializer_list<QWidget*>{&AValores.Grade->Table(), AValores.Editor,
                                                      AValores.Salvar, AValores.Excluir})
        w->installEventFilter(this);
}

void TFParametrosImovelIPTU::MostrarValores(RValores& AValores, const std::string& AChave) {
    // Linhas and the grid's rows must stay in the same order, as the current row number serves as
    // the index into Linhas. Both are therefore replaced together here and nowhere else.
    AValores.Linhas = AValores.Ler();
    // The editor follows the row once the list stands again.
    const auto seguir = AValores.Grade->AfterScroll();
    // The handler is taken off during the refill so that passing row changes do not write into the
    // editor. It was saved first, to be put back unchanged after the row has been chosen.
    AValores.Grade->SetAfterScroll(nullptr);
    MostrarLista(AValores.Grade, AValores.Linhas);
    // Without a key, or with one that is no longer in the list, the first row becomes current; an
    // empty list gives -1.
    int linha = AValores.Linhas.empty() ? -1 : 0;
    for (std::size_t i = 0; i < AValores.Linhas.size(); ++i)
        if (!AChave.empty() && AValores.Chave(AValores.Linhas[i]) == AChave)
            linha = static_cast<int>(i);
    AValores.Grade->SetCurrentRow(linha);
    AValores.Grade->SetAfterScroll(seguir);
    // The handler was off when the row was set, so the editor is brought up to date by hand. For
    // an empty list this clears it.
    LinhaValores(AValores);
}

void TFParametrosImovelIPTU::LinhaValores(RValores& AValores) {
    const int linha = AValores.Grade->CurrentRow();
    // Covers the empty list and a row number that does not fit the rows held. The editor is
    // cleared so that no value of an earlier row stays in it.
    if (linha < 0 || linha >= static_cast<int>(AValores.Linhas.size())) {
        AValores.Editor->clear();
        return;
    }
    const TValue& valor = AValores.Linhas[static_cast<std::size_t>(linha)]["VALOR"];
    // A row without a stored value shows an empty line and not a zero, since blank and 0 mean
    // different things when saving.
    AValores.Editor->setText(valor.IsNull() ? QString() : Q(TextoNumero(valor.AsDecimal(), 4)));
}

void TFParametrosImovelIPTU::SalvarValor(RValores& AValores) {
    const int linha = AValores.Grade->CurrentRow();
    std::string chave;
    RunGuarded([&] {
        if (linha < 0 || linha >= static_cast<int>(AValores.Linhas.size())) {
            // No row: the presenter still answers "Escolha um exercício!" when none is selected.
            if (!FPresenter.ExercicioSelecionado())
                AValores.Gravar(TLinha(), AValores.Editor->text().toStdString());
            return;
        }
        const TLinha& atual = AValores.Linhas[static_cast<std::size_t>(linha)];
        // The key is taken before the store, so even a refused value leaves the user on the same
        // row. The refresh afterwards is guarded on its own and puts the stored value back in the
        // editor in place of a text that was refused.
        chave = AValores.Chave(atual);
        AValores.Gravar(atual, AValores.Editor->text().toStdString());
    });
    RunGuarded([&] { MostrarValores(AValores, chave); });
    AValores.Grade->SetFocus();
}

void TFParametrosImovelIPTU::ExcluirValor(RValores& AValores) {
    const int linha = AValores.Grade->CurrentRow();
    if (linha < 0 || linha >= static_cast<int>(AValores.Linhas.size()))
        return;
    // A copy made before the deletion, because MostrarValores replaces Linhas and the row it came
    // from is gone by then.
    const std::string chave = AValores.Chave(AValores.Linhas[static_cast<std::size_t>(linha)]);
    bool apagou = false;
    RunGuarded([&] { apagou = AValores.Apagar(AValores.Linhas[static_cast<std::size_t>(linha)]); });
    // When the deletion is refused or fails, neither the list nor a text being typed is touched.
    if (!apagou)
        return;
    AValores.Editor->clear();
    RunGuarded([&] { MostrarValores(AValores, chave); });
    AValores.Grade->SetFocus();
}

bool TFParametrosImovelIPTU::eventFilter(QObject* AWatched, QEvent* AEvent) {
    // The focus branches only set or clear the hint and then fall to the base call at the end, so
    // the watched control still gets its event. The keys handled below return true instead, which
    // keeps them from the control and from the window's own key handling.
    if (AEvent->type() == QEvent::FocusIn) {
        QString dica;
        for (const auto& [campo, edit] : FEditores)
            if (edit == AWatched)
                dica = Q(TParametrosImovelIPTUPresenter::Dica(campo));
        if (AWatched == cb_exercicio_encerrado)
            dica = Q(TParametrosImovelIPTUPresenter::Dica(CP::ExercicioEncerrado));
        if (dica.isEmpty())
            FStatus->clearMessage();
        else
            FStatus->showMessage(dica);
    } else if (AEvent->type() == QEvent::FocusOut) {
        FStatus->clearMessage();
    } else if (AEvent->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(AEvent)->key();
        const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
        // The rule tables are tried first: Enter there edits the current row. Any other watched
        // object is not in the map and goes on to the value lists.
        if (enter)
            if (auto it = FEditarFaixa.find(AWatched); it != FEditarFaixa.end()) {
                it->second();
                return true;
            }
        for (RValores* v : {&FValSubtipos, &FValLocalizacao}) {
            if (AWatched == &v->Grade->Table() && enter) {
                // On an empty list there is no value to edit, so the focus stays. The key is
                // consumed all the same, or the window would move on to the next control.
                if (!v->Linhas.empty())
                    v->Editor->setFocus();
                return true;
            }
            if (AWatched == &v->Grade->Table() && tecla == Qt::Key_Delete) {
                ExcluirValor(*v);
                return true;
            }
            // The button reads "Salvar [ENTER]": Enter in the value stores it.
            if (AWatched == v->Editor && enter) {
                v->Salvar->click();
                return true;
            }
            if (AWatched == v->Editor && tecla == Qt::Key_Escape && v->EscVoltaGrade) {
                v->Grade->SetFocus();
                return true;
            }
            // The button is clicked here and the key ends here; let through, it could reach the
            // window's handler, which clicks the focused button as well.
            if ((AWatched == v->Salvar || AWatched == v->Excluir) && enter) {
                (AWatched == v->Salvar ? v->Salvar : v->Excluir)->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TFParametrosImovelIPTU::LerCampos() {
    // Takes the text of each registered editor, disabled ones included, and overwrites what the
    // presenter held for those fields.
    for (const auto& [campo, edit] : FEditores)
        FPresenter.Campos[campo] = TextoDoEditorParametro(edit);
    const int encerrado = cb_exercicio_encerrado->currentIndex();
    FPresenter.Campos[CP::ExercicioEncerrado] =
        encerrado < 0 ? std::string() : cb_exercicio_encerrado->itemData(encerrado).toString().toStdString();
}

TServerGridView* TFParametrosImovelIPTU::NovaGrade(QWidget* APai, const char* ANome) {
    auto* grade = new TServerGridView(QString::fromLatin1(ANome), {}, nullptr, &cxGridManager(), APai);
    // The key joins the window's name and the list's, for example
    // "FParametrosImovelIPTU.gridParcelas". The constructor therefore sets the object name before
    // it builds the first list.
    grade->SetViewKey(objectName().toStdString() + "." + ANome);
    // The columns are looked up by the list's name, so renaming a list means renaming its entry
    // there too.
    grade->DefineColumns(ColunasParametros(ANome));
    FGrades.push_back(grade);
    return grade;
}

TServerGridView* TFParametrosImovelIPTU::Grade(const std::string& ANome) const {
    for (auto* grade : FGrades)
        if (grade->objectName().toStdString() == ANome)
            return grade;
    return nullptr;
}

void TFParametrosImovelIPTU::MostrarLista(TServerGridView* AGrade, const std::vector<TLinha>& ALinhas) {
    // Values are handed over by position, in the order of the grid's columns, so each row is built
    // from that same column list. A field without a column is left behind here: a key that IdAtual
    // or Locate asks for needs a column of its own.
    const auto colunas = AGrade->GridColumns();
    std::vector<std::vector<TValue>> linhas;
    linhas.reserve(ALinhas.size());
    for (const auto& l : ALinhas) {
        auto& valores = linhas.emplace_back();
        for (const auto& c : colunas)
            valores.push_back(l[c.FieldName]);
    }
    AGrade->MostrarLinhas(std::move(linhas));
}

void TFParametrosImovelIPTU::Mostrar() {
    // Everything below is overwritten from the presenter, and filling the controls sends the
    // signals the user's actions would. The flag makes those handlers return until the last
    // control is set; a new handler that changes the presenter has to test it too.
    FAtualizando = true;
    cb_data_exercicio->clear();
    for (const auto& e : FPresenter.Exercicios())
        cb_data_exercicio->addItem(Q(e));
    // The entries are rebuilt first because the list is not free text: the selection takes effect
    // only for a text that is among them.
    cb_data_exercicio->setCurrentText(Q(FPresenter.TextoSelecionado()));
    for (int i = 0; i < FAbas->count(); ++i)
        FAbas->setTabEnabled(i, FPresenter.AbaHabilitada(FAbas->tabText(i).toStdString()));
    for (auto& [campo, edit] : FEditores) {
        MostrarNoEditorParametro(edit, FPresenter.Campos[campo]);
        edit->setEnabled(FPresenter.Habilitado(campo));
    }
    // The stored letter is trimmed and put in upper case before the search, so " s" still finds "S
    // - Sim". For anything else findData gives -1 and the list shows no choice.
    const std::string encerrado =
        Platform::Rtl::AsciiUpperCase(Aparar(FPresenter.Campos[CP::ExercicioEncerrado]));
    cb_exercicio_encerrado->setCurrentIndex(cb_exercicio_encerrado->findData(Q(encerrado)));
    const std::string& tipo = FPresenter.TipoAliquota();
    rbUnica->setChecked(tipo == "U");
    rbFaixas->setChecked(tipo == "V");
    rbFator->setChecked(tipo == "F");
    FPaginasAliquota->setCurrentIndex(tipo == "U" ? 0 : tipo == "V" ? 1 : 2);
    cb_fator_aliquota->clear();
    for (const auto& [codigo, descricao] : FPresenter.FatoresTerreno())
        cb_fator_aliquota->addItem(Q(descricao), Q(codigo));
    cb_fator_aliquota->setCurrentIndex(cb_fator_aliquota->findData(Q(FPresenter.FatorAliquota())));
    // The chosen factor's items, the current one selected.
    MostrarLista(FItensFator, FPresenter.ItensFator());
    // The row of the presenter's current item is looked for by id, as its position may differ
    // after a refill. If it is not there the first row is taken, provided there is one.
    if (!FItensFator->Locate("ID_ITEM", TValue(FPresenter.ItemAtual())) && FItensFator->RecordCount() > 0)
        FItensFator->SetCurrentRow(0);
    MostrarFaixasAliquota();
    MostrarLista(FParcelas, FPresenter.Faixas(TTipoFaixa::Parcela));
    MostrarLista(FPrevio, FPresenter.Faixas(TTipoFaixa::Previo));
    MostrarLista(FGlebas, FPresenter.Faixas(TTipoFaixa::Gleba));
    for (RValores* v : {&FValSubtipos, &FValLocalizacao}) {
        // The key of the current row is read before MostrarValores replaces the rows, so a refresh
        // caused by another tab keeps the user on the same subtype or location factor. A list not
        // filled yet gives an empty key and starts on its first row.
        const int linha = v->Grade->CurrentRow();
        MostrarValores(*v, linha >= 0 && linha < static_cast<int>(v->Linhas.size())
                               ? v->Chave(v->Linhas[static_cast<std::size_t>(linha)])
                               : std::string());
    }
    cb_formula->setCurrentIndex(FPresenter.FormulaSelecionada());
    // Setting the whole text puts the cursor at the start and clears the undo history. That is why
    // the typing handler only passes the text on and does not call Mostrar.
    FFormula->setPlainText(Q(FPresenter.TextoFormula()));
    FVariaveis->clear();
    for (const auto& v : FPresenter.Variaveis())
        FVariaveis->addItem(Q(v));
    FEspecificacao->clear();
    FAtualizando = false;
}

// The rate bands of page "V" (item -1) or of the current factor item on page "F".
void TFParametrosImovelIPTU::MostrarFaixasAliquota() {
    // Bands and grid hang on the same rate choice, so they must be taken together. With "U" the
    // grid of page "V" is filled, though its page is not the one in front.
    MostrarLista(FPresenter.TipoAliquota() == "F" ? FFaixasF : FFaixasV,
                 FPresenter.Faixas(TTipoFaixa::Aliquota));
}

void TFParametrosImovelIPTU::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    // A window can get this event again, for instance after being hidden, and a second load would
    // throw away what was typed. The flag is set before the load, so a load that fails is not
    // repeated either.
    if (FMostrado)
        return;
    FMostrado = true;
    FAbas->setCurrentIndex(0);
    RunGuarded([this] {
        // The lists under the grid manager, with its plain options: the column menu, the chooser, the styles
        // and the print preview work on them; they keep the window's order and widths.
        for (auto* grade : FGrades)
            cxGridManager().RegisterView(*grade);
        // Abrir reads the exercises and selects the first, and only then has Mostrar something to
        // show.
        FPresenter.Abrir();
        Mostrar();
    });
}

void TFParametrosImovelIPTU::closeEvent(QCloseEvent* AEvent) {
    // Starts as true so that an exception in the close question does not leave a window that
    // cannot be closed.
    bool pode = true;
    RunGuarded([&] { pode = FPresenter.PodeFechar(); });
    if (pode)
        AEvent->accept();
    else
        AEvent->ignore();
}

void TFParametrosImovelIPTU::keyPressEvent(QKeyEvent* AEvent) {
    // Closing here still asks the close question, as close() leads to closeEvent.
    if (AEvent->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // With the button disabled the key is not used up here and goes on to the base class.
    if (AEvent->key() == Qt::Key_F4 && btSalvar->isEnabled()) {
        btSalvar->click();
        return;
    }
    // Enter moves to the next control; a button acts on it.
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
        // Only an Enter that the focused control or the event filter has not taken arrives here.
        // The formula editor, for one, keeps it to break the line.
        if (auto* botao = qobject_cast<QPushButton*>(focusWidget()))
            botao->click();
        else
            focusNextChild();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

} // namespace Zuv::Ui::Iptu

#include "moc_UFParametrosImovelIPTU.cpp"

// What the data grid lets the clerk change and shows of itself, offscreen: the column chooser by long
// captions (hidden columns shown again, columns not offered left out, the last shown column kept, entries
// dragged into another order), the incremental search and its painted find, the styles of the header, the odd
// rows, the filter row's info text, the filter box and the band row, and the digit patterns of code columns.
#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include "Platform.Widgets.DataGrid.h"
#include "Platform.Widgets.GridBands.h"

using namespace Platform::Widgets;
using Platform::Rtl::TValue;

namespace {

void GarantirAplicacao() {
    static int argc = 1;
    static char name[] = "platform_widgets_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Fixed rows, one vector per row.
class TLinhas : public IGridRowSource {
public:
    explicit TLinhas(std::vector<std::vector<TValue>> ALinhas) : FLinhas(std::move(ALinhas)) {}
    bool Fetch(int ACount, std::vector<std::vector<TValue>>& AOut) override {
        while (ACount-- > 0 && FProxima < FLinhas.size())
            AOut.push_back(FLinhas[FProxima++]);
        return FProxima < FLinhas.size();
    }

private:
    std::vector<std::vector<TValue>> FLinhas;
    std::size_t FProxima = 0;
};

TGridColumn Coluna(const char* ACampo, const char* ACaption, const char* ALonga = "", bool AVisivel = true,
                   bool APersonalizavel = true, TGridValueKind AKind = TGridValueKind::Text) {
    TGridColumn c{ACampo, QString::fromUtf8(ACaption), AKind, AVisivel};
    c.LongCaption = QString::fromUtf8(ALonga);
    c.Customizable = APersonalizavel;
    return c;
}

// A list of taxpayers: two codes of other bands, a hidden column the chooser offers and a field it does not.
std::vector<TGridColumn> ColunasLista() {
    return {Coluna("ID", "CÓDIGO", "CÓDIGO DO ALVARÁ", true, true, TGridValueKind::Number),
            Coluna("STATUS", "STATUS", "", false, false),
            Coluna("ID_CONTRIBUINTE", "CÓDIGO", "CÓDIGO DO CONTRIBUINTE", true, true, TGridValueKind::Number),
            Coluna("NOME", "NOME DO CONTRIBUINTE"),
            Coluna("CANCELAMENTO_MOTIVO", "MOTIVO DO CANCELAMENTO", "", false)};
}

std::vector<std::vector<TValue>> LinhasLista() {
    return {{TValue(1), TValue("L"), TValue(501), TValue("ANA MARIA"), TValue()},
            {TValue(2), TValue("E"), TValue(502), TValue("MARCOS"), TValue()},
            {TValue(3), TValue("C"), TValue(503), TValue("MARIA JOSÉ"), TValue("DUPLICADO")},
            {TValue(4), TValue("L"), TValue(504), TValue("MARTA"), TValue()}};
}

std::unique_ptr<TDataGrid> GradeMostrada() {
    GarantirAplicacao();
    auto grid = std::make_unique<TDataGrid>();
    grid->SetColumns(ColunasLista());
    grid->SetSource(std::make_unique<TLinhas>(LinhasLista()));
    grid->resize(700, 300);
    grid->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    grid->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    return grid;
}

QListWidget* ListaDoEscolhedor(QWidget* APopup) {
    return APopup ? APopup->findChild<QListWidget*>(QStringLiteral("ColumnChooserList")) : nullptr;
}

QStringList Entradas(QListWidget& ALista) {
    QStringList textos;
    for (int i = 0; i < ALista.count(); ++i)
        textos << ALista.item(i)->text() + (ALista.item(i)->checkState() == Qt::Checked ? "+" : "-");
    return textos;
}

} // namespace

// The chooser lists the offered columns by their long captions in the header's order, each ticked while
// shown; ticking and unticking show and hide their column, the last shown column stays, and a dragged entry
// moves its column.
TEST(GridCustomization, TheColumnChooserShowsAndHidesColumnsByTheirLongCaptions) {
    const auto grid = GradeMostrada();
    ASSERT_NE(grid->ColumnChooserButton(), nullptr);
    EXPECT_TRUE(grid->ColumnChooserButton()->isVisible());
    QWidget* popup = grid->ShowColumnChooser();
    QListWidget* lista = ListaDoEscolhedor(popup);
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(Entradas(*lista), (QStringList{"CÓDIGO DO ALVARÁ+", "CÓDIGO DO CONTRIBUINTE+",
                                             "NOME DO CONTRIBUINTE+", "MOTIVO DO CANCELAMENTO-"}));
    struct RCaso {
        int Entrada;
        Qt::CheckState Marca;
        const char* Campo;
        bool Visivel;
    };
    const RCaso casos[] = {
        {3, Qt::Checked, "CANCELAMENTO_MOTIVO", true}, // a hidden column shown again
        {0, Qt::Unchecked, "ID", false},               // a shown one hidden
        {1, Qt::Unchecked, "ID_CONTRIBUINTE", false},
        {3, Qt::Unchecked, "CANCELAMENTO_MOTIVO", false},
        {2, Qt::Unchecked, "NOME", true}, // the last shown column stays, ticked
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Campo);
        lista->item(c.Entrada)->setCheckState(c.Marca);
        EXPECT_EQ(grid->ColumnVisible(grid->ColumnIndex(c.Campo)), c.Visivel);
        EXPECT_EQ(lista->item(c.Entrada)->checkState() == Qt::Checked, c.Visivel);
    }
    EXPECT_EQ(grid->VisibleColumnCount(), 1);
    EXPECT_FALSE(grid->ColumnVisible(grid->ColumnIndex("STATUS"))) << "a field not offered stays hidden";
    popup->close();

    // Dragging "NOME DO CONTRIBUINTE" to the top moves its column into the first place an offered column
    // held; the field the chooser does not offer keeps its place between them.
    QListWidget* outra = ListaDoEscolhedor(grid->ShowColumnChooser());
    ASSERT_NE(outra, nullptr);
    ASSERT_TRUE(outra->model()->moveRows(QModelIndex(), 2, 1, QModelIndex(), 0));
    const auto* header = grid->Table().horizontalHeader();
    EXPECT_EQ(header->visualIndex(grid->ColumnIndex("NOME")), 0);
    EXPECT_EQ(header->visualIndex(grid->ColumnIndex("STATUS")), 1);
    EXPECT_EQ(header->visualIndex(grid->ColumnIndex("ID")), 2);
    EXPECT_EQ(grid->ChooserColumns(), (std::vector<int>{3, 0, 2, 4}));
}

// Typing in the grid finds the first row, from the current one, whose text in the focused column begins with
// what was typed, and paints the find; a text that finds nothing is not taken; Backspace takes a letter back;
// another move ends the search; with the search off the typing does nothing.
TEST(GridCustomization, IncrementalSearchFindsAndPaintsWhatWasTyped) {
    const auto grid = GradeMostrada();
    grid->SetFocusedColumn(grid->ColumnIndex("NOME"));
    grid->Table().setFocus();
    struct RCaso {
        const char* Teclas;
        int Linha;
        const char* Busca;
    };
    const RCaso casos[] = {
        {"m", 1, "m"},    {"a", 1, "ma"},   {"r", 1, "mar"},
        {"i", 2, "mari"}, {"x", 2, "mari"}, // nothing begins with "MARIX": the text stays as it was
        {"\b", 2, "mar"}, {"t", 3, "mart"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Teclas);
        if (std::string(c.Teclas) == "\b")
            QTest::keyClick(&grid->Table(), Qt::Key_Backspace);
        else
            QTest::keyClicks(&grid->Table(), QString::fromUtf8(c.Teclas));
        EXPECT_EQ(grid->CurrentRow(), c.Linha);
        EXPECT_EQ(grid->IncSearchText(), QString::fromUtf8(c.Busca));
        EXPECT_EQ(grid->Model().IncSearchRow(), grid->Model().DisplayIndex(c.Linha));
        EXPECT_EQ(grid->Model().IncSearchColumn(), grid->ColumnIndex("NOME"));
        EXPECT_EQ(grid->Model().IncSearchLength(), QString::fromUtf8(c.Busca).size());
    }
    QTest::keyClick(&grid->Table(), Qt::Key_Up);
    EXPECT_TRUE(grid->IncSearchText().isEmpty());
    EXPECT_EQ(grid->Model().IncSearchLength(), 0);
    grid->SetIncSearchEnabled(false);
    grid->SetCurrentRow(0);
    QTest::keyClicks(&grid->Table(), QStringLiteral("marta"));
    EXPECT_EQ(grid->CurrentRow(), 0) << "the view's own search by first letters is off too";
    EXPECT_TRUE(grid->IncSearchText().isEmpty());
}

// The styles of the shared controls: bold headers at the left (a column's own centred header), odd rows in
// their fill, the info text over an empty filter row, the filter box with its text and clear button, the band
// captions in blue and bold.
TEST(GridCustomization, TheViewStylesApplyToHeadersRowsFilterRowFilterBoxAndBands) {
    const auto grid = GradeMostrada();
    auto colunas = ColunasLista();
    colunas[3].HeaderAlignment = TGridAlignment::Center;
    grid->SetColumns(colunas);
    grid->SetSource(std::make_unique<TLinhas>(LinhasLista()));
    auto& model = grid->Model();
    EXPECT_TRUE(model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(model.data(model.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(230, 230, 230));
    // A screen's own rule still wins over the odd rows' fill.
    model.OnGetContentStyle = [](int ARow, int, TGridCellStyle& AStyle) {
        if (ARow == 1)
            AStyle.Fill = QColor(0, 128, 0);
    };
    EXPECT_EQ(model.data(model.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(0, 128, 0));

    grid->SetFilterRowVisible(true);
    QApplication::processEvents();
    auto* info = grid->findChild<QLabel*>(QStringLiteral("FilterRowInfoText"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text(), QStringLiteral("Clique aqui para definir um filtro"));
    EXPECT_TRUE(info->isVisible());
    grid->SetFilterText(3, QStringLiteral("MAR"));
    EXPECT_FALSE(info->isVisible()) << "a condition in a cell hides the info text";
    grid->ClearFilterTexts();
    QApplication::processEvents();
    EXPECT_TRUE(info->isVisible());
    // A click on the info text puts the focus in the cell under it.
    auto* nome = grid->findChild<QLineEdit*>(QStringLiteral("filtro_NOME"));
    ASSERT_NE(nome, nullptr);
    QTest::mouseClick(info, Qt::LeftButton, {},
                      info->mapFrom(info->parentWidget(), nome->geometry().center()));
    EXPECT_TRUE(nome->hasFocus());
    EXPECT_FALSE(info->isVisible());

    EXPECT_FALSE(grid->FilterBoxVisible());
    int limpezas = 0;
    grid->OnFilterBoxClear = [&] { ++limpezas; };
    grid->SetFilterBoxText(QStringLiteral("NOME DO CONTRIBUINTE contém 'MAR'"));
    EXPECT_TRUE(grid->FilterBoxVisible());
    EXPECT_EQ(grid->FilterBoxText(), QStringLiteral("NOME DO CONTRIBUINTE contém 'MAR'"));
    auto* limpar = grid->findChild<QToolButton*>(QStringLiteral("FilterBoxClear"));
    ASSERT_NE(limpar, nullptr);
    limpar->click();
    EXPECT_EQ(limpezas, 1);
    grid->SetFilterBoxText({});
    EXPECT_FALSE(grid->FilterBoxVisible());
    EXPECT_TRUE(grid->findChild<QWidget*>(QStringLiteral("FilterBox"))->styleSheet().contains("#3a6ea5"));
    EXPECT_EQ(model.Styles().BandHeader.Text, QColor(0, 0, 255));
    EXPECT_TRUE(model.Styles().BandHeader.Bold);
}

// A code column whose format is a digit pattern shows its stored digits through it, and its filter cell and
// export take the digits again.
TEST(GridCustomization, ADigitPatternWritesACodeAsItsMaskShowsIt) {
    struct RCaso {
        const char* Guardado;
        const char* Formato;
        const char* Mostrado;
    };
    const RCaso casos[] = {
        {"11120200", "9999.99.99", "1112.02.00"},
        {"1112", "9999.99.99", "1112"}, // a shorter code shows what it has
        {"1112.02.00", "9999.99.99", "1112.02.00"},
        {"11120200", "#,0.00", "11120200"}, // a number pattern is no digit pattern: a text passes
        {"11120200", "", "11120200"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(
            GridDisplayText(TValue(c.Guardado), TGridValueKind::Text, TGridDisplayMask::None, c.Formato),
            c.Mostrado)
            << c.Guardado << " " << c.Formato;
    EXPECT_TRUE(IsDigitPattern("9999.99.99"));
    for (const char* formato : {"", "#,0.00", ",0.00 %", "dd/mm/yyyy", "yyyy", "R$ ,0.00"})
        EXPECT_FALSE(IsDigitPattern(formato)) << formato;
    RGridFilterCell cell;
    ASSERT_TRUE(ParseFilterCell("1112.02", TGridValueKind::Text, TGridDisplayMask::None, "9999.99.99", cell));
    EXPECT_EQ(cell.Op, TGridFilterOp::Like);
    EXPECT_EQ(cell.Text, "111202%");
}

// The band chooser lists the bands, ticked while one of their columns shows: unticking hides the band's shown
// columns and ticking brings back those, a band hidden from the start comes back whole, and the band of the
// grid's last shown columns stays.
TEST(GridCustomization, TheBandChooserHidesAndShowsWholeBands) {
    const auto grid = GradeMostrada();
    auto colunas = ColunasLista();
    colunas.push_back(Coluna("ID_FATOR", "CÓDIGO", "CÓDIGO DO FATOR", false));
    colunas.push_back(Coluna("FATOR", "FATOR LOCALIZAÇÃO", "", false));
    grid->SetColumns(colunas);
    TGridBands bandas(*grid);
    bandas.SetBands({{QStringLiteral("ALVARÁ"), {"ID", "STATUS", "CANCELAMENTO_MOTIVO"}},
                     {QStringLiteral("CONTRIBUINTE"), {"ID_CONTRIBUINTE", "NOME"}},
                     {QStringLiteral("FATOR LOCALIZAÇÃO"), {"ID_FATOR", "FATOR"}}});
    QApplication::processEvents();
    ASSERT_NE(bandas.BandChooserButton(), nullptr);
    QWidget* popup = bandas.ShowBandChooser();
    auto* lista = popup->findChild<QListWidget*>(QStringLiteral("BandChooserList"));
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(Entradas(*lista), (QStringList{"ALVARÁ+", "CONTRIBUINTE+", "FATOR LOCALIZAÇÃO-"}));
    const auto visiveis = [&] {
        QStringList v;
        for (int c = 0; c < grid->Model().columnCount(); ++c)
            if (grid->ColumnVisible(c))
                v << QString::fromStdString(grid->Model().Columns()[static_cast<std::size_t>(c)].FieldName);
        return v;
    };
    struct RCaso {
        int Banda;
        Qt::CheckState Marca;
        QStringList Visiveis;
        const char* Porque;
    };
    const RCaso casos[] = {
        {0, Qt::Unchecked, {"ID_CONTRIBUINTE", "NOME"}, "the band's shown column hidden"},
        {0, Qt::Checked, {"ID", "ID_CONTRIBUINTE", "NOME"}, "only what the band hid comes back"},
        {2,
         Qt::Checked,
         {"ID", "ID_CONTRIBUINTE", "NOME", "ID_FATOR", "FATOR"},
         "a band hidden from the start"},
        {0, Qt::Unchecked, {"ID_CONTRIBUINTE", "NOME", "ID_FATOR", "FATOR"}, ""},
        {2, Qt::Unchecked, {"ID_CONTRIBUINTE", "NOME"}, ""},
        {1, Qt::Unchecked, {"ID_CONTRIBUINTE", "NOME"}, "the band of the last shown columns stays"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Porque);
        lista->item(c.Banda)->setCheckState(c.Marca);
        EXPECT_EQ(visiveis(), c.Visiveis);
        EXPECT_EQ(lista->item(c.Banda)->checkState() == Qt::Checked, bandas.BandVisible(c.Banda));
    }
    popup->close();
}

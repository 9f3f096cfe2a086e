// The server-mode grid on the offscreen platform over the fixture database: lazy reading of a 100,000-row
// table, header sorting, the filter row, value lists, footer totals, the column menu, fixed columns, printing
// and the XLSX export.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QBuffer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QTableView>
#include <QToolButton>
#include <QTemporaryDir>
#include "Platform.Db.Query.h"
#include "UiTestSupport.h"
#include "UDialogUtils.Grid.h"
#include "UFFiltroSimples.h"
#include "UFuncoes.Cores.h"
#include "UFuncoes.Imagem.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.UI.Grid.FilterBuilder.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Grid.ViewFunctions.h"
#include "Platform.Widgets.GridBands.h"

using namespace Zuv::Ui;
using Platform::Rtl::TValue;

namespace {

// TB_GRID_UI: ID 1..ARows, NOME "NOME <id>", DATA one of ten days, VALOR id/100; made once per executable
// (the size of the first test that asks).
void EnsureBigTable(int ARows) {
    // In a run of the whole executable googletest runs the big suite first, since its first test
    // is defined first, and the table gets 100,000 rows. With only the TGridFixture tests selected
    // it gets 13,000. Their expected counts must therefore hold for both sizes, as the 11 names
    // beginning with "NOME 1234" do.
    static bool made = false;
    if (made)
        return;
    const int BigRows = ARows;
    auto q = UiTest::Connection()->CreateQuery();
    q->ExecSQL("create table TB_GRID_UI (ID integer not null primary key, NOME varchar(60), DATA date, "
               "VALOR numeric(15,2))");
    // The block below uses :i for its own local variable. With parameter checking on, those names
    // would be taken for parameters of the query that wait for a value.
    q->SetParamCheck(false);
    // The date follows the remainder of the id by ten: 9 falls on 10/03/2024, 10 on 01/03/2024 and
    // 1234 on 05/03/2024. VALOR is the id in hundredths, so 1234 holds 12.34. The expected dates,
    // counts and sums in the tests are worked out from these two rules.
    q->ExecSQL("execute block as declare i integer = 1; begin while (i <= " + std::to_string(BigRows) +
               ") do begin insert into TB_GRID_UI values (:i, 'NOME ' || :i, dateadd(mod(:i, 10) day to "
               "date '2024-03-01'), :i / 100.00); i = i + 1; end end");
    // Set only after both statements have run, so an exception in either leaves the flag false.
    made = true;
}

// Each test gets its own manager and grid, so filters, orders and totals do not pass from one test
// to the next. Only the table is shared, and tests must leave its rows alone.
struct TGridFixture : ::testing::Test {
    // SetUp asks for this after construction, so the override of a derived fixture is the one that
    // counts.
    virtual int Rows() const { return 13000; }
    void SetUp() override {
        // Qt needs the application object before the first widget, so this comes ahead of the
        // grid.
        UiTest::Application();
        EnsureBigTable(Rows());
        // This base statement ends in a semicolon while the other views' statements have none. The
        // WHERE and ORDER BY the tests add must work with either form.
        grid = std::make_unique<TServerGridView>(
            QStringLiteral("view"), "SELECT ID, NOME, DATA, VALOR FROM TB_GRID_UI;",
            [] { return UiTest::Connection(); }, &manager);
        grid->SetViewKey("FListaGrid.view");
        grid->DefineColumns({{"ID", "Código", TGridFieldKind::Numero},
                             {"NOME", "Nome", TGridFieldKind::Texto},
                             {"DATA", "Data", TGridFieldKind::Data},
                             {"VALOR", "Valor", TGridFieldKind::Numero}});
        grid->resize(800, 400);
        // The manager runs this callback when it loads the view: it composes the statement from
        // the base text, filters and order, and the grid opens it. Registering alone loads
        // nothing, so a test sets its filters first and then calls CarregarDados.
        manager.RegisterView(*grid, [this] {
            ++loads;
            grid->Open(manager.getSQL(*grid));
        });
        grid->show();
    }
    // Declared before the grid because the grid is given its address. Members are destroyed in
    // reverse order, so the grid goes first.
    TcxGridManager manager;
    std::unique_ptr<TServerGridView> grid;
    // Counts runs of the callback above. A direct call to Open, or a callback a test registers in
    // its place, does not raise it.
    int loads = 0;
};

// The 100,000-row table.
struct TBigGridFixture : TGridFixture {
    // Ten dates over 100,000 rows give 10,000 rows for each date, the group size the grouping test
    // relies on.
    int Rows() const override { return 100000; }
};

// The menu's item of that caption (null without one).
QAction* Acao(QMenu& AMenu, const QString& ACaption) {
    // Looks at the top level of the menu only and compares the whole caption, quotes and accents
    // included. An entry inside a submenu is not found.
    for (QAction* a : AMenu.actions())
        if (a->text() == ACaption)
            return a;
    return nullptr;
}

} // namespace

TEST_F(TBigGridFixture, OpensAndScrollsReadingOnlyTheRowsShown) {
    manager.AddOrder(*grid, {{"ID", TOrderDirection::odAscending}});
    // Setting the order runs no query; the callback waits for CarregarDados.
    EXPECT_EQ(loads, 0);
    manager.CarregarDados(*grid);
    // RecordCount is the number of rows read so far, not the size of the result: one block right
    // after opening.
    EXPECT_EQ(grid->RecordCount(), Platform::Widgets::TGridModel::BlockSize);
    EXPECT_EQ(grid->FieldValue("ID").AsInteger(), 1);
    // Scrolling to the end of what was read reads one block more, not the table.
    grid->Table().scrollToBottom();
    // Lets the view handle what the scroll left in the event queue before the count is read.
    QApplication::processEvents();
    EXPECT_GT(grid->RecordCount(), Platform::Widgets::TGridModel::BlockSize);
    EXPECT_LT(grid->RecordCount(), 10 * Platform::Widgets::TGridModel::BlockSize);
    // A locate reads on only as far as the row.
    EXPECT_TRUE(grid->Locate("ID", TValue(2500)));
    // Locate makes the row it finds the current one, and FieldValue reads from the current row.
    EXPECT_EQ(grid->FieldValue("NOME").AsString(), "NOME 2500");
    // In ID order the row is the 2500th, so a count under 3000 leaves room for the rest of its
    // block and little else.
    EXPECT_LT(grid->RecordCount(), 3000);
    // A field the result lacks raises an exception instead of giving an empty value, so a misspelt
    // name does not pass unnoticed.
    EXPECT_THROW(grid->FieldValue("SEM_CAMPO"), Platform::Db::EDatabaseError);
}

TEST_F(TGridFixture, HeaderSortingFilterRowAndValueLists) {
    manager.CarregarDados(*grid);
    grid->ClickHeader(grid->ColumnIndex("DATA"), false);
    grid->ClickHeader(grid->ColumnIndex("DATA"), false); // again: descending
    grid->ClickHeader(grid->ColumnIndex("ID"), true);    // Ctrl+click adds
    // Ascending order is written without a keyword. The second click turned DATA round instead of
    // adding it twice, and ID follows it because its click was the adding kind.
    EXPECT_EQ(manager.getSQL_OrderBy(*grid), "DATA DESC, ID");
    // The number before the caption is the column's place in the ordering, not in the grid: DATA
    // is the third column but sorts first.
    EXPECT_EQ(grid->Model().Columns()[2].Caption, QStringLiteral("1 : Data"));
    EXPECT_EQ(grid->Model().Columns()[0].Caption, QStringLiteral("2 : Código"));
    // The latest date belongs to the ids with remainder 9, and the second key puts the smallest of
    // them, 9, on top.
    EXPECT_EQ(grid->FieldValue("DATA").AsString(), "10/03/2024");
    EXPECT_EQ(grid->FieldValue("ID").AsInteger(), 9);

    grid->SetFilterRowVisible(true);
    // The apostrophe must reach the statement doubled, or it would end the SQL string early. Text
    // without an operator on a text column becomes a "begins with" search, with the percent sign
    // added at the end. No name holds an apostrophe, so the list comes out empty.
    grid->SetFilterText(grid->ColumnIndex("NOME"), QStringLiteral("NOME 12'3"));
    grid->ApplyFilterNow();
    EXPECT_EQ(manager.getSQL_Where(*grid), "NOME LIKE 'NOME 12''3%'");
    EXPECT_EQ(grid->RecordCount(), 0);
    grid->SetFilterText(grid->ColumnIndex("NOME"), QStringLiteral("NOME 1234"));
    // The operator is read from the start of the text, and the decimal comma becomes a point in
    // the SQL. Row 1234 holds exactly 12.34, so it stays only because the comparison includes the
    // limit.
    grid->SetFilterText(grid->ColumnIndex("VALOR"), QStringLiteral(">= 12,34"));
    grid->ApplyFilterNow();
    EXPECT_EQ(manager.getSQL_Where(*grid), "(NOME LIKE 'NOME 1234%') AND (VALOR >= 12.34)");
    // NOME 1234 and NOME 12340..12349.
    EXPECT_EQ(grid->RecordCount(), 11);

    // The value list offers what the other conditions leave, dates as dates.
    const auto dates = grid->OnValueList(grid->ColumnIndex("DATA"));
    // Ids 12340 to 12349 cover all ten remainders, and 1234 repeats one of them, so 11 rows give
    // ten different dates. The check is an assertion because front() needs a list that is not
    // empty.
    ASSERT_EQ(dates.size(), 10u);
    EXPECT_EQ(dates.front().AsString(), "01/03/2024");
    QMenu* menu = grid->ShowValueList(grid->ColumnIndex("DATA"));
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 11); // "(Todos)" and the ten dates
    // Entry 0 lifts the condition, so entry n is the nth date of the ascending list.
    actions[5]->trigger();         // 05/03/2024
    menu->close();
    // The date condition was chosen last but stands between the other two: the conditions follow
    // the order of the columns.
    EXPECT_EQ(manager.getSQL_Where(*grid),
              "(NOME LIKE 'NOME 1234%') AND (DATA = '2024-03-05') AND (VALOR >= 12.34)");
    // 1234 and 12344 fall on that day.
    EXPECT_EQ(grid->RecordCount(), 2);
    // The ordering set by the header clicks survives the filters, so of the two rows on that day
    // the smaller id comes first.
    EXPECT_EQ(grid->FieldValue("ID").AsInteger(), 1234);
}

TEST_F(TGridFixture, FooterTotalsColumnMenuAndFixedColumns) {
    // Both ends of the range count: ids 1 to 10 are ten rows, and 0.01 + 0.02 + ... + 0.10 is
    // 0.55.
    manager.AddFilter(*grid, {RFiltroInfo("ID", std::vector<TValue>{1, 10}, TOperadorCondicional::toEntre)});
    manager.AddSummary(*grid, {{"VALOR", TSummaryKind::skSum}, {"ID", TSummaryKind::skCount}});
    manager.CarregarDados(*grid);
    EXPECT_TRUE(grid->FooterVisible());
    EXPECT_EQ(grid->FooterText(grid->ColumnIndex("VALOR")), QStringLiteral("SOMA = 0,55"));
    EXPECT_EQ(grid->FooterText(grid->ColumnIndex("ID")), QStringLiteral("QTD = 10"));

    // The menu of a numeric column offers five summaries, of a text column only the count.
    QMenu* menu = grid->ShowColumnMenu(grid->ColumnIndex("VALOR"), {});
    // The summaries are the submenu of the column menu, so the entry that carries a menu of its
    // own leads to them.
    QStringList captions;
    QMenu* sumario = nullptr;
    for (QAction* a : menu->actions()) {
        captions << a->text();
        if (a->menu())
            sumario = a->menu();
    }
    EXPECT_TRUE(captions.contains(QStringLiteral("Ocultar coluna \"Valor\"")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Fixar \"Valor\" à esquerda")));
    ASSERT_NE(sumario, nullptr);
    ASSERT_EQ(sumario->actions().size(), 5);
    // The menu reflects the summaries in force: the sum was added above, the average was not.
    EXPECT_TRUE(sumario->actions()[0]->isChecked());  // Soma
    EXPECT_FALSE(sumario->actions()[3]->isChecked()); // Média
    // Triggering the average adds it beside the sum, and the footer changes without another
    // CarregarDados. The average is 0.55 / 10 = 0.055 and shows as 0,05, so the half cent is not
    // rounded up.
    sumario->actions()[3]->trigger();
    menu->close();
    EXPECT_EQ(grid->FooterText(grid->ColumnIndex("VALOR")), QStringLiteral("SOMA = 0,55 | MED = 0,05"));
    QMenu* textMenu = grid->ShowColumnMenu(grid->ColumnIndex("NOME"), {});
    for (QAction* a : textMenu->actions()) {
        if (a->menu()) {
            EXPECT_EQ(a->menu()->actions().size(), 1);
        }
    }
    textMenu->close();

    grid->FixarColuna("VALOR", true);
    EXPECT_TRUE(grid->ColumnFixed(grid->ColumnIndex("VALOR")));
    // ColumnIndex gives the position in the column definitions, which stays 3 for VALOR. Fixing
    // moves the column on screen only, so the check has to ask the header for the visual position.
    EXPECT_EQ(grid->Table().horizontalHeader()->visualIndex(grid->ColumnIndex("VALOR")), 0);
    grid->FixarColuna("VALOR", false);
    EXPECT_FALSE(grid->ColumnFixed(grid->ColumnIndex("VALOR")));

    // The last visible column stays.
    grid->OcultarColuna("ID");
    grid->OcultarColuna("NOME");
    grid->OcultarColuna("DATA");
    grid->OcultarColuna("VALOR");
    // Four calls hide three columns: the fourth is ignored without an exception, since a grid with
    // no column left would give the user nothing to click.
    EXPECT_EQ(grid->VisibleColumnCount(), 1);
    EXPECT_TRUE(grid->ColumnVisible(grid->ColumnIndex("VALOR")));
}

TEST_F(TGridFixture, PrintsAndExportsTheRows) {
    manager.AddFilter(*grid, {RFiltroInfo("ID", TValue(300), TOperadorCondicional::toMenorIgual)});
    manager.CarregarDados(*grid);
    // The grid asks this callback for the heading's data when it builds the heading. The CNPJ is
    // handed over as 14 bare digits and the grid puts in the punctuation.
    grid->CabecalhoImpressao = [] {
        RCabecalhoImpressao cab;
        cab.Empresa = "MUNICÍPIO DE TESTE";
        cab.CNPJ = "12345678000190";
        cab.Usuario = "ANA";
        cab.ImpressoEm = "05/03/2024 às 10:11:12";
        return cab;
    };
    const std::string header = grid->CabecalhoHtml();
    EXPECT_NE(header.find("EMPRESA: MUNICÍPIO DE TESTE"), std::string::npos);
    EXPECT_NE(header.find("CNPJ: 12.345.678/0001-90"), std::string::npos);
    EXPECT_NE(header.find("Usuário: ANA"), std::string::npos);
    EXPECT_NE(header.find("Impresso em: 05/03/2024 às 10:11:12"), std::string::npos);

    QTemporaryDir dir;
    // Reads the remaining blocks, so that the count below is the whole result and not just what
    // has been read so far.
    grid->Model().FetchAll();
    EXPECT_EQ(grid->RecordCount(), 300);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("lista.pdf")));
    grid->Print(printer, QString::fromStdString(header), {});
    // The size shows only that something was drawn; the text of the list is checked through the
    // HTML table below.
    EXPECT_GT(QFile(dir.filePath(QStringLiteral("lista.pdf"))).size(), 1000);
    EXPECT_TRUE(grid->HtmlTable(QStringLiteral("T")).contains(QStringLiteral("NOME 300")));

    std::string error;
    const std::string path = dir.filePath(QStringLiteral("lista.xlsx")).toStdString();
    ASSERT_TRUE(grid->ExportXlsx(path, error)) << error;
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An XLSX file is a ZIP archive, and those begin with the letters PK.
    EXPECT_EQ(file.read(2), QByteArray("PK"));
    // The folder does not exist. At this level a failed export gives false and a message, with no
    // exception; TGridUtils::ExportarParaXLSX reports the same case by throwing.
    EXPECT_FALSE(grid->ExportXlsx(dir.filePath(QStringLiteral("sem/pasta/x.xlsx")).toStdString(), error));
    EXPECT_FALSE(error.empty());
}

TEST_F(TGridFixture, TheSimpleFilterDialogSearchesTheList) {
    manager.CarregarDados(*grid);
    {
        // The second argument is the field to start on. DATA is added second, so finding it
        // selected shows that the dialog did not simply take the first item.
        TFFiltroSimples dialog(*grid, "DATA", &manager);
        dialog.AdicionarItemLike("Nome", "NOME");
        dialog.AdicionarItemData("Data", "DATA");
        dialog.PrepararLista();
        EXPECT_EQ(dialog.getFieldname(), "DATA"); // preselected
        dialog.ListaCampos()->setCurrentRow(0);
        // Goes from the field list to the value page, where the label takes the field's caption
        // and the editor suits the kind of field.
        dialog.EscolherCampo();
        EXPECT_EQ(dialog.LabelCampo()->text(), QStringLiteral("Informe Nome:"));
        // A text field is edited in a plain line edit, and the cast gives null for another kind of
        // editor.
        auto* edit = qobject_cast<QLineEdit*>(dialog.Editor());
        ASSERT_NE(edit, nullptr);
        // Typed in lower case. The dialog turns the text to capitals and puts a percent sign on
        // both sides, which makes it a "contains" search, unlike the filter row's "begins with".
        edit->setText(QStringLiteral("nome 1234"));
        // Sets the condition in the manager and reloads the list, which is why the count below is
        // already 11.
        dialog.Aplicar();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(manager.getSQL_Where(*grid), "NOME LIKE '%NOME 1234%'");
    EXPECT_EQ(grid->RecordCount(), 11);
    // Escape on the value page leaves the list as it was.
    {
        TFFiltroSimples dialog(*grid, {}, &manager);
        dialog.AdicionarItemData("Data", "DATA");
        dialog.PrepararLista();
        dialog.EscolherCampo();
        // The key is sent straight to the editor, so the test does not depend on which widget has
        // the focus.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog.Editor(), &escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(manager.getSQL_Where(*grid), "NOME LIKE '%NOME 1234%'");
}

// The list's own conditions (the slips of one property, the debts of one taxpayer) hold through every change
// of the clerk's filter: the quick search, the filter row, the filter builder joined by OR and the filter
// box's clear each change only the clerk's, and neither the box nor the builder shows the list's own.
TEST_F(TGridFixture, TheListsOwnConditionsHoldThroughEveryChangeOfTheClerksFilter) {
    auto dialogs = UiTest::InstallHeadlessDialogs();
    // One way of changing the clerk's filter: the name shown when the case fails, the change
    // itself, and the WHERE text and row count expected after it.
    struct RCaso {
        const char* Acao;
        std::function<void()> Fazer;
        std::string Where;
        int Linhas;
    };
    // The first case holds a reference to this, so it has to be declared ahead of the table and
    // outlive it.
    TFiltroSQL pesquisa;
    pesquisa.AdicionarItemLike("Nome", "NOME");
    // Each count is taken within the list's own limit of 100. Names with "NOME 5" are then 5 and
    // 50 to 59, 11 rows, whether the search is "contains" or "begins with".
    const RCaso casos[] = {
        {"the quick search",
         [&] { AplicarPesquisa(manager, *grid, pesquisa, pesquisa.Items().front(), TValue("nome 5")); },
         "(ID <= 100) AND (NOME LIKE '%NOME 5%')", 11},
        {"the filter row",
         [&] {
             grid->SetFilterText(grid->ColumnIndex("NOME"), QStringLiteral("NOME 5"));
             grid->ApplyFilterNow();
         },
         "(ID <= 100) AND (NOME LIKE 'NOME 5%')", 11},
        {"the filter builder, joined by OR",
         [&] {
             // The grid calls this with the builder already filled, so the test plays the clerk
             // here. The cast is unchecked and holds because the filter button opens this kind of
             // dialog.
             grid->MostrarConstrutor = [](QDialog& ADialog) {
                 auto& builder = static_cast<TFConstrutorFiltros&>(ADialog);
                 // Only the clerk's condition comes into the builder.
                 EXPECT_EQ(builder.QtdCondicoes(), 1);
                 builder.RemoverCondicao(0);
                 builder.AdicionarCondicao("ID", 0, QStringLiteral("7"));
                 // Row 5000 is in the table but beyond the list's limit. The parentheses round the
                 // OR pair keep it out: without them AND would bind first and the row would come
                 // in. Only 7 remains.
                 builder.AdicionarCondicao("ID", 0, QStringLiteral("5000"));
                 builder.SetOu(true);
                 builder.Confirmar();
             };
             grid->FilterButton()->click();
         },
         "(ID <= 100) AND ((ID = 7) OR (ID = 5000))", 1},
        {"the filter box's clear",
         [&] { grid->findChild<QToolButton*>(QStringLiteral("FilterBoxClear"))->click(); }, "ID <= 100", 100},
    };
    // The cases share one grid and one manager, so each begins by building the same starting state
    // again.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Acao);
        // A view takes its base statement from its query's text, the last statement it ran.
        grid->SetQueryText("SELECT ID, NOME, DATA, VALOR FROM TB_GRID_UI");
        // Registering clears both the list's own conditions and the clerk's, so it must come
        // before the two lines that add them.
        manager.RegisterView(*grid, [this] { grid->Open(manager.getSQL(*grid)); });
        manager.AddFixedFilter(*grid, {RFiltroInfo("ID", TValue(100), TOperadorCondicional::toMenorIgual)});
        // The value brings its own wildcard. With the percent sign only at the end it is a "begins
        // with" condition, and the filter box words it that way.
        manager.AddFilter(*grid, {RFiltroInfo("NOME", TValue("NOME 1%"), TOperadorCondicional::toContem)});
        manager.CarregarDados(*grid);
        grid->Model().FetchAll();
        ASSERT_EQ(grid->RecordCount(), 12); // 1, 10 to 19, 100
        EXPECT_EQ(grid->FilterBoxText().toStdString(), "Nome começa com 'NOME 1'");
        c.Fazer();
        EXPECT_EQ(manager.getSQL_Where(*grid), c.Where);
        grid->Model().FetchAll();
        EXPECT_EQ(grid->RecordCount(), c.Linhas);
        // Whatever the clerk did, the list's own condition is still there, and once only.
        EXPECT_EQ(manager.FiltrosFixos(*grid).size(), 1u);
        // No value used by the clerk in these cases contains 100, so finding it in the box would
        // mean that the list's own limit is being shown.
        EXPECT_EQ(grid->FilterBoxText().toStdString().find("100"), std::string::npos)
            << grid->FilterBoxText().toStdString();
        // Empties the filter row, so that the text typed in the second case does not carry over
        // into the next ones.
        grid->ClearFilterTexts();
    }
    // Registered again, the view starts without them.
    grid->SetQueryText("SELECT ID, NOME, DATA, VALOR FROM TB_GRID_UI");
    // No filter is added after this registration, so an empty WHERE shows that both kinds of
    // condition are gone.
    manager.RegisterView(*grid, [this] { grid->Open(manager.getSQL(*grid)); });
    EXPECT_TRUE(manager.FiltrosFixos(*grid).empty());
    EXPECT_EQ(manager.getSQL_Where(*grid), "");
}

// A condition on a field that no column carries yet (one the screen does not show, whose hidden column comes
// with the first rows) restricts the list all the same, the list's own and the clerk's alike. Once the view
// has loaded, a field its result lacks adds nothing; before that, it fails at the load, never widening the
// list.
TEST_F(TGridFixture, AConditionOnAFieldNoColumnCarriesRestrictsTheList) {
    TServerGridView lista(
        QStringLiteral("lista"), "SELECT ID, NOME, DATA, VALOR FROM TB_GRID_UI",
        [] { return UiTest::Connection(); }, &manager);
    lista.SetViewKey("FListaSemColunas.view");
    // VALOR and DATA are in the statement but not among the columns, and the two conditions below
    // are on exactly those fields.
    lista.DefineColumns({{"ID", "Código", TGridFieldKind::Numero}, {"NOME", "Nome", TGridFieldKind::Texto}});
    manager.RegisterView(lista, [&] { lista.Open(manager.getSQL(lista)); });
    // The limit is passed as an exact decimal, and 1.00 is the value of row 100.
    manager.AddFixedFilter(lista, {RFiltroInfo("VALOR", TValue(Platform::Rtl::TDecimal::Parse("1.00")),
                                               TOperadorCondicional::toMenorIgual)});
    manager.AddFilter(lista, {RFiltroInfo("DATA", TValue(Platform::Rtl::EncodeDate(2024, 3, 2)),
                                          TOperadorCondicional::toIgual)});
    manager.CarregarDados(lista);
    lista.Model().FetchAll();
    // Ids up to 100 whose date is the second day: 1, 11, ..., 91.
    EXPECT_EQ(lista.RecordCount(), 10);
    // The field can be read although no column was defined for it: the load brought it along as a
    // hidden one.
    EXPECT_EQ(lista.FieldValue("DATA").AsDateTime(), Platform::Rtl::EncodeDate(2024, 3, 2));
    const std::string carregado = manager.getSQL_Where(lista);
    // After a load the fields of the result are known, so a condition on an unknown one is dropped
    // and the earlier date condition stays as it was.
    manager.AddFilter(lista, {RFiltroInfo("SEM_CAMPO", TValue(1), TOperadorCondicional::toIgual)});
    EXPECT_EQ(manager.getSQL_Where(lista), carregado);
    // Row 91 meets all three conditions: 0.91 is within the limit, and its remainder of 1 puts it
    // on the second day. The new condition joins the others and replaces none.
    manager.AddFilter(lista, {RFiltroInfo("ID", TValue(91), TOperadorCondicional::toIgual)});
    manager.CarregarDados(lista);
    lista.Model().FetchAll();
    EXPECT_EQ(lista.RecordCount(), 1);

    TServerGridView nova(
        QStringLiteral("nova"), "SELECT ID, NOME FROM TB_GRID_UI", [] { return UiTest::Connection(); },
        &manager);
    nova.SetViewKey("FListaNova.view");
    nova.DefineColumns({{"NOME", "Nome", TGridFieldKind::Texto}});
    manager.RegisterView(nova, [&] { nova.Open(manager.getSQL(nova)); });
    // This view has not loaded yet, so nothing can tell whether the field exists. The condition is
    // kept and the load fails, which is better than a list that silently shows more than was asked
    // for.
    manager.AddFilter(nova, {RFiltroInfo("SEM_CAMPO", TValue(1), TOperadorCondicional::toIgual)});
    EXPECT_ANY_THROW(manager.CarregarDados(nova));
}

TEST_F(TBigGridFixture, GroupingReadsOnlyWhatIsShownAndTotalsEachGroup) {
    // Defined again to give VALOR the money mask, which puts the thousands separators into the
    // totals below.
    grid->DefineColumns(
        {{"ID", "Código", TGridFieldKind::Numero},
         {"NOME", "Nome", TGridFieldKind::Texto},
         {"DATA", "Data", TGridFieldKind::Data},
         {"VALOR", "Valor", TGridFieldKind::Numero, Platform::Widgets::TGridDisplayMask::Moeda}});
    manager.AddOrder(*grid, {{"ID", TOrderDirection::odAscending}});
    manager.AddSummary(*grid, {{"VALOR", TSummaryKind::skSum}, {"ID", TSummaryKind::skCount}});
    manager.CarregarDados(*grid);
    // Taken after the first load, to show that grouping costs exactly one more.
    const int before = loads;
    // "Agrupar por": the group-by box shows, the column hides, the list reloads ordered by it first.
    QMenu* menu = grid->ShowColumnMenu(grid->ColumnIndex("DATA"), {});
    QAction* agrupar = Acao(*menu, QStringLiteral("Agrupar por \"Data\""));
    ASSERT_NE(agrupar, nullptr);
    agrupar->trigger();
    menu->close();
    EXPECT_EQ(loads, before + 1);
    EXPECT_TRUE(grid->GroupByBoxVisible());
    EXPECT_FALSE(grid->ColumnVisible(grid->ColumnIndex("DATA")));
    EXPECT_EQ(grid->GroupedColumnCount(), 1);
    EXPECT_EQ(manager.getSQL_OrderBy(*grid), "DATA, ID");
    // The first block only: the first group is open, 10,000 rows long.
    auto& model = grid->Model();
    // The group's header takes row 0 of the display, yet RecordCount still equals one block: it
    // counts rows of data, not headers.
    EXPECT_EQ(grid->RecordCount(), Platform::Widgets::TGridModel::BlockSize);
    EXPECT_EQ(model.RowKind(0), Platform::Widgets::TGridRowKind::GroupHeader);
    EXPECT_EQ(model.GroupCaption(0).toStdString(), "- Data : 01/03/2024");
    // The first date belongs to the ids that divide by ten, and 10 is the smallest of them.
    EXPECT_EQ(grid->FieldValue("ID").AsInteger(), 10) << "the first data row is current";
    // Locating a row of the second group reads past the first one, which closes with its footer.
    ASSERT_TRUE(grid->Locate("ID", TValue(1)));
    // Row 1 opens the second group, so it is the 10,001st data row. The limit allows the block it
    // lies in, not a reading of the whole table.
    EXPECT_LT(grid->RecordCount(), 10200);
    // Row numbers on display include the headers and footers, so a data row has to be translated
    // first. Data row 9999, counted from zero, is the last of the first group, and its footer
    // comes right after it.
    const int footer = model.DisplayIndex(9999) + 1;
    ASSERT_EQ(model.RowKind(footer), Platform::Widgets::TGridRowKind::GroupFooter);
    // The group holds 10, 20, ... 100,000, which add up to 500,050,000; in hundredths that is
    // 5,000,500.00.
    EXPECT_EQ(model.CellText(footer, grid->ColumnIndex("VALOR")).toStdString(), "SOMA = 5.000.500,00");
    EXPECT_EQ(model.CellText(footer, grid->ColumnIndex("ID")).toStdString(), "QTD = 10.000");
    EXPECT_EQ(model.RowKind(footer + 1), Platform::Widgets::TGridRowKind::GroupHeader);
    // The footer still totals the whole result, from the database.
    EXPECT_EQ(grid->FooterText(grid->ColumnIndex("VALOR")), QStringLiteral("SOMA = 50.000.500,00"));
    // The menu no longer offers grouping by the grouped column; F6's ungrouping shows it again.
    QMenu* again = grid->ShowColumnMenu(grid->ColumnIndex("DATA"), {});
    EXPECT_EQ(Acao(*again, QStringLiteral("Agrupar por \"Data\"")), nullptr);
    again->close();
    // Takes the grouping column out of the ordering too, and the order by ID set at the start is
    // left.
    grid->UngroupAll();
    EXPECT_EQ(grid->GroupedColumnCount(), 0);
    EXPECT_TRUE(grid->ColumnVisible(grid->ColumnIndex("DATA")));
    EXPECT_EQ(manager.getSQL_OrderBy(*grid), "ID");
    EXPECT_EQ(model.RowKind(0), Platform::Widgets::TGridRowKind::Data);
}

TEST_F(TBigGridFixture, TheFilterBuilderJoinsItsConditionsByOr) {
    auto dialogs = UiTest::InstallHeadlessDialogs();
    manager.AddOrder(*grid, {{"ID", TOrderDirection::odAscending}});
    manager.CarregarDados(*grid);
    const auto& ops = TFConstrutorFiltros::Operadores();
    // Finds an operator by its caption, so the test does not depend on the order of the list. It
    // gives -1 for a caption that is not there.
    auto indexOf = [&](const char* ACaption) {
        for (std::size_t i = 0; i < ops.size(); ++i)
            if (std::string(ops[i].Caption) == ACaption)
                return static_cast<int>(i);
        return -1;
    };
    // The callback runs once for each click on the filter button. The first run builds the filter,
    // the second finds it again.
    int seen = 0;
    grid->MostrarConstrutor = [&](QDialog& ADialog) {
        auto& builder = static_cast<TFConstrutorFiltros&>(ADialog);
        EXPECT_EQ(builder.windowTitle(), QStringLiteral("Construtor de Filtros"));
        if (seen++ == 0) {
            builder.AdicionarCondicao("ID", indexOf("é menor que"), QStringLiteral("6"));
            builder.AdicionarCondicao("NOME", indexOf("contém"), QStringLiteral("9999"));
            // A line without its value keeps the builder open.
            builder.AdicionarCondicao("VALOR", indexOf("está entre"), QStringLiteral("1"));
            // "Está entre" takes two values and the line has only the first, so Confirmar refuses,
            // names the column by its caption and leaves the dialog unaccepted. The incomplete
            // line is then removed by its index, 2, the third added.
            builder.Confirmar();
            EXPECT_NE(builder.result(), QDialog::Accepted);
            EXPECT_EQ(dialogs->Shown().back().Message, "Informe o valor da condição de Valor!");
            builder.RemoverCondicao(2);
            builder.SetOu(true);
        } else {
            // The filter in force comes back into the builder.
            EXPECT_EQ(builder.QtdCondicoes(), 2);
            EXPECT_TRUE(builder.Ou());
        }
        // Both runs end here. In the second nothing was changed, so confirming must give the same
        // filter back.
        builder.Confirmar();
    };
    grid->FilterButton()->click();
    // The outer parentheses keep the OR pair together as one condition, so that others can be
    // joined to it by AND.
    EXPECT_EQ(manager.getSQL_Where(*grid), "((ID < 6) OR (NOME LIKE '%9999%'))");
    // The 19 names are 9999 itself, the nine from 19999 to 99999 that end in 9999, and the ten
    // from 99990 to 99999, less 99999, which was counted twice. None of them is below 6, so the OR
    // gives 5 + 19 rows.
    grid->Model().FetchAll();
    // IDs 1 to 5, and the 19 names that hold 9999.
    EXPECT_EQ(grid->RecordCount(), 24);
    grid->FilterButton()->click();
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(grid->RecordCount(), 24);
}

TEST_F(TBigGridFixture, StyleRulesMasksAndColumnsFixedAtTheRight) {
    grid->DefineColumns(
        {{"ID", "Código", TGridFieldKind::Numero},
         {"NOME", "Nome", TGridFieldKind::Texto},
         {"DATA", "Data", TGridFieldKind::Data},
         {"VALOR", "Valor", TGridFieldKind::Numero, Platform::Widgets::TGridDisplayMask::Moeda}});
    // Called for the cells as they are drawn. What it leaves unset stays at the grid's default, so
    // the other fields are not touched.
    grid->OnGetContentStyle = [](const std::string& AField, int, Platform::Widgets::TGridCellStyle& AStyle) {
        if (AField == "VALOR")
            AStyle.Text = QColor(0, 0, 255);
    };
    manager.AddOrder(*grid, {{"ID", TOrderDirection::odAscending}});
    manager.CarregarDados(*grid);
    auto& model = grid->Model();
    // The remainder is 23456. Counted from zero in ID order that is data row 23455, and its value
    // is 234.56.
    ASSERT_TRUE(grid->Locate("ID", TValue(123456 % 100000)));
    const int row = model.DisplayIndex(23455);
    EXPECT_EQ(model.data(model.index(row, grid->ColumnIndex("VALOR")), Qt::DisplayRole).toString(),
              QStringLiteral("234,56"));
    EXPECT_EQ(model.data(model.index(row, grid->ColumnIndex("VALOR")), Qt::ForegroundRole).value<QColor>(),
              QColor(0, 0, 255));
    // A cell without a colour of its own gives an invalid value, which leaves the choice to the
    // view.
    EXPECT_FALSE(model.data(model.index(row, grid->ColumnIndex("NOME")), Qt::ForegroundRole).isValid());
    // The shared controls module's rules: the sorted header, the selected row, the filter row.
    EXPECT_TRUE(
        model.headerData(grid->ColumnIndex("ID"), Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model.headerData(grid->ColumnIndex("ID"), Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
              QColor(208, 208, 208));
    EXPECT_TRUE(grid->Table().styleSheet().contains(QStringLiteral("#b9e3ff")));
    EXPECT_TRUE(grid->findChild<QWidget*>(QStringLiteral("FilterRow"))
                    ->styleSheet()
                    .contains(QStringLiteral("#ffedb0")));
    // Best fit: every column fits its caption.
    const QFontMetrics metrics(grid->Table().font());
    for (int c = 0; c < 4; ++c)
        EXPECT_GE(grid->Table().columnWidth(c),
                  metrics.horizontalAdvance(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()))
            << c;

    // "Fixar à direita" from the column menu, and back.
    QMenu* menu = grid->ShowColumnMenu(grid->ColumnIndex("NOME"), {});
    QAction* direita = Acao(*menu, QStringLiteral("Fixar \"Nome\" à direita"));
    ASSERT_NE(direita, nullptr);
    direita->trigger();
    menu->close();
    EXPECT_TRUE(grid->ColumnFixedRight(grid->ColumnIndex("NOME")));
    // Fixed at the right means last on screen, after the columns that scroll.
    EXPECT_EQ(grid->Table().horizontalHeader()->visualIndex(grid->ColumnIndex("NOME")),
              grid->Table().horizontalHeader()->count() - 1);
    // The menu is built anew for each call, so it shows the column's present state: it now offers
    // to release it and no longer to fix it at the left.
    QMenu* again = grid->ShowColumnMenu(grid->ColumnIndex("NOME"), {});
    QStringList captions;
    for (QAction* a : again->actions())
        captions << a->text();
    again->close();
    EXPECT_TRUE(captions.contains(QStringLiteral("Desafixar coluna \"Nome\"")));
    EXPECT_FALSE(captions.contains(QStringLiteral("Fixar \"Nome\" à esquerda")));
    grid->FixarColunaDireita("NOME", false);
    // Released, the column goes back to where it stood before, second from the left.
    EXPECT_EQ(grid->Table().horizontalHeader()->visualIndex(grid->ColumnIndex("NOME")), 1);
}

TEST_F(TGridFixture, ThePrintoutCarriesTheLogoOnlyWhenItIsAJpeg) {
    manager.AddFilter(*grid, {RFiltroInfo("ID", TValue(300), TOperadorCondicional::toMenorIgual)});
    manager.CarregarDados(*grid);
    QImage logo(200, 100, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    // The same picture in two encodings, so only the format can make the difference between the
    // first two cases. The third has no logo at all.
    QByteArray jpeg, png;
    QBuffer jb(&jpeg), pb(&png);
    jb.open(QIODevice::WriteOnly);
    pb.open(QIODevice::WriteOnly);
    logo.save(&jb, "JPEG");
    logo.save(&pb, "PNG");
    struct RCase {
        QByteArray Bytes;
        bool Printed;
    };
    for (const auto& c : {RCase{jpeg, true}, RCase{png, false}, RCase{{}, false}}) {
        // The case is copied into the callback. The grid keeps the callback after the loop, and
        // ImprimirEm below still uses the last one, so a reference to the loop variable would
        // point to an element that is gone.
        grid->CabecalhoImpressao = [c] {
            RCabecalhoImpressao cab;
            cab.Empresa = "MUNICÍPIO DE TESTE";
            cab.CNPJ = "12345678000190";
            cab.Logo.assign(c.Bytes.begin(), c.Bytes.end());
            cab.RodapeEsquerda = "Fenadral";
            cab.RodapeDireita = "www.fornecedor.example";
            return cab;
        };
        const auto page = grid->PaginaImpressao();
        EXPECT_EQ(!page.Logo.isNull(), c.Printed);
        if (c.Printed) {
            EXPECT_EQ(page.Logo.height(), 50) << "scaled to 50 pixels high";
        }
        ASSERT_EQ(page.HeaderLeft.size(), 2);
        // With a logo beside it the line begins with a space. The assertion on the size above
        // keeps this index within the list.
        EXPECT_EQ(page.HeaderLeft[1].toStdString(),
                  std::string(c.Printed ? " " : "") + "CNPJ: 12.345.678/0001-90");
        // The page description keeps the page number and the total as placeholders, since neither
        // is known before printing.
        EXPECT_EQ(page.HeaderRight.last().toStdString(), "Página: [Page #] de [Total Pages]");
        EXPECT_EQ(page.FooterRight.toStdString(), "www.fornecedor.example");
    }
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("lista.pdf")));
    EXPECT_GE(grid->ImprimirEm(printer), 2);
}

TEST_F(TGridFixture, TheSpreadsheetExportAsksWhereAndOffersToOpenTheFile) {
    auto dialogs = UiTest::InstallHeadlessDialogs();
    manager.AddFilter(*grid, {RFiltroInfo("ID", TValue(250), TOperadorCondicional::toMenorIgual)});
    manager.CarregarDados(*grid);
    QTemporaryDir dir;
    std::string proposed, opened;
    std::string chosen = dir.filePath(QStringLiteral("ruas.xlsx")).toStdString();
    // These two hooks take the place of the file chooser and of opening the file. They hold the
    // local variables by reference, so changing chosen further down changes the next answer.
    TGridUtils::EscolherArquivo = [&](const std::string& AProposto) {
        proposed = AProposto;
        return chosen;
    };
    TGridUtils::AbrirArquivo = [&](const std::string& APath) { opened = APath; };
    // The answer is queued before the export, because the question is asked and answered inside
    // that call.
    dialogs->PushAnswer(true);
    TGridUtils::ExportarParaXLSX(*grid, "LOGRADOUROS - TESTE");
    // The proposed name is the title given, with the extension added.
    EXPECT_EQ(proposed, "LOGRADOUROS - TESTE.xlsx");
    EXPECT_EQ(dialogs->Shown().back().Title, "Exportação");
    EXPECT_EQ(dialogs->Shown().back().Message,
              "Exportação realizada com sucesso. Deseja abrir o arquivo agora?");
    EXPECT_EQ(opened, chosen);
    EXPECT_EQ(grid->RecordCount(), 250) << "every row of the result, not only the ones read";
    EXPECT_GT(QFile(QString::fromStdString(chosen)).size(), 1000);
    // No: the file stays closed. Cancelled: nothing is written or asked.
    opened.clear();
    dialogs->PushAnswer(false);
    TGridUtils::ExportarParaXLSX(*grid, "x.xlsx");
    EXPECT_TRUE(opened.empty());
    const auto asked = dialogs->Shown().size();
    // An empty path from the chooser means that the user cancelled. No answer is queued this time,
    // as no question may come.
    chosen.clear();
    TGridUtils::ExportarParaXLSX(*grid, "x");
    EXPECT_EQ(dialogs->Shown().size(), asked);
    // The folder is missing, so the write fails before the question about opening the file, and no
    // answer is needed here either.
    chosen = dir.filePath(QStringLiteral("sem/pasta/x.xlsx")).toStdString();
    EXPECT_THROW(TGridUtils::ExportarParaXLSX(*grid, "x"), Platform::Rtl::EInOutError);
}

TEST(Cores, OnlyEditControlsChangeTheirColours) {
    UiTest::Application();
    QLineEdit edit;
    QComboBox combo;
    QPushButton button;
    // The handlers are called directly, without moving the focus. Leaving a control sets the
    // resting colours explicitly instead of clearing them, so white and the blue border are
    // expected.
    for (QWidget* w : std::initializer_list<QWidget*>{&edit, &combo}) {
        TCores::OnEnter(w);
        EXPECT_EQ(Platform::Widgets::FillColor(w), QColor(255, 255, 217));
        EXPECT_EQ(Platform::Widgets::BorderColor(w), QColor(232, 169, 48));
        TCores::OnExit(w);
        EXPECT_EQ(Platform::Widgets::FillColor(w), QColor(255, 255, 255));
        EXPECT_EQ(Platform::Widgets::BorderColor(w), QColor(130, 130, 255));
    }
    // An invalid colour means that no fill was ever set: for a control that is not edited the call
    // does nothing.
    TCores::OnEnter(&button);
    EXPECT_FALSE(Platform::Widgets::FillColor(&button).isValid());
}

TEST_F(TGridFixture, SummaryColumnsFitTheirTotalsAfterAFilterChange) {
    manager.AddSummary(*grid, {{"VALOR", TSummaryKind::skSum}});
    manager.CarregarDados(*grid);
    const int valor = grid->ColumnIndex("VALOR");
    // Far too narrow for the total, so a width that fits afterwards can only come from the reload.
    grid->Table().setColumnWidth(valor, 12);
    // Matches every row, so the total stays the same and only the reload itself is tested.
    grid->SetFilterText(grid->ColumnIndex("ID"), QStringLiteral(">= 1"));
    grid->ApplyFilterNow();
    const QFontMetrics metrics(grid->Table().font());
    EXPECT_GE(grid->Table().columnWidth(valor), metrics.horizontalAdvance(grid->FooterText(valor)));
    // A view registered with best fit switched off keeps its widths.
    TServerGridView other(
        QStringLiteral("outra"), "SELECT ID, VALOR FROM TB_GRID_UI", [] { return UiTest::Connection(); },
        &manager);
    manager.RegisterView(
        other, [&] { other.Open(manager.getSQL(other)); }, TViewOptions{TViewOption::voApplyBestFitDisabled});
    manager.AddSummary(other, {{"VALOR", TSummaryKind::skSum}});
    manager.CarregarDados(other);
    other.Table().setColumnWidth(other.ColumnIndex("VALOR"), 12);
    // The width is read back and compared as it stands, so the check does not depend on the header
    // having accepted exactly 12.
    const int narrow = other.Table().columnWidth(other.ColumnIndex("VALOR"));
    manager.FilterChanged(other, {RFiltroInfo("ID", TValue(5), TOperadorCondicional::toMaior)});
    EXPECT_EQ(other.Table().columnWidth(other.ColumnIndex("VALOR")), narrow);
}

TEST(Imagem, TheLogoIsScaledToItsHeightInProportion) {
    UiTest::Application();
    // A picture's size, the height asked for and the width that must result. 101 x 40 to a height
    // of 50 is 126.25 wide, so 126.
    struct RCase {
        int Width, Height, NewHeight, NewWidth;
    };
    // The width rounds half to even: 3 x 2 to a height of 5 is 7.5 wide, so 8; 5 x 2 to 5 is 12.5, so 12.
    for (const auto& c :
         {RCase{200, 100, 50, 100}, RCase{101, 40, 50, 126}, RCase{3, 2, 5, 8}, RCase{5, 2, 5, 12}}) {
        QImage image(c.Width, c.Height, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        Zuv::App::TJPEGImage jpeg;
        jpeg.Data.assign(bytes.begin(), bytes.end());
        // Works in place: the object holds the smaller picture afterwards, still encoded as JPEG,
        // as the check on its bytes below shows.
        TFuncoesImagem::RedimensionarImagem(jpeg, c.NewHeight);
        const QImage scaled = TFuncoesImagem::ParaQImage(jpeg);
        EXPECT_EQ(scaled.height(), c.NewHeight);
        EXPECT_EQ(scaled.width(), c.NewWidth) << c.Width << "x" << c.Height;
        EXPECT_TRUE(EhJPEG(jpeg.Data));
    }
    Zuv::App::TJPEGImage nothing;
    // Three bytes that are no picture. They raise a conversion error instead of leaving an empty
    // logo.
    nothing.Data = {1, 2, 3};
    EXPECT_THROW(TFuncoesImagem::RedimensionarImagem(nothing, 50), Platform::Rtl::EConvertError);
}

// A window that opens its grid itself (the bank return window on a new file) gets totals that fit their
// columns too, whatever width the columns had before ("SOMA = 40.517,5" cut at the edge).
TEST_F(TGridFixture, SummaryColumnsFitTheirTotalsWhenTheWindowOpensTheGridItself) {
    manager.AddSummary(*grid, {{"VALOR", TSummaryKind::skSum}});
    manager.CarregarDados(*grid);
    const int valor = grid->ColumnIndex("VALOR");
    grid->Table().setColumnWidth(valor, 12);
    // Opens the grid directly, past the manager's load, so the columns have to be fitted by the
    // opening itself.
    grid->Open(manager.getSQL(*grid));
    const QFontMetrics metrics(grid->Table().font());
    // An empty text has no width and would fit any column, so the comparison below means something
    // only when there is a total.
    ASSERT_FALSE(grid->FooterText(valor).isEmpty());
    EXPECT_GE(grid->Table().columnWidth(valor), metrics.horizontalAdvance(grid->FooterText(valor)));
}

// Every column, field, filter, grouping and band question of a view with a band row, one band hidden by its
// chooser and one column hidden by the column table, before and after the first load.
TEST_F(TGridFixture, TheViewFunctionsAnswerOverABandedViewWithAHiddenColumnAndAHiddenBand) {
    using F = TViewFunctions;
    // Three bands in the order they are first named: LANÇAMENTO is 0 with ID and NOME, DATA is 1
    // and VALOR is 2. NOME is hidden by itself, so band 0 shows ID alone.
    grid->DefineColumns({ColunaGrade("ID", "Código", TGridFieldKind::Numero).NaBanda("LANÇAMENTO"),
                         ColunaGrade("NOME", "Nome").NaBanda("LANÇAMENTO").Oculta(),
                         ColunaGrade("DATA", "Data", TGridFieldKind::Data).NaBanda("DATA"),
                         ColunaGrade("VALOR", "Valor", TGridFieldKind::Numero).NaBanda("VALOR")});
    // Turns a column that may be missing into text, so that every answer fits the same table of
    // strings.
    const auto campo = [](const std::optional<RGridColumnInfo>& AColumn) {
        return AColumn ? AColumn->FieldName : std::string("(nenhuma)");
    };
    const auto sim = [](bool A) { return std::string(A ? "sim" : "não"); };
    // Before the first load no column has a field of the result.
    EXPECT_EQ(F::ColumnField(*grid, 0), "");

    manager.CarregarDados(*grid);
    ASSERT_NE(grid->Bandas(), nullptr);
    // Hides band 1 and with it its only column, DATA, which is not marked as hidden itself.
    grid->Bandas()->SetBandVisible(1, false);
    manager.AddFilter(*grid,
                      {RFiltroInfo("NOME", TValue(std::string("NOME 1")), TOperadorCondicional::toContem)});
    grid->SetFocusedColumn("VALOR");
    // The WHERE and the row count are noted before the two setters, because the table checks that
    // neither call changes them.
    const std::string where = manager.getSQL_Where(*grid);
    const int rows = grid->RecordCount();
    F::SetGridMode(*grid, false);
    F::SetAutoDataSetFilter(*grid, true);

    struct TCaso {
        const char* Membro;
        std::string Resposta;
        std::string Esperada;
    };
    // The answers are taken while the table is being built, so they all describe the view as it
    // stands here. Two bands and two columns show: NOME is hidden by itself and DATA through its
    // band. An index out of range gives an empty answer, and a band past the last counts as empty.
    const std::vector<TCaso> casos = {
        {"Column(0)", campo(F::Column(*grid, 0)), "ID"},
        {"Column(1), hidden", campo(F::Column(*grid, 1)), "NOME"},
        {"Column(4)", campo(F::Column(*grid, 4)), "(nenhuma)"},
        {"Column(-1)", campo(F::Column(*grid, -1)), "(nenhuma)"},
        {"Column(DATA)", F::Column(*grid, "DATA")->Caption, "Data"},
        {"Column(data): case counts", campo(F::Column(*grid, "data")), "(nenhuma)"},
        {"Column(NADA)", campo(F::Column(*grid, "NADA")), "(nenhuma)"},
        {"ColumnCount", std::to_string(F::ColumnCount(*grid)), "4"},
        {"ColumnField(3)", F::ColumnField(*grid, 3), "VALOR"},
        {"ColumnField(9)", F::ColumnField(*grid, 9), ""},
        {"Field(valor)", F::Field(*grid, ColunaGrade("valor", "Valor")), "VALOR"},
        {"Field(NADA)", F::Field(*grid, ColunaGrade("NADA", "Nada")), ""},
        {"ColumnFiltered(1)", sim(F::ColumnFiltered(manager, *grid, 1)), "sim"},
        {"ColumnFiltered(0)", sim(F::ColumnFiltered(manager, *grid, 0)), "não"},
        {"ColumnFiltered(9)", sim(F::ColumnFiltered(manager, *grid, 9)), "não"},
        {"Dataset", sim(&F::Dataset(*grid) == static_cast<IGridView*>(grid.get())), "sim"},
        {"FieldName(column)", F::FieldName(*F::Column(*grid, 2)), "DATA"},
        {"FieldName(2)", F::FieldName(*grid, 2), "DATA"},
        {"FieldName(7)", F::FieldName(*grid, 7), ""},
        {"FilterRow", sim(F::FilterRow(*grid)), "não"},
        {"FocusedColumn", campo(F::FocusedColumn(*grid)), "VALOR"},
        {"GroupedColumnCount", std::to_string(F::GroupedColumnCount(*grid)), "0"},
        {"GroupedColumn(0)", campo(F::GroupedColumn(*grid, 0)), "(nenhuma)"},
        {"IsBandEmpty(0): one column shows", sim(F::IsBandEmpty(*grid, 0)), "não"},
        {"IsBandEmpty(1): hidden band", sim(F::IsBandEmpty(*grid, 1)), "sim"},
        {"IsBandEmpty(2)", sim(F::IsBandEmpty(*grid, 2)), "não"},
        {"IsBandEmpty(3)", sim(F::IsBandEmpty(*grid, 3)), "sim"},
        {"SetGridMode, SetAutoDataSetFilter: the WHERE stays", manager.getSQL_Where(*grid), where},
        {"SetGridMode, SetAutoDataSetFilter: the rows stay", std::to_string(grid->RecordCount()),
         std::to_string(rows)},
        {"VisibledBandCount", std::to_string(F::VisibledBandCount(*grid)), "2"},
        {"VisibledColumnCount", std::to_string(F::VisibledColumnCount(*grid)), "2"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.Resposta, c.Esperada) << c.Membro;
    // Without a condition in force the line on the unchanged WHERE would only compare two empty
    // texts.
    EXPECT_FALSE(where.empty());

    // Grouping by the band's one shown column empties that band too.
    grid->SetFilterRowVisible(true);
    // Grouping hides the ID column, and the other column of that band was hidden already. What
    // remains is VALOR in its own band, hence one band and one column.
    grid->AgruparPor("ID");
    EXPECT_EQ(sim(F::FilterRow(*grid)), "sim");
    EXPECT_EQ(F::GroupedColumnCount(*grid), 1);
    EXPECT_EQ(campo(F::GroupedColumn(*grid, 0)), "ID");
    EXPECT_TRUE(F::IsBandEmpty(*grid, 0));
    EXPECT_EQ(F::VisibledBandCount(*grid), 1);
    EXPECT_EQ(F::VisibledColumnCount(*grid), 1);
}

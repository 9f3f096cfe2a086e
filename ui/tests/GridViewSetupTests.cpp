// What the grid layer gives every registered view, offscreen over the fixture database: the set-up its
// options ask for (incremental search, navigator), the band row and the column chooser from the screen's
// column table (hidden columns offered, fields only read left out, a shown column kept shown across reloads),
// the filter box naming the conditions and clearing them, the export headed by the long captions, the footer
// totals of rows a screen holds, the audit-log viewer's columns and the simple filter's field list.
#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include "Platform.Widgets.GridBands.h"
#include "UFFiltroSimples.h"
#include "UPlanilhaXlsx.h"
#include "UiTestSupport.h"
#include "Vantrel.Audit.UI.LogEventos.h"
#include "Vantrel.UI.Grid.Server.h"
#include "uDMControles.h"

using namespace Zuv::Ui;
using Platform::Rtl::TValue;

namespace GridViewSetupTests {

// TB_GRADE_OPCOES_UI: five permits of two taxpayers, made once per executable.
void TabelaDasOpcoes() {
    static bool feita = false;
    if (feita)
        return;
    auto q = UiTest::Connection()->CreateQuery();
    q->ExecSQL("create table TB_GRADE_OPCOES_UI (ID_ALVARA integer not null primary key, STATUS char(1), "
               "DATA_LANCAMENTO date, ID_CONTRIBUINTE integer, NOME varchar(60), VALOR numeric(15,2), "
               "CODIGO varchar(8))");
    const char* linhas[] = {"1, 'L', '2024-03-01', 501, 'ANA MARIA', 150.00, '11120200'",
                            "2, 'E', '2024-03-02', 501, 'ANA MARIA', 1200.50, '11120300'",
                            "3, 'C', '2024-03-05', 502, 'MARCOS', 10.00, '1112'",
                            "4, 'L', '2024-04-01', 502, 'MARCOS', 99.99, NULL",
                            "5, 'E', '2024-04-02', 502, 'MARCOS', 0.01, '11129900'"};
    for (const char* l : linhas)
        q->ExecSQL(std::string("insert into TB_GRADE_OPCOES_UI values (") + l + ")");
    feita = true;
}

// The permits' column table: two bands, two codes told apart by their long captions, a hidden column the
// chooser offers and the status, only read.
std::vector<RGridColumnInfo> ColunasDasOpcoes() {
    using K = TGridFieldKind;
    return {ColunaGrade("ID_ALVARA", "CÓDIGO", K::Numero).Longa("CÓDIGO DO ALVARÁ").NaBanda("ALVARÁ"),
            ColunaGrade("STATUS", "STATUS").NaoPersonalizavel().NaBanda("ALVARÁ"),
            ColunaGrade("DATA_LANCAMENTO", "LANÇAMENTO", K::Data).Longa("DATA LANÇAMENTO").NaBanda("ALVARÁ"),
            ColunaGrade("VALOR", "VALOR", K::Numero).Formato("#,0.00").Oculta().NaBanda("ALVARÁ"),
            ColunaGrade("ID_CONTRIBUINTE", "CÓDIGO", K::Numero)
                .Longa("CÓDIGO DO CONTRIBUINTE")
                .NaBanda("CONTRIBUINTE"),
            ColunaGrade("NOME", "NOME DO CONTRIBUINTE").NaBanda("CONTRIBUINTE")};
}

struct TGradeDasOpcoes : ::testing::Test {
    void SetUp() override {
        UiTest::Application();
        TabelaDasOpcoes();
        Grade = std::make_unique<TServerGridView>(
            QStringLiteral("view"),
            "SELECT ID_ALVARA, STATUS, DATA_LANCAMENTO, ID_CONTRIBUINTE, NOME, VALOR, CODIGO FROM "
            "TB_GRADE_OPCOES_UI",
            [] { return UiTest::Connection(); }, &Gerente);
        Grade->SetViewKey("FAlvarasOpcoes.view");
        Grade->DefineColumns(ColunasDasOpcoes());
        Grade->resize(900, 400);
    }
    void Registrar() {
        Gerente.RegisterView(*Grade, [this] { Grade->Open(Gerente.getSQL(*Grade)); });
        Gerente.AddOrder(*Grade, {{"ID_ALVARA", TOrderDirection::odAscending}});
    }
    // The chooser's entries as "caption+" (ticked) or "caption-".
    QStringList Escolhedor() {
        QWidget* popup = Grade->ShowColumnChooser();
        QStringList entradas;
        if (auto* lista = popup->findChild<QListWidget*>(QStringLiteral("ColumnChooserList")))
            for (int i = 0; i < lista->count(); ++i)
                entradas << lista->item(i)->text() +
                                (lista->item(i)->checkState() == Qt::Checked ? "+" : "-");
        popup->close();
        return entradas;
    }
    TcxGridManager Gerente;
    std::unique_ptr<TServerGridView> Grade;
};

} // namespace GridViewSetupTests

using GridViewSetupTests::TGradeDasOpcoes;

// The registration sets the view up by its options: the defaults keep the incremental search and the
// navigator, voIncSearchDisabled switches the search off, voNavigatorBarDisabled (also in the plain options
// of a view without callback) hides the navigator.
TEST_F(TGradeDasOpcoes, TheRegistrationSetsTheViewUpByItsOptions) {
    struct RCaso {
        const char* Nome;
        std::function<void()> Registrar;
        bool Busca;
        bool Navegador;
    };
    const auto carga = [this] { Grade->Open(Gerente.getSQL(*Grade)); };
    const RCaso casos[] = {
        {"padrão", [&] { Gerente.RegisterView(*Grade, carga); }, true, true},
        {"sem busca", [&] { Gerente.RegisterView(*Grade, carga, {TViewOption::voIncSearchDisabled}); }, false,
         true},
        {"sem navegador", [&] { Gerente.RegisterView(*Grade, carga, {TViewOption::voNavigatorBarDisabled}); },
         true, false},
        {"simples", [&] { Gerente.RegisterView(*Grade); }, true, false},
    };
    Grade->show();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Nome);
        c.Registrar();
        EXPECT_EQ(Grade->IncSearchEnabled(), c.Busca);
        EXPECT_EQ(Grade->findChild<QWidget*>(QStringLiteral("Navigator"))->isVisible(), c.Navegador);
    }
}

// The column table gives the band row, and the chooser offers the columns by their long captions, the hidden
// one unticked, neither the status nor the field the table does not name; a column shown from the chooser
// stays shown after the reloads.
TEST_F(TGradeDasOpcoes, TheColumnTableGivesTheBandsAndTheChoosersEntries) {
    Registrar();
    Grade->show();
    Gerente.CarregarDados(*Grade);
    ASSERT_NE(Grade->Bandas(), nullptr);
    QApplication::processEvents();
    QStringList bandas;
    for (const auto& celula : Grade->Bandas()->Cells())
        bandas << celula.Caption;
    EXPECT_EQ(bandas, (QStringList{"ALVARÁ", "CONTRIBUINTE"}));
    const QStringList esperado{"CÓDIGO DO ALVARÁ+", "DATA LANÇAMENTO+", "VALOR-", "CÓDIGO DO CONTRIBUINTE+",
                               "NOME DO CONTRIBUINTE+"};
    EXPECT_EQ(Escolhedor(), esperado);
    EXPECT_FALSE(Grade->ColumnVisible(Grade->ColumnIndex("CODIGO"))) << "the field only read stays hidden";
    EXPECT_EQ(Grade->FieldValue("CODIGO").AsString(), "11120200");
    Grade->SetColumnVisible(Grade->ColumnIndex("VALOR"), true);
    Gerente.AddFilter(*Grade, {RFiltroInfo("ID_CONTRIBUINTE", TValue(502), TOperadorCondicional::toIgual)});
    Gerente.CarregarDados(*Grade);
    EXPECT_TRUE(Grade->ColumnVisible(Grade->ColumnIndex("VALOR")));
    EXPECT_EQ(Grade->Model().CellText(0, Grade->ColumnIndex("VALOR")), QStringLiteral("10,00"));
}

// The filter box names the view's conditions by the columns' long captions; its button clears them and the
// list is read again whole.
TEST_F(TGradeDasOpcoes, TheFilterBoxNamesTheConditionsAndClearsThem) {
    Registrar();
    Grade->show();
    Gerente.CarregarDados(*Grade);
    EXPECT_FALSE(Grade->FilterBoxVisible());
    struct RCaso {
        std::vector<RFiltroInfo> Filtros;
        std::string Texto;
        int Linhas;
    };
    const RCaso casos[] = {
        {{RFiltroInfo("DATA_LANCAMENTO", std::vector<TValue>{TValue("01/03/2024"), TValue("31/03/2024")},
                      TOperadorCondicional::toEntre)},
         "DATA LANÇAMENTO entre 01/03/2024 e 31/03/2024",
         3},
        {{RFiltroInfo("NOME", TValue("MAR%"), TOperadorCondicional::toContem),
          RFiltroInfo("ID_CONTRIBUINTE", TValue(502), TOperadorCondicional::toDiferente)},
         "NOME DO CONTRIBUINTE começa com 'MAR' E CÓDIGO DO CONTRIBUINTE <> 502",
         0},
        {{RFiltroInfo("ID_ALVARA", std::vector<TValue>{TValue(1), TValue(5)}, TOperadorCondicional::toIn)},
         "CÓDIGO DO ALVARÁ em (1, 5)",
         2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Texto);
        Gerente.ClearFilters(*Grade);
        Gerente.AddFilter(*Grade, c.Filtros);
        Gerente.CarregarDados(*Grade);
        EXPECT_TRUE(Grade->FilterBoxVisible());
        EXPECT_EQ(Grade->FilterBoxText().toStdString(), c.Texto);
        EXPECT_EQ(Grade->RecordCount(), c.Linhas);
    }
    Grade->SetFilterText(Grade->ColumnIndex("NOME"), QStringLiteral("MAR"));
    Grade->findChild<QToolButton*>(QStringLiteral("FilterBoxClear"))->click();
    EXPECT_TRUE(Gerente.Filtros(*Grade).empty());
    EXPECT_TRUE(Grade->FilterText(Grade->ColumnIndex("NOME")).isEmpty());
    EXPECT_EQ(Grade->RecordCount(), 5);
    EXPECT_FALSE(Grade->FilterBoxVisible());
}

// The export heads each shown column with its long caption (no two "CÓDIGO"), in the header's order, and
// writes a code column through its digit pattern.
TEST_F(TGradeDasOpcoes, TheExportHeadsTheColumnsWithTheirLongCaptions) {
    auto colunas = GridViewSetupTests::ColunasDasOpcoes();
    colunas.push_back(
        ColunaGrade("CODIGO", "COD. ORÇAMENTO").Longa("CÓDIGO DO ORÇAMENTO").Formato("9999.99.99"));
    Grade->DefineColumns(colunas);
    Registrar();
    Grade->show();
    Gerente.CarregarDados(*Grade);
    QTemporaryDir pasta;
    const std::string arquivo = pasta.filePath(QStringLiteral("alvaras.xlsx")).toStdString();
    std::string erro;
    ASSERT_TRUE(Grade->ExportXlsx(arquivo, erro)) << erro;
    const auto planilha = Zuv::App::TPlanilhaXlsx::PrimeiraPlanilha(arquivo);
    ASSERT_EQ(planilha.size(), 6u);
    EXPECT_EQ(planilha[0],
              (std::vector<std::string>{"CÓDIGO DO ALVARÁ", "DATA LANÇAMENTO", "CÓDIGO DO CONTRIBUINTE",
                                        "NOME DO CONTRIBUINTE", "CÓDIGO DO ORÇAMENTO"}));
    EXPECT_EQ(planilha[1].back(), "1112.02.00");
    EXPECT_EQ(planilha[3].back(), "1112");
}

// Rows a screen holds (no statement) on a registered view: the footer sums them in the column's format, the
// current row reads them, and the header does not sort them.
TEST_F(TGradeDasOpcoes, RowsAScreenHoldsTotalTheirFooter) {
    TServerGridView itens(QStringLiteral("gridServicos"), {}, nullptr, &Gerente);
    itens.SetViewKey("FCadNotaOpcoes.viewServicos");
    using K = TGridFieldKind;
    itens.DefineColumns({ColunaGrade("ordem", "ORDEM", K::Numero).Oculta(),
                         ColunaGrade("descricao", "DESCRIÇÃO"),
                         ColunaGrade("valor_total", "VALOR TOTAL", K::Numero).Formato("#,0.00")});
    Gerente.RegisterView(itens);
    Gerente.AddSummary(itens, {{"valor_total", TSummaryKind::skSum}});
    itens.show();
    using Platform::Rtl::TDecimal;
    itens.MostrarLinhas({{TValue(1), TValue("CONSULTORIA"), TValue(TDecimal::Parse("1000.00"))},
                         {TValue(2), TValue("TREINAMENTO"), TValue(TDecimal::Parse("234.50"))}});
    EXPECT_EQ(itens.RecordCount(), 2);
    EXPECT_TRUE(itens.FooterVisible());
    EXPECT_EQ(itens.FooterText(itens.ColumnIndex("valor_total")), QStringLiteral("SOMA = 1.234,50"));
    itens.SetCurrentRow(1);
    EXPECT_EQ(itens.FieldValue("descricao").AsString(), "TREINAMENTO");
    itens.MostrarLinhas({{TValue(1), TValue("CONSULTORIA"), TValue(TDecimal::Parse("1000.00"))}});
    EXPECT_EQ(itens.FooterText(itens.ColumnIndex("valor_total")), QStringLiteral("SOMA = 1.000,00"));
    EXPECT_EQ(itens.CurrentRow(), 0) << "the row that no longer exists gives way to the last one";
    EXPECT_FALSE(itens.Table().horizontalHeader()->sectionsClickable());
}

// The audit-log viewer lists its columns in its order with their text colours, the code, the action and the
// time with centred headers, the action and the time centred, the data never offered; it does not group.
TEST(GridViewSetup, TheAuditViewerShowsItsColumnsInOrderWithTheirStyles) {
    UiTest::Application();
    UiTest::ResetTables();
    UiTest::Execute("insert into LOG_TABELAS (ID_LOG_TABELA, TIPO_ACAO, TABELA, CHAVE, DADOS, USUARIO) "
                    "values (1, 2, 'TB_RUA_UI', '7', '{}', 'ana')");
    TcxGridManager gerente;
    TFVantrelAuditUILogEventos viewer(
        nullptr, [] { return UiTest::Connection(); }, &gerente);
    viewer.show();
    QApplication::processEvents();
    TServerGridView& grade = *viewer.viewTabela();
    using A = Platform::Widgets::TGridAlignment;
    struct RCaso {
        const char* Campo;
        const char* Titulo;
        bool Visivel;
        const char* Cor;
        A Cabecalho;
        A Celula;
    };
    const RCaso casos[] = {
        {"ID_LOG_TABELA", "CÓDIGO", true, "stTextColorMaroon", A::Center, A::Default},
        {"USUARIO", "USUÁRIO", true, "stTextColorBlue", A::Default, A::Default},
        {"TABELA", "TABELA", true, "stTextColorPurple", A::Default, A::Default},
        {"CHAVE", "REGISTRO", true, "stTextColorTeal", A::Default, A::Default},
        {"TABELA_ASSOCIADA", "TABELA ASSOCIADA", false, "stTextColorGray", A::Default, A::Default},
        {"REGISTRO_ASSOCIADO_CHAVE", "REGISTRO ASSOCIADO", false, "stTextColorGray", A::Default, A::Default},
        {"ACAO", "TIPO DE AÇÃO", true, "stTextColorRed", A::Center, A::Center},
        {"DATA_HORA", "DATA / HORA", true, "stTextColorBlue", A::Center, A::Center},
    };
    const auto& colunas = grade.Model().Columns();
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const auto& c = casos[i];
        SCOPED_TRACE(c.Campo);
        ASSERT_LT(i, colunas.size());
        EXPECT_EQ(colunas[i].FieldName, c.Campo);
        EXPECT_EQ(colunas[i].Caption.toStdString(), c.Titulo);
        EXPECT_EQ(grade.ColumnVisible(static_cast<int>(i)), c.Visivel);
        EXPECT_EQ(colunas[i].HeaderAlignment, c.Cabecalho);
        EXPECT_EQ(colunas[i].Alignment, c.Celula);
        EXPECT_EQ(grade.Model()
                      .data(grade.Model().index(0, static_cast<int>(i)), Qt::ForegroundRole)
                      .value<QColor>(),
                  *dmControles().Style(c.Cor)->Text);
    }
    const auto oferecidas = grade.ChooserColumns();
    EXPECT_EQ(std::count(oferecidas.begin(), oferecidas.end(), grade.ColumnIndex("DADOS")), 0);
    EXPECT_FALSE(grade.ColumnVisible(grade.ColumnIndex("DADOS")));
    EXPECT_EQ(viewer.MensagemDados(), "DADOS:\r{}");
    grade.AgruparPor("USUARIO");
    EXPECT_TRUE(grade.CamposAgrupados().empty()) << "the viewer does not group";
}

// The simple filter's field list is headed "CAMPOS" and painted in the filter's styles: the group-by box's
// blue under white text, the chosen field in yellow.
TEST(GridViewSetup, TheSimpleFilterFieldListIsHeadedCampos) {
    UiTest::Application();
    TcxGridManager gerente;
    TServerGridView grade(
        QStringLiteral("view"), "SELECT ID FROM TB_RUA_UI", [] { return UiTest::Connection(); }, &gerente);
    TFFiltroSimples dialogo(grade, {}, &gerente);
    dialogo.AdicionarItemInteiro("Código", "ID");
    dialogo.PrepararLista();
    ASSERT_NE(dialogo.CabecalhoCampos(), nullptr);
    EXPECT_EQ(dialogo.CabecalhoCampos()->text(), QStringLiteral("CAMPOS"));
    const QString estilos = dialogo.ListaCampos()->styleSheet();
    EXPECT_TRUE(estilos.contains(QStringLiteral("QListWidget { background-color: #3a6ea5;color: #ffffff;")))
        << estilos.toStdString();
    EXPECT_TRUE(
        estilos.contains(QStringLiteral("QListWidget::item:selected { background-color: #ffff00;color: "
                                        "#000000;")))
        << estilos.toStdString();
    dialogo.EscolherCampo();
    EXPECT_FALSE(dialogo.CabecalhoCampos()->isVisibleTo(&dialogo)) << "the value page has no field list";
}

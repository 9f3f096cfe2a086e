// The parameters and batch windows offscreen on a database of the current schema: each opens on its data, and
// the parameters window's save reaches the database; both leave their screenshots in the build folder
// (screenshots/), from the X server's screen under Xvfb (ctest ui_iptu_screens_xvfb) and from the widget
// elsewhere.
#include <algorithm>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <tuple>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <QFocusEvent>
#include <QStatusBar>
#include "Platform.Widgets.Dialogs.h"
#include "ContribuintesTeste.h"
#include "Entidades.Zuv.h"
#include "UFBuscaImovel.h"
#include "UFCadImovel.h"
#include "Platform.Widgets.Pages.h"
#include "UFEscolherPeriodoIPTU.h"
#include "UFIPTULancamento.h"
#include "UFIPTUs.h"
#include <QCheckBox>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "UFParametrosImovelIPTU.h"
#include "UExcecoesManager.h"
#include "UiCaptions.h"
#include "UiLookups.h"
#include "UiScreenshot.h"
#include "UFFiltroSimples.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include <QListWidget>
#include <QScrollBar>
#include <QToolTip>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <atomic>
#include <chrono>
#include <thread>
#include "UFIPTUDialogos.h"
#include "UProcessamentoIPTU.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "uDMControles.h"
#include "Zuv.Iptu.Sql.h"
#include "Zuv.Iptu.Testing.h"
#include "Zuv.Ui.Iptu.Registration.h"
#include "Zuv.Ui.Iptu.Relatorios.h"
#include "UFuncoesRelatorios.h"
#include "documents/UFuncoesImovel.h"
#include "Vantrel.UI.FormManager.h"
#include "UFListaBase.h"

using namespace Zuv::Ui::Iptu;
using Platform::Rtl::TValue;
using Zuv::Iptu::Testing::RImovelTeste;
using Zuv::Iptu::Testing::TIptuAmbiente;

namespace {

// Creates the application at the first call and returns the same one after that, since Qt allows a
// single instance. The arguments are static because QApplication keeps references to them for as
// long as it lives.
QApplication& AplicacaoIptu() {
    static int argc = 1;
    static char nome[] = "ui_iptu_tests";
    static char* argv[] = {nome, nullptr};
    // The lambda runs once, when the static is first reached. It takes an application that already
    // exists rather than make a second one, and installs the dispatcher for calls that must run on
    // the main thread.
    static QApplication* app = [] {
        auto* a = qApp ? qApp : new QApplication(argc, argv);
        Platform::Widgets::InstallMainThreadDispatcher();
        return a;
    }();
    return *app;
}

// Amb is built with the fixture, and SetUp then makes sure of the application. Widgets may be
// created only in the test bodies, once both are there.
class IptuScreens : public ::testing::Test {
protected:
    void SetUp() override { AplicacaoIptu(); }
    TIptuAmbiente Amb;
};

TEST_F(IptuScreens, TheParametersWindowShowsTheExerciseSavesItAndLeavesItsScreenshot) {
    Amb.CriarExercicio2024();
    // The window lives on the heap and deletes itself on closing, as it would in the program. The
    // guarded pointer below shows whether the save really closed it.
    auto* janela = new TFParametrosImovelIPTU;
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
    EXPECT_EQ(janela->Editor("ed_vencimento_cota_unica")->text(), QStringLiteral("10/03/2024"));
    EXPECT_TRUE(janela->Abas()->isTabEnabled(0));
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*janela, "iptu-parametros").empty());
    auto* desconto = janela->Editor("ed_desconto_cota_unica");
    desconto->setText(QStringLiteral("15,00"));
    // Setting the text from code does not emit textEdited, which Qt keeps for the user's typing.
    // It is sent by hand so that the new discount counts as typed.
    emit desconto->textEdited(desconto->text());
    QPointer<TFParametrosImovelIPTU> guarda(janela);
    janela->findChild<QPushButton*>(QStringLiteral("btSalvar"))->click();
    QApplication::processEvents();
    EXPECT_EQ(
        Zuv::Iptu::Sql::Valor(*Amb.Conexao(), "SELECT DESCONTO_COTA_UNICA FROM TB_PARAMETROS_IMOVEL_IPTU")
            .AsString(),
        "15.00");
    EXPECT_EQ(Amb.Dialogos().Shown().back().Message, "Configurações salvas!");
    // processEvents leaves deferred deletions waiting, so they are delivered explicitly here.
    // Without this the guard would still hold the closed window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guarda.isNull());
}

// The parameters window shows each caption whole on every page: the rule tables' columns, tabs, labels,
// buttons and fields, with the exercise's rows in its tables.
TEST_F(IptuScreens, TheParametersWindowShowsEveryCaptionWholeOnEveryPage) {
    Amb.CriarExercicio2024();
    TFParametrosImovelIPTU janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // Collects the captions that do not fit their control, going through the pages. The list is
    // described in the failure, so that each one can be found by name.
    const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(janela);
    EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    // The page is looked up by its caption, so the screenshot does not depend on the order of the
    // tabs.
    for (int i = 0; i < janela.Abas()->count(); ++i)
        if (janela.Abas()->tabText(i) == QStringLiteral("Fator Gleba"))
            janela.Abas()->setCurrentIndex(i);
    QApplication::processEvents();
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(janela, "iptu-parametros-fator-gleba").empty());
}

// The eight lists of the parameters window are grids of the grid manager with its plain options, registered
// as the window shows: their captions as the window names them, the column chooser offering their columns
// (the subtypes' hidden factor among them, the rows' ids never), the column menu with its summaries and
// without grouping, no navigator, the odd rows in the shared style; a column hidden from the menu comes back
// from the chooser.
TEST_F(IptuScreens, TheParametersListsAreGridsOfTheGridManager) {
    Amb.CriarExercicio2024();
    // This is the program's shared grid manager, where the window registers its grids by itself;
    // other tests hand a manager of their own to the window.
    auto& gerente = Zuv::Ui::cxGridManager();
    TFParametrosImovelIPTU janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    struct RCaso {
        const char* Grade;
        QStringList Titulos;
        QStringList Escolha; // the chooser's entries, those shown ticked ("+")
    };
    const QStringList vvi{"VVI MÍNIMO", "VVI MÁXIMO", "ALÍQUOTA"};
    // Titulos are the captions of the visible columns in order. Escolha is what the column chooser
    // offers, each entry ending in "+" when the column is shown and "-" when it is hidden, as
    // FATOR is.
    const RCaso casos[] = {
        {"gridSubtipos",
         {"SUBTIPO", "COD. ITEM", "DESCRIÇÃO", "VALOR"},
         {"SUBTIPO+", "COD. ITEM+", "DESCRIÇÃO+", "VALOR+", "FATOR-"}},
        {"gridFatorLocalizacao", {"CÓDIGO", "DESCRIÇÃO", "VALOR"}, {"CÓDIGO+", "DESCRIÇÃO+", "VALOR+"}},
        {"gridFatorGleba",
         {"ÁREA MÍNIMA TERRENO", "ÁREA MÁXIMA TERRENO", "VALOR"},
         {"ÁREA MÍNIMA TERRENO+", "ÁREA MÁXIMA TERRENO+", "VALOR+"}},
        {"gridPrevio", {"IPTU MÍNIMO", "IPTU MÁXIMO"}, {"IPTU MÍNIMO+", "IPTU MÁXIMO+"}},
        {"gridParcelas",
         {"IPTU MÍNIMO", "IPTU MÁXIMO", "QTD. PARCELAS"},
         {"IPTU MÍNIMO+", "IPTU MÁXIMO+", "QTD. PARCELAS+"}},
        {"gridAliquotasVVI", vvi, {"VVI MÍNIMO+", "VVI MÁXIMO+", "ALÍQUOTA+"}},
        {"gridAliquotasFator", vvi, {"VVI MÍNIMO+", "VVI MÁXIMO+", "ALÍQUOTA+"}},
        {"gridItensFator", {"DESCRIÇÃO"}, {"DESCRIÇÃO+"}},
    };
    // The window must have as many grids as there are cases, so a list added to it without a case
    // here fails.
    ASSERT_EQ(janela.Grades().size(), std::size(casos));
    using O = Zuv::Ui::TViewOption;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Grade);
        auto* grade = janela.Grade(c.Grade);
        ASSERT_NE(grade, nullptr);
        EXPECT_TRUE(gerente.IsRegistered(*grade));
        // The view key joins the window's name and the grid's, which keeps the views of grids in
        // different windows apart.
        EXPECT_EQ(grade->ViewKey(), std::string("FParametrosImovelIPTU.") + c.Grade);
        EXPECT_FALSE(gerente.DefaultOptions(*grade));
        for (O opcao : {O::voGroupDisabled, O::voNavigatorBarDisabled, O::voApplyBestFitDisabled})
            EXPECT_TRUE(gerente.Options(*grade).Has(opcao));
        // isVisibleTo looks at the grid alone. Plain isVisible would be false for a grid on a page
        // that is not current, whether or not its navigator had been hidden.
        EXPECT_FALSE(grade->findChild<QWidget*>(QStringLiteral("Navigator"))->isVisibleTo(grade));
        QStringList titulos, escolha;
        for (int i = 0; i < grade->Model().columnCount(); ++i)
            if (grade->ColumnVisible(i))
                titulos << grade->Model().Columns()[static_cast<std::size_t>(i)].Caption;
        // The chooser's columns are asked for separately from the visible ones, so a hidden column
        // it offers and an id column it leaves out both show up in the comparison.
        for (int i : grade->ChooserColumns())
            escolha << Platform::Widgets::ChooserCaption(
                           grade->Model().Columns()[static_cast<std::size_t>(i)]) +
                           (grade->ColumnVisible(i) ? "+" : "-");
        EXPECT_EQ(titulos, c.Titulos);
        EXPECT_EQ(escolha, c.Escolha);
        ASSERT_NE(Zuv::Ui::dmControles().Style("stContentOdd"), nullptr);
        EXPECT_EQ(grade->Model().Styles().ContentOdd.Fill,
                  Zuv::Ui::dmControles().Style("stContentOdd")->Fill);
        const int primeira = grade->ColumnIndex(grade->Model().Columns().front().FieldName);
        QMenu* menu = grade->ShowColumnMenu(primeira, {});
        QStringList itens;
        for (QAction* a : menu->actions())
            itens << a->text();
        // The entries' texts are copied first and the menu is closed, so that it does not stay
        // open over the next grid.
        menu->close();
        const QString titulo = QStringLiteral("\"") + c.Titulos.front() + QStringLiteral("\"");
        EXPECT_TRUE(itens.contains(QStringLiteral("Sumário de ") + titulo))
            << itens.join(" | ").toStdString();
        EXPECT_FALSE(itens.contains(QStringLiteral("Agrupar por ") + titulo));
    }
    // Hidden from the column menu, a value column comes back from the chooser.
    auto* subtipos = janela.GradeSubtipos();
    const int valor = subtipos->ColumnIndex("VALOR");
    // Hiding and ticking go through the same calls that the menu and the chooser use, and the
    // column's visibility is read back after each.
    subtipos->OcultarColuna("VALOR");
    EXPECT_FALSE(subtipos->ColumnVisible(valor));
    auto* lista = subtipos->ShowColumnChooser()->findChild<QListWidget*>(QStringLiteral("ColumnChooserList"));
    ASSERT_NE(lista, nullptr);
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->text() == QStringLiteral("VALOR"))
            lista->item(i)->setCheckState(Qt::Checked);
    EXPECT_TRUE(subtipos->ColumnVisible(valor));
}

TEST_F(IptuScreens, TheBatchWindowListsBatchesAndAssessmentsAndLeavesItsScreenshot) {
    Amb.CriarExercicio2024();
    // A different block number for each property gives them different locations; the batch created
    // next holds one assessment for each.
    for (int q = 1; q <= 3; ++q) {
        RImovelTeste i;
        i.Quadra = q;
        Amb.NovoImovel(i);
    }
    Amb.NovoLote();
    // The manager is declared before the window and so destroyed after it. The window's grids can
    // then leave a manager that still exists.
    Zuv::Ui::TcxGridManager gerente;
    TFIPTUs janela(nullptr, &gerente);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(janela.GridLotes()->RecordCount(), 1);
    EXPECT_EQ(janela.GridLancamentos()->RecordCount(), 3);
    EXPECT_EQ(janela.Contadores[0]->text(), QStringLiteral("Novo = 3"));
    EXPECT_TRUE(janela.btProcessar->isEnabled());
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(janela, "iptu-lotes").empty());
    {
        const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(janela);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    }
    // The batch's exercise is shown by its year.
    const int exercicio = janela.GridLotes()->ColumnIndex("DATA_EXERCICIO");
    // ColumnIndex gives a negative number for a column that is missing; asking for the cell's text
    // with it would make no sense, so the test stops here.
    ASSERT_GE(exercicio, 0);
    EXPECT_EQ(janela.GridLotes()->Model().CellText(0, exercicio), QStringLiteral("2024"));

    // The situation cells take their status's colours: an inconsistent assessment yellow, an exempt one
    // fuchsia, a new one and the batch blue.
    const auto ids = Zuv::Iptu::Sql::Coluna(
        *Amb.Conexao(), "SELECT ID_LANCAMENTO FROM TB_IPTU_LANCAMENTOS ORDER BY ID_LANCAMENTO");
    ASSERT_EQ(ids.size(), 3u);
    // The statuses are changed directly in the database, behind the window's back, to have three
    // different ones without running the batch.
    Zuv::Iptu::Sql::Executar(*Amb.Conexao(),
                             "UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'I' WHERE ID_LANCAMENTO = :ID",
                             {{"ID", ids[0]}});
    Zuv::Iptu::Sql::Executar(*Amb.Conexao(),
                             "UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'Z' WHERE ID_LANCAMENTO = :ID",
                             {{"ID", ids[1]}});
    // The grid still holds the rows as first loaded and would go on giving the old colours until
    // they are read again.
    janela.Presenter().RecarregarLancamentos();
    Platform::Widgets::TGridCellStyle lote, inconsistente, isento, novo;
    // The style callback is called as the grid does when it paints, with a row number. Rows 0, 1
    // and 2 are the assessments in the order of their ids, which is how the statuses were given
    // out.
    janela.GridLotes()->OnGetContentStyle("STATUS_DESCRICAO", 0, lote);
    janela.GridLancamentos()->OnGetContentStyle("STATUS_DESCRICAO", 0, inconsistente);
    janela.GridLancamentos()->OnGetContentStyle("STATUS_DESCRICAO", 1, isento);
    janela.GridLancamentos()->OnGetContentStyle("STATUS_DESCRICAO", 2, novo);
    EXPECT_EQ(lote.Fill, QColor(0, 128, 192));
    EXPECT_EQ(inconsistente.Fill, QColor(255, 255, 0));
    EXPECT_EQ(isento.Fill, QColor(255, 0, 255));
    EXPECT_EQ(novo.Fill, QColor(0, 128, 192));
    EXPECT_EQ(novo.Text, QColor(Qt::white));
}

// The batch window's parts as the clerk finds them: the grids in "Exercícios / Lotes" and "Lançamentos", the
// batch actions in "Operações" and the services in "Serviços", each counter beside a square of its status's
// colour in the assessments grid; the batches grid takes neither incremental search nor grouping, the
// assessments grid its default options.
TEST_F(IptuScreens, TheBatchWindowGroupsItsGridsAndButtonsAndShowsTheCountersColours) {
    // A single property is enough here: the test looks at where the controls stand and which
    // colours they have, not at what they list.
    Amb.CriarExercicio2024();
    Amb.NovoImovel(RImovelTeste{});
    Amb.NovoLote();
    Zuv::Ui::TcxGridManager gerente;
    TFIPTUs janela(nullptr, &gerente);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // Finds a group by its object name; the caption is then compared apart, so a changed caption
    // and a missing group fail differently.
    auto grupo = [&](const char* ANome) { return janela.findChild<QGroupBox*>(QString::fromLatin1(ANome)); };
    ASSERT_TRUE(grupo("gbLotes") && grupo("gbLancamentos") && grupo("gbOperacoes") && grupo("gbServicos"));
    EXPECT_EQ(grupo("gbLotes")->title(), QStringLiteral("Exercícios / Lotes"));
    EXPECT_EQ(grupo("gbLancamentos")->title(), QStringLiteral("Lançamentos"));
    EXPECT_EQ(grupo("gbOperacoes")->title(), QStringLiteral("Operações"));
    EXPECT_EQ(grupo("gbServicos")->title(), QStringLiteral("Serviços"));
    EXPECT_TRUE(grupo("gbLotes")->isAncestorOf(janela.GridLotes()));
    EXPECT_TRUE(grupo("gbLancamentos")->isAncestorOf(janela.GridLancamentos()));
    // isAncestorOf holds at any depth, so a layout panel between the group and its buttons does
    // not matter.
    for (QPushButton* b :
         {janela.btNovoLote, janela.btCancelarLote, janela.btVerLancamento, janela.btProcessar,
          janela.btEmitir, janela.btImprimir, janela.btFiltrar, janela.btAtualizarVencimentos})
        EXPECT_TRUE(grupo("gbOperacoes")->isAncestorOf(b)) << b->text().toStdString();
    for (QPushButton* b : {janela.btRelatorios, janela.btDAMs, janela.btCancelarEmissao})
        EXPECT_TRUE(grupo("gbServicos")->isAncestorOf(b)) << b->text().toStdString();

    const std::pair<const char*, QColor> cores[] = {
        {"novo", QColor(0, 128, 192)},   {"processado", QColor(0, 128, 0)},
        {"emitido", QColor(0, 255, 0)},  {"inconsistente", QColor(255, 255, 0)},
        {"isento", QColor(255, 0, 255)}, {"cancelado", QColor(Qt::red)}};
    for (const auto& [nome, cor] : cores) {
        SCOPED_TRACE(nome);
        // A square and its counter share the status's name after the prefixes "sq_" and "lb_", and
        // this is what pairs them.
        auto* quadrado = janela.findChild<QLabel*>(QStringLiteral("sq_") + QString::fromLatin1(nome));
        ASSERT_NE(quadrado, nullptr);
        EXPECT_TRUE(quadrado->isVisible());
        EXPECT_EQ(quadrado->palette().color(QPalette::Window), cor);
        auto* contador = janela.findChild<QLabel*>(QStringLiteral("lb_") + QString::fromLatin1(nome));
        ASSERT_NE(contador, nullptr);
        // The square must end before its label begins, and their middles may differ by at most
        // three pixels, which allows for controls of different heights.
        EXPECT_LT(quadrado->geometry().right(), contador->geometry().left());
        EXPECT_LE(std::abs(quadrado->geometry().center().y() - contador->geometry().center().y()), 3);
    }

    using Zuv::Ui::TViewOption;
    EXPECT_FALSE(gerente.DefaultOptions(*janela.GridLotes()));
    EXPECT_TRUE(gerente.Options(*janela.GridLotes()).Has(TViewOption::voIncSearchDisabled));
    EXPECT_TRUE(gerente.Options(*janela.GridLotes()).Has(TViewOption::voGroupDisabled));
    EXPECT_TRUE(gerente.DefaultOptions(*janela.GridLancamentos()));
    // The batches' column menu offers no grouping; the assessments' does.
    auto agrupa = [](Zuv::Ui::TServerGridView* AGrade) {
        QMenu menu;
        // The grid's own callback fills an empty menu for column 1, so the entries can be read
        // without opening a menu on the screen.
        AGrade->OnColumnMenu(menu, 1);
        for (QAction* a : menu.actions())
            if (a->text().startsWith(QStringLiteral("Agrupar por")))
                return true;
        return false;
    };
    EXPECT_FALSE(agrupa(janela.GridLotes()));
    EXPECT_TRUE(agrupa(janela.GridLancamentos()));
}

// Opened by the main window, the batch list makes its own grid manager: closing it takes both grids away
// while that manager still lives.
TEST_F(IptuScreens, TheBatchWindowWithItsOwnGridManagerClosesCleanly) {
    Amb.CriarExercicio2024();
    Amb.NovoImovel(RImovelTeste{});
    Amb.NovoLote();
    // Three rounds in one process, so that something left behind by a closed window would meet the
    // next one.
    for (int i = 0; i < 3; ++i) {
        // Without a manager passed in, the window makes one and owns it. Its grids and its manager
        // then go in the same deletion.
        auto* janela = new TFIPTUs(nullptr, nullptr);
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
        EXPECT_EQ(janela->GridLotes()->RecordCount(), 1);
        delete janela;
        QApplication::processEvents();
    }
}

TEST_F(IptuScreens, CtrlLFiltersTheAssessmentsByTheChosenSearch) {
    Amb.CriarExercicio2024();
    std::vector<int> imoveis;
    for (int q = 1; q <= 3; ++q) {
        RImovelTeste i;
        i.Quadra = q;
        imoveis.push_back(Amb.NovoImovel(i));
    }
    Amb.NovoLote();
    Zuv::Ui::TcxGridManager gerente;
    TFIPTUs janela(nullptr, &gerente);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    ASSERT_EQ(janela.GridLancamentos()->RecordCount(), 3);
    QStringList itens;
    // The key press below does not return while the dialog is open, so the dialog is answered from
    // a timer inside its own event loop. Until the dialog is the active modal window, the function
    // tries again every 10 milliseconds.
    std::function<void()> responder = [&] {
        auto* dialogo = qobject_cast<Zuv::Ui::TFFiltroSimples*>(QApplication::activeModalWidget());
        if (!dialogo) {
            QTimer::singleShot(10, responder);
            return;
        }
        for (int i = 0; i < dialogo->ListaCampos()->count(); ++i)
            itens << dialogo->ListaCampos()->item(i)->text();
        // Row 1 is "Código do Imóvel", the second entry of the list compared below. Choosing it
        // creates the editor for that field, which is why the editor is read only afterwards.
        dialogo->ListaCampos()->setCurrentRow(1);
        dialogo->EscolherCampo();
        auto* valor = qobject_cast<QLineEdit*>(dialogo->Editor());
        ASSERT_NE(valor, nullptr);
        valor->setText(QString::number(imoveis[1]));
        dialogo->Aplicar();
        // A dialog that Aplicar did not close is dismissed here, since otherwise the key press
        // would never return.
        if (QApplication::activeModalWidget() == dialogo)
            dialogo->reject();
    };
    // The timer is started before the key: once the dialog is up, the test's own code no longer
    // runs.
    QTimer::singleShot(0, responder);
    QTest::keyClick(&janela, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(itens, (QStringList{QStringLiteral("Situação"), QStringLiteral("Código do Imóvel"),
                                  QStringLiteral("Localização Cartográfica"),
                                  QStringLiteral("Nome do Proprietário"), QStringLiteral("Logradouro")}));
    ASSERT_EQ(janela.GridLancamentos()->RecordCount(), 1);
    // Finding one row is not enough, so its property is compared too: the second of the three,
    // whose code was typed.
    EXPECT_EQ(janela.GridLancamentos()->FieldValue("ID_IMOVEL").AsInteger(), imoveis[1]);
}

TEST(IptuRegistro, TheMainWindowOpensTheScreensByClassName) {
    // The registration needs the application, and this test has no fixture that would create it.
    AplicacaoIptu();
    RegisterIptuUiClasses();
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFParametrosImovelIPTU"));
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFIPTUs"));
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFEscolherPeriodoIPTU"));
}

} // namespace

namespace {

// The fixture for the windows opened one at a time. It adds to the environment short ways to run a
// statement and to read the last message shown.
class IptuJanelas : public ::testing::Test {
protected:
    void SetUp() override { AplicacaoIptu(); }
    TIptuAmbiente Amb;
    void Executar(const std::string& ASql, const Zuv::Iptu::Sql::TParametros& AParams = {}) {
        Zuv::Iptu::Sql::Executar(*Amb.Conexao(), ASql, AParams);
    }
    // With no message shown the text is empty, so a test that expects one fails on the comparison.
    std::string Mensagem() {
        const auto caixas = Amb.Dialogos().Shown();
        return caixas.empty() ? std::string() : caixas.back().Message;
    }
};

// The main window's IPTU window has a grid manager of its own; closing the program deletes the window with
// its grids, which leave that manager before it goes.
TEST_F(IptuJanelas, TheBatchWindowWithItsOwnGridManagerIsDeletedWithItsGrids) {
    Amb.CriarExercicio2024();
    Amb.NovoImovel();
    Amb.NovoLote();
    // Built without arguments, as the main window does, so the grid manager is the window's own.
    auto* janela = new TFIPTUs;
    janela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
    EXPECT_GT(janela->GridLotes()->RecordCount(), 0);
    delete janela;
    QApplication::processEvents();
}

TEST_F(IptuJanelas, TheAssessmentWindowShowsItsCalculationsAndFollowsTheEmissionCancelling) {
    Amb.CriarExercicio2024();
    Amb.NovoImovel();
    const int lote = Amb.NovoLote();
    // The batch has a single property, so the lowest id is its only assessment.
    const int id = Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(),
                                           "SELECT MIN(ID_LANCAMENTO) FROM TB_IPTU_LANCAMENTOS "
                                           "WHERE ID_LOTE = :L",
                                           {{"L", TValue(lote)}});
    // The assessment is put straight into the issued state with chosen values. The window then has
    // something to show without a calculation, and the expected texts below come from these
    // figures.
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'E', IPTU_VALOR = 1203.99, IPTU_FORMULA = 'Result := "
             "VVI * 0.01;', "
             "IPTU_VARIAVEIS = 'VVI = 20399.44', TLP_VALOR = 9 WHERE ID_LANCAMENTO = :ID",
             {{"ID", TValue(id)}});
    // An issued assessment has a slip. It is what the emission cancelling further down has to deal
    // with.
    Amb.NovoDam(id, "L");
    TFIPTULancamento janela(id);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(janela.lb_status->text(), QStringLiteral("EMITIDO"));
    EXPECT_EQ(janela.lb_id_lancamento->text(), QString::fromStdString(Contador(id)));
    EXPECT_EQ(janela.btCancelar->text(), QStringLiteral("Cancelar Emissão"));
    // An issued assessment can be neither processed nor issued again, only printed or have its
    // emission cancelled. The button's caption tells which cancelling it will do.
    EXPECT_FALSE(janela.btProcessar->isEnabled());
    EXPECT_FALSE(janela.btEmitir->isEnabled());
    EXPECT_TRUE(janela.btImprimirCarne->isEnabled());
    // One page for each calculation, in a fixed order: the tax is page 0 and TLP page 7. Valor,
    // Formula and Variaveis take the same index.
    ASSERT_EQ(janela.Calculos()->count(), 8);
    EXPECT_EQ(janela.Calculos()->tabText(0), QStringLiteral("IPTU"));
    EXPECT_EQ(janela.Calculos()->tabText(7), QStringLiteral("TLP"));
    EXPECT_EQ(janela.Valor(0)->text(), QStringLiteral("1.203,99"));
    EXPECT_EQ(janela.Formula(0)->text(), QStringLiteral("Result := VVI * 0.01;"));
    EXPECT_EQ(janela.Variaveis(0)->toPlainText(), QStringLiteral("VVI = 20399.44"));
    EXPECT_EQ(janela.Valor(7)->text(), QStringLiteral("9,00"));

    // The emission cancelling: question, reason; the window shows the assessment processed again.
    Amb.Dialogos().PushAnswer(true);
    // The cancelling asks a question and then for a reason. Both answers must be queued before the
    // click, which returns only when everything is done.
    Amb.Dialogos().PushInput("Emitido com a data errada");
    janela.btCancelar->click();
    // After its emission is cancelled the assessment can be issued again, while its booklet can no
    // longer be printed.
    EXPECT_EQ(janela.lb_status->text(), QStringLiteral("PROCESSADO"));
    EXPECT_EQ(janela.btCancelar->text(), QStringLiteral("Cancelar"));
    EXPECT_TRUE(janela.btEmitir->isEnabled());
    EXPECT_FALSE(janela.btImprimirCarne->isEnabled());

    // Cancelled: every action off but closing and the tool row.
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'C' WHERE ID_LANCAMENTO = :ID", {{"ID", TValue(id)}});
    // The status was changed in the database, so the presenter reads the assessment again and
    // Mostrar then brings the controls up to date. Either step alone would leave the window on the
    // old state.
    janela.Presenter().Carregar();
    janela.Mostrar();
    for (auto* b : {janela.btProcessar, janela.btEmitir, janela.btImprimirCarne, janela.btCancelar})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (auto* b : {janela.btFechar, janela.btBCI, janela.btVisualizarImovel, janela.btExtratoIPTU,
                    janela.btMemoriaCalculo})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(IptuJanelas, AnAssessmentThatNoLongerExistsIsToldAndTheWindowCloses) {
    Amb.CriarExercicio2024();
    // No assessment has this id. The window is told so while it opens and closes by itself once
    // the events are processed.
    TFIPTULancamento janela(987654);
    janela.show();
    QApplication::processEvents();
    EXPECT_EQ(Mensagem(), "O lançamento 987654 não existe mais!");
    EXPECT_FALSE(janela.isVisible());
}

TEST_F(IptuJanelas, ThePropertySearchListsTheCurrentVersionsWithTheirDocumentsAndSituation) {
    Amb.CriarExercicio2024();
    RImovelTeste a;
    a.Codigo = 501;
    Amb.NovoImovel(a);
    // The same property in a second version, with the command "C" for cancelled. It leaves two
    // rows under code 501, of which the search must show only the newer.
    a.Sequencial = 2;
    a.Comando = "C";
    Amb.NovoImovel(a);
    RImovelTeste b;
    b.Codigo = 502;
    b.Quadra = 2;
    const int idB = Amb.NovoImovel(b);
    RImovelTeste c;
    c.Codigo = 503;
    c.Quadra = 3;
    const int idC = Amb.NovoImovel(c);
    // The second owner becomes a company with a CNPJ and the third keeps his type and gets a CPF,
    // so both formats of the document column are seen. The first has no document.
    Executar("UPDATE TB_IMOVEL SET PROPRIETARIO_TIPO = 'J', PROPRIETARIO_CPF_CNPJ = '11222333000181' WHERE "
             "ID = :ID",
             {{"ID", TValue(idB)}});
    Executar("UPDATE TB_IMOVEL SET PROPRIETARIO_CPF_CNPJ = '52998224725' WHERE ID = :ID",
             {{"ID", TValue(idC)}});
    TFBuscaImovel busca;
    // Set up as a lookup does it: the data access object, then the mode, and only then the window
    // is shown.
    busca.SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true));
    busca.SetModo(Zuv::Ui::ModoPadraoLookup);
    busca.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&busca));
    auto* grid = busca.Grid();
    ASSERT_EQ(grid->RecordCount(), 3);
    const auto& colunas = grid->Model().Columns();
    // Reads a cell by its field name. Null gives an empty text and an unknown field "?", so a
    // missing column cannot pass for an empty one.
    auto valor = [&](int ALinha, const std::string& ACampo) {
        for (std::size_t i = 0; i < colunas.size(); ++i)
            if (colunas[i].FieldName == ACampo) {
                const auto& v = grid->Model().Rows()[static_cast<std::size_t>(ALinha)][i];
                return v.IsNull() ? std::string() : v.AsString();
            }
        return std::string("?");
    };
    // Location order; the cancelled property once, in its latest version.
    EXPECT_EQ(valor(0, "CODIGO"), "501");
    EXPECT_EQ(valor(0, "SEQUENCIAL"), "2");
    EXPECT_EQ(valor(0, "STATUS_DESCRICAO"), "CANCELADO");
    EXPECT_EQ(valor(0, "PROPRIETARIO_CPF_CNPJ"), "");
    EXPECT_EQ(valor(1, "STATUS_DESCRICAO"), "ATIVO");
    // The digits are stored bare, and the search puts the punctuation in: 14 digits as a CNPJ, 11
    // as a CPF.
    EXPECT_EQ(valor(1, "PROPRIETARIO_CPF_CNPJ"), "11.222.333/0001-81");
    EXPECT_EQ(valor(2, "PROPRIETARIO_CPF_CNPJ"), "529.982.247-25");
    // The third group is the block number 2 given above. Each part is filled with zeros up to four
    // digits.
    EXPECT_EQ(valor(1, "LOCALIZACAO_CARTOGRAFICA"), "0001.0001.0002.0001.0001");
    Platform::Widgets::TGridCellStyle cancelado, ativo;
    grid->OnGetContentStyle("STATUS_DESCRICAO", 0, cancelado);
    grid->OnGetContentStyle("STATUS_DESCRICAO", 1, ativo);
    EXPECT_EQ(cancelado.Fill, QColor(Qt::red));
    EXPECT_EQ(ativo.Fill, QColor(0, 128, 0));
    EXPECT_EQ(ativo.Text, QColor(Qt::white));
}

TEST_F(IptuJanelas, TheSlipReportFilterChecksInOrderSwapsThePeriodAndFindsTheProperty) {
    Amb.CriarExercicio2024();
    RImovelTeste i;
    i.Codigo = 777;
    Amb.NovoImovel(i);
    TFEscolherPeriodoIPTU dialogo;
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    // No report type: both lookups open.
    EXPECT_TRUE(dialogo.ed_cod_imovel->isEnabled());
    EXPECT_TRUE(dialogo.ed_cod_contribuinte->isEnabled());
    // Ok runs the checks one after the other, and each step below corrects just what the last
    // message asked for: the dates, then the situation, then the property.
    dialogo.Ok();
    EXPECT_EQ(Mensagem(), "Preencha os campos!");
    // The period is typed backwards on purpose; it is accepted so and comes out in order at the
    // end.
    dialogo.ed_data1->setText(QStringLiteral("31/12/2024"));
    dialogo.ed_data2->setText(QStringLiteral("01/01/2024"));
    dialogo.Ok();
    EXPECT_EQ(Mensagem(), "Preencha o campo situação!");
    dialogo.cb_situacao->setCurrentIndex(1);
    // Choosing the report by property turns off the taxpayer's field and group, so the two cannot
    // be combined.
    dialogo.rb_imovel->setChecked(true);
    EXPECT_FALSE(dialogo.ed_cod_contribuinte->isEnabled());
    EXPECT_FALSE(dialogo.gb_contribuinte->isEnabled());
    dialogo.Ok();
    EXPECT_EQ(Mensagem(), "Escolha um Imóvel!");
    EXPECT_FALSE(dialogo.result() == QDialog::Accepted);
    // Setting the code is enough for the dialog to look the property up; no key or button is
    // needed for the labels.
    dialogo.ed_cod_imovel->setText(QStringLiteral("777"));
    EXPECT_FALSE(dialogo.lb_rua->text().isEmpty());
    EXPECT_EQ(dialogo.lb_proprietario->text(), QStringLiteral("PROPRIETÁRIO DE TESTE"));
    dialogo.Ok();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    const auto& p = dialogo.Presenter();
    // The dates were swapped, and the second entry of the situation list became "P". The taxpayer
    // stays empty because the report is by property.
    EXPECT_EQ(p.data1, Platform::Rtl::EncodeDate(2024, 1, 1));
    EXPECT_EQ(p.data2, Platform::Rtl::EncodeDate(2024, 12, 31));
    EXPECT_EQ(p.status_dam, "P");
    EXPECT_EQ(p.imovel, "777");
    EXPECT_EQ(p.contribuinte, "");
    // A code that names no property leaves the labels empty.
    dialogo.ed_cod_imovel->setText(QStringLiteral("778"));
    EXPECT_TRUE(dialogo.lb_rua->text().isEmpty());
    EXPECT_TRUE(dialogo.lb_proprietario->text().isEmpty());
}

} // namespace

namespace {

// The property window the data service opened (the form manager shows it as a window of its own here).
TFCadImovel* JanelaImovelAberta() {
    // Goes through the top-level windows for a visible property window and takes the first. Null
    // means that none is open, which tests use to see that a window has closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* j = qobject_cast<TFCadImovel*>(w); j && j->isVisible())
            return j;
    return nullptr;
}

// An error that a window's handler caught and sent to the crash report fails the test with its text, instead
// of going unseen (no report window is installed in the tests).
class TRelatorioErroFalha : public Zuv::App::ICrashReportDialog {
public:
    void ApplySettings(const Zuv::App::RCrashReportSettings&) override {}
    // Both texts go into the failure, since the report's own window would have been the only other
    // place to read them.
    void ShowCrashReport(const std::string& AMessage, const std::string& AReport) override {
        ADD_FAILURE() << AMessage << "\n" << AReport;
    }
};

// Sets up one saved property, Id and Imovel, for the tests of its window. The window is mostly
// opened through the data service, as other screens do, and is found again among the top-level
// windows. The helpers choose and type as a user would, because the window's rules run on those
// signals.
class IptuCadImovel : public ::testing::Test {
protected:
    void SetUp() override {
        AplicacaoIptu();
        // Installed before anything opens, so that an error in a window's first events already
        // counts.
        Zuv::App::TTratamentoExcecoes::SetCrashReportDialog(std::make_shared<TRelatorioErroFalha>());
        Zuv::Ui::Iptu::Testing::RegistrarContribuintes();
        RegisterIptuUiClasses();
        Amb.CriarExercicio2024();
        Id = Amb.NovoImovel();
        Vantrel::Persistence::TGenericDAO<Zuv::Model::TImovel> dao(true, Amb.Conexao());
        // The entity is read back from the database, so the window edits what was stored and not
        // the values handed to NovoImovel.
        Imovel = dao.Find(TValue(Id));
    }
    // A window a failed test left open goes with it, so that the next test finds only its own.
    void TearDown() override {
        // Deleting a window deletes the top-level windows it owns: those are held by guarded pointers.
        std::vector<QPointer<TFCadImovel>> janelas;
        // The windows are first collected and only then deleted, since deleting one while going
        // through the list could change what the list refers to.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* janela = qobject_cast<TFCadImovel*>(w))
                janelas.emplace_back(janela);
        // A window already deleted together with its owner has left its pointer null, and deleting
        // null does nothing.
        for (const auto& janela : janelas)
            delete janela.data();
        // The crash report goes back to having no dialog, so that later tests do not report
        // through this one.
        Zuv::App::TTratamentoExcecoes::SetCrashReportDialog(nullptr);
    }
    // Counts the rows that share the property's code: each version saved is a row, so 1 means
    // nothing was added.
    int Versoes() {
        return Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), "SELECT COUNT(*) FROM TB_IMOVEL WHERE CODIGO = :C",
                                       {{"C", TValue(Imovel->Codigo())}});
    }
    void Escolher(TFCadImovel& AJanela, const char* ALista, int AIndice) {
        auto* c = qobject_cast<QComboBox*>(AJanela.Controle(ALista));
        c->setCurrentIndex(AIndice);
        // Qt emits activated only when the user picks an item, not when the index is set from
        // code. The window's rules hang on that signal.
        emit c->activated(AIndice);
    }
    // The building's areas and floors, as typed.
    static void DigitarEdificacao(TFCadImovel& AJanela) {
        for (const auto& [campo, valor] :
             {std::pair{"ed_area_unidade", "80,00"}, std::pair{"ed_area_total_edificacao", "90,00"},
              std::pair{"ed_qtd_pavimentos", "1"}}) {
            auto* e = qobject_cast<QLineEdit*>(AJanela.Controle(campo));
            e->setText(QString::fromLatin1(valor));
            // As with the lists, the signal of a real edit is sent by hand after the text is set.
            emit e->textEdited(e->text());
        }
    }
    // Shown once its edit page is the active one.
    static bool NaTela(TFCadImovel& AJanela, const QWidget* AControle) {
        // Climbs from the control to the window. Something hidden on the way means the control is
        // not in use, except for a page of the register: a page that is merely not current is
        // hidden too, and its fields still count.
        for (const QWidget* w = AControle; w && w != &AJanela; w = w->parentWidget())
            if (w->isHidden() && AJanela.PageControlCadastro()->indexOf(const_cast<QWidget*>(w)) < 0)
                return false;
        return true;
    }
    // What the fixture house leaves empty among the required fields gets the first item or a plain value, as
    // typed; a rule that a choice runs may require more, so this goes round until nothing is left.
    void PreencherObrigatorios(TFCadImovel& AJanela) {
        // Four rounds at most, so that rules which keep asking for more cannot hold the test; it
        // stops earlier when a round changes nothing.
        for (int volta = 0; volta < 4; ++volta) {
            bool mudou = false;
            for (QWidget* w : AJanela.findChildren<QWidget*>()) {
                // The tag 1 marks a required field. Disabled and hidden ones are passed over, as
                // nothing can be typed there.
                if (Platform::Widgets::Tag(w) != 1 || !w->isEnabled() || !NaTela(AJanela, w))
                    continue;
                if (auto* c = qobject_cast<QComboBox*>(w); c && c->currentIndex() < 0 && c->count() > 0) {
                    // The second item where there is one: the first of the heritage list is public property,
                    // which would make the property exempt.
                    const int item = c->count() > 1 ? 1 : 0;
                    c->setCurrentIndex(item);
                    emit c->activated(item);
                    mudou = true;
                } else if (auto* m = qobject_cast<Platform::Widgets::TMaskEdit*>(w);
                           m && m->Digits().isEmpty()) {
                    // The mask edits come before the plain line test because they are line edits
                    // as well. Their digits are tested for emptiness instead of the text, in which
                    // the mask's own characters may stand.
                    m->SetDigits(QStringLiteral("88000000"));
                    emit m->textEdited(m->text());
                    mudou = true;
                } else if (auto* e = qobject_cast<QLineEdit*>(w);
                           e && !m && !qobject_cast<Platform::Widgets::TButtonEdit*>(w) &&
                           e->text().trimmed().isEmpty()) {
                    // Only plain lines get the value "10". Lookups are left alone, since a made-up
                    // code would name nothing in their register.
                    e->setText(QStringLiteral("10"));
                    emit e->textEdited(e->text());
                    mudou = true;
                }
            }
            if (!mudou)
                return;
        }
    }
    TIptuAmbiente Amb;
    int Id = 0;
    std::shared_ptr<Zuv::Model::TImovel> Imovel;
};

TEST_F(IptuCadImovel, TheServiceOpensTheWindowWithItsRulesAndItsSaveWritesTheNextVersion) {
    bool fechou = false;
    // The callback runs when the window closes. Of the two flags the first keeps the sequential
    // and the second opens the window modally, as the tests that pass true show. With both false
    // this call returns at once.
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IImovelService>()->EditarImovel(
        Imovel, [&] { fechou = true; }, false, false);
    TFCadImovel* janela = JanelaImovelAberta();
    ASSERT_NE(janela, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Cadastro de Imóvel"));
    EXPECT_EQ(janela->Comando(), 'A');
    // The property list sets the command by its property name before the window shows.
    EXPECT_EQ(janela->property("Comando").toString(), QStringLiteral("A"));
    // setProperty answers true only for a property declared by the class; an undeclared name would
    // be added to the object and give false. The check therefore also covers the declaration.
    ASSERT_TRUE(janela->setProperty("Comando", QStringLiteral("I")));
    EXPECT_EQ(janela->Comando(), 'I');
    janela->setProperty("Comando", QStringLiteral("A"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(janela->Controle("ed_quadra"))->text(), QStringLiteral("1"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(janela->Controle("ed_logradouro"))->text(), QStringLiteral("1"));
    EXPECT_FALSE(janela->Rotulo("lb_logradouro")->text().isEmpty());
    // The label shows the code in the format Contador gives it, so it is compared with that and
    // not with the bare number.
    EXPECT_EQ(janela->Rotulo("lb_inscricao")->text(), QString::fromStdString(Contador(Imovel->Codigo())));
    EXPECT_EQ(qobject_cast<QComboBox*>(janela->Controle("cb_ft_ocu"))->currentIndex(), 1);
    EXPECT_EQ(qobject_cast<QComboBox*>(janela->Controle("cb_fe_rev"))->currentIndex(), 1);

    // The building page follows the occupation; the owner's document label follows the type.
    Escolher(*janela, "cb_ft_ocu", 0);
    auto* paginas = janela->PageControlCadastro();
    // Without a building its page disappears and its choices are emptied, so the list goes back to
    // no selection (-1).
    EXPECT_FALSE(paginas->isTabVisible(2));
    EXPECT_EQ(qobject_cast<QComboBox*>(janela->Controle("cb_fe_rev"))->currentIndex(), -1);
    // Choosing the occupation again brings the page back but not its values; those are entered
    // again further down.
    Escolher(*janela, "cb_ft_ocu", 1);
    EXPECT_TRUE(paginas->isTabVisible(2));
    Escolher(*janela, "ed_proprietario_tipo", 1);
    EXPECT_EQ(janela->Rotulo("lb_proprietario_cpf_cnpj")->text(), QStringLiteral("CNPJ:"));
    Escolher(*janela, "ed_proprietario_tipo", 0);
    Escolher(*janela, "cb_fe_rev", 1);
    // The first occupation item cleared the building's areas: they are typed again.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(janela->Controle("ed_area_unidade"))->text().isEmpty());
    DigitarEdificacao(*janela);

    // The save through the window writes the next version as a new row and closes the window.
    PreencherObrigatorios(*janela);
    // Counted before the save, so the boxes it shows are told apart from the earlier ones. There
    // must be one: the question.
    const auto antes = Amb.Dialogos().Shown().size();
    Amb.Dialogos().PushAnswer(true);
    janela->btSalvar()->click();
    QApplication::processEvents();
    // Delivers the window's own deletion; until then it would still be found among the top-level
    // windows.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto caixas = Amb.Dialogos().Shown();
    ASSERT_GT(caixas.size(), antes);
    EXPECT_EQ(caixas[antes].Message, "Salvar os Dados?");
    EXPECT_EQ(caixas.size(), antes + 1) << caixas.back().Message;
    EXPECT_EQ(Versoes(), 2);
    // Both versions in order of their sequential: the first is the fixture's row, the second the
    // one just saved.
    const auto linhas =
        Linhas(*Amb.Conexao(),
               "SELECT SEQUENCIAL, AREA_UNIDADE, ID FROM TB_IMOVEL WHERE CODIGO = :C ORDER BY SEQUENCIAL",
               {{"C", TValue(Imovel->Codigo())}});
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[1].Texto("SEQUENCIAL"), "2");
    EXPECT_EQ(linhas[1].Texto("AREA_UNIDADE"), "80.00");
    // A new id shows that the row was inserted; the old version must stay as it was.
    EXPECT_NE(linhas[1].Texto("ID"), std::to_string(Id));
    EXPECT_TRUE(fechou);
    EXPECT_EQ(JanelaImovelAberta(), nullptr);
}

// The served frontages that are on and empty take the property frontage once it is typed whole (Enter or
// the field left), not its first digit at the first key; the save stores the whole value.
TEST_F(IptuCadImovel, TheServedFrontagesTakeThePropertyFrontageOnceItIsTypedWhole) {
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IImovelService>()->EditarImovel(
        Imovel, [] {}, false, false);
    TFCadImovel* janela = JanelaImovelAberta();
    ASSERT_NE(janela, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
    // Gives the land a situation first, so that the frontage field can be used in the steps that
    // follow.
    Escolher(*janela, "cb_ft_sit", 1);
    auto* testada = qobject_cast<QLineEdit*>(janela->Controle("ed_testada_imovel"));
    ASSERT_NE(testada, nullptr);
    testada->clear();
    emit testada->textEdited(testada->text());
    // The cleared frontage is also confirmed as left, so the window holds it as empty before the
    // services are switched.
    emit testada->editingFinished();
    // Paving, lighting and cleaning off and then on: their frontages are on and empty.
    Escolher(*janela, "ed_calcamento_tipo", 0);
    Escolher(*janela, "ed_iluminacao", 1);
    // The lists do not agree on the meaning of their first item: for the paving, index 0 switches
    // the frontage off and 1 on, while for lighting and cleaning it is the reverse.
    Escolher(*janela, "ed_limpeza", 1);
    Escolher(*janela, "ed_calcamento_tipo", 1);
    Escolher(*janela, "ed_iluminacao", 0);
    Escolher(*janela, "ed_limpeza", 0);
    const char* servidas[] = {"ed_calcamento_testada", "ed_iluminacao_testada", "ed_limpeza_testada"};
    for (const char* campo : servidas) {
        auto* e = qobject_cast<QLineEdit*>(janela->Controle(campo));
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->isEnabled()) << campo;
        EXPECT_TRUE(e->text().isEmpty()) << campo;
    }
    // Real key presses here, each with its own signal, because the test is about what happens
    // between the first digit and the last.
    QTest::keyClicks(testada, QStringLiteral("12,5"));
    for (const char* campo : servidas)
        EXPECT_TRUE(qobject_cast<QLineEdit*>(janela->Controle(campo))->text().isEmpty())
            << campo << " took the frontage before it was typed whole";
    // Enter confirms the field, and at that moment the three empty frontages receive the value.
    QTest::keyClick(testada, Qt::Key_Return);
    for (const char* campo : servidas)
        EXPECT_EQ(qobject_cast<QLineEdit*>(janela->Controle(campo))->text(), QStringLiteral("12,5")) << campo;

    DigitarEdificacao(*janela);
    PreencherObrigatorios(*janela);
    Amb.Dialogos().PushAnswer(true);
    ASSERT_TRUE(janela->btSalvar()->isEnabled());
    janela->btSalvar()->click();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Newest version first, so row 0 is the one just saved.
    const auto linhas = Linhas(*Amb.Conexao(),
                               "SELECT TESTADA_IMOVEL, SU_CALCAMENTO_TESTADA, SU_ILUMINACAO_TESTADA, "
                               "SU_LIMPEZA_TESTADA FROM TB_IMOVEL WHERE CODIGO = :C ORDER BY SEQUENCIAL DESC",
                               {{"C", TValue(Imovel->Codigo())}});
    // The messages are gathered for the failure text: when the save was refused, the missing
    // second row alone would not say why.
    std::string caixas;
    for (const auto& c : Amb.Dialogos().Shown())
        caixas += c.Message + " | ";
    ASSERT_EQ(linhas.size(), 2u) << caixas;
    for (const char* coluna :
         {"TESTADA_IMOVEL", "SU_CALCAMENTO_TESTADA", "SU_ILUMINACAO_TESTADA", "SU_LIMPEZA_TESTADA"})
        EXPECT_EQ(linhas[0].Decimal(coluna), TDecimal::Parse("12.5")) << coluna;
}

TEST_F(IptuCadImovel, TheModalWindowIsAnsweredAndKeepingTheSequentialRewritesTheVersion) {
    // The modal run is answered from inside: the number typed again, then "Salvar"; keeping the sequential
    // updates the loaded row instead of adding a version.
    bool respondeu = false, fechou = false;
    // Opening a modal window does not return until it closes, so the whole use of it happens here,
    // called from a timer and again every 10 milliseconds until the window is up.
    std::function<void()> responder = [&] {
        auto* janela = qobject_cast<TFCadImovel*>(QApplication::activeModalWidget());
        if (!janela) {
            QTimer::singleShot(10, responder);
            return;
        }
        // The flag passed to EditarImovel must have reached the window, since it decides whether
        // the save updates or inserts.
        EXPECT_TRUE(janela->ManterSequencial());
        auto* numero = qobject_cast<QLineEdit*>(janela->Controle("ed_numero"));
        numero->setText(QStringLiteral("1234"));
        emit numero->textEdited(numero->text());
        DigitarEdificacao(*janela);
        PreencherObrigatorios(*janela);
        Amb.Dialogos().PushAnswer(true);
        janela->btSalvar()->click();
        // Set after the click, so it also tells that the answering ran through and did not stop on
        // the way.
        respondeu = true;
        // A window the save did not close ends by the close question, so that the modal run always returns.
        if (QApplication::activeModalWidget() == janela) {
            // The answer belongs to the closing question; without it the window would stay open
            // and EditarImovel would not return.
            Amb.Dialogos().PushAnswer(true);
            janela->close();
        }
    };
    QTimer::singleShot(0, responder);
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IImovelService>()->EditarImovel(
        Imovel, [&] { fechou = true; }, true, true);
    EXPECT_TRUE(respondeu);
    EXPECT_TRUE(fechou);
    // Still one row, and the number is read by the old id: the save has rewritten the loaded
    // version.
    EXPECT_EQ(Versoes(), 1);
    EXPECT_EQ(Zuv::Iptu::Sql::Valor(*Amb.Conexao(), "SELECT LOGRADOURO_NUMERO FROM TB_IMOVEL WHERE ID = :ID",
                                    {{"ID", TValue(Id)}})
                  .AsString(),
              "1234");
}

TEST_F(IptuCadImovel, ThePropertyListsNewPropertyOpensTheWindowOnANewProperty) {
    // As the property list asks for it: by class name, a new entity, the insertion mode and the command "I".
    Zuv::Ui::RPedidoTela pedido;
    // The window is asked for by its class name, which works because SetUp registered the classes.
    pedido.Classe = "TFCadImovel";
    pedido.Entidade = Platform::Orm::TObjectRef::Of(std::make_shared<Zuv::Model::TImovel>());
    pedido.Titulo = "Cadastro de Imóvel";
    pedido.Modo = Zuv::Ui::ModoInsercaoLista();
    // Set on the window through its declared property, the same one the service's test reads and
    // writes.
    pedido.Propriedades.emplace_back("Comando", TValue(std::string("I")));
    bool fechou = false;
    pedido.AoFechar = [&] { fechou = true; };
    Zuv::Ui::AbrirTelaLista(pedido);
    TFCadImovel* janela = JanelaImovelAberta();
    ASSERT_NE(janela, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
    EXPECT_EQ(janela->Comando(), 'I');
    // Mode and command are separate: the mode puts the presenter into insertion, while "I" tells
    // the window what kind of change is being recorded.
    EXPECT_EQ(janela->Presenter().State(), Zuv::Ui::TState::insert);
    EXPECT_TRUE(janela->btSalvar()->isEnabled());
    EXPECT_TRUE(qobject_cast<QLineEdit*>(janela->Controle("ed_quadra"))->text().isEmpty());
    EXPECT_FALSE(janela->Rotulo("lb_inscricao")->text().isEmpty());
    // The window is left in edit, so closing asks and needs its yes; otherwise it would stay open.
    Amb.Dialogos().PushAnswer(true);
    janela->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fechou);
    // Counts under the fixture's code only; giving up the new property must have left the old one
    // as it was.
    EXPECT_EQ(Versoes(), 1);
}

// Two stations on one property: another station saves the row while this window edits it, keeping its
// sequential; the window's save is refused with the register forms' message, writes nothing, and the window
// stays open with the clerk's edit.
TEST_F(IptuCadImovel, ASaveOverARowAnotherStationChangedIsRefusedAndWritesNothing) {
    // Keeping the sequential makes this save an update of the loaded row, the case in which
    // another station's change could be overwritten.
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IImovelService>()->EditarImovel(
        Imovel, [] {}, true, false);
    TFCadImovel* janela = JanelaImovelAberta();
    ASSERT_NE(janela, nullptr);
    ASSERT_TRUE(janela->ManterSequencial());
    // A second connection plays the other station, so its change does not pass through the session
    // the window works with.
    auto outra = Amb.Conexao()->Clone();
    Zuv::Iptu::Sql::Executar(*outra, "UPDATE TB_IMOVEL SET LOGRADOURO_NUMERO = '900' WHERE ID = :ID",
                             {{"ID", TValue(Id)}});
    outra->Disconnect();
    auto* numero = qobject_cast<QLineEdit*>(janela->Controle("ed_numero"));
    numero->setText(QStringLiteral("1234"));
    // From here on the two stations differ on the same column: 900 in the database and 1234 in the
    // window.
    emit numero->textEdited(numero->text());
    DigitarEdificacao(*janela);
    PreencherObrigatorios(*janela);
    const auto antes = Amb.Dialogos().Shown().size();
    Amb.Dialogos().PushAnswer(true);
    janela->btSalvar()->click();
    QApplication::processEvents();
    // The refusal is handed to the main thread's queue, so the queue is emptied before the
    // messages are read.
    Platform::Rtl::TMainThreadDispatcher::ProcessPending();
    const auto caixas = Amb.Dialogos().Shown();
    // At least two new boxes, the save's question and the refusal. Only the last one has a fixed
    // text here.
    ASSERT_GT(caixas.size(), antes + 1);
    EXPECT_EQ(caixas.back().Message, Zuv::App::TTratamentoExcecoes::MensagemRegistroAlterado);
    EXPECT_EQ(Zuv::Iptu::Sql::Valor(*Amb.Conexao(), "SELECT LOGRADOURO_NUMERO FROM TB_IMOVEL WHERE ID = :ID",
                                    {{"ID", TValue(Id)}})
                  .AsString(),
              "900");
    EXPECT_EQ(Versoes(), 1);
    EXPECT_EQ(JanelaImovelAberta(), janela);
    // The clerk's number is still in the field, so the work is not lost with the refusal.
    EXPECT_EQ(numero->text(), QStringLiteral("1234"));
}

TEST_F(IptuCadImovel, ClosingTheWindowInEditAsksAndOnlyAYesCloses) {
    bool fechou = false;
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IImovelService>()->EditarImovel(
        Imovel, [&] { fechou = true; }, false, false);
    TFCadImovel* janela = JanelaImovelAberta();
    ASSERT_NE(janela, nullptr);
    // First a no, which must leave the window open with the callback not run, then a yes on the
    // same window.
    for (bool sim : {false, true}) {
        Amb.Dialogos().PushAnswer(sim);
        janela->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Amb.Dialogos().Shown().back().Message, "Cancelar a edição de dados?");
        // The callback and the window's disappearance must both follow the answer; either alone
        // could be wrong without the other.
        EXPECT_EQ(fechou, sim);
        EXPECT_EQ(JanelaImovelAberta() == nullptr, sim);
    }
    EXPECT_EQ(Versoes(), 1);
}

TEST_F(IptuCadImovel, TheInscriptionPartsAndTheCepTakeOnlyWhatTheyHoldAndUnknownCodesAreTold) {
    Platform::Di::GlobalContainer().Resolve<Zuv::Model::IImovelService>()->EditarImovel(
        Imovel, [] {}, false, false);
    TFCadImovel* janela = JanelaImovelAberta();
    ASSERT_NE(janela, nullptr);
    // Each part of the inscription: up to four digits, nothing else.
    for (const char* parte : {"ed_distrito", "ed_setor", "ed_quadra", "ed_lote", "ed_unidade"}) {
        auto* e = qobject_cast<QLineEdit*>(janela->Controle(parte));
        ASSERT_NE(e, nullptr) << parte;
        e->clear();
        // Of these keys the letter, the dash and the blank are dropped, and the part is full after
        // four digits, so 5 and 6 no longer enter.
        QTest::keyClicks(e, QStringLiteral("1a2-3 456"));
        EXPECT_EQ(e->text(), QStringLiteral("1234")) << parte;
    }
    // The CEPs: eight digits in their mask, letters refused.
    for (const char* campo : {"ed_cep", "ed_corresp_cep"}) {
        auto* cep = qobject_cast<Platform::Widgets::TMaskEdit*>(janela->Controle(campo));
        ASSERT_NE(cep, nullptr) << campo;
        cep->clear();
        // The cursor goes to the start of the mask, since typing begins wherever it stands.
        cep->home(false);
        // The digits taken are 99, 01 and 0100, which fill the eight places; the letters between
        // them and the final 777 are refused. The dash belongs to the mask and is not among the
        // digits.
        QTest::keyClicks(cep, QStringLiteral("99x01o0100777"));
        EXPECT_EQ(cep->Digits(), QStringLiteral("99010100")) << campo;
        EXPECT_EQ(cep->text(), QStringLiteral("99010-100")) << campo;
    }
    // A code that names nothing: each lookup's message when it is left.
    for (const auto& [campo, mensagem] :
         {std::pair{"ed_logradouro", "Logradouro não encontrado!"},
          std::pair{"ed_bairro", "Bairro não encontrado!"},
          std::pair{"ed_corresp_logradouro", "Logradouro não encontrado!"},
          std::pair{"ed_corresp_bairro", "Bairro não encontrado!"},
          std::pair{"ed_fator_localizacao", "Fator de Localização não encontrado!"},
          std::pair{"ed_isencao", "Motivo de Isenção não encontrado!"}}) {
        SCOPED_TRACE(campo);
        auto* e = qobject_cast<Platform::Widgets::TButtonEdit*>(janela->Controle(campo));
        ASSERT_NE(e, nullptr);
        const auto antes = Amb.Dialogos().Shown().size();
        e->setText(QStringLiteral("9999999"));
        ASSERT_TRUE(e->OnExit);
        // The handler for leaving the field is called directly, so the message does not depend on
        // which page is in view or where the focus goes.
        e->OnExit();
        const auto caixas = Amb.Dialogos().Shown();
        ASSERT_EQ(caixas.size(), antes + 1);
        EXPECT_EQ(caixas.back().Message, mensagem);
    }
    Amb.Dialogos().PushAnswer(true);
    janela->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(IptuCadImovel, ThePropertyWindowLeavesItsScreenshot) {
    auto dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true);
    const auto entidade = Platform::Orm::TObjectRef::Of(Imovel);
    dao->Update(entidade);
    TFCadImovel janela;
    janela.SetDAO(dao);
    janela.SetObjeto(entidade);
    // A mode is put together from the names of its parts. These leave the window in edit with its
    // saving and cancelling buttons shown and enabled.
    janela.SetModo(ModoPorNomes({"modoEdicao", "pnlBotoes", "pnlCadastro", "btnSalvarVisible",
                                 "btnSalvarEnabled", "btnCancelarVisible", "btnCancelarEnabled"}));
    // Comando() gives a reference, so the command is set by assignment, before the window shows.
    janela.Comando() = 'A';
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(janela, "iptu-cadastro-imovel").empty());
    {
        const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(janela);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    }
    // A name that is no part of a mode is refused, so a misspelled one cannot silently leave
    // something off.
    EXPECT_THROW(ModoPorNomes({"modoInexistente"}), Platform::Rtl::EArgumentException);
}

// Every field id names a control of the kind the window's copy to and from the presenter reads (a caption for
// a caption), found by its id and by its name alike; every named control of the pages is a field; and every
// choice list the presenter fills is a list of the window with its items once the window shows.
TEST_F(IptuCadImovel, EveryPropertyFieldHasItsControlOfTheKindThePresenterReadsOnTheWindow) {
    using K = TControleImovel;
    TFCadImovel janela;
    // One test for each kind of control. The mask edits and lookups are line edits too, so a plain
    // line has to rule both of them out, or a wrong control would pass.
    const std::map<K, std::function<bool(QWidget*)>> doTipo{
        {K::Texto,
         [](QWidget* w) {
             return qobject_cast<QLineEdit*>(w) && !qobject_cast<Platform::Widgets::TMaskEdit*>(w) &&
                    !qobject_cast<Platform::Widgets::TButtonEdit*>(w);
         }},
        {K::Mascara, [](QWidget* w) { return qobject_cast<Platform::Widgets::TMaskEdit*>(w) != nullptr; }},
        {K::Lookup, [](QWidget* w) { return qobject_cast<Platform::Widgets::TButtonEdit*>(w) != nullptr; }},
        {K::Lista, [](QWidget* w) { return qobject_cast<QComboBox*>(w) != nullptr; }},
        {K::Rotulo, [](QWidget* w) { return qobject_cast<QLabel*>(w) != nullptr; }}};
    for (const auto& c : CamposImovel()) {
        SCOPED_TRACE(c.Nome);
        const bool rotulo = c.Controle == K::Rotulo;
        // Captions and editable controls are asked for through different methods, and each must
        // give null for a field of the other sort.
        QWidget* w = rotulo ? janela.Rotulo(c.Campo) : janela.Controle(c.Campo);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName().toStdString(), c.Nome);
        EXPECT_TRUE(doTipo.at(c.Controle)(w));
        if (rotulo) {
            EXPECT_EQ(janela.Rotulo(c.Nome), w);
            EXPECT_EQ(janela.Controle(c.Campo), nullptr);
        } else {
            EXPECT_EQ(janela.Controle(c.Nome), w);
            EXPECT_EQ(janela.Rotulo(c.Campo), nullptr);
        }
    }
    for (int i = 0; i < janela.PageControlCadastro()->count(); ++i)
        for (const auto* w : janela.PageControlCadastro()->widget(i)->findChildren<QWidget*>()) {
            // The other direction: a control of the pages that carries a field's prefix but has no
            // id would never be copied to or from the presenter.
            const std::string nome = w->objectName().toStdString();
            const std::string prefixo = nome.substr(0, 3);
            if (prefixo == "ed_" || prefixo == "cb_" || prefixo == "lb_") {
                EXPECT_TRUE(CampoDoNome<TCampoImovel>(nome)) << nome;
            }
        }
    // The inscription exists only as a caption and the block only as an editor, so each name under
    // the wrong method finds nothing.
    EXPECT_EQ(janela.Controle("ed_inscricao"), nullptr);
    EXPECT_EQ(janela.Rotulo("ed_quadra"), nullptr);

    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    std::size_t listas = 0;
    for (const auto& [campo, lista] : janela.Regras().Listas) {
        SCOPED_TRACE(NomeDoCampo(campo));
        auto* combo = qobject_cast<QComboBox*>(janela.Controle(campo));
        ASSERT_NE(combo, nullptr);
        // Compared after the window has shown, because that is when the lists receive their items.
        EXPECT_EQ(combo->count(), static_cast<int>(lista.Itens.size()));
        ++listas;
    }
    // The lists seen above must be as many as the list fields in the table, so a list the
    // presenter does not fill is noticed as well.
    EXPECT_EQ(listas, static_cast<std::size_t>(std::count_if(
                          CamposImovel().begin(), CamposImovel().end(),
                          [](const RCampoImovel& ACampo) { return ACampo.Controle == K::Lista; })));
}

// The property window and the report period's property search on a new installation's database, every
// register they look up without rows: each lookup's button offers to open its register, which opens with
// "Novo" and closes with Esc and with its close button, and the search itself closes with Esc.
class IptuPesquisasVazias : public ::testing::Test {
protected:
    void SetUp() override {
        AplicacaoIptu();
        // An error in a handler while the many windows open and close would otherwise pass unseen;
        // it fails the test with its text.
        Zuv::App::TTratamentoExcecoes::SetCrashReportDialog(std::make_shared<TRelatorioErroFalha>());
        Zuv::Ui::Iptu::Testing::RegistrarContribuintes();
        // The registers are opened from the lookups here, so access control is registered in its
        // open form and does not stop them.
        Zuv::Ui::Testing::RegistrarControleAcessoLiberado();
        RegisterIptuUiClasses();
    }
    void TearDown() override {
        std::vector<QPointer<QWidget>> janelas;
        // Both kinds of window that the test opens are collected, since it may stop halfway and
        // leave either behind.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFCadImovel*>(w) || qobject_cast<TFEscolherPeriodoIPTU*>(w))
                janelas.emplace_back(w);
        for (const auto& janela : janelas)
            delete janela.data();
        Zuv::App::TTratamentoExcecoes::SetCrashReportDialog(nullptr);
    }
    TIptuAmbiente Amb;
};

TEST_F(IptuPesquisasVazias, EveryLookupOfAnEmptyRegisterOffersItAndEveryWindowItOpensCloses) {
    // The rows the database comes with go: the registers are as empty as a new installation's.
    for (const char* sql : {"delete from tb_logradouro", "delete from tb_bairro", "delete from tb_isencao"})
        Zuv::Iptu::Sql::Executar(*Amb.Conexao(), sql, {});
    // Each window with the way it is opened. The function returns the window so that the same
    // steps can run on both.
    const std::vector<std::pair<std::string, std::function<QWidget*()>>> janelas = {
        {"TFCadImovel",
         [] {
             // A new property, as the property list opens it.
             Zuv::Ui::RPedidoTela pedido;
             pedido.Classe = "TFCadImovel";
             pedido.Entidade = Platform::Orm::TObjectRef::Of(std::make_shared<Zuv::Model::TImovel>());
             pedido.Titulo = "Cadastro de Imóvel";
             pedido.Modo = Zuv::Ui::ModoInsercaoLista();
             pedido.Propriedades.emplace_back("Comando", TValue(std::string("I")));
             Zuv::Ui::AbrirTelaLista(pedido);
             return static_cast<QWidget*>(JanelaImovelAberta());
         }},
        {"TFEscolherPeriodoIPTU",
         [] {
             // Nothing deletes this dialog when it closes, so it stays hidden until TearDown
             // removes it.
             auto* dialogo = new TFEscolherPeriodoIPTU;
             dialogo->show();
             return static_cast<QWidget*>(dialogo);
         }},
    };
    std::size_t verificadas = 0;
    std::string descricoes;
    for (const auto& [classe, abrir] : janelas) {
        SCOPED_TRACE(classe);
        // A guarded pointer, as the checks open and close windows and this one may be gone when
        // they are done.
        QPointer<QWidget> janela = abrir();
        ASSERT_NE(janela, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
        const auto resultado = Zuv::Ui::Testing::VerificarPesquisasVazias(*janela, Amb.Dialogos());
        EXPECT_TRUE(resultado.Falhas.empty()) << Zuv::Ui::Testing::Descrever(resultado);
        // An empty list of failures would also come from checking nothing, so at least one lookup
        // must have been gone through.
        EXPECT_FALSE(resultado.Verificadas.empty()) << Zuv::Ui::Testing::Descrever(resultado);
        verificadas += resultado.Verificadas.size();
        descricoes += classe + ": " + Zuv::Ui::Testing::Descrever(resultado) + "\n";
        // Answers the question the property window asks when it is closed in edit.
        Amb.Dialogos().PushAnswer(true);
        if (janela)
            janela->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The property's streets, districts, location factor and exemption reason, and the period's property.
    EXPECT_GE(verificadas, 7u) << descricoes;
}

} // namespace

namespace {

// While it lives, the windows' printouts are recorded as "<launcher> <argument>" instead of printed.
class TLancadoresGravados {
public:
    // The launchers in use are copied before any is replaced, so the destructor can put them back.
    TLancadoresGravados() : FAntes(LancadoresIPTU()) {
        auto& l = LancadoresIPTU();
        // Makes a launcher that writes down its name and the id. The lambdas hold this object's
        // address, so they must not stay in place once it is gone.
        auto porId = [this](const char* ANome) {
            return [this, ANome](int AId) {
                Chamadas.push_back(std::string(ANome) + " " + std::to_string(AId));
            };
        };
        auto porData = [this](const char* ANome) {
            return [this, ANome](TDateTime AData) {
                Chamadas.push_back(std::string(ANome) + " " + TextoData(AData));
            };
        };
        l.CadastroImobiliario = porId("CadastroImobiliario");
        l.ImoveisIsentos = porId("ImoveisIsentos");
        l.Proprietario = porId("Proprietario");
        l.ProtocoloEntrega = porId("ProtocoloEntrega");
        l.Baixas = porId("Baixas");
        l.MemoriaCalculo = porId("MemoriaCalculo");
        l.BCI = porId("BCI");
        l.Parametros = porData("Parametros");
        l.Previo = porData("Previo");
        l.Logradouros = [this] { Chamadas.emplace_back("Logradouros"); };
        l.Bairros = [this] { Chamadas.emplace_back("Bairros"); };
    }
    // Restores the launchers even when a test stops early, because the object then goes out of
    // scope just the same.
    ~TLancadoresGravados() { LancadoresIPTU() = FAntes; }
    std::vector<std::string> Chamadas;

private:
    RLancadoresIPTU FAntes;
};

TEST(IptuRelatorios, TheWindowsStartWithTheReportModulesLaunchers) {
    using Zuv::Reports::TFuncoesImovel;
    using Zuv::Reports::TFuncoesRelatorios;
    using TPorId = void (*)(int);
    using TPorData = void (*)(TDateTime);
    const RLancadoresIPTU l = LancadoresPadraoIPTU();
    const std::pair<const std::function<void(int)>*, TPorId> porId[] = {
        {&l.CadastroImobiliario, &TFuncoesImovel::ImprimirCadastroImobiliario},
        {&l.ImoveisIsentos, &TFuncoesImovel::ImprimirImoveisIsentos},
        {&l.Proprietario, &TFuncoesImovel::ImprimirRelatorioProprietario},
        {&l.ProtocoloEntrega, &TFuncoesImovel::ImprimirProtocoloEntrega},
        {&l.Baixas, &TFuncoesImovel::ImprimirRelatorioBaixas},
        {&l.MemoriaCalculo, &TFuncoesImovel::ImprimirMemoriaCalculoIPTU},
        {&l.BCI, &TFuncoesImovel::ImprimirBCI}};
    for (std::size_t i = 0; i < std::size(porId); ++i) {
        // target gives a pointer only when the function holds exactly this type, a plain function
        // pointer. The launchers can so be compared with the report functions without printing.
        const TPorId* alvo = porId[i].first->target<TPorId>();
        ASSERT_NE(alvo, nullptr) << i;
        EXPECT_EQ(*alvo, porId[i].second) << i;
    }
    // The two reports that take the exercise's date have a different signature and are compared
    // with their own type.
    for (const auto& [lancador, funcao] : {std::pair{&l.Parametros, &TFuncoesImovel::ImprimirParametrosIPTU},
                                           std::pair{&l.Previo, &TFuncoesImovel::ImprimirRelatorioPrevio}}) {
        const TPorData* alvo = lancador->target<TPorData>();
        ASSERT_NE(alvo, nullptr);
        EXPECT_EQ(*alvo, funcao);
    }
    using TSem = void (*)();
    ASSERT_NE(l.Logradouros.target<TSem>(), nullptr);
    EXPECT_EQ(*l.Logradouros.target<TSem>(), &TFuncoesRelatorios::ImprimirLogradouros);
    ASSERT_NE(l.Bairros.target<TSem>(), nullptr);
    EXPECT_EQ(*l.Bairros.target<TSem>(), &TFuncoesRelatorios::ImprimirBairros);
    // A title that is none of the reports is refused by name instead of printing nothing.
    EXPECT_THROW(ImprimirRelatorioIPTU("Relatório de Nada", 1, {}), Platform::Rtl::EArgumentException);
}

TEST_F(IptuJanelas, TheReportsMenuPrintsEachListingOfTheBatchOrAssessmentInItsOrder) {
    // Declared first and so destroyed last: the window never meets the real launchers.
    TLancadoresGravados gravados;
    Amb.CriarExercicio2024();
    for (int q = 1; q <= 2; ++q) {
        RImovelTeste i;
        i.Quadra = q;
        Amb.NovoImovel(i);
    }
    Zuv::Ui::TcxGridManager gerente;
    TFIPTUs janela(nullptr, &gerente);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // No batch: the assessment items are off, and the items that need a batch print nothing.
    for (const char* item :
         {"Carnês de IPTU", "Protocolo de Entrega de DAM's", "Relatório de Cadastro Imobiliário",
          "Relatório por Proprietário", "Rol de Baixas", "Memória de Cálculo do IPTU"}) {
        ASSERT_NE(janela.ItemRelatorio(item), nullptr) << item;
        EXPECT_FALSE(janela.ItemRelatorio(item)->isEnabled()) << item;
    }
    // This item is enabled, since it is not one of the assessment items above; without a batch
    // there is no exercise date to print for.
    janela.ItemRelatorio("Tabela de Parâmetros")->trigger();
    EXPECT_TRUE(gravados.Chamadas.empty());

    const int lote = Amb.NovoLote();
    // The batch was created outside the window. The presenter reads the batches again and
    // Atualizar then sets the menu items from them.
    janela.Presenter().RecarregarLotes();
    janela.Atualizar();
    EXPECT_TRUE(janela.ItemRelatorio("Rol de Baixas")->isEnabled());
    const int primeiro = Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(),
                                                 "SELECT MIN(ID_LANCAMENTO) FROM TB_IPTU_LANCAMENTOS "
                                                 "WHERE ID_LOTE = :L",
                                                 {{"L", TValue(lote)}});
    // The ending shared by the reports that print for the whole batch.
    const std::string l = " " + std::to_string(lote);
    struct RCaso {
        const char* Item;
        std::string Chamada; // empty: nothing printed
        const char* Aviso;
    };
    // What each report receives: the exercise's date, the batch, nothing, or the assessment. The
    // calculation memory is the one that takes the assessment's id. Three of them need an issued
    // assessment and only warn here.
    const RCaso antesDaEmissao[] = {
        {"Tabela de Parâmetros", "Parametros 01/01/2024", nullptr},
        {"Relatório Prévio", "Previo 01/01/2024", nullptr},
        {"Relatório de Cadastro Imobiliário", "CadastroImobiliario" + l, nullptr},
        {"Relatório de Imóveis Isentos", "ImoveisIsentos" + l, nullptr},
        {"Relatório por Proprietário", "Proprietario" + l, nullptr},
        {"Relatório de Logradouros", "Logradouros", nullptr},
        {"Relatório de Bairros", "Bairros", nullptr},
        {"Carnês de IPTU", "", "Não existem lançamentos emitidos!"},
        {"Protocolo de Entrega de DAM's", "", "O lote não possui lançamentos emitidos!"},
        {"Rol de Baixas", "", "O lote não possui lançamentos emitidos!"},
        {"Memória de Cálculo do IPTU", "MemoriaCalculo " + std::to_string(primeiro), nullptr}};
    for (const auto& c : antesDaEmissao) {
        SCOPED_TRACE(c.Item);
        gravados.Chamadas.clear();
        const auto avisos = Amb.Dialogos().Shown().size();
        janela.ItemRelatorio(c.Item)->trigger();
        EXPECT_EQ(gravados.Chamadas,
                  c.Chamada.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Chamada});
        // A report that prints must show no message, and a refused one exactly one.
        ASSERT_EQ(Amb.Dialogos().Shown().size(), avisos + (c.Aviso ? 1 : 0));
        if (c.Aviso) {
            EXPECT_EQ(Mensagem(), c.Aviso);
        }
    }
    // Once an assessment is issued, the receipt list and the settlement roll print for the batch.
    Executar("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'E' WHERE ID_LANCAMENTO = :ID",
             {{"ID", TValue(primeiro)}});
    gravados.Chamadas.clear();
    // The window is not reloaded after the status changed, so these items find the issued
    // assessment in the database when they are triggered.
    janela.ItemRelatorio("Protocolo de Entrega de DAM's")->trigger();
    janela.ItemRelatorio("Rol de Baixas")->trigger();
    EXPECT_EQ(gravados.Chamadas, (std::vector<std::string>{"ProtocoloEntrega" + l, "Baixas" + l}));
}

TEST_F(IptuJanelas, TheAssessmentAndParametersWindowsPrintThroughTheReportLaunchers) {
    TLancadoresGravados gravados;
    Amb.CriarExercicio2024();
    const int imovel = Amb.NovoImovel();
    const int lote = Amb.NovoLote();
    const int id = Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(),
                                           "SELECT MIN(ID_LANCAMENTO) FROM TB_IPTU_LANCAMENTOS "
                                           "WHERE ID_LOTE = :L",
                                           {{"L", TValue(lote)}});
    {
        // The window closes at the end of this block, before the parameters window opens.
        TFIPTULancamento janela(id);
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
        janela.btMemoriaCalculo->click();
        janela.btBCI->click();
    }
    // The calculation memory is printed for the assessment, while the BCI is printed for its
    // property: two different ids from the same window.
    EXPECT_EQ(gravados.Chamadas, (std::vector<std::string>{"MemoriaCalculo " + std::to_string(id),
                                                           "BCI " + std::to_string(imovel)}));
    gravados.Chamadas.clear();
    TFParametrosImovelIPTU parametros;
    parametros.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parametros));
    parametros.findChild<QPushButton*>(QStringLiteral("btImprimir"))->click();
    EXPECT_EQ(gravados.Chamadas, std::vector<std::string>{"Parametros 01/01/2024"});
}

} // namespace

namespace {

TEST_F(IptuJanelas, TheSubtypeAndLocationFactorEditorsSaveClearAndDeleteTheValueOfTheirRow) {
    Amb.CriarExercicio2024();
    TFParametrosImovelIPTU janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    struct RCaso {
        Zuv::Ui::TServerGridView* Grade;
        const char* Editor;
        const char* Tabela;
        const char* Coluna;
    };
    // The two value tables differ in the name of their column, and Coluna carries the difference;
    // both grids call it VALOR.
    for (const RCaso& c : {RCaso{janela.GradeSubtipos(), "ed_valor_subtipo", "TB_SUBTIPOS_VALORES", "VALOR"},
                           RCaso{janela.GradeLocalizacao(), "ed_valor_fator_localizacao",
                                 "TB_FATOR_LOCALIZACAO_VALORES", "VALOR_FATOR"}}) {
        SCOPED_TRACE(c.Editor);
        // Counts the rows of this exercise holding the given value, written with a decimal point
        // as SQL needs it. A value the fixture happens to hold elsewhere is not tried.
        auto contar = [&](const std::string& AValor) {
            return Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), std::string("SELECT COUNT(*) FROM ") + c.Tabela +
                                                               " WHERE DATA = '2024-01-01' AND " + c.Coluna +
                                                               " = " + AValor);
        };
        auto* editor = janela.Editor(c.Editor);
        ASSERT_NE(editor, nullptr);
        // The buttons are named after their editor with an ending, so they are found from it.
        auto* salvar =
            janela.findChild<QPushButton*>(QString::fromLatin1(c.Editor) + QStringLiteral("_salvar"));
        auto* excluir =
            janela.findChild<QPushButton*>(QString::fromLatin1(c.Editor) + QStringLiteral("_excluir"));
        ASSERT_TRUE(salvar && excluir);
        ASSERT_GE(c.Grade->RecordCount(), 1);
        // The last row is used because a list read again would start at the first; staying on the
        // last shows that the position was restored.
        const int linha = c.Grade->RecordCount() - 1;
        const int valor = c.Grade->ColumnIndex("VALOR");
        c.Grade->SetCurrentRow(linha);

        // A value typed and saved is stored for the row, which stays current and shows it.
        editor->setText(QStringLiteral("1,2345"));
        salvar->click();
        EXPECT_EQ(contar("1.2345"), 1);
        EXPECT_EQ(c.Grade->CurrentRow(), linha);
        EXPECT_EQ(editor->text(), QStringLiteral("1,2345"));
        EXPECT_FALSE(c.Grade->Model().CellText(linha, valor).isEmpty());

        // A cleared editor deletes the value row.
        editor->clear();
        // Saving an empty editor is a deletion without a question, unlike the delete button below.
        salvar->click();
        EXPECT_EQ(contar("1.2345"), 0);
        EXPECT_TRUE(c.Grade->Model().CellText(linha, valor).isEmpty());

        // "Excluir" asks; only a yes deletes, and the Del key on the list does the same.
        editor->setText(QStringLiteral("7"));
        salvar->click();
        ASSERT_EQ(contar("7"), 1);
        // The no comes first: the value must still be stored and shown afterwards.
        Amb.Dialogos().PushAnswer(false);
        excluir->click();
        EXPECT_EQ(Mensagem(), "Deseja realmente excluir o valor selecionado?");
        EXPECT_EQ(Amb.Dialogos().Shown().back().Title, "Atenção!!");
        EXPECT_EQ(contar("7"), 1);
        // Typed as "7", shown with four decimals: the editor was filled again from the stored
        // value after the save.
        EXPECT_EQ(editor->text(), QStringLiteral("7,0000"));
        Amb.Dialogos().PushAnswer(true);
        // The key is sent to the table inside the grid, which is what has the keyboard when a row
        // is current.
        QTest::keyClick(&c.Grade->Table(), Qt::Key_Delete);
        EXPECT_EQ(contar("7"), 0);
        EXPECT_TRUE(editor->text().isEmpty());
        EXPECT_EQ(c.Grade->CurrentRow(), linha);
    }
}

// The general values: the three service rates in their panel, the closed flag a choice of "S - Sim" and
// "N - Não" whose letter is stored, the discount and the single rate with their "%" and the minimum value
// with its "R$" (the single rate's "%" stays while it is edited); a save keeps every value as it was.
TEST_F(IptuJanelas, TheGeneralValuesShowTheirPanelChoiceAndFormatsAndASaveKeepsThem) {
    Amb.CriarExercicio2024();
    // The values have fewer decimals than their formats show, so the expected texts prove the
    // formatting and the save proves that it is taken off again.
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET TIPO_ALIQUOTA_IPTU = 'U', DESCONTO_COTA_UNICA = 12.5, "
             "VALOR_MINIMO_IPTU = 1234.5");
    Executar("UPDATE TB_IPTU_REGRA_ALIQUOTA SET ALIQUOTA = 1.5");
    auto* janela = new TFParametrosImovelIPTU;
    janela->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TFParametrosImovelIPTU> guarda(janela);
    janela->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
    // Focus events reach the editors only in an active window, and the formats change with the
    // focus.
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
    auto* servicos = janela->findChild<QGroupBox*>(QStringLiteral("gbServicosPublicos"));
    ASSERT_NE(servicos, nullptr);
    EXPECT_EQ(servicos->title(), QStringLiteral("SERVIÇOS PÚBLICOS:"));
    for (const char* aliquota : {"ed_aliquota_tcc", "ed_aliquota_tip", "ed_aliquota_tlp"})
        EXPECT_TRUE(servicos->isAncestorOf(janela->Editor(aliquota))) << aliquota;
    EXPECT_FALSE(servicos->isAncestorOf(janela->Editor("ed_desconto_cota_unica")));

    auto* encerrado = qobject_cast<QComboBox*>(janela->Controle(TCampoParametro::ExercicioEncerrado));
    ASSERT_NE(encerrado, nullptr);
    // A list that cannot be typed into, so the stored letter can only be one of the two offered.
    EXPECT_FALSE(encerrado->isEditable());
    ASSERT_EQ(encerrado->count(), 2);
    EXPECT_EQ(encerrado->itemText(0), QStringLiteral("S - Sim"));
    EXPECT_EQ(encerrado->itemText(1), QStringLiteral("N - Não"));
    EXPECT_EQ(encerrado->currentText(), QStringLiteral("N - Não"));

    auto* desconto = janela->Editor("ed_desconto_cota_unica");
    auto* minimo = janela->Editor("ed_valor_minimo_iptu");
    auto* unica = janela->Editor("ed_aliquota_unica");
    EXPECT_EQ(desconto->text(), QStringLiteral("12,50 %"));
    EXPECT_EQ(minimo->text(), QStringLiteral("R$ 1.234,50"));
    EXPECT_EQ(unica->text(), QStringLiteral("1,50 %"));
    // Editing is on the plain number, except for the single rate, whose "%" stays.
    desconto->setFocus();
    EXPECT_EQ(desconto->text(), QStringLiteral("12,50"));
    // Moving to the next editor does two things at once: the discount gets its "%" back and the
    // minimum value loses its "R$".
    minimo->setFocus();
    EXPECT_EQ(desconto->text(), QStringLiteral("12,50 %"));
    EXPECT_EQ(minimo->text(), QStringLiteral("1.234,50"));
    // The single rate is on another page, and a control on a page out of view does not take the
    // focus.
    for (int i = 0; i < janela->Abas()->count(); ++i)
        if (janela->Abas()->tabText(i) == QStringLiteral("Alíquotas IPTU"))
            janela->Abas()->setCurrentIndex(i);
    unica->setFocus();
    EXPECT_EQ(unica->text(), QStringLiteral("1,50 %"));
    EXPECT_EQ(minimo->text(), QStringLiteral("R$ 1.234,50"));

    // The first item is "S - Sim". Only this value changes; the rest must come back from the
    // database as set above.
    encerrado->setCurrentIndex(0);
    janela->findChild<QPushButton*>(QStringLiteral("btSalvar"))->click();
    QApplication::processEvents();
    EXPECT_EQ(Mensagem(), "Configurações salvas!");
    const auto linha = Linhas(*Amb.Conexao(), "SELECT EXERCICIO_ENCERRADO, DESCONTO_COTA_UNICA, "
                                              "VALOR_MINIMO_IPTU FROM TB_PARAMETROS_IMOVEL_IPTU");
    ASSERT_EQ(linha.size(), 1u);
    EXPECT_EQ(linha[0].Texto("EXERCICIO_ENCERRADO"), "S");
    // Compared as decimals, so 12.5 and 12.50 are equal and only a changed value fails.
    EXPECT_EQ(linha[0].Decimal("DESCONTO_COTA_UNICA"), TDecimal::Parse("12.5"));
    EXPECT_EQ(linha[0].Decimal("VALOR_MINIMO_IPTU"), TDecimal::Parse("1234.5"));
    EXPECT_EQ(
        Zuv::Iptu::Sql::Valor(*Amb.Conexao(), "SELECT ALIQUOTA FROM TB_IPTU_REGRA_ALIQUOTA").AsDecimal(),
        TDecimal::Parse("1.5"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guarda.isNull());
}

// Enter moves along the parameters; in a value editor, whose button reads "Salvar [ENTER]", it stores the
// value at once, and the list read again shows it with the focus back on it.
TEST_F(IptuJanelas, EnterMovesThroughTheParametersAndStoresAValueAtOnce) {
    Amb.CriarExercicio2024();
    TFParametrosImovelIPTU janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    auto* desconto = janela.Editor("ed_desconto_cota_unica");
    desconto->setFocus();
    QTest::keyClick(desconto, Qt::Key_Return);
    // The second check matters as well: having no focus at all would also differ from the
    // discount's editor.
    EXPECT_NE(QApplication::focusWidget(), desconto);
    EXPECT_NE(QApplication::focusWidget(), nullptr);
    struct RCaso {
        int Aba;
        Zuv::Ui::TServerGridView* Grade;
        const char* Editor;
        const char* Contagem;
    };
    for (const RCaso& c :
         {RCaso{2, janela.GradeSubtipos(), "ed_valor_subtipo",
                "SELECT COUNT(*) FROM TB_SUBTIPOS_VALORES WHERE DATA = '2024-01-01' AND "
                "VALOR = 3.5"},
          RCaso{3, janela.GradeLocalizacao(), "ed_valor_fator_localizacao",
                "SELECT COUNT(*) FROM TB_FATOR_LOCALIZACAO_VALORES WHERE DATA = '2024-01-01' "
                "AND VALOR_FATOR = 3.5"}}) {
        SCOPED_TRACE(c.Editor);
        // Aba is the page that holds the editor; it must be current for the focus and the keys to
        // reach it.
        janela.Abas()->setCurrentIndex(c.Aba);
        ASSERT_GE(c.Grade->RecordCount(), 1);
        c.Grade->SetCurrentRow(0);
        auto* valor = janela.Editor(c.Editor);
        valor->setFocus();
        // The whole text is selected, so the typing replaces what the row had instead of adding to
        // it.
        valor->selectAll();
        QTest::keyClicks(valor, QStringLiteral("3,5"));
        QTest::keyClick(valor, Qt::Key_Return);
        EXPECT_EQ(Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), c.Contagem), 1);
        // The list shows two decimals, while the editor shows four.
        EXPECT_EQ(c.Grade->Model().CellText(0, c.Grade->ColumnIndex("VALOR")), QStringLiteral("3,50"));
        EXPECT_EQ(QApplication::focusWidget(), &c.Grade->Table());
    }
}

TEST_F(IptuJanelas, TheParametersEditorsShowTheirHintsInTheStatusBarWhileFocused) {
    Amb.CriarExercicio2024();
    TFParametrosImovelIPTU janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // The fixture's single-quota date is a Sunday, whose warning would take the focus back on leaving; a
    // Monday lets the focus go.
    auto* cota = janela.Editor("ed_vencimento_cota_unica");
    cota->setText(QStringLiteral("11/03/2024"));
    // The changed date must count as typed, so that the check on leaving sees the Monday.
    emit cota->textEdited(cota->text());
    for (const auto& [controle, dica] :
         {std::pair{"ed_exercicio_encerrado", "Indica se o exercício está encerrado"},
          std::pair{"ed_desconto_cota_unica", "Desconto que irá ser aplicado na cota única"},
          std::pair{"ed_valor_minimo_iptu", "Menor Valor do IPTU "},
          std::pair{"ed_valor_m2_terreno", "Valor do metro quadrado do terreno"},
          std::pair{"ed_vencimento_cota_unica", "Data de vencimento do DAM referente a cota única do IPTU"},
          std::pair{"ed_vencimento_1a_parcela",
                    "Data de vencimento do DAM referente a primeira parcela do IPTU"},
          std::pair{"ed_vencimento_2a_parcela",
                    "Data de vencimento do DAM referente a segunda parcela do IPTU"},
          std::pair{"ed_vencimento_3a_parcela",
                    "Data de vencimento do DAM referente a terceira parcela do IPTU"},
          std::pair{"ed_aliquota_tcc", ""}}) {
        SCOPED_TRACE(controle);
        const auto campo = CampoDoNome<TCampoParametro>(controle);
        ASSERT_TRUE(campo);
        auto* editor = janela.Controle(*campo);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->toolTip().toStdString(), dica);
        // The focus events are sent directly to each editor. The hints can so be checked in turn
        // without bringing up their pages, as real focus would need.
        QFocusEvent entrada(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(editor, &entrada);
        // The comparison is exact, down to the blank at the end of one hint. The last editor has
        // none, and the bar must then stay empty.
        EXPECT_EQ(janela.BarraStatus()->currentMessage().toStdString(), dica);
        QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(editor, &saida);
        EXPECT_TRUE(janela.BarraStatus()->currentMessage().isEmpty());
    }
}

// Every parameters field id names a control of its kind on the window (a line editor for a line or a due
// date, a choice list for a list), found by its id and by its name alike, and every line editor of the window
// is a field; leaving a due date on a weekend warns, leaving any other line does not.
TEST_F(IptuJanelas, EveryParametersFieldHasItsControlOfTheKindThePresenterReadsOnTheWindow) {
    using K = TControleParametro;
    TFParametrosImovelIPTU janela;
    for (const auto& c : CamposParametros()) {
        SCOPED_TRACE(c.Nome);
        QWidget* w = janela.Controle(c.Campo);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName().toStdString(), c.Nome);
        // The two ways of asking for an editor must agree, and for a list field both give nothing,
        // as it has no line editor.
        EXPECT_EQ(janela.Editor(c.Nome), janela.Editor(c.Campo));
        if (c.Controle == K::Lista) {
            EXPECT_NE(qobject_cast<QComboBox*>(w), nullptr);
            EXPECT_EQ(janela.Editor(c.Campo), nullptr);
            continue;
        }
        auto* editor = qobject_cast<QLineEdit*>(w);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(janela.Editor(c.Campo), editor);
        // 16/03/2024 is a Saturday.
        const auto antes = Amb.Dialogos().Shown().size();
        // The same Saturday goes into every line, even where it makes no sense as a value: only
        // the due dates may warn about it.
        editor->setText(QStringLiteral("16/03/2024"));
        emit editor->textEdited(editor->text());
        emit editor->editingFinished();
        EXPECT_EQ(Amb.Dialogos().Shown().size(), antes + (c.Controle == K::Data ? 1 : 0));
    }
    // Every field of the window is a parameter's, but for the filter rows of its lists.
    const auto daLista = [&janela](const QWidget* AEdit) {
        // The grids have line editors of their own for filtering; they lie inside a grid and are
        // told apart by that.
        for (const auto* grade : janela.Grades())
            if (grade->isAncestorOf(AEdit))
                return true;
        return false;
    };
    for (const auto* e : janela.findChildren<QLineEdit*>())
        if (!daLista(e)) {
            EXPECT_TRUE(CampoDoNome<TCampoParametro>(e->objectName().toStdString()))
                << e->objectName().toStdString();
        }
    // The formula is edited in an editor of its own kind, so its name finds no line.
    EXPECT_EQ(janela.Editor("ed_formula"), nullptr);
}

} // namespace

namespace {

// Acts on the modal dialog named ANome once it is up, from inside its own event loop; a test keeps it in
// scope around the call that opens the dialog (its timers go with it).
class TResposta {
public:
    // Takes the dialog's object name and what to do with it. The work starts only once the event
    // loop runs, which may already be the loop of the dialog.
    TResposta(QString ANome, std::function<void(QDialog&)> AAcao)
        : FNome(std::move(ANome)), FAcao(std::move(AAcao)) {
        // The timer is bound to FContexto, so it is dropped together with this object and cannot
        // call into one that is gone.
        QTimer::singleShot(0, &FContexto, [this] { Tentar(); });
    }
    // Tells that the dialog came up, not that the action succeeded: it is set just before the
    // action runs.
    bool Respondeu = false;

private:
    void Tentar() {
        auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The name is compared as well, so that another modal window in front is waited out and
        // not answered by mistake.
        if (!dialogo || dialogo->objectName() != FNome) {
            QTimer::singleShot(10, &FContexto, [this] { Tentar(); });
            return;
        }
        Respondeu = true;
        FAcao(*dialogo);
    }
    QString FNome;
    std::function<void(QDialog&)> FAcao;
    // Declared last and so destroyed first: the pending timers end before the name and the action
    // they use.
    QObject FContexto;
};

// Null gives a readable text, so a step that left no focus shows up in the comparison of the
// steps.
QString Nome(const QWidget* AWidget) {
    return AWidget ? AWidget->objectName() : QStringLiteral("<nenhum>");
}

// A run that starts and then waits for the test: it ends as finished when told, as cancelled once cancelled,
// or (an issuing run stopped on an assessment error) with the error and no final notification.
class TThreadEspera : public Zuv::Iptu::TThreadIPTU {
public:
    explicit TThreadEspera(bool AParaNoErro) : TThreadIPTU(0, 0), FParaNoErro(AParaNoErro) {}
    // Atomic because the test sets it from the main thread while the run reads it from its own.
    std::atomic<bool> Seguir{false};

protected:
    // Reports the start and one assessment of two, which gives the window something to show, and
    // then waits. How it ends depends on what the test does meanwhile.
    void Executar() override {
        using M = Zuv::Iptu::TProcessadorTipoMensagem;
        FProcessando = true;
        NotificationInterceptor(M::pmProcessamentoIniciado, 0, "", nullptr, 2);
        NotificationInterceptor(M::pmProcessandoLancamento, 1, "Lançamento 1", nullptr, 2);
        // Leaves when the run is cancelled, which clears FProcessando, or when the test sets
        // Seguir. The short sleep keeps the wait from using a whole processor.
        while (FProcessando && !Seguir)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (FParaNoErro) {
            NotificationInterceptor(M::pmErroLancamento, 1, "Falha ao emitir o lançamento 1", nullptr, 2);
            // Returns without a closing notification, so the window has only the end of the thread
            // to go by.
            return;
        }
        // FProcessando tells the two endings apart: still true when the test let the run finish,
        // false when it was cancelled.
        NotificationInterceptor(FProcessando ? M::pmProcessamentoFinalizado : M::pmProcessamentoCancelado, 1,
                                "", nullptr, 2);
    }

private:
    bool FParaNoErro;
};

class IptuDialogos : public IptuJanelas {};

TEST(IptuFormulas, TheHighlighterColoursWordsStringsNumbersAndCommentsAndCarriesBracesAcrossLines) {
    AplicacaoIptu();
    QTextDocument documento;
    // The highlighter gets the document as its parent and is deleted with it.
    auto* realce = new TPascalHighlighter(&documento);
    documento.setPlainText(QStringLiteral("begin // fim\n"
                                          "  VVT1 := 'end // x' + 12.5 + $1F; { um\n"
                                          "  begin 2 }  Result := #13;\n"
                                          "(* dois\n"
                                          "  *) end."));
    // Applied at once, since a highlighter may otherwise wait for the event loop and leave the
    // formats empty when they are read.
    realce->rehighlight();
    enum class F { Nada, Negrito, Azul, Fucsia, Verde };
    // The format at a column of a line.
    auto formato = [&](int ALinha, int AColuna) {
        const QTextBlock bloco = documento.findBlockByNumber(ALinha);
        for (const auto& r : bloco.layout()->formats())
            if (AColuna >= r.start && AColuna < r.start + r.length) {
                if (r.format.fontWeight() == QFont::Bold)
                    return F::Negrito;
                const QColor cor = r.format.foreground().color();
                return cor == QColor(Qt::blue)        ? F::Azul
                       : cor == QColor(Qt::magenta)   ? F::Fucsia
                       : cor == QColor(Qt::darkGreen) ? F::Verde
                                                      : F::Nada;
            }
        return F::Nada;
    };
    // Gives the first place of the text in the line, or a negative number when it is absent, which
    // the loop below stops on.
    auto coluna = [&](int ALinha, const char* ATexto) {
        return static_cast<int>(
            documento.findBlockByNumber(ALinha).text().indexOf(QString::fromUtf8(ATexto)));
    };
    struct Caso {
        int Linha;
        const char* Texto;
        F Formato;
    };
    // The cases worth care are the mixed ones: "end" and "//" inside a string stay string, the 1
    // in VVT1 is part of a name and not a number, and "begin" between braces is comment.
    for (const auto& c :
         std::vector<Caso>{{0, "begin", F::Negrito}, {0, "// fim", F::Verde},  {0, "fim", F::Verde},
                           {1, "VVT1", F::Nada},     {1, "1 :=", F::Nada},     {1, "'end", F::Azul},
                           {1, "end //", F::Azul},   {1, "// x", F::Azul},     {1, "12.5", F::Azul},
                           {1, ".5", F::Azul},       {1, "$1F", F::Fucsia},    {1, "1F", F::Fucsia},
                           {1, "{ um", F::Verde},    {1, "um", F::Verde},      {2, "begin", F::Verde},
                           {2, "2 }", F::Verde},     {2, "}", F::Verde},       {2, "Result", F::Nada},
                           {2, "#13", F::Azul},      {3, "(* dois", F::Verde}, {4, "*)", F::Verde},
                           {4, "end", F::Negrito}}) {
        SCOPED_TRACE(testing::Message() << c.Linha << " " << c.Texto);
        const int col = coluna(c.Linha, c.Texto);
        ASSERT_GE(col, 0);
        EXPECT_EQ(formato(c.Linha, col), c.Formato);
    }
    // The open brace and the open parenthesis-star carry on to the next line, and end with their marks.
    EXPECT_EQ(documento.findBlockByNumber(1).userState(), 1);
    // A block's state tells the next line what is still open: 1 for a brace, 2 for a parenthesis
    // with star, 0 for nothing. A highlighter sees one line at a time and could not know it
    // otherwise.
    EXPECT_EQ(documento.findBlockByNumber(2).userState(), 0);
    EXPECT_EQ(documento.findBlockByNumber(3).userState(), 2);
    EXPECT_EQ(documento.findBlockByNumber(4).userState(), 0);
}

// The formula editor's keys: a new line keeps the indentation, Tab writes spaces up to the next word of the
// line above (or the next stop), Backspace in the indentation goes back to a line above's, End goes to the
// last character that is no blank and then to the end; the current line is the highlighted one.
TEST(IptuFormulas, TheEditorIndentsTabsWithSpacesDeletesIndentationAndHighlightsTheCurrentLine) {
    AplicacaoIptu();
    TEditorFormula editor;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.setFocus();
    auto linha = [&](int AIndice) { return editor.document()->findBlockByNumber(AIndice).text(); };
    auto coluna = [&] { return editor.textCursor().positionInBlock(); };

    // Tab with nothing above: to the first stop, in spaces.
    QTest::keyClick(&editor, Qt::Key_Tab);
    EXPECT_EQ(linha(0), QStringLiteral("  "));
    // With its two blanks this line has VVT at column 2, ":=" at 6 and AREA_TERRENO at 9, the
    // columns the next steps land on.
    QTest::keyClicks(&editor, QStringLiteral("VVT := AREA_TERRENO;"));
    // Enter keeps the indentation of the line it breaks.
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_EQ(linha(1), QStringLiteral("  "));
    EXPECT_EQ(coluna(), 2);
    // Tab goes under the next word of the line above: ":=", then "AREA_TERRENO"; past its last word, to the
    // next stop.
    QTest::keyClick(&editor, Qt::Key_Tab);
    EXPECT_EQ(coluna(), 6);
    QTest::keyClick(&editor, Qt::Key_Tab);
    EXPECT_EQ(coluna(), 9);
    QTest::keyClick(&editor, Qt::Key_Tab);
    // The stops are two columns apart, so from 9 the next one is 10.
    EXPECT_EQ(coluna(), 10);
    EXPECT_FALSE(editor.toPlainText().contains(QLatin1Char('\t')));
    // Backspace in the indentation: back to the indentation of the line above, then to the margin.
    QTest::keyClick(&editor, Qt::Key_Backspace);
    EXPECT_EQ(coluna(), 2);
    EXPECT_EQ(linha(1), QStringLiteral("  "));
    QTest::keyClick(&editor, Qt::Key_Backspace);
    // Two presses take ten blanks away: from column 10 to the 2 of the line above, and then to 0.
    EXPECT_EQ(coluna(), 0);
    // Past the indentation Backspace deletes one character.
    QTest::keyClicks(&editor, QStringLiteral("x := 1;   "));
    QTest::keyClick(&editor, Qt::Key_Backspace);
    // Of the three blanks typed one is gone. The line now has seven characters of text and two
    // blanks, which gives the 7 and the 9 tested next.
    EXPECT_EQ(linha(1), QStringLiteral("x := 1;  "));
    // End: the last character that is no blank, then the end of the line, then back.
    QTest::keyClick(&editor, Qt::Key_Home);
    QTest::keyClick(&editor, Qt::Key_End);
    EXPECT_EQ(coluna(), 7);
    QTest::keyClick(&editor, Qt::Key_End);
    EXPECT_EQ(coluna(), 9);
    QTest::keyClick(&editor, Qt::Key_End);
    EXPECT_EQ(coluna(), 7);

    // The current line is highlighted across the editor's width, and the highlight follows the cursor.
    auto destacada = [&] {
        const auto selecoes = editor.extraSelections();
        EXPECT_EQ(selecoes.size(), 1);
        // The expectation above only records the failure, so the empty list is left here before
        // its front is read.
        if (selecoes.empty())
            return -1;
        EXPECT_TRUE(selecoes.front().format.property(QTextFormat::FullWidthSelection).toBool());
        return selecoes.front().cursor.blockNumber();
    };
    EXPECT_EQ(destacada(), 1);
    QTest::keyClick(&editor, Qt::Key_Up);
    EXPECT_EQ(destacada(), 0);

    // Dragging the scroll bar shows the number of the line at the top.
    QStringList linhas;
    for (int i = 1; i <= 200; ++i)
        linhas << QStringLiteral("VVT := %1;").arg(i);
    editor.setPlainText(linhas.join(QLatin1Char('\n')));
    QApplication::processEvents();
    auto* barra = editor.verticalScrollBar();
    // Enough lines for the bar to reach the value set next; otherwise it would be cut to the
    // maximum and the number shown would differ.
    ASSERT_GT(barra->maximum(), 50);
    barra->setValue(50);
    emit barra->sliderMoved(50);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Linha: 51"));
}

TEST_F(IptuDialogos, AYesToTheFormulaTestChoosesAPropertyInTheSearchAndShowsItsVariables) {
    Amb.CriarExercicio2024();
    Amb.NovoImovel();
    TFParametrosImovelIPTU janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // Entry 2 of the list is VVT. The presenter is asked for its key as well, so that a changed
    // order stops the test here.
    janela.findChild<QComboBox*>(QStringLiteral("cb_formula"))->setCurrentIndex(2);
    ASSERT_EQ(janela.Presenter().ChaveFormula(), "VVT");
    QPushButton* validar = nullptr;
    for (auto* b : janela.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Validar/Testar Fórmula"))
            validar = b;
    ASSERT_NE(validar, nullptr);
    QString titulo;
    int linhas = -1;
    // Placed before the click, which returns only after the search and the result have been shown.
    TResposta busca(QStringLiteral("FBuscaImovel"), [&](QDialog& ADialogo) {
        auto* b = qobject_cast<TFBuscaImovel*>(&ADialogo);
        if (!b)
            return ADialogo.reject();
        titulo = b->windowTitle();
        linhas = b->Grid()->RecordCount();
        // The double click chooses the current row and normally closes the search; if it is still
        // open, rejecting it lets the test go on.
        b->Presenter().GridDblClick();
        if (QApplication::activeModalWidget() == b)
            b->reject();
    });
    // The yes is for the question whether to test the formula; the search opens only after it.
    Amb.Dialogos().PushAnswer(true);
    validar->click();
    EXPECT_TRUE(busca.Respondeu);
    EXPECT_EQ(titulo, QStringLiteral("Escolha o Imóvel"));
    EXPECT_EQ(linhas, 1);
    const auto caixas = Amb.Dialogos().Shown();
    ASSERT_GE(caixas.size(), 2u);
    // The result is the last box and the question the one before it. The search is a window of its
    // own and is not among the boxes.
    EXPECT_EQ(caixas[caixas.size() - 2].Message,
              "Fórmula de VVT válida!\r\nDeseja testá-la com algum imóvel?");
    EXPECT_EQ(
        caixas.back().Message,
        "Area_Terreno = 300\rArea_Unidade = 80\rFator_Gleba = 1\rFator_Localizacao = 1,2\rFracao_Ideal = 1\r"
        "Pedologia = 1\rSituacao = 1\rTestada_Imovel = 12\rTopografia = 1\rUFM_Valor = 100\r"
        "Valor_M2_Terreno = 50\rvvt = 18000\r");
}

// Enter in each small dialog moves along its fields to its button without pressing the default button; Esc
// then closes it.
TEST_F(IptuDialogos, EnterMovesAlongEachDialogsFieldsToItsButton) {
    Amb.CriarExercicio2024();
    Amb.NovoImovel();
    const int lote = Amb.NovoLote();
    TAbrirNovoExercicioPresenter exercicio;
    // The presenter proposes its dates beforehand, because the dialog only shows what it holds.
    exercicio.Mostrar(true, {"01.01.2024"}, Platform::Rtl::EncodeDate(2024, 3, 14));
    // Cadeia lists the fields in the order Enter has to visit them; the last one is where the way
    // ends and gets no Enter itself.
    struct Caso {
        const char* Dialogo;
        std::vector<const char*> Cadeia;
        std::function<void()> Abrir;
    };
    const std::vector<Caso> casos = {
        {"FIPTUNovoLote",
         {"cb_data_exercicio", "ed_descricao", "ed_distrito1", "ed_setor1"},
         [] { DialogoNovoLote(); }},
        {"FParametrosImovelIPTUFaixa",
         {"ed_valor1", "ed_valor2", "ed_valor3", "btSalvar"},
         [] { DialogoFaixa(TTipoFaixa::Aliquota, std::nullopt); }},
        {"FLinhasCarneIPTU",
         {"ed_dam_linha1", "ed_dam_linha2", "btImprimir"},
         [lote] { DialogoLinhasCarne(lote); }},
        {"FImprimirDAMsIPTU",
         {"ed_lotes", "ed_dam_linha1", "ed_dam_linha2", "btImprimir"},
         [] { DialogoImprimirDAMsIPTU(); }},
        {"FAbrirNovoExercicio",
         {"ed_exercicio", "ed_data_referencia", "btOk"},
         [&exercicio] { DialogoNovoExercicio(exercicio); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Dialogo);
        const auto antes = Amb.Dialogos().Shown().size();
        std::vector<QString> passos;
        bool aberto = false;
        // The new batch is the one dialog that asks before Esc closes it. Only there is an answer
        // queued, so none is left over for the next dialog.
        const bool pergunta = std::string(c.Dialogo) == "FIPTUNovoLote";
        TResposta resposta(QString::fromLatin1(c.Dialogo), [&](QDialog& ADialogo) {
            // Each field gets the focus and an Enter, and the control focused afterwards is
            // written down. A field that is missing is noted by name and ends the walk.
            for (std::size_t i = 0; i + 1 < c.Cadeia.size(); ++i) {
                auto* de = ADialogo.findChild<QWidget*>(QString::fromLatin1(c.Cadeia[i]));
                if (!de) {
                    passos.push_back(QStringLiteral("sem ") + QString::fromLatin1(c.Cadeia[i]));
                    break;
                }
                de->setFocus();
                QTest::keyClick(de, Qt::Key_Return);
                passos.push_back(Nome(ADialogo.focusWidget()));
            }
            // Read before Esc: had an Enter pressed the default button, the dialog could be closed
            // already.
            aberto = ADialogo.isVisible();
            if (pergunta)
                Amb.Dialogos().PushAnswer(true);
            QTest::keyClick(&ADialogo, Qt::Key_Escape);
            // Ends the dialog whatever happened, since the call that opened it would not return
            // otherwise.
            if (ADialogo.isVisible())
                ADialogo.done(0);
        });
        c.Abrir();
        EXPECT_TRUE(resposta.Respondeu);
        // The steps recorded start after the first field, so the expected ones are the chain
        // without it.
        std::vector<QString> esperados;
        for (std::size_t i = 1; i < c.Cadeia.size(); ++i)
            esperados.push_back(QString::fromLatin1(c.Cadeia[i]));
        EXPECT_EQ(passos, esperados);
        EXPECT_TRUE(aberto);
        // No button was pressed on the way: the new batch's closing question is the only box.
        const auto caixas = Amb.Dialogos().Shown();
        ASSERT_GE(caixas.size(), antes);
        std::vector<std::string> novas;
        for (auto i = antes; i < caixas.size(); ++i)
            novas.push_back(caixas[i].Message);
        EXPECT_EQ(
            novas,
            pergunta
                ? std::vector<std::string>{"Deseja realmente cancelar a inclusão desse novo lote de IPTU?"}
                : std::vector<std::string>{});
    }
    // Still the one batch made at the start; no Enter has created another.
    EXPECT_EQ(Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), "SELECT COUNT(*) FROM TB_IPTU_LOTES"), 1);
}

// The date boxes of the parameters and of the new exercise take the date mask: the digits typed read as the
// date, and the new exercise's dialog takes its reference date so typed.
TEST_F(IptuDialogos, TheParametersAndNewExerciseDatesTakeTheDateMask) {
    Amb.CriarExercicio2024();
    {
        TFParametrosImovelIPTU janela;
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
        for (const char* campo : {"ed_vencimento_cota_unica", "ed_vencimento_1a_parcela"}) {
            SCOPED_TRACE(campo);
            auto* data = qobject_cast<Platform::Widgets::TMaskEdit*>(janela.Editor(campo));
            ASSERT_NE(data, nullptr);
            EXPECT_TRUE(data->IsDateMask());
            data->clear();
            // The mask fills from the cursor, which therefore has to stand at its beginning.
            data->home(false);
            // Only digits are typed; the slashes come from the mask.
            QTest::keyClicks(data, QStringLiteral("15042024"));
            EXPECT_EQ(data->text(), QStringLiteral("15/04/2024"));
        }
    }
    TAbrirNovoExercicioPresenter exercicio;
    exercicio.Mostrar(true, {"01.01.2024"}, Platform::Rtl::EncodeDate(2024, 3, 14));
    bool mascaras = false;
    TResposta resposta(QStringLiteral("FAbrirNovoExercicio"), [&](QDialog& ADialogo) {
        auto* ano = ADialogo.findChild<Platform::Widgets::TMaskEdit*>(QStringLiteral("ed_exercicio"));
        auto* referencia =
            ADialogo.findChild<Platform::Widgets::TMaskEdit*>(QStringLiteral("ed_data_referencia"));
        // The findings are kept in a variable and checked after the dialog has closed. The first
        // part also guards the text's reading against a missing field.
        mascaras = ano && referencia && ano->IsDateMask() && referencia->IsDateMask() &&
                   ano->text() == QStringLiteral("01/01/2025");
        if (!referencia) {
            ADialogo.done(0);
            return;
        }
        referencia->clear();
        referencia->home(false);
        // The reference date is later than the proposed exercise and in another year, so the
        // result below cannot come from the proposal.
        QTest::keyClicks(referencia, QStringLiteral("15012027"));
        ADialogo.findChild<QPushButton*>(QStringLiteral("btOk"))->click();
        if (ADialogo.isVisible())
            ADialogo.done(0);
    });
    const auto escolha = DialogoNovoExercicio(exercicio);
    EXPECT_TRUE(resposta.Respondeu);
    EXPECT_TRUE(mascaras);
    ASSERT_TRUE(escolha.has_value()) << Mensagem();
    // The exercise was not touched and is the one proposed after 01.01.2024; the reference is the
    // date typed.
    EXPECT_EQ(escolha->Exercicio, Platform::Rtl::EncodeDate(2025, 1, 1));
    EXPECT_EQ(escolha->Referencia, Platform::Rtl::EncodeDate(2027, 1, 15));
}

// The band dialogs show a band's values in their formats: the rate with its "%", the installment count
// without decimals, the rest with two; the values read back on "Salvar" are the band's.
TEST_F(IptuDialogos, TheBandDialogsShowTheirValuesInTheirFormats) {
    struct RCaso {
        TTipoFaixa Tipo;
        std::vector<QString> Textos;
    };
    // One band for the four kinds. Its third value 3 is a valid installment count and also a rate
    // and a factor, and 2500.5 shows the second decimal being filled in.
    const RFaixa faixa{TDecimal::Parse("1000"), TDecimal::Parse("2500.5"), TDecimal::Parse("3")};
    // The preview has two values, so its case has two texts and no third field is looked for.
    for (const RCaso& c : {RCaso{TTipoFaixa::Aliquota, {"1.000,00", "2.500,50", "3,00 %"}},
                           RCaso{TTipoFaixa::Parcela, {"1.000,00", "2.500,50", "3"}},
                           RCaso{TTipoFaixa::Previo, {"1.000,00", "2.500,50"}},
                           RCaso{TTipoFaixa::Gleba, {"1.000,00", "2.500,50", "3,00"}}}) {
        SCOPED_TRACE(TituloFaixa(c.Tipo));
        std::vector<QString> textos;
        TResposta resposta(QStringLiteral("FParametrosImovelIPTUFaixa"), [&](QDialog& ADialogo) {
            for (std::size_t i = 0; i < c.Textos.size(); ++i)
                if (auto* e = ADialogo.findChild<QLineEdit*>(QStringLiteral("ed_valor%1").arg(i + 1)))
                    textos.push_back(e->text());
            ADialogo.findChild<QPushButton*>(QStringLiteral("btSalvar"))->click();
            if (ADialogo.isVisible())
                ADialogo.done(0);
        });
        // What the dialog gives back after "Salvar" was read from the formatted texts, thousands
        // points and "%" included.
        const auto lida = DialogoFaixa(c.Tipo, faixa);
        EXPECT_TRUE(resposta.Respondeu);
        EXPECT_EQ(textos, c.Textos);
        ASSERT_TRUE(lida.has_value());
        EXPECT_EQ(lida->Minimo, faixa.Minimo);
        EXPECT_EQ(lida->Maximo, faixa.Maximo);
        // The preview band has no third field, so nothing can be expected of that value.
        if (c.Tipo != TTipoFaixa::Previo) {
            EXPECT_EQ(lida->Terceiro, faixa.Terceiro);
        }
    }
}

// The slip print dialog: its options in "Opções", the print models in the radio group "Modelos de
// Impressão" inside it (one chosen, the default first), the two lines in their group; the folded model chosen
// in that group without "Imprimir Somente Cota Única" is refused before anything is printed.
TEST_F(IptuDialogos, ThePrintDialogGroupsItsOptionsAndTheModelsInARadioGroup) {
    Amb.CriarExercicio2024();
    Amb.NovoImovel();
    Amb.NovoLote();
    // What is missing is collected by name and checked after the dialog is closed. A fatal
    // assertion inside the callback would leave the dialog open, and the call with it.
    std::vector<std::string> faltas;
    TResposta resposta(QStringLiteral("FImprimirDAMsIPTU"), [&](QDialog& ADialogo) {
        auto* opcoes = ADialogo.findChild<QGroupBox*>(QStringLiteral("gbOpcoes"));
        auto* modelos = ADialogo.findChild<QGroupBox*>(QStringLiteral("rgModelos"));
        auto* cabecalho = ADialogo.findChild<QGroupBox*>(QStringLiteral("gbCabecalho"));
        if (!opcoes || !modelos || !cabecalho) {
            faltas.push_back("grupos");
            ADialogo.done(0);
            return;
        }
        if (opcoes->title() != QStringLiteral("Opções") ||
            modelos->title() != QStringLiteral("Modelos de Impressão") ||
            cabecalho->title() != QStringLiteral("Cabeçalho e observação para exibição no DAM"))
            faltas.push_back("títulos");
        if (!opcoes->isAncestorOf(modelos))
            faltas.push_back("modelos fora das opções");
        for (const char* nome : {"cbSomenteCotaUnica", "cbQuebrarPagina"}) {
            auto* caixa = ADialogo.findChild<QCheckBox*>(QString::fromLatin1(nome));
            // The two check boxes belong to the options but must stand outside the group of
            // models, where they would read as further models.
            if (!caixa || !opcoes->isAncestorOf(caixa) || modelos->isAncestorOf(caixa))
                faltas.push_back(nome);
        }
        const QStringList textos{QStringLiteral("4 DAM's por página (Padrão)"),
                                 QStringLiteral("3 DAM's por página"),
                                 QStringLiteral("Impressão Dobrável (Cota Única)")};
        const auto radios = modelos->findChildren<QRadioButton*>();
        if (radios.size() != 3)
            faltas.push_back("três modelos");
        // Compares text and choice at the same position; just the first model may be chosen at the
        // start.
        for (int i = 0; i < radios.size() && i < textos.size(); ++i)
            if (radios[i]->text() != textos[i] || radios[i]->isChecked() != (i == 0))
                faltas.push_back(textos[i].toStdString());
        for (const char* nome : {"ed_dam_linha1", "ed_dam_linha2"})
            if (!cabecalho->isAncestorOf(ADialogo.findChild<QLineEdit*>(QString::fromLatin1(nome))))
                faltas.push_back(nome);
        if (radios.size() == 3) {
            // The folded model is chosen by a click, which must also release the first one.
            radios[2]->click();
            if (radios[0]->isChecked())
                faltas.push_back("um só modelo escolhido");
        }
        // "Imprimir Somente Cota Única" is not ticked, so this press has to end in the message and
        // not in a printout.
        ADialogo.findChild<QPushButton*>(QStringLiteral("btImprimir"))->click();
        if (ADialogo.isVisible())
            ADialogo.done(0);
    });
    DialogoImprimirDAMsIPTU();
    EXPECT_TRUE(resposta.Respondeu);
    EXPECT_TRUE(faltas.empty()) << ::testing::PrintToString(faltas);
    EXPECT_EQ(Mensagem(), "Modelo de impressão habilitado somente para Cotas Únicas!");
}

// The slips' header and note, as long as a batch keeps them, show whole in both dialogs that edit them.
TEST_F(IptuDialogos, TheSlipLinesFieldsShowTheLongestHeaderAndNoteWhole) {
    Amb.CriarExercicio2024();
    Amb.NovoImovel();
    const int lote = Amb.NovoLote();
    const QString linha1 = QStringLiteral("SECRETARIA MUNICIPAL DE FINANÇAS - IPTU");
    const QString linha2 = QStringLiteral(
        "Após o vencimento, solicite a 2ª via nos postos de atendimento ou no site da Prefeitura Municipal.");
    // The lines are stored in the batch, from which both dialogs fill their fields.
    Zuv::Iptu::Sql::Executar(
        *Amb.Conexao(), "UPDATE TB_IPTU_LOTES SET DAM_LINHA1 = :L1, DAM_LINHA2 = :L2 WHERE ID_LOTE = :ID",
        {{"L1", Platform::Rtl::TValue(linha1.toStdString())},
         {"L2", Platform::Rtl::TValue(linha2.toStdString())},
         {"ID", Platform::Rtl::TValue(lote)}});
    const std::vector<std::pair<const char*, std::function<void()>>> dialogos = {
        {"FLinhasCarneIPTU", [lote] { DialogoLinhasCarne(lote); }},
        {"FImprimirDAMsIPTU", [] { DialogoImprimirDAMsIPTU(); }},
    };
    for (const auto& [nome, abrir] : dialogos) {
        SCOPED_TRACE(nome);
        std::vector<std::tuple<QString, int, int>> campos; // text, its width, the field's
        TResposta resposta(QString::fromLatin1(nome), [&](QDialog& ADialogo) {
            for (const char* campo : {"ed_dam_linha1", "ed_dam_linha2"})
                if (auto* edit = ADialogo.findChild<QLineEdit*>(QString::fromLatin1(campo)))
                    campos.emplace_back(edit->text(), edit->fontMetrics().horizontalAdvance(edit->text()),
                                        edit->contentsRect().width());
            // The measures are taken while the dialog is on the screen, since its fields have
            // their final width only then; the dialog then ends without an action.
            ADialogo.done(0);
        });
        abrir();
        EXPECT_TRUE(resposta.Respondeu);
        ASSERT_EQ(campos.size(), 2u);
        EXPECT_EQ(std::get<0>(campos[0]), linha1);
        EXPECT_EQ(std::get<0>(campos[1]), linha2);
        // The text's width in the field's own font must fit in the field with four pixels to
        // spare.
        for (const auto& [texto, largura, campo] : campos)
            EXPECT_LE(largura + 4, campo) << texto.toStdString();
    }
}

TEST_F(IptuDialogos, EscInTheNewBatchDialogAsksAndANoKeepsItOpenWithItsInput) {
    Amb.CriarExercicio2024();
    Amb.NovoImovel();
    std::vector<bool> visivel;
    QString descricao;
    TResposta resposta(QStringLiteral("FIPTUNovoLote"), [&](QDialog& ADialogo) {
        auto* d = ADialogo.findChild<QLineEdit*>(QStringLiteral("ed_descricao"));
        d->setFocus();
        QTest::keyClicks(d, QStringLiteral("lote a"));
        // Esc, then the window's close button, each answered No; then Esc answered Yes.
        Amb.Dialogos().PushAnswer(false);
        QTest::keyClick(&ADialogo, Qt::Key_Escape);
        visivel.push_back(ADialogo.isVisible());
        Amb.Dialogos().PushAnswer(false);
        ADialogo.close();
        visivel.push_back(ADialogo.isVisible());
        // Read after the two refusals to close: the text typed must have survived them.
        descricao = d->text();
        Amb.Dialogos().PushAnswer(true);
        // The third try is answered yes and ends the dialog, which then gives no batch.
        QTest::keyClick(&ADialogo, Qt::Key_Escape);
        visivel.push_back(ADialogo.isVisible());
    });
    const auto antes = Amb.Dialogos().Shown().size();
    EXPECT_FALSE(DialogoNovoLote());
    EXPECT_TRUE(resposta.Respondeu);
    EXPECT_EQ(visivel, (std::vector<bool>{true, true, false}));
    // The field turns what is typed into capitals.
    EXPECT_EQ(descricao, QStringLiteral("LOTE A"));
    const auto caixas = Amb.Dialogos().Shown();
    // One question for each try, whether by key or by the window's own button.
    ASSERT_EQ(caixas.size(), antes + 3);
    for (auto i = antes; i < caixas.size(); ++i) {
        EXPECT_TRUE(caixas[i].IsQuestion);
        EXPECT_EQ(caixas[i].Message, "Deseja realmente cancelar a inclusão desse novo lote de IPTU?");
    }
    EXPECT_EQ(Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), "SELECT COUNT(*) FROM TB_IPTU_LOTES"), 0);
}

TEST_F(IptuDialogos, TheSlipLinesDialogSavesBothLinesOfTheBatch) {
    Amb.CriarExercicio2024();
    Amb.NovoImovel();
    const int lote = Amb.NovoLote();
    TResposta resposta(QStringLiteral("FLinhasCarneIPTU"), [&](QDialog& ADialogo) {
        EXPECT_EQ(ADialogo.windowTitle(), QStringLiteral("Opções de Impressão"));
        // The two lines sit in the group that names them.
        auto* grupo = ADialogo.findChild<QGroupBox*>(QStringLiteral("gbLinhasDam"));
        ASSERT_NE(grupo, nullptr);
        EXPECT_EQ(grupo->title(), QStringLiteral("Cabeçalho e observação para exibição no DAM"));
        auto* linha1 = grupo->findChild<QLineEdit*>(QStringLiteral("ed_dam_linha1"));
        auto* linha2 = grupo->findChild<QLineEdit*>(QStringLiteral("ed_dam_linha2"));
        ASSERT_TRUE(linha1 && linha2);
        // The first line is typed in small letters with accents and the second in mixed case,
        // since only the first is turned into capitals.
        for (auto [linha, texto] : {std::pair{linha1, QStringLiteral("prefeitura de são joão")},
                                    std::pair{linha2, QStringLiteral("Pague até o vencimento.")}}) {
            linha->setText(texto);
            emit linha->textEdited(linha->text());
        }
        ADialogo.findChild<QPushButton*>(QStringLiteral("btImprimir"))->click();
    });
    EXPECT_TRUE(DialogoLinhasCarne(lote));
    EXPECT_TRUE(resposta.Respondeu);
    const auto linhas =
        Linhas(*Amb.Conexao(), "SELECT DAM_LINHA1, DAM_LINHA2 FROM TB_IPTU_LOTES WHERE ID_LOTE = :L",
               {{"L", TValue(lote)}});
    ASSERT_EQ(linhas.size(), 1u);
    // The accented letters must have become capitals as well, not just the plain ones.
    EXPECT_EQ(linhas[0].Texto("DAM_LINHA1"), "PREFEITURA DE SÃO JOÃO");
    EXPECT_EQ(linhas[0].Texto("DAM_LINHA2"), "Pague até o vencimento.");
}

// The progress window of a run that waits for the test: closing is refused while it runs; Esc cancels it; an
// issuing run that stopped on an assessment error without a final notification still leaves the window
// closable once its thread has ended.
TEST_F(IptuDialogos, TheProgressWindowRefusesToCloseWhileItsRunIsActiveAndClosesOnceTheThreadEnded) {
    // FimDoLog is the last line expected in the log and Erros the count shown. ParaNoErro chooses
    // how the run ends: by an error of its own, or by the user's Esc.
    struct Caso {
        bool Emitir, ParaNoErro;
        const char* Dialogo;
        const char* FimDoLog;
        const char* Erros;
    };
    for (const auto& c :
         {Caso{false, false, "FIPTUProcessarLancamento", "Processamento Cancelado.", "0"},
          Caso{true, true, "FIPTUEmitirLancamentos", "Falha ao emitir o lançamento 1", "1"}}) {
        SCOPED_TRACE(c.Dialogo);
        // A weak pointer, so the test does not keep the thread alive itself. Once it has expired,
        // the window has let go of the thread.
        std::weak_ptr<TThreadEspera> thread;
        // What is seen in the dialog is gathered here and compared after it has closed, when a
        // failure can no longer leave it open.
        struct {
            bool Aberta = false, Desabilitado = false, Terminou = false, Fechada = false, TamanhoFixo = false;
            QString Botao, Erros, Log;
        } visto;
        TResposta resposta(QString::fromLatin1(c.Dialogo), [&](QDialog& ADialogo) {
            auto* botao = ADialogo.findChild<QPushButton*>(QStringLiteral("bt_ok_cancelar"));
            auto* erros = ADialogo.findChild<QLabel*>(QStringLiteral("lb_qtd_erros"));
            auto* log = ADialogo.findChild<QPlainTextEdit*>();
            // A failure lets the run end and the window go, so that the test goes on.
            auto abandonar = [&] {
                if (auto t = thread.lock())
                    t->Seguir = true;
                ADialogo.done(0);
            };
            // The button is enabled once the run has started, so closing before that would test
            // nothing. If this does not happen within a minute, the case is given up.
            if (!botao || !erros || !log || !QTest::qWaitFor([&] { return botao->isEnabled(); }, 60000))
                return abandonar();
            // The run is still waiting, so this closing must be refused.
            ADialogo.close();
            visto.Aberta = ADialogo.isVisible();
            // A fixed border: the window takes one size whatever the window manager makes of the hint.
            visto.TamanhoFixo = ADialogo.minimumSize() == ADialogo.maximumSize();
            if (c.ParaNoErro) {
                if (auto t = thread.lock())
                    t->Seguir = true;
            } else {
                // Esc asks the run to cancel instead of closing. The button goes off until the run
                // has ended, so that it is not asked twice.
                QTest::keyClick(&ADialogo, Qt::Key_Escape);
                visto.Desabilitado = !botao->isEnabled();
            }
            // Waits while the events keep running, because the notifications and the thread's end
            // reach the window through them. All three signs are needed: the thread released, the
            // button enabled and reading "OK".
            visto.Terminou = QTest::qWaitFor(
                [&] {
                    return thread.expired() && botao->isEnabled() && botao->text() == QStringLiteral("OK");
                },
                60000);
            visto.Botao = botao->text();
            visto.Erros = erros->text();
            visto.Log = log->toPlainText().split(QLatin1Char('\n')).last();
            // The same call that was refused above must close the window now.
            ADialogo.close();
            visto.Fechada = !ADialogo.isVisible();
            if (!visto.Fechada)
                abandonar();
        });
        // The function given here makes the run in place of the real one. Its arguments are not
        // used, and the shared pointer goes to the window, leaving the test only the weak one.
        DialogoProgressoDe(0, 0, c.Emitir, [&](bool, int, int) {
            auto t = std::make_shared<TThreadEspera>(c.ParaNoErro);
            thread = t;
            return std::shared_ptr<Zuv::Iptu::TThreadIPTU>(t);
        });
        EXPECT_TRUE(resposta.Respondeu);
        EXPECT_TRUE(visto.Aberta);
        EXPECT_TRUE(visto.TamanhoFixo);
        // The button is seen disabled only in the case cancelled with Esc; the other run ends on
        // its error.
        EXPECT_EQ(visto.Desabilitado, !c.ParaNoErro);
        EXPECT_TRUE(visto.Terminou);
        EXPECT_EQ(visto.Botao, QStringLiteral("OK"));
        EXPECT_EQ(visto.Erros, QString::fromLatin1(c.Erros));
        EXPECT_EQ(visto.Log, QString::fromUtf8(c.FimDoLog));
        EXPECT_TRUE(visto.Fechada);
        EXPECT_TRUE(thread.expired());
    }
}

// Page "F" of the rate choice: the land factor's items are listed, moving to the second item shows its bands,
// and "Nova Alíquota" stores the band for that item; the rule tables stand in their groups.
TEST_F(IptuDialogos, ABandAddedOnTheLandFactorPageIsKeptForTheItemChosenInTheFactorsList) {
    Amb.CriarExercicio2024();
    TFParametrosImovelIPTU janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    QStringList grupos;
    for (auto* g : janela.findChildren<QGroupBox*>())
        grupos << g->title();
    for (const char* titulo : {"Alíquota única", "Alíquota por faixas de VVI",
                               "Alíquota por faixas de VVI e informações do terreno", "Fator Terreno",
                               "Regras para Parcelamento do Valor do IPTU",
                               "Regra de faixas de IPTU para exibição no relatório prévio do exercício",
                               "Fator de gleba por faixas de área do terreno"})
        EXPECT_TRUE(grupos.contains(QString::fromUtf8(titulo))) << titulo;
    QRadioButton* porFator = nullptr;
    for (auto* r : janela.findChildren<QRadioButton*>())
        if (r->text() == QStringLiteral("Por faixas de VVI e informações do terreno"))
            porFator = r;
    ASSERT_NE(porFator, nullptr);
    // The page is found from the radio button, which lies in a panel of the page, so the tab's
    // position is not written down here.
    janela.Abas()->setCurrentIndex(janela.Abas()->indexOf(porFator->parentWidget()->parentWidget()));
    porFator->click();
    ASSERT_EQ(janela.Presenter().TipoAliquota(), "F");
    auto* fator = janela.findChild<QComboBox*>(QStringLiteral("cb_fator_aliquota"));
    auto* itens = janela.Grade("gridItensFator");
    auto* faixas = janela.Grade("gridAliquotasFator");
    ASSERT_TRUE(fator && itens && faixas);
    // FT_TOP is chosen first so that going to FT_OCU is a real change: a list set to the entry it
    // already has sends no signal.
    fator->setCurrentIndex(fator->findData(QStringLiteral("FT_TOP")));
    fator->setCurrentIndex(fator->findData(QStringLiteral("FT_OCU")));
    ASSERT_EQ(janela.Presenter().FatorAliquota(), "FT_OCU");
    ASSERT_EQ(itens->RecordCount(), 3);
    EXPECT_EQ(itens->Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("DESCRIÇÃO"));
    EXPECT_EQ(itens->Model().CellText(1, 0), QStringLiteral("CONSTRUÇÃO EM ANDAMENTO"));
    EXPECT_EQ(itens->CurrentRow(), 0);
    // The second column of the rows holds the item's id, which the list does not show; the bands
    // are stored under it.
    const int primeiro = itens->Model().Rows()[0][1].AsInteger();
    const int segundo = itens->Model().Rows()[1][1].AsInteger();
    EXPECT_EQ(segundo,
              Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), "SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = "
                                                      "'FT_OCU' AND DESCRICAO = 'CONSTRUÇÃO EM ANDAMENTO'"));
    // The second item is chosen because a band kept for the first by mistake would then be
    // noticed.
    itens->SetCurrentRow(1);
    EXPECT_EQ(janela.Presenter().ItemAtual(), segundo);
    EXPECT_EQ(faixas->RecordCount(), 0);

    // The whole dialog is filled in and confirmed from here, while the click on "Nova Alíquota"
    // below is still waiting for it.
    TResposta resposta(QStringLiteral("FParametrosImovelIPTUFaixa"), [](QDialog& ADialogo) {
        ADialogo.findChild<QLineEdit*>(QStringLiteral("ed_valor1"))->setText(QStringLiteral("0,00"));
        ADialogo.findChild<QLineEdit*>(QStringLiteral("ed_valor2"))->setText(QStringLiteral("50.000,00"));
        ADialogo.findChild<QLineEdit*>(QStringLiteral("ed_valor3"))->setText(QStringLiteral("2,50"));
        ADialogo.findChild<QPushButton*>(QStringLiteral("btSalvar"))->click();
    });
    janela.findChild<QPushButton*>(QStringLiteral("gridAliquotasFator_novo"))->click();
    EXPECT_TRUE(resposta.Respondeu);
    // Bands that belong to no item have -1 and are left out, so the one value read is the new band
    // with its item.
    EXPECT_EQ(Zuv::Iptu::Sql::Valor(
                  *Amb.Conexao(), "SELECT ID_ITEM || '/' || ALIQUOTA || '/' || VALOR_VENAL_MINIMO || '/' || "
                                  "VALOR_VENAL_MAXIMO FROM TB_IPTU_REGRA_ALIQUOTA WHERE ID_ITEM <> -1")
                  .AsString(),
              std::to_string(segundo) + "/2.50/0.00/50000.00");
    // The list shows the new band, current and focused; the item stays the second one.
    ASSERT_EQ(faixas->RecordCount(), 1);
    EXPECT_EQ(faixas->CurrentRow(), 0);
    EXPECT_EQ(janela.focusWidget(), &faixas->Table());
    // Reading the bands again must not move the choice in the items' list, or the next band would
    // go to another item.
    EXPECT_EQ(itens->CurrentRow(), 1);
    // The first item has no band; back on the second, its band is there again.
    itens->SetCurrentRow(0);
    EXPECT_EQ(janela.Presenter().ItemAtual(), primeiro);
    EXPECT_EQ(faixas->RecordCount(), 0);
    itens->SetCurrentRow(1);
    EXPECT_EQ(faixas->RecordCount(), 1);
    // Saved with the land factor, the choice and the factor are the exercise's and the band stays.
    janela.findChild<QPushButton*>(QStringLiteral("btSalvar"))->click();
    // The three parts joined are the kind "F", the factor "FT_OCU" and the count of the item's
    // bands, 1.
    EXPECT_EQ(Zuv::Iptu::Sql::Valor(*Amb.Conexao(),
                                    "SELECT TIPO_ALIQUOTA_IPTU || FATOR_ALIQUOTA_IPTU || "
                                    "(SELECT COUNT(*) FROM TB_IPTU_REGRA_ALIQUOTA WHERE ID_ITEM = " +
                                        std::to_string(segundo) + ") FROM TB_PARAMETROS_IMOVEL_IPTU")
                  .AsString(),
              "FFT_OCU1");
}

// A save refused for the rate's factor left empty shows the rates' page with the factor's list focused, as
// the message asks.
TEST_F(IptuDialogos, ASaveRefusedForTheMissingRateFactorFocusesTheFactorsList) {
    Amb.CriarExercicio2024();
    TFParametrosImovelIPTU janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    QRadioButton* porFator = nullptr;
    for (auto* r : janela.findChildren<QRadioButton*>())
        if (r->text() == QStringLiteral("Por faixas de VVI e informações do terreno"))
            porFator = r;
    ASSERT_NE(porFator, nullptr);
    // Kept for later: the refused save has to bring back this very page.
    QWidget* pagina = porFator->parentWidget()->parentWidget();
    janela.Abas()->setCurrentIndex(janela.Abas()->indexOf(pagina));
    porFator->click();
    auto* fator = janela.findChild<QComboBox*>(QStringLiteral("cb_fator_aliquota"));
    ASSERT_NE(fator, nullptr);
    // No entry selected, which the presenter holds as an empty factor; that is what the save
    // refuses.
    fator->setCurrentIndex(-1);
    ASSERT_EQ(janela.Presenter().FatorAliquota(), "");
    // Goes to another page before saving, so that coming back to the rates' page is the save's
    // doing.
    janela.Abas()->setCurrentIndex(0);
    janela.findChild<QPushButton*>(QStringLiteral("btSalvar"))->click();
    ASSERT_FALSE(Amb.Dialogos().Shown().empty());
    EXPECT_EQ(Amb.Dialogos().Shown().back().Message,
              "Informe qual o fator será usado na definição da alíquota do IPTU!");
    EXPECT_EQ(janela.Abas()->currentWidget(), pagina);
    EXPECT_EQ(janela.focusWidget(), fator);
}

// The new batch dialog shows its count of properties in the panel "Sumário do Lote".
TEST_F(IptuDialogos, TheNewBatchDialogShowsItsPropertyCountInTheBatchSummary) {
    Amb.CriarExercicio2024();
    // Two properties on different blocks, without a batch: both are still free and are counted.
    for (int q = 1; q <= 2; ++q) {
        RImovelTeste i;
        i.Quadra = q;
        Amb.NovoImovel(i);
    }
    QString titulo, qtd;
    TResposta resposta(QStringLiteral("FIPTUNovoLote"), [&](QDialog& ADialogo) {
        auto* rotulo = ADialogo.findChild<QLabel*>(QStringLiteral("lb_qtd_imoveis"));
        // The group is reached from the label, which proves that the count really stands in this
        // panel and not just that the panel exists.
        auto* grupo = rotulo ? qobject_cast<QGroupBox*>(rotulo->parentWidget()) : nullptr;
        titulo = grupo ? grupo->title() : QString();
        qtd = rotulo ? rotulo->text() : QString();
        // The answer is for the question whether to give up the new batch, which rejecting the
        // dialog brings up.
        Amb.Dialogos().PushAnswer(true);
        ADialogo.reject();
    });
    DialogoNovoLote();
    EXPECT_TRUE(resposta.Respondeu);
    EXPECT_EQ(titulo, QStringLiteral("Sumário do Lote"));
    EXPECT_EQ(qtd, QStringLiteral("2"));
}

// A first exercise opened in a window that showed none: the selector shows the whole "dd.mm.yyyy" of it, the
// year not cut.
TEST_F(IptuDialogos, AFirstExerciseOpenedInTheWindowIsShownWithItsWholeYear) {
    TFParametrosImovelIPTU janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    auto* seletor = janela.findChild<QComboBox*>(QStringLiteral("cb_data_exercicio"));
    ASSERT_NE(seletor, nullptr);
    // Replaces the new exercise's dialog by a ready answer: a first exercise with its reference
    // date and nothing to copy from. The options about earlier exercises must be hidden, as there
    // are none.
    janela.Presenter().DialogoNovoExercicio =
        [](TAbrirNovoExercicioPresenter& ADialogo) -> std::optional<RNovoExercicio> {
        EXPECT_FALSE(ADialogo.OpcoesVisiveis);
        return RNovoExercicio{Platform::Rtl::EncodeDate(2026, 1, 1), Platform::Rtl::EncodeDate(2026, 3, 10),
                              std::nullopt};
    };
    janela.findChild<QPushButton*>(QStringLiteral("btNovoExercicio"))->click();
    QApplication::processEvents();
    ASSERT_EQ(seletor->currentText(), QStringLiteral("01.01.2026"));
    // The text and the drop-down arrow both fit.
    QStyleOptionComboBox opcao;
    opcao.initFrom(seletor);
    // Asks the style how wide a list must be for this text, frame and arrow included, since the
    // text's own width would leave the arrow out.
    const QSize precisa = seletor->style()->sizeFromContents(
        QStyle::CT_ComboBox, &opcao,
        QSize(seletor->fontMetrics().horizontalAdvance(seletor->currentText()), 10), seletor);
    EXPECT_GE(seletor->width(), precisa.width());
}

} // namespace

// The slips report's filter says which date its period takes (the batch's fiscal year, not the slip's issue
// or due date) and can be left with "Cancelar", which gives no period.
// The taxpayer of the slip report filter is a lookup as the property is: its name beside the code, the
// register's search on the button, and a code of no taxpayer told when the field is left; OK hands the code
// on.
TEST_F(IptuJanelas, TheSlipReportFilterFindsTheTaxpayerThroughItsLookup) {
    Amb.CriarExercicio2024();
    Amb.NovoImovel();
    // A taxpayer refers to a service, so one is added when the database has none; the insert below
    // takes the lowest id of each register it needs.
    if (Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), "SELECT COUNT(*) FROM TB_SERVICO") == 0)
        Executar("INSERT INTO TB_SERVICO (ID_SERVICO, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA, "
                 "REDUCAO_BASE_CALCULO) VALUES (GEN_ID(TB_SERVICO_PK, 1), 'SERVIÇO', 2, 'N', 'N', 0)");
    // The id comes from the table's own generator, so it cannot meet that of an existing taxpayer.
    const int id =
        Zuv::Iptu::Sql::Inteiro(*Amb.Conexao(), "SELECT GEN_ID(TB_CONTRIBUINTE_PK, 1) FROM RDB$DATABASE");
    Executar(
        "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, CEP, ENDERECO_NUMERO, "
        "ID_LOGRADOURO, ID_BAIRRO, ID_SERVICO, STATUS, REGIME_TRIBUTACAO) VALUES (:ID, 'F', '52998224725', "
        "'MARIA DO IPTU', '89000100', '77', (SELECT MIN(ID_LOGRADOURO) FROM TB_LOGRADOURO), "
        "(SELECT MIN(ID_BAIRRO) FROM TB_BAIRRO), (SELECT MIN(ID_SERVICO) FROM TB_SERVICO), '02', 1)",
        {{"ID", TValue(id)}});
    TFEscolherPeriodoIPTU dialogo;
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    // The registration is what gives the field its button and search, so it is checked on its own.
    EXPECT_TRUE(Zuv::Ui::ButtonEditManager().Registrado(dialogo.ed_cod_contribuinte));
    // As with the property, the name appears as soon as the code is set; the message for an
    // unknown code waits until the field is left.
    dialogo.ed_cod_contribuinte->setText(QString::number(id));
    EXPECT_EQ(dialogo.lb_contribuinte->text(), QStringLiteral("MARIA DO IPTU"));
    const auto antes = Amb.Dialogos().Shown().size();
    dialogo.ed_cod_contribuinte->setText(QStringLiteral("9999999"));
    // The handler must be there before it is called, since calling an empty function would throw.
    ASSERT_TRUE(dialogo.ed_cod_contribuinte->OnExit);
    dialogo.ed_cod_contribuinte->OnExit();
    ASSERT_EQ(Amb.Dialogos().Shown().size(), antes + 1);
    EXPECT_EQ(Mensagem(), "Contribuinte não encontrado!");
    EXPECT_TRUE(dialogo.lb_contribuinte->text().isEmpty());

    dialogo.ed_cod_contribuinte->setText(QString::number(id));
    // The report by taxpayer is chosen with the valid code back in the field, so that OK has what
    // it needs.
    dialogo.rb_contribuinte->setChecked(true);
    dialogo.ed_data1->setText(QStringLiteral("01/01/2024"));
    dialogo.ed_data2->setText(QStringLiteral("31/12/2024"));
    dialogo.cb_situacao->setCurrentIndex(0);
    dialogo.Ok();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(dialogo.Presenter().contribuinte, std::to_string(id));
}

TEST_F(IptuJanelas, TheSlipReportFilterNamesTheDateItsPeriodFiltersAndCancels) {
    TFEscolherPeriodoIPTU dialogo;
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    ASSERT_NE(dialogo.lb_periodo, nullptr);
    EXPECT_TRUE(dialogo.lb_periodo->isVisible());
    // Only the words that name the date are fixed; the rest of the label may change.
    EXPECT_TRUE(dialogo.lb_periodo->text().contains(QStringLiteral("exercício do lote")));
    {
        const auto cortes = Zuv::Ui::Testing::CutCaptions(dialogo);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    }
    ASSERT_TRUE(dialogo.btCancelar->isVisible());
    // The dialog keeps its one size: the fixed-size hint alone would be ignored by some window managers.
    EXPECT_EQ(dialogo.minimumSize(), dialogo.maximumSize());
    dialogo.ed_data1->setText(QStringLiteral("01/01/2024"));
    // One date is filled in and the rest is empty, so a cancelling that ran the checks of OK would
    // show a message and stay open.
    dialogo.btCancelar->click();
    EXPECT_EQ(dialogo.result(), QDialog::Rejected);
    EXPECT_FALSE(dialogo.isVisible());
}

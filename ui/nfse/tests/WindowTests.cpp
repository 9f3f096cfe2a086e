// The invoice windows offscreen on a version-58 database: the register window computes the charges of what is
// typed and saves, its lookups open their registers' search windows and its debt question the slip list, the
// list shows its situations, counters, buttons and bands, the print options dialog presets its boxes, the
// report filter's lookup opens its register, an issued invoice opens with nothing to change, the list paints
// its situations, exports its workbook and keeps the NFS-e client secret out of what a failed transmission
// shows, and the register window with charges and the list leave their screenshots in the build folder
// (screenshots/), from the X server's screen under Xvfb (ctest ui_nfse_screens_xvfb) and from the widget
// elsewhere.
#include <gtest/gtest.h>
#include <zip.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include "Entidades.Zuv.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.DataGrid.h"
#include "Platform.Widgets.GridBands.h"
#include "Platform.Widgets.Pages.h"
#include "Platform.Widgets.Dialogs.h"
#include "UFCadNotaFiscal.h"
#include "UFCadNotaFiscal.Presenter.h"
#include "UFNotaFiscalDialogos.h"
#include "UFNotasFiscais.h"
#include "UFTesteCxGrid.h"
#include "UFCadContribuintes.h"
#include "OpenApiRest.h"
#include "RestService.VantrelApi.h"
#include "UDialogUtils.Grid.h"
#include "OpenApiHttp.h"
#include "UFAguarde.h"
#include "UFCadRegistro.h"
#include "UFCadTomadores.h"
#include "UiCaptions.h"
#include "UiLookups.h"
#include "UiScreenshot.h"
#include "UiTelas.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.Base.Cadastro.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "VantrelApiSettings.h"
#include "Zof2.Crypto.OpenSSL.h"
#include "Zuv.Nfse.Api.Testing.h"
#include "Zuv.Nfse.Testing.h"
#include "Zuv.Ui.Nfse.Registration.h"

using namespace Zuv::Ui::Nfse;
using namespace Zuv::Nfse::Testing;

namespace {

// Makes the one QApplication of the test program on first use and returns the same one afterwards,
// since Qt allows a single instance. An application that already exists is reused.
QApplication& AplicacaoNfse() {
    // QApplication keeps references to argc and argv, so they have to live as long as it does;
    // hence the statics.
    static int argc = 1;
    static char nome[] = "ui_nfse_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = [] {
        auto* a = qApp ? qApp : new QApplication(argc, argv);
        // Installed inside the initializer, so it happens once, when the application is first
        // asked for.
        Platform::Widgets::InstallMainThreadDispatcher();
        return a;
    }();
    return *app;
}

// Base of the window tests: the invoice database, the application, and lookups that read from the
// test's connection. The lookup manager is shared by all tests, so whatever SetUp changes in it
// TearDown puts back.
class NfseScreens : public TNotaFiscalDatabase {
protected:
    void SetUp() override {
        AplicacaoNfse();
        // The lookups read on the test's database.
        FNovoDaoAnterior = Zuv::Ui::ButtonEditManager().NovoDAO;
        // The factory holds a pointer to this fixture, so it must not stay in the shared manager
        // after the test.
        Zuv::Ui::ButtonEditManager().NovoDAO = [this] {
            return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Conexao());
        };
    }
    void TearDown() override {
        Zuv::Ui::ButtonEditManager().NovoDAO = FNovoDaoAnterior;
        // Tests set this hook to lambdas that refer to their local variables, so it is emptied
        // here for all of them.
        Zuv::Ui::ButtonEditManager().AoAbrirPopup = nullptr;
    }
    std::function<std::shared_ptr<Vantrel::Persistence::IDAO<>>()> FNovoDaoAnterior;
    // Plays typing a value and leaving the field. QLineEdit::setText does not emit
    // editingFinished, so the signal is emitted by hand.
    static void Digitar(QLineEdit* AEdit, const char* ATexto) {
        AEdit->setText(QString::fromUtf8(ATexto));
        emit AEdit->editingFinished();
    }
    // The date is the server's current one, so the invoice lies within the month the list shows by
    // default. An entered invoice has an issue count of 0, the others 1.
    int NotaDoMes(const char* AStatus, const char* AAdn = "") {
        RNovaNota n;
        n.Status = AStatus;
        n.AdnStatus = AAdn;
        n.QtdEmitida = std::string(AStatus) == "L" ? 0 : 1;
        n.Data = Valor("SELECT CAST(CURRENT_DATE AS VARCHAR(10)) FROM RDB$DATABASE").AsString();
        return NovaNota(n);
    }
};

} // namespace

// The invoice's provider, service and taker lookups on registers without rows: each button offers to
// open its register, which opens with "Novo" and closes with Esc and with its close button, and the search
// itself closes with Esc.
TEST_F(NfseScreens, EveryLookupOfAnEmptyRegisterOfTheInvoiceOffersItAndItsWindowCloses) {
    // The deletions below go from the invoice items to the invoices and on to the registers, so
    // that no row is removed while another one still names it.
    Zuv::Ui::Testing::RegistrarControleAcessoLiberado();
    // The fixture's rows go; the service list (LC 116) is a reference list the database comes with.
    for (const char* sql :
         {"DELETE FROM TB_NOTA_FISCAL_ITEM", "DELETE FROM TB_NOTA_FISCAL", "DELETE FROM TB_DAM",
          "DELETE FROM TB_TOMADOR", "DELETE FROM TB_CONTRIBUINTE", "DELETE FROM TB_SERVICO"})
        Exec(sql);
    TFCadNotaFiscal janela;
    // The request carries just a title, so the window opens for a new invoice with nothing loaded.
    RPedidoCadastroNota pedido;
    pedido.Titulo = "Cadastro de Nota Fiscal Avulsa";
    janela.Iniciar(pedido);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // Tries the lookups one by one and collects failures and checked names. The minimum of three
    // checked lookups further down keeps a run that found no lookup from passing.
    const auto resultado = Zuv::Ui::Testing::VerificarPesquisasVazias(janela, Dialogos());
    EXPECT_TRUE(resultado.Falhas.empty()) << Zuv::Ui::Testing::Descrever(resultado);
    // The provider, the service and the taker.
    EXPECT_GE(resultado.Verificadas.size(), 3u) << Zuv::Ui::Testing::Descrever(resultado);
}

TEST_F(NfseScreens, TheRegisterWindowComputesTheChargesSavesAndLeavesItsScreenshot) {
    // Inserts the item or updates it when the list already has it, so the description asserted
    // below is known in both cases.
    Exec("UPDATE OR INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES ('01.01', 'Análise e desenvolvimento de "
         "sistemas') MATCHING (CODIGO)");
    // All services get the item. A service with an item is what hides the item's edit field later
    // in this test.
    Exec("UPDATE TB_SERVICO SET CODIGO_SERVICO = '01.01'");
    TFCadNotaFiscal janela;
    RPedidoCadastroNota pedido;
    pedido.Titulo = "Cadastro de Nota Fiscal Avulsa";
    janela.Iniciar(pedido);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // The receipt type can be chosen only for a public body, and no taker has been entered yet.
    EXPECT_FALSE(janela.ed_tipo_recibo->isEnabled());
    ASSERT_NE(janela.Presenter(), nullptr);
    // The provider's code brings its name into the label and also fills in service 701, which the
    // test never types.
    Digitar(janela.ed_prestador, "502");
    EXPECT_EQ(janela.lb_prestador->text(), QStringLiteral("Empresa Normal Ltda"));
    EXPECT_EQ(janela.ed_servico->text(), QStringLiteral("701"));
    // The service already names its item, so there is nothing to ask and the label alone shows it.
    EXPECT_FALSE(janela.ed_lcp116->isVisible());
    // The service's item shows where the hidden edit was.
    janela.gbPrestador->layout()->activate();
    // The hidden edit must give up its place in the layout, so that the label lines up with the
    // service field above. The layout is activated first because geometry is otherwise updated
    // later.
    EXPECT_EQ(janela.lb_lcp116->geometry().left(), janela.ed_servico->geometry().left());
    EXPECT_EQ(janela.lb_lcp116->text(), QStringLiteral("01.01 - Análise e desenvolvimento de sistemas"));
    Digitar(janela.ed_tomador, "601");
    EXPECT_TRUE(janela.ed_tipo_recibo->isEnabled());
    // Taker 601 is a public body, which is also what enabled the receipt type.
    EXPECT_EQ(janela.lb_orgao_publico->text(), QStringLiteral("SIM"));
    janela.ed_tipo_recibo->setCurrentIndex(1);
    // Setting the index by code does not emit activated, the signal of a choice made by the user,
    // so it is emitted by hand. Index 1 is the type "L" that the saved row is checked for at the
    // end.
    emit janela.ed_tipo_recibo->activated(1);
    janela.ed_servico_descricao->setText(QStringLiteral("Consultoria"));
    janela.ed_servico_unidade->setText(QStringLiteral("un"));
    janela.ed_servico_quantidade->setText(QStringLiteral("2"));
    // Two units at 500,00 give the 1.000,00 expected in the grid, in the total and in the footer.
    janela.ed_servico_valor->setText(QStringLiteral("500,00"));
    janela.bt_adicionar_servico->click();
    ASSERT_EQ(janela.gridServicos->RecordCount(), 1);
    EXPECT_EQ(janela.gridServicos->Model().CellText(0, janela.gridServicos->ColumnIndex("valor_total")),
              QStringLiteral("1.000,00"));
    EXPECT_EQ(janela.lbTotalServicos->text(), QStringLiteral("R$ 1.000,00"));
    // Adding the item is enough to compute the charges; no separate command is given.
    EXPECT_GT(janela.gridImpostos->Model().rowCount(), 0);
    EXPECT_FALSE(janela.ed_detalhamento_calculo_imposto->toPlainText().isEmpty());
    // Both grids are the grid manager's: the items total their values in the footer; the charges read in
    // their order, "BASE CÁLCULO" among them, the engine's other fields neither shown nor offered.
    auto& gerente = Zuv::Ui::cxGridManager();
    EXPECT_TRUE(gerente.IsRegistered(*janela.gridServicos));
    EXPECT_TRUE(gerente.IsRegistered(*janela.gridImpostos));
    EXPECT_TRUE(janela.gridServicos->FooterVisible());
    // There is one item, so the footer's sum equals that item's total.
    EXPECT_EQ(janela.gridServicos->FooterText(janela.gridServicos->ColumnIndex("valor_total")),
              QStringLiteral("SOMA = 1.000,00"));
    std::vector<std::string> impostos;
    // ChooserColumns gives column indexes, which are turned into captions here. A field that must
    // not be offered would appear in this list even if it were hidden in the grid.
    for (int c : janela.gridImpostos->ChooserColumns())
        impostos.push_back(
            janela.gridImpostos->Model().Columns()[static_cast<std::size_t>(c)].Caption.toStdString());
    EXPECT_EQ(impostos,
              (std::vector<std::string>{"CÓDIGO", "DESCRIÇÃO", "BASE CÁLCULO", "REFERÊNCIA", "VALOR"}));
    // As many visible columns as captions in the list above: what is offered is also shown.
    EXPECT_EQ(janela.gridImpostos->VisibleColumnCount(), 5);
    // Painted and its events handled first, so that the picture shows the final state of the
    // window.
    janela.repaint();
    QApplication::processEvents();
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(janela, "nfse-cadastro").empty());
    {
        // Looks for captions that do not fit their widgets, on the hidden pages too; an empty
        // result means that none is cut.
        const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(janela);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    }

    // The answer is queued before the click because the question is asked, and has to be answered,
    // while the click is being handled.
    Dialogos().PushAnswer(true); // "Salvar os Dados?"
    janela.btSalvar->click();
    // An id above 0 shows that the window saved; the database is then read to see what was stored.
    ASSERT_GT(janela.IdSalva(), 0);
    EXPECT_EQ(Status(janela.IdSalva()), "L");
    // The table holds a single invoice at this point, so no id is needed to find it.
    EXPECT_EQ(Valor("SELECT TIPO_RECIBO FROM TB_NOTA_FISCAL").AsString(), "L");
}

// The detail group follows the charge the clerk is on: its caption names the charge and its memo explains
// it; the link shows the charges not added in the same memo; a double click on the charges edits the current
// item; entering the due date takes a later emission date.
TEST_F(NfseScreens, TheDetailGroupFollowsTheChargeAndShowsTheChargesNotAdded) {
    Exec("UPDATE OR INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES ('01.01', 'Análise e desenvolvimento de "
         "sistemas') MATCHING (CODIGO)");
    Exec("UPDATE TB_SERVICO SET CODIGO_SERVICO = '01.01'");
    TFCadNotaFiscal janela;
    // An empty request is enough here, since neither the title nor an existing invoice matters.
    janela.Iniciar(RPedidoCadastroNota{});
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // The caption without a charge, used before there is one and again when the memo shows the
    // charges not added.
    const QString plano = QStringLiteral("Detalhamento do Cálculo do Imposto");
    EXPECT_EQ(janela.gbDetalhamento->title(), plano);
    Digitar(janela.ed_prestador, "502");
    Digitar(janela.ed_tomador, "601");
    janela.ed_servico_descricao->setText(QStringLiteral("Consultoria"));
    janela.ed_servico_unidade->setText(QStringLiteral("un"));
    janela.ed_servico_quantidade->setText(QStringLiteral("2"));
    janela.ed_servico_valor->setText(QStringLiteral("500,00"));
    janela.bt_adicionar_servico->click();
    // A reference to the presenter's current charges. It is used up to the loop below and not
    // after the taker is changed, which computes the charges anew.
    const auto& impostos = janela.Presenter()->Calculo().Impostos();
    ASSERT_GE(impostos.size(), 2u);
    // ISS comes first, so it is the charge the detail group shows without a click. The loop
    // therefore starts at row 1.
    ASSERT_EQ(impostos[0].tipo_imposto, "ISS");
    EXPECT_EQ(janela.gbDetalhamento->title(), plano + QStringLiteral(" (ISS)"));
    // The engine ends its lines with CR LF, while toPlainText gives plain line feeds, so the
    // expected text is converted before it is compared.
    const auto texto = [](const std::string& ATexto) {
        return QString::fromStdString(ATexto).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    EXPECT_EQ(janela.ed_detalhamento_calculo_imposto->toPlainText(),
              texto(janela.Presenter()->Calculo().MontarDetalhamento("ISS")));
    // The grid's rows stand in the order of the charges, so the row number serves as the index
    // into the list.
    for (int linha = 1; linha < static_cast<int>(impostos.size()); ++linha) {
        const std::string chave = impostos[static_cast<std::size_t>(linha)].tipo_imposto;
        SCOPED_TRACE(chave);
        auto& tabela = janela.gridImpostos->Table();
        const QModelIndex indice =
            tabela.model()->index(linha, janela.gridImpostos->ColumnIndex("descricao"));
        // A row outside the visible part has a rectangle outside the viewport and the click would
        // miss it, so it is scrolled into view first.
        tabela.scrollTo(indice);
        QTest::mouseClick(tabela.viewport(), Qt::LeftButton, {}, tabela.visualRect(indice).center());
        // Caption and memo are compared with what the engine gives for the same key, so this holds
        // for whichever charges the item produces.
        EXPECT_EQ(janela.gbDetalhamento->title().toStdString(),
                  Zuv::Nfse::TCalculoImpostosNota::TituloDetalhamento(chave));
        EXPECT_EQ(janela.ed_detalhamento_calculo_imposto->toPlainText(),
                  texto(janela.Presenter()->Calculo().MontarDetalhamento(chave)));
    }
    // The item's texts are typed in capitals.
    janela.ed_servico_unidade->clear();
    // Typed key by key, because the conversion to capitals belongs to typing.
    QTest::keyClicks(janela.ed_servico_unidade, QStringLiteral("hr"));
    EXPECT_EQ(janela.ed_servico_unidade->text(), QStringLiteral("HR"));
    // A double click on the charges puts the current item into edit.
    {
        auto& tabela = janela.gridImpostos->Table();
        const QRect celula =
            tabela.visualRect(tabela.model()->index(0, janela.gridImpostos->ColumnIndex("descricao")));
        // A real double click is preceded by a single one, so both are sent to the same cell.
        QTest::mouseClick(tabela.viewport(), Qt::LeftButton, {}, celula.center());
        QTest::mouseDClick(tabela.viewport(), Qt::LeftButton, {}, celula.center());
        // Item 0 is the only one. The double click on a charge edits the service item and not the
        // charge.
        EXPECT_EQ(janela.Presenter()->ItemEmEdicao(), 0);
        // The description was given as "Consultoria" and comes back from the item in capitals.
        EXPECT_EQ(janela.ed_servico_descricao->text(), QStringLiteral("CONSULTORIA"));
    }
    // A private taker: INSS and IR not added, their reasons in the memo under the plain caption.
    Digitar(janela.ed_tomador, "602");
    // isVisibleTo asks whether the link would show inside the window, whatever the state of the
    // window itself.
    ASSERT_TRUE(janela.lbImpostosNaoAdicionados->isVisibleTo(&janela));
    // Drops the messages gathered so far, so that the check below sees what the click on the link
    // causes.
    Mensagens();
    QTest::mouseClick(janela.lbImpostosNaoAdicionados, Qt::LeftButton);
    // The memo now lists several charges at once, so the name of a single one disappears from the
    // caption.
    EXPECT_EQ(janela.gbDetalhamento->title(), plano);
    const QString motivos = janela.ed_detalhamento_calculo_imposto->toPlainText();
    EXPECT_TRUE(motivos.contains(QStringLiteral("IR:\n---\n  - O tomador de serviço não é um órgão público")))
        << motivos.toStdString();
    EXPECT_TRUE(Mensagens().empty()) << "shown in the memo, not in a box";

    // Entering the due date: an emission date after it becomes the due date.
    Digitar(janela.ed_data_emissao, "20/12/2026");
    Digitar(janela.ed_data_vencimento, "10/12/2026");
    // The event is sent straight to the field, so the result does not depend on the window being
    // the active one on the test's screen.
    QFocusEvent entrada(QEvent::FocusIn);
    QApplication::sendEvent(janela.ed_data_vencimento, &entrada);
    // The dates were 20/12 for emission and 10/12 for the due date. On entering the field the
    // later emission date is taken over, so the due date never stays before it.
    EXPECT_EQ(janela.ed_data_vencimento->text(), QStringLiteral("20/12/2026"));
}

TEST_F(NfseScreens, TheListShowsSituationsCountersAndButtonsAndLeavesItsScreenshot) {
    NotaDoMes("E", "shared");
    NotaDoMes("E");
    NotaDoMes("L");
    const int cancelada = NotaDoMes("C");
    // Declared before the window and therefore destroyed after it, because the window's grid is
    // registered with this manager.
    Zuv::Ui::TcxGridManager gerente;
    TFNotasFiscais janela(nullptr, &gerente);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(janela.Grid()->RecordCount(), 4);
    // The transmitted and the untransmitted invoice both count as issued.
    EXPECT_EQ(janela.lb_qtd_notas_emitidas->text(), QStringLiteral("Notas Emitidas = 2"));
    EXPECT_EQ(janela.lb_qtd_notas_lancadas->text(), QStringLiteral("Notas Lançadas = 1"));
    EXPECT_EQ(janela.lb_qtd_notas_canceladas->text(), QStringLiteral("Notas Canceladas = 1"));
    EXPECT_TRUE(janela.btNova->isEnabled());
    // The banded header: the bands in the list's order over their shown columns.
    std::vector<std::string> bandas;
    for (const auto& celula : janela.Bandas()->Cells())
        bandas.push_back(celula.Caption.toStdString());
    EXPECT_EQ(bandas, (std::vector<std::string>{"NOTA FISCAL", "PRESTADOR DE SERVIÇO", "SERVIÇO",
                                                "TOMADOR DO SERVIÇO", "ISSQN", "IMPOSTO DE RENDA", "INSS",
                                                "TAXA DE EXPEDIENTE"}));
    // The column belongs to its band by field name, and it is one of the columns shown.
    EXPECT_EQ(janela.Bandas()->BandOf("INSS_COMPLEMENTO"), QStringLiteral("INSS"));
    // The invoice's own hidden fields stay hidden after the reloads, the current row still reads them.
    for (const char* oculta :
         {"STATUS", "ID_NOTA_FISCAL", "TIPO_RECIBO", "CANCELAMENTO_MOTIVO", "ISS_ID", "TAXA_ID"})
        EXPECT_FALSE(janela.Grid()->ColumnVisible(janela.Grid()->ColumnIndex(oculta))) << oculta;
    EXPECT_TRUE(janela.Grid()->ColumnVisible(janela.Grid()->ColumnIndex("INSS_COMPLEMENTO")));
    // Several columns of the list are headed "CÓDIGO" alike, told apart by the band above them, so
    // the taker's is found by its field name.
    EXPECT_EQ(janela.Grid()
                  ->Model()
                  .Columns()[static_cast<std::size_t>(janela.Grid()->ColumnIndex("ID_TOMADOR"))]
                  .Caption,
              QStringLiteral("CÓDIGO"));
    // The tool buttons in their groups, and the shortcuts' panel.
    struct Grupo {
        const char* Nome;
        QString Titulo;
        std::vector<QPushButton*> Botoes;
    };
    for (const Grupo& g :
         std::vector<Grupo>{{"gbOperacoes",
                             QStringLiteral("Operações"),
                             {janela.btNova, janela.btDuplicar, janela.btEditar, janela.btCancelar,
                              janela.btFiltrar, janela.btEmitir}},
                            {"gbServicos", QStringLiteral("Serviços"), {janela.btExportar}},
                            {"gbIntegracaoAdn", QStringLiteral("Integração ADN"), {janela.btTransmitir}}}) {
        auto* grupo = janela.findChild<QGroupBox*>(QString::fromLatin1(g.Nome));
        ASSERT_NE(grupo, nullptr) << g.Nome;
        EXPECT_EQ(grupo->title(), g.Titulo);
        // findChildren returns the buttons in the order in which they were added to the group, so
        // the comparison covers the order as well as the members.
        std::vector<QPushButton*> botoes;
        for (auto* b : grupo->findChildren<QPushButton*>())
            botoes.push_back(b);
        EXPECT_EQ(botoes, g.Botoes) << g.Nome;
    }
    auto* atalhos = janela.findChild<QGroupBox*>(QStringLiteral("pnlAtalhos"));
    ASSERT_NE(atalhos, nullptr);
    EXPECT_EQ(atalhos->title(), QStringLiteral("Atalhos"));
    // The labels alternate between a shortcut and what it does.
    QStringList textos;
    for (auto* l : atalhos->findChildren<QLabel*>())
        textos << l->text();
    EXPECT_EQ(textos, (QStringList{QStringLiteral("[Ctrl + L]"), QStringLiteral("Localizar"),
                                   QStringLiteral("[Ctrl + F]"), QStringLiteral("Filtro")}));
    ASSERT_TRUE(janela.Grid()->Locate("ID_NOTA_FISCAL", TValue(cancelada)));
    // The buttons follow the current row; Atualizar brings them up to date after the row was
    // chosen by code.
    janela.Atualizar();
    // The cancelled invoice turns the button's text into the undo and takes the issue button away.
    EXPECT_EQ(janela.btCancelar->text(), QStringLiteral("Desfazer Cancelamento"));
    EXPECT_FALSE(janela.btEmitir->isEnabled());
    janela.repaint();
    QApplication::processEvents();
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(janela, "nfse-notas").empty());
    {
        const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(janela);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    }
}

// The invoice form issues the invoice and closes: the list reloads without any of its buttons, and its
// counters follow the grid it shows.
TEST_F(NfseScreens, TheCountersFollowAReloadThatNoButtonOfTheListStarted) {
    // Starts as entered, so that the change of status moves one invoice from one counter to the
    // other.
    const int nota = NotaDoMes("L");
    Exec("UPDATE TB_NOTA_FISCAL SET NFSE_API_EXTERNAL_ID = ? WHERE ID_NOTA_FISCAL = ?",
         {TValue("ext-" + std::to_string(nota)), TValue(nota)});
    Zuv::Ui::TcxGridManager gerente;
    TFNotasFiscais janela(nullptr, &gerente);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(janela.lb_qtd_notas_emitidas->text(), QStringLiteral("Notas Emitidas = 0"));
    EXPECT_EQ(janela.lb_qtd_notas_lancadas->text(), QStringLiteral("Notas Lançadas = 1"));
    // Changed directly in the database, as the invoice form would leave it; the list knows nothing
    // of it until the reload.
    Exec("UPDATE TB_NOTA_FISCAL SET STATUS = 'E', QTD_EMITIDA = 1 WHERE ID_NOTA_FISCAL = " +
         std::to_string(nota));
    // Reloads through the presenter and touches no button, so the labels must follow the reload
    // itself and not a click handler.
    janela.Presenter().Recarregar();
    ASSERT_EQ(janela.Grid()->RecordCount(), 1);
    EXPECT_EQ(janela.Grid()->FieldValue("STATUS").AsString(), "E");
    EXPECT_EQ(janela.lb_qtd_notas_emitidas->text(), QStringLiteral("Notas Emitidas = 1"));
    EXPECT_EQ(janela.lb_qtd_notas_lancadas->text(), QStringLiteral("Notas Lançadas = 0"));
    // The buttons follow the same reload: the invoice is now issued and not yet transmitted, so it
    // can be sent.
    EXPECT_TRUE(janela.btTransmitir->isEnabled());
}

// The main window opens the list without a grid manager of its own: the list makes its own, and closing it
// (or quitting with it open) takes the grid away while that manager still lives.
TEST_F(NfseScreens, TheListWithItsOwnGridManagerClosesCleanly) {
    NotaDoMes("L");
    // Repeated so that anything a closed window leaves behind in shared state meets the next one
    // that is opened.
    for (int i = 0; i < 3; ++i) {
        auto* janela = new TFNotasFiscais(nullptr, nullptr);
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela));
        EXPECT_EQ(janela->Grid()->RecordCount(), 1);
        // Deleted directly, which runs the destruction of the grid and of the window's own manager
        // here and not at the end of the program.
        delete janela;
        // Lets events that were queued during the destruction run while the test can still notice
        // their effect.
        QApplication::processEvents();
    }
}

// The developer's grid test screen: the invoice list in a banded grid of the grid manager, loaded by one
// button and counted by the other under the list's current statement (a filter included), each with its time
// in seconds and milliseconds; the form manager opens it by its class name.
TEST_F(NfseScreens, TheGridTestScreenLoadsAndCountsTheListWithTheirTimes) {
    NotaDoMes("E");
    NotaDoMes("L");
    NotaDoMes("L");
    // Created before the screen, since it has to outlive the grid registered with it.
    Zuv::Ui::TcxGridManager gerente;
    TFTesteCxGrid janela(nullptr, &gerente);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_TRUE(gerente.IsRegistered(*janela.Grid()));
    EXPECT_FALSE(janela.Bandas()->Cells().empty());
    // The time closes the text: whole seconds, then one to three digits of milliseconds without
    // leading zeros. Its value varies from run to run, so only the form is checked.
    const QRegularExpression tempo(QStringLiteral("em \\d+ s \\d{1,3} ms\\.$"));
    // Opening the screen loads nothing by itself; the three rows come from this click.
    janela.btCarregar->click();
    EXPECT_EQ(janela.Grid()->RecordCount(), 3);
    EXPECT_TRUE(janela.lbTempo->text().startsWith(QStringLiteral("Registros carregados: 3, ")))
        << janela.lbTempo->text().toStdString();
    EXPECT_TRUE(tempo.match(janela.lbTempo->text()).hasMatch()) << janela.lbTempo->text().toStdString();
    janela.btContar->click();
    // The number is also kept by the presenter, which spares the test from reading it out of the
    // label.
    EXPECT_EQ(janela.Presenter().UltimaContagem(), 3);
    EXPECT_TRUE(janela.lbTempo->text().startsWith(QStringLiteral("Registros contados: 3, ")))
        << janela.lbTempo->text().toStdString();
    EXPECT_TRUE(tempo.match(janela.lbTempo->text()).hasMatch()) << janela.lbTempo->text().toStdString();
    // The count follows the list's statement as it stands, its filter and parameters included.
    gerente.AddFilter(*janela.Grid(),
                      {Zuv::Ui::RFiltroInfo("STATUS_DESCRICAO", TValue(std::string("LANÇADA")),
                                            Zuv::Ui::TOperadorCondicional::toIgual)});
    // The filter keeps the entered invoices, 2 of the 3. The count goes to the database again and
    // does not repeat the number of rows loaded before.
    janela.btContar->click();
    EXPECT_EQ(janela.Presenter().UltimaContagem(), 2);
    janela.repaint();
    QApplication::processEvents();
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(janela, "nfse-teste-grid").empty());
    {
        const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(janela);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    }
    // The registration must come first: the form manager finds a screen by the class name recorded
    // there.
    RegisterNfseUiClasses();
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFTesteCxGrid"));
}

// Needs neither the database nor a window, as the formatting is a static function of the duration.
TEST(GridTestScreen, TimesInSecondsAndMilliseconds) {
    using namespace std::chrono_literals;
    // There are no minutes and no padding: 61005 ms is 61 s and 5 ms, and 59999 ms is cut into 59
    // s and 999 ms without rounding up.
    for (const auto& [duracao, texto] :
         std::vector<std::pair<std::chrono::steady_clock::duration, std::string>>{
             {0ms, "0 s 0 ms"}, {1234ms, "1 s 234 ms"}, {59999ms, "59 s 999 ms"}, {61005ms, "61 s 5 ms"}})
        EXPECT_EQ(TTesteCxGridPresenter::Tempo(duracao), texto);
}

TEST_F(NfseScreens, ThePrintOptionsDialogEmptiesThePaymentOrderOfAPrivateTaker) {
    RNovaNota n;
    n.Tomador = TomadorPrivado;
    ROpcoesEmissaoNota presets;
    presets.NotaId = NovaNota(n);
    presets.TipoRecibo = presets.ImprimirTipoRecibo = "B";
    // The payment order is asked for on purpose, to show that the private taker overrides the
    // preset.
    presets.ImprimirNota = presets.ImprimirOp = true;
    TFImprimirNotaFiscal janela(presets);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    EXPECT_EQ(janela.ed_nota->currentText(), QStringLiteral("S - Sim"));
    // Blank and not "N": the box has no choice at all for this taker.
    EXPECT_EQ(janela.ed_op->currentText(), QString());
    EXPECT_FALSE(janela.ed_op->isEnabled());
    EXPECT_EQ(janela.ed_dam->currentText(), QStringLiteral("S - Sim"));
    EXPECT_EQ(janela.ed_tipo_recibo->currentText(), QStringLiteral("B - Recibo no bruto"));
    // The click closes the dialog with Accepted, and Opcoes then holds what the boxes showed.
    janela.btEmitir->click();
    EXPECT_EQ(janela.result(), QDialog::Accepted);
    EXPECT_TRUE(janela.Opcoes().ImprimirNota);
    EXPECT_FALSE(janela.Opcoes().ImprimirOp);
    // The presets did not ask for the slip; the dialog proposes it by itself.
    EXPECT_TRUE(janela.Opcoes().ImprimirDam);
}

// The print options show their items whole, never a bare letter, each item within its list's width; the
// letter typed chooses its item, and the letters chosen are what the emission prints.
TEST_F(NfseScreens, ThePrintOptionsShowTheirItemsWholeAndALetterTypedChoosesOne) {
    RNovaNota n;
    n.Tomador = TomadorPrivado;
    ROpcoesEmissaoNota presets;
    // ImprimirOp stays at its default here, and the taker is private, so the payment order box is
    // left out of the cases below.
    presets.NotaId = NovaNota(n);
    presets.TipoRecibo = presets.ImprimirTipoRecibo = "B";
    presets.ImprimirNota = true;
    TFImprimirNotaFiscal janela(presets);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // Checked while the dialog is visible, so that the widths are those the clerk sees.
    const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(janela);
    EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    // A list, the key typed into it and the whole item it must then show.
    struct RCaso {
        QComboBox* Lista;
        Qt::Key Tecla;
        QString Mostra;
    };
    // One letter a list: letters typed one after the other into one list make one search.
    for (const RCaso& c : {RCaso{janela.ed_nota, Qt::Key_N, QStringLiteral("N - Não")},
                           RCaso{janela.ed_dam, Qt::Key_N, QStringLiteral("N - Não")},
                           RCaso{janela.ed_tipo_recibo, Qt::Key_S,
                                 QStringLiteral("S - Recibo no líquido com IR/INSS em DAM separado")}}) {
        SCOPED_TRACE(c.Mostra.toStdString());
        // A list that is not editable treats a typed key as a search among its items, which is
        // what makes a single letter enough.
        EXPECT_FALSE(c.Lista->isEditable());
        c.Lista->setFocus();
        QTest::keyClick(c.Lista, c.Tecla);
        EXPECT_EQ(c.Lista->currentText(), c.Mostra);
    }
    janela.btEmitir->click();
    EXPECT_EQ(janela.result(), QDialog::Accepted);
    EXPECT_FALSE(janela.Opcoes().ImprimirNota);
    EXPECT_FALSE(janela.Opcoes().ImprimirOp);
    EXPECT_FALSE(janela.Opcoes().ImprimirDam);
    // The dialog gives back the letter alone, though the box shows the letter with its
    // description.
    EXPECT_EQ(janela.Opcoes().ImprimirTipoRecibo, "S");
}

TEST(NfseRegistro, TheMainWindowOpensTheScreensByClassName) {
    // There is no fixture in this test, so it has to make sure itself that the application exists
    // before classes of windows are registered.
    AplicacaoNfse();
    RegisterNfseUiClasses();
    for (const char* tela : {"TFNotasFiscais", "TFEscolherPeriodoNotasEmitidas",
                             "TFEscolherPeriodoNotasEmitidasTomador", "TFEscolherPeriodoValorNotasEmitidas"})
        EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada(tela)) << tela;
}

namespace {

// One lookup of the invoice window: the edit's object name, the title and class of the search
// window it must open, and the record to choose there. An empty Rotulo means that the label is not
// checked.
struct RCasoBusca {
    const char* Editor;
    const char* Titulo;
    // Says whether the window that opened is of the expected class, without the table having to
    // know the class as a type.
    bool (*DaTela)(Zuv::Ui::TFVantrelUIBaseCadastro&);
    // The entity class under which the record to choose is looked up by its key.
    std::type_index Classe;
    Platform::Rtl::TValue Escolhido;
    QString Rotulo;
};

// One instance for each window class, so that a plain function pointer can stand in the table. The
// dynamic_cast gives null for a window of another class.
template <class F> bool Tela(Zuv::Ui::TFVantrelUIBaseCadastro& AForm) {
    return dynamic_cast<F*>(&AForm) != nullptr;
}

} // namespace

TEST_F(NfseScreens, TheLookupsOpenTheirRegistersSearchWindowsAndTheChoiceReachesTheInvoice) {
    Exec("UPDATE OR INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES ('07.02', 'Execução de obras') MATCHING "
         "(CODIGO)");
    // With no item on the service, the invoice window has to ask for one, so ed_lcp116 is visible
    // and its lookup can be tried.
    Exec("UPDATE TB_SERVICO SET CODIGO_SERVICO = NULL");
    TFCadNotaFiscal janela;
    janela.Iniciar(RPedidoCadastroNota{});
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    Zuv::Ui::TFVantrelUIBaseCadastro* aberta = nullptr;
    // Called by the lookup manager with the search window it opens. The window is kept by address,
    // for use until it is closed in the same round.
    Zuv::Ui::ButtonEditManager().AoAbrirPopup = [&](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) {
        aberta = &AForm;
    };
    namespace R = Zuv::Ui::Registers;
    namespace M = Zuv::Model;
    // The order is the one in which the clerk fills the invoice: the service follows its provider,
    // and the item can be chosen once the service is known to have none.
    const std::vector<RCasoBusca> casos = {
        {"ed_prestador", "Escolha o Prestador do Serviço", &Tela<R::TFCadContribuintes>,
         typeid(M::TContribuinte), TValue(PrestadorJ), QStringLiteral("Empresa Normal Ltda")},
        {"ed_servico", "Escolha o Serviço do Prestador do Serviço", &Tela<R::TFCadServicos>,
         typeid(M::TServico), TValue(IdServicoNota), QString()},
        {"ed_lcp116", "Escolha o Serviço da Lei Complementar 116/2003", &Tela<R::TFCadTILCP116>,
         typeid(M::TLcp116), TValue(std::string("07.02")), QStringLiteral("07.02 - Execução de obras")},
        {"ed_tomador", "Escolha o Tomador do Serviço", &Tela<R::TFCadTomadores>, typeid(M::TTomador),
         TValue(TomadorPrivado), QString()},
    };
    // From the factory set up by the fixture, so the records are read on the test's database like
    // those of the lookups.
    auto dao = Zuv::Ui::ButtonEditManager().NovoDAO();
    bool porTecla = false;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Editor);
        auto* edit = janela.findChild<Platform::Widgets::TButtonEdit*>(QString::fromLatin1(caso.Editor));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isVisible());
        // Reset for each case, otherwise a lookup that opens nothing would pass with the window of
        // the case before.
        aberta = nullptr;
        // F8 in the field opens the search window as the button does (every other case uses the button).
        if ((porTecla = !porTecla)) {
            // The key goes to the field that has the focus in real use, so the focus is set before
            // it is sent.
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_F8);
        } else {
            edit->ClickButton();
        }
        ASSERT_NE(aberta, nullptr);
        EXPECT_TRUE(caso.DaTela(*aberta));
        EXPECT_EQ(aberta->windowTitle().toStdString(), caso.Titulo);
        // The record chosen in the search window: its code in the field, the invoice told.
        auto escolhido = dao->Manager().Find(caso.Classe, caso.Escolhido);
        ASSERT_TRUE(escolhido.Assigned());
        aberta->SetObjeto(escolhido);
        // Plays the clerk's choice without a click in the search grid: the object is set, marked
        // as chosen, and the close then hands it to the lookup. Without the mark the close would
        // count as giving up.
        aberta->Presenter().Escolheu = true;
        aberta->Presenter().FormClose();
        // What the close has queued must run before the field is read.
        QApplication::processEvents();
        // Compared as text, so that the whole-number codes and the item's "07.02" go through the
        // same line.
        EXPECT_EQ(edit->text().toStdString(), caso.Escolhido.AsString());
        if (!caso.Rotulo.isEmpty()) {
            // Edit and label share the rest of their names, so ed_tomador leads to lb_tomador.
            EXPECT_EQ(
                janela.findChild<QLabel*>(QString::fromLatin1(caso.Editor).replace("ed_", "lb_"))->text(),
                caso.Rotulo);
        }
    }
    // The choices reached the invoice: its provider, the service's construction-work item, a private taker.
    ASSERT_NE(janela.Presenter()->Edicao().Prestador, nullptr);
    EXPECT_EQ(janela.Presenter()->Edicao().Prestador->IdContribuinte(), PrestadorJ);
    // Item 07.02 is construction work, and choosing it brings up the tab for the work's data.
    EXPECT_TRUE(janela.Presenter()->AbaObraVisivel());
    ASSERT_NE(janela.Presenter()->Edicao().Tomador, nullptr);
    EXPECT_EQ(janela.Presenter()->Edicao().Tomador->IdTomador(), TomadorPrivado);
    // The private taker closes the choice of the receipt type again.
    EXPECT_FALSE(janela.ed_tipo_recibo->isEnabled());
    EXPECT_EQ(janela.lb_orgao_publico->text(), QStringLiteral("NÃO"));

    // A code that names nothing: the binder's message when the field is left, the invoice without taker.
    Mensagens();
    janela.ed_tomador->setText(QStringLiteral("9999"));
    // The message belongs to leaving the field and not to the change of its text, so the exit is
    // called explicitly.
    janela.ed_tomador->OnExit();
    // The taker chosen earlier must not stay behind an unknown code.
    EXPECT_EQ(janela.Presenter()->Edicao().Tomador, nullptr);
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Informação: Tomador não encontrado!"});
}

// Both windows contain editors with the same object names, so a binding kept by name alone would
// let one window answer for the other.
TEST_F(NfseScreens, TwoOpenRegisterWindowsKeepTheirOwnLookups) {
    TFCadNotaFiscal primeira, segunda;
    primeira.Iniciar(RPedidoCadastroNota{});
    segunda.Iniciar(RPedidoCadastroNota{});
    primeira.show();
    segunda.show();
    QApplication::processEvents();
    // Setting the text is enough for the lookup to find the taker; the field need not be left.
    primeira.ed_tomador->setText(QString::number(TomadorPublico));
    segunda.ed_tomador->setText(QString::number(TomadorPrivado));
    EXPECT_EQ(primeira.lb_orgao_publico->text(), QStringLiteral("SIM"));
    EXPECT_EQ(segunda.lb_orgao_publico->text(), QStringLiteral("NÃO"));
    // Read again after the second window was filled, to show that its taker did not reach the
    // first invoice.
    EXPECT_EQ(primeira.Presenter()->Edicao().Tomador->IdTomador(), TomadorPublico);
}

TEST_F(NfseScreens, ALookupOfAnMdiChildKeepsItsBindingBesideAnotherChildsEditorOfTheSameName) {
    QWidget principal;
    // The main window and the other child get object names of their own, while the two editors
    // share the name ed_tomador under the same top window.
    principal.setObjectName(QStringLiteral("FPrincipal"));
    auto* host = new Platform::Widgets::TMdiHost(&principal);
    (new QVBoxLayout(&principal))->addWidget(host);
    auto* janela = new TFCadNotaFiscal;
    janela->Iniciar(RPedidoCadastroNota{});
    host->AddChild(janela);
    auto* outra = new QWidget;
    outra->setObjectName(QStringLiteral("FOutra"));
    auto* edit = new Platform::Widgets::TButtonEdit(outra);
    // The same name as the invoice's taker field, which is the collision this test is about.
    edit->setObjectName(QStringLiteral("ed_tomador"));
    auto* rotulo = new QLabel(outra);
    host->AddChild(outra);
    principal.resize(1200, 900);
    principal.show();
    QApplication::processEvents();
    // Registered after the invoice window has bound its own editor, so a later registration could
    // displace the earlier one if the two were confused.
    Zuv::Ui::ButtonEditManager()
        .RegistrarButtonEdit<Zuv::Model::TTomador, Zuv::Ui::Registers::TFCadTomadores>(
            edit, rotulo, "Nome", "Tomadores", "Tomador não encontrado!", Zuv::Ui::ModoPadraoLookup, true);
    janela->ed_tomador->setText(QString::number(TomadorPublico));
    EXPECT_EQ(janela->lb_orgao_publico->text(), QStringLiteral("SIM"));
    // The invoice's lookup wrote to its own label and left the other child's label empty.
    EXPECT_EQ(rotulo->text(), QString());
    edit->setText(QString::number(TomadorPrivado));
    EXPECT_FALSE(rotulo->text().isEmpty());
    // Checked once more after the other editor changed: the invoice keeps its public body.
    EXPECT_EQ(janela->Presenter()->Edicao().Tomador->IdTomador(), TomadorPublico);
    EXPECT_EQ(janela->lb_orgao_publico->text(), QStringLiteral("SIM"));
}

TEST_F(NfseScreens, AProviderWithDebtsOpensTheSlipListByItsClassName) {
    // An open slip of provider PrestadorJ that fell due in 2020. It is what makes the window ask
    // about debts when this provider is entered.
    Exec("INSERT INTO TB_DAM (ID_DAM, DATA_LANCAMENTO, DATA_VENCIMENTO, ID_DOCUMENTO, ID_TIPO_DAM, "
         "ID_CONTRIBUINTE, "
         "PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, VALOR_TOTAL, VALOR_PARCELA, "
         "REC1_ID, "
         "REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_REFERENCIA, REC1_VALOR, STATUS, QTD_IMPRESSAO, PIX) "
         "VALUES (9901, "
         "'2020-01-01', '2020-01-10', 1, 1, ?, 0, 1, 10, 100, 10, 10, 801, 'I', 10, 5, 10, 'L', 1, 'N')",
         {TValue(PrestadorJ)});
    // The slip list as the main window would open it: an MDI child whose request sets it up before it shows.
    struct RAberta {
        QVariant Contribuinte, Vencimento, ConsultaDebito;
    };
    // (Shared with the opener, which stays registered after the test.)
    auto vistas = std::make_shared<std::vector<RAberta>>();
    // A plain reference for reading; the pointer above keeps the vector alive throughout the test.
    auto& abertas = *vistas;
    // Takes the place of the real slip list under its class name, which is how the invoice window
    // asks for it.
    Zuv::Ui::FormManager().RegistrarTela(
        "TFDAMs", [vistas](Zuv::Ui::TFormManager&, const Zuv::Ui::TFormCadastroEntry& AEntry) -> QWidget* {
            // A temporary widget is enough: the request sets its properties before showing, they
            // are copied into the record, and the widget goes away when the opener returns.
            QWidget lista;
            if (AEntry.BeforeShowProc)
                AEntry.BeforeShowProc(Zuv::Ui::TBeforeShowArgs(&lista));
            vistas->push_back({lista.property("id_contribuinte"), lista.property("data_vencimento"),
                               lista.property("consulta_debito")});
            // No window is handed back, so the form manager has nothing to show.
            return nullptr;
        });
    TFCadNotaFiscal janela;
    janela.Iniciar(RPedidoCadastroNota{});
    janela.show();
    QApplication::processEvents();
    // The request carries the server's date as text, so the expected value is read from the server
    // and formatted alike.
    const std::string hoje = Platform::Rtl::FormatDateTime(
        "dd/mm/yyyy", Valor("SELECT CURRENT_DATE FROM RDB$DATABASE").AsDateTime());
    // Declined: nothing opens; accepted: the list of that provider's debts at the server's date.
    for (const bool sim : {false, true}) {
        // The answer waits for the question that leaving the field raises in the same round.
        Dialogos().PushAnswer(sim);
        janela.ed_prestador->setText(QString::number(PrestadorJ));
        janela.ed_prestador->OnExit();
    }
    // The field was left twice and the question accepted once, so there is one opening. The ASSERT
    // also protects the element access that follows.
    ASSERT_EQ(abertas.size(), 1u);
    EXPECT_EQ(abertas[0].Contribuinte.toInt(), PrestadorJ);
    EXPECT_EQ(abertas[0].Vencimento.toString().toStdString(), hoje);
    EXPECT_TRUE(abertas[0].ConsultaDebito.toBool());
    // A provider without debts asks nothing.
    Mensagens();
    janela.ed_prestador->setText(QString::number(PrestadorF));
    janela.ed_prestador->OnExit();
    EXPECT_TRUE(Mensagens().empty());
    // Still the one opening from before.
    EXPECT_EQ(abertas.size(), 1u);
}

TEST_F(NfseScreens, TheLinkToTheChargesNotAddedTurnsBlueUnderlinedWithAHandUnderTheMouse) {
    TFCadNotaFiscal janela;
    janela.Iniciar(RPedidoCadastroNota{});
    auto* link = janela.lbImpostosNaoAdicionados;
    // Two rounds of entering and leaving show that the style is put back completely and can be
    // applied again.
    for (const bool sobre : {true, false, true, false}) {
        // Sent directly to the label, since the window is not shown and the real mouse pointer
        // must not matter.
        QEvent evento(sobre ? QEvent::Enter : QEvent::Leave);
        QApplication::sendEvent(link, &evento);
        EXPECT_EQ(link->cursor().shape(), sobre ? Qt::PointingHandCursor : Qt::ArrowCursor);
        EXPECT_EQ(link->styleSheet().contains(QStringLiteral("underline")), sobre);
        EXPECT_EQ(link->styleSheet().contains(QStringLiteral("rgb(0, 0, 255)")), sobre);
        // Red is the colour at rest and blue the one under the mouse; the two never appear
        // together in the style sheet.
        EXPECT_EQ(link->styleSheet().contains(QStringLiteral("rgb(255, 0, 0)")), !sobre);
    }
}

TEST_F(NfseScreens, TheReportFiltersLookupShowsTheNameAndOpensItsRegistersSearchWindow) {
    // The kind of report, a known code with its name, and the title and class of the search window
    // that the same field must open for it.
    struct Caso {
        TQuebraRelatorio Quebra;
        int Codigo;
        QString Nome;
        std::string Titulo;
        bool (*DaTela)(Zuv::Ui::TFVantrelUIBaseCadastro&);
    };
    namespace R = Zuv::Ui::Registers;
    const std::vector<Caso> casos{
        {TQuebraRelatorio::qrTomador, TomadorPublico, QStringLiteral("Prefeitura Municipal"),
         "Escolha o Tomador do Serviço", &Tela<R::TFCadTomadores>},
        {TQuebraRelatorio::qrPrestador, PrestadorJ, QStringLiteral("Empresa Normal Ltda"),
         "Escolha o Prestador do Serviço", &Tela<R::TFCadContribuintes>}};
    Zuv::Ui::TFVantrelUIBaseCadastro* aberta = nullptr;
    // Set once for both cases; the fixture's TearDown removes it, since it refers to the local
    // variable above.
    Zuv::Ui::ButtonEditManager().AoAbrirPopup = [&](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) {
        aberta = &AForm;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Titulo);
        // One dialog class serves both reports. The kind given here decides which register its
        // lookup reads and opens.
        TFEscolherPeriodoNotasEmitidas janela(c.Quebra);
        janela.show();
        QApplication::processEvents();
        // The name appears with the text alone, before the field is left.
        janela.ed_quebra->setText(QString::number(c.Codigo));
        EXPECT_EQ(janela.lb_quebra->text(), c.Nome);
        // A code nobody has: the message when the field is left.
        Mensagens();
        janela.ed_quebra->setText(QStringLiteral("9999"));
        janela.ed_quebra->OnExit();
        // The name of the previous code must not remain beside a code that nobody has.
        EXPECT_EQ(janela.lb_quebra->text(), QString());
        EXPECT_EQ(Mensagens().size(), 1u);
        // The button first, then F8; both must open the same search window.
        for (const bool tecla : {false, true}) {
            aberta = nullptr;
            if (tecla)
                QTest::keyClick(janela.ed_quebra, Qt::Key_F8);
            else
                janela.ed_quebra->ClickButton();
            ASSERT_NE(aberta, nullptr);
            EXPECT_TRUE(c.DaTela(*aberta));
            EXPECT_EQ(aberta->windowTitle().toStdString(), c.Titulo);
            // Closed without a choice. The next way of opening then starts with no search window
            // open.
            aberta->Presenter().FormClose();
            QApplication::processEvents();
        }
    }
}

namespace {

// A member of a zip archive as text ("" when it is missing).
std::string MembroZip(const std::string& AArquivo, const char* AMembro) {
    int erro = 0;
    // Opened for reading only, so a missing file gives null and is not created.
    zip_t* zip = zip_open(AArquivo.c_str(), ZIP_RDONLY, &erro);
    if (!zip)
        return {};
    std::string texto;
    zip_stat_t info;
    // The size comes from the archive's directory and is that of the unpacked member, which is
    // what the buffer has to hold.
    if (zip_stat(zip, AMembro, 0, &info) == 0) {
        if (zip_file_t* membro = zip_fopen(zip, AMembro, 0)) {
            texto.resize(static_cast<std::size_t>(info.size));
            // zip_fread gives the number of bytes read, or -1 on failure. The text is then cut to
            // that number, so a failed read ends as an empty text and not as a run of zero bytes.
            const auto lidos = zip_fread(membro, texto.data(), info.size);
            texto.resize(lidos < 0 ? 0 : static_cast<std::size_t>(lidos));
            zip_fclose(membro);
        }
    }
    // Closes the archive on both ways through, whether or not the member was found.
    zip_close(zip);
    return texto;
}

} // namespace

TEST_F(NfseScreens, AnIssuedInvoiceOpensWithEveryGroupTabAndTheSaveDisabled) {
    Exec("UPDATE OR INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES ('07.02', 'Execução de obras') MATCHING "
         "(CODIGO)");
    // Item 07.02 is construction work, so the window has its second tab to show and disable.
    Exec("UPDATE TB_SERVICO SET CODIGO_SERVICO = '07.02'");
    RNovaNota n;
    n.Status = "E";
    n.QtdEmitida = 1;
    const int id = NovaNota(n);
    // The CNO is written straight to the table, as the window must show it later from what is
    // stored.
    Exec("UPDATE TB_NOTA_FISCAL SET OBRA_CNO_CEI = '900012345678' WHERE ID_NOTA_FISCAL = ?", {TValue(id)});
    // An item is needed for the window to list a service and compute the charges that are checked
    // below.
    Exec("INSERT INTO TB_NOTA_FISCAL_ITEM (ID_NF_LANCAMENTO, ORDEM, DESCRICAO, QUANTIDADE, VALOR_UNITARIO, "
         "VALOR_TOTAL, "
         "ID_NOTA_FISCAL) VALUES (1, 1, 'SERVIÇO', 1, 1000, 1000, ?)",
         {TValue(id)});
    // The register window as the list opens an invoice.
    const auto abrir = [](TFCadNotaFiscal& AJanela, TModoCadastroNota AModo, int AId) {
        // Mode and id are all the window needs to load the invoice. Iniciar comes before show, so
        // the window appears already filled.
        RPedidoCadastroNota pedido;
        pedido.Modo = AModo;
        pedido.IdNota = AId;
        AJanela.Iniciar(pedido);
        AJanela.show();
        return QTest::qWaitForWindowExposed(&AJanela);
    };
    TFCadNotaFiscal janela;
    // Viewing is the mode in which the list opens an issued invoice.
    ASSERT_TRUE(abrir(janela, TModoCadastroNota::Visualizacao, id));
    for (QGroupBox* g : {janela.gbDatas, janela.gbPrestador, janela.gbTomador, janela.gbServicos,
                         janela.gbImpostos, janela.gbDetalhamento})
        EXPECT_FALSE(g->isEnabled()) << g->title().toStdString();
    ASSERT_EQ(janela.pcPaginas->count(), 2);
    EXPECT_TRUE(janela.pcPaginas->isTabVisible(1)) << "the construction-work tab of an item 07.02";
    for (int aba = 0; aba < janela.pcPaginas->count(); ++aba)
        EXPECT_FALSE(janela.pcPaginas->isTabEnabled(aba)) << aba;
    // Closing must stay possible when nothing else is, hence the one enabled button.
    EXPECT_FALSE(janela.btSalvar->isEnabled());
    EXPECT_TRUE(janela.btFechar->isEnabled());
    // No input of the window takes a change, whichever group or tab holds it.
    int entradas = 0;
    for (QWidget* w : janela.findChildren<QWidget*>()) {
        // Inputs are recognised by the prefixes of their object names: edits, buttons and grids.
        // The close button is left out on purpose.
        const QString nome = w->objectName();
        if (w == janela.btFechar ||
            !(nome.startsWith(QStringLiteral("ed_")) || nome.startsWith(QStringLiteral("bt")) ||
              nome.startsWith(QStringLiteral("grid"))))
            continue;
        ++entradas;
        // isEnabled is also false when a parent is disabled, so disabling a group or a tab is
        // enough for what it holds.
        EXPECT_FALSE(w->isEnabled()) << nome.toStdString();
    }
    EXPECT_GT(entradas, 20);
    // What it shows is the invoice as stored: its item, its charges and its work's CNO.
    EXPECT_EQ(janela.gridServicos->RecordCount(), 1);
    EXPECT_GT(janela.gridImpostos->Model().rowCount(), 0);
    EXPECT_EQ(janela.ed_obra_cno_cei->text(), QStringLiteral("900012345678"));
    // A click on a disabled button does nothing, so the status read next is still that of the
    // issued invoice.
    janela.btSalvar->click();
    EXPECT_EQ(Status(id), "E");

    // An invoice opened for edit shows its work's address the same way, and takes changes.
    const int lancada = NovaNota();
    Exec("UPDATE TB_NOTA_FISCAL SET OBRA_CEP = '80020310', OBRA_LOGRADOURO = 'Rua A', OBRA_NUMERO = '10', "
         "OBRA_BAIRRO = 'Centro' WHERE ID_NOTA_FISCAL = ?",
         {TValue(lancada)});
    TFCadNotaFiscal edicao;
    ASSERT_TRUE(abrir(edicao, TModoCadastroNota::Edicao, lancada));
    EXPECT_TRUE(edicao.btSalvar->isEnabled());
    // The same tab that was disabled for viewing is open to changes here.
    EXPECT_TRUE(edicao.pcPaginas->isTabEnabled(1));
    // The invoice has an address and no CNO, and the kind of identification is derived from that:
    // the last assertions read the address fields that belong to it.
    EXPECT_EQ(edicao.ed_obra_tipo_identificacao->currentIndex(), 3);
    QString cep = edicao.ed_obra_cep->text();
    // The field shows the postal code under its mask, so everything but the digits is removed
    // before comparing.
    cep.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    EXPECT_EQ(cep, QStringLiteral("80020310"));
    EXPECT_EQ(edicao.ed_obra_logradouro->text(), QStringLiteral("Rua A"));
    EXPECT_EQ(edicao.ed_obra_numero->text(), QStringLiteral("10"));
    EXPECT_EQ(edicao.ed_obra_bairro->text(), QStringLiteral("Centro"));
}

TEST_F(NfseScreens, TheListPaintsEachSituationInItsColourAndExportsItsWorkbook) {
    const int emitida = NotaDoMes("E"), transmitida = NotaDoMes("E", "shared"), lancada = NotaDoMes("L"),
              cancelada = NotaDoMes("C");
    // The municipality's name becomes part of the file name that the export proposes.
    Exec("UPDATE TB_PARAMETROS SET NOME = ?", {TValue(std::string("MUNICÍPIO DE SANTA LUZIA"))});
    Zuv::Ui::TcxGridManager gerente;
    TFNotasFiscais janela(nullptr, &gerente);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    auto& modelo = janela.Grid()->Model();
    const int situacao = janela.Grid()->ColumnIndex("STATUS_DESCRICAO");
    const int codigo = janela.Grid()->ColumnIndex("CODIGO_AUTOMATICO");
    // The id column is hidden in the list but still present in the model, and it serves to find
    // the rows.
    const int id = janela.Grid()->ColumnIndex("ID_NOTA_FISCAL");
    ASSERT_GE(situacao, 0);
    ASSERT_GE(id, 0);
    ASSERT_EQ(modelo.rowCount(), 4);
    struct Caso {
        int Id;
        QColor Fundo;
    };
    // Issued and transmitted share their green, as they share the status; the text tells them
    // apart.
    for (const Caso& c : std::vector<Caso>{{emitida, QColor(0, 128, 0)},
                                           {transmitida, QColor(0, 128, 0)},
                                           {lancada, QColor(0, 128, 192)},
                                           {cancelada, QColor(Qt::red)}}) {
        SCOPED_TRACE(c.Id);
        // The order of the rows is not assumed: each invoice is searched for by its id, and -1
        // means that it was not found.
        int linha = -1;
        for (int r = 0; r < modelo.rowCount(); ++r)
            if (modelo.Rows()[static_cast<std::size_t>(r)][static_cast<std::size_t>(id)].AsInteger() == c.Id)
                linha = r;
        ASSERT_GE(linha, 0);
        EXPECT_EQ(modelo.data(modelo.index(linha, situacao), Qt::BackgroundRole).value<QColor>(), c.Fundo);
        // White text on each of the three fills.
        EXPECT_EQ(modelo.data(modelo.index(linha, situacao), Qt::ForegroundRole).value<QColor>(),
                  QColor(Qt::white));
        // Only the situation is painted; the other cells keep the rows' own fill (every other row grey).
        const QVariant fundo = modelo.data(modelo.index(linha, codigo), Qt::BackgroundRole);
        // Rows count from 0, so rows 1 and 3 are grey, and rows 0 and 2 have no fill of their own,
        // which the model reports as an invalid value.
        if (linha % 2 == 1) {
            EXPECT_EQ(fundo.value<QColor>(), QColor(230, 230, 230));
        } else {
            EXPECT_FALSE(fundo.isValid());
        }
    }

    // "Exportar": the workbook proposed under the municipality's name, written with the list's rows.
    QTemporaryDir pasta;
    const std::string arquivo = pasta.filePath(QStringLiteral("notas.xlsx")).toStdString();
    std::string proposto, aberto;
    // The two functions are shared by the whole program, so the previous ones are kept and put
    // back right after the click, before the locals that the replacements refer to disappear.
    const auto escolherAnterior = Zuv::Ui::TGridUtils::EscolherArquivo;
    const auto abrirAnterior = Zuv::Ui::TGridUtils::AbrirArquivo;
    // Replaces the file dialog: it notes the name proposed and answers with a path in the
    // temporary folder.
    Zuv::Ui::TGridUtils::EscolherArquivo = [&](const std::string& ANome) {
        proposto = ANome;
        return arquivo;
    };
    // Replaces the opening of the file, so no spreadsheet program is started, and shows which file
    // would have been opened.
    Zuv::Ui::TGridUtils::AbrirArquivo = [&](const std::string& ACaminho) { aberto = ACaminho; };
    Mensagens();
    // Queued before the click, because the question comes during the export.
    Dialogos().PushAnswer(true); // "Deseja abrir o arquivo agora?"
    janela.btExportar->click();
    Zuv::Ui::TGridUtils::EscolherArquivo = escolherAnterior;
    Zuv::Ui::TGridUtils::AbrirArquivo = abrirAnterior;
    EXPECT_EQ(proposto, "NOTAS FISCAIS - MUNICÍPIO DE SANTA LUZIA.xlsx");
    EXPECT_EQ(aberto, arquivo);
    // A workbook is a zip archive, in which texts may stand in a shared table or in the sheet
    // itself. Both members are read and searched together.
    const std::string textos = MembroZip(arquivo, "xl/sharedStrings.xml");
    const std::string planilha = MembroZip(arquivo, "xl/worksheets/sheet1.xml");
    // An empty text would mean that the archive or its sheet is missing, and the searches below
    // would then say nothing useful.
    ASSERT_FALSE(planilha.empty());
    for (const char* t : {"SITUAÇÃO", "NOME DO PRESTADOR", "TRANSMITIDA", "EMITIDA", "LANÇADA", "CANCELADA",
                          "Maria Autonoma", "Prefeitura Municipal"})
        EXPECT_NE((textos + planilha).find(t), std::string::npos) << t;
    // The header and the four invoices.
    std::size_t linhas = 0;
    // The blank after "row" keeps other elements whose names begin alike out of the count. The
    // search resumes one position after the last match.
    for (auto pos = planilha.find("<row "); pos != std::string::npos; pos = planilha.find("<row ", pos + 1))
        ++linhas;
    // One header and four invoices make five rows.
    EXPECT_EQ(linhas, 5u);
}

namespace {

// The list with the municipality's NFS-e integration against the local double of the API.
class NfseTransmissaoScreens : public NfseScreens {
protected:
    // Lives as long as the fixture, which covers the settings provider that reads its addresses.
    Zuv::Nfse::Api::Testing::TNfseApiDouble Double;

    void SetUp() override {
        // The base comes first: it prepares the application and the lookups that the windows need.
        NfseScreens::SetUp();
        Zuv::Nfse::Api::SetVantrelApiSettingsProvider([this] {
            return Zuv::Nfse::Api::TVantrelApiSettings{Double.ApiBaseUrl(false), Double.AuthBaseUrl(false),
                                                       "ZUV12D", "1.46.5"};
        });
        // A token left by an earlier test belongs to another double and would let this one skip
        // the token request.
        Zuv::Nfse::Api::ClearCachedAccessToken();
        Exec("UPDATE OR INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES ('01.01', 'Análise e "
             "desenvolvimento de "
             "sistemas') MATCHING (CODIGO)");
        Exec("UPDATE TB_SERVICO SET CODIGO_SERVICO = '01.01'");
    }
    void TearDown() override {
        // The provider points to this fixture and is removed before anything of the base is taken
        // down.
        Zuv::Nfse::Api::SetVantrelApiSettingsProvider({});
        Zuv::Nfse::Api::ClearCachedAccessToken();
        NfseScreens::TearDown();
    }
    // An issued invoice of the month that the national service already knows by its id.
    int NotaEmitidaNoAdn() {
        // The id is built from the invoice's number, so several invoices in one test have
        // different ones.
        const int nota = NotaDoMes("E");
        Exec("UPDATE TB_NOTA_FISCAL SET NFSE_API_EXTERNAL_ID = ? WHERE ID_NOTA_FISCAL = ?",
             {TValue("ext-" + std::to_string(nota)), TValue(nota)});
        return nota;
    }
    // The list shown on the invoice, ready to send it.
    static void MostrarNaNota(TFNotasFiscais& AJanela, int ANota) {
        // An ASSERT in a helper ends the helper and not the test that called it. Callers therefore
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        AJanela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&AJanela));
        ASSERT_TRUE(AJanela.Grid()->Locate("ID_NOTA_FISCAL", TValue(ANota)));
        // Brings the buttons up to date with the row chosen by code; otherwise the button might
        // still speak of the row before.
        AJanela.Atualizar();
        ASSERT_TRUE(AJanela.btTransmitir->isEnabled());
    }
};

// Every text the window shows: its widgets' texts and titles and every cell of its grid.
std::string TextosDaJanela(TFNotasFiscais& AJanela) {
    // All texts are joined into one, a line for each, so that a single search tells whether
    // something appears anywhere in the window.
    std::string textos = AJanela.windowTitle().toStdString();
    for (QWidget* w : AJanela.findChildren<QWidget*>()) {
        // The kinds of widgets exclude each other, hence the chain; the tooltip is added for every
        // widget whatever its kind.
        if (auto* l = qobject_cast<QLabel*>(w))
            textos += "\n" + l->text().toStdString();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            textos += "\n" + b->text().toStdString();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            textos += "\n" + e->text().toStdString();
        textos += "\n" + w->toolTip().toStdString();
    }
    // Cells are no widgets, so they are read from the model. Its columns include the hidden ones.
    const auto& modelo = AJanela.Grid()->Model();
    for (int r = 0; r < modelo.rowCount(); ++r)
        for (int c = 0; c < modelo.columnCount(); ++c)
            textos += "\n" + modelo.data(modelo.index(r, c), Qt::DisplayRole).toString().toStdString();
    return textos;
}

} // namespace

// While the national service does not answer, the list's transmission runs off the window's thread under the
// wait window, and the window's thread keeps running its events; the time limit ends in a Portuguese warning
// without the network's text, and the invoice keeps its state, still to be sent.
TEST_F(NfseTransmissaoScreens, ASilentServiceShowsTheWaitWindowAndEndsInPortugueseWithTheInvoiceKept) {
    RegisterNfseUiClasses();
    Exec("UPDATE TB_PARAMETROS SET NFSE_ADN_API_AMBIENTE = 2, NFSE_ADN_API_CLIENT_ID = ?, "
         "NFSE_ADN_API_CLIENT_SECRET = ?",
         {TValue(std::string(Zuv::Nfse::Api::Testing::TNfseApiDouble::DefaultClientId)),
          TValue(std::string(Zuv::Nfse::Api::Testing::TNfseApiDouble::DefaultClientSecret))});
    // The limits belong to the concrete HTTP factory, so the default factory is cast to it; null
    // would mean that another kind is in use.
    auto fabrica = std::dynamic_pointer_cast<Zuv::Nfse::Api::THttpRestRequestFactory>(
        Zuv::Nfse::Api::DefaultRequestFactory());
    ASSERT_NE(fabrica, nullptr);
    // The factory is shared with the other tests, so its own limits are kept and put back after
    // the click.
    const auto prazos = fabrica->Timeouts();
    // Short limits, so that the silence ends after about two seconds and the test does not wait
    // for the usual ones.
    fabrica->SetTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(1500)});
    Zuv::Nfse::Api::Testing::TCannedAnswer lenta;
    lenta.Slow = true;
    Double.QueueAnswer(lenta); // the token service holds its answer
    const int nota = NotaEmitidaNoAdn();
    Zuv::Ui::TcxGridManager gerente;
    TFNotasFiscais janela(nullptr, &gerente);
    ASSERT_NO_FATAL_FAILURE(MostrarNaNota(janela, nota));
    bool esperaVisivel = false;
    QString mensagemEspera;
    // A timer fires only when the window's thread handles its events. That it sees the wait window
    // during the click proves both that the window is up and that the thread is not blocked.
    QTimer relogio;
    relogio.setInterval(50);
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (auto* espera = Zuv::Ui::TFAguarde::Instance();
            espera && espera->isVisible() && Zuv::Ui::TFAguarde::EmProcessamento()) {
            esperaVisivel = true;
            // Copied at once, as the wait window may be gone by the time of the check.
            mensagemEspera = espera->Mensagem();
        }
    });
    relogio.start();
    Mensagens();
    // The click returns after the transmission has ended. The timer has its chances while the call
    // is still running.
    janela.btTransmitir->click();
    relogio.stop();
    fabrica->SetTimeouts(prazos);
    // Lets the double finish the answer it was told to hold, so that no request is left hanging
    // when the fixture is taken down.
    Double.ReleaseSlowAnswers();
    EXPECT_TRUE(esperaVisivel) << "no wait window while the service was silent";
    EXPECT_EQ(mensagemEspera.toStdString(), "Transmitindo a nota ao ambiente nacional da NFS-e...");
    const auto mensagens = Mensagens();
    // One message and no second one: the network's own text is not shown beside it.
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0],
              "Atenção: Não foi possível transmitir a nota ao ADN.\r\nO serviço da NFS-e nacional não "
              "respondeu dentro do tempo limite.\r\n\r\nA nota continua EMITIDA e pode ser transmitida "
              "novamente em \"Transmitir Nota\".");
    // Read from the database, so that the status is not just what the grid happens to show.
    EXPECT_EQ(Valor("SELECT STATUS FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {TValue(nota)}).AsString(),
              "E");
    EXPECT_TRUE(janela.btTransmitir->isEnabled()) << "still to be sent";
}

// An entered invoice whose issue could not reach the national service: the clerk reads that it stays
// "LANÇADA" and goes out again with "Emitir Nota", the button the list offers for it; "Transmitir Nota" is
// for issued invoices and stays disabled.
TEST_F(NfseTransmissaoScreens, AnEnteredInvoiceLeftUnsentIsToldToBeIssuedAgainWhichTheListOffers) {
    Zof::RegisterOpenSSLCryptoEngine(); // the issue's identifiers are random, as at the program's start
    Exec("UPDATE TB_PARAMETROS SET NFSE_ADN_API_AMBIENTE = 2, NFSE_ADN_API_CLIENT_ID = ?, "
         "NFSE_ADN_API_CLIENT_SECRET = ?",
         {TValue(std::string(Zuv::Nfse::Api::Testing::TNfseApiDouble::DefaultClientId)),
          TValue(std::string(Zuv::Nfse::Api::Testing::TNfseApiDouble::DefaultClientSecret))});
    // An address where nothing listens, so that the connection fails at once and no time limit has
    // to pass.
    const std::string fechada = Zuv::Nfse::Api::Testing::TNfseApiDouble::ClosedPortUrl();
    // Replaces the provider set up by the fixture, whose TearDown removes this one as well. The
    // address is captured by value, so nothing local is referred to.
    Zuv::Nfse::Api::SetVantrelApiSettingsProvider([fechada] {
        return Zuv::Nfse::Api::TVantrelApiSettings{fechada + "/api/", fechada + "/auth/", "ZUV12D", "1.46.5"};
    });
    // Plays a clerk who accepts the print options as proposed, so that the issue goes on to the
    // transmission.
    Zuv::Nfse::TNotaFiscalService::SetDialogoImpressao(
        [](const Zuv::Nfse::ROpcoesEmissaoNota& AOpcoes) -> std::optional<Zuv::Nfse::ROpcoesEmissaoNota> {
            return AOpcoes;
        });
    const int nota = NotaDoMes("L");
    Zuv::Ui::TcxGridManager gerente;
    TFNotasFiscais janela(nullptr, &gerente);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    ASSERT_TRUE(janela.Grid()->Locate("ID_NOTA_FISCAL", TValue(nota)));
    janela.Atualizar();
    ASSERT_TRUE(janela.btEmitir->isEnabled());
    // The counterpart of the enabled issue button: an entered invoice goes out by being issued.
    EXPECT_FALSE(janela.btTransmitir->isEnabled());
    Mensagens();
    janela.btEmitir->click();
    const auto mensagens = Mensagens();
    ASSERT_EQ(mensagens.size(), 1u);
    // Only the ending is fixed here. The text before it names the cause, which depends on the
    // failure of the connection.
    const std::string fim =
        "\r\n\r\nA nota continua LANÇADA e será transmitida novamente ao ser emitida outra vez em \"Emitir "
        "Nota\".";
    // Makes sure that the subtraction below cannot wrap around, and that there is a cause before
    // the ending.
    ASSERT_GT(mensagens[0].size(), fim.size());
    EXPECT_EQ(mensagens[0].substr(mensagens[0].size() - fim.size()), fim) << mensagens[0];
    EXPECT_EQ(Valor("SELECT STATUS FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {TValue(nota)}).AsString(),
              "L");
    // The list was reloaded by the issue, so the invoice is chosen again before its buttons are
    // read.
    ASSERT_TRUE(janela.Grid()->Locate("ID_NOTA_FISCAL", TValue(nota)));
    janela.Atualizar();
    EXPECT_TRUE(janela.btEmitir->isEnabled()) << "the way the message names";
    EXPECT_FALSE(janela.btTransmitir->isEnabled());
    // The ampersand marks the shortcut letter and is not part of what the clerk reads, so it is
    // removed before comparing with the name in the message.
    EXPECT_EQ(janela.btEmitir->text().remove(QLatin1Char('&')), QStringLiteral("Emitir Nota"));
}

TEST_F(NfseTransmissaoScreens, AFailedTransmissionNeverShowsTheClientSecret) {
    // Differs from the one the double accepts, so the token service refuses it without a prepared
    // answer. It is distinctive enough to be searched for in texts.
    const std::string segredo = "Segredo-Do-Municipio-7f3a";
    Exec("UPDATE TB_PARAMETROS SET NFSE_ADN_API_AMBIENTE = 2, NFSE_ADN_API_CLIENT_ID = ?, "
         "NFSE_ADN_API_CLIENT_SECRET = ?",
         {TValue(std::string(Zuv::Nfse::Api::Testing::TNfseApiDouble::DefaultClientId)), TValue(segredo)});
    // An answer that is absent leaves the double to its usual behaviour; one that is present
    // replaces its next answer. Inicio is how the message must begin.
    struct Caso {
        const char* Nome;
        std::optional<Zuv::Nfse::Api::Testing::TCannedAnswer> Resposta;
        std::string Inicio;
    };
    // The token service refuses the secret; then one that answers with an error naming what it was sent.
    Zuv::Nfse::Api::Testing::TCannedAnswer eco, ecoRecusa;
    // An error text that contains the credentials in clear, as a service might echo what it
    // received.
    eco.Body = R"({"error":"invalid_client )" +
               std::string(Zuv::Nfse::Api::Testing::TNfseApiDouble::DefaultClientId) + ":" + segredo +
               R"("})";
    ecoRecusa.Status = 401;
    // The same refusal as the real one, but with the authorization header repeated in the body, in
    // which the credentials are encoded and not in clear.
    ecoRecusa.Body = R"({"error":"invalid_client","received":")" +
                     Zuv::Nfse::Api::BasicAuthorization(
                         Zuv::Nfse::Api::Testing::TNfseApiDouble::DefaultClientId, segredo) +
                     R"("})";
    const std::string recusa = "Atenção: Não foi possível transmitir a nota ao ADN.\r\nCredenciais inválidas";
    for (const Caso& c : std::vector<Caso>{{"refused", std::nullopt, recusa},
                                           {"echoed", eco, "Erro: Falha ao transmitir a nota ao ADN."},
                                           {"credentials echoed", ecoRecusa, recusa}}) {
        SCOPED_TRACE(c.Nome);
        // Every round has to ask the token service, since that is where the failure is produced.
        Zuv::Nfse::Api::ClearCachedAccessToken();
        if (c.Resposta)
            Double.QueueAnswer(*c.Resposta);
        // A new invoice for each round. Those of the earlier rounds remain in the list, which is
        // why the window is placed on this one by its id.
        const int nota = NotaEmitidaNoAdn();
        Zuv::Ui::TcxGridManager gerente;
        TFNotasFiscais janela(nullptr, &gerente);
        ASSERT_NO_FATAL_FAILURE(MostrarNaNota(janela, nota));
        Mensagens();
        janela.btTransmitir->click();
        const auto mensagens = Mensagens();
        ASSERT_EQ(mensagens.size(), 1u);
        // rfind with position 0 looks only at the start of the text, so this means "begins with".
        EXPECT_EQ(mensagens[0].rfind(c.Inicio, 0), 0u) << mensagens[0];
        // The first six characters are the word "Basic" and its blank; what remains is the encoded
        // pair of id and secret.
        const std::string credenciais = Zuv::Nfse::Api::BasicAuthorization(
                                            Zuv::Nfse::Api::Testing::TNfseApiDouble::DefaultClientId, segredo)
                                            .substr(6);
        // The secret can come out in clear or inside the encoded pair, so both forms are searched
        // for in the message and in the whole window.
        for (const std::string& oculto : {segredo, credenciais}) {
            EXPECT_EQ(mensagens[0].find(oculto), std::string::npos) << mensagens[0];
            EXPECT_EQ(TextosDaJanela(janela).find(oculto), std::string::npos);
        }
        // Nor is it kept in clear with the attempt's error.
        const TValue erro =
            Valor("SELECT NFSE_API_LAST_ERROR FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = ?", {TValue(nota)});
        // An error must have been stored, otherwise the two searches below would pass on nothing.
        ASSERT_FALSE(erro.IsNull());
        EXPECT_EQ(erro.AsString().find(segredo), std::string::npos) << erro.AsString();
        EXPECT_EQ(erro.AsString().find(credenciais), std::string::npos) << erro.AsString();
        EXPECT_TRUE(janela.btTransmitir->isEnabled()) << "still to be sent";
        // Without a token the invoice is never submitted, in any of the rounds.
        EXPECT_EQ(Double.SubmissionCount(), 0);
    }
}

// The invoice form as the program shows it, a tab of the main window on a 1366x768 and a 1280x800 screen: its
// fields scroll, "Salvar" and "Fechar" stay inside the screen, and F4 saves from any field, a drop-down
// included.
TEST_F(NfseScreens, TheRegisterWindowFitsTheClerksScreenAndF4Saves) {
    Exec("UPDATE OR INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES ('01.01', 'Análise e desenvolvimento de "
         "sistemas') MATCHING (CODIGO)");
    Exec("UPDATE TB_SERVICO SET CODIGO_SERVICO = '01.01'");
    RPedidoCadastroNota pedido;
    pedido.Titulo = "Cadastro de Nota Fiscal Avulsa";
    // The placement of the buttons is checked on both sizes; the part that saves runs once, on
    // 1366x768.
    for (const QSize tela : {QSize(1280, 800), QSize(1366, 768)}) {
        // A main window of the given size that hosts the form as a tab, as the program does. It is
        // declared within the loop, so each size starts with a new one.
        Zuv::Ui::Testing::TPrincipalDeTeste principal(tela);
        auto* janela = new TFCadNotaFiscal;
        janela->Iniciar(pedido);
        principal.Host().AddChild(janela);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&principal.Janela()));
        const auto fora = Zuv::Ui::Testing::BotoesForaDaTela(*janela, principal.Tela());
        EXPECT_TRUE(fora.empty()) << tela.width() << "x" << tela.height() << "\n"
                                  << Zuv::Ui::Testing::Describe(fora);
        // A button may lie inside the screen and still be covered or scrolled away; the visible
        // region is empty in that case.
        for (QPushButton* botao : {janela->btSalvar, janela->btFechar})
            EXPECT_FALSE(botao->visibleRegion().isEmpty()) << botao->objectName().toStdString();
        if (tela != QSize(1366, 768))
            continue;
        Digitar(janela->ed_prestador, "502");
        Digitar(janela->ed_tomador, "601");
        janela->ed_tipo_recibo->setCurrentIndex(1);
        // Emitted by hand, because setting the index by code does not count as a choice of the
        // user.
        emit janela->ed_tipo_recibo->activated(1);
        janela->ed_servico_descricao->setText(QStringLiteral("Consultoria"));
        janela->ed_servico_unidade->setText(QStringLiteral("un"));
        janela->ed_servico_quantidade->setText(QStringLiteral("2"));
        janela->ed_servico_valor->setText(QStringLiteral("500,00"));
        janela->bt_adicionar_servico->click();
        ASSERT_EQ(janela->gridServicos->RecordCount(), 1);
        // Counted before and after, so the check does not depend on how many invoices the fixture
        // already has.
        const int antes = Valor("SELECT COUNT(*) FROM TB_NOTA_FISCAL").AsInteger();
        janela->activateWindow();
        janela->ed_tipo_recibo->setFocus();
        QApplication::processEvents();
        // Without the focus on the drop-down the key would prove nothing, so this is asserted
        // before the key is sent.
        ASSERT_EQ(QApplication::focusWidget(), janela->ed_tipo_recibo);
        Dialogos().PushAnswer(true); // "Salvar os Dados?"
        // F4 is also the key with which a Qt drop-down opens its list, so this field is the
        // hardest place for the form's shortcut.
        QTest::keyClick(janela->ed_tipo_recibo, Qt::Key_F4);
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM TB_NOTA_FISCAL").AsInteger(), antes + 1);
        // The list stayed closed, so the key was taken by the form before the drop-down could use
        // it.
        EXPECT_FALSE(janela->ed_tipo_recibo->view()->isVisible())
            << "F4 saved instead of dropping the list down";
    }
}

// The period dialogs of the invoice reports ("p/ prestador", "p/ tomador", "p/ valor") close with "Cancelar"
// too, beside "OK", and then give no period.
TEST_F(NfseScreens, ThePeriodDialogsOfTheReportsCancel) {
    TFEscolherPeriodoNotasEmitidas prestador(TQuebraRelatorio::qrPrestador);
    TFEscolherPeriodoNotasEmitidas tomador(TQuebraRelatorio::qrTomador);
    TFEscolherPeriodoValorNotasEmitidas valor;
    // The two dialog classes meet here as QDialog. Their buttons are members of each class, so
    // they are passed along with the dialog.
    for (auto [dialogo, ok, cancelar] :
         std::initializer_list<std::tuple<QDialog*, QPushButton*, QPushButton*>>{
             {&prestador, prestador.btOk, prestador.btCancelar},
             {&tomador, tomador.btOk, tomador.btCancelar},
             {&valor, valor.btOk, valor.btCancelar}}) {
        dialogo->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialogo));
        EXPECT_TRUE(ok->isVisible());
        ASSERT_TRUE(cancelar->isVisible());
        EXPECT_EQ(cancelar->text(), QStringLiteral("Cancelar"));
        cancelar->click();
        // Rejected is what tells the caller to run no report; the dialog is then hidden and not
        // destroyed, as it is a local of the test.
        EXPECT_EQ(dialogo->result(), QDialog::Rejected);
        EXPECT_FALSE(dialogo->isVisible());
    }
}

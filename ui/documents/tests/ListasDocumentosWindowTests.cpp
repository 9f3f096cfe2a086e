// The permit list on the list frame, offscreen over a version-58 database, with small stand-in register
// windows registered under the register form's class name: the insert and duplicate chains through the form
// manager, the cancelled permit opened read-only while its pop-up edit is disabled, the counters and the
// export title; and the list's screenshot with the three status colours (under Xvfb from the X server's
// screen, ctest ui_documents_screen_xvfb).
#include <gtest/gtest.h>
#include <filesystem>
#include <iostream>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include "Entidades.Zuv.h"
#include "Platform.Widgets.Dialogs.h"
#include "Platform.Widgets.GridBands.h"
#include "UDialogUtils.Grid.h"
#include "UFListasDocumentos.h"
#include "UiCaptions.h"
#include "UiScreenshot.h"
#include "Platform.Widgets.Pages.h"
#include "UiTelas.h"
#include "UFCadAlvara.h"
#include "UFCadHabite.h"
#include "UFCadITBI.h"
#include "Vantrel.Persistence.DAO.h"
#include "Zuv.Model.Testing.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Zuv.Documents.Impressao.h"
#include "Zuv.Documents.Testing.h"
#include "Zuv.Ui.Documents.Registration.h"
#include "uDMControles.h"

using namespace Zuv::Ui;
using namespace Zuv::Ui::Documents;
using Platform::Rtl::TValue;

namespace {

// Drives the real list windows over a test database and watches what they ask of the rest of the
// program. The fixture creates the application, then puts a recording factory behind the permit
// register's name and a recording hook behind the print dialog. Tests click a list's buttons, read
// the request kept in Abertas, and call Fechar to run the callback the list handed over. What
// follows is read from the focused row or from the ids in Emissoes. Other tests show the windows
// and measure their styles, captions and geometry, which needs each window exposed first.
QApplication& AplicacaoListas() {
    // Qt allows one application object per process, so one made earlier by another test is reused.
    if (auto* existente = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existente;
    // QApplication keeps references to argc and argv, so both are static and outlive this call.
    static int argc = 1;
    static char nome[] = "ui_documents_tests";
    static char* argv[] = {nome, nullptr};
    // The initialiser runs once, on the first call that gets this far, so the dispatcher is
    // installed once with the application.
    static QApplication* app = [] {
        auto* a = qApp ? qApp : new QApplication(argc, argv);
        Platform::Widgets::InstallMainThreadDispatcher();
        return a;
    }();
    return *app;
}

// A stand-in register window: the request it was opened with, and its close.
struct RJanelaFalsa {
    // A copy of the request, so its callbacks and its entity can still be reached after the
    // factory has returned.
    TFormCadastroEntry Entry;
    std::unique_ptr<QWidget> Janela;
    // Runs the list's after-close callback directly, without hiding or destroying the widget. A
    // request without a callback is accepted and does nothing.
    void Fechar() const {
        if (Entry.AfterCloseProc)
            Entry.AfterCloseProc(TAfterCloseArgs(Janela.get()));
    }
};

class ListasJanelas : public Zuv::Documents::Testing::TDocumentosDatabase {
protected:
    // In order of opening, so Abertas[n] is the request of click n + 1. It owns the widgets: the
    // raw pointer the factory returns stays valid until the fixture is destroyed, after the test's
    // own list is gone.
    std::vector<std::shared_ptr<RJanelaFalsa>> Abertas;
    // The document ids the print dialog was asked for, in order.
    std::vector<int> Emissoes;

    void SetUp() override {
        AplicacaoListas();
        // The export test expects this name in the proposed file name, so the two must change
        // together.
        Exec("UPDATE TB_PARAMETROS SET NOME = 'Prefeitura de Itaúna', ID_RECEITA_TLL = 802");
        // The closure captures this fixture, so it is registered again for each test.
        FormManager().RegistrarTela("TFCadAlvara",
                                    [this](TFormManager&, const TFormCadastroEntry& AEntry) -> QWidget* {
                                        auto j = std::make_shared<RJanelaFalsa>();
                                        j->Entry = AEntry;
                                        j->Janela = std::make_unique<QWidget>();
                                        // The opener's hook gets the widget before it is recorded,
                                        // so what it sets there can be read later through Abertas.
                                        if (AEntry.BeforeShowProc)
                                            AEntry.BeforeShowProc(TBeforeShowArgs(j->Janela.get()));
                                        Abertas.push_back(j);
                                        return j->Janela.get();
                                    });
        // Records the id and returns no print options, so no real dialog waits for an answer
        // during a test.
        Zuv::Documents::SetDialogoImpressao([this](const Zuv::Documents::RPedidoImpressao& APedido)
                                                -> std::optional<Zuv::Documents::ROpcoesImpressao> {
            Emissoes.push_back(APedido.IdDocumento);
            return std::nullopt;
        });
    }
    // Creates a permit with the given status and dates it today, which keeps it in the current
    // month. Later calls give higher ids, and the tests rely on that for the row order.
    int AlvaraDoMes(const char* AStatus) {
        Zuv::Documents::Testing::RNovoDocumento d;
        d.Status = AStatus;
        const int id = NovoAlvara(d);
        // The date comes from the database's clock, not from the test process.
        Exec("UPDATE TB_ALVARA SET DATA_LANCAMENTO = CURRENT_DATE WHERE ID_ALVARA = :ID", {TValue(id)});
        return id;
    }
    // The whole text must match, accents included, hence the conversion from UTF-8. Gives nullptr
    // when no item has it.
    static QAction* ItemMenu(TFListaBase& ALista, const char* ATexto) {
        for (QAction* a : ALista.MenuGrid()->actions())
            if (a->text() == QString::fromUtf8(ATexto))
                return a;
        return nullptr;
    }
    static int IdFocado(TFListaBase& ALista) { return ALista.Grid()->FieldValue("ID_ALVARA").AsInteger(); }
};

} // namespace

TEST_F(ListasJanelas,
       TheInsertChainFocusesAndIssuesASavedPermitAndADuplicateClosedUnsavedReturnsToItsSource) {
    const int primeiro = AlvaraDoMes("L"), segundo = AlvaraDoMes("E");
    TFAlvaras lista;
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    EXPECT_EQ(lista.windowTitle(), QStringLiteral("Alvarás"));
    EXPECT_EQ(lista.Grid()->RecordCount(), 2);
    EXPECT_EQ(IdFocado(lista), segundo); // newest first: the higher id on the same day
    EXPECT_EQ(lista.Contador("lb_qtd_alvaras_emitidos")->text(), QStringLiteral("Alvarás Emitidos = 1"));
    EXPECT_EQ(lista.Contador("lb_qtd_alvaras_lancados")->text(), QStringLiteral("Alvarás Lançados = 1"));

    // Closed unsaved: the first row.
    ASSERT_TRUE(lista.Grid()->Locate("ID_ALVARA", TValue(primeiro)));
    lista.Botao("Novo")->click();
    ASSERT_EQ(Abertas.size(), 1u);
    EXPECT_TRUE(Abertas[0]->Entry.Modo == ModoInsercaoLista());
    // The entity still has no id, which is how the callback knows nothing was saved. The focus was
    // on primeiro, so finding segundo afterwards shows that the list moved to its first row.
    Abertas[0]->Fechar();
    EXPECT_EQ(IdFocado(lista), segundo);
    EXPECT_TRUE(Emissoes.empty());

    // Saved: focused, and its issue dialog opens.
    lista.Botao("Novo")->click();
    ASSERT_EQ(Abertas.size(), 2u);
    Zuv::Documents::Testing::RNovoDocumento d;
    const int novo = NovoAlvara(d);
    // Dated yesterday, the new permit sorts below the two of today. Finding it focused therefore
    // shows that it was located by its id and not merely taken as the first row.
    Exec("UPDATE TB_ALVARA SET DATA_LANCAMENTO = DATEADD(DAY, -1, CURRENT_DATE) WHERE ID_ALVARA = :ID",
         {TValue(novo)});
    // Stands in for the save: the row already exists, and the id goes on the entity shared with
    // the list before the close callback reads it.
    Abertas[1]->Entry.Entity.As<Zuv::Model::TAlvara>()->SetIdAlvara(novo);
    Abertas[1]->Fechar();
    EXPECT_EQ(Emissoes, std::vector<int>{novo});
    // On the first of a month yesterday belongs to the month before, as 28 February does on 1
    // March, and the new permit is not among the month's rows. The focus check is then skipped,
    // while the issue dialog is still expected.
    const bool primeiroDoMes =
        Valor("SELECT EXTRACT(DAY FROM CURRENT_DATE) FROM RDB$DATABASE").AsInteger() == 1;
    if (!primeiroDoMes) {
        EXPECT_EQ(IdFocado(lista), novo);
    }

    // A duplicate gets its source's id on the window and, closed unsaved, refocuses the source.
    ASSERT_TRUE(lista.Grid()->Locate("ID_ALVARA", TValue(primeiro)));
    lista.Atualizar();
    lista.Botao("Duplicar")->click();
    ASSERT_EQ(Abertas.size(), 3u);
    EXPECT_EQ(Abertas[2]->Janela->property("id_alvara_para_duplicar").toInt(), primeiro);
    // Moves the focus off the source, so that the return to primeiro can only come from the close
    // callback.
    ASSERT_TRUE(lista.Grid()->Locate("ID_ALVARA", TValue(segundo)));
    Abertas[2]->Fechar();
    EXPECT_EQ(IdFocado(lista), primeiro);
}

TEST_F(ListasJanelas, ACancelledPermitOpensReadOnlyWhileItsPopupEditIsDisabledAndTheExportIsTitled) {
    AlvaraDoMes("L");
    const int cancelado = AlvaraDoMes("C");
    TFAlvaras lista;
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    ASSERT_TRUE(lista.Grid()->Locate("ID_ALVARA", TValue(cancelado)));
    lista.Atualizar();
    lista.AtualizarMenu();
    EXPECT_FALSE(ItemMenu(lista, "Editar Alvará")->isEnabled());
    EXPECT_FALSE(ItemMenu(lista, "Cancelar Alvará")->isEnabled());
    EXPECT_TRUE(ItemMenu(lista, "Duplicar Alvará")->isEnabled());
    EXPECT_FALSE(lista.Botao("Cancelar")->isEnabled());
    EXPECT_FALSE(lista.Botao("Emitir")->isEnabled());
    // The button stays enabled where the pop-up item is not, because on a cancelled permit it
    // opens the viewing mode.
    ASSERT_TRUE(lista.Botao("Editar")->isEnabled());
    lista.Botao("Editar")->click();
    ASSERT_EQ(Abertas.size(), 1u);
    EXPECT_EQ(Abertas[0]->Entry.Titulo, "Visualização de Alvará   [ALVARÁ CANCELADO]");
    EXPECT_TRUE(Abertas[0]->Entry.Modo == ModoVisualizacaoLista());
    // The double click views it too; the disabled pop-up item does nothing.
    lista.Grid()->OnDblClick();
    EXPECT_EQ(Abertas.size(), 2u);
    ItemMenu(lista, "Editar Alvará")->trigger();
    EXPECT_EQ(Abertas.size(), 2u);

    std::string proposto;
    const auto escolher = TGridUtils::EscolherArquivo;
    // The chooser is shared by the whole process and this replacement refers to a local string. It
    // is put back right after the click, before any assertion could end the test.
    TGridUtils::EscolherArquivo = [&proposto](const std::string& ANome) {
        proposto = ANome;
        return std::string();
    };
    lista.BotaoExportar()->click();
    TGridUtils::EscolherArquivo = escolher;
    // A search limited to position 0 tests for a prefix, so the rest of the proposed name is left
    // free.
    EXPECT_EQ(proposto.rfind("ALVARÁS - Prefeitura de Itaúna", 0), 0u) << proposto;
}

TEST_F(ListasJanelas, TheStatusCellsTakeTheirColoursAndTheListLeavesItsScreenshot) {
    const int anterior = AlvaraDoMes("L");
    const int lancado = AlvaraDoMes("L"), emitido = AlvaraDoMes("E"), cancelado = AlvaraDoMes("C");
    TFAlvaras lista;
    lista.resize(1200, 600);
    lista.show();
    lista.move(20, 20);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    QApplication::processEvents();
    struct Case {
        int Id;
        const char* Estilo;
    };
    const auto& linhas = lista.Grid()->Model().Rows();
    for (const Case& c : {Case{lancado, "stDocumentoLancado"}, Case{emitido, "stDocumentoEmitido"},
                          Case{cancelado, "stDocumentoCancelado"}}) {
        ASSERT_TRUE(lista.Grid()->Locate("ID_ALVARA", TValue(c.Id)));
        // The style handler takes a row number, so the id is looked up in the model's rows. With
        // the newest first, cancelado should be row 0, emitido 1, lancado 2 and anterior 3; -1
        // means the id was not found.
        int linha = -1;
        for (std::size_t i = 0; i < linhas.size(); ++i)
            for (std::size_t col = 0; col < lista.Grid()->Model().Columns().size(); ++col)
                if (lista.Grid()->Model().Columns()[col].FieldName == "ID_ALVARA" &&
                    !linhas[i][col].IsNull() && linhas[i][col].AsInteger() == c.Id)
                    linha = static_cast<int>(i);
        ASSERT_GE(linha, 0);
        Platform::Widgets::TGridCellStyle estilo;
        // The handler is called directly with an empty style, so a fill found afterwards was set
        // by it.
        lista.Grid()->OnGetContentStyle("STATUS_DESCRICAO", linha, estilo);
        ASSERT_TRUE(estilo.Fill.has_value()) << c.Estilo;
        // Compared with the shared style and not with a literal colour, so a change of palette
        // needs no change here.
        EXPECT_EQ(*estilo.Fill, *dmControles().Style(c.Estilo)->Fill) << c.Estilo;
        EXPECT_EQ(*estilo.Text, QColor(Qt::white));
    }
    // The oldest row is the current one, so that the three colours show unselected.
    ASSERT_TRUE(lista.Grid()->Locate("ID_ALVARA", TValue(anterior)));
    EXPECT_FALSE(lista.Grid()->ColumnVisible(lista.Grid()->ColumnIndex("DATA_INICIO")));
    // The bands stand over the shown columns of each, in the descriptor's order.
    ASSERT_NE(lista.Bandas(), nullptr);
    QStringList bandas;
    // Cells without a caption are passed over, leaving the named bands to compare.
    for (const auto& celula : lista.Bandas()->Cells())
        if (!celula.Caption.isEmpty())
            bandas << celula.Caption;
    EXPECT_EQ(bandas, (QStringList{"ALVARÁ", "CONTRIBUINTE", "TIPO DE ALVARÁ", "CNAE PRINCIPAL"}));
    EXPECT_EQ(lista.Bandas()->BandOf("CONTRIBUINTE_NOME"), "CONTRIBUINTE");
    lista.repaint();
    QApplication::processEvents();
    const auto arquivo = Zuv::Ui::Testing::SaveScreenshot(lista, "alvaras");
    ASSERT_FALSE(arquivo.empty());
    // A rough floor that catches an empty or cut-off image; the picture's content is not checked.
    EXPECT_GT(std::filesystem::file_size(arquivo), 1000u);
    std::cout << "screenshot: " << arquivo.string() << '\n';
}

// Each document list, at the size of the main window's screen area, shows every column, band, button and
// counter whole: "DOCUMENTO ASSOCIADO" over the slip list's narrow code columns as much as the permits' bands
// over their rows.
TEST_F(ListasJanelas, EveryListShowsItsColumnsBandsAndButtonsWhole) {
    AlvaraDoMes("L");
    AlvaraDoMes("E");
    std::vector<std::unique_ptr<TFListaBase>> listas;
    listas.push_back(std::make_unique<TFAlvaras>());
    listas.push_back(std::make_unique<TFITBIs>());
    listas.push_back(std::make_unique<TFHabites>());
    listas.push_back(std::make_unique<TFDAMs>());
    listas.push_back(std::make_unique<TFCertidoesNegativas>());
    for (auto& lista : listas) {
        lista->resize(1200, 600);
        lista->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(lista.get()));
        const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(*lista);
        // An expectation and not an assertion, so one list's cut captions do not hide those of the
        // lists after it.
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
        lista->close();
    }
}

// The slip list's left panel: the operations, a line, the settlement and bank-return buttons, then the
// services.
TEST_F(ListasJanelas, TheSlipListDrawsALineBetweenTheDueDateChangeAndTheSettlement) {
    TFDAMs lista;
    lista.resize(1200, 600);
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    QStringList rotulos;
    for (auto* l : lista.findChildren<QLabel*>())
        rotulos << l->text();
    EXPECT_TRUE(rotulos.contains(QStringLiteral("Operações")));
    EXPECT_TRUE(rotulos.contains(QStringLiteral("Serviços")));
    // These rectangles are relative to each widget's parent, so comparing them with the line's
    // holds only while they share one.
    const QRect vencimento = lista.Botao("Vencimento")->geometry(),
                baixar = lista.Botao("Baixar")->geometry();
    int linhas = 0;
    for (auto* f : lista.findChildren<QFrame*>())
        if (f->frameShape() == QFrame::HLine && f->isVisible()) {
            ++linhas;
            // QRect's bottom is top + height - 1: a button at 100 with height 30 ends at 129, and
            // a line starting at 129 still passes.
            EXPECT_GE(f->geometry().top(), vencimento.bottom());
            EXPECT_LE(f->geometry().bottom(), baixar.top());
        }
    // Also keeps the loop above from passing when no visible line was found.
    EXPECT_EQ(linhas, 1);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(lista, "lista-dams").empty());
}

TEST(ListasRegistro, TheMainWindowFindsTheListsByClassName) {
    AplicacaoListas();
    RegisterDocumentsUiClasses();
    for (const char* tela : {"TFAlvaras", "TFITBIs", "TFHabites", "TFDAMs", "TFCertidoesNegativas"})
        EXPECT_TRUE(FormManager().TelaRegistrada(tela)) << tela;
}

// The document lists as tabs of the main window on a 1366x768 screen, and the registers as the dialogs they
// open as (the ITBI's was 863x915): every button inside the screen, the register's fields scrolling instead.
TEST_F(ListasJanelas, EveryListAndRegisterFitsA1366x768Screen) {
    AlvaraDoMes("L");
    {
        // The block destroys the main window and its tabs before the mapping is replaced for the
        // registers below.
        Zuv::Ui::Testing::TPrincipalDeTeste principal(QSize(1366, 768));
        // The element type is spelled out because the five pointers have different types, from
        // which none could be deduced.
        for (QWidget* lista : std::initializer_list<QWidget*>{new TFAlvaras, new TFITBIs, new TFHabites,
                                                              new TFDAMs, new TFCertidoesNegativas}) {
            principal.Host().AddChild(lista);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&principal.Janela()));
            const auto fora = Zuv::Ui::Testing::BotoesForaDaTela(*lista, principal.Tela());
            EXPECT_TRUE(fora.empty()) << lista->metaObject()->className() << "\n"
                                      << Zuv::Ui::Testing::Describe(fora);
        }
    }
    // The default mapping is shared by the process, so it is kept here and put back at the end.
    const auto explorer = Platform::Orm::TMappingExplorer::Default();
    Platform::Orm::TMappingExplorer::ReplaceDefault(Zuv::Model::Testing::ModelExplorer());
    using E = Zuv::Ui::TStateOfVisualComponents;
    // Save and cancel are made visible as well as enabled, so that both are there to be measured.
    const Zuv::Ui::TModo insercao{E::modoInsercao,      E::pnlCadastro,      E::pnlBotoes,
                                  E::btnSalvarVisible,  E::btnSalvarEnabled, E::btnCancelarVisible,
                                  E::btnCancelarEnabled};
    // Captures the fixture, so the forms given this provider must not outlive it.
    const auto conexao = [this] { return Conexao(); };
    std::vector<std::pair<std::unique_ptr<Zuv::Ui::TFVantrelUIBaseCadastro>, Platform::Orm::TObjectRef>>
        cadastros;
    cadastros.emplace_back(std::make_unique<TFCadITBI>(nullptr, conexao),
                           Platform::Orm::TObjectRef::Of(std::make_shared<Zuv::Model::TItbi>()));
    cadastros.emplace_back(std::make_unique<TFCadAlvara>(nullptr, conexao),
                           Platform::Orm::TObjectRef::Of(std::make_shared<Zuv::Model::TAlvara>()));
    cadastros.emplace_back(std::make_unique<TFCadHabite>(nullptr, conexao),
                           Platform::Orm::TObjectRef::Of(std::make_shared<Zuv::Model::THabite>()));
    for (auto& [form, objeto] : cadastros) {
        form->SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(
            true, Conexao(), Zuv::Model::Testing::ModelExplorer()));
        form->SetModo(insercao);
        // The object is set before the form is shown, so the sizes below are those of a filled
        // window.
        form->SetObjeto(objeto);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        const QRect tela = form->screen()->availableGeometry();
        EXPECT_LE(form->frameGeometry().height(), tela.height()) << form->objectName().toStdString();
        EXPECT_LE(form->frameGeometry().width(), tela.width()) << form->objectName().toStdString();
        // The real screen may be larger than the one under test: 1920x1080 is cut to 1366x768,
        // while an available height of 728 stays 728.
        const auto fora = Zuv::Ui::Testing::BotoesForaDaTela(*form, tela.intersected(QRect(0, 0, 1366, 768)));
        EXPECT_TRUE(fora.empty()) << form->objectName().toStdString() << "\n"
                                  << Zuv::Ui::Testing::Describe(fora);
        form->hide();
    }
    // The forms are destroyed while the mapping they were built with is still the default.
    cadastros.clear();
    Platform::Orm::TMappingExplorer::ReplaceDefault(explorer);
}

// The taxpayer and property lists on the list frame, offscreen over a version-58 database: their counters and
// buttons after opening, the quick search's items on Ctrl+L and its values (quotes taken as literals, an
// overlong code refused), Ctrl+F and Esc, and their registration by class name.
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include "DataService.Contribuinte.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Container.h"
#include "UFFiltroSimples.h"
#include "UFListasCadastros.h"
#include "UiCaptions.h"
#include "UiScreenshot.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Zuv.Documents.Testing.h"
#include "Zuv.Ui.Registers.Registration.h"

using namespace Zuv::Ui;
using namespace Zuv::Ui::Registers;

namespace {

// Returns the application that another test of the same program may have created, since Qt allows
// only one. A new one is never deleted. Qt keeps references to argc and argv for the application's
// whole life, so both are static.
QApplication& AplicacaoListasCadastros() {
    if (auto* existente = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existente;
    static int argc = 1;
    static char nome[] = "ui_registers_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

class ListasCadastrosJanelas : public Zuv::Documents::Testing::TDocumentosDatabase {
protected:
    // The application must exist before any test creates a widget. The service is registered, and
    // the container built, only by the first test that finds it missing.
    void SetUp() override {
        AplicacaoListasCadastros();
        auto& container = Platform::Di::GlobalContainer();
        if (!container.IsRegistered<Zuv::Model::IContribuinteService>()) {
            container.RegisterClass<Zuv::Model::IContribuinteService>(
                *Platform::Di::ClassRegistry().Find<Zuv::Registers::TContribuinteService>());
            container.Build();
        }
    }
};

} // namespace

TEST_F(ListasCadastrosJanelas, TheEconomicRegisterCountsItsActiveTaxpayersAndCtrlLOffersItsFourSearches) {
    TFCadastroEconomico lista;
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    EXPECT_EQ(lista.windowTitle(), QStringLiteral("Cadastro Econômico"));
    // The base data holds two taxpayers, both active, so the row count and the counter agree.
    EXPECT_EQ(lista.Grid()->RecordCount(), 2);
    EXPECT_EQ(lista.Contador("lb_qtd_contribuintes_ativos")->text(),
              QStringLiteral("Contribuintes Ativos = 2"));
    EXPECT_TRUE(lista.Botao("Editar")->isEnabled());
    EXPECT_TRUE(lista.Botao("Excluir")->isEnabled());
    QStringList itens;
    // Replaces the showing of the quick search, so no modal dialog waits for a user. The field
    // list is filled by PrepararLista and must be prepared before its items are read.
    lista.MostrarLocalizar = [&itens](TFFiltroSimples& AFiltro) {
        AFiltro.PrepararLista();
        for (int i = 0; i < AFiltro.ListaCampos()->count(); ++i)
            itens << AFiltro.ListaCampos()->item(i)->text();
    };
    // The event is handed straight to the form's key handler, so the outcome does not depend on
    // which widget has the focus.
    QKeyEvent ctrlL(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(lista.FormKeyDown(&ctrlL));
    EXPECT_EQ(itens, (QStringList{QStringLiteral("Código"), QStringLiteral("Tipo"),
                                  QStringLiteral("CPF / CNPJ"), QStringLiteral("Nome do Contribuinte")}));
}

TEST_F(ListasCadastrosJanelas,
       TheQuickSearchTakesQuotesAsLiteralsRefusesAnOverlongCodeCtrlFOpensTheBuilderEscCloses) {
    // One window serves all the cases, so their order matters: the refused code comes right after
    // 501 and must still find that search, with its single row, in force.
    TFCadastroEconomico lista;
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    struct Case {
        int Item; // row on the field page
        QString Texto;
        std::string Where; // the value as a whole literal of its kind; a refused one leaves the last search
        int Linhas;
        std::vector<std::string> Mensagens;
    };
    // The text searches are turned to upper case and wrapped in wildcards, and a single quote is
    // doubled: o'brien becomes O''BRIEN inside the literal, while double quotes and the comment
    // dashes remain plain characters. The number is compared without quotes.
    for (const Case& c : std::vector<Case>{
             {0, QStringLiteral("501"), "ID_CONTRIBUINTE = 501", 1, {}},
             // Wider than any number the database compares: refused before it reaches the statement.
             {0,
              QStringLiteral("99999999999999999999999"),
              "ID_CONTRIBUINTE = 501",
              1,
              {"Atenção: Valor inválido para o campo ID_CONTRIBUINTE: 99999999999999999999999"}},
             {3, QStringLiteral("o'brien \"x\" '; --"), "NOME LIKE '%O''BRIEN \"X\" ''; --%'", 0, {}},
             {2, QStringLiteral("52.998'"), "CPF_CNPJ_FORMATADO LIKE '%52.998''%'", 0, {}},
             {3, QStringLiteral("vendedora"), "NOME LIKE '%VENDEDORA%'", 1, {}}}) {
        SCOPED_TRACE(c.Texto.toStdString());
        bool aceita = false;
        // Plays the user: picks the field, types and applies. The editor is fetched only after
        // EscolherCampo, which moves on to the chosen field. A failing ASSERT leaves just this
        // lambda, and aceita then stays false.
        lista.MostrarLocalizar = [&](TFFiltroSimples& AFiltro) {
            AFiltro.PrepararLista();
            AFiltro.ListaCampos()->setCurrentRow(c.Item);
            AFiltro.EscolherCampo();
            auto* editor = qobject_cast<QLineEdit*>(AFiltro.Editor());
            ASSERT_NE(editor, nullptr);
            editor->setText(c.Texto);
            AFiltro.Aplicar();
            aceita = AFiltro.result() == QDialog::Accepted;
        };
        // Drops the messages of the case before.
        Mensagens();
        QKeyEvent ctrlL(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
        EXPECT_TRUE(lista.FormKeyDown(&ctrlL));
        // The dialog must close as accepted exactly when no message is expected. A refused value
        // leaves it without that result.
        EXPECT_EQ(aceita, c.Mensagens.empty());
        EXPECT_EQ(lista.Grid()->RecordCount(), c.Linhas);
        EXPECT_EQ(Mensagens(), c.Mensagens); // never an error from the database
        EXPECT_EQ(lista.Manager().getSQL_Where(*lista.Grid()), c.Where);
    }

    int construtores = 0;
    // Counts the filter builder's openings in place of showing it.
    lista.Grid()->MostrarConstrutor = [&construtores](QDialog&) { ++construtores; };
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(lista.FormKeyDown(&ctrlF));
    EXPECT_EQ(construtores, 1);
    EXPECT_TRUE(lista.isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(lista.FormKeyDown(&esc));
    EXPECT_FALSE(lista.isVisible());
}

TEST_F(ListasCadastrosJanelas, AnEmptyPropertyListLeavesOnlyInsertFilterAndExport) {
    TFImoveis lista;
    lista.resize(1200, 600);
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    // The base data holds no property, so the list opens without a focused row and the actions
    // that need one must be off.
    EXPECT_EQ(lista.Grid()->RecordCount(), 0);
    EXPECT_EQ(lista.Contador("lb_qtd_imoveis_ativos")->text(), QStringLiteral("Imóveis Ativos = 0"));
    EXPECT_EQ(lista.Contador("lb_qtd_imoveis_cancelados")->text(), QStringLiteral("Imóveis Cancelados = 0"));
    EXPECT_TRUE(lista.Botao("Novo")->isEnabled());
    EXPECT_TRUE(lista.Botao("Filtrar")->isEnabled());
    EXPECT_TRUE(lista.BotaoExportar()->isEnabled());
    for (const char* acao : {"Editar", "Cancelar", "BCI", "Isencao"})
        EXPECT_FALSE(lista.Botao(acao)->isEnabled()) << acao;
    // The left panel's headings: the register's actions under "Cadastro", then the services.
    QStringList rotulos;
    // The search goes through all nested widgets and so collects every label of the window, not
    // only the headings. That is why the checks ask for single texts and not for an exact list.
    for (auto* l : lista.findChildren<QLabel*>())
        rotulos << l->text();
    EXPECT_TRUE(rotulos.contains(QStringLiteral("Cadastro")));
    EXPECT_TRUE(rotulos.contains(QStringLiteral("Serviços")));
    EXPECT_FALSE(rotulos.contains(QStringLiteral("Operações")));
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(lista, "lista-imoveis").empty());
}

// The economic register and the property list, at the size of the main window's screen area, show every
// column, band, button and counter whole.
TEST_F(ListasCadastrosJanelas, BothListsShowTheirColumnsBandsAndButtonsWhole) {
    TFCadastroEconomico economico;
    TFImoveis imoveis;
    // The shared base class lets one loop check both windows. The captions are measured after the
    // window is exposed, when its layout has its real size.
    for (TFListaBase* lista : {static_cast<TFListaBase*>(&economico), static_cast<TFListaBase*>(&imoveis)}) {
        lista->resize(1200, 600);
        lista->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(lista));
        const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(*lista);
        EXPECT_TRUE(cortes.empty()) << lista->windowTitle().toStdString() << "\n"
                                    << Zuv::Ui::Testing::Describe(cortes);
        lista->close();
    }
}

TEST(ListasCadastrosRegistro, TheMainWindowFindsTheListsByClassName) {
    // Needs no database, but the application comes first, as in the window tests.
    AplicacaoListasCadastros();
    RegisterRegistersUiClasses();
    EXPECT_TRUE(FormManager().TelaRegistrada("TFCadastroEconomico"));
    EXPECT_TRUE(FormManager().TelaRegistrada("TFImoveis"));
}

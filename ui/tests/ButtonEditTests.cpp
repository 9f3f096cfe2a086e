// The lookup editors on the offscreen platform: a typed code fills the label and the host entity's reference,
// an unknown code blocks the page change and returns the focus with one message for each leave, the reference
// is chosen by the editor's name, the popup's choice writes the code back and "Modo Cadastro [F8]" opens the
// register only after the popup.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include "Platform.Orm.Mapping.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "UiLookups.h"
#include "UiTestSupport.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"

using namespace Zuv::Ui;
using UiTest::TRuaTeste;

namespace UiTest {
// A host entity with two references to streets; never stored.
struct TImovelLookupTeste {
    std::int32_t FId = 0;
    Platform::Orm::Proxy<TRuaTeste> FRua;
    Platform::Orm::Proxy<TRuaTeste> FRuaEntrega;
    static void DeclareMapping(Platform::Orm::TEntityMap<TImovelLookupTeste>& m) {
        m.Table("TB_IMOVEL_LOOKUP_UI").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TImovelLookupTeste::FId, "ID", "integer").Required();
        m.Reference("Rua", &TImovelLookupTeste::FRua, "ID_RUA", "integer");
        m.Reference("Entrega", &TImovelLookupTeste::FRuaEntrega, "ID_RUA_ENTREGA", "integer");
    }
};
ZUV_ORM_ENTITY(TImovelLookupTeste)
} // namespace UiTest

namespace {

// The headless message box, which besides takes the focus while it is shown and gives it back when it closes,
// as a modal box does.
struct TCaixaQueTomaOFoco : Vantrel::Core::THeadlessDialogForm {
    void MessageBox(const std::string& ATitle, const std::string& AMessage,
                    Vantrel::Core::TDialogIcon AIcon) override {
        THeadlessDialogForm::MessageBox(ATitle, AMessage, AIcon);
        if (!Tomar)
            return;
        QPointer<QWidget> dono = QApplication::focusWidget();
        Tomar->setFocus();
        if (dono)
            dono->setFocus();
    }
    QPointer<QWidget> Tomar;
};

struct TLookupFixture : ::testing::Test {
    void SetUp() override {
        UiTest::Application();
        UiTest::ResetTables();
        UiTest::InsertRua(7, "RUA SETE");
        UiTest::InsertRua(8, "AVENIDA OITO");
        dialogs = UiTest::InstallHeadlessDialogs();
        host = std::make_unique<TFVantrelUIBaseCadastro>(QStringLiteral("FCadImovelLookup"),
                                                         "SELECT ID FROM TB_RUA_UI", nullptr,
                                                         [] { return UiTest::Connection(); });
        auto* page = host->TabSheet1();
        auto* layout = new QVBoxLayout(page);
        edRua = new Platform::Widgets::TButtonEdit(page);
        edRua->setObjectName(QStringLiteral("edRua"));
        lbRua = new QLabel(page);
        edRuaEntrega = new Platform::Widgets::TButtonEdit(page);
        edRuaEntrega->setObjectName(QStringLiteral("ed_entrega"));
        lbRuaEntrega = new QLabel(page);
        layout->addWidget(edRua);
        layout->addWidget(lbRua);
        layout->addWidget(edRuaEntrega);
        layout->addWidget(lbRuaEntrega);
        host->SetDAO(UiTest::NewDAO());
        imovel = std::make_shared<UiTest::TImovelLookupTeste>();
        host->SetObjeto(TObjectRef::Of(imovel));
        manager.NovoDAO = [] { return UiTest::NewDAO(); };
        manager.MostrarModal = [this](TFVantrelUIBaseCadastro&) { ++modais; };
        manager.RegistrarButtonEdit<TRuaTeste, UiTest::TFCadRuaDemo>(edRua, lbRua, "Nome", "Ruas",
                                                                     "Rua não encontrada", TModo{}, true);
        manager.RegistrarButtonEdit<TRuaTeste, UiTest::TFCadRuaDemo>(edRuaEntrega, lbRuaEntrega, "", "Nome",
                                                                     "Ruas", "Avenida não encontrada",
                                                                     TModo{}, true, "NOME LIKE 'AVENIDA%'");
    }
    // The screen goes before the manager: an editor that holds the focus leaves as its window closes.
    void TearDown() override { host.reset(); }
    std::shared_ptr<Vantrel::Core::THeadlessDialogForm> dialogs;
    std::unique_ptr<TFVantrelUIBaseCadastro> host;
    Platform::Widgets::TButtonEdit *edRua = nullptr, *edRuaEntrega = nullptr;
    QLabel *lbRua = nullptr, *lbRuaEntrega = nullptr;
    std::shared_ptr<UiTest::TImovelLookupTeste> imovel;
    TButtonEditManager manager;
    int modais = 0;
};

} // namespace

TEST_F(TLookupFixture, TypingACodeFillsTheLabelAndTheReferenceChosenByName) {
    EXPECT_EQ(TButtonEditManager::ChaveButtonEdit(edRua), "FCadImovelLookup.edRua");
    edRua->setText(QStringLiteral("7"));
    EXPECT_EQ(lbRua->text(), QStringLiteral("RUA SETE"));
    ASSERT_NE(imovel->FRua.Value(), nullptr);
    EXPECT_EQ(imovel->FRua.Value()->FNome, "RUA SETE");
    EXPECT_EQ(imovel->FRuaEntrega.Value(), nullptr);
    EXPECT_TRUE(host->Presenter().PermitirMudarAba);

    // The condition of the binding: street 7 is no avenue.
    edRuaEntrega->setText(QStringLiteral("7"));
    EXPECT_TRUE(lbRuaEntrega->text().isEmpty());
    edRuaEntrega->setText(QStringLiteral("8"));
    EXPECT_EQ(lbRuaEntrega->text(), QStringLiteral("AVENIDA OITO"));
    ASSERT_NE(imovel->FRuaEntrega.Value(), nullptr);
    EXPECT_EQ(imovel->FRuaEntrega.Value()->FId, 8);
    EXPECT_EQ(imovel->FRua.Value()->FId, 7);

    // Clearing the editor clears the label and the reference and allows the page change.
    edRua->clear();
    EXPECT_TRUE(lbRua->text().isEmpty());
    EXPECT_EQ(imovel->FRua.Value(), nullptr);
    EXPECT_TRUE(host->Presenter().PermitirMudarAba);
}

TEST_F(TLookupFixture, AnUnknownCodeBlocksThePageChangeAndReturnsTheFocus) {
    host->show();
    host->HabilitarCampos(true);
    edRua->setText(QStringLiteral("99"));
    EXPECT_TRUE(lbRua->text().isEmpty());
    EXPECT_EQ(imovel->FRua.Value(), nullptr);
    EXPECT_FALSE(host->Presenter().PermitirMudarAba);
    manager.EditExit(edRua);
    const auto shown = dialogs->Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Message, "Rua não encontrada");
    // A code that is not a number raises the conversion error.
    auto& binding = manager.Parametros(edRua);
    edRua->blockSignals(true);
    edRua->setText(QStringLiteral("7a"));
    edRua->blockSignals(false);
    EXPECT_THROW(manager.VincularEntidade(edRua, binding), Platform::Rtl::EConvertError);
}

TEST_F(TLookupFixture, LeavingAnUnknownCodeSaysSoOnceAndGivesTheFocusBack) {
    auto caixa = std::make_shared<TCaixaQueTomaOFoco>();
    Vantrel::Core::TDialogUtils::SetDialogForm(caixa);
    auto* outro = new QLineEdit(host->TabSheet1());
    host->TabSheet1()->layout()->addWidget(outro);
    host->show();
    host->HabilitarCampos(true);
    host->activateWindow();
    QApplication::processEvents();
    struct Caso {
        const char* nome;
        const char* entrega; // the code in the editor the focus goes to
        bool caixaTomaOFoco;
    };
    const Caso casos[] = {
        {"towards an editor with a known code", "8", false},
        // Each editor's check gave the focus back to itself, so that the other one left again.
        {"towards an editor that holds an unknown code too", "7", false},
        {"with a message box that takes the focus", "", true},
    };
    for (const Caso& caso : casos) {
        caixa->Tomar = caso.caixaTomaOFoco ? outro : nullptr;
        edRua->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), edRua) << caso.nome;
        edRua->setText(QStringLiteral("99"));
        edRuaEntrega->setText(QString::fromUtf8(caso.entrega));
        const auto antes = caixa->Shown().size();
        edRuaEntrega->setFocus();
        const auto shown = caixa->Shown();
        ASSERT_EQ(shown.size(), antes + 1) << caso.nome;
        EXPECT_EQ(shown.back().Message, "Rua não encontrada") << caso.nome;
        EXPECT_EQ(QApplication::focusWidget(), edRua) << caso.nome;
    }
    // With the code emptied the focus goes on without a message.
    edRua->clear();
    const auto antes = caixa->Shown().size();
    edRuaEntrega->setFocus();
    EXPECT_EQ(caixa->Shown().size(), antes);
    EXPECT_EQ(QApplication::focusWidget(), edRuaEntrega);
}

TEST_F(TLookupFixture, AnEditorWhoseNameMatchesNoReferenceIsAnError) {
    auto* edOutra = new Platform::Widgets::TButtonEdit(host->TabSheet1());
    edOutra->setObjectName(QStringLiteral("edOutra"));
    manager.RegistrarButtonEdit<TRuaTeste, UiTest::TFCadRuaDemo>(edOutra, nullptr, "Nome", "Ruas", "x",
                                                                 TModo{}, true);
    edOutra->blockSignals(true);
    edOutra->setText(QStringLiteral("7"));
    edOutra->blockSignals(false);
    try {
        manager.VincularEntidade(edOutra, manager.Parametros(edOutra));
        FAIL();
    } catch (const Vantrel::Core::EVantrelPersistenceException& e) {
        EXPECT_STREQ(e.what(),
                     "Não foi possível localizar a propriedade para fazer o binding do buttonedit edOutra");
    }
}

TEST_F(TLookupFixture, RegisteringAgainKeepsOneBindingAndTheEarlierHandlers) {
    int own = 0;
    auto* ed = new Platform::Widgets::TButtonEdit(host->TabSheet1());
    ed->setObjectName(QStringLiteral("edRuaProprio"));
    ed->OnChange = [&] { ++own; };
    manager.RegistrarButtonEdit<TRuaTeste, UiTest::TFCadRuaDemo>(ed, nullptr, "Nome", "Ruas", "x", TModo{},
                                                                 true);
    manager.RegistrarButtonEdit<TRuaTeste, UiTest::TFCadRuaDemo>(ed, nullptr, "Nome", "Ruas", "x", TModo{},
                                                                 true);
    ed->setText(QStringLiteral("8"));
    EXPECT_EQ(own, 1);
    EXPECT_THROW(TButtonEditManager::ChaveButtonEdit(nullptr), Vantrel::Core::EVantrelCoreException);
}

TEST_F(TLookupFixture, ThePopupsChoiceAndTheRegisterModeDeferral) {
    auto binding = std::make_shared<RParametrosButtonEdit>(manager.Parametros(edRua));
    TObjectRef chosen;
    bool escolheu = false;
    binding->ProcButtonEditOnAfterClick = [&](const TObjectRef& A, bool B) {
        chosen = A;
        escolheu = B;
    };
    auto rua = std::make_shared<TRuaTeste>();
    rua->FId = 8;
    rua->FNome = "AVENIDA OITO";
    TFormPopupCloseActionSet registro;
    registro.RegistroSelecionado = true;
    manager.ButtonEditOnFormPopupClose(TObjectRef::Of(rua), registro, binding);
    EXPECT_EQ(edRua->text(), QStringLiteral("8"));
    EXPECT_EQ(lbRua->text(), QStringLiteral("AVENIDA OITO"));
    EXPECT_TRUE(escolheu);
    EXPECT_TRUE(chosen.Assigned());

    TFormPopupCloseActionSet cadastro;
    cadastro.ModoCadastroSelecionado = true;
    manager.ButtonEditOnFormPopupClose({}, cadastro, binding);
    EXPECT_EQ(modais, 0);
    QApplication::processEvents();
    EXPECT_EQ(modais, 1);

    // The button opens the drop-down: the register screen in popup mode, placed by the geometry table.
    TFVantrelUIBaseCadastro* popup = nullptr;
    manager.AoAbrirPopup = [&](TFVantrelUIBaseCadastro& F) { popup = &F; };
    host->show();
    edRua->ClickButton();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(manager.PopupAberto(), popup);
    EXPECT_TRUE(popup->Presenter().Modo().Contains(TStateOfVisualComponents::modoPopup));
    manager.ButtonEditOnFormPopupClose({}, {}, binding);
    EXPECT_EQ(manager.PopupAberto(), nullptr);
}

TEST_F(TLookupFixture, WithoutAScreenTheLookupUsesItsOwnDataAccessObject) {
    QWidget window;
    window.setObjectName(QStringLiteral("FJanela"));
    auto* ed = new Platform::Widgets::TButtonEdit(&window);
    ed->setObjectName(QStringLiteral("edRua"));
    auto* label = new QLabel(&window);
    manager.RegistrarButtonEdit<TRuaTeste, UiTest::TFCadRuaDemo>(ed, label, "Nome", "Ruas", "x", TModo{},
                                                                 false);
    ed->setText(QStringLiteral("7"));
    EXPECT_EQ(label->text(), QStringLiteral("RUA SETE"));
    EXPECT_EQ(imovel->FRua.Value(), nullptr);
    // The button opens the modal register.
    ed->ClickButton();
    EXPECT_EQ(modais, 1);
}

TEST_F(TLookupFixture, ACodeBeyondThirtyTwoBitsIsAConversionErrorAndBindsNothing) {
    auto& binding = manager.Parametros(edRua);
    // 4294967303 cut to 32 bits is 7, a street that exists.
    for (const char* code : {"4294967303", "-4294967289", "99999999999999999999"}) {
        edRua->blockSignals(true);
        edRua->setText(QString::fromLatin1(code));
        edRua->blockSignals(false);
        EXPECT_THROW(manager.VincularEntidade(edRua, binding), Platform::Rtl::EConvertError) << code;
        EXPECT_TRUE(lbRua->text().isEmpty()) << code;
        EXPECT_EQ(imovel->FRua.Value(), nullptr) << code;
    }
    edRua->setText(QStringLiteral("2147483647"));
    EXPECT_EQ(imovel->FRua.Value(), nullptr) << "the greatest 32-bit code is a code, of no street";
}

TEST_F(TLookupFixture, ANewEditorWhereAGoneOneWasKeepsItsOwnHandlers) {
    int first = 0, second = 0;
    auto* page = host->TabSheet1();
    auto* gone = new Platform::Widgets::TButtonEdit(page);
    gone->setObjectName(QStringLiteral("edRuaTroca"));
    gone->OnChange = [&] { ++first; };
    manager.RegistrarButtonEdit<TRuaTeste, UiTest::TFCadRuaDemo>(gone, nullptr, "Nome", "Ruas", "x", TModo{},
                                                                 true);
    const void* address = gone;
    delete gone;
    // The screen is made again: its editor may well take the gone one's place.
    Platform::Widgets::TButtonEdit* again = nullptr;
    std::vector<std::unique_ptr<Platform::Widgets::TButtonEdit>> others;
    for (int i = 0; i < 64 && !again; ++i) {
        auto* e = new Platform::Widgets::TButtonEdit(page);
        if (static_cast<const void*>(e) == address)
            again = e;
        else
            others.emplace_back(e);
    }
    if (!again)
        GTEST_SKIP() << "the allocator gave the address back to no new editor";
    again->setObjectName(QStringLiteral("edRuaTroca"));
    again->OnChange = [&] { ++second; };
    manager.RegistrarButtonEdit<TRuaTeste, UiTest::TFCadRuaDemo>(again, nullptr, "Nome", "Ruas", "x", TModo{},
                                                                 true);
    again->setText(QStringLiteral("8"));
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0) << "no handler of the gone editor runs";
}

TEST_F(TLookupFixture, TheLookupsCopyOfTheScreenLeavesTheOpenScreensGridAlone) {
    UiTest::TFCadRuaDemo screen;
    screen.SetDAO(UiTest::NewDAO());
    screen.SetClazz(typeid(TRuaTeste));
    screen.SetModo(ModoPadraoFormManager);
    screen.Presenter().SENTENCA_WHERE = "ID = 8";
    screen.show();
    QApplication::processEvents();
    ASSERT_EQ(screen.Grid()->RecordCount(), 1);
    // The lookup makes its own copy of the screen for the base SQL and drops it.
    edRua->setText(QStringLiteral("7"));
    EXPECT_EQ(lbRua->text(), QStringLiteral("RUA SETE"));
    screen.Presenter().CarregarDados();
    EXPECT_EQ(screen.Grid()->RecordCount(), 1);
    EXPECT_EQ(screen.Grid()->FieldValue("ID").AsInteger(), 8);
}

// On an empty register, whatever the lookup's mode: the button offers the register, which opens with "Novo"
// and closes with Esc and its close button; the drop-down closes with Esc; and its "Modo Cadastro [F8]" opens
// the register as a dialog that closes (a lookup bound in the drop-down's mode opened it in that mode, with
// no "Novo" and no "Sair", and neither Esc, F8, Insert nor the close button closed it).
TEST_F(TLookupFixture, EveryLookupModeOfAnEmptyRegisterOffersItAndEveryWindowCloses) {
    UiTest::Execute("DELETE FROM TB_RUA_UI");
    struct Caso {
        const char* Editor;
        TModo Modo;
        bool Popup;
    };
    const Caso casos[] = {
        {"edRuaPopup", ModoPopupLookup, true},
        {"edRuaPopupBusca",
         TModo{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid}, true},
        {"edRuaDialogo", ModoPadraoLookup, false},
        {"edRuaSomenteBusca",
         TModo{TStateOfVisualComponents::modoSomenteBusca, TStateOfVisualComponents::pnlGrid}, false},
    };
    QWidget janela;
    janela.setObjectName(QStringLiteral("FJanelaPesquisas"));
    auto* layout = new QVBoxLayout(&janela);
    for (const Caso& c : casos) {
        auto* ed = new Platform::Widgets::TButtonEdit(&janela);
        ed->setObjectName(QString::fromLatin1(c.Editor));
        auto* label = new QLabel(&janela);
        layout->addWidget(ed);
        layout->addWidget(label);
        manager.RegistrarButtonEdit<TRuaTeste, UiTest::TFCadRuaDemo>(ed, label, "Nome", "Ruas",
                                                                     "Rua não encontrada", c.Modo, c.Popup);
    }
    janela.show();
    QApplication::processEvents();
    const auto resultado = Zuv::Ui::Testing::VerificarPesquisasVazias(janela, *dialogs, &manager);
    EXPECT_TRUE(resultado.Falhas.empty()) << Zuv::Ui::Testing::Descrever(resultado);
    EXPECT_EQ(resultado.Verificadas.size(), std::size(casos)) << Zuv::Ui::Testing::Descrever(resultado);
}

// While the screen edits, F8 and Down on a lookup open its search, once for each key, and Alt+C clears it
// (and types nothing). The drop-down's search works on the description's column: typing a name finds its
// row.
TEST_F(TLookupFixture, TheLookupsKeysWhileEditingAndTheDropDownsSearchOnTheName) {
    std::vector<QPointer<TFVantrelUIBaseCadastro>> popups;
    manager.AoAbrirPopup = [&](TFVantrelUIBaseCadastro& F) { popups.emplace_back(&F); };
    // As the window system does: the drop-down gone, the screen is the active window again, and a key goes to
    // the focused control.
    const auto fechar = [&] {
        manager.ButtonEditOnFormPopupClose(
            {}, {}, std::make_shared<RParametrosButtonEdit>(manager.Parametros(edRua)));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    };
    const auto tecla = [](Qt::Key ATecla, Qt::KeyboardModifiers AModificadores = Qt::NoModifier) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), ATecla, AModificadores);
    };
    host->show();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    // A register screen, not a drop-down: F8 is the lookup's, not "Modo Cadastro [F8]".
    host->ShowPopupBar(false);
    host->Presenter().BtNovo();
    ASSERT_EQ(host->Presenter().State(), TState::insert);
    struct RTecla {
        const char* Nome;
        Qt::Key Tecla;
    };
    for (const RTecla& t : {RTecla{"F8", Qt::Key_F8}, RTecla{"Down", Qt::Key_Down}}) {
        SCOPED_TRACE(t.Nome);
        const std::size_t antes = popups.size();
        edRua->setFocus();
        tecla(t.Tecla);
        ASSERT_EQ(popups.size(), antes + 1) << "one search for one key";
        fechar();
    }
    edRua->setFocus();
    edRua->setText(QStringLiteral("7"));
    ASSERT_EQ(lbRua->text(), QStringLiteral("RUA SETE"));
    tecla(Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(edRua->text().isEmpty());
    EXPECT_TRUE(lbRua->text().isEmpty());

    // The drop-down's focused column is the name's, and typing in its grid finds the row by the name.
    edRua->setFocus();
    tecla(Qt::Key_F8);
    ASSERT_FALSE(popups.empty());
    TFVantrelUIBaseCadastro* popup = popups.back();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Grid()->FocusedColumn(), "NOME");
    // Its size: 200 high, as wide as its columns (and a margin) up to 700; under the editor and to its right,
    // its bottom-right corner is dragged to resize it.
    const int colunas = popup->Grid()->Table().horizontalHeader()->length();
    ASSERT_GT(colunas, 0);
    EXPECT_EQ(popup->height(), 200);
    EXPECT_EQ(popup->width(), std::max(100, colunas >= 700 ? 700 : colunas + 55));
    const QSize antes = popup->size();
    const QPoint canto(popup->width() - 2, popup->height() - 2);
    QTest::mousePress(popup, Qt::LeftButton, Qt::NoModifier, canto);
    QTest::mouseMove(popup, canto + QPoint(40, 30));
    QTest::mouseRelease(popup, Qt::LeftButton, Qt::NoModifier, canto + QPoint(40, 30));
    EXPECT_EQ(popup->size(), antes + QSize(40, 30));
    popup->Grid()->Table().setFocus();
    QTest::keyClicks(&popup->Grid()->Table(), QStringLiteral("AVE"));
    EXPECT_EQ(popup->Grid()->FieldValue("NOME").AsString(), "AVENIDA OITO");
    fechar();
    dialogs->PushAnswer(true);
    host->Presenter().BtCancelar();
}

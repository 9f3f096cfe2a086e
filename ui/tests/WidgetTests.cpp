// The Qt forms on the offscreen platform: the key table, required-field colours and the first failing
// control, the page-change veto, Enter as Tab, the form manager's notifications, the audit viewer's SQL, the
// wait window.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHelpEvent>
#include <QTabWidget>
#include <QSpinBox>
#include <QToolButton>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Watchdog.h"
#include "Platform.Rtl.Threads.h"
#include "Platform.Report.Prepared.h"
#include "Platform.Report.Preview.h"
#include "Platform.Report.Show.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.Pages.h"
#include "UFAguarde.h"
#include "UFEscolherData.h"
#include "UFuncoes.Digitador.h"
#include "Platform.Widgets.ButtonEdit.h"
#include <QValidator>
#include "UiTestSupport.h"
#include "Vantrel.Audit.UI.LogEventos.h"
#include "Vantrel.UI.Base.h"
#include "Vantrel.UI.Comportamentos.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.Grid.View.h"
#include "uDMControles.h"
#include "uQtDesktopShell.h"
#include "Vantrel.UI.Dialogs.h"
#include <thread>

using namespace Zuv::Ui;
using UiTest::TFCadRuaDemo;
using UiTest::TRuaTeste;
using E = TStateOfVisualComponents;

namespace {

// Drives real Qt windows with simulated keys, clicks and focus changes, then checks what the user
// would see, what reached the database and which questions were asked. Before each test the
// fixture empties the tables and installs a fresh headless dialog form; Open builds a register
// screen over the shared connection and Key sends a key to whatever holds the focus. A test queues
// an answer with PushAnswer before the action that raises the question and reads the message from
// Shown afterwards. Queued events wait until a test runs them, hence the processEvents calls after
// showing, focusing or closing.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Asked for first, because Qt needs the application object before a widget can be built.
        UiTest::Application();
        UiTest::ResetTables();
        Dialogs = UiTest::InstallHeadlessDialogs();
    }
    // The dialog form is set for the whole process, so it is taken out again and a later question
    // cannot land in a finished test's list.
    void TearDown() override { Vantrel::Core::TDialogUtils::SetDialogForm(nullptr); }

    // The DAO, the entity type and the mode are given before show, and the tests find the rows
    // loaded when Open returns, so rows a test wants in the grid must be inserted before the call.
    // The caller owns the form, which is destroyed without a close when the pointer goes.
    std::unique_ptr<TFCadRuaDemo> Open(TModo AModo) {
        auto form = std::make_unique<TFCadRuaDemo>();
        form->SetDAO(UiTest::NewDAO());
        form->SetClazz(typeid(TRuaTeste));
        form->SetModo(AModo);
        form->show();
        form->activateWindow();
        QApplication::processEvents();
        return form;
    }
    static void Key(QWidget* AForm, Qt::Key AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
        // A window's focusWidget is the child that last had the focus in it, even while the window
        // is inactive. When there is none, the form itself gets the key.
        QWidget* target = AForm->focusWidget() ? AForm->focusWidget() : AForm;
        QTest::keyClick(target, AKey, AModifiers);
    }

    std::shared_ptr<Vantrel::Core::THeadlessDialogForm> Dialogs;
};

} // namespace

TEST_F(WidgetTest, KeyTableOfTheRegisterForm) {
    UiTest::InsertRua(1, "Rua A");
    auto form = Open(ModoPadraoFormManager);
    auto& p = form->Presenter();
    ASSERT_EQ(form->Grid()->RecordCount(), 1);
    EXPECT_TRUE(form->btNovo()->isEnabled());
    EXPECT_FALSE(form->btSalvar()->isEnabled());

    // Insert has to work from the state the form opens in, where the asserts above found Novo
    // enabled and Salvar disabled.
    Key(form.get(), Qt::Key_Insert);
    EXPECT_EQ(p.State(), TState::insert);
    EXPECT_EQ(form->windowTitle().toStdString(), "FCadRuaDemo (Inserindo)");
    EXPECT_TRUE(form->edNome->isEnabled());
    EXPECT_EQ(form->focusWidget(), form->edId) << "focus on the first field";

    // Enter moves to the next field; Esc asks to cancel.
    Key(form.get(), Qt::Key_Return);
    // The key field is required and still empty here, so moving on with Enter does not wait for a
    // valid value.
    EXPECT_EQ(form->focusWidget(), form->edNome);
    Dialogs->PushAnswer(true);
    Key(form.get(), Qt::Key_Escape);
    EXPECT_EQ(p.State(), TState::browse);
    EXPECT_TRUE(form->isVisible());

    // Editing starts from the grid's current row, whose values must be in the fields afterwards.
    Key(form.get(), Qt::Key_F2);
    EXPECT_EQ(p.State(), TState::edit);
    EXPECT_EQ(form->edNome->text().toStdString(), "Rua A");
    Dialogs->PushAnswer(true);
    Key(form.get(), Qt::Key_Escape);

    // Ctrl+Delete in the grid is swallowed; Delete asks.
    form->Grid()->SetFocus();
    // Shown still holds the two cancel questions from above, so the count is taken before the key.
    // An unchanged count afterwards proves that nothing was asked.
    const auto asked = Dialogs->Shown().size();
    Key(form.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Dialogs->Shown().size(), asked);
    // The answer is no, so the row must survive and the count below stays 1.
    Dialogs->PushAnswer(false);
    Key(form.get(), Qt::Key_Delete);
    EXPECT_EQ(Dialogs->Shown().back().Message, "Deletar o registro atual?");
    EXPECT_EQ(UiTest::CountRuas(), 1);

    // Alt+Right on the last page shows the first; F12 advances.
    form->PageControlCadastro()->ForceActivePage(1);
    // The screen has two pages, 0 and 1. Going on from 1 wraps round to 0, and F12 then goes from
    // 0 to 1.
    Key(form.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(form->PageControlCadastro()->currentIndex(), 0);
    Key(form.get(), Qt::Key_F12);
    EXPECT_EQ(form->PageControlCadastro()->currentIndex(), 1);

    // F7 shows the details under the grid.
    ASSERT_FALSE(form->EditPageShown());
    // One key press has to show the details, turn the caption to its hide wording and fill the
    // fields from the grid's current row.
    Key(form.get(), Qt::Key_F7);
    EXPECT_TRUE(form->EditPageShown());
    EXPECT_EQ(form->Legenda(2)->text().toStdString(), "[F7] Ocultar Detalhes");
    EXPECT_EQ(form->edNome->text().toStdString(), "Rua A");

    // Esc in browse closes through Sair.
    Key(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(WidgetTest, RequiredFieldsAreColouredAndTheFirstFailingOneTakesTheFocus) {
    auto form = Open(ModoPadraoFormManager);
    form->btNovo()->click();
    // Both fields are empty at this point, so red comes from the required tag and not from a
    // failed check.
    EXPECT_EQ(Platform::Widgets::BorderColor(form->edNome), QColor(255, 0, 0));
    EXPECT_EQ(Platform::Widgets::BorderColor(form->edCep), QColor(130, 130, 255)) << "not required";

    // With the key filled, the check passes over edId and stops at edNome, the next required
    // field.
    form->edId->setText("12");
    Dialogs->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(Dialogs->Shown().back().Message,
              "Preencha todos os campos obrigatórios!\rO campo \"Nome\" não foi preenchido.");
    EXPECT_EQ(form->PrimeiroInvalido(), form->edNome);
    EXPECT_EQ(form->focusWidget(), form->edNome);
    EXPECT_EQ(Platform::Widgets::BorderColor(form->edNome), QColor(255, 0, 0));
    // A required field that passed the check loses its red, while the failing one keeps it.
    EXPECT_EQ(Platform::Widgets::BorderColor(form->edId), QColor(130, 130, 255));
    EXPECT_EQ(UiTest::CountRuas(), 0);

    // An invalid date in a required date mask fails without being coloured.
    Platform::Widgets::SetTag(form->edData, 1);
    form->edNome->setText("Rua Nova");
    // The digits are read day first: 31022020 is 31/02/2020, a day February does not have, while
    // 28022020 further down is a real date.
    form->edData->setText("31022020");
    Dialogs->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(form->PrimeiroInvalido(), form->edData);
    EXPECT_EQ(Platform::Widgets::BorderColor(form->edData), QColor(130, 130, 255));

    form->edData->setText("28022020");
    Dialogs->PushAnswer(true);
    form->btSalvar()->click();
    // The row is found under 12, the key typed above, because the entity's key is set by the
    // program and not by the database.
    EXPECT_EQ(UiTest::NomeDaRua(12), "Rua Nova");
    EXPECT_EQ(form->Presenter().State(), TState::browse);
    // Salvar was clicked three times, yet each hook is recorded once: the two refused saves
    // reached neither of them.
    EXPECT_EQ(form->Hooks, (std::vector<std::string>{"AntesDeSalvar", "DepoisDeSalvar"}));
}

TEST_F(WidgetTest, PageChangeVeto) {
    auto form = Open(ModoPadraoFormManager);
    form->btNovo()->click();
    auto* pages = form->PageControlCadastro();
    ASSERT_EQ(pages->currentIndex(), 0);
    // The rectangle is in the tab bar's own coordinates, which is what mouseClick expects for that
    // widget.
    const QPoint secondTab = pages->tabBar()->tabRect(1).center();

    form->Presenter().PermitirMudarAba = false;
    // The focus stands on edId, the first field, when the click comes. The refused change moves it
    // one field on, to edNome, and the page stays 0.
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, Qt::NoModifier, secondTab);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(form->focusWidget(), form->edNome) << "the click advanced to the next field instead";

    form->Presenter().PermitirMudarAba = true;
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, Qt::NoModifier, secondTab);
    EXPECT_EQ(pages->currentIndex(), 1);
    // The form is still inserting, so Cancelar asks first and needs a queued answer.
    Dialogs->PushAnswer(true);
    form->btCancelar()->click();
}

TEST_F(WidgetTest, EnterOnTheLastFieldOfAPagePassesOverAPageTheScreenHid) {
    // Open is not used here because the extra page has to be added before the form is shown.
    auto form = std::make_unique<TFCadRuaDemo>();
    QWidget* third = form->AddPage(QStringLiteral("Outros"));
    auto* edOutro = new Platform::Widgets::TEdit(third);
    edOutro->setObjectName(QStringLiteral("edOutro"));
    (new QFormLayout(third))->addRow(QStringLiteral("Outro:"), edOutro);
    form->SetDAO(UiTest::NewDAO());
    form->SetClazz(typeid(TRuaTeste));
    form->SetModo(ModoPadraoFormManager);
    form->show();
    form->activateWindow();
    QApplication::processEvents();
    auto* pages = form->PageControlCadastro();
    // The pages are 0, 1 (Complemento) and 2 (Outros). Hiding 1 leaves a gap that Enter has to
    // jump.
    pages->setTabVisible(1, false);
    form->btNovo()->click();

    // The date is the last field of page 0, so Enter goes from page 0 to page 2 and lands on that
    // page's only field.
    form->edData->setFocus();
    Key(form.get(), Qt::Key_Return);
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_EQ(form->focusWidget(), edOutro);

    pages->ForceActivePage(0);
    form->edData->setFocus();
    // Calling the method directly must take the same way as the Enter key did.
    form->FocarProximoControle();
    EXPECT_EQ(pages->currentIndex(), 2);

    // No page shown after the first: Enter stays on it.
    pages->ForceActivePage(0);
    // Now page 0 is the only one visible. A search for the next page must end there and neither
    // loop nor show a hidden page.
    pages->setTabVisible(2, false);
    form->edData->setFocus();
    Key(form.get(), Qt::Key_Return);
    EXPECT_EQ(pages->currentIndex(), 0);
    Key(form.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(pages->currentIndex(), 0);

    // With page 2 visible again Alt+Right reaches it, still passing over the hidden page 1.
    pages->setTabVisible(2, true);
    Key(form.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(pages->currentIndex(), 2);
    Dialogs->PushAnswer(true);
    form->btCancelar()->click();
}

TEST_F(WidgetTest, EnterMovesLikeTabExceptInMemosAndGrids) {
    // The plain base window is used, so the Enter rule is shown to hold without the register
    // screen's own key handling.
    TFVantrelUIBase form;
    auto* layout = new QVBoxLayout(&form);
    auto* first = new QLineEdit(&form);
    auto* memo = new QPlainTextEdit(&form);
    auto* last = new QLineEdit(&form);
    layout->addWidget(first);
    layout->addWidget(memo);
    layout->addWidget(last);
    form.show();
    form.activateWindow();
    QApplication::processEvents();

    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(form.focusWidget(), memo);
    QTest::keyClick(memo, Qt::Key_Return);
    // The memo keeps Return for itself: its text is now one line break and the focus has not gone
    // on to the last field.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n"));
    EXPECT_EQ(form.focusWidget(), memo);
}

TEST_F(WidgetTest, FormManagerEventsAndRegistration) {
    UiTest::InsertRua(1, "Rua A");
    auto& manager = FormManager();
    std::vector<std::string> events;
    // The handlers capture the local event list by reference, so their numbers are kept and both
    // are detached before the test returns.
    const int before = manager.Eventos().OnBeforeShow().Attach([&](const TBeforeShowArgs& A) {
        events.push_back("before:" + A.Form()->objectName().toStdString());
    });
    const int after = manager.Eventos().OnAfterClose().Attach(
        [&](const TAfterCloseArgs& A) { events.push_back("after:" + A.Form()->objectName().toStdString()); });

    try {
        // The form of the call without an entity type must refuse a register screen and name the
        // manager to use instead.
        manager.ShowMDIChild<TFCadRuaDemo>();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Para o tipo TFCadRuaDemo você deverá usar o FormCadastroManager.");
    }
    // Here the entity type is given but the function that fills the entry is empty, which is
    // refused as well. Neither refusal leaves a before event, as the single entry checked further
    // down shows.
    EXPECT_THROW((manager.ShowMDIChild<TRuaTeste, TFCadRuaDemo>(TFormCadastroRegistryProc())),
                 std::exception);

    // The manager creates the form, and the form goes after its close. A QPointer turns null at
    // that moment, where a plain pointer would dangle.
    QPointer<TFCadRuaDemo> form =
        manager.ShowMDIChild<TRuaTeste, TFCadRuaDemo>([](TFormCadastroEntry& AEntry) {
            AEntry.DAO = UiTest::NewDAO();
            AEntry.Titulo = "Logradouros";
            // The property does nothing for the form; it leaves a trace by which the test can tell
            // that the entry's own function ran.
            AEntry.BeforeShowProc = [](const TBeforeShowArgs& A) { A.Form()->setProperty("proc", true); };
        });
    QApplication::processEvents();
    ASSERT_TRUE(form);
    EXPECT_TRUE(manager.IsAttached(form));
    EXPECT_TRUE(form->property("proc").toBool());
    EXPECT_EQ(form->Presenter().Modo(), ModoPadraoFormManager);
    EXPECT_EQ(form->windowTitle().toStdString(), "Logradouros");
    EXPECT_EQ(events, (std::vector<std::string>{"before:FCadRuaDemo"}));

    // A refused close keeps the form open and registered.
    form->btNovo()->click();
    EXPECT_EQ(form->windowTitle().toStdString(), "Logradouros") << "a given title is fixed";
    // Answering no to the cancel question refuses the close.
    Dialogs->PushAnswer(false);
    form->close();
    QApplication::processEvents();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(manager.IsAttached(form));
    EXPECT_EQ(Dialogs->Shown().back().Message, "Cancelar a inserção de dados?");
    // Still the one before event: a refused close must not report an after-close.
    EXPECT_EQ(events.size(), 1u);

    Dialogs->PushAnswer(true);
    form->close();
    QApplication::processEvents();
    // processEvents does not deliver deferred deletions by itself, so they are sent explicitly.
    // Without this line the form could still exist at the check below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(events, (std::vector<std::string>{"before:FCadRuaDemo", "after:FCadRuaDemo"}));
    EXPECT_FALSE(form) << "released after the close";

    // A form shown without the manager and registered afterwards gets the same notifications.
    auto* plain = new TFVantrelUIBase;
    plain->setObjectName(QStringLiteral("FPlain"));
    // The window deletes itself after closing, so the raw pointer is not used once close has been
    // called.
    plain->setAttribute(Qt::WA_DeleteOnClose);
    plain->show();
    manager.RegisterForm(plain);
    EXPECT_TRUE(manager.IsAttached(plain));
    plain->close();
    EXPECT_EQ(events.back(), "after:FPlain");
    manager.Eventos().OnBeforeShow().Detach(before);
    manager.Eventos().OnAfterClose().Detach(after);
}

namespace {

// A register screen whose modal run fails.
class TFCadRuaFalha : public TFCadRuaDemo {
public:
    using TFCadRuaDemo::TFCadRuaDemo;
    // The manager creates the form and its call ends in an exception, so a static member is the
    // test's one way to the object. QPointer turns null when the form is destroyed.
    static inline QPointer<QWidget> Last;
    // The form is noted before the throw, so the test can follow the very object whose run failed.
    int exec() override {
        Last = this;
        throw std::runtime_error("falha na execução modal");
    }
};

} // namespace

TEST_F(WidgetTest, AModalFormIsReleasedAfterAnError) {
    auto& manager = FormManager();
    EXPECT_THROW((manager.ShowModal<TRuaTeste, TFCadRuaFalha>(
                     [](TFormCadastroEntry& AEntry) { AEntry.DAO = UiTest::NewDAO(); })),
                 std::runtime_error);
    // The test runs no events after the exception, so the form must already be gone by then and
    // not wait for a later deletion.
    EXPECT_FALSE(TFCadRuaFalha::Last);
}

TEST_F(WidgetTest, AuditViewerFiltersByTableAndKeyWithBoundValues) {
    UiTest::Execute("insert into LOG_TABELAS (ID_LOG_TABELA, TIPO_ACAO, TABELA, CHAVE, DADOS, USUARIO) "
                    "values (1, 1, 'TB_RUA_UI', '7', '{\"NOME\":\"A\"}', 'ana')");
    UiTest::Execute("insert into LOG_TABELAS (ID_LOG_TABELA, TIPO_ACAO, TABELA, CHAVE, DADOS, USUARIO) "
                    "values (2, 2, 'TB_RUA_UI', '8', '{}', 'ana')");
    UiTest::Execute("insert into LOG_TABELAS (ID_LOG_TABELA, TIPO_ACAO, TABELA, CHAVE, DADOS, USUARIO) "
                    "values (3, 3, 'TB_BAIRRO', '7', '{}', 'rui')");
    // One case holds the two filters given to the viewer, the condition expected after the base
    // statement, the values bound to it and the row keys in the order shown.
    struct RCase {
        const char* Tabela;
        const char* Chave;
        std::string Where;
        std::vector<std::string> Values;
        std::vector<int> Ids;
    };
    // The viewer's statement is wrapped as a subquery, so the comparison covers the whole text and
    // shows that a filter is added around it and not inside it.
    const std::string base =
        std::string("select * from (") + TFVantrelAuditUILogEventos::SQL_LOG_TABELAS + ")";
    // Rows come with the highest key first, hence 3, 2, 1 without a filter. Blanks round a table
    // name are trimmed before it is bound. The text with quotes appears among the values and not
    // in the statement, so it is compared as a plain name and matches no row.
    const RCase cases[] = {
        {"", "", "", {}, {3, 2, 1}},
        {" TB_RUA_UI ", "", " where TABELA = :GM_F1_0", {"TB_RUA_UI"}, {2, 1}},
        {"TB_RUA_UI", "7", " where (TABELA = :GM_F1_0) AND (CHAVE = :GM_F2_0)", {"TB_RUA_UI", "7"}, {1}},
        {"x' or '1'='1", "", " where TABELA = :GM_F1_0", {"x' or '1'='1"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Tabela) + "/" + c.Chave);
        TFVantrelAuditUILogEventos viewer(nullptr, [] { return UiTest::Connection(); });
        viewer.nome_tabela = c.Tabela;
        viewer.chave = c.Chave;
        viewer.show();
        QApplication::processEvents();
        const RGridSQL& sql = viewer.viewTabela()->Statement();
        EXPECT_EQ(sql.Text, base + c.Where);
        std::vector<std::string> values;
        for (const auto& p : sql.Params)
            values.push_back(p.second.AsString());
        EXPECT_EQ(values, c.Values);
        std::vector<int> ids;
        const int id = viewer.viewTabela()->ColumnIndex("ID_LOG_TABELA");
        // Loads the rows not fetched yet, so the list of keys is complete before it is compared.
        viewer.viewTabela()->Model().FetchAll();
        for (const auto& row : viewer.viewTabela()->Model().Rows())
            ids.push_back(row[static_cast<std::size_t>(id)].AsInteger());
        EXPECT_EQ(ids, c.Ids);
        // With no rows there is no current record to read, so the last case skips this check.
        if (!c.Ids.empty()) {
            // In the inserted rows the action code equals the row's key, so the first expected key
            // also tells the expected action: 1 gives Ins, 2 gives Alt and 3 gives Exc.
            EXPECT_EQ(viewer.viewTabela()->FieldValue("ACAO").AsString().substr(0, 3),
                      std::string(c.Ids.front() == 1   ? "Ins"
                                  : c.Ids.front() == 2 ? "Alt"
                                                       : "Exc"));
        }
    }
    {
        // The record's log is the viewer's own: the clerk's filter, changed or cleared, never shows
        // another's.
        TFVantrelAuditUILogEventos viewer(nullptr, [] { return UiTest::Connection(); });
        viewer.nome_tabela = "TB_RUA_UI";
        viewer.chave = "7";
        viewer.show();
        QApplication::processEvents();
        auto* grade = viewer.viewTabela();
        // The filter matches the user ana of the wanted row. Clearing it afterwards is the
        // critical step, as it must not take the viewer's own table and key conditions with it.
        grade->SetFilterText(grade->ColumnIndex("USUARIO"), QStringLiteral("a"));
        grade->ApplyFilterNow();
        grade->findChild<QToolButton*>(QStringLiteral("FilterBoxClear"))->click();
        grade->Model().FetchAll();
        // Of the three log rows, two have key 7, but the other one belongs to TB_BAIRRO. A single
        // row therefore shows that both conditions survived.
        EXPECT_EQ(grade->RecordCount(), 1);
        EXPECT_EQ(grade->FieldValue("CHAVE").AsString(), "7");
        EXPECT_FALSE(grade->FilterBoxVisible());
    }
    TFVantrelAuditUILogEventos empty(nullptr, [] { return UiTest::Connection(); });
    empty.nome_tabela = "NENHUMA";
    // Loads without showing the window, so the empty result is tested apart from any painting or
    // activation.
    empty.Carregar();
    EXPECT_EQ(empty.MensagemDados(), "") << "a double click on an empty viewer shows nothing";
}

TEST_F(WidgetTest, WaitWindowRunsTheWorkAndRaisesItsErrorOnTheGuiThread) {
    std::string seen;
    // The work runs away from the GUI thread, so it reads the window's message through
    // Synchronize. The variable is set before ShowProcess returns, which makes the check after it
    // valid.
    TFAguarde::ShowProcess([&](const std::function<void(const std::string&)>& ASet) {
        ASet("Calculando...");
        Platform::Rtl::TThread::Synchronize([&] { seen = TFAguarde::Instance()->Mensagem().toStdString(); });
    });
    EXPECT_EQ(seen, "Calculando...");
    TFAguarde* window = TFAguarde::Instance();
    EXPECT_FALSE(window->isVisible());
    // When the work has ended the window is hidden and its text is set back, so the next work does
    // not start with the last message.
    EXPECT_EQ(window->Mensagem().toStdString(), TFAguarde::MensagemRepouso);

    // This form takes a work that has no setter for the message, and the window shows the standard
    // text while it runs.
    TFAguarde::ShowProcess(
        [&] {
            Platform::Rtl::TThread::Synchronize(
                [&] { seen = TFAguarde::Instance()->Mensagem().toStdString(); });
        },
        "");
    EXPECT_EQ(seen, TFAguarde::MensagemPadrao);
    EXPECT_EQ(TFAguarde::Instance(), window) << "the window is reused";

    std::thread::id raisedOn;
    try {
        TFAguarde::ShowProcess([](const std::function<void(const std::string&)>&) {
            // Thrown inside the work, this must come out of ShowProcess in the calling thread with
            // its type and text intact.
            throw std::runtime_error("falhou no fundo");
        });
        FAIL();
    } catch (const std::runtime_error& e) {
        raisedOn = std::this_thread::get_id();
        EXPECT_STREQ(e.what(), "falhou no fundo");
    }
    // The test body is compared with the main thread, and the window must be hidden after a
    // failure just as after a success.
    EXPECT_EQ(raisedOn, Platform::Rtl::TThread::MainThreadID());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WidgetTest, DateDialogKeepsItselfOpenWithoutADate) {
    TFEscolherData dialog;
    dialog.show();
    // The handler is called directly. With no date it has to show a message and leave the dialog
    // open.
    dialog.bt_okClick();
    EXPECT_EQ(Dialogs->Shown().back().Message, "Preencha os campos!");
    EXPECT_TRUE(dialog.isVisible());
    // Eight digits, day first: 05032024 becomes 5 March 2024, which the formatted result below
    // confirms.
    dialog.ed_data1()->setText("05032024");
    dialog.bt_okClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Platform::Rtl::FormatDateTime("dd/mm/yyyy", dialog.data), "05/03/2024");
}

TEST_F(WidgetTest, ShellHooksAndErrorsOfTheFormsHandlers) {
    int argc = 0;
    Zuv::Ui::TQtDesktopShell shell(argc, nullptr);
    shell.SetTitle("ZUV - Teste");
    EXPECT_EQ(QApplication::applicationName().toStdString(), "ZUV - Teste");
    shell.ShowFormManagerHost();
    ASSERT_NE(shell.FormManagerHost(), nullptr);
    // The host has to exist for the form manager but must not show: it is hidden and has size 0 by
    // 0.
    EXPECT_FALSE(shell.FormManagerHost()->isVisible());
    EXPECT_EQ(shell.FormManagerHost()->size(), QSize(0, 0));
    EXPECT_FALSE(shell.ShowLogin()) << "no login window, no login";
    bool logged = false;
    // The lambda sets the flag and returns it, so its result becomes the result of ShowLogin.
    shell.SetLoginWindow([&] { return logged = true; });
    EXPECT_TRUE(shell.ShowLogin());

    // A tooltip opens after half a second and stays ten seconds, whatever its length; a widget that chose its
    // own duration keeps it.
    const int padrao = QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
    shell.SetHintPauses(500, 10000);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500) << "was " << padrao;
    QWidget dicas;
    auto* comum = new QLineEdit(&dicas);
    // Qt derives a tooltip's time from the length of its text when no duration is set. The 300
    // characters would give a time of their own if the shell did not set one.
    comum->setToolTip(QString(300, QChar('x')));
    auto* propria = new QLineEdit(&dicas);
    propria->move(0, 40);
    propria->setToolTip(QStringLiteral("Dica"));
    // A duration set on the widget itself must win over the shell's value, so this one stays 2000
    // throughout.
    propria->setToolTipDuration(2000);
    dicas.show();
    for (QWidget* w : {static_cast<QWidget*>(comum), static_cast<QWidget*>(propria)}) {
        // The help event is sent straight to the widget, so the test need not rest the mouse and
        // wait for the delay.
        QHelpEvent dica(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &dica);
    }
    EXPECT_EQ(comum->toolTipDuration(), 10000);
    EXPECT_EQ(propria->toolTipDuration(), 2000);
    shell.SetHintPauses(400, 8000);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
    QHelpEvent outra(QEvent::ToolTip, QPoint(2, 2), comum->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(comum, &outra);
    // The 10000 found on this widget before was put there by the shell, so a new setting replaces
    // it with 8000. The shell has to tell its own value from one the widget chose.
    EXPECT_EQ(comum->toolTipDuration(), 8000);
    QToolTip::hideText();

    std::vector<std::string> errors;
    shell.InstallExceptionHandler([&](std::exception_ptr AError) {
        try {
            // The handler receives the exception as a pointer, and rethrowing it is the way to get
            // at its text.
            std::rethrow_exception(AError);
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
    });
    // This replaces the fixture's dialog form, so the Dialogs member no longer receives questions
    // in the rest of the test.
    UiTest::InstallHeadlessDialogs();
    auto form = Open(ModoPadraoFormManager);
    form->SetPermissaoRadical("TAB_RUA");
    // The check refuses whatever key it is asked for and puts the key in the message, which lets
    // the test see the key the screen built.
    form->Presenter().SetVerificarPermissao(
        [](const std::string& AKey) { throw std::runtime_error("Sem permissão: " + AKey); });
    form->btNovo()->click();
    // The key is the screen's radical with the action's ending: TAB_RUA and _INS. The exception
    // came from a button's handler and reached the installed function instead of breaking the
    // event loop.
    EXPECT_EQ(errors, (std::vector<std::string>{"Sem permissão: TAB_RUA_INS"}));
    EXPECT_EQ(form->Presenter().State(), TState::browse);
}

TEST_F(WidgetTest, ARequiredFieldOnAnotherPageFailsTheSaveAndItsPageIsShown) {
    auto form = Open(ModoPadraoFormManager);
    // The memo lies on page 1 and is left empty, while the entry starts on page 0, so the failing
    // field is out of sight when Salvar is clicked.
    Platform::Widgets::SetTag(form->edObservacao, 1);
    // A required field that the screen hides is no field of the page.
    auto* oculto = new Platform::Widgets::TEdit(form->edObservacao->parentWidget());
    oculto->setObjectName(QStringLiteral("edOculto"));
    // Tagged as required, empty and hidden on purpose: if hidden fields were checked, the last
    // save of this test could not succeed.
    Platform::Widgets::SetTag(oculto, 1);
    oculto->hide();
    form->btNovo()->click();
    ASSERT_EQ(form->ActivePage(), 0);
    form->edId->setText("21");
    form->edNome->setText("Rua da Página Dois");
    Dialogs->PushAnswer(true);
    form->btSalvar()->click();
    // The name in the message is the label without its colon, accents included, and not the object
    // name edObservacao.
    EXPECT_EQ(Dialogs->Shown().back().Message,
              "Preencha todos os campos obrigatórios!\rO campo \"Observação\" não foi preenchido.");
    EXPECT_EQ(form->PrimeiroInvalido(), form->edObservacao);
    EXPECT_EQ(form->ActivePage(), 1) << "the failing field's page is shown";
    EXPECT_EQ(form->focusWidget(), form->edObservacao);
    EXPECT_EQ(UiTest::CountRuas(), 0);

    // Even with the page change blocked, the failing field's page is shown.
    form->SetActivePage(0);
    // The block applies to the user's page changes. A refused save must still be able to lead to
    // the field it names.
    form->Presenter().PermitirMudarAba = false;
    Dialogs->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(form->ActivePage(), 1);
    form->Presenter().PermitirMudarAba = true;

    form->edObservacao->setPlainText(QStringLiteral("preenchida"));
    form->SetActivePage(0);
    Dialogs->PushAnswer(true);
    form->btSalvar()->click();
    // Once the memo is filled the save goes through, with the hidden required field still empty.
    EXPECT_EQ(UiTest::NomeDaRua(21), "Rua da Página Dois");
}

TEST_F(WidgetTest, TwoLiveInstancesOfOneScreenKeepTheirOwnGridState) {
    UiTest::InsertRua(1, "Rua A");
    UiTest::InsertRua(2, "Rua B");
    auto first = std::make_unique<TFCadRuaDemo>();
    first->SetDAO(UiTest::NewDAO());
    first->SetClazz(typeid(TRuaTeste));
    first->SetModo(ModoPadraoFormManager);
    // Set before the first load, so one of the two rows appears. A mix-up with another instance's
    // grid state would show both.
    first->Presenter().SENTENCA_WHERE = "ID = 1";
    first->show();
    QApplication::processEvents();
    ASSERT_EQ(first->Grid()->RecordCount(), 1);
    {
        // A second instance of the same screen, as a lookup makes and drops one.
        TFCadRuaDemo second;
        // Both screens have the same class and name, so the keys must be made distinct for the
        // manager to hold both views at once.
        EXPECT_NE(second.Grid()->ViewKey(), first->Grid()->ViewKey());
        EXPECT_TRUE(GridManager().IsRegistered(*second.Grid()));
        EXPECT_TRUE(GridManager().IsRegistered(*first->Grid()));
    }
    // Reloads after the second instance has gone, to show that its end did not take away or
    // replace the first one's condition.
    first->Presenter().CarregarDados();
    EXPECT_EQ(first->Grid()->RecordCount(), 1) << "the first screen keeps its own condition";
    EXPECT_EQ(first->Grid()->FieldValue("ID").AsInteger(), 1);
    // A view that goes leaves the manager; its key is free again.
    const std::string key = first->Grid()->ViewKey();
    // This pointer is used while the screen still exists; after the reset it points to nothing and
    // is not touched again.
    TServerGridView* grid = first->Grid();
    EXPECT_TRUE(GridManager().IsRegistered(*grid));
    first.reset();
    TFCadRuaDemo third;
    // The new screen gets the very key the first one had, which shows that the destroyed view was
    // taken off the manager's list.
    EXPECT_EQ(third.Grid()->ViewKey(), key);
}

TEST_F(WidgetTest, TheWaitWindowRefusesASecondWorkWhileOneRuns) {
    std::string refused;
    TFAguarde::ShowProcess([&](const std::function<void(const std::string&)>&) {
        // The second call has to come from the GUI thread while the first work is still running.
        // Synchronize gives that moment, since the worker waits until the inner function ends.
        Platform::Rtl::TThread::Synchronize([&] {
            EXPECT_TRUE(TFAguarde::EmProcessamento());
            try {
                TFAguarde::ShowProcess([](const std::function<void(const std::string&)>&) {});
            } catch (const Platform::Rtl::EInvalidOperation& e) {
                // The refusal is caught here, inside the synchronized function, so it does not end
                // the first work.
                refused = e.what();
            }
        });
    });
    EXPECT_EQ(refused, TFAguarde::MensagemOcupado);
    // The busy flag has to be cleared when the work ends, or the next call would be refused too.
    EXPECT_FALSE(TFAguarde::EmProcessamento());
    // Once the first has ended, the next one runs.
    bool ran = false;
    TFAguarde::ShowProcess([&](const std::function<void(const std::string&)>&) { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(WidgetTest, TheFormManagerDropsAFormDestroyedWithoutAClose) {
    auto& manager = FormManager();
    QPointer<TFCadRuaDemo> form = manager.ShowMDIChild<TRuaTeste, TFCadRuaDemo>(
        [](TFormCadastroEntry& AEntry) { AEntry.DAO = UiTest::NewDAO(); });
    QApplication::processEvents();
    ASSERT_TRUE(form);
    // Kept before the deletion because the QPointer becomes null with the form. Afterwards the
    // address is compared and never followed.
    QWidget* address = form.data();
    EXPECT_TRUE(manager.IsAttached(address));
    // Deleting directly skips the close and its notification, so the manager must notice the
    // destruction itself.
    delete form.data();
    EXPECT_FALSE(manager.IsAttached(address));
}

// A CNPJ takes its mask while it is typed, the caret at the end; a text already in the mask is left alone,
// and so is the caret placed inside it.
TEST_F(WidgetTest, TheCnpjTypingHelperWritesTheMaskAsTheDigitsComeAndLeavesAFormattedTextAlone) {
    QLineEdit edit;
    // Ties the helper to the box, so that it runs while the user types. Further down it is called
    // directly on a text that was set.
    TDigitador::LigarCNPJ(&edit);
    edit.show();
    edit.setFocus();
    struct Caso {
        const char* Digitado;
        const char* Texto;
    };
    // A separator comes with the digit that follows it: 11 stays as it is and 112 becomes 11.2.
    // The full mask holds fourteen digits, so the fifteenth, the final 9 of the last case, is
    // dropped.
    for (const auto& c : std::vector<Caso>{{"11", "11"},
                                           {"112", "11.2"},
                                           {"11222333", "11.222.333"},
                                           {"112223330001", "11.222.333/0001"},
                                           {"11222333000181", "11.222.333/0001-81"},
                                           {"112223330001819", "11.222.333/0001-81"}}) {
        SCOPED_TRACE(c.Digitado);
        edit.clear();
        QTest::keyClicks(&edit, QString::fromLatin1(c.Digitado));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.Texto));
        EXPECT_EQ(edit.cursorPosition(), edit.text().size());
    }
    edit.setText(QStringLiteral("11.222.333/0001-81"));
    // The caret is put in the middle of a complete text, and the helper must change neither the
    // text nor this position.
    edit.setCursorPosition(3);
    TDigitador::CNPJ(&edit);
    EXPECT_EQ(edit.text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(edit.cursorPosition(), 3);
    edit.setText(QStringLiteral("11222333"));
    edit.setCursorPosition(2);
    TDigitador::CNPJ(&edit);
    EXPECT_EQ(edit.text(), QStringLiteral("11.222.333"));
    // Here the helper rewrote the text, so the caret moves from 2 to the end, position 10, the
    // length of 11.222.333.
    EXPECT_EQ(edit.cursorPosition(), 10);
}

// A code of a small table: the table's lines follow the editor's own hint on a line of their own, and the
// editor takes only the values of the first column.
TEST_F(WidgetTest, ACodeOfASmallTableListsTheTableInItsHintAndTakesOnlyItsCodes) {
    UiTest::InsertRua(1, "CENTRO");
    UiTest::InsertRua(27, "NORTE");
    Platform::Widgets::TButtonEdit edit;
    edit.setToolTip(QStringLiteral("Código da rua"));
    TDigitador::CampoTabelaInterna(&edit, "TB_RUA_UI", {"ID", "NOME"}, UiTest::Connection());
    const QStringList linhas = edit.toolTip().split(QLatin1Char('\n'));
    // The editor's own hint and one line for each of the two rows.
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas[0], QStringLiteral("Código da rua"));
    // The rows are looked up anywhere in the list, so the test does not depend on the order in
    // which the table returns them.
    EXPECT_TRUE(linhas.contains(QStringLiteral("1-CENTRO")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("27-NORTE")));
    ASSERT_NE(edit.validator(), nullptr);
    struct Caso {
        const char* Texto;
        QValidator::State Estado;
    };
    // The codes are 1 and 27. A 2 is the start of 27 and so may still become valid, while 3 starts
    // no code. 12 starts with a code but is neither one nor the start of one, so it is refused.
    for (const auto& c : std::vector<Caso>{{"1", QValidator::Acceptable},
                                           {"27", QValidator::Acceptable},
                                           {"2", QValidator::Intermediate},
                                           {"3", QValidator::Invalid},
                                           {"12", QValidator::Invalid},
                                           {"x", QValidator::Invalid}}) {
        QString texto = QString::fromLatin1(c.Texto);
        // The validator takes the text and the position by reference and may change them, so both
        // need variables of their own.
        int posicao = 0;
        EXPECT_EQ(edit.validator()->validate(texto, posicao), c.Estado) << c.Texto;
    }
    edit.show();
    edit.setFocus();
    // The 3 and the x are refused as they are typed, and the 1 then lands in a box that is still
    // empty.
    QTest::keyClicks(&edit, QStringLiteral("3x1"));
    EXPECT_EQ(edit.text(), QStringLiteral("1"));

    // Without an own hint the table's lines are the hint; an empty table restricts nothing.
    Platform::Widgets::TButtonEdit outro;
    TDigitador::CampoTabelaInterna(&outro, "TB_RUA_UI", {"ID", "NOME"}, UiTest::Connection());
    EXPECT_EQ(outro.toolTip().split(QLatin1Char('\n')).size(), 2);
    // With no codes to offer, the helper leaves both the hint and the validator unset, so the
    // editor takes any text.
    UiTest::ResetTables();
    Platform::Widgets::TButtonEdit vazio;
    TDigitador::CampoTabelaInterna(&vazio, "TB_RUA_UI", {"ID", "NOME"}, UiTest::Connection());
    EXPECT_EQ(vazio.toolTip(), QString());
    EXPECT_EQ(vazio.validator(), nullptr);
}

// Leaving a date editor whose date lies outside its limits tells so with the date and keeps the focus there;
// a date within them, or an editor without limits, lets the focus go.
TEST_F(WidgetTest, LeavingAnEditorWithAValueOutsideItsLimitsTellsSoAndKeepsTheFocus) {
    auto form = Open(ModoPadraoFormManager);
    form->btNovo()->click();
    form->edData->SetDateLimits(Platform::Rtl::EncodeDate(2008, 1, 2),
                                Platform::Rtl::EncodeDate(2030, 12, 31));
    auto* valor = new Platform::Widgets::TCurrencyEdit(form->TabSheet1());
    valor->setObjectName(QStringLiteral("edValor"));
    // The second editor has number limits, so the same rule is tried on another kind of field with
    // a message of its own.
    valor->SetLimits(Platform::Rtl::TDecimal(0), Platform::Rtl::TDecimal(100));
    valor->show();
    const auto antes = Dialogs->Shown().size();
    form->edData->setFocus();
    // 1 January 2031, one day past the upper limit.
    form->edData->setText(QStringLiteral("01012031"));
    form->edNome->setFocus();
    // The events are run before the checks, so a focus that is given back through the queue has
    // arrived by then.
    QApplication::processEvents();
    ASSERT_EQ(Dialogs->Shown().size(), antes + 1);
    EXPECT_EQ(Dialogs->Shown().back().Message, "O valor 01/01/2031 está fora dos limites permitidos.");
    EXPECT_EQ(form->focusWidget(), form->edData);
    // 2 January 2008 is the lower limit itself, and it is accepted: the limits are inclusive.
    form->edData->setText(QStringLiteral("02012008"));
    form->edNome->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(form->focusWidget(), form->edNome);
    valor->setFocus();
    valor->setText(QStringLiteral("150,00"));
    form->edNome->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(Dialogs->Shown().size(), antes + 2);
    EXPECT_EQ(Dialogs->Shown().back().Message, "O valor deve estar entre 0,00 e 100,00.");
    EXPECT_EQ(form->focusWidget(), valor);
    valor->setText(QStringLiteral("99,99"));
    // The focus goes on through the CEP field, and the unchanged message count shows that a value
    // within the limits passes silently.
    form->edCep->setFocus();
    form->edNome->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Dialogs->Shown().size(), antes + 2);
    EXPECT_EQ(form->focusWidget(), form->edNome);
}

namespace {

// A statement of the user interface's thread shows the wait cursor at once (while the thread is held in the
// call, the display still draws it) and keeps it for the rest of the action; the event loop, idle again,
// takes it away. A worker's statements leave the cursor alone.
TEST_F(WidgetTest, TheWaitCursorShowsWhileTheWindowsStatementsRunAndGoesWhenTheActionEnds) {
    Zuv::Ui::InstallDatabaseWaitCursor();
    // The hook is set for the whole process. A destructor removes it, so it also goes when an
    // ASSERT leaves the test early.
    struct RReset {
        ~RReset() { Platform::Db::SetStatementWaitHook(nullptr); }
    } reset;
    QApplication::processEvents();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const auto count = [](Platform::Db::IDBConnection& AConnection) {
        auto q = AConnection.CreateQuery();
        // Asks a Firebird system table, which has rows in any database, so the result does not
        // depend on the test's own tables.
        q->SetSQLText("SELECT COUNT(*) FROM RDB$RELATIONS");
        q->Open();
        return q->Fields()[0].AsInteger();
    };
    EXPECT_GT(count(*UiTest::Connection()), 0);
    // No events have run since the statement, so the cursor must have been set during the call
    // itself.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // More statements of the same action keep the one cursor.
    count(*UiTest::Connection());
    // Qt stacks override cursors. If the second statement had added another, taking one away here
    // would leave one behind and the check below would fail.
    QApplication::processEvents();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    std::thread worker([&] {
        // The worker runs on a connection of its own, so it does not use the GUI thread's
        // connection at the same time.
        auto other = UiTest::Connection()->Clone();
        count(*other);
        other->Disconnect();
    });
    // Waiting for the worker first means that its statements have ended when the cursor is
    // checked.
    worker.join();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

namespace {

// The colour inside an editor, away from its border and text.
QColor Preenchimento(QWidget* AEditor) {
    const QImage image = AEditor->grab().toImage();
    // Six pixels from the right edge at half the height: past the frame and, with the short texts
    // used here, past the text too. In an image 100 wide and 30 high that is pixel 94, 15.
    return QColor(image.pixel(image.width() - 6, image.height() / 2));
}

} // namespace

// The focused field of a register screen, and of any other window, is pale yellow with an orange border; the
// others keep their own look.
TEST_F(WidgetTest, TheFocusedFieldOfEveryWindowIsHighlighted) {
    const QColor amarelo(255, 255, 217);
    auto form = Open(ModoPadraoFormManager);
    form->btNovo()->click();
    form->edNome->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(form->edNome->hasFocus());
    EXPECT_EQ(Preenchimento(form->edNome), amarelo);
    // A field without the focus is checked each time as well, so a highlight that stayed behind
    // would be found.
    EXPECT_NE(Preenchimento(form->edId), amarelo);
    form->edId->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Preenchimento(form->edId), amarelo);
    EXPECT_NE(Preenchimento(form->edNome), amarelo);
    Dialogs->PushAnswer(true);
    form->btCancelar()->click();

    // A plain dialog, no base window of the program.
    InstalarComportamentosComuns();
    QDialog dialogo;
    auto* layout = new QVBoxLayout(&dialogo);
    auto* primeiro = new QLineEdit(&dialogo);
    auto* segundo = new QLineEdit(&dialogo);
    auto* combo = new QComboBox(&dialogo);
    combo->addItems({QStringLiteral("S - Sim"), QStringLiteral("N - Não")});
    layout->addWidget(primeiro);
    layout->addWidget(segundo);
    layout->addWidget(combo);
    dialogo.show();
    dialogo.activateWindow();
    // A widget has the keyboard focus only in an active window, so the test waits for the
    // activation before it sets any.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    // The colour at rest is taken before this box gets the focus in the loop. The combo box comes
    // after it there, so at the end it has been left and must look like this again.
    const QColor repouso = Preenchimento(segundo);
    for (QWidget* w : std::initializer_list<QWidget*>{primeiro, segundo, combo}) {
        w->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(Preenchimento(w), amarelo) << w->metaObject()->className();
    }
    EXPECT_EQ(Preenchimento(segundo), repouso) << "left, it is as it was";
}

// A prefilled box that takes the focus (Enter's move, Tab, the program) has its text selected, so the clerk's
// digits replace it; a click places the cursor.
TEST_F(WidgetTest, APrefilledBoxSelectsItsTextWhenItTakesTheFocus) {
    auto form = Open(ModoPadraoFormManager);
    form->btNovo()->click();
    // The text is put in before the focus arrives. If it were not selected then, typing 300 would
    // give 11300 or 30011.
    form->edNome->setText(QStringLiteral("11"));
    form->edId->setFocus();
    Key(form.get(), Qt::Key_Return);
    ASSERT_EQ(form->focusWidget(), form->edNome);
    QTest::keyClicks(form->edNome, QStringLiteral("300"));
    EXPECT_EQ(form->edNome->text(), QStringLiteral("300"));
    Dialogs->PushAnswer(true);
    form->btCancelar()->click();

    InstalarComportamentosComuns();
    QDialog dialogo;
    auto* layout = new QVBoxLayout(&dialogo);
    auto* primeiro = new QLineEdit(&dialogo);
    auto* numero = new QLineEdit(QStringLiteral("300"), &dialogo);
    auto* mascara = new QLineEdit(&dialogo);
    // A mask fills the empty places itself, so masked boxes are tried apart from plain ones.
    mascara->setInputMask(QStringLiteral("99.99;_"));
    mascara->setText(QStringLiteral("1701"));
    auto* spin = new QSpinBox(&dialogo);
    spin->setValue(11);
    for (QWidget* w : std::initializer_list<QWidget*>{primeiro, numero, mascara, spin})
        layout->addWidget(w);
    dialogo.show();
    dialogo.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    struct RCaso {
        const char* Nome;
        QWidget* Caixa;
        // Qt hands the reason over with the focus, and it is what tells a click from Tab or a move
        // by the program.
        Qt::FocusReason Motivo;
        bool Seleciona;
    };
    for (const RCaso& c :
         {RCaso{"the program", numero, Qt::OtherFocusReason, true},
          RCaso{"tab", numero, Qt::TabFocusReason, true}, RCaso{"mouse", numero, Qt::MouseFocusReason, false},
          RCaso{"mask, the program", mascara, Qt::OtherFocusReason, true},
          RCaso{"mask, tab", mascara, Qt::TabFocusReason, true},
          RCaso{"spin box, the program", spin, Qt::OtherFocusReason, true}}) {
        SCOPED_TRACE(c.Nome);
        // The focus goes back to the first box before each case, so the tested box really gains
        // it, also when two cases in a row use the same one.
        primeiro->setFocus();
        QApplication::processEvents();
        c.Caixa->setFocus(c.Motivo);
        QApplication::processEvents();
        ASSERT_TRUE(c.Caixa->hasFocus());
        QString selecionado;
        // A spin box keeps its text in an inner line edit, so that is where the selection has to
        // be read.
        if (auto* e = qobject_cast<QLineEdit*>(c.Caixa))
            selecionado = e->selectedText();
        else
            selecionado = static_cast<QSpinBox*>(c.Caixa)->findChild<QLineEdit*>()->selectedText();
        EXPECT_EQ(!selecionado.isEmpty(), c.Seleciona) << selecionado.toStdString();
    }
    primeiro->setFocus();
    // The test runs no events between the focus and the keys, so the selection must be in place
    // before the first digit or 300 would remain in the text.
    numero->setFocus();
    QTest::keyClicks(numero, QStringLiteral("45"));
    EXPECT_EQ(numero->text(), QStringLiteral("45"));
}

// Every tab of the main window's host is the form manager's: a report's preview and a window the host shows
// without the manager are registered as they come (the window list's entry, the activate and close
// notifications), and each tab without an icon of its own gets the icon of its kind.
TEST_F(WidgetTest, EveryTabOfTheHostIsRegisteredWithTheFormManagerAndGetsItsIcon) {
    UiTest::InsertRua(1, "Rua A");
    auto& manager = FormManager();
    std::vector<std::string> events;
    // The window's title, or its object name when there is no title. The report appears under its
    // title and the plain window as FOutra.
    const auto nome = [](QWidget* AForm) {
        return AForm->windowTitle().isEmpty() ? AForm->objectName().toStdString()
                                              : AForm->windowTitle().toStdString();
    };
    const int before = manager.Eventos().OnBeforeShow().Attach(
        [&](const TBeforeShowArgs& A) { events.push_back("before:" + nome(A.Form())); });
    const int activate = manager.Eventos().OnActivate().Attach(
        [&](const TActivateArgs& A) { events.push_back("activate:" + nome(A.Form())); });
    const int after = manager.Eventos().OnAfterClose().Attach(
        [&](const TAfterCloseArgs& A) { events.push_back("after:" + nome(A.Form())); });
    QMainWindow principal;
    auto* host = new Platform::Widgets::TMdiHost(&principal);
    principal.setCentralWidget(host);
    principal.resize(900, 700);
    principal.show();
    manager.SetMdiHost(host);
    Platform::Report::SetPreviewHost(host);
    // Icons have no comparison of their own, so both are drawn at 16 by 16 and their pixels
    // compared.
    const auto mesmoIcone = [](QWidget* AForm, int AIndice) {
        return AForm->windowIcon().pixmap(16, 16).toImage() ==
               Zuv::Ui::dmControles().FormIcon(AIndice).pixmap(16, 16).toImage();
    };

    auto relatorio = std::make_shared<Platform::Report::TPreparedReport>();
    relatorio->Name = "Relação de Logradouros";
    relatorio->Options.Title = "Relação de Logradouros";
    // A single empty page is enough to open a preview.
    relatorio->Pages.resize(1);
    Platform::Report::ShowReport(relatorio);
    QApplication::processEvents();
    ASSERT_EQ(host->subWindowList().size(), 1);
    // The preview belongs to its tab, so a QPointer is used to see whether closing the tab
    // releases it.
    QPointer<QWidget> preview = host->subWindowList().front()->widget();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(manager.IsAttached(preview));
    EXPECT_TRUE(mesmoIcone(preview, 4));

    auto* outra = new QWidget;
    outra->setObjectName(QStringLiteral("FOutra"));
    outra->setAttribute(Qt::WA_DeleteOnClose);
    // The window goes straight to the host without the manager, which must register it all the
    // same.
    host->addSubWindow(outra)->show();
    QApplication::processEvents();
    EXPECT_TRUE(manager.IsAttached(outra));
    EXPECT_TRUE(mesmoIcone(outra, 7));

    QPointer<TFCadRuaDemo> cadastro = manager.ShowMDIChild<TRuaTeste, TFCadRuaDemo>(
        [](TFormCadastroEntry& AEntry) { AEntry.DAO = UiTest::NewDAO(); });
    QApplication::processEvents();
    ASSERT_TRUE(cadastro);
    EXPECT_TRUE(mesmoIcone(cadastro, 1)) << "a register in browse has the register's icon";

    // Drops the events of the opening, so that what follows holds just the activation and the
    // close.
    events.clear();
    host->setActiveSubWindow(host->subWindowList().front());
    QApplication::processEvents();
    // The report was opened first and the register is in front, so this is a real change of tab
    // and must be reported exactly once.
    EXPECT_EQ(events, std::vector<std::string>{"activate:Relação de Logradouros"});
    host->subWindowList().front()->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(preview) << "the closed tab's preview is released";
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(std::find(events.begin(), events.end(), "after:Relação de Logradouros") != events.end());
    // FOutra was announced before the list was cleared, so finding it now would mean that it was
    // registered a second time.
    EXPECT_TRUE(std::find(events.begin(), events.end(), "before:FOutra") == events.end())
        << "registered once";

    // The list is a copy, so closing windows inside the loop does not disturb it.
    for (QMdiSubWindow* sub : host->subWindowList())
        sub->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The host lives on this function's stack, so both places that hold a pointer to it are reset
    // before it goes. The handlers below are detached for the same reason, as they refer to local
    // variables.
    Platform::Report::SetPreviewHost(nullptr);
    manager.SetMdiHost(nullptr);
    manager.Eventos().OnBeforeShow().Detach(before);
    manager.Eventos().OnActivate().Detach(activate);
    manager.Eventos().OnAfterClose().Detach(after);
}

// A field a refusal names that lies on a tab of the screen's own inside an edit page: both the edit page and
// the tab are shown and the field takes the focus, also while page changes are blocked; the required fields
// are marked while an entity is edited as while a new one is entered.
TEST_F(WidgetTest, ARefusalOpensEveryTabAroundItsFieldAndTheRequiredFieldsAreMarkedWhileEditing) {
    UiTest::InsertRua(5, "Rua Cinco");
    auto form = Open(ModoPadraoFormManager);
    auto* pagina = form->edObservacao->parentWidget();
    auto* abas = new QTabWidget(pagina);
    abas->setObjectName(QStringLiteral("abasComplemento"));
    // The first tab stays in front, so the required field on the second is out of sight twice
    // over: behind page 0 of the form and behind this tab.
    abas->addTab(new QWidget, QStringLiteral("Primeira"));
    auto* segunda = new QWidget;
    auto* complemento = new Platform::Widgets::TEdit(segunda);
    complemento->setObjectName(QStringLiteral("edComplemento"));
    auto* layout = new QVBoxLayout(segunda);
    layout->addWidget(new QLabel(QStringLiteral("Complemento:"), segunda));
    layout->addWidget(complemento);
    abas->addTab(segunda, QStringLiteral("Segunda"));
    qobject_cast<QFormLayout*>(pagina->layout())->addRow(abas);
    // A field on a tab that is not in front is still checked, unlike one that the screen itself
    // hid.
    Platform::Widgets::SetTag(complemento, 1);

    form->btNovo()->click();
    form->edId->setText("22");
    form->edNome->setText("Rua das Abas");
    // With page changes blocked, the refusal must still open both the page and the inner tab.
    form->Presenter().PermitirMudarAba = false;
    Dialogs->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(form->PrimeiroInvalido(), complemento);
    EXPECT_EQ(form->ActivePage(), 1);
    EXPECT_EQ(abas->currentWidget(), segunda);
    EXPECT_EQ(form->focusWidget(), complemento);
    // The one row is the street inserted at the start; the refused entry wrote nothing.
    EXPECT_EQ(UiTest::CountRuas(), 1);

    // A screen's own refusal of a field on another page takes the clerk there as well.
    abas->setCurrentIndex(0);
    form->SetActivePage(0);
    // Both levels were set back to their first tab, and this direct call must open them again
    // without a save being tried.
    form->FocarCampoRecusado(complemento);
    EXPECT_EQ(form->ActivePage(), 1);
    EXPECT_EQ(abas->currentWidget(), segunda);
    EXPECT_EQ(form->focusWidget(), complemento);
    form->Presenter().PermitirMudarAba = true;
    Dialogs->PushAnswer(true);
    form->btCancelar()->click();

    form->Grid()->SetFocus();
    form->btEditar()->click();
    ASSERT_EQ(form->Presenter().State(), TState::edit);
    // The name is filled with the loaded street and still red: on entering edit the mark follows
    // the tag, not the content.
    EXPECT_EQ(Platform::Widgets::BorderColor(form->edNome), QColor(255, 0, 0));
    EXPECT_EQ(Platform::Widgets::BorderColor(complemento), QColor(255, 0, 0));
    EXPECT_EQ(Platform::Widgets::BorderColor(form->edCep), QColor(130, 130, 255)) << "not required";
    Dialogs->PushAnswer(true);
    form->btCancelar()->click();
}

// The payment-slip windows offscreen on a database of the current schema: each opens, shows its data and does
// its main action; the DAM register screen leaves its screenshot in the build folder (screenshots/), taken
// from the X server's screen under Xvfb (ctest ui_dam_screen_xvfb) and from the widget elsewhere.
#include <filesystem>
#include <mutex>
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include "Platform.Db.Connection.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.Files.h"
#include "Platform.Rtl.Threads.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.Dialogs.h"
#include "UFAlterarVencimentoDAM.h"
#include "UFArquivoRetorno.h"
#include "UFBaixarDAM.h"
#include "UFCadDAM.Grade.h"
#include "UFCadDAM.h"
#include "UFDAMsIPTU.h"
#include "UFFiltroSimples.h"
#include "UFRetornosBancario.h"
#include "UFuncoes.Mascaras.h"
#include "UiCaptions.h"
#include "UiLookups.h"
#include "UiScreenshot.h"
#include "Vantrel.UI.Janelas.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.UI.Grid.Server.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "UFCadContribuintes.h"
#include "UFCadReceitas.h"
#include <QAction>
#include <QMenu>
#include "Zuv.Dam.Testing.h"
#include "uDMControles.h"
#include "Zuv.Ui.Dam.Registration.h"

using namespace Zuv::Ui::Dam;
using namespace Zuv::Dam::Testing;
using namespace Zuv::Model;
using Platform::Rtl::TValue;
using Zuv::Migrations::Testing::Exec;
using Zuv::Migrations::Testing::Scalar;
using E = Zuv::Ui::TStateOfVisualComponents;

namespace {

// The slip form on a new slip, in insert mode as "Novo" leaves it.
void ComecarNovoDam(TFCadDAM& AForm) {
    // The screen's state is a set of flags given whole: insert mode, the register panel and the
    // button bar, with save and cancel visible and enabled. The tests click btSalvar right after
    // this, and a QPushButton that is disabled ignores click(), so a flag left out here shows up
    // as a save that does nothing.
    AForm.SetModo({E::modoInsercao, E::pnlCadastro, E::pnlBotoes, E::btnSalvarVisible, E::btnSalvarEnabled,
                   E::btnCancelarVisible, E::btnCancelarEnabled});
    // The form gets a fresh TDam of its own, created here and shared with the form. The tests get
    // it back with ObjetoAs<TDam>() after a save and take an id above zero as the proof that it
    // was stored.
    AForm.SetObjeto(Platform::Orm::TObjectRef::Of(std::make_shared<TDam>()));
}

// Gives the process its one QApplication, created on the first call and reused by later ones. Qt
// allows a single application object and needs it before a widget is built, so SetUp calls this
// first.
QApplication& Aplicacao() {
    // QApplication takes argc by reference and keeps using argc and argv for its whole life, so
    // these are static; as plain locals they would be gone after the first call.
    static int argc = 1;
    static char nome[] = "ui_dam_tests";
    static char* argv[] = {nome, nullptr};
    // The static initialiser runs its lambda once, so the name and the main thread dispatcher are
    // set once, not at the start of each test. The object is not deleted here: it lives until the
    // process ends.
    static QApplication* app = [] {
        // An application made elsewhere in the process is taken as it is; a second one would break
        // Qt's rule of one instance.
        auto* a = qApp ? qApp : new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Zuv"));
        Platform::Widgets::InstallMainThreadDispatcher();
        return a;
    }();
    return *app;
}

// The fixture of the window tests: on top of the slip database it puts a running Qt application,
// the mapping explorer installed as the process default, a host with the slip rights, and the log
// table. Windows get their connections from Provedor and their persistence from NovoDao, so a test
// can open as many windows as it likes on the same database.
class TJanelas : public TDamDatabase {
protected:
    void SetUp() override {
        Aplicacao();
        // The program's windows read through the default explorer, as the shell sets it at start.
        FExplorerAnterior = Platform::Orm::TMappingExplorer::Default();
        // The default explorer belongs to the whole process. The former one is kept in the line
        // before so that TearDown can put it back; swapping the two lines would save this test's
        // explorer instead and leave it behind for the tests that follow.
        Platform::Orm::TMappingExplorer::ReplaceDefault(Explorer);
        // The names given here are the ones the host is installed with for the test, one for each
        // kind of action on slips and on bank returns.
        InstalarHost({"LAN_DAM_EMI", "LAN_DAM_EDI", "LAN_DAM_VENC", "LAN_DAM_BAI", "LAN_DAM_RET",
                      "LAN_DAM_RET_IMP", "LAN_DAM_RET_EDI", "LAN_DAM_RET_DEL"});
        // Created only where the schema lacks it: a second CREATE TABLE of the same name would
        // raise an error and fail SetUp before the test begins.
        if (!Zuv::Migrations::Testing::TableExists(*Db.Connection(), "LOG_TABELAS"))
            Exec(*Db.Connection(),
                 "create table LOG_TABELAS (ID_LOG_TABELA integer not null primary key, TIPO_ACAO integer, "
                 "TABELA varchar(255), CHAVE varchar(255), TABELA_ASSOCIADA varchar(255), "
                 "REGISTRO_ASSOCIADO_CHAVE varchar(255), DATA_HORA timestamp, DADOS blob sub_type text, "
                 "USUARIO varchar(255))");
    }
    // Returns a function, not a connection: each call of it runs Db.Connect(). It captures the
    // fixture by pointer, so windows that hold it must end before the fixture does, which windows
    // local to a test body do.
    TConexaoProvider Provedor() {
        return [this] { return Db.Connect(); };
    }
    // Builds a new DAO on what Db.Connect() gives, with the fixture's explorer. Tests that open
    // several forms ask for a new one for each, so the forms do not share a DAO object.
    std::shared_ptr<Vantrel::Persistence::TGenericDAO<>> NovoDao() {
        return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Db.Connect(), Explorer);
    }
    // Undoes the replacement made in SetUp. GoogleTest runs TearDown after a failed ASSERT in the
    // test body too, so a failing test does not leave its explorer as the default.
    void TearDown() override { Platform::Orm::TMappingExplorer::ReplaceDefault(FExplorerAnterior); }

public:
    // Opens the fixture's Salvar to TIptuDaLista, which holds a reference to the fixture but does
    // not derive from it and so has no access to its protected members.
    template <class T> void SalvarEntidade(const std::shared_ptr<T>& AEntidade) { Salvar(AEntidade); }
    using TDamDatabase::Contribuinte;

protected:
    // The grid manager handed to the list windows. As a member of the fixture it outlives windows
    // declared in a test body, which are destroyed when the body ends and can still reach their
    // manager until then.
    Zuv::Ui::TcxGridManager Gerente;
    // The explorer that was the default before SetUp; it is used for nothing but the restoring in
    // TearDown.
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorerAnterior;
};

// Enters a text as a clerk would and leaves the field. QLineEdit::setText does not emit
// editingFinished, so the signal is sent by hand: without it, windows that look up a code or
// recalculate a charge on that signal would keep their old labels and amounts.
void Digitar(QLineEdit* AEdit, const QString& ATexto) {
    AEdit->setFocus();
    AEdit->setText(ATexto);
    emit AEdit->editingFinished();
}

// Saves the window as a PNG and checks the file. It returns void because the ASSERT macros need
// that; a failed one leaves this function only, and the calling test goes on, marked as failed.
void Screenshot(QWidget& AJanela, const char* ANome) {
    const char* pasta = std::getenv("ZUV_SCREENSHOT_DIR");
    // A variable that is unset or empty falls back to the folder built into the program, so an
    // empty setting does not write to the current directory.
    const std::filesystem::path destino = pasta && *pasta ? pasta : ZUV_SCREENSHOT_DEFAULT_DIR;
    std::filesystem::create_directories(destino);
    // Under the xcb platform there is a real screen to read; on the others, such as offscreen, the
    // widget paints itself into the image.
    const bool x11 = QGuiApplication::platformName() == QStringLiteral("xcb");
    QPixmap imagem;
    if (x11) {
        QScreen* tela = AJanela.screen();
        ASSERT_NE(tela, nullptr);
        // The frame's rectangle, not the client area, so a title bar drawn by a window manager is
        // in the picture as well.
        const QRect moldura = AJanela.frameGeometry();
        // Window 0 is the whole screen, cut to the window's rectangle. This copies what is on the
        // display at that moment, so the window must already be painted and not be covered by
        // another.
        imagem = tela->grabWindow(0, moldura.x(), moldura.y(), moldura.width(), moldura.height());
    } else {
        imagem = AJanela.grab();
    }
    // The suffix tells the two sources apart and lets a run under X and an offscreen run keep
    // their pictures side by side in one folder.
    const auto arquivo = destino / (std::string(ANome) + (x11 ? "-xvfb.png" : "-offscreen.png"));
    ASSERT_FALSE(imagem.isNull());
    ASSERT_TRUE(imagem.save(QString::fromStdString(arquivo.string()), "PNG"));
    // The save can succeed and still leave a file with almost nothing in it; one of 1000 bytes or
    // fewer counts as a failure.
    EXPECT_GT(std::filesystem::file_size(arquivo), 1000u);
    std::cout << "screenshot: " << arquivo.string() << '\n';
}

// The fill a grid's cell takes from its window's colours (the current row's when ALinha is -1).
std::optional<QColor> Preenchimento(Zuv::Ui::TServerGridView& AGrade, const char* ACampo, int ALinha = -1) {
    // The style starts without a fill, so what comes back was put there by the grid's own
    // callback. A grid without a callback, or one whose callback leaves the cell alone, gives
    // nullopt.
    Platform::Widgets::TGridCellStyle estilo{std::nullopt, std::nullopt, false};
    // Any negative row means the current one, so a test can Locate a record first and then ask for
    // its colour without knowing its position.
    const int linha = ALinha >= 0 ? ALinha : AGrade.CurrentRow();
    if (AGrade.Model().OnGetContentStyle)
        AGrade.Model().OnGetContentStyle(linha, AGrade.ColumnIndex(ACampo), estilo);
    return estilo.Fill;
}

// The fill that dmControles holds under a style name, to compare with Preenchimento. It gives
// nullopt both for a name that is not found and for a style without a fill.
std::optional<QColor> Cor(const char* AEstilo) {
    const auto* estilo = Zuv::Ui::dmControles().Style(AEstilo);
    return estilo ? estilo->Fill : std::nullopt;
}

using CadDamScreen = TJanelas;

TEST_F(CadDamScreen, NewSlipWithTwoLinesIsSavedWithItsCodesAndScreenshot) {
    // This revenue is made with the Pix agreement, as its last argument shows; the other slip
    // tests pass nullptr there. The saved slip is later expected to have Pix "S".
    auto receita = NovaReceita("11130500", "TAXA DE LICENÇA", ConvenioPix);
    TFCadDAM form(nullptr, Provedor());
    auto dao = NovoDao();
    form.SetDAO(dao);
    ComecarNovoDam(form);
    form.resize(960, 640);
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    // Today is asked of the database, not of the program's clock, so the expected date follows the
    // server's calendar even where the two differ.
    const TDateTime hoje = Scalar(*Db.Connection(), "SELECT CURRENT_DATE FROM RDB$DATABASE").AsDateTime();
    EXPECT_EQ(form.ed_data_emissao->text().toStdString(), Platform::Rtl::FormatDateTime("dd/mm/yyyy", hoje));

    // Leaving the code field is what makes the form look the taxpayer up; the two labels checked
    // next are filled from that lookup, the tax number with its punctuation.
    Digitar(form.ed_contribuinte, QString::number(Contribuinte->IdContribuinte()));
    EXPECT_EQ(form.lb_contribuinte->text().toStdString(), Contribuinte->Nome());
    EXPECT_EQ(form.lb_cpf_cnpj_contribuinte->text().toStdString(), "11.222.333/0001-81");
    // The amount is typed in the Brazilian form, with a dot for thousands and a comma for
    // decimals. It is the base from which the first line's 2.50 is worked out.
    Digitar(form.ed_valor_base_calculo, QStringLiteral("2.000,00"));
    // Line 1: an index of the base; line 2: a fixed value.
    form.btAdicionarImposto->click();
    // Page 1 of the notebook is the line editor and page 0 the list. The click must have changed
    // the page, or the fields filled next would not be the ones in view.
    EXPECT_EQ(form.notebookImpostos->currentIndex(), 1);
    Digitar(form.ed_imposto, QString::number(ReceitaPix->IdReceita()));
    EXPECT_EQ(form.lb_imposto->text().toStdString(), "ISSQN - Imposto Sobre Serviços");
    // The type is picked by the item's data, not by its caption or position, so a reordered or
    // reworded list does not change which type the test chooses.
    form.ed_tipo->setCurrentIndex(form.ed_tipo->findData(QStringLiteral("I")));
    // Type "I" is a percentage of the base: 2.50% of 2.000,00 is 50,00, the value expected below
    // for the first line.
    form.ed_aliquota->SetValue(D("2.50"));
    form.btOkImposto->click();
    form.btAdicionarImposto->click();
    Digitar(form.ed_imposto, QString::number(receita->IdReceita()));
    form.ed_tipo->setCurrentIndex(form.ed_tipo->findData(QStringLiteral("V")));
    // Type "V" is the amount itself: 35,00 goes into the line whatever the base is.
    form.ed_aliquota->SetValue(D("35.00"));
    form.btOkImposto->click();
    // The checks below read row 0, so the test stops here if the lines were not added.
    ASSERT_EQ(form.viewImpostos->Linhas(), 2);
    EXPECT_EQ(form.viewImpostos->Texto(0, "codigo_receita").toStdString(), "1112.02.00");
    EXPECT_EQ(form.viewImpostos->Texto(0, "valor").toStdString(), "R$ 50,00");
    // Column 4 holds the line values: 50,00 + 35,00 = 85,00. The same total is expected again from
    // the stored slip.
    EXPECT_EQ(form.viewImpostos->FooterText(4).toStdString(), "SOMA = R$ 85,00");
    // Lets the event loop run for a tenth of a second so that the window is really drawn; under X
    // the screenshot copies the screen, not the widget.
    QTest::qWait(100);
    Screenshot(form, "cad-dam");

    // The answer is queued before the click because the save asks its question while the click is
    // still running; there is no later moment at which the test could reply.
    Dialogos->PushAnswer(true);
    form.btSalvar()->click();
    QApplication::processEvents();
    auto dam = form.ObjetoAs<TDam>();
    ASSERT_TRUE(dam);
    // An id above zero means the slip was stored. If it was not, the last dialog's message is
    // printed, since that is where the form says why.
    ASSERT_GT(dam->IdDam(), 0) << (Dialogos->Shown().empty() ? "" : Dialogos->Shown().back().Message);
    // Read again through the fixture, so the checks see what the database holds and not what the
    // form still has in memory.
    auto lido = Ler(dam->IdDam());
    EXPECT_EQ(lido->ValorTotal().Value(), D("85.00"));
    EXPECT_EQ(lido->Status().Value(), "L");
    // The lines are stored in numbered fields of the slip in the order they were entered: the
    // 50,00 line as the first and the 35,00 line as the second.
    EXPECT_EQ(lido->Rec1Valor().Value(), D("50.00"));
    EXPECT_EQ(lido->Pix(), "S");
    EXPECT_EQ(lido->Rec2Valor().Value(), D("35.00"));
    // A Brazilian collection bar code has 44 digits; the typeable line is a separate field and is
    // checked just for being filled.
    EXPECT_EQ(lido->CodigoBarras().ValueOrDefault().size(), 44u);
    EXPECT_FALSE(lido->LinhaDigitavel().ValueOrDefault().empty());
}

// Covers what the form refuses: a sixth line, and then three slips that break a rule of dates or
// leave a line half edited. Nothing may reach TB_DAM.
TEST_F(CadDamScreen, RefusalsLeaveTheSlipUnsaved) {
    TFCadDAM form(nullptr, Provedor());
    form.SetDAO(NovoDao());
    ComecarNovoDam(form);
    form.show();
    QApplication::processEvents();
    // The count before the attempts is the yardstick for all of them: a refusal that still wrote a
    // row would raise it.
    const auto antes = Zuv::Migrations::Testing::Count(*Db.Connection(), "TB_DAM");
    Digitar(form.ed_contribuinte, QString::number(Contribuinte->IdContribuinte()));
    Digitar(form.ed_valor_base_calculo, QStringLiteral("100,00"));
    // Six rounds on purpose: those with i from 0 to 4 fill the five places and the one with i = 5
    // must be refused.
    for (int i = 0; i < 6; ++i) {
        // A revenue of its own for each round, with codes 11990000 to 11990005, so the refusal
        // cannot come from a repeated revenue.
        auto receita = NovaReceita("1199000" + std::to_string(i), "TAXA " + std::to_string(i), nullptr);
        form.btAdicionarImposto->click();
        Digitar(form.ed_imposto, QString::number(receita->IdReceita()));
        form.ed_tipo->setCurrentIndex(form.ed_tipo->findData(QStringLiteral("V")));
        form.ed_aliquota->SetValue(D("1.00"));
        form.btOkImposto->click();
    }
    EXPECT_EQ(form.viewImpostos->Linhas(), 5);
    // The refusal is the last dialog shown, which also means that the remaining clicks of the
    // sixth round opened no further dialog after it.
    EXPECT_EQ(Dialogos->Shown().back().Message, "Só é permitido no máximo 5 (cinco) impostos/taxas!!");
    // The slip's own refusals come before the save's question, as information with the focus on the field.
    struct Case {
        // One refused save: the two dates, whether a line is left open in the editor, the message
        // expected and the field that must get the focus.
        QString emissao, vencimento;
        bool editorAberto;
        std::string mensagem;
        QWidget* foco;
    };
    // The first case is the limit itself: 01/01/2008 is refused because the date must be later
    // than it. The second puts the due date one day before the issue date. The third has equal
    // dates, which the rule accepts, so the open line is what remains to be refused.
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("01/01/2008"), QStringLiteral("10/01/2008"), false,
              "A data de emissão tem que ser maior que 01/01/2008!", form.ed_data_emissao},
             {QStringLiteral("10/03/2024"), QStringLiteral("09/03/2024"), false,
              "A data de vencimento deve ser maior ou igual a data de emissão!", form.ed_data_emissao},
             {QStringLiteral("10/03/2024"), QStringLiteral("10/03/2024"), true,
              "Imposto/Taxa ainda não salvo!", form.ed_aliquota}}) {
        SCOPED_TRACE(c.mensagem);
        // Plain setText, without the signal that Digitar sends: the dates are to be judged by the
        // save and not when the field is left.
        form.ed_data_emissao->setText(c.emissao);
        form.ed_data_vencimento->setText(c.vencimento);
        if (c.editorAberto)
            form.EditarImposto();
        // The focus is first moved to a field that no case expects, so finding it on the expected
        // one afterwards proves that the refusal moved it there.
        form.ed_contribuinte->setFocus();
        // Counted before the save, so the check below can ask for exactly one new dialog. A
        // question asked after or before the refusal would make it two.
        const std::size_t caixas = Dialogos->Shown().size();
        // No answer is queued for this click: the refusal has to come before the save asks its
        // question.
        form.btSalvar()->click();
        QApplication::processEvents();
        EXPECT_EQ(Zuv::Migrations::Testing::Count(*Db.Connection(), "TB_DAM"), antes);
        ASSERT_EQ(Dialogos->Shown().size(), caixas + 1);
        const auto caixa = Dialogos->Shown().back();
        EXPECT_EQ(caixa.Message, c.mensagem);
        EXPECT_FALSE(caixa.IsQuestion);
        EXPECT_EQ(caixa.Icon, Vantrel::Core::TDialogIcon::Information);
        // The window's own focus: under an X server without a window manager the window need not be active.
        EXPECT_EQ(form.focusWidget(), c.foco);
    }
}

// A slip of fees (fixed values and fiscal units) is saved without a base of calculation; a slip with a line
// of an index needs it.
TEST_F(CadDamScreen, TheBaseIsRequiredOnlyWhereALineTakesIt) {
    // One revenue serves both cases; the line's type alone decides whether the base is needed.
    auto taxa = NovaReceita("11139900", "TAXA DE EXPEDIENTE", nullptr);
    struct Case {
        const char* tipo;
        bool salva;
    };
    // With "V" the 12.00 is an amount and the slip is saved with an empty base; with "I" it is a
    // percentage of a base that is missing. The refused case comes last, so an answer it leaves in
    // the queue cannot be taken by a save of the other.
    for (const Case& c : {Case{"V", true}, Case{"I", false}}) {
        SCOPED_TRACE(c.tipo);
        TFCadDAM form(nullptr, Provedor());
        form.SetDAO(NovoDao());
        ComecarNovoDam(form);
        form.show();
        QApplication::processEvents();
        Digitar(form.ed_contribuinte, QString::number(Contribuinte->IdContribuinte()));
        // Cleared explicitly, so the result does not hang on what a new slip starts with in this
        // field.
        form.ed_valor_base_calculo->clear();
        form.btAdicionarImposto->click();
        Digitar(form.ed_imposto, QString::number(taxa->IdReceita()));
        form.ed_tipo->setCurrentIndex(form.ed_tipo->findData(QString::fromLatin1(c.tipo)));
        form.ed_aliquota->SetValue(D("12.00"));
        form.btOkImposto->click();
        // The line is accepted in both cases, also the percentage without a base; the refusal is
        // expected at the save and not in the line editor.
        ASSERT_EQ(form.viewImpostos->Linhas(), 1);
        const std::size_t caixas = Dialogos->Shown().size();
        Dialogos->PushAnswer(true);
        form.btSalvar()->click();
        QApplication::processEvents();
        auto dam = form.ObjetoAs<TDam>();
        ASSERT_TRUE(dam);
        // One comparison serves both cases: an id above zero is expected exactly where the case
        // says the slip is saved. The last message is printed if a dialog appeared.
        EXPECT_EQ(dam->IdDam() > 0, c.salva)
            << (Dialogos->Shown().size() > caixas ? Dialogos->Shown().back().Message : std::string());
        if (!c.salva) {
            ASSERT_GT(Dialogos->Shown().size(), caixas);
            // Looked for inside the message and not compared whole, since the text may go on with
            // more, such as the fields concerned.
            EXPECT_NE(Dialogos->Shown().back().Message.find("Preencha todos os campos obrigatórios!"),
                      std::string::npos)
                << Dialogos->Shown().back().Message;
        }
    }
}

// The revenue lines' grid: registered with the grid manager, the sum of the values in its footer in their
// display format, its pop-up menu (editing only on a line); the taxpayer and revenue codes have their search
// buttons, and the taxpayer chosen in the search fills the code and the labels.
TEST_F(CadDamScreen, TheRevenueLineGridHasItsMenuAndTheSumOfItsValuesAndTheCodesTheirSearches) {
    // Made without a Pix agreement; here the revenue only has to give the line its code and its
    // name.
    auto receita = NovaReceita("11130500", "TAXA DE LICENÇA", nullptr);
    // Filled by the popup hook below with the search window that was opened, which the test has no
    // other handle on.
    Zuv::Ui::TFVantrelUIBaseCadastro* aberta = nullptr;
    // The manager is reached through a global function and its hooks outlast this test, so
    // whatever is set on it here must be taken off again at the end.
    auto& buscas = Zuv::Ui::ButtonEditManager();
    const auto novoDaoAnterior = buscas.NovoDAO;
    buscas.NovoDAO = [this] { return NovoDao(); };
    buscas.AoAbrirPopup = [&](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) { aberta = &AForm; };
    // Puts the hooks back when the test ends, also when an ASSERT leaves it early. The hooks
    // capture the fixture and a local variable, and would dangle if they stayed. Being declared
    // before the form, it is destroyed after it, so the form lives its whole life with the hooks
    // in place.
    struct Restaurar {
        std::function<void()> F;
        ~Restaurar() { F(); }
    } restaurar{[&] {
        buscas.NovoDAO = novoDaoAnterior;
        buscas.AoAbrirPopup = nullptr;
    }};
    TFCadDAM form(nullptr, Provedor());
    form.SetDAO(NovoDao());
    ComecarNovoDam(form);
    form.resize(960, 640);
    form.show();
    QApplication::processEvents();
    auto& gerente = Zuv::Ui::cxGridManager();
    // An ASSERT because the summaries and the footer below are asked for through this
    // registration.
    ASSERT_TRUE(gerente.IsRegistered(*form.viewImpostos));
    // The key joins the form's name and the grid's, which is how the manager's settings for this
    // view are told apart from those of other screens.
    EXPECT_EQ(form.viewImpostos->ViewKey(), "FCadDAM.viewImpostos");
    const auto sumarios = gerente.Summaries(*form.viewImpostos);
    ASSERT_EQ(sumarios.size(), 1u);
    EXPECT_EQ(sumarios[0].FieldName, "valor");
    EXPECT_EQ(sumarios[0].Kind, Zuv::Ui::TSummaryKind::skSum);
    EXPECT_TRUE(form.viewImpostos->FooterVisible());
    // Without a line the footer still shows a zero in the money format, not an empty text.
    EXPECT_EQ(form.viewImpostos->FooterText(4).toStdString(), "SOMA = R$ 0,00");

    QStringList itens;
    for (QAction* a : form.pmImpostos->actions())
        itens << a->text();
    EXPECT_EQ(itens,
              (QStringList{"Adicionar Novo Imposto/taxa", "Editar imposto/taxa", "Remover imposto/taxa"}));
    // The menu decides which of its actions are enabled as it is about to open. Sending the signal
    // runs that decision without showing a popup, which would wait for a click.
    emit form.pmImpostos->aboutToShow();
    EXPECT_TRUE(form.acAdicionarImposto->isEnabled());
    // With no line in the grid there is nothing to edit, while adding stays possible.
    EXPECT_FALSE(form.acEditarImposto->isEnabled());

    form.acAdicionarImposto->trigger();
    ASSERT_EQ(form.notebookImpostos->currentIndex(), 1);
    Digitar(form.ed_imposto, QString::number(receita->IdReceita()));
    form.ed_tipo->setCurrentIndex(form.ed_tipo->findData(QStringLiteral("V")));
    // Given with one decimal and expected with two: the value reads back as 1234.50 and its text
    // as "R$ 1.234,50".
    form.ed_aliquota->SetValue(D("1234.5"));
    // The rate or value is shown as its type makes it: money for a value, a percentage for an index.
    EXPECT_EQ(form.ed_aliquota->DisplayFormat(), "R$ ,0.00");
    // The formatted text is checked on an editor out of focus; this makes sure of it first, as an
    // editor being typed in may show its text differently.
    ASSERT_FALSE(form.ed_aliquota->hasFocus());
    EXPECT_EQ(form.ed_aliquota->text().toStdString(), "R$ 1.234,50");
    EXPECT_EQ(form.ed_aliquota->Value(), D("1234.50"));
    // From here on just the type changes. The same number is shown as "1.234,50 %" for an index
    // and as plain "1.234,50" for a fiscal unit.
    form.ed_tipo->setCurrentIndex(form.ed_tipo->findData(QStringLiteral("I")));
    EXPECT_EQ(form.ed_aliquota->text().toStdString(), "1.234,50 %");
    form.ed_tipo->setCurrentIndex(form.ed_tipo->findData(QStringLiteral("U")));
    EXPECT_EQ(form.ed_aliquota->text().toStdString(), "1.234,50");
    form.ed_tipo->setCurrentIndex(form.ed_tipo->findData(QStringLiteral("V")));
    // After V, I, U and V again the number is still the one entered: changing the type reformats
    // it and does not convert it.
    EXPECT_EQ(form.ed_aliquota->Value(), D("1234.50"));
    form.btOkImposto->click();
    ASSERT_EQ(form.viewImpostos->Linhas(), 1);
    EXPECT_EQ(form.viewImpostos->Texto(0, "valor").toStdString(), "R$ 1.234,50");
    EXPECT_EQ(form.viewImpostos->Texto(0, "codigo_receita").toStdString(), "1113.05.00");
    EXPECT_EQ(form.viewImpostos->FooterText(4).toStdString(), "SOMA = R$ 1.234,50");
    // The menu is asked again now that there is a line; the enabling is worked out at each opening
    // and not kept from the last one.
    emit form.pmImpostos->aboutToShow();
    EXPECT_TRUE(form.acEditarImposto->isEnabled());
    form.acEditarImposto->trigger();
    EXPECT_EQ(form.notebookImpostos->currentIndex(), 1);
    // When a line is edited its revenue is fixed: the code field is locked. A line for another
    // revenue is made by removing this one and adding a new one.
    EXPECT_FALSE(form.ed_imposto->isEnabled());
    form.btCancelarImposto->click();
    // Removing asks first, so the yes must be queued before the action is triggered. The question
    // names the revenue by its description.
    Dialogos->PushAnswer(true);
    form.acRemoverImposto->trigger();
    EXPECT_EQ(Dialogos->Shown().back().Message, "Deseja remover o seguinte imposto/taxa: TAXA DE LICENÇA?");
    EXPECT_EQ(form.viewImpostos->Linhas(), 0);
    EXPECT_EQ(form.viewImpostos->FooterText(4).toStdString(), "SOMA = R$ 0,00");

    // The two codes are lookups with their search buttons; the taxpayer chosen in the search fills the
    // screen.
    for (auto* edit : {form.ed_contribuinte, form.ed_imposto}) {
        EXPECT_TRUE(buscas.Registrado(edit));
        EXPECT_FALSE(edit->Button()->isHidden());
    }
    EXPECT_EQ(buscas.Parametros(form.ed_contribuinte).GetTitulo(), "Escolha o Contribuinte");
    EXPECT_EQ(buscas.Parametros(form.ed_imposto).GetTitulo(), "Escolha a Receita");
    // The click opens the search window and comes back while it is still open; the hook has by
    // then stored it in aberta.
    form.ed_contribuinte->ClickButton();
    ASSERT_NE(aberta, nullptr);
    EXPECT_NE(dynamic_cast<Zuv::Ui::Registers::TFCadContribuintes*>(aberta), nullptr);
    EXPECT_EQ(aberta->windowTitle().toStdString(), "Escolha o Contribuinte");
    // Stands in for the clerk's choice: the taxpayer is loaded through the form's own DAO and put
    // into the search window as its current record.
    aberta->SetObjeto(form.Presenter().DAO()->Manager().Find(typeid(TContribuinte),
                                                             TValue(Contribuinte->IdContribuinte())));
    // The flag must be set before FormClose, since closing without it would be leaving the search
    // without a choice. The form then fills its code and its labels from the record.
    aberta->Presenter().Escolheu = true;
    aberta->Presenter().FormClose();
    QApplication::processEvents();
    EXPECT_EQ(form.ed_contribuinte->text(), QString::number(Contribuinte->IdContribuinte()));
    EXPECT_EQ(form.lb_contribuinte->text().toStdString(), Contribuinte->Nome());
}

// Opens the settlement of one slip, checks the charge for lateness and the sum to pay, confirms it
// and reads the slip back. A second slip then shows that a payment date in the future stores
// nothing.
TEST_F(TJanelas, SettlementDialogStoresTheAmountShown) {
    auto dam = NovoDam({.Valor = D("100.00"), .Vencimento = EncodeDate(2024, 3, 10), .Pix = "N"});
    TFBaixarDAM dialogo(dam->IdDam(), Provedor());
    dialogo.show();
    QApplication::processEvents();
    EXPECT_EQ(dialogo.lb_valor_dam->text().toStdString(), "100,00");
    // Ten days after the due date of 10/03/2024, so that a charge is due and its field becomes
    // editable.
    Digitar(dialogo.ed_data_pagamento, QStringLiteral("20/03/2024"));
    EXPECT_TRUE(dialogo.ed_multa->isEnabled());
    // The expected 3,30 on 100,00 for ten days agrees with 0,33% a day: 10 x 0,33% x 100,00.
    EXPECT_EQ(dialogo.ed_multa->Value(), D("3.30"));
    Digitar(dialogo.ed_desconto, QStringLiteral("0,30"));
    // The sum to pay follows from the slip, the charge and the discount: 100,00 + 3,30 - 0,30 =
    // 103,00. This is the amount that must be stored below.
    EXPECT_EQ(dialogo.lb_valor_pagar->text().toStdString(), "103,00");
    Dialogos->PushAnswer(true);
    dialogo.btDarBaixa->click();
    auto pago = Ler(dam->IdDam());
    EXPECT_EQ(pago->Status().Value(), "P");
    // A settlement made by hand in this dialog is marked "M"; one made from a bank's return file
    // is marked "R" in the return window's test.
    EXPECT_EQ(pago->TipoBaixa().Value(), "M");
    EXPECT_EQ(pago->ValorPago().Value(), D("103.00"));
    EXPECT_EQ(Dialogos->Shown().back().Message, "Baixa realizada!");

    // A payment date after today is refused and nothing is stored.
    auto outro = NovoDam({.Pix = "N"});
    TFBaixarDAM futuro(outro->IdDam(), Provedor());
    futuro.show();
    // A date far ahead, so the test does not start failing as time passes.
    Digitar(futuro.ed_data_pagamento, QStringLiteral("01/01/2099"));
    // No answer is queued, since the refusal must come in place of the question. The slip is then
    // read again and still has the status "L" it was made with.
    futuro.btDarBaixa->click();
    EXPECT_EQ(Dialogos->Shown().back().Message,
              "A data de pagamento deve ser igual ou anterior a data atual!");
    EXPECT_EQ(Ler(outro->IdDam())->Status().Value(), "L");
}

TEST_F(TJanelas, DueDateDialogGivesItsOutputsOnConfirmation) {
    // The dialog gets a due date and an amount, not a slip: it changes nothing by itself and
    // leaves its answer in the presenter for the caller.
    TFAlterarVencimentoDAM dialogo(EncodeDate(2024, 1, 15), D("200.00"), Provedor());
    dialogo.show();
    QApplication::processEvents();
    EXPECT_EQ(dialogo.lb_vencimento_original->text().toStdString(), "15/01/2024");
    Digitar(dialogo.ed_novo_vencimento, QStringLiteral("25/01/2024"));
    // Ten days on 200,00: 10 x 0,33% x 200,00 = 6,60, the same rate as in the settlement dialog.
    EXPECT_EQ(dialogo.ed_multa->Value(), D("6.60"));
    // Another charge is typed in place of the calculated one. The presenter must come back with
    // multaPorcentagem set, so this value counts as a percentage.
    Digitar(dialogo.ed_multa_aplicada, QStringLiteral("10,00"));
    Dialogos->PushAnswer(true);
    dialogo.btAlterar->click();
    // The caller may use the outputs after both signs of confirmation: the dialog's Accepted
    // result and the presenter's Confirmado.
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogo.Presenter().Confirmado);
    EXPECT_TRUE(dialogo.Presenter().multaPorcentagem);
    EXPECT_EQ(dialogo.Presenter().NovoVencimento, EncodeDate(2024, 1, 25));

    TFAlterarVencimentoDAM recusado(EncodeDate(2024, 1, 15), D("200.00"), Provedor());
    recusado.show();
    // Five days before the current due date of 15/01/2024. The dialog must stay without an
    // Accepted result, so a caller does not take its outputs.
    Digitar(recusado.ed_novo_vencimento, QStringLiteral("10/01/2024"));
    recusado.btAlterar->click();
    EXPECT_NE(recusado.result(), QDialog::Accepted);
    EXPECT_EQ(Dialogos->Shown().back().Message,
              "A nova data de vencimento deve ser maior que o vencimento atual!");

    // A slip not yet due: the dialog opens without a date and shows no charge, nor for a date before the due
    // date.
    const TDateTime hoje = Scalar(*Db.Connection(), "SELECT CURRENT_DATE FROM RDB$DATABASE").AsDateTime();
    // The due date is counted from the database's today, so the slip is not yet due on whatever
    // day the test runs.
    TFAlterarVencimentoDAM adiantado(Platform::Rtl::IncDay(hoje, 27), D("165.00"), Provedor());
    adiantado.show();
    QApplication::processEvents();
    // Data gives nothing for an empty editor: the dialog does not suggest a date of its own here.
    EXPECT_FALSE(Data(*adiantado.ed_novo_vencimento));
    EXPECT_EQ(adiantado.ed_multa->Value(), D("0"));
    EXPECT_EQ(adiantado.lb_valor_pagar->text().toStdString(), "165,00");
    // Tomorrow is 26 days before this due date. The text is formatted as the field expects it, and
    // the charge must stay at zero with the amount unchanged.
    Digitar(adiantado.ed_novo_vencimento, QString::fromStdString(Platform::Rtl::FormatDateTime(
                                              "dd/mm/yyyy", Platform::Rtl::IncDay(hoje, 1))));
    EXPECT_EQ(adiantado.ed_multa->Value(), D("0"));
    EXPECT_EQ(adiantado.lb_valor_pagar->text().toStdString(), "165,00");
}

TEST_F(TJanelas, IptuSlipsListOpensOnItsBatch) {
    TFDAMsIPTU lista(nullptr, Provedor(), &Gerente);
    // The batch is set before show, because the list reads its rows when it opens.
    lista.id_lote = 12;
    lista.resize(900, 500);
    lista.show();
    QApplication::processEvents();
    // No slip belongs to this batch, so the list is empty: the buttons that act on a slip must be
    // off and the count must read zero.
    EXPECT_EQ(lista.Grid()->RecordCount(), 0);
    EXPECT_FALSE(lista.btVisualizar->isEnabled());
    EXPECT_FALSE(lista.btBaixar->isEnabled());
    EXPECT_EQ(lista.lb_pagos->text().toStdString(), "DAMs Pagos = 0");
    // The batch is a condition of the list's statement, under whatever filter the clerk sets.
    EXPECT_NE(Gerente.getSQLText(*lista.Grid()).find("and l.ID_LOTE = 12"), std::string::npos);
    // The batch does not appear among the conditions of the clerk's filter. Kept apart, it remains
    // when that filter is changed or cleared.
    EXPECT_EQ(Gerente.getSQL_Where(*lista.Grid()), "");
}

// The rows the IPTU slips list joins (its property on the fixture's street, a batch and an assessment), with
// a slip of type 3 of each status given; the assessment's id.
class TIptuDaLista {
public:
    // Prepares the schema for rows that are filled in just as far as the list needs. Create one
    // object for a test: dropping the same constraints a second time would be an error.
    explicit TIptuDaLista(TJanelas& AFixture, Platform::Db::IDBConnection& AConexao)
        : FFixture(AFixture), FConexao(AConexao) {
        // Rows of their own: the batch's exercise parameters and the assessment's other rows are not needed.
        Exec(FConexao, "ALTER TABLE TB_IPTU_LOTES DROP CONSTRAINT TB_IPTU_LOT_FK1");
        // These foreign keys lead to rows the tests do not create. The loop passes over
        // TB_IPTU_LAN_FK2, which stays in force.
        for (const char* fk : {"TB_IPTU_LAN_FK0", "TB_IPTU_LAN_FK1", "TB_IPTU_LAN_FK3", "TB_IPTU_LAN_FK4",
                               "TB_IPTU_LAN_FK5", "TB_IPTU_LAN_FK6", "TB_IPTU_LAN_FK7", "TB_IPTU_LAN_FK8"})
            Exec(FConexao, std::string("ALTER TABLE TB_IPTU_LANCAMENTOS DROP CONSTRAINT ") + fk);
        // Imovel needs a location factor to refer to and takes the lowest id in this table, so the
        // row must exist before the first property is made.
        Exec(FConexao, "INSERT INTO TB_FATOR_LOCALIZACAO (ID_FATOR_LOCALIZACAO, DESCRICAO) "
                       "VALUES (GEN_ID(TB_FATOR_LOCALIZACAO_PK, 1), 'CENTRO')");
    }
    // Inserts a batch under the id given and returns that id, so the call can be used directly
    // where the batch is needed.
    int Lote(int AId) {
        Exec(FConexao,
             "INSERT INTO TB_IPTU_LOTES (ID_LOTE, DATA_EXERCICIO, DATA_LANCAMENTO, "
             "DATA_VENCIMENTO_COTA_UNICA, "
             "FAIXA_INICIAL_DISTRITO, FAIXA_FINAL_DISTRITO, STATUS, STATUS_DATAHORA, STATUS_USUARIO) VALUES "
             "(:ID, '2024-01-01', '2024-02-01', '2024-03-10', 1, 9, 'E', CURRENT_TIMESTAMP, 'TESTE')",
             {TValue(AId)});
        return AId;
    }
    // Builds a property with the fields its record needs, saves it through the fixture and returns
    // its id. The owner's name is what tells one from the other for a reader; the code is what
    // does so for the database.
    int Imovel(const std::string& AProprietario) {
        // Finds an item's id by its factor and its code, since the ids are given by the database
        // and are not known to the test.
        auto item = [this](const char* AFator, int ACodigo) {
            return Scalar(FConexao, "SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = :F AND COD_ITEM = :C",
                          {TValue(AFator), TValue(ACodigo)})
                .AsInteger();
        };
        auto i = std::make_shared<TImovel>();
        // A new code for each property, 901 for the first. The same number is used as its lot in
        // the inscription, so two properties that share district, sector, block and unit still
        // differ.
        i->SetCodigo(++FCodigo);
        i->SetSequencial(1);
        i->SetComando("I");
        i->SetInscricaoDistrito(1);
        i->SetInscricaoSetor(1);
        i->SetInscricaoQuadra(1);
        i->SetInscricaoLote(FCodigo);
        i->SetInscricaoUnidade(1);
        i->SetProprietarioTipo("F");
        i->SetProprietarioNome(AProprietario);
        // Calls the eleven setters of the street's services through member pointers, each with
        // "S", in place of eleven lines that differ in one name.
        for (auto set : {&TImovel::SetSuCalcamento, &TImovel::SetSuIluminacao, &TImovel::SetSuLimpeza,
                         &TImovel::SetSuAgua, &TImovel::SetSuColetaLixo, &TImovel::SetSuEsgoto,
                         &TImovel::SetSuSarjeta, &TImovel::SetSuGaleriaPluvial, &TImovel::SetSuTelefone,
                         &TImovel::SetSuFossa, &TImovel::SetSuPoco})
            (i.get()->*set)("S");
        i->SetData(EncodeDate(2023, 6, 1));
        i->SetUsuario("teste");
        i->SetGleba("N");
        // The street and the neighbourhood are those of the fixture's taxpayer, which are already
        // stored. They serve both as the property's place and as its postal address.
        const int rua = FFixture.Contribuinte->Logradouro()->IdLogradouro();
        const int bairro = FFixture.Contribuinte->Bairro()->IdBairro();
        i->SetLogradouroId(rua);
        i->SetLogradouroIdBairro(bairro);
        i->SetCorrespondenciaId(rua);
        i->SetCorrespondenciaIdBairro(bairro);
        // The lowest id is that of a row that surely exists, as the constructor has inserted one.
        i->SetIdFatorLocalizacao(
            Scalar(FConexao, "SELECT MIN(ID_FATOR_LOCALIZACAO) FROM TB_FATOR_LOCALIZACAO").AsInteger());
        i->SetAreaTerreno(TDecimal(300));
        i->SetAreaUnidade(TDecimal(80));
        i->SetTestadaImovel(TDecimal(12));
        i->SetFatorOcupacao(item("FT_OCU", 2));
        FFixture.SalvarEntidade(i);
        // The id is read after the saving and not before, since it is given to the object when it
        // is stored.
        return i->Id();
    }
    // Ties a property to a batch and returns the assessment's id. A slip of type 3 carries this id
    // as its document, which is how the list gets from a slip to its property.
    int Lancamento(int ALote, int AImovel) {
        const int id = ++FLancamento;
        Exec(FConexao,
             "INSERT INTO TB_IPTU_LANCAMENTOS (ID_LANCAMENTO, STATUS, STATUS_DATAHORA, STATUS_USUARIO, "
             "ID_LOTE, ID_IMOVEL) VALUES (:ID, 'E', CURRENT_TIMESTAMP, 'TESTE', :LOTE, :IMOVEL)",
             {TValue(id), TValue(ALote), TValue(AImovel)});
        return id;
    }

private:
    // Both members are references: the object must not outlive the fixture or the connection it
    // was made with.
    TJanelas& FFixture;
    Platform::Db::IDBConnection& FConexao;
    // Increased before it is used, so the first property gets 901 and the second 902.
    int FCodigo = 900;
    // Increased before it is used as well: the assessments are numbered from 701.
    int FLancamento = 700;
};

// The list of a property holds that property's slips only, the situation in the slip's colour; the quick
// search lists its seven items and searches within the property; "Filtrar DAMs" and Ctrl+F open the filter
// builder.
TEST_F(TJanelas, TheIptuSlipsListKeepsToItsPropertyColoursItsSituationsAndSearchesWithinIt) {
    TIptuDaLista iptu(*this, *Db.Connection());
    const int lote = iptu.Lote(31);
    // Two properties in the same batch, so a list that kept to the batch alone would show the
    // neighbour's slip too.
    const int casa = iptu.Imovel("MARIA DA CASA"), vizinho = iptu.Imovel("JOÃO VIZINHO");
    const int lancamento = iptu.Lancamento(lote, casa), doVizinho = iptu.Lancamento(lote, vizinho);
    // The three slips of the house differ in their status alone: paid, as made by default, and
    // cancelled. The fourth slip belongs to the neighbour.
    auto pago = NovoDam({.Tipo = 3, .Documento = lancamento, .Status = "P", .Pix = "N"});
    auto lancado = NovoDam({.Tipo = 3, .Documento = lancamento, .Pix = "N"});
    auto cancelado = NovoDam({.Tipo = 3, .Documento = lancamento, .Status = "C", .Pix = "N"});
    auto outro = NovoDam({.Tipo = 3, .Documento = doVizinho, .Pix = "N"});

    TFDAMsIPTU lista(nullptr, Provedor(), &Gerente);
    // Set before show, like the batch in the test above; with it the list keeps to one property.
    lista.id_imovel = casa;
    lista.resize(1100, 500);
    lista.show();
    QApplication::processEvents();
    auto& grade = *lista.Grid();
    // Three of the four slips. The next line makes sure that the one left out is the neighbour's.
    ASSERT_EQ(grade.RecordCount(), 3);
    EXPECT_FALSE(grade.Locate("ID_DAM", TValue(outro->IdDam())));
    // Pairs each slip with the name of the style its situation must have, so the test compares
    // with the program's own style and not with a colour written here.
    for (const auto& [dam, estilo] :
         std::vector<std::pair<std::shared_ptr<TDam>, const char*>>{{pago, "stDocumentoEmitido"},
                                                                    {lancado, "stDocumentoLancado"},
                                                                    {cancelado, "stDocumentoCancelado"}}) {
        ASSERT_TRUE(grade.Locate("ID_DAM", TValue(dam->IdDam())));
        // No row is given: Locate has just made the slip's row the current one, and that is the
        // row Preenchimento reads.
        EXPECT_EQ(Preenchimento(grade, "STATUS_DESCRICAO"), Cor(estilo)) << estilo;
    }
    EXPECT_EQ(lista.lb_pagos->text().toStdString(), "DAMs Pagos = 1");
    EXPECT_EQ(lista.lb_lancados->text().toStdString(), "DAMs Lançados = 1");
    Screenshot(lista, "dam-dams-iptu");

    QStringList itens;
    // Counts the searches that ended as accepted. A failed ASSERT inside the hook leaves the hook
    // alone, and the count checked after it would then stay at 0.
    int aceitas = 0;
    // The hook runs in place of showing the search dialog, which would otherwise wait for a clerk.
    // It walks through the dialog's own steps: fill the list of fields, choose one, give its
    // editor a value and apply it.
    lista.MostrarLocalizar = [&](Zuv::Ui::TFFiltroSimples& AFiltro) {
        AFiltro.PrepararLista();
        itens.clear();
        for (int i = 0; i < AFiltro.ListaCampos()->count(); ++i)
            itens << AFiltro.ListaCampos()->item(i)->text();
        // "Código do DAM": the neighbour's slip is not one of this property's.
        AFiltro.ListaCampos()->setCurrentRow(1);
        // The editor is created for the field chosen, so it can be asked for only after this call.
        AFiltro.EscolherCampo();
        auto* editor = qobject_cast<QLineEdit*>(AFiltro.Editor());
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::number(outro->IdDam()));
        AFiltro.Aplicar();
        // A bool added to an int: 1 if the dialog accepted the value, 0 if not.
        aceitas += AFiltro.result() == QDialog::Accepted;
    };
    // The key goes straight to the window, so the shortcut is tested without the window having to
    // be active on the screen.
    QKeyEvent ctrlL(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
    QApplication::sendEvent(&lista, &ctrlL);
    EXPECT_EQ(itens, (QStringList{QStringLiteral("Situação"), QStringLiteral("Código do DAM"),
                                  QStringLiteral("Lote"), QStringLiteral("Lançamento"),
                                  QStringLiteral("Data de Emissão"), QStringLiteral("Data de Vencimento"),
                                  QStringLiteral("Nome do Proprietário")}));
    EXPECT_EQ(aceitas, 1);
    // The slip searched for exists, but on the other property. No row means that the search was
    // added to the property's condition and did not replace it.
    EXPECT_EQ(grade.RecordCount(), 0);
    // The counts under the list follow the rows found: the 1 seen before the search is now 0.
    EXPECT_EQ(lista.lb_lancados->text().toStdString(), "DAMs Lançados = 0");

    int construtores = 0;
    // The filter builder is closed as soon as it opens, and the hook just counts the openings.
    grade.MostrarConstrutor = [&construtores](QDialog& ADialogo) {
        ++construtores;
        ADialogo.reject();
    };
    lista.btFiltrar->click();
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QApplication::sendEvent(&lista, &ctrlF);
    // One opening from the button and one from Ctrl+F; both must lead to the builder and not to
    // the grid's filter row.
    EXPECT_EQ(construtores, 2);
    EXPECT_FALSE(grade.FilterRowVisible());
}

// The returns list: its situation in colour, the quick search of its four items, the builder on "Filtrar
// Retorno" and Ctrl+F, and the shortcuts panel.
TEST_F(TJanelas, TheReturnsListSearchesFiltersAndShowsItsShortcuts) {
    // One return as it stands after an import, with status "I" and no records. It is written
    // straight to the table, as this test is about the list and not about importing.
    Exec(*Db.Connection(),
         "INSERT INTO TB_RETORNO_BANCARIO (ID, BANCO, NUMERO_CONVENIO, SEQUENCIAL_ARQUIVO, NOME_ARQUIVO, "
         "LEIAUTE_ARQUIVO, QTD_REGISTROS, STATUS, DATA_HORA, USUARIO) VALUES (GEN_ID(TB_RETORNO_BANCARIO_PK, "
         "1), "
         "'001', '123456', '000001', 'RET1.ret', 'RCB001 (150)', 0, 'I', CURRENT_TIMESTAMP, 'TESTE')");
    TFRetornosBancario lista(nullptr, Provedor(), &Gerente);
    lista.show();
    QApplication::processEvents();
    auto& grade = *lista.Grid();
    ASSERT_EQ(grade.RecordCount(), 1);
    EXPECT_EQ(Preenchimento(grade, "STATUS_DESCRICAO"), Cor("stRetornoBancarioImportado"));
    // The panel is found by its object name, since it is not a member the test can reach directly.
    auto* atalhos = lista.findChild<QLabel*>(QStringLiteral("pnlAtalhos"));
    ASSERT_NE(atalhos, nullptr);
    // Pieces of the text and not the whole of it, so the test does not depend on the label's
    // markup or spacing.
    for (const char* texto : {"Atalhos", "[Ctrl + L]", "Localizar", "[Ctrl + F]", "Filtro"})
        EXPECT_TRUE(atalhos->text().contains(QString::fromUtf8(texto))) << texto;
    EXPECT_TRUE(atalhos->isVisible());

    QStringList itens;
    // The hook does not clear the items first, so a dialog opened twice for one key would list
    // them twice and fail the comparison below.
    lista.MostrarLocalizar = [&](Zuv::Ui::TFFiltroSimples& AFiltro) {
        AFiltro.PrepararLista();
        for (int i = 0; i < AFiltro.ListaCampos()->count(); ++i)
            itens << AFiltro.ListaCampos()->item(i)->text();
        AFiltro.ListaCampos()->setCurrentRow(0);
        AFiltro.EscolherCampo();
        // The situation is chosen from a list of values, so its editor must be a combo box; the
        // code field of the slips list has a line edit.
        auto* combo = qobject_cast<QComboBox*>(AFiltro.Editor());
        ASSERT_NE(combo, nullptr);
        // The one return in the table is imported and not processed, so this search must leave the
        // list empty.
        combo->setCurrentIndex(combo->findText(QStringLiteral("PROCESSADO")));
        AFiltro.Aplicar();
    };
    QKeyEvent ctrlL(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
    QApplication::sendEvent(&lista, &ctrlL);
    EXPECT_EQ(itens, (QStringList{QStringLiteral("Situação"), QStringLiteral("Código"),
                                  QStringLiteral("Convênio"), QStringLiteral("Data")}));
    EXPECT_EQ(grade.RecordCount(), 0);
    // With no row left there is nothing to open, and the button has to follow the search.
    EXPECT_FALSE(lista.btEditar->isEnabled());

    int construtores = 0;
    grade.MostrarConstrutor = [&construtores](QDialog& ADialogo) {
        ++construtores;
        ADialogo.reject();
    };
    lista.btFiltrar->click();
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QApplication::sendEvent(&lista, &ctrlF);
    EXPECT_EQ(construtores, 2);
    EXPECT_FALSE(grade.FilterRowVisible());
}

// The date routines over the platform's date editor: a whole date of the process's format, and nothing else.
TEST_F(TJanelas, TheMaskEditorsDateAndItsCheck) {
    // The editor is used without a window: the routines need its text and mask alone.
    Platform::Widgets::TMaskEdit editor(Platform::Widgets::TMaskKind::mkData);
    // One text typed into the mask. Day, month and year matter only where the case is valid and
    // are zeros in the others.
    struct Case {
        QString digitos;
        bool valida;
        int dia, mes, ano;
    };
    // 29 February exists in 2024, a leap year, and not in 2023. "150127" has six digits and leaves
    // the mask half filled: a year of two digits must not be completed to four. The empty text is
    // no date either.
    for (const Case& c : std::vector<Case>{{QStringLiteral("15012027"), true, 15, 1, 2027},
                                           {QStringLiteral("29022024"), true, 29, 2, 2024},
                                           {QStringLiteral("29022023"), false, 0, 0, 0},
                                           {QStringLiteral("150127"), false, 0, 0, 0},
                                           {QString(), false, 0, 0, 0}}) {
        // The digits come without separators and the mask puts those in; the trace below shows the
        // text as the editor displays it.
        editor.setText(c.digitos);
        SCOPED_TRACE(editor.displayText().toStdString());
        EXPECT_EQ(Zuv::Ui::Dam::TFuncoes::dataValidaMaskEdit(editor), c.valida);
        if (c.valida) {
            EXPECT_EQ(Zuv::Ui::Dam::TFuncoes::dataMaskEdit(editor), EncodeDate(c.ano, c.mes, c.dia));
        } else {
            // The conversion must raise an error for what the check refuses. Reaching the line
            // after the call means that it gave a date back, which is a failure.
            try {
                Zuv::Ui::Dam::TFuncoes::dataMaskEdit(editor);
                ADD_FAILURE() << "no error";
            } catch (const Platform::Rtl::EConvertError& e) {
                EXPECT_NE(std::string(e.what()).find("não é uma data válida (dd/mm/aaaa)."),
                          std::string::npos)
                    << e.what();
            }
        }
    }
}

// A return file of the 150-column layout: header, one payment of the slip's bar code, trailer.
struct RArquivoRetornoTeste {
    // The three lines are kept apart so that a test can change, cut or leave out one of them
    // before it writes the file.
    std::string Header, Detalhe, Trailer;
};

// Starts from lines of 150 blanks and writes the fields over them. Offsets here count from 0 and
// the layout's positions from 1, so offset 100 is position 101. Each replacement puts in as many
// characters as it takes out; the bar code must therefore have 44, or the fields after it would
// move.
RArquivoRetornoTeste ArquivoRetornoTeste(const std::string& ACodigoBarras) {
    RArquivoRetornoTeste a{std::string(150, ' '), std::string(150, ' '), "Z000003" + std::string(143, ' ')};
    a.Detalhe[0] = 'G';
    a.Detalhe.replace(21, 8, "20240311");
    a.Detalhe.replace(37, 44, ACodigoBarras);
    // The amount is in cents over twelve digits: 000000010000 is 100,00.
    a.Detalhe.replace(81, 12, "000000010000");
    // The record's sequential number, positions 101 to 108, the field that the error message of a
    // cut line names in a later test.
    a.Detalhe.replace(100, 8, "00000001");
    a.Header.replace(0, 8, "A2123456");
    a.Header.replace(42, 23, "001BANCO DO BRASIL S.A.");
    // Three fields in a row: the generation date 20240301, the file's sequence 000041 at offset
    // 73, and 03. Tests that need another file change the sequence alone.
    a.Header.replace(65, 16, "2024030100004103");
    return a;
}

// Takes one file through its whole life in the window: imported, its slip located, the slip
// settled, the same file refused the second time. Then comes a malformed file, and last the list
// of returns, where a processed return cannot be deleted.
TEST_F(TJanelas, ReturnWindowsImportLocateSettleAndDelete) {
    auto dam = NovoDam({.Pix = "N"});
    // The record carries the bar code of a slip that exists, which is what lets the second step
    // find it.
    const auto [header, detalhe, trailer] = ArquivoRetornoTeste(dam->CodigoBarras().Value());
    const std::string arquivo = ::testing::TempDir() + "/ui_dam_retorno.ret";
    // Lines end in CR and LF. The file is written as bytes, so the line ends reach the import
    // exactly as given here.
    Platform::Rtl::WriteFileBytes(arquivo, header + "\r\n" + detalhe + "\r\n" + trailer + "\r\n");

    {
        TFArquivoRetorno janela(nullptr, Provedor(), &Gerente);
        janela.resize(900, 600);
        janela.show();
        QApplication::processEvents();
        EXPECT_EQ(janela.cbLayouts->currentText().toStdString(), "RCB001 (150)");
        janela.EscolherArquivo(arquivo);
        // The import goes on after EscolherArquivo returns; this waits for the step to finish. The
        // id, the labels and the grid are to be read after it.
        janela.AguardarPasso();
        // An id above zero says that the return was stored; otherwise the window's error label
        // explains the failure.
        ASSERT_GT(janela.id_retorno, 0) << janela.lb_erro->text().toStdString();
        // The file's generation date as the clerk writes dates.
        EXPECT_EQ(janela.lb_data_geracao->text().toStdString(), "01/03/2024");
        EXPECT_EQ(janela.Grid()->RecordCount(), 1);
        // The record's status goes from "I" (imported) to "L" (located) to "B" (settled), one step
        // for each action of this test, and its colour changes with it.
        EXPECT_EQ(janela.Grid()->FieldValue("STATUS").AsString(), "I");
        EXPECT_EQ(Preenchimento(*janela.Grid(), "STATUS"), Cor("stRetornoBancarioImportado"));
        EXPECT_TRUE(janela.btLocalizarRegistros->isEnabled());
        // Nothing located yet: nothing to settle.
        EXPECT_FALSE(janela.btBaixaAutomatica->isEnabled());
        // Called as a method in place of a click on the button, whose enabled state was checked
        // just above.
        janela.LocalizarDAMs();
        janela.AguardarPasso();
        EXPECT_EQ(janela.Grid()->FieldValue("STATUS").AsString(), "L");
        EXPECT_EQ(Preenchimento(*janela.Grid(), "STATUS"), Cor("stRetornoBancarioLocalizado"));
        EXPECT_TRUE(janela.btBaixaAutomatica->isEnabled());
        // Taken before the settlement, so that exactly one message can be expected from it: the
        // closing one.
        const std::size_t avisos = Dialogos->Shown().size();
        janela.BaixarDAMs();
        janela.AguardarPasso();
        EXPECT_EQ(janela.Grid()->FieldValue("STATUS").AsString(), "B");
        EXPECT_EQ(Preenchimento(*janela.Grid(), "STATUS"), Cor("stRetornoBancarioBaixado"));
        // The mark that a return step is running must be gone once the step has ended, or a next
        // one would find it still set.
        EXPECT_FALSE(RetornoOcupado());
        // The slip itself is settled, not just the record of the file, and "R" says that it was
        // done through a return.
        EXPECT_EQ(Ler(dam->IdDam())->TipoBaixa().Value(), "R");
        // The settlement says how it ended; nothing is left to locate or settle.
        ASSERT_EQ(Dialogos->Shown().size(), avisos + 1);
        EXPECT_EQ(Dialogos->Shown().back().Message, "Baixa automática concluída: 1 DAM baixado.");
        // Both step buttons go off because the single record is already settled; looking at its
        // slip is still possible.
        EXPECT_FALSE(janela.btLocalizarRegistros->isEnabled());
        EXPECT_FALSE(janela.btBaixaAutomatica->isEnabled());
        EXPECT_TRUE(janela.btVisualizarDAM->isEnabled());

        // The same file again is refused and the window cleared.
        janela.EscolherArquivo(arquivo);
        janela.AguardarPasso();
        EXPECT_EQ(Dialogos->Shown().back().Message, "Esse arquivo já foi importado.");
    }
    {
        // A file whose frame is wrong shows the layout's message.
        Platform::Rtl::WriteFileBytes(arquivo, header + "\r\n" + trailer + "\r\n");
        TFArquivoRetorno janela(nullptr, Provedor(), &Gerente);
        janela.show();
        // There is no waiting after this call: the check of the file's frame is expected to be
        // finished when it returns.
        janela.EscolherArquivo(arquivo);
        EXPECT_EQ(janela.lb_erro_titulo->text().toStdString(), "Arquivo Inválido:");
        EXPECT_EQ(
            janela.lb_erro->text().toStdString(),
            "O arquivo tem 2 linhas: um arquivo retorno tem o cabeçalho, ao menos um registro e o rodapé "
            "(3 linhas ou mais).");
    }
    // The list below reads the database and not the file, so the file can go before the test ends.
    std::remove(arquivo.c_str());

    // Opened after the return window is gone, on the same database: it must show the one return
    // that was stored. Neither the repeated file nor the malformed one left a return of its own.
    TFRetornosBancario lista(nullptr, Provedor(), &Gerente);
    lista.show();
    QApplication::processEvents();
    ASSERT_EQ(lista.Grid()->RecordCount(), 1);
    EXPECT_EQ(lista.Grid()->FieldValue("STATUS_DESCRICAO").AsString(), "PROCESSADO");
    EXPECT_EQ(Preenchimento(*lista.Grid(), "STATUS_DESCRICAO"), Cor("stRetornoBancarioProcessado"));
    EXPECT_EQ(lista.Grid()->FieldValue("QTD_BAIXADOS").AsInteger(), 1);
    EXPECT_TRUE(lista.btExcluir->isEnabled());
    // The button is enabled for a processed return too; the refusal comes from the action itself,
    // and the row must still be there afterwards.
    lista.ExcluirRetorno();
    EXPECT_EQ(Dialogos->Shown().back().Message,
              "Não é possível excluir Arquivo Retorno que já foi PROCESSADO.");
    EXPECT_EQ(lista.Grid()->RecordCount(), 1);
}

// Two returns imported one after the other: the window lists and sums the rows of the open one only; a detail
// line cut short is stored with its error and shows empty the fields it does not hold (not 30/12/1899 or
// 0,00); a file the window refuses leaves no rows, and nothing to locate or settle.
TEST_F(TJanelas, TheReturnWindowShowsTheOpenReturnOnlyAndRefusedFilesLeaveNothingToDo) {
    // Two slips with different amounts, so that a sum tells which returns it covers: 250 for the
    // second alone, 350 for both.
    auto primeiro = NovoDam({.Valor = D("100.00"), .Pix = "N"});
    auto segundo = NovoDam({.Valor = D("250.00"), .Pix = "N"});
    const std::string arquivo = ::testing::TempDir() + "/ui_dam_retorno_aberto.ret";
    auto a = ArquivoRetornoTeste(primeiro->CodigoBarras().Value());
    Platform::Rtl::WriteFileBytes(arquivo, a.Header + "\r\n" + a.Detalhe + "\r\n" + a.Trailer + "\r\n");

    TFArquivoRetorno janela(nullptr, Provedor(), &Gerente);
    janela.resize(900, 600);
    janela.show();
    QApplication::processEvents();
    janela.EscolherArquivo(arquivo);
    janela.AguardarPasso();
    ASSERT_GT(janela.id_retorno, 0) << janela.lb_erro->text().toStdString();
    // Kept to make sure that the second import opens a return of its own and does not go on
    // showing this one.
    const int idPrimeiro = janela.id_retorno;

    // The second file: its own sequence, one whole payment and a line cut inside the barcode.
    auto b = ArquivoRetornoTeste(segundo->CodigoBarras().Value());
    // Puts 000042 where the first file has 000041, with the rest of the header unchanged.
    b.Header.replace(73, 6, "000042");
    // 25000 cents, the 250,00 of the second slip, so the amount received and the slip's own amount
    // have the same sum.
    b.Detalhe.replace(81, 12, "000000025000");
    // The bar code begins at position 38, so a line of 40 characters holds three of its 44 digits.
    const std::string cortada = b.Detalhe.substr(0, 40);
    // The trailer counts the lines of the file with itself and the header: four here, as there are
    // two records between them.
    b.Trailer.replace(1, 6, "000004");
    Platform::Rtl::WriteFileBytes(arquivo, b.Header + "\r\n" + b.Detalhe + "\r\n" + cortada + "\r\n" +
                                               b.Trailer + "\r\n");
    janela.EscolherArquivo(arquivo);
    janela.AguardarPasso();
    ASSERT_GT(janela.id_retorno, idPrimeiro) << janela.lb_erro->text().toStdString();
    auto& grade = *janela.Grid();
    // The cut line has a row too: it is stored with its error and not dropped.
    ASSERT_EQ(grade.RecordCount(), 2);
    // The sums of this return's rows (250,00 each), not of both returns' (350,00).
    for (const char* coluna : {"VALOR_RECEBIDO", "VALOR_DAM"}) {
        // The footer is asked for by the column's position, which is looked up by name, so the
        // test does not depend on the order of the columns.
        const QString soma = grade.FooterText(grade.ColumnIndex(coluna));
        EXPECT_TRUE(soma == QStringLiteral("SOMA = 250") || soma == QStringLiteral("SOMA = 250,00"))
            << coluna << ": " << soma.toStdString();
    }
    // The cut line ends before its sequential number and so is stored with 0 there, which makes it
    // possible to find.
    ASSERT_TRUE(grade.Locate("SEQUENCIAL_REGISTRO", TValue(0)));
    EXPECT_EQ(grade.FieldValue("STATUS").AsString(), "E");
    EXPECT_EQ(Preenchimento(grade, "STATUS"), Cor("stRetornoBancarioErro"));
    EXPECT_EQ(
        grade.FieldValue("ERRO").AsString(),
        "Linha 3, número sequencial do registro (posições 101 a 108, campo G8): a linha tem só 40 "
        "caracteres e termina antes do campo; o registro está incompleto (o leiaute tem 150 posições por "
        "linha).");
    // Nothing of the cut line is read after its first field that fails: no date, no value of its own.
    for (const char* vazio : {"DATA_VENCIMENTO", "DATA_PAGAMENTO", "VALOR_DAM", "VALOR_RECEBIDO"})
        EXPECT_TRUE(grade.FieldValue(vazio).IsNull()) << vazio;
    // The whole payment can be located; nothing is located yet to settle.
    EXPECT_TRUE(janela.btLocalizarRegistros->isEnabled());
    // Locating has not been run for this return. The first one was not settled either, but it is
    // no longer the open one.
    EXPECT_FALSE(janela.btBaixaAutomatica->isEnabled());

    // A file whose every record is in error (cut, and of a barcode made elsewhere) leaves nothing to do, and
    // its line of another record code is named.
    auto c = ArquivoRetornoTeste(segundo->CodigoBarras().Value());
    // Again a sequence of its own, as for the second file.
    c.Header.replace(73, 6, "000043");
    std::string alheio = c.Detalhe;
    // Overwrites the last 11 digits of the bar code, offsets 70 to 80. The length stays 44, so the
    // line is whole and fails for what its code says.
    alheio.replace(70, 11, "99999999999");
    std::string outroCodigo(150, ' ');
    outroCodigo[0] = 'H';
    // Five lines: the header, the cut record, the one with code "H", the one with the foreign
    // code, and the trailer.
    c.Trailer.replace(1, 6, "000005");
    Platform::Rtl::WriteFileBytes(arquivo, c.Header + "\r\n" + c.Detalhe.substr(0, 90) + "\r\n" +
                                               outroCodigo + "\r\n" + alheio + "\r\n" + c.Trailer + "\r\n");
    janela.EscolherArquivo(arquivo);
    janela.AguardarPasso();
    ASSERT_GT(janela.id_retorno, 0) << janela.lb_erro->text().toStdString();
    // Three lines lie between header and trailer but two rows are stored: the one with code "H" is
    // left out and named in the message, while the two in error are kept.
    ASSERT_EQ(grade.RecordCount(), 2);
    EXPECT_EQ(
        Dialogos->Shown().back().Message,
        "O arquivo foi importado, mas 1 linha não é registro de pagamento (código \"G\") e foi ignorada: "
        "linha 3 (código \"H\").");
    // Neither record can be located, so both steps stay off, and so does the button that shows a
    // slip.
    EXPECT_FALSE(janela.btLocalizarRegistros->isEnabled());
    EXPECT_FALSE(janela.btBaixaAutomatica->isEnabled());
    EXPECT_FALSE(janela.btVisualizarDAM->isEnabled());

    // A file whose frame is wrong: the error, no rows and no step to run.
    Platform::Rtl::WriteFileBytes(arquivo, b.Header + "\r\n" + b.Trailer + "\r\n");
    // Offered while the third return is still open: the refusal must also clear that return's rows
    // from the grid.
    janela.EscolherArquivo(arquivo);
    EXPECT_EQ(janela.lb_erro_titulo->text().toStdString(), "Arquivo Inválido:");
    EXPECT_EQ(grade.RecordCount(), 0);
    EXPECT_FALSE(janela.btLocalizarRegistros->isEnabled());
    EXPECT_FALSE(janela.btBaixaAutomatica->isEnabled());
    EXPECT_FALSE(janela.btVisualizarDAM->isEnabled());
    std::remove(arquivo.c_str());
}

// The dialog shows its grid's columns side by side, or is as wide as its screen lets it be.
bool GradeInteira(QWidget& AJanela, Platform::Widgets::TDataGrid& AGrade) {
    // Adds up the widths of the visible columns and compares the sum with the width the table has
    // for them. A hidden column takes no room and is not counted.
    int colunas = 0;
    for (int c = 0; c < AGrade.Table().horizontalHeader()->count(); ++c)
        if (!AGrade.Table().isColumnHidden(c))
            colunas += AGrade.Table().columnWidth(c);
    // A window already as wide as the screen allows passes even if its columns need more, since it
    // could not grow any further.
    return colunas <= AGrade.Table().viewport()->width() ||
           AJanela.frameGeometry().width() >= AJanela.screen()->availableGeometry().width();
}

// Each slip window at the size it opens at shows every caption whole: the bank return windows with an
// imported file's data, the settlement and due-date dialogs, the IPTU slips list and the DAM register.
TEST_F(TJanelas, TheSlipWindowsShowEveryCaptionWhole) {
    using Zuv::Ui::Testing::CutCaptionsOnEveryPage;
    using Zuv::Ui::Testing::Describe;
    auto dam = NovoDam({.Valor = D("1250.00"), .Vencimento = EncodeDate(2024, 3, 10), .Pix = "N"});
    const auto [header, detalhe, trailer] = ArquivoRetornoTeste(dam->CodigoBarras().Value());
    const std::string arquivo = ::testing::TempDir() + "/ui_dam_retorno_rotulos.ret";
    Platform::Rtl::WriteFileBytes(arquivo, header + "\r\n" + detalhe + "\r\n" + trailer + "\r\n");
    {
        TFArquivoRetorno janela(nullptr, Provedor(), &Gerente);
        janela.show();
        QApplication::processEvents();
        janela.EscolherArquivo(arquivo);
        janela.AguardarPasso();
        ASSERT_GT(janela.id_retorno, 0) << janela.lb_erro->text().toStdString();
        // The slip is located but not settled, so the grid has its data in it and the settlement
        // dialog further down still has an open slip to work on.
        janela.LocalizarDAMs();
        janela.AguardarPasso();
        // The caption check goes over all pages of the window and gives back those that are cut;
        // the message lists them, so a failure names the caption.
        const auto cortes = CutCaptionsOnEveryPage(janela);
        EXPECT_TRUE(cortes.empty()) << Describe(cortes);
        EXPECT_TRUE(GradeInteira(janela, *janela.Grid()));
        EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(janela, "dam-arquivo-retorno").empty());
        // The progress panel over the middle of the grid, also once the window is resized.
        for (const QSize tamanho : {janela.size(), QSize(760, 620)}) {
            // First the size the window opened with, then a smaller one: the panel must follow the
            // grid when the window changes.
            janela.resize(tamanho);
            QApplication::processEvents();
            // The panel is shown by hand, since no step is running at this point.
            janela.pnlProgresso->show();
            const QRect grade = janela.Grid()->geometry(), painel = janela.pnlProgresso->geometry();
            // Two pixels are allowed because halves are rounded when a centre is computed from
            // whole coordinates.
            EXPECT_LE(std::abs(grade.center().x() - painel.center().x()), 2) << tamanho.width();
            EXPECT_LE(std::abs(grade.center().y() - painel.center().y()), 2) << tamanho.width();
            EXPECT_TRUE(grade.contains(painel)) << tamanho.width();
            EXPECT_FALSE(CutCaptionsOnEveryPage(*janela.pnlProgresso).size()) << tamanho.width();
        }
        EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(janela, "dam-arquivo-retorno-progresso").empty());
        // Hidden again so that the window closes in its usual state.
        janela.pnlProgresso->hide();
    }
    std::remove(arquivo.c_str());
    {
        TFRetornosBancario lista(nullptr, Provedor(), &Gerente);
        lista.show();
        QApplication::processEvents();
        // The return imported in the block above is still in the database, which gives this list a
        // row to measure its columns with.
        ASSERT_EQ(lista.Grid()->RecordCount(), 1);
        const auto cortes = CutCaptionsOnEveryPage(lista);
        EXPECT_TRUE(cortes.empty()) << Describe(cortes);
        EXPECT_TRUE(GradeInteira(lista, *lista.Grid()));
        EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(lista, "dam-retornos-bancarios").empty());
    }
    {
        TFBaixarDAM dialogo(dam->IdDam(), Provedor());
        dialogo.show();
        QApplication::processEvents();
        // A date after the due date makes the dialog show its charge, so the captions are checked
        // with the amounts filled in.
        Digitar(dialogo.ed_data_pagamento, QStringLiteral("20/03/2024"));
        const auto cortes = CutCaptionsOnEveryPage(dialogo);
        EXPECT_TRUE(cortes.empty()) << Describe(cortes);
        EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(dialogo, "dam-baixar").empty());
    }
    {
        TFAlterarVencimentoDAM dialogo(EncodeDate(2024, 1, 15), D("1250.00"), Provedor());
        dialogo.show();
        QApplication::processEvents();
        Digitar(dialogo.ed_novo_vencimento, QStringLiteral("25/01/2024"));
        const auto cortes = CutCaptionsOnEveryPage(dialogo);
        EXPECT_TRUE(cortes.empty()) << Describe(cortes);
    }
    {
        TFDAMsIPTU lista(nullptr, Provedor(), &Gerente);
        // A batch without slips: here the window's own captions are checked and no rows are
        // needed.
        lista.id_lote = 12;
        lista.show();
        QApplication::processEvents();
        const auto cortes = CutCaptionsOnEveryPage(lista);
        EXPECT_TRUE(cortes.empty()) << Describe(cortes);
    }
    {
        TFCadDAM form(nullptr, Provedor());
        form.SetDAO(NovoDao());
        ComecarNovoDam(form);
        form.show();
        QApplication::processEvents();
        // Looks the taxpayer up, so the labels hold a real name and tax number when they are
        // measured.
        Digitar(form.ed_contribuinte, QString::number(Contribuinte->IdContribuinte()));
        const auto cortes = CutCaptionsOnEveryPage(form);
        EXPECT_TRUE(cortes.empty()) << Describe(cortes);
    }
}

} // namespace

// The slip's taxpayer and revenue lookups on registers without rows: each button offers to open its register,
// which opens with "Novo" and closes with Esc and with its close button, and the search itself closes with
// Esc.
TEST_F(TJanelas, EveryLookupOfAnEmptyRegisterOfTheSlipOffersItAndItsWindowCloses) {
    // One connection for the whole test. The form, its DAO and the windows that the lookups open
    // through the container read from it.
    const auto conexao = Db.Connect();
    // Puts the connection into the container for as long as this object lives. It has to exist
    // before the lookups are tried, because the windows they open are not given a provider by the
    // test.
    const Zuv::Ui::Testing::TConexaoNoConteiner conteiner(conexao);
    ASSERT_TRUE(conteiner.Registrada());
    Zuv::Ui::Testing::RegistrarControleAcessoLiberado();
    // Empties the registers behind the two lookups, the fixture's own taxpayer and revenues
    // included, so that the searches find no rows.
    for (const char* sql :
         {"delete from tb_parametros", "delete from tb_receita", "delete from tb_contribuinte"})
        Exec(*Db.Connection(), sql);
    // Unlike Provedor(), which asks the database on each call, this provider hands out the
    // connection made above.
    TFCadDAM form(nullptr, [conexao] { return conexao; });
    form.SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, conexao, Explorer));
    ComecarNovoDam(form);
    form.resize(960, 640);
    form.show();
    QApplication::processEvents();
    // Tries the lookup buttons of the form one after another and collects what failed. The number
    // of those tried is checked below as well, so a run that found no button to press does not
    // pass.
    const auto resultado = Zuv::Ui::Testing::VerificarPesquisasVazias(form, *Dialogos);
    EXPECT_TRUE(resultado.Falhas.empty()) << Zuv::Ui::Testing::Descrever(resultado);
    // The taxpayer and the revenue.
    EXPECT_EQ(resultado.Verificadas.size(), 2u) << Zuv::Ui::Testing::Descrever(resultado);
}

TEST_F(TJanelas, TheSlipWindowsOpenByClassNameThroughTheFormManager) {
    // The form manager opens windows by class name and knows only registered classes, so this
    // comes before the first question about them.
    RegisterDamUiClasses();
    auto& manager = Zuv::Ui::FormManager();
    for (const char* tela : {"TFCadDAM", "TFDAMsIPTU", "TFBaixarDAM", "TFAlterarVencimentoDAM",
                             "TFRetornosBancario", "TFArquivoRetorno"})
        EXPECT_TRUE(manager.TelaRegistrada(tela)) << tela;
    // Windows opened by name read on the calling thread's connection, as the program's container gives it.
    const Zuv::Ui::Testing::TConexaoNoConteiner conteiner(Db.Connect());
    ASSERT_TRUE(conteiner.Registrada());

    // A modal window: the before-show procedure gets it, the run ends, the after-close procedure still reads
    // it, and the window goes without leaving its grid behind (each list's own grid manager outlives its
    // grid).
    auto dam =
        NovoDam({.Valor = Zuv::Dam::Testing::D("100.00"), .Vencimento = EncodeDate(2024, 3, 10), .Pix = "N"});
    // The original and the current due date are made to differ, and so are the total of 100,00 and
    // the instalment of 80,00. The text each dialog shows then tells which of the two fields it
    // was opened with.
    dam->SetDataVencimentoOriginal(EncodeDate(2024, 3, 10));
    dam->SetDataVencimento(EncodeDate(2024, 4, 10));
    dam->SetValorParcela(Zuv::Dam::Testing::D("80.00"));
    // One modal window: its class name, how to read from it a text that proves it got its data,
    // and that text.
    struct RCaso {
        const char* Tela;
        std::function<std::string(QWidget*)> Ler;
        std::string Esperado;
    };
    // The settlement must show the slip's total, 100,00; the due-date dialog the original date and
    // the instalment, 10/03/2024 and 80,00. For the returns list it is enough to be of the right
    // class, and the return window must still hold the id given to it before it was shown.
    const std::vector<RCaso> casos = {
        {"TFBaixarDAM",
         [](QWidget* w) { return qobject_cast<TFBaixarDAM*>(w)->lb_valor_dam->text().toStdString(); },
         "100,00"},
        {"TFAlterarVencimentoDAM",
         [](QWidget* w) {
             auto* d = qobject_cast<TFAlterarVencimentoDAM*>(w);
             return d->lb_vencimento_original->text().toStdString() + " " +
                    d->lb_valor_dam->text().toStdString();
         },
         "10/03/2024 80,00"},
        {"TFRetornosBancario",
         [](QWidget* w) { return std::to_string(qobject_cast<TFRetornosBancario*>(w) != nullptr); }, "1"},
        {"TFArquivoRetorno",
         [](QWidget* w) { return std::to_string(qobject_cast<TFArquivoRetorno*>(w)->id_retorno); }, "77"},
    };
    for (const RCaso& c : casos) {
        Zuv::Ui::TFormCadastroEntry entry;
        entry.Entity = Platform::Orm::TObjectRef::Of(dam);
        std::string lido, depois;
        // Runs before the window is shown, which is the one moment to set what it reads on opening
        // and to arrange for its closing. AbrirTela does not return until a modal window is
        // closed.
        entry.BeforeShowProc = [&](const Zuv::Ui::TBeforeShowArgs& AArgs) {
            QWidget* janela = AArgs.Form();
            if (auto* arquivo = qobject_cast<TFArquivoRetorno*>(janela))
                arquivo->id_retorno = 77;
            // A timer of zero fires once the window's own event loop runs. The window's pointer is
            // copied into the lambda, because the variable holding it is gone by then; the other
            // captures outlive the run.
            QTimer::singleShot(0, janela, [&, janela] {
                lido = c.Ler(janela);
                qobject_cast<QDialog*>(janela)->reject();
            });
        };
        // Reads the result from the window after it has closed, which shows that it has not been
        // destroyed before this procedure runs.
        entry.AfterCloseProc = [&](const Zuv::Ui::TAfterCloseArgs& AArgs) {
            depois = std::to_string(qobject_cast<QDialog*>(AArgs.Form())->result());
        };
        // A modal window is over when the call returns, so there is nothing to give back; the
        // register screen below, opened as a child, is returned.
        EXPECT_EQ(manager.AbrirTela(c.Tela, entry), nullptr) << c.Tela;
        EXPECT_EQ(lido, c.Esperado) << c.Tela;
        EXPECT_EQ(depois, std::to_string(QDialog::Rejected)) << c.Tela;
    }
    // The slip dialogs need their slip: refused before a window opens.
    EXPECT_THROW(manager.AbrirTela("TFBaixarDAM"), Platform::Rtl::EArgumentException);

    // The register screen opens as a child with the request's slip and mode.
    Zuv::Ui::TFormCadastroEntry entry;
    entry.DAO = NovoDao();
    // Loaded through the very DAO that goes with the request, so the screen's slip and its
    // persistence belong together. The changes made to the object above were not saved and are not
    // in this one.
    entry.Entity = entry.DAO->Find(typeid(TDam), TValue(dam->IdDam()));
    // View mode without the button panel's flags: the screen shows the slip and offers no save.
    entry.Modo = {E::modoVisualizacao, E::pnlCadastro};
    auto* cadastro = qobject_cast<TFCadDAM*>(manager.AbrirTela("TFCadDAM", entry));
    ASSERT_NE(cadastro, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(cadastro->ed_codigo->text().toStdString(), std::to_string(dam->IdDam()));
    // Only shown: its line is read, not opened for a change by a double click or the menu's actions.
    ASSERT_EQ(cadastro->viewImpostos->Linhas(), 1);
    // Both ways into the line editor are tried, and the notebook must stay on page 0, the list.
    cadastro->viewImpostos->OnDblClick();
    cadastro->AdicionarImposto();
    EXPECT_EQ(cadastro->notebookImpostos->currentIndex(), 0);
    cadastro->close();
    // Lets what the closing left in the event queue run before the fixture's objects go away.
    QApplication::processEvents();
}

// The return file's dialog opens in the clerk's documents folder (the home folder without one), never in the
// program's own folder; once a return file was chosen, in that file's folder.
TEST_F(TJanelas, TheReturnFileDialogOpensInTheClerksFolderThenInTheLastOneUsed) {
    // A folder of the test's own, with a name that neither the documents folder nor the home
    // folder has, so the two openings cannot be mistaken for one another.
    const QString pasta =
        QDir(QString::fromStdString(::testing::TempDir())).filePath(QStringLiteral("retornos-do-banco"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("retorno.ret"));
    // The content fits no layout and does not have to: the file is never imported here, its folder
    // is what counts.
    Platform::Rtl::WriteFileBytes(arquivo.toStdString(), "arquivo que nenhum layout aceita\r\n");
    TFArquivoRetorno janela(nullptr, Provedor(), &Gerente);
    janela.show();
    QApplication::processEvents();
    QStringList abertas;
    // A file dialog holds the click until it is closed, so the test cannot look at it in its next
    // line. The timer goes on firing inside the dialog's event loop, notes the folder and closes
    // it.
    QTimer vigia;
    // A guarded pointer turns null when its dialog is destroyed. A second dialog that happens to
    // get the same address is therefore still seen as a new one.
    QPointer<QFileDialog> visto;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QFileDialog* dialogo = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialogo = d;
        // Each dialog once: one being closed still shows for a moment.
        if (!dialogo || dialogo == visto)
            return;
        visto = dialogo;
        // The folder is noted before the dialog is rejected; the order of the entries is the order
        // of the openings.
        abertas << dialogo->directory().absolutePath();
        dialogo->reject();
    });
    // Started before the first click, or nothing would be there to close the dialog and the test
    // would hang.
    vigia.start(20);
    janela.btEscolherArquivo->click();
    // The file the clerk chose is remembered as the window does with the dialog's answer.
    Zuv::Ui::LembrarPastaDosArquivos("retorno", arquivo);
    janela.btEscolherArquivo->click();
    vigia.stop();
    // Exactly two openings, one for each click; the checks below index both entries.
    ASSERT_EQ(abertas.size(), 2) << abertas.join(QStringLiteral(" | ")).toStdString();
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The expected folder is worked out as the rule says: the documents folder if the system names
    // one and it exists, otherwise the home folder. The test so passes on machines with and
    // without one.
    EXPECT_EQ(abertas[0],
              QDir(!documentos.isEmpty() && QDir(documentos).exists() ? documentos : QDir::homePath())
                  .absolutePath());
    EXPECT_NE(abertas[0], QDir(QCoreApplication::applicationDirPath()).absolutePath());
    // The second opening starts in the folder of the file remembered between the two clicks.
    EXPECT_EQ(abertas[1], QDir(pasta).absolutePath());
    // A cancelled dialog keeps the folder remembered.
    EXPECT_EQ(Zuv::Ui::PastaDosArquivos("retorno"), pasta);
}

// The slip register's list (shown after a save) names its columns in Portuguese, not by the table's columns.
TEST_F(CadDamScreen, TheListAfterASaveHasPortugueseCaptions) {
    // The form is neither shown nor given a DAO: the grid's columns are there as soon as it is
    // built.
    TFCadDAM form(nullptr, Provedor());
    std::vector<std::string> titulos;
    // Hidden columns are passed over, as the clerk does not see their captions. The comparison
    // below fixes the order of the visible ones too.
    for (const auto& coluna : form.Grid()->Model().Columns())
        if (coluna.Visible)
            titulos.push_back(coluna.Caption.toStdString());
    EXPECT_EQ(titulos,
              (std::vector<std::string>{"CÓDIGO", "EMISSÃO", "VENCIMENTO", "VALOR TOTAL", "SITUAÇÃO"}));
}

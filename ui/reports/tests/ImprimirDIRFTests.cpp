// The DIRF filter dialog: its rules headless, its launches on the test database, and the Qt form offscreen.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include "Platform.Report.Fonts.h"
#include "Platform.Report.Prepared.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "UFImprimirDIRF.h"
#include "UiCaptions.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Reports.Registration.h"
#include "Zuv.Reports.Testing.h"
#include "Vantrel.UI.FormManager.h"
#include "Zuv.Ui.Reports.Registration.h"

using namespace Zuv::Ui::Reports;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::TValue;
namespace T = Zuv::Reports::Testing;

namespace {

// Taker 7 is a public body; any other id is none.
std::optional<std::string> Busca(int AId) {
    // The empty result for other ids is what drives SairTomador into its "Tomador não encontrado!"
    // path, which the tests reach with taker 8.
    return AId == 7 ? std::optional<std::string>("SECRETARIA DE EDUCAÇÃO") : std::nullopt;
}

// Gives the fields as they stand once the dialog is shown. The date is fixed at 16 December 2026,
// so the proposed year is 2025 whatever day the tests run.
RImprimirDIRFCampos Mostrado(const TImprimirDIRFPresenter& APresenter) {
    RImprimirDIRFCampos campos;
    APresenter.AoMostrar(campos, EncodeDate(2026, 12, 16));
    return campos;
}

} // namespace

TEST(ImprimirDIRFPresenter, ProposesLastYearAndRefusesYearsOutsideTheRange) {
    TImprimirDIRFPresenter presenter(Busca);
    RImprimirDIRFCampos campos = Mostrado(presenter);
    EXPECT_EQ(campos.Ano, "2025");
    EXPECT_EQ(campos.Foco, TCampoImprimirDIRF::ed_ano);
    EXPECT_TRUE(campos.SomenteComIR);
    EXPECT_TRUE(campos.IncluirTodos);
    EXPECT_FALSE(campos.TomadorHabilitado);
    struct Case {
        std::string ano;
        bool aceito;
    };
    // Both ends of the range are tried from each side: 1999 and 2101 are refused, 2000 and 2100
    // accepted. An empty text and one with a letter inside get the same message as a year out of
    // range.
    for (const Case& c : std::vector<Case>{{"1999", false},
                                           {"2000", true},
                                           {"2100", true},
                                           {"2101", false},
                                           {"", false},
                                           {"20x5", false}}) {
        campos.Ano = c.ano;
        // A refused year leaves the focus on ed_ano, so it is put back on the OK button before
        // each case; otherwise 2000, which comes right after 1999, would start with the focus of
        // the refusal.
        campos.Foco = TCampoImprimirDIRF::bt_ok;
        const std::string aviso = presenter.Ok(campos);
        EXPECT_EQ(aviso, c.aceito ? "" : "Digite um ano válido!") << c.ano;
        EXPECT_EQ(campos.Foco, c.aceito ? TCampoImprimirDIRF::bt_ok : TCampoImprimirDIRF::ed_ano) << c.ano;
    }
    for (auto foco : {TCampoImprimirDIRF::ed_ano, TCampoImprimirDIRF::ed_tomador}) {
        campos.Foco = foco;
        presenter.Enter(campos);
        EXPECT_EQ(campos.Foco, TCampoImprimirDIRF::bt_ok);
    }
}

TEST(ImprimirDIRFPresenter, TheTakerBoxDecidesBetweenAllTakersAndOne) {
    TImprimirDIRFPresenter presenter(Busca);
    RImprimirDIRFCampos campos = Mostrado(presenter);
    // Setting the field changes nothing else by itself: the presenter enables or clears the taker
    // when IncluirTodosMudou is called with the changed fields, so the two steps go together.
    campos.IncluirTodos = false;
    presenter.IncluirTodosMudou(campos);
    EXPECT_TRUE(campos.TomadorHabilitado);
    // Unticked without a taker: all takers.
    EXPECT_EQ(TImprimirDIRFPresenter::Impressao(campos), (RImpressaoDIRF{false, 2025, 0, true}));

    campos.Tomador = "7";
    EXPECT_EQ(presenter.SairTomador(campos), "");
    EXPECT_EQ(campos.NomeTomador, "SECRETARIA DE EDUCAÇÃO");
    campos.SomenteComIR = false;
    // The four values are whether one taker was chosen, the year, the taker's id and whether to
    // list just those with tax withheld. Taker "7" and the unticked box turn the earlier {false,
    // 2025, 0, true} into {true, 2025, 7, false}.
    EXPECT_EQ(TImprimirDIRFPresenter::Impressao(campos), (RImpressaoDIRF{true, 2025, 7, false}));
    // The name found for 7 is still in the fields here; a failed lookup has to empty it, or the
    // old name would stand beside the new code.
    campos.Tomador = "8";
    EXPECT_EQ(presenter.SairTomador(campos), "Tomador não encontrado!");
    EXPECT_EQ(campos.NomeTomador, "");
    EXPECT_EQ(campos.Foco, TCampoImprimirDIRF::ed_tomador);

    // Ticked again: the taker and its name are cleared, and all takers print.
    campos.Tomador = "7";
    // Looks 7 up again so that there is a name to clear: the failed lookup of 8 had already
    // emptied it, and the check below would pass without proving anything.
    presenter.SairTomador(campos);
    campos.IncluirTodos = true;
    presenter.IncluirTodosMudou(campos);
    EXPECT_EQ(campos.Tomador, "");
    EXPECT_EQ(campos.NomeTomador, "");
    EXPECT_FALSE(campos.TomadorHabilitado);
    EXPECT_FALSE(TImprimirDIRFPresenter::Impressao(campos).PorTomador);
    // Non-digits are dropped first and the rest is then cut to seven digits: "12a34567890" becomes
    // "1234567890", then "1234567". Cutting before filtering would leave six, "123456".
    EXPECT_EQ(TImprimirDIRFPresenter::FiltrarTomador("12a34567890"), "1234567");
}

// Tests that need the takers' table: the two rows are stored once per process and shared by the
// tests, while the login is made anew for each one.
class ImprimirDIRFDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        T::PrepareDesktop();
        Zuv::Reports::RegisterReportsClasses();
        // Static because the framework builds a new fixture object for each test. The statements
        // match on id_tomador, so rows left by an earlier run are updated instead of colliding.
        static bool seeded = false;
        if (!seeded) {
            T::Exec(
                "update or insert into tb_tomador (id_tomador, tipo, nome, cpf_cnpj, orgao_publico) values "
                "(95001, 'J', 'SECRETARIA DE OBRAS', '33444555000181', 'S') matching (id_tomador)");
            T::Exec(
                "update or insert into tb_tomador (id_tomador, tipo, nome, cpf_cnpj, orgao_publico) values "
                "(95002, 'F', 'PARTICULAR', '11144477735', 'N') matching (id_tomador)");
            // Set after both statements, so that if one of them throws, the next test tries the
            // seeding again.
            seeded = true;
        }
        T::LoginAs("DIRF1", {"REL_DIRF"});
    }
    // Belongs to the fixture object, so each test starts with its own list of shown reports and
    // can count them from zero.
    T::TShownReports FShown;
};

TEST_F(ImprimirDIRFDatabase, OnlyPublicBodyTakersAreFoundAndTheAnswerPicksTheListing) {
    auto conexao = T::ConnectDatabase();
    EXPECT_EQ(TomadorPublico(*conexao, 95001), std::optional<std::string>("SECRETARIA DE OBRAS"));
    // A taker that exists but is no public body gives the same empty result as an id with no row,
    // so the caller cannot tell the two apart.
    EXPECT_EQ(TomadorPublico(*conexao, 95002), std::nullopt);
    EXPECT_EQ(TomadorPublico(*conexao, 95999), std::nullopt);

    RImprimirDIRFCampos campos;
    campos.Ano = "2025";
    campos.IncluirTodos = false;
    // The box is unticked but no taker is given, so this first launch must fall back to the
    // listing of all takers.
    TImprimirDIRFPresenter::Imprimir(campos);
    campos.Tomador = "95001";
    TImprimirDIRFPresenter::Imprimir(campos);
    ASSERT_EQ(FShown.Reports.size(), 2u);
    // The mTomador item tells the listings apart: the one of all takers has none, the one of a
    // single taker has exactly one.
    EXPECT_EQ(FShown.Reports[0]->FindItems("mTomador").size(), 0u);
    ASSERT_EQ(FShown.Reports[1]->FindItems("mTomador").size(), 1u);
    EXPECT_EQ(FShown.Reports[1]->FindItems("mTitulo").front()->Text,
              "Relatório Auxiliar da DIRF - Ano Calendário: 2025");
}

TEST(ImprimirDIRFForm, TheControlsFollowThePresenterOffscreen) {
    Platform::Report::EnsureGuiApplication();
    // Collects the messages instead of opening a modal box, which would leave the test waiting for
    // an answer.
    auto dialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    Vantrel::Core::TDialogUtils::SetDialogForm(dialogos);
    bool vinculado = false;
    TFImprimirDIRF dialogo(nullptr, EncodeDate(2026, 3, 1), Busca,
                           [&](Platform::Widgets::TButtonEdit* AEdit, QLabel* ALabel) {
                               // Called while the constructor is still running, so the dialog must
                               // have created both controls before it calls the binding; otherwise
                               // the comparison fails.
                               vinculado = AEdit == dialogo.ed_tomador && ALabel == dialogo.lb_tomador;
                           });
    EXPECT_TRUE(vinculado);
    dialogo.show();
    QApplication::processEvents();
    EXPECT_EQ(dialogo.windowTitle().toStdString(), "Imprimir DIRF");
    EXPECT_EQ(dialogo.ed_ano->text().toStdString(), "2025");
    EXPECT_TRUE(dialogo.ckImprimirSomenteContribuintesComImpostoRetidoNaFonte->isChecked());
    EXPECT_FALSE(dialogo.ed_tomador->isEnabled());
    EXPECT_FALSE(dialogo.lb_tomador->isEnabled());

    dialogo.ckIncluirTodosOsTomadores->click();
    EXPECT_TRUE(dialogo.ed_tomador->isEnabled());
    // The "x" is typed on purpose: the edit keeps the digit and drops the letter.
    QTest::keyClicks(dialogo.ed_tomador, QStringLiteral("7x"));
    EXPECT_EQ(dialogo.ed_tomador->text().toStdString(), "7");
    // The binding given above attaches nothing, so the name that appears comes from the dialog's
    // own lookup through Busca. The same key also moves the focus on to OK.
    QTest::keyClick(dialogo.ed_tomador, Qt::Key_Return);
    EXPECT_EQ(dialogo.lb_tomador->text().toStdString(), "SECRETARIA DE EDUCAÇÃO");
    EXPECT_EQ(dialogo.focusWidget(), dialogo.bt_ok);
    dialogo.ckIncluirTodosOsTomadores->click();
    EXPECT_EQ(dialogo.ed_tomador->text().toStdString(), "");
    EXPECT_EQ(dialogo.lb_tomador->text().toStdString(), "");

    // Left, the year shows its thousands separator; what it holds is still the year.
    emit dialogo.ed_ano->editingFinished();
    EXPECT_EQ(dialogo.ed_ano->text().toStdString(), "2.025");
    EXPECT_EQ(dialogo.Campos().Ano, "2025");

    dialogo.ed_ano->setText(QStringLiteral("1999"));
    dialogo.bt_ok->click();
    EXPECT_TRUE(dialogo.isVisible());
    // Stops the test here if no message was shown, since back() on an empty list is undefined.
    ASSERT_FALSE(dialogos->Shown().empty());
    EXPECT_EQ(dialogos->Shown().back().Message, "Digite um ano válido!");
    dialogo.ed_ano->setText(QStringLiteral("2100"));
    dialogo.bt_ok->click();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    // The fields can still be read after the dialog closes. Ticking the box again cleared taker 7,
    // hence id 0, and the box for tax withheld was never touched, hence true.
    EXPECT_EQ(TImprimirDIRFPresenter::Impressao(dialogo.Campos()), (RImpressaoDIRF{false, 2100, 0, true}));
    Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
}

// With a taker chosen the dialog shows its name, and every caption and field whole.
TEST(ImprimirDIRFForm, ShowsEveryCaptionAndFieldWhole) {
    Platform::Report::EnsureGuiApplication();
    auto dialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    Vantrel::Core::TDialogUtils::SetDialogForm(dialogos);
    // Date, lookup and an empty binding are all passed in, so none of the defaults that use the
    // database connection come into play.
    TFImprimirDIRF dialogo(nullptr, EncodeDate(2026, 3, 1), Busca,
                           [](Platform::Widgets::TButtonEdit*, QLabel*) {});
    dialogo.show();
    QApplication::processEvents();
    // The taker edit starts disabled, so the box has to be unticked before anything is typed.
    dialogo.ckIncluirTodosOsTomadores->click();
    QTest::keyClicks(dialogo.ed_tomador, QStringLiteral("7"));
    QTest::keyClick(dialogo.ed_tomador, Qt::Key_Return);
    // The measurements below mean something just when the long name is really on screen, so the
    // test stops if it is not.
    ASSERT_EQ(dialogo.lb_tomador->text().toStdString(), "SECRETARIA DE EDUCAÇÃO");
    const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(dialogo);
    EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    // A single border: the size is fixed, whole for the name shown.
    EXPECT_EQ(dialogo.minimumSize(), dialogo.maximumSize());
    EXPECT_EQ(dialogo.size(), dialogo.sizeHint());
    Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
}

TEST(ImprimirDIRFPresenter, TheYearShowsInItsDisplayFormat) {
    EXPECT_STREQ(TImprimirDIRFPresenter::FormatoAno, ",0");
    // Three digits need no separator, an empty year stays empty instead of turning into a zero,
    // and a text already formatted does not get a second separator.
    for (const auto& [ano, exibido] : std::vector<std::pair<std::string, std::string>>{
             {"2025", "2.025"}, {"999", "999"}, {"", ""}, {"2.025", "2.025"}}) {
        EXPECT_EQ(TImprimirDIRFPresenter::AnoExibido(ano), exibido) << ano;
        // Reading back must give the same year from either form, since the edit may hold the plain
        // or the formatted text when OK is pressed.
        EXPECT_EQ(TImprimirDIRFPresenter::AnoDigitado(exibido), TImprimirDIRFPresenter::AnoDigitado(ano))
            << ano;
    }
}

// The ellipsis button of the taker opens the takers' register as a search window over the public bodies, and
// the code typed there is looked up as the binder looks codes up.
TEST_F(ImprimirDIRFDatabase, TheTakerButtonOpensTheTakersRegisterInSearchMode) {
    Platform::Report::EnsureGuiApplication();
    auto dialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
    Vantrel::Core::TDialogUtils::SetDialogForm(dialogos);
    auto& binder = Zuv::Ui::ButtonEditManager();
    // The binder outlives this test, so its hook is kept here and put back at the end; the
    // replacement refers to local variables that are gone by then.
    const auto mostrarAntes = binder.MostrarModal;
    std::vector<std::string> abertas;
    std::string filtro;
    // Takes the place of showing the search window: it notes which form would open and with which
    // filter, and returns at once.
    binder.MostrarModal = [&](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) {
        abertas.push_back(AForm.NomeClasse());
        filtro = AForm.Presenter().SENTENCA_WHERE;
        EXPECT_TRUE(AForm.Presenter().Modo().Contains(Zuv::Ui::TStateOfVisualComponents::modoBusca));
    };
    {
        // No lookup or binding is passed, so the dialog uses its defaults, the database lookup and
        // VincularTomadorDIRF. The inner block ends the dialog before the hook is restored.
        TFImprimirDIRF dialogo(nullptr, EncodeDate(2026, 3, 1));
        dialogo.show();
        dialogo.ckIncluirTodosOsTomadores->click();
        // No Enter is pressed: with the real binding, changing the text is enough to look the code
        // up. 95002 exists but is no public body, so the name goes blank.
        dialogo.ed_tomador->setText(QStringLiteral("95001"));
        EXPECT_EQ(dialogo.lb_tomador->text().toStdString(), "SECRETARIA DE OBRAS");
        dialogo.ed_tomador->setText(QStringLiteral("95002"));
        EXPECT_EQ(dialogo.lb_tomador->text().toStdString(), "");
        dialogo.ed_tomador->ClickButton();
        ASSERT_EQ(abertas.size(), 1u);
        EXPECT_EQ(abertas[0], "TFCadTomadores");
        EXPECT_EQ(filtro, TImprimirDIRFPresenter::FiltroTomador);
        EXPECT_EQ(binder.Parametros(dialogo.ed_tomador).GetTitulo(), TImprimirDIRFPresenter::TituloBusca);
    }
    binder.MostrarModal = mostrarAntes;
    Vantrel::Core::TDialogUtils::SetDialogForm(nullptr);
}

// The main window's "Relatório Auxiliar da DIRF" opens the dialog by this class name.
TEST(ImprimirDIRFForm, IsRegisteredByClassNameForTheMainMenu) {
    // Holds just as long as nothing earlier in this process has called RegisterReportsUiClasses,
    // whose registration lasts until the process ends.
    EXPECT_FALSE(Zuv::Ui::FormManager().TelaRegistrada("TFImprimirDIRF"));
    Zuv::Ui::Reports::RegisterReportsUiClasses();
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFImprimirDIRF"));
}

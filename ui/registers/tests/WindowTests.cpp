// The register windows offscreen on a database of the current schema: the generic form built from its
// descriptors, the lookups between them, the cancellation dialog and the SELIC pivot; the agreement register
// and the SELIC table leave their screenshots in the build folder (screenshots/), under Xvfb from the X
// server's screen.
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <set>
#include <tuple>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QTabBar>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include "DataService.Parametro.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Connection.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Widgets.Controls.h"
#include "Platform.Widgets.Dialogs.h"
#include "Platform.Widgets.Pages.h"
#include "UFCadContribuintes.h"
#include "UFCadReceitas.h"
#include "UFCadRegistro.h"
#include "UFCadSELIC.h"
#include "UFCadTomadores.h"
#include "UFCancelarImovel.h"
#include "UFEscolherPeriodo.h"
#include "UFParametrosEmpresa.h"
#include "Zuv.Ui.Registers.Tributarios.h"
#include "UiCaptions.h"
#include "UiLookups.h"
#include "UiMemoria.h"
#include "UiScreenshot.h"
#include "UiTelas.h"
#include "Platform.Widgets.Pages.h"
#include "Vantrel.UI.Campos.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Migrations.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Ui.Registers.Registration.h"

using namespace Zuv::Ui::Registers;
using Zuv::Migrations::Testing::Exec;
using Zuv::Migrations::Testing::Scalar;
using E = Zuv::Ui::TStateOfVisualComponents;
using Zuv::Ui::ButtonEditManager;
using Zuv::Ui::EscolherCodigo;

namespace {

// One QApplication serves the whole test process, because Qt allows a single instance. An
// application that already exists (qApp) is taken over, otherwise one is made on the first call.
// The initialiser of the static local runs once, so later calls just return the same object, and
// it is left undeleted at the end of the process.
QApplication& Aplicacao() {
    // QApplication keeps references to argc and argv for as long as it lives. These are therefore
    // static, since automatic variables would dangle as soon as this function returned.
    static int argc = 1;
    static char nome[] = "ui_registers_tests";
    static char* argv[] = {nome, nullptr};
    // The dispatcher and the grid manager are installed in the same one-time initialiser as the
    // application. They are thus in place before a fixture builds its first window and are not
    // installed again for the next test.
    static QApplication* app = [] {
        auto* a = qApp ? qApp : new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Zuv"));
        Platform::Widgets::InstallMainThreadDispatcher();
        Zuv::Ui::InstalarGridManager();
        return a;
    }();
    return *app;
}

// The newest message that is not a question, found by walking the headless log backwards. After
// "Banco não encontrado!" followed by the yes/no offer to open the register, this still gives
// "Banco não encontrado!". With no message at all it gives an empty string. An older message comes
// back when the last step showed nothing, so a test that must prove a new one also compares the
// size of Shown().
std::string UltimaMensagem(const Vantrel::Core::THeadlessDialogForm& ADialogos) {
    // The list is held in a local, so that rbegin() and rend() below belong to one and the same
    // container.
    const auto shown = ADialogos.Shown();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (!it->IsQuestion)
            return it->Message;
    return {};
}

// GoogleTest builds a new fixture object for each test, so a test has its own migrated database,
// model explorer, dialog log and list of popups. The mapping explorer, the button edits' hooks and
// the takers' services are process-wide. They are swapped for the test's versions and put back in
// TearDown, or one test's connection would leak into the next.
class TJanelas : public ::testing::Test {
protected:
    // The application comes first because no widget may exist before it. Then the process-wide
    // hooks are replaced and the common rows inserted, so a test body starts with two cities, two
    // streets, one bank and one agreement.
    void SetUp() override {
        Aplicacao();
        // The current default explorer is kept before it is replaced; in the opposite order
        // TearDown would restore this test's own explorer.
        FExplorerAnterior = Platform::Orm::TMappingExplorer::Default();
        Platform::Orm::TMappingExplorer::ReplaceDefault(Explorer);
        // Messages and questions go to this object instead of the screen. It logs them in Shown()
        // and answers questions with what PushAnswer has queued, so a test queues the answer
        // before the action that asks.
        Dialogos = std::make_shared<Vantrel::Core::THeadlessDialogForm>();
        Vantrel::Core::TDialogUtils::SetDialogForm(Dialogos);
        auto& c = *Db.Connection();
        // The log table is created just when the migrated database lacks it, so the same setup
        // works on a schema with or without the table.
        if (!Zuv::Migrations::Testing::TableExists(c, "LOG_TABELAS"))
            Exec(c,
                 "create table LOG_TABELAS (ID_LOG_TABELA integer not null primary key, TIPO_ACAO integer, "
                 "TABELA varchar(255), CHAVE varchar(255), TABELA_ASSOCIADA varchar(255), "
                 "REGISTRO_ASSOCIADO_CHAVE varchar(255), DATA_HORA timestamp, DADOS blob sub_type text, "
                 "USUARIO varchar(255))");
        // Two cities of the same state. The tests meet them by their codes, 4314902 and 4300406,
        // while the street rows below point at their ids 9001 and 9002, so the cities go in before
        // the streets.
        Exec(c, "insert into tc_cidade (id_cidade, codigo, descricao, uf, cep) values (9001, '4314902', "
                "'PORTO ALEGRE', 'RS', '90000')");
        Exec(c, "insert into tc_cidade (id_cidade, codigo, descricao, uf, cep) values (9002, '4300406', "
                "'ALEGRETE', 'RS', '97540')");
        // One street type shared by both streets, inserted first because they refer to it. Each
        // city gets exactly one street, so a list filtered by city must show one row and an
        // unfiltered one would show two.
        Exec(c, "insert into tb_logradouro_tipo (id_tipo_logradouro, descricao) values (9001, 'RUA')");
        Exec(c, "insert into tb_logradouro (id_logradouro, descricao, id_logradouro_tipo, id_cidade) values "
                "(9001, 'DOS ANDRADAS', 9001, 9001)");
        Exec(c, "insert into tb_logradouro (id_logradouro, descricao, id_logradouro_tipo, id_cidade) values "
                "(9002, 'GENERAL NETO', 9001, 9002)");
        // The bank's code is stored with its leading zeros, "0001". The lookup tests type it as
        // "1", "01" and "001", and the bank register's duplicate test types "1" to collide with
        // it. It is the one row of its table, which that test counts on.
        Exec(c,
             "insert into tc_banco (id_banco, codigo, descricao) values (9001, '0001', 'BANCO DO BRASIL')");
        // The one agreement of the fixture. Its bank text and its company number 1234 are what the
        // revenue screen puts in the agreement's label, and the agreement test counts this row
        // before and after a refused save.
        Exec(c,
             "insert into tb_convenio (id_convenio, data, id_banco, banco_agencia, tipo, febraban_produto, "
             "febraban_segmento, febraban_valor, febraban_empresa, numero_convenio, pix) values "
             "(9001, '2026-01-02', 9001, 'PAGÁVEL EM QUALQUER BANCO', 'FEBRABAN', '8', '1', '6', '1234', "
             "'123456', 'S')");
        // The button edits' data access factory is saved and then replaced by one on the screens'
        // connection and this test's explorer. A lookup therefore searches the same database as
        // the window that holds it.
        FNovoDaoAnterior = ButtonEditManager().NovoDAO;
        ButtonEditManager().NovoDAO = [this] {
            return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Provedor()(), Explorer);
        };
        // A search window is recorded instead of being run with exec(), which would block the test
        // in a modal loop. ClickButton therefore returns at once and the test reads the class,
        // mode and permission prefix from Popups. The class name stays empty for a window that is
        // not a TFCadRegistro.
        ButtonEditManager().MostrarModal = [this](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) {
            Popups.push_back({dynamic_cast<TFCadRegistro*>(&AForm) ? AForm.NomeClasse() : "",
                              AForm.Presenter().Modo(), AForm.Presenter().PermissaoRadical()});
        };
    }
    // Puts back what the test replaced. It runs after a failed assertion too, since GoogleTest
    // calls TearDown once SetUp has finished without a fatal failure.
    void TearDown() override {
        // The optional holds a value only when AbrirTomadores was called; for the other tests the
        // takers' services were not touched and there is nothing to restore.
        if (FServicosTomadorAnteriores)
            ServicosTomador() = *FServicosTomadorAnteriores;
        ButtonEditManager().NovoDAO = FNovoDaoAnterior;
        // Lookups run as real modal windows again. The recording function captured this fixture,
        // which is destroyed after the test, so it must not stay installed.
        ButtonEditManager().MostrarModal = [](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) { AForm.exec(); };
        Platform::Orm::TMappingExplorer::ReplaceDefault(FExplorerAnterior);
    }
    // The screens share one connection, as the program's main thread does.
    TFCadRegistro::TConexao Provedor() {
        // The connection is opened on the first call and kept, so every caller of Provedor shares
        // it. The returned function captures the fixture itself and must not outlive it. Calling
        // it twice, as in Provedor()(), gives the connection rather than the function.
        if (!FConexao)
            FConexao = Db.Connect();
        return [this] { return FConexao; };
    }
    // The taxpayers' register shown on its one row, which is put in edition.
    void EditarOUnico(TFCadContribuintes& form) {
        // The data access object, the mode and the permission check are set before show(), because
        // showing the window loads its list.
        form.SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Provedor()(), Explorer));
        form.SetModo(Zuv::Ui::ModoPadraoFormManager);
        // The permission check is replaced by one that accepts everything; the tests have no
        // signed-in user whose rights could be looked up.
        form.Presenter().SetVerificarPermissao([](const std::string&) {});
        form.resize(1000, 700);
        form.show();
        QApplication::processEvents();
        // A fatal assertion in a helper leaves the helper alone, not the test. Callers therefore
        // wrap this method in ASSERT_NO_FATAL_FAILURE, or they would go on with a form that is not
        // in edition.
        ASSERT_EQ(form.Grid()->RecordCount(), 1) << UltimaMensagem(*Dialogos);
        form.Presenter().BtEditar();
        QApplication::processEvents();
    }
    // Builds a register window of class F on the shared connection with fixed answers for its
    // services, but does not show it. The caller can still set a filter, a city or the permission
    // check, which must be there before show() loads the list.
    template <class F> std::unique_ptr<F> Abrir(Zuv::Ui::TModo AModo, bool ASistema) {
        auto form = std::make_unique<F>(nullptr, Provedor());
        form->SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Provedor()(), Explorer));
        form->SetModo(AModo);
        // The flag is captured by value because the function stays in the form long after this
        // call has returned. It decides whether the form treats the user as a system user.
        form->Regras().Servicos().UsuarioSistema = [ASistema] { return ASistema; };
        // The municipality is Porto Alegre, the fixture's first city. The streets' register opened
        // from the menu uses this answer as its default filter.
        form->Regras().Servicos().CidadeMunicipio = [] {
            return std::optional<RCidadeMunicipio>(RCidadeMunicipio{"4314902", "PORTO ALEGRE", "RS"});
        };
        form->resize(900, 600);
        return form;
    }
    // The takers' register shown, no other taker holding a number and no CNPJ of the municipality; the
    // process's answers come back at the test's end.
    std::unique_ptr<TFCadTomadores> AbrirTomadores() {
        if (!FServicosTomadorAnteriores)
            FServicosTomadorAnteriores = ServicosTomador();
        ServicosTomador() = {[](const std::string&, int) { return false; }, [] { return std::string(); }};
        auto form = Abrir<TFCadTomadores>(Zuv::Ui::ModoPadraoFormManager, false);
        form->Presenter().SetVerificarPermissao([](const std::string&) {});
        form->show();
        QApplication::processEvents();
        return form;
    }
    // What the replaced MostrarModal notes about a search window: its class, the mode it would
    // have opened in, and its permission prefix.
    struct RPopup {
        std::string Classe;
        Zuv::Ui::TModo Modo;
        std::string Prefixo;
    };
    // Declared first so that it is destroyed last: members go in reverse order, and the
    // connection, the explorer and the saved functions are then released while the database still
    // exists.
    Zuv::Migrations::Testing::TMigratedDatabase Db{58};
    std::shared_ptr<Platform::Orm::TMappingExplorer> Explorer = Zuv::Model::Testing::ModelExplorer();
    std::shared_ptr<Vantrel::Core::THeadlessDialogForm> Dialogos;
    std::vector<RPopup> Popups;
    // From here on, the values that SetUp and AbrirTomadores saved from the process, and the
    // shared connection that Provedor opens when first asked.
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorerAnterior;
    std::shared_ptr<Platform::Db::IDBConnection> FConexao;
    std::function<std::shared_ptr<Vantrel::Persistence::IDAO<>>()> FNovoDaoAnterior;
    std::optional<RServicosTomador> FServicosTomadorAnteriores;
};

// Enters a text as a user would finish it: focus, text, end of editing. QLineEdit::setText does
// not emit editingFinished, so the signal is emitted by hand; without it the handlers that react
// to the end of an entry would not run.
void Digitar(QLineEdit* AEdit, const QString& ATexto) {
    AEdit->setFocus();
    AEdit->setText(ATexto);
    emit AEdit->editingFinished();
}

} // namespace

// Registration is checked for every descriptor, then two screens are built to see what the generic
// form makes of their field descriptions: control names, length limits, upper case and digit
// filters.
TEST_F(TJanelas, EveryScreenIsRegisteredByItsClassNameAndBuildsItsFields) {
    RegisterRegistersUiClasses();
    for (const auto& d : Descritores()) {
        EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada(d.Classe)) << d.Classe;
    }
    EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada("TFCadSELIC"));
    TFCadServicos servicos(nullptr, Provedor());
    // The generic form names each control after its descriptor field, so a field that was skipped
    // while building shows up here as a null child.
    for (const auto& c : Descritor("TFCadServicos").Campos)
        EXPECT_NE(servicos.findChild<QWidget*>(QString::fromStdString(c.Nome)), nullptr) << c.Nome;
    EXPECT_EQ(servicos.windowTitle(), QStringLiteral("Cadastro de Serviços"));
    EXPECT_EQ(servicos.NomeClasse(), "TFCadServicos");
    // Overlong texts cannot be typed or pasted.
    auto* descricao = qobject_cast<QLineEdit*>(servicos.Controle("ed_descricao"));
    // Two hundred letters go in and the first 150 stay: the descriptor's length limit cuts text
    // set by code as well as typed text.
    descricao->setText(QString(200, QLatin1Char('A')));
    EXPECT_EQ(descricao->text(), QString(150, QLatin1Char('A')));
    descricao->clear();
    // The form is not in edition here, so the field is enabled by hand; a disabled widget takes no
    // key events and the keys below would be lost.
    descricao->setEnabled(true);
    // Real key events are used because the upper case is applied to typing: "consultoria" becomes
    // "CONSULTORIA".
    QTest::keyClicks(descricao, QStringLiteral("consultoria"));
    EXPECT_EQ(descricao->text(), QStringLiteral("CONSULTORIA"));
    auto* aliquota = qobject_cast<QLineEdit*>(servicos.Controle("ed_aliquota_iss"));
    aliquota->setText(QStringLiteral("5,00"));
    EXPECT_EQ(aliquota->text(), QStringLiteral("5,00"));
    TFCadTIDAMTipo tipos(nullptr, Provedor());
    auto* codigo = qobject_cast<QLineEdit*>(tipos.Controle("ed_codigo"));
    codigo->setEnabled(true);
    // The letter is refused and the digit kept, so "A7" leaves "7": this code field takes numbers
    // only, unlike the description above.
    QTest::keyClicks(codigo, QStringLiteral("A7"));
    EXPECT_EQ(codigo->text(), QStringLiteral("7"));
}

// The same list in the same mode is opened twice and differs only in the answer to the system-user
// question. A change in the button bar can therefore come from that answer alone.
TEST_F(TJanelas, ANonSystemUserSeesTheCityListWithoutButtons) {
    for (bool sistema : {false, true}) {
        auto form = Abrir<TFCadTICidade>(Zuv::Ui::ModoPadraoFormManager, sistema);
        form->show();
        QApplication::processEvents();
        EXPECT_EQ(form->ButtonBarShown(), sistema);
        // At least two, not exactly two: the fixture inserts two cities, and the database may
        // bring others with it.
        EXPECT_GE(form->Grid()->RecordCount(), 2);
        form->close();
    }
}

TEST_F(TJanelas, ReferenceListsOpenWithoutButtonPanelAndTheActivityListHoldsOnlySubclasses) {
    // Search only, with the grid panel and without the button panel. This is the mode a lookup
    // uses for a list that the user may read but not change.
    const Zuv::Ui::TModo busca{E::modoSomenteBusca, E::pnlGrid};
    auto lcp = Abrir<TFCadTILCP116>(busca, false);
    lcp->show();
    QApplication::processEvents();
    EXPECT_FALSE(lcp->ButtonBarShown());
    EXPECT_GT(lcp->Grid()->RecordCount(), 0);
    auto cnae = Abrir<TFCadTICNAE>(busca, true);
    cnae->show();
    QApplication::processEvents();
    EXPECT_FALSE(cnae->ButtonBarShown());
    ASSERT_GT(cnae->Grid()->RecordCount(), 0);
    // The subclass is read from the grid's current row. A class or group of activities without one
    // must not appear in this list.
    EXPECT_FALSE(cnae->Grid()->FieldValue("SUBCLASSE").IsNull());
    // Even opened in the register mode a reference list offers no change.
    auto generica = Abrir<TFCadTIGenerica>(Zuv::Ui::ModoPadraoFormManager, false);
    generica->show();
    QApplication::processEvents();
    EXPECT_FALSE(generica->btNovo()->isEnabled());
    // Passes both when the grid has no ID column and when it has one that is hidden. ColumnIndex
    // gives a negative number for an unknown field, which must be tested before it is used as an
    // index.
    EXPECT_TRUE(generica->Grid()->ColumnIndex("ID") < 0 ||
                !generica->Grid()->ColumnVisible(generica->Grid()->ColumnIndex("ID")));
    // The generic table's ID and TABELA: shown, and offered in the column chooser, to system users only; the
    // activity list names its one-letter columns whole there and never offers its active flag.
    for (const bool sistema : {false, true}) {
        SCOPED_TRACE(sistema ? "sistema" : "comum");
        auto tabela = Abrir<TFCadTIGenerica>(Zuv::Ui::ModoPadraoFormManager, sistema);
        tabela->show();
        QApplication::processEvents();
        auto& grade = *tabela->Grid();
        // ChooserColumns gives column indexes, so they can be compared directly with what
        // ColumnIndex returns.
        const auto oferecidas = grade.ChooserColumns();
        for (const char* campo : {"ID", "TABELA"}) {
            const int c = grade.ColumnIndex(campo);
            // Here the column must exist, because ColumnVisible and the count below are asked
            // about its index.
            ASSERT_GE(c, 0) << campo;
            EXPECT_EQ(grade.ColumnVisible(c), sistema) << campo;
            // The count must be exactly one for a system user, which also catches a column offered
            // twice, and zero for a common user.
            EXPECT_EQ(std::count(oferecidas.begin(), oferecidas.end(), c), sistema ? 1 : 0) << campo;
        }
    }
    // The captions are gathered in the chooser's own order and compared as a whole list. A
    // missing, added or moved column fails just as a wrong caption does.
    QStringList escolha;
    for (int c : cnae->Grid()->ChooserColumns())
        escolha << Platform::Widgets::ChooserCaption(
            cnae->Grid()->Model().Columns()[static_cast<std::size_t>(c)]);
    EXPECT_EQ(escolha, (QStringList{"CÓDIGO", "DENOMINAÇÃO", "SESSÃO", "DIVISÃO", "GRUPO", "CLASSE", "VERSÃO",
                                    "CÓDIGO INTERNO", "NOTA EXPLICATIVA"}));
}

// Two ways into the same register. From the menu it filters by the municipality's city; as a
// lookup it takes the filter and the city of its caller.
TEST_F(TJanelas, StreetsOpenOnTheMunicipalityCityOrOnTheCallersFilter) {
    auto menu = Abrir<TFCadLogradouros>(Zuv::Ui::ModoPadraoFormManager, false);
    menu->show();
    QApplication::processEvents();
    // Both fixture streets are in the table, so one row proves that the default filter was
    // applied. It is the street in Porto Alegre, the city that the form's services report.
    EXPECT_EQ(menu->Grid()->RecordCount(), 1);
    EXPECT_EQ(menu->Grid()->FieldValue("CIDADE").AsString(), "PORTO ALEGRE");
    EXPECT_EQ(menu->windowTitle(), QStringLiteral("Cadastro de Logradouros"));
    menu->close();
    // A taxpayer's lookup: its own city filter, no default one; "Novo" proposes its city.
    auto lookup = Abrir<TFCadLogradouros>(Zuv::Ui::ModoPadraoLookup, false);
    // The default filter is switched off and the caller's own condition set before show(), since
    // the list is loaded then. With the default left on, the municipality's city would compete
    // with city 9002.
    lookup->iniciar_com_filtro() = false;
    lookup->ibge_cidade() = "4300406";
    lookup->Presenter().SENTENCA_WHERE = "ID_CIDADE = 9002";
    lookup->show();
    QApplication::processEvents();
    EXPECT_EQ(lookup->Grid()->RecordCount(), 1);
    EXPECT_EQ(lookup->Grid()->FieldValue("CIDADE").AsString(), "ALEGRETE");
    lookup->Presenter().SetVerificarPermissao([](const std::string&) {});
    lookup->Presenter().BtNovo();
    // The new street starts with the code given in ibge_cidade, and the label beside it was looked
    // up from that code: 4300406 gives ALEGRETE.
    EXPECT_EQ(qobject_cast<QLineEdit*>(lookup->Controle("ed_cidade"))->text(), QStringLiteral("4300406"));
    EXPECT_EQ(lookup->RotuloLookup("ed_cidade")->text(), QStringLiteral("ALEGRETE"));
}

TEST_F(TJanelas, CityLookupsOfStreetsAndDistrictsAndThePopupsOwnPrefix) {
    auto rua = Abrir<TFCadLogradouros>(Zuv::Ui::ModoPadraoFormManager, true);
    auto bairro = Abrir<TFCadBairros>(Zuv::Ui::ModoPadraoFormManager, true);
    // Each click ends in the fixture's recording function, so Popups gets one entry per click in
    // this order: the street's city, the district's city, the street's type.
    static_cast<Platform::Widgets::TButtonEdit*>(rua->Controle("ed_cidade"))->ClickButton();
    static_cast<Platform::Widgets::TButtonEdit*>(bairro->Controle("ed_cidade"))->ClickButton();
    static_cast<Platform::Widgets::TButtonEdit*>(rua->Controle("ed_tipo"))->ClickButton();
    // Asserted before the entries are read, since indexing a shorter vector would be undefined
    // behaviour.
    ASSERT_EQ(Popups.size(), 3u);
    EXPECT_EQ(Popups[0].Classe, "TFCadTICidade");
    EXPECT_TRUE(Popups[0].Modo.Contains(E::modoSomenteBusca));
    // The two city lookups open the same class in different modes: from a street the city list is
    // only searched, from a district it also offers "Novo".
    EXPECT_FALSE(Popups[0].Modo.Contains(E::btnNovoEnabled));
    EXPECT_EQ(Popups[1].Classe, "TFCadTICidade");
    EXPECT_TRUE(Popups[1].Modo.Contains(E::btnNovoEnabled));
    EXPECT_EQ(Popups[2].Classe, "TFCadTipoLogradouros");
    // The popup carries its own permission prefix, so rights are checked for the street types and
    // not for the register that opened them.
    EXPECT_EQ(Popups[2].Prefixo, "TAB_TP_LOGR");
}

// One agreement from a blank form to a stored row: the kind decides which fields are required, the
// bank is found by its code, a missing field refuses the save, and filling it lets the same form
// save.
TEST_F(TJanelas, AgreementIsSavedWithTheRequiredSetOfItsKind) {
    auto form = Abrir<TFCadConvenios>(Zuv::Ui::ModoPadraoFormManager, false);
    form->Presenter().SetVerificarPermissao([](const std::string&) {});
    form->show();
    QApplication::processEvents();
    form->Presenter().BtNovo();
    // Tag 1 marks a required field. A new agreement starts as kind FEBRABAN, whose page is the
    // first one, so that page's company number is already required.
    EXPECT_EQ(Platform::Widgets::Tag(form->Controle("ed_febraban_empresa")), 1);
    EXPECT_EQ(form->Notebook("tipo")->currentIndex(), 0);
    // Gives the field's control as a line edit, or null when the field has another kind of
    // control, such as a combo box.
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form->Controle(ACampo)); };
    Digitar(texto("ed_data"), QStringLiteral("16/12/2026"));
    // The bank's code is found as typed with or without its zeros; an unknown one says so when left.
    for (const char* codigo : {"1", "01", "0001", "001"}) {
        Digitar(texto("ed_banco"), QString::fromUtf8(codigo));
        EXPECT_EQ(form->RotuloLookup("ed_banco")->text(), QStringLiteral("BANCO DO BRASIL")) << codigo;
    }
    Digitar(texto("ed_banco"), QStringLiteral("104"));
    // An unknown code empties the label at once, while the message waits until the focus leaves
    // the field. A user halfway through typing a code is therefore not interrupted.
    EXPECT_EQ(form->RotuloLookup("ed_banco")->text(), QString());
    // Moving to the next field is what triggers the check of the code left behind.
    texto("ed_banco_agencia")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(UltimaMensagem(*Dialogos), "Banco não encontrado!");
    Digitar(texto("ed_banco"), QStringLiteral("1"));
    Digitar(texto("ed_banco_agencia"), QStringLiteral("pagável em qualquer banco"));
    Digitar(texto("ed_numero_convenio"), QStringLiteral("654321"));
    // Picks the item of the combo box by its code rather than by its position or caption.
    EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_febraban_produto")), "8");
    Digitar(texto("ed_febraban_segmento"), QStringLiteral("1"));
    Digitar(texto("ed_febraban_valor"), QStringLiteral("6"));
    // The answer is queued before the click because a question is asked and answered inside it.
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(UltimaMensagem(*Dialogos),
              "Preencha todos os campos obrigatórios!\rO campo \"Empresa\" não foi preenchido.");
    // Still the fixture's single agreement: the refused save wrote nothing.
    EXPECT_EQ(Scalar(*Db.Connection(), "select count(*) from tb_convenio").AsInt64(), 1);
    Digitar(texto("ed_febraban_empresa"), QStringLiteral("4321"));
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    // Besides the typed number, the row must hold what the form filled in by itself: pix "N", the
    // kind FEBRABAN and an empty BACEN account, stored as an empty string and not as null. The
    // bank typed as "1" is stored as its id, 9001.
    EXPECT_EQ(Scalar(*Db.Connection(),
                     "select count(*) from tb_convenio where numero_convenio = '654321' and "
                     "pix = 'N' and tipo = 'FEBRABAN' and bacen_conta = '' and id_banco = 9001")
                  .AsInt64(),
              1);
}

TEST_F(TJanelas, CancellationDialogRefusesABlankOrUnknownReason) {
    // The reason whose code is typed further down; the dialog looks codes up in this table through
    // the shared connection.
    Exec(*Db.Connection(), "insert into tb_motivo_cancelamento (id_motivo_cancelamento, descricao) values "
                           "(9001, 'ORDEM JUDICIAL TESTE')");
    TFCancelarImovel dialogo(nullptr, Provedor());
    dialogo.show();
    QApplication::processEvents();
    // A single border: the dialog keeps its size (the window manager is told so, a hint it may ignore).
    EXPECT_EQ(dialogo.minimumSize(), dialogo.maximumSize());
    // Equal minimum and maximum sizes would also hold if both were empty, so the size is checked
    // to be a real one.
    EXPECT_FALSE(dialogo.minimumSize().isEmpty());
    // A text to type and the message it must bring. The blank and the unknown code are refused
    // with different words.
    struct Case {
        const char* texto;
        const char* mensagem;
    };
    for (const Case& c : {Case{"", "Informe o motivo do cancelamento!"},
                          Case{"8888", "Motivo de Cancelamento não encontrado!"}}) {
        dialogo.ed_motivo->setText(QString::fromLatin1(c.texto));
        dialogo.RzBitBtn1->click();
        // A refused "OK" leaves the dialog open, so the user can correct the code without starting
        // again.
        EXPECT_TRUE(dialogo.isVisible()) << c.texto;
        EXPECT_EQ(UltimaMensagem(*Dialogos), c.mensagem) << c.texto;
    }
    dialogo.ed_motivo->setText(QStringLiteral("9001"));
    // The label follows the text as soon as it changes; no end of editing was emitted here.
    EXPECT_EQ(dialogo.lb_motivo->text(), QStringLiteral("ORDEM JUDICIAL TESTE"));
    dialogo.RzBitBtn1->click();
    // "OK" with a known reason accepts the dialog, and Motivo() hands the caller the reason's id
    // as a number.
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(dialogo.Motivo(), 9001);
}

// The text and the horizontal alignment of a grid cell, in the row whose key column shows the key.
struct RCelulaGrade {
    QString Texto;
    Qt::Alignment Alinhamento;
};
// The cell is found by value, since its row number depends on the sort order and on the rows the
// database brings. The first row whose key column shows AValor is taken. With no such row or no
// such column the test is marked failed and an empty cell returned, so the comparisons that follow
// still run.
RCelulaGrade CelulaGrade(Zuv::Ui::TServerGridView& AGrade, const std::string& AChave, const QString& AValor,
                         const std::string& ACampo) {
    auto& modelo = AGrade.Model();
    // The grid loads its rows in portions; without this the wanted row might not be in the model
    // yet.
    modelo.FetchAll();
    const int chave = AGrade.ColumnIndex(AChave), campo = AGrade.ColumnIndex(ACampo);
    // An unknown column gives a negative index. The condition then stops the loop before its first
    // pass, and the failure below is reported instead.
    for (int linha = 0; chave >= 0 && campo >= 0 && linha < modelo.rowCount(); ++linha)
        if (modelo.CellText(linha, chave) == AValor) {
            const QVariant a = modelo.data(modelo.index(linha, campo), Qt::TextAlignmentRole);
            // The alignment is reduced to its horizontal part, because the role may carry a
            // vertical flag as well. No alignment from the model becomes an empty one, which the
            // cases expect for plain text.
            return {modelo.data(modelo.index(linha, campo), Qt::DisplayRole).toString(),
                    a.isValid() ? Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask : Qt::Alignment()};
        }
    ADD_FAILURE() << "no row " << AValor.toStdString() << " in " << AChave;
    return {};
}

// Rows with known values are stored first, then one window per case is opened and a single cell is
// compared as the grid shows it, with its number format and its horizontal alignment.
TEST_F(TJanelas, GridsWriteTheDescriptorsFormatsAndAlignments) {
    auto& c = *Db.Connection();
    Exec(c,
         "insert into tb_natureza_itbi (codigo, descricao, permitir_transmitente, fracao_sobre_valor_venal) "
         "values ('90', 'NATUREZA TESTE', 'S', 1250.5)");
    Exec(c,
         "insert into tb_servico (id_servico, descricao, iss_aliquota, reducao_base_calculo, inss_cobranca, "
         "taxa_cobranca) values (9001, 'SERVIÇO TESTE', 2.5, 0, 'N', 'N')");
    Exec(c,
         "insert into tb_ir (id_ir, data, deducao_simplificada, faixa1, aliquota1, deducao1, aliquota_irpj) "
         "values (9001, '2031-07-01', 564.8, 2259.2, 7.5, 169.44, 1.5)");
    Exec(c, "insert into ti_segmentos (codigo, descricao) values ('Z', 'SEGMENTO TESTE')");
    Exec(c,
         "insert into tb_receita (id_receita, codigo, descricao, valor_tipo, valor, possui_teto, valor_teto) "
         "values (9801, '11120200', 'RECEITA DE TESTE', 'I', 1234.5, 'S', 20000)");
    Exec(c, "insert into tb_tomador (id_tomador, tipo, nome, cpf_cnpj, orgao_publico) values (9001, 'J', "
            "'CAMARA MUNICIPAL', '11222333000181', 'S')");
    // A case holds a function that opens the window, the key column and value that find the row,
    // and the column with its expected text and alignment. With a function in place of a window,
    // one form at a time is open.
    struct Case {
        std::function<std::unique_ptr<TFCadRegistro>()> abrir;
        std::string chave;
        QString valor;
        std::string campo;
        QString texto;
        Qt::Alignment alinhamento;
    };
    // A template lambda that learns the form's class from the type of its argument. The argument
    // is a null pointer used only as a type tag and is not dereferenced. The inner function does
    // the opening, later, when the loop calls it.
    const auto abrir = [this]<class F>(F*) {
        return std::function<std::unique_ptr<TFCadRegistro>()>([this] {
            return std::unique_ptr<TFCadRegistro>(Abrir<F>(Zuv::Ui::ModoPadraoFormManager, true));
        });
    };
    // Numbers use the Brazilian form, with a dot for thousands and a comma for decimals: 1250.5 is
    // shown as "1.250,50 %" and 2.5 as "2,50". An empty Qt::Alignment() means that the column asks
    // for no alignment.
    const Case casos[] = {
        {abrir(static_cast<TFCadNaturezaITBI*>(nullptr)), "CODIGO", QStringLiteral("90"),
         "FRACAO_SOBRE_VALOR_VENAL", QStringLiteral("1.250,50 %"), Qt::AlignRight},
        {abrir(static_cast<TFCadServicos*>(nullptr)), "ID_SERVICO", QStringLiteral("9001"), "ISS_ALIQUOTA",
         QStringLiteral("2,50"), Qt::AlignRight},
        {abrir(static_cast<TFCadIR*>(nullptr)), "ID_IR", QStringLiteral("9001"), "DATA",
         QStringLiteral("01/07/2031"), Qt::Alignment()},
        // A text code stands at the right where its screen says so, and only there.
        {abrir(static_cast<TFCadTISegmentos*>(nullptr)), "DESCRICAO", QStringLiteral("SEGMENTO TESTE"),
         "CODIGO", QStringLiteral("Z"), Qt::AlignRight},
        {abrir(static_cast<TFCadTISegmentos*>(nullptr)), "CODIGO", QStringLiteral("Z"), "DESCRICAO",
         QStringLiteral("SEGMENTO TESTE"), Qt::Alignment()},
        // The budget code through its mask, rates and ceilings with two decimals, the value type centred.
        {abrir(static_cast<TFCadReceitas*>(nullptr)), "ID_RECEITA", QStringLiteral("9801"), "CODIGO",
         QStringLiteral("1112.02.00"), Qt::Alignment()},
        {abrir(static_cast<TFCadReceitas*>(nullptr)), "ID_RECEITA", QStringLiteral("9801"), "VALOR",
         QStringLiteral("1.234,50"), Qt::AlignRight},
        {abrir(static_cast<TFCadReceitas*>(nullptr)), "ID_RECEITA", QStringLiteral("9801"), "VALOR_TETO",
         QStringLiteral("20.000,00"), Qt::AlignRight},
        {abrir(static_cast<TFCadReceitas*>(nullptr)), "ID_RECEITA", QStringLiteral("9801"), "VALOR_TIPO",
         QStringLiteral("I"), Qt::AlignHCenter},
        {abrir(static_cast<TFCadTomadores*>(nullptr)), "ID_TOMADOR", QStringLiteral("9001"), "TIPO",
         QStringLiteral("J"), Qt::AlignHCenter},
    };
    for (const auto& caso : casos) {
        auto form = caso.abrir();
        // Two cases can share a form class, so the failure trace names the class together with the
        // column.
        SCOPED_TRACE(form->NomeClasse() + " " + caso.campo);
        form->show();
        QApplication::processEvents();
        const RCelulaGrade celula = CelulaGrade(*form->Grid(), caso.chave, caso.valor, caso.campo);
        EXPECT_EQ(celula.Texto, caso.texto);
        EXPECT_EQ(celula.Alinhamento, caso.alinhamento);
        form->close();
    }
}

TEST_F(TJanelas, ServiceListAndActivityCodesAreMaskedEdits) {
    // In LIKE an underscore stands for exactly one character, so the pattern picks codes such as
    // "14.01" and passes over the shorter group codes.
    const QString item = QString::fromStdString(
        Scalar(*Db.Connection(), "select min(codigo) from ti_lcp116 where codigo like '__.__'").AsString());
    // Also stops the test when no code matched, as the text would then be empty and the lookups
    // below would have nothing to find.
    ASSERT_EQ(item.size(), 5);
    // The item without its dot, typed later into the masked edit, which supplies the dot itself.
    QString digitos = item;
    digitos.remove(QLatin1Char('.'));
    auto servicos = Abrir<TFCadServicos>(Zuv::Ui::ModoPadraoFormManager, true);
    auto cnae = Abrir<TFCadTICNAE>(Zuv::Ui::ModoPadraoFormManager, true);
    auto* lcp = qobject_cast<QLineEdit*>(servicos->Controle("ed_codigo_servico"));
    auto* atividade = qobject_cast<QLineEdit*>(cnae->Controle("ed_codigo"));
    ASSERT_TRUE(lcp && atividade);
    lcp->setEnabled(true);
    atividade->setEnabled(true);
    // Either digitado or colado is filled: the first is typed key by key, the second goes through
    // the clipboard. The last member is the text the mask must show afterwards.
    struct Case {
        QLineEdit* edit;
        QString digitado, colado, texto;
    };
    // Letters are refused where the mask wants digits; a pasted code, formatted or not, keeps its digits.
    for (const Case& c : {Case{lcp, QStringLiteral("0x1.0y5"), {}, QStringLiteral("01.05")},
                          Case{lcp, {}, QStringLiteral("14.01"), QStringLiteral("14.01")},
                          Case{lcp, {}, QStringLiteral("1401"), QStringLiteral("14.01")},
                          Case{lcp, {}, QStringLiteral("1a4b0c1"), QStringLiteral("14.01")},
                          Case{atividade, QStringLiteral("6201501"), {}, QStringLiteral("6201-5/01")},
                          Case{atividade, {}, QStringLiteral("6201-5/01"), QStringLiteral("6201-5/01")},
                          Case{atividade, {}, QStringLiteral("62015019999"), QStringLiteral("6201-5/01")}}) {
        // Each case starts from an empty field with the cursor at the mask's first place. Keys and
        // pasted text go in at the cursor, so one left at the end would push the digits past the
        // mask.
        c.edit->clear();
        c.edit->setFocus();
        c.edit->home(false);
        if (!c.digitado.isEmpty())
            QTest::keyClicks(c.edit, c.digitado);
        else {
            // An empty digitado means a paste. Of "62015019999" the mask has room for seven
            // digits, so the last four are dropped and "6201-5/01" remains.
            QApplication::clipboard()->setText(c.colado);
            c.edit->paste();
        }
        EXPECT_EQ(c.edit->text(), c.texto) << (c.digitado + c.colado).toStdString();
    }
    // The service's item is found by its formatted code; an edit that holds only the mask's literals is
    // empty.
    lcp->clear();
    // The line edit still shows the mask's dot when it is empty, but Texto gives an empty string.
    // The required-field check can therefore tell that nothing was entered.
    EXPECT_EQ(servicos->Texto("ed_codigo_servico"), "");
    lcp->home(false);
    lcp->insert(digitos);
    // The digits went in without the dot and come out with it, in the form in which the table
    // stores the code, so the lookup can find the item.
    EXPECT_EQ(servicos->Texto("ed_codigo_servico"), item.toStdString());
    EXPECT_FALSE(servicos->RotuloLookup("ed_codigo_servico")->text().isEmpty());
    servicos->Presenter().SetVerificarPermissao([](const std::string&) {});
    servicos->show();
    QApplication::processEvents();
    servicos->Presenter().BtNovo();
    Digitar(qobject_cast<QLineEdit*>(servicos->Controle("ed_descricao")), QStringLiteral("SERVIÇO SEM ITEM"));
    lcp->clear();
    // The description is filled and the item is blank, so the refusal can only be about the item.
    Dialogos->PushAnswer(true);
    servicos->btSalvar()->click();
    EXPECT_EQ(UltimaMensagem(*Dialogos), "É necessário informar um código de serviço da lei 116/2003!");
    // The refused save left no row with this description.
    EXPECT_EQ(Scalar(*Db.Connection(), "select count(*) from tb_servico where descricao = 'SERVIÇO SEM ITEM'")
                  .AsInt64(),
              0);
}

TEST_F(TJanelas, CancellationDialogOpensByClassNameAndGivesTheReasonBack) {
    Exec(*Db.Connection(), "insert into tb_motivo_cancelamento (id_motivo_cancelamento, descricao) values "
                           "(9002, 'DESAPROPRIAÇÃO TESTE')");
    // The dialog is opened by name through the form manager, which knows it only after this
    // registration.
    RegisterRegistersUiClasses();
    auto& manager = Zuv::Ui::FormManager();
    ASSERT_TRUE(manager.TelaRegistrada("TFCancelarImovel"));
    // The same code is typed in both cases. Only the button differs, and with it the result and
    // the reason that the caller receives.
    struct Case {
        QString codigo;
        bool ok;
        int resultado, motivo;
    };
    for (const Case& c : {Case{QStringLiteral("9002"), true, QDialog::Accepted, 9002},
                          Case{QStringLiteral("9002"), false, QDialog::Rejected, 0}}) {
        Zuv::Ui::TFormCadastroEntry entry;
        QString rotulo;
        // This hook receives the dialog before it is shown. AbrirTela does not return until the
        // dialog closes, so the test's typing has to be arranged from here.
        entry.BeforeShowProc = [&](const Zuv::Ui::TBeforeShowArgs& AArgs) {
            auto* dialogo = qobject_cast<TFCancelarImovel*>(AArgs.Form());
            ASSERT_TRUE(dialogo);
            // Once the modal run shows it: the code typed, then "OK" or "Cancelar".
            QTimer::singleShot(0, dialogo, [dialogo, &rotulo, &c] {
                dialogo->ed_motivo->setText(c.codigo);
                rotulo = dialogo->lb_motivo->text();
                (c.ok ? dialogo->RzBitBtn1 : dialogo->RzBitBtn2)->click();
            });
        };
        // Both start at -1, a value that neither case expects. A hook that did not run therefore
        // cannot be mistaken for Rejected or for the reason 0, which are both zero.
        int resultado = -1, motivo = -1;
        // The result is read here because the dialog is still alive in this hook; after AbrirTela
        // it may be gone.
        entry.AfterCloseProc = [&](const Zuv::Ui::TAfterCloseArgs& AArgs) {
            auto* dialogo = qobject_cast<TFCancelarImovel*>(AArgs.Form());
            ASSERT_TRUE(dialogo);
            resultado = dialogo->result();
            motivo = dialogo->Motivo();
        };
        // A dialog run modally is over when the call returns, so no window is given back.
        EXPECT_EQ(manager.AbrirTela("TFCancelarImovel", entry), nullptr);
        EXPECT_EQ(rotulo, QStringLiteral("DESAPROPRIAÇÃO TESTE"));
        EXPECT_EQ(resultado, c.resultado);
        // After "Cancelar" the reason is 0 although the code was found and its label shown, so the
        // caller cannot take a reason the user gave up.
        EXPECT_EQ(motivo, c.motivo);
    }
}

TEST_F(TJanelas, SelicPivotHasItsFieldHeadersAndFocusesTheChosenCellAfterEachReload) {
    // The table is emptied and gets one rate, March 2025, so the pivot's rows are known: the year
    // of the fixed date and 2025.
    Exec(*Db.Connection(), "delete from tc_selic");
    Exec(*Db.Connection(), "insert into tc_selic (id, ano, mes, valor) values (-1, 2025, 3, 1.05)");
    // The window gets its date from a function. With 16/12/2026 fixed, the years and months on
    // screen do not depend on the day the test runs.
    TFCadSELIC form(
        nullptr, Provedor(), [] { return Platform::Rtl::EncodeDate(2026, 12, 16); }, Explorer);
    form.resize(760, 420);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.CabecalhoAno()->text(), QStringLiteral("Ano"));
    EXPECT_EQ(form.CabecalhoMes()->text(), QStringLiteral("Mês"));
    // "Ano" stands over the years, "Mês" over the months.
    const QPoint anos = form.Grade()->verticalHeader()->mapTo(&form, QPoint(0, 0));
    // Header positions are relative to their own parents; mapped to the form they can be compared
    // with one another.
    const QPoint meses = form.Grade()->horizontalHeader()->mapTo(&form, QPoint(0, 0));
    EXPECT_LE(form.CabecalhoAno()->mapTo(&form, QPoint(0, 0)).x(), anos.x());
    // Two pixels of tolerance leave room for the frames around the grid and the label.
    EXPECT_NEAR(form.CabecalhoMes()->mapTo(&form, QPoint(0, 0)).x(), meses.x(), 2);
    EXPECT_LT(form.CabecalhoMes()->mapTo(&form, QPoint(0, 0)).y(), meses.y());
    EXPECT_EQ(form.Modelo()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("1"));
    // With no cell chosen yet, the first reload focuses the top left one.
    EXPECT_EQ(form.Grade()->currentIndex(), form.Modelo()->index(0, 0));
    // A double click on a data cell enters its rate; after "OK" the same cell is focused again.
    const QModelIndex marco = form.Modelo()->index(1, 2);
    // The cell is row 1, column 2. Years run downwards from the newest, 2026 then 2025, and
    // columns count months from zero, so column 2 is March.
    const QRect r = form.Grade()->visualRect(marco);
    // A double click is a press and a double-click press at one place.
    QTest::mouseClick(form.Grade()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(form.Grade()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(form.Painel()->isVisible());
    EXPECT_EQ(form.ed_ano->text(), QStringLiteral("2025"));
    EXPECT_EQ(form.ed_mes->text(), QStringLiteral("03"));
    EXPECT_EQ(form.ed_valor->text(), QStringLiteral("1,05 %"));
    // Year and month are already known from the cell, so the cursor goes straight to the rate.
    EXPECT_EQ(QApplication::focusWidget(), form.ed_valor);
    form.ed_valor->setText(QStringLiteral("1,15"));
    form.btSalvar->click();
    // Saving closes the panel, reloads the pivot and gives the focus back to the cell that was
    // edited. The typed "1,15" is read from the model as "1,15 %", which shows that the rate went
    // through the table.
    EXPECT_FALSE(form.Painel()->isVisible());
    EXPECT_EQ(form.Grade()->currentIndex(), marco);
    EXPECT_EQ(marco.data().toString(), QStringLiteral("1,15 %"));
    // A double click below the rows enters a month by hand, from the year on.
    QTest::mouseDClick(form.Grade()->viewport(), Qt::LeftButton, {},
                       QPoint(r.center().x(), form.Grade()->viewport()->height() - 3));
    EXPECT_TRUE(form.Painel()->isVisible());
    // No cell lies under the pointer, so the year is a blank "0000" and gets the focus, where a
    // cell would have filled it in.
    EXPECT_EQ(form.ed_ano->text(), QStringLiteral("0000"));
    EXPECT_EQ(QApplication::focusWidget(), form.ed_ano);
    form.btFechar->click();
    EXPECT_FALSE(form.Painel()->isVisible());
}

// Closing a window runs nothing of it once its destruction has begun: the SELIC table's grid asks for its
// headers while the window closes, and a register's masked field reports the end of its editing then.
TEST_F(TJanelas, ClosingTheSelicTableOrARegisterWithTheFocusInAMaskedFieldTouchesNothingOfTheClosedForm) {
    // The destruction is the thing under test here: the windows are held by smart pointers and
    // released at a chosen moment, while the grid or a masked field has the focus.
    Exec(*Db.Connection(), "delete from tc_selic");
    Exec(*Db.Connection(), "insert into tc_selic (id, ano, mes, valor) values (-1, 2025, 3, 1.05)");
    for (int vez = 0; vez < 2; ++vez) {
        auto selic = std::make_unique<TFCadSELIC>(
            nullptr, Provedor(), [] { return Platform::Rtl::EncodeDate(2026, 12, 16); }, Explorer);
        selic->show();
        QApplication::processEvents();
        ASSERT_GE(selic->Modelo()->rowCount(), 2);
        // A grid with the focus takes part in the focus changes of the closing window, which is
        // the situation wanted.
        selic->Grade()->setFocus();
        QApplication::processEvents();
        // Whoever listens for the window's end (a shell's list of open windows) hears it while the window's
        // children are still there, and the grid then shows what its model gives: its rows and their headers.
        bool ouvido = false;
        // Qt emits destroyed from the base destructor, when the form's own members are gone but
        // its child widgets are still there. The connection is direct, so the function runs during
        // the reset below. The grid is held in a QPointer, which would read null had it been
        // deleted earlier.
        QObject::connect(selic.get(), &QObject::destroyed,
                         [grade = QPointer<QTableView>(selic->Grade()), &ouvido] {
                             ASSERT_FALSE(grade.isNull());
                             // None once the grid has let go of its model.
                             if (const QAbstractItemModel* modelo = grade->model())
                                 for (int linha = 0; linha < modelo->rowCount(); ++linha)
                                     std::ignore = modelo->headerData(linha, Qt::Vertical, Qt::DisplayRole);
                             // Set at the very end, so a failed assertion above, which leaves the
                             // function early, also leaves the flag false.
                             ouvido = true;
                         });
        // The form is destroyed here, and with it the signal above is sent.
        selic.reset();
        EXPECT_TRUE(ouvido);
        QApplication::processEvents();
    }
    // The second part: a register whose budget code is being typed when the window goes away.
    auto form = Abrir<TFCadReceitas>(Zuv::Ui::ModoPadraoFormManager, false);
    form->Presenter().SetVerificarPermissao([](const std::string&) {});
    form->show();
    QApplication::processEvents();
    form->Presenter().BtNovo();
    auto* codigo = qobject_cast<QLineEdit*>(form->Controle("ed_codigo_orcamento"));
    ASSERT_NE(codigo, nullptr);
    // Without a mask the field would not be the kind this test is about, so the test stops here
    // instead of passing for nothing.
    ASSERT_FALSE(codigo->inputMask().isEmpty());
    codigo->setFocus();
    // Four of the eight digits, so the editing is still under way when the form is destroyed.
    QTest::keyClicks(codigo, QStringLiteral("1112"));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), codigo);
    // No value is compared afterwards. The test passes when the destruction and the events still
    // pending run without touching the released form.
    form.reset();
    QApplication::processEvents();
}

TEST_F(TJanelas, RevenueShowsItsBudgetCodeMaskedAndTheAgreementLabel) {
    auto form = Abrir<TFCadReceitas>(Zuv::Ui::ModoPadraoFormManager, false);
    form->Presenter().SetVerificarPermissao([](const std::string&) {});
    form->show();
    QApplication::processEvents();
    form->Presenter().BtNovo();
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form->Controle(ACampo)); };
    // Eight digits typed without dots; the mask puts them in place, so "11120200" reads
    // "1112.02.00".
    QTest::keyClicks(texto("ed_codigo_orcamento"), QStringLiteral("11120200"));
    EXPECT_EQ(texto("ed_codigo_orcamento")->text(), QStringLiteral("1112.02.00"));
    // The label is not one column of the agreement: it is put together from the company number
    // 1234 and the bank text of the fixture's row.
    Digitar(texto("ed_convenio"), QStringLiteral("9001"));
    EXPECT_EQ(form->RotuloLookup("ed_convenio")->text(),
              QStringLiteral("Empresa: 1234, Banco: PAGÁVEL EM QUALQUER BANCO"));
    Digitar(texto("ed_descricao"), QStringLiteral("taxa de licença"));
    EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_tipo")), "U");
    Digitar(texto("ed_aliquota"), QStringLiteral("3,5"));
    // Choosing "S" for the ceiling enables its value, and the save then demands it. Choosing "N"
    // further down disables it again and lifts the demand.
    EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_possui_teto")), "S");
    EXPECT_TRUE(texto("ed_teto")->isEnabled());
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(UltimaMensagem(*Dialogos),
              "Preencha todos os campos obrigatórios!\rO campo \"Valor do Teto Máximo\" não foi preenchido.");
    EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_possui_teto")), "N");
    EXPECT_FALSE(texto("ed_teto")->isEnabled());
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    // The code is stored without its dots, and the ceiling that does not apply is stored as null
    // rather than as zero.
    EXPECT_EQ(Scalar(*Db.Connection(), "select count(*) from tb_receita where codigo = '11120200' and "
                                       "valor_teto is null and id_convenio = 9001 and valor_tipo = 'U'")
                  .AsInt64(),
              1);
}

namespace {

// Whether a control is of the kind the generic form makes for a field kind.
bool ControleDoTipoCampo(QWidget* AControle, TTipoCampo ATipo) {
    // One branch per field kind. The masked and button edits are line edits too, so the order of
    // the questions matters for the default.
    switch (ATipo) {
    case TTipoCampo::Lista:
        return qobject_cast<QComboBox*>(AControle) != nullptr;
    case TTipoCampo::Lookup:
        return qobject_cast<Platform::Widgets::TButtonEdit*>(AControle) != nullptr;
    case TTipoCampo::Data:
        return qobject_cast<Platform::Widgets::TMaskEdit*>(AControle) != nullptr;
    case TTipoCampo::Memo:
        return qobject_cast<QPlainTextEdit*>(AControle) != nullptr;
    default:
        // A button edit or a masked edit would also pass a cast to QLineEdit. Both are therefore
        // excluded, or a plain text field built as a lookup would go unnoticed.
        return qobject_cast<QLineEdit*>(AControle) &&
               !qobject_cast<Platform::Widgets::TButtonEdit*>(AControle) &&
               !qobject_cast<Platform::Widgets::TMaskEdit*>(AControle);
    }
}

// A register window and its table of field ids agree: every id has its control, of its kind, under its table
// name, and the descriptor's fields are the table's in its order; every ed_/cb_/lb_ control on the window is
// an id's control or the label of an id's lookup on the edit pages.
template <class TCampo> void FormularioConcordaComATabela(TFCadRegistro& AForm) {
    // Compares in both directions. First every entry of the table of ids is looked up on the form;
    // then every named control on the edit pages is looked up among the names collected on the
    // way. The first finds missing controls, the second finds extra ones.
    const auto tabela = Zuv::Ui::TCamposDaTela<TCampo>::Campos();
    const auto& campos = AForm.Regras().Descritor().Campos;
    // Fatal, because the loop below reads the descriptor's fields with the table's index and would
    // run past the end of a shorter list.
    ASSERT_EQ(campos.size(), tabela.size());
    std::set<std::string> nomes;
    for (std::size_t i = 0; i < tabela.size(); ++i) {
        const auto& c = tabela[i];
        SCOPED_TRACE(c.Nome);
        EXPECT_EQ(campos[i].Nome, c.Nome);
        EXPECT_EQ(campos[i].Tipo, c.Controle);
        // The control is found by its id and must carry the table's name, so both ways of reaching
        // a field lead to the same widget.
        QWidget* w = AForm.Controle(c.Campo);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName().toStdString(), c.Nome);
        EXPECT_TRUE(ControleDoTipoCampo(w, c.Controle));
        nomes.insert(c.Nome);
        if (c.Controle == TTipoCampo::Lookup) {
            ASSERT_NE(AForm.RotuloLookup(c.Campo), nullptr);
            // The lookup's label is a known name as well; without this line the second pass would
            // report it as an extra control.
            nomes.insert(AForm.RotuloLookup(c.Campo)->objectName().toStdString());
        }
    }
    for (int i = 0; i < AForm.PageControlCadastro()->count(); ++i)
        for (const auto* w : AForm.PageControlCadastro()->widget(i)->findChildren<QWidget*>()) {
            const std::string nome = w->objectName().toStdString();
            // Taking the first three characters works for an unnamed widget too: its name is empty
            // and so is the prefix, and it is skipped.
            const std::string prefixo = nome.substr(0, 3);
            if (prefixo == "ed_" || prefixo == "cb_" || prefixo == "lb_") {
                EXPECT_TRUE(nomes.count(nome)) << nome;
            }
        }
}

} // namespace

TEST_F(TJanelas, TheTakersAndRevenueWindowsHaveEveryFieldOfTheirTablesAndNoOther) {
    {
        // The inner block closes the takers' window and its trace before the revenue window is
        // opened.
        auto form = AbrirTomadores();
        SCOPED_TRACE("TFCadTomadores");
        FormularioConcordaComATabela<TCampoTomador>(*form);
    }
    auto form = Abrir<TFCadReceitas>(Zuv::Ui::ModoPadraoFormManager, false);
    SCOPED_TRACE("TFCadReceitas");
    FormularioConcordaComATabela<TCampoReceita>(*form);
}

TEST_F(TJanelas, AScreenReachesADescriptorsControlOnlyAsTheKindItWasMade) {
    auto form = AbrirTomadores();
    // For a lookup and for a list, the typed access returns the very control that the untyped one
    // returns.
    EXPECT_EQ(form->ControleDoTipo<Platform::Widgets::TButtonEdit>("ed_cidade"), form->Controle("ed_cidade"));
    EXPECT_EQ(form->ControleDoTipo<QComboBox>("ed_uf"), form->Controle("ed_uf"));
    // A lookup taken for a list, or a field the descriptor does not have, fails with the screen's name.
    for (const auto& [campo, esperado] : std::vector<std::pair<std::string, bool>>{
             {"ed_cidade", false}, {"ed_sem_campo", false}, {"ed_uf", true}}) {
        // A wrong kind throws. The line after the call is reached only when the control was
        // returned, so it must be a case that expected success; the handler accepts the others and
        // compares the whole message.
        try {
            form->ControleDoTipo<QComboBox>(campo);
            EXPECT_TRUE(esperado) << campo;
        } catch (const Platform::Rtl::Exception& e) {
            EXPECT_FALSE(esperado) << campo;
            EXPECT_EQ(std::string(e.what()),
                      "Tela TFCadTomadores: o campo " + campo + " não tem o controle que a tela espera.");
        }
    }
}

TEST_F(TJanelas, TakerAddressCascadeKeepsTheLoadedStreetAndAnotherStateClearsIt) {
    // The district belongs to city 9001, like the street, so both fit the city that the form works
    // out from the taker's address.
    Exec(*Db.Connection(),
         "insert into tb_bairro (id_bairro, descricao, id_cidade) values (9001, 'CENTRO', 9001)");
    // The taker's row names a street and a district but no city or state. The form has to derive
    // those two from the street.
    Exec(*Db.Connection(),
         "insert into tb_tomador (id_tomador, tipo, nome, cpf_cnpj, orgao_publico, id_logradouro, id_bairro, "
         "endereco_numero, cep) values (9001, 'J', 'CAMARA MUNICIPAL', '11222333000181', 'S', 9001, 9001, "
         "'10', "
         "'90010000')");
    auto form = AbrirTomadores();
    ASSERT_EQ(form->Grid()->RecordCount(), 1) << UltimaMensagem(*Dialogos);
    form->Presenter().BtEditar();
    QApplication::processEvents();
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form->Controle(ACampo)); };
    auto* uf = qobject_cast<QComboBox*>(form->Controle("ed_uf"));
    // State and city come from street 9001, which lies in Porto Alegre. Filling in the state and
    // then the city would normally empty the street, so the next lines check that loading a record
    // does not do so.
    EXPECT_EQ(Zuv::Ui::CodigoEscolhido(uf), "RS");
    EXPECT_EQ(texto("ed_cidade")->text(), QStringLiteral("4314902"));
    EXPECT_EQ(texto("ed_logradouro")->text(), QStringLiteral("9001"));
    EXPECT_EQ(form->RotuloLookup("ed_logradouro")->text(), QStringLiteral("DOS ANDRADAS"));
    EXPECT_EQ(texto("ed_bairro")->text(), QStringLiteral("9001"));
    EXPECT_TRUE(texto("ed_logradouro")->isEnabled());
    EXPECT_EQ(form->Rotulo("ed_cpf_cnpj")->text(), QStringLiteral("CNPJ..:"));
    // The stored digits 11222333000181 are shown through the CNPJ mask, and the label follows the
    // kind "J".
    EXPECT_EQ(texto("ed_cpf_cnpj")->text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(texto("ed_cep")->text(), QStringLiteral("90010-000"));
    // The street lookup opens filtered by the city, its popup told the city.
    static_cast<Platform::Widgets::TButtonEdit*>(form->Controle("ed_logradouro"))->ClickButton();
    // Street and district are limited to the city, and the title of the search tells the user so
    // by naming it.
    ASSERT_EQ(Popups.size(), 1u);
    EXPECT_EQ(Popups[0].Classe, "TFCadLogradouros");
    EXPECT_EQ(ButtonEditManager().Parametros(form->Controle("ed_logradouro")).GetTitulo(),
              "Selecione o Logradouro   [Filtro: Cidade = PORTO ALEGRE]");
    // Another state empties the city, and street and district with it.
    Zuv::Ui::EscolherCodigo(uf, "SC");
    EXPECT_EQ(texto("ed_cidade")->text(), QString());
    // Without a city there is nothing to choose a street from, so the field is closed as well as
    // emptied.
    EXPECT_FALSE(texto("ed_logradouro")->isEnabled());
    EXPECT_EQ(texto("ed_logradouro")->text(), QString());
    // Kind "E": no document, the foreign address page.
    Zuv::Ui::EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_tipo")), "E");
    // A foreign taker has no CPF or CNPJ: the number is emptied, not merely disabled, so the old
    // one cannot be saved with the new kind.
    EXPECT_FALSE(texto("ed_cpf_cnpj")->isEnabled());
    EXPECT_EQ(texto("ed_cpf_cnpj")->text(), QString());
    EXPECT_EQ(form->Notebook("endereco")->currentIndex(), 1);
    // The kind chooses the address page: the clerk sees no tabs with the pages' internal names.
    EXPECT_TRUE(form->Notebook("endereco")->tabBar()->isHidden());
}

// The taker's CEP and document are typed through their masks (the document's by kind), the document is
// entered only after the kind, "Cancelar" with a wrong CPF asks whether to cancel, and leaving it for another
// field refuses it with an error.
TEST_F(TJanelas, TakerDocumentAndCepTakeTheirMasksTheKindComesFirstAndCancelAsksToCancel) {
    // Follows the focus through the takers' form. The test counts dialogs to tell "just the
    // question" from "a refusal and then the question".
    auto form = AbrirTomadores();
    // Focus changes reach the fields only in an active window, so the test waits for the
    // activation before it moves the focus.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Presenter().BtNovo();
    QApplication::processEvents();
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form->Controle(ACampo)); };
    auto* tipo = qobject_cast<QComboBox*>(form->Controle("ed_tipo"));
    auto* documento = texto("ed_cpf_cnpj");
    auto* cep = texto("ed_cep");
    // In a Qt mask a 0 is a place that may hold a digit, the backslash makes the hyphen a literal,
    // and the character after the semicolon fills the blanks.
    EXPECT_EQ(cep->inputMask(), QStringLiteral("00000\\-000;_"));
    cep->setText(QStringLiteral("90010000"));
    EXPECT_EQ(cep->text(), QStringLiteral("90010-000"));
    // With no kind chosen the field already has the CNPJ mask; choosing "F" below changes it to
    // the shorter CPF one.
    EXPECT_EQ(documento->inputMask(), QStringLiteral("00.000.000/0000-00;_"));
    // No kind yet: the number's field hands the focus to the kind.
    documento->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), tipo);
    EscolherCodigo(tipo, "F");
    EXPECT_EQ(documento->inputMask(), QStringLiteral("000.000.000-00;_"));
    EXPECT_EQ(form->Rotulo("ed_cpf_cnpj")->text(), QStringLiteral("CPF...:"));
    // Entered with Tab, the cursor stands on the mask's first blank.
    documento->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), documento);
    // The last check digit is wrong on purpose: 529.982.247-25 would be valid, 26 is not.
    QTest::keyClicks(documento, QStringLiteral("52998224726"));
    EXPECT_EQ(documento->text(), QStringLiteral("529.982.247-26"));
    // The log's size before the click. One entry more afterwards means that the question came
    // alone, without the CPF refusal that leaving the field would otherwise cause.
    const auto antes = Dialogos->Shown().size();
    Dialogos->PushAnswer(false);
    QTest::mouseClick(form->btCancelar(), Qt::LeftButton);
    QApplication::processEvents();
    auto shown = Dialogos->Shown();
    ASSERT_EQ(shown.size(), antes + 1) << UltimaMensagem(*Dialogos);
    EXPECT_TRUE(shown.back().IsQuestion);
    EXPECT_EQ(shown.back().Message, "Cancelar inserção de dados?");
    // Answered no, the insertion goes on with what was typed.
    EXPECT_EQ(form->Presenter().State(), Zuv::Ui::TState::insert);
    // Leaving it for another field: the check digits' refusal, as an error, and the focus back on it.
    documento->setFocus();
    QApplication::processEvents();
    // The last digit is deleted and typed again. The number stays the same, but the field has been
    // edited since the question.
    documento->end(false);
    QTest::keyClick(documento, Qt::Key_Backspace);
    QTest::keyClicks(documento, QStringLiteral("6"));
    texto("ed_nome")->setFocus();
    QApplication::processEvents();
    shown = Dialogos->Shown();
    // One entry more than after the question: the refusal is shown once, even though the focus is
    // sent back to the field.
    ASSERT_EQ(shown.size(), antes + 2);
    EXPECT_EQ(shown.back().Message, "CPF inválido!");
    EXPECT_EQ(shown.back().Icon, Vantrel::Core::TDialogIcon::Error);
    EXPECT_EQ(QApplication::focusWidget(), documento);
    // Digits written into the field take the mask's places.
    documento->setText(QStringLiteral("52998224725"));
    EXPECT_EQ(documento->text(), QStringLiteral("529.982.247-25"));
    // The insertion is given up with a yes, so the window is not destroyed in the middle of an
    // entry.
    Dialogos->PushAnswer(true);
    form->Presenter().BtCancelar();
}

namespace {

// A company on the first street of Porto Alegre, its district and a service.
void NovoContribuinteDeTela(Platform::Db::IDBConnection& AConexao) {
    // The taxpayer refers to the district, to the service and to the fixture's street 9001, so
    // those rows come first. This helper adds to what SetUp inserted and relies on it.
    Exec(AConexao, "insert into tb_bairro (id_bairro, descricao, id_cidade) values (9101, 'MOINHOS', 9001)");
    Exec(AConexao,
         "insert into tb_servico (id_servico, descricao, iss_aliquota, inss_cobranca, taxa_cobranca, "
         "reducao_base_calculo) values (9001, 'CONSULTORIA', 2, 'N', 'N', 0)");
    // A company of status "02" that has opted for the Simples, with no activities, representatives
    // or history. It has no commercial area either, which a company's save demands, so tests that
    // save it fill that field first.
    Exec(
        AConexao,
        "insert into tb_contribuinte (id_contribuinte, status, tipo, cpf_cnpj, regime_tributacao, nome, cep, "
        "endereco_numero, id_logradouro, id_bairro, id_servico, regime_especial_tributacao, "
        "simples_nacional, "
        "porte_empresa) values (9001, '02', 'J', '11222333000181', 0, 'EMPRESA DE TELA', '90010000', '10', "
        "9001, 9101, 9001, 0, 'S', 1)");
}

} // namespace

TEST_F(TJanelas, TaxpayerCascadeKeepsTheLoadedStreetAndTheSimplesQueryOpensItsAddress) {
    NovoContribuinteDeTela(*Db.Connection());
    // Collects the addresses that the form asks to open, in place of starting a browser.
    std::vector<std::string> abertos;
    // The services in order: no other taxpayer holds the number, opening an address just records
    // it, and the address of the query page is a fixed one.
    TContribuinteModelo::RServicos servicos{[](const std::string&, int) { return false; },
                                            [&](const std::string& AUrl) {
                                                abertos.push_back(AUrl);
                                                return true;
                                            },
                                            "https://simples.example/consulta"};
    TFCadContribuintes form(nullptr, Provedor(), servicos);
    // The helper's assertions end the helper only; this wrapper ends the test when the form did
    // not reach edition.
    ASSERT_NO_FATAL_FAILURE(EditarOUnico(form));
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form.Controle(ACampo)); };
    EXPECT_EQ(Zuv::Ui::CodigoEscolhido(qobject_cast<QComboBox*>(form.Controle("ed_uf"))), "RS");
    // As with the takers, city and state are worked out from the street, and the loaded street and
    // district must survive that.
    EXPECT_EQ(texto("ed_cidade")->text(), QStringLiteral("4314902"));
    EXPECT_EQ(texto("ed_logradouro")->text(), QStringLiteral("9001"));
    EXPECT_EQ(form.Rotulo("lb_logradouro")->text(), QStringLiteral("DOS ANDRADAS"));
    EXPECT_EQ(texto("ed_bairro")->text(), QStringLiteral("9101"));
    EXPECT_EQ(form.Rotulo("lb_bairro")->text(), QStringLiteral("MOINHOS"));
    // The object behind the form must still refer to the street as well, since the save writes the
    // object and not the texts on screen.
    EXPECT_EQ(form.ObjetoAs<Zuv::Model::TContribuinte>()->Logradouro()->IdLogradouro(), 9001);
    EXPECT_EQ(form.Rotulo("ed_cpf_cnpj")->text(), QStringLiteral("CNPJ:"));
    EXPECT_TRUE(form.Controle("ed_reg_ap_trib_sn")->isEnabled());
    // The Simples question answered Yes opens the query page's address.
    Dialogos->PushAnswer(true);
    // The handler is called directly, so no focus change is needed to bring up the question.
    form.ed_simplesExit();
    EXPECT_EQ(abertos, (std::vector<std::string>{"https://simples.example/consulta"}));
    // J to F relabels the date and empties the CNPJ.
    Zuv::Ui::EscolherCodigo(qobject_cast<QComboBox*>(form.Controle("ed_tipo")), "F");
    EXPECT_EQ(form.Rotulo("ed_data_abertura")->text(), QStringLiteral("Data Nascimento:"));
    EXPECT_EQ(form.Rotulo("ed_cpf_cnpj")->text(), QStringLiteral("CPF.:"));
    // Digits() is asked and not text(), because an empty masked field still shows the dots and the
    // slash of its mask.
    EXPECT_TRUE(qobject_cast<Platform::Widgets::TMaskEdit*>(texto("ed_cpf_cnpj"))->Digits().isEmpty());
    // Another state empties the city and, with it, street and district.
    Zuv::Ui::EscolherCodigo(qobject_cast<QComboBox*>(form.Controle("ed_uf")), "SC");
    // An empty city is the start of the cascade: street and district depend on it.
    EXPECT_EQ(texto("ed_cidade")->text(), QString());
}

// Every lookup of the taxpayer's address and service opens its register only to search it.
TEST_F(TJanelas, TaxpayerLookupsOpenTheirRegistersOnlyToSearch) {
    NovoContribuinteDeTela(*Db.Connection());
    // The query service and its address stay empty, as no lookup of this test uses them.
    TContribuinteModelo::RServicos servicos{[](const std::string&, int) { return false; }, {}, ""};
    TFCadContribuintes form(nullptr, Provedor(), servicos);
    ASSERT_NO_FATAL_FAILURE(EditarOUnico(form));
    // The exact mode expected of each popup: search only, with the grid and without buttons.
    const Zuv::Ui::TModo busca{E::modoSomenteBusca, E::pnlGrid};
    for (const auto& [campo, classe] :
         std::vector<std::pair<const char*, const char*>>{{"ed_servico", "TFCadServicos"},
                                                          {"ed_cidade", "TFCadTICidade"},
                                                          {"ed_logradouro", "TFCadLogradouros"},
                                                          {"ed_bairro", "TFCadBairros"}}) {
        SCOPED_TRACE(campo);
        // Emptied on every pass, so that one entry means one popup from this field.
        Popups.clear();
        auto* edit = qobject_cast<Platform::Widgets::TButtonEdit*>(form.Controle(campo));
        ASSERT_NE(edit, nullptr);
        // A disabled lookup would make the test meaningless. The fields are open because the
        // loaded taxpayer already has a city.
        ASSERT_TRUE(edit->isEnabled());
        edit->ClickButton();
        ASSERT_EQ(Popups.size(), 1u);
        EXPECT_EQ(Popups[0].Classe, classe);
        // Compared for equality, so a popup that offered "Novo" in addition to the search would
        // fail.
        EXPECT_TRUE(Popups[0].Modo == busca);
    }
}

// The shell's listing dialogs of a taxpayer (DAMs by taxpayer and status, the economic register) find it
// through this register: the name beside the code in the group "Contribuinte", "Contribuinte não encontrado!"
// and the focus kept as an unknown code is left, and F8 in the code acts as its search button.
TEST_F(TJanelas, TheShellsListingDialogsFindTheTaxpayerByItsCode) {
    // The dialogs find the taxpayer's register by its class name, so it must be registered before
    // they are built.
    RegisterRegistersUiClasses();
    NovoContribuinteDeTela(*Db.Connection());
    // Functions, not dialogs, so each window is built in its own pass and destroyed before the
    // next one takes the focus.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<QDialog>()>>> dialogos = {
        {"status",
         [] {
             return std::make_unique<Zuv::Ui::TFEscolherPeriodo>(
                 Zuv::Ui::TFEscolherPeriodo::TVariante::StatusContribuinte);
         }},
        {"cadastro econômico", [] { return std::make_unique<Zuv::Ui::TFRelatorioCadastroEconomico>(); }},
    };
    for (const auto& [nome, criar] : dialogos) {
        SCOPED_TRACE(nome);
        auto dialogo = criar();
        dialogo->show();
        // hasFocus() is true only in the active window, and the check after the refusal depends on
        // it.
        QApplication::setActiveWindow(dialogo.get());
        QApplication::processEvents();
        auto* edit = dialogo->findChild<Platform::Widgets::TButtonEdit*>("edContribuinte");
        auto* rotulo = dialogo->findChild<QLabel*>("lbContribuinte");
        auto* grupo = dialogo->findChild<QGroupBox*>("gbContribuinte");
        ASSERT_TRUE(edit && rotulo && grupo);
        EXPECT_EQ(grupo->title(), QStringLiteral("Contribuinte"));
        ASSERT_TRUE(ButtonEditManager().Registrado(edit));
        EXPECT_EQ(ButtonEditManager().Parametros(edit).GetTitulo(), "Escolha o Contribuinte");
        Digitar(edit, QStringLiteral("9001"));
        EXPECT_EQ(rotulo->text(), QStringLiteral("EMPRESA DE TELA"));
        // The dialog log is shared by both passes. The second would find the first one's message
        // in it, so the test also demands that the log has grown.
        const auto antes = Dialogos->Shown().size();
        Digitar(edit, QStringLiteral("8888"));
        EXPECT_EQ(rotulo->text(), QString());
        // "OK" receives the focus without being clicked; leaving the code field is enough to check
        // the code.
        dialogo->findChild<QPushButton*>("btOk")->setFocus();
        QApplication::processEvents();
        ASSERT_GT(Dialogos->Shown().size(), antes);
        EXPECT_EQ(UltimaMensagem(*Dialogos), "Contribuinte não encontrado!");
        EXPECT_TRUE(edit->hasFocus());
        int botao = 0;
        // The button's handler is replaced by a counter, so F8 is seen to reach the same handler
        // as the button without opening a search.
        edit->OnButtonClick = [&](int) { ++botao; };
        QTest::keyClick(edit, Qt::Key_F8);
        EXPECT_EQ(botao, 1) << "F8 opens the search";
    }
}

TEST_F(TJanelas, APublicBodyTakerWithoutItsManagerIsRefusedAtSaveAndWritesNothing) {
    auto form = AbrirTomadores();
    // Counts the takers in the database, before the insertion and again after the refusal.
    auto tomadores = [this] { return Scalar(*Db.Connection(), "select count(*) from tb_tomador").AsInt64(); };
    const auto antes = tomadores();
    form->Presenter().BtNovo();
    QApplication::processEvents();
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form->Controle(ACampo)); };
    // Kind "E" needs no document, and its foreign address is a single text. The manager is then
    // the one thing missing once the public body is chosen.
    EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_tipo")), "E");
    texto("ed_nome")->setText(QStringLiteral("CONSULADO GERAL"));
    texto("ed_endereco_estrangeiro")->setText(QStringLiteral("LONDON"));
    EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_orgao_publico")), "S");
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(UltimaMensagem(*Dialogos),
              "Preencha todos os campos obrigatórios!\rO campo \"Gestor\" não foi preenchido.");
    // The form stays in insertion with the typed values, so the second attempt below only adds the
    // manager and the position.
    EXPECT_EQ(form->Presenter().State(), Zuv::Ui::TState::insert);
    EXPECT_EQ(tomadores(), antes);
    // With the manager and the position the same taker is stored with them.
    texto("ed_gestor")->setText(QStringLiteral("ANA"));
    texto("ed_cargo")->setText(QStringLiteral("CONSULESA"));
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    // Exactly one row: the refused attempt did not leave a first copy behind.
    EXPECT_EQ(Scalar(*Db.Connection(),
                     "select count(*) from tb_tomador where nome = 'CONSULADO GERAL' and "
                     "orgao_publico = 'S' and gestor_nome = 'ANA' and gestor_cargo = 'CONSULESA'")
                  .AsInt64(),
              1)
        << UltimaMensagem(*Dialogos);
}

using RegistersScreens = TJanelas;

TEST_F(RegistersScreens, AgreementRegisterScreenshot) {
    auto form = Abrir<TFCadConvenios>(Zuv::Ui::ModoPadraoFormManager, false);
    form->show();
    QApplication::processEvents();
    // The fixture's agreement has to be in the list, since the edit below opens the current row.
    ASSERT_GE(form->Grid()->RecordCount(), 1);
    form->Presenter().SetVerificarPermissao([](const std::string&) {});
    form->Presenter().BtEditar();
    QApplication::processEvents();
    EXPECT_EQ(qobject_cast<QLineEdit*>(form->Controle("ed_febraban_empresa"))->text(),
              QStringLiteral("1234"));
    // The wait lets the X server finish drawing, as the picture is taken from its screen.
    QTest::qWait(100);
    // A picture that could not be saved comes back as an empty name, so a non-empty result stands
    // for a written file.
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*form, "registers-convenios").empty());
    {
        // Every page of the form is looked at for captions that do not fit their labels; the
        // description names them when the check fails.
        const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(*form);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    }
}

// An agreement stored with the kind "BACEN": its page, each check digit on the row of its number, and the
// page's caption about the agreement number.
TEST_F(RegistersScreens, BacenAgreementShowsEachCheckDigitBesideItsNumber) {
    // The fixture's agreement is turned into one of the other kind, with a separate check digit
    // for agency and account. The assignor's number gets no check digit.
    Exec(*Db.Connection(), "update tb_convenio set tipo = 'BACEN', bacen_agencia = '1234', bacen_agencia_dv "
                           "= '5', bacen_conta = "
                           "'12345678', bacen_conta_dv = '9', bacen_cedente = '7654321', bacen_carteira = "
                           "'17' where id_convenio "
                           "= 9001");
    auto form = Abrir<TFCadConvenios>(Zuv::Ui::ModoPadraoFormManager, false);
    form->show();
    QApplication::processEvents();
    ASSERT_GE(form->Grid()->RecordCount(), 1);
    form->Presenter().SetVerificarPermissao([](const std::string&) {});
    form->Presenter().BtEditar();
    QApplication::processEvents();
    // The second page belongs to BACEN. It was chosen from the stored kind, without the user
    // touching the kind.
    EXPECT_EQ(form->Notebook("tipo")->currentIndex(), 1);
    for (const auto& [numero, digito] :
         std::vector<std::pair<const char*, const char*>>{{"ed_bacen_agencia", "ed_bacen_agencia_dv"},
                                                          {"ed_bacen_conta", "ed_bacen_conta_dv"},
                                                          {"ed_bacen_cedente", "ed_bacen_cedente_dv"}}) {
        QWidget* n = form->Controle(numero);
        QWidget* d = form->Controle(digito);
        ASSERT_TRUE(n && d) << digito;
        // A widget's geometry is relative to its parent, so the two positions below can be
        // compared only when the parents are the same.
        EXPECT_EQ(n->parentWidget(), d->parentWidget()) << digito;
        EXPECT_EQ(n->geometry().top(), d->geometry().top()) << digito;
        // The digit begins to the right of where its number ends: on the same row and without
        // overlapping it.
        EXPECT_GT(d->geometry().left(), n->geometry().right()) << digito;
        // The digit has no caption of its own; it reads as a part of the number before it.
        EXPECT_EQ(form->Rotulo(digito), nullptr) << digito;
    }
    EXPECT_EQ(qobject_cast<QLineEdit*>(form->Controle("ed_bacen_agencia_dv"))->text(), QStringLiteral("5"));
    QStringList rotulos;
    // The captions of the BACEN page alone, so the same words on another page could not satisfy
    // the check.
    for (auto* l : form->Notebook("tipo")->widget(1)->findChildren<QLabel*>())
        rotulos << l->text();
    EXPECT_TRUE(rotulos.contains(QStringLiteral("Informar Número do Convênio:")))
        << rotulos.join('|').toStdString();
    // The page's new rows laid out before the picture is taken.
    QApplication::sendPostedEvents();
    // Showing the page changed its contents after the first layout. Pending events are delivered
    // and the layout is run again, or the picture would show the rows in their old places.
    form->layout()->activate();
    QApplication::processEvents();
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*form, "registers-convenios-bacen").empty());
    const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(*form);
    EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
}

TEST_F(RegistersScreens, SelicPivotCompletesTheYearAndTakesAMonthScreenshot) {
    // A fixed date in December 2026: the whole year is due, so the twelve months can be checked.
    const auto hoje = Platform::Rtl::EncodeDate(2026, 12, 16);
    Exec(*Db.Connection(), "insert into tc_selic (id, ano, mes, valor) values (-1, 2025, 3, 1.05)");
    TFCadSELIC form(
        nullptr, Provedor(), [hoje] { return hoje; }, Explorer);
    form.show();
    QApplication::processEvents();
    // Opening the window writes the missing months of the current year into the table, twelve rows
    // for 2026, and the user only fills in the rates.
    EXPECT_EQ(Scalar(*Db.Connection(), "select count(*) from tc_selic where ano = 2026").AsInt64(), 12);
    ASSERT_GE(form.Modelo()->rowCount(), 2);
    EXPECT_EQ(form.Modelo()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("2026"));
    // Row 1 is 2025 and column 2 is March, the rate inserted above; the decimal point of the
    // database is shown as a comma.
    EXPECT_EQ(form.Modelo()->index(1, 2).data().toString(), QStringLiteral("1,05 %"));
    // The presenter counts the months from 1 and the model from 0: cell (0, 12) here is the
    // model's index (0, 11), December 2026.
    form.Presenter().EscolherCelula(0, 12);
    EXPECT_TRUE(form.Painel()->isVisible());
    // While the panel is open the grid is disabled, so no other cell can be chosen under the
    // entry.
    EXPECT_FALSE(form.Grade()->isEnabled());
    form.ed_valor->setText(QStringLiteral("0,98"));
    form.btSalvar->click();
    EXPECT_FALSE(form.Painel()->isVisible());
    EXPECT_EQ(form.Modelo()->index(0, 11).data().toString(), QStringLiteral("0,98 %"));
    // A future month is refused and the panel stays.
    form.Presenter().EscolherCelula(0, 12);
    // There is no month 13. The save is refused before anything is written, and the panel stays
    // open with the typed values.
    form.ed_mes->setText(QStringLiteral("13"));
    form.btSalvar->click();
    EXPECT_EQ(UltimaMensagem(*Dialogos), "Mês inválido!");
    EXPECT_TRUE(form.Painel()->isVisible());
    form.btFechar->click();
    EXPECT_FALSE(form.Painel()->isVisible());
    QTest::qWait(100);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(form, "registers-selic").empty());
    {
        const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(form);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    }
}

TEST_F(RegistersScreens, TaxpayerRegisterScreenshot) {
    NovoContribuinteDeTela(*Db.Connection());
    // Built here with services of its own: nobody holds the number and no query page can be
    // opened.
    TFCadContribuintes form(
        nullptr, Provedor(),
        TContribuinteModelo::RServicos{[](const std::string&, int) { return false; }, nullptr, ""});
    form.SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Provedor()(), Explorer));
    form.SetModo(Zuv::Ui::ModoPadraoFormManager);
    form.Presenter().SetVerificarPermissao([](const std::string&) {});
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    ASSERT_GE(form.Grid()->RecordCount(), 1);
    form.Presenter().BtEditar();
    QApplication::processEvents();
    QTest::qWait(100);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(form, "registers-contribuintes").empty());
    // The address page: the state's box shows its two letters whole.
    auto* paginas = form.PageControlCadastro();
    // The page is looked for by its title, so its place among the tabs may change without breaking
    // the picture.
    for (int i = 0; i < paginas->count(); ++i)
        if (paginas->tabText(i) == QStringLiteral("Endereço"))
            paginas->setCurrentIndex(i);
    QApplication::processEvents();
    auto* uf = qobject_cast<QComboBox*>(form.Controle("ed_uf"));
    ASSERT_NE(uf, nullptr);
    // The box must be wide enough for the letters "RS" in its own font and sixteen pixels more.
    EXPECT_GE(uf->width(), uf->fontMetrics().horizontalAdvance(QStringLiteral("RS")) + 16);
    QTest::qWait(100);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(form, "registers-contribuintes-endereco").empty());
    {
        const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(form);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    }
}

namespace {

// The taxpayer register on the screen's connection, its Simples query answered by nobody (unless the services
// say otherwise).
std::unique_ptr<TFCadContribuintes> AbrirContribuintes(
    TFCadRegistro::TConexao AConexao, std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer,
    TContribuinteModelo::RServicos AServicos = {[](const std::string&, int) { return false; }, nullptr, ""}) {
    // The counterpart of the fixture's Abrir for the taxpayer's form, which takes its services in
    // the constructor. It returns the window shown and loaded, so the caller can start an
    // insertion or an edit at once.
    auto form = std::make_unique<TFCadContribuintes>(nullptr, AConexao, std::move(AServicos));
    // The connection function is kept by the form and also called once here, so the form and its
    // data access object work on the same connection.
    form->SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, AConexao(), AExplorer));
    form->SetModo(Zuv::Ui::ModoPadraoFormManager);
    form->Presenter().SetVerificarPermissao([](const std::string&) {});
    // The form takes today's date from this function. Situations added in the tests are therefore
    // dated 16/12/2026, which the grid and the database are compared with.
    form->Hoje = [] { return Platform::Rtl::EncodeDate(2026, 12, 16); };
    form->resize(1000, 700);
    form->show();
    QApplication::processEvents();
    return form;
}

// A table widget has no item in a cell that was not filled. Such a cell reads as an empty text,
// like one filled with nothing.
QString Celula(const QTableWidget* AGrade, int ALinha, int AColuna) {
    const auto* item = AGrade->item(ALinha, AColuna);
    return item ? item->text() : QString();
}

// The user on the page: the page control shows it.
void NaPagina(TFCadContribuintes& AForm, const QString& ATitulo) {
    // Chooses the page by its title. With no such page the current one stays, and the assertion
    // below fails with both titles.
    auto* paginas = AForm.PageControlCadastro();
    for (int i = 0; i < paginas->count(); ++i)
        if (paginas->tabText(i) == ATitulo)
            paginas->setCurrentIndex(i);
    ASSERT_EQ(paginas->tabText(paginas->currentIndex()), ATitulo);
}

void Clicar(const TFCadContribuintes& AForm, const char* ABotao) {
    // Clicks a button of a detail panel. Qt ignores click() on a disabled button without a word,
    // so the button must exist and be enabled, or a step of the test would be skipped unnoticed.
    auto* b = qobject_cast<QPushButton*>(AForm.Detalhe(ABotao));
    ASSERT_NE(b, nullptr) << ABotao;
    ASSERT_TRUE(b->isEnabled()) << ABotao;
    b->click();
}

} // namespace

TEST_F(TJanelas, EveryTaxpayerFieldHasItsControlOfTheKindThePresenterReadsOnTheForm) {
    auto form = AbrirContribuintes(Provedor(), Explorer);
    using K = TControleContribuinte;
    // The table of taxpayer fields leads: every entry must have its control, its caption and the
    // widget class that its kind calls for.
    for (const auto& c : CamposContribuinte()) {
        QWidget* w = form->Controle(c.Campo);
        ASSERT_NE(w, nullptr) << c.Nome;
        EXPECT_EQ(w->objectName().toStdString(), c.Nome);
        // By id and by name, the form must give the same widget.
        EXPECT_EQ(form->Controle(c.Nome), w) << c.Nome;
        ASSERT_NE(form->Rotulo(c.Campo), nullptr) << c.Nome;
        EXPECT_FALSE(form->Rotulo(c.Campo)->text().isEmpty()) << c.Nome;
        // The name of a lookup's description label follows from the field's name: "ed_cidade"
        // without its first three letters and with "lb_" in front gives "lb_cidade".
        const std::string descricao = "lb_" + std::string(c.Nome).substr(3);
        switch (c.Controle) {
        case K::Texto:
            EXPECT_NE(qobject_cast<Platform::Widgets::TEdit*>(w), nullptr) << c.Nome;
            break;
        case K::Lista:
            EXPECT_NE(qobject_cast<QComboBox*>(w), nullptr) << c.Nome;
            break;
        case K::Mascara:
            EXPECT_NE(qobject_cast<Platform::Widgets::TMaskEdit*>(w), nullptr) << c.Nome;
            break;
        case K::Lookup:
            EXPECT_NE(qobject_cast<Platform::Widgets::TButtonEdit*>(w), nullptr) << c.Nome;
            // Only a lookup has a description beside it; for the other kinds the check after the
            // switch demands that there is none.
            ASSERT_NE(form->Rotulo(descricao), nullptr) << descricao;
            EXPECT_EQ(form->Rotulo(descricao)->objectName().toStdString(), descricao);
            break;
        case K::Memo:
            EXPECT_NE(qobject_cast<Platform::Widgets::TMemo*>(w), nullptr) << c.Nome;
            break;
        }
        if (c.Controle != K::Lookup) {
            EXPECT_EQ(form->Rotulo(descricao), nullptr) << descricao;
        }
    }
    // Every control of the form's pages that the copy reads is one of the fields.
    std::set<std::string> campos;
    for (const auto& c : CamposContribuinte())
        campos.insert(c.Nome);
    for (int i = 0; i < form->PageControlCadastro()->count(); ++i)
        for (const auto* w : form->PageControlCadastro()->widget(i)->findChildren<QWidget*>()) {
            const std::string nome = w->objectName().toStdString();
            // Controls of the detail panels also start with "ed_", but they belong to the entries
            // and not to the taxpayer. Detalhe knows them, so they are left out of this
            // comparison.
            if (nome.rfind("ed_", 0) == 0 && !form->Detalhe(nome)) {
                EXPECT_TRUE(campos.count(nome)) << nome;
            }
        }
    // The activity's code is such a detail control, so it is not reachable as a field of the
    // taxpayer.
    EXPECT_EQ(form->Controle("ed_cnae"), nullptr);
    EXPECT_EQ(form->Rotulo("lb_sem_controle"), nullptr);
}

TEST_F(TJanelas, TaxpayerDetailPagesAddChangeAndDeleteEntriesThatTheSaveStores) {
    NovoContribuinteDeTela(*Db.Connection());
    auto form = AbrirContribuintes(Provedor(), Explorer);
    ASSERT_EQ(form->Grid()->RecordCount(), 1) << UltimaMensagem(*Dialogos);
    // All the detail entries below happen within this one edit. They live in the form and its
    // object until the final save writes them together.
    form->Presenter().BtEditar();
    QApplication::processEvents();
    // linha gives the text box of a detail panel, rotulo the words of one of its labels.
    auto linha = [&](const char* ANome) { return qobject_cast<QLineEdit*>(form->Detalhe(ANome)); };
    auto rotulo = [&](const char* ANome) { return qobject_cast<QLabel*>(form->Detalhe(ANome))->text(); };
    // The object that the form edits. Watching it shows when an entry takes effect, long before
    // anything is stored.
    const auto contribuinte = form->ObjetoAs<Zuv::Model::TContribuinte>();
    // The three grids paint the selected row in the shared style of a selected row.
    for (const QTableWidget* grade :
         {form->GradeSituacoes(), form->GradeCnaes(), form->GradeRepresentantes()})
        for (const auto grupo : {QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(grade->palette().color(grupo, QPalette::Highlight), QColor(185, 227, 255));

    // Situation: each empty field refused in order with its focus; a typed code does not change the status.
    NaPagina(*form, QStringLiteral("Situação Cadastral"));
    EXPECT_TRUE(form->Detalhe("btSituacaoCadastralNova")->isEnabled());
    EXPECT_FALSE(form->Detalhe("ed_situacao_cadastral")->isVisible());
    Clicar(*form, "btSituacaoCadastralNova");
    // While a detail panel is open the flag for changing pages is off, and saving or cancelling
    // the entry turns it on again. A half-typed entry is thus not left behind on another page.
    EXPECT_FALSE(form->Presenter().PermitirMudarAba);
    EXPECT_TRUE(form->Detalhe("ed_situacao_cadastral")->isVisible());
    EXPECT_FALSE(form->Detalhe("btSituacaoCadastralNova")->isEnabled());
    // The three fields of a situation, the message that the combination must bring and the control
    // that must get the focus.
    struct CasoSituacao {
        const char *situacao, *motivo, *observacao, *mensagem, *foco;
    };
    // One field more is right in each case, so the refusals show the order of the checks:
    // situation, then reason, then remark. The code "77" is filled but unknown, and is refused
    // like an empty one.
    for (const CasoSituacao& c :
         {CasoSituacao{"", "", "", "Informe uma situação cadastral válida!", "ed_situacao_cadastral"},
          CasoSituacao{"77", "01", "X", "Informe uma situação cadastral válida!", "ed_situacao_cadastral"},
          CasoSituacao{"08", "", "X", "Informe um motivo válido!", "ed_motivo_situacao_cadastral"},
          CasoSituacao{"08", "01", "", "Informe uma observação válida!",
                       "ed_situacao_cadastral_observacao"}}) {
        // All three fields are written on every pass, so nothing is left from the case before.
        linha("ed_situacao_cadastral")->setText(QString::fromUtf8(c.situacao));
        linha("ed_motivo_situacao_cadastral")->setText(QString::fromUtf8(c.motivo));
        linha("ed_situacao_cadastral_observacao")->setText(QString::fromUtf8(c.observacao));
        Clicar(*form, "btSituacaoCadastralSalvar");
        EXPECT_EQ(UltimaMensagem(*Dialogos), c.mensagem) << c.situacao << c.motivo;
        EXPECT_EQ(QApplication::focusWidget(), form->Detalhe(c.foco)) << c.foco;
        // The panel stays open after a refusal and the history stays empty.
        EXPECT_EQ(form->GradeSituacoes()->rowCount(), 0);
    }
    EXPECT_EQ(rotulo("lb_situacao_cadastral"), QStringLiteral("BAIXADA"));
    // The label already shows the situation "08" left by the last case, but the taxpayer keeps
    // status "02" until the entry itself is saved.
    EXPECT_EQ(contribuinte->Status()->Codigo(), "02");
    // The situation and the reason of the last case are still in the panel; only the remark was
    // missing.
    linha("ed_situacao_cadastral_observacao")->setText(QStringLiteral("ENCERROU AS ATIVIDADES"));
    Clicar(*form, "btSituacaoCadastralSalvar");
    ASSERT_EQ(form->GradeSituacoes()->rowCount(), 1);
    EXPECT_EQ(Celula(form->GradeSituacoes(), 0, 0), QStringLiteral("16/12/2026"));
    EXPECT_EQ(Celula(form->GradeSituacoes(), 0, 1), QStringLiteral("08"));
    EXPECT_EQ(Celula(form->GradeSituacoes(), 0, 4), QStringLiteral("ENCERROU AS ATIVIDADES"));
    // Saving the entry adds the history row and changes the taxpayer's status in the same step.
    EXPECT_EQ(contribuinte->Status()->Codigo(), "08");
    EXPECT_TRUE(form->Presenter().PermitirMudarAba);
    // Opening the panel again and cancelling it changes nothing; no button changes or removes an entry.
    Clicar(*form, "btSituacaoCadastralNova");
    linha("ed_situacao_cadastral")->setText(QStringLiteral("03"));
    Clicar(*form, "btSituacaoCadastralCancelar");
    EXPECT_EQ(contribuinte->Status()->Codigo(), "08");
    EXPECT_EQ(form->GradeSituacoes()->rowCount(), 1);
    // The history is read-only in the grid itself as well: a cell cannot be opened for typing.
    EXPECT_EQ(form->GradeSituacoes()->editTriggers(), QAbstractItemView::NoEditTriggers);

    // CNAEs: the first comes as the main one and its box cannot be cleared; a code found nowhere is refused.
    NaPagina(*form, QStringLiteral("CNAEs"));
    auto* principal = qobject_cast<QCheckBox*>(form->Detalhe("ck_cnae_principal"));
    // Without a row there is nothing to change or delete, so those two buttons are disabled.
    EXPECT_FALSE(form->Detalhe("btCnaeEditar")->isEnabled());
    EXPECT_FALSE(form->Detalhe("btCnaeExcluir")->isEnabled());
    Clicar(*form, "btCnaeNovo");
    EXPECT_FALSE(form->Presenter().PermitirMudarAba);
    EXPECT_TRUE(principal->isChecked());
    // The first activity has to be the main one. The click is undone, and the box stays checked.
    principal->click();
    EXPECT_TRUE(principal->isChecked());
    // A well-formed code that no activity has, so the refusal comes from the lookup and not from
    // the mask.
    linha("ed_cnae")->setText(QStringLiteral("0000-0/00"));
    Clicar(*form, "btCnaeSalvar");
    EXPECT_EQ(UltimaMensagem(*Dialogos), "Informe um CNAE válido!");
    EXPECT_EQ(QApplication::focusWidget(), form->Detalhe("ed_cnae"));
    linha("ed_cnae")->setText(QStringLiteral("4711-3/02"));
    EXPECT_FALSE(rotulo("lb_cnae").isEmpty());
    EXPECT_FALSE(form->Presenter().PermitirMudarAba);
    Clicar(*form, "btCnaeSalvar");
    // A second one as main demotes the first; a third one is not main.
    Clicar(*form, "btCnaeNovo");
    EXPECT_FALSE(principal->isChecked());
    linha("ed_cnae")->setText(QStringLiteral("8599-6/04"));
    // Checking the box on the second activity makes it the main one and takes the mark from the
    // first, so one main activity remains.
    principal->click();
    Clicar(*form, "btCnaeSalvar");
    Clicar(*form, "btCnaeNovo");
    // The same code as the first activity. The two entries look alike, so what is done to one of
    // them later can be told from the other only by its row.
    linha("ed_cnae")->setText(QStringLiteral("4711-3/02"));
    Clicar(*form, "btCnaeSalvar");
    auto* cnaes = form->GradeCnaes();
    // The main activity stands first although it was added second; the other two follow in the
    // order they were added.
    ASSERT_EQ(cnaes->rowCount(), 3);
    EXPECT_EQ(Celula(cnaes, 0, 0), QStringLiteral("PRINCIPAL"));
    EXPECT_EQ(Celula(cnaes, 0, 1), QStringLiteral("8599-6/04"));
    EXPECT_EQ(Celula(cnaes, 1, 0), QString());
    // The first one added is deleted (after the question), the last one changed: only its own entry changes.
    cnaes->setCurrentCell(1, 0);
    // Deleting asks first, so the yes is queued before the click.
    Dialogos->PushAnswer(true);
    Clicar(*form, "btCnaeExcluir");
    ASSERT_EQ(cnaes->rowCount(), 2);
    // One more after the deletion: its temporary id is its own, so the change of the older row stays there.
    Clicar(*form, "btCnaeNovo");
    linha("ed_cnae")->setText(QStringLiteral("4711-3/02"));
    Clicar(*form, "btCnaeSalvar");
    // Row 1 now holds the activity added third and row 2 the one added after the deletion, both
    // with the same code. Changing row 1 must leave row 2 alone, which fails if the two share a
    // temporary id.
    cnaes->setCurrentCell(1, 0);
    Clicar(*form, "btCnaeEditar");
    EXPECT_EQ(linha("ed_cnae")->text(), QStringLiteral("4711-3/02"));
    EXPECT_FALSE(principal->isChecked());
    linha("ed_cnae")->setText(QStringLiteral("6202-3/00"));
    Clicar(*form, "btCnaeSalvar");
    ASSERT_EQ(cnaes->rowCount(), 3);
    // Only the middle row has the new code; the main activity and the newest one are as they were.
    EXPECT_EQ(Celula(cnaes, 0, 1), QStringLiteral("8599-6/04"));
    EXPECT_EQ(Celula(cnaes, 1, 1), QStringLiteral("6202-3/00"));
    EXPECT_EQ(Celula(cnaes, 2, 1), QStringLiteral("4711-3/02"));
    EXPECT_TRUE(form->Presenter().PermitirMudarAba);

    // Representatives: the fields in order, the check digits, the number shown by its digit count.
    NaPagina(*form, QStringLiteral("Representantes"));
    Clicar(*form, "btRepresentanteNovo");
    EXPECT_FALSE(form->Detalhe("btRepresentanteExcluir")->isEnabled());
    Clicar(*form, "btRepresentanteSalvar");
    EXPECT_EQ(UltimaMensagem(*Dialogos), "Informe um Representante válido!");
    EXPECT_EQ(QApplication::focusWidget(), form->Detalhe("ed_representante_tipo"));
    auto* tipo = qobject_cast<QComboBox*>(form->Detalhe("ed_representante_tipo"));
    auto* pessoa = qobject_cast<QComboBox*>(form->Detalhe("ed_representante_tipo_pessoa"));
    auto* numero = qobject_cast<Platform::Widgets::TMaskEdit*>(form->Detalhe("ed_representante_cpf_cnpj"));
    // The number waits for the person kind; leaving it with wrong check digits brings the focus back.
    numero->setFocus();
    // Which mask and which check digits apply depends on the person kind, so the number passes the
    // focus on to that box until a kind is chosen.
    EXPECT_EQ(QApplication::focusWidget(), pessoa);
    EscolherCodigo(pessoa, "F");
    numero->setFocus();
    numero->SetDigits(QStringLiteral("52998224726"));
    // Leaving for the name checks the number. 52998224726 ends in a wrong check digit, so the
    // focus goes back to it.
    linha("ed_representante_nome_razao_social")->setFocus();
    EXPECT_EQ(UltimaMensagem(*Dialogos), "CPF inválido!");
    EXPECT_EQ(QApplication::focusWidget(), numero);
    // An empty message marks a case that must be accepted and add a row.
    struct CasoRepresentante {
        const char *tipo, *pessoa, *numero, *nome, *mensagem;
    };
    // Accepted and refused entries alternate: wrong check digits for a company and for a person, a
    // name made of blanks, and three good ones. The last good one is there to be deleted later.
    for (const CasoRepresentante& c :
         {CasoRepresentante{"S", "J", "11222333000182", "EMPRESA SOCIA", "CNPJ inválido!"},
          CasoRepresentante{"S", "J", "11222333000181", "EMPRESA SOCIA", ""},
          CasoRepresentante{"R", "F", "52998224726", "JOSE", "CPF inválido!"},
          CasoRepresentante{"R", "F", "52998224725", "  ", "Informe um Representante válido!"},
          CasoRepresentante{"R", "F", "52998224725", "JOSE", ""},
          CasoRepresentante{"R", "F", "12345678909", "APAGADO", ""}}) {
        // After an accepted entry the panel is closed and needs "Novo" again. After a refused one
        // it is still open, and the next case simply overwrites its fields.
        if (!form->Detalhe("btRepresentanteSalvar")->isEnabled())
            Clicar(*form, "btRepresentanteNovo");
        EscolherCodigo(tipo, c.tipo);
        EscolherCodigo(pessoa, c.pessoa);
        EXPECT_EQ(qobject_cast<QLabel*>(form->Detalhe("lb_representante_cpf_cnpj"))->text(),
                  QString::fromUtf8(c.pessoa[0] == 'F' ? "CPF.:" : "CNPJ:"));
        numero->SetDigits(QString::fromUtf8(c.numero));
        linha("ed_representante_nome_razao_social")->setText(QString::fromUtf8(c.nome));
        const int antes = form->GradeRepresentantes()->rowCount();
        Clicar(*form, "btRepresentanteSalvar");
        if (*c.mensagem) {
            EXPECT_EQ(UltimaMensagem(*Dialogos), c.mensagem) << c.numero;
        }
        // The grid grows by one row for an accepted case and by none for a refused one.
        EXPECT_EQ(form->GradeRepresentantes()->rowCount(), antes + (*c.mensagem ? 0 : 1)) << c.numero;
    }
    auto* representantes = form->GradeRepresentantes();
    ASSERT_EQ(representantes->rowCount(), 3);
    // The rows are sorted by name and not by the order of entry: APAGADO was added last and stands
    // first, before EMPRESA SOCIA and JOSE.
    EXPECT_EQ(Celula(representantes, 0, 2), QStringLiteral("APAGADO"));
    EXPECT_EQ(Celula(representantes, 1, 1), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(Celula(representantes, 2, 1), QStringLiteral("529.982.247-25"));
    representantes->setCurrentCell(0, 0);
    // Answered no, the deletion leaves the three rows; the second attempt, answered yes, removes
    // the chosen one.
    Dialogos->PushAnswer(false);
    Clicar(*form, "btRepresentanteExcluir");
    EXPECT_EQ(representantes->rowCount(), 3);
    Dialogos->PushAnswer(true);
    Clicar(*form, "btRepresentanteExcluir");
    EXPECT_EQ(representantes->rowCount(), 2);

    // The save stores the lists as they stand and ends every panel.
    qobject_cast<QLineEdit*>(form->Controle("ed_tll_area_comercial"))->setText(QStringLiteral("120,50"));
    EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_reg_ap_trib_sn")), "1");
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    // The panel's buttons are hidden with their parent once the form has left edition.
    EXPECT_TRUE(form->Detalhe("btCnaeNovo")->parentWidget()->isHidden()) << UltimaMensagem(*Dialogos);
    EXPECT_TRUE(form->Detalhe("btRepresentanteNovo")->parentWidget()->isHidden());
    auto& c = *Db.Connection();
    EXPECT_EQ(Scalar(c, "select status from tb_contribuinte where id_contribuinte = 9001").AsString(), "08");
    // The history row carries the form's fixed date, the situation and the reason typed above.
    EXPECT_EQ(Scalar(c, "select count(*) from tb_contribuinte_situacao where contribuinte_id = 9001 and "
                        "situacao_codigo = '08' and situacao_motivo_codigo = '01' and data = '2026-12-16'")
                  .AsInt64(),
              1);
    // The inner query sorts and LIST joins the rows into one text, so a single comparison covers
    // the codes, the main mark and the absence of further rows. The deleted activity appears
    // nowhere.
    EXPECT_EQ(Scalar(c, "select list(cnae || ':' || principal, ' ') from (select cnae, principal from "
                        "tb_contribuinte_cnae where contribuinte_id = 9001 order by cnae)")
                  .AsString(),
              "4711-3/02:N 6202-3/00:N 8599-6/04:S");
    // Two representatives, their numbers stored as bare digits; the deleted one did not reach the
    // table.
    EXPECT_EQ(Scalar(c, "select list(cpf_cnpj || ':' || tipo, ' ') from (select cpf_cnpj, tipo from "
                        "tb_contribuinte_representante where contribuinte_id = 9001 order by cpf_cnpj)")
                  .AsString(),
              "11222333000181:S 52998224725:R");

    // Read again by another screen: the company's number formatted as a CNPJ, the main activity first.
    const auto conexao = Db.Connect();
    // A second connection sees only what has been committed, so this reads what the save really
    // stored and not what the first form still holds.
    auto outra = AbrirContribuintes([conexao] { return conexao; }, Explorer);
    ASSERT_EQ(outra->Grid()->RecordCount(), 1) << UltimaMensagem(*Dialogos);
    outra->Presenter().BtEditar();
    QApplication::processEvents();
    EXPECT_EQ(Celula(outra->GradeRepresentantes(), 0, 1), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(Celula(outra->GradeCnaes(), 0, 0), QStringLiteral("PRINCIPAL"));
    EXPECT_EQ(Celula(outra->GradeSituacoes(), 0, 1), QStringLiteral("08"));
}

TEST_F(TJanelas, ANewTaxpayerKeepsTheDigitsOfPastedFormattedNumbersAndItsFirstActivity) {
    NovoContribuinteDeTela(*Db.Connection());
    auto form = AbrirContribuintes(Provedor(), Explorer);
    form->Presenter().BtNovo();
    QApplication::processEvents();
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form->Controle(ACampo)); };
    auto lista = [&](const char* ACampo) { return qobject_cast<QComboBox*>(form->Controle(ACampo)); };
    // The number waits for the kind, and is checked on leaving it.
    texto("ed_cpf_cnpj")->setFocus();
    // The number passed the focus to the kind, because its mask depends on it.
    EXPECT_EQ(QApplication::focusWidget(), lista("ed_tipo"));
    EscolherCodigo(lista("ed_tipo"), "F");
    texto("ed_cpf_cnpj")->setFocus();
    // A wrong check digit, left for the name: the message comes and the focus returns to the
    // number.
    texto("ed_cpf_cnpj")->setText(QStringLiteral("52998224726"));
    texto("ed_nome")->setFocus();
    EXPECT_EQ(UltimaMensagem(*Dialogos), "CPF inválido!");
    EXPECT_EQ(QApplication::focusWidget(), texto("ed_cpf_cnpj"));
    // A new taxpayer has no history panel; its activities and representatives have theirs.
    EXPECT_TRUE(form->Detalhe("btSituacaoCadastralNova")->parentWidget()->isHidden());
    EXPECT_TRUE(form->Detalhe("btCnaeNovo")->isEnabled());
    EXPECT_TRUE(form->Detalhe("btRepresentanteNovo")->isEnabled());

    // Pasted text, formatted or not, keeps its digits in the masks.
    struct Case {
        const char* campo;
        QString colado, texto;
    };
    for (const Case& c :
         {Case{"ed_cpf_cnpj", QStringLiteral("52998224725"), QStringLiteral("529.982.247-25")},
          Case{"ed_cep", QStringLiteral("90010000"), QStringLiteral("90010-000")},
          Case{"ed_cep", QStringLiteral("CEP 90010-000"), QStringLiteral("90010-000")},
          Case{"ed_inscricao_imobiliaria", QStringLiteral("0102003000405"),
               QStringLiteral("01.02.003.0004.05")},
          Case{"ed_inscricao_imobiliaria", QStringLiteral("01.02.003.0004.05"),
               QStringLiteral("01.02.003.0004.05")},
          Case{"ed_cpf_cnpj", QStringLiteral("529.982.247-25"), QStringLiteral("529.982.247-25")}}) {
        // The field is emptied and the cursor put at its start before each paste, so the digits
        // fill the mask from its first place.
        QLineEdit* e = texto(c.campo);
        e->clear();
        e->setFocus();
        e->home(false);
        QApplication::clipboard()->setText(c.colado);
        e->paste();
        // Letters and punctuation in the pasted text are skipped: "CEP 90010-000" leaves
        // "90010-000", the same as the bare digits do.
        EXPECT_EQ(e->text(), c.texto) << c.campo << " " << c.colado.toStdString();
    }
    texto("ed_nome")->setText(QStringLiteral("PESSOA COLADA"));
    // The state goes in before the city, and the city before street and district. Each of them
    // empties the ones that depend on it, so another order would lose what was typed.
    EscolherCodigo(lista("ed_autonomo"), "N");
    texto("ed_servico")->setText(QStringLiteral("9001"));
    EscolherCodigo(lista("ed_uf"), "RS");
    texto("ed_cidade")->setText(QStringLiteral("4314902"));
    texto("ed_logradouro")->setText(QStringLiteral("9001"));
    texto("ed_bairro")->setText(QStringLiteral("9101"));
    texto("ed_numero")->setText(QStringLiteral("5"));
    // An activity is added without touching the main box; being the first, it is the main one.
    Clicar(*form, "btCnaeNovo");
    qobject_cast<QLineEdit*>(form->Detalhe("ed_cnae"))->setText(QStringLiteral("6202-3/00"));
    Clicar(*form, "btCnaeSalvar");
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    auto q = Db.Connection()->CreateQuery();
    // The join returns a row only when both the taxpayer and its activity were stored.
    q->SetSQLText("select c.cpf_cnpj, c.cep, c.inscricao_cadastro_imob, c.status, n.cnae, n.principal from "
                  "tb_contribuinte c join tb_contribuinte_cnae n on (n.contribuinte_id = c.id_contribuinte) "
                  "where c.nome = 'PESSOA COLADA'");
    q->Open();
    ASSERT_FALSE(q->Eof()) << UltimaMensagem(*Dialogos);
    // The three numbers are stored without their punctuation, and the taxpayer has the status "02"
    // that nobody typed.
    EXPECT_EQ(q->FieldByName("CPF_CNPJ").AsString(), "52998224725");
    EXPECT_EQ(q->FieldByName("CEP").AsString(), "90010000");
    EXPECT_EQ(q->FieldByName("INSCRICAO_CADASTRO_IMOB").AsString(), "0102003000405");
    EXPECT_EQ(q->FieldByName("STATUS").AsString(), "02");
    EXPECT_EQ(q->FieldByName("CNAE").AsString(), "6202-3/00");
    EXPECT_EQ(q->FieldByName("PRINCIPAL").AsString(), "S");
}

TEST_F(TJanelas, CancellingTheTaxpayerEndsAnEntryHalfTypedAndDropsTheAddedRows) {
    NovoContribuinteDeTela(*Db.Connection());
    auto form = AbrirContribuintes(Provedor(), Explorer);
    form->Presenter().BtEditar();
    QApplication::processEvents();
    NaPagina(*form, QStringLiteral("CNAEs"));
    // One activity is added and a second entry is opened and left unfinished, so the cancellation
    // has both a finished row and an open panel to undo.
    Clicar(*form, "btCnaeNovo");
    qobject_cast<QLineEdit*>(form->Detalhe("ed_cnae"))->setText(QStringLiteral("4711-3/02"));
    Clicar(*form, "btCnaeSalvar");
    Clicar(*form, "btCnaeNovo");
    EXPECT_FALSE(form->Presenter().PermitirMudarAba);
    Dialogos->PushAnswer(true);
    form->btCancelar()->click();
    EXPECT_EQ(form->Presenter().State(), Zuv::Ui::TState::browse);
    // The open entry had switched the changing of pages off; the cancellation must switch it on
    // again, or the form would stay locked on this page.
    EXPECT_TRUE(form->Presenter().PermitirMudarAba);
    EXPECT_TRUE(form->Detalhe("btCnaeNovo")->parentWidget()->isHidden());
    // The text box stands two levels inside the panel, so the panel's visibility is asked of its
    // parent's parent.
    EXPECT_TRUE(form->Detalhe("ed_cnae")->parentWidget()->parentWidget()->isHidden());
    EXPECT_EQ(form->GradeCnaes()->rowCount(), 0);
    // Nothing of the cancelled edit is written by the next save.
    form->Presenter().BtEditar();
    // A second edit of the same taxpayer in the same window, saved with an unrelated change. If
    // the cancelled activity were still in the object, this save would store it.
    QApplication::processEvents();
    qobject_cast<QLineEdit*>(form->Controle("ed_tll_area_comercial"))->setText(QStringLiteral("10"));
    EscolherCodigo(qobject_cast<QComboBox*>(form->Controle("ed_reg_ap_trib_sn")), "1");
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(Scalar(*Db.Connection(),
                     "select count(*) from tb_contribuinte where id_contribuinte = 9001 and "
                     "tll_area_comercial = 10")
                  .AsInt64(),
              1)
        << UltimaMensagem(*Dialogos);
    // No activity in the table, although the taxpayer itself was saved.
    EXPECT_EQ(
        Scalar(*Db.Connection(), "select count(*) from tb_contribuinte_cnae where contribuinte_id = 9001")
            .AsInt64(),
        0);
}

TEST_F(RegistersScreens, TaxpayerActivityPageScreenshot) {
    NovoContribuinteDeTela(*Db.Connection());
    auto form = AbrirContribuintes(Provedor(), Explorer);
    form->Presenter().BtEditar();
    QApplication::processEvents();
    NaPagina(*form, QStringLiteral("CNAEs"));
    // One activity is stored in the grid and a second is being typed, so the picture shows the
    // list and the open panel together.
    Clicar(*form, "btCnaeNovo");
    qobject_cast<QLineEdit*>(form->Detalhe("ed_cnae"))->setText(QStringLiteral("4711-3/02"));
    Clicar(*form, "btCnaeSalvar");
    Clicar(*form, "btCnaeNovo");
    qobject_cast<QLineEdit*>(form->Detalhe("ed_cnae"))->setText(QStringLiteral("6202-3/00"));
    QApplication::processEvents();
    QTest::qWait(100);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*form, "registers-contribuintes-cnaes").empty());
    {
        const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(*form);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    }
}

TEST_F(TJanelas, ANewTaxpayerStartsInTheCityOfTheParametersRowsStreet) {
    auto conexao = Provedor();
    auto explorer = Explorer;
    // Reads the parameters row on the shared connection each time it is called and returns the
    // city of its street. The connection and the explorer are captured by value, so the function
    // stays valid on its own inside the form.
    auto cidadeDoParametro = [conexao, explorer] {
        Zuv::Registers::TParametroService parametros(
            std::make_shared<Vantrel::Persistence::TGenericDAO<Zuv::Model::TParametro>>(true, conexao(),
                                                                                        explorer));
        return CidadeDoParametro(parametros.getParametroFromDB());
    };
    // The taxpayer form with a fourth service: the function that tells the city of a new taxpayer.
    auto janela =
        AbrirContribuintes(Provedor(), Explorer,
                           TContribuinteModelo::RServicos{[](const std::string&, int) { return false; },
                                                          nullptr, "", cidadeDoParametro});
    auto& form = *janela;
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form.Controle(ACampo)); };
    auto* uf = qobject_cast<QComboBox*>(form.Controle("ed_uf"));
    auto& c = *Db.Connection();
    // The expected code is read from the database by the same path, parameters to street to city.
    // The test thus does not depend on which city the migrated parameters name, and the assertion
    // below stops it when there is none.
    const std::string codigo = Scalar(c, "select cid.codigo from tb_parametros p join tb_logradouro l on "
                                         "(l.id_logradouro = p.id_logradouro) "
                                         "join tc_cidade cid on (cid.id_cidade = l.id_cidade)")
                                   .AsString();
    ASSERT_FALSE(codigo.empty());
    // Whether the parameters still have a street, and the state and city that a new taxpayer then
    // starts with.
    struct Caso {
        bool comLogradouro;
        std::string uf, cidade;
    };
    // The case with the street must come first, because the second one sets the street to null for
    // the rest of the test.
    for (const Caso& caso : {Caso{true, "SP", codigo}, Caso{false, "", ""}}) {
        if (!caso.comLogradouro)
            Exec(*Db.Connection(), "update tb_parametros set id_logradouro = null");
        form.Presenter().BtNovo();
        QApplication::processEvents();
        EXPECT_EQ(Zuv::Ui::CodigoEscolhido(uf), caso.uf);
        EXPECT_EQ(texto("ed_cidade")->text().toStdString(), caso.cidade);
        // The city can be changed when a state is there to choose it from; with no state the field
        // is closed.
        EXPECT_EQ(texto("ed_cidade")->isEnabled(), caso.comLogradouro);
        EXPECT_EQ(form.Rotulo("lb_cidade")->text().isEmpty(), !caso.comLogradouro);
        // The city found opens street and district, both still empty.
        for (const char* campo : {"ed_logradouro", "ed_bairro"}) {
            EXPECT_EQ(texto(campo)->isEnabled(), caso.comLogradouro) << campo;
            EXPECT_EQ(texto(campo)->text(), QString()) << campo;
        }
        // The insertion is cancelled, answered yes, so the next pass can start a new one.
        Dialogos->PushAnswer(true);
        form.btCancelar()->click();
    }
}

TEST_F(TJanelas, TaxpayerGridShowsTheLastPermitKeepsTheSecondaryColumnsHiddenAndColoursTheSituation) {
    auto& c = *Db.Connection();
    NovoContribuinteDeTela(c);
    // A second taxpayer: a person of status "08" and without permits, so both the colour and the
    // empty permit columns have something to be compared with.
    Exec(
        c,
        "insert into tb_contribuinte (id_contribuinte, status, tipo, cpf_cnpj, regime_tributacao, nome, cep, "
        "endereco_numero, id_logradouro, id_bairro, id_servico, regime_especial_tributacao) values (9002, "
        "'08', 'F', "
        "'52998224725', 0, 'EMPRESA BAIXADA', '90010000', '11', 9001, 9101, 9001, 0)");
    Exec(c, "insert into tb_alvara_tipo (id_tipo_alvara, descricao) values (9001, 'LOCALIZAÇÃO')");
    Exec(c, "insert into tb_alvara_tipo (id_tipo_alvara, descricao) values (9002, 'EVENTUAL')");
    // Two permits for the company, of different dates and types. The grid must show one row for
    // it, with the data of the later permit, and not one row per permit.
    for (const auto& [id, data, tipo] : std::vector<std::tuple<int, const char*, int>>{
             {9001, "2025-03-01", 9002}, {9002, "2026-01-05", 9001}})
        Exec(c, "insert into tb_alvara (id_alvara, data_lancamento, data_vencimento, data_inicio, data_fim, "
                "base_calculo, status, id_tipo_alvara, id_contribuinte, valor_total_receitas) values (" +
                    std::to_string(id) + ", '" + data + "', '2026-01-31', '" + data +
                    "', '2026-12-31', 1000, 'E', " + std::to_string(tipo) + ", 9001, 150)");
    auto form = AbrirContribuintes(Provedor(), Explorer);
    auto* grid = form->Grid();
    // Two taxpayers and two rows: the second permit did not double the company.
    ASSERT_EQ(grid->RecordCount(), 2) << UltimaMensagem(*Dialogos);
    const auto& colunas = grid->Model().Columns();
    // The names of the visible columns in grid order, compared as a whole. A secondary column that
    // became visible would fail here.
    std::vector<std::string> visiveis;
    for (std::size_t i = 0; i < colunas.size(); ++i)
        if (grid->ColumnVisible(static_cast<int>(i)))
            visiveis.push_back(colunas[i].FieldName);
    EXPECT_EQ(visiveis, (std::vector<std::string>{
                            "STATUS_DESCRICAO", "ID_CONTRIBUINTE", "TIPO", "CPF_CNPJ_FORMATADO", "NOME",
                            "SERVICO", "ALV_DATA_LANCAMENTO", "ALV_TIPO_ALVARA", "LOGRADOURO", "BAIRRO",
                            "CIDADE", "UF", "CEP", "DATA_ABERTURA", "PORTE_EMPRESA", "REGIME_TRIBUTACAO"}));
    // The text of a cell by row on screen and field name. The row goes through DisplayIndex
    // because the order shown is not the model's own; "?" comes back for a column that does not
    // exist and matches none of the expected texts.
    auto celula = [&](int ALinha, const char* ACampo) {
        for (std::size_t i = 0; i < colunas.size(); ++i)
            if (colunas[i].FieldName == ACampo)
                return grid->Model().CellText(grid->Model().DisplayIndex(ALinha), static_cast<int>(i));
        return QStringLiteral("?");
    };
    // Ordered by name: the one without permits first, then the company with its latest permit.
    EXPECT_EQ(celula(0, "NOME"), QStringLiteral("EMPRESA BAIXADA"));
    EXPECT_EQ(celula(0, "ALV_TIPO_ALVARA"), QString());
    EXPECT_EQ(celula(1, "ALV_DATA_LANCAMENTO"), QStringLiteral("05/01/2026"));
    EXPECT_EQ(celula(1, "ALV_TIPO_ALVARA"), QStringLiteral("LOCALIZAÇÃO"));
    EXPECT_EQ(celula(1, "CPF_CNPJ_FORMATADO"), QStringLiteral("11.222.333/0001-81"));
    Platform::Widgets::TGridCellStyle baixada, ativa, outra;
    // The style function is called directly for the two rows and for another column, so the
    // colours are checked without painting. Row 0 is the closed company, row 1 the active one.
    grid->OnGetContentStyle("STATUS_DESCRICAO", 0, baixada);
    grid->OnGetContentStyle("STATUS_DESCRICAO", 1, ativa);
    grid->OnGetContentStyle("NOME", 1, outra);
    EXPECT_EQ(baixada.Fill, QColor(Qt::red));
    EXPECT_EQ(ativa.Fill, QColor(0, 128, 0));
    EXPECT_EQ(ativa.Text, QColor(Qt::white));
    EXPECT_EQ(baixada.Text, QColor(Qt::white));
    // The colour belongs to the situation's column; the name in the same row keeps the grid's own
    // background.
    EXPECT_FALSE(outra.Fill.has_value());
}

TEST_F(TJanelas, ATaxpayerSaveWithAnInvalidNumberShowsItsMessageAndWritesNothing) {
    NovoContribuinteDeTela(*Db.Connection());
    auto form = AbrirContribuintes(Provedor(), Explorer);
    form->Presenter().BtEditar();
    QApplication::processEvents();
    auto* numero = qobject_cast<Platform::Widgets::TMaskEdit*>(form->Controle("ed_cpf_cnpj"));
    // Number and name of the stored taxpayer in one text, read from the database and not from the
    // form.
    auto linha = [this] {
        return Scalar(*Db.Connection(),
                      "select cpf_cnpj || ':' || nome from tb_contribuinte where id_contribuinte = 9001")
            .AsString();
    };
    // A valid change beside the invalid number: it must not be written either.
    qobject_cast<QLineEdit*>(form->Controle("ed_nome"))->setText(QStringLiteral("NOME ALTERADO"));
    // The first number has a wrong check digit, the second lacks its last digit; both are refused
    // with the same message.
    for (const char* digitos : {"11222333000182", "1122233300018"}) {
        numero->SetDigits(QString::fromUtf8(digitos));
        const auto perguntas = Dialogos->Shown().size();
        // No answer is queued, because the refusal must come before the save asks for
        // confirmation.
        form->btSalvar()->click();
        EXPECT_EQ(UltimaMensagem(*Dialogos), "CNPJ inválido!") << digitos;
        // Refused before the question: nothing asked, nothing written, the number keeps the focus.
        EXPECT_EQ(Dialogos->Shown().size(), perguntas + 1) << digitos;
        EXPECT_EQ(QApplication::focusWidget(), numero) << digitos;
        EXPECT_EQ(form->Presenter().State(), Zuv::Ui::TState::edit);
        EXPECT_EQ(linha(), "11222333000181:EMPRESA DE TELA") << digitos;
    }
}

TEST_F(TJanelas, ARefusedSaveNamesTheFieldTheDatabaseRefusedAndWritesNothing) {
    auto form = Abrir<TFCadBancos>(Zuv::Ui::ModoPadraoFormManager, false);
    form->Presenter().SetVerificarPermissao([](const std::string&) {});
    form->show();
    QApplication::processEvents();
    form->Presenter().BtNovo();
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form->Controle(ACampo)); };
    // "1" is the code the register already holds as "0001": the unique code refuses it.
    Digitar(texto("ed_codigo"), QStringLiteral("1"));
    Digitar(texto("ed_descricao"), QStringLiteral("OUTRO BANCO"));
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(UltimaMensagem(*Dialogos), "Já existe um registro com o mesmo valor em \"Código\"!");
    // The refusal came from the database, yet it is led back to the field of the violated column,
    // which gets the focus.
    EXPECT_EQ(QApplication::focusWidget(), form->Controle("ed_codigo"));
    EXPECT_EQ(form->Presenter().State(), Zuv::Ui::TState::insert);
    EXPECT_EQ(Scalar(*Db.Connection(), "select count(*) from tc_banco").AsInt64(), 1);
    // Corrected, the same screen saves the row once.
    Digitar(texto("ed_codigo"), QStringLiteral("237"));
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    // Saved as "0237": the three typed digits are filled up to the four that the column holds.
    EXPECT_EQ(Scalar(*Db.Connection(),
                     "select count(*) from tc_banco where codigo = '0237' and descricao = 'OUTRO BANCO'")
                  .AsInt64(),
              1)
        << UltimaMensagem(*Dialogos);
}

TEST_F(TJanelas, EveryColumnTheDatabaseRequiresIsARequiredFieldNamedWhenEmpty) {
    NovoContribuinteDeTela(*Db.Connection());
    auto form = AbrirContribuintes(Provedor(), Explorer);
    // The service is no required field of the design, but its column refuses a null.
    EXPECT_EQ(Platform::Widgets::Tag(form->Controle("ed_servico")), 1);
    form->Presenter().BtEditar();
    QApplication::processEvents();
    // The service of the loaded company is emptied, which takes its reference away.
    qobject_cast<QLineEdit*>(form->Controle("ed_servico"))->clear();
    // The commercial area is required of a company too; filled in here, it leaves the service as
    // the field that the message names.
    if (auto* area = qobject_cast<QLineEdit*>(form->Controle("ed_tll_area_comercial")))
        area->setText(QStringLiteral("10"));
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(UltimaMensagem(*Dialogos),
              "Preencha todos os campos obrigatórios!\rO campo \"Serviço\" não foi preenchido.");
    // When the focus is elsewhere, the failure text names the control that the form held to be the
    // first invalid one.
    EXPECT_EQ(QApplication::focusWidget(), form->Controle("ed_servico"))
        << (form->PrimeiroInvalido() ? form->PrimeiroInvalido()->objectName().toStdString() : std::string());
    // The row keeps its service: the refusal came before anything was written.
    EXPECT_EQ(Scalar(*Db.Connection(), "select id_servico from tb_contribuinte where id_contribuinte = 9001")
                  .AsInt64(),
              9001);
}

TEST_F(TJanelas, ALookupOfAnEmptyRegisterOffersToOpenItToAddTheRow) {
    // The agreement refers to the bank, so it is deleted first and the bank table can then be
    // emptied.
    Exec(*Db.Connection(), "delete from tb_convenio");
    Exec(*Db.Connection(), "delete from tc_banco");
    auto form = Abrir<TFCadConvenios>(Zuv::Ui::ModoPadraoFormManager, false);
    form->Presenter().SetVerificarPermissao([](const std::string&) {});
    form->show();
    QApplication::processEvents();
    form->Presenter().BtNovo();
    auto* banco = qobject_cast<Platform::Widgets::TButtonEdit*>(form->Controle("ed_banco"));
    ASSERT_NE(banco, nullptr);
    const std::string oferta =
        "O cadastro ainda não tem nenhum registro. Deseja abri-lo para incluir um novo?";
    // The offer is declined first and then accepted; only the second answer may open the register.
    for (const bool abrir : {false, true}) {
        // A typed code: the lookup's message, then the offer.
        Popups.clear();
        Digitar(banco, QStringLiteral("1"));
        // Queued before the focus moves, because leaving the field brings both the message and the
        // question.
        Dialogos->PushAnswer(abrir);
        qobject_cast<QLineEdit*>(form->Controle("ed_banco_agencia"))->setFocus();
        QApplication::processEvents();
        // UltimaMensagem skips questions, so it finds the lookup's message although the offer was
        // shown after it.
        EXPECT_EQ(UltimaMensagem(*Dialogos), "Banco não encontrado!");
        ASSERT_FALSE(Dialogos->Shown().empty());
        EXPECT_TRUE(Dialogos->Shown().back().IsQuestion);
        EXPECT_EQ(Dialogos->Shown().back().Message, oferta);
        ASSERT_EQ(Popups.size(), abrir ? 1u : 0u);
        if (abrir) {
            EXPECT_EQ(Popups[0].Classe, "TFCadBancos");
            // Opened from the offer, the register shows "Novo", as it is opened to add a row and
            // not to search.
            EXPECT_TRUE(Popups[0].Modo.Contains(Zuv::Ui::TStateOfVisualComponents::btnNovoVisible));
        }
        // The field is emptied, so the unknown code does not raise its message again in the next
        // pass.
        banco->clear();
    }
    // The button: the register itself, in place of an empty search.
    Popups.clear();
    Dialogos->PushAnswer(true);
    // The button needs no typed code: on an empty table it makes the offer at once.
    banco->OnButtonClick(0);
    QApplication::processEvents();
    EXPECT_EQ(Dialogos->Shown().back().Message, oferta);
    ASSERT_EQ(Popups.size(), 1u);
    EXPECT_EQ(Popups[0].Classe, "TFCadBancos");
    // The manager no longer holds a popup after the window has been dealt with, so the next lookup
    // starts afresh.
    EXPECT_EQ(Zuv::Ui::ButtonEditManager().PopupAberto(), nullptr);
}

using Zuv::Ui::Testing::TConexaoNoConteiner;

// Every lookup of every register screen on registers without rows, as on a first day: its button offers to
// open the register; the register opens with "Novo" and closes with Esc and with its close button, whatever
// the lookup's own mode; and the search itself closes with Esc.
TEST_F(TJanelas, EveryLookupOfAnEmptyRegisterOffersItAndEveryWindowItOpensCloses) {
    // Windows that take their connection from the container get the test's one while this object
    // lives. When another test has already registered its own there, the windows would read the
    // wrong database, so the test is skipped.
    const TConexaoNoConteiner conteiner(Provedor()());
    if (!conteiner.Registrada())
        GTEST_SKIP() << "the container's connection is another test's in this process";
    // The rows the fixture gives the screens go: their registers are as empty as a new installation's.
    for (const char* sql : {"delete from tb_convenio", "delete from tc_banco", "delete from tb_logradouro",
                            "delete from tb_logradouro_tipo"})
        Exec(*Db.Connection(), sql);
    using TTela = std::unique_ptr<Zuv::Ui::TFVantrelUIBaseCadastro>;
    // The included list calls the macro once per generic register, and each call becomes a pair of
    // class name and opening function. The macro's second argument is not used here. The
    // taxpayer's form is added by hand because it is opened by its own helper.
    const std::vector<std::pair<std::string, std::function<TTela()>>> telas = {
#define ZUV_TELA_CADASTRO(F, E)                                                                              \
    {#F, [this]() -> TTela { return Abrir<F>(Zuv::Ui::ModoPadraoFormManager, false); }},
#include "Zuv.Ui.Registers.Telas.inc"
#undef ZUV_TELA_CADASTRO
        {"TFCadContribuintes", [this]() -> TTela { return AbrirContribuintes(Provedor(), Explorer); }},
    };
    // Counts the lookups that were really tried. Without it the test would pass even if no lookup
    // had been found.
    std::size_t verificadas = 0;
    for (const auto& [classe, abrir] : telas) {
        SCOPED_TRACE(classe);
        TTela form = abrir();
        form->Presenter().SetVerificarPermissao([](const std::string&) {});
        form->show();
        QApplication::processEvents();
        // A new row enables the fields, and the lookups with them.
        form->Presenter().BtNovo();
        QApplication::processEvents();
        // The helper goes through the lookups of the window, answers their offers through the
        // headless dialogs and reports failures next to what it verified.
        const auto resultado = Zuv::Ui::Testing::VerificarPesquisasVazias(*form, *Dialogos);
        EXPECT_TRUE(resultado.Falhas.empty()) << Zuv::Ui::Testing::Descrever(resultado);
        verificadas += resultado.Verificadas.size();
    }
    // The register screens' lookups of registers that start empty (the street's type, the agreement's bank,
    // the taxpayer's street and service); the others search tables the database comes with.
    EXPECT_GE(verificadas, 4u);
}

// The same on the municipality's parameters (its revenues, the invoice numbering, the certificate template
// and the address) and on the property cancellation dialog (its reason).
TEST_F(TJanelas, EveryLookupOfAnEmptyRegisterOfTheParametersAndTheCancellationOffersIt) {
    const TConexaoNoConteiner conteiner(Provedor()());
    if (!conteiner.Registrada())
        GTEST_SKIP() << "the container's connection is another test's in this process";
    // The deletion runs from the rows that refer to the rows referred to: parameters and
    // agreements first, streets before their types, and cities after the streets and districts
    // that lie in them.
    for (const char* sql :
         {"delete from tb_parametros", "delete from tb_convenio", "delete from tc_banco",
          "delete from tb_logradouro", "delete from tb_logradouro_tipo", "delete from tb_bairro",
          "delete from tc_cidade", "delete from tb_receita", "delete from ti_nota_numeracao",
          "delete from tb_modelo_certidao_negativa", "delete from tb_motivo_cancelamento"})
        Exec(*Db.Connection(), sql);
    // The two windows have no common register class, so the functions give them back as plain
    // widgets.
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<QWidget>()>>> janelas = {
        {"TFParametrosEmpresa",
         [this]() -> std::unique_ptr<QWidget> {
             auto form = std::make_unique<TFParametrosEmpresa>(nullptr, Provedor());
             form->SetDAO(
                 std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Provedor()(), Explorer));
             // The parameters table was just emptied, so the form is given a blank object to edit.
             form->SetObjeto(Platform::Orm::TObjectRef::Of(std::make_shared<Zuv::Model::TParametro>()));
             // The mode is put together by hand: the edit panel with enabled "Salvar" and
             // "Cancelar", in insertion, and no grid.
             form->SetModo({E::pnlBotoes, E::pnlCadastro, E::btnSalvarVisible, E::btnSalvarEnabled,
                            E::btnCancelarVisible, E::btnCancelarEnabled, E::modoInsercao});
             form->Presenter().SetVerificarPermissao([](const std::string&) {});
             form->resize(1000, 700);
             return form;
         }},
        {"TFCancelarImovel",
         [this]() -> std::unique_ptr<QWidget> {
             return std::make_unique<TFCancelarImovel>(nullptr, Provedor());
         }},
    };
    std::size_t verificadas = 0;
    std::string descricoes;
    for (const auto& [classe, abrir] : janelas) {
        SCOPED_TRACE(classe);
        auto janela = abrir();
        janela->show();
        QApplication::processEvents();
        const auto resultado = Zuv::Ui::Testing::VerificarPesquisasVazias(*janela, *Dialogos);
        EXPECT_TRUE(resultado.Falhas.empty()) << Zuv::Ui::Testing::Descrever(resultado);
        // Asked of each window separately, so a window without a single verified lookup cannot
        // hide behind the other's count.
        EXPECT_FALSE(resultado.Verificadas.empty()) << Zuv::Ui::Testing::Descrever(resultado);
        verificadas += resultado.Verificadas.size();
        // Collected so that a total that is too low can be explained with what each window
        // contributed.
        descricoes += classe + ": " + Zuv::Ui::Testing::Descrever(resultado) + "\n";
    }
    // The parameters' revenues, numbering, template and city, and the cancellation's reason.
    EXPECT_GE(verificadas, 5u) << descricoes;
}

// Every register as a tab of the main window on a 1366x768 screen, its list and its edit page (a new row):
// every button inside the screen, the fields scrolling where they need more room than the screen has.
TEST_F(TJanelas, EveryRegisterFitsA1366x768ScreenOnItsListAndItsEditPage) {
    using TTela = std::unique_ptr<Zuv::Ui::TFVantrelUIBaseCadastro>;
    // The same list of registers as above, expanded again from the include: a register added there
    // is measured here too.
    const std::vector<std::pair<std::string, std::function<TTela()>>> telas = {
#define ZUV_TELA_CADASTRO(F, E)                                                                              \
    {#F, [this]() -> TTela { return Abrir<F>(Zuv::Ui::ModoPadraoFormManager, false); }},
#include "Zuv.Ui.Registers.Telas.inc"
#undef ZUV_TELA_CADASTRO
        {"TFCadContribuintes", [this]() -> TTela { return AbrirContribuintes(Provedor(), Explorer); }},
    };
    Zuv::Ui::Testing::TPrincipalDeTeste principal(QSize(1366, 768));
    for (const auto& [classe, abrir] : telas) {
        SCOPED_TRACE(classe);
        TTela form = abrir();
        form->Presenter().SetVerificarPermissao([](const std::string&) {});
        form->hide();
        // The host takes a raw pointer, so the smart pointer gives up the window here and the loop
        // deletes it by hand at its end.
        Zuv::Ui::TFVantrelUIBaseCadastro* tela = form.release();
        principal.Host().AddChild(tela);
        QApplication::processEvents();
        // Measured after the events have run, when the host has given the tab its final size.
        auto fora = Zuv::Ui::Testing::BotoesForaDaTela(*tela, principal.Tela());
        EXPECT_TRUE(fora.empty()) << "list\n" << Zuv::Ui::Testing::Describe(fora);
        // The edit page is measured with a new row, which shows its buttons and fields in use.
        tela->Presenter().BtNovo();
        QApplication::processEvents();
        fora = Zuv::Ui::Testing::BotoesForaDaTela(*tela, principal.Tela());
        EXPECT_TRUE(fora.empty()) << "edit page\n" << Zuv::Ui::Testing::Describe(fora);
        // With delete-on-close switched off, the explicit delete below is the one that frees the
        // window.
        tela->setAttribute(Qt::WA_DeleteOnClose, false);
        delete tela;
        QApplication::processEvents();
    }
}

// A street type made with the "Novo" of the street's type search goes into the street's type field when
// saved: its code in the field, its name in the label, the street's reference set.
TEST_F(TJanelas, ARowAddedFromALookupsOwnNewIsTakenIntoTheFieldThatOpenedIt) {
    const TConexaoNoConteiner conteiner(Provedor()());
    if (!conteiner.Registrada())
        GTEST_SKIP() << "the container's connection is another test's in this process";
    // The streets refer to their types, so they go first. With both tables empty the lookup starts
    // with the offer.
    Exec(*Db.Connection(), "delete from tb_logradouro");
    Exec(*Db.Connection(), "delete from tb_logradouro_tipo");
    auto form = Abrir<TFCadLogradouros>(Zuv::Ui::ModoPadraoFormManager, false);
    form->Presenter().SetVerificarPermissao([](const std::string&) {});
    form->show();
    QApplication::processEvents();
    form->Presenter().BtNovo();
    auto* tipo = qobject_cast<Platform::Widgets::TButtonEdit*>(form->Controle("ed_tipo"));
    ASSERT_NE(tipo, nullptr);
    std::string modo;
    // Replaces the fixture's recording function by one that acts as the user inside the search
    // window. It holds references to locals of this test, which is enough because the lookup runs
    // before the test ends; TearDown then installs another one.
    ButtonEditManager().MostrarModal = [&](Zuv::Ui::TFVantrelUIBaseCadastro& ABusca) {
        // The search as the clerk uses it: shown, "Novo", the name typed, "Salvar" answered yes.
        auto& tela = dynamic_cast<TFCadRegistro&>(ABusca);
        tela.Presenter().SetVerificarPermissao([](const std::string&) {});
        tela.show();
        QApplication::processEvents();
        // Noted for the check after the lookup. That check also proves that this function ran at
        // all, since the text is empty until then.
        modo = tela.Presenter().Modo().Contains(E::modoBusca) ? "busca" : "outro";
        ASSERT_TRUE(tela.btNovo()->isEnabled());
        tela.btNovo()->click();
        Digitar(qobject_cast<QLineEdit*>(tela.Controle("ed_descricao")), QStringLiteral("TRAVESSA"));
        // The answer to the search window's own save. The one for the offer is queued further
        // down, but it is used first, before this function is called.
        Dialogos->PushAnswer(true);
        tela.btSalvar()->click();
        QApplication::processEvents();
        // Saving the new row ends the search, which is how the row gets back to the field that
        // opened it.
        EXPECT_FALSE(tela.isVisible()) << "the search stays open after the save";
    };
    // The register is empty: the offer, answered yes, opens it to add the row.
    Dialogos->PushAnswer(true);
    tipo->OnButtonClick(0);
    QApplication::processEvents();
    EXPECT_EQ(modo, "busca");
    const auto id = Scalar(*Db.Connection(),
                           "select id_tipo_logradouro from tb_logradouro_tipo where descricao = 'TRAVESSA'");
    // The new type's id came from the database, so it is read back by its name and then compared
    // with the field.
    ASSERT_FALSE(id.IsNull()) << UltimaMensagem(*Dialogos);
    EXPECT_EQ(tipo->text(), QString::fromStdString(id.AsString()));
    const auto logradouro = form->ObjetoAs<Zuv::Model::TLogradouro>();
    ASSERT_TRUE(logradouro);
    // The street's object must refer to the new type as well; the text in the field alone would
    // not be saved.
    ASSERT_TRUE(logradouro->LogradouroTipo());
    EXPECT_EQ(logradouro->LogradouroTipo()->Descricao(), "TRAVESSA");
}

TEST_F(TJanelas, ARefusedFirstSaveOfAPersonTakesNoCodeAndTheCorrectedSaveGetsCodeOne) {
    NovoContribuinteDeTela(*Db.Connection());
    auto form = AbrirContribuintes(Provedor(), Explorer);
    auto texto = [&](const char* ACampo) { return qobject_cast<QLineEdit*>(form->Controle(ACampo)); };
    auto lista = [&](const char* ACampo) { return qobject_cast<QComboBox*>(form->Controle(ACampo)); };
    // GEN_ID with a step of zero reads the sequence without advancing it, so looking does not
    // change what is measured.
    auto gerador = [this] {
        return Scalar(*Db.Connection(), "select gen_id(tb_contribuinte_pk, 0) from rdb$database").AsInt64();
    };
    // The taxpayer inserted above has an explicit id, so the sequence is still at zero.
    ASSERT_EQ(gerador(), 0);
    form->Presenter().BtNovo();
    QApplication::processEvents();
    // The kind comes before the number, since it decides the mask that the digits are put into.
    EscolherCodigo(lista("ed_tipo"), "F");
    qobject_cast<Platform::Widgets::TMaskEdit*>(form->Controle("ed_cpf_cnpj"))
        ->SetDigits(QStringLiteral("52998224725"));
    texto("ed_nome")->setText(QStringLiteral("PESSOA RECUSADA"));
    EscolherCodigo(lista("ed_autonomo"), "N");
    EscolherCodigo(lista("ed_uf"), "RS");
    texto("ed_cidade")->setText(QStringLiteral("4314902"));
    texto("ed_logradouro")->setText(QStringLiteral("9001"));
    texto("ed_bairro")->setText(QStringLiteral("9101"));
    texto("ed_numero")->setText(QStringLiteral("5"));
    qobject_cast<Platform::Widgets::TMaskEdit*>(form->Controle("ed_cep"))
        ->SetDigits(QStringLiteral("90010000"));
    // A service code that no row holds: the lookup says so and the code stays in the field, which is filled;
    // the taxpayer has no service, a column the database requires.
    Digitar(texto("ed_servico"), QStringLiteral("9999"));
    texto("ed_inscricao_municipal")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(UltimaMensagem(*Dialogos), "Serviço não encontrado!");
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    // Not the message for an empty field: the field holds "9999", but the object has no service
    // behind it.
    EXPECT_EQ(UltimaMensagem(*Dialogos), "O campo \"Serviço\" é obrigatório!");
    EXPECT_EQ(QApplication::focusWidget(), form->Controle("ed_servico"));
    EXPECT_EQ(form->Presenter().State(), Zuv::Ui::TState::insert);
    EXPECT_EQ(Scalar(*Db.Connection(), "select count(*) from tb_contribuinte").AsInt64(), 1);
    // Refused before the row was written: no code of the sequence was taken.
    EXPECT_EQ(gerador(), 0);
    // A quantity takes no more whole digits than its column holds, which the database would refuse only after
    // the code was taken.
    for (const auto& [campo, guardado] :
         {std::pair{"ed_tll_area_comercial", QStringLiteral("9999999999999")},
          std::pair{"ed_tll_numero_empregados", QStringLiteral("999999999999999")}}) {
        // Twenty nines are typed and the field stops at its limit: thirteen for the area, fifteen
        // for the number of employees.
        texto(campo)->clear();
        texto(campo)->setFocus();
        QTest::keyClicks(texto(campo), QStringLiteral("99999999999999999999"));
        EXPECT_EQ(texto(campo)->text(), guardado) << campo;
    }
    // Corrected, the same screen saves the taxpayer under the first code.
    Digitar(texto("ed_servico"), QStringLiteral("9001"));
    Dialogos->PushAnswer(true);
    form->btSalvar()->click();
    EXPECT_EQ(form->Presenter().State(), Zuv::Ui::TState::browse) << UltimaMensagem(*Dialogos);
    // The first number of the sequence, although this is the second attempt to save.
    EXPECT_EQ(
        Scalar(*Db.Connection(), "select id_contribuinte from tb_contribuinte where nome = 'PESSOA RECUSADA'")
            .AsInt64(),
        1);
    EXPECT_EQ(texto("ed_codigo")->text(), QStringLiteral("1"));
    // Both limits are stored without loss: the area with its two decimals, the number of employees
    // as it was typed.
    EXPECT_EQ(Scalar(*Db.Connection(),
                     "select tll_area_comercial || ':' || tll_numero_empregados from tb_contribuinte "
                     "where id_contribuinte = 1")
                  .AsString(),
              "9999999999999.00:999999999999999");
}

// Opening and closing the register windows again and again, as the main window opens them (through the form
// manager, as tabs of an MDI host), leaves nothing behind that grows with every window: after two rounds that
// fill the caches (fonts, statements, the grid manager's state of each screen), five rounds more leave the
// heap within a bound well below what a window's lost handler, connection or row would hold (Qt's pixmap
// cache and its pool's threads, which keep and let go on clocks of their own, are held still meanwhile).
TEST_F(TJanelas, OpeningAndClosingEveryRegisterWindowKeepsTheMemoryFlat) {
    const TConexaoNoConteiner conteiner(Provedor()());
    if (!conteiner.Registrada())
        GTEST_SKIP() << "the container's connection is another test's in this process";
    // The form manager asks for access rights when it opens a screen; this registers an access
    // control that grants them.
    Zuv::Ui::Testing::RegistrarControleAcessoLiberado();
    RegisterRegistersUiClasses();
    QWidget principal;
    // The host is a child of the main window and is deleted with it.
    auto* host = new Platform::Widgets::TMdiHost(&principal);
    principal.resize(1200, 800);
    host->resize(1200, 800);
    principal.show();
    Zuv::Ui::FormManager().SetMdiHost(host);
    // Takes the host away from the form manager when the test ends, also after a failed assertion.
    // It is declared after the main window and so runs before the host is destroyed, and the
    // manager does not keep a pointer to it.
    struct TDesfazer {
        ~TDesfazer() { Zuv::Ui::FormManager().SetMdiHost(nullptr); }
    } desfazer;
    std::vector<std::string> classes = {
#define ZUV_TELA_CADASTRO(F, E) #F,
#include "Zuv.Ui.Registers.Telas.inc"
#undef ZUV_TELA_CADASTRO
        "TFCadContribuintes", "TFCadReceitas", "TFCadTomadores"};
    // Closed windows are deleted by a deferred event, which processEvents may leave in the queue,
    // so it is sent explicitly. One deletion can post further events, hence three turns.
    const auto limpar = [] {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    // One round opens and closes each class. The QPointer turns null when the window is really
    // destroyed, so the last assertion tells a closed window from a merely hidden one.
    const auto rodada = [&] {
        for (const std::string& classe : classes) {
            QPointer<QWidget> tela = Zuv::Ui::FormManager().AbrirTela(classe);
            ASSERT_FALSE(tela.isNull()) << classe;
            limpar();
            tela->close();
            limpar();
            ASSERT_TRUE(tela.isNull()) << classe << " stayed after its close";
        }
    };
    const Zuv::Ui::Testing::TMedidaDoHeap heap;
    // Two rounds before the first measurement, so what is kept once per screen is not counted as
    // growth.
    rodada();
    rodada();
    const std::size_t antes = heap.EmUso();
    constexpr int Rodadas = 5;
    for (int i = 0; i < Rodadas; ++i)
        rodada();
    const std::size_t depois = heap.EmUso();
    // Both sizes are converted before the subtraction; as unsigned numbers they would wrap around
    // if the heap had shrunk. The difference is divided by the windows opened in the five rounds:
    // 10,240 bytes more over 100 windows would be 102.4 bytes each, within the bound.
    const double porJanela =
        (static_cast<double>(depois) - static_cast<double>(antes)) / (Rodadas * classes.size());
    std::cout << "memory per window opened and closed: " << porJanela << " bytes (" << antes << " -> "
              << depois << ")\n";
    EXPECT_LT(porJanela, 256.0);
}

// A company's save without its commercial area, a field of the "Outras Informações" page: the field is marked
// required while the company is edited, and the refusal shows its page and puts the focus on it.
TEST_F(TJanelas, ACompanysSaveWithoutItsAreaShowsTheOtherInformationPageAtTheField) {
    NovoContribuinteDeTela(*Db.Connection());
    auto form = AbrirContribuintes(Provedor(), Explorer);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Presenter().BtEditar();
    QApplication::processEvents();
    auto* area = form->Controle("ed_tll_area_comercial");
    // The tag marks the field as required, and the red border is how the user sees it.
    EXPECT_EQ(Platform::Widgets::Tag(area), 1);
    EXPECT_EQ(Platform::Widgets::BorderColor(area), QColor(255, 0, 0));
    auto* paginas = form->PageControlCadastro();
    // Another page must be in front at first, or the change of page checked below would prove
    // nothing.
    ASSERT_NE(paginas->tabText(paginas->currentIndex()), QStringLiteral("Outras Informações"));
    Dialogos->PushAnswer(true);
    // F4 saves. The key goes to the widget with the focus, as a real one would, or to the form
    // when none has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_F4);
    QApplication::processEvents();
    EXPECT_EQ(UltimaMensagem(*Dialogos),
              "Preencha todos os campos obrigatórios!\rO campo \"Área Comercial do "
              "Estabelecimento\" não foi preenchido.");
    EXPECT_EQ(paginas->tabText(paginas->currentIndex()), QStringLiteral("Outras Informações"));
    // The form's own focus widget is asked, so the check does not depend on which window the
    // desktop has made active.
    EXPECT_EQ(form->focusWidget(), area);
    Dialogos->PushAnswer(true);
    form->Presenter().BtCancelar();
}

// The gaming halls' three counts stand in the group "Jogos de Salão" of the company's "Outras Informações".
TEST_F(RegistersScreens, TheGamingHallCountsStandInTheirGroupOnTheOtherInformationPage) {
    NovoContribuinteDeTela(*Db.Connection());
    auto form = AbrirContribuintes(Provedor(), Explorer);
    form->Presenter().BtEditar();
    QApplication::processEvents();
    NaPagina(*form, QStringLiteral("Outras Informações"));
    // Climbs from the control through its parents to the nearest group box and gives null when
    // there is none; a null control also gives null.
    auto grupoDe = [](QWidget* AControle) -> QGroupBox* {
        for (QWidget* w = AControle ? AControle->parentWidget() : nullptr; w; w = w->parentWidget())
            if (auto* g = qobject_cast<QGroupBox*>(w))
                return g;
        return nullptr;
    };
    for (const char* campo :
         {"ed_tll_jogos_numero_mesas", "ed_tll_jogos_numero_pistas", "ed_tll_jogos_numero_aparelhos"}) {
        auto* grupo = grupoDe(form->Controle(campo));
        ASSERT_NE(grupo, nullptr) << campo;
        EXPECT_EQ(grupo->title(), QStringLiteral("Jogos de Salão")) << campo;
        // isVisibleTo leaves the window's own state aside and tells whether the control would show
        // inside the form.
        EXPECT_TRUE(form->Controle(campo)->isVisibleTo(form.get())) << campo;
        EXPECT_EQ(form->Rotulo(campo)->parentWidget(), grupo) << campo;
    }
    // The area, the employees and the classrooms are outside any group, so the box holds the
    // gaming counts and has not swallowed its neighbours.
    for (const char* campo :
         {"ed_tll_area_comercial", "ed_tll_numero_empregados", "ed_tll_ensino_numero_salas"})
        EXPECT_EQ(grupoDe(form->Controle(campo)), nullptr) << campo;
    EXPECT_EQ(form->Rotulo("ed_tll_jogos_numero_pistas")->text(), QStringLiteral("Número de Pistas...:"));
    // The area in square metres; the quantities group their thousands once left.
    auto* unidade = form->findChild<QLabel*>(QStringLiteral("lb_tll_area_comercial_unidade"));
    ASSERT_NE(unidade, nullptr);
    EXPECT_EQ(unidade->text(), QStringLiteral("m²"));
    auto* area = qobject_cast<QLineEdit*>(form->Controle("ed_tll_area_comercial"));
    auto* mesas = qobject_cast<QLineEdit*>(form->Controle("ed_tll_jogos_numero_mesas"));
    // The format is applied at the end of the editing, which Digitar signals: "1234,5" becomes
    // "1.234,50" and the count "1200" becomes "1.200".
    Digitar(area, QStringLiteral("1234,5"));
    Digitar(mesas, QStringLiteral("1200"));
    EXPECT_EQ(area->text(), QStringLiteral("1.234,50"));
    EXPECT_EQ(mesas->text(), QStringLiteral("1.200"));
    // The X server draws the page before it is taken.
    QTest::qWait(100);
    EXPECT_FALSE(
        Zuv::Ui::Testing::SaveScreenshot(*form, "registers-contribuintes-outras-informacoes").empty());
    const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(*form);
    EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    Dialogos->PushAnswer(true);
    form->Presenter().BtCancelar();
}

// The takers' register on a taker of Porto Alegre: the state, the masked document and CEP, nothing cut.
TEST_F(RegistersScreens, TakerRegisterScreenshot) {
    // The district precedes the taker, who refers to it and to the fixture's street. Manager and
    // position are filled in so that the picture shows them.
    Exec(*Db.Connection(),
         "insert into tb_bairro (id_bairro, descricao, id_cidade) values (9001, 'CENTRO', 9001)");
    Exec(*Db.Connection(),
         "insert into tb_tomador (id_tomador, tipo, nome, cpf_cnpj, orgao_publico, id_logradouro, id_bairro, "
         "endereco_numero, cep, gestor_nome, gestor_cargo) values (9001, 'J', 'CAMARA MUNICIPAL', "
         "'11222333000181', 'S', 9001, 9001, '10', '90010000', 'ANA MARIA', 'PRESIDENTE')");
    auto form = AbrirTomadores();
    form->resize(1000, 700);
    form->Presenter().BtEditar();
    QApplication::processEvents();
    QTest::qWait(100);
    // The first page: kind, name, document, e-mail and the public body's manager; the address on its own.
    EXPECT_FALSE(form->TabSheet1()->isAncestorOf(form->Controle("ed_uf")));
    EXPECT_TRUE(form->TabSheet1()->isAncestorOf(form->Controle("ed_cargo")));
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*form, "registers-tomadores").empty());
    auto* uf = qobject_cast<QComboBox*>(form->Controle("ed_uf"));
    ASSERT_NE(uf, nullptr);
    // The form's own method is used because it also brings the page with the field to the front;
    // the state's box is then visible for the second picture.
    form->setarFoco(uf);
    QApplication::processEvents();
    ASSERT_TRUE(uf->isVisible());
    // The state's box shows its two letters whole.
    EXPECT_GE(uf->width(), uf->fontMetrics().horizontalAdvance(QStringLiteral("RS")) + 16);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*form, "registers-tomadores-endereco").empty());
    const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(*form);
    EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    Dialogos->PushAnswer(true);
    form->Presenter().BtCancelar();
}

// The names, the other document and the address take upper case; the municipal and state registrations are
// stored as typed.
TEST_F(TJanelas, TaxpayerTextBoxesTakeTheCaseTheirColumnsStore) {
    // The same text, "abc-1", goes into fields of several pages, and only what each field shows
    // differs.
    NovoContribuinteDeTela(*Db.Connection());
    auto form = AbrirContribuintes(Provedor(), Explorer);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Presenter().BtEditar();
    QApplication::processEvents();
    struct Case {
        const char *campo, *pagina, *mostrado;
    };
    for (const Case& c :
         {Case{"ed_fantasia", "Cadastro", "ABC-1"}, Case{"ed_outro_documento", "Cadastro", "ABC-1"},
          Case{"ed_inscricao_municipal", "Cadastro", "abc-1"},
          Case{"ed_inscricao_estadual", "Cadastro", "abc-1"}, Case{"ed_complemento", "Endereço", "ABC-1"},
          Case{"ed_pagamento_banco", "Dados de Pagamento", "ABC-1"}}) {
        // A field on a hidden page cannot take the focus, so its page is brought to the front
        // first.
        NaPagina(*form, QString::fromUtf8(c.pagina));
        auto* edit = qobject_cast<QLineEdit*>(form->Controle(c.campo));
        ASSERT_NE(edit, nullptr) << c.campo;
        edit->clear();
        edit->setFocus();
        // Typed as key events, since the upper case is applied to what the user enters.
        QTest::keyClicks(edit, QStringLiteral("abc-1"));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.mostrado)) << c.campo;
    }
    Dialogos->PushAnswer(true);
    form->Presenter().BtCancelar();
}

// Leaving the Simples option holding "S" for another field asks about the federal revenue's query, and Yes
// opens it; holding "N" asks nothing.
TEST_F(TJanelas, LeavingTheSimplesOptionAsksAboutTheFederalQuery) {
    NovoContribuinteDeTela(*Db.Connection());
    std::vector<std::string> abertos;
    // The services are given as a braced list: no other holder of the number, a recorder in place
    // of the browser, and the address of the query page.
    auto form = AbrirContribuintes(Provedor(), Explorer,
                                   {[](const std::string&, int) { return false; },
                                    [&](const std::string& AUrl) {
                                        abertos.push_back(AUrl);
                                        return true;
                                    },
                                    "https://simples.example/consulta"});
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Presenter().BtEditar();
    QApplication::processEvents();
    auto* simples = qobject_cast<QComboBox*>(form->Controle("ed_simples"));
    auto* nome = form->Controle("ed_nome");
    // perguntas is the number of new questions in the case, abertos the total of addresses opened
    // so far in the test.
    struct Case {
        const char* opcao;
        bool resposta;
        std::size_t perguntas, abertos;
    };
    // "S" with yes asks once and opens the first address; "S" with no asks once and the total
    // stays at one; "N" asks nothing and the total is still one.
    for (const Case& c : {Case{"S", true, 1, 1}, Case{"S", false, 1, 1}, Case{"N", true, 0, 1}}) {
        EscolherCodigo(simples, c.opcao);
        // The option needs the focus before it can lose it; the move to the name further down is
        // the exit that asks.
        simples->setFocus();
        QApplication::processEvents();
        const auto antes = Dialogos->Shown().size();
        Dialogos->PushAnswer(c.resposta);
        nome->setFocus();
        QApplication::processEvents();
        const auto shown = Dialogos->Shown();
        // Fatal, because the last entry of the log is read next and must be the question of this
        // case.
        ASSERT_EQ(shown.size(), antes + c.perguntas) << c.opcao;
        if (c.perguntas) {
            EXPECT_TRUE(shown.back().IsQuestion);
            EXPECT_EQ(shown.back().Title, "Consulta Simples Nacional");
        }
        EXPECT_EQ(abertos.size(), c.abertos) << c.opcao;
    }
    Dialogos->PushAnswer(true);
    form->Presenter().BtCancelar();
}

// The lookup edits of the three document forms offscreen on a migrated database: the button and F8 open the
// register's search window with its title, and the row chosen there fills the code and the form's reading of
// it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <typeindex>
#include "Entidades.Zuv.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "UFBuscaImovel.h"
#include "UFCadAlvara.h"
#include "UFCadContribuintes.h"
#include "UFCadHabite.h"
#include "UFCadITBI.h"
#include "UFCadReceitas.h"
#include "UFCadRegistro.h"
#include "UiLookups.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Zuv.Documents.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Ui.Documents.Impostos.h"

using namespace Zuv::Ui::Documents;
using Platform::Rtl::TValue;
using EModoBusca = Zuv::Ui::TStateOfVisualComponents;
namespace M = Zuv::Model;
namespace R = Zuv::Ui::Registers;

namespace {

// Drives the lookup edits of the ITBI, permit and occupancy forms against a real database and real
// search windows. The fixture replaces the process-wide mapping explorer and the button edit
// manager's hooks; the popup hook records each opened window in FAberta, which Escolher fills with
// a row and closes. Verificar runs a table of such cases, and further tests cover empty registers
// and unknown codes. Because those hooks are shared by the whole process, the destructor has to
// undo them.
QApplication& AplicacaoBuscas() {
    // QApplication keeps a reference to argc and uses the argv strings for its whole life, so
    // these are static and not locals.
    static int argc = 1;
    static char nome[] = "ui_documents_tests";
    static char* argv[] = {nome, nullptr};
    // A process can have only one application object, so one created elsewhere is reused. It is
    // never deleted, which keeps it alive for later tests.
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

// Each test gets a fresh fixture: its own rows, its own DAO factory and no search window recorded.
// Windows opened by the forms work on the test's connection through that factory.
class BuscasDocumentos : public Zuv::Documents::Testing::TDocumentosDatabase {
protected:
    BuscasDocumentos() {
        // The application must exist before any widget is created.
        AplicacaoBuscas();
        FExplorerAnterior = Platform::Orm::TMappingExplorer::Default();
        Platform::Orm::TMappingExplorer::ReplaceDefault(Zuv::Model::Testing::ModelExplorer());
        // Street 1 becomes the municipality's street; its city is the one the permit and occupancy
        // test expects in the filters of streets and districts.
        Exec("UPDATE TB_PARAMETROS SET ID_LOGRADOURO = 1");
        Exec("INSERT INTO TI_CNAE (CODIGO, SESSAO, SUBCLASSE, DENOMINACAO) VALUES (99999902, 'J', "
             "'9999-9/02', "
             "'DESENVOLVIMENTO DE PROGRAMAS')");
        Exec("UPDATE OR INSERT INTO TB_CARTORIO (ID_CARTORIO, NOME) VALUES (2, '2º OFÍCIO') MATCHING "
             "(ID_CARTORIO)");
        // The returned key is kept because it differs in meaning from 7001, the registration
        // number the ITBI's edit shows.
        FImovel = NovoImovel(7001, 1);
        FNovoDaoAnterior = Zuv::Ui::ButtonEditManager().NovoDAO;
        Zuv::Ui::ButtonEditManager().NovoDAO = [this] { return Dao(); };
        // The hook only records the window and returns, so the test can look at it and close it
        // afterwards.
        Zuv::Ui::ButtonEditManager().AoAbrirPopup = [this](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) {
            FAberta = &AForm;
        };
    }
    // Both hooks capture this fixture and would point at a destroyed object if they stayed
    // installed.
    ~BuscasDocumentos() override {
        Zuv::Ui::ButtonEditManager().NovoDAO = FNovoDaoAnterior;
        Zuv::Ui::ButtonEditManager().AoAbrirPopup = nullptr;
        Platform::Orm::TMappingExplorer::ReplaceDefault(FExplorerAnterior);
    }
    std::shared_ptr<Vantrel::Persistence::TGenericDAO<>> Dao() {
        return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Conexao(),
                                                                     Zuv::Model::Testing::ModelExplorer());
    }
    // A form of a new document, shown.
    template <class F, class E> std::unique_ptr<F> Abrir() {
        auto form = std::make_unique<F>(nullptr, [this] { return Conexao(); });
        form->SetDAO(Dao());
        form->SetModo({EModoBusca::modoInsercao, EModoBusca::pnlCadastro, EModoBusca::pnlBotoes,
                       EModoBusca::btnSalvarVisible, EModoBusca::btnSalvarEnabled,
                       EModoBusca::btnCancelarVisible, EModoBusca::btnCancelarEnabled});
        form->SetObjeto(Platform::Orm::TObjectRef::Of(std::make_shared<E>()));
        form->resize(1100, 900);
        form->show();
        QApplication::processEvents();
        return form;
    }
    // The search window open now takes the row and closes.
    void Escolher(Zuv::Ui::TFVantrelUIBaseCadastro& AForm, std::type_index AClasse, const TValue& AId) {
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_NE(FAberta, nullptr);
        // The row is loaded through the form's own manager, not the search window's, so the entity
        // comes from the form's session.
        FAberta->SetObjeto(AForm.Presenter().DAO()->Manager().Find(AClasse, AId));
        // The object and this mark must both be in place before FormClose, which is when the
        // choice is handed over.
        FAberta->Presenter().Escolheu = true;
        FAberta->Presenter().FormClose();
        QApplication::processEvents();
        // The window is closed by now, so the pointer is dropped and a later check cannot use it.
        FAberta = nullptr;
    }

    // The key and the expected text are separate because they can differ: the activity has key
    // 99999902 but its edit shows 9999-9/02.
    struct Caso {
        const char* Edit;
        std::function<bool(Zuv::Ui::TFVantrelUIBaseCadastro*)> Janela; // the search window's class
        std::string Titulo;
        std::type_index Classe;
        TValue Id;
        QString Codigo;
        const char* Rotulo; // the label the form's reading fills
        QString Texto;
        bool F8 = false;
    };
    // Each case: open by button (or F8), choose, check the code and the label.
    void Verificar(Zuv::Ui::TFVantrelUIBaseCadastro& AForm, const std::vector<Caso>& ACasos) {
        for (const Caso& c : ACasos) {
            SCOPED_TRACE(c.Edit);
            auto* edit = AForm.findChild<Platform::Widgets::TButtonEdit*>(QString::fromLatin1(c.Edit));
            ASSERT_NE(edit, nullptr);
            // Cleared before each case, so a window from the previous one cannot pass for this
            // one's.
            FAberta = nullptr;
            if (c.F8) {
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_F8);
            } else {
                edit->ClickButton();
            }
            ASSERT_NE(FAberta, nullptr);
            EXPECT_TRUE(c.Janela(FAberta));
            EXPECT_EQ(FAberta->windowTitle().toStdString(), c.Titulo);
            Escolher(AForm, c.Classe, c.Id);
            EXPECT_EQ(edit->text(), c.Codigo);
            auto* rotulo = AForm.findChild<QLabel*>(QString::fromLatin1(c.Rotulo));
            ASSERT_NE(rotulo, nullptr);
            EXPECT_EQ(rotulo->text(), c.Texto);
        }
        // Read once after all cases, so a message box shown during any of them fails the test.
        EXPECT_EQ(Mensagens(), std::vector<std::string>{});
    }
    // Wraps the class test in a function so that a plain table row can carry it. The cast also
    // accepts classes derived from W.
    template <class W> static std::function<bool(Zuv::Ui::TFVantrelUIBaseCadastro*)> E() {
        return [](Zuv::Ui::TFVantrelUIBaseCadastro* A) { return dynamic_cast<W*>(A) != nullptr; };
    }

    int FImovel = 0;
    Zuv::Ui::TFVantrelUIBaseCadastro* FAberta = nullptr;
    std::function<std::shared_ptr<Vantrel::Persistence::IDAO<>>()> FNovoDaoAnterior;
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorerAnterior;
};

} // namespace

TEST_F(BuscasDocumentos, TheItbiLookupsOpenTheirSearchWindowsAndTheChosenRowFillsCodeAndName) {
    auto form = Abrir<TFCadITBI, M::TItbi>();
    // The order matters. Nature 99 comes first because it has a seller, which enables
    // ed_transmitente. The property then fills the seller's label with MARIA VENDEDORA, and the
    // later choice of taxpayer 501 must replace that name.
    Verificar(
        *form,
        {{"ed_natureza_transacao", E<R::TFCadNaturezaITBI>(), "Escolha a Natureza da Transação",
          typeid(M::TNaturezaItbi), TValue(std::string("99")), "99", "lb_natureza_transacao",
          "COMPRA E VENDA", true},
         {"ed_inscricao", E<Zuv::Ui::Iptu::TFBuscaImovel>(), "Escolha o Imóvel", typeid(M::TImovel),
          TValue(FImovel), "7001", "lb_transmitente", "MARIA VENDEDORA"},
         {"ed_adquirente", E<R::TFCadContribuintes>(), "Escolha o Adquirente", typeid(M::TContribuinte),
          TValue(501), "501", "lb_adquirente", "CONSTRUTORA COMPRADORA LTDA", true},
         {"ed_transmitente", E<R::TFCadContribuintes>(), "Escolha o Transmitente", typeid(M::TContribuinte),
          TValue(501), "501", "lb_transmitente", "CONSTRUTORA COMPRADORA LTDA"},
         {"ed_cartorio", E<R::TFCadCartorios>(), "Escolha o Cartório de Registro de Imóvel",
          typeid(M::TCartorio), TValue(2), "2", "lb_cartorio", QString::fromUtf8("2º OFÍCIO"), true}});
    // The revenue editor of the lines.
    form->Impostos->Adicionar();
    // The revenue edit sits on the panel's editor page, so Adicionar has to open that page before
    // the edit can take the focus and F8.
    Verificar(*form, {{"ed_imposto", E<R::TFCadReceitas>(), "Escolha a Receita", typeid(M::TReceita),
                       TValue(802), "802", "lb_imposto", "Taxa de Expediente", true}});
}

TEST_F(BuscasDocumentos, ThePermitAndOccupancyLookupsOpenTheirSearchWindowsAndTheChosenRowFillsCodeAndName) {
    // City, street and district names are read from the database, so the expectations follow
    // whatever the migrated rows contain.
    const QString cidade = QString::fromStdString(
        Valor("SELECT C.DESCRICAO FROM TB_LOGRADOURO L JOIN TC_CIDADE C ON C.ID_CIDADE = L.ID_CIDADE "
              "WHERE L.ID_LOGRADOURO = 1")
            .AsString());
    // The street and district windows add this text to their titles, so comparing the title also
    // proves that the city filter was set.
    const std::string filtro = "   [Filtro: Cidade = " + cidade.toStdString() + "]";
    {
        // The inner block destroys the permit form before the occupancy form opens.
        auto alvara = Abrir<TFCadAlvara, M::TAlvara>();
        Verificar(
            *alvara,
            {{"ed_tipo_alvara", E<R::TFCadTipoAlvara>(), "Escolha o Tipo do Alvará", typeid(M::TAlvaraTipo),
              TValue(1), "1", "lb_tipo_alvara", QString::fromUtf8("LOCALIZAÇÃO"), true},
             {"ed_contribuinte", E<R::TFCadContribuintes>(), "Escolha o Contribuinte",
              typeid(M::TContribuinte), TValue(502), "502", "lb_contribuinte", "MARIA VENDEDORA"},
             {"ed_cnae", E<R::TFCadTICNAE>(), "Escolha o CNAE", typeid(M::TCnae), TValue(99999902),
              "9999-9/02", "lb_cnae", "DESENVOLVIMENTO DE PROGRAMAS"}});
        alvara->Impostos->Adicionar();
        Verificar(*alvara, {{"ed_imposto", E<R::TFCadReceitas>(), "Escolha a Receita", typeid(M::TReceita),
                             TValue(803), "803", "lb_imposto", QString::fromUtf8("Taxa de Licença")}});
    }
    auto habite = Abrir<TFCadHabite, M::THabite>();
    const QString rua = QString::fromStdString(
        Valor("SELECT DESCRICAO FROM TB_LOGRADOURO WHERE ID_LOGRADOURO = 1").AsString());
    const QString bairro =
        QString::fromStdString(Valor("SELECT DESCRICAO FROM TB_BAIRRO WHERE ID_BAIRRO = 1").AsString());
    Verificar(*habite, {{"ed_contribuinte", E<R::TFCadContribuintes>(), "Selecione o Contribuinte",
                         typeid(M::TContribuinte), TValue(501), "501", "lb_contribuinte",
                         "CONSTRUTORA COMPRADORA LTDA", true},
                        {"ed_logradouro", E<R::TFCadLogradouros>(), "Selecione o Logradouro" + filtro,
                         typeid(M::TLogradouro), TValue(1), "1", "lb_logradouro", rua},
                        {"ed_bairro", E<R::TFCadBairros>(), "Selecione o Bairro" + filtro, typeid(M::TBairro),
                         TValue(1), "1", "lb_bairro", bairro, true}});
    // A street or district added from the search window takes the city of the one already chosen.
    const std::string ibge = Valor("SELECT C.CODIGO FROM TB_LOGRADOURO L JOIN TC_CIDADE C ON C.ID_CIDADE = "
                                   "L.ID_CIDADE WHERE L.ID_LOGRADOURO = 1")
                                 .AsString();
    for (const char* nome : {"ed_logradouro", "ed_bairro"}) {
        SCOPED_TRACE(nome);
        FAberta = nullptr;
        habite->findChild<Platform::Widgets::TButtonEdit*>(QString::fromLatin1(nome))->ClickButton();
        // Street and district windows are both reached through this base class. The cast of a null
        // pointer gives null, so the assertion below also catches a window that never opened.
        auto* registro = dynamic_cast<R::TFCadRegistro*>(FAberta);
        ASSERT_NE(registro, nullptr);
        EXPECT_EQ(registro->ibge_cidade(), ibge);
        // Closed without setting Escolheu: the window is dismissed and no row is chosen.
        registro->Presenter().FormClose();
        QApplication::processEvents();
        FAberta = nullptr;
    }
    // The search windows list the municipality's city only.
    auto* logradouro = habite->findChild<Platform::Widgets::TButtonEdit*>(QStringLiteral("ed_logradouro"));
    // For a city with key 5 the expected condition would be "(id_cidade = 5)"; the text is
    // compared exactly, parentheses and spaces included.
    const std::string esperado =
        "(id_cidade = " + Valor("SELECT ID_CIDADE FROM TB_LOGRADOURO WHERE ID_LOGRADOURO = 1").AsString() +
        ")";
    EXPECT_EQ(Zuv::Ui::ButtonEditManager().Parametros(logradouro).GetSqlWhere(), esperado);
}

// The permit's, the occupancy permit's and the ITBI's lookups on registers without rows: each button offers
// to open its register, which opens with "Novo" and closes with Esc and with its close button, and the search
// itself closes with Esc.
TEST_F(BuscasDocumentos, EveryLookupOfAnEmptyRegisterOfTheDocumentsOffersItAndItsWindowCloses) {
    Zuv::Ui::Testing::RegistrarControleAcessoLiberado();
    // Rows that refer to others go before the rows they refer to: the parameters name a street,
    // and the documents name taxpayers, properties and revenues. Deleting in another order could
    // fail on a foreign key.
    for (const char* sql :
         {"DELETE FROM TB_PARAMETROS", "DELETE FROM TB_DAM", "DELETE FROM TB_ITBI", "DELETE FROM TB_HABITE",
          "DELETE FROM TB_ALVARA", "DELETE FROM TB_IMOVEL", "DELETE FROM TB_CONTRIBUINTE",
          "DELETE FROM TB_CARTORIO", "DELETE FROM TB_NATUREZA_ITBI", "DELETE FROM TB_ALVARA_TIPO",
          "DELETE FROM TB_RECEITA", "DELETE FROM TB_LOGRADOURO", "DELETE FROM TB_BAIRRO"})
        Exec(sql);
    using TTela = std::unique_ptr<Zuv::Ui::TFVantrelUIBaseCadastro>;
    // The table holds functions and not open forms, so each form is opened in its own turn and
    // destroyed before the next. The explicit return type turns each form's pointer into the
    // common base's.
    const std::vector<std::pair<std::string, std::function<TTela()>>> telas = {
        {"TFCadAlvara", [this]() -> TTela { return Abrir<TFCadAlvara, M::TAlvara>(); }},
        {"TFCadHabite", [this]() -> TTela { return Abrir<TFCadHabite, M::THabite>(); }},
        {"TFCadITBI", [this]() -> TTela { return Abrir<TFCadITBI, M::TItbi>(); }},
    };
    for (const auto& [classe, abrir] : telas) {
        SCOPED_TRACE(classe);
        TTela form = abrir();
        const auto resultado = Zuv::Ui::Testing::VerificarPesquisasVazias(*form, Dialogos());
        EXPECT_TRUE(resultado.Falhas.empty()) << Zuv::Ui::Testing::Descrever(resultado);
        // An empty list of failures would also result if no lookup had been found, so at least two
        // must have been checked.
        EXPECT_GE(resultado.Verificadas.size(), 2u) << Zuv::Ui::Testing::Descrever(resultado);
    }
}

// Every lookup of the three document forms carries its own not-found message, and the edit left with a code
// that names nothing says it and keeps the focus: the permit's activity code among them.
TEST_F(BuscasDocumentos, EveryLookupSaysItsOwnNotFoundMessageAndKeepsTheFocus) {
    struct Caso {
        const char* Edit;
        const char* Mensagem;
        QString Codigo; // a code that names nothing
    };
    const auto verificar = [this](Zuv::Ui::TFVantrelUIBaseCadastro& AForm, const std::vector<Caso>& ACasos) {
        for (const Caso& c : ACasos) {
            SCOPED_TRACE(c.Edit);
            auto* edit = AForm.findChild<Platform::Widgets::TButtonEdit*>(QString::fromLatin1(c.Edit));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(Zuv::Ui::ButtonEditManager().Parametros(edit).GetMensagem(), c.Mensagem);
            // Reading the messages empties the list, so the comparison below sees only what this
            // case produces.
            Mensagens();
            edit->setFocus();
            edit->setText(c.Codigo);
            // setText does not emit this signal, so it is sent by hand to stand for leaving the
            // edit.
            emit edit->editingFinished();
            QApplication::processEvents();
            // The whole list is compared, so a second box fails as well. For the activity the one
            // expected entry is "Informação: CNAE não encontrado!".
            EXPECT_EQ(Mensagens(), std::vector<std::string>{std::string("Informação: ") + c.Mensagem});
            // The form's focusWidget is asked instead of the edit's hasFocus, because the latter
            // also needs an active window.
            EXPECT_EQ(AForm.focusWidget(), edit);
            // The unknown code is removed and the edit left once more, so that it cannot disturb
            // the next case; anything said meanwhile is discarded.
            edit->clear();
            emit edit->editingFinished();
            Mensagens();
        }
    };
    {
        auto alvara = Abrir<TFCadAlvara, M::TAlvara>();
        verificar(*alvara, {{"ed_tipo_alvara", "Tipo de Alvará não encontrado!", "999"},
                            {"ed_contribuinte", "Contribuinte não encontrado!", "99999"}});
        // The activity editor is open once the taxpayer is chosen.
        alvara->ed_contribuinte->setText(QStringLiteral("501"));
        // Setting the text by code does not run the lookup, so the form's handler is called
        // directly; AdicionarCnae needs the taxpayer it reads.
        alvara->ContribuinteAlterado();
        alvara->AdicionarCnae();
        verificar(*alvara, {{"ed_cnae", "CNAE não encontrado!", "1234-5/67"}});
        // A code that names an activity is taken without a word; the mask alone is no code.
        for (const QString& texto : {QStringLiteral("9999-9/02"), QString()}) {
            alvara->ed_cnae->setFocus();
            alvara->ed_cnae->setText(texto);
            emit alvara->ed_cnae->editingFinished();
            EXPECT_EQ(Mensagens(), std::vector<std::string>{}) << texto.toStdString();
        }
        // The loop ends with the empty text, so the name found for 9999-9/02 in the first pass
        // must be gone from the label.
        EXPECT_EQ(alvara->lb_cnae->text().toStdString(), "");
        alvara->Impostos->Adicionar();
        verificar(*alvara, {{"ed_imposto", "Receita não encontrada!", "9999"}});
    }
    {
        auto itbi = Abrir<TFCadITBI, M::TItbi>();
        // The seller's edit is enabled by a nature that has a seller.
        itbi->ed_natureza_transacao->setText(QStringLiteral("99"));
        // The handler is called by hand, since setting the nature's text alone would not enable
        // the edits that depend on it.
        itbi->NaturezaAlterada();
        verificar(*itbi, {{"ed_natureza_transacao", "Natureza da transação não encontrada!", "77"},
                          {"ed_inscricao", "Imóvel não encontrado!", "9999"},
                          {"ed_adquirente", "Adquirente não encontrado!", "99999"},
                          {"ed_cartorio", "Cartório não encontrado!", "999"}});
        // The first case above ended by clearing the nature, so 99 is set again before the
        // seller's edit is tried.
        itbi->ed_natureza_transacao->setText(QStringLiteral("99"));
        itbi->NaturezaAlterada();
        verificar(*itbi, {{"ed_transmitente", "Transmitente não encontrado!", "99999"}});
    }
    auto habite = Abrir<TFCadHabite, M::THabite>();
    verificar(*habite, {{"ed_contribuinte", "Contribuinte não encontrado!", "99999"},
                        {"ed_logradouro", "Logradouro não encontrado!", "9999"},
                        {"ed_bairro", "Bairro não encontrado!", "9999"}});
}

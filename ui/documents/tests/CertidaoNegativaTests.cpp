// The clearance certificate's issue on a migrated database: the result from the overdue slips, number and
// validity from the parameters, title and text from the template, the stored row and code, the refusal of ids
// that name no row, the print of a negative certificate only, and the dialog offscreen.
#include <gtest/gtest.h>
#include <regex>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include "Entidades.Zuv.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "UFCadCertidaoNegativa.h"
#include "UFCadContribuintes.h"
#include "UFCadTabelasShell.h"
#include "UiLookups.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Zuv.Documents.Testing.h"

using namespace Zuv::Ui::Documents;
using Platform::Rtl::TValue;
using Zuv::Documents::Testing::TDocumentosDatabase;

namespace {

// Reuses a QApplication that already exists in the process, since Qt allows just one. The argument
// count and array are static because QApplication keeps references to them for its whole life;
// locals would dangle after the first call.
QApplication& AplicacaoCertidao() {
    static int argc = 1;
    static char nome[] = "ui_documents_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

// Common start for the tests: next number 40, validity 90, templates 9001 and 9002 with 9001 as
// the default, and no slips unless a test adds them through Dam. Several expectations below depend
// on these exact values.
class CertidaoNegativa : public TDocumentosDatabase {
protected:
    static constexpr int ModeloPadrao = 9001, ModeloEspecial = 9002;

    CertidaoNegativa() {
        Exec("UPDATE TB_PARAMETROS SET NOME = 'PREFEITURA DE SÃO JOÃO', CERTIDAO_PROX_NUMERO = 40, "
             "CERTIDAO_VALIDADE = 90");
        // The placeholders differ in case on purpose, the name occurs twice, and {OUTRO} matches
        // nothing. Together they show that replacement ignores case, covers repeated placeholders
        // and leaves unknown ones as written.
        Exec(
            "INSERT INTO TB_MODELO_CERTIDAO_NEGATIVA (ID, TITULO, LEGISLACAO) VALUES (9001, 'MODELO PADRÃO', "
            "'A {EMPRESA_NOME} certifica que {contribuinte_nome}, {Contribuinte_Cpf_Cnpj_Sigla} "
            "{CONTRIBUINTE_CPF_CNPJ}, nada deve. {CONTRIBUINTE_NOME}. {OUTRO}')");
        Exec("INSERT INTO TB_MODELO_CERTIDAO_NEGATIVA (ID, TITULO, LEGISLACAO) VALUES (9002, 'CERTIDÃO "
             "ESPECIAL', "
             "'Texto fixo')");
        Exec("UPDATE TB_PARAMETROS SET MODELO_CERTIDAO_NEGATIVA_ID = 9001");
        // The dialog's lookups read on the test's database.
        FNovoDaoAnterior = Zuv::Ui::ButtonEditManager().NovoDAO;
        // The lambda holds this fixture's pointer while the manager outlives the test, so the
        // destructor has to put the former function back. Otherwise a later lookup would call into
        // a destroyed fixture.
        Zuv::Ui::ButtonEditManager().NovoDAO = [this] {
            return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Conexao());
        };
    }
    // Runs even when an ASSERT ends a test early. AoAbrirPopup is cleared as well, because one
    // test stores a lambda there that refers to its own local variables.
    ~CertidaoNegativa() override {
        Zuv::Ui::ButtonEditManager().NovoDAO = FNovoDaoAnterior;
        Zuv::Ui::ButtonEditManager().AoAbrirPopup = nullptr;
    }
    // What NovoDAO held before the constructor replaced it; kept just to be restored.
    std::function<std::shared_ptr<Vantrel::Persistence::IDAO<>>()> FNovoDaoAnterior;
    // An issued slip of the buyer, due ADias days from the server's today.
    void Dam(int ADocumento, int ADias, const char* AStatus) {
        // The values follow the order of the parameters in the statement: document, status, days.
        // ADias may be negative: -1 gives yesterday, 0 today. The taxpayer is fixed at 501, so
        // slips affect certificates of Comprador and not of Vendedor. Slips given the same
        // ADocumento are siblings.
        Exec("INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_DOCUMENTO, STATUS, PARCELA_NUM, PARCELA_QTD, "
             "BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, PIX, ID_CONTRIBUINTE, DATA_VENCIMENTO) VALUES "
             "(GEN_ID(TB_DAM_PK, 1), 2, :D, :S, 0, 1, 0, 100, 'N', 501, DATEADD(:N DAY TO CURRENT_DATE))",
             {TValue(ADocumento), TValue(std::string(AStatus)), TValue(ADias)});
    }
    // Tests read the columns by position: 0 number, 1 result, 2 validity, 3 title, 4 text, 5 code,
    // 6 user, 7 report version, 8 taxpayer, 9 time of issue. A new column belongs at the end, or
    // those indexes shift. An id without a row makes at(0) throw, which fails the test.
    std::vector<TValue> Certidao(int AId) {
        return Linhas(
                   "SELECT NUMERO_CERTIDAO, RESULTADO, VALIDADE, TITULO, LEGISLACAO, CODIGO_AUTENTICIDADE, "
                   "USUARIO, VERSAO_RELATORIO, ID_CONTRIBUINTE, DATA_HORA_EMISSAO FROM TB_CERTIDAO_NEGATIVA "
                   "WHERE "
                   "ID_CERTIDAO = :ID",
                   {TValue(AId)})
            .at(0);
    }
    int ProximoNumero() { return Valor("SELECT CERTIDAO_PROX_NUMERO FROM TB_PARAMETROS").AsInteger(); }
};

} // namespace

TEST_F(CertidaoNegativa, OnlyAnOpenSlipPastItsDueDateWithoutAPaidSiblingMakesItPositive) {
    struct Case {
        const char* Nome;
        std::vector<std::tuple<int, int, const char*>> Dams; // document, days from today, status
        const char* Resultado;
    };
    // The edges of the rule: a slip due today is not yet overdue, one due yesterday is. In the
    // replaced case the slip 30 days late is ignored because document 1 also has a paid one. In
    // the last case the cancelled slip and the one due in 10 days do not count, so document 2, two
    // days late, alone gives "P".
    const std::vector<Case> casos{
        {"none", {}, "N"},
        {"due today", {{1, 0, "L"}}, "N"},
        {"due yesterday", {{1, -1, "L"}}, "P"},
        {"replaced slip with a paid sibling", {{1, -30, "L"}, {1, 5, "P"}}, "N"},
        {"cancelled and paid", {{1, -30, "C"}, {2, -30, "P"}}, "N"},
        {"one overdue among others", {{1, -30, "C"}, {2, -2, "L"}, {3, 10, "L"}}, "P"},
    };
    TCertidaoNegativaPresenter presenter(Conexao());
    for (const Case& c : casos) {
        SCOPED_TRACE(c.Nome);
        // Slips of the former case would change this one's result. The certificates already issued
        // may stay, as the stored row is read by its own id.
        Exec("DELETE FROM TB_DAM");
        for (const auto& [documento, dias, status] : c.Dams)
            Dam(documento, dias, status);
        const auto emitida = presenter.Emitir(Comprador, ModeloPadrao);
        EXPECT_EQ(emitida.Resultado, c.Resultado);
        const auto linha = Certidao(emitida.IdCertidao);
        EXPECT_EQ(linha[1].AsString(), c.Resultado);
        // The validity is null exactly when the result is "P"; a negative certificate has a date.
        EXPECT_EQ(linha[2].IsNull(), std::string(c.Resultado) == "P");
    }
}

TEST_F(CertidaoNegativa, NumberAndValidityComeFromTheParametersAndAPositiveOneIsNotPrinted) {
    TCertidaoNegativaPresenter presenter(Conexao());
    // A fixed today makes the validity predictable: 1 March 2026 plus the 90 days of the
    // parameters is 30 May 2026. Slip dates do not follow it, since Dam counts from the database's
    // CURRENT_DATE.
    presenter.Hoje = [] { return Platform::Rtl::EncodeDate(2026, 3, 1); };
    const auto negativa = presenter.Emitir(Comprador, ModeloPadrao);
    EXPECT_EQ(negativa.Numero, 40);
    auto linha = Certidao(negativa.IdCertidao);
    EXPECT_EQ(linha[0].AsInteger(), 40);
    EXPECT_EQ(linha[2].AsDateTime(), Platform::Rtl::EncodeDate(2026, 5, 30));
    // The certificate takes the number as stored and leaves the next one behind: 40 is used, 41
    // remains.
    EXPECT_EQ(ProximoNumero(), 41);
    presenter.Imprimir(negativa);
    // An ASSERT, because the next lines index the first print and must not run on an empty list.
    ASSERT_EQ(Impressora().Impressoes.size(), 1u);
    EXPECT_EQ(Impressora().Impressoes[0].Documento, "CERTIDAO");
    EXPECT_EQ(Impressora().Impressoes[0].Id, negativa.IdCertidao);

    Dam(1, -3, "L");
    // Reading the messages also empties the list, so the comparison at the end sees just what came
    // after this point.
    Mensagens();
    const auto positiva = presenter.Emitir(Comprador, ModeloPadrao);
    EXPECT_EQ(positiva.Numero, 41);
    EXPECT_EQ(positiva.Resultado, "P");
    EXPECT_TRUE(Certidao(positiva.IdCertidao)[2].IsNull());
    // A positive certificate takes a number and a row like a negative one; what it does not get is
    // a print.
    EXPECT_EQ(ProximoNumero(), 42);
    presenter.Imprimir(positiva);
    // Recorded prints add up over the test, so a count still at 1 means the positive certificate
    // added none.
    EXPECT_EQ(Impressora().Impressoes.size(), 1u);
    EXPECT_EQ(Mensagens(),
              (std::vector<std::string>{"Atenção: Não é possível imprimir certidão positiva de débitos."}));
}

// The print's key is asked before the result is looked at: a clerk who may issue but not print gets the
// refusal for a positive certificate too, and the certificate stays stored.
TEST_F(CertidaoNegativa, APrintRefusedByItsKeyComesBeforeThePositiveWarning) {
    TCertidaoNegativaPresenter presenter(Conexao());
    // Refuses the key asked for the print. Issuing asks for another one, LAN_CERT_INS, which stays
    // granted here, so the certificate is stored before the refusal comes.
    NegarPermissao("LAN_CERT_EMI");
    for (const bool positiva : {false, true}) {
        SCOPED_TRACE(positiva ? "positive" : "negative");
        Exec("DELETE FROM TB_DAM");
        if (positiva)
            Dam(1, -3, "L");
        Mensagens();
        // The answer has to be queued before the call, because EmitirCertidao asks for
        // confirmation while it runs. Each round uses up one answer.
        Dialogos().PushAnswer(true);
        // Certificates of the first round are not deleted, so the count is compared with its value
        // before the call and not with 1.
        const int antes = Valor("SELECT COUNT(*) FROM TB_CERTIDAO_NEGATIVA").AsInteger();
        EXPECT_THROW(presenter.EmitirCertidao("501", "9001", "CONSTRUTORA COMPRADORA LTDA"),
                     Vantrel::Core::EBusinessException);
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM TB_CERTIDAO_NEGATIVA").AsInteger(), antes + 1);
        // The confirmation is among the messages, so the list is not empty; what must be absent is
        // the warning about a positive certificate.
        for (const auto& m : Mensagens())
            EXPECT_EQ(m.find("certidão positiva"), std::string::npos) << m;
        EXPECT_TRUE(Impressora().Impressoes.empty());
    }
}

TEST_F(CertidaoNegativa, TitleTextCodeAndUserAreStoredAsTheTemplateAndTaxpayerSay) {
    TCertidaoNegativaPresenter presenter(Conexao());
    struct Case {
        int Contribuinte, Modelo;
        bool TituloVazio;
        std::string Texto;
    };
    // A person gets "CPF" and a company "CNPJ", each with the formatted number. The title column
    // stays null for template 9001, though that template has a title, and is filled for 9002,
    // whose text has no placeholders and is stored unchanged.
    const std::vector<Case> casos{
        {Vendedor, ModeloPadrao, true,
         "A PREFEITURA DE SÃO JOÃO certifica que MARIA VENDEDORA, CPF 529.982.247-25, nada deve. MARIA "
         "VENDEDORA. "
         "{OUTRO}"},
        {Comprador, ModeloPadrao, true,
         "A PREFEITURA DE SÃO JOÃO certifica que CONSTRUTORA COMPRADORA LTDA, CNPJ 11.222.333/0001-81, nada "
         "deve. "
         "CONSTRUTORA COMPRADORA LTDA. {OUTRO}"},
        {Comprador, ModeloEspecial, false, "Texto fixo"},
    };
    // The code's value differs between certificates, so its form is checked: 16 lowercase
    // hexadecimal digits.
    const std::regex codigo("^[0-9a-f]{16}$");
    for (const Case& c : casos) {
        SCOPED_TRACE(c.Texto);
        const auto linha = Certidao(presenter.Emitir(c.Contribuinte, c.Modelo).IdCertidao);
        EXPECT_EQ(linha[3].IsNull(), c.TituloVazio);
        // The title is read as text just where a value is expected, after the null check above.
        if (!c.TituloVazio) {
            EXPECT_EQ(linha[3].AsString(), "CERTIDÃO ESPECIAL");
        }
        EXPECT_EQ(linha[4].AsString(), c.Texto);
        EXPECT_TRUE(std::regex_match(linha[5].AsString(), codigo)) << linha[5].AsString();
        EXPECT_EQ(linha[6].AsString(), "teste");
        EXPECT_EQ(linha[7].AsInteger(), 2);
        EXPECT_EQ(linha[8].AsInteger(), c.Contribuinte);
        EXPECT_FALSE(linha[9].IsNull());
    }
}

TEST_F(CertidaoNegativa, IdsThatNameNoRowAndARefusedKeyAreRefusedBeforeANumberIsTaken) {
    TCertidaoNegativaPresenter presenter(Conexao());
    struct Case {
        int Contribuinte, Modelo;
        const char* Mensagem;
    };
    // With both ids wrong, as in the last case, the taxpayer's message comes out, which fixes the
    // order of the checks: taxpayer first, then template.
    for (const Case& c : {Case{999999, ModeloPadrao, "Contribuinte não encontrado!"},
                          Case{Comprador, 999999, "Modelo de Certidão Negativa não encontrado!"},
                          Case{0, 0, "Contribuinte não encontrado!"}}) {
        SCOPED_TRACE(c.Mensagem);
        try {
            presenter.Emitir(c.Contribuinte, c.Modelo);
            // Reached when Emitir returns normally. The try block is used in place of EXPECT_THROW
            // because the message text has to be compared too.
            ADD_FAILURE() << "no error";
        } catch (const Vantrel::Core::EBusinessException& e) {
            EXPECT_EQ(std::string(e.what()), c.Mensagem);
        }
    }
    NegarPermissao("LAN_CERT_INS");
    EXPECT_THROW(presenter.Emitir(Comprador, ModeloPadrao), Vantrel::Core::EBusinessException);
    // After three unknown ids and one refused key the counter is still 40 and the table empty, so
    // a refusal leaves no gap in the numbering.
    EXPECT_EQ(ProximoNumero(), 40);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TB_CERTIDAO_NEGATIVA").AsInteger(), 0);
}

TEST_F(CertidaoNegativa, EmitirAsksForTheTaxpayerAndTheConfirmationFirst) {
    TCertidaoNegativaPresenter presenter(Conexao());
    // Blanks alone count as no taxpayer. The warning is the sole message, so the confirmation is
    // not asked in this case.
    EXPECT_FALSE(presenter.EmitirCertidao("  ", "9001", ""));
    EXPECT_EQ(Mensagens(), (std::vector<std::string>{"Atenção: Informe o contribuinte!"}));
    Dialogos().PushAnswer(false);
    EXPECT_FALSE(presenter.EmitirCertidao("501", "9001", "CONSTRUTORA COMPRADORA LTDA"));
    EXPECT_EQ(Mensagens(),
              (std::vector<std::string>{
                  "Confirmação: Emitir Certidão para o contribuinte abaixo?\rCONSTRUTORA COMPRADORA LTDA"}));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TB_CERTIDAO_NEGATIVA").AsInteger(), 0);
    Dialogos().PushAnswer(true);
    const auto emitida = presenter.EmitirCertidao("501", "9001", "CONSTRUTORA COMPRADORA LTDA");
    ASSERT_TRUE(emitida);
    // Number 40 shows that neither the missing taxpayer nor the declined confirmation used one up.
    // EmitirCertidao also prints, unlike Emitir, hence the one print below.
    EXPECT_EQ(emitida->Numero, 40);
    EXPECT_EQ(Impressora().Impressoes.size(), 1u);
}

// The certificate's template and taxpayer lookups on registers without rows: each button offers to open its
// register, which opens with "Novo" and closes with Esc and with its close button, and the search itself
// closes with Esc.
TEST_F(CertidaoNegativa, EveryLookupOfAnEmptyRegisterOfTheDialogOffersItAndItsWindowCloses) {
    // A QApplication must exist before a widget is constructed; Qt aborts the process otherwise.
    AplicacaoCertidao();
    Zuv::Ui::Testing::RegistrarControleAcessoLiberado();
    // Rows that refer to others go first: the parameters hold the id of a template, and
    // certificates and slips hold that of a taxpayer, so TB_CONTRIBUINTE comes last. The dialog
    // then opens without even a parameters row.
    for (const char* sql : {"DELETE FROM TB_PARAMETROS", "DELETE FROM TB_CERTIDAO_NEGATIVA",
                            "DELETE FROM TB_MODELO_CERTIDAO_NEGATIVA", "DELETE FROM TB_DAM",
                            "DELETE FROM TB_ITBI", "DELETE FROM TB_HABITE", "DELETE FROM TB_ALVARA",
                            "DELETE FROM TB_IMOVEL", "DELETE FROM TB_CONTRIBUINTE"})
        Exec(sql);
    TFCadCertidaoNegativa dialogo(nullptr, Conexao());
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    const auto resultado = Zuv::Ui::Testing::VerificarPesquisasVazias(dialogo, Dialogos());
    EXPECT_TRUE(resultado.Falhas.empty()) << Zuv::Ui::Testing::Descrever(resultado);
    // The dialog has two lookups, template and taxpayer. Without this count the check above would
    // also pass if no lookup had been found.
    EXPECT_EQ(resultado.Verificadas.size(), 2u) << Zuv::Ui::Testing::Descrever(resultado);
}

TEST_F(CertidaoNegativa, TheDialogShowsTheLookupsAndIssuesOnEnter) {
    AplicacaoCertidao();
    TFCadCertidaoNegativa dialogo(nullptr, Conexao());
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    EXPECT_EQ(dialogo.windowTitle(), QString::fromUtf8("Emitir Nova Certidão Negativa de Débitos"));
    // The edit starts with the template named in the parameters, without input from the user.
    EXPECT_EQ(dialogo.ed_modelo_certidao->text(), QStringLiteral("9001"));
    EXPECT_EQ(dialogo.lb_modelo_certidao->text(), QString::fromUtf8("MODELO PADRÃO"));
    struct Case {
        QString Codigo, Nome, Documento;
    };
    // Setting the text is enough to refresh the labels. The unknown 999 comes between two valid
    // codes to show that it clears what 502 left, and 501 comes last because the issue below uses
    // it.
    for (const Case& c : {Case{"502", "MARIA VENDEDORA", "529.982.247-25"}, Case{"999", "", ""},
                          Case{"501", "CONSTRUTORA COMPRADORA LTDA", "11.222.333/0001-81"}}) {
        dialogo.ed_contribuinte->setText(c.Codigo);
        EXPECT_EQ(dialogo.lb_contribuinte->text(), c.Nome);
        EXPECT_EQ(dialogo.lb_cpf_cnpj_contribuinte->text(), c.Documento);
    }
    // Queued before the key press, as keyClick handles the key before it returns and the
    // confirmation is asked inside it.
    Dialogos().PushAnswer(true);
    QTest::keyClick(dialogo.ed_contribuinte, Qt::Key_Return);
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    // Guards the dereference below. No slip was added in this test, so the result is "N".
    ASSERT_TRUE(dialogo.Emitida);
    EXPECT_EQ(dialogo.Emitida->Resultado, "N");
}

TEST_F(CertidaoNegativa, TheLookupsOpenTheirSearchWindowsAndF8InEitherEditOpensTheTaxpayers) {
    AplicacaoCertidao();
    TFCadCertidaoNegativa dialogo(nullptr, Conexao());
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    Zuv::Ui::TFVantrelUIBaseCadastro* aberta = nullptr;
    // Catches the search window as it opens, so the test can act on it as a user would. It refers
    // to local variables; the fixture's destructor removes it.
    Zuv::Ui::ButtonEditManager().AoAbrirPopup = [&](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) {
        aberta = &AForm;
    };
    auto dao = Zuv::Ui::ButtonEditManager().NovoDAO();
    // The chosen row closes the search window: its code in the edit, the labels from the dialog's own
    // reading.
    const auto escolher = [&](std::type_index AClasse, int AId) {
        // Inside a lambda an ASSERT leaves just the lambda, not the test, which is why the loop
        // below also checks the pointer before using it.
        ASSERT_NE(aberta, nullptr);
        aberta->SetObjeto(dao->Manager().Find(AClasse, TValue(AId)));
        // The row and this flag have to be in place before FormClose, since closing is what
        // carries the choice back to the edit.
        aberta->Presenter().Escolheu = true;
        aberta->Presenter().FormClose();
        // Lets events queued by the closing run before the labels are checked. The pointer is then
        // reset, so the next case must open a window of its own to pass.
        QApplication::processEvents();
        aberta = nullptr;
    };
    struct Case {
        const char* Nome;
        std::function<void()> Abrir;
        bool Contribuintes;
        std::string Titulo;
    };
    // F8 leads to the taxpayers from both edits, even from the template's, whose own button opens
    // the templates.
    const std::vector<Case> casos{
        {"template button", [&] { dialogo.ed_modelo_certidao->ClickButton(); }, false,
         "Escolha o Modelo de Certidão Negativa"},
        {"taxpayer button", [&] { dialogo.ed_contribuinte->ClickButton(); }, true, "Escolha o Contribuinte"},
        {"F8 in the template", [&] { QTest::keyClick(dialogo.ed_modelo_certidao, Qt::Key_F8); }, true,
         "Escolha o Contribuinte"},
        {"F8 in the taxpayer", [&] { QTest::keyClick(dialogo.ed_contribuinte, Qt::Key_F8); }, true,
         "Escolha o Contribuinte"},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.Nome);
        c.Abrir();
        ASSERT_NE(aberta, nullptr);
        EXPECT_EQ(aberta->windowTitle().toStdString(), c.Titulo);
        if (c.Contribuintes) {
            EXPECT_NE(dynamic_cast<Zuv::Ui::Registers::TFCadContribuintes*>(aberta), nullptr);
            escolher(typeid(Zuv::Model::TContribuinte), 502);
            EXPECT_EQ(dialogo.ed_contribuinte->text(), QStringLiteral("502"));
            EXPECT_EQ(dialogo.lb_contribuinte->text(), QStringLiteral("MARIA VENDEDORA"));
            EXPECT_EQ(dialogo.lb_cpf_cnpj_contribuinte->text(), QStringLiteral("529.982.247-25"));
            // Three cases choose the same taxpayer, 502. Without clearing the edit, a case that
            // returned nothing would still find the former code there.
            dialogo.ed_contribuinte->clear();
        } else {
            EXPECT_NE(dynamic_cast<Zuv::Ui::TFCadModelosCertidaoNegativa*>(aberta), nullptr);
            escolher(typeid(Zuv::Model::TModeloCertidaoNegativa), ModeloEspecial);
            EXPECT_EQ(dialogo.ed_modelo_certidao->text(), QStringLiteral("9002"));
            EXPECT_EQ(dialogo.lb_modelo_certidao->text(), QString::fromUtf8("CERTIDÃO ESPECIAL"));
        }
    }
    // A code that names nothing: the lookup's message when the edit is left.
    Mensagens();
    dialogo.ed_modelo_certidao->setText(QStringLiteral("777"));
    // Called directly in place of moving the focus, so the check does not depend on which window
    // is active offscreen.
    dialogo.ed_modelo_certidao->OnExit();
    EXPECT_EQ(dialogo.lb_modelo_certidao->text(), QString());
    EXPECT_EQ(Mensagens(),
              std::vector<std::string>{"Informação: Modelo de Certidão Negativa não encontrado!"});
}

// The dialog keeps its size on every window system: the window system gets one least and greatest size.
TEST_F(CertidaoNegativa, TheDialogKeepsItsSize) {
    AplicacaoCertidao();
    TFCadCertidaoNegativa dialogo(nullptr, Conexao());
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    // Pending layout and window events run first, so that the size read below is the settled one.
    QApplication::processEvents();
    EXPECT_EQ(dialogo.minimumSize(), dialogo.maximumSize());
    const QSize tamanho = dialogo.size();
    // Asks for 200 by 100 pixels more than the current size. With equal least and greatest sizes
    // Qt limits the request to that one size, so nothing changes.
    dialogo.resize(tamanho + QSize(200, 100));
    QApplication::processEvents();
    EXPECT_EQ(dialogo.size(), tamanho);
}

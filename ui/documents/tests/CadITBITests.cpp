// The ITBI declaration's register form offscreen on a migrated database: the dependent controls, the checks
// before saving, the tax line, the parties stored after the save with their summary, the duplicate, and its
// screenshot.
#include <gtest/gtest.h>
#include <functional>
#include <filesystem>
#include <iostream>
#include <tuple>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include "CadDocumentoTestes.h"
#include "Entidades.Zuv.h"
#include "Platform.Widgets.Controls.h"
#include "UFCadITBI.h"
#include "UFCadITBIContribuintes.h"
#include "UiCaptions.h"
#include "UiScreenshot.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Campos.h"
#include "Zuv.Documents.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Ui.Documents.Impostos.h"

using namespace Zuv::Ui::Documents;
using Platform::Rtl::TValue;
using EModoItbi = Zuv::Ui::TStateOfVisualComponents;

namespace {

// Reuses the application another test in the same program may have created, since Qt allows one at
// a time. argc and argv are static because QApplication keeps a reference to them for its whole
// life.
QApplication& AplicacaoItbi() {
    static int argc = 1;
    static char nome[] = "ui_documents_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

// Stands in for a user typing and leaving the field. setText alone does not emit editingFinished,
// so the signal is raised by hand, and the form's lookups run before this function returns.
void DigitarItbi(QLineEdit* AEdit, const QString& ATexto) {
    AEdit->setFocus();
    AEdit->setText(ATexto);
    emit AEdit->editingFinished();
}

class CadITBI : public Zuv::Ui::Documents::Testing::TCadDocumentoTeste {
protected:
    // Runs before each test, after the base fixture has its database. The values set here are the
    // ones the tests calculate with: revenue 801 at 2, nature 99 at 100 and nature 98 at 50.
    CadITBI() {
        AplicacaoItbi();
        // The default explorer is global to the process, so the previous one is kept for the
        // destructor to put back. Otherwise later tests would run with this model's mappings.
        FExplorerAnterior = Platform::Orm::TMappingExplorer::Default();
        Platform::Orm::TMappingExplorer::ReplaceDefault(Zuv::Model::Testing::ModelExplorer());
        Exec("UPDATE TB_PARAMETROS SET ID_RECEITA_ITBI = 801");
        // The 2 works as a percentage: a transaction of 200,000 at nature fraction 100 gives a
        // line of 4,000.00.
        Exec("UPDATE TB_RECEITA SET VALOR = 2 WHERE ID_RECEITA = 801");
        Exec("UPDATE TB_NATUREZA_ITBI SET FRACAO_SOBRE_VALOR_VENAL = 100 WHERE CODIGO = '99'");
        // PERMITIR_TRANSMITENTE 'N' is what makes the form disable and clear the seller when
        // nature 98 is chosen.
        Exec("INSERT INTO TB_NATUREZA_ITBI (CODIGO, DESCRICAO, PERMITIR_TRANSMITENTE, "
             "FRACAO_SOBRE_VALOR_VENAL) "
             "VALUES ('98', 'USUCAPIÃO', 'N', 50)");
        // The log table is created only when the schema lacks it, because a second create would
        // fail. Firebird stores unquoted names in upper case, hence the upper-case name in the
        // search.
        if (Valor("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'LOG_TABELAS'").AsInteger() ==
            0)
            Exec("create table LOG_TABELAS (ID_LOG_TABELA integer not null primary key, TIPO_ACAO integer, "
                 "TABELA varchar(255), CHAVE varchar(255), TABELA_ASSOCIADA varchar(255), "
                 "REGISTRO_ASSOCIADO_CHAVE varchar(255), DATA_HORA timestamp, DADOS blob sub_type text, "
                 "USUARIO varchar(255))");
        // The tests type 7001 as the inscription, and entering it brings in owner 502 as the
        // seller.
        NovoImovel(7001, 1);
    }
    ~CadITBI() override { Platform::Orm::TMappingExplorer::ReplaceDefault(FExplorerAnterior); }

    // Opens the form in a fixed order: DAO, mode, object, source id, then show. An ADuplicar of 0
    // means a plain declaration; another value names the declaration to copy.
    std::unique_ptr<TFCadITBI> Abrir(Zuv::Ui::TModo AModo, std::shared_ptr<Zuv::Model::TItbi> AItbi,
                                     int ADuplicar = 0) {
        // The form gets a function that returns the connection. It captures the fixture, so the
        // form must not outlive the test that opened it.
        auto form = std::make_unique<TFCadITBI>(nullptr, [this] { return Conexao(); });
        form->SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(
            true, Conexao(), Zuv::Model::Testing::ModelExplorer()));
        form->SetModo(AModo);
        form->SetObjeto(Platform::Orm::TObjectRef::Of(AItbi));
        // As the list does: the source id goes in through the property before the form shows.
        EXPECT_TRUE(form->setProperty("id_itbi_para_duplicar", ADuplicar));
        form->resize(1100, 860);
        form->show();
        // Lets the work queued by showing the form run, so callers get it already loaded.
        QApplication::processEvents();
        return form;
    }
    static Zuv::Ui::TModo Insercao() {
        return {EModoItbi::modoInsercao,      EModoItbi::pnlCadastro,      EModoItbi::pnlBotoes,
                EModoItbi::btnSalvarVisible,  EModoItbi::btnSalvarEnabled, EModoItbi::btnCancelarVisible,
                EModoItbi::btnCancelarEnabled};
    }
    // A declaration of the buyer on property 7001 with every required field.
    void Preencher(TFCadITBI& AForm) {
        // The nature decides whether the seller field is available, so it goes in before the
        // property that fills that field.
        DigitarItbi(AForm.ed_natureza_transacao, QStringLiteral("99"));
        // The seller is never typed in this helper: leaving the inscription fills it with the
        // property's owner.
        DigitarItbi(AForm.ed_inscricao, QStringLiteral("7001"));
        DigitarItbi(AForm.ed_adquirente, QStringLiteral("501"));
        // Chosen before the notary fields are filled, because this choice enables them and makes
        // them required.
        Zuv::Ui::EscolherCodigo(AForm.ed_tipo_instrumento, "2");
        AForm.ed_cartorio_notas->setText(QStringLiteral("2º TABELIONATO"));
        AForm.ed_cartorio_notas_uf->setCurrentIndex(
            AForm.ed_cartorio_notas_uf->findText(QStringLiteral("SE")));
        AForm.ed_cartorio_notas_municipio->setText(QStringLiteral("ARACAJU"));
        Zuv::Ui::EscolherCodigo(AForm.ed_transmitindo_totalidade_imovel, "S");
        DigitarItbi(AForm.ed_cartorio, QStringLiteral("1"));
        AForm.ed_cartorio_matricula->setText(QStringLiteral("M-123"));
        Zuv::Ui::EscolherCodigo(AForm.ed_houve_corretagem, "N");
        // Setting the value from code is not the same as leaving the field, so editingFinished is
        // emitted on the next line, as DigitarItbi does.
        AForm.ed_valor_transacao->SetValue(Platform::Rtl::TDecimal(200000));
        emit AForm.ed_valor_transacao->editingFinished();
    }
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorerAnterior;
};

} // namespace

// Follows one declaration from empty form to stored row, then copies it. The steps build on each
// other: the copy needs the saved id, and the saved observation needs the two extra sellers.
TEST_F(CadITBI, ANewDeclarationIsValuedCheckedAndSavedWithItsParties) {
    auto form = Abrir(Insercao(), std::make_shared<Zuv::Model::TItbi>());
    Preencher(*form);
    // The property fills the seller with its owner; the public instrument makes the notary data required.
    EXPECT_EQ(form->ed_transmitente->text().toStdString(), "502");
    EXPECT_EQ(form->lb_transmitente->text().toStdString(), "MARIA VENDEDORA");
    EXPECT_TRUE(form->ed_cartorio_notas->isEnabled());
    // A tag of 1 marks a field as required and 0 as optional; the test of nature 98 reads the same
    // tag on the seller.
    EXPECT_EQ(Platform::Widgets::Tag(form->ed_cartorio_notas), 1);
    // No financing was chosen, so its value stays closed. The saved row repeats this with
    // FINANCIADO 'N' and a null financing type.
    EXPECT_FALSE(form->ed_valor_financiado->isEnabled());
    // An assertion rather than an expectation, since item(0, 4) is null when there is no row and
    // reading its text would crash.
    ASSERT_EQ(form->Impostos->viewImpostos->rowCount(), 1);
    // 200,000 at fraction 100 is a base of 200,000, and 2% of it is 4,000.00.
    EXPECT_EQ(form->Impostos->viewImpostos->item(0, 4)->text().toStdString(), "4.000,00");

    // Two other sellers through their dialog.
    form->AoMostrarPartes = [](TFCadITBIContribuintes& ADialogo) {
        EXPECT_EQ(ADialogo.windowTitle().toStdString(), "Cadastro de Outros Transmitentes");
        // Rows go straight into the dialog's model, with the numbers as bare digits. The last
        // field, the brokerage value, stays empty because these are sellers.
        ADialogo.Modelo().Linhas = {{"T", "52998224725", "JOÃO", {}},
                                    {"T", "11222333000181", "EMPRESA LTDA", {}}};
    };
    form->bt_outros_transmitentes->click();
    // The count covers the additional sellers only; main seller 502 is not in it.
    EXPECT_EQ(form->bt_outros_transmitentes->text().toStdString(), "Outros transmitentes (2)");

    // The buyer who owns the property is refused before anything is asked.
    DigitarItbi(form->ed_adquirente, QStringLiteral("502"));
    // The seller becomes 501 so that the two parties still differ. The refusal below then comes
    // from the ownership check and not from the one on equal parties.
    DigitarItbi(form->ed_transmitente, QStringLiteral("501"));
    form->btSalvar()->click();
    EXPECT_EQ(Mensagens().back(), "Informação: O adquirente não pode ser o proprietário atual do imóvel!");
    DigitarItbi(form->ed_adquirente, QStringLiteral("501"));
    DigitarItbi(form->ed_transmitente, QStringLiteral("502"));
    // The answer is queued before the click because the question is asked while the click is being
    // handled. The refused attempt above needed none.
    Dialogos().PushAnswer(true);
    form->btSalvar()->click();
    QApplication::processEvents();
    auto itbi = form->ObjetoAs<Zuv::Model::TItbi>();
    // Reading the messages also empties their list, so they are kept in a variable to explain a
    // failed save in the next assertion.
    const auto caixas = Mensagens();
    // A new declaration has no id until it is stored, so a positive one shows that the insert went
    // through.
    ASSERT_GT(itbi->IdItbi(), 0) << (caixas.empty() ? std::string() : caixas.back());
    // Reads the row back from the database, so the checks below cover what was stored and not what
    // the form still holds.
    const auto linha =
        Linhas(
            "SELECT TIPO_INSTRUMENTO, CARTORIO_NOTAS, BASE_CALCULO, REC1_ID, REC1_TIPO_RECEITA, "
            "REC1_VALOR, VALOR_TOTAL_RECEITAS, OBSERVACAO, FINANCIADO, TIPO_FINANCIAMENTO, ID_TRANSMITENTE "
            "FROM TB_ITBI WHERE ID_ITBI = :ID",
            {TValue(itbi->IdItbi())})
            .at(0);
    // The stored number is not the code chosen: Preencher picks code 2 in the list, and the column
    // holds 1.
    EXPECT_EQ(linha[0].AsInteger(), 1);
    EXPECT_EQ(linha[1].AsString(), "2º TABELIONATO");
    EXPECT_EQ(linha[2].AsString(), "200000.00");
    EXPECT_EQ(linha[3].AsInteger(), 801);
    EXPECT_EQ(linha[4].AsString(), "ITBI");
    EXPECT_EQ(linha[5].AsString(), "4000.00");
    EXPECT_EQ(linha[6].AsString(), "4000.00");
    // The summary is added on saving. The user's text was empty, so it begins with the line break;
    // 11 digits take the CPF format and 14 the CNPJ format.
    EXPECT_EQ(linha[7].AsString(),
              "\r\nOutros Transmitentes: 529.982.247-25 - JOÃO, 11.222.333/0001-81 - EMPRESA LTDA");
    EXPECT_EQ(linha[8].AsString(), "N");
    EXPECT_TRUE(linha[9].IsNull());
    EXPECT_EQ(linha[10].AsInteger(), 502);
    // The main seller lives in ID_TRANSMITENTE, so this table holds just the two from the dialog.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TB_ITBI_CONTRIBUINTES WHERE ID_ITBI = :ID AND TIPO = 'T'",
                    {TValue(itbi->IdItbi())})
                  .AsInteger(),
              2);

    // The duplicate: today's date, the line recomputed, the parties as new rows, no observation.
    const int origem = itbi->IdItbi();
    // The object passed is a new, empty one and only the id names the source, so saving the copy
    // inserts a row and leaves the source alone.
    auto copia = Abrir(Insercao(), std::make_shared<Zuv::Model::TItbi>(), origem);
    // The expected date comes from the database's clock, not from the machine running the test.
    const auto hoje = Valor("SELECT CURRENT_DATE FROM RDB$DATABASE").AsDateTime();
    EXPECT_EQ(copia->ed_data_transacao->text().toStdString(),
              Platform::Rtl::FormatDateTime("dd/mm/yyyy", hoje));
    EXPECT_EQ(copia->Impostos->viewImpostos->item(0, 4)->text().toStdString(), "4.000,00");
    // The source's observation holds its summary of the parties, and none of that text is carried
    // into the copy.
    EXPECT_TRUE(copia->ed_observacao->toPlainText().isEmpty());
    EXPECT_EQ(copia->bt_outros_transmitentes->text().toStdString(), "Outros transmitentes (2)");
    Dialogos().PushAnswer(true);
    copia->btSalvar()->click();
    QApplication::processEvents();
    const int nova = copia->ObjetoAs<Zuv::Model::TItbi>()->IdItbi();
    // A higher id shows that the copy got a row of its own and did not overwrite its source.
    ASSERT_GT(nova, origem);
    EXPECT_EQ(
        Valor("SELECT COUNT(*) FROM TB_ITBI_CONTRIBUINTES WHERE ID_ITBI = :ID", {TValue(nova)}).AsInteger(),
        2);
    // The source must keep its two parties. Had the copy taken over the existing rows, this count
    // would have dropped to 0.
    EXPECT_EQ(
        Valor("SELECT COUNT(*) FROM TB_ITBI_CONTRIBUINTES WHERE ID_ITBI = :ID", {TValue(origem)}).AsInteger(),
        2);
}

TEST_F(CadITBI, ANatureWithoutSellerClearsItAndEmptyPartiesStopAtTheirCheck) {
    auto form = Abrir(Insercao(), std::make_shared<Zuv::Model::TItbi>());
    // With the seller enabled and both empty, the save stops at the equality check before the required
    // fields.
    DigitarItbi(form->ed_natureza_transacao, QStringLiteral("99"));
    // Two empty parties compare as equal, which is why this message appears before any about a
    // missing field.
    form->btSalvar()->click();
    EXPECT_EQ(Mensagens().back(), "Informação: O adquirente e o transmitente não podem ser iguais!");
    DigitarItbi(form->ed_inscricao, QStringLiteral("7001"));
    EXPECT_TRUE(form->ed_transmitente->isEnabled());
    // The seller was filled by property 7001 a moment ago, so this change has to remove a value as
    // well as close the field.
    DigitarItbi(form->ed_natureza_transacao, QStringLiteral("98"));
    EXPECT_FALSE(form->ed_transmitente->isEnabled());
    EXPECT_TRUE(form->ed_transmitente->text().isEmpty());
    // The requirement goes away with the field; a closed, empty field that stayed required could
    // never be satisfied.
    EXPECT_EQ(Platform::Widgets::Tag(form->ed_transmitente), 0);
    // Nature fraction 50 halves the base and the line.
    form->ed_valor_transacao->SetValue(Platform::Rtl::TDecimal(200000));
    emit form->ed_valor_transacao->editingFinished();
    // Column 2 is the base: 200,000 at fraction 50 is 100,000.
    EXPECT_EQ(form->Impostos->viewImpostos->item(0, 2)->text().toStdString(), "R$ 100.000,00");
    // "Outros transmitentes" wants its main seller.
    form->Partes("T");
    // Nature 98 has just cleared the main seller, so asking for the other sellers ends in this
    // message.
    EXPECT_EQ(Mensagens().back(), "Informação: Escolha o Transmitente principal!");
}

TEST(ItbiScreen, LeavesItsScreenshot) {
    AplicacaoItbi();
    // This test runs without the CadITBI fixture, so it makes a database object itself and reaches
    // its connection through C(). TestBody needs an override before a test class can be
    // instantiated by hand.
    class TBanco : public Zuv::Documents::Testing::TDocumentosDatabase {
    public:
        void TestBody() override {}
        std::shared_ptr<Platform::Db::IDBConnection> C() { return Conexao(); }
    } banco;
    auto explorer = Platform::Orm::TMappingExplorer::Default();
    Platform::Orm::TMappingExplorer::ReplaceDefault(Zuv::Model::Testing::ModelExplorer());
    {
        // The inner block destroys the form before the default explorer is put back below. The
        // database object is declared outside it because the form's connection function refers to
        // it.
        TFCadITBI form(nullptr, [&banco] { return banco.C(); });
        form.SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(
            true, banco.C(), Zuv::Model::Testing::ModelExplorer()));
        form.SetModo({EModoItbi::modoInsercao, EModoItbi::pnlCadastro, EModoItbi::pnlBotoes,
                      EModoItbi::btnSalvarVisible, EModoItbi::btnSalvarEnabled, EModoItbi::btnCancelarVisible,
                      EModoItbi::btnCancelarEnabled});
        form.SetObjeto(Platform::Orm::TObjectRef::Of(std::make_shared<Zuv::Model::TItbi>()));
        form.resize(1100, 760);
        form.show();
        form.move(20, 20);
        // A window not yet exposed may not have been painted, which would spoil the image.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        DigitarItbi(form.ed_natureza_transacao, QStringLiteral("99"));
        DigitarItbi(form.ed_adquirente, QStringLiteral("501"));
        QApplication::processEvents();
        const auto arquivo = Zuv::Ui::Testing::SaveScreenshot(form, "cad_itbi");
        ASSERT_FALSE(arquivo.empty());
        const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(form);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
        // A file can exist and still hold no picture; the size check catches an empty or truncated
        // one.
        EXPECT_GT(std::filesystem::file_size(arquivo), 1000u);
        std::cout << "screenshot: " << arquivo.string() << '\n';
    }
    Platform::Orm::TMappingExplorer::ReplaceDefault(explorer);
}

// Simulates two users on one declaration: it is loaded here, issued directly in the database, then
// saved from the form that still holds the old state.
TEST_F(CadITBI, AnEditedDeclarationIssuedMeanwhileIsNotSaved) {
    Zuv::Documents::Testing::RNovoDocumento documento;
    documento.Linhas[0] = Zuv::Documents::Testing::RLinhaDocumento{801, "I", "2.00", "5000.00"};
    documento.Total = "5000.00";
    // Takes the property with the highest id for the declaration.
    const int id = NovoItbi(documento, Valor("SELECT MAX(ID) FROM TB_IMOVEL").AsInteger());
    auto dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Conexao(),
                                                                     Zuv::Model::Testing::ModelExplorer());
    // Loaded before the status changes, so the object in memory does not know about the issue. The
    // form receives this same DAO, whereas Abrir would create another.
    auto itbi = dao->Find(typeid(Zuv::Model::TItbi), TValue(id)).As<Zuv::Model::TItbi>();
    auto form = std::make_unique<TFCadITBI>(nullptr, [this] { return Conexao(); });
    form->SetDAO(dao);
    form->SetModo({EModoItbi::modoEdicao, EModoItbi::pnlCadastro, EModoItbi::pnlBotoes,
                   EModoItbi::btnSalvarVisible, EModoItbi::btnSalvarEnabled, EModoItbi::btnCancelarVisible,
                   EModoItbi::btnCancelarEnabled});
    form->SetObjeto(Platform::Orm::TObjectRef::Of(itbi));
    form->show();
    QApplication::processEvents();
    // The stored line is shown as stored, not recomputed on loading.
    ASSERT_EQ(form->Impostos->viewImpostos->rowCount(), 1);
    EXPECT_EQ(form->Impostos->viewImpostos->item(0, 4)->text().toStdString(), "5.000,00");
    // The form is not told of the change, so the refusal can only come from the save consulting
    // the database again.
    Exec("UPDATE TB_ITBI SET STATUS = 'E' WHERE ID_ITBI = :ID", {TValue(id)});
    // A visible edit that must not arrive: the column is null at the start and has to be null
    // after the refused save.
    form->ed_cartorio_matricula->setText(QStringLiteral("OUTRA"));
    Dialogos().PushAnswer(true);
    form->btSalvar()->click();
    QApplication::processEvents();
    EXPECT_TRUE(Valor("SELECT MATRICULA_CARTORIO FROM TB_ITBI WHERE ID_ITBI = :ID", {TValue(id)}).IsNull());
    bool recusado = false;
    // Searches inside the texts, since messages carry a prefix such as "Informação: " and others
    // may stand beside this one.
    for (const auto& m : Mensagens()) {
        recusado |= m.find("Esse ITBI já foi emitido por outro usuário!") != std::string::npos;
    }
    EXPECT_TRUE(recusado);
}

// Each case spoils one field of an otherwise complete declaration, so the expected message can
// have just one cause.
TEST_F(CadITBI, BadInputStopsTheSaveWithItsMessageOnItsEdit) {
    struct Caso {
        const char* Nome;
        // Spoils the form and returns the edit that the refusal is expected to point at.
        std::function<QWidget*(TFCadITBI&)> Estragar;
        std::string Mensagem;
    };
    const std::vector<Caso> casos{
        {"an unparsable date",
         [](TFCadITBI& F) -> QWidget* {
             // Well formed, but February has no 31st day, so a check of the shape alone would let
             // it pass.
             F.ed_data_vencimento->setText(QStringLiteral("31/02/2024"));
             return F.ed_data_vencimento;
         },
         "Informe uma data válida!"},
        {"an unparsable amount",
         [](TFCadITBI& F) -> QWidget* {
             F.ed_valor_transacao->setText(QStringLiteral("12,3,4"));
             return F.ed_valor_transacao;
         },
         "Informe um valor válido!"},
        {"a negative value",
         [](TFCadITBI& F) -> QWidget* {
             // This text does parse as a number; it is refused for its sign, with the same message
             // as an unreadable amount.
             F.ed_valor_transacao->setText(QStringLiteral("-5,00"));
             return F.ed_valor_transacao;
         },
         "Informe um valor válido!"},
        {"an unknown notary",
         [](TFCadITBI& F) -> QWidget* {
             // Codes are looked up when the field is left, hence DigitarItbi here and plain
             // setText for the date and the amounts.
             DigitarItbi(F.ed_cartorio, QStringLiteral("999"));
             return F.ed_cartorio;
         },
         "Cartório não encontrado!"},
        {"an unknown buyer",
         [](TFCadITBI& F) -> QWidget* {
             DigitarItbi(F.ed_adquirente, QStringLiteral("9999"));
             return F.ed_adquirente;
         },
         "Adquirente não encontrado!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        // A new form for each case keeps one bad value from affecting the next.
        auto form = Abrir(Insercao(), std::make_shared<Zuv::Model::TItbi>());
        Preencher(*form);
        QWidget* edit = c.Estragar(*form);
        EsperarRecusa(*form, edit, c.Mensagem, "TB_ITBI");
        form->close();
    }
    // The revenue editor: a code that names no revenue keeps the editor on it.
    auto form = Abrir(Insercao(), std::make_shared<Zuv::Model::TItbi>());
    form->Impostos->Adicionar();
    // Discards earlier messages so that the comparison below sees only what the unknown code
    // produces.
    Mensagens();
    DigitarItbi(form->Impostos->ed_imposto, QStringLiteral("9999"));
    // Comparing the whole list also fails if the message appears twice, as it could when the focus
    // returns to the field and the check runs again.
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Informação: Receita não encontrada!"});
    // The form's own focusWidget is used because it answers even when the window is not the active
    // one, unlike the application-wide function.
    EXPECT_EQ(form->focusWidget(), form->Impostos->ed_imposto);
    EXPECT_TRUE(form->Impostos->EditorAberto());
    EXPECT_EQ(form->Impostos->lb_imposto->text(), QString());
}

TEST_F(CadITBI, ThePartiesDialogChecksTheNumberOnLeavingShowsTheBrokersValueAndDropsAnUnsavedRow) {
    // The paid value only for brokers.
    for (const std::string tipo : {"A", "T", "C"}) {
        SCOPED_TRACE(tipo);
        TFCadITBIContribuintes dialogo(tipo);
        dialogo.show();
        QApplication::processEvents();
        // The column and the edit are hidden separately, so both are checked for every kind.
        EXPECT_EQ(dialogo.viewContribuintes->isColumnHidden(2), tipo != "C");
        EXPECT_EQ(dialogo.ed_valor_corretagem->isVisibleTo(&dialogo), tipo == "C");
    }
    TFCadITBIContribuintes dialogo("C");
    dialogo.Modelo().Linhas = {{"C", "52998224725", "JOÃO", Platform::Rtl::TDecimal(100)},
                               {"C", "11222333000181", "EMPRESA LTDA", Platform::Rtl::TDecimal(50)}};
    // Rows placed directly in the model reach the table through this call.
    dialogo.Mostrar();
    dialogo.show();
    QApplication::processEvents();
    // The number is shown as a CPF or a CNPJ by its count of digits.
    EXPECT_EQ(dialogo.viewContribuintes->item(0, 0)->text().toStdString(), "529.982.247-25");
    EXPECT_EQ(dialogo.viewContribuintes->item(1, 0)->text().toStdString(), "11.222.333/0001-81");
    EXPECT_EQ(dialogo.viewContribuintes->item(0, 2)->text().toStdString(), "100,00");
    // A wrong number is refused as the field is left, and the focus stays on it.
    dialogo.btNovo->click();
    // The kind comes first, as a number entered without one sends the focus back to the kind.
    Zuv::Ui::EscolherCodigo(dialogo.ed_tipo_pessoa, "F");
    dialogo.ed_cpf_cnpj->setFocus();
    // Eleven ones have the right length and even satisfy the CPF check digits: the first nine
    // weigh 54, and 540 mod 11 is 1. Refusing them takes a separate rule against repeated digits.
    dialogo.ed_cpf_cnpj->setText(QStringLiteral("11111111111"));
    Mensagens();
    emit dialogo.ed_cpf_cnpj->editingFinished();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Erro: CPF inválido!"});
    EXPECT_EQ(dialogo.focusWidget(), dialogo.ed_cpf_cnpj);
    // A valid one typed but not saved: closing drops the new row.
    dialogo.ed_cpf_cnpj->setText(QStringLiteral("52998224725"));
    dialogo.ed_nome->setText(QStringLiteral("NÃO SALVO"));
    dialogo.close();
    ASSERT_EQ(dialogo.Modelo().Linhas.size(), 2u);
    // The last row being the second original shows that the unfinished one was dropped and not an
    // older one.
    EXPECT_EQ(dialogo.Modelo().Linhas[1].Nome, "EMPRESA LTDA");
}

// The parties dialog by keyboard: the list has the focus first; Enter walks kind, number, name and, for a
// broker, the value, then "Salvar"; a number entered before the kind sends the focus to the kind; the keys
// the buttons name press them.
TEST_F(CadITBI, ThePartiesDialogWalksItsFieldsWithEnterAndTakesTheKeysItsButtonsName) {
    // Kind "A" walks from the name straight to "Salvar"; kind "C" has the value in between.
    for (const std::string tipo : {"A", "C"}) {
        SCOPED_TRACE(tipo);
        TFCadITBIContribuintes dialogo(tipo);
        dialogo.show();
        dialogo.activateWindow();
        // The application has no focus widget until the window is active, and every key below is
        // sent according to the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
        EXPECT_EQ(QApplication::focusWidget(), dialogo.viewContribuintes);
        // INS: a new row, the focus on the kind.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        ASSERT_TRUE(dialogo.Modelo().Inserindo);
        ASSERT_EQ(QApplication::focusWidget(), dialogo.ed_tipo_pessoa);
        // Enter before a kind is chosen: the number sends the focus back to the kind.
        QTest::keyClick(dialogo.ed_tipo_pessoa, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_tipo_pessoa);
        // Moving the focus directly, as a mouse click would, must end in the same place as Enter.
        dialogo.ed_cpf_cnpj->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_tipo_pessoa);
        Zuv::Ui::EscolherCodigo(dialogo.ed_tipo_pessoa, "F");
        QTest::keyClick(dialogo.ed_tipo_pessoa, Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), dialogo.ed_cpf_cnpj);
        // Typed key by key, so the text passes through the edit's own input handling, which
        // setText would skip.
        QTest::keyClicks(dialogo.ed_cpf_cnpj, QStringLiteral("52998224725"));
        QTest::keyClick(dialogo.ed_cpf_cnpj, Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), dialogo.ed_nome);
        QTest::keyClicks(dialogo.ed_nome, QStringLiteral("ana"));
        QTest::keyClick(dialogo.ed_nome, Qt::Key_Return);
        if (tipo == "C") {
            ASSERT_EQ(QApplication::focusWidget(), dialogo.ed_valor_corretagem);
            // Typed as 1200 and formatted as the field is left.
            QTest::keyClicks(dialogo.ed_valor_corretagem, QStringLiteral("1200"));
            QTest::keyClick(dialogo.ed_valor_corretagem, Qt::Key_Return);
            EXPECT_EQ(dialogo.ed_valor_corretagem->text().toStdString(), "R$ 1.200,00");
        }
        ASSERT_EQ(QApplication::focusWidget(), dialogo.btSalvar);
        // Enter on "Salvar" saves, after its question.
        Mensagens();
        Dialogos().PushAnswer(true);
        QTest::keyClick(dialogo.btSalvar, Qt::Key_Return);
        ASSERT_EQ(dialogo.Modelo().Linhas.size(), 1u);
        // Typed as "ana" and kept in upper case.
        EXPECT_EQ(dialogo.Modelo().Linhas[0].Nome, "ANA");
        EXPECT_FALSE(dialogo.Modelo().Inserindo);
        QApplication::processEvents();
        // A second pass handles events posted during the first, so the layout has settled before
        // the captions are measured.
        QApplication::processEvents();
        const auto cortes = Zuv::Ui::Testing::CutCaptions(dialogo);
        EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
        if (tipo == "C") {
            EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(dialogo, "itbi_corretores").empty());
        }
        // F2 edits the row, F4 saves it; DEL deletes it from the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        ASSERT_TRUE(dialogo.Modelo().Editando);
        dialogo.ed_nome->setFocus();
        dialogo.ed_nome->setText(QStringLiteral("ANA MARIA"));
        // Saving an edited row asks its question too, just like saving a new one.
        Dialogos().PushAnswer(true);
        QTest::keyClick(dialogo.ed_nome, Qt::Key_F4);
        EXPECT_FALSE(dialogo.Modelo().Editando);
        EXPECT_EQ(dialogo.Modelo().Linhas[0].Nome, "ANA MARIA");
        // Delete pressed in a text field would erase a character, so the list takes the focus
        // first.
        dialogo.viewContribuintes->setFocus();
        Dialogos().PushAnswer(true);
        QTest::keyClick(dialogo.viewContribuintes, Qt::Key_Delete);
        EXPECT_TRUE(dialogo.Modelo().Linhas.empty());
        dialogo.close();
    }
}

// A declaration filled with long names, a long notary office and the longest choices stays as wide as its
// window: the value column of the lines and the buttons stay in view, every drop-down shows its item whole,
// and the property's address and factors are shown.
TEST_F(CadITBI, AFilledDeclarationStaysWithinItsWindowWithItsLinesAndButtonsInView) {
    // 107 characters, all plain ASCII, so cutting the text at 100 below cannot split a character.
    const std::string longo = "CONSTRUTORA E INCORPORADORA DE EMPREENDIMENTOS IMOBILIARIOS DO LITORAL SUL "
                              "SERGIPANO E ADJACENCIAS LIMITADA";
    Exec("UPDATE TB_CONTRIBUINTE SET NOME = :N WHERE ID_CONTRIBUINTE IN (501, 502)", {TValue(longo)});
    Exec("UPDATE TB_CARTORIO SET NOME = :N WHERE ID_CARTORIO = 1", {TValue(longo.substr(0, 100))});
    Exec("UPDATE TB_IMOVEL SET PROPRIETARIO_NOME = :N", {TValue(longo)});
    // The property's utilisation, occupation and characterisation items.
    Exec("UPDATE OR INSERT INTO TI_FATOR (FATOR, DESCRICAO, SUBTIPO) VALUES ('TESTE', 'TESTE', 'T') MATCHING "
         "(FATOR)");
    for (const auto& [codigo, descricao, coluna] :
         std::vector<std::tuple<int, std::string, std::string>>{{99101, "RESIDENCIAL", "FATOR_UTILIZACAO"},
                                                                {99102, "CONSTRUÍDO", "FATOR_OCUPACAO"},
                                                                {99103, "CASA", "FATOR_CARACTERIZACAO"}}) {
        Exec("INSERT INTO TI_FATOR_ITENS (ID_ITEM, COD_ITEM, DESCRICAO, FATOR) VALUES (:ID, :COD, :D, "
             "'TESTE')",
             {TValue(codigo), TValue(codigo), TValue(descricao)});
        // A column name cannot be a query parameter, so it is joined into the text; the id still
        // goes in as one. Without a WHERE, every property gets the item.
        Exec("UPDATE TB_IMOVEL SET " + coluna + " = :ID", {TValue(codigo)});
    }
    auto form = Abrir(Insercao(), std::make_shared<Zuv::Model::TItbi>());
    // As large as the list's dialog on a screen of 1366x768 (or the test's screen, when it is smaller:
    // offscreen its width is taken as 1366).
    const QRect tela = form->screen()->availableGeometry();
    // With 1366x768 available this gives 1346 by 700. On a narrower 800x600 screen the width is
    // set to 1340 and the height to 560.
    form->resize(tela.width() >= 1280 ? tela.width() - 20 : 1340, std::min(700, tela.height() - 40));
    form->move(tela.topLeft());
    QApplication::processEvents();
    // Taken before the long texts arrive, because a layout that needs more room would widen the
    // window.
    const int largura = form->width();
    Preencher(*form);
    form->ed_financiamento->setCurrentIndex(3);
    Zuv::Ui::EscolherCodigo(form->ed_transmitindo_totalidade_imovel, "N");
    QApplication::processEvents();
    EXPECT_EQ(form->lb_adquirente->text().toStdString(), longo);
    const std::string rua = Valor("SELECT LT.DESCRICAO || ' ' || L.DESCRICAO FROM TB_LOGRADOURO L JOIN "
                                  "TB_LOGRADOURO_TIPO LT ON LT.ID_TIPO_LOGRADOURO = L.ID_LOGRADOURO_TIPO "
                                  "WHERE L.ID_LOGRADOURO = 1")
                                .AsString();
    // Only the beginning is compared, as the label may go on with the rest of the address.
    EXPECT_EQ(form->lb_endereco->text().toStdString().substr(0, rua.size()), rua);
    EXPECT_EQ(form->lb_utilizacao->text().toStdString(), "RESIDENCIAL");
    EXPECT_EQ(form->lb_ocupacao->text().toStdString(), "CONSTRUÍDO");
    EXPECT_EQ(form->lb_caracterizacao->text().toStdString(), "CASA");
    // The buyer's address is the street's description.
    EXPECT_EQ(form->lb_endereco_adquirente->text().toStdString(),
              Valor("SELECT L.DESCRICAO FROM TB_CONTRIBUINTE C JOIN TB_LOGRADOURO L ON L.ID_LOGRADOURO = "
                    "C.ID_LOGRADOURO WHERE C.ID_CONTRIBUINTE = 501")
                  .AsString());
    EXPECT_EQ(form->width(), largura);
    EXPECT_LE(form->layout()->minimumSize().width(), largura);
    // Translates a rectangle from the widget's coordinates to the form's and requires all of it
    // inside; a partly cut one fails.
    const auto dentro = [&form](QWidget* AWidget, const QRect& ARect) {
        const QRect r(AWidget->mapTo(form.get(), ARect.topLeft()), ARect.size());
        return form->rect().contains(r);
    };
    auto* cabecalho = form->Impostos->viewImpostos->horizontalHeader();
    // Column 4 holds the line's value. The viewport position follows horizontal scrolling, so a
    // column pushed to the right gets coordinates beyond the form.
    const QRect valor(cabecalho->sectionViewportPosition(4), 0, cabecalho->sectionSize(4),
                      cabecalho->height());
    EXPECT_TRUE(dentro(cabecalho->viewport(), valor));
    // A button hidden in this state is skipped; Preencher, for instance, declares that there was
    // no brokerage.
    for (QPushButton* b : {form->btSalvar(), form->Impostos->btInserirImposto, form->bt_corretores})
        if (b->isVisibleTo(form.get())) {
            EXPECT_TRUE(dentro(b, b->rect())) << b->text().toStdString();
        }
    const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(*form);
    EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
    EXPECT_FALSE(Zuv::Ui::Testing::SaveScreenshot(*form, "cad_itbi_preenchido").empty());
}

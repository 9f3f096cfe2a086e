// The business permit's register form offscreen on a migrated database: the automatic TLL and fee lines, the
// activities copied from the taxpayer, the opening hours stored in their shape, bad input refused on its
// edit, the refusal of a permit another station issued meanwhile, the read-only view of an issued permit, the
// copy of a permit, and the opening by class name.
#include <gtest/gtest.h>
#include <functional>
#include <mutex>
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include "CadDocumentoTestes.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Query.h"
#include "Platform.Widgets.Controls.h"
#include "UFCadAlvara.h"
#include "UiCaptions.h"
#include "Vantrel.Logging.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.FormManager.h"
#include "Zuv.Documents.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Ui.Documents.Impostos.h"
#include "Zuv.Ui.Documents.Registration.h"

using namespace Zuv::Ui::Documents;
using Platform::Rtl::TValue;
using EModo = Zuv::Ui::TStateOfVisualComponents;

namespace {

// Qt needs one application object before a widget is built and allows a single one per process, so
// an instance that already exists is reused. argc, nome and argv are static because QApplication
// keeps references to them for as long as it lives. The object is never deleted, so it stays valid
// from one test to the next.
QApplication& AplicacaoAlvara() {
    static int argc = 1;
    static char nome[] = "ui_documents_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

// Stands in for a clerk who types and leaves the edit. QLineEdit emits editingFinished on Enter or
// loss of focus, not on setText, so the signal is raised by hand to run whatever the form hangs on
// it. Calling setText alone leaves raw text that those handlers have not seen, and the bad input
// cases below rely on that difference.
void DigitarAlvara(QLineEdit* AEdit, const QString& ATexto) {
    AEdit->setFocus();
    AEdit->setText(ATexto);
    emit AEdit->editingFinished();
}

// The warnings the document windows log.
class TAvisosAlvara : public Vantrel::Core::TLogAppenderBase {
public:
    // Limits the appender to warnings, so the exact comparison of its messages is not disturbed by
    // events of other levels.
    TAvisosAlvara() { SetLevels({Vantrel::Core::TLogLevel::Warn}); }
    // Returns a copy made under the lock, so the caller can compare the list at leisure while
    // DoSend may still be adding to it.
    std::vector<std::string> Mensagens() {
        std::lock_guard lock(FLock);
        return FMensagens;
    }

protected:
    // Keeps the text of the event alone. It takes the same lock as Mensagens, because an event may
    // be delivered on another thread than the one running the test.
    void DoSend(const Vantrel::Core::TLogEvent& AEvento) override {
        std::lock_guard lock(FLock);
        FMensagens.push_back(AEvento.Msg);
    }

private:
    // Guards FMensagens, and both methods that touch the vector take it first.
    std::mutex FLock;
    std::vector<std::string> FMensagens;
};

// Prepares the rows on which the expected amounts rest and opens the form the way the tests need
// it. Revenue 804 is the TLL line, revenue 802 the fee line, and taxpayer 501 has one principal
// activity. A change to these rows changes the numbers asserted in the tests.
class CadAlvara : public Zuv::Ui::Documents::Testing::TCadDocumentoTeste {
protected:
    // The application comes first, since the tests build widgets, and the current explorer is
    // saved before it is replaced so that the destructor can put it back.
    CadAlvara() {
        AplicacaoAlvara();
        FExplorerAnterior = Platform::Orm::TMappingExplorer::Default();
        Platform::Orm::TMappingExplorer::ReplaceDefault(Zuv::Model::Testing::ModelExplorer());
        // The ceiling of 800 lies below the base of 1.000,00 the tests type, so the TLL line is
        // computed on 800 and gives 40,00. Without the ceiling the same 5 % would give 50,00, and
        // the two figures tell a fresh computation from a stored one.
        Exec("UPDATE TB_RECEITA SET POSSUI_TETO = 'S', VALOR_TETO = 800 WHERE ID_RECEITA = 804");
        // Names the revenues of the two automatic lines and switches the fee on. With 'S' the
        // panel gets a second line of 15,00 after the TLL line.
        Exec(
            "UPDATE TB_PARAMETROS SET ID_RECEITA_TLL = 804, ID_RECEITA_TAXA = 802, ALVARA_COBRAR_TAXA = 'S'");
        Exec("INSERT INTO TI_CNAE (CODIGO, SESSAO, SUBCLASSE, DENOMINACAO) VALUES (99999901, 'G', "
             "'9999-9/01', "
             "'COMÉRCIO VAREJISTA')");
        // This second activity exists in the catalogue but is not linked to the taxpayer, so a
        // test can add it by hand and tell it from the copied one.
        Exec("INSERT INTO TI_CNAE (CODIGO, SESSAO, SUBCLASSE, DENOMINACAO) VALUES (99999902, 'J', "
             "'9999-9/02', "
             "'DESENVOLVIMENTO DE PROGRAMAS')");
        // Links just the first activity to taxpayer 501, marked as principal. This is the row that
        // the form copies into its grid when the taxpayer is typed.
        Exec("INSERT INTO TB_CONTRIBUINTE_CNAE (ID, CNAE, DENOMINACAO, PRINCIPAL, CONTRIBUINTE_ID) VALUES "
             "(GEN_ID(TB_CONTRIBUINTE_CNAE_PK, 1), '9999-9/01', 'COMÉRCIO VAREJISTA', 'S', 501)");
        // The log table is created when the system catalogue does not list it, because a plain
        // create table fails on a table that already exists.
        if (Valor("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'LOG_TABELAS'").AsInteger() ==
            0)
            Exec("create table LOG_TABELAS (ID_LOG_TABELA integer not null primary key, TIPO_ACAO integer, "
                 "TABELA varchar(255), CHAVE varchar(255), TABELA_ASSOCIADA varchar(255), "
                 "REGISTRO_ASSOCIADO_CHAVE varchar(255), DATA_HORA timestamp, DADOS blob sub_type text, "
                 "USUARIO varchar(255))");
    }
    // The default explorer is shared by the whole process, so leaving the test one in place would
    // carry it into the tests that run next.
    ~CadAlvara() override { Platform::Orm::TMappingExplorer::ReplaceDefault(FExplorerAnterior); }

    // The lambda keeps a pointer to the fixture, so a form built with it must not outlive the
    // test. The forms here are locals of the test bodies and go before the fixture does.
    TConexaoDocumento Provedor() {
        return [this] { return Conexao(); };
    }
    // Each call makes a separate DAO over the fixture's connection, so a test can load a row again
    // without reusing the DAO of an earlier form.
    std::shared_ptr<Vantrel::Persistence::TGenericDAO<>> NovoDao() {
        return std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Conexao(),
                                                                     Zuv::Model::Testing::ModelExplorer());
    }
    // DAO, mode, object and source id are all in place before show, and processEvents then runs
    // what showing has queued, so a test can read the edits at once. ADuplicar left at 0 means no
    // copy. The property is written even then, and the check on setProperty fails if the form does
    // not declare it, since Qt returns false for a merely dynamic property.
    std::unique_ptr<TFCadAlvara> Abrir(Zuv::Ui::TModo AModo, std::shared_ptr<Zuv::Model::TAlvara> AAlvara,
                                       std::shared_ptr<Vantrel::Persistence::TGenericDAO<>> ADao,
                                       int ADuplicar = 0) {
        auto form = std::make_unique<TFCadAlvara>(nullptr, Provedor());
        form->SetDAO(ADao);
        form->SetModo(AModo);
        form->SetObjeto(Platform::Orm::TObjectRef::Of(AAlvara));
        // As the list does: the source id goes in through the property before the form shows.
        EXPECT_TRUE(form->setProperty("id_alvara_para_duplicar", ADuplicar));
        form->resize(1000, 760);
        form->show();
        QApplication::processEvents();
        return form;
    }
    // The state of a new record: inputs and button panels shown, with save and cancel both visible
    // and enabled. The edit test below uses the same flags with modoEdicao in place of
    // modoInsercao.
    static Zuv::Ui::TModo ModoInsercao() {
        return {EModo::modoInsercao,      EModo::pnlCadastro,      EModo::pnlBotoes,
                EModo::btnSalvarVisible,  EModo::btnSalvarEnabled, EModo::btnCancelarVisible,
                EModo::btnCancelarEnabled};
    }
    // Holds the explorer found at construction, which keeps it alive until the destructor hands it
    // back.
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorerAnterior;
};

} // namespace

// Follows a new permit from the empty form to the stored row. The steps build on each other: the
// taxpayer brings the activity, the base then brings the revenue lines, and the save writes them
// all. The same facts are checked twice, as shown on the form and as stored.
TEST_F(CadAlvara, ANewPermitGetsItsAutomaticLinesActivitiesAndHoursAndIsSaved) {
    auto alvara = std::make_shared<Zuv::Model::TAlvara>();
    auto form = Abrir(ModoInsercao(), alvara, NovoDao());
    // The expected dates start from the database server's date rather than the local clock, so the
    // test does not depend on the two agreeing.
    const auto hoje = Valor("SELECT CURRENT_DATE FROM RDB$DATABASE").AsDateTime();
    const int ano = Platform::Rtl::YearOf(hoje);
    EXPECT_EQ(form->ed_data_emissao->text().toStdString(), Platform::Rtl::FormatDateTime("dd/mm/yyyy", hoje));
    EXPECT_EQ(form->ed_data_inicio->text().toStdString(), "01/01/" + std::to_string(ano));
    EXPECT_EQ(form->ed_data_fim->text().toStdString(), "31/12/" + std::to_string(ano));

    // The add button of the activities wants the taxpayer first.
    ASSERT_TRUE(form->spdAdicionarCNAE->isEnabled());
    form->spdAdicionarCNAE->click();
    const auto avisos = Mensagens();
    ASSERT_FALSE(avisos.empty());
    EXPECT_EQ(avisos.back(), "Informação: Escolha o contribuinte!");

    DigitarAlvara(form->ed_tipo_alvara, QStringLiteral("1"));
    EXPECT_EQ(form->lb_tipo_alvara->text().toStdString(), "LOCALIZAÇÃO");
    DigitarAlvara(form->ed_contribuinte, QStringLiteral("501"));
    EXPECT_EQ(form->lb_cpf_cnpj_contribuinte->text().toStdString(), "11.222.333/0001-81");
    // The row count is asserted first because item() returns null for a cell that does not exist
    // and the next line dereferences it.
    ASSERT_EQ(form->viewCnaes->rowCount(), 1);
    EXPECT_EQ(form->viewCnaes->item(0, 0)->text().toStdString(), "PRINCIPAL");
    EXPECT_EQ(form->Impostos->viewImpostos->rowCount(), 0); // no base yet
    // With type and taxpayer already given, the base is what makes the automatic lines appear, in
    // the order TLL and then fee.
    DigitarAlvara(form->ed_valor_base_calculo, QStringLiteral("1.000,00"));
    ASSERT_EQ(form->Impostos->viewImpostos->rowCount(), 2);
    // Column 2 is the base and column 4 the value. The typed 1.000,00 is cut to the ceiling of
    // 800,00, and 5 % of that is 40,00. The fee line is 15,00.
    EXPECT_EQ(form->Impostos->viewImpostos->item(0, 2)->text().toStdString(), "R$ 800,00");
    EXPECT_EQ(form->Impostos->viewImpostos->item(0, 4)->text().toStdString(), "40,00");
    EXPECT_EQ(form->Impostos->viewImpostos->item(1, 4)->text().toStdString(), "15,00");

    // A second activity taken as the principal one.
    form->spdAdicionarCNAE->click();
    DigitarAlvara(form->ed_cnae, QStringLiteral("9999-9/02"));
    form->ed_cnae_principal->setChecked(true);
    form->btAdicionarCnaeOK->click();
    ASSERT_EQ(form->viewCnaes->rowCount(), 2);
    // Taking the new activity as principal clears the mark on the copied one, so a single row
    // carries it.
    EXPECT_EQ(form->viewCnaes->item(0, 0)->text().toStdString(), "");
    EXPECT_EQ(form->viewCnaes->item(1, 0)->text().toStdString(), "PRINCIPAL");

    // Fills the first two of the six slots of the first row and leaves the others empty, to see
    // how filled and empty slots are stored side by side.
    form->ed_horario[0][0]->setText(QStringLiteral("08:00"));
    form->ed_horario[0][1]->setText(QStringLiteral("12:00"));
    // The answer is queued before the click, because the confirmation is asked while the click is
    // still being handled.
    Dialogos().PushAnswer(true);
    form->btSalvar()->click();
    QApplication::processEvents();
    // The id is read from the object the form holds after the save, where a value above zero shows
    // that the record was stored.
    alvara = form->ObjetoAs<Zuv::Model::TAlvara>();
    // Reading the messages also empties their list, so they are taken once into a variable and the
    // last one explains a failed save.
    const auto caixas = Mensagens();
    ASSERT_GT(alvara->IdAlvara(), 0) << (caixas.empty() ? std::string() : caixas.back());
    const auto linha =
        Linhas("SELECT REC1_ID, REC1_TIPO_RECEITA, REC1_BASE_CALCULO, REC1_VALOR, REC2_ID, REC2_VALOR, "
               "REC3_ID, VALOR_TOTAL_RECEITAS, HORARIO_FUNCIONAMENTO_SEM, HORARIO_FUNCIONAMENTO_SAB, STATUS, "
               "QTD_IMPRESSAO, BASE_CALCULO FROM TB_ALVARA WHERE ID_ALVARA = :ID",
               {TValue(alvara->IdAlvara())})
            .at(0);
    EXPECT_EQ(linha[0].AsInteger(), 804);
    EXPECT_EQ(linha[1].AsString(), "TLL");
    // Stored amounts read back with a point and two decimals, unlike the comma shown on the form.
    // The base of the line is the capped 800.00, while BASE_CALCULO below keeps the 1000.00 that
    // was typed.
    EXPECT_EQ(linha[2].AsString(), "800.00");
    EXPECT_EQ(linha[3].AsString(), "40.00");
    EXPECT_EQ(linha[4].AsInteger(), 802);
    EXPECT_EQ(linha[5].AsString(), "15.00");
    // Two lines were computed, so the third slot of the row stays null rather than zero.
    EXPECT_TRUE(linha[6].IsNull());
    // The total is the sum of the lines, 40.00 + 15.00 = 55.00.
    EXPECT_EQ(linha[7].AsString(), "55.00");
    // Six slots of four characters between seven bars make 24 + 7 = 31 characters. The colon is
    // dropped, so 08:00 becomes 0800, and an empty slot is four spaces. A day with no hours, as in
    // the next check, keeps the same shape instead of being null.
    EXPECT_EQ(linha[8].AsString(), "|0800|1200|    |    |    |    |");
    EXPECT_EQ(linha[9].AsString(), "|    |    |    |    |    |    |");
    EXPECT_EQ(linha[10].AsString(), "L");
    EXPECT_EQ(linha[11].AsInteger(), 0);
    EXPECT_EQ(linha[12].AsString(), "1000.00");
    // Ordering by the code fixes which row comes first, so the joined text can be compared whole.
    // N and S are the principal marks as stored.
    const auto cnaes =
        Linhas("SELECT CNAE, PRINCIPAL FROM TB_ALVARA_CNAE WHERE ALVARA_ID = :ID ORDER BY CNAE",
               {TValue(alvara->IdAlvara())});
    ASSERT_EQ(cnaes.size(), 2u);
    EXPECT_EQ(cnaes[0][0].AsString() + cnaes[0][1].AsString() + " " + cnaes[1][0].AsString() +
                  cnaes[1][1].AsString(),
              "9999-9/01N 9999-9/02S");
}

// A new permit of a taxpayer with its activity shows every caption and field whole on each of its pages.
TEST_F(CadAlvara, TheFormShowsEveryCaptionWholeOnEveryPage) {
    // Type, taxpayer and base are filled in so that labels and grids hold real text when they are
    // measured, since an empty field could not be cut.
    auto form = Abrir(ModoInsercao(), std::make_shared<Zuv::Model::TAlvara>(), NovoDao());
    DigitarAlvara(form->ed_tipo_alvara, QStringLiteral("1"));
    DigitarAlvara(form->ed_contribuinte, QStringLiteral("501"));
    DigitarAlvara(form->ed_valor_base_calculo, QStringLiteral("1.000,00"));
    ASSERT_EQ(form->Impostos->viewImpostos->rowCount(), 2);
    const auto cortes = Zuv::Ui::Testing::CutCaptionsOnEveryPage(*form);
    EXPECT_TRUE(cortes.empty()) << Zuv::Ui::Testing::Describe(cortes);
}

// Each case begins with a valid permit and spoils a single field, so the refusal can be put down
// to that field.
TEST_F(CadAlvara, BadInputStopsTheSaveWithItsMessageOnItsEdit) {
    // Estragar spoils one field and returns the widget that must hold the focus after the refusal.
    // Mensagem is the text without the prefix, which EsperarRecusa adds.
    struct Caso {
        const char* Nome;
        std::function<QWidget*(TFCadAlvara&)> Estragar;
        std::string Mensagem;
    };
    const std::vector<Caso> casos{
        {"an unparsable date",
         [](TFCadAlvara& F) -> QWidget* {
             // Plain setText leaves the bad date without an editingFinished, so it is the save
             // itself that has to catch it. The two amount cases work the same way.
             F.ed_data_vencimento->setText(QStringLiteral("99/99/2024"));
             return F.ed_data_vencimento;
         },
         "Informe uma data válida!"},
        {"an unparsable amount",
         [](TFCadAlvara& F) -> QWidget* {
             F.ed_valor_base_calculo->setText(QStringLiteral("1.0,0,0"));
             return F.ed_valor_base_calculo;
         },
         "Informe um valor válido para a base de cálculo!"},
        {"a negative amount",
         [](TFCadAlvara& F) -> QWidget* {
             F.ed_valor_base_calculo->setText(QStringLiteral("-10,00"));
             return F.ed_valor_base_calculo;
         },
         "Informe um valor válido para a base de cálculo!"},
        {"an unknown permit type",
         [](TFCadAlvara& F) -> QWidget* {
             // Here the code goes through DigitarAlvara, so the handlers of the edit have already
             // run on 999 before the save is pressed.
             DigitarAlvara(F.ed_tipo_alvara, QStringLiteral("999"));
             return F.ed_tipo_alvara;
         },
         "Tipo de Alvará não encontrado!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        // A new form for each case keeps the bad text and focus of one case out of the next.
        auto form = Abrir(ModoInsercao(), std::make_shared<Zuv::Model::TAlvara>(), NovoDao());
        DigitarAlvara(form->ed_tipo_alvara, QStringLiteral("1"));
        DigitarAlvara(form->ed_contribuinte, QStringLiteral("501"));
        DigitarAlvara(form->ed_valor_base_calculo, QStringLiteral("1.000,00"));
        QWidget* edit = c.Estragar(*form);
        // This helper also expects zero rows in TB_ALVARA, so a case that stored a permit would
        // fail here and in the cases after it.
        EsperarRecusa(*form, edit, c.Mensagem, "TB_ALVARA");
        form->close();
    }
}

// Opens one stored permit twice. First it is edited while its row turns to issued behind the form,
// and the save must leave the row alone. Then it is loaded again and opened for viewing.
TEST_F(CadAlvara, AnEditedPermitIssuedMeanwhileIsRefusedAndAnIssuedOneOpensReadOnly) {
    Zuv::Documents::Testing::RNovoDocumento documento;
    // The stored line is 5 % of 1.000,00 without the ceiling, which is 50,00. Recomputing it would
    // give 40,00, so the 50,00 checked at the end shows that the lines were left as stored.
    documento.Linhas[0] = Zuv::Documents::Testing::RLinhaDocumento{804, "I", "5.00", "50.00"};
    documento.Total = "50.00";
    const int id = NovoAlvara(documento);
    // Eight characters instead of the 31 the column should hold, which makes loading log a warning
    // and leave the hours empty.
    Exec("UPDATE TB_ALVARA SET HORARIO_FUNCIONAMENTO_SEM = 'quebrado' WHERE ID_ALVARA = :ID", {TValue(id)});
    auto avisos = std::make_shared<TAvisosAlvara>();
    // The appender has to be attached before the form opens, because the warning is logged while
    // the permit loads.
    LoggerDocumentos()->AddAppender(avisos);
    {
        // The inner block destroys the first form and its DAO, so the second opening reads the row
        // afresh, with its new status.
        auto dao = NovoDao();
        auto alvara = dao->Find(typeid(Zuv::Model::TAlvara), TValue(id)).As<Zuv::Model::TAlvara>();
        auto form = Abrir({EModo::modoEdicao, EModo::pnlCadastro, EModo::pnlBotoes, EModo::btnSalvarVisible,
                           EModo::btnSalvarEnabled, EModo::btnCancelarVisible, EModo::btnCancelarEnabled},
                          alvara, dao);
        ASSERT_EQ(form->Impostos->viewImpostos->rowCount(), 1);
        // A stored hours column not in its shape loads empty.
        EXPECT_EQ(form->ed_horario[0][0]->text().toStdString(), ":");
        // Flushing delivers the events still waiting in the logger, without which the comparison
        // could run before the warning arrives.
        Vantrel::Core::TVLogger::Flush();
        EXPECT_EQ(avisos->Mensagens(),
                  std::vector<std::string>{"Horário de funcionamento do alvará " + std::to_string(id) +
                                           " fora do formato de 31 caracteres; carregado vazio."});
        // The appender stays registered and the same broken column is loaded again further down,
        // so it is switched off once its message has been checked.
        avisos->SetEnabled(false);
        // Plain SQL plays the other station: the row becomes issued while the object in the open
        // form was loaded before that.
        Exec("UPDATE TB_ALVARA SET STATUS = 'E' WHERE ID_ALVARA = :ID", {TValue(id)});
        form->ed_observacao->setPlainText(QStringLiteral("MUDOU"));
        Dialogos().PushAnswer(true);
        form->btSalvar()->click();
        QApplication::processEvents();
        // The note was null before the edit, so finding it still null shows that nothing of the
        // edit was written.
        EXPECT_TRUE(Valor("SELECT OBSERVACAO FROM TB_ALVARA WHERE ID_ALVARA = :ID", {TValue(id)}).IsNull());
        form->close();
    }
    // Issued: the view mode disables the inputs and never recomputes the lines.
    auto dao = NovoDao();
    auto alvara = dao->Find(typeid(Zuv::Model::TAlvara), TValue(id)).As<Zuv::Model::TAlvara>();
    auto form = Abrir({EModo::modoVisualizacao, EModo::pnlCadastro}, alvara, dao);
    EXPECT_FALSE(form->ed_data_emissao->isEnabled());
    EXPECT_FALSE(form->ed_horario[2][5]->isEnabled());
    EXPECT_FALSE(form->Impostos->btInserirImposto->isVisibleTo(form.get()));
    // A disabled edit can still be changed and made to signal from code, so this tries the
    // recomputation directly. On a base of 99999 the ceiling would again bring 40,00.
    form->ed_valor_base_calculo->SetValue(Platform::Rtl::TDecimal(99999));
    emit form->ed_valor_base_calculo->editingFinished();
    EXPECT_EQ(form->Impostos->viewImpostos->item(0, 4)->text().toStdString(), "50,00");
}

// Separates what a copy inherits from what it gets anew. The source is given a total of 50.00 that
// a fresh computation cannot reproduce, so lines carried over from it would be noticed.
TEST_F(CadAlvara, ACopyTakesTheSourcesTaxpayerTypeBaseNotesAndHoursButNewDatesLinesAndRecord) {
    Zuv::Documents::Testing::RNovoDocumento documento;
    documento.Linhas[0] = Zuv::Documents::Testing::RLinhaDocumento{804, "I", "5.00", "50.00"};
    documento.Total = "50.00";
    const int origem = NovoAlvara(documento);
    // The adjacent literals join into one text of 31 characters, with the split falling inside an
    // empty slot. The weekday column has four slots filled and the Saturday one two, so mixing
    // them up would show.
    Exec("UPDATE TB_ALVARA SET OBSERVACAO = 'DA ORIGEM', HORARIO_FUNCIONAMENTO_SEM = '|0800|1200|1400|1800|  "
         "  |    |', "
         "HORARIO_FUNCIONAMENTO_SAB = '|0900|1300|    |    |    |    |' WHERE ID_ALVARA = :ID",
         {TValue(origem)});
    auto form = Abrir(ModoInsercao(), std::make_shared<Zuv::Model::TAlvara>(), NovoDao(), origem);

    // Taken from the source: type, taxpayer, base, notes and the opening hours.
    EXPECT_EQ(form->ed_tipo_alvara->text().toStdString(), "1");
    EXPECT_EQ(form->lb_tipo_alvara->text().toStdString(), "LOCALIZAÇÃO");
    EXPECT_EQ(form->ed_contribuinte->text().toStdString(), "501");
    EXPECT_EQ(form->lb_cpf_cnpj_contribuinte->text().toStdString(), "11.222.333/0001-81");
    EXPECT_EQ(form->ed_valor_base_calculo->text().toStdString(), "1.000,00");
    EXPECT_EQ(form->ed_observacao->toPlainText().toStdString(), "DA ORIGEM");
    // The first index picks the stored column, 0 for SEM and 1 for SAB, and the second the slot.
    // The third row was not filled in the source, so it shows just the colon of its mask.
    EXPECT_EQ(form->ed_horario[0][0]->text().toStdString(), "08:00");
    EXPECT_EQ(form->ed_horario[0][3]->text().toStdString(), "18:00");
    EXPECT_EQ(form->ed_horario[1][1]->text().toStdString(), "13:00");
    EXPECT_EQ(form->ed_horario[2][0]->text().toStdString(), ":");
    // The activities come from the taxpayer and the lines are computed afresh, not the source's stored 50,00.
    ASSERT_EQ(form->viewCnaes->rowCount(), 1);
    EXPECT_EQ(form->viewCnaes->item(0, 1)->text().toStdString(), "9999-9/01");
    EXPECT_EQ(form->viewCnaes->item(0, 0)->text().toStdString(), "PRINCIPAL");
    ASSERT_EQ(form->Impostos->viewImpostos->rowCount(), 2);
    EXPECT_EQ(form->Impostos->viewImpostos->item(0, 4)->text().toStdString(), "40,00");
    EXPECT_EQ(form->Impostos->viewImpostos->item(1, 4)->text().toStdString(), "15,00");
    // The dates are the new permit's, from the server's date, not the source's.
    const auto hoje = Valor("SELECT CURRENT_DATE FROM RDB$DATABASE").AsDateTime();
    const std::string ano = std::to_string(Platform::Rtl::YearOf(hoje));
    EXPECT_EQ(form->ed_data_emissao->text().toStdString(), Platform::Rtl::FormatDateTime("dd/mm/yyyy", hoje));
    EXPECT_EQ(form->ed_data_inicio->text().toStdString(), "01/01/" + ano);
    EXPECT_EQ(form->ed_data_fim->text().toStdString(), "31/12/" + ano);

    // Saved as a new record; the source stays as it was.
    Dialogos().PushAnswer(true);
    form->btSalvar()->click();
    QApplication::processEvents();
    auto copia = form->ObjetoAs<Zuv::Model::TAlvara>();
    const auto caixas = Mensagens();
    ASSERT_GT(copia->IdAlvara(), 0) << (caixas.empty() ? std::string() : caixas.back());
    EXPECT_NE(copia->IdAlvara(), origem);
    // The source and its copy make two rows. A save over the source would leave one.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TB_ALVARA").AsInteger(), 2);
    const auto linha =
        Linhas("SELECT ID_CONTRIBUINTE, ID_TIPO_ALVARA, BASE_CALCULO, OBSERVACAO, HORARIO_FUNCIONAMENTO_SEM, "
               "HORARIO_FUNCIONAMENTO_SAB, DATA_LANCAMENTO, STATUS, VALOR_TOTAL_RECEITAS FROM TB_ALVARA "
               "WHERE ID_ALVARA = :ID",
               {TValue(copia->IdAlvara())})
            .at(0);
    EXPECT_EQ(linha[0].AsInteger(), 501);
    EXPECT_EQ(linha[1].AsInteger(), 1);
    EXPECT_EQ(linha[2].AsString(), "1000.00");
    EXPECT_EQ(linha[3].AsString(), "DA ORIGEM");
    EXPECT_EQ(linha[4].AsString(), "|0800|1200|1400|1800|    |    |");
    EXPECT_EQ(linha[5].AsString(), "|0900|1300|    |    |    |    |");
    // Both sides are formatted to the day, so a time of day in the stored value does not matter.
    EXPECT_EQ(Platform::Rtl::FormatDateTime("dd/mm/yyyy", linha[6].AsDateTime()),
              Platform::Rtl::FormatDateTime("dd/mm/yyyy", hoje));
    EXPECT_EQ(linha[7].AsString(), "L");
    EXPECT_EQ(linha[8].AsString(), "55.00");
    // The copy's total is 55.00, so 50.00 here proves that the source row was not rewritten with
    // the new lines.
    EXPECT_EQ(Valor("SELECT VALOR_TOTAL_RECEITAS FROM TB_ALVARA WHERE ID_ALVARA = :ID", {TValue(origem)})
                  .AsString(),
              "50.00");
}

// Registration is checked first for the three document forms. The rest shows that a revenue line
// still being typed blocks the save, so it cannot be lost unnoticed.
TEST_F(CadAlvara, TheDocumentFormsOpenByClassNameAndRefuseASaveWithTheLineEditorOpen) {
    RegisterDocumentsUiClasses();
    for (const char* tela : {"TFCadAlvara", "TFCadITBI", "TFCadHabite"})
        EXPECT_TRUE(Zuv::Ui::FormManager().TelaRegistrada(tela)) << tela;
    auto form = Abrir(ModoInsercao(), std::make_shared<Zuv::Model::TAlvara>(), NovoDao());
    // Opening the editor hides the insert button, so a second line cannot be started before this
    // one is confirmed or cancelled.
    form->Impostos->btInserirImposto->click();
    EXPECT_TRUE(form->Impostos->EditorAberto());
    EXPECT_FALSE(form->Impostos->btInserirImposto->isVisibleTo(form.get()));
    form->btSalvar()->click();
    EXPECT_EQ(Mensagens().back(), "Informação: Imposto/Taxa ainda não salvo!");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TB_ALVARA").AsInteger(), 0);
    // The required marks of the permit's header.
    for (QWidget* w : std::initializer_list<QWidget*>{form->ed_data_emissao, form->ed_tipo_alvara,
                                                      form->ed_contribuinte, form->ed_valor_base_calculo})
        EXPECT_EQ(Platform::Widgets::Tag(w), 1) << w->objectName().toStdString();
}

// Entering the due date makes it follow an issue date later than itself; an earlier issue date leaves it.
TEST_F(CadAlvara, EnteringTheDueDateMakesItFollowALaterIssueDate) {
    auto form = Abrir(ModoInsercao(), std::make_shared<Zuv::Model::TAlvara>(), NovoDao());
    struct Caso {
        const char *Emissao, *Vencimento, *Esperado;
    };
    // The cases place the due date before, after and on the issue date. In the first, 10/05 is
    // moved up to 20/05. The other two stay as typed.
    for (const Caso& c :
         {Caso{"20/05/2030", "10/05/2030", "20/05/2030"}, Caso{"20/05/2030", "25/05/2030", "25/05/2030"},
          Caso{"20/05/2030", "20/05/2030", "20/05/2030"}}) {
        SCOPED_TRACE(c.Vencimento);
        // Both dates are set again in each pass, since one form serves the three cases. No
        // editingFinished is raised, so the focus event below is what triggers the adjustment.
        form->ed_data_emissao->setText(QString::fromLatin1(c.Emissao));
        form->ed_data_vencimento->setText(QString::fromLatin1(c.Vencimento));
        // sendEvent delivers at once and does not take ownership, so an event on the stack will do
        // and the result can be read on the next line. It also avoids depending on the window
        // really getting the focus.
        QFocusEvent entrada(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(form->ed_data_vencimento, &entrada);
        EXPECT_EQ(form->ed_data_vencimento->text().toStdString(), c.Esperado);
    }
}

// The activities' pop-up menu offers the three actions the buttons run.
TEST_F(CadAlvara, TheActivitiesMenuOffersAddPrincipalAndRemove) {
    auto form = Abrir(ModoInsercao(), std::make_shared<Zuv::Model::TAlvara>(), NovoDao());
    std::vector<std::string> itens;
    for (QAction* a : form->menuCnaes->actions())
        itens.push_back(a->text().toStdString());
    EXPECT_EQ(itens, (std::vector<std::string>{"Adicionar Novo CNAE", "Definir como CNAE principal",
                                               "Remover CNAE"}));
    // Empties the list first, so each comparison below sees just the message of its own action.
    Mensagens();
    form->actAdicionarCnae->trigger();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Informação: Escolha o contribuinte!"});
    form->actRemoverCnae->trigger();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Informação: Nenhum CNAE selecionado!"});
    DigitarAlvara(form->ed_contribuinte, QStringLiteral("501"));
    ASSERT_EQ(form->viewCnaes->rowCount(), 1);
    // With a taxpayer chosen the same action no longer warns but turns the notebook to page 1,
    // where the activity is entered.
    form->actAdicionarCnae->trigger();
    EXPECT_EQ(form->notebookCnaes->currentIndex(), 1);
}

// The occupancy certificate's register form offscreen on a migrated database: the automatic occupancy and fee
// lines on the area, the save with the postal code's digits, the refusal without the occupancy line, bad
// input refused on its edit, an edit refused once another station issued or cancelled the certificate, the
// duplicate without the taxpayer, and the read-only view of an issued or cancelled certificate and ITBI
// declaration.
#include <gtest/gtest.h>
#include <functional>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include "CadDocumentoTestes.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Widgets.Controls.h"
#include "UFCadAlvara.h"
#include "UFCadHabite.h"
#include "UFCadITBI.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.UI.Campos.h"
#include "Zuv.Documents.Testing.h"
#include "Zuv.Model.Testing.h"
#include "Zuv.Ui.Documents.Impostos.h"

using namespace Zuv::Ui::Documents;
using Platform::Rtl::TValue;
using EModoHabite = Zuv::Ui::TStateOfVisualComponents;

namespace {

// Reuses an application that already exists in the process, since Qt allows one, and otherwise
// creates it. The arguments are static because QApplication refers to them for its whole life, and
// the object is deliberately left undeleted so that later tests find it.
QApplication& AplicacaoHabite() {
    static int argc = 1;
    static char nome[] = "ui_documents_tests";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

// setText does not emit editingFinished, so it is raised by hand to run lookups and recomputations
// as if the clerk had left the edit. Code that calls setText directly skips them.
void DigitarHabite(QLineEdit* AEdit, const QString& ATexto) {
    AEdit->setFocus();
    AEdit->setText(ATexto);
    emit AEdit->editingFinished();
}

class CadHabite : public Zuv::Ui::Documents::Testing::TCadDocumentoTeste {
protected:
    // The application exists before a form is built, and the explorer is saved before the
    // replacement, so the destructor can restore it.
    CadHabite() {
        AplicacaoHabite();
        FExplorerAnterior = Platform::Orm::TMappingExplorer::Default();
        Platform::Orm::TMappingExplorer::ReplaceDefault(Zuv::Model::Testing::ModelExplorer());
        // Revenue 805 is worth 2.5 for each unit of area and has no ceiling, so an area of 120
        // gives 300,00 and one of 100 gives 250,00.
        Exec("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR_TIPO, VALOR, POSSUI_TETO) "
             "VALUES (805, '11210300', 'Habite-se', 'V', 2.5, 'N')");
        // Calculation type 'A' produces the occupancy line from the area, and the fee is switched
        // on as a second line. One test below changes the type to 'M', after which the occupancy
        // line no longer appears by itself.
        Exec("UPDATE TB_PARAMETROS SET ID_RECEITA_HABITE = 805, ID_RECEITA_TAXA = 802, HABITE_TIPO_CALCULO = "
             "'A', "
             "HABITE_COBRAR_TX_EXPEDIENTE = 'S', ID_LOGRADOURO = 1");
        // Creates the log table just when the catalogue lacks it, as the statement would fail on
        // an existing one.
        if (Valor("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'LOG_TABELAS'").AsInteger() ==
            0)
            Exec("create table LOG_TABELAS (ID_LOG_TABELA integer not null primary key, TIPO_ACAO integer, "
                 "TABELA varchar(255), CHAVE varchar(255), TABELA_ASSOCIADA varchar(255), "
                 "REGISTRO_ASSOCIADO_CHAVE varchar(255), DATA_HORA timestamp, DADOS blob sub_type text, "
                 "USUARIO varchar(255))");
    }
    // Puts the previous explorer back, because the default is shared across the process and later
    // tests would otherwise inherit this one.
    ~CadHabite() override { Platform::Orm::TMappingExplorer::ReplaceDefault(FExplorerAnterior); }

    // Opens a new certificate, or a copy when ADuplicar is the id of a source. The setProperty
    // check also proves that the form declares the property, since Qt returns false for an
    // undeclared name. The connection lambda points to the fixture, so the form must be gone
    // before the fixture is.
    std::unique_ptr<TFCadHabite> Abrir(int ADuplicar = 0) {
        auto form = std::make_unique<TFCadHabite>(nullptr, [this] { return Conexao(); });
        form->SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(
            true, Conexao(), Zuv::Model::Testing::ModelExplorer()));
        form->SetModo({EModoHabite::modoInsercao, EModoHabite::pnlCadastro, EModoHabite::pnlBotoes,
                       EModoHabite::btnSalvarVisible, EModoHabite::btnSalvarEnabled,
                       EModoHabite::btnCancelarVisible, EModoHabite::btnCancelarEnabled});
        form->SetObjeto(Platform::Orm::TObjectRef::Of(std::make_shared<Zuv::Model::THabite>()));
        // As the list does: the source id goes in through the property before the form shows.
        EXPECT_TRUE(form->setProperty("id_habite_para_duplicar", ADuplicar));
        form->resize(1100, 900);
        form->show();
        QApplication::processEvents();
        return form;
    }
    // The works' data a certificate needs besides taxpayer, address and area.
    static void Preencher(TFCadHabite& AForm) {
        // The edits get plain text without editingFinished, so none of these lines imitates
        // leaving the field. The values include a unit count and a works' name, so a test that
        // wants its own must set them after calling this.
        AForm.ed_responsavel_tecnico->setText(QStringLiteral("ENG. PAULO"));
        AForm.ed_crea_numero->setText(QStringLiteral("5544"));
        // findText returns -1 when the list lacks the state, and setCurrentIndex would then leave
        // the box without a choice.
        AForm.ed_crea_uf->setCurrentIndex(AForm.ed_crea_uf->findText(QStringLiteral("SE")));
        AForm.ed_nome_obra->setText(QStringLiteral("RESIDENCIAL AURORA"));
        AForm.ed_alvara->setText(QStringLiteral("12/2024"));
        AForm.ed_cep->setText(QStringLiteral("49000-123"));
        AForm.ed_data_inicial->setText(QStringLiteral("10/01/2024"));
        AForm.ed_art->setText(QStringLiteral("ART-9"));
        AForm.ed_qtd_unidades->setText(QStringLiteral("12"));
        AForm.ed_especificacao->setPlainText(QStringLiteral("Residencial"));
    }
    // Joins description (column 1) and value (column 4) of each row, as in "Habite-se=300,00 ",
    // with a space after every line including the last. One comparison thus checks the number,
    // order and amounts of the lines, and an empty panel gives an empty text.
    std::string LinhasDoPainel(TFCadHabite& AForm) {
        std::string s;
        for (int r = 0; r < AForm.Impostos->viewImpostos->rowCount(); ++r)
            s += AForm.Impostos->viewImpostos->item(r, 1)->text().toStdString() + "=" +
                 AForm.Impostos->viewImpostos->item(r, 4)->text().toStdString() + " ";
        return s;
    }
    // Holds the explorer that was the default before the test, for the destructor to restore.
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorerAnterior;
};

} // namespace

// Carries one certificate through its life on the form: lines computed from the area, the
// automatic line protected from removal and from a second entry, the save, and a duplicate opened
// from the saved row. Each part depends on the state left by the one before.
TEST_F(CadHabite, TheAreaValuesTheLinesAndTheCertificateIsSavedAndDuplicated) {
    auto form = Abrir();
    // Chooses the entry by its code rather than by the text shown.
    Zuv::Ui::EscolherCodigo(form->ed_tipo_habite, "T");
    DigitarHabite(form->ed_contribuinte, QStringLiteral("501"));
    // The taxpayer's address fills the works' empty one.
    EXPECT_EQ(form->ed_logradouro->text().toStdString(), "1");
    EXPECT_EQ(form->ed_numero->text().toStdString(), "20");
    Preencher(*form);
    // 120 x 2.5 = 300,00 for the occupancy line, followed by the fee of 15,00, which does not
    // depend on the area.
    DigitarHabite(form->ed_area_total, QStringLiteral("120,00"));
    EXPECT_EQ(LinhasDoPainel(*form), "Habite-se=300,00 Taxa de Expediente=15,00 ");
    // A changed area recomputes the lines in place: 100 x 2.5 = 250,00, still with two lines and
    // not four.
    DigitarHabite(form->ed_area_total, QStringLiteral("100,00"));
    EXPECT_EQ(LinhasDoPainel(*form), "Habite-se=250,00 Taxa de Expediente=15,00 ");
    // An automatic line is not removed.
    form->Impostos->viewImpostos->setCurrentCell(0, 0);
    // A yes is queued for the removal, so the line stays because of the refusal and not because a
    // question was declined.
    Dialogos().PushAnswer(true);
    form->Impostos->btDeletarImposto->click();
    EXPECT_EQ(Mensagens().back(),
              "Informação: O imposto/taxa Habite-se não pode ser removido, pois foi adicionado "
              "automaticamente pelo sistema!");
    // Nor typed again in the editor, which stays open on the code to take another revenue.
    form->Impostos->btInserirImposto->click();
    DigitarHabite(form->Impostos->ed_imposto, QStringLiteral("805"));
    // Type and amount are filled in as well, so the entry is complete and the refusal comes from
    // the revenue 805 alone.
    Zuv::Ui::EscolherCodigo(form->Impostos->ed_tipo, "V");
    form->Impostos->ed_aliquota->SetValue(Platform::Rtl::TDecimal(1));
    // Drops earlier messages, since the next comparison expects exactly one.
    Mensagens();
    form->Impostos->btOkImposto->click();
    EXPECT_EQ(Mensagens(),
              std::vector<std::string>{"Informação: A receita HABITE não pode ser alterada, pois "
                                       "já foi incluída automaticamente pelo sistema!"});
    EXPECT_TRUE(form->Impostos->EditorAberto());
    EXPECT_EQ(LinhasDoPainel(*form), "Habite-se=250,00 Taxa de Expediente=15,00 ");
    // The editor is cancelled so that the save starts without a line left half typed.
    form->Impostos->btCancelarImposto->click();
    ASSERT_FALSE(form->Impostos->EditorAberto());

    Dialogos().PushAnswer(true);
    form->btSalvar()->click();
    QApplication::processEvents();
    // The id comes from the object held by the form, where a value above zero means that the row
    // was written.
    const int id = form->ObjetoAs<Zuv::Model::THabite>()->IdHabite();
    const auto caixas = Mensagens();
    ASSERT_GT(id, 0) << (caixas.empty() ? std::string() : caixas.back());
    const auto linha =
        Linhas("SELECT CEP, REC1_ID, REC1_TIPO_RECEITA, REC1_VALOR, REC2_TIPO_RECEITA, "
               "VALOR_TOTAL_RECEITAS, OBRA_QTD_UNIDADES, STATUS, ID_CONTRIBUINTE FROM TB_HABITE WHERE "
               "ID_HABITE = :ID",
               {TValue(id)})
            .at(0);
    // The postal code was typed as 49000-123 and is stored as its eight digits.
    EXPECT_EQ(linha[0].AsString(), "49000123");
    EXPECT_EQ(linha[1].AsInteger(), 805);
    EXPECT_EQ(linha[2].AsString(), "HABITE");
    EXPECT_EQ(linha[3].AsString(), "250.00");
    EXPECT_EQ(linha[4].AsString(), "TAXA");
    // 250.00 + 15.00 = 265.00, the sum of the two automatic lines.
    EXPECT_EQ(linha[5].AsString(), "265.00");
    EXPECT_EQ(linha[6].AsInteger(), 12);
    EXPECT_EQ(linha[7].AsString(), "L");
    EXPECT_EQ(linha[8].AsInteger(), 501);

    // The duplicate keeps the works' data and lines, not the taxpayer.
    auto copia = Abrir(id);
    EXPECT_TRUE(copia->ed_contribuinte->text().isEmpty());
    EXPECT_EQ(copia->ed_nome_obra->text().toStdString(), "RESIDENCIAL AURORA");
    // Digits() reads the code without its mask, so it compares directly with what was stored.
    EXPECT_EQ(copia->ed_cep->Digits().toStdString(), "49000123");
    // The copy shows the same two lines without an area being typed into it.
    EXPECT_EQ(LinhasDoPainel(*copia), "Habite-se=250,00 Taxa de Expediente=15,00 ");
}

// The taxpayer's address fills the works' empty one (street, number, complement, district and CEP); another
// street or number typed afterwards changes only itself: the copied number and complement stay, and what
// the form shows is saved.
TEST_F(CadHabite, TheTaxpayersAddressFillsTheWorksAndAnotherStreetOrNumberChangesOnlyItself) {
    // The new street takes its type and city from street 1. Being in the same city matters,
    // because the form rejects a street of another one, as the bad input test shows.
    Exec("INSERT INTO TB_LOGRADOURO (ID_LOGRADOURO, DESCRICAO, ID_LOGRADOURO_TIPO, ID_CIDADE) SELECT 9902, "
         "'RUA DA OBRA', ID_LOGRADOURO_TIPO, ID_CIDADE FROM TB_LOGRADOURO WHERE ID_LOGRADOURO = 1");
    // Logradouro and Numero are what is typed after the taxpayer, and the two final fields are
    // what both the form and the stored row must hold. There is no final complement, because it
    // stays CASA 2 in the four cases.
    struct RCase {
        const char* Nome;
        QString Logradouro, Numero; // what the clerk types after the taxpayer (empty: nothing)
        int LogradouroFinal;
        const char* NumeroFinal;
    };
    // The cases cover the four combinations of changing the street, the number, both or neither.
    // With street 9902 alone the number remains 7, and with number 9 alone the street remains 1.
    for (const auto& c : std::vector<RCase>{
             {"the same address", {}, {}, 1, "7"},
             {"another street", QStringLiteral("9902"), {}, 9902, "7"},
             {"another street and number", QStringLiteral("9902"), QStringLiteral("150"), 9902, "150"},
             {"another number", {}, QStringLiteral("9"), 1, "9"}}) {
        SCOPED_TRACE(c.Nome);
        auto form = Abrir();
        // Taxpayer 502 has an address with a complement, so the test can see whether a later
        // change wipes it.
        DigitarHabite(form->ed_contribuinte, QStringLiteral("502"));
        EXPECT_EQ(form->ed_logradouro->text().toStdString(), "1");
        EXPECT_EQ(form->ed_numero->text().toStdString(), "7");
        EXPECT_EQ(form->ed_complemento->text().toStdString(), "CASA 2");
        if (!c.Logradouro.isEmpty())
            DigitarHabite(form->ed_logradouro, c.Logradouro);
        if (!c.Numero.isEmpty())
            DigitarHabite(form->ed_numero, c.Numero);
        // Checked before the save, so a number lost while typing is told apart from one lost while
        // storing.
        EXPECT_EQ(form->ed_numero->text().toStdString(), c.NumeroFinal);
        EXPECT_EQ(form->ed_complemento->text().toStdString(), "CASA 2");
        Zuv::Ui::EscolherCodigo(form->ed_tipo_habite, "T");
        Preencher(*form);
        DigitarHabite(form->ed_area_total, QStringLiteral("100,00"));
        Dialogos().PushAnswer(true);
        form->btSalvar()->click();
        QApplication::processEvents();
        const int id = form->ObjetoAs<Zuv::Model::THabite>()->IdHabite();
        ASSERT_GT(id, 0) << (Mensagens().empty() ? std::string() : Mensagens().back());
        const auto linha =
            Linhas("SELECT ID_LOGRADOURO, ENDERECO_NUMERO, ENDERECO_COMPLEMENTO FROM TB_HABITE "
                   "WHERE ID_HABITE = :ID",
                   {TValue(id)})
                .at(0);
        // Reads the row itself, since an edit could show the right address while the object behind
        // it kept the old one.
        EXPECT_EQ(linha[0].AsInteger(), c.LogradouroFinal);
        EXPECT_EQ(linha[1].AsString(), c.NumeroFinal);
        EXPECT_EQ(linha[2].AsString(), "CASA 2");
    }
}

// The certificate's number and its count of units are shown with their thousands; the count is read back
// from what is shown, a fraction typed kept as its whole units.
TEST_F(CadHabite, TheNumberAndTheUnitsShowTheirThousandsAndTheUnitsAreReadBack) {
    Zuv::Documents::Testing::RNovoDocumento documento;
    // The amounts agree with an area of 120: 120 x 2.50 = 300.00.
    documento.Linhas[0] = Zuv::Documents::Testing::RLinhaDocumento{805, "V", "2.50", "300.00"};
    documento.Total = "300.00";
    const int id = NovoHabite(documento);
    // Guards the meaning of the test: below 1000 a number has no thousands separator, and the
    // formatted and plain texts would be equal.
    ASSERT_GE(id, 1000);
    Exec("UPDATE TB_HABITE SET OBRA_QTD_UNIDADES = 1500 WHERE ID_HABITE = :ID", {TValue(id)});
    // Digitado is what is typed, Mostrado what the edit then shows, and Guardado the integer
    // expected in the column.
    struct Caso {
        QString Digitado;
        const char* Mostrado;
        int Guardado;
    };
    // 2500 gains its separator, 12,7 loses its fraction and becomes 12 rather than 13, and
    // 1.234.567 is read with its points as separators and stored as 1234567.
    for (const Caso& c :
         {Caso{"2500", "2.500", 2500}, Caso{"12,7", "12", 12}, Caso{"1.234.567", "1.234.567", 1234567}}) {
        SCOPED_TRACE(c.Digitado.toStdString());
        // Each pass loads the certificate with its own DAO and form, so what it starts from is the
        // row saved by the pass before.
        auto dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(
            true, Conexao(), Zuv::Model::Testing::ModelExplorer());
        auto form = std::make_unique<TFCadHabite>(nullptr, [this] { return Conexao(); });
        form->SetDAO(dao);
        form->SetModo({EModoHabite::modoEdicao, EModoHabite::pnlCadastro, EModoHabite::pnlBotoes,
                       EModoHabite::btnSalvarVisible, EModoHabite::btnSalvarEnabled,
                       EModoHabite::btnCancelarVisible, EModoHabite::btnCancelarEnabled});
        form->SetObjeto(dao->Find(typeid(Zuv::Model::THabite), TValue(id)));
        form->show();
        QApplication::processEvents();
        EXPECT_EQ(form->ed_codigo->text().toStdString(),
                  Platform::Rtl::FormatFloat("#,0", Platform::Rtl::TDecimal(id)));
        // Rules out a form that shows the bare id, for example 1000 instead of 1.000.
        EXPECT_NE(form->ed_codigo->text().toStdString(), std::to_string(id));
        // This has to come before the typing below, because it writes its own 12 into the units
        // edit and would overwrite the case's value.
        Preencher(*form);
        DigitarHabite(form->ed_qtd_unidades, c.Digitado);
        EXPECT_EQ(form->ed_qtd_unidades->text().toStdString(), c.Mostrado);
        Dialogos().PushAnswer(true);
        form->btSalvar()->click();
        QApplication::processEvents();
        EXPECT_EQ(
            Valor("SELECT OBRA_QTD_UNIDADES FROM TB_HABITE WHERE ID_HABITE = :ID", {TValue(id)}).AsInteger(),
            c.Guardado)
            << (Mensagens().empty() ? std::string() : Mensagens().back());
        form->close();
    }
    // A stored count is shown with its thousands.
    auto dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(true, Conexao(),
                                                                     Zuv::Model::Testing::ModelExplorer());
    // The last case stored 1234567, so the count is put back to 1500. The update runs before Find,
    // so the form loads the new value.
    Exec("UPDATE TB_HABITE SET OBRA_QTD_UNIDADES = 1500 WHERE ID_HABITE = :ID", {TValue(id)});
    auto form = std::make_unique<TFCadHabite>(nullptr, [this] { return Conexao(); });
    form->SetDAO(dao);
    // View mode, where the text comes from loading alone and nothing has been typed into the edit.
    form->SetModo({EModoHabite::modoVisualizacao, EModoHabite::pnlCadastro});
    form->SetObjeto(dao->Find(typeid(Zuv::Model::THabite), TValue(id)));
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(form->ed_qtd_unidades->text().toStdString(), "1.500");
}

TEST_F(CadHabite, WithoutTheOccupancyLineTheSaveIsRefused) {
    // With type 'M' the occupancy line is left to the clerk and the fee is still added
    // automatically. The parameter is changed before the form opens.
    Exec("UPDATE TB_PARAMETROS SET HABITE_TIPO_CALCULO = 'M'");
    auto form = Abrir();
    DigitarHabite(form->ed_area_total, QStringLiteral("100,00"));
    // The area is given, yet only the fee shows, so the save that follows lacks the occupancy
    // revenue.
    EXPECT_EQ(LinhasDoPainel(*form), "Taxa de Expediente=15,00 ");
    form->btSalvar()->click();
    EXPECT_EQ(Mensagens().back(), "Informação: Faltou informar a receita de Habite-se!");
    // The occupancy line by hand (the editor offers "V" and "U" only).
    form->Impostos->btInserirImposto->click();
    DigitarHabite(form->Impostos->ed_imposto, QStringLiteral("805"));
    Zuv::Ui::EscolherCodigo(form->Impostos->ed_tipo, "V");
    // The amount typed is the value of the line itself: 40 gives 40,00 and is not multiplied by
    // the area of 100.
    form->Impostos->ed_aliquota->SetValue(Platform::Rtl::TDecimal(40));
    form->Impostos->btOkImposto->click();
    EXPECT_EQ(LinhasDoPainel(*form), "Taxa de Expediente=15,00 Habite-se=40,00 ");
    // No taxpayer or works' data was entered, so this save may still be refused for something
    // else. The loop therefore checks just that the complaint about the occupancy revenue is gone.
    form->btSalvar()->click();
    for (const auto& m : Mensagens())
        EXPECT_EQ(m.find("Faltou informar"), std::string::npos) << m;
}

// Each case starts from a complete certificate and spoils one field. The street and district cases
// use rows that do exist but belong to city 9901, so existence alone is not enough to be accepted.
TEST_F(CadHabite, BadInputStopsTheSaveWithItsMessageOnItsEdit) {
    // A street and a district of another city than the municipality's.
    Exec("INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF) VALUES (9901, '9999901', 'OUTRA CIDADE', "
         "'SE')");
    // Copies the type of street 1 and changes the city, which leaves the city as the relevant
    // difference between the two.
    Exec("INSERT INTO TB_LOGRADOURO (ID_LOGRADOURO, DESCRICAO, ID_LOGRADOURO_TIPO, ID_CIDADE) SELECT 9901, "
         "'RUA DE FORA', ID_LOGRADOURO_TIPO, 9901 FROM TB_LOGRADOURO WHERE ID_LOGRADOURO = 1");
    Exec("INSERT INTO TB_BAIRRO (ID_BAIRRO, DESCRICAO, ID_CIDADE) VALUES (9901, 'BAIRRO DE FORA', 9901)");
    // Estragar spoils a field and returns the widget on which the focus must end. Mensagem leaves
    // out the prefix that EsperarRecusa puts before it.
    struct Caso {
        const char* Nome;
        std::function<QWidget*(TFCadHabite&)> Estragar;
        std::string Mensagem;
    };
    const std::vector<Caso> casos{
        {"an unparsable date",
         [](TFCadHabite& F) -> QWidget* {
             // Set without editingFinished, so the bad text reaches the save as it is. The
             // negative area is entered the same way.
             F.ed_data_inicial->setText(QStringLiteral("99/99/2024"));
             return F.ed_data_inicial;
         },
         "Informe uma data válida!"},
        {"a negative area",
         [](TFCadHabite& F) -> QWidget* {
             F.ed_area_total->setText(QStringLiteral("-10,00"));
             return F.ed_area_total;
         },
         "Informe uma área válida!"},
        {"a street of another city",
         [](TFCadHabite& F) -> QWidget* {
             // Typed with the signal, so the lookup of the code has run before the save. The
             // district case does likewise.
             DigitarHabite(F.ed_logradouro, QStringLiteral("9901"));
             return F.ed_logradouro;
         },
         "Logradouro não encontrado!"},
        {"a district of another city",
         [](TFCadHabite& F) -> QWidget* {
             DigitarHabite(F.ed_bairro, QStringLiteral("9901"));
             return F.ed_bairro;
         },
         "Bairro não encontrado!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.Nome);
        // A fresh form in each case, filled with valid data first, keeps the cases independent.
        auto form = Abrir();
        Zuv::Ui::EscolherCodigo(form->ed_tipo_habite, "T");
        DigitarHabite(form->ed_contribuinte, QStringLiteral("501"));
        Preencher(*form);
        DigitarHabite(form->ed_area_total, QStringLiteral("120,00"));
        QWidget* edit = c.Estragar(*form);
        // Expects one message, the focus on the spoiled field and an empty TB_HABITE, so no case
        // may leave a row behind.
        EsperarRecusa(*form, edit, c.Mensagem, "TB_HABITE");
        form->close();
    }
}

// The form is opened on a certificate still open to editing, the row then changes status under it,
// and the save must notice the stored status rather than trust the one it loaded.
TEST_F(CadHabite, AnEditedCertificateIssuedOrCancelledMeanwhileIsNotSaved) {
    // Pairs the status written by the other station with the part of the refusal that names it: E
    // for issued and C for cancelled.
    for (const auto& [status, recusa] : std::vector<std::pair<std::string, std::string>>{
             {"E", "já foi emitido por outro usuário!"}, {"C", "já foi cancelado por outro usuário!"}}) {
        SCOPED_TRACE(status);
        Zuv::Documents::Testing::RNovoDocumento documento;
        documento.Linhas[0] = Zuv::Documents::Testing::RLinhaDocumento{805, "V", "2.50", "300.00"};
        documento.Total = "300.00";
        // Each pass makes its own certificate, since the previous one has already been issued.
        const int id = NovoHabite(documento);
        auto dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(
            true, Conexao(), Zuv::Model::Testing::ModelExplorer());
        auto habite = dao->Find(typeid(Zuv::Model::THabite), TValue(id)).As<Zuv::Model::THabite>();
        auto form = std::make_unique<TFCadHabite>(nullptr, [this] { return Conexao(); });
        form->SetDAO(dao);
        form->SetModo({EModoHabite::modoEdicao, EModoHabite::pnlCadastro, EModoHabite::pnlBotoes,
                       EModoHabite::btnSalvarVisible, EModoHabite::btnSalvarEnabled,
                       EModoHabite::btnCancelarVisible, EModoHabite::btnCancelarEnabled});
        form->SetObjeto(Platform::Orm::TObjectRef::Of(habite));
        form->show();
        QApplication::processEvents();
        // The stored name is kept for comparison, and it is read before the form tries to change
        // it.
        const TValue antes = Valor("SELECT OBRA_NOME FROM TB_HABITE WHERE ID_HABITE = :ID", {TValue(id)});
        // Another station issues or cancels it while the form is open.
        Exec("UPDATE TB_HABITE SET STATUS = :S WHERE ID_HABITE = :ID", {TValue(status), TValue(id)});
        Preencher(*form); // the stored row carries only what the lists need
        // Follows Preencher, which writes a works' name of its own. The distinct text would show
        // up in the row if the save went through.
        form->ed_nome_obra->setText(QStringLiteral("OUTRA OBRA"));
        Mensagens();
        Dialogos().PushAnswer(true);
        form->btSalvar()->click();
        QApplication::processEvents();
        EXPECT_EQ(Valor("SELECT OBRA_NOME FROM TB_HABITE WHERE ID_HABITE = :ID", {TValue(id)}).AsString(),
                  antes.AsString());
        // Looks for the refusal among all the messages and by part of its text, so other messages
        // or words around it do not matter.
        bool recusado = false;
        const auto caixas = Mensagens();
        for (const auto& m : caixas)
            recusado |= m.find(recusa) != std::string::npos;
        EXPECT_TRUE(recusado) << ::testing::PrintToString(caixas);
        form->close();
    }
}

// One loop checks two kinds of document in two states. Each case supplies how to open its form and
// which inputs to examine, and the checks work through the base form class.
TEST_F(CadHabite, AnIssuedOrCancelledCertificateOrDeclarationOpensInViewModeWithItsInputsAndSaveOff) {
    // The declaration needs a property to refer to. The certificate cases do not use it.
    NovoImovel(7001, 1);
    // Abrir creates a document with the given status and opens it, Entradas lists the inputs that
    // must be off, and Tabela names the table whose contents must not change.
    struct Caso {
        const char* Nome;
        std::function<std::unique_ptr<Zuv::Ui::TFVantrelUIBaseCadastro>(const std::string&)> Abrir;
        std::function<std::vector<QWidget*>(Zuv::Ui::TFVantrelUIBaseCadastro&)> Entradas;
        const char* Tabela;
        const char* Chave;
    };
    // Opened as the lists open a document to look at it.
    auto abrir = [this](auto AForm, const std::type_info& ATipo, int AId) {
        // The DAO that loads the document is also the one given to the form.
        auto dao = std::make_shared<Vantrel::Persistence::TGenericDAO<>>(
            true, Conexao(), Zuv::Model::Testing::ModelExplorer());
        AForm->SetDAO(dao);
        AForm->SetModo({EModoHabite::modoVisualizacao, EModoHabite::pnlCadastro});
        AForm->SetObjeto(dao->Find(ATipo, TValue(AId)));
        AForm->resize(1100, 900);
        AForm->show();
        QApplication::processEvents();
        // The concrete form is handed over as its base class, so both cases return the same type.
        // Ownership goes to the caller.
        return std::unique_ptr<Zuv::Ui::TFVantrelUIBaseCadastro>(std::move(AForm));
    };
    Zuv::Documents::Testing::RNovoDocumento documento;
    documento.Linhas[0] = Zuv::Documents::Testing::RLinhaDocumento{805, "V", "2.50", "300.00"};
    documento.Total = "300.00";
    const std::vector<Caso> casos{
        {"occupancy certificate",
         [&](const std::string& AStatus) {
             // Works on a copy, so the status set for one pass does not stay in the shared
             // template.
             auto d = documento;
             d.Status = AStatus;
             return abrir(std::make_unique<TFCadHabite>(nullptr, [this] { return Conexao(); }),
                          typeid(Zuv::Model::THabite), NovoHabite(d));
         },
         [](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) {
             // The reference cast throws if a case is paired with the wrong form, so a mix-up ends
             // the test instead of reading the wrong members.
             auto& f = dynamic_cast<TFCadHabite&>(AForm);
             return std::vector<QWidget*>{f.ed_data_emissao,        f.ed_data_vencimento, f.ed_tipo_habite,
                                          f.ed_contribuinte,        f.ed_nome_obra,       f.ed_area_total,
                                          f.ed_responsavel_tecnico, f.ed_especificacao};
         },
         "TB_HABITE", "ID_HABITE"},
        {"ITBI declaration",
         [&](const std::string& AStatus) {
             auto d = documento;
             d.Status = AStatus;
             return abrir(std::make_unique<TFCadITBI>(nullptr, [this] { return Conexao(); }),
                          typeid(Zuv::Model::TItbi),
                          NovoItbi(d, Valor("SELECT MAX(ID) FROM TB_IMOVEL").AsInteger()));
         },
         [](Zuv::Ui::TFVantrelUIBaseCadastro& AForm) {
             auto& f = dynamic_cast<TFCadITBI&>(AForm);
             return std::vector<QWidget*>{f.ed_data_transacao, f.ed_data_vencimento, f.ed_natureza_transacao,
                                          f.ed_inscricao,      f.ed_adquirente,      f.ed_valor_transacao,
                                          f.ed_cartorio,       f.ed_observacao,      f.bt_outros_adquirentes};
         },
         "TB_ITBI", "ID_ITBI"},
    };
    for (const Caso& c : casos)
        for (const std::string status : {"E", "C"}) {
            SCOPED_TRACE(std::string(c.Nome) + " " + status);
            auto form = c.Abrir(status);
            for (QWidget* w : c.Entradas(*form))
                EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
            // The revenue lines take no new line either.
            auto* painel = form->findChild<TPainelImpostos*>();
            // findChild returns null when the form has no such panel, and the assertion stops the
            // test before the pointer is used.
            ASSERT_NE(painel, nullptr);
            EXPECT_FALSE(painel->btInserirImposto->isVisibleTo(form.get()));
            QPushButton* salvar = form->btSalvar();
            // Either way of withholding the button is enough: it may be disabled or hidden, but
            // not both enabled and visible.
            EXPECT_FALSE(salvar->isEnabled() && salvar->isVisibleTo(form.get()));
            // Even pressed, nothing is stored.
            const std::string consulta =
                std::string("SELECT LIST(STATUS || ' ' || VALOR_TOTAL_RECEITAS) FROM ") + c.Tabela;
            // LIST joins the status and total of every row into one text, so an added row or a
            // changed total or status would make the comparison fail.
            const std::string antes = Valor(consulta).AsString();
            // A yes is queued so that an unanswered confirmation cannot be the reason nothing is
            // stored.
            Dialogos().PushAnswer(true);
            // click() does nothing on a disabled button but does fire on a merely hidden one, so
            // this covers the case where the button is only out of sight.
            salvar->click();
            QApplication::processEvents();
            EXPECT_EQ(Valor(consulta).AsString(), antes);
            form->close();
        }
}

// The revenue area of each document: its grid's columns as the document lists them (the revenue's code on the
// permit only), its pop-up menu with the three items the buttons run, and the editor's amount shown as its
// type makes it ("R$ 2,50" for a value, "5,00 %" for a rate).
TEST_F(CadHabite, TheRevenueAreaShowsItsDocumentsColumnsMenuAndTheAmountAsItsTypeMakesIt) {
    // Collects the headers of the visible columns in order. The panel can carry a column that a
    // document hides, and hidden ones are left out of the comparison.
    const auto colunas = [](TPainelImpostos& APainel) {
        std::vector<std::string> v;
        for (int c = 0; c < APainel.viewImpostos->columnCount(); ++c)
            if (!APainel.viewImpostos->isColumnHidden(c))
                v.push_back(APainel.viewImpostos->horizontalHeaderItem(c)->text().toStdString());
        return v;
    };
    const auto itens = [](TPainelImpostos& APainel) {
        std::vector<std::string> v;
        for (QAction* a : APainel.menuImpostos->actions())
            v.push_back(a->text().toStdString());
        return v;
    };
    const std::vector<std::string> menu{"Adicionar Novo Imposto/taxa", "Editar imposto/taxa",
                                        "Remover imposto/taxa"};
    auto form = Abrir();
    auto& painel = *form->Impostos;
    EXPECT_EQ(colunas(painel),
              (std::vector<std::string>{"IMPOSTO / TAXA", "BASE CÁLCULO", "REFERÊNCIA", "VALOR"}));
    EXPECT_EQ(itens(painel), menu);
    // "Editar" with no line says so.
    emit painel.menuImpostos->aboutToShow();
    // The menu's handler for aboutToShow has just run, and on the certificate the edit item stays
    // enabled without a line and answers with a message. The permit further down disables it
    // instead.
    EXPECT_TRUE(painel.actEditarImposto->isEnabled());
    painel.actEditarImposto->trigger();
    EXPECT_EQ(Mensagens(), std::vector<std::string>{"Informação: Nenhum imposto selecionado!"});
    painel.actAdicionarImposto->trigger();
    ASSERT_TRUE(painel.EditorAberto());
    // Typing the code brings the revenue's own 2.5 into the amount, shown as money because its
    // type is V.
    DigitarHabite(painel.ed_imposto, QStringLiteral("805"));
    EXPECT_EQ(painel.ed_aliquota->text().toStdString(), "R$ 2,50");
    // Changing the type reformats the amount already there: U drops the currency sign, and V
    // brings it back.
    Zuv::Ui::EscolherCodigo(painel.ed_tipo, "U");
    EXPECT_EQ(painel.ed_aliquota->text().toStdString(), "2,50");
    Zuv::Ui::EscolherCodigo(painel.ed_tipo, "V");
    // Parse takes the point as decimal separator, while the edit shows a comma.
    painel.ed_aliquota->SetValue(Platform::Rtl::TDecimal::Parse("7.5"));
    EXPECT_EQ(painel.ed_aliquota->text().toStdString(), "R$ 7,50");
    painel.btOkImposto->click();
    // No area was typed, so no automatic lines exist and the line entered by hand stands alone.
    EXPECT_EQ(LinhasDoPainel(*form), "Habite-se=7,50 ");

    // The permit's area lists the code, offers "Editar" only with a line, and shows a rate with its percent.
    TFCadAlvara alvara(nullptr, [this] { return Conexao(); });
    // The permit is opened step by step here, because the fixture's Abrir builds certificates.
    alvara.SetDAO(std::make_shared<Vantrel::Persistence::TGenericDAO<>>(
        true, Conexao(), Zuv::Model::Testing::ModelExplorer()));
    alvara.SetModo({EModoHabite::modoInsercao, EModoHabite::pnlCadastro, EModoHabite::pnlBotoes,
                    EModoHabite::btnSalvarVisible, EModoHabite::btnSalvarEnabled,
                    EModoHabite::btnCancelarVisible, EModoHabite::btnCancelarEnabled});
    alvara.SetObjeto(Platform::Orm::TObjectRef::Of(std::make_shared<Zuv::Model::TAlvara>()));
    alvara.show();
    QApplication::processEvents();
    auto& permissao = *alvara.Impostos;
    EXPECT_EQ(colunas(permissao),
              (std::vector<std::string>{"CÓDIGO", "IMPOSTO / TAXA", "BASE CÁLCULO", "REFERÊNCIA", "VALOR"}));
    EXPECT_EQ(itens(permissao), menu);
    emit permissao.menuImpostos->aboutToShow();
    // With no line in the panel the permit's edit item is off, where the certificate's was on.
    EXPECT_FALSE(permissao.actEditarImposto->isEnabled());
    permissao.btInserirImposto->click();
    Zuv::Ui::EscolherCodigo(permissao.ed_tipo, "I");
    permissao.ed_aliquota->SetValue(Platform::Rtl::TDecimal(5));
    EXPECT_EQ(permissao.ed_aliquota->text().toStdString(), "5,00 %");
}

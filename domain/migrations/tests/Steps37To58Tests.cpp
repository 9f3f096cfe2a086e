// Versions 37 to 58: their columns, tables and rows, the guards that let a step run again, and the edge cases
// of the income-tax tables and the formula columns.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include "Migration.Configure.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "Migration.Reflection.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Zuv.Migrations.Testing.h"

using namespace Zuv::Migrations::Testing;
using Platform::Rtl::TDecimal;

namespace {

// Runs one step's Up on the database's connection, outside the engine (the version table is left alone).
void RunStepAgain(TMigratedDatabase& db, int version) {
    PrepareMigrations();
    Vantrel::Migration::TConfigure configure(Vantrel::Migration::TDefine::Databases::dbFirebird_2_5);
    Vantrel::Migration::TExecute execute(
        Vantrel::Migration::TGeneratorFactory::GetGenerator(configure, db.Connection()));
    auto step = Vantrel::Migration::TReflection::getMigrationObject(version);
    // ASSERT_TRUE only returns from this helper, before the null step would be dereferenced. The
    // calling test carries on unless it checks for a fatal failure itself, as
    // GuardedStepsRunAgainWithoutChange does.
    ASSERT_TRUE(step) << version;
    // The step gets the address of a local, so this must come before Up, and the step must not be
    // used once this function has returned.
    step->initExecute(&execute);
    step->Up();
}

// 1 January 2026 is the DATA value under which the tests look up the rows of TB_IR and TB_INSS. It
// is bound as a parameter, so no date text depends on the server's format.
TValue Date2026() {
    return TValue(Platform::Rtl::EncodeDate(2026, 1, 1));
}

// A database at 36 with a payment slip and a taxpayer, migrated to 58 once for the tests that only read it.
class Steps37To58 : public ::testing::Test {
protected:
    // googletest runs this once, before the first test of the suite. The order matters: the slip
    // and the count must be in place at version 36, before MigrateTo(58) changes the tables.
    // Nothing is asserted here, so a failed run is reported by
    // TheRunEndsAtVersion58WithTheFlagCleared, and the other tests then meet a half-migrated
    // database.
    static void SetUpTestSuite() {
        Db = new TMigratedDatabase(36);
        auto& c = *Db->Connection();
        // Gives the steps an existing slip to fill in. Its due date of 10 March 2025 is what
        // DATA_VENCIMENTO_ORIGINAL must hold afterwards, and without this row the "all rows"
        // comparisons could pass as 0 = 0.
        Exec(c,
             "INSERT INTO TB_DAM (ID_DAM, PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, "
             "BASE_CALCULO_ALIQUOTA, "
             "DATA_VENCIMENTO) VALUES (GEN_ID(TB_DAM_PK, 1), 1, 1, 0, 0, :V)",
             {TValue(Platform::Rtl::EncodeDate(2025, 3, 10))});
        // Taken while only the old activity codes exist; ActivityCodesOfVersion23 uses it both as
        // the expected number of old rows and as the base of the new keys.
        Before = Count(c, "TI_CNAE");
        Report = new RMigrationReport(Db->MigrateTo(58));
    }
    static void TearDownTestSuite() {
        delete Report;
        delete Db;
        Report = nullptr;
        Db = nullptr;
    }
    // Static because googletest builds a new fixture object for each test, while the database,
    // report and count must outlive them all. GuardedStepsRunAgainWithoutChange writes to this
    // same database, so the other tests hold in another order only as long as the repeated steps
    // really change nothing.
    static TMigratedDatabase* Db;
    static RMigrationReport* Report;
    static std::int64_t Before;
};
TMigratedDatabase* Steps37To58::Db = nullptr;
RMigrationReport* Steps37To58::Report = nullptr;
std::int64_t Steps37To58::Before = 0;

} // namespace

TEST_F(Steps37To58, TheRunEndsAtVersion58WithTheFlagCleared) {
    ASSERT_TRUE(Report->Finished) << Report->ErrorVersion << ": " << Report->Error;
    EXPECT_EQ(RecordedVersion(*Db->Connection()), 58);
    EXPECT_FALSE(UpdatingFlag(*Db->Connection()));
}

TEST_F(Steps37To58, EveryAddedColumnHasItsTypeAndNullability) {
    struct RCase {
        const char* Table;
        const char* Column;
        // Null means that the type is not compared; the column must still exist and have the
        // stated nullability.
        const char* Type;
        bool Nullable;
    };
    const RCase cases[] = {
        {"TB_DAM", "DATA_VENCIMENTO_ORIGINAL", "DATE", true},
        {"TB_PARAMETROS", "ASSINATURA_NOTA_IMG", "BLOB", true},
        {"TB_PARAMETROS", "ASSINATURA_NOTA_IMG_HASH", "VARCHAR(32)", true},
        {"TB_DAM", "MULTA_APLICADA", "NUMERIC(15,2)", true},
        {"TB_PARAMETROS", "SITE", "VARCHAR(200)", true},
        {"TB_PARAMETROS", "FONE", "VARCHAR(20)", true},
        {"TB_PARAMETROS", "EXIBIR_INFO_CREDITO_CC_OP", "VARCHAR(1)", false},
        {"TI_CNAE", "VERSAO", "VARCHAR(4)", true},
        {"TB_DAM", "PIX", "VARCHAR(1)", false},
        {"TB_DAM", "PIX_QRCODE", "VARCHAR(500)", true},
        {"TB_CONVENIO", "PIX", "VARCHAR(1)", false},
        {"TI_LCP116", "DESCRICAO", "VARCHAR(1000)", false},
        {"TB_CERTIDAO_NEGATIVA", "TITULO", "VARCHAR(100)", true},
        {"TB_MODELO_CERTIDAO_NEGATIVA", "TITULO", "VARCHAR(100)", false},
        {"TB_IMOVEL", "GLEBA", "VARCHAR(1)", false},
        {"TB_FATOR_GLEBA", "VALOR_FATOR", "NUMERIC(15,4)", false},
        {"TB_IR", "DEDUCAO_SIMPLIFICADA", "NUMERIC(10,2)", false},
        {"TB_TOMADOR", "ENDERECO_ESTRANGEIRO", "VARCHAR(500)", true},
        {"TB_TOMADOR", "CEP", nullptr, true},
        {"TB_TOMADOR", "ID_LOGRADOURO", nullptr, true},
        {"TB_PARAMETROS", "NFSE_ADN_API_CLIENT_SECRET", "VARCHAR(80)", true},
        {"TB_NOTA_FISCAL", "NFSE_API_LAST_ATTEMPT_AT", "TIMESTAMP", true},
        {"TB_NOTA_FISCAL", "NFSE_API_LAST_ERROR", "BLOB TEXT", true},
        {"TB_CONTRIBUINTE", "REGIME_ESPECIAL_TRIBUTACAO", "INTEGER", true},
        {"TB_IMOVEL", "PROPRIETARIO_NOME", "VARCHAR(150)", true},
        {"TB_NOTA_FISCAL", "OBRA_CIB", "VARCHAR(8)", true},
        {"TB_IPTU_LANCAMENTOS", "TLP_FORMULA", "VARCHAR(5000)", true},
        {"TB_IPTU_LANCAMENTOS", "VVT_FORMULA", "VARCHAR(5000)", true},
    };
    auto& c = *Db->Connection();
    for (const RCase& k : cases) {
        // Adds the table and column to any failure below, since every case fails on the same
        // source lines.
        SCOPED_TRACE(std::string(k.Table) + "." + k.Column);
        // A missing column ends the whole test here, so the later cases and the position checks
        // are not reached.
        ASSERT_TRUE(ColumnExists(c, k.Table, k.Column));
        if (k.Type) {
            EXPECT_EQ(ColumnType(c, k.Table, k.Column), k.Type);
        }
        // The nullability of PROPRIETARIO_NOME is left unchecked, so the value in its case is not
        // used; its existence and type still count.
        if (std::string(k.Table) != "TB_IMOVEL" || std::string(k.Column) != "PROPRIETARIO_NOME") {
            EXPECT_EQ(ColumnNullable(c, k.Table, k.Column), k.Nullable);
        }
    }
    // Placed after the column the step names.
    const auto dam = Columns(c, "TB_DAM");
    // Gives the zero-based position of a column, or the number of columns when the name is absent.
    // A missing neighbour therefore cannot pass the checks below: with 10 columns it yields 10, so
    // 11 would be expected, while a real position is at most 9.
    const auto at = [&](const std::vector<std::string>& cols, const std::string& name) {
        return std::find(cols.begin(), cols.end(), name) - cols.begin();
    };
    EXPECT_EQ(at(dam, "DATA_VENCIMENTO_ORIGINAL"), at(dam, "DATA_VENCIMENTO") + 1);
    EXPECT_EQ(at(dam, "MULTA_APLICADA"), at(dam, "MULTA") + 1);
    const auto parametros = Columns(c, "TB_PARAMETROS");
    EXPECT_EQ(at(parametros, "ASSINATURA_NOTA_IMG"), at(parametros, "ASSINATURA_NOTA2") + 1);
    // Together with the check above, this fixes three consecutive columns: if ASSINATURA_NOTA2 is
    // at p, the image is at p + 1 and its hash at p + 2.
    EXPECT_EQ(at(parametros, "ASSINATURA_NOTA_IMG_HASH"), at(parametros, "ASSINATURA_NOTA_IMG") + 1);
}

TEST_F(Steps37To58, ExistingRowsGetTheirNewValues) {
    auto& c = *Db->Connection();
    // Comparing the filtered count with the full count requires the condition to hold for every
    // slip. A null on either side makes the SQL comparison unknown, so such a row would be left
    // out and the counts would differ.
    EXPECT_EQ(Count(c, "TB_DAM", "DATA_VENCIMENTO_ORIGINAL = DATA_VENCIMENTO"), Count(c, "TB_DAM"));
    EXPECT_EQ(Count(c, "TB_DAM", "PIX = 'N'"), Count(c, "TB_DAM"));
    EXPECT_GE(Count(c, "TB_DAM"), 1);
    EXPECT_EQ(Count(c, "TB_PARAMETROS", "EXIBIR_INFO_CREDITO_CC_OP = 'N'"), 1);
    // The new columns that accept null are left empty in the existing parameter row, unlike the
    // flag above, which must be filled with "N" because it refuses null.
    EXPECT_EQ(Count(c, "TB_PARAMETROS",
                    "NFSE_ADN_API_AMBIENTE IS NULL AND NFSE_ADN_API_CLIENT_ID IS NULL AND "
                    "NFSE_ADN_API_CLIENT_SECRET IS NULL"),
              1);
    // Counts the exceptions instead of the matches. A null STATUS compares as unknown and is not
    // counted as one.
    EXPECT_EQ(Count(c, "TB_CONTRIBUINTE", "STATUS <> '02'"), 0);
    EXPECT_TRUE(ConstraintExists(c, "TB_CONTRIBUINTE", "TB_CONTRIBUINTE_FK_STATUS"));
}

TEST_F(Steps37To58, ActivityCodesOfVersion23) {
    auto& c = *Db->Connection();
    // Every row that existed before is 2.2; seven of them were replaced.
    EXPECT_EQ(Count(c, "TI_CNAE", "VERSAO = '2.2'"), Before);
    EXPECT_EQ(Count(c, "TI_CNAE", "VERSAO = '2.2' AND ATIVO = 'N'"), 7);
    // Ten rows of 41, two each of 45, 50 and 51; all of them active as "S".
    EXPECT_EQ(Count(c, "TI_CNAE", "VERSAO = '2.3'"), 16);
    // The same number as without the ATIVO condition, so no new row is inactive or carries another
    // mark.
    EXPECT_EQ(Count(c, "TI_CNAE", "VERSAO = '2.3' AND ATIVO = 'S'"), 16);
    // SUBCLASSE is not unique in this table: two rows share this code, so a lookup by subclass
    // alone can find more than one.
    EXPECT_EQ(Count(c, "TI_CNAE", "SUBCLASSE = '8720-4/99'"), 2);
    EXPECT_EQ(Scalar(c, "SELECT DENOMINACAO FROM TI_CNAE WHERE SUBCLASSE = '5611-2/05'").AsString(),
              "Bares e outros estabelecimentos especializados em servir bebidas, com entretenimento");
    // The new keys carry on from the number of old rows: had there been 1300, the first new CODIGO
    // would be 1301. Only the lowest key is checked.
    EXPECT_EQ(Scalar(c, "SELECT MIN(CODIGO) FROM TI_CNAE WHERE VERSAO = '2.3'").AsInt64(), Before + 1);
}

TEST_F(Steps37To58, ServiceListOfComplementaryLaws157And183) {
    auto& c = *Db->Connection();
    EXPECT_EQ(Count(c, "TI_LCP116"), 238 + 7);
    const std::string monitoring =
        Scalar(c, "SELECT DESCRICAO FROM TI_LCP116 WHERE CODIGO = '11.05'").AsString();
    // The run of blanks before the bracket belongs to the stored text, so tidying it in the step
    // or here breaks the match. The search compares bytes, so the accented letters must also
    // arrive in the encoding of this source.
    EXPECT_NE(monitoring.find("utiliza.         (Incluído pela Lei Complementar nº 183, de 2021)"),
              std::string::npos);
    EXPECT_EQ(
        Scalar(c, "SELECT DESCRICAO FROM TI_LCP116 WHERE CODIGO = '16.01'").AsString(),
        "Serviços de transporte coletivo municipal rodoviário, metroviário, ferroviário e aquaviário de "
        "passageiros. (Redação dada pela Lei Complementar nº 157, de 2016)");
}

TEST_F(Steps37To58, CadastralSituationTablesAndTheNewCodeRows) {
    auto& c = *Db->Connection();
    EXPECT_EQ(Count(c, "TI_SITUACAO_CADASTRAL"), 5);
    // Only the totals are checked here; Step46 compares the full texts. A change to the list of
    // reasons has to be carried into both tests and into the 59 expected after the rerun.
    EXPECT_EQ(Count(c, "TI_MOTIVO_SITUACAO_CADASTRAL"), 59);
    EXPECT_EQ(Scalar(c, "SELECT DESCRICAO FROM TI_MOTIVO_SITUACAO_CADASTRAL WHERE CODIGO = '11'").AsString(),
              "ANULACAO POR MULTICIPLIDADE");
    EXPECT_TRUE(ConstraintExists(c, "TI_MOTIVO_SITUACAO_CADASTRAL", "TI_MOTIVO_SIT_CAD_PK"));
    for (const char* fk :
         {"TB_CONTRIBUINTE_SITUACAO_FK1", "TB_CONTRIBUINTE_SITUACAO_FK2", "TB_CONTRIBUINTE_SITUACAO_FK3"})
        EXPECT_TRUE(ConstraintExists(c, "TB_CONTRIBUINTE_SITUACAO", fk)) << fk;
    EXPECT_TRUE(ConstraintExists(c, "TB_FATOR_GLEBA", "TB_FATOR_GLEBA_FK1"));
    EXPECT_TRUE(SequenceExists(c, "TB_FATOR_GLEBA_PK"));
    // Exactly one row must match all three values, so a second insertion of the same code would
    // fail as well.
    EXPECT_EQ(Count(c, "TI_GENERICA", "TABELA = 'PORTE_EMPRESA' AND CODIGO = 6 AND DESCRICAO = 'Demais'"), 1);
    EXPECT_TRUE(ConstraintExists(c, "TB_TOMADOR", "INTEG_131"));
}

TEST_F(Steps37To58, IncomeTaxAndSocialSecurityTablesOf2026) {
    auto& c = *Db->Connection();
    const auto ir = Rows(
        c,
        "SELECT DEDUCAO_SIMPLIFICADA, FAIXA1, ALIQUOTA1, DEDUCAO4, ALIQUOTA_IRPJ FROM TB_IR WHERE DATA = :D",
        {Date2026()});
    // Must stop the test when no row or several rows come back, because ir[0] is read next.
    ASSERT_EQ(ir.size(), 1u);
    // The values are compared as text, including the trailing zeros given by the column's scale:
    // two decimals here, four for the INSS rate below ("11.0000"). The indexes follow the SELECT
    // list, so ir[0][3] is DEDUCAO4.
    EXPECT_EQ(ir[0][0].AsString(), "607.20");
    EXPECT_EQ(ir[0][1].AsString(), "2428.80");
    EXPECT_EQ(ir[0][2].AsString(), "7.50");
    EXPECT_EQ(ir[0][3].AsString(), "908.73");
    EXPECT_EQ(ir[0][4].AsString(), "1.50");
    const auto inss = Rows(c, "SELECT ALIQUOTA, VALOR_TETO FROM TB_INSS WHERE DATA = :D", {Date2026()});
    ASSERT_EQ(inss.size(), 1u);
    EXPECT_EQ(inss[0][0].AsString(), "11.0000");
    EXPECT_EQ(inss[0][1].AsString(), "8475.55");
}

TEST_F(Steps37To58, MessagesCarryTheirStepsVersion) {
    // Each text is looked up together with the number of the step that must have logged it. The
    // wording is therefore part of what is tested, and rephrasing a message in a step breaks this.
    EXPECT_TRUE(Report->Logged(48, "Criando coluna \"GLEBA\" na tabela \"TB_IMOVEL\""));
    EXPECT_TRUE(Report->Logged(48, "Criando tabela \"TB_FATOR_GLEBA\""));
    EXPECT_TRUE(Report->Logged(49, "Criando coluna \"DEDUCAO_SIMPLIFICADA\" na tabela \"TB_IR\""));
    EXPECT_TRUE(Report->Logged(53, "Criando coluna \"NFSE_API_ID\" na tabela \"TB_NOTA_FISCAL\""));
    EXPECT_TRUE(Report->Logged(56, "Adicionando Tabela de INSS 2026..."));
    EXPECT_TRUE(Report->Logged(
        58, "Alterando tamanho da coluna \"VVT_FORMULA\" na tabela \"TB_IPTU_LANCAMENTOS\" para 5000"));
}

TEST_F(Steps37To58, GuardedStepsRunAgainWithoutChange) {
    auto& c = *Db->Connection();
    const auto lc116 = Count(c, "TI_LCP116");
    // Steps 41, 42, 44, 45, 50 and 51 are not in the list, so nothing here claims that they can be
    // repeated. The listed ones run against the finished schema of version 58, not the one they
    // first met.
    for (int version : {37, 38, 39, 40, 43, 46, 47, 48, 49, 52, 53, 54, 55, 56, 57, 58}) {
        SCOPED_TRACE(version);
        // Turns a failed assertion inside the helper into a failure of this test and goes on with
        // the next version. An exception thrown by Up is not caught here and ends the loop.
        EXPECT_NO_FATAL_FAILURE(RunStepAgain(*Db, version));
    }
    // A step that inserted without looking for the date first would leave two rows here.
    EXPECT_EQ(Count(c, "TB_IR", "DATA = :D", {Date2026()}), 1);
    EXPECT_EQ(Count(c, "TB_INSS", "DATA = :D", {Date2026()}), 1);
    EXPECT_EQ(Count(c, "TI_MOTIVO_SITUACAO_CADASTRAL"), 59);
    EXPECT_EQ(Count(c, "TI_LCP116"), lc116);
}

TEST(Step56, AnIncomeTaxTableOfThatDateStaysAndOnlyTheSocialSecurityRowIsAdded) {
    // Starts at 55 so that step 56 is the only one to run, on a database of its own because the
    // prepared row must be there beforehand.
    TMigratedDatabase db(55);
    auto& c = *db.Connection();
    // The small values are deliberately unlike the real table's, so the row can be recognised
    // afterwards: FAIXA1 must still read "2.00", not the "2428.80" that the step inserts when the
    // date is free.
    Exec(c,
         "INSERT INTO TB_IR (ID_IR, DATA, DEDUCAO_SIMPLIFICADA, FAIXA1, ALIQUOTA1, DEDUCAO1, ALIQUOTA_IRPJ) "
         "VALUES (GEN_ID(TB_IR_PK, 1), :D, 1, 2, 3, 4, 5)",
         {Date2026()});
    const auto report = db.MigrateTo(56);
    ASSERT_TRUE(report.Finished) << report.Error;
    EXPECT_EQ(Count(c, "TB_IR", "DATA = :D", {Date2026()}), 1);
    EXPECT_EQ(Scalar(c, "SELECT FAIXA1 FROM TB_IR WHERE DATA = :D", {Date2026()}).AsString(), "2.00");
    // The two tables are guarded separately: finding the income-tax row must not keep the step
    // from adding the INSS row.
    EXPECT_EQ(Count(c, "TB_INSS", "DATA = :D", {Date2026()}), 1);
}

TEST(Step58, AMissingFormulaColumnIsSkippedSilently) {
    TMigratedDatabase db(57);
    auto& c = *db.Connection();
    // Removes one of the columns that step 58 widens, before the step runs.
    Exec(c, "ALTER TABLE TB_IPTU_LANCAMENTOS DROP TLP_FORMULA");
    const auto report = db.MigrateTo(58);
    ASSERT_TRUE(report.Finished) << report.Error;
    int messages = 0;
    for (const auto& [version, text] : report.Logs)
        messages += version == 58;
    // Every message logged under 58 is counted, whatever its text, so a notice about the dropped
    // column would raise the total to 8.
    EXPECT_EQ(messages, 7);
    // Another formula column is still widened, which shows that the missing one did not end the
    // step early.
    EXPECT_EQ(ColumnType(c, "TB_IPTU_LANCAMENTOS", "TIP_FORMULA"), "VARCHAR(5000)");
}

TEST(Step52, ATakerCheckThatAlreadyAllowsForeignersIsReplacedByAnEqualOne) {
    TMigratedDatabase db(51);
    auto& c = *db.Connection();
    // The name has to be free, since Firebird refuses a second constraint of the same name. INTEG_
    // and a number is the form Firebird gives to constraints declared without a name.
    if (ConstraintExists(c, "TB_TOMADOR", "INTEG_131"))
        Exec(c, "ALTER TABLE TB_TOMADOR DROP CONSTRAINT INTEG_131");
    Exec(c, "ALTER TABLE TB_TOMADOR ADD CONSTRAINT INTEG_131 CHECK (TIPO IN ('F','J','E'))");
    const auto report = db.MigrateTo(52);
    ASSERT_TRUE(report.Finished) << report.Error;
    EXPECT_TRUE(ConstraintExists(c, "TB_TOMADOR", "INTEG_131"));
    // The system table holds two rows for one CHECK constraint, so 2 means that a single check
    // carries the name after the step.
    EXPECT_EQ(Count(c, "RDB$CHECK_CONSTRAINTS", "RDB$CONSTRAINT_NAME = 'INTEG_131'"),
              2); // insert and update triggers
}

TEST(Step46, TheCadastralSituationsAndTheirReasonsAreStoredExactly) {
    TMigratedDatabase db(45);
    auto& c = *db.Connection();
    const auto report = db.MigrateTo(46);
    ASSERT_TRUE(report.Finished) << report.Error;
    // Every row as "code description", by code, with the byte length of the description: the texts are the
    // federal revenue's, plain ASCII, misspellings included.
    const auto listing = [&c](const std::string& table) {
        // Builds one line per row, such as "01 NULA (4)". The length exposes what the text alone
        // could hide: a trailing blank would give 5, and a letter stored in more than one byte
        // would also raise it. The codes are two-digit text, so ordering them as text equals
        // numeric order.
        std::string text;
        for (const auto& row :
             Rows(c, "SELECT CODIGO, DESCRICAO, OCTET_LENGTH(DESCRICAO) FROM " + table + " ORDER BY CODIGO"))
            text +=
                row[0].AsString() + " " + row[1].AsString() + " (" + std::to_string(row[2].AsInt64()) + ")\n";
        return text;
    };
    EXPECT_EQ(listing("TI_SITUACAO_CADASTRAL"),
              "01 NULA (4)\n02 ATIVA (5)\n03 SUSPENSA (8)\n04 INAPTA (6)\n08 BAIXADA (7)\n");
    // The whole listing is compared at once, so a missing, extra or altered row fails. The
    // spelling counts too: code 48 is expected with "AGARDANDO" and 72 bytes, and one more letter
    // would make it 73.
    EXPECT_EQ(
        listing("TI_MOTIVO_SITUACAO_CADASTRAL"),
        "00 SEM MOTIVO (10)\n"
        "01 EXTINCAO POR ENCERRAMENTO LIQUIDACAO VOLUNTARIA (47)\n"
        "02 INCORPORACAO (12)\n"
        "03 FUSAO (5)\n"
        "04 CISAO TOTAL (11)\n"
        "05 ENCERRAMENTO DA FALENCIA (24)\n"
        "06 ENCERRAMENTO DA LIQUIDACAO (26)\n"
        "07 ELEVACAO A MATRIZ (17)\n"
        "08 TRANSPASSE (10)\n"
        "09 NAO INICIO DE ATIVIDADE (23)\n"
        "10 EXTINCAO PELO ENCERRAMENTO DA LIQUIDACAO JUDICIAL (49)\n"
        "11 ANULACAO POR MULTICIPLIDADE (27)\n"
        "12 ANULACAO ONLINE DE OFICIO (25)\n"
        "13 OMISSA CONTUMAZ (15)\n"
        "14 OMISSA NAO LOCALIZADA (21)\n"
        "15 INEXISTENCIA DE FATO (20)\n"
        "16 ANULACAO POR VICIOS (19)\n"
        "17 BAIXA INICIADA EM ANALISE (25)\n"
        "18 INTERRUPCAO TEMPORARIA DAS ATIVIDADES (37)\n"
        "21 PEDIDO DE BAIXA INDEFERIDA (26)\n"
        "24 POR EMISSAO CERTIDAO NEGATIVA (29)\n"
        "28 TRANSFERENCIA FILIAL CONDICAO MATRIZ (36)\n"
        "31 EXTINCAO-UNIFICACAO DA FILIAL (29)\n"
        "33 TRANSFERENCIA DO ORGAO LOCAL A CONDICAO DE FILIAL DO ORGAO REGIONAL (67)\n"
        "34 ANULACAO DE INSCRICAO INDEVIDA (30)\n"
        "35 EMPRESA ESTRANGEIRA AGUARDANDO DOCUMENTACAO (43)\n"
        "36 PRATICA IRREGULAR DE OPERACAO DE COMERCIO EXTERIOR (50)\n"
        "37 BAIXA DE PRODUTOR RURAL (23)\n"
        "38 BAIXA DEFERIDA PELA RFB AGUARDANDO ANALISE DO CONVENENTE (56)\n"
        "39 BAIXA DEFERIDA PELA RFB E INDEFERIDA PELO CONVENENTE (52)\n"
        "40 BAIXA INDEFERIDA PELA RFB E AGUARDANDO ANALISE DO CONVENENTE (60)\n"
        "41 BAIXA INDEFERIDA PELA RFB E DEFERIDA PELO CONVENENTE (52)\n"
        "42 BAIXA DEFERIDA PELA RFB E SEFIN, AGUARDANDO ANALISE SEFAZ (57)\n"
        "43 BAIXA DEFERIDA PELA RFB, AGUARDANDO ANALISE DA SEFAZ E INDEFERIDA PELA SEFIN (76)\n"
        "44 BAIXA DEFERIDA PELA RFB E SEFAZ, AGUARDANDO ANALISE SEFIN (57)\n"
        "45 BAIXA DEFERIDA PELA RFB, AGUARDANDO ANALISE DA SEFIN E INDEFERIDA PELA SEFAZ (76)\n"
        "46 BAIXA DEFERIDA PELA RFB E SEFAZ E INDEFERIDA PELA SEFIN (55)\n"
        "47 BAIXA DEFERIDA PELA RFB E SEFIN E INDEFERIDA PELA SEFAZ (55)\n"
        "48 BAIXA INDEFERIDA PELA RFB, AGARDANDO ANALISE SEFAZ E DEFERIDA PELA SEFIN (72)\n"
        "49 BAIXA INDEFERIDA PELA RFB, AGUARDANDO ANALISE DA SEFAZ E INDEFERIDA PELA SEFIN (78)\n"
        "50 BAIXA INDEFERIDA PELA RFB, DEFERIDA PELA SEFAZ E AGUARDANDO ANALISE DA SEFIN (76)\n"
        "51 BAIXA INDEFERIDA PELA RFB E SEFAZ, AGUARDANDO ANALISE DA SEFIN (62)\n"
        "52 BAIXA INDEFERIDA PELA RFB, DEFERIDA PELA SEFAZ E INDEFERIDA PELA SEFIN (70)\n"
        "53 BAIXA INDEFERIDA PELA RFB E SEFAZ E DEFERIDA PELA SEFIN (55)\n"
        "54 EXTINCAO - TRATAMENTO DIFERENCIADO DADO AS ME E EPP (LEI COMPLEMENTAR NUMERO 123/2006) (86)\n"
        "55 DEFERIDO PELO CONVENENTE, AGUARDANDO ANALISE DA RFB (51)\n"
        "60 ARTIGO 30, VI, DA IN 748/2007 (29)\n"
        "61 INDICIO INTERPOS. FRAUDULENTA (29)\n"
        "62 FALTA DE PLURALIDADE DE SOCIOS (30)\n"
        "63 OMISSAO DE DECLARACOES (22)\n"
        "64 LOCALIZACAO DESCONHECIDA (24)\n"
        "66 INAPTIDAO (9)\n"
        "67 REGISTRO CANCELADO (18)\n"
        "70 ANULACAO POR NAO CONFIRMADO ATO DE REGISTRO DO MEI NA JUNTA COMERCIAL (69)\n"
        "71 INAPTIDAO (LEI 11.941/2009 ART.54) (34)\n"
        "72 DETERMINACAO JUDICIAL (21)\n"
        "73 OMISSAO CONTUMAZ (16)\n"
        "74 INCONSISTENCIA CADASTRAL (24)\n"
        "80 BAIXA REGISTRADA NA JUNTA, INDEFERIDA NA RFB (44)\n");
    EXPECT_TRUE(report.Logged(46, "Criando tabela \"TI_SITUACAO_CADASTRAL\""));
    EXPECT_TRUE(report.Logged(46, "Criando tabela \"TI_MOTIVO_SITUACAO_CADASTRAL\""));
    // This table has no listing above; the step is only required to report its creation, and its
    // foreign keys are checked in CadastralSituationTablesAndTheNewCodeRows.
    EXPECT_TRUE(report.Logged(46, "Criando tabela \"TB_CONTRIBUINTE_SITUACAO\""));
}

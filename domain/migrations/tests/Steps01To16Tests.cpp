// Steps 1 to 16 on databases built from the base script: their tables, seed rows, access rows and digests,
// the guards of a second run, and a failing step.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Vantrel.Utils.Encryption.h"
#include "Zuv.Migrations.Host.h"
#include "Zuv.Migrations.Testing.h"

using namespace Zuv::Migrations::Testing;

namespace {

// The key has to be installed before the digest is computed, because it enters the result.
// Expected digests are computed here with the same function and key as the harness gives the
// steps, so no digest text is stored in the tests.
std::string Digest(const std::string& text) {
    PrepareMigrations();
    return Vantrel::Core::TEncryptionUtils::Md5_CHAVE_PRIVADA(text);
}

} // namespace

TEST(Step01, CreatesTheFactorAndPropertyTablesWithTheirSeedRows) {
    TMigratedDatabase db(1);
    auto& c = *db.Connection();
    EXPECT_EQ(RecordedVersion(c), 1);
    EXPECT_EQ(Count(c, "TI_FATOR"), 22);
    EXPECT_EQ(Count(c, "TI_FATOR_ITENS"), 78);
    // With 78 distinct ids, a lowest of 1 and a highest of 78 leave no gap in the numbering. Other
    // rows refer to these items by ID_ITEM, so the numbers matter as well as the count.
    EXPECT_EQ(Scalar(c, "SELECT MIN(ID_ITEM) || '-' || MAX(ID_ITEM) FROM TI_FATOR_ITENS").AsString(), "1-78");
    EXPECT_EQ(Scalar(c, "SELECT DESCRICAO FROM TI_FATOR_ITENS WHERE ID_ITEM = 1").AsString(),
              "NÃO CONSTRUÍDO");
    // The text joins factor FE_FAC and item code 2, which shows that the last seed row landed on
    // id 78.
    EXPECT_EQ(Scalar(c, "SELECT FATOR || COD_ITEM FROM TI_FATOR_ITENS WHERE ID_ITEM = 78").AsString(),
              "FE_FAC2");
    EXPECT_EQ(Count(c, "TB_ISENCAO"), 6);
    EXPECT_EQ(Scalar(c, "SELECT DESCRICAO FROM TB_ISENCAO WHERE ID_ISENCAO = 6").AsString(), "VIÚVA");
    EXPECT_EQ(Count(c, "TB_MOTIVO_CANCELAMENTO"), 2);
    EXPECT_EQ(Count(c, "TB_NATUREZA_ITBI"), 21);
    EXPECT_EQ(Count(c, "TB_NATUREZA_ITBI", "PERMITIR_TRANSMITENTE = 'N'"), 2);
    EXPECT_EQ(Columns(c, "TB_IMOVEL").size(), 66u);
    EXPECT_EQ(Columns(c, "TB_ITBI").size(), 58u);
    EXPECT_TRUE(ConstraintExists(c, "TB_IMOVEL", "TB_IMOVEL_FK30"));
    EXPECT_TRUE(ConstraintExists(c, "TB_ITBI", "TB_ITBI_FK10"));
    EXPECT_TRUE(IndexExists(c, "TI_FATOR_ITENS", "TI_FATOR_ITENS_IDX1"));
    // Version 0 has CHEFE_NOME as a required column; step 1 removes it, and the signature texts
    // checked next are in the parameters row afterwards.
    EXPECT_FALSE(ColumnExists(c, "TB_PARAMETROS", "CHEFE_NOME"));
    EXPECT_EQ(Scalar(c, "SELECT ASSINATURA_ALVARA1 || '/' || ASSINATURA_ITBI2 FROM TB_PARAMETROS").AsString(),
              "CHEFE DO SETOR DE TRIBUTOS/CHEFE DE TRIBUTAÇÃO");
    EXPECT_FALSE(ColumnNullable(c, "TB_ALVARA", "DATA_VENCIMENTO"));
    // This database has no groups. With those of SeedAccess present, the same step does write
    // permission rows, as the access test below shows.
    EXPECT_EQ(Count(c, "TB_ACESSO_PERMISSOES"), 0);
}

namespace {

// A version-0 database with two groups and three users, as an installation of that time holds them.
void SeedAccess(Platform::Db::IDBConnection& c) {
    // The stored hash 'x' is no digest, so the later digest checks can pass only if a step has
    // rewritten the column.
    for (const char* g : {"ADMIN", "CAIXA"})
        Exec(c, "INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, HASH) VALUES (:G, :N, 'x')",
             {g, std::string("Grupo ") + g});
    for (const char* u : {"ANA", "BRUNO", "CARLA"})
        Exec(c, "INSERT INTO TB_ACESSO_USUARIOS (USUARIO, NOME, SENHA, HASH) VALUES (:U, :N, :S, 'x')",
             {u, std::string("Usuária ") + u, std::string("senha") + u});
    // The three users cover the cases of the later merge into one column: ANA has one group, BRUNO
    // has two and CARLA, who gets no row here, has none.
    Exec(c, "INSERT INTO TB_ACESSO_USUARIOS_GRUPOS (USUARIO, GRUPO) VALUES ('ANA', 'ADMIN')");
    Exec(c, "INSERT INTO TB_ACESSO_USUARIOS_GRUPOS (USUARIO, GRUPO) VALUES ('BRUNO', 'ADMIN')");
    Exec(c, "INSERT INTO TB_ACESSO_USUARIOS_GRUPOS (USUARIO, GRUPO) VALUES ('BRUNO', 'CAIXA')");
}

// The number of keys depends on the permission tree in force, the container's or the harness's
// own, so the tests ask for it instead of fixing a number.
std::int64_t TreeKeys() {
    PrepareMigrations();
    return static_cast<std::int64_t>(Zuv::Migrations::AllPermissionKeys().size());
}

} // namespace

// One database is taken through versions 1, 3, 4 and 9 with a stop at each, because later steps
// rewrite the access rows and a single run to 9 would show only the last layout.
TEST(Steps01To09, AccessRowsCarryTheDigestsOfTheirVersionsLayout) {
    TMigratedDatabase db(0);
    auto& c = *db.Connection();
    SeedAccess(c);

    auto report = db.MigrateTo(1);
    ASSERT_TRUE(report.Finished) << report.Error;
    EXPECT_EQ(Count(c, "TB_ACESSO_PERMISSOES", "GRUPO = 'ADMIN'"), 19);
    // The digest covers group, type, item and permissions joined without separators: ADMIN, M,
    // MenuITBI and A.
    EXPECT_EQ(Scalar(c, "SELECT HASH FROM TB_ACESSO_PERMISSOES WHERE ITEM = 'MenuITBI'").AsString(),
              Digest("ADMINMMenuITBIA"));

    report = db.MigrateTo(3);
    ASSERT_TRUE(report.Finished) << report.Error;
    // Step 3 moves the memberships into the GRUPOS column of the user, so the link table must be
    // gone and its contents found there.
    EXPECT_FALSE(TableExists(c, "TB_ACESSO_USUARIOS_GRUPOS"));
    // Two names of five letters and one character between them make 5 + 1 + 5 = 11. Checking the
    // length leaves the order of the groups open.
    EXPECT_EQ(Scalar(c, "SELECT GRUPOS FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'BRUNO'").AsString().size(),
              11u);
    EXPECT_EQ(Scalar(c, "SELECT GRUPOS FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'CARLA'").AsString(), "");
    // The user digest at this version is name, password and groups. CARLA has no group, so nothing
    // follows her password, while ADMIN follows ANA's below.
    EXPECT_EQ(Scalar(c, "SELECT HASH FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'CARLA'").AsString(),
              Digest("CARLAsenhaCARLA"));
    EXPECT_EQ(Scalar(c, "SELECT HASH FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'ANA'").AsString(),
              Digest("ANAsenhaANAADMIN"));

    report = db.MigrateTo(4);
    ASSERT_TRUE(report.Finished) << report.Error;
    const std::int64_t keys = TreeKeys();
    // Guards the next count: with an empty tree, 2 * 0 rows would match without showing anything.
    ASSERT_GT(keys, 10);
    // Each of the two groups has one row per key, so a tree of 15 keys gives 30 rows. The 19 rows
    // that ADMIN had at version 1 do not add to the total.
    EXPECT_EQ(Count(c, "TB_ACESSO_PERMISSOES"), 2 * keys);
    // The condition selects the rows that deviate, so 0 means that every row has type T and
    // permission A.
    EXPECT_EQ(Count(c, "TB_ACESSO_PERMISSOES", "TIPO <> 'T' OR PERMISSOES <> 'A'"), 0);
    EXPECT_TRUE(report.Logged(4, "Ajustando permissões do grupo CAIXA"));

    report = db.MigrateTo(9);
    ASSERT_TRUE(report.Finished) << report.Error;
    EXPECT_EQ(Scalar(c, "SELECT ADMINISTRATIVO FROM TB_ACESSO_GRUPOS WHERE GRUPO = 'ADMIN'").AsString(), "S");
    EXPECT_EQ(Scalar(c, "SELECT ADMINISTRATIVO FROM TB_ACESSO_GRUPOS WHERE GRUPO = 'CAIXA'").AsString(), "N");
    // The group digest now ends with the administrative flag: CAIXA, then the name Grupo CAIXA,
    // then N.
    EXPECT_EQ(Scalar(c, "SELECT HASH FROM TB_ACESSO_GRUPOS WHERE GRUPO = 'CAIXA'").AsString(),
              Digest("CAIXAGrupo CAIXAN"));
    // The column order of this query is also the order of the digest, and the checks read the row
    // by position. Moving a column here means changing the indexes below.
    for (const auto& row : Rows(c, "SELECT USUARIO, SENHA, GRUPOS, SITUACAO, PROXIMO_ACESSO, ALTERAR_SENHA, "
                                   "HASH FROM TB_ACESSO_USUARIOS")) {
        // Situation A, next access N and password change S are expected for every user, whatever
        // groups they have.
        EXPECT_EQ(row[3].AsString() + row[4].AsString() + row[5].AsString(), "ANS");
        EXPECT_EQ(row[6].AsString(), Digest(row[0].AsString() + row[1].AsString() + row[2].AsString() +
                                            row[3].AsString() + row[4].AsString() + row[5].AsString()));
    }
    for (const auto& row : Rows(c, "SELECT GRUPO, TIPO, ITEM, PERMISSOES, HASH FROM TB_ACESSO_PERMISSOES"))
        EXPECT_EQ(row[4].AsString(),
                  Digest(row[0].AsString() + row[1].AsString() + row[2].AsString() + row[3].AsString()));
    // One row for each of the two groups.
    EXPECT_EQ(Count(c, "TB_ACESSO_PERMISSOES", "ITEM = 'LAN_IMO_BCI'"), 2);
}

TEST(Steps10To16, IptuTablesRevenuesSubtypesViewAndIncomeTax) {
    TMigratedDatabase db(16);
    auto& c = *db.Connection();
    EXPECT_EQ(RecordedVersion(c), 16);
    EXPECT_FALSE(UpdatingFlag(c));
    EXPECT_EQ(Scalar(c, "SELECT DESCRICAO FROM TI_DAM_TIPO WHERE COD_DAM_TIPO = 6").AsString(), "HABITE-SE");
    EXPECT_EQ(Columns(c, "TB_HABITE").size(), 58u);
    // In SQL a NULL operand makes the whole concatenation NULL, so this single comparison also
    // fails when either column was left without its value.
    EXPECT_EQ(
        Scalar(c, "SELECT HABITE_TIPO_CALCULO || HABITE_COBRAR_TX_EXPEDIENTE FROM TB_PARAMETROS").AsString(),
        "AS");
    // Subtypes: 16 rows, two per combination, each pairing a position item with a front item.
    EXPECT_EQ(Count(c, "TB_SUBTIPOS"), 16);
    // Count places its table argument straight after FROM, which is why a join can be passed.
    // Combination 8 must pair item 4 of FE_POS with item 2 of FE_FAC, one row for each.
    EXPECT_EQ(Count(c, "TB_SUBTIPOS S JOIN TI_FATOR_ITENS I ON I.ID_ITEM = S.ID_ITEM",
                    "S.COD_COMBINACAO = 8 AND ((I.FATOR = 'FE_POS' AND I.COD_ITEM = 4) OR "
                    "(I.FATOR = 'FE_FAC' AND I.COD_ITEM = 2))"),
              2);
    // Revenues linked in the parameters row; three share one code.
    const auto links = Rows(c, "SELECT ID_RECEITA_IPTU, ID_RECEITA_TCL, ID_RECEITA_TCC, ID_RECEITA_TIP, "
                               "ID_RECEITA_TLP FROM TB_PARAMETROS");
    // at(0) throws when the parameters row is missing, so the loop cannot pass by having nothing
    // to check.
    for (const auto& id : links.at(0))
        EXPECT_FALSE(id.IsNull());
    EXPECT_EQ(Count(c, "TB_RECEITA", "CODIGO = '11229900'"), 3);
    // Each of the five numbers is padded with zeros to four digits and joined with dots, so 30
    // becomes 0030.
    EXPECT_EQ(Scalar(c, "SELECT LOCALIZACAO FROM LOCALIZACAO_CARTOGRAFICA(1, 2, 30, 400, 5)").AsString(),
              "0001.0002.0030.0400.0005");
    // Version 14's retyped columns are the table's last sixteen.
    const auto columns = Columns(c, "TB_IPTU_LANCAMENTOS");
    // Must stop the test when it fails: the size is unsigned, and with fewer than sixteen columns
    // the subtraction below would wrap to a huge index.
    ASSERT_GE(columns.size(), 16u);
    EXPECT_EQ(columns[columns.size() - 16], "VVT_FORMULA");
    EXPECT_EQ(columns.back(), "TLP_VARIAVEIS");
    EXPECT_EQ(ColumnType(c, "TB_IPTU_LANCAMENTOS", "IPTU_FORMULA"), "VARCHAR(500)");
    EXPECT_TRUE(ColumnNullable(c, "TB_RETORNO_BANCARIO_REGISTROS", "ID_DAM"));
    // From here on an activity must be inserted with this column, as the view test does; the step
    // 7 test, on version 6, leaves it out.
    EXPECT_FALSE(ColumnNullable(c, "TB_ATIVIDADE", "REDUCAO_BASE_CALCULO"));
    EXPECT_EQ(
        Scalar(c, "SELECT IMPRIMIR_HAB_APOS_PAGAMENTO || IMPRIMIR_HAB_APOS_PAGAMENTO_TE FROM TB_PARAMETROS")
            .AsString(),
        "NDOCUMENTO SEM VALOR FISCAL");
    // The aggregates let the row count and the values come back in one text. With a count of 1,
    // each MAX is simply the value of the only row for 2014.
    EXPECT_EQ(Scalar(c, "SELECT COUNT(*) || '/' || MAX(FAIXA4) || '/' || MAX(ALIQUOTA_IRPJ) FROM TB_IR "
                        "WHERE DATA = DATE '2014-01-01'")
                  .AsString(),
              "1/4463.80/1.50");
}

TEST(Steps10To16, TheViewHidesACancelledProperty) {
    TMigratedDatabase db(16);
    auto& c = *db.Connection();
    // The activity, the taxpayer and the location factor come first because the later rows refer
    // to them by id 1.
    Exec(c, "INSERT INTO TB_ATIVIDADE (ID_ATIVIDADE, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA, "
            "REDUCAO_BASE_CALCULO) VALUES (1, 'SERVIÇO', 2, 'N', 'N', 0)");
    Exec(c, "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, CEP, ENDERECO_NUMERO, "
            "ID_LOGRADOURO, ID_BAIRRO, ID_ATIVIDADE) VALUES (1, 'F', '12345678909', 'DONO', '01000000', '1', "
            "1, 1, 1)");
    Exec(c, "INSERT INTO TB_FATOR_LOCALIZACAO (ID_FATOR_LOCALIZACAO, DESCRICAO) VALUES (1, 'ZONA')");
    // Values bind by first appearance, here :I, :S, :C and :L. The id is passed again as the lot
    // number, so properties 1 and 2 get different registrations while all sequences of one
    // property share theirs.
    auto property = [&](int id, int sequence, const char* command) {
        Exec(c,
             "INSERT INTO TB_IMOVEL (ID_IMOVEL, ID_SEQUENCIA, COMANDO, INSCRICAO_DISTRITO, INSCRICAO_SETOR, "
             "INSCRICAO_QUADRA, INSCRICAO_LOTE, INSCRICAO_UNIDADE, ID_PROPRIETARIO, PROPRIETARIO_TIPO, "
             "PROPRIETARIO_NOME, ID_FATOR_LOCALIZACAO, LOGRADOURO_ID, LOGRADOURO_ID_BAIRRO, "
             "CORRESPONDENCIA_ID, "
             "CORRESPONDENCIA_ID_BAIRRO, SU_CALCAMENTO, SU_ILUMINACAO, SU_LIMPEZA, SU_AGUA, SU_COLETA_LIXO, "
             "SU_ESGOTO, SU_SARJETA, SU_GALERIA_PLUVIAL, SU_TELEFONE, SU_FOSSA, SU_POCO, DATA, USUARIO) "
             "VALUES "
             "(:I, :S, :C, 1, 1, 1, :L, 1, 1, 'F', 'DONO', 1, 1, 1, 1, 1, 'N', 'N', 'N', 'N', 'N', 'N', 'N', "
             "'N', 'N', 'N', 'N', CURRENT_TIMESTAMP, 'TESTE')",
             {id, sequence, command, id});
    };
    // Property 1 gets the commands A, A, C and property 2 gets A, A, A, so they differ only in the
    // last sequence.
    for (int s = 1; s <= 3; ++s)
        property(1, s, s == 3 ? "C" : "A");
    for (int s = 1; s <= 3; ++s)
        property(2, s, "A");
    // The cancelled last sequence hides the whole property: the view must not fall back to
    // sequence 2, which is still an A row.
    EXPECT_EQ(Count(c, "VIEW_IMOVEL_ATUAL", "ID_IMOVEL = 1"), 0);
    EXPECT_EQ(Scalar(c, "SELECT ID_SEQUENCIA FROM VIEW_IMOVEL_ATUAL WHERE ID_IMOVEL = 2").AsInteger(), 3);
}

TEST(Steps01To16, GuardedStepsRunTwiceWithoutError) {
    TMigratedDatabase db(16);
    auto& c = *db.Connection();
    // UNION ALL keeps one row per table even when two counts are equal; a plain UNION would merge
    // them and hide a table.
    const auto before =
        Rows(c, "SELECT COUNT(*) FROM TI_FATOR_ITENS UNION ALL SELECT COUNT(*) FROM TB_SUBTIPOS "
                "UNION ALL SELECT COUNT(*) FROM TB_RECEITA UNION ALL SELECT COUNT(*) FROM TB_IR");
    // Back to version 0 in the version table only: every step runs again on a schema that has all it makes.
    Exec(c, "UPDATE VERSION SET CURRENT_VERSION = 0");
    const auto report = db.MigrateTo(16);
    EXPECT_TRUE(report.Finished) << "version " << report.ErrorVersion << ": " << report.Error;
    EXPECT_EQ(RecordedVersion(c), 16);
    // Equal counts show that the second run did not insert the seed rows of these four tables
    // again.
    EXPECT_EQ(Rows(c, "SELECT COUNT(*) FROM TI_FATOR_ITENS UNION ALL SELECT COUNT(*) FROM TB_SUBTIPOS "
                      "UNION ALL SELECT COUNT(*) FROM TB_RECEITA UNION ALL SELECT COUNT(*) FROM TB_IR"),
              before);
}

TEST(Steps01To16, AFailingStepLeavesTheLastGoodVersionAndAClearedFlag) {
    TMigratedDatabase db(9);
    auto& c = *db.Connection();
    // Version 10 adds the DAM type 6; a database that already has one refuses the insert.
    Exec(c, "INSERT INTO TI_DAM_TIPO (COD_DAM_TIPO, DESCRICAO) VALUES (6, 'OUTRO')");
    // The target is 16, but the run must stop at the first failing step, so nothing after version
    // 10 may be recorded.
    const auto report = db.MigrateTo(16);
    EXPECT_FALSE(report.Finished);
    EXPECT_EQ(report.ErrorVersion, 10);
    EXPECT_FALSE(report.Error.empty());
    // The version stays at the last completed step and the flag is cleared, so a later run can
    // start again at step 10. A flag left set would refuse it, as the next test shows.
    EXPECT_EQ(RecordedVersion(c), 9);
    EXPECT_FALSE(UpdatingFlag(c));
}

TEST(Steps01To16, AStaleUpdatingFlagRefusesTheRun) {
    TMigratedDatabase db(15);
    auto& c = *db.Connection();
    // Puts the database in the state of a run that never ended, although none is active.
    Exec(c, "UPDATE VERSION SET IS_UPDATING = 1");
    const auto report = db.MigrateTo(16);
    // Migrate does not raise, so the refusal arrives as a class name in the report. The refused
    // run must change neither the version nor the flag, since the flag may belong to another run.
    EXPECT_EQ(report.ErrorClass, "EMigrationAlreadyRunning");
    EXPECT_EQ(RecordedVersion(c), 15);
    EXPECT_TRUE(UpdatingFlag(c));
}

TEST(Step16, AnExisting2014RowIsUpdatedInPlaceOnTheTableOfItsVersion) {
    TMigratedDatabase db(15);
    auto& c = *db.Connection();
    // The row has the date that step 16 writes but wrong values. Taking its id from the sequence
    // keeps that id from being handed out again to a row added later.
    Exec(c, "INSERT INTO TB_IR (ID_IR, DATA, FAIXA1, ALIQUOTA1, DEDUCAO1, ALIQUOTA_IRPJ) "
            "VALUES (GEN_ID(TB_IR_PK, 1), DATE '2014-01-01', 1, 1, 1, 9)");
    const auto report = db.MigrateTo(16);
    ASSERT_TRUE(report.Finished) << report.Error;
    EXPECT_TRUE(report.Logged(16, "Adicionando Tabela de IR 2014..."));
    EXPECT_EQ(Count(c, "TB_IR"), 1);
    // FAIXA1 changes from 1 to 1787.77 and ALIQUOTA_IRPJ from 9 to 1.50, and DEDUCAO3, which the
    // insert left out, is filled. With the count still 1, this is the old row and not a second
    // one.
    EXPECT_EQ(Scalar(c, "SELECT FAIXA1 || '/' || DEDUCAO3 || '/' || ALIQUOTA_IRPJ FROM TB_IR").AsString(),
              "1787.77/602.96/1.50");
}

TEST(Step07, PropertyRowsGetTheirOwnersTypeDocumentAndName) {
    TMigratedDatabase db(6);
    auto& c = *db.Connection();
    Exec(c, "INSERT INTO TB_ATIVIDADE (ID_ATIVIDADE, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA) "
            "VALUES (1, 'SERVIÇO', 2, 'N', 'N')");
    // The owner has id 7 and the property id 1, so matching on the wrong id column would not find
    // this taxpayer.
    Exec(c, "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, CEP, ENDERECO_NUMERO, "
            "ID_LOGRADOURO, ID_BAIRRO, ID_ATIVIDADE) VALUES (7, 'J', '11222333000181', 'JOÃO & CIA', "
            "'01000000', '1', "
            "1, 1, 1)");
    Exec(c, "INSERT INTO TB_FATOR_LOCALIZACAO (ID_FATOR_LOCALIZACAO, DESCRICAO) VALUES (1, 'ZONA')");
    // Only ID_PROPRIETARIO points to the owner here. Type, document and name are not given, so
    // whatever the row holds of them afterwards comes from step 7.
    Exec(c,
         "INSERT INTO TB_IMOVEL (ID_IMOVEL, ID_SEQUENCIA, COMANDO, INSCRICAO_DISTRITO, INSCRICAO_SETOR, "
         "INSCRICAO_QUADRA, INSCRICAO_LOTE, INSCRICAO_UNIDADE, ID_PROPRIETARIO, ID_FATOR_LOCALIZACAO, "
         "LOGRADOURO_ID, LOGRADOURO_ID_BAIRRO, CORRESPONDENCIA_ID, CORRESPONDENCIA_ID_BAIRRO, SU_CALCAMENTO, "
         "SU_ILUMINACAO, SU_LIMPEZA, SU_AGUA, SU_COLETA_LIXO, SU_ESGOTO, SU_SARJETA, SU_GALERIA_PLUVIAL, "
         "SU_TELEFONE, SU_FOSSA, SU_POCO, DATA, USUARIO) VALUES (1, 1, 'I', 1, 1, 1, 1, 1, 7, 1, 1, 1, 1, 1, "
         "'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', CURRENT_TIMESTAMP, 'TESTE')");
    const auto report = db.MigrateTo(7);
    ASSERT_TRUE(report.Finished) << report.Error;
    EXPECT_EQ(
        Scalar(c, "SELECT PROPRIETARIO_TIPO || PROPRIETARIO_CPF_CNPJ || PROPRIETARIO_NOME FROM TB_IMOVEL")
            .AsString(),
        "J11222333000181JOÃO & CIA");
    // After the step a property may lack a registered owner or a document, but never the owner's
    // name.
    EXPECT_TRUE(ColumnNullable(c, "TB_IMOVEL", "ID_PROPRIETARIO"));
    EXPECT_FALSE(ColumnNullable(c, "TB_IMOVEL", "PROPRIETARIO_NOME"));
    EXPECT_TRUE(ColumnNullable(c, "TB_IMOVEL", "PROPRIETARIO_CPF_CNPJ"));
    EXPECT_TRUE(IndexExists(c, "TB_DAM", "TB_DAM_IDX1"));
}

TEST(Step11, WithoutAParametersRowTheRevenuesAreStillMade) {
    TMigratedDatabase db(10);
    auto& c = *db.Connection();
    // Step 11 normally links the revenues in the parameters row. Without that row there is nothing
    // to link, and the step must still finish.
    Exec(c, "DELETE FROM TB_PARAMETROS");
    const auto report = db.MigrateTo(11);
    ASSERT_TRUE(report.Finished) << report.Error;
    // One revenue for each link the parameters row can hold: IPTU, TCL, TCC, TIP and TLP. The
    // second count repeats 5 with the full condition, so no revenue deviates from value type V,
    // value 0 and no ceiling.
    EXPECT_EQ(Count(c, "TB_RECEITA"), 5);
    EXPECT_EQ(
        Count(c, "TB_RECEITA", "VALOR_TIPO = 'V' AND VALOR = 0 AND POSSUI_TETO = 'N' AND VALOR_TETO IS NULL"),
        5);
}

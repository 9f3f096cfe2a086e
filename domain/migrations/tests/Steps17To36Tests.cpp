// Schema versions 17 to 36: the procedures they create, the typed lines, the code tables, the permission rows
// and their digests, and version 32 on a base whose constraints carry names of the engine's own.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Utils.Encryption.h"
#include "Zuv.Migrations.SeedData.h"
#include "Zuv.Migrations.Testing.h"

using namespace Zuv::Migrations::Testing;
using Zuv::Migrations::CnaeSeedRows;
using Zuv::Migrations::Lcp116SeedRows;

namespace {

// The digest input is the four fields joined in this fixed order without separators, so group
// CAIXA, type T, item LAN_DIRF and permission A give the text "CAIXATLAN_DIRFA". TIPO and
// PERMISSOES take part here, while the layout of version 32 drops both and brings in the ID.
std::string OldPermissionDigest(const std::string& AGrupo, const std::string& ATipo, const std::string& AItem,
                                const std::string& APermissoes) {
    return Vantrel::Core::TEncryptionUtils::Md5_CHAVE_PRIVADA(AGrupo + ATipo + AItem + APermissoes);
}

// Groups "ADMIN" (administrative) and "CAIXA" (not), each with some old permission rows.
void AddGroupsWithOldRows(Platform::Db::IDBConnection& c) {
    PrepareMigrations();
    // The group code serves as its name too. The group HASH is the filler 'x', not a computed
    // digest; the tests check digests on the permission rows alone.
    for (const auto& [grupo, administrativo] : {std::pair{"ADMIN", "S"}, std::pair{"CAIXA", "N"}})
        Exec(c, "INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, ADMINISTRATIVO, HASH) VALUES (:G, :N, :A, 'x')",
             {grupo, grupo, administrativo});
    struct RRow {
        const char *Grupo, *Item;
    };
    // Each row stands for one outcome of the upgrade. TAB_ATIV_INS, TAB_ATIV and REL_NF_EMI_A come
    // out under new item names, while LAN_IPTU_LOTE_EDI and LAN_DIRF are held by the group that is
    // not administrative and must be gone from it at the end. Changing a row here changes the
    // expected sets in the tests that call this.
    for (const auto& row :
         {RRow{"CAIXA", "LAN_IPTU_LOTE_EDI"}, RRow{"CAIXA", "TAB_ATIV_INS"}, RRow{"CAIXA", "LAN_DIRF"},
          RRow{"ADMIN", "REL_NF_EMI_A"}, RRow{"ADMIN", "TAB_ATIV"}})
        Exec(c,
             "INSERT INTO TB_ACESSO_PERMISSOES (GRUPO, TIPO, ITEM, PERMISSOES, HASH) VALUES (:G, 'T', :I, "
             "'A', :H)",
             {row.Grupo, row.Item, OldPermissionDigest(row.Grupo, "T", row.Item, "A")});
}

// Gives the distinct items of one group. Being a set, it ignores row order and merges rows with
// the same item, so a comparison tells which items a group holds and not how many rows carry them.
std::set<std::string> Items(Platform::Db::IDBConnection& c, const std::string& AGrupo) {
    std::set<std::string> items;
    for (const auto& row : Rows(c, "SELECT ITEM FROM TB_ACESSO_PERMISSOES WHERE GRUPO = :G", {AGrupo}))
        items.insert(row[0].AsString());
    return items;
}

// Every row's digest in the layout of version 32 on: ID in decimal, GRUPO and ITEM, no separators.
void ExpectDigestsOfTheIdLayout(Platform::Db::IDBConnection& c) {
    const auto rows = Rows(c, "SELECT ID, GRUPO, ITEM, HASH FROM TB_ACESSO_PERMISSOES");
    // Without this check an upgrade that lost all permission rows would pass, since the loop below
    // would have nothing to compare.
    EXPECT_FALSE(rows.empty());
    // The expected digest is rebuilt from the row's own stored ID, GRUPO and ITEM. A row with ID 7
    // for CAIXA and LAN_DIRF hashes "7CAIXALAN_DIRF", so renumbering a row or renaming its item
    // without hashing again fails here.
    for (const auto& row : rows)
        EXPECT_EQ(row[3].AsString(),
                  Vantrel::Core::TEncryptionUtils::Md5_CHAVE_PRIVADA(std::to_string(row[0].AsInteger()) +
                                                                     row[1].AsString() + row[2].AsString()))
            << row[1].AsString() << " " << row[2].AsString();
}

} // namespace

TEST(SeedData, CompiledTablesHoldTheWholeTreeAndList) {
    EXPECT_NO_THROW(Zuv::Migrations::CheckCnaeSeed());
    EXPECT_NO_THROW(Zuv::Migrations::CheckLcp116Seed());
    const auto cnae = CnaeSeedRows();
    // The size is asserted, not just expected, because the lines after it index into the rows and
    // must not run on a shorter list.
    ASSERT_EQ(cnae.size(), 2384u);
    // Row 4 is the first full subclass: rows 0 to 3 lead down to it through section, division,
    // group and class, so the index also pins the order of the tree.
    EXPECT_STREQ(cnae[4].Subclasse, "0111-3/01");
    EXPECT_STREQ(cnae[4].Denominacao, "Cultivo de arroz");
    EXPECT_STREQ(cnae[0].Denominacao, "AGRICULTURA, PECUÁRIA, PRODUÇÃO FLORESTAL, PESCA E AQÜICULTURA");
    // The last code equals the number of rows, which ties the numbering to the list's length.
    // Adding a row means changing this, the size above and the counts in the version 36 test
    // together.
    EXPECT_EQ(cnae.back().Codigo, 2384);
    EXPECT_STREQ(cnae.back().Subclasse, "9900-8/00");
    // A level that a row does not have is a null pointer rather than an empty text. A section such
    // as row 0 has no division, and it is one of the 21 rows the database test finds with DIVISAO
    // NULL.
    EXPECT_EQ(cnae[0].Divisao, nullptr);
    const auto lcp = Lcp116SeedRows();
    ASSERT_EQ(lcp.size(), 238u);
    EXPECT_STREQ(lcp[0].Descricao, "Serviços de informática e congêneres.");
    EXPECT_STREQ(lcp.back().Codigo, "40.01");
    EXPECT_STREQ(lcp.back().Descricao, "Obras de arte sob encomenda.");
}

// Calls the selectable procedures with fixed inputs on a fully upgraded database, so it sees their
// final definitions, whichever version created or last changed them.
TEST(Steps17To36, ProceduresGiveTheirVectors) {
    TMigratedDatabase db(36);
    auto& c = *db.Connection();
    struct RCase {
        std::string In;
        TValue Out;
    };
    // Letters stand in for digits so that each position can be followed into the mask. Eleven
    // characters take the CPF form, fourteen the CNPJ form, and the other lengths tried, three and
    // zero, give NULL instead of an unformatted text.
    for (const auto& k : std::vector<RCase>{{"ABCDEFGHIJK", "ABC.DEF.GHI-JK"},
                                            {"ABCDEFGHIJKLMN", "AB.CDE.FGH/IJKL-MN"},
                                            {"ABC", nullptr},
                                            {"", nullptr}}) {
        const TValue out = Scalar(c, "SELECT RETORNO FROM CPF_CNPJ(:V)", {k.In});
        // Whether the value is NULL is compared first; the text is read just for the cases that
        // expect one.
        EXPECT_EQ(out.IsNull(), k.Out.IsNull()) << k.In;
        if (!k.Out.IsNull()) {
            EXPECT_EQ(out.AsString(), k.Out.AsString()) << k.In;
        }
    }
    struct RDigit {
        std::string In;
        int Dv;
    };
    // Digits are weighted 2, 1, 2, 1 from the right and the digits of each product are added. For
    // 5, 5 x 2 = 10 adds 1 + 0 = 1, and 10 - 1 = 9. For 81630000001 the sum is 2 + 3 + 3 + 1 + 7 =
    // 16, which leaves 10 - 6 = 4. A sum ending in 0 gives 0 and not 10, as "0" and the empty text
    // show.
    for (const auto& k :
         std::vector<RDigit>{{"5", 9}, {"0", 0}, {"", 0}, {"81630000001", 4}, {"40310000042", 7}})
        EXPECT_EQ(Scalar(c, "SELECT DV FROM DV_MODULO10(:V)", {k.In}).AsInteger(), k.Dv) << k.In;
    // A character that is not a digit must raise an error and not be skipped or counted as zero.
    EXPECT_ANY_THROW(Scalar(c, "SELECT DV FROM DV_MODULO10(:V)", {"12A"}));
}

// Stops at version 17 to store barcodes before LINHA_DIGITAVEL exists, then lets version 18 add
// the column and fill it for those rows.
TEST(Steps17To36, TypedLinesFollowTheCollectionRuleOfTheirValueKind) {
    TMigratedDatabase db(17);
    auto& c = *db.Connection();
    struct RCase {
        int Id;
        TValue Barcode;
        TValue Line;
    };
    // The third digit of the barcode chooses the check digit: 6 uses modulo 10 and 8 uses modulo
    // 11. For block 81800000001, weights 2 to 9 from the right, starting over after 9, give 2 + 16
    // + 3 + 32 = 53; 53 mod 11 is 9, and 11 - 9 = 2. The two barcodes differ in that digit alone,
    // so the second and third blocks show both rules on the same input. A blank or NULL barcode
    // leaves the line NULL.
    const std::vector<RCase> cases = {
        {1, "81630000001234501232024031000004200000000000",
         "81630000001-4  23450123202-4  40310000042-7  00000000000-0  "},
        {2, "81800000001234501232024031000004200000000000",
         "81800000001-2  23450123202-5  40310000042-8  00000000000-0  "},
        {3, "   ", nullptr},
        {4, nullptr, nullptr},
    };
    for (const auto& k : cases)
        Exec(c,
             "INSERT INTO TB_DAM (ID_DAM, PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, "
             "BASE_CALCULO_ALIQUOTA, "
             "CODIGO_BARRAS) VALUES (:ID, 1, 1, 10, -1, :B)",
             {k.Id, k.Barcode});
    // The same database is carried on, and c still refers to its connection afterwards, so the
    // checks below read the very rows inserted above.
    const auto report = db.MigrateTo(18);
    ASSERT_TRUE(report.Finished) << report.Error;
    EXPECT_TRUE(report.Logged(18, "Calculando Linha Digitável dos DAMs já existentes..."));
    for (const auto& k : cases) {
        const TValue line = Scalar(c, "SELECT LINHA_DIGITAVEL FROM TB_DAM WHERE ID_DAM = :ID", {k.Id});
        EXPECT_EQ(line.IsNull(), k.Line.IsNull()) << k.Id;
        if (!k.Line.IsNull()) {
            EXPECT_EQ(line.AsString(), k.Line.AsString()) << k.Id;
            // The 44 digits form four blocks of 11. Each becomes 15 characters with its hyphen,
            // check digit and two spaces, the last one included, and 4 x 15 = 60. Trimming the
            // trailing spaces would break this length.
            EXPECT_EQ(line.AsString().size(), 60u);
        }
    }
    // The rows went in with a rate of -1. Version 18 must turn it into 100 in all four, including
    // the two that get no typed line.
    EXPECT_EQ(Count(c, "TB_DAM", "BASE_CALCULO_ALIQUOTA = 100"), 4);
    const auto columns = Columns(c, "TB_DAM");
    const auto barcode = std::find(columns.begin(), columns.end(), "CODIGO_BARRAS");
    ASSERT_NE(barcode, columns.end());
    // The new column has to stand directly after the barcode, not at the end of the table where an
    // added column lands by default.
    EXPECT_EQ(*(barcode + 1), "LINHA_DIGITAVEL");
}

// Checks the end state of an upgrade without any test rows: what the versions seed, and which
// tables, columns, keys, sequences and procedures remain or are gone.
TEST(Steps17To36, Version36HoldsTheCodeTablesSeriesModelsAndKeys) {
    TMigratedDatabase db(36);
    auto& c = *db.Connection();
    EXPECT_EQ(Count(c, "TI_CNAE"), 2384);
    // These five counts split the tree by the deepest level filled in, and each row falls into
    // exactly one of them: 21 + 87 + 285 + 673 + 1318 = 2384, the total above.
    EXPECT_EQ(Count(c, "TI_CNAE", "DIVISAO IS NULL"), 21);
    EXPECT_EQ(Count(c, "TI_CNAE", "DIVISAO IS NOT NULL AND GRUPO IS NULL"), 87);
    EXPECT_EQ(Count(c, "TI_CNAE", "GRUPO IS NOT NULL AND CLASSE IS NULL"), 285);
    EXPECT_EQ(Count(c, "TI_CNAE", "CLASSE IS NOT NULL AND SUBCLASSE IS NULL"), 673);
    EXPECT_EQ(Count(c, "TI_CNAE", "SUBCLASSE IS NOT NULL"), 1318);
    EXPECT_EQ(Count(c, "TI_CNAE", "NOTA_EXPLICATIVA IS NOT NULL"), 0);
    EXPECT_EQ(Scalar(c, "SELECT DENOMINACAO FROM TI_CNAE WHERE CODIGO = 2384").AsString(),
              "Organismos internacionais e outras instituições extraterritoriais");
    EXPECT_EQ(Count(c, "TI_LCP116"), 238);
    EXPECT_EQ(Count(c, "TI_LCP116", "DESCRICAO = '  (VETADO)'"), 5);
    // CHAR_LENGTH counts characters and not bytes, so accented letters count once. The longest
    // text guards against descriptions being cut to a shorter column.
    EXPECT_EQ(Scalar(c, "SELECT MAX(CHAR_LENGTH(DESCRICAO)) FROM TI_LCP116").AsInteger(), 487);
    EXPECT_EQ(Count(c, "TI_GENERICA"), 14);

    EXPECT_EQ(Count(c, "TC_SELIC"), 86);
    EXPECT_EQ(Count(c, "TC_SELIC", "ANO = 2015 AND MES = 2 AND VALOR = 0.82"), 1);
    EXPECT_EQ(Count(c, "TC_SELIC", "ANO = 2008 AND MES = 1 AND VALOR = 0.93"), 1);
    EXPECT_EQ(Count(c, "TB_IR", "DATA = DATE '2015-04-01' AND FAIXA4 = 4664.69 AND ALIQUOTA_IRPJ = 1.5"), 1);
    // The ID 999 is new but the year and month are already seeded. The insert must fail on that
    // pair, which shows that February 2015 stays unique although the table now has an ID column.
    EXPECT_ANY_THROW(Exec(c, "INSERT INTO TC_SELIC (ID, ANO, MES, VALOR) VALUES (999, 2015, 2, 1)"));

    const std::string legislacao = Scalar(c, "SELECT LEGISLACAO FROM TB_MODELO_CERTIDAO_NEGATIVA").AsString();
    // Finding the text at position 0 means the legislation starts with it. The placeholder in
    // braces must be stored as it stands, not replaced during the upgrade.
    EXPECT_EQ(legislacao.rfind("A {EMPRESA_NOME}, no uso de suas atribuições legais", 0), 0u);
    // The blank line between paragraphs has to survive as carriage return and line feed pairs.
    EXPECT_NE(legislacao.find("tributos municipais.\r\n\r\n"), std::string::npos);
    EXPECT_FALSE(ColumnNullable(c, "TB_PARAMETROS", "MODELO_CERTIDAO_NEGATIVA_ID"));
    EXPECT_FALSE(ColumnExists(c, "TB_PARAMETROS", "CERTIDAO_LEGISLACAO"));

    EXPECT_EQ(Columns(c, "TB_PARAMETROS").front(), "ID");
    // The parameter row's key is a GUID in text form: 32 lower-case hexadecimal digits in groups
    // of 8, 4, 4, 4 and 12, without braces. Upper-case digits would not match.
    EXPECT_TRUE(std::regex_match(Scalar(c, "SELECT ID FROM TB_PARAMETROS").AsString(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    EXPECT_TRUE(ConstraintExists(c, "TB_PARAMETROS", "TB_PARAMETROS_PKY"));
    EXPECT_FALSE(ConstraintExists(c, "TB_PARAMETROS", "INTEG_75"));

    for (const char* table :
         {"TB_FATOR_LOCALIZACAO_VALORES", "TB_FATOR_VALORES", "TB_RETORNO_BANCARIO_REGISTROS",
          "TB_SUBTIPOS_VALORES", "TC_SELIC", "TB_IMOVEL"})
        EXPECT_TRUE(ColumnExists(c, table, "ID")) << table;
    EXPECT_TRUE(ColumnExists(c, "TB_IMOVEL", "CODIGO"));
    EXPECT_TRUE(ColumnExists(c, "TB_DAM", "CODIGO_IMOVEL"));
    EXPECT_TRUE(SequenceExists(c, "SEQ_TB_IMOVEL_CODIGO"));
    EXPECT_FALSE(SequenceExists(c, "TB_IMOVEL_PK_ID"));
    EXPECT_TRUE(ViewExists(c, "VIEW_IMOVEL_ATUAL"));
    EXPECT_TRUE(ColumnExists(c, "TB_CONTRIBUINTE", "INSCRICAO_CADASTRO_IMOB"));
    EXPECT_TRUE(ColumnExists(c, "TB_CONTRIBUINTE", "ID_SERVICO"));
    EXPECT_FALSE(TableExists(c, "TB_ATIVIDADE"));
    EXPECT_FALSE(SequenceExists(c, "TB_ATIVIDADE_PK"));
    for (const char* procedure : {"CPF_CNPJ", "DV_MODULO10", "IPTU_LOTE_PROCESSA", "TRIM_TABELAS",
                                  "CONTRIBUINTE_ULTIMO_ALVARA", "NOTA_FISCAL_PROX_CODIGO"})
        EXPECT_TRUE(ProcedureExists(c, procedure)) << procedure;
    // That the procedure exists does not show that its statements still suit the upgraded tables,
    // so it is also run once.
    EXPECT_NO_THROW(Exec(c, "EXECUTE PROCEDURE TRIM_TABELAS"));
}

// Rows enter at version 16 with digests of the old layout and pass through each later step that
// adds, renames, removes or rehashes permissions.
TEST(Steps17To36, PermissionRowsEndInTheIdLayoutWithTheirDigests) {
    TMigratedDatabase db(16);
    auto& c = *db.Connection();
    AddGroupsWithOldRows(c);
    const auto report = db.MigrateTo(36);
    ASSERT_TRUE(report.Finished) << report.Error;
    EXPECT_TRUE(report.Logged(24, "Ajustando permissões do grupo...CAIXA"));
    EXPECT_TRUE(report.Logged(25, "Ajustando permissões do grupo CAIXA"));

    // ID is the last column here, unlike in TB_PARAMETROS where it is the first. TIPO and
    // PERMISSOES are gone.
    EXPECT_EQ(Columns(c, "TB_ACESSO_PERMISSOES"), (std::vector<std::string>{"GRUPO", "ITEM", "HASH", "ID"}));
    EXPECT_TRUE(ConstraintExists(c, "TB_ACESSO_PERMISSOES", "PKY_TB_ACESSO_PERMISSOES"));
    // Both groups end up with these, though neither had one of them before the upgrade.
    const std::set<std::string> everyGroup = {"REL_IMO_BAIR",
                                              "REL_ITBI_EMI",
                                              "REL_ITBI_CAN",
                                              "REL_HABITE",
                                              "REL_HABITE_EMI",
                                              "REL_HABITE_CAN",
                                              "TAB_MODELO_CERTIDAO",
                                              "TAB_MODELO_CERTIDAO_MENU",
                                              "TAB_MODELO_CERTIDAO_INS",
                                              "TAB_MODELO_CERTIDAO_EDI",
                                              "TAB_MODELO_CERTIDAO_DEL"};
    const std::set<std::string> adminOnly = {"LAN_IPTU_LOTE_EDI", "LAN_IPTU_LANC_IMP_MEMO", "LAN_DIRF",
                                             "LAN_DIRF_MENU",     "LAN_DIRF_EXP",           "LAN_DAM_VENC",
                                             "REL_ITBI"};
    // CAIXA keeps one of its three rows, TAB_ATIV_INS under the name TAB_SERV_INS, which makes 11
    // + 1 = 12 items. ADMIN gets the 7 administrative items and its two renamed rows, 11 + 7 + 2 =
    // 20. The sets are compared whole, so a surplus item fails just like a lacking one.
    std::set<std::string> caixa = everyGroup, admin = everyGroup;
    caixa.insert("TAB_SERV_INS");
    admin.insert(adminOnly.begin(), adminOnly.end());
    admin.insert({"REL_NF_EMI_S", "TAB_SERV"});
    EXPECT_EQ(Items(c, "CAIXA"), caixa);
    EXPECT_EQ(Items(c, "ADMIN"), admin);
    EXPECT_EQ(Count(c, "TB_ACESSO_PERMISSOES", "ID IS NULL"), 0);
    ExpectDigestsOfTheIdLayout(c);
}

// Version 32 replaces keys and drops a table that others refer to. This test makes sure it finds
// the constraints involved by what they are, since the names it might expect are absent.
TEST(Steps17To36, Version32CompletesWhenTheBaseConstraintsCarryGeneratedNames) {
    TMigratedDatabase db(31);
    auto& c = *db.Connection();
    AddGroupsWithOldRows(c);
    // The same constraints, named by the engine: drop each fixed name and add the constraint without a name.
    Exec(c, "ALTER TABLE TB_ACESSO_PERMISSOES DROP CONSTRAINT INTEG_21");
    Exec(c, "ALTER TABLE TB_ACESSO_PERMISSOES ADD PRIMARY KEY (GRUPO, TIPO, ITEM)");
    Exec(c, "ALTER TABLE TB_ACESSO_PERMISSOES ADD CHECK (TIPO IN ('M', 'T'))");
    // The foreign keys on ID_ATIVIDADE matter because version 32 removes TB_ATIVIDADE, and the
    // engine refuses to drop a table that is still referenced.
    Exec(c, "ALTER TABLE TB_CONTRIBUINTE DROP CONSTRAINT INTEG_153");
    Exec(c,
         "ALTER TABLE TB_CONTRIBUINTE ADD FOREIGN KEY (ID_ATIVIDADE) REFERENCES TB_ATIVIDADE (ID_ATIVIDADE)");
    Exec(c, "ALTER TABLE TB_NOTA_FISCAL DROP CONSTRAINT INTEG_169");
    Exec(c,
         "ALTER TABLE TB_NOTA_FISCAL ADD FOREIGN KEY (ID_ATIVIDADE) REFERENCES TB_ATIVIDADE (ID_ATIVIDADE)");
    Exec(c, "ALTER TABLE TC_SELIC DROP CONSTRAINT INTEG_47");
    Exec(c, "ALTER TABLE TC_SELIC ADD PRIMARY KEY (ANO, MES)");
    Exec(c, "ALTER TABLE TB_PARAMETROS DROP CONSTRAINT INTEG_75");
    Exec(c, "ALTER TABLE TB_PARAMETROS ADD PRIMARY KEY (CNPJ)");
    // Firebird names an unnamed constraint INTEG_ plus a number, so a generated name could happen
    // to equal a fixed one. The assertion ends the test in that case, as the upgrade would then
    // not be tried under foreign names.
    const std::pair<const char*, const char*> fixed[] = {{"TB_ACESSO_PERMISSOES", "INTEG_21"},
                                                         {"TB_ACESSO_PERMISSOES", "INTEG_17"},
                                                         {"TB_CONTRIBUINTE", "INTEG_153"},
                                                         {"TB_NOTA_FISCAL", "INTEG_169"},
                                                         {"TC_SELIC", "INTEG_47"},
                                                         {"TB_PARAMETROS", "INTEG_75"}};
    for (const auto& [table, name] : fixed)
        ASSERT_FALSE(ConstraintExists(c, table, name)) << name;

    const auto report = db.MigrateTo(36);
    ASSERT_TRUE(report.Finished) << report.Error;
    EXPECT_TRUE(report.Logged(32, "Reestruturando tabela \"TB_ACESSO_PERMISSOES\""));
    EXPECT_EQ(Columns(c, "TB_ACESSO_PERMISSOES"), (std::vector<std::string>{"GRUPO", "ITEM", "HASH", "ID"}));
    EXPECT_TRUE(ConstraintExists(c, "TB_ACESSO_PERMISSOES", "PKY_TB_ACESSO_PERMISSOES"));
    EXPECT_TRUE(ConstraintExists(c, "TB_ACESSO_PERMISSOES", "TB_ACESSO_PERMISSOES_UN01"));
    // The check on TIPO has no known name, so it is counted by type in the system table. It has to
    // go together with the column it tests.
    EXPECT_EQ(Count(c, "RDB$RELATION_CONSTRAINTS",
                    "RDB$RELATION_NAME = 'TB_ACESSO_PERMISSOES' AND RDB$CONSTRAINT_TYPE = 'CHECK'"),
              0);
    EXPECT_TRUE(ConstraintExists(c, "TC_SELIC", "PKY_TC_SELIC"));
    EXPECT_TRUE(ConstraintExists(c, "TB_PARAMETROS", "TB_PARAMETROS_PKY"));
    EXPECT_TRUE(ConstraintExists(c, "TB_CONTRIBUINTE", "TB_CONTRIBUINTE_FK01"));
    EXPECT_FALSE(TableExists(c, "TB_ATIVIDADE"));
    // The row was added at version 31 as TAB_ATIV_INS, so the rename seen here happens in version
    // 32 or later.
    EXPECT_EQ(Items(c, "CAIXA").count("TAB_SERV_INS"), 1u);
    ExpectDigestsOfTheIdLayout(c);
}

TEST(Steps17To36, NextInvoiceNumberIsTheFirstFreeAboveTheDaysLowest) {
    // Version 28 still has TB_ATIVIDADE, which version 32 removes; the rows below are written for
    // that older shape.
    TMigratedDatabase db(28);
    auto& c = *db.Connection();
    // The invoices below refer to activity 1, so it has to exist before them.
    Exec(c, "INSERT INTO TB_ATIVIDADE (ID_ATIVIDADE, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA, "
            "REDUCAO_BASE_CALCULO) VALUES (1, 'SERVICO', 2, 'N', 'N', 0)");
    const auto next = [&c](const char* day) {
        return Scalar(c, "SELECT PROX_CODIGO FROM NOTA_FISCAL_PROX_CODIGO(CAST(:D AS DATE))", {day})
            .AsInteger();
    };
    // With no invoices stored the numbering starts at 1.
    EXPECT_EQ(next("2024-03-10"), 1);
    struct RInvoice {
        int Codigo;
        const char* Day;
    };
    // Arguments follow the first appearance of each parameter name, so :D is given once although
    // the statement uses it twice.
    for (const auto& k : {RInvoice{5, "2024-03-10"}, RInvoice{7, "2024-03-10"}, RInvoice{6, "2024-03-09"},
                          RInvoice{9, "2024-03-01"}})
        Exec(c,
             "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, DATA_LANCAMENTO, "
             "DATA_VENCIMENTO, "
             "QTD_EMITIDA, TIPO_RECIBO, STATUS, ID_PRESTADOR, ID_TOMADOR, ID_ATIVIDADE) VALUES (:ID, :C, "
             "CAST(:D AS DATE), CAST(:D AS DATE), 1, 'B', 'N', 1, 1, 1)",
             {k.Codigo, k.Codigo, k.Day});
    // The lowest number of that day is 5. 5 and 7 are taken by the day itself and 6 by the day
    // before, so 8 is the first free one, although 9 is already in use.
    EXPECT_EQ(next("2024-03-10"), 8);
    // Days without invoices of their own get 10, one above 9, whether they come after the stored
    // dates or between them. 1 February lies before them all and starts at 1.
    EXPECT_EQ(next("2024-03-11"), 10);
    EXPECT_EQ(next("2024-03-05"), 10);
    EXPECT_EQ(next("2024-02-01"), 1);
}

TEST(Steps17To36, BatchCountersComeFromTheAssessmentsAndAreZeroForAnEmptyBatch) {
    TMigratedDatabase db(36);
    auto& c = *db.Connection();
    // The exercise parameters are no part of the counters: the batches stand without them here.
    Exec(c, "ALTER TABLE TB_IPTU_LOTES DROP CONSTRAINT TB_IPTU_LOT_FK1");
    // QTD_LANCAMENTOS starts at 99, a wrong value on purpose: the procedure must overwrite it with
    // 6 and 0 and not add to it or leave it.
    for (const int lote : {1, 2})
        Exec(c,
             "INSERT INTO TB_IPTU_LOTES (ID_LOTE, DATA_EXERCICIO, DATA_LANCAMENTO, "
             "DATA_VENCIMENTO_COTA_UNICA, "
             "FAIXA_INICIAL_DISTRITO, FAIXA_FINAL_DISTRITO, STATUS, STATUS_DATAHORA, STATUS_USUARIO, "
             "QTD_LANCAMENTOS) VALUES (:L, DATE '2024-01-01', DATE '2024-01-02', DATE '2024-03-10', 1, 1, "
             "'A', "
             "CURRENT_TIMESTAMP, 'ADMIN', 99)",
             {lote});
    // An exempt assessment counts with the sum of its tax and four fees; one of them NULL, it adds nothing.
    struct RAssessment {
        int Id;
        const char* Status;
        const char* Total;
        TValue Iptu, Tcl, Tcc, Tip, Tlp;
    };
    // The two exempt rows have a total of 0 but parts that are not, so an amount taken from the
    // total column would show up as 0. Amounts are passed as text and cast in SQL, which keeps
    // cents exact.
    for (const auto& a : {RAssessment{1, "P", "100.50", "90", "10.50", "0", "0", "0"},
                          RAssessment{2, "P", "200", "200", "0", "0", "0", "0"},
                          RAssessment{3, "Z", "0", "40", "2.25", "1", "0", "0.75"},
                          RAssessment{4, "Z", "0", "30", "5", nullptr, "0", "0"},
                          RAssessment{5, "N", "7", "7", "0", "0", "0", "0"},
                          RAssessment{6, "C", "1", "1", "0", "0", "0", "0"}})
        Exec(c,
             "INSERT INTO TB_IPTU_LANCAMENTOS (ID_LANCAMENTO, ID_LOTE, STATUS, STATUS_DATAHORA, "
             "STATUS_USUARIO, "
             "IPTU_VALOR_TOTAL, IPTU_VALOR, TCL_VALOR, TCC_VALOR, TIP_VALOR, TLP_VALOR) VALUES (:I, 1, :S, "
             "CURRENT_TIMESTAMP, 'ADMIN', CAST(:T AS NUMERIC(15,2)), CAST(:V AS NUMERIC(15,2)), CAST(:C AS "
             "NUMERIC(15,2)), CAST(:D AS NUMERIC(15,2)), CAST(:E AS NUMERIC(15,2)), CAST(:F AS "
             "NUMERIC(15,2)))",
             {a.Id, a.Status, a.Total, a.Iptu, a.Tcl, a.Tcc, a.Tip, a.Tlp});
    for (const int lote : {1, 2})
        Exec(c, "EXECUTE PROCEDURE IPTU_LOTE_PROCESSA(:L)", {lote});
    // Reads the counters as text in the order of the SELECT. Amounts are multiplied by 100 to
    // compare whole cents, and NULL is spelled out so that it cannot pass for a zero.
    const auto counters = [&c](int lote) {
        const auto rows =
            Rows(c,
                 "SELECT QTD_LANCAMENTOS, VALOR_PROCESSADO * 100, VALOR_EMITIDO * 100, "
                 "VALOR_ISENTO * 100, QTD_NOVO, QTD_PROCESSADO, QTD_EMITIDO, QTD_INCONSISTENTE, "
                 "QTD_ISENTO, QTD_CANCELADO FROM TB_IPTU_LOTES WHERE ID_LOTE = :L",
                 {lote});
        std::vector<std::string> values;
        for (const auto& v : rows.at(0))
            values.push_back(v.IsNull() ? "NULL" : std::to_string(v.AsInt64()));
        return values;
    };
    // Processed: 100.50 + 200 = 300.50, thus 30050. Exempt: 40 + 2.25 + 1 + 0 + 0.75 = 44.00, thus
    // 4400; the row with the NULL fee is counted among the two exempt ones but adds no amount. The
    // one new and the one cancelled row bring the count to 6.
    EXPECT_EQ(counters(1),
              (std::vector<std::string>{"6", "30050", "0", "4400", "1", "2", "0", "0", "2", "1"}));
    // The empty batch must hold zeros, not the NULL that SQL gives for a sum over no rows.
    EXPECT_EQ(counters(2), (std::vector<std::string>{"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
}

TEST(Steps17To36, TheServiceWithKeyZeroMovesToTheNextGeneratedKey) {
    TMigratedDatabase db(33);
    auto& c = *db.Connection();
    // GEN_ID with a step of 0 reads the generator without moving it. Reading it before the upgrade
    // lets the test expect the very next value, whatever number the earlier versions left.
    const int before = Scalar(c, "SELECT GEN_ID(TB_SERVICO_PK, 0) FROM RDB$DATABASE").AsInteger();
    Exec(c, "INSERT INTO TB_SERVICO (ID_SERVICO, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA, "
            "REDUCAO_BASE_CALCULO) VALUES (0, 'SERVICO ZERO', 2, 'N', 'N', 0)");
    const auto report = db.MigrateTo(34);
    ASSERT_TRUE(report.Finished) << report.Error;
    EXPECT_EQ(Count(c, "TB_SERVICO", "ID_SERVICO = 0"), 0);
    EXPECT_EQ(Scalar(c, "SELECT ID_SERVICO FROM TB_SERVICO WHERE DESCRICAO = 'SERVICO ZERO'").AsInteger(),
              before + 1);
}

namespace {

// Drops the table's foreign keys except the named ones, so that a test row needs none of the rows they name.
void DropForeignKeysBut(Platform::Db::IDBConnection& c, const std::string& ATable,
                        const std::set<std::string>& AKeep) {
    // This lists the keys the table itself holds; keys in other tables that point to it stay. TRIM
    // is needed because the system table pads names with blanks, which would keep them from
    // matching AKeep. An empty AKeep drops them all.
    for (const auto& row : Rows(c,
                                "SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE "
                                "RDB$RELATION_NAME = :T AND "
                                "RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'",
                                {ATable}))
        if (!AKeep.count(row[0].AsString()))
            Exec(c, "ALTER TABLE " + ATable + " DROP CONSTRAINT " + row[0].AsString());
}

// Inserts a row with the given values; every other required column gets a plain value of its type.
void InsertRow(Platform::Db::IDBConnection& c, const std::string& ATable,
               const std::vector<std::pair<std::string, TValue>>& AValues) {
    std::vector<std::pair<std::string, TValue>> values = AValues;
    for (const auto& column : Columns(c, ATable)) {
        // Columns that may be NULL are left out of the statement unless the caller names them, so
        // the row stays as sparse as the table allows.
        if (ColumnNullable(c, ATable, column))
            continue;
        if (std::any_of(values.begin(), values.end(), [&](const auto& v) { return v.first == column; }))
            continue;
        const std::string type = ColumnType(c, ATable, column);
        // The type text may carry a length, so text types are matched by how they begin; VARCHAR
        // does not begin with CHAR and needs its own test. One letter fits any text length, and
        // the types left over take the number 1.
        if (type == "DATE" || type == "TIMESTAMP")
            values.emplace_back(column, TValue(Platform::Rtl::EncodeDate(2020, 1, 2)));
        else if (type.rfind("VARCHAR", 0) == 0 || type.rfind("CHAR", 0) == 0 || type.rfind("BLOB", 0) == 0)
            values.emplace_back(column, TValue("S"));
        else
            values.emplace_back(column, TValue(1));
    }
    std::string names, params;
    std::vector<TValue> args;
    // Each column name doubles as its parameter name, so A and B give "A, B" and ":A, :B". The
    // arguments are collected in the same loop to keep the same order, and a column must not occur
    // twice in the values.
    for (const auto& [name, value] : values) {
        names += (names.empty() ? "" : ", ") + name;
        params += (params.empty() ? ":" : ", :") + name;
        args.push_back(value);
    }
    Exec(c, "INSERT INTO " + ATable + " (" + names + ") VALUES (" + params + ")", args);
}

} // namespace

// Before version 32 a property is identified by code and sequence together, afterwards by one
// generated ID. The test builds references in the old form and checks that each one arrives at the
// same row in the new form.
TEST(Steps17To36, Version32KeysThePropertyTableByIdAndEveryReferenceFollows) {
    TMigratedDatabase db(31);
    auto& c = *db.Connection();
    PrepareMigrations();
    // The keys kept by name are in place when the upgrade starts, so it has to deal with them.
    // Their target rows are inserted before the rows that use them.
    DropForeignKeysBut(c, "TB_IMOVEL", {});
    DropForeignKeysBut(c, "TB_IPTU_LANCAMENTOS", {"TB_IPTU_LAN_FK2"});
    DropForeignKeysBut(c, "TB_ITBI", {"TB_ITBI_FK01"});
    DropForeignKeysBut(c, "TB_CONTRIBUINTE", {"INTEG_153"});
    DropForeignKeysBut(c, "TB_NOTA_FISCAL", {"INTEG_169"});
    // Properties by (code, sequence, command): 7 changed once, 8 cancelled, 9 with a gap, 10 cancelled last.
    struct RImovel {
        int Codigo, Sequencia;
        const char* Comando;
    };
    const RImovel imoveis[] = {{7, 1, "I"}, {7, 2, "A"},  {8, 1, "C"}, {9, 1, "I"},
                               {9, 3, "A"}, {10, 1, "I"}, {10, 2, "C"}};
    for (const auto& i : imoveis)
        InsertRow(c, "TB_IMOVEL",
                  {{"ID_IMOVEL", i.Codigo},
                   {"ID_SEQUENCIA", i.Sequencia},
                   {"COMANDO", i.Comando},
                   {"PROPRIETARIO_NOME", "DONO " + std::to_string(i.Codigo)}});
    // 41 is far above the highest code, 10. It makes clear later whether the code sequence was
    // carried over from this generator or worked out from the rows.
    Exec(c, "SET GENERATOR TB_IMOVEL_PK TO 41");
    // Assessments and ITBI documents on particular sequences.
    const std::pair<int, std::pair<int, int>> lancamentos[] = {{1, {7, 2}}, {2, {9, 3}}, {3, {7, 1}}};
    for (const auto& [id, imovel] : lancamentos)
        InsertRow(c, "TB_IPTU_LANCAMENTOS",
                  {{"ID_LANCAMENTO", id},
                   {"ID_IMOVEL", imovel.first},
                   {"ID_SEQUENCIA", imovel.second},
                   {"STATUS", "N"}});
    const std::pair<int, std::pair<int, int>> itbis[] = {{1, {9, 1}}, {2, {7, 2}}};
    for (const auto& [id, imovel] : itbis)
        InsertRow(c, "TB_ITBI",
                  {{"ID_ITBI", id}, {"ID_IMOVEL", imovel.first}, {"ID_SEQUENCIA", imovel.second}});
    // Activities become services under the same numbers.
    for (const auto& [id, descricao] : {std::pair{5, "CONSULTORIA"}, std::pair{12, "LIMPEZA"}})
        InsertRow(c, "TB_ATIVIDADE", {{"ID_ATIVIDADE", id}, {"DESCRICAO", descricao}, {"ISS_ALIQUOTA", 2}});
    // Set above the highest activity number, 12, for the same purpose: TB_SERVICO_PK must end at
    // 30 and so not reuse numbers given out earlier.
    Exec(c, "SET GENERATOR TB_ATIVIDADE_PK TO 30");
    InsertRow(c, "TB_CONTRIBUINTE", {{"ID_CONTRIBUINTE", 1}, {"ID_ATIVIDADE", 12}});
    InsertRow(c, "TB_CONTRIBUINTE", {{"ID_CONTRIBUINTE", 2}, {"ID_ATIVIDADE", 5}});
    InsertRow(c, "TB_NOTA_FISCAL",
              {{"ID_NOTA_FISCAL", 1}, {"ID_ATIVIDADE", 5}, {"ID_PRESTADOR", 1}, {"ID_TOMADOR", 1}});

    const auto report = db.MigrateTo(32);
    ASSERT_TRUE(report.Finished) << report.Error;
    EXPECT_TRUE(report.Logged(32, "Ajustando Chave Primária na tabela \"TB_IMOVEL\""));

    // The property table: a generated ID as its key, code and sequence under their new names, unique
    // together.
    EXPECT_TRUE(ColumnExists(c, "TB_IMOVEL", "ID"));
    EXPECT_FALSE(ColumnNullable(c, "TB_IMOVEL", "ID"));
    EXPECT_TRUE(ConstraintExists(c, "TB_IMOVEL", "PKY_TB_IMOVEL"));
    EXPECT_TRUE(IndexExists(c, "TB_IMOVEL", "UNQ_TB_IMOVEL"));
    EXPECT_FALSE(ColumnExists(c, "TB_IMOVEL", "ID_IMOVEL"));
    EXPECT_EQ(Count(c, "TB_IMOVEL"), 7);
    // Counting distinct IDs shows that each of the 7 rows got a value of its own, including those
    // that share a code.
    EXPECT_EQ(Scalar(c, "SELECT COUNT(DISTINCT ID) FROM TB_IMOVEL").AsInteger(), 7);
    // Finds the generated ID through the code and sequence, which the upgrade keeps, so the test
    // does not depend on the order in which IDs were given out.
    auto idOf = [&](int ACodigo, int ASequencial) {
        return Scalar(c, "SELECT ID FROM TB_IMOVEL WHERE CODIGO = :C AND SEQUENCIAL = :S",
                      {ACodigo, ASequencial})
            .AsInteger();
    };
    // Every assessment and ITBI document points at the row of its old code and sequence.
    for (const auto& [id, imovel] : lancamentos)
        EXPECT_EQ(
            Scalar(c, "SELECT ID_IMOVEL FROM TB_IPTU_LANCAMENTOS WHERE ID_LANCAMENTO = :I", {id}).AsInteger(),
            idOf(imovel.first, imovel.second))
            << id;
    for (const auto& [id, imovel] : itbis)
        EXPECT_EQ(Scalar(c, "SELECT ID_IMOVEL FROM TB_ITBI WHERE ID_ITBI = :I", {id}).AsInteger(),
                  idOf(imovel.first, imovel.second))
            << id;
    for (const char* table : {"TB_IPTU_LANCAMENTOS", "TB_ITBI"}) {
        EXPECT_FALSE(ColumnExists(c, table, "ID_SEQUENCIA")) << table;
        EXPECT_FALSE(ColumnExists(c, table, "ID_IMOVEL2")) << table;
    }
    EXPECT_TRUE(ConstraintExists(c, "TB_IPTU_LANCAMENTOS", "TB_IPTU_LAN_FK0"));
    EXPECT_TRUE(ConstraintExists(c, "TB_ITBI", "TB_ITBI_FK0"));
    // A reference to a row that does not exist is refused now.
    EXPECT_THROW(Exec(c, "UPDATE TB_ITBI SET ID_IMOVEL = 999 WHERE ID_ITBI = 1"), std::exception);

    // The current view: the highest sequence of each code, cancelled ones left out.
    std::vector<std::pair<int, int>> atuais;
    for (const auto& row : Rows(c, "SELECT CODIGO, SEQUENCIAL FROM VIEW_IMOVEL_ATUAL ORDER BY CODIGO"))
        atuais.emplace_back(row[0].AsInteger(), row[1].AsInteger());
    // Code 8 has one row, a cancelled one, and is left out. Code 10 is left out too: its highest
    // sequence, 2, is cancelled, and the view must not fall back to sequence 1. Code 9 shows 3 in
    // spite of the gap.
    EXPECT_EQ(atuais, (std::vector<std::pair<int, int>>{{7, 2}, {9, 3}}));

    // The code sequence continues from the old key; the key generator from the new IDs.
    EXPECT_TRUE(SequenceExists(c, "SEQ_TB_IMOVEL_CODIGO"));
    EXPECT_EQ(Scalar(c, "SELECT GEN_ID(SEQ_TB_IMOVEL_CODIGO, 0) FROM RDB$DATABASE").AsInteger(), 41);
    // TB_IMOVEL_PK held 41 as the source of codes and now serves the IDs, so it must have been set
    // anew to the highest ID.
    EXPECT_EQ(Scalar(c, "SELECT GEN_ID(TB_IMOVEL_PK, 0) FROM RDB$DATABASE").AsInteger(),
              Scalar(c, "SELECT MAX(ID) FROM TB_IMOVEL").AsInteger());
    EXPECT_FALSE(SequenceExists(c, "TB_IMOVEL_PK_ID"));

    // Taxpayers and invoices keep their activity numbers, now as service numbers.
    EXPECT_FALSE(TableExists(c, "TB_ATIVIDADE"));
    EXPECT_EQ(Scalar(c, "SELECT DESCRICAO FROM TB_SERVICO WHERE ID_SERVICO = 12").AsString(), "LIMPEZA");
    EXPECT_EQ(Scalar(c, "SELECT DESCRICAO FROM TB_SERVICO WHERE ID_SERVICO = 5").AsString(), "CONSULTORIA");
    EXPECT_EQ(Scalar(c, "SELECT ID_SERVICO FROM TB_CONTRIBUINTE WHERE ID_CONTRIBUINTE = 1").AsInteger(), 12);
    EXPECT_EQ(Scalar(c, "SELECT ID_SERVICO FROM TB_CONTRIBUINTE WHERE ID_CONTRIBUINTE = 2").AsInteger(), 5);
    EXPECT_EQ(Scalar(c, "SELECT ID_SERVICO FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1").AsInteger(), 5);
    EXPECT_FALSE(ColumnExists(c, "TB_CONTRIBUINTE", "ID_ATIVIDADE"));
    EXPECT_TRUE(ConstraintExists(c, "TB_CONTRIBUINTE", "TB_CONTRIBUINTE_FK01"));
    EXPECT_TRUE(ConstraintExists(c, "TB_NOTA_FISCAL", "TB_NOTA_FISCAL_FK01"));
    EXPECT_EQ(Scalar(c, "SELECT GEN_ID(TB_SERVICO_PK, 0) FROM RDB$DATABASE").AsInteger(), 30);
}

// The public-accounting entities on PostgreSQL: the unique marks that keep one exercise per year, one
// competence per month, one budget per exercise and codes per exercise or kind, and the logos read only when
// asked for.
#include <gtest/gtest.h>

#include "Platform.Db.Testing.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Suite.Modulos.Testing.h"
#include "Wox.Entidades.h"
#include "Wox.Registration.h"

namespace {

using Suite::Zuv::Testing::Executar;
using Suite::Zuv::Testing::Valor;

// Checks the mapped tables with plain SQL against a temporary PostgreSQL database, so the
// constraints themselves are tested and not the services. The fixture registers the classes, makes
// both schemas and lets the mapping create the tables; each test has its own database. One test
// inserts rows in sequence and compares each outcome with the expected one. The other changes a
// logo between loading its row and reading the property, to show when the column is fetched.
struct TBancoWox {
    Platform::Db::Testing::TTempPostgresDatabase Database;
    // The initializer uses Database, so Database must be declared first. Members are destroyed in
    // reverse order, which releases this connection before the temporary database goes.
    std::shared_ptr<Platform::Db::IDBConnection> Connection = Database.Connect();
    TBancoWox() {
        Suite::Wox::RegisterWoxClasses();
        Executar(*Connection, "CREATE SCHEMA comum");
        Executar(*Connection, "CREATE SCHEMA wox");
        Platform::Orm::TDatabaseManager(Connection, Platform::Orm::TMappingExplorer::Get("Wox"))
            .UpdateDatabase();
    }
};

TEST(WoxEntities, TheUniqueMarksRefuseASecondRowOnlyWhereTheyMust) {
    TBancoWox banco;
    auto& c = *banco.Connection;
    // The parent rows come first, so that the foreign keys of the cases below are met and
    // uniqueness is the only rule left to refuse a row.
    Executar(c, "INSERT INTO comum.TI_TIPO_PODER (CODIGO, DESCRICAO) VALUES (1, 'Executivo')");
    Executar(c, "INSERT INTO comum.TI_TIPO_ADMINISTRACAO (CODIGO, DESCRICAO) VALUES (1, 'Direta')");
    Executar(c, "INSERT INTO wox.TI_TIPO_ENTIDADE (CODIGO, DESCRICAO) VALUES (1, 'Administração')");
    Executar(c, "INSERT INTO wox.TI_FUNCAO_GOVERNO (CODIGO, DESCRICAO) VALUES (4, 'Administração')");
    Executar(c,
             "INSERT INTO wox.TI_SUBFUNCAO_GOVERNO (CODIGO, DESCRICAO) VALUES (122, 'Administração Geral')");
    // Two exercises let the same code be tried in both years: 'e1' stands for 2024 and 'e2' for
    // 2025.
    Executar(
        c,
        "INSERT INTO wox.TB_EXERCICIO (ID, ANO, ENCERRADO) VALUES ('e1', 2024, false), ('e2', 2025, false)");
    Executar(c, "INSERT INTO wox.TB_PROGRAMA_GOVERNO (ID, CODIGO, DESCRICAO, OBJETIVO) VALUES ('pg', '0001', "
                "'P', 'O')");
    Executar(
        c,
        "INSERT INTO wox.TB_APLICACAO_FONTE_RECURSO (ID, CODIGO, DESCRICAO) VALUES ('af', '100', 'Livre')");
    // The three prefixes end at VALUES, and each case appends one tuple. The values must follow
    // the column order given here.
    const std::string orgao =
        "INSERT INTO wox.TB_ORGAO_ORCAMENTARIO (ID, CODIGO, CNPJ, TITULO, TIPO_ENTIDADE_CODIGO, "
        "EXERCICIO_ID) VALUES ";
    const std::string unidade =
        "INSERT INTO wox.TB_UNIDADE_ORCAMENTARIA (ID, CODIGO, TITULO, TIPO_PODER_CODIGO, "
        "MES_SAGRES, TIPO_ADMINISTRACAO_CODIGO, ORGAO_ORCAMENTARIO_ID, EXERCICIO_ID) VALUES ";
    // TIPO_ACAO takes part in the uniqueness: with code '2001', 'a1' of kind 2 and 'a2' of kind 1
    // are both accepted, and 'a3' of kind 2 is refused because of 'a1'.
    const std::string acao =
        "INSERT INTO wox.TB_ACAO_GOVERNO (ID, TIPO_ACAO, CODIGO, DESCRICAO, MES_INCLUSAO, "
        "UNIDADE_ORCAMENTARIA_ID, FUNCAO_GOVERNO_CODIGO, SUBFUNCAO_GOVERNO_CODIGO, "
        "PROGRAMA_GOVERNO_ID, APLICACAO_FONTE_RECURSO_ID, PARTICIPA_PPA) VALUES ";
    // One insert, whether the database must accept it, and the text printed when the outcome
    // differs.
    struct RCaso {
        std::string Sql;
        bool Aceito;
        std::string Regra;
    };
    // The cases share one database and their order matters. An accepted row stays and is what a
    // later case collides with: 'c1' stores month 1 of 'e1', 'c2' passes because it belongs to
    // 'e2', and 'c3' repeats the first pair and is refused. Rows also serve as parents, so 'o1'
    // must be stored before 'u1', and 'u1' before 'a1'.
    for (const auto& k : std::vector<RCaso>{
             {"INSERT INTO wox.TB_EXERCICIO (ID, ANO, ENCERRADO) VALUES ('e3', 2024, false)", false,
              "one exercise a year"},
             {"INSERT INTO wox.TB_COMPETENCIA (ID, MES, ENCERRADO, EXERCICIO_ID) VALUES ('c1', 1, false, "
              "'e1')",
              true, "January of 2024"},
             {"INSERT INTO wox.TB_COMPETENCIA (ID, MES, ENCERRADO, EXERCICIO_ID) VALUES ('c2', 1, false, "
              "'e2')",
              true, "January of 2025"},
             {"INSERT INTO wox.TB_COMPETENCIA (ID, MES, ENCERRADO, EXERCICIO_ID) VALUES ('c3', 1, false, "
              "'e1')",
              false, "January of 2024 again"},
             {"INSERT INTO wox.TB_ORCAMENTO (ID, EXERCICIO_ID) VALUES ('b1', 'e1')", true,
              "the budget of 2024"},
             {"INSERT INTO wox.TB_ORCAMENTO (ID, EXERCICIO_ID) VALUES ('b2', 'e1')", false,
              "a second budget of 2024"},
             {orgao + "('o1', '01', '1', 'Prefeitura', 1, 'e1')", true, "organ 01 in 2024"},
             {orgao + "('o2', '01', '1', 'Prefeitura', 1, 'e2')", true, "organ 01 in 2025"},
             {orgao + "('o3', '01', '1', 'Câmara', 1, 'e1')", false, "organ 01 in 2024 again"},
             {unidade + "('u1', '0101', 'Gabinete', 1, 1, 1, 'o1', 'e1')", true, "unit 0101 in 2024"},
             {unidade + "('u2', '0101', 'Gabinete', 1, 1, 1, 'o2', 'e2')", true, "unit 0101 in 2025"},
             {unidade + "('u3', '0101', 'Outro', 1, 1, 1, 'o1', 'e1')", false, "unit 0101 in 2024 again"},
             {acao + "('a1', 2, '2001', 'Manter', 1, 'u1', 4, 122, 'pg', 'af', false)", true,
              "activity 2001"},
             {acao + "('a2', 1, '2001', 'Construir', 1, 'u1', 4, 122, 'pg', 'af', false)", true,
              "project 2001"},
             {acao + "('a3', 2, '2001', 'Manter outra', 1, 'u1', 4, 122, 'pg', 'af', false)", false,
              "activity 2001 again"}}) {
        bool aceito = true;
        try {
            // No transaction is opened around the loop: in PostgreSQL an error inside one makes
            // each later statement fail until a rollback, and one refused case would spoil the
            // rest.
            Executar(c, k.Sql);
        } catch (const Platform::Db::EDatabaseError& e) {
            aceito = false;
            // A refusal counts only when uniqueness caused it. Without this check, a missing
            // parent or a null column would pass as an expected refusal.
            EXPECT_EQ(e.Kind(), Platform::Db::TDatabaseErrorKind::UniqueViolation)
                << k.Regra << ": " << e.what();
        }
        EXPECT_EQ(aceito, k.Aceito) << k.Regra;
    }
    // A QDD record is unique per pair of expense nature and source of funds.
    EXPECT_EQ(Valor(c, "SELECT string_agg(a.attname, ',' ORDER BY a.attname) FROM pg_constraint k "
                       "JOIN pg_class t ON t.oid = k.conrelid JOIN pg_attribute a ON a.attrelid = t.oid "
                       "AND a.attnum = ANY(k.conkey) WHERE t.relname = 'tb_qdd_ficha' AND k.contype = 'u' "
                       "AND array_length(k.conkey, 1) = 2"),
              "fonte_recurso_id,natureza_despesa_id");
    // A count of 2 means that both columns exist. The names are in lower case because PostgreSQL
    // folds unquoted names that way in its catalog.
    EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = 'wox' AND "
                       "table_name = 'tb_empenho' AND column_name IN ('acesso', 'numero_empenho')"),
              "2");
}

TEST(WoxEntities, TheLogosOfTheParametersAreReadWhenAskedFor) {
    TBancoWox banco;
    auto& c = *banco.Connection;
    Executar(c, "INSERT INTO comum.TI_TIPO_PODER (CODIGO, DESCRICAO) VALUES (1, 'Executivo')");
    Executar(c, "INSERT INTO wox.TI_PERIODICIDADE_REL_LRF (CODIGO, DESCRICAO) VALUES (1, 'Bimestral')");
    Executar(c, "INSERT INTO wox.TI_TIPO_ATO_JURIDICO (CODIGO, DESCRICAO) VALUES (1, 'Lei')");
    Executar(c, "INSERT INTO comum.TI_CIDADE (CODIGO, DESCRICAO, UF) VALUES ('1721000', 'Palmas', 'TO')");
    Executar(
        c,
        "INSERT INTO comum.TB_ENDERECO (ID, TIPO_ENDERECO, LOGRADOURO, NUMERO, BAIRRO, CEP, CIDADE_CODIGO) "
        "VALUES ('en', 'C', 'Praça', '1', 'Centro', '77000000', '1721000')");
    // The parameter's address has a row here as well as in comum.TB_ENDERECO, both under the key
    // 'en'.
    Executar(c, "INSERT INTO wox.TB_PARAMETRO_ENDERECO (ENDERECO_ID) VALUES ('en')");
    // The doubled backslash reaches PostgreSQL as '\x0102', the hex form of the two bytes 1 and 2.
    // LOGOMARCA2 is left out and so stays null.
    Executar(
        c,
        "INSERT INTO wox.TB_PARAMETRO (ID, CNPJ, RAZAO_SOCIAL, SAGRES_CODIGO, RESOLUCAO_TCE, "
        "NOME_ESCRITORIO, "
        "NUMERACAO_AUTOMATICA, PERIODICIDADE_REL_LRF_CODIGO, TIPO_PODER_CODIGO, "
        "TIPO_ATO_JURIDICO_POSSE_CODIGO, "
        "LOGOMARCA1, ENDERECO_ID) VALUES ('p', '00000000000191', 'Município', '1', 'R', 'E', true, 1, 1, 1, "
        "'\\x0102', 'en')");
    // The manager has a connection of its own, so the update below comes from another session, as
    // a change by another user would.
    Platform::Orm::TObjectManager manager(banco.Database.Connect(),
                                          Platform::Orm::TMappingExplorer::Get("Wox"));
    auto parametro = manager.Find<Suite::Wox::TParametro>(Platform::Rtl::TValue(std::string("p")));
    // The test stops here when nothing was found, since the lines below dereference the pointer.
    ASSERT_TRUE(parametro);
    // This runs after Find and before the first access to the logo. Bytes loaded with the row
    // would still be {1, 2}, so reading {3, 4} proves that the column is fetched on access.
    Executar(c, "UPDATE wox.TB_PARAMETRO SET LOGOMARCA1 = '\\x0304'");
    EXPECT_EQ(parametro->Logomarca1(), (Platform::Rtl::TBytes{3, 4}))
        << "read at the first access, not with the row";
    // The null column reads as an empty byte array and not as an error.
    EXPECT_TRUE(parametro->Logomarca2().empty());
    // Follows two links, from the parameter to its address and from there to the city with code
    // '1721000'.
    EXPECT_EQ(parametro->Endereco()->Cidade()->Descricao(), "Palmas");
}

} // namespace

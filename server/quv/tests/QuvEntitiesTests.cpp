// The bids-and-contracts entities on PostgreSQL, with every model of these modules: each schema is built and
// a second update changes nothing; contract numbers are unique, committee members and bid suppliers unique
// within their committee and bid; long texts are read only when asked for; a new bid has its lists.
#include <gtest/gtest.h>

#include "Administracao.Registration.h"
#include "Censo.Registration.h"
#include "Legislacao.Registration.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Protocolo.Registration.h"
#include "Quv.Entidades.h"
#include "Quv.Registration.h"
#include "Suite.Modulos.Testing.h"

namespace {

using namespace Suite::Quv;
using Platform::Orm::TMappingExplorer;
using Platform::Orm::TObjectManager;
using Platform::Rtl::TValue;
using Suite::Zuv::Testing::Executar;
using Suite::Zuv::Testing::Valor;

// Checks the mapped entities against temporary PostgreSQL databases. Each test registers the
// classes first, because models are then looked up by name, creates the schemas with plain SQL and
// lets the database manager build the tables. Most rows are inserted by SQL, and the results are
// read from the catalogue, by SQL or through an object manager. Each test has its own database, so
// fixed ids such as 'l1' can be used again, but the registration runs once more for each test and
// has to be repeatable.
void RegistrarModulos() {
    RegisterQuvClasses();
    Suite::Protocolo::RegisterProtocoloClasses();
    Suite::Censo::RegisterCensoClasses();
    Suite::Legislacao::RegisterLegislacaoClasses();
}

// Member order matters: Connection is initialised from Database, so Database has to be declared
// before it, and is destroyed after it.
struct TBancoQuv {
    Platform::Db::Testing::TTempPostgresDatabase Database;
    std::shared_ptr<Platform::Db::IDBConnection> Connection = Database.Connect();
    TBancoQuv() {
        RegistrarModulos();
        // The update does not get an empty database: the schemas are made here, as the tables of
        // the Quv model are spread over more than the quv schema.
        for (const char* schema : {"comum", "administracao", "compras", "kuz", "quv"})
            Executar(*Connection, std::string("CREATE SCHEMA ") + schema);
        // Updating the Quv model alone also builds the comum, administracao and compras tables
        // that the tests below fill.
        Platform::Orm::TDatabaseManager(Connection, TMappingExplorer::Get("Quv")).UpdateDatabase();
    }
    // Calls Connect again instead of passing Connection, so what a manager reads depends on the
    // rows written through Connection being committed.
    std::unique_ptr<TObjectManager> Manager() {
        return std::make_unique<TObjectManager>(Database.Connect(), TMappingExplorer::Get("Quv"));
    }
};

TEST(QuvModels, EveryModelBuildsItsSchemaAndASecondUpdateChangesNothing) {
    RegistrarModulos();
    Platform::Db::Testing::TTempPostgresDatabase database;
    auto connection = database.Connect();
    // All the schemas exist before the first model is updated. There are eight schemas for seven
    // models: comum has no model of its own in the list below.
    for (const char* schema :
         {"comum", "administracao", "compras", "kuz", "quv", "protocolo", "censo", "legislacao"})
        Executar(*connection, std::string("CREATE SCHEMA ") + schema);
    for (const char* model : {"Administracao", "Compras", "Kuz", "Quv", "Protocolo", "Censo", "Legislacao"}) {
        Platform::Orm::TDatabaseManager(connection, TMappingExplorer::Get(model)).UpdateDatabase();
        // The second run uses a new manager, so it compares the model with the database afresh. An
        // entry in its result means that the database reports some mapping differently from how
        // the model declares it, and that the difference would come back at every update.
        EXPECT_TRUE(Platform::Orm::TDatabaseManager(connection, TMappingExplorer::Get(model))
                        .UpdateDatabase()
                        .empty())
            << model;
    }
    struct RTabelas {
        std::string Esquema;
        int Tabelas;
    };
    // Exact counts, taken after all the models have run: a table added to or removed from a
    // mapping must be changed here too. The catalogue view also lists views, so one created in
    // these schemas would raise its count. The comum schema is left out.
    for (const auto& t : std::vector<RTabelas>{{"administracao", 5},
                                               {"compras", 14},
                                               {"kuz", 1},
                                               {"quv", 32},
                                               {"protocolo", 4},
                                               {"censo", 1},
                                               {"legislacao", 2}}) {
        // The value is compared as text, so 32 tables must read as "32".
        EXPECT_EQ(Valor(*connection, "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" +
                                         t.Esquema + "'"),
                  std::to_string(t.Tabelas))
            << t.Esquema;
    }
    // The query selects the very name it filters on, so it gives "status" only when the column
    // exists. PostgreSQL folds unquoted names to lower case, which is why catalogue lookups use
    // lower case while the inserts may write upper case.
    EXPECT_EQ(Valor(*connection,
                    "SELECT column_name FROM information_schema.columns WHERE table_schema = 'quv' "
                    "AND table_name = 'tb_processo_compra' AND column_name = 'status'"),
              "status");
}

// A detail list whose foreign column is required keeps no row without its owner: the column is NOT NULL, and
// the owner's save writes it with each new detail, also into a joined subclass's table. The lists that do not
// cascade saves keep the column nullable, their details being stored before a list takes them.
TEST(QuvModels, TheForeignColumnsOfTheRequiredListsAreNotNull) {
    TBancoQuv banco;
    struct RCaso {
        std::string Esquema, Tabela, Coluna, Anulavel;
    };
    // The catalogue answers "NO" for a NOT NULL column. The first three cases are the required
    // lists; the last four, among them tecnico_id in the same schema, stay nullable.
    for (const auto& c :
         std::vector<RCaso>{{"compras", "tb_tipo_empresa_anexo", "fornecedor_tipo_empresa_id", "NO"},
                            {"compras", "tb_fornecedor_conta_bancaria", "fornecedor_id", "NO"},
                            {"compras", "tb_fornecedor_tecnico", "fornecedor_id", "NO"},
                            {"compras", "tb_fornecedor_tecnico_capacidade", "tecnico_id", "YES"},
                            {"quv", "tb_publicacao", "licitacao_id", "YES"},
                            {"quv", "tb_etapa_processo", "fluxo_id", "YES"},
                            {"quv", "tb_item_solicitacao_compra", "solicitacao_compra_id", "YES"}}) {
        EXPECT_EQ(Valor(*banco.Connection, "SELECT is_nullable FROM information_schema.columns WHERE "
                                           "table_schema = '" +
                                               c.Esquema + "' AND table_name = '" + c.Tabela +
                                               "' AND column_name = '" + c.Coluna + "'"),
                  c.Anulavel)
            << c.Tabela << "." << c.Coluna;
    }
    // With the base row 'a0' in place, the reference to the attachment holds, so the next insert
    // is left with the missing owner column as its reason to fail.
    Executar(*banco.Connection,
             "INSERT INTO compras.TB_FORNECEDOR_ANEXO (ID, TIPO, DESCRICAO, ARQUIVO) VALUES "
             "('a0', 'avulso', 'Sem tipo de empresa', '\\x00')");
    EXPECT_ANY_THROW(Executar(
        *banco.Connection, "INSERT INTO compras.TB_TIPO_EMPRESA_ANEXO (FORNECEDOR_ANEXO_ID) VALUES ('a0')"));

    auto tipo = std::make_shared<Suite::Compras::TTipoEmpresa>();
    tipo->SetDescricao("Microempresa");
    auto anexo = std::make_shared<Suite::Compras::TTipoEmpresaAnexo>();
    anexo->SetTipo("contrato social");
    anexo->SetDescricao("Contrato social consolidado");
    anexo->SetArquivo(Platform::Rtl::TBytes{1, 2, 3});
    tipo->Anexos().Add(anexo);
    // Only the owner is passed to Save; the attachment reaches the database through the list it
    // was added to.
    banco.Manager()->Save(tipo);
    // The description sits in the base table and the owner's id in the subclass table, so the join
    // finds the text only if both rows were written and the owner column was filled.
    EXPECT_EQ(Valor(*banco.Connection, "SELECT a.DESCRICAO FROM compras.TB_TIPO_EMPRESA_ANEXO t JOIN "
                                       "compras.TB_FORNECEDOR_ANEXO a ON a.ID = t.FORNECEDOR_ANEXO_ID WHERE "
                                       "t.FORNECEDOR_TIPO_EMPRESA_ID = '" +
                                           tipo->Id() + "'"),
              "Contrato social consolidado");
}

// The rows a bid needs, written straight into the tables.
void Cadastros(Platform::Db::IDBConnection& c) {
    // The responsible person goes in before the unit, whose RESPONSAVEL_ID names 'r1'.
    Executar(
        c,
        "INSERT INTO administracao.TB_RESPONSAVEL (ID, NOME, CPF, EMAIL) VALUES ('r1', 'Rui', '1', 'r@x')");
    Executar(
        c,
        "INSERT INTO administracao.TB_UNIDADE_ADMINISTRATIVA (ID, CODIGO, DESCRICAO, SIGLA, RESPONSAVEL_ID) "
        "VALUES ('u1', '01', 'Secretaria', 'SEC', 'r1')");
    // The four lookup tables take the same two columns. Each gets code 1, which Licitacao writes
    // into its four code columns.
    for (const char* tabela : {"TI_MODALIDADE", "TI_TIPO_LICITACAO", "TI_REGIME", "TI_INF_COMPLEMENTAR"})
        Executar(c, std::string("INSERT INTO quv.") + tabela + " (CODIGO, DESCRICAO) VALUES (1, 'Um')");
    // Two committees, so that one person can be placed on both.
    Executar(
        c, "INSERT INTO quv.TB_COMISSAO (ID, STATUS, TIPO, DESCRICAO) VALUES ('c1', 'A', 'P', 'Permanente'), "
           "('c2', 'A', 'E', 'Especial')");
    Executar(c, "INSERT INTO comum.TB_PESSOA (ID, TIPO, CPF_CNPJ, NOME_RAZAO_SOCIAL, DATA_CADASTRO_INCLUSAO) "
                "VALUES ('p1', 'F', '12345678909', 'Maria', now())");
}

// Inserts a bid in which only the id varies, and returns that id. The committee, unit and codes it
// names come from Cadastros, which must have run on the same database. Two bids made here share
// year and procedure numbers, so the table has to accept that.
std::string Licitacao(Platform::Db::IDBConnection& c, const std::string& AId) {
    Executar(c,
             "INSERT INTO quv.TB_LICITACAO (ID, EXERCICIO, VALOR_PREVISTO, NUMERO_PROCEDIMENTO, "
             "NUMERO_PROCESSO_ADMIN, COMISSAO_ID, CONTRATANTE_ID, MODALIDADE_CODIGO, TIPO_LICITACAO_CODIGO, "
             "REGIME_CODIGO, INF_COMPLEMENTAR_CODIGO, OBSERVACAO) VALUES ('" +
                 AId +
                 "', '2025', 10, '1', '2', "
                 "'c1', 'u1', 1, 1, 1, 1, 'primeira')");
    return AId;
}

TEST(QuvEntities, NumbersAndMembershipsAreUniqueWhereTheyMustBe) {
    TBancoQuv banco;
    auto& c = *banco.Connection;
    Cadastros(c);
    Licitacao(c, "l1");
    Licitacao(c, "l2");
    // The supplier 'f1' names company type 't1' and size code 1, so those two rows are inserted
    // before it.
    Executar(c, "INSERT INTO compras.TB_FORNECEDOR_TIPO_EMPRESA (ID, DESCRICAO) VALUES ('t1', 'Ltda')");
    Executar(c, "INSERT INTO comum.TI_TIPO_EMPRESA (CODIGO, DESCRICAO) VALUES (1, 'ME')");
    Executar(c, "INSERT INTO compras.TB_FORNECEDOR (ID, INSCRICAO_MUNICPAL, INSCRICAO_ESTADUAL, "
                "DEMONSTRACAO_CONTABIL, "
                "CERTIDAO_NEGATIVA_TIPO, CERTIDAO_NEGATIVA_ORGAO_EXPEDIDOR, CERTIDAO_NEGATIVA_NUMERO, "
                "TIPO_EMPRESA_ID, PORTE_EMPRESA_ID) VALUES ('f1', '1', '2', 'D', 'T', 'O', 'N', 't1', 1)");
    struct RCaso {
        std::string Primeiro, Segundo;
        bool SegundoAceito;
        std::string Regra;
    };
    // The cases run in order on one database and build on each other. "SELECT 1" stands where the
    // row to collide with is already stored: 'm3' repeats the pair p1 and c1 of 'm1', and 'b3' the
    // pair f1 and l1 of 'b1'. The ids always differ, so a refusal cannot come from a repeated id.
    for (
        const auto& k : std::vector<RCaso>{
            {"INSERT INTO quv.TB_CONTRATO (ID, NUMERO, OBJETO) VALUES ('k1', '001/2025', 'Obra')",
             "INSERT INTO quv.TB_CONTRATO (ID, NUMERO, OBJETO) VALUES ('k2', '001/2025', 'Outra')", false,
             "one contract per number"},
            {"INSERT INTO quv.TB_COLABORADOR_COMISSAO (ID, PESSOA_ID, COMISSAO_ID) VALUES ('m1', 'p1', 'c1')",
             "INSERT INTO quv.TB_COLABORADOR_COMISSAO (ID, PESSOA_ID, COMISSAO_ID) VALUES ('m2', 'p1', 'c2')",
             true, "a person sits on two committees"},
            {"SELECT 1",
             "INSERT INTO quv.TB_COLABORADOR_COMISSAO (ID, PESSOA_ID, COMISSAO_ID) VALUES ('m3', 'p1', 'c1')",
             false, "but on one committee once"},
            {"INSERT INTO quv.TB_LICITACAO_FORNECEDOR (ID, FORNECEDOR_ID, LICITACAO_ID) VALUES ('b1', 'f1', "
             "'l1')",
             "INSERT INTO quv.TB_LICITACAO_FORNECEDOR (ID, FORNECEDOR_ID, LICITACAO_ID) VALUES ('b2', 'f1', "
             "'l2')",
             true, "a supplier bids in two bids"},
            {"SELECT 1",
             "INSERT INTO quv.TB_LICITACAO_FORNECEDOR (ID, FORNECEDOR_ID, LICITACAO_ID) VALUES ('b3', 'f1', "
             "'l1')",
             false, "but in one bid once"}}) {
        // Kept outside the try block, so a failing first statement ends the test instead of
        // counting as a refusal.
        Executar(c, k.Primeiro);
        bool aceito = true;
        try {
            // After a refusal the loop goes on with the same connection. That needs the failed
            // statement to leave no transaction open, since PostgreSQL rejects further statements
            // in an aborted one.
            Executar(c, k.Segundo);
        } catch (const Platform::Db::EDatabaseError& e) {
            aceito = false;
            // A missing column or a broken reference would also clear aceito and satisfy the
            // comparison below; checking the kind makes sure that uniqueness was the cause.
            EXPECT_EQ(e.Kind(), Platform::Db::TDatabaseErrorKind::UniqueViolation) << k.Regra;
        }
        EXPECT_EQ(aceito, k.SegundoAceito) << k.Regra;
    }
}

TEST(QuvEntities, LongTextsAreReadWhenAskedForAndANewBidHasItsLists) {
    TBancoQuv banco;
    auto& c = *banco.Connection;
    Cadastros(c);
    Licitacao(c, "l1");
    // The occurrence inserted below names both this type and the contract 'k1', so they are stored
    // first.
    Executar(c, "INSERT INTO quv.TB_TIPO_OCORRENCIA (ID, DESCRICAO) VALUES ('to1', 'Atraso')");
    Executar(c, "INSERT INTO quv.TB_CONTRATO (ID, NUMERO, OBJETO) VALUES ('k1', '9/2025', 'Obra')");
    Executar(c, "INSERT INTO quv.TB_OCORRENCIA (ID, DATA_OCORRENCIA, TEXTO_OCORRENCIA, CONTRATO_ID, "
                "TIPO_OCORRENCIA_ID) VALUES ('o1', '2025-01-02', 'antes', 'k1', 'to1')");
    auto manager = banco.Manager();
    auto licitacao = manager->Find<TLicitacao>(TValue(std::string("l1")));
    auto ocorrencia = manager->Find<TOcorrencia>(TValue(std::string("o1")));
    // Stops the test if either row was not found, as both pointers are dereferenced below.
    ASSERT_TRUE(licitacao && ocorrencia);
    // Changed after the rows were read: what the properties answer is read at the first access.
    Executar(c, "UPDATE quv.TB_LICITACAO SET OBSERVACAO = 'depois' WHERE ID = 'l1'");
    Executar(c, "UPDATE quv.TB_OCORRENCIA SET TEXTO_OCORRENCIA = 'depois' WHERE ID = 'o1'");
    // Had Find already read the column, this would answer "primeira", the text Licitacao stored.
    EXPECT_EQ(licitacao->Observacao(), "depois");
    EXPECT_EQ(ocorrencia->TextoOcorrencia(), "depois");

    // Built without a manager, so its lists cannot come from a query: each must be usable and
    // empty from construction.
    TLicitacao nova;
    EXPECT_EQ(nova.Publicacoes().Count(), 0);
    EXPECT_EQ(nova.Lotes().Count(), 0);
    EXPECT_EQ(nova.Fornecedores().Count(), 0);
    EXPECT_EQ(nova.Anexos().Count(), 0);
}

} // namespace

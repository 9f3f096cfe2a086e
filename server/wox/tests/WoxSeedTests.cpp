// The seeding of the public-accounting modules: what fresh tenant and global databases receive, that a
// second start writes nothing, that a table holding a row is left alone, that a table whose seeding fails
// stays empty until the next start fills it, and that the build refuses a seed file of the wrong shape.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <stdexcept>
#include "Platform.Db.Pool.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.SchemaUpdate.h"
#include "Suite.Modulos.Testing.h"
#include "Wox.Entidades.h"
#include "Wox.Registration.h"
#include "Wox.RestModule.h"
#include "Wox.Seed.Steps.h"

namespace {

using Suite::Zuv::Testing::Executar;
using Suite::Zuv::Testing::Servidor;
using Suite::Zuv::Testing::Valor;

// One expected table with its row count. Linhas is what a full seeding leaves, so a change to the
// number of rows in a seed file has to be repeated here.
struct RContagem {
    std::string Tabela;
    int Linhas;
};

// The tables stand in the order the seeding takes them, which the failure tests below rely on:
// whatever comes before the failing table is full, whatever comes after it is empty. The counts
// add up to 279 rows.
const std::vector<RContagem>& ContagensOrcamento() {
    static const std::vector<RContagem> contagens = {{"TI_TIPO_ENTIDADE", 6},
                                                     {"TI_TIPO_ATO_JURIDICO", 5},
                                                     {"TI_PERIODICIDADE_REL_LRF", 2},
                                                     {"TI_TIPO_AGENTE_POLITICO", 8},
                                                     {"TI_FUNCAO_GOVERNO", 29},
                                                     {"TI_SUBFUNCAO_GOVERNO", 110},
                                                     {"TI_DESPESA_CATEGORIA_ECONOMICA", 3},
                                                     {"TI_DESPESA_GRUPO_NATUREZA", 7},
                                                     {"TI_DESPESA_MODALIDADE_APLICACAO", 29},
                                                     {"TI_DESPESA_ELEMENTO", 80}};
    return contagens;
}

// Gives the count as text, because Valor returns text; callers compare it with a literal or with
// std::to_string. The table name goes into the SQL unquoted, so PostgreSQL folds it to lower case.
std::string Contar(Platform::Db::IDBConnection& AConnection, const std::string& ATabela) {
    return Valor(AConnection, "SELECT COUNT(*) FROM wox." + ATabela);
}

// A schema of the model brought up by the mapper, without the module: what a start finds before it seeds.
struct TEsquemaVazio {
    // Declared first because Connection and Pool are made from it, and members are destroyed in
    // reverse order, so both are gone before the temporary database is.
    Platform::Db::Testing::TTempPostgresDatabase Database;
    std::shared_ptr<Platform::Db::IDBConnection> Connection;
    std::shared_ptr<Platform::Db::TDBConnectionPool> Pool;
    // The pool's factory keeps a pointer to this object, so an instance has to stay where it was
    // built. Classes are registered before the model's mapping is fetched, and the schemas are
    // made before the mapper creates tables, since PostgreSQL refuses a table in a schema that
    // does not exist.
    explicit TEsquemaVazio(const std::string& AModel)
        : Connection(Database.Connect()),
          Pool(std::make_shared<Platform::Db::TDBConnectionPool>([this] { return Database.Connect(); })) {
        Suite::Wox::RegisterWoxClasses();
        Executar(*Connection, "CREATE SCHEMA IF NOT EXISTS comum");
        Executar(*Connection, "CREATE SCHEMA IF NOT EXISTS wox");
        Platform::Orm::TDatabaseManager(Connection, Platform::Orm::TMappingExplorer::Get(AModel))
            .UpdateDatabase();
    }
    std::shared_ptr<Platform::Orm::TMappingExplorer> Explorer(const std::string& AModel) const {
        return Platform::Orm::TMappingExplorer::Get(AModel);
    }
};

// No seeding is called for the first half: it reads what the shared host already wrote when it
// brought up the demo tenant. Only the later block starts the modules again.
TEST(WoxSeed, AFreshTenantGetsTheBudgetClassificationAndASecondStartWritesNothing) {
    auto& host = Servidor();
    auto demo = host.ConnectAsTenant("demo");
    for (const auto& c : ContagensOrcamento())
        EXPECT_EQ(Contar(*demo, c.Tabela), std::to_string(c.Linhas)) << c.Tabela;
    // These two tables belong to the model but not to the seeded list, so they exist and hold
    // nothing.
    EXPECT_EQ(Contar(*demo, "TI_TIPO_CREDOR"), "0");
    EXPECT_EQ(Contar(*demo, "TI_TIPO_REGIME_PREVIDENCIARIO"), "0");
    struct RTexto {
        std::string Tabela;
        int Codigo;
        std::string Descricao;
    };
    // The comparison is exact, so the spelling here has to follow the stored text as it stands.
    // The rows carry accents, §, º and a long dash, which would show a break in the encoding
    // between seed file and table.
    for (const auto& t :
         std::vector<RTexto>{{"TI_SUBFUNCAO_GOVERNO", 151, "Defesa Áerea"},
                             {"TI_SUBFUNCAO_GOVERNO", 997, "Reserva ao RPPS"},
                             {"TI_DESPESA_MODALIDADE_APLICACAO", 45,
                              "Transferências Fundo a Fundo aos Municípios à conta de recursos de que tratam "
                              "os §§ 1º e 2º do art. 24 "
                              "da Lei Complementar nº 141, de 2012"},
                             {"TI_DESPESA_ELEMENTO", 39, "Outros Serviços de Terceiros – Pessoa Jurídica"},
                             {"TI_DESPESA_ELEMENTO", 99, "A classificar"},
                             {"TI_FUNCAO_GOVERNO", 8, "Assistêncial Social"}}) {
        EXPECT_EQ(Valor(*demo, "SELECT DESCRICAO FROM wox." + t.Tabela +
                                   " WHERE CODIGO = " + std::to_string(t.Codigo)),
                  t.Descricao)
            << t.Tabela << " " << t.Codigo;
    }
    // A second start over the same databases: the rows, their keys and texts, stay as they were.
    const std::string digest =
        "SELECT md5(string_agg(CODIGO || ':' || DESCRICAO, '|' ORDER BY CODIGO)) FROM wox.";
    // The hash runs over every code and text in code order. A changed text alters it even while
    // the count stays at 110, and without the ORDER BY equal rows could hash differently.
    const std::string antes = Valor(*demo, digest + "TI_SUBFUNCAO_GOVERNO");
    // Hashing the keys shows rows that were deleted and written again under new IDs, which a count
    // of 1409 would hide.
    const std::string receitaAntes =
        Valor(*host.Contabilidade().Connect(),
              "SELECT md5(string_agg(ID, '|' ORDER BY ID)) FROM wox.TB_RECEITA_MODELO");
    // A second construction of both modules over the same databases.
    {
        auto tenant = std::make_shared<Platform::Db::TDBConnectionPool>(
            [&host] { return host.ConnectAsTenant("demo"); });
        auto global = std::make_shared<Platform::Db::TDBConnectionPool>(
            [&host] { return host.Contabilidade().Connect(); });
        // Constructing the modules is the whole of the second start; no further call is made on
        // them. The block ends their life, and that of their pools, before the tables are read
        // again.
        Suite::Wox::TWoxModule modulo("demo", tenant, {});
        Suite::Wox::TWoxGlobalModule moduloGlobal(global, {});
    }
    EXPECT_EQ(Valor(*demo, digest + "TI_SUBFUNCAO_GOVERNO"), antes);
    for (const auto& c : ContagensOrcamento())
        EXPECT_EQ(Contar(*demo, c.Tabela), std::to_string(c.Linhas)) << c.Tabela;
    EXPECT_EQ(Valor(*host.Contabilidade().Connect(),
                    "SELECT md5(string_agg(ID, '|' ORDER BY ID)) FROM wox.TB_RECEITA_MODELO"),
              receitaAntes);
}

TEST(WoxSeed, TheGlobalModuleHoldsThe2016RevenueClassification) {
    auto global = Servidor().Contabilidade().Connect();
    EXPECT_EQ(Valor(*global, "SELECT COUNT(*) FROM wox.TB_RECEITA_MODELO"), "1409");
    // Joined rows, base rows and version rows all number 1409. Together the three counts show that
    // each base row has its version row and that no version row stands without a base.
    EXPECT_EQ(Valor(*global, "SELECT COUNT(*) FROM wox.TB_RECEITA_MODELO m JOIN wox.TB_RECEITA_MODELO_2016 v "
                             "ON v.ID = m.ID"),
              "1409");
    EXPECT_EQ(Valor(*global, "SELECT COUNT(*) FROM wox.TB_RECEITA_MODELO_2016"), "1409");
    // The three categories add up to the whole table: 1264 + 144 + 1 = 1409.
    EXPECT_EQ(Valor(*global,
                    "SELECT string_agg(CATEGORIA || '=' || n, ' ' ORDER BY CATEGORIA) FROM "
                    "(SELECT CATEGORIA, COUNT(*) n FROM wox.TB_RECEITA_MODELO GROUP BY CATEGORIA) c"),
              "1=1264 2=144 9=1");
    EXPECT_EQ(Valor(*global, "SELECT COUNT(*) FROM wox.TB_RECEITA_MODELO WHERE EXERCICIO <> 2016"), "0");
    // The code is its parts written side by side: 1, 1, 1, 2, 02, 00 give 11120200. The parts are
    // stored as numbers, so 02 reads back as 2 and 00 as 0.
    EXPECT_EQ(Valor(*global,
                    "SELECT CATEGORIA || '/' || ORIGEM || '/' || ESPECIE || '/' || RUBRICA || '/' || "
                    "ALINEA || '/' || SUBALINEA FROM wox.TB_RECEITA_MODELO WHERE CODIGO = '11120200'"),
              "1/1/1/2/2/0");
    // The stored text ends in a space, and the comparison includes it; trimming the descriptions
    // while seeding would fail here.
    EXPECT_EQ(Valor(*global, "SELECT DESCRICAO FROM wox.TB_RECEITA_MODELO WHERE CODIGO = '13330400'"),
              "Registra o valor das receitas de ");
    EXPECT_EQ(Valor(*global, "SELECT ESPECIFICACAO FROM wox.TB_RECEITA_MODELO WHERE CODIGO = '99900000'"),
              "Recursos Arrecadados em Exercícios Anteriores");
    EXPECT_EQ(
        Valor(*global, "SELECT DESCRICAO FROM wox.TB_RECEITA_MODELO WHERE CODIGO = '11000000'"),
        "Recursos oriundos da competência de tributar, conforme disposto na Constituição: Impostos, Taxas e "
        "Contribuição de Melhoria.");
    // COUNT(DISTINCT) skips nulls and merges repeats, so 1409 means that every row has a code and
    // no two share one.
    EXPECT_EQ(Valor(*global, "SELECT COUNT(DISTINCT CODIGO) FROM wox.TB_RECEITA_MODELO"), "1409");
}

TEST(WoxSeed, ATableHoldingARowIsLeftAloneAndAFailedTableIsFilledAtTheNextStart) {
    TEsquemaVazio esquema("Wox");
    auto& c = *esquema.Connection;
    // One row of any content is enough to make the seeding pass over the table. Had it been seeded
    // as well, the count checked below would be 30 instead of 1.
    Executar(c, "INSERT INTO wox.TI_FUNCAO_GOVERNO (CODIGO, DESCRICAO) VALUES (77, 'Própria')");
    // A fault half-way through the modality table: the row of code 50 is refused.
    Executar(c, "CREATE FUNCTION wox.recusa_50() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                "IF NEW.CODIGO = 50 THEN RAISE EXCEPTION 'falha injetada'; END IF; RETURN NEW; END $$");
    // The trigger looks at each row and lets the others through, so rows ahead of code 50 can
    // reach the table first and have to be rolled back with it.
    Executar(c, "CREATE TRIGGER recusa_50 BEFORE INSERT ON wox.TI_DESPESA_MODALIDADE_APLICACAO "
                "FOR EACH ROW EXECUTE FUNCTION wox.recusa_50()");
    EXPECT_ANY_THROW(Suite::Wox::SemearClassificacaoOrcamentaria(esquema.Pool, esquema.Explorer("Wox")));
    // Each table is its own unit of work: the subfunctions and groups seeded before the fault stay
    // committed, while the modality table goes back to nothing and the error keeps the elements
    // from being reached.
    EXPECT_EQ(Contar(c, "TI_FUNCAO_GOVERNO"), "1");
    EXPECT_EQ(Contar(c, "TI_SUBFUNCAO_GOVERNO"), "110");
    EXPECT_EQ(Contar(c, "TI_DESPESA_GRUPO_NATUREZA"), "7");
    EXPECT_EQ(Contar(c, "TI_DESPESA_MODALIDADE_APLICACAO"), "0") << "all rows of the table or none";
    EXPECT_EQ(Contar(c, "TI_DESPESA_ELEMENTO"), "0") << "the seeding stops at the failure";

    Executar(c, "DROP TRIGGER recusa_50 ON wox.TI_DESPESA_MODALIDADE_APLICACAO");
    // The same call completes the work without any clean-up in between. It skips the tables that
    // hold rows, including the one with code 77, and fills the two that were left empty.
    Suite::Wox::SemearClassificacaoOrcamentaria(esquema.Pool, esquema.Explorer("Wox"));
    EXPECT_EQ(Valor(c, "SELECT DESCRICAO FROM wox.TI_FUNCAO_GOVERNO"), "Própria");
    EXPECT_EQ(Contar(c, "TI_FUNCAO_GOVERNO"), "1");
    EXPECT_EQ(Contar(c, "TI_DESPESA_MODALIDADE_APLICACAO"), "29");
    EXPECT_EQ(Contar(c, "TI_DESPESA_ELEMENTO"), "80");
    EXPECT_EQ(Contar(c, "TI_TIPO_CREDOR"), "0");
}

TEST(WoxSeed, AFailedRevenueSeedingLeavesBothTablesEmptyUntilTheNextStart) {
    TEsquemaVazio esquema("WoxGlobal");
    auto& c = *esquema.Connection;
    Executar(c, "CREATE FUNCTION wox.recusa_versao() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                "RAISE EXCEPTION 'falha injetada'; END $$");
    // The fault sits on the version table only, and the base table is the one checked afterwards.
    // Base rows written ahead of the refused insert must therefore vanish in the same rollback.
    Executar(c, "CREATE TRIGGER recusa_versao BEFORE INSERT ON wox.TB_RECEITA_MODELO_2016 "
                "FOR EACH STATEMENT EXECUTE FUNCTION wox.recusa_versao()");
    EXPECT_ANY_THROW(Suite::Wox::SemearReceitaModelo2016(esquema.Pool, esquema.Explorer("WoxGlobal")));
    EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM wox.TB_RECEITA_MODELO"), "0");
    Executar(c, "DROP TRIGGER recusa_versao ON wox.TB_RECEITA_MODELO_2016");
    Suite::Wox::SemearReceitaModelo2016(esquema.Pool, esquema.Explorer("WoxGlobal"));
    EXPECT_EQ(Valor(c, "SELECT COUNT(*) FROM wox.TB_RECEITA_MODELO_2016"), "1409");
}

// The seeding's data access with its calls counted per class, and CountAll failing for the class named.
struct RChamadas {
    int CountAll = 0, Replicate = 0, Flush = 0, Evict = 0, Save = 0;
    // The DAOs made, the connections they took while they were made, and what the pool handed out and got
    // back from the start of their making to the end of their destruction.
    int Feitos = 0, TomadasAoFazer = 0, Tomadas = 0, Devolvidas = 0;
};
// Keyed by mapped class name. Indexing an absent class creates an entry of zeros, so a class that
// was never touched can be asked for directly. Entries keep their address while others are added,
// but clear() ends them, so it must not run while a counted DAO is alive.
std::map<std::string, RChamadas> SChamadas;
// Global like the counts, so a test that sets it clears it again; a name left behind would make
// the next counted seeding fail.
std::string SFalharContagemDe;

// A pool that counts the connections it made, those it handed out and those that came back to it.
class TPoolContado : public Platform::Db::IDBConnectionPool {
public:
    // The factory holds this object and a reference to the database, so the pool must stay in
    // place and the database must outlive it. Feitas is declared before FPool and is therefore
    // zero before the inner pool could open anything.
    explicit TPoolContado(Platform::Db::Testing::TTempPostgresDatabase& ADatabase)
        : FPool(std::make_shared<Platform::Db::TDBConnectionPool>([this, &ADatabase] {
              ++Feitas;
              return ADatabase.Connect();
          })) {}
    // Hands out the inner connection under a second shared_ptr, whose deleter frees nothing
    // itself: when the last copy goes, it counts the return and drops the inner pointer, which
    // sends the connection back to FPool. The deleter uses this object, so the pool must outlive
    // what it lent.
    std::shared_ptr<Platform::Db::IDBConnection> GetConnection() override {
        auto connection = FPool->GetConnection();
        ++Tomadas;
        auto* raw = connection.get();
        return std::shared_ptr<Platform::Db::IDBConnection>(
            raw, [this, connection](Platform::Db::IDBConnection*) mutable {
                ++Devolvidas;
                connection.reset();
            });
    }
    int Size() const override { return FPool->Size(); }
    int IdleCount() const override { return FPool->IdleCount(); }
    // Feitas counts connections opened, Tomadas counts loans. One connection lent five times gives
    // 1 and 5. The counters are plain integers without a lock, for use from one thread.
    int Feitas = 0, Tomadas = 0, Devolvidas = 0;

private:
    std::shared_ptr<Platform::Db::TDBConnectionPool> FPool;
};
// The pool whose counts the DAOs note; none when null.
TPoolContado* SPoolContado = nullptr;

// A base of the counted DAO declared before the DAO itself: it is made before the DAO takes its connection
// and destroyed after the DAO has let it go, so what the pool counts in between belongs to the DAO.
class TMarcaDeConexoes {
protected:
    // Notes the pool's totals at the start so that later differences belong to this DAO alone. For
    // the third DAO of a run the mark is 2; after its loan the total is 3, and 3 - 2 = 1.
    TMarcaDeConexoes()
        : FTomadas(SPoolContado ? SPoolContado->Tomadas : 0),
          FDevolvidas(SPoolContado ? SPoolContado->Devolvidas : 0) {}
    // By now the derived DAO is gone and its class can no longer be asked for, hence the pointer
    // left by Feito. It is still null if the DAO's own construction threw, and then nothing is
    // noted.
    ~TMarcaDeConexoes() {
        if (!SPoolContado || !FChamadas)
            return;
        FChamadas->Tomadas += SPoolContado->Tomadas - FTomadas;
        FChamadas->Devolvidas += SPoolContado->Devolvidas - FDevolvidas;
    }
    // Called from the body of the derived constructor, when the DAO base is complete, so the
    // difference is exactly what that base took while being made.
    void Feito(RChamadas& AChamadas) {
        ++AChamadas.Feitos;
        if (!SPoolContado)
            return;
        AChamadas.TomadasAoFazer += SPoolContado->Tomadas - FTomadas;
        FChamadas = &AChamadas;
    }

private:
    int FTomadas, FDevolvidas;
    RChamadas* FChamadas = nullptr;
};

// Stands in for the ordinary DAO as the template argument of the seeding functions, so the real
// seeding runs and really writes. Because the overrides are virtual, they also count calls the
// base class may make on itself.
template <class T> class TDAOContado : private TMarcaDeConexoes, public Vantrel::Persistence::TGenericDAO<T> {
public:
    TDAOContado(bool AOwnsObjects, std::shared_ptr<Platform::Db::IDBConnectionPool> APool,
                std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer)
        : Vantrel::Persistence::TGenericDAO<T>(AOwnsObjects, std::move(APool), std::move(AExplorer)) {
        Feito(Minhas());
    }
    // The call is counted before the fault is raised, so a failing count still shows as 1, and it
    // never reaches the database.
    int CountAll() override {
        ++Minhas().CountAll;
        if (Nome() == SFalharContagemDe)
            throw std::runtime_error("falha injetada na contagem");
        return Vantrel::Persistence::TGenericDAO<T>::CountAll();
    }
    std::shared_ptr<T> Replicate(const std::shared_ptr<T>& AEntity) override {
        ++Minhas().Replicate;
        return Vantrel::Persistence::TGenericDAO<T>::Replicate(AEntity);
    }
    void Flush() override {
        ++Minhas().Flush;
        Vantrel::Persistence::TGenericDAO<T>::Flush();
    }
    void Evict(const Platform::Orm::TObjectRef& AEntity) override {
        ++Minhas().Evict;
        Vantrel::Persistence::TGenericDAO<T>::Evict(AEntity);
    }
    void Save(const Platform::Orm::TObjectRef& AEntity) override {
        ++Minhas().Save;
        Vantrel::Persistence::TGenericDAO<T>::Save(AEntity);
    }

private:
    // Looks the class up in both models, as a class may be mapped in either one. The result is the
    // name the seed tables carry in Classe; the typeid fallback is compiler-specific and would not
    // match it.
    static std::string Nome() {
        for (const char* model : {"Wox", "WoxGlobal"})
            if (const auto* map = Platform::Orm::TMappingExplorer::Get(model)->FindClassMap(typeid(T)))
                return map->ClassName;
        return typeid(T).name();
    }
    static RChamadas& Minhas() { return SChamadas[Nome()]; }
};

TEST(WoxSeed, EachCodeRowIsReplicatedFlushedAndEvictedAndEachRevenueRowSavedAndEvicted) {
    TEsquemaVazio esquema("Wox");
    SChamadas.clear();
    SFalharContagemDe.clear();
    Suite::Wox::SemearClassificacaoOrcamentariaCom<TDAOContado>(esquema.Pool, esquema.Explorer("Wox"));
    // The expected number of calls comes from the seed data itself, 29 for the modalities for
    // example, so this loop needs no change when rows are added.
    for (const auto& tabela : Suite::Wox::TabelasClassificacaoOrcamentaria()) {
        const auto& c = SChamadas[tabela.Classe];
        const int n = static_cast<int>(tabela.Linhas.size());
        EXPECT_EQ(c.CountAll, 1) << tabela.Classe;
        EXPECT_EQ(c.Replicate, n) << tabela.Classe;
        EXPECT_EQ(c.Flush, n) << tabela.Classe;
        EXPECT_EQ(c.Evict, n) << tabela.Classe;
        EXPECT_EQ(c.Save, 0) << tabela.Classe;
    }
    // Filled tables are counted and left alone.
    SChamadas.clear();
    Suite::Wox::SemearClassificacaoOrcamentariaCom<TDAOContado>(esquema.Pool, esquema.Explorer("Wox"));
    // No count can be negative, so a sum of zero means that none of the four writing calls
    // happened. CountAll is left out because the seeding has to count in order to know that the
    // table is filled.
    for (const auto& [classe, c] : SChamadas)
        EXPECT_EQ(c.Replicate + c.Flush + c.Evict + c.Save, 0) << classe;

    TEsquemaVazio global("WoxGlobal");
    SChamadas.clear();
    Suite::Wox::SemearReceitaModelo2016Com<TDAOContado>(global.Pool, global.Explorer("WoxGlobal"));
    const auto& r = SChamadas["TReceitaModelo2016"];
    EXPECT_EQ(r.Save, 1409);
    EXPECT_EQ(r.Evict, 1409);
    EXPECT_EQ(r.Flush, 0);
    EXPECT_EQ(r.Replicate, 0);
    EXPECT_EQ(Valor(*global.Connection, "SELECT COUNT(*) FROM wox.TB_RECEITA_MODELO_2016"), "1409");
}

TEST(WoxSeed, AFailedCountEndsTheSeedingBeforeItsTableAndGivesTheConnectionBack) {
    TEsquemaVazio esquema("Wox");
    // Shares the database with esquema but not its connection, so the checks made through
    // esquema.Connection do not disturb the loans counted here.
    auto pool = std::make_shared<TPoolContado>(esquema.Database);
    SPoolContado = pool.get();
    SChamadas.clear();
    SFalharContagemDe = "TFuncaoGoverno";
    EXPECT_THROW(Suite::Wox::SemearClassificacaoOrcamentariaCom<TDAOContado>(pool, esquema.Explorer("Wox")),
                 std::runtime_error);
    // Both globals are reset right after the call. EXPECT_THROW carries on after a mismatch, so
    // the reset is reached either way, and SPoolContado does not outlive the pool it points to.
    SFalharContagemDe.clear();
    SPoolContado = nullptr;
    auto& c = *esquema.Connection;
    EXPECT_EQ(Contar(c, "TI_TIPO_AGENTE_POLITICO"), "8");
    for (const char* tabela :
         {"TI_FUNCAO_GOVERNO", "TI_SUBFUNCAO_GOVERNO", "TI_DESPESA_CATEGORIA_ECONOMICA",
          "TI_DESPESA_GRUPO_NATUREZA", "TI_DESPESA_MODALIDADE_APLICACAO", "TI_DESPESA_ELEMENTO"})
        EXPECT_EQ(Contar(c, tabela), "0") << tabela;
    EXPECT_EQ(SChamadas["TSubFuncaoGoverno"].CountAll, 0) << "no step after the failure runs";
    // Each table's DAO, the failed one too, took one connection when it was made and gave it back when it
    // went.
    const auto& tabelas = Suite::Wox::TabelasClassificacaoOrcamentaria();
    for (std::size_t i = 0; i < tabelas.size(); ++i) {
        const auto& d = SChamadas[tabelas[i].Classe];
        // The failing class is at index 4, so the tables 0 to 4 each made one DAO and the rest
        // made none. That gives the five loans and five returns expected of the pool below.
        const int feitos = i <= 4 ? 1 : 0;
        EXPECT_EQ(d.Feitos, feitos) << tabelas[i].Classe;
        EXPECT_EQ(d.TomadasAoFazer, feitos) << tabelas[i].Classe;
        EXPECT_EQ(d.Tomadas, feitos) << tabelas[i].Classe;
        EXPECT_EQ(d.Devolvidas, feitos) << tabelas[i].Classe;
    }
    EXPECT_EQ(SChamadas["TFuncaoGoverno"].CountAll, 1);
    EXPECT_EQ(pool->Tomadas, 5);
    EXPECT_EQ(pool->Devolvidas, 5);
    EXPECT_GE(pool->Feitas, 1);
    // Opened connections may be fewer than loans because of reuse, so the idle ones are compared
    // with Feitas and not with the five loans.
    EXPECT_EQ(pool->IdleCount(), pool->Feitas) << "every connection taken went back to the pool";
}

TEST(WoxSeed, ANewVersionObjectNamesItsVersionBeforeAnythingIsSet) {
    Suite::Wox::RegisterWoxClasses();
    EXPECT_EQ(Suite::Wox::TReceitaModelo2016().Exercicio(), 2016);
    EXPECT_EQ(Suite::Wox::TReceitaModelo2016().ExercicioModelo(), 2016);
    EXPECT_EQ(Suite::Wox::TPlanoModelo_TCE_PI().Uf(), "PI");
    EXPECT_TRUE(Suite::Wox::TExercicio().Competencias().Items().empty());
}

// The build refuses a seed file of the wrong shape, naming the file and the line.
TEST(WoxSeed, TheBuildRefusesASeedFileOfTheWrongShape) {
    Platform::Db::Testing::TTempFolder pasta("zuv-wox-seed");
    // Arquivo is the file to spoil, Linha the line added at its end, and Local the piece of the
    // error text that must appear.
    struct RCaso {
        std::string Arquivo, Linha, Local;
    };
    const std::string origem = WOX_SEED_DATA;
    for (const auto& caso : std::vector<RCaso>{
             {"budget_modalidades.csv", "98,Uma modalidade a mais",
              "budget_modalidades.csv:31: 30 rows instead of 29"},
             {"budget_modalidades.csv", "97,Colunas demais,extra", "budget_modalidades.csv:31: 3 columns"},
             {"budget_elementos.csv", "9,Código de um dígito", "budget_elementos.csv:82"},
             {"budget_subfuncoes.csv", "1000,Código de quatro dígitos,99", "budget_subfuncoes.csv:112"},
             {"receita_2016.csv", "1;1;1;2;02;00;11120201;Código que não é a soma das partes;x",
              "receita_2016.csv:1413: the code"}}) {
        // All four files are copied afresh for each case, and opening the output truncates it, so
        // the line added by the previous case is gone. Binary mode keeps the bytes and line ends
        // as they are.
        for (const char* nome : {"budget_subfuncoes.csv", "budget_modalidades.csv", "budget_elementos.csv",
                                 "receita_2016.csv"}) {
            std::ifstream in(origem + "/" + nome, std::ios::binary);
            std::ofstream out(pasta.Path() / nome, std::ios::binary);
            out << in.rdbuf();
            if (caso.Arquivo == nome)
                out << caso.Linha << "\r\n";
        }
        // Both streams were closed at the end of the loop body above, so the generator reads
        // complete files.
        const auto r = Suite::Zuv::Testing::Rodar(std::string(WOX_PYTHON) + " " + WOX_SEED_GENERATOR + " " +
                                                      pasta.Path().string() + " " +
                                                      (pasta.Path() / "Wox.Seed.Data.cpp").string(),
                                                  pasta.Path().string());
        EXPECT_NE(r.Status, 0) << caso.Arquivo;
        EXPECT_NE(r.Erro.find(caso.Local), std::string::npos) << r.Erro;
    }
}

} // namespace

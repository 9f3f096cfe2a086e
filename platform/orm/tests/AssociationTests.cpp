// References, detail lists, cascades, large values read on first access, entity events, joined-table
// inheritance and enumerations stored as text, on the embedded Firebird engine and on PostgreSQL.
#include <gtest/gtest.h>
#include "Backends.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.h"

using namespace Platform::Orm;
using Platform::Rtl::TBytes;

namespace AssocTest {

// The entities refer to each other in a circle: TEstado and TDistrito hold proxies to TMunicipio,
// which in turn holds a proxy to TEstado and a list of TDistrito. This forward declaration lets
// the first two name the class before it is complete.
struct TMunicipio;

// FCapital closes the loop state, capital, state that LoadProxiesEndsOnACycle walks and that must
// still be freed afterwards.
struct TEstado {
    int FId = 0;
    std::string FNome;
    Proxy<TMunicipio> FCapital;
    // Defined below TMunicipio, where the class its proxy names is complete.
    static void DeclareMapping(TEntityMap<TEstado>& m);
};

// The detail side of TMunicipio::FDistritos. It has a member for its owner, so the list can be
// mapped by that member instead of by a bare column.
struct TDistrito {
    int FId = 0;
    std::string FNome;
    Proxy<TMunicipio> FMunicipio;
    static void DeclareMapping(TEntityMap<TDistrito>& m) {
        m.Table("TA_DISTRITO").Model("OrmAssoc").Id({"Id"}).Sequence("TA_DISTRITO_PK");
        m.Column("Id", &TDistrito::FId, "ID", "integer").Required();
        m.Column("Nome", &TDistrito::FNome, "NOME", "varchar(60)").Required();
        // Neither Required here nor NOT NULL in the table, so a district can be saved with no
        // municipality, as EntityAttachedDuringTheOrphanPassIsWrittenInFull does with its extra
        // row.
        m.Reference("Municipio", &TDistrito::FMunicipio, "MUNICIPIO_ID", "integer").Lazy();
    }
};

// Unlike TDistrito it has no member for its owner: only the owner's list knows the join column.
// MUNICIPIO_ID is NOT NULL in the table, so the insert made through the list has to carry the
// owner's key already.
struct THistorico {
    int FId = 0;
    std::string FTexto;
    static void DeclareMapping(TEntityMap<THistorico>& m) {
        m.Table("TA_HISTORICO").Model("OrmAssoc").Id({"Id"}).Sequence("TA_HISTORICO_PK");
        m.Column("Id", &THistorico::FId, "ID", "integer").Required();
        m.Column("Texto", &THistorico::FTexto, "TEXTO", "varchar(60)").Required();
    }
};

// The owner most tests start from. It has one association of each kind: a lazy reference, a list
// mapped by the detail's own member, a list mapped by a column only, and a large value read on
// access.
struct TMunicipio {
    int FId = 0;
    std::string FNome;
    Proxy<TEstado> FEstado;
    TDetailList<TDistrito> FDistritos;
    TDetailList<THistorico> FHistorico;
    // Two layers with different questions: Lazy tells whether the column was read yet, Nullable
    // whether it held NULL. Hence the double Value().Value() where the bytes are compared.
    Lazy<Nullable<TBytes>> FBrasao;
    static void DeclareMapping(TEntityMap<TMunicipio>& m) {
        m.Table("TA_MUNICIPIO").Model("OrmAssoc").Id({"Id"}).Sequence("TA_MUNICIPIO_PK");
        m.Column("Id", &TMunicipio::FId, "ID", "integer").Required();
        m.Column("Nome", &TMunicipio::FNome, "NOME", "varchar(60)").Required();
        // Only saves cascade to the state. Saving a municipality inserts a new state with it,
        // while removing the municipality must leave the state's row, which other municipalities
        // may share.
        m.Reference("Estado", &TMunicipio::FEstado, "ESTADO_ID", "integer")
            .Lazy()
            .Cascade({TCascadeType::SaveUpdate});
        // MappedBy takes the member name in TDistrito, not the column name. With the full cascade,
        // a district taken out of the list is deleted at the next flush rather than left with an
        // empty owner.
        m.DetailList("Distritos", &TMunicipio::FDistritos)
            .MappedBy("Municipio")
            .Cascade(TCascadeTypes::All());
        // Keys come from a sequence, so descending ID means newest first: entries saved as
        // "fundação", "elevação", "porto" are read back as "porto", "elevação", "fundação".
        m.DetailList("Historico", &TMunicipio::FHistorico)
            .ForeignJoinColumn("MUNICIPIO_ID")
            .OrderBy("ID DESC")
            .Cascade(TCascadeTypes::All());
        // There is no call of Lazy() as on the references: the member's own Lazy type is enough to
        // keep the column out of the entity's SELECT.
        m.Column("Brasao", &TMunicipio::FBrasao, "BRASAO", "blob");
    }
};
ZUV_ORM_ENTITY(TMunicipio)
ZUV_ORM_ENTITY(TDistrito)
ZUV_ORM_ENTITY(THistorico)

void TEstado::DeclareMapping(TEntityMap<TEstado>& m) {
    // This body and the registration after it stand below TMunicipio's definition on purpose; keep
    // that order when adding members that refer to it.
    m.Table("TA_ESTADO").Model("OrmAssoc").Id({"Id"}).Sequence("TA_ESTADO_PK");
    m.Column("Id", &TEstado::FId, "ID", "integer").Required();
    m.Column("Nome", &TEstado::FNome, "NOME", "varchar(60)").Required();
    // No cascade and no Required: a state is inserted with a NULL capital first, and a later flush
    // can fill in the link once the municipality has its key.
    m.Reference("Capital", &TEstado::FCapital, "CAPITAL_ID", "integer").Lazy();
}
ZUV_ORM_ENTITY(TEstado)

enum class TNivel { Desconhecido, Info, Erro };

// Root of the joined-table hierarchy. The virtual destructor also makes the class polymorphic,
// without which the dynamic_pointer_cast from a found TRegistro to TRegistroSql would not compile.
struct TRegistro {
    virtual ~TRegistro() = default;
    int FId = 0;
    TNivel FNivel = TNivel::Desconhecido;
    // An empty value is stored as NULL and stays distinct from Desconhecido, which is stored as
    // the text 'UNKNOWN'.
    Nullable<TNivel> FNivelAnterior;
    static void DeclareMapping(TEntityMap<TRegistro>& m) {
        m.Table("TA_REGISTRO").Model("OrmAssoc").Id({"Id"}).Sequence("TA_REGISTRO_PK");
        m.Column("Id", &TRegistro::FId, "ID", "integer").Required();
        // The pairs translate both ways between enumerator and stored text. Criteria therefore
        // compare with the text, as in Eq("Nivel", "ERROR"), and a stored text that is not in the
        // list raises EMappingError on reading.
        m.Enumeration("Nivel", &TRegistro::FNivel, "NIVEL", 20,
                      {{TNivel::Desconhecido, "UNKNOWN"}, {TNivel::Info, "INFO"}, {TNivel::Erro, "ERROR"}})
            .Required();
        m.Enumeration("NivelAnterior", &TRegistro::FNivelAnterior, "NIVEL_ANTERIOR", 20,
                      {{TNivel::Desconhecido, "UNKNOWN"}, {TNivel::Info, "INFO"}, {TNivel::Erro, "ERROR"}});
    }
};
ZUV_ORM_ENTITY(TRegistro)

struct TRegistroSql : TRegistro {
    std::string FComando;
    static void DeclareMapping(TEntityMap<TRegistroSql>& m) {
        // Only the table is named; model, key and sequence are not repeated, and the class is
        // still found in the "OrmAssoc" model through its parent.
        m.Table("TA_REGISTRO_SQL");
        // REGISTRO_ID is both this table's primary key and its link to TA_REGISTRO.ID, so one
        // object is one row in each table under the same number.
        m.Inherits<TRegistro>("REGISTRO_ID");
        m.Column("Comando", &TRegistroSql::FComando, "COMANDO", "varchar(200)").Required();
    }
};
ZUV_ORM_ENTITY(TRegistroSql)

namespace {

// Runs each test on a new temporary database of the backend given as parameter, so row counts
// start from zero and can be asserted as absolute numbers. FManager is the writing side; tests
// that check reading make further managers over the same connection and explorer.
class Associations : public ::testing::TestWithParam<TBackend> {
protected:
    void SetUp() override {
        bool fb = GetParam() == TBackend::Firebird;
        if (fb) {
            FFirebird = std::make_unique<Platform::Db::Testing::TTempFirebirdDatabase>();
            FConnection = FFirebird->Connect();
        } else {
            FPostgres = std::make_unique<Platform::Db::Testing::TTempPostgresDatabase>();
            FConnection = FPostgres->Connect();
        }
        // The mapping says "blob" for both backends, but the column type in the DDL differs, so it
        // is spliced into the TA_MUNICIPIO statement.
        std::string blob = fb ? "BLOB" : "BYTEA";
        // The explicit std::string wrappers give the braced list one element type; next to the
        // concatenated TA_MUNICIPIO statement, bare literals would leave the list's type
        // undeducible. No foreign keys are declared, so the database itself does not refuse a
        // wrong order of inserts or deletes; the tests check the resulting rows.
        for (const std::string& sql :
             {std::string(
                  "CREATE TABLE TA_ESTADO (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60) NOT NULL, "
                  "CAPITAL_ID INTEGER)"),
              "CREATE TABLE TA_MUNICIPIO (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60) NOT NULL, "
              "ESTADO_ID INTEGER, BRASAO " +
                  blob + ")",
              std::string(
                  "CREATE TABLE TA_DISTRITO (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60) NOT NULL, "
                  "MUNICIPIO_ID INTEGER)"),
              std::string(
                  "CREATE TABLE TA_HISTORICO (ID INTEGER NOT NULL PRIMARY KEY, TEXTO VARCHAR(60) NOT NULL, "
                  "MUNICIPIO_ID INTEGER NOT NULL)"),
              std::string(
                  "CREATE TABLE TA_REGISTRO (ID INTEGER NOT NULL PRIMARY KEY, NIVEL VARCHAR(20) NOT NULL, "
                  "NIVEL_ANTERIOR VARCHAR(20))"),
              std::string("CREATE TABLE TA_REGISTRO_SQL (REGISTRO_ID INTEGER NOT NULL PRIMARY KEY, "
                          "COMANDO VARCHAR(200) NOT NULL)"),
              std::string("CREATE SEQUENCE TA_ESTADO_PK"), std::string("CREATE SEQUENCE TA_MUNICIPIO_PK"),
              std::string("CREATE SEQUENCE TA_DISTRITO_PK"), std::string("CREATE SEQUENCE TA_HISTORICO_PK"),
              std::string("CREATE SEQUENCE TA_REGISTRO_PK")})
            FConnection->CreateQuery()->ExecSQL(sql);
        // Classes register process-wide, so the model name limits this explorer to the entities
        // declared above.
        FExplorer = std::make_shared<TMappingExplorer>(TMappingSetup().AddModel("OrmAssoc"));
        // The listener belongs to the explorer, not to one manager: statements of any manager
        // built on FExplorer land in the same FLog. Tests clear the log just before the step they
        // measure.
        FExplorer->Events().SubscribeSqlExecuting(
            [this](const RSqlExecutingArgs& a) { FLog.push_back(a.Sql); });
        FManager = std::make_unique<TObjectManager>(FConnection, FExplorer);
    }

    // Counts logged statements that begin with the prefix. Searching with rfind from position 0
    // can match only at the start, so a SELECT nested in another statement is not counted, and
    // "SELECT BRASAO" finds only statements whose first column is BRASAO.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& s : FLog)
            n += s.rfind(prefix, 0) == 0;
        return n;
    }
    // Asks the database with a query of its own instead of a manager, so the answer comes from the
    // stored rows and not from managed entities. It reads the first column without checking for a
    // row, so pass a query that always yields one, such as COUNT(*).
    std::int64_t Scalar(const std::string& sql) {
        auto q = FConnection->CreateQuery();
        q->SetSQLText(sql);
        q->Open();
        return q->Fields()[0].AsInt64();
    }
    // Builds the graph in memory and stores it with one Save, leaving 1 state, 1 municipality, 2
    // districts and 3 history entries. The result stays managed by FManager, so a test that wants
    // to see a real read must use another manager.
    std::shared_ptr<TMunicipio> SavedMunicipio() {
        auto estado = std::make_shared<TEstado>();
        estado->FNome = "SP";
        auto municipio = std::make_shared<TMunicipio>();
        municipio->FNome = "Santos";
        municipio->FEstado.SetValue(estado);
        for (const char* nome : {"Centro", "Gonzaga"}) {
            auto d = std::make_shared<TDistrito>();
            d->FNome = nome;
            municipio->FDistritos.Add(d);
        }
        // The order matters: the keys rise with it, so "porto" gets the highest ID and comes first
        // under the list's descending order.
        for (const char* texto : {"fundação", "elevação", "porto"}) {
            auto h = std::make_shared<THistorico>();
            h->FTexto = texto;
            municipio->FHistorico.Add(h);
        }
        // The owner alone is passed; the cascades of its reference and its two lists bring in the
        // other six entities.
        FManager->Save(municipio);
        return municipio;
    }

    std::unique_ptr<Platform::Db::Testing::TTempFirebirdDatabase> FFirebird;
    std::unique_ptr<Platform::Db::Testing::TTempPostgresDatabase> FPostgres;
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
    std::shared_ptr<TMappingExplorer> FExplorer;
    std::unique_ptr<TObjectManager> FManager;
    std::vector<std::string> FLog;
};

} // namespace

// A lazy reference costs one SELECT at the first Value() and none afterwards; assigning it costs
// none at all.
TEST_P(Associations, LazyReferenceIsReadOnceAndWritingItReadsNothing) {
    auto saved = SavedMunicipio();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_ESTADO"), 1); // cascaded save of the new state
    // A new manager has an empty identity map, so Find has to build a new instance with an unread
    // reference instead of handing back the saved one.
    TObjectManager other(FConnection, FExplorer);
    auto municipio = other.Find<TMunicipio>(saved->FId);
    ASSERT_TRUE(municipio);
    EXPECT_FALSE(municipio->FEstado.Loaded());
    // Drops the SELECT that Find itself made, leaving only what the two accesses below cause.
    FLog.clear();
    EXPECT_EQ(municipio->FEstado.Value()->FNome, "SP");
    EXPECT_EQ(municipio->FEstado.Value()->FNome, "SP");
    EXPECT_EQ(Count("SELECT"), 1);

    auto estado = municipio->FEstado.Value();
    FLog.clear();
    EXPECT_FALSE(estado->FCapital.Value()); // NULL join column: nothing to read
    auto outro = std::make_shared<TEstado>();
    outro->FNome = "RJ";
    // The new state exists only in memory until the flush, where the save cascade inserts it and
    // its key goes into ESTADO_ID.
    municipio->FEstado.SetValue(outro);
    EXPECT_TRUE(FLog.empty());
    other.Flush();
    EXPECT_EQ(
        Scalar(
            "SELECT COUNT(*) FROM TA_MUNICIPIO M JOIN TA_ESTADO E ON E.ID = M.ESTADO_ID WHERE E.NOME = 'RJ'"),
        1);
    municipio->FEstado.SetValue(nullptr);
    other.Flush();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_MUNICIPIO WHERE ESTADO_ID IS NULL"), 1);
}

// The save cascade must tell a new state from one that already has a row but is unknown to this
// manager. Taking the second for new would add a row to TA_ESTADO or collide on its key.
TEST_P(Associations, ReferenceReadByAnotherManagerIsNotInsertedAgain) {
    auto saved = SavedMunicipio();
    // The temporary manager is gone at the end of this statement, so the state arrives below as an
    // object that no living manager holds.
    auto estado = TObjectManager(FConnection, FExplorer).Find<TEstado>(saved->FEstado.Value()->FId);
    ASSERT_TRUE(estado);
    TObjectManager other(FConnection, FExplorer);
    auto municipio = std::make_shared<TMunicipio>();
    municipio->FNome = "Guarujá";
    municipio->FEstado.SetValue(estado);
    other.Save(municipio);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_ESTADO"), 1);
    // Two rows point at the state: Santos from SavedMunicipio and the Guarujá just saved.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_MUNICIPIO WHERE ESTADO_ID = " + std::to_string(estado->FId)),
              2);

    TObjectManager third(FConnection, FExplorer);
    auto lido = third.Find<TMunicipio>(saved->FId);
    // Here the owner is managed and its own reference was never read, so the assignment replaces
    // an unread proxy with a foreign instance of the same key.
    lido->FEstado.SetValue(estado); // the same state, read elsewhere
    third.Flush();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_ESTADO"), 1);
}

TEST_P(Associations, DetailListsLoadOnReadOrderNewestFirstAndFollowTheirOwner) {
    // An entity never saved has nothing to read: its list counts as empty without a statement.
    auto fresh = std::make_shared<TMunicipio>();
    FLog.clear();
    EXPECT_EQ(fresh->FDistritos.Count(), 0);
    EXPECT_TRUE(FLog.empty());

    auto saved = SavedMunicipio();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_DISTRITO WHERE MUNICIPIO_ID = " + std::to_string(saved->FId)),
              2);
    TObjectManager other(FConnection, FExplorer);
    auto municipio = other.Find<TMunicipio>(saved->FId);
    EXPECT_FALSE(municipio->FHistorico.Loaded());
    auto historico = municipio->FHistorico.Items();
    ASSERT_EQ(historico.size(), 3u);
    EXPECT_EQ(historico[0]->FTexto, "porto");
    EXPECT_EQ(historico[2]->FTexto, "fundação");

    auto distritos = municipio->FDistritos.Items();
    ASSERT_EQ(distritos.size(), 2u);
    // Reading the list also sets each item's back reference to the very instance that owns the
    // list, not to a second copy of the row.
    EXPECT_EQ(distritos[0]->FMunicipio.Value(), municipio);
    municipio->FDistritos.Remove(distritos[0]);
    // With the newest first, index 1 of the three entries is "elevação", the row checked for
    // absence after the flush.
    municipio->FHistorico.Remove(historico[1]);
    auto novo = std::make_shared<THistorico>();
    novo->FTexto = "novo";
    // THistorico has no owner member, so the MUNICIPIO_ID checked below can only come from the
    // list it was added to.
    municipio->FHistorico.Add(novo);
    other.Flush();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_DISTRITO"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_HISTORICO WHERE TEXTO = 'elevação'"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_HISTORICO WHERE TEXTO = 'novo' AND MUNICIPIO_ID = " +
                     std::to_string(saved->FId)),
              1);

    // Takes effect at once, with no Flush. The cascades delete the remaining district and the
    // history entries, while the state stays because its reference cascades saves only.
    other.Remove(municipio);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_DISTRITO"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_HISTORICO"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_MUNICIPIO"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_ESTADO"), 1);
}

// Checks that fetching lists with the owners costs one statement per list however many owners
// there are, keeps unsaved changes, and still leaves everything to be freed at the end.
TEST_P(Associations, DetailListsFetchedAtOnceFillEveryOwnerInOneStatementPerList) {
    auto santos = SavedMunicipio();
    // An owner with no details at all: its lists must still come out as loaded and empty, or each
    // access would cost another SELECT.
    auto vazio = std::make_shared<TMunicipio>();
    vazio->FNome = "Bertioga";
    FManager->Save(vazio);
    auto guaruja = std::make_shared<TMunicipio>();
    guaruja->FNome = "Guarujá";
    for (const char* nome : {"Enseada", "Pitangueiras", "Perequê"}) {
        auto d = std::make_shared<TDistrito>();
        d->FNome = nome;
        guaruja->FDistritos.Add(d);
    }
    auto h = std::make_shared<THistorico>();
    h->FTexto = "praia";
    guaruja->FHistorico.Add(h);
    FManager->Save(guaruja);

    std::weak_ptr<TMunicipio> owner;
    std::weak_ptr<TDistrito> item;
    {
        TObjectManager other(FConnection, FExplorer);
        // An owner read before, whose list holds a change not written yet, keeps its list as it is.
        auto before = other.Find<TMunicipio>(guaruja->FId);
        // Guarujá has three districts in the database and two in memory from here on; the fetch
        // below must not bring the third back.
        before->FDistritos.Remove(before->FDistritos[0]);
        FLog.clear();
        // Sorted by name the owners are Bertioga at 0, Guarujá at 1 and Santos at 2, which is what
        // the indexes below rely on.
        auto all = other.CreateCriteria<TMunicipio>()
                       .Where(Linq().Like("Nome", "%"))
                       .OrderBy("Nome")
                       .FetchLists()
                       .List();
        ASSERT_EQ(all.size(), 3u);
        // One statement for the owners, one for Distritos and one for Historico.
        EXPECT_EQ(Count("SELECT"), 3) << "the owners, then one statement per list";
        // The identity map answers with the instance read earlier, which is why its pending change
        // could be lost if the fetch overwrote its list.
        EXPECT_EQ(all[1], before);
        EXPECT_EQ(before->FDistritos.Count(), 2);
        EXPECT_TRUE(all[0]->FDistritos.Loaded());
        EXPECT_EQ(all[0]->FDistritos.Count(), 0);
        ASSERT_EQ(all[2]->FHistorico.Count(), 3);
        EXPECT_EQ(all[2]->FHistorico[0]->FTexto, "porto") << "the list's order holds per owner";
        EXPECT_EQ(all[2]->FHistorico[2]->FTexto, "fundação");
        ASSERT_EQ(all[2]->FDistritos.Count(), 2);
        EXPECT_EQ(all[2]->FDistritos[0]->FMunicipio.Value(), all[2]);
        // Only the list that had been read was left alone; this owner's other list was still
        // unread and is filled by the fetch.
        EXPECT_EQ(all[1]->FHistorico[0]->FTexto, "praia");
        EXPECT_EQ(Count("SELECT"), 3) << "nothing read on access";

        // The fetched list is the list the database has: an item taken out is an orphan at the next flush.
        all[2]->FDistritos.Remove(all[2]->FDistritos[0]);
        // Writes both removals, the one from Guarujá before the fetch and the one from Santos
        // after it: of 2 + 3 districts, 3 remain, 1 of them in Santos.
        other.Flush();
        EXPECT_EQ(
            Scalar("SELECT COUNT(*) FROM TA_DISTRITO WHERE MUNICIPIO_ID = " + std::to_string(santos->FId)),
            1);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_DISTRITO"), 3);
        // Weak pointers taken just before the scope ends: owner and item point at each other, and
        // both must go once the manager and the local vectors are gone.
        owner = all[2];
        item = all[2]->FDistritos[0];
    }
    EXPECT_TRUE(owner.expired());
    EXPECT_TRUE(item.expired());

    // A page fetches the lists of its owners only; owners read another way keep their lazy lists.
    TObjectManager paged(FConnection, FExplorer);
    // Read before the criteria runs and without fetching, to show that the fetch fills the lists
    // of an instance that is already managed.
    auto lazy = paged.Find<TMunicipio>(santos->FId);
    FLog.clear();
    // Descending by name with one row taken selects Santos alone, so the list's statement has a
    // single owner to serve.
    auto page =
        paged.CreateCriteria<TMunicipio>().OrderBy("Nome", false).Take(1).FetchList("Distritos").List();
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0]->FNome, "Santos");
    EXPECT_EQ(page[0], lazy);
    EXPECT_TRUE(page[0]->FDistritos.Loaded());
    EXPECT_FALSE(page[0]->FHistorico.Loaded());
    EXPECT_EQ(page[0]->FDistritos.Count(), 1);
    // One statement for the page and one for Distritos; reading the count above added none.
    EXPECT_EQ(Count("SELECT"), 2);
    auto other = paged.Find<TMunicipio>(guaruja->FId);
    EXPECT_FALSE(other->FDistritos.Loaded());
    EXPECT_EQ(other->FDistritos.Count(), 2)
        << "the change kept in the list read before was written with the flush";

    EXPECT_THROW(paged.CreateCriteria<TMunicipio>().FetchList("Bairros").List(), EMappingError);
}

TEST_P(Associations, OwnersOfAFetchThatFailsReadTheirListsOnAccess) {
    auto santos = SavedMunicipio();
    // With a listener of the statements (FExplorer) and without one.
    auto quiet = std::make_shared<TMappingExplorer>(TMappingSetup().AddModel("OrmAssoc"));
    // Repeats the same checks through an explorer with a SQL listener and through one without,
    // since the outcome must not depend on whether anyone listens.
    for (const auto& explorer : {FExplorer, quiet}) {
        SCOPED_TRACE(explorer == quiet ? "no listener" : "listener");
        TObjectManager other(FConnection, explorer);
        // The unknown list is refused before the known one is read: the owners read stay managed, their lists
        // lazy.
        EXPECT_THROW(other.CreateCriteria<TMunicipio>().FetchList("Bairros").FetchList("Distritos").List(),
                     EMappingError);
        FLog.clear();
        auto read = other.Find<TMunicipio>(santos->FId);
        ASSERT_TRUE(read);
        EXPECT_TRUE(FLog.empty()) << "the owner the criteria read is managed";
        EXPECT_FALSE(read->FDistritos.Loaded());
        // The failed fetch must not leave the list marked as loaded and empty: it is read here, on
        // access, with both districts.
        ASSERT_EQ(read->FDistritos.Count(), 2);
        EXPECT_EQ(read->FDistritos[0]->FMunicipio.Value(), read);
        EXPECT_EQ(read->FHistorico.Count(), 3);
    }
}

// The quiet explorer has no subscribers, so FLog says nothing about this manager and the checks
// rest on Loaded(), the contents and the stored rows.
TEST_P(Associations, ListsFetchedAtOnceWithoutListenersAreFilledWrittenAndReadAgain) {
    auto santos = SavedMunicipio();
    auto quiet = std::make_shared<TMappingExplorer>(TMappingSetup().AddModel("OrmAssoc"));
    TObjectManager other(FConnection, quiet);
    auto all = other.CreateCriteria<TMunicipio>().FetchList("Distritos").List();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0]->FDistritos.Loaded());
    EXPECT_FALSE(all[0]->FHistorico.Loaded());
    ASSERT_EQ(all[0]->FDistritos.Count(), 2);
    EXPECT_EQ(all[0]->FDistritos[1]->FMunicipio.Value(), all[0]);
    // This list was not named in the fetch, so it is read here on access.
    EXPECT_EQ(all[0]->FHistorico.Count(), 3);
    // The fetched list is the list the database has: an item taken out is an orphan at the next flush.
    all[0]->FDistritos.Remove(all[0]->FDistritos[0]);
    other.Flush();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_DISTRITO WHERE MUNICIPIO_ID = " + std::to_string(santos->FId)),
              1);
    // Read again, the owner reads its list on access.
    other.Refresh(all[0]);
    // Refresh discards the filled list instead of keeping it, so the next access reads the
    // database, where one of two districts is left.
    EXPECT_FALSE(all[0]->FDistritos.Loaded());
    EXPECT_EQ(all[0]->FDistritos.Count(), 1);
}

// Two other managers are brought in as decoys: one that read a sibling and is gone, and one
// created last. The reference must use neither.
TEST_P(Associations, ReferenceIsReadThroughTheManagerThatReadItsEntity) {
    auto santos = SavedMunicipio();
    TObjectManager first(FConnection, FExplorer);
    auto centro = first.CreateCriteria<TDistrito>().Where(Linq().Eq("Nome", "Centro")).UniqueResult();
    ASSERT_TRUE(centro);
    std::shared_ptr<TMunicipio> secondOwner;
    {
        TObjectManager second(FConnection, FExplorer);
        auto gonzaga = second.CreateCriteria<TDistrito>().Where(Linq().Eq("Nome", "Gonzaga")).UniqueResult();
        ASSERT_TRUE(gonzaga);
        secondOwner = gonzaga->FMunicipio.Value();
        ASSERT_TRUE(secondOwner);
    }
    // Created before the reference is read, so a lookup that took the most recent manager would
    // wrongly pick this one.
    TObjectManager third(FConnection, FExplorer);
    auto owner = centro->FMunicipio.Value();
    ASSERT_TRUE(owner);
    // Both districts belong to the same row of TA_MUNICIPIO, yet each manager builds its own
    // instance of it.
    EXPECT_NE(owner, secondOwner);
    EXPECT_EQ(owner, first.Find<TMunicipio>(santos->FId))
        << "the instance of the manager that read the detail";
    EXPECT_TRUE(third.Find<TMunicipio>(santos->FId));
    // Still true after this manager has read the same row: it holds its own instance, not the
    // other manager's.
    EXPECT_FALSE(third.IsAttached(owner));
}

TEST_P(Associations, BlobIsReadOnFirstAccessOnly) {
    auto saved = SavedMunicipio();
    saved->FBrasao = Nullable<TBytes>(TBytes{1, 2, 3});
    FManager->Flush();
    TObjectManager other(FConnection, FExplorer);
    auto municipio = other.Find<TMunicipio>(saved->FId);
    // Goes through the whole log up to here. Requiring "FROM TA_MUNICIPIO" limits the check to
    // reads, because the INSERT and UPDATE that name BRASAO do not contain that text.
    for (const auto& sql : FLog)
        if (sql.find("FROM TA_MUNICIPIO") != std::string::npos && sql.find("BRASAO") != std::string::npos)
            ADD_FAILURE() << sql;
    FLog.clear();
    EXPECT_FALSE(municipio->FBrasao.Loaded());
    EXPECT_EQ(municipio->FBrasao.Value().Value(), (TBytes{1, 2, 3}));
    EXPECT_EQ(municipio->FBrasao.Value().Value(), (TBytes{1, 2, 3}));
    // Two accesses, one statement: the value is kept after the first.
    EXPECT_EQ(Count("SELECT BRASAO"), 1);
    FLog.clear();
    municipio->FNome = "Santos SP";
    other.Flush();
    // Must be an ASSERT: with no UPDATE the log could be empty, and FLog.back() on an empty vector
    // is undefined.
    ASSERT_EQ(Count("UPDATE"), 1);
    EXPECT_EQ(FLog.back().find("BRASAO"), std::string::npos);
}

// Records events as short strings in the order they arrive, so one comparison checks both which
// events came and their sequence.
TEST_P(Associations, EntityEventsCarryTheChangedValues) {
    std::vector<std::string> seen;
    RUpdatedArgs updated;
    auto& events = FExplorer->Events();
    // The handlers capture local variables by reference while the explorer outlives the test body,
    // so the tokens are kept and each handler is unsubscribed at the end.
    int tokens[] = {events.SubscribeInserted(
                        [&](const REntityEventArgs& a) { seen.push_back("ins " + a.ClassMap->ClassName); }),
                    events.SubscribeUpdated([&](const RUpdatedArgs& a) {
                        seen.push_back("upd " + a.ClassMap->ClassName);
                        // Keeps a copy, because the values are checked after the flush has
                        // returned.
                        updated = a;
                    }),
                    events.SubscribeDeleted(
                        [&](const REntityEventArgs& a) { seen.push_back("del " + a.ClassMap->ClassName); }),
                    events.SubscribeCollectionItemAdded(
                        [&](const RCollectionItemArgs& a) { seen.push_back("add " + a.MemberName); }),
                    events.SubscribeCollectionItemRemoved(
                        [&](const RCollectionItemArgs& a) { seen.push_back("rem " + a.MemberName); })};
    auto municipio = std::make_shared<TMunicipio>();
    municipio->FNome = "Santos";
    auto d = std::make_shared<TDistrito>();
    d->FNome = "Centro";
    municipio->FDistritos.Add(d);
    FManager->Save(municipio);
    // The owner goes first, then the item, which needs its key. The "add" event comes with the
    // save, after the item's insert, and not when Add was called on the list.
    EXPECT_EQ(seen, (std::vector<std::string>{"ins TMunicipio", "ins TDistrito", "add Distritos"}));

    seen.clear();
    municipio->FNome = "Guarujá";
    municipio->FDistritos.Remove(d);
    FManager->Flush();
    EXPECT_EQ(seen, (std::vector<std::string>{"upd TMunicipio", "del TDistrito", "rem Distritos"}));
    // The values are looked up by column name, "NOME", not by the mapped name "Nome".
    EXPECT_EQ(updated.OldColumnValues.Value("NOME"), TValue("Santos"));
    EXPECT_EQ(updated.NewColumnValues.Value("NOME"), TValue("Guarujá"));
    // The new values hold the whole row, not just what changed: ID is there although only the name
    // was altered.
    EXPECT_EQ(updated.NewColumnValues.Value("ID"), TValue(municipio->FId));
    EXPECT_EQ(FManager->GetColumnValues(EntityRef(municipio)).Value("NOME"), TValue("Guarujá"));

    seen.clear();
    // The Deleted event is raised while the delete can still be undone, so an exception from a
    // handler reaches the caller and the row stays.
    auto failing = events.SubscribeDeleted([](const REntityEventArgs&) { throw EOrmException("recusado"); });
    EXPECT_THROW(FManager->Remove(municipio), EOrmException);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_MUNICIPIO"), 1); // the error rolled the delete back
    events.Unsubscribe(failing);
    for (int t : tokens)
        events.Unsubscribe(t);
}

// After a failed flush the manager must match the database again while the caller's changes stay
// pending, so that simply flushing again completes them.
TEST_P(Associations, FailedFlushPutsBackExactlyTheEntriesItStartedWith) {
    auto saved = SavedMunicipio();
    auto orphan = saved->FDistritos[0];
    saved->FDistritos.Remove(orphan);
    auto novo = std::make_shared<TDistrito>();
    novo->FNome = "Novo";
    saved->FDistritos.Add(novo);
    auto& events = FExplorer->Events();
    // Throws on the removed-item event, by which time the flush has already deleted the orphan and
    // inserted the new item.
    int failing = events.SubscribeCollectionItemRemoved(
        [](const RCollectionItemArgs&) { throw EOrmException("recusado"); });
    EXPECT_THROW(FManager->Flush(), EOrmException);
    events.Unsubscribe(failing);
    // The orphan's delete and the new item's insert were rolled back: the one is managed again, the other
    // new.
    EXPECT_TRUE(FManager->IsAttached(orphan));
    EXPECT_FALSE(FManager->IsAttached(novo));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_DISTRITO"), 2);

    // Nothing was changed in between: the list itself still shows one item removed and one added,
    // and this time both are written.
    FManager->Flush();
    EXPECT_FALSE(FManager->IsAttached(orphan));
    EXPECT_TRUE(FManager->IsAttached(novo));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_DISTRITO WHERE ID = " + std::to_string(orphan->FId)), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_DISTRITO WHERE NOME = 'Novo' AND MUNICIPIO_ID = " +
                     std::to_string(saved->FId)),
              1);

    // A failed remove leaves every entity it reached managed.
    auto blocking = events.SubscribeDeleted([](const REntityEventArgs& a) {
        // Refuses only the municipality's delete and lets those of its districts pass, so the
        // failure strikes in the middle of a cascade.
        if (a.ClassMap->ClassName == "TMunicipio")
            throw EOrmException("recusado");
    });
    EXPECT_THROW(FManager->Remove(saved), EOrmException);
    events.Unsubscribe(blocking);
    EXPECT_TRUE(FManager->IsAttached(saved));
    for (const auto& d : saved->FDistritos.Items())
        EXPECT_TRUE(FManager->IsAttached(d));
    // One original district plus "Novo", the state reached by the second flush.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_DISTRITO"), 2);
}

// An entity attached by a handler while the orphans go keeps its own state: the flush looks its entries up
// again after the commit instead of keeping those the orphan pass freed.
TEST_P(Associations, EntityAttachedDuringTheOrphanPassIsWrittenInFull) {
    auto saved = SavedMunicipio();
    // Gives the database a district that FManager has never seen: it is saved through a temporary
    // manager and belongs to no municipality.
    auto extra = std::make_shared<TDistrito>();
    extra->FNome = "Avulso";
    TObjectManager(FConnection, FExplorer).Save(extra);
    // A second object for the same row, with the same ID and another name. The manager has no
    // earlier column values to compare it with.
    auto outro = std::make_shared<TDistrito>();
    outro->FId = extra->FId;
    outro->FNome = "Renomeado";
    auto& events = FExplorer->Events();
    // Update attaches an entity in the middle of the flush, while the manager is working through
    // its own entries.
    int token = events.SubscribeCollectionItemRemoved(
        [&](const RCollectionItemArgs& a) { a.Manager->Update(outro); });
    saved->FDistritos.Remove(saved->FDistritos[0]);
    FManager->Flush();
    events.Unsubscribe(token);
    ASSERT_TRUE(FManager->IsAttached(outro));
    // The first flush runs the handler that attaches the object; after this one its name must be
    // in the database.
    FManager->Flush();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_DISTRITO WHERE NOME = 'Renomeado' AND ID = " +
                     std::to_string(extra->FId)),
              1);
}

// The detail items refer back to their owner, and the owner's list holds them: neither may keep the other
// alive once no caller and no manager holds them, while what a caller keeps stays usable.
TEST_P(Associations, OwnerAndDetailsAreFreedOnceNobodyHoldsThem) {
    std::weak_ptr<TMunicipio> owner;
    std::weak_ptr<TDistrito> item;
    int id = 0;
    {
        // The strong references end with this block. After it only the fixture's manager can keep
        // the graph alive, until the reset that follows.
        auto saved = SavedMunicipio();
        owner = saved;
        item = saved->FDistritos[0];
        id = saved->FId;
        EXPECT_EQ(item.lock()->FMunicipio.Value(), saved);
    }
    // From here on the test has no fixture manager; every block below creates its own.
    FManager.reset();
    EXPECT_TRUE(owner.expired()) << "saved";
    EXPECT_TRUE(item.expired()) << "saved";

    {
        TObjectManager other(FConnection, FExplorer);
        auto read = other.Find<TMunicipio>(id);
        owner = read;
        for (const auto& d : read->FDistritos.Items()) {
            EXPECT_EQ(d->FMunicipio.Value(), read);
            item = d;
        }
    }
    EXPECT_TRUE(owner.expired()) << "read";
    EXPECT_TRUE(item.expired()) << "read";

    // Items read first, their owner's list afterwards.
    {
        TObjectManager other(FConnection, FExplorer);
        // Starts from the detail, so the owner is reached through the reference and the list is
        // filled around an item that already exists.
        auto d = other.CreateCriteria<TDistrito>().Where(Linq().Eq("Nome", "Centro")).UniqueResult();
        ASSERT_TRUE(d);
        auto read = d->FMunicipio.Value();
        owner = read;
        item = d;
        EXPECT_EQ(read->FDistritos.Count(), 2);
    }
    EXPECT_TRUE(owner.expired()) << "items first";
    EXPECT_TRUE(item.expired()) << "items first";

    // An owner kept after its manager is gone still reaches its details and they reach it.
    std::shared_ptr<TMunicipio> kept;
    {
        TObjectManager other(FConnection, FExplorer);
        kept = other.Find<TMunicipio>(id);
        kept->FDistritos.Items();
    }
    // The count comes from the list read earlier, since there is no manager left to read with.
    ASSERT_EQ(kept->FDistritos.Count(), 2);
    EXPECT_EQ(kept->FDistritos[1]->FMunicipio.Value(), kept);

    // A list not read yet: read after its owner left the manager, it comes with the key the owner was read
    // with; once the manager is gone, it says why it cannot be read and stays empty.
    {
        TObjectManager other(FConnection, FExplorer);
        auto read = other.CreateCriteria<TMunicipio>().Where(Linq().Eq("Id", id)).UniqueResult();
        ASSERT_TRUE(read);
        other.Evict(read);
        // Changing the key in memory shows which one the list uses: with the altered number the
        // SELECT would find no districts instead of two.
        read->FId = id + 1000;
        ASSERT_EQ(read->FDistritos.Count(), 2);
        EXPECT_EQ(read->FDistritos[0]->FMunicipio.Value(), read);
    }
    std::shared_ptr<TMunicipio> unread;
    {
        TObjectManager other(FConnection, FExplorer);
        unread = other.Find<TMunicipio>(id);
    }
    // The first access reports the missing manager; the next one returns an empty list instead of
    // throwing again.
    EXPECT_THROW(unread->FDistritos.Count(), EOrmException);
    EXPECT_EQ(unread->FDistritos.Count(), 0);

    // A detail kept without its owner: the manager reads the owner again, and a flush keeps its join column.
    TObjectManager other(FConnection, FExplorer);
    std::shared_ptr<TDistrito> detail;
    {
        auto read = other.Find<TMunicipio>(id);
        detail = read->FDistritos[0];
        EXPECT_EQ(detail->FMunicipio.Value(), read);
        other.Evict(read); // and its details with it
        owner = read;
    }
    // The detail is still held here, so its back reference evidently does not keep the owner
    // alive.
    EXPECT_TRUE(owner.expired());
    // Attached again without its owner object. If the join column were written from the missing
    // owner it would become NULL, and the count below would drop from 2 to 1.
    other.Update(detail);
    other.Flush();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_DISTRITO WHERE MUNICIPIO_ID = " + std::to_string(id)), 2);
    auto again = detail->FMunicipio.Value();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->FId, id);
    EXPECT_EQ(again->FNome, "Santos");

    // With the manager gone as well, the detail keeps its values and says why its owner cannot be read.
    {
        auto lone = std::make_shared<TDistrito>();
        {
            TObjectManager last(FConnection, FExplorer);
            auto read = last.Find<TMunicipio>(id);
            lone = read->FDistritos[0];
            lone->FMunicipio.Value();
        }
        EXPECT_FALSE(lone->FNome.empty());
        // The key of the owner survives the owner object, so it can be read even where Value() has
        // to throw.
        EXPECT_EQ(lone->FMunicipio.JoinValue().AsInteger(), id);
        EXPECT_THROW(lone->FMunicipio.Value(), EOrmException);
    }

    // Items that already hold a new owner weakly (as the REST layer reads a body) learn its key when it is
    // saved.
    {
        auto novo = std::make_shared<TMunicipio>();
        novo->FNome = "Novo";
        auto d = std::make_shared<TDistrito>();
        d->FNome = "Norte";
        d->FMunicipio.SetValue(novo);
        // The owner is not saved yet, so the weak hold starts with an empty key; Save has to fill
        // in the real one.
        d->FMunicipio.State().HoldWeakly(TValue());
        novo->FDistritos.Add(d);
        other.Save(novo);
        EXPECT_EQ(d->FMunicipio.JoinValue().AsInteger(), novo->FId);
        EXPECT_EQ(d->FMunicipio.Value(), novo);
    }
}

// One save, flush or remove of a subclass object has to reach the parent's table and its own.
TEST_P(Associations, InheritedRecordUsesBothTablesAndIsReadAsItsOwnClass) {
    auto registro = std::make_shared<TRegistroSql>();
    registro->FNivel = TNivel::Erro;
    registro->FComando = "SELECT 1";
    FManager->Save(registro);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_REGISTRO WHERE NIVEL = 'ERROR' AND ID = " +
                     std::to_string(registro->FId)),
              1);
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM TA_REGISTRO_SQL WHERE REGISTRO_ID = " + std::to_string(registro->FId)),
        1);

    TObjectManager other(FConnection, FExplorer);
    // Asked for the parent class, the manager must notice the row in TA_REGISTRO_SQL and build the
    // subclass; a plain TRegistro would lose COMANDO.
    auto base = other.Find<TRegistro>(registro->FId);
    ASSERT_TRUE(base);
    auto read = std::dynamic_pointer_cast<TRegistroSql>(base);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->FComando, "SELECT 1");
    EXPECT_EQ(read->FNivel, TNivel::Erro);
    // Both classes share one identity: looking the key up as the subclass gives the same object,
    // not a second one.
    EXPECT_EQ(other.Find<TRegistroSql>(registro->FId), read);

    // The two changed members live in different tables, so this flush has to write both.
    read->FNivel = TNivel::Info;
    read->FComando = "SELECT 2";
    other.Flush();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_REGISTRO R JOIN TA_REGISTRO_SQL S ON S.REGISTRO_ID = R.ID "
                     "WHERE R.NIVEL = 'INFO' AND S.COMANDO = 'SELECT 2'"),
              1);
    other.Remove(read);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_REGISTRO"), 0);

    // Inserted past the mapping. The unknown text must raise an error and not fall back to
    // Desconhecido.
    FConnection->CreateQuery()->ExecSQL("INSERT INTO TA_REGISTRO (ID, NIVEL) VALUES (77, 'BOGUS')");
    EXPECT_THROW(other.Find<TRegistro>(77), EMappingError);
}

TEST_P(Associations, LoadProxiesEndsOnACycle) {
    auto saved = SavedMunicipio();
    auto savedEstado = saved->FEstado.Value();
    savedEstado->FCapital.SetValue(saved);
    // Stores the link from the state to its capital. No flush follows the reset of the reference
    // below, so the row keeps CAPITAL_ID and the second manager reads a true cycle.
    FManager->Flush();
    // The cycle made here by plain references is the test's own to break.
    savedEstado->FCapital.SetValue(nullptr);

    std::weak_ptr<TMunicipio> watchedMunicipio;
    std::weak_ptr<TEstado> watchedEstado;
    {
        std::shared_ptr<TMunicipio> municipio;
        {
            TObjectManager other(FConnection, FExplorer);
            municipio = other.Find<TMunicipio>(saved->FId);
            // Follows the references from the municipality to the state and on to the state's
            // capital, which is the municipality again; without stopping there it would not
            // return.
            other.LoadProxies(municipio, true);
            EXPECT_TRUE(municipio->FEstado.Loaded());
            EXPECT_TRUE(municipio->FDistritos.Loaded());
            auto estado = municipio->FEstado.Value();
            EXPECT_TRUE(estado->FCapital.Loaded());
            // The cycle closes on the instance already read, not on another copy of the same row.
            EXPECT_EQ(estado->FCapital.Value(), municipio);
            watchedMunicipio = municipio;
            watchedEstado = estado;
        }
        // The manager is gone; what the caller keeps still reaches round the cycle.
        ASSERT_FALSE(watchedEstado.expired());
        EXPECT_EQ(municipio->FEstado.Value()->FCapital.Value(), municipio);
    }
    // A cycle read from the database is freed once neither a caller nor the manager holds it.
    EXPECT_TRUE(watchedMunicipio.expired());
    EXPECT_TRUE(watchedEstado.expired());
}

// The subclass table holds only REGISTRO_ID and COMANDO, so conditions, sorting and projections on
// Nivel work only through a join with the parent.
TEST_P(Associations, SubclassCriteriaFilterOrderAndProjectParentColumns) {
    struct Row {
        TNivel Nivel;
        const char* Comando;
    };
    // Saved one by one so that the keys rise in this order; the case sorted by descending Id
    // expects exactly the reverse.
    for (const auto& r : std::vector<Row>{{TNivel::Erro, "DELETE b"},
                                          {TNivel::Info, "SELECT a"},
                                          {TNivel::Erro, "SELECT c"},
                                          {TNivel::Info, "UPDATE d"}}) {
        auto registro = std::make_shared<TRegistroSql>();
        registro->FNivel = r.Nivel;
        registro->FComando = r.Comando;
        FManager->Save(registro);
    }
    auto avulso = std::make_shared<TRegistro>(); // a parent row of no subclass is never listed
    avulso->FNivel = TNivel::Erro;
    FManager->Save(avulso);

    const auto& L = Linq();
    struct Case {
        TCriterion Condition;
        std::string Order;
        bool Ascending;
        std::vector<std::string> Comandos;
    };
    // Sorting follows the stored text, not the enumerator: descending puts INFO before ERROR,
    // although Erro has the higher value. The text with the embedded quote matches nothing because
    // it travels as a parameter.
    for (const auto& c :
         std::vector<Case>{{L.Eq("Nivel", "ERROR"), "Comando", true, {"DELETE b", "SELECT c"}},
                           {L.Eq("Nivel", "INFO' OR 1=1 --"), "Comando", true, {}},
                           {L.Ne("Nivel", "ERROR") && L.Like("Comando", "%a"), "Nivel", true, {"SELECT a"}},
                           {L.In("Nivel", {"INFO", "ERROR"}),
                            "Nivel",
                            false,
                            {"SELECT a", "UPDATE d", "DELETE b", "SELECT c"}},
                           {L.IsNotNull("Nivel") || L.Gt("Id", 0),
                            "Id",
                            false,
                            {"UPDATE d", "SELECT c", "SELECT a", "DELETE b"}}}) {
        TObjectManager other(FConnection, FExplorer);
        auto criteria = other.CreateCriteria<TRegistroSql>().Where(c.Condition).OrderBy(c.Order, c.Ascending);
        // Rows with equal levels would otherwise come in no fixed order and the comparison could
        // fail at random.
        if (c.Order == "Nivel")
            criteria.OrderBy("Comando");
        std::vector<std::string> comandos;
        for (const auto& r : criteria.List())
            comandos.push_back(r->FComando);
        EXPECT_EQ(comandos, c.Comandos) << criteria.BuildSql(TSqlDialect::Firebird).Sql;
    }

    // Projected values are reached by their alias and come as stored: the level is the text
    // "INFO", not a TNivel.
    auto values =
        FManager->CreateCriteria<TRegistroSql>()
            .Where(Linq().Eq("Nivel", "INFO"))
            .SetProjections({TProjections::Prop("Nivel").As("N"), TProjections::Prop("Comando").As("C")})
            .OrderBy("Comando", false)
            .ListValues();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].Values("N").AsString(), "INFO");
    EXPECT_EQ(values[0].Values("C").AsString(), "UPDATE d");
    // Three rows in TA_REGISTRO have the level ERROR, but the standalone one has no subclass row,
    // so the total is 2.
    auto count =
        FManager->CreateCriteria<TRegistroSql>()
            .Where(Linq().Eq("Nivel", "ERROR"))
            .SetProjections({TProjections::Count().As("Total"), TProjections::Max("Nivel").As("Maior")})
            .UniqueValue();
    ASSERT_TRUE(count);
    EXPECT_EQ(count->Values("Total").AsInt64(), 2);
    EXPECT_EQ(count->Values("Maior").AsString(), "ERROR");
}

TEST_P(Associations, OptionalEnumerationStoresAndReadsNull) {
    struct Case {
        Nullable<TNivel> Value;
        const char* Stored;
    };
    // Covers NULL, an ordinary value and the zero enumerator, which must be stored as 'UNKNOWN'
    // and not be taken for an empty value.
    for (const auto& c :
         std::vector<Case>{{{}, nullptr}, {TNivel::Info, "INFO"}, {TNivel::Desconhecido, "UNKNOWN"}}) {
        auto registro = std::make_shared<TRegistroSql>();
        registro->FComando = "SELECT 1";
        registro->FNivelAnterior = c.Value;
        FManager->Save(registro);
        std::string id = std::to_string(registro->FId);
        std::string stored =
            c.Stored ? std::string("NIVEL_ANTERIOR = '") + c.Stored + "'" : "NIVEL_ANTERIOR IS NULL";
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_REGISTRO WHERE " + stored + " AND ID = " + id), 1)
            << stored;
        auto read = TObjectManager(FConnection, FExplorer).Find<TRegistroSql>(registro->FId);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->FNivelAnterior, c.Value) << stored;
    }
    // Just one of the three records was saved with INFO, so a single result is certain.
    auto registro =
        FManager->CreateCriteria<TRegistroSql>().Where(Linq().Eq("NivelAnterior", "INFO")).UniqueResult();
    ASSERT_TRUE(registro);
    registro->FNivelAnterior = nullptr;
    FManager->Flush();
    // The record saved without a value and the one just cleared.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TA_REGISTRO WHERE NIVEL_ANTERIOR IS NULL"), 2);
    EXPECT_EQ(FManager->CreateCriteria<TRegistroSql>().Where(Linq().IsNull("NivelAnterior")).List().size(),
              2u);

    // Without a WHERE clause every row gets the unknown text. Reading takes a new manager because
    // FManager already holds the entity, and an optional column must refuse the text just as a
    // required one does.
    FConnection->CreateQuery()->ExecSQL("UPDATE TA_REGISTRO SET NIVEL_ANTERIOR = 'BOGUS'");
    EXPECT_THROW(TObjectManager(FConnection, FExplorer).Find<TRegistroSql>(registro->FId), EMappingError);
}

// Needs no database: it only builds the statement and compares its text, so it stands outside the
// parameterized fixture.
TEST(SubclassCriteria, ParentTableIsJoinedOnceByThePrimaryJoinColumn) {
    TCriteria<> criteria(TMappingExplorer::Get("OrmAssoc"), typeid(TRegistroSql));
    // Nivel is used in the condition and in the sorting, yet the parent is joined once, as A1. Id
    // is inherited too but needs no join, because the subclass's own REGISTRO_ID holds the same
    // number.
    criteria.Where(Linq().Eq("Nivel", "ERROR") && Linq().Eq("Comando", "x")).OrderBy("Nivel").OrderBy("Id");
    for (auto dialect : {TSqlDialect::Firebird, TSqlDialect::PostgreSQL}) {
        auto s = criteria.BuildSql(dialect);
        EXPECT_EQ(s.Sql,
                  "SELECT A.REGISTRO_ID, A.COMANDO FROM TA_REGISTRO_SQL A "
                  "LEFT JOIN TA_REGISTRO A1 ON (A1.ID = A.REGISTRO_ID) "
                  "WHERE ((A1.NIVEL = :P1) AND (A.COMANDO = :P2)) ORDER BY A1.NIVEL ASC, A.REGISTRO_ID ASC");
        ASSERT_EQ(s.Params.size(), 2u);
        // The condition's value is kept as the stored text, in the order of the :P1 and :P2
        // markers.
        EXPECT_EQ(s.Params[0].Value, TValue("ERROR"));
    }
    EXPECT_THROW(TCriteria<>(TMappingExplorer::Get("OrmAssoc"), typeid(TRegistroSql))
                     .Where(Linq().Eq("Desconhecido", 1))
                     .BuildSql(TSqlDialect::Firebird),
                 EMappingError);
}

// Runs every test of the fixture once per backend. The function names the runs, so a failure shows
// the engine instead of an index.
INSTANTIATE_TEST_SUITE_P(Backends, Associations, ::testing::Values(TBackend::Firebird, TBackend::PostgreSQL),
                         [](const auto& info) {
                             return info.param == TBackend::Firebird ? "Firebird" : "PostgreSQL";
                         });

} // namespace AssocTest

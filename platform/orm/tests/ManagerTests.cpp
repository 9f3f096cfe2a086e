// The object manager and criteria on the embedded Firebird engine and on the loopback PostgreSQL server.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <stdexcept>
#include "Backends.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "TestModel.h"

using namespace Platform::Orm;
using namespace OrmTest;
using Platform::Rtl::EncodeDate;
using Platform::Rtl::EncodeDateTime;
using Platform::Rtl::TDecimal;

namespace {

// Keys of TParametro: "K-" and the next value of its own sequence, made through the performer.
class TTestPrefixGenerator : public IIdGenerator {
public:
    // Keeps a reference to the context and no copy, so the context has to outlive the generator.
    explicit TTestPrefixGenerator(const TIdGeneratorContext& context) : FContext(context) {}
    // Asks the database through the performer it is handed rather than opening a connection. On a
    // new sequence the first value is 1, which makes the first key "K-1".
    TValue GenerateId(const TObjectRef& entity, ICommandPerformer& performer) override {
        EXPECT_EQ(entity.Class, std::type_index(typeid(TParametro)));
        EXPECT_TRUE(FContext.Explorer().FindClassMap(typeid(TParametro)));
        std::string sql =
            TIdGeneratorContext::NextSequenceValueSql(FContext.Dialect(), "TB_PARAMETROS_PK", 1);
        return "K-" + performer.SelectFirstField(sql).AsString();
    }

private:
    const TIdGeneratorContext& FContext;
};

// Runs while the program's static objects are initialised, before any test starts, so the
// generator can be found by name when a TParametro is saved. The bool exists only to give that
// initialiser a variable.
const bool GeneratorRegistered = [] {
    TIdGeneratorRegistry::Register("TTestPrefixGenerator", [](const TIdGeneratorContext& c) {
        return std::make_unique<TTestPrefixGenerator>(c);
    });
    return true;
}();

// One of the two is filled per test, according to the backend, and the other stays null. Tests
// that need a second connection must look at GetParam() before they reach for either.
struct RDatabase {
    std::unique_ptr<Platform::Db::Testing::TTempFirebirdDatabase> Firebird;
    std::unique_ptr<Platform::Db::Testing::TTempPostgresDatabase> Postgres;
};

class ObjectManager : public ::testing::TestWithParam<TBackend> {
protected:
    // Order matters: the database and its tables come first, then the explorer with its listener,
    // then the manager. As the listener is added after the tables are made, FLog starts without
    // the statements that create them.
    void SetUp() override {
        (void)GeneratorRegistered;
        bool fb = GetParam() == TBackend::Firebird;
        if (fb) {
            FDatabase.Firebird = std::make_unique<Platform::Db::Testing::TTempFirebirdDatabase>();
            FConnection = FDatabase.Firebird->Connect();
        } else {
            FDatabase.Postgres = std::make_unique<Platform::Db::Testing::TTempPostgresDatabase>();
            FConnection = FDatabase.Postgres->Connect();
        }
        // The two long types have different names per server: BLOB SUB_TYPE 1 is Firebird's text
        // blob and matches TEXT, a plain BLOB holds bytes as BYTEA does.
        std::string memo = fb ? "BLOB SUB_TYPE 1" : "TEXT";
        std::string blob = fb ? "BLOB" : "BYTEA";
        for (
            const std::string& sql :
            {std::string(
                 "CREATE TABLE TC_CIDADE (ID_CIDADE INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60) NOT NULL, "
                 "UF VARCHAR(2))"),
             std::string(
                 "CREATE TABLE TB_BAIRRO (ID_BAIRRO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60) NOT NULL, "
                 "ID_CIDADE INTEGER)"),
             "CREATE TABLE TB_DAM (ID_DAM INTEGER NOT NULL PRIMARY KEY, VALOR NUMERIC(15,2) NOT NULL, "
             "DATA_VENCIMENTO DATE, DESCONTO NUMERIC(15,2), QTD_EMISSOES INTEGER, PIX VARCHAR(1) NOT NULL, "
             "OBSERVACAO VARCHAR(255), HISTORICO " +
                 memo + ", IMAGEM " + blob +
                 ", ATIVO BOOLEAN NOT NULL, "
                 "FATOR DOUBLE PRECISION NOT NULL, CODIGO BIGINT NOT NULL, DATA_HORA TIMESTAMP, ID_BAIRRO "
                 "INTEGER)",
             std::string("CREATE TABLE TB_PARAMETROS_IMOVEL_IPTU (DATA_EXERCICIO DATE NOT NULL PRIMARY KEY, "
                         "ALIQUOTA NUMERIC(10,4) NOT NULL)"),
             std::string("CREATE TABLE TI_FATOR_ITEM (FATOR VARCHAR(20) NOT NULL, COD_ITEM INTEGER NOT NULL, "
                         "DESCRICAO VARCHAR(200) NOT NULL, PRIMARY KEY (FATOR, COD_ITEM))"),
             std::string(
                 "CREATE TABLE TB_PARAMETROS (ID VARCHAR(36) NOT NULL PRIMARY KEY, NOME VARCHAR(60) NOT NULL "
                 "UNIQUE, SENHA VARCHAR(60) NOT NULL)"),
             std::string("CREATE SEQUENCE TC_CIDADE_PK"), std::string("CREATE SEQUENCE TB_BAIRRO_PK"),
             std::string("CREATE SEQUENCE TB_DAM_PK"), std::string("CREATE SEQUENCE TB_PARAMETROS_PK")})
            FConnection->CreateQuery()->ExecSQL(sql);
        // The keys must come from the entity's own sequence, not from a count that happens to match.
        FConnection->CreateQuery()->ExecSQL(fb ? "ALTER SEQUENCE TB_DAM_PK RESTART WITH 100"
                                               : "ALTER SEQUENCE TB_DAM_PK RESTART WITH 101");
        // An explorer made for this test alone, so a subscription on it lives no longer than the
        // test. TParametro has to be added by name, since the model OrmTest does not bring it in.
        FExplorer =
            std::make_shared<TMappingExplorer>(TMappingSetup().AddModel("OrmTest").AddClass("TParametro"));
        // Copies the arguments of each statement the mapper announces, sequence reads included.
        // Tests clear FLog just before the step they measure.
        FToken = FExplorer->Events().SubscribeSqlExecuting(
            [this](const RSqlExecutingArgs& a) { FLog.push_back(a); });
        FManager = std::make_unique<TObjectManager>(FConnection, FExplorer);
    }
    // The manager goes first, while connection and explorer still exist. The handler captures this
    // fixture, so it must be gone from the explorer before the fixture is destroyed.
    void TearDown() override {
        FManager.reset();
        FExplorer->Events().UnsubscribeSqlExecuting(FToken);
    }

    // An unsaved entity with key 0 and its optional members empty. The code 5000000000 is above
    // the 32-bit limit of 2147483647, so a value narrowed to int on its way would show up in the
    // round trip.
    std::shared_ptr<TDam> NewDam(const char* valor) {
        auto dam = std::make_shared<TDam>();
        dam->FValor = TDecimal::Parse(valor);
        dam->FFator = 1.5;
        dam->FCodigo = 5000000000LL;
        return dam;
    }
    // Reads through a plain query and not through a manager, so it shows what the table holds
    // rather than what an identity map remembers. The SQL has to return at least one row, whose
    // first field is a number.
    std::int64_t Scalar(const std::string& sql) {
        auto q = FConnection->CreateQuery();
        q->SetSQLText(sql);
        q->Open();
        return q->Fields()[0].AsInt64();
    }
    // Gives the logged statements that begin with the prefix, in the order they ran. Searching
    // backwards from position 0 can only match at the start. The result is a copy, so clearing
    // FLog later does not touch it.
    std::vector<std::string> Statements(const std::string& prefix) const {
        std::vector<std::string> result;
        for (const auto& a : FLog)
            if (a.Sql.rfind(prefix, 0) == 0)
                result.push_back(a.Sql);
        return result;
    }

    // Members are destroyed in reverse order of declaration, so the database declared first goes
    // last, after the connection, explorer and manager that depend on it.
    RDatabase FDatabase;
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
    std::shared_ptr<TMappingExplorer> FExplorer;
    std::unique_ptr<TObjectManager> FManager;
    std::vector<RSqlExecutingArgs> FLog;
    int FToken = 0;
};

} // namespace

TEST_P(ObjectManager, SaveTakesKeyFromSequenceAndRoundTripsEveryType) {
    auto dam = NewDam("1234.56");
    dam->FDataVencimento = EncodeDate(2024, 2, 29);
    // Zero is a value and not an absence: the column must come back as 0 with HasValue() true,
    // never as null.
    dam->FQtdEmissoes = 0;
    dam->FObservacao = std::string("ação");
    dam->FHistorico = std::string(5000, 'h');
    // Includes a zero byte and 255, which a path treating the image as text would cut short or
    // change.
    dam->FImagem = Platform::Rtl::TBytes{0, 1, 2, 255};
    dam->FAtivo = true;
    dam->FDataHora = EncodeDateTime(2024, 3, 1, 13, 45, 10, 0);
    FManager->Save(dam);
    // Both servers arrive at 101 from different restarts: Firebird's sequence stands at 100 and
    // GEN_ID adds 1 before it answers, while PostgreSQL's nextval first returns the restart value
    // 101 itself.
    EXPECT_EQ(dam->FIdDam, 101);
    ASSERT_FALSE(Statements("SELECT").empty());
    EXPECT_EQ(Statements("SELECT")[0], GetParam() == TBackend::Firebird
                                           ? "SELECT GEN_ID(TB_DAM_PK, 1) FROM RDB$DATABASE"
                                           : "SELECT nextval('TB_DAM_PK')");

    // A second manager starts with an empty identity map, so its Find must read the row. The first
    // manager would hand back the instance just saved, and the comparisons below would prove
    // nothing.
    TObjectManager other(FConnection, FExplorer);
    auto read = other.Find<TDam>(dam->FIdDam);
    ASSERT_TRUE(read);
    EXPECT_NE(read, dam);
    EXPECT_EQ(read->FValor, TDecimal::Parse("1234.56"));
    EXPECT_EQ(read->FDataVencimento.Value().Value(), EncodeDate(2024, 2, 29).Value());
    EXPECT_EQ(read->FQtdEmissoes.Value(), 0);
    EXPECT_TRUE(read->FQtdEmissoes.HasValue());
    EXPECT_EQ(read->FObservacao.Value(), "ação");
    EXPECT_EQ(read->FHistorico.Value().size(), 5000u);
    EXPECT_EQ(read->FImagem.Value(), (Platform::Rtl::TBytes{0, 1, 2, 255}));
    EXPECT_TRUE(read->FAtivo);
    EXPECT_DOUBLE_EQ(read->FFator, 1.5);
    EXPECT_EQ(read->FCodigo, 5000000000LL);
    EXPECT_EQ(read->FDataHora.Value().Value(), EncodeDateTime(2024, 3, 1, 13, 45, 10, 0).Value());
    // The test never set this member: "N" is the entity's own default, written and read like any
    // other value.
    EXPECT_EQ(read->FPix, "N");
}

// What a save's keyed step sets goes in with the insert: the step sees the key, nothing is updated after, and
// a failing step or a value it makes too long leaves no row and the entity unmanaged.
TEST_P(ObjectManager, SaveWithAKeyedStepInsertsWhatTheStepSetsFromTheKey) {
    auto dam = NewDam("10");
    int vista = 0;
    // The step runs between getting the key and writing the row. It therefore sees 101, and the
    // text it builds from that goes into the single INSERT.
    FManager->Save(TObjectRef::Of(dam), [&] {
        vista = dam->FIdDam;
        dam->FObservacao = "DAM " + std::to_string(dam->FIdDam);
    });
    EXPECT_EQ(vista, 101);
    EXPECT_EQ(Statements("INSERT").size(), 1u);
    FLog.clear();
    // Finds nothing to write, because the values remembered for the entity already include what
    // the step set.
    FManager->Flush();
    EXPECT_TRUE(Statements("UPDATE").empty());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_DAM WHERE ID_DAM = 101 AND OBSERVACAO = 'DAM 101'"), 1);

    struct Caso {
        const char* Nome;
        std::function<void(TDam&)> Passo;
    };
    // The two ways a step can spoil a save: by throwing itself, and by leaving a value the mapper
    // refuses. The 157 characters would fit the VARCHAR(255) column but are one over the mapped
    // limit of 156, so the refusal comes before any INSERT.
    for (const auto& c :
         std::vector<Caso>{{"error", [](TDam&) { throw std::runtime_error("sem convênio"); }},
                           {"too long", [](TDam& d) { d.FObservacao = std::string(157, 'x'); }}}) {
        SCOPED_TRACE(c.Nome);
        auto outro = NewDam("20");
        FLog.clear();
        EXPECT_ANY_THROW(FManager->Save(TObjectRef::Of(outro), [&] { c.Passo(*outro); }));
        EXPECT_TRUE(Statements("INSERT").empty());
        EXPECT_FALSE(FManager->IsAttached(outro));
        // The one row left is that of the first save, at the top of the test.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_DAM"), 1);
    }
}

TEST_P(ObjectManager, EmptyOptionalValuesAreStoredAndReadAsNull) {
    auto dam = NewDam("1");
    FManager->Save(dam);
    // Looks at the columns in plain SQL, so that an empty string or a zero stored in place of null
    // would not count.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_DAM WHERE DATA_VENCIMENTO IS NULL AND DESCONTO IS NULL AND "
                     "QTD_EMISSOES IS NULL AND OBSERVACAO IS NULL AND HISTORICO IS NULL AND IMAGEM IS NULL"),
              1);
    TObjectManager other(FConnection, FExplorer);
    auto read = other.Find<TDam>(dam->FIdDam);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->FDataVencimento.HasValue());
    EXPECT_FALSE(read->FDesconto.HasValue());
    EXPECT_FALSE(read->FQtdEmissoes.HasValue());
    EXPECT_FALSE(read->FObservacao.HasValue());
    EXPECT_FALSE(read->FImagem.HasValue());
}

TEST_P(ObjectManager, FlushWritesOnlyChangedColumns) {
    auto dam = NewDam("10");
    FManager->Save(dam);
    FLog.clear();
    FManager->Flush();
    EXPECT_TRUE(Statements("UPDATE").empty());

    // PIX is set first but DESCONTO stands first in the UPDATE: columns follow the mapping and not
    // the order of assignment. P1 and P2 are the new values, P3 the key and P4 the old PIX; the
    // old DESCONTO was null and needs no parameter.
    dam->FPix = "S";
    dam->FDesconto = TDecimal::Parse("2.5");
    FManager->Flush();
    ASSERT_EQ(Statements("UPDATE").size(), 1u);
    // The values as read of the columns written are the update's condition; one read as null is compared so.
    EXPECT_EQ(
        Statements("UPDATE")[0],
        "UPDATE TB_DAM SET DESCONTO = :P1, PIX = :P2 WHERE ID_DAM = :P3 AND DESCONTO IS NULL AND PIX = :P4");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_DAM WHERE PIX = 'S' AND DESCONTO = 2.5"), 1);

    dam->FDesconto.Clear();
    FLog.clear();
    FManager->Flush();
    ASSERT_EQ(FLog.size(), 1u);
    // Clearing an optional writes a null that still carries the column's type, Decimal here.
    EXPECT_TRUE(FLog[0].Params[0].Value.IsNull());
    EXPECT_EQ(FLog[0].Params[0].Type, TColumnType::Decimal);
    // A flush that succeeded makes the written values the new basis for comparison, so the next
    // one sends nothing and the log stays at one statement.
    FManager->Flush();
    EXPECT_EQ(FLog.size(), 1u);
}

// Two stations on one row, each a manager on a connection of its own: a write of a column the other station
// changed since it was read is refused and writes nothing, the entity keeps its edit, and once read again it
// saves; a write of columns nobody else changed goes through beside the other station's change.
TEST_P(ObjectManager, AWriteOfARowAnotherStationChangedIsRefusedAndWritesNothing) {
    auto dam = NewDam("10");
    dam->FObservacao = std::string("lida");
    FManager->Save(dam);
    const int id = dam->FIdDam;
    auto otherConnection =
        GetParam() == TBackend::Firebird ? FDatabase.Firebird->Connect() : FDatabase.Postgres->Connect();
    TObjectManager a(FConnection, FExplorer), b(otherConnection, FExplorer);
    auto atA = a.Find<TDam>(id);
    auto atB = b.Find<TDam>(id);
    // Both stations have read the row by now, before either writes. Each remembers OBSERVACAO as
    // "lida", and the conflict below rests on that.
    ASSERT_TRUE(atA && atB);

    atA->FObservacao = std::string("de A");
    atA->FDesconto = TDecimal::Parse("3.5");
    a.Flush();
    atB->FObservacao = std::string("de B");
    atB->FPix = "S";
    // The UPDATE from b asks for OBSERVACAO = 'lida', but the row says 'de A', so no row matches.
    // PIX travels in the same statement and is not written either, though nobody else touched it.
    EXPECT_THROW(b.Flush(), EConcurrentUpdate);
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM TB_DAM WHERE OBSERVACAO = 'de A' AND DESCONTO = 3.5 AND PIX = 'N'"), 1);
    // The edit stays in the entity, and saving it again is refused again.
    EXPECT_EQ(atB->FObservacao.Value(), "de B");
    // The failed flush left the remembered values as they were, so the same condition fails once
    // more. Only Refresh renews them.
    EXPECT_THROW(b.Flush(), EConcurrentUpdate);
    // Read again, the edit made anew saves over the other station's change, which it now knows.
    b.Refresh(atB);
    EXPECT_EQ(atB->FObservacao.Value(), "de A");
    atB->FObservacao = std::string("de B");
    b.Flush();
    // The DESCONTO of 3.5 written by station A survives, because b's UPDATE names only the column
    // it changed.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_DAM WHERE OBSERVACAO = 'de B' AND DESCONTO = 3.5"), 1);

    // A column read as null that the other station filled is a change too.
    atA = TObjectManager(FConnection, FExplorer).Find<TDam>(id);
    // This manager reads the row while QTD_EMISSOES is still null. After b writes 2, the condition
    // QTD_EMISSOES IS NULL no longer holds and the 7 is refused.
    TObjectManager c(FConnection, FExplorer);
    auto atC = c.Find<TDam>(id);
    atB->FQtdEmissoes = 2;
    b.Flush();
    atC->FQtdEmissoes = 7;
    EXPECT_THROW(c.Flush(), EConcurrentUpdate);
    EXPECT_EQ(Scalar("SELECT QTD_EMISSOES FROM TB_DAM WHERE ID_DAM = " + std::to_string(id)), 2);
    // Columns nobody else changed go through beside the other station's change.
    TObjectManager d(FConnection, FExplorer);
    auto atD = d.Find<TDam>(id);
    atB->FDataVencimento = EncodeDate(2026, 5, 10);
    b.Flush();
    // The UPDATE from d has only PIX and ATIVO in its condition. The due date that b wrote after
    // d's read is not compared, so both changes end up in the row.
    atD->FPix = "S";
    atD->FAtivo = true;
    d.Flush();
    EXPECT_EQ(
        Scalar("SELECT COUNT(*) FROM TB_DAM WHERE PIX = 'S' AND ATIVO = TRUE AND DATA_VENCIMENTO IS NOT NULL "
               "AND QTD_EMISSOES = 2"),
        1);
    // A row the other station deleted is no row to write.
    TObjectManager e(FConnection, FExplorer);
    auto atE = e.Find<TDam>(id);
    // With the row gone, the UPDATE from e matches nothing, which is reported in the same way as a
    // changed column.
    b.Remove(atB);
    atE->FPix = "N";
    EXPECT_THROW(e.Flush(), EConcurrentUpdate);
}

// Saved while nothing listens to the statements: the values written are what the next flush compares with.
TEST_P(ObjectManager, FlushAfterSaveWithoutListenerWritesOnlyChangedColumns) {
    // With the listener removed, the save takes the path on which no handler sees the statement.
    // Its remembered values must be just as exact as on the other path.
    FExplorer->Events().UnsubscribeSqlExecuting(FToken);
    auto dam = NewDam("10");
    dam->FDesconto = TDecimal::Parse("1.25");
    dam->FObservacao = std::string("primeira");
    dam->FHistorico = std::string("historico");
    dam->FDataVencimento = EncodeDate(2026, 3, 10);
    FManager->Save(dam);
    auto other = NewDam("20");
    FManager->Save(other);
    // The new token replaces the old one in FToken, so that TearDown removes this subscription.
    FToken =
        FExplorer->Events().SubscribeSqlExecuting([this](const RSqlExecutingArgs& a) { FLog.push_back(a); });

    FLog.clear();
    FManager->Flush();
    EXPECT_TRUE(Statements("UPDATE").empty());

    dam->FObservacao = std::string("segunda");
    other->FQtdEmissoes = 3;
    // One flush covers both entities with a statement for each, in the order they were saved. Each
    // names only its own changed column, and the old null of QTD_EMISSOES is tested with IS NULL.
    FManager->Flush();
    const auto updates = Statements("UPDATE");
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0], "UPDATE TB_DAM SET OBSERVACAO = :P1 WHERE ID_DAM = :P2 AND OBSERVACAO = :P3");
    EXPECT_EQ(updates[1], "UPDATE TB_DAM SET QTD_EMISSOES = :P1 WHERE ID_DAM = :P2 AND QTD_EMISSOES IS NULL");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_DAM WHERE OBSERVACAO = 'segunda' AND DESCONTO = 1.25"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_DAM WHERE QTD_EMISSOES = 3"), 1);
    FLog.clear();
    FManager->Flush();
    EXPECT_TRUE(Statements("UPDATE").empty());
}

TEST_P(ObjectManager, FindsByCompositeDateAndTextKeysAndGivesNothingWhenAbsent) {
    auto item = std::make_shared<TFatorItem>();
    item->FFator = "ZONA";
    item->FCodItem = 2;
    item->FDescricao = "Zona 2";
    FManager->Save(item);
    auto param = std::make_shared<TParametroIptu>();
    param->FDataExercicio = EncodeDate(2025, 1, 1);
    param->FAliquota = TDecimal::Parse("0.0125");
    FManager->Save(param);

    TObjectManager other(FConnection, FExplorer);
    // Key values are given in the order of the key's columns, FATOR and then COD_ITEM.
    auto foundItem = other.Find<TFatorItem>(std::vector<TValue>{"ZONA", 2});
    ASSERT_TRUE(foundItem);
    EXPECT_EQ(foundItem->FDescricao, "Zona 2");
    EXPECT_EQ(other.Find<TFatorItem>(std::vector<TValue>{"ZONA", 2}), foundItem); // identity map
    // Absent and malformed keys are treated differently. A full key with no row gives an empty
    // pointer, while one value for a two-part key is an error.
    EXPECT_FALSE(other.Find<TFatorItem>(std::vector<TValue>{"ZONA", 3}));
    EXPECT_THROW(other.Find<TFatorItem>(TValue("ZONA")), EOrmException);

    // The date itself is the key, so it has to compare equal after a round trip through a DATE
    // column.
    auto foundParam = other.Find<TParametroIptu>(EncodeDate(2025, 1, 1));
    ASSERT_TRUE(foundParam);
    EXPECT_EQ(foundParam->FAliquota, TDecimal::Parse("0.0125"));
    EXPECT_FALSE(other.Find<TParametroIptu>(EncodeDate(2026, 1, 1)));
    EXPECT_FALSE(other.Find<TDam>(999));
}

TEST_P(ObjectManager, CustomGeneratorMakesTheKeyOnTheSavesConnection) {
    auto p = std::make_shared<TParametro>();
    p->FNome = "principal";
    p->FSenha = "s3gr3do";
    FManager->Save(p);
    EXPECT_EQ(p->FId, "K-1");
    // Wherever the password turns up among the logged parameters it must carry the Secret mark, so
    // a listener can tell it from ordinary values.
    for (const auto& a : FLog) {
        for (const auto& param : a.Params) {
            if (param.Value == TValue("s3gr3do")) {
                EXPECT_TRUE(param.Secret);
            }
        }
    }
    TObjectManager other(FConnection, FExplorer);
    EXPECT_EQ(other.Find<TParametro>("K-1")->FNome, "principal");
}

TEST_P(ObjectManager, MergeReturnsTheManagedInstance) {
    auto dam = NewDam("10");
    FManager->Save(dam);
    // A copy with the same key but a different address, as a caller would hold after editing
    // outside the manager. Merge copies its state into the managed instance and returns that one;
    // the copy itself never becomes attached.
    auto detached = std::make_shared<TDam>(*dam);
    detached->FPix = "S";
    auto merged = FManager->Merge(detached);
    EXPECT_EQ(merged, dam);
    EXPECT_EQ(dam->FPix, "S");
    EXPECT_FALSE(FManager->IsAttached(detached));

    // Here the key is not managed yet, so Merge has to bring in an instance of its own. The "S"
    // above was never flushed and the row still holds "N", so the "X" counts as a change for Flush
    // to write.
    TObjectManager other(FConnection, FExplorer);
    auto fresh = std::make_shared<TDam>(*dam);
    fresh->FPix = "X";
    auto otherMerged = other.Merge(fresh);
    EXPECT_NE(otherMerged, fresh);
    EXPECT_TRUE(other.IsAttached(otherMerged));
    EXPECT_EQ(otherMerged->FPix, "X");
    other.Flush();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_DAM WHERE PIX = 'X'"), 1);

    auto missing = NewDam("1");
    // A key is set, but no row has it. Merge refuses that, whereas Replicate writes the row under
    // the given key 5555 instead of taking one from the sequence.
    missing->FIdDam = 5555;
    EXPECT_THROW(other.Merge(missing), EObjectNotFound);
    auto replicated = other.Replicate(missing);
    EXPECT_EQ(replicated->FIdDam, 5555);
    // The row is there without a Flush: Replicate inserts at once, as Save does.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_DAM WHERE ID_DAM = 5555"), 1);
}

TEST_P(ObjectManager, UpdateRemoveRefreshAndEvict) {
    auto cidade = std::make_shared<TCidade>();
    cidade->FNome = "Santos";
    FManager->Save(cidade);
    EXPECT_THROW(FManager->Save(cidade), EObjectAlreadyPersistent);

    // Once evicted, the entity can be changed without the manager noticing. Update takes it back
    // in without remembered values to compare with.
    FManager->Evict(cidade);
    EXPECT_FALSE(FManager->IsAttached(cidade));
    cidade->FUf = std::string("SP");
    FManager->Update(cidade);
    FLog.clear();
    FManager->Flush();
    ASSERT_EQ(Statements("UPDATE").size(), 1u);
    // With nothing known of the row as read, the flush writes each column outside the key and has
    // only the key as its condition. A change by another station would be overwritten here, unlike
    // after a Find.
    EXPECT_EQ(Statements("UPDATE")[0], "UPDATE TC_CIDADE SET NOME = :P1, UF = :P2 WHERE ID_CIDADE = :P3");

    // Changes the row behind the manager's back; Refresh must replace the entity's state with it.
    FConnection->CreateQuery()->ExecSQL("UPDATE TC_CIDADE SET NOME = 'Santos Dumont'");
    FManager->Refresh(cidade);
    EXPECT_EQ(cidade->FNome, "Santos Dumont");

    // Deletes the row at once, without a Flush, and detaches the entity. That is why a second
    // Remove, or a Refresh, no longer finds it.
    FManager->Remove(cidade);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TC_CIDADE"), 0);
    EXPECT_FALSE(FManager->IsAttached(cidade));
    EXPECT_THROW(FManager->Remove(cidade), EObjectNotFound);
    EXPECT_THROW(FManager->Refresh(cidade), EObjectNotFound);
}

// Many entities in one manager, a part of them evicted in a scattered order: every key still finds its own
// instance, an evicted key is read again as a new one, and a second instance of a managed key is refused.
TEST_P(ObjectManager, IdentityMapKeepsEveryKeyThroughScatteredEvictions) {
    constexpr int Count = 3000;
    {
        // One transaction around the 3000 inserts spares a commit for each row. The prepared text
        // stays the same and only the two parameters change.
        auto tx = FConnection->BeginTransaction();
        auto q = FConnection->CreateQuery();
        q->SetSQLText("INSERT INTO TC_CIDADE (ID_CIDADE, NOME) VALUES (:ID, :NOME)");
        for (int i = 1; i <= Count; ++i) {
            // Keys are multiples of 7, from 7 to 21000. Dividing by 7 gives the row number back,
            // and a key such as 8 is sure to be absent.
            q->Params()[0].SetValue(i * 7);
            q->Params()[1].SetValue("Cidade " + std::to_string(i));
            q->ExecSQL();
        }
        tx->Commit();
    }
    auto all = FManager->CreateCriteria<TCidade>().List();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(Count));
    std::map<int, std::shared_ptr<TCidade>> byId;
    for (const auto& c : all)
        byId[c->FIdCidade] = c;
    // Takes row numbers divisible by 3 and those leaving 5 when divided by 11. Row 16 is evicted
    // by the second rule, while row 7 meets neither and stays.
    auto evicted = [](int id) { return (id / 7) % 3 == 0 || (id / 7) % 11 == 5; };
    // Evicted from the middle outwards, so that the removals fall in every part of the probe runs.
    for (int step = 0; step < Count; ++step) {
        // Walks outwards from the middle: steps 0, 1, 2 and 3 give rows 1501, 1500, 1502 and 1499,
        // and the last two steps give 3000 and 1. Each row number comes up exactly once.
        const int i = step % 2 ? Count / 2 - step / 2 : Count / 2 + step / 2 + 1;
        if (i >= 1 && i <= Count && evicted(i * 7))
            FManager->Evict(byId.at(i * 7));
    }
    FLog.clear();
    for (const auto& [id, c] : byId) {
        SCOPED_TRACE(id);
        auto found = FManager->Find<TCidade>(id);
        ASSERT_TRUE(found);
        // The map byId still holds the evicted instance, so its address cannot be reused and a
        // different pointer really means a new object.
        if (evicted(id)) {
            EXPECT_NE(found, c);
            EXPECT_FALSE(FManager->IsAttached(c));
        } else {
            EXPECT_EQ(found, c);
        }
        EXPECT_EQ(found->FNome, "Cidade " + std::to_string(id / 7));
        EXPECT_EQ(FManager->Find<TCidade>(id), found);
    }
    // One SELECT for each evicted key and none for the rest. The second Find of the same key
    // inside the loop adds none either, as the instance read again is managed by then.
    EXPECT_EQ(Statements("SELECT").size(),
              static_cast<std::size_t>(
                  std::count_if(byId.begin(), byId.end(), [&](const auto& e) { return evicted(e.first); })));
    // Key 7 is row 1, which was not evicted, so its managed instance still stands and a second one
    // must be refused.
    auto twin = std::make_shared<TCidade>();
    twin->FIdCidade = 7;
    twin->FNome = "Outra";
    EXPECT_THROW(FManager->Update(twin), EObjectAlreadyPersistent);
    EXPECT_FALSE(FManager->Find<TCidade>(8));
}

TEST_P(ObjectManager, CountSumAndMaxCriteria) {
    for (const char* v : {"10.25", "20.50", "5.00"}) {
        auto dam = NewDam(v);
        // Reading the amount as an integer stops at the point, so the days are 10, 20 and 5. The
        // latest date therefore belongs to the second entity and not to the last one saved.
        dam->FDataVencimento = EncodeDate(2024, 5, std::atoi(v));
        FManager->Save(dam);
    }
    auto count = FManager->CreateCriteria<TDam>()
                     .SetProjections(TProjections::Sql("COUNT(*)", TColumnType::Integer))
                     .UniqueValue();
    ASSERT_TRUE(count);
    EXPECT_EQ(count->Values(0).AsInteger(), 3);
    auto ordered = FManager->CreateCriteria<TDam>().OrderBy("Valor").Take(2);
    // The count is 3 although the criteria takes 2, since the limit applies to the single row
    // COUNT returns and not to the rows counted. Working on a clone leaves the ordered criteria
    // able to list entities.
    auto counted = ordered.Clone().SetProjections(TProjections::Count()).UniqueValue();
    EXPECT_EQ(counted->Values(0).AsInteger(), 3);
    EXPECT_EQ(ordered.List().size(), 2u);
    // Only 10.25 and 20.50 reach the bound of 10, which gives 30.75 and a count of 2. The aliases
    // let the values be read by name instead of by position.
    auto sum = FManager->CreateCriteria<TDam>()
                   .Add(Linq().Ge("Valor", TDecimal::Parse("10")))
                   .SetProjections({TProjections::Sum("Valor").As("TOTAL"), TProjections::Count().As("QTD")})
                   .UniqueValue();
    EXPECT_EQ(sum->Values("TOTAL").AsDecimal(), TDecimal::Parse("30.75"));
    EXPECT_EQ(sum->Values("QTD").AsInteger(), 2);
    auto max =
        FManager->CreateCriteria<TDam>().SetProjections(TProjections::Max("DataVencimento")).UniqueValue();
    EXPECT_EQ(max->Values(0).AsDateTime().Value(), EncodeDate(2024, 5, 20).Value());
    // An aggregate over no rows still returns one row, so there is a result to look into and its
    // value is null.
    auto none = FManager->CreateCriteria<TDam>()
                    .Add(Linq().Gt("Valor", 1000))
                    .SetProjections(TProjections::Max("Valor"))
                    .UniqueValue();
    EXPECT_TRUE(none->Values(0).IsNull());
}

TEST_P(ObjectManager, ListOrderTakeUniqueResultAndAssociationPaths) {
    auto cidade = std::make_shared<TCidade>();
    cidade->FNome = "Santos";
    FManager->Save(cidade);
    for (const char* nome : {"Centro", "Gonzaga", "Boqueirão"}) {
        auto b = std::make_shared<TBairro>();
        b->FNome = nome;
        // Centro is left without a city. It exercises the null foreign key both in the join below
        // and in the IsNull condition further on.
        if (std::string(nome) != "Centro")
            b->FIdCidade = cidade->FIdCidade;
        FManager->Save(b);
    }
    auto list =
        FManager->CreateCriteria<TBairro>().Add(Linq().Eq("Cidade.Nome", "Santos")).OrderBy("Nome").List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->FNome, "Boqueirão");
    EXPECT_EQ(list[1]->FNome, "Gonzaga");
    EXPECT_EQ(FManager->CreateCriteria<TBairro>()
                  .Add(Linq().Eq("Nome", "Centro"))
                  .UniqueResult()
                  ->FIdCidade.HasValue(),
              false);
    // UniqueResult has three outcomes: an empty pointer for no match, the entity for one, and an
    // exception for several. Take(1) below turns a query with several matches into one with a
    // single result.
    EXPECT_FALSE(FManager->CreateCriteria<TBairro>().Add(Linq().Eq("Nome", "Nenhum")).UniqueResult());
    EXPECT_THROW(FManager->CreateCriteria<TBairro>().UniqueResult(), EResultsNotUnique);
    auto first = FManager->CreateCriteria<TBairro>().OrderBy("Nome", false).Take(1).UniqueResult();
    EXPECT_EQ(first->FNome, "Gonzaga");
    // Ordered by name the rows are Boqueirão, Centro and Gonzaga. Skipping one leaves two, and
    // asking for five of them is no error.
    auto page = FManager->CreateCriteria<TBairro>().OrderBy("Nome").Skip(1).Take(5).List();
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0]->FNome, "Centro");
    // In lets Centro and Gonzaga through, and the negated IsNull then drops Centro, which has no
    // city.
    auto filtered = FManager->CreateCriteria<TBairro>()
                        .Add(Linq().In("Nome", {"Centro", "Gonzaga"}) && !Linq().IsNull("IdCidade"))
                        .List();
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0]->FNome, "Gonzaga");
    EXPECT_EQ(FManager->CreateCriteria<TBairro>().Add(Linq().Like("Nome", "%o%")).List().size(), 3u);

    // The cursor must be moved by Next() before the first Current(). Entities read this way are
    // managed just like those from List().
    auto cursor = FManager->CreateCriteria<TBairro>().OrderBy("IdBairro").Open();
    int n = 0;
    while (cursor.Next()) {
        EXPECT_TRUE(FManager->IsAttached(cursor.Current()));
        ++n;
    }
    EXPECT_EQ(n, 3);
}

TEST_P(ObjectManager, ValueOverMaximumLengthIsRefusedBeforeAnySql) {
    auto dam = NewDam("1");
    // Exactly at the mapped limit, so this save has to pass. The next value is one character
    // longer.
    dam->FObservacao = std::string(156, 'a');
    FManager->Save(dam);
    dam->FObservacao = std::string(157, 'a');
    FLog.clear();
    EXPECT_THROW(FManager->Flush(), EEntityValidation);
    // The refusal comes before the first statement, so there is nothing to undo on the server.
    EXPECT_TRUE(FLog.empty());

    auto other = NewDam("2");
    // 155 letters and two accented ones make 157 characters, one more than allowed.
    other->FObservacao = std::string(155, 'a') + "çé";
    try {
        FManager->Save(other);
        FAIL();
    } catch (const EEntityValidation& e) {
        EXPECT_STREQ(
            e.what(),
            "Value of member \"Observacao\" of class \"TDam\" exceeds the maximum length of 156 characters");
    }
    EXPECT_TRUE(FLog.empty());
    // The key is still 0 and the log is empty: the length is checked before the sequence is asked,
    // so a refused save uses up no key.
    EXPECT_EQ(other->FIdDam, 0);
}

TEST_P(ObjectManager, EntityHeldByCallerOutlivesItsManager) {
    auto manager = std::make_unique<TObjectManager>(FConnection, FExplorer);
    auto saved = NewDam("7");
    manager->Save(saved);
    auto kept = manager->Find<TDam>(saved->FIdDam);
    EXPECT_EQ(kept, saved);
    // Once the inner block ends, only the manager owns this entity. If the weak pointer did not
    // expire with the manager, something would still be holding it.
    std::weak_ptr<TCidade> onlyManaged;
    {
        auto cidade = std::make_shared<TCidade>();
        cidade->FNome = "Santos";
        manager->Save(cidade);
        onlyManaged = cidade;
    }
    // Made while the manager lives and used after it is gone. The criteria must notice that and
    // throw, not reach into a destroyed manager.
    auto criteria = manager->CreateCriteria<TDam>();
    // From here kept is the caller's only share of the entity, so reading it after the reset shows
    // that it does not depend on the manager.
    saved.reset();
    manager.reset();
    EXPECT_TRUE(onlyManaged.expired());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->FValor, TDecimal(7));
    EXPECT_THROW(criteria.List(), EOrmException);
}

TEST_P(ObjectManager, FailedFlushLeavesNothingWritten) {
    auto a = NewDam("1");
    auto b = NewDam("2");
    FManager->Save(a);
    FManager->Save(b);
    a->FPix = "S";
    b->FPix = "TOO LONG FOR VARCHAR(1)";
    // The change to a is valid by itself, but both entities are written as one unit. The value too
    // long for PIX in b must take a's change down with it.
    EXPECT_ANY_THROW(FManager->Flush());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_DAM WHERE PIX = 'S'"), 0);
    b->FPix = "N";
    // After b is corrected, a's change is sent again without being set anew, so the failed flush
    // cannot have recorded it as written.
    FManager->Flush();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_DAM WHERE PIX = 'S'"), 1);

    a->FPix = "T";
    // This time the mapper finds the fault. All pending changes are checked before the first one
    // is sent, so not even the valid change to a reaches the log.
    b->FObservacao = std::string(157, 'b');
    FLog.clear();
    EXPECT_THROW(FManager->Flush(), EEntityValidation);
    EXPECT_TRUE(FLog.empty());
}

// The connection keeps the mapper's prepared statements for the next manager; they never stand in the way of
// a table being dropped or recreated, as the migration steps do.
TEST_P(ObjectManager, KeptStatementsGiveWayToTableChanges) {
    const bool fb = GetParam() == TBackend::Firebird;
    // No handler on this explorer: a flush reads the values once.
    auto explorer = std::make_shared<TMappingExplorer>(TMappingSetup().AddModel("OrmTest"));
    int id = 0;
    {
        TObjectManager manager(FConnection, explorer);
        auto cidade = std::make_shared<TCidade>();
        cidade->FNome = "Lages";
        manager.Save(cidade);
        id = cidade->FIdCidade;
        cidade->FNome = "Lages SC";
        manager.Flush();
        TObjectManager fresh(FConnection, explorer);
        EXPECT_EQ(fresh.Find<TCidade>(id)->FNome, "Lages SC");
        EXPECT_EQ(fresh.CreateCriteria<TCidade>().List().size(), 1u);
    }
    // Both managers are gone at this point, so what is counted here is held by the connection
    // itself.
    EXPECT_GT(FConnection->CachedStatementCount(), 0u);
    const std::string create =
        "CREATE TABLE TC_CIDADE (ID_CIDADE INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60) NOT NULL, "
        "UF VARCHAR(2))";
    // Firebird can replace a table in one statement, whereas PostgreSQL needs a DROP and a CREATE.
    // Either way the rows are lost.
    if (fb) {
        FConnection->CreateQuery()->ExecSQL(
            "RECREATE TABLE TC_CIDADE (ID_CIDADE INTEGER NOT NULL PRIMARY KEY, "
            "NOME VARCHAR(60) NOT NULL, UF VARCHAR(2))");
    } else {
        FConnection->CreateQuery()->ExecSQL("DROP TABLE TC_CIDADE");
        FConnection->CreateQuery()->ExecSQL(create);
    }
    {
        TObjectManager manager(FConnection, explorer);
        // The key saved earlier has no row in the new table. An empty result, and not an error,
        // shows that the lookup works against the new table.
        EXPECT_EQ(manager.Find<TCidade>(id), nullptr);
        auto cidade = std::make_shared<TCidade>();
        cidade->FNome = "Urupema";
        manager.Save(cidade);
        EXPECT_EQ(TObjectManager(FConnection, explorer).CreateCriteria<TCidade>().List().size(), 1u);
    }
    // Another connection drops the table once this one has let its statements go.
    FConnection->ReleaseStatements();
    // The statements were released first because this DROP comes from a different connection,
    // which could otherwise be kept waiting by what the first one holds.
    auto other = fb ? FDatabase.Firebird->Connect() : FDatabase.Postgres->Connect();
    other->CreateQuery()->ExecSQL("DROP TABLE TC_CIDADE");
}

// Clearing all but some classes: the kept entities stay the managed instances of their keys with their
// snapshots (found again without a statement, written by Flush only where changed), every other entity is
// detached.
TEST_P(ObjectManager, ClearKeepingClassesKeepsTheirEntitiesAsRead) {
    auto cidade = std::make_shared<TCidade>();
    cidade->FNome = "Lages";
    FManager->Save(cidade);
    auto bairro = std::make_shared<TBairro>();
    bairro->FNome = "Centro";
    bairro->FIdCidade = cidade->FIdCidade;
    FManager->Save(bairro);
    // Reads both entities into a manager of its own, so their remembered values come from the rows
    // and not from a save.
    TObjectManager leitor(FConnection, FExplorer);
    auto lida = leitor.Find<TCidade>(TValue(cidade->FIdCidade));
    auto bairroLido = leitor.Find<TBairro>(TValue(bairro->FIdBairro));
    ASSERT_TRUE(lida && bairroLido);

    leitor.Clear({typeid(TCidade)});
    EXPECT_TRUE(leitor.IsAttached(lida));
    EXPECT_FALSE(leitor.IsAttached(bairroLido));
    // Counted after the clear, so that the two lookups below can be told apart: none more for the
    // kept city, one more for the detached district.
    const std::size_t selects = Statements("SELECT").size();
    EXPECT_EQ(leitor.Find<TCidade>(TValue(cidade->FIdCidade)), lida);
    EXPECT_EQ(Statements("SELECT").size(), selects);
    auto bairroDeNovo = leitor.Find<TBairro>(TValue(bairro->FIdBairro));
    EXPECT_NE(bairroDeNovo, bairroLido);
    EXPECT_EQ(Statements("SELECT").size(), selects + 1);
    // Another instance of a kept key is refused as before the clear.
    auto copia = std::make_shared<TCidade>(*lida);
    EXPECT_THROW(leitor.Update(copia), EObjectAlreadyPersistent);

    leitor.Flush();
    EXPECT_TRUE(Statements("UPDATE").empty());
    // Only UF may appear in the UPDATE. Had the clear dropped the remembered values, NOME would be
    // written too, as it is after Update on a detached entity.
    lida->FUf = std::string("SC");
    leitor.Flush();
    ASSERT_EQ(Statements("UPDATE").size(), 1u);
    EXPECT_NE(Statements("UPDATE")[0].find("SET UF = "), std::string::npos);
    EXPECT_EQ(Statements("UPDATE")[0].find("NOME"), std::string::npos);

    // A clear keeping nothing that is managed detaches everything.
    leitor.Clear({typeid(TDam)});
    EXPECT_FALSE(leitor.IsAttached(lida));
    EXPECT_FALSE(leitor.IsAttached(bairroDeNovo));
    // A further manager reads the row, which shows that the change reached the table and not just
    // the instance.
    TObjectManager conferencia(FConnection, FExplorer);
    EXPECT_EQ(conferencia.Find<TCidade>(TValue(cidade->FIdCidade))->FUf.ValueOrDefault(""), "SC");
}

// A manager keeps the queries of its statements between operations, but none holds a prepared statement: the
// table can be recreated under a manager that lives on, which then writes and reads again.
TEST_P(ObjectManager, AManagerBetweenOperationsHoldsNoStatement) {
    const bool fb = GetParam() == TBackend::Firebird;
    auto explorer = std::make_shared<TMappingExplorer>(TMappingSetup().AddModel("OrmTest"));
    TObjectManager manager(FConnection, explorer);
    // Saving twice puts the manager's own INSERT query to use before the table is replaced. The
    // same manager must later save through it again.
    for (const char* nome : {"Lages", "Urupema"}) {
        auto cidade = std::make_shared<TCidade>();
        cidade->FNome = nome;
        manager.Save(cidade);
    }
    manager.Clear();
    FConnection->ReleaseStatements();
    auto other = fb ? FDatabase.Firebird->Connect() : FDatabase.Postgres->Connect();
    // A statement still prepared on the table would make the change wait: it gives up instead.
    other->Disconnect();
    // Set while the connection is closed, so that it is in force when the next statement opens it
    // again. Without a limit, a forgotten statement would hang the test instead of failing it.
    other->Params().SetValue("LockTimeout", "3");
    if (fb) {
        other->CreateQuery()->ExecSQL("RECREATE TABLE TC_CIDADE (ID_CIDADE INTEGER NOT NULL PRIMARY KEY, "
                                      "NOME VARCHAR(60) NOT NULL, UF VARCHAR(2))");
    } else {
        other->CreateQuery()->ExecSQL("DROP TABLE TC_CIDADE");
        other->CreateQuery()->ExecSQL("CREATE TABLE TC_CIDADE (ID_CIDADE INTEGER NOT NULL PRIMARY KEY, "
                                      "NOME VARCHAR(60) NOT NULL, UF VARCHAR(2))");
    }
    // Uses the manager that lived through the change of table, for an INSERT and then an UPDATE.
    // Lages and Urupema went with the old table, so exactly one row is expected afterwards.
    auto cidade = std::make_shared<TCidade>();
    cidade->FNome = "Bom Retiro";
    manager.Save(cidade);
    cidade->FNome = "Bom Retiro SC";
    manager.Flush();
    TObjectManager fresh(FConnection, explorer);
    auto all = fresh.CreateCriteria<TCidade>().List();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->FNome, "Bom Retiro SC");
}

TEST_P(ObjectManager, InsertAllWritesManyRowsAStatementAndTheOthersAsSaveDoes) {
    // 85 rows: one COPY on PostgreSQL, a statement a row on Firebird.
    std::vector<std::shared_ptr<void>> keep;
    std::vector<TObjectRef> all;
    // Odd numbers get a UF and even ones leave it null, so both kinds are mixed in the same bulk
    // write. From 0 to 84 there are 42 odd numbers, the count checked below.
    for (int i = 0; i < 85; ++i) {
        auto cidade = std::make_shared<TCidade>();
        cidade->FNome = "Cidade " + std::to_string(i);
        if (i % 2)
            cidade->FUf = std::string("MG");
        keep.push_back(cidade);
        all.push_back(EntityRef(cidade));
    }
    // Associations: saved one by one, as Save would, and managed afterwards.
    auto dam = NewDam("7.5");
    all.push_back(EntityRef(dam));
    auto item = std::make_shared<TFatorItem>();
    item->FFator = "ZONA";
    item->FCodItem = 3;
    item->FDescricao = "Zona 3";
    all.push_back(EntityRef(item));
    FLog.clear();
    FManager->InsertAll(all);

    const bool fb = GetParam() == TBackend::Firebird;
    EXPECT_EQ(Statements("INSERT INTO TC_CIDADE").size(), fb ? 85u : 0u);
    EXPECT_EQ(Statements("COPY TC_CIDADE").size(), fb ? 0u : 1u);
    EXPECT_EQ(Statements("INSERT INTO TB_DAM").size(), 1u);
    // A single row without associations still takes the bulk path, so PostgreSQL gets a COPY for
    // it and not an INSERT.
    EXPECT_EQ(Statements(fb ? "INSERT INTO TI_FATOR_ITEM" : "COPY TI_FATOR_ITEM").size(), 1u);
    // The two paths leave different states behind: the entity saved one by one is managed, while
    // the rows written in bulk are not, and later edits to them would not be flushed.
    EXPECT_TRUE(FManager->IsAttached(EntityRef(dam)));
    EXPECT_FALSE(FManager->IsAttached(all[0]));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TC_CIDADE"), 85);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TC_CIDADE WHERE UF = 'MG'"), 42);
    EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT ID_CIDADE) FROM TC_CIDADE"), 85);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_DAM WHERE VALOR = 7.5"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TI_FATOR_ITEM WHERE DESCRICAO = 'Zona 3'"), 1);
    TObjectManager other(FConnection, FExplorer);
    // The keys are taken from the caller's own objects, so InsertAll must have set them there even
    // though they are not managed. Looking each one up checks that key, name and UF stayed
    // together in the bulk write.
    for (int i : {0, 63, 64, 79, 80, 83, 84}) {
        auto* cidade = static_cast<TCidade*>(all[static_cast<std::size_t>(i)].Instance.get());
        auto read = other.Find<TCidade>(cidade->FIdCidade);
        ASSERT_TRUE(read) << i;
        EXPECT_EQ(read->FNome, "Cidade " + std::to_string(i));
        EXPECT_EQ(read->FUf.HasValue(), i % 2 == 1);
    }

    // A value over its column's length fails the whole call: none of its rows is written.
    auto longer = std::make_shared<TCidade>();
    // NOME is a VARCHAR(60), so 61 characters are one too many. The valid row comes first in the
    // call, and the count staying at 85 shows that it was not kept.
    longer->FNome = std::string(61, 'x');
    auto fine = std::make_shared<TCidade>();
    fine->FNome = "Fine";
    EXPECT_ANY_THROW(FManager->InsertAll({EntityRef(fine), EntityRef(longer)}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TC_CIDADE"), 85);
}

INSTANTIATE_TEST_SUITE_P(Backends, ObjectManager, ::testing::Values(TBackend::Firebird, TBackend::PostgreSQL),
                         [](const auto& info) {
                             // This becomes the last part of each test's name, so a failure or a
                             // filter names the server instead of a parameter index.
                             return info.param == TBackend::Firebird ? "Firebird" : "PostgreSQL";
                         });

// The mapper's plug-ins for the framework's key generators: registered by one function, chosen by mappings.
#include <gtest/gtest.h>
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Orm.IdGenerator.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.Persistence.Id.Mapper.h"

using namespace Platform::Orm;

namespace PlugInTest {

// The mapping chooses its key generator by name, and the sequence named beside it supplies the
// running part of the key. FId is a signed 32-bit number, so above the 24 bits of the sequence
// part 7 bits remain for a positive replica number, 0 to 127.
struct TReplicaItem {
    std::int32_t FId = 0;
    std::string FNome;
    static void DeclareMapping(TEntityMap<TReplicaItem>& m) {
        m.Table("TB_REPLICA_ITEM")
            .Model("IdPlugIn")
            .Id({"Id"})
            .Sequence("TB_REPLICA_ITEM_PK")
            .Generator("THiLo32SequenceGenerator");
        m.Column("Id", &TReplicaItem::FId, "ID", "integer").Required();
        m.Column("Nome", &TReplicaItem::FNome, "NOME", "varchar(60)");
    }
};
ZUV_ORM_ENTITY(TReplicaItem)

struct TGuidKeyed {
    std::string FId;
    std::string FNome;
    static void DeclareMapping(TEntityMap<TGuidKeyed>& m) {
        m.Table("TB_GUID_KEYED").Model("IdPlugIn").Id({"Id"}).Generator("TSmartGuid36Generator");
        // The width of 36 fits a GUID without braces: 32 hexadecimal digits and 4 hyphens. With
        // braces it would need 38.
        m.Column("Id", &TGuidKeyed::FId, "ID", "varchar(36)").Required();
        m.Column("Nome", &TGuidKeyed::FNome, "NOME", "varchar(60)");
    }
};
ZUV_ORM_ENTITY(TGuidKeyed)

} // namespace PlugInTest

using namespace PlugInTest;

namespace {

class IdGeneratorPlugIns : public testing::Test {
protected:
    void SetUp() override {
        // Called twice on purpose: registering the generators again must neither raise nor disturb
        // the first registration.
        Vantrel::Persistence::RegisterIdGenerators();
        Vantrel::Persistence::RegisterIdGenerators();
        FConnection = FDb.Connect();
        // The name _REPLICA needs quotes because a plain Firebird identifier cannot start with an
        // underscore. The table is left empty, which the replica test relies on for its first,
        // failing save.
        for (const char* sql :
             {"CREATE TABLE TB_REPLICA_ITEM (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60))",
              "CREATE SEQUENCE TB_REPLICA_ITEM_PK",
              "CREATE TABLE TB_GUID_KEYED (ID VARCHAR(36) NOT NULL PRIMARY KEY, NOME VARCHAR(60))",
              "CREATE TABLE \"_REPLICA\" (NRO_REPLICA INTEGER)"})
            FConnection->CreateQuery()->ExecSQL(sql);
        FExplorer = std::make_shared<TMappingExplorer>(TMappingSetup().AddModel("IdPlugIn"));
    }
    // Returns the first field of the first row, so the query has to yield at least one row, as a
    // COUNT does.
    std::int64_t Scalar(const std::string& sql) {
        auto q = FConnection->CreateQuery();
        q->SetSQLText(sql);
        q->Open();
        return q->Fields()[0].AsInt64();
    }

    Platform::Db::Testing::TTempFirebirdDatabase FDb;
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
    std::shared_ptr<TMappingExplorer> FExplorer;
};

} // namespace

TEST_F(IdGeneratorPlugIns, ReplicaSafeKeysCarryTheReplicaAndTheSequence) {
    TObjectManager manager(FConnection, FExplorer);
    // Without a replica row the save fails and nothing is written.
    auto first = std::make_shared<TReplicaItem>();
    first->FNome = "a";
    EXPECT_THROW(manager.Save(first), Platform::Rtl::EConvertError);
    // The failed object must not stay in the manager, since the same object is saved again once
    // the replica row exists.
    EXPECT_FALSE(manager.IsAttached(first));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_REPLICA_ITEM"), 0);

    FConnection->CreateQuery()->ExecSQL("INSERT INTO \"_REPLICA\" (NRO_REPLICA) VALUES (3)");
    manager.Save(first);
    auto second = std::make_shared<TReplicaItem>();
    second->FNome = "b";
    manager.Save(second);
    // The replica number sits above the low 24 bits: 3 shifted by 24 is 50331648, so the keys are
    // 50331650 and 50331651. The sum is made in 64 bits and compared with the 32-bit FId.
    const std::int64_t replica = std::int64_t{3} << 24;
    EXPECT_EQ(first->FId, replica + 2); // the failed save took the first sequence value
    EXPECT_EQ(second->FId, replica + 3);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_REPLICA_ITEM WHERE NOME = 'b' AND ID = " +
                     std::to_string(second->FId)),
              1);
    // A second manager does not know the saved objects and has to read the row by its composed
    // key.
    TObjectManager other(FConnection, FExplorer);
    auto read = other.Find<TReplicaItem>(first->FId);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->FNome, "a");
}

TEST_F(IdGeneratorPlugIns, TextKeysAreMadeOnSave) {
    TObjectManager manager(FConnection, FExplorer);
    std::vector<std::string> keys;
    for (const char* nome : {"a", "b"}) {
        auto item = std::make_shared<TGuidKeyed>();
        item->FNome = nome;
        manager.Save(item);
        // The key was empty before Save. An assertion that ends the test is used so that a key of
        // the wrong length is not collected and compared below.
        ASSERT_EQ(item->FId.size(), 36u);
        keys.push_back(item->FId);
    }
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_GUID_KEYED"), 2);
}

// The generic data service end to end: its own DAO on the thread's connection, a given DAO, a DAO contract.
#include <gtest/gtest.h>
#include "DaoTestModel.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Persistence.DataService.h"

using namespace Vantrel::Persistence;
using namespace DaoTest;
using Platform::Db::Testing::TTempFirebirdDatabase;

namespace DaoTest {
// The base is virtual so that TItemDAO can take the IDAO functions from TGenericDAO and add just
// CountNamed; with a plain base they would be a second set left unimplemented.
class IItemDAO : public virtual IDAO<TItem> {
public:
    virtual int CountNamed(const std::string& nome) = 0;
};
class TItemDAO : public TGenericDAO<TItem>, public virtual IItemDAO {
public:
    // The criteria names the mapped property "Nome", not the column NOME, and the matching rows
    // are counted through the DAO's own Count rather than loaded here.
    int CountNamed(const std::string& nome) override {
        auto criteria = CreateCriteria();
        criteria.Add(Platform::Orm::Linq().Eq("Nome", nome));
        return Count(criteria);
    }
};
// A DAO contract that two classes implement, bound by the program itself to one of them.
class IBoundItemDAO : public virtual IDAO<TItem> {};
class TBoundItemDAO : public TGenericDAO<TItem>, public virtual IBoundItemDAO {};
class TOtherBoundItemDAO : public TGenericDAO<TItem>, public virtual IBoundItemDAO {};

// Counts the lookups by a key value, so that a test sees which form a GUID lookup went through.
class TCountingDAO : public TGenericDAO<TGuidItem> {
public:
    using TGenericDAO<TGuidItem>::TGenericDAO;
    using TGenericDAO<TGuidItem>::Find;
    using TGenericDAO<TGuidItem>::Exists;
    // Entries stand in call order, and the prefix "typed" tells the form that knows its entity
    // from the one that is given a class. The test compares the whole list, so a lookup too many
    // fails it as well as one missing.
    std::vector<std::string> Keys;
    // An override hides the base overloads of the same name, so the using declarations above are
    // needed to keep the GUID forms callable on this class. The entry is added before the base is
    // asked and is therefore there even when no row is found.
    TObjectRef Find(std::type_index Clazz, const TValue& Id) override {
        Keys.push_back("Find " + Id.AsString());
        return TGenericDAO<TGuidItem>::Find(Clazz, Id);
    }
    bool Exists(std::type_index Clazz, const TValue& Id) override {
        Keys.push_back("Exists " + Id.AsString());
        return TGenericDAO<TGuidItem>::Exists(Clazz, Id);
    }
    // Recorded apart from the form with a class: the test expects one entry for each call, so the
    // typed base form must not pass through the untyped override.
    std::shared_ptr<TGuidItem> Find(const TValue& Id) override {
        Keys.push_back("typed Find " + Id.AsString());
        return TGenericDAO<TGuidItem>::Find(Id);
    }
    bool Exists(const TValue& Id) override {
        Keys.push_back("typed Exists " + Id.AsString());
        return TGenericDAO<TGuidItem>::Exists(Id);
    }
};
} // namespace DaoTest
ZUV_DI_INTERFACE(DaoTest::IItemDAO, "DaoTest.IItemDAO", "{5E0A77C1-3B2D-4E8F-9A61-0C4D2B7E9F13}")
ZUV_DI_CLASS(DaoTest::TItemDAO, "DaoTest.TItemDAO")
ZUV_DI_INTERFACE(DaoTest::IBoundItemDAO, "DaoTest.IBoundItemDAO", "{5E0A77C1-3B2D-4E8F-9A61-0C4D2B7E9F14}")
ZUV_DI_CLASS(DaoTest::TBoundItemDAO, "DaoTest.TBoundItemDAO")
ZUV_DI_CLASS(DaoTest::TOtherBoundItemDAO, "DaoTest.TOtherBoundItemDAO")

namespace {

class IItemService : public virtual IDataService<TItem> {};
// The inherited constructors give the two ways the tests build a service: without arguments it
// works on the thread's connection, with a DAO it works on that DAO.
class TItemService : public TGenericDataService<TItem>, public virtual IItemService {
public:
    using TGenericDataService<TItem>::TGenericDataService;
};

class TDataServiceTest : public ::testing::Test {
protected:
    // The tables must exist before a DAO uses them. The registrations last for the whole process
    // while the database is new for each test, so the thread's connection is set again each time.
    void SetUp() override {
        FConnection = FDb.Connect();
        CreateTables(*FConnection);
        RegisterDesktopServices();
        UseThreadConnection(FConnection);
    }
    // The thread's connection would otherwise outlive the fixture and keep pointing at a database
    // that is going away.
    void TearDown() override { UseThreadConnection(nullptr); }
    // FId stays 0 here; the mapping of TItem names a sequence, and Save puts the key into the
    // object.
    static std::shared_ptr<TItem> NewItem(const std::string& nome) {
        auto item = std::make_shared<TItem>();
        item->FNome = nome;
        return item;
    }
    TTempFirebirdDatabase FDb;
    // Declared after FDb and so released before it, while the database still exists.
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
};

} // namespace

TEST_F(TDataServiceTest, SavesAndReadsOnTheThreadsConnection) {
    std::shared_ptr<IItemService> service = std::make_shared<TItemService>();
    EXPECT_EQ(service->Connection(), FConnection);
    service->StartTransaction();
    auto item = NewItem("slip");
    service->Save(item);
    service->Commit();
    EXPECT_EQ(CommittedRows(FDb, "TB_ITEM"), 1);

    // The reader has a connection and a DAO of its own, so what it finds comes from the committed
    // row and not from the object the service still holds.
    TItemService reader(std::make_shared<TGenericDAO<TItem>>(true, FDb.Connect()));
    auto found = reader.Find(TValue(item->FId));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->FNome, "slip");
    EXPECT_EQ(reader.FindAll().size(), 1u);
    // A service for TItem can be asked for another entity by naming it. No row was saved in that
    // table, and the answer is null, not an exception.
    EXPECT_EQ(reader.Find<TGuidItem>(TValue("{00000000-0000-0000-0000-000000000000}")), nullptr);
}

// Start and end of a transaction may come from different sides: the service opens the first and
// the DAO commits "a", then the DAO opens the second and the service commits "b". After two starts
// and two commits the stack is empty, so the third commit raises.
TEST_F(TDataServiceTest, AGivenDaoSharesItsTransactionStack) {
    auto dao = std::make_shared<TGenericDAO<TItem>>(true, FDb.Connect());
    TItemService service(dao);
    service.StartTransaction();
    service.Save(NewItem("a"));
    dao->Commit();
    dao->StartTransaction();
    dao->Save(NewItem("b"));
    service.Commit();
    EXPECT_EQ(CommittedRows(FDb, "TB_ITEM"), 2);
    EXPECT_THROW(service.Commit(), Vantrel::Core::ECommitWithoutStartTransaction);
}

TEST_F(TDataServiceTest, TypedOperationsOverAnUntypedDaoRaise) {
    // A DAO without an entity type can save an object or count a class named in the call, but it
    // has no type to fall back on when the service's typed forms leave the class out.
    TItemService service(std::make_shared<TGenericDAO<>>(true, FConnection));
    service.Save(NewItem("u"));
    EXPECT_EQ(service.CountAll(typeid(TItem)), 1);
    // Written out because the message is checked too, which EXPECT_THROW would not show; FAIL ends
    // the test if the count returns.
    try {
        service.CountAll();
        FAIL();
    } catch (const Vantrel::Core::EVantrelPersistenceException& e) {
        EXPECT_STREQ(e.what(), STypedOperationOnUntypedDAO);
    }
    EXPECT_THROW(service.Find(TValue(1)), Vantrel::Core::EVantrelPersistenceException);
}

TEST_F(TDataServiceTest, ADaoContractOfItsOwnComesFromTheContainer) {
    // The class must be registered before the service is constructed, since a service made without
    // a DAO resolves its contract then.
    Platform::Di::ClassRegistry().Add<TItemDAO>().Implements<IItemDAO>();
    TGenericDataService<TItem, IItemDAO> service;
    service.Save(NewItem("n"));
    service.Save(NewItem("n"));
    EXPECT_EQ(service.CountAll(), 2);
    EXPECT_EQ(service.Connection(), FConnection);
}

// A contract the program bound itself is resolved as it stands: the search for its one implementing class,
// which would find two here, is only for a contract the container does not know.
TEST_F(TDataServiceTest, ADaoContractTheProgramBoundIsResolvedAsItStands) {
    Platform::Di::ClassRegistry().Add<TBoundItemDAO>().Implements<IBoundItemDAO>();
    Platform::Di::ClassRegistry().Add<TOtherBoundItemDAO>().Implements<IBoundItemDAO>();
    auto& container = Platform::Di::GlobalContainer();
    // The container is shared by the whole process, so a repeated run of this test finds the
    // binding in place and must not add it twice.
    if (!container.IsRegistered<IBoundItemDAO>()) {
        container.RegisterFactory<IBoundItemDAO>([] { return std::make_shared<TOtherBoundItemDAO>(); });
        container.Build();
    }
    TGenericDataService<TItem, IBoundItemDAO> service;
    service.Save(NewItem("b"));
    EXPECT_EQ(service.CountAll(), 1);
}

// A GUID is looked up as its braced upper-case text through the key forms of the object asked, so a DAO
// that changes its key lookups changes its GUID lookups as well, also behind a service.
TEST_F(TDataServiceTest, GuidLookupsGoThroughTheKeyForms) {
    auto dao = std::make_shared<TCountingDAO>(true, FConnection);
    const auto guid = Platform::Rtl::StringToGUID("{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}");
    const std::string text = "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";
    dao->Find(typeid(TGuidItem), guid);
    dao->Exists(typeid(TGuidItem), guid);
    dao->Find(guid);
    dao->Exists(guid);
    // The service is put over the same DAO, so its four lookups are appended to Keys behind the
    // four direct ones and must leave the same entries.
    TGenericDataService<TGuidItem> service(dao);
    service.Find(typeid(TGuidItem), guid);
    service.Exists(typeid(TGuidItem), guid);
    service.Find(guid);
    service.Exists(guid);
    EXPECT_EQ(dao->Keys, (std::vector<std::string>{"Find " + text, "Exists " + text, "typed Find " + text,
                                                   "typed Exists " + text, "Find " + text, "Exists " + text,
                                                   "typed Find " + text, "typed Exists " + text}));
}

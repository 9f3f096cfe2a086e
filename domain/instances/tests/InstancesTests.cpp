// The typed data-access objects and the data-service bases, on the taxation schema: forwarding, keys,
// transactions, the registration table and the configuration object's factory.
#include <thread>
#include <gtest/gtest.h>
#include "Entidades.Log.h"
#include "Entidades.Security.h"
#include "Entidades.Zuv.h"
#include "InstancesFixture.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Core.ContainerManager.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.Exceptions.h"
#include "Zuv.Instances.h"

using namespace Zuv::Model;
using namespace InstancesTest;
using Platform::Di::GlobalContainer;
using Platform::Rtl::TValue;
using Vantrel::Persistence::IDAO;
using Vantrel::Persistence::IDataService;
using Vantrel::Persistence::TGenericDAO;
using Vantrel::Persistence::TGenericDataService;

namespace {

// One entity type per case: how a new row is made and what its key is.
struct RCidade {
    using T = TCidade;
    // Runs the typed data-access objects and the data-service bases against a fresh Firebird
    // database per test. Small case structs supply a new entity, its key, a key that matches no
    // row and the table name, so one test body serves several entities. Writes go through a
    // transaction and are then counted on another connection. The later tests resolve the
    // instances of the table from the container, compare the errors of the container manager word
    // for word, and check which connection and manager a new DAO gets.
    static std::shared_ptr<T> New(int n) {
        auto e = std::make_shared<T>();
        e->SetCodigo(std::to_string(1700000 + n));
        e->SetDescricao("Cidade " + std::to_string(n));
        e->SetUf("TO");
        return e;
    }
    // New sets no key, so this is meaningful only after the entity has been saved.
    static TValue Key(const T& e) { return TValue(e.IdCidade()); }
    // Relies on a fresh database, whose few rows do not reach this number.
    static TValue Missing() { return TValue(987654); }
    static constexpr const char* Table = "TC_CIDADE";
};

struct RBanco {
    using T = TBanco;
    static std::shared_ptr<T> New(int n) {
        auto e = std::make_shared<T>();
        e->SetCodigo(std::to_string(100 + n));
        e->SetDescricao("Banco " + std::to_string(n));
        return e;
    }
    static TValue Key(const T& e) { return TValue(e.IdBanco()); }
    static TValue Missing() { return TValue(987654); }
    static constexpr const char* Table = "TC_BANCO";
};

// A key the program assigns, in text.
struct RUsuarioConf {
    using T = TUsuarioConf;
    // The user name is the primary key, so two rows of one test need different values of n.
    static std::shared_ptr<T> New(int n) {
        auto e = std::make_shared<T>();
        e->SetUsuario("usuario" + std::to_string(n));
        e->SetConteudoJson("{}");
        return e;
    }
    // Known before saving, unlike the numeric keys of the other cases.
    static TValue Key(const T& e) { return TValue(e.Usuario()); }
    static TValue Missing() { return TValue(std::string("ninguem")); }
    static constexpr const char* Table = "TI_USUARIO_CONF";
};

// Typed suites need a fixture template. The parameter is a case struct rather than an entity, and
// since the base is then dependent, the tests reach fixture members through this->.
template <class R> class TTypedDAOTest : public TInstancesTest {};

using TDAOCases = ::testing::Types<RCidade, RBanco, RUsuarioConf>;
TYPED_TEST_SUITE(TTypedDAOTest, TDAOCases);

// Takes one entity through saving, finding, counting and removing, with the typed overloads and
// those that take a type_info side by side.
TYPED_TEST(TTypedDAOTest, ForwardsEveryOperationToItsInnerObject) {
    using T = typename TypeParam::T;
    std::shared_ptr<IDAO<T>> dao = Zuv::Instances::GenericDAO<T>();
    // Made without a connection, the DAO takes the one the container gives for the calling thread,
    // which SetUp has set.
    EXPECT_EQ(dao->Connection(), this->FConnection);
    EXPECT_TRUE(dao->FindAll().empty());
    EXPECT_EQ(dao->CountAll(), 0);

    auto entity = TypeParam::New(1);
    dao->StartTransaction();
    dao->Save(entity);
    dao->Flush();
    dao->Commit();
    // Counted on another connection, so the row must really be committed and not just flushed.
    EXPECT_EQ(this->CommittedCount(TypeParam::Table), 1);

    // Read after the save, when a key assigned on saving is present.
    const TValue key = TypeParam::Key(*entity);
    EXPECT_EQ(dao->Find(key), entity); // the manager's own object
    EXPECT_TRUE(dao->Exists(key));
    EXPECT_EQ(dao->CountAll(), 1);
    EXPECT_EQ(dao->CountAll(typeid(T)), 1);
    ASSERT_EQ(dao->FindAll().size(), 1u);
    // This overload wraps its result in a TValue, and inside is the same object the typed find
    // returns.
    EXPECT_EQ(dao->Find(typeid(T), key).template As<T>(), entity);

    EXPECT_EQ(dao->Count(dao->CreateCriteria()), 1);
    // The count criteria yields a single row whose first value is the number.
    EXPECT_EQ(dao->CreateCountCriteria().UniqueValue()->Values(0).AsInteger(), 1);

    // A second instance reads the committed row into objects of its own manager.
    auto other = Zuv::Instances::GenericDAO<T>(true, this->FDb->Connect());
    auto read = other->Find(key);
    ASSERT_NE(read, nullptr);
    // The two DAOs have separate managers, so the same row becomes two objects.
    EXPECT_NE(read, entity);
    // Compared as text because the key is a number in some cases and a string in others.
    EXPECT_EQ(TypeParam::Key(*read).AsString(), key.AsString());

    dao->StartTransaction();
    dao->Remove(entity);
    // No Flush comes before this: the commit alone carries out the pending removal, as the count
    // of 0 shows.
    dao->Commit();
    EXPECT_EQ(this->CommittedCount(TypeParam::Table), 0);
}

// A missing key is an ordinary answer and not an error: the typed find gives null, the type_info
// form an unassigned value, and both Exists forms false.
TYPED_TEST(TTypedDAOTest, AMissingKeyFindsNothing) {
    using T = typename TypeParam::T;
    auto dao = Zuv::Instances::GenericDAO<T>();
    EXPECT_EQ(dao->Find(TypeParam::Missing()), nullptr);
    EXPECT_FALSE(dao->Find(typeid(T), TypeParam::Missing()).Assigned());
    EXPECT_FALSE(dao->Exists(TypeParam::Missing()));
    EXPECT_FALSE(dao->Exists(typeid(T), TypeParam::Missing()));
}

TYPED_TEST(TTypedDAOTest, TransactionsStackAndUnbalancedEndsRaise) {
    using T = typename TypeParam::T;
    auto dao = Zuv::Instances::GenericDAO<T>();
    // The inner handler checks the text and rethrows, so that EXPECT_THROW still sees the
    // exception and checks its type.
    EXPECT_THROW(
        try { dao->Commit(); } catch (const Vantrel::Core::ECommitWithoutStartTransaction& e) {
            EXPECT_STREQ(e.what(), "Commit transaction without start transaction");
            throw;
        },
        Vantrel::Core::ECommitWithoutStartTransaction);
    EXPECT_THROW(
        try { dao->Rollback(); } catch (const Vantrel::Core::ERollbackWithoutStartTransaction& e) {
            EXPECT_STREQ(e.what(), "Rollback transaction without start transaction");
            throw;
        },
        Vantrel::Core::ERollbackWithoutStartTransaction);
    // Still usable: an inner rollback undoes nothing, the outer commit writes both levels.
    dao->StartTransaction();
    dao->Save(TypeParam::New(1));
    // Opens a second level. The rollback below closes only this level and the commit closes the
    // outer one, so rows 1 and 2 are both written and the count is 2.
    dao->StartTransaction();
    dao->Save(TypeParam::New(2));
    dao->Flush();
    dao->Rollback();
    dao->Commit();
    EXPECT_EQ(this->CommittedCount(TypeParam::Table), 2);
}

// The data-service bases over two entities.
struct RReceita {
    using T = TReceita;
    // Sets no key either; Key is to be read after the save.
    static std::shared_ptr<T> New(int n) {
        auto e = std::make_shared<T>();
        e->SetDescricao("Receita " + std::to_string(n));
        e->SetValor(Platform::Rtl::TDecimal::Parse("10.50"));
        e->SetPossuiTeto("N");
        return e;
    }
    static TValue Key(const T& e) { return TValue(e.IdReceita()); }
    static TValue Missing() { return TValue(987654); }
    static constexpr const char* Table = "TB_RECEITA";
};

// The same scheme as for the DAOs, with the case structs shared where they fit.
template <class R> class TDataServiceTest : public TInstancesTest {};

using TServiceCases = ::testing::Types<RCidade, RReceita>;
TYPED_TEST_SUITE(TDataServiceTest, TServiceCases);

TYPED_TEST(TDataServiceTest, ForwardsToItsOwnTypedDAO) {
    using T = typename TypeParam::T;
    // Built without arguments, the service makes its own DAO, which works on the calling thread's
    // connection.
    std::shared_ptr<IDataService<T>> service = std::make_shared<TGenericDataService<T>>();
    EXPECT_EQ(service->Connection(), this->FConnection);
    auto entity = TypeParam::New(1);
    service->StartTransaction();
    service->Save(entity);
    service->Flush();
    service->Commit();
    EXPECT_EQ(this->CommittedCount(TypeParam::Table), 1);
    // The object itself comes back, so the service reads through the same manager that saved it.
    EXPECT_EQ(service->Find(TypeParam::Key(*entity)), entity);
    EXPECT_TRUE(service->Exists(TypeParam::Key(*entity)));
    EXPECT_EQ(service->Find(TypeParam::Missing()), nullptr);
    EXPECT_FALSE(service->Find(typeid(T), TypeParam::Missing()).Assigned());
    EXPECT_FALSE(service->Exists(TypeParam::Missing()));
    EXPECT_EQ(service->FindAll().size(), 1u);
    EXPECT_EQ(service->CountAll(), 1);
    // The pair above was balanced, so no level is open and one more commit raises just as on a
    // DAO.
    EXPECT_THROW(service->Commit(), Vantrel::Core::ECommitWithoutStartTransaction);
}

TYPED_TEST(TDataServiceTest, KeepsTheDAOItIsGiven) {
    using T = typename TypeParam::T;
    auto connection = this->FDb->Connect();
    // Uses a connection other than the thread's, so the checks below can tell the given DAO from
    // one the service would make itself.
    auto dao = std::make_shared<TGenericDAO<T>>(true, connection);
    TGenericDataService<T> service(dao);
    // Compares addresses: the service has no manager besides that of its DAO.
    EXPECT_EQ(&service.Manager(), &dao->Manager());
    EXPECT_EQ(service.Connection(), connection);
    // One transaction stack: started through the service, committed on the DAO.
    service.StartTransaction();
    service.Save(TypeParam::New(1));
    service.Flush();
    // The level opened through the service is closed here on the DAO, which works only because
    // both use one transaction stack.
    dao->Commit();
    EXPECT_EQ(this->CommittedCount(TypeParam::Table), 1);
}

TYPED_TEST(TDataServiceTest, TypedOperationsOnAnUntypedDAORaise) {
    using T = typename TypeParam::T;
    // With no type argument the DAO knows no entity of its own. The service accepts it, and
    // operations that name the class by type_info work, while typed ones raise.
    auto untyped = std::make_shared<TGenericDAO<>>(true, this->FConnection);
    TGenericDataService<T> service(untyped);
    EXPECT_EQ(&service.Manager(), &untyped->Manager());
    EXPECT_FALSE(service.Find(typeid(T), TypeParam::Missing()).Assigned());
    EXPECT_EQ(service.CountAll(typeid(T)), 0);
    // Written out rather than with EXPECT_THROW because the message is checked too. FAIL records
    // the failure and returns from the test, so the handler does not hide it.
    try {
        service.Find(TypeParam::Missing());
        FAIL() << "a typed find on an untyped DAO must raise";
    } catch (const Vantrel::Core::EVantrelPersistenceException& e) {
        EXPECT_STREQ(e.what(), Vantrel::Persistence::STypedOperationOnUntypedDAO);
    }
    EXPECT_THROW(service.FindAll(), Vantrel::Core::EVantrelPersistenceException);
    EXPECT_THROW(service.CountAll(), Vantrel::Core::EVantrelPersistenceException);
}

using TGuidKeysTest = TInstancesTest;

// The GUID forms look the key up as its braced upper-case text, and only so.
TEST_F(TGuidKeysTest, GuidKeysAreTheBracedUpperCaseText) {
    // The key column is made wide enough for the braced text (Firebird cannot widen a key column in place).
    Exec("DROP TABLE TI_USUARIO_CONF");
    // A braced GUID takes 38 characters: 32 digits, 4 dashes and 2 braces. The 40 here leave room
    // for it.
    Exec("CREATE TABLE TI_USUARIO_CONF (USUARIO VARCHAR(40) NOT NULL PRIMARY KEY, CONTEUDO_JSON BLOB "
         "SUB_TYPE TEXT)");
    // The row for this GUID is stored braced and in upper case; the row for the next one is stored
    // without braces in lower case.
    const auto braced = Platform::Rtl::StringToGUID("{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}");
    const auto bare = Platform::Rtl::StringToGUID("{5F4E3D2C-1B0A-4968-A7B6-C5D4E3F2A1B0}");
    Exec("INSERT INTO TI_USUARIO_CONF (USUARIO, CONTEUDO_JSON) VALUES "
         "('{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}', 'a')");
    Exec("INSERT INTO TI_USUARIO_CONF (USUARIO, CONTEUDO_JSON) VALUES "
         "('5f4e3d2c-1b0a-4968-a7b6-c5d4e3f2a1b0', 'b')");
    auto dao = Zuv::Instances::GenericDAO<TUsuarioConf>();
    auto found = dao->Find(braced);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ConteudoJson(), "a");
    EXPECT_TRUE(dao->Exists(braced));
    EXPECT_TRUE(dao->Find(typeid(TUsuarioConf), braced).Assigned());
    EXPECT_TRUE(dao->Exists(typeid(TUsuarioConf), braced));
    // The row exists, but the lookup uses the braced upper-case text, which differs from the
    // stored one.
    EXPECT_EQ(dao->Find(bare), nullptr);
    EXPECT_FALSE(dao->Exists(bare));
    EXPECT_FALSE(dao->Find(typeid(TUsuarioConf), bare).Assigned());
    // Given as text, the key is looked up in the form given.
    EXPECT_NE(dao->Find(TValue(std::string("5f4e3d2c-1b0a-4968-a7b6-c5d4e3f2a1b0"))), nullptr);
    // Names the same GUID as the first row but in lower case, and the text comparison respects
    // case.
    EXPECT_EQ(dao->Find(TValue(std::string("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"))), nullptr);
}

using TRegistrationTableTest = TInstancesTest;

// Every instance of the table resolves, by its interface, to a new object of its own class with a DAO of its
// own.
TEST_F(TRegistrationTableTest, ResolvesEveryListedInstanceToAFreshObject) {
    auto& container = GlobalContainer();
    int checked = 0;
// Expands to one block per DAO row of the table. The class name is added to the failure text,
// since the blocks share their source position.
#define ZUV_INSTANCE_DAO(Class, Unit)                                                                        \
    {                                                                                                        \
        auto a = container.Resolve<IDAO<Class>>();                                                           \
        auto b = container.Resolve<IDAO<Class>>();                                                           \
        ASSERT_NE(std::dynamic_pointer_cast<TGenericDAO<Class>>(a), nullptr) << #Class;                      \
        EXPECT_NE(a, b) << #Class;                                                                           \
        EXPECT_NE(&a->Manager(), &b->Manager()) << #Class;                                                   \
        ++checked;                                                                                           \
    }
// Here the interface is resolved without naming the DAO type, while the object must still be the
// generic service of that entity.
#define ZUV_INSTANCE_SERVICE(Class, Unit)                                                                    \
    {                                                                                                        \
        auto a = container.Resolve<IDataService<Class>>();                                                   \
        auto b = container.Resolve<IDataService<Class>>();                                                   \
        ASSERT_NE(std::dynamic_pointer_cast<TGenericDataService<Class>>(a), nullptr) << #Class;              \
        EXPECT_NE(a, b) << #Class;                                                                           \
        EXPECT_NE(&a->Manager(), &b->Manager()) << #Class;                                                   \
        ++checked;                                                                                           \
    }
#include "Zuv.Instances.Table.inc"
#undef ZUV_INSTANCE_SERVICE
#undef ZUV_INSTANCE_DAO
    // 38 DAO rows and 16 service rows, 54 in total. This guards against a table that expands to
    // nothing, and must be changed together with the table.
    EXPECT_EQ(checked, 38 + 16);
}

// Two resolutions of one service hold two DAOs: what one starts the other cannot commit.
TEST_F(TRegistrationTableTest, EachResolutionHasItsOwnTransactionStack) {
    auto first = GlobalContainer().Resolve<IDataService<TDam>>();
    auto second = GlobalContainer().Resolve<IDataService<TDam>>();
    first->StartTransaction();
    // The level opened on the first service does not count for the second, whose own stack is
    // empty.
    EXPECT_THROW(second->Commit(), Vantrel::Core::ECommitWithoutStartTransaction);
    // Closes the level that the first service still has open.
    first->Commit();
}

// The class search by GUID cannot tell two entities' DAO contracts apart, so registering one by its single
// implementation names every instance: one per line after a lone carriage return, none after the last.
TEST_F(TRegistrationTableTest, RegisteringAGenericContractNamesEveryImplementation) {
    std::string names;
    int count = 0;
// Collects the names in table order. The separator is left out while count is 0, so three rows
// would give "- A\r- B\r- C" with no trailing return.
#define ZUV_INSTANCE_DAO(Class, Unit)                                                                        \
    names += std::string(count++ ? "\r" : "") + "- Vantrel.Persistence.DAO.TGenericDAO<Entidades." Unit      \
                                                "." #Class ">";
#include "Zuv.Instances.Table.inc"
#undef ZUV_INSTANCE_DAO
    // The whole text is compared, so the registry must list the classes in the order of the table.
    const std::string expected = "Foram encontradas " + std::to_string(count) +
                                 " classes que implementam a interface "
                                 "Vantrel.Persistence.Interfaces.IDAO<Entidades.Zuv.TCidade>: \r" +
                                 names;
    try {
        // The search matches the GUID shared by the instantiations, so asking for the contract of
        // one entity finds those of the others as well.
        Vantrel::Core::TContainerManager::RegisterType<IDAO<TCidade>>(Vantrel::Core::rmDefault);
        FAIL() << "more than one class implements the typed DAO contract";
    } catch (const Vantrel::Core::EVantrelCoreException& e) {
        EXPECT_EQ(std::string(e.what()), expected);
        EXPECT_NE(std::string(e.what()).back(), '\r');
    }
    // The data-service bases share the GUID of IDataService<T> the same way.
    try {
        Vantrel::Core::TContainerManager::RegisterType<IDataService<TDam>>(Vantrel::Core::rmDefault);
        FAIL() << "more than one class implements the data-service contract";
    } catch (const Vantrel::Core::EVantrelCoreException& e) {
        const std::string text = e.what();
        // Only the beginning is checked: the number of classes, the interface asked for and the
        // first class listed. The 16 is the number of service rows and must follow the table.
        EXPECT_EQ(text.rfind("Foram encontradas 16 classes que implementam a interface "
                             "Vantrel.Persistence.Interfaces.IDataService<Entidades.Zuv.TDam>: \r- "
                             "Vantrel.Persistence.DAO.TGenericDataService<Entidades.Zuv.TImovel,"
                             "Vantrel.Persistence.Interfaces.IDAO<Entidades.Zuv.TImovel>>\r- ",
                             0),
                  0u)
            << text;
        // Ending in the bracket of the last class name shows that no separator follows it.
        EXPECT_EQ(text.substr(text.size() - 1), ">");
    }
    try {
        // Passing the class instead of its interface is refused with a message of its own,
        // different from the one about several implementations.
        Vantrel::Core::TContainerManager::RegisterType<TGenericDAO<TCidade>>(Vantrel::Core::rmDefault);
        FAIL() << "a class is no interface";
    } catch (const Vantrel::Core::EVantrelCoreException& e) {
        EXPECT_STREQ(
            e.what(),
            "O tipo Vantrel.Persistence.DAO.TGenericDAO<Entidades.Zuv.TCidade> não é uma interface.");
    }
}

using TGenericDAOFactoryTest = TInstancesTest;

// Every call of every form makes a new DAO with a manager of its own.
TEST_F(TGenericDAOFactoryTest, EachOverloadMakesANewDAOThatSharesNoManager) {
    auto connection = FDb->Connect();
    // Wrapping the calls gives the overloads one signature, so a single loop checks them. The
    // third captures the connection by value and shares its ownership.
    const std::vector<std::function<std::shared_ptr<IDAO<TDam>>()>> overloads = {
        [] { return Zuv::Instances::GenericDAO<TDam>(); },
        [] { return Zuv::Instances::GenericDAO<TDam>(false); },
        [connection] { return Zuv::Instances::GenericDAO<TDam>(true, connection); },
    };
    for (const auto& make : overloads) {
        // In the third form both DAOs work on the same connection, and still neither manager nor
        // transaction stack is shared.
        auto a = make(), b = make();
        EXPECT_NE(a, b);
        EXPECT_NE(&a->Manager(), &b->Manager());
        EXPECT_NE(std::dynamic_pointer_cast<TGenericDAO<TDam>>(a), nullptr);
        a->StartTransaction();
        EXPECT_THROW(b->Commit(), Vantrel::Core::ECommitWithoutStartTransaction);
        // Closes the level opened on the first DAO, so the next round starts with nothing open.
        a->Rollback();
    }
    EXPECT_EQ(Zuv::Instances::GenericDAO<TDam>(true, connection)->Connection(), connection);
    EXPECT_EQ(Zuv::Instances::GenericDAO<TDam>()->Connection(), FConnection);
    // Read together with the next line: the flag given to the factory arrives at the manager as
    // its ownership setting.
    EXPECT_TRUE(Zuv::Instances::GenericDAO<TDam>(true)->Manager().OwnsObjects());
    EXPECT_FALSE(Zuv::Instances::GenericDAO<TDam>(false)->Manager().OwnsObjects());
}

TEST_F(TGenericDAOFactoryTest, AWorkerThreadGetsItsOwnConnection) {
    auto workerConnection = FDb->Connect();
    std::shared_ptr<Platform::Db::IDBConnection> seen;
    std::thread worker([&] {
        // The variable is thread-local, so this setting is invisible to the test thread, whose own
        // connection stays in place.
        UseThreadConnection(workerConnection);
        seen = Zuv::Instances::GenericDAO<TCidade>()->Connection();
        // Drops the thread's share of the connection before the thread ends.
        UseThreadConnection(nullptr);
    });
    // Joining first makes the worker's write to seen visible to the checks below.
    worker.join();
    EXPECT_EQ(seen, workerConnection);
    EXPECT_NE(seen, FConnection);
}

using TReflectionInstancesTest = TInstancesTest;

TEST_F(TReflectionInstancesTest, GetClassIsTheEntityClassItself) {
    using Vantrel::Core::TReflectionUtils;
    // Compares pointers: both ways lead to the same class description object, not merely to equal
    // ones.
    EXPECT_EQ(TReflectionUtils::GetClass<TImovel>(), Platform::Di::ClassRegistry().Find<TImovel>());
    EXPECT_EQ(TReflectionUtils::GetClass<TImovel>()->QualifiedName(), "Entidades.Zuv.TImovel");
    EXPECT_EQ(TReflectionUtils::GetClass<TLogradouro>()->QualifiedName(), "Entidades.Zuv.TLogradouro");
    EXPECT_EQ(TReflectionUtils::GetClass<TBairro>()->QualifiedName(), "Entidades.Zuv.TBairro");
    EXPECT_EQ(TReflectionUtils::GetClass<TNaturezaItbi>()->QualifiedName(), "Entidades.Zuv.TNaturezaItbi");
    EXPECT_EQ(TReflectionUtils::GetClass<TImovel>(), TReflectionUtils::GetClass<TImovel>());
}

// The payment-slip service's base finds revenue codes through its own DAO.
TEST_F(TReflectionInstancesTest, FindOfAnotherClassThroughTheSlipServiceBase) {
    auto receita = RReceita::New(1);
    {
        // A DAO and connection of their own, gone at the end of the block, so the service below
        // must read the committed row instead of finding the object already loaded.
        auto dao = Zuv::Instances::GenericDAO<TReceita>(true, FDb->Connect());
        dao->StartTransaction();
        dao->Save(receita);
        dao->Flush();
        dao->Commit();
    }
    // A service typed for one entity also finds another: the template argument of Find picks the
    // class to load.
    TGenericDataService<TDam> service;
    EXPECT_EQ(service.Find<TReceita>(TValue(987654)), nullptr);
    // The entity outlives the DAO that saved it, and the save has filled in its key.
    auto first = service.Find<TReceita>(TValue(receita->IdReceita()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Descricao(), "Receita 1");
    // The second lookup returns the same object, because the manager keeps the entity it has
    // loaded.
    EXPECT_EQ(service.Find<TReceita>(TValue(receita->IdReceita())), first);
}

} // namespace

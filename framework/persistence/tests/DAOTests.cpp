// The generic DAO on an embedded database: manager choice, stacked transactions, counts, finds and tenants.
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include "DaoTestModel.h"
#include "Platform.Db.Pool.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.Core.PersistenceExceptions.h"
#include "Vantrel.Persistence.OperationContext.h"
#include "Vantrel.Persistence.Reflection.h"
#include "Vantrel.XData.Server.Job.h"

using namespace Vantrel::Persistence;
using namespace DaoTest;
using Platform::Db::Testing::TTempFirebirdDatabase;
using Platform::Orm::Linq;

namespace {

// Runs the generic DAO against a temporary Firebird database, new for each test, and checks what
// it commits, counts and finds and which object manager it works with. FConnection creates the
// tables and runs direct SQL; further connections to the same database show what is really
// committed, or give a DAO a manager that has loaded nothing yet. The tenant switches, the server
// flag and the thread's connection live outside the fixture, so a test that changes them has to
// set them back.
class TDaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        FConnection = FDb.Connect();
        CreateTables(*FConnection);
    }
    std::shared_ptr<TItem> NewItem(const std::string& nome) {
        auto item = std::make_shared<TItem>();
        item->FNome = nome;
        return item;
    }
    // Declared before the connection so that it is destroyed after it.
    TTempFirebirdDatabase FDb;
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
};

// The attribute is given the generator's class and no instance, so a static flag is how a test can
// switch it off.
struct TTenantC1 : TAbstractTenantValueGenerator {
    static inline bool Enabled = true;
    TValue GenerateTenantValue(const TObjectRef&) override { return TValue("x"); }
    bool IsEnabled() override { return Enabled; }
};
// Gives a number where TTenantC1 gives a text, so the condition must read C2 = 7, without quotes.
struct TTenantC2 : TAbstractTenantValueGenerator {
    static inline bool Enabled = true;
    TValue GenerateTenantValue(const TObjectRef&) override { return TValue(7); }
    bool IsEnabled() override { return Enabled; }
};

void DeclareTenantItem() {
    static std::once_flag once;
    // The attributes are kept by type and outlast the test, so a second call must not add them
    // again.
    std::call_once(once, [] {
        TPersistenceAttributes::Add(typeid(TTenantItem), Multitenant(TMultitenantType::SingleTable, true));
        TPersistenceAttributes::Add(typeid(TTenantItem),
                                    TenantDiscriminator("C1", TenantGeneratorClass<TTenantC1>()));
        TPersistenceAttributes::Add(typeid(TTenantItem),
                                    TenantDiscriminator("C2", TenantGeneratorClass<TTenantC2>()));
    });
}

} // namespace

TEST_F(TDaoTest, StackedTransactionsReachTheDatabaseOnlyAtTheOutermostLevel) {
    enum TStep { Start, Save, Commit, Rollback };
    struct Case {
        std::vector<TStep> steps;
        int committed;
    };
    // In the first case the inner Rollback merely takes the level from 2 to 1: the row saved
    // before it survives and the outer Commit writes both. In the third the inner Commit writes
    // nothing, so the outer Rollback leaves 0 rows. The last case opens no transaction, and its
    // Save is committed at once.
    for (const auto& c : std::vector<Case>{{{Start, Start, Save, Rollback, Save, Commit}, 2},
                                           {{Start, Save, Start, Save, Commit, Commit}, 2},
                                           {{Start, Save, Start, Commit, Rollback}, 0},
                                           {{Save}, 1}}) {
        // Transaction levels go with the connection, so a new one makes each case start at level
        // zero.
        auto connection = FDb.Connect();
        auto dao = std::make_shared<TGenericDAO<TItem>>(true, connection);
        for (TStep step : c.steps) {
            switch (step) {
            case Start:
                dao->StartTransaction();
                break;
            case Save:
                dao->Save(NewItem("a"));
                break;
            case Commit:
                dao->Commit();
                break;
            case Rollback:
                dao->Rollback();
                break;
            }
        }
        EXPECT_EQ(CommittedRows(FDb, "TB_ITEM"), c.committed);
        // The rows are committed and would otherwise add to the next case's count.
        auto q = FConnection->CreateQuery();
        q->SetSQLText("DELETE FROM TB_ITEM");
        q->ExecSQL();
    }
}

TEST_F(TDaoTest, DaosOnOneConnectionShareItsTransaction) {
    TGenericDAO<TItem> first(true, FConnection);
    TGenericDAO<TItem> second(true, FConnection);
    first.StartTransaction();
    // On a shared connection this is level 2, although it is the second DAO's first start. Its
    // Commit therefore just steps back to level 1, and the row becomes visible elsewhere with the
    // first DAO's Commit.
    second.StartTransaction();
    second.Save(NewItem("b"));
    second.Commit();
    EXPECT_EQ(CommittedRows(FDb, "TB_ITEM"), 0);
    first.Commit();
    EXPECT_EQ(CommittedRows(FDb, "TB_ITEM"), 1);
}

TEST_F(TDaoTest, EndingAnEmptyStackRaises) {
    // No entity type is needed to control transactions.
    TGenericDAO<> dao(true, FConnection);
    try {
        dao.Commit();
        FAIL();
    } catch (const Vantrel::Core::ECommitWithoutStartTransaction& e) {
        EXPECT_STREQ(e.what(), "Commit transaction without start transaction");
    }
    try {
        dao.Rollback();
        FAIL();
    } catch (const Vantrel::Core::ERollbackWithoutStartTransaction& e) {
        EXPECT_STREQ(e.what(), "Rollback transaction without start transaction");
    }
    // A balanced pair has to bring the level back to exactly zero, so one more Commit raises
    // again.
    dao.StartTransaction();
    dao.Commit();
    EXPECT_THROW(dao.Commit(), Vantrel::Core::ECommitWithoutStartTransaction);
}

TEST_F(TDaoTest, CountKeepsOrFreesItsCriteria) {
    TGenericDAO<TItem> dao(true, FConnection);
    for (const char* nome : {"c", "a", "b"})
        dao.Save(NewItem(nome));
    EXPECT_EQ(dao.CountAll(), 3);

    auto ordered = dao.CreateCriteria();
    // Leaves "a" and "c" of the three rows, in that order.
    ordered.Add(Linq().Ne("Nome", "b")).OrderBy("Nome");
    EXPECT_EQ(dao.Count(ordered), 2);
    // The criteria must still work after Count, with its filter and its order intact.
    auto page = ordered.List();
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0]->FNome, "a");

    auto kept = std::make_unique<Platform::Orm::TCriteria<>>(dao.CreateCriteria(typeid(TItem)));
    // Count takes the pointer by reference: with false the caller keeps the criteria, with true
    // the pointer comes back null.
    EXPECT_EQ(dao.Count(kept, false), 3);
    EXPECT_NE(kept, nullptr);
    EXPECT_EQ(dao.Count(kept, true), 3);
    EXPECT_EQ(kept, nullptr);

    auto failing = std::make_unique<Platform::Orm::TCriteria<>>(dao.CreateCriteria(typeid(TItem)));
    // Names a member that does not exist, to make the count throw. The criteria must be freed on
    // that path too.
    failing->Add(Linq().Eq("NoSuchMember", 1));
    EXPECT_ANY_THROW(dao.Count(failing, true));
    EXPECT_EQ(failing, nullptr);
}

TEST_F(TDaoTest, FindAndExistsByGuidUseTheBracedText) {
    TGenericDAO<TGuidItem> dao(true, FConnection);
    const auto guid = Platform::Rtl::CreateGUID();
    auto item = std::make_shared<TGuidItem>();
    item->FId = Platform::Rtl::GUIDToString(guid);
    item->FNome = "g";
    // 32 hex digits, 4 hyphens and 2 braces make 38, which is also the width of the ID column.
    ASSERT_EQ(item->FId.size(), 38u);
    dao.Save(item);

    // A DAO on another connection has not seen the saved object, so Find has to read the row by
    // its key text.
    TGenericDAO<TGuidItem> reader(true, FDb.Connect());
    auto found = reader.Find(guid);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->FNome, "g");
    EXPECT_TRUE(reader.Exists(guid));
    EXPECT_FALSE(reader.Exists(Platform::Rtl::CreateGUID()));
    EXPECT_EQ(reader.Find(Platform::Rtl::CreateGUID()), nullptr);
}

TEST_F(TDaoTest, ManagerComesFromTheJobTheRequestOrTheThread) {
    RegisterDesktopServices();
    SetServerApplication(false);
    UseThreadConnection(FConnection);
    {
        // With no job or request current, a desktop application falls back to the connection set
        // for this thread.
        TGenericDAO<TItem> own;
        EXPECT_EQ(own.Connection(), FConnection);
    }

    // Declared outside the scope below, because the DAO only borrows it: what was saved must still
    // be there once scope and DAO are gone.
    Platform::Orm::TObjectManager requestManager(FDb.Connect());
    {
        TRequestOperationContext::TScope request(requestManager);
        TGenericDAO<TItem> dao;
        EXPECT_EQ(&dao.Manager(), &requestManager);
        dao.Save(NewItem("r"));
    }
    // The request's manager outlives its DAOs and still holds what they saved.
    EXPECT_EQ(requestManager.CreateCriteria<TItem>().List().size(), 1u);

    // Counts how often the pool has to make a connection, which shows whether a job took one.
    int taken = 0;
    auto pool = std::make_shared<Platform::Db::TDBConnectionPool>([&] {
        ++taken;
        return FDb.Connect();
    });
    {
        // The null request is allowed, as the context puts an empty one in its place. Nothing asks
        // for the manager here, so taken must stay 0.
        TXDataJobOperationContext idle(nullptr, pool, nullptr);
        TXDataJobOperationContext::TScope scope(idle);
        EXPECT_EQ(TXDataJobOperationContext::Current(), &idle);
    }
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(TXDataJobOperationContext::Current(), nullptr);
    {
        TXDataJobOperationContext job(nullptr, pool, nullptr);
        TXDataJobOperationContext::TScope scope(job);
        // Job and request are both current here, and the job's manager must win.
        TRequestOperationContext::TScope request(requestManager);
        TGenericDAO<TItem> dao;
        EXPECT_EQ(&dao.Manager(), &job.GetManager());
    }
    EXPECT_EQ(taken, 1);

    // The thread's connection is still set, but a server must not fall back to it: without a job,
    // a request or a given connection the constructor raises.
    SetServerApplication(true);
    try {
        TGenericDAO<TItem> refused;
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "AConnection not defined in TGenericDAO.InternalCreate");
    }
    SetServerApplication(false);
    // The slot outlives the test and would otherwise keep the fixture's connection open past its
    // database.
    UseThreadConnection(nullptr);
}

TEST_F(TDaoTest, TenantConditionsFilterQueriesButNotFind) {
    DeclareTenantItem();
    EXPECT_EQ(TPersistenceReflection::MultitenantGetSqlCriteria(typeid(TTenantItem)),
              "(C1 = 'x') AND (C2 = 7)");
    // A generator that is switched off loses just its own condition. With both off the result is
    // an empty text, without stray parentheses or AND.
    TTenantC2::Enabled = false;
    EXPECT_EQ(TPersistenceReflection::MultitenantGetSqlCriteria(typeid(TTenantItem)), "(C1 = 'x')");
    TTenantC1::Enabled = false;
    EXPECT_EQ(TPersistenceReflection::MultitenantGetSqlCriteria(typeid(TTenantItem)), "");
    // The queries below need both conditions again, and the flags are static, so they would also
    // stay off for later tests.
    TTenantC1::Enabled = TTenantC2::Enabled = true;

    auto q = FConnection->CreateQuery();
    // Written by direct SQL because Save would fill C1 and C2 with the current tenant's values, as
    // it does for "mine".
    q->SetSQLText("INSERT INTO TB_TENANT_ITEM (ID, C1, C2, NOME) VALUES (2, 'y', 8, 'other')");
    q->ExecSQL();

    TGenericDAO<TTenantItem> dao(true, FConnection);
    auto mine = std::make_shared<TTenantItem>();
    mine->FId = 1;
    mine->FNome = "mine";
    dao.Save(mine);
    EXPECT_EQ(mine->FC1, "x");
    EXPECT_EQ(mine->FC2, 7);

    TGenericDAO<TTenantItem> reader(true, FDb.Connect());
    EXPECT_TRUE(reader.Exists(TValue(1)));
    // Exists applies the tenant conditions and Find by key does not: row 2 does not exist for the
    // one, yet the other returns it.
    EXPECT_FALSE(reader.Exists(TValue(2)));
    EXPECT_NE(reader.Find(TValue(2)), nullptr);
    EXPECT_EQ(reader.FindAll().size(), 1u);
    EXPECT_EQ(reader.CountAll(), 1);
}

TEST_F(TDaoTest, EvictLoadsTheReferencesFirst) {
    auto q = FConnection->CreateQuery();
    // Parent and child are inserted by SQL so that the manager knows neither and Find has to leave
    // the reference unloaded.
    q->SetSQLText("INSERT INTO TB_ITEM (ID, NOME) VALUES (4, 'pai')");
    q->ExecSQL();
    q->SetSQLText("INSERT INTO TB_CHILD (ID, ID_ITEM) VALUES (1, 4)");
    q->ExecSQL();

    TGenericDAO<TChild> dao(true, FConnection);
    auto child = dao.Find(TValue(1));
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->FItem.Loaded());
    // Once evicted, the child is out of the manager, so its reference must already hold the
    // parent.
    dao.Evict(child);
    EXPECT_FALSE(dao.Manager().IsAttached(child));
    EXPECT_TRUE(child->FItem.Loaded());
    ASSERT_NE(child->FItem.Value(), nullptr);
    EXPECT_EQ(child->FItem.Value()->FNome, "pai");
}

TEST_F(TDaoTest, FetchingDetailListsReadsTheLinesOfEveryOwnerAtOnce) {
    auto q = FConnection->CreateQuery();
    for (const char* sql : {"INSERT INTO TB_PEDIDO (ID) VALUES (1)", "INSERT INTO TB_PEDIDO (ID) VALUES (2)",
                            "INSERT INTO TB_PEDIDO (ID) VALUES (3)",
                            "INSERT INTO TB_LINHA (ID, TEXTO, PEDIDO_ID) VALUES (12, 'b', 1)",
                            "INSERT INTO TB_LINHA (ID, TEXTO, PEDIDO_ID) VALUES (11, 'a', 1)",
                            "INSERT INTO TB_LINHA (ID, TEXTO, PEDIDO_ID) VALUES (21, 'c', 2)"})
        q->ExecSQL(sql);
    for (bool fetch : {false, true}) {
        TGenericDAO<TPedido> dao(true, FConnection);
        dao.SetFetchDetailLists(fetch);
        EXPECT_EQ(dao.FetchDetailLists(), fetch);
        std::vector<std::string> selects;
        auto& events = dao.Manager().Explorer()->Events();
        // Unsubscribes on leaving the loop body, also when an ASSERT returns early. The handler
        // writes to selects, which is declared earlier and so is still alive at that point.
        struct RSubscription {
            Platform::Orm::TMappingEvents& Events;
            int Token;
            ~RSubscription() { Events.UnsubscribeSqlExecuting(Token); }
        } subscription{events, events.SubscribeSqlExecuting([&](const Platform::Orm::RSqlExecutingArgs& a) {
                           selects.push_back(a.Sql);
                       })};
        auto pedidos = dao.FindAll();
        ASSERT_EQ(pedidos.size(), 3u);
        // FindAll takes one statement for the orders and, with the option on, one more that reads
        // the lines of all of them.
        EXPECT_EQ(selects.size(), fetch ? 2u : 1u);
        std::map<int, std::string> lines;
        for (const auto& p : pedidos)
            for (const auto& l : p->FLinhas.Items())
                lines[p->FId] += l->FTexto;
        // Order 3 adds no entry, because the inner loop never runs for it.
        EXPECT_EQ(lines, (std::map<int, std::string>{{1, "ab"}, {2, "c"}})) << fetch;
        // Without the option each of the 3 lists is read when first used, so 1 + 3 = 4 statements;
        // with it the lists are already filled and the count stays at 2.
        EXPECT_EQ(selects.size(), fetch ? 2u : 4u) << "one statement per owner only without the option";
        EXPECT_EQ(dao.CountAll(), 3);
    }
}

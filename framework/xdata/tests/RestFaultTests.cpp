// A REST module under faults, on Firebird and on PostgreSQL over a loopback listener: lost connections,
// partial updates, required members, refusals of the database answered as conflicts, texts the database
// cannot keep, racing deletes, rows locked by another session, and the routing of escaped separators and
// HEAD.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Pool.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Http.Testing.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.XData.Server.h"
#include "Vantrel.XData.Server.Module.h"
#include "Vantrel.XData.Server.Service.h"

namespace XFaults {

using Platform::Orm::Nullable;
using Platform::Orm::Proxy;
using Platform::Rtl::TDecimal;

// The columns are chosen for the faults: a unique code, required members whose absence is refused,
// and nullable texts that a partial update can empty.
struct TXFItem {
    std::int32_t FId = 0;
    std::string FDescricao;
    Nullable<std::string> FCodigo;
    TDecimal FValor;
    Nullable<std::string> FObs;
    std::int32_t FQuantidade = 0;
    static void DeclareMapping(Platform::Orm::TEntityMap<TXFItem>& m) {
        // The id comes from the request body, so a POST without it is refused. The unique key
        // yields the constraint whose name the conflict test finds by its UK_ prefix.
        m.Table("TB_XF_ITEM").Model("XFaults").Id({"Id"}).IdSetByProgram().UniqueKey({"CODIGO"});
        m.Column("Id", &TXFItem::FId, "ID", "integer").Required();
        m.Column("Descricao", &TXFItem::FDescricao, "DESCRICAO", "varchar(40)").Required();
        m.Column("Codigo", &TXFItem::FCodigo, "CODIGO", "varchar(10)");
        m.Column("Valor", &TXFItem::FValor, "VALOR", "numeric(15,2)");
        m.Column("Obs", &TXFItem::FObs, "OBS", "varchar(40)");
        // The field defaults to 0, yet a POST that leaves it out must be refused: what counts is
        // the member's presence in the body, not its value.
        m.Column("Quantidade", &TXFItem::FQuantidade, "QUANTIDADE", "integer").Required();
    }
};
ZUV_ORM_ENTITY(TXFItem)

struct TXFUso {
    std::int32_t FId = 0;
    Proxy<TXFItem> FItem;
    static void DeclareMapping(Platform::Orm::TEntityMap<TXFUso>& m) {
        m.Table("TB_XF_USO").Model("XFaults").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TXFUso::FId, "ID", "integer").Required();
        // Gives the table a foreign key to TB_XF_ITEM. The conflict test breaks it from both
        // sides: a use of item 77, which does not exist, and the deletion of item 1 while a use
        // points to it.
        m.Reference("Item", &TXFUso::FItem, "ITEM_ID", "integer").Lazy();
    }
};
ZUV_ORM_ENTITY(TXFUso)

using namespace Vantrel::XData;
using Platform::Http::Testing::Send;
using Platform::Http::Testing::TClientResponse;

// Neither service adds anything, so the behaviour under test is that of the base class.
class TXFItemService : public TAbstractRestDataService<TXFItem> {};
class TXFUsoService : public TAbstractRestDataService<TXFUso> {};

void RegisterContracts() {
    // SetUp runs for every test and every server, while the contract registry belongs to the
    // process; the flag keeps the registration to one run.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterAuditDataLogger();
        RestDataServiceContract<TXFItemService, TXFItem>("IXFItemService",
                                                         "{22222222-0000-0000-0000-000000000001}",
                                                         {"XFaults"}, TEntitySetPermissions::All())
            .Register();
        RestDataServiceContract<TXFUsoService, TXFUso>("IXFUsoService",
                                                       "{22222222-0000-0000-0000-000000000002}", {"XFaults"},
                                                       TEntitySetPermissions::All())
            .Register();
    });
}

// The module's own errors, shown when a test fails.
class TErrorAppender : public Vantrel::Core::TLogAppenderBase {
public:
    TErrorAppender() { SetLevels({Vantrel::Core::TLogLevel::Error}); }

protected:
    void DoSend(const Vantrel::Core::TLogEvent& AEvent) override {
        std::fprintf(stderr, "%s\n", AEvent.Msg.c_str());
    }
};

class TFaultModule : public TVantrelXDataServerModule {
public:
    TFaultModule(const std::string& AUrl, std::shared_ptr<Platform::Db::IDBConnectionPool> APool)
        : TVantrelXDataServerModule("", "XFaults", AUrl, std::move(APool), "XFaults",
                                    {std::make_shared<TErrorAppender>()}) {
        // The tables come from here, as no test creates them. It runs in the constructor, so they
        // exist before the listener starts and SetUp posts the first row.
        UpdateDatabase();
    }
};

struct RServer {
    std::string Name;
    bool Firebird;
};

// GoogleTest finds this by argument-dependent lookup and prints the server's name in failures
// instead of the raw bytes of the struct.
void PrintTo(const RServer& s, std::ostream* os) {
    *os << s.Name;
}

// One database, module and listener per test; the module's connections wait at most two seconds for a lock.
class RestFaults : public ::testing::TestWithParam<RServer> {
protected:
    void SetUp() override {
        RegisterContracts();
        // Only one of the two database pointers is set; the rest of the fixture goes through
        // FParams and Firebird().
        if (GetParam().Firebird) {
            FFirebird = std::make_unique<Platform::Db::Testing::TTempFirebirdDatabase>(
                Platform::Db::Testing::TTempFirebirdDatabase::TKind::Server);
            FParams = FFirebird->Params();
        } else {
            FPostgres = std::make_unique<Platform::Db::Testing::TTempPostgresDatabase>();
            FParams = FPostgres->Params();
        }
        // The limit goes on a copy. Sessions opened by Connect() use FParams and stay without it,
        // so only the module's side gives up waiting.
        Platform::Db::TConnectionParams limited = FParams;
        limited.SetValue("LockTimeout", "2");
        // The parameters are captured by value because the pool may call this after SetUp has
        // returned. Each connection is handed over already connected.
        FPool = std::make_shared<Platform::Db::TDBConnectionPool>([limited] {
            auto c = Platform::Db::CreateConnection(limited);
            c->Connect();
            return c;
        });
        FBase = "http://127.0.0.1:" + std::to_string(Platform::Http::Testing::FreeLoopbackPort()) + "/xf";
        FModule = std::make_shared<TFaultModule>(FBase, FPool);
        FServer = std::make_unique<Platform::Http::THttpServer>();
        FServer->AddModule(FModule);
        FServer->Start();
        // Row 1 is the starting state the tests count on: 'um', 'C1', 1.50, 'obs', 2. If this
        // fails, GoogleTest skips the test body but still runs TearDown.
        ASSERT_EQ(200, Call("POST", "XFItem/Post", Item(1, "um", "C1")).Status);
    }
    void TearDown() override {
        // Requests end first, then the server, the module and the pool are released. The temporary
        // database goes last, with the fixture's own members, when no connection of the module
        // should still need it.
        FServer->Stop();
        FServer.reset();
        FModule.reset();
        FPool.reset();
    }

    bool Firebird() const { return GetParam().Firebird; }
    // A session outside the pool. Tests use it to hold locks against the module and to see what
    // was really committed.
    std::shared_ptr<Platform::Db::IDBConnection> Connect() {
        auto c = Platform::Db::CreateConnection(FParams);
        c->Connect();
        return c;
    }
    static void Exec(Platform::Db::IDBConnection& c, const std::string& sql) {
        c.CreateQuery()->ExecSQL(sql);
    }
    int Count(const std::string& AWhere) {
        auto c = Connect();
        auto q = c->CreateQuery();
        q->SetSQLText("SELECT COUNT(*) FROM TB_XF_ITEM WHERE " + AWhere);
        q->Open();
        return q->Fields()[0].AsInteger();
    }
    // Ends every other client session on the database, not just the module's, so a test must not
    // hold a connection of its own across this call.
    void KillModuleSessions() {
        auto admin = Connect();
        // Firebird closes an attachment when its row is deleted from this monitoring table; the
        // admin session spares itself.
        if (Firebird())
            Exec(*admin, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        else
            // Only the client sessions: a maintenance worker (autovacuum) may be on the database too, and
            // ending it needs a superuser.
            Exec(*admin, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                         "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                         "AND backend_type = 'client backend'");
        // The server ends a signalled backend a moment later: the test goes on once it has.
        for (int i = 0; !Firebird() && i < 500; ++i) {
            auto q = admin->CreateQuery();
            q->SetSQLText("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                          "AND pid <> pg_backend_pid() AND backend_type = 'client backend'");
            q->Open();
            if (q->Fields()[0].AsInteger() == 0)
                break;
            // At most 500 rounds of 10 ms, about five seconds; after that the test goes on without
            // failing here. Firebird never enters the loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Blocks until the answer arrives, so a test that must act while a request waits calls this
    // from a thread.
    TClientResponse Call(const std::string& AMethod, const std::string& APath,
                         const std::string& ABody = {}) {
        return Send({AMethod, FBase + "/" + APath, {{"Content-Type", "application/json"}}, ABody});
    }
    // Texts are pasted in without JSON escaping, so callers pass plain words. Item(2, "dois",
    // "C2") gives Id 2, Descricao "dois" and Codigo "C2", with the other members fixed.
    static std::string Item(int AId, const std::string& ADescricao, const std::string& ACodigo) {
        return R"({"Entity":{"Id":)" + std::to_string(AId) + R"(,"Descricao":")" + ADescricao +
               R"(","Codigo":")" + ACodigo + R"(","Valor":1.50,"Obs":"obs","Quantidade":2}})";
    }

    // The databases are declared ahead of the pool and the server, so they are destroyed after
    // them.
    std::unique_ptr<Platform::Db::Testing::TTempFirebirdDatabase> FFirebird;
    std::unique_ptr<Platform::Db::Testing::TTempPostgresDatabase> FPostgres;
    Platform::Db::TConnectionParams FParams;
    std::shared_ptr<Platform::Db::IDBConnectionPool> FPool;
    std::string FBase;
    std::shared_ptr<TFaultModule> FModule;
    std::unique_ptr<Platform::Http::THttpServer> FServer;
};

// Builds the whole body for an exact comparison. The message goes in as it stands, so a caller
// must write its inner quotes already escaped, as \".
std::string Error(int ACode, const std::string& AMessage) {
    return R"({"error":{"code":)" + std::to_string(ACode) + R"(,"message":")" + AMessage + R"("}})";
}

} // namespace XFaults

using namespace XFaults;

TEST_P(RestFaults, KilledSessionsAreReplacedAndOnlyAWriteOnALossNotSeenBeforeAnswers503) {
    // Makes sure the pool holds a working connection, so that the kill breaks one that is about to
    // be used again.
    ASSERT_EQ(200, Call("GET", "XFItem/Get?Id=1").Status);
    KillModuleSessions();
    // A read can be repeated on a new connection without harm, so the loss must stay hidden from
    // the caller on both servers.
    auto read = Call("GET", "XFItem/Get?Id=1");
    EXPECT_EQ(200, read.Status) << read.Body;
    EXPECT_NE(std::string::npos, read.Body.find(R"("Descricao":"um")"));

    KillModuleSessions();
    auto write = Call("POST", "XFItem/Post", Item(2, "dois", "C2"));
    if (Firebird()) {
        // The end of an idle attachment shows only at its first use, when the write may have reached the
        // database: 503, and the caller tries again.
        EXPECT_EQ(503, write.Status) << write.Body;
        EXPECT_EQ(Error(503, "A conexão com o banco de dados foi perdida. Tente novamente."), write.Body);
        // Several reads in a row show that the pool keeps no dead connection after the loss was
        // reported.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(200, Call("GET", "XFItem/Get?Id=1").Status) << i;
        EXPECT_EQ(200, Call("POST", "XFItem/Post", Item(2, "dois", "C2")).Status);
    } else {
        // PostgreSQL tells an idle session of its end: the pool replaces it before the write uses it.
        EXPECT_EQ(200, write.Status) << write.Body;
    }
    // One row on both paths. On Firebird this also shows that the write answered with 503 left
    // nothing behind, or the second POST would have met a duplicate key.
    EXPECT_EQ(1, Count("ID = 2"));
}

TEST_P(RestFaults, PatchChangesOnlyTheMembersItCarries) {
    auto patch = Call("PATCH", "XFItem/Patch", R"({"Entity":{"Id":1,"Descricao":"mudou"}})");
    ASSERT_EQ(200, patch.Status) << patch.Body;
    // Every column the body left out must still hold its seeded value, not the default of a
    // freshly built entity.
    EXPECT_EQ(1, Count("ID = 1 AND DESCRICAO = 'mudou' AND CODIGO = 'C1' AND VALOR = 1.5 AND OBS = 'obs' AND "
                       "QUANTIDADE = 2"));
    // A member sent as null is emptied; one left out keeps its value.
    ASSERT_EQ(200, Call("PATCH", "XFItem/Patch", R"({"Entity":{"Id":1,"Obs":null,"Valor":7}})").Status);
    EXPECT_EQ(1, Count("ID = 1 AND DESCRICAO = 'mudou' AND CODIGO = 'C1' AND VALOR = 7 AND OBS IS NULL AND "
                       "QUANTIDADE = 2"));
    EXPECT_EQ(Error(404, "Registro não localizado"),
              Call("PATCH", "XFItem/Patch", R"({"Entity":{"Id":99,"Descricao":"x"}})").Body);
    // A patch of a missing row must not turn into an insert.
    EXPECT_EQ(0, Count("ID = 99"));
}

TEST_P(RestFaults, InsertAndReplaceRefuseABodyWithoutARequiredMember) {
    struct Case {
        std::string method, body, member;
    };
    for (const auto& c : std::vector<Case>{
             {"POST", R"({"Entity":{"Id":5,"Quantidade":1}})", "Descricao"},
             {"POST", R"({"Entity":{"Id":5,"Descricao":"cinco"}})", "Quantidade"},
             {"POST", R"({"Entity":{"Descricao":"cinco","Quantidade":1}})", "Id"},
             {"PUT", R"({"Entity":{"Id":1,"Quantidade":9}})", "Descricao"},
         }) {
        auto r = Call(c.method, c.method == "POST" ? "XFItem/Post" : "XFItem/Put", c.body);
        EXPECT_EQ(400, r.Status) << c.body << " " << r.Body;
        // The answer is JSON, so the quotes around the member arrive escaped and the search
        // includes the backslashes. The entity is named XFItem, without its leading T.
        EXPECT_NE(std::string::npos, r.Body.find("Member \\\"" + c.member + "\\\" of XFItem is required"))
            << r.Body;
    }
    EXPECT_EQ(0, Count("ID = 5"));
    // The refused PUT carried Quantidade 9; the row still holding 2 shows that nothing was written
    // before the refusal.
    EXPECT_EQ(1, Count("ID = 1 AND DESCRICAO = 'um' AND QUANTIDADE = 2"));
}

TEST_P(RestFaults, KeyViolationsAreConflictsNamingTheirConstraint) {
    // Id 2 is free and only the code C1 is taken, so the violation is of the unique key and not of
    // the primary key.
    auto duplicate = Call("POST", "XFItem/Post", Item(2, "dois", "C1"));
    EXPECT_EQ(409, duplicate.Status) << duplicate.Body;
    // Upper-casing makes the check independent of the case in which each server reports constraint
    // names. Only the prefix is compared, as the rest of the name is not fixed here.
    EXPECT_NE(std::string::npos,
              Platform::Rtl::UpperCase(duplicate.Body).find("JÁ EXISTE UM REGISTRO COM ESTES DADOS (UK_"))
        << duplicate.Body;
    auto orphan = Call("POST", "XFUso/Post", R"({"Entity":{"Id":1,"Item":{"Id":77}}})");
    EXPECT_EQ(409, orphan.Status) << orphan.Body;
    EXPECT_NE(std::string::npos,
              Platform::Rtl::UpperCase(orphan.Body).find("O REGISTRO RELACIONADO NÃO EXISTE (FK_"))
        << orphan.Body;
    // Id 1 is free again because the orphan was refused. This use must be stored, or the delete
    // below would have nothing to collide with.
    ASSERT_EQ(200, Call("POST", "XFUso/Post", R"({"Entity":{"Id":1,"Item":{"Id":1}}})").Status);
    auto inUse = Call("DELETE", "XFItem/Delete?Id=1");
    EXPECT_EQ(409, inUse.Status) << inUse.Body;
    EXPECT_NE(
        std::string::npos,
        Platform::Rtl::UpperCase(inUse.Body).find("O REGISTRO ESTÁ EM USO E NÃO PODE SER EXCLUÍDO (FK_"))
        << inUse.Body;
    EXPECT_EQ(1, Count("ID = 1"));
    EXPECT_EQ(0, Count("ID = 2"));
}

TEST_P(RestFaults, TextTheDatabaseCannotKeepIsRefusedNamingTheMember) {
    // One character that takes four bytes in UTF-8. The Firebird database here cannot store it,
    // while PostgreSQL accepts it.
    const std::string emoji = "\xF0\x9F\x98\x80";
    auto smile = Call("PATCH", "XFItem/Patch", R"({"Entity":{"Id":1,"Obs":")" + emoji + R"("}})");
    if (Firebird()) {
        EXPECT_EQ(400, smile.Status) << smile.Body;
        EXPECT_EQ(Error(400, "Member \\\"Obs\\\" holds a character the database cannot store"), smile.Body);
        EXPECT_EQ(1, Count("ID = 1 AND OBS = 'obs'"));
    } else {
        EXPECT_EQ(200, smile.Status) << smile.Body;
    }
    // In a raw string the escape stays as six plain characters, so the NUL appears only when the
    // server parses the JSON. Both servers must give the same refusal.
    auto nul = Call("PATCH", "XFItem/Patch", R"({"Entity":{"Id":1,"Descricao":"a\u0000b"}})");
    EXPECT_EQ(Error(400, "Member \\\"Descricao\\\" holds a NUL character"), nul.Body);
    EXPECT_EQ(1, Count("ID = 1 AND DESCRICAO = 'um'"));
}

TEST_P(RestFaults, ListOptionsNamingAMemberTwiceAreRefused) {
    // The first query repeats a member with opposite directions, the second repeats a whole
    // option.
    for (const char* query : {"$orderby=Descricao,Descricao%20desc", "$top=1&$top=2"}) {
        auto r = Call("GET", std::string("XFItem/List?") + query);
        EXPECT_EQ(400, r.Status) << query << " " << r.Body;
    }
    // The control case: two different members are accepted, so the refusals above come from the
    // repetition and not from the list.
    EXPECT_EQ(200, Call("GET", "XFItem/List?$orderby=Descricao,Id%20desc").Status);
}

TEST_P(RestFaults, ADeleteThatLosesTheRaceAnswersAsARowThatIsGone) {
    // Another session deletes the row and holds its transaction open while the request deletes it too.
    auto other = Connect();
    auto tx = other->BeginTransaction();
    Exec(*other, "DELETE FROM TB_XF_ITEM WHERE ID = 1");
    TClientResponse raced;
    // The request has to run in a thread, as it waits on the locked row until the commit below.
    std::thread request([&] { raced = Call("DELETE", "XFItem/Delete?Id=1"); });
    // Long enough for the request to reach the lock, and well under the two-second limit, past
    // which it would end as a lock failure instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    tx->Commit();
    // The thread writes the response, so it may be read only after the join.
    request.join();
    EXPECT_EQ(Error(400, "Entidade TXFItem de Id 1 não existe."), raced.Body);
    // The same delete without a race, to show that the loser gets the very answer of a row that
    // was already gone.
    EXPECT_EQ(Error(400, "Entidade TXFItem de Id 1 não existe."), Call("DELETE", "XFItem/Delete?Id=1").Body);
}

TEST_P(RestFaults, ARowLockedElsewhereBeyondTheLockLimitIsRefusedAndOtherRequestsGoOn) {
    auto other = Connect();
    auto tx = other->BeginTransaction();
    Exec(*other, "UPDATE TB_XF_ITEM SET OBS = 'preso' WHERE ID = 1");
    // Sized before the threads start: each writes its own element, so they need no lock and the
    // vector never moves.
    std::vector<TClientResponse> waiting(3);
    std::vector<std::thread> requests;
    for (int i = 0; i < 3; ++i)
        requests.emplace_back([&, i] {
            waiting[i] = Call("PATCH", "XFItem/Patch", R"({"Entity":{"Id":1,"Descricao":"espera"}})");
        });
    // The waiting requests hold no listener thread: an unrelated route answers meanwhile.
    EXPECT_EQ(200, Call("GET", "XFUso/List").Status);
    // The lock is still held here, and must be until all three have answered. Rolling back earlier
    // would let a waiting patch succeed.
    for (auto& t : requests)
        t.join();
    // PostgreSQL ends the wait as a lock time-out: the data is busy, nothing changed. Firebird reports the
    // expired wait as an update conflict with the transaction holding the row.
    const std::string expected =
        Firebird() ? Error(409, "Registro alterado por outro usuário.")
                   : Error(503, "Os dados estão ocupados por outra operação. Tente novamente em instantes.");
    for (const auto& r : waiting)
        EXPECT_EQ(expected, r.Body);
    tx->Rollback();
    // With the holder rolled back and the patches refused, the row is as SetUp left it.
    EXPECT_EQ(1, Count("ID = 1 AND DESCRICAO = 'um'"));
}

TEST_P(RestFaults, AnUpdateThatMeetsACommittedChangeIsAConflict) {
    // There the waiting patch would go through once the other session commits, so no conflict
    // would arise to check.
    if (!Firebird())
        GTEST_SKIP() << "PostgreSQL's read committed updates the newer row";
    auto other = Connect();
    auto tx = other->BeginTransaction();
    Exec(*other, "UPDATE TB_XF_ITEM SET OBS = 'outro' WHERE ID = 1");
    TClientResponse late;
    std::thread request(
        [&] { late = Call("PATCH", "XFItem/Patch", R"({"Entity":{"Id":1,"Descricao":"tarde"}})"); });
    // Lets the patch reach the locked row, within the two-second limit. Unlike the test before,
    // the holder then commits, so the wait ends in a changed row and not in a time-out.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tx->Commit();
    request.join();
    EXPECT_EQ(Error(409, "Registro alterado por outro usuário."), late.Body);
    // The committed text stays and the late description is not applied, not even in part.
    EXPECT_EQ(1, Count("ID = 1 AND DESCRICAO = 'um' AND OBS = 'outro'"));
}

TEST_P(RestFaults, EscapedSlashesStayInTheirSegmentAndHeadAnswersLikeGet) {
    // Were the escape decoded before the path is split, this would reach XFItem/Get and answer
    // 200. The next line repeats it with a lower-case hex digit.
    EXPECT_EQ(404, Call("GET", "XFItem%2FGet?Id=1").Status);
    EXPECT_EQ(404, Call("GET", "XFItem%2fList").Status);
    auto get = Call("GET", "XFItem/Get?Id=1");
    auto head = Call("HEAD", "XFItem/Get?Id=1");
    EXPECT_EQ(200, head.Status);
    EXPECT_EQ("", head.Body);
    // HEAD sends no body but must announce the length that GET would send, so it is compared with
    // the real GET answer.
    EXPECT_EQ(std::to_string(get.Body.size()), head.Header("Content-Length"));
    // The route with the key in parentheses must accept HEAD too.
    EXPECT_EQ(200, Call("HEAD", "XFItem(1)").Status);
}

INSTANTIATE_TEST_SUITE_P(BothServers, RestFaults,
                         ::testing::Values(RServer{"Firebird", true}, RServer{"PostgreSQL", false}),
                         [](const ::testing::TestParamInfo<RServer>& info) { return info.param.Name; });

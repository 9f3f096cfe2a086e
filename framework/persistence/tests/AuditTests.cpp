// The audit of entity changes: column diff, masked secrets, repeated changes per sink, user, manager events.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <tuple>
#include "DaoTestModel.h"
#include "Log.Entidades.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Audit.Manager.h"
#include "uAuditDataLogger.h"

using namespace Vantrel::Persistence;
using namespace DaoTest;
using Platform::Rtl::TValue;
using Vantrel::Core::TAuditObject;
using Vantrel::Core::TAuditState;
using Vantrel::Core::TCommandType;

namespace {

// Checks how entity changes become audit records, from the JSON column diff up to the records that
// a mapper's own insert, update and delete produce. A capturing appender stands at the end of the
// log path: a sink or manager receives a change, sends an event that carries a TAuditDataLog, and
// the appender copies its fields into an RWritten for the test to compare. Tests of the manager
// call RegisterSink first, which puts the sink type into the global container. Two of them share
// one explorer and its events, so each keeps its managers local to its own body.
struct RWritten {
    std::string Slug, Tabela, Chave, TabelaAssociada, RegistroAssociadoChave, Dados, EmpresaId, Usuario;
    int TipoAcao = 0;
};

class TCaptureAppender : public Vantrel::Core::TLogAppenderBase {
public:
    // Task-mode loggers write on pool threads in any order, so the records come sorted by action and key.
    std::vector<RWritten> Written() {
        // Waits before taking the lock: a task still in the pool needs FLock in DoSend, so waiting
        // with the lock held could block for good, and not waiting would miss records.
        Platform::Rtl::TTask::WaitForIdle();
        std::lock_guard lock(FLock);
        auto written = FWritten;
        // Keys compare as text, so "10" comes before "2", and records equal in both action and key
        // have no fixed order between them. The tests index into the result with this order in
        // mind.
        std::sort(written.begin(), written.end(), [](const RWritten& a, const RWritten& b) {
            return std::tie(a.TipoAcao, a.Chave) < std::tie(b.TipoAcao, b.Chave);
        });
        return written;
    }

protected:
    void DoSend(const Vantrel::Core::TLogEvent& event) override {
        // An event without a data object, or with one of another type, gives null here and is left
        // out of the capture.
        auto* r = dynamic_cast<TAuditDataLog*>(event.DataObject.get());
        if (!r)
            return;
        std::lock_guard lock(FLock);
        // The values fill RWritten by position. Eight of them are strings, so a changed member
        // order would still compile but put texts into the wrong fields.
        FWritten.push_back({r->EmpresaSlug(), r->Tabela(), r->Chave(), r->TabelaAssociada(),
                            r->RegistroAssociadoChave(), r->Dados(), r->EmpresaId(), r->Usuario(),
                            r->TipoAcao()});
    }

private:
    std::mutex FLock;
    std::vector<RWritten> FWritten;
};

struct RCaptured {
    std::shared_ptr<TCaptureAppender> Appender = std::make_shared<TCaptureAppender>();
    // Built from Appender, which therefore has to stay declared first. Both hold the same
    // appender, so a test can read the records after the sink or manager is gone.
    Vantrel::Core::TLogAppenderList List{Appender};
};

std::shared_ptr<Platform::Orm::TMappingExplorer> ItemExplorer() {
    // One explorer serves the whole process, and with it one set of events: a manager still alive
    // from one test would also hear what the next one raises.
    static auto explorer = std::make_shared<Platform::Orm::TMappingExplorer>(
        Platform::Orm::TMappingSetup().AddClass<TItem>().AddClass<TPair>().AddClass<TSQLLog>());
    return explorer;
}

// Sets the id alone, which is what the sink tests compare as Chave; the column values are passed
// to DoLog separately.
TAuditObject ItemObject(int id) {
    auto item = std::make_shared<TItem>();
    item->FId = id;
    return TAuditObject::Of(item);
}

void RegisterSink() {
    static std::once_flag once;
    // The container is global and more than one test calls this, so the registration and Build run
    // once, whichever test comes first.
    std::call_once(once, [] {
        auto& container = Platform::Di::GlobalContainer();
        // The constructor types match the slug, appender list and flag that the tests hand to
        // TAuditManager.
        container.RegisterType<Vantrel::Core::IAuditDataLogger, TAuditDataLogger>()
            .WithConstructor<std::string, Vantrel::Core::TLogAppenderList, bool>();
        container.Build();
    });
}

} // namespace

TEST(AuditDiff, InsertUpdateAndDelete) {
    // VALOR is present but null, which the diff treats differently from a column that is missing.
    // The row serves as the new state in one case and as the old state in another.
    const TAuditState row{{"ID", TValue(1)}, {"NOME", TValue("a")}, {"VALOR", TValue()}};
    struct Case {
        TCommandType command;
        TAuditState newState, oldState;
        std::string json;
    };
    for (
        const auto& c : std::vector<Case>{
            {TCommandType::ctInsert,
             row,
             {},
             R"([{"Column":"ID","Old":"","New":"1"},{"Column":"NOME","Old":"","New":"a"},)"
             R"({"Column":"VALOR","Old":"","New":""}])"},
            {TCommandType::ctUpdate,
             {{"ID", TValue(1)}, {"NOME", TValue("b")}, {"VALOR", TValue(5)}},
             row,
             R"([{"Column":"NOME","Old":"a","New":"b"},{"Column":"VALOR","New":"5"}])"},
            {TCommandType::ctUpdate, row, row, "[]"},
            {TCommandType::ctUpdate,
             {{"NOME", TValue("a")}},
             {{"NOME", TValue("a")}, {"VALOR", TValue(2)}},
             R"([{"Column":"VALOR","Old":"2","New":""}])"},
            {TCommandType::ctDelete,
             {},
             row,
             R"([{"Column":"ID","Old":"1","New":""},{"Column":"NOME","Old":"a","New":""},{"Column":"VALOR","New":""}])"},
            {TCommandType::ctIncludeInList,
             {{"CONTEUDO", TValue("x")}, {"ARQUIVO_XML", TValue("y")}},
             {},
             "[]"},
            {TCommandType::ctInsert,
             {{"OBS", TValue("ç\t\"/\\\x01")}},
             {},
             R"([{"Column":"OBS","Old":"","New":"\u00E7\t\"/\\\u0001"}])"}})
        EXPECT_EQ(TAuditDataLogger::ColumnDiff(c.command, c.newState, c.oldState), c.json);
}

TEST(AuditDiff, SecretColumnsAreMasked) {
    // Each of these names ends in the secret word, and the lower-case one shows that case does not
    // matter.
    for (const char* column : {"SENHA", "HASH", "NFSE_CLIENT_SECRET", "smtp_password"})
        EXPECT_TRUE(TAuditDataLogger::IsSecretColumn(column)) << column;
    // The word at the start of a name, or with a letter after it, is not enough.
    for (const char* column : {"SENHAS", "HASH_ANTIGO", "SECRET_NOTE", "NOME"})
        EXPECT_FALSE(TAuditDataLogger::IsSecretColumn(column)) << column;
    // The changed password still shows up as a change, but with both values masked; the unchanged
    // NOME is left out as usual.
    EXPECT_EQ(TAuditDataLogger::ColumnDiff(TCommandType::ctUpdate,
                                           {{"SENHA", TValue("new")}, {"NOME", TValue("a")}},
                                           {{"SENHA", TValue("old")}, {"NOME", TValue("a")}}),
              R"([{"Column":"SENHA","Old":"***","New":"***"}])");
    // On an insert the mask also replaces Old, which would be empty for an ordinary column.
    EXPECT_EQ(TAuditDataLogger::ColumnDiff(TCommandType::ctInsert, {{"HASH", TValue("d41d8")}}, {}),
              R"([{"Column":"HASH","Old":"***","New":"***"}])");
}

TEST(AuditSink, RecordsKeysUserAndDropsOnlyTheSameChangeTwice) {
    RCaptured captured;
    TAuditDataLogger sink("tenant-a", captured.List, false);
    const auto* explorer = ItemExplorer().get();
    const TAuditState state{{"NOME", TValue("a")}};
    auto log = [&](TAuditDataLogger& s, TCommandType command, const TAuditObject& entity,
                   const TAuditObject& item) {
        // The same state is passed as new and old because this test looks at keys, users and
        // repeats, not at the diff.
        s.DoLog(command, entity, item, state, state, explorer, nullptr);
    };
    const auto one = ItemObject(1);
    log(sink, TCommandType::ctInsert, one, {});
    // Repeats the call before it exactly and is expected to leave no record: the five calls on
    // this sink give four. Another id or another command for the same id counts as a new change.
    log(sink, TCommandType::ctInsert, one, {});
    log(sink, TCommandType::ctInsert, ItemObject(2), {});
    log(sink, TCommandType::ctDelete, one, {});
    auto pair = std::make_shared<TPair>();
    // TPair has a key of two columns; the record joins them with a bar, so "a" and "b" become
    // "a|b".
    pair->FA = "a";
    pair->FB = "b";
    log(sink, TCommandType::ctIncludeInList, one, TAuditObject::Of(pair));

    RCaptured other;
    TAuditDataLogger second("tenant-b", other.List, false);
    // The first sink has already written this insert. The second must write it too, since each
    // sink remembers its own last changes.
    log(second, TCommandType::ctInsert, one, {});

    auto written = captured.Appender->Written();
    // After the sort, places 0 and 1 hold the inserts of ids 1 and 2, place 2 the delete (action
    // 3) and place 3 the inclusion in a list (action 4).
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0].Tabela, "TB_ITEM");
    EXPECT_EQ(written[0].Chave, "1");
    EXPECT_EQ(written[0].TipoAcao, 1);
    EXPECT_EQ(written[0].Slug, "tenant-a");
    // Expects that no claims provider is set, which is why the test that sets one clears it at its
    // end.
    EXPECT_EQ(written[0].Usuario, "(anônimo)");
    EXPECT_EQ(written[1].Chave, "2");
    EXPECT_EQ(written[1].TipoAcao, 1);
    EXPECT_EQ(written[2].TipoAcao, 3);
    EXPECT_EQ(written[3].TipoAcao, 4);
    EXPECT_EQ(written[3].TabelaAssociada, "TB_PAIR");
    EXPECT_EQ(written[3].RegistroAssociadoChave, "a|b");
    auto secondWritten = other.Appender->Written();
    ASSERT_EQ(secondWritten.size(), 1u);
    EXPECT_EQ(secondWritten[0].Slug, "tenant-b");
}

TEST(AuditSink, UserAndCompanyComeFromTheClaims) {
    struct Case {
        RAuditUserClaims claims;
        std::string usuario, empresaId;
    };
    int id = 10;
    // The first two boolean flags are swapped between cases one and two, and the third case has
    // both off. EmpresaId is empty just where the first flag is on, although the claims carry E1
    // each time. Without id and name the user falls back to "(anônimo)".
    for (const auto& c : std::vector<Case>{{{"7", "Maria", false, true, "E1"}, "Maria (7)", "E1"},
                                           {{"8", "Suporte", true, false, "E1"}, "Suporte (8)", ""},
                                           {{"", "", false, false, "E1"}, "(anônimo)", "E1"}}) {
        TAuditDataLogger::SetClaimsProvider([&] { return c.claims; });
        RCaptured captured;
        TAuditDataLogger sink("t", captured.List, false);
        sink.DoLog(TCommandType::ctInsert, ItemObject(++id), {}, {{"NOME", TValue("n")}}, {},
                   ItemExplorer().get(), nullptr);
        auto written = captured.Appender->Written();
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].Usuario, c.usuario);
        EXPECT_EQ(written[0].EmpresaId, c.empresaId);
    }
    // The provider is static and its lambda refers to the loop's case by reference, so leaving it
    // set would let later tests call into an object that no longer exists.
    TAuditDataLogger::SetClaimsProvider(nullptr);
}

TEST(AuditManager, PassesEventsOfAuditableClassesToItsOwnSink) {
    RegisterSink();
    auto explorer = ItemExplorer();
    RCaptured first, second;
    auto managerA = std::make_unique<TAuditManager>("slug-a", "AuditA", explorer, first.List, false);

    auto item = std::make_shared<TItem>();
    item->FId = 5;
    item->FNome = "novo";
    // Built by hand in place of the mapper, so no database is needed. ClassMap and Explorer are
    // plain pointers into the shared explorer, which outlives the event.
    Platform::Orm::REntityEventArgs inserted;
    inserted.Entity = Platform::Orm::TObjectRef::Of(item);
    inserted.ClassMap = &explorer->GetClassMap(typeid(TItem));
    inserted.Explorer = explorer.get();
    explorer->Events().RaiseInserted(inserted);

    Platform::Orm::RUpdatedArgs updated;
    // Copies just the base part, so entity, class map and explorer carry over while the lists of
    // old and new values start empty.
    static_cast<Platform::Orm::REntityEventArgs&>(updated) = inserted;
    // The entity itself still says "novo". The expected diff, from "novo" to "velho", can thus
    // come only from these lists and not from the object's fields.
    updated.OldColumnValues.Add("NOME", TValue("novo"));
    updated.NewColumnValues.Add("NOME", TValue("velho"));
    explorer->Events().RaiseUpdated(updated);

    // TSQLLog is mapped in the same explorer but is not an audited class, so its insert must add
    // nothing: the first sink ends with two records, not three.
    auto notAudited = std::make_shared<TSQLLog>("s", "L", "SELECT 1", "");
    Platform::Orm::REntityEventArgs logSaved;
    logSaved.Entity = Platform::Orm::TObjectRef::Of(notAudited);
    logSaved.ClassMap = &explorer->GetClassMap(typeid(TSQLLog));
    logSaved.Explorer = explorer.get();
    explorer->Events().RaiseInserted(logSaved);

    // The first manager goes before the second is made and the delete is raised. The first sink
    // must therefore stay at two records, while the second receives exactly the delete.
    managerA.reset();
    TAuditManager managerB("slug-b", "AuditB", explorer, second.List, false);
    explorer->Events().RaiseDeleted(inserted);

    auto written = first.Appender->Written();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].TipoAcao, 1);
    // On this insert the values come from the entity: ID and NOME as set above, and the unset
    // VALOR as empty text.
    EXPECT_EQ(written[0].Dados,
              R"([{"Column":"ID","Old":"","New":"5"},{"Column":"NOME","Old":"","New":"novo"},)"
              R"({"Column":"VALOR","Old":"","New":""}])");
    EXPECT_EQ(written[1].Dados, R"([{"Column":"NOME","Old":"novo","New":"velho"}])");
    for (const auto& w : written)
        EXPECT_EQ(w.Slug, "slug-a");
    auto afterwards = second.Appender->Written();
    ASSERT_EQ(afterwards.size(), 1u);
    EXPECT_EQ(afterwards[0].Slug, "slug-b");
    EXPECT_EQ(afterwards[0].TipoAcao, 3);
}

TEST(AuditManager, RecordsTheChangesTheMapperMakes) {
    RegisterSink();
    Platform::Db::Testing::TTempFirebirdDatabase db;
    auto connection = db.Connect();
    CreateTables(*connection);
    // An explorer of its own keeps this test's events apart from the shared one.
    auto explorer = std::make_shared<Platform::Orm::TMappingExplorer>(
        Platform::Orm::TMappingSetup().AddClass<TItem>().AddClass<TSilentItem>());
    RCaptured captured;
    // Has to exist before the first Save, because a change raised earlier would find no listener.
    TAuditManager manager("slug", "Audit", explorer, captured.List, false);

    Platform::Orm::TObjectManager objects(connection, explorer);
    auto item = std::make_shared<TItem>();
    item->FNome = "a";
    objects.Save(item);
    item->FNome = "b";
    item->FValor = 3;
    // Both fields were changed before this single flush, so one update record with two columns is
    // expected, not two records.
    objects.Flush();
    // No flush follows, yet the delete record is expected, so the removal itself has to raise the
    // event.
    objects.Remove(item);
    // Mapped and saved like the item but expected to leave no record, which keeps the total at
    // three.
    auto silent = std::make_shared<TSilentItem>();
    silent->FId = 1;
    objects.Save(silent);

    auto written = captured.Appender->Written();
    ASSERT_EQ(written.size(), 3u);
    // The test never sets the id, so the expected texts are built from the value that Save put
    // into the item.
    const std::string key = std::to_string(item->FId);
    EXPECT_EQ(written[0].Dados,
              R"([{"Column":"ID","Old":"","New":")" + key +
                  R"("},{"Column":"NOME","Old":"","New":"a"},{"Column":"VALOR","Old":"","New":""}])");
    EXPECT_EQ(written[1].Dados, R"([{"Column":"NOME","Old":"a","New":"b"},{"Column":"VALOR","New":"3"}])");
    EXPECT_EQ(
        written[2].Dados,
        R"([{"Column":"ID","Old":")" + key +
            R"(","New":""},{"Column":"NOME","Old":"b","New":""},{"Column":"VALOR","Old":"3","New":""}])");
    for (const auto& w : written) {
        EXPECT_EQ(w.Tabela, "TB_ITEM");
        EXPECT_EQ(w.Chave, key);
    }
}

// The manager's handlers refer to the manager itself: it may go while another thread raises the explorer's
// events, and none of its handlers runs once it is gone.
TEST(AuditManager, GoesSafelyWhileAnotherThreadRaisesEvents) {
    RegisterSink();
    auto explorer = ItemExplorer();
    auto item = std::make_shared<TItem>();
    item->FId = 9;
    item->FNome = "corrida";
    Platform::Orm::REntityEventArgs inserted;
    inserted.Entity = Platform::Orm::TObjectRef::Of(item);
    inserted.ClassMap = &explorer->GetClassMap(typeid(TItem));
    inserted.Explorer = explorer.get();
    // Both are shared with the raising thread, hence atomic: stop ends its loop, and raised counts
    // the raises that have finished.
    std::atomic<bool> stop{false};
    std::atomic<int> raised{0};
    std::thread raiser([&] {
        while (!stop) {
            explorer->Events().RaiseInserted(inserted);
            ++raised;
        }
    });
    RCaptured captured;
    for (int i = 0; i < 30; ++i) {
        // A new slug and name in each round, so that each manager works with its own sink; the
        // final count of one record per round rests on this.
        auto manager = std::make_unique<TAuditManager>(Platform::Db::Testing::UniqueName("slug"),
                                                       Platform::Db::Testing::UniqueName("AuditRace"),
                                                       explorer, captured.List, false);
        // Two more raises are needed, not one: the raise under way may have begun before the
        // manager subscribed. If seen is 100, raise 101 may be that one, but 102 began after the
        // manager was there.
        for (int seen = raised; raised < seen + 2;)
            std::this_thread::yield();
        // Runs while the other thread goes on raising, which is the moment this test is about.
        manager.reset();
    }
    // The thread uses locals of this test by reference, so it has to be joined before they go;
    // destroying a joinable std::thread would also end the process.
    stop = true;
    raiser.join();
    // Each manager wrote its own sink's first insert; the repeats of one sink are dropped.
    EXPECT_EQ(captured.Appender->Written().size(), 30u);
}

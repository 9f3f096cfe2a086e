// Tests of the mapping metadata: declarations, member access by name, set-ups and explorers.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include "TestModel.h"

using namespace Platform::Orm;
using namespace OrmTest;
using Platform::Rtl::TVarType;

// FindClass accepts a type or a registered class name, and this test uses both. The expected
// values are those TDam, TFatorItem and TParametro declare in the shared test model, so a change
// to those declarations has to be repeated here.
TEST(Mapping, DeclarationGivesTableKeyAndColumnTypes) {
    auto map = TMappingRegistry::FindClass(typeid(TDam));
    // An ASSERT, because a failed lookup gives an empty pointer and the lines below dereference
    // it.
    ASSERT_TRUE(map);
    EXPECT_EQ(map->ClassName, "TDam");
    EXPECT_EQ(map->QualifiedTable(), "TB_DAM");
    EXPECT_EQ(map->IdKind, TIdGeneratorKind::Sequence);
    EXPECT_EQ(map->SequenceName, "TB_DAM_PK");
    const auto& valor = map->Member("Valor");
    EXPECT_EQ(valor.Type, TColumnType::Decimal);
    EXPECT_EQ(valor.Precision, 15);
    EXPECT_EQ(valor.Scale, 2);
    EXPECT_TRUE(valor.Required);
    // Length and MaxLength are separate settings of one column: 255 and 156 here, so neither may
    // be filled from the other.
    EXPECT_EQ(map->Member("Observacao").Length, 255);
    EXPECT_EQ(map->Member("Observacao").MaxLength, 156);
    EXPECT_TRUE(map->Member("Historico").Lazy);
    EXPECT_EQ(map->MemberType("Historico"), TColumnType::Memo);
    EXPECT_TRUE(TMappingRegistry::FindClass("TFatorItem")->NotAudit);
    EXPECT_EQ(TMappingRegistry::FindClass("TParametro")->UniqueKeys.size(), 1u);
}

// Each case writes a member through the map and reads it back through the map, so the value
// crosses the conversion to and from the field's own type both ways.
TEST(Mapping, MembersAreReadAndWrittenByName) {
    auto map = TMappingRegistry::FindClass(typeid(TDam));
    TDam dam;
    struct Case {
        const char* member;
        TValue value;
        bool nullable;
    };
    // The values are picked to expose lossy conversions. 1 << 40 is 1,099,511,627,776, which does
    // not fit in 32 bits; 12.50 has to stay an exact decimal; 29 February exists only in a leap
    // year.
    for (const auto& c :
         std::vector<Case>{{"IdDam", 7, false},
                           {"Valor", Platform::Rtl::TDecimal::Parse("12.50"), false},
                           {"QtdEmissoes", 3, true},
                           {"Pix", "S", false},
                           {"Observacao", "obs", true},
                           {"Ativo", true, false},
                           {"Codigo", std::int64_t(1) << 40, false},
                           {"DataVencimento", Platform::Rtl::EncodeDate(2024, 2, 29), true}}) {
        map->SetMemberValue(&dam, c.member, c.value);
        EXPECT_EQ(map->GetMemberValue(&dam, c.member), c.value) << c.member;
        EXPECT_EQ(map->IsNullable(c.member), c.nullable) << c.member;
    }
    // Looks at the field itself: a setter and a getter that agreed with each other but used the
    // wrong member would pass the loop above.
    EXPECT_EQ(dam.FQtdEmissoes.Value(), 3);
    // A null value empties a nullable member, and reading the empty member gives a Null variant
    // rather than 0.
    map->SetMemberValue(&dam, "QtdEmissoes", TValue());
    EXPECT_FALSE(dam.FQtdEmissoes.HasValue());
    EXPECT_EQ(map->GetMemberValue(&dam, "QtdEmissoes").Type(), TVarType::Null);
    // Pix is not nullable, so a null is accepted but stored as the empty string.
    map->SetMemberValue(&dam, "Pix", TValue());
    EXPECT_EQ(dam.FPix, "");
}

TEST(Mapping, UnknownMemberIsRefusedWithItsName) {
    auto map = TMappingRegistry::FindClass(typeid(TCidade));
    TCidade c;
    try {
        map->GetMemberValue(&c, "Nada");
        // Reached only if the call did not throw; FAIL ends the test there.
        FAIL();
    } catch (const EMappingError& e) {
        EXPECT_STREQ(e.what(), "Member name \"Nada\" not found in class \"TCidade\"");
    }
}

namespace {
// This type and TNoKey each break one rule of a declaration and are otherwise complete, so the
// exception can come only from that rule.
struct TBadType {
    int FId = 0;
};
struct TNoKey {
    int FId = 0;
};
} // namespace

TEST(Mapping, BadDeclarationsAreRefused) {
    // The table, the key and the member are in order; only the length in "varchar(x)" is not a
    // number.
    EXPECT_THROW(TMappingRegistry::Register<TBadType>("TBadType",
                                                      [](TEntityMap<TBadType>& m) {
                                                          m.Table("T").Id({"Id"});
                                                          m.Column("Id", &TBadType::FId, "ID", "varchar(x)");
                                                      }),
                 EMappingError);
    // Here the column is valid but no Id call names a key.
    EXPECT_THROW(TMappingRegistry::Register<TNoKey>("TNoKey",
                                                    [](TEntityMap<TNoKey>& m) {
                                                        m.Table("T");
                                                        m.Column("Id", &TNoKey::FId, "ID", "integer");
                                                    }),
                 EMappingError);
    // A refused declaration must leave nothing behind in the registry, or later lookups would find
    // a half-built map.
    EXPECT_FALSE(TMappingRegistry::FindClass("TNoKey"));
}

// TFatorItem has a key of two members, so key values travel as a vector in the order of the key's
// declaration: "ZONA" first, then 4.
TEST(Mapping, KeyValuesAndTheirPresence) {
    auto fator = TMappingRegistry::FindClass(typeid(TFatorItem));
    TFatorItem item;
    EXPECT_TRUE(fator->HasCompositeId());
    EXPECT_FALSE(fator->HasIdValue(&item));
    fator->SetIdValues(&item, {"ZONA", 4});
    EXPECT_TRUE(fator->HasIdValue(&item));
    EXPECT_EQ(fator->GetIdValues(&item), (std::vector<TValue>{"ZONA", 4}));
    // The number of values must match the number of key members; one value for a key of two is
    // refused.
    EXPECT_THROW(fator->SetIdValues(&item, {"ZONA"}), EMappingError);
}

TEST(Mapping, SetupTakesWholeModelsAndClassesByName) {
    // TParametro is outside the model "OrmTest", so naming it adds a sixth class to the model's
    // five.
    auto classes = TMappingSetup().AddModel("OrmTest").AddClass("TParametro").Resolve();
    std::vector<std::string> names;
    for (const auto& c : classes)
        names.push_back(c->ClassName);
    // The order is part of the result: the model's classes first, then the class added by name.
    EXPECT_EQ(names, (std::vector<std::string>{"TCidade", "TBairro", "TDam", "TParametroIptu", "TFatorItem",
                                               "TParametro"}));
    EXPECT_EQ(TMappingSetup().AddModel("OrmTest").Resolve().size(), 5u);
    EXPECT_THROW(TMappingSetup().AddClass("TNaoExiste").Resolve(), EMappingError);
}

TEST(Mapping, OneExplorerPerModelAndAReplaceableDefault) {
    auto model = TMappingExplorer::Get("OrmTest");
    EXPECT_EQ(model, TMappingExplorer::Get("OrmTest"));
    EXPECT_TRUE(model->FindClassMap(typeid(TDam)));
    // The two lookups differ on a class outside the explorer's model: FindClassMap gives an empty
    // result, GetClassMap throws.
    EXPECT_FALSE(model->FindClassMap(typeid(TParametro)));
    EXPECT_THROW(model->GetClassMap(typeid(TParametro)), EMappingError);
    EXPECT_TRUE(TMappingExplorer::Get("Default")->FindClassMap("TParametro"));

    // The default explorer is shared by the whole process, so it is put back before the test ends.
    // The checks in between are EXPECTs, which carry on after a failure and so cannot skip the
    // restoring call.
    auto previous = TMappingExplorer::Default();
    auto mine = std::make_shared<TMappingExplorer>(TMappingSetup().AddModel("OrmTest"));
    TMappingExplorer::ReplaceDefault(mine);
    EXPECT_EQ(TMappingExplorer::Default(), mine);
    TMappingExplorer::ReplaceDefault(previous);
    EXPECT_EQ(TMappingExplorer::Default(), previous);
}

TEST(Mapping, SqlExecutingHandlersCanBeRemoved) {
    TMappingEvents events;
    int calls = 0;
    // The token is the only handle on the subscription. The handler holds a reference to calls, so
    // it must be removed before that variable goes out of scope.
    int token = events.SubscribeSqlExecuting([&](const RSqlExecutingArgs&) { ++calls; });
    events.RaiseSqlExecuting({"SELECT 1", {}});
    events.UnsubscribeSqlExecuting(token);
    events.RaiseSqlExecuting({"SELECT 1", {}});
    EXPECT_EQ(calls, 1);
}

// A subscriber whose handler refers to itself and that ends its subscription in its destructor: the
// destructor must not return while another thread still runs the handler.
TEST(Mapping, UnsubscribingWaitsForTheHandlerRunningOnAnotherThread) {
    // The flags are references to atomics owned by the loop below, so they can still be read if
    // the subscriber has been destroyed too early.
    struct TSubscriber {
        TMappingEvents& Events;
        std::atomic<bool>& Entered;
        std::atomic<bool>& Gone;
        std::atomic<bool>& GoneWhileRunning;
        bool Sql;
        int Token = 0;
        int Seen = 0;
        // Entered is raised first and the sleep follows, which gives the main thread 50 ms to
        // start the destructor while this handler is still running. Only then are Seen and Gone
        // touched.
        void Handle() {
            Entered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ++Seen;
            // The flag is never cleared once set. Gone being true here means the destructor
            // returned before the handler did.
            GoneWhileRunning = GoneWhileRunning || Gone;
        }
        TSubscriber(TMappingEvents& events, std::atomic<bool>& entered, std::atomic<bool>& gone,
                    std::atomic<bool>& goneWhileRunning, bool sql)
            : Events(events), Entered(entered), Gone(gone), GoneWhileRunning(goneWhileRunning), Sql(sql) {
            // Subscribing comes last, in the body, because the handler uses the references and may
            // run as soon as it is subscribed. SQL events and entity events have separate
            // unsubscribe calls, so Sql also decides which one the destructor uses.
            Token = sql ? events.SubscribeSqlExecuting([this](const RSqlExecutingArgs&) { Handle(); })
                        : events.SubscribeInserted([this](const REntityEventArgs&) { Handle(); });
        }
        ~TSubscriber() {
            if (Sql)
                Events.UnsubscribeSqlExecuting(Token);
            else
                Events.Unsubscribe(Token);
        }
    };
    for (bool sql : {false, true}) {
        TMappingEvents events;
        std::atomic<bool> entered{false}, gone{false}, goneWhileRunning{false};
        auto subscriber = std::make_unique<TSubscriber>(events, entered, gone, goneWhileRunning, sql);
        std::thread raiser([&] {
            if (sql)
                events.RaiseSqlExecuting({"SELECT 1", {}});
            else
                events.RaiseInserted({});
        });
        // Without this wait the subscription could end before the event was raised; the handler
        // would then never run and the test would prove nothing.
        while (!entered)
            std::this_thread::yield();
        // Runs the destructor on this thread. It has to block until Handle has finished, so gone
        // is set only after the handler's last read of it.
        subscriber.reset();
        gone = true;
        // The thread uses the loop's locals by reference, so it must end before they do, and
        // before the result is read.
        raiser.join();
        EXPECT_FALSE(goneWhileRunning) << (sql ? "SQL" : "entity");
    }

    // A handler may end its own subscription (and others') without waiting for itself.
    TMappingEvents events;
    int calls = 0;
    int token = 0;
    // The handler captures token by reference and reads it when the event is raised, by which time
    // the assignment is complete. A copy would still hold 0.
    token = events.SubscribeDeleted([&](const REntityEventArgs&) {
        ++calls;
        events.Unsubscribe(token);
    });
    events.RaiseDeleted({});
    events.RaiseDeleted({});
    EXPECT_EQ(calls, 1);
}

TEST(Mapping, TextListenerWritesStatementAndTypedParametersButNoSecret) {
    // Overrides only the output step, so the lines collected are exactly what the base listener
    // composed.
    struct TCollect : TTextCommandListener {
        std::vector<std::string> Lines;
        void WriteText(const std::string& text) override { Lines.push_back(text); }
    } listener;
    TMappingEvents events;
    listener.Attach(events);
    // One parameter for each way of writing a value: a number, a null, a value whose last field
    // marks it secret, and plain text. The secret "segredo" must appear as ***, with its type
    // still shown.
    events.RaiseSqlExecuting({"UPDATE T SET A = :P1, B = :P2, C = :P3 WHERE ID = :P4",
                              {{"P1", 5, TColumnType::Integer, false},
                               {"P2", TValue(), TColumnType::Date, false},
                               {"P3", "segredo", TColumnType::String, true},
                               {"P4", "x", TColumnType::String, false}}});
    // After Detach the listener hears nothing more, so "SELECT 1" is missing from the five
    // expected lines.
    listener.Detach();
    events.RaiseSqlExecuting({"SELECT 1", {}});
    EXPECT_EQ(listener.Lines, (std::vector<std::string>{
                                  "UPDATE T SET A = :P1, B = :P2, C = :P3 WHERE ID = :P4", "P1 = 5 (integer)",
                                  "P2 = NULL (date)", "P3 = *** (varchar)", "P4 = x (varchar)"}));
}

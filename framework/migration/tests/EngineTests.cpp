// The migration engine over a set of test steps: order and direction, recorded versions, the flag and the
// reports.
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "Migration.Configure.h"
#include "Migration.Engine.h"
#include "Migration.Exception.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "Migration.Reflection.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"

using namespace Vantrel::Migration;

namespace {

// Drives the engine through five small registered steps on a temporary Firebird database and
// compares two records: the calls that the steps write into a shared trace, and the messages that
// the fixture receives from the engine. The trace is static because the registry makes the steps
// itself and cannot hand them one; the fixture empties it before each test. The registry lasts as
// long as the process, so what one test registers is still there for the next. The last tests ask
// the registry and the step base class directly, without a database.
struct RTrace {
    std::vector<std::string> Calls;
    int FailAt = 0;
};

RTrace& Trace() {
    static RTrace trace;
    return trace;
}

// Records direction, its version, the recorded version and the flag as it starts, and reports its work.
template <int N> class TTestStep : public TMigration {
public:
    void Up() override { Run("up"); }
    void Down() override { Run("down"); }

private:
    // An entry such as "up2@1*" reads: Up of version 2, started while version 1 was recorded, with
    // the updating flag set. It is written before the step can fail, so a failing step is in the
    // trace too.
    void Run(const std::string& direction) {
        Trace().Calls.push_back(direction + std::to_string(N) + "@" +
                                std::to_string(Execute->getCurrentVersion()) +
                                (Execute->getIsUpdating() ? "*" : ""));
        // Under the engine the step already has its procedure, so this one has to be ignored. Were
        // it kept, "second procedure" would turn up among the calls and break the comparisons.
        initNotify([](const IMigrateMessagePtr&) { Trace().Calls.push_back("second procedure"); });
        Notify(std::make_shared<TMessageLog>(N, direction + " " + std::to_string(N)));
        // Comes after the notification, so a failing step still reports its work first. FailAt is
        // 0 by default and matches no step, as their versions start at 1.
        if (Trace().FailAt == N)
            throw Platform::Rtl::Exception("falha na versão " + std::to_string(N));
    }
};

class TDerivedStep : public TTestStep<3> {};
// Stands in for a second class that claims version 2. Being derived from the first one, it can be
// told from it only by a cast to its own type.
class TOtherStep : public TTestStep<2> {};
// Derives from TMigration directly and would be accepted alone; it is refused once TLateDerived,
// its derived class, has been registered.
class TLateBase : public TMigration {
public:
    void Up() override {}
    void Down() override {}
};
class TLateDerived : public TLateBase {};

// Both the fixture and the registry tests call this, in whatever order they run. A second
// registration of the same version raises, so the steps are registered once in the process.
void RegisterTestSteps() {
    static std::once_flag once;
    std::call_once(once, [] {
        TReflection::RegisterMigration<TTestStep<1>>(1);
        TReflection::RegisterMigration<TTestStep<2>>(2);
        TReflection::RegisterMigration<TTestStep<3>>(3);
        TReflection::RegisterMigration<TTestStep<4>>(4);
        TReflection::RegisterMigration<TTestStep<5>>(5);
    });
}

struct RMessage {
    std::string Kind;
    int Version;
    std::string Text;
    bool operator==(const RMessage&) const = default;
};

// Lets GoogleTest print a message readably when a comparison fails, in place of its raw bytes.
std::ostream& operator<<(std::ostream& out, const RMessage& m) {
    return out << m.Kind << "(" << m.Version << ", " << m.Text << ")";
}

class Engine : public ::testing::Test {
protected:
    // The trace is replaced as a whole, so a FailAt from an earlier test is reset as well. The
    // engine gets a plain pointer to the executor, which therefore has to live longer; the order
    // of the fields sees to that.
    void SetUp() override {
        RegisterTestSteps();
        Trace() = {};
        FConnection = FDatabase.Connect();
        FExecute = std::make_unique<TExecute>(TGeneratorFactory::GetGenerator(FConfigure, FConnection));
        FEngine = std::make_unique<TEngine>(FExecute.get());
        FEngine->SetNotification([this](const IMigrateMessagePtr& message) { Receive(message); });
    }

    void Receive(const IMigrateMessagePtr& message) {
        // Errors are sorted out first, whatever class the message has. They are recorded under the
        // class name of the exception, or "?" if it is not a platform exception.
        if (message->getError()) {
            const auto* error = dynamic_cast<const Platform::Rtl::Exception*>(message->getError());
            FMessages.push_back(
                {error ? error->ClassName() : "?", message->getVersion(), message->getMessage()});
        } else if (dynamic_cast<TMessageStart*>(message.get())) {
            // The text of start and finish is left out, so the tests do not hang on its wording.
            // Recording comes before raising, so a refused message is in the list as well.
            FMessages.push_back({"start", message->getVersion(), ""});
            if (FRaiseAt == "start")
                throw Platform::Rtl::Exception("recusado no início");
        } else if (dynamic_cast<TMessageFinish*>(message.get())) {
            FMessages.push_back({"finish", message->getVersion(), ""});
            if (FRaiseAt == "finish")
                throw Platform::Rtl::Exception("recusado no fim");
        } else {
            FMessages.push_back({"log", message->getVersion(), message->getMessage()});
        }
    }

    Platform::Db::Testing::TTempFirebirdDatabase FDatabase;
    Platform::Db::IDBConnectionPtr FConnection;
    TConfigure FConfigure{TDefine::Databases::dbFirebird_2_5};
    std::unique_ptr<TExecute> FExecute;
    std::unique_ptr<TEngine> FEngine;
    std::vector<RMessage> FMessages;
    std::string FRaiseAt;
};

using Calls = std::vector<std::string>;
using Messages = std::vector<RMessage>;

} // namespace

TEST_F(Engine, UpRunsAscendingAndRecordsEachVersionWithTheFlagRaised) {
    FEngine->Migrate(3);
    // The number after @ goes 0, 1, 2: the version is recorded after each step and not once at the
    // end of the run.
    EXPECT_EQ(Trace().Calls, (Calls{"up1@0*", "up2@1*", "up3@2*"}));
    // Start and finish belong to no step and carry -1; the messages of the steps carry their own
    // version.
    EXPECT_EQ(FMessages, (Messages{{"start", -1, ""},
                                   {"log", 1, "up 1"},
                                   {"log", 2, "up 2"},
                                   {"log", 3, "up 3"},
                                   {"finish", -1, ""}}));
    EXPECT_EQ(FEngine->getCurrentVersion(), 3);
    EXPECT_FALSE(FEngine->isUpdating());
}

TEST_F(Engine, TargetAboveTheLastVersionStopsAtTheLast) {
    FExecute->updateCurrentVersion(2);
    FEngine->Migrate(10);
    EXPECT_EQ(Trace().Calls, (Calls{"up3@2*", "up4@3*", "up5@4*"}));
    EXPECT_EQ(FMessages.back(), (RMessage{"finish", -1, ""}));
    EXPECT_EQ(FEngine->getCurrentVersion(), 5);
    // Not an equality, because another test registers version 901 and may have run earlier in the
    // same process.
    EXPECT_GE(FEngine->getLastVersionAvailable(), 5);
}

TEST_F(Engine, DownRunsDescendingAndFallsBackToTheVersionBelow) {
    FExecute->updateCurrentVersion(5);
    FEngine->Migrate(2);
    // From 5 down to 2 the step of version 2 is left alone, since its schema is the target. Each
    // step starts with its own version still recorded.
    EXPECT_EQ(Trace().Calls, (Calls{"down5@5*", "down4@4*", "down3@3*"}));
    EXPECT_EQ(FEngine->getCurrentVersion(), 2);
    // Undoes versions 2 and 1. Below the first step the recorded version is 0.
    FEngine->Migrate(0);
    EXPECT_EQ(FEngine->getCurrentVersion(), 0);
    EXPECT_FALSE(FEngine->isUpdating());
}

TEST_F(Engine, NothingToRunIsReportedAsNoClassMigrationDetected) {
    FExecute->updateCurrentVersion(4);
    FEngine->Migrate(4);
    EXPECT_TRUE(Trace().Calls.empty());
    // An empty run ends with an error message in place of the finish; Migrate itself does not
    // raise.
    EXPECT_EQ(FMessages, (Messages{{"start", -1, ""}, {"ENoClassMigrationDetected", -1, ""}}));
    EXPECT_FALSE(FEngine->isUpdating());
}

TEST_F(Engine, AFlagAlreadySetRefusesTheRunAndStaysSet) {
    FExecute->updateCurrentVersion(1);
    // Sets the flag as a run in progress would have it.
    FExecute->updateIsUpdating(true);
    FEngine->Migrate(3);
    EXPECT_TRUE(Trace().Calls.empty());
    // Asserted, as back() on an empty vector would be undefined.
    ASSERT_EQ(FMessages.size(), 2u);
    EXPECT_EQ(FMessages.back().Kind, "EMigrationAlreadyRunning");
    EXPECT_EQ(FMessages.back().Version, -1);
    EXPECT_EQ(FEngine->getCurrentVersion(), 1);
    // The refused run did not set the flag, so it must not clear it on its way out: the flag
    // belongs to the other run.
    EXPECT_TRUE(FEngine->isUpdating());
    // Once the flag is cleared the same run goes ahead.
    FExecute->updateIsUpdating(false);
    FMessages.clear();
    FEngine->Migrate(3);
    EXPECT_EQ(Trace().Calls, (Calls{"up2@1*", "up3@2*"}));
    EXPECT_EQ(FEngine->getCurrentVersion(), 3);
}

TEST_F(Engine, FailedStepEndsTheRunWithItsVersionAndKeepsTheLastFinishedOne) {
    Trace().FailAt = 3;
    EXPECT_NO_THROW(FEngine->Migrate(5));
    EXPECT_EQ(Trace().Calls, (Calls{"up1@0*", "up2@1*", "up3@2*"}));
    // The error carries the version of the step that failed, while the version recorded in the
    // database stays at 2, the last step to finish. The flag is lowered all the same, so a new run
    // can start.
    EXPECT_EQ(FMessages.back(), (RMessage{"Exception", 3, "falha na versão 3"}));
    EXPECT_EQ(FEngine->getCurrentVersion(), 2);
    EXPECT_FALSE(FEngine->isUpdating());
}

TEST_F(Engine, UnreadableVersionIsAnErrorBeforeTheFirstStep) {
    FExecute.reset();
    FEngine.reset();
    FConnection->CreateQuery()->ExecSQL("DROP TABLE VERSION");
    // The table is there with its flag column but lacks CURRENT_VERSION, so reading the version
    // must fail. The executor made next leaves the table in this state.
    FConnection->CreateQuery()->ExecSQL("CREATE TABLE VERSION (IS_UPDATING INTEGER)");
    FExecute = std::make_unique<TExecute>(TGeneratorFactory::GetGenerator(FConfigure, FConnection));
    TEngine engine(FExecute.get());
    engine.SetNotification([this](const IMigrateMessagePtr& message) { Receive(message); });
    engine.Migrate(3);
    EXPECT_TRUE(Trace().Calls.empty());
    // The start is still reported; the error then has -1, because no step had begun.
    EXPECT_EQ(FMessages, (Messages{{"start", -1, ""},
                                   {"EColumnNotExist", -1,
                                    "Não foi possível obter a versão atual do banco de dados, pois o campo "
                                    "\"CURRENT_VERSION\" não existe na tabela \"VERSION\"."}}));
}

TEST_F(Engine, NotificationThatRaisesEndsTheRun) {
    FRaiseAt = "start";
    FEngine->Migrate(2);
    // The exception from the start message stops the run before the first step, so the next
    // Migrate(2) begins at version 0 again.
    EXPECT_TRUE(Trace().Calls.empty());
    EXPECT_EQ(FMessages.back(), (RMessage{"Exception", -1, "recusado no início"}));

    FMessages.clear();
    FRaiseAt = "finish";
    FEngine->Migrate(2);
    // By the time of the finish both steps are done, so the error carries 2, the last version run,
    // and the recorded version stays 2.
    EXPECT_EQ(FMessages.back(), (RMessage{"Exception", 2, "recusado no fim"}));
    EXPECT_EQ(FEngine->getCurrentVersion(), 2);
    EXPECT_FALSE(FEngine->isUpdating());
}

TEST(MigrationRegistry, OrdersVersionsAndRefusesDuplicates) {
    RegisterTestSteps();
    // The list holds the steps to run between two versions. Going up, the start is left out and
    // the target included; going down, the start is included and the target left out.
    EXPECT_EQ(TReflection::getVersionList(1, 4), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(TReflection::getVersionList(4, 1), (std::vector<int>{4, 3, 2}));
    EXPECT_TRUE(TReflection::getVersionList(3, 3).empty());
    EXPECT_EQ(TReflection::getVersionNumber(TTestStep<3>(), true), 3);
    // With false the number is the version that remains after the step's Down: 2 for step 3, and 0
    // for the first step.
    EXPECT_EQ(TReflection::getVersionNumber(TTestStep<3>(), false), 2);
    EXPECT_EQ(TReflection::getVersionNumber(TTestStep<1>(), false), 0);

    // TOtherStep also derives from a registered step, but the version already taken is what gets
    // reported.
    EXPECT_THROW(TReflection::RegisterMigration<TOtherStep>(2), Platform::Rtl::EListError);
    EXPECT_NE(dynamic_cast<TTestStep<2>*>(TReflection::getMigrationObject(2).get()), nullptr);
    // The cast above would succeed for a TOtherStep too, so this one is needed to show that the
    // first registration was kept.
    EXPECT_EQ(dynamic_cast<TOtherStep*>(TReflection::getMigrationObject(2).get()), nullptr);
    EXPECT_EQ(TReflection::getMigrationObject(999), nullptr);
}

TEST(MigrationRegistry, RefusesAStepDerivedFromAnotherAndTheBaseOfOne) {
    RegisterTestSteps();
    // Runs a registration that must fail and compares the whole message. An exception of another
    // type passes through and fails the test.
    const auto refused = [](auto registration, const std::string& message) {
        try {
            registration();
            ADD_FAILURE() << message;
        } catch (const Platform::Rtl::EArgumentException& e) {
            EXPECT_EQ(e.Message(), message);
        }
    };
    refused([] { TReflection::RegisterMigration<TDerivedStep>(777); },
            "The migration step of version 777 derives from the step of version 3; every migration step must "
            "derive directly from TMigration");
    // A refused registration leaves nothing behind under its version.
    EXPECT_EQ(TReflection::getMigrationObject(777), nullptr);

    // Accepted, since its base is not registered. The rule is therefore also checked the other way
    // round, when the base arrives later.
    EXPECT_TRUE(TReflection::RegisterMigration<TLateDerived>(901));
    refused(
        [] { TReflection::RegisterMigration<TLateBase>(900); },
        "The migration step of version 900 is a base of the step of version 901; every migration step must "
        "derive directly from TMigration");
    EXPECT_NE(dynamic_cast<TLateDerived*>(TReflection::getMigrationObject(901).get()), nullptr);
    EXPECT_EQ(TReflection::getMigrationObject(900), nullptr);
}

TEST(MigrationBase, NeedsAnExecutorAndKeepsItsFirstNotification) {
    TTestStep<1> step;
    try {
        step.initExecute(nullptr);
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "_Execute not assigned in \"TMigration.initExecute\"");
    }
    std::vector<std::string> heard;
    // No procedure is set yet, so this message is dropped without an error.
    step.Notify(std::make_shared<TMessageLog>(1, "ninguém ouve"));
    step.initNotify([&](const IMigrateMessagePtr& m) { heard.push_back("first " + m->getMessage()); });
    step.initNotify([&](const IMigrateMessagePtr& m) { heard.push_back("second " + m->getMessage()); });
    step.Notify(std::make_shared<TMessageLog>(1, "texto"));
    EXPECT_EQ(heard, (std::vector<std::string>{"first texto"}));
}

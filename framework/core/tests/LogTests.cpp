// Tests of the named loggers and their appenders.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Logging.Appenders.h"
#include "Vantrel.Logging.h"
#include "Vantrel.XData.Logging.Appenders.h"

namespace LogTest {

using namespace Vantrel::Core;

// The process id keeps parallel test processes apart and the counter keeps calls within one
// process apart. Logger names need this because a lookup returns the older of two namesakes, and
// temporary paths use it to avoid clashes on disk.
inline std::string UniqueName(const std::string& base) {
    static std::atomic<int> counter{0};
    return base + "." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

// Waits for a condition another thread brings about; gives up after a minute so a fault fails instead of
// hanging.
inline bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 60000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look, for a condition that came true during the final sleep.
    return condition();
}

// Events arrive on the logger's writing thread while the test reads from its own, so both sides
// take FLock. Messages returns a copy, which the test can compare without holding the lock.
class TRecordingAppender : public TLogAppenderBase {
public:
    std::vector<std::string> Messages() {
        std::lock_guard lock(FLock);
        return FMessages;
    }
    std::size_t Count() {
        std::lock_guard lock(FLock);
        return FMessages.size();
    }

protected:
    void DoSend(const TLogEvent& event) override {
        std::lock_guard lock(FLock);
        // Keeps the text instead of the event, whose data object is freed once the appenders are
        // done with it.
        FMessages.push_back(FormatLogMessage(event));
    }

private:
    std::mutex FLock;
    std::vector<std::string> FMessages;
};

// Holds the first event it receives until Release, so that the queue fills up behind it.
class TGatedAppender : public TRecordingAppender {
public:
    // The flag changes under the lock the waiter tests it with, so the wake-up cannot fall between
    // the test and the wait. The gate never closes again: later events pass straight through.
    void Release() {
        std::lock_guard lock(FGateLock);
        FOpen = true;
        FGate.notify_all();
    }
    bool Entered() const { return FEntered; }

protected:
    void DoSend(const TLogEvent& event) override {
        // Set before the wait, so Entered tells a test that the writer has taken an event and is
        // now held. The event is recorded after the gate opens, which leaves Messages empty until
        // then.
        FEntered = true;
        {
            std::unique_lock lock(FGateLock);
            FGate.wait(lock, [&] { return FOpen; });
        }
        TRecordingAppender::DoSend(event);
    }

private:
    std::mutex FGateLock;
    std::condition_variable FGate;
    bool FOpen = false;
    std::atomic<bool> FEntered{false};
};

// Records the size of every run the writer hands it.
struct TRunAppender : TRecordingAppender {
    std::mutex RunLock;
    std::vector<std::size_t> Runs;
    // The run's size is noted before the base class delivers the events one by one through DoSend.
    // RunLock is released first and is separate from the lock that guards the messages. Tests that
    // read Runs take it themselves.
    void SendAll(const std::vector<const TLogEvent*>& events) override {
        {
            std::lock_guard lock(RunLock);
            Runs.push_back(events.size());
        }
        TRecordingAppender::SendAll(events);
    }
};

// Fails on every event. A later test looks for this exact text in what is reported on stderr.
class TThrowingAppender : public TLogAppenderBase {
protected:
    void DoSend(const TLogEvent&) override { throw std::runtime_error("appender failed"); }
};

// Counts destructions, so a leak shows as 0 and a double free as 2. The counter is held by
// reference and must outlive the object.
struct TCountedObject : TLogEventObject {
    explicit TCountedObject(std::atomic<int>& frees) : FFrees(frees) {}
    ~TCountedObject() override { ++FFrees; }
    std::atomic<int>& FFrees;
};

} // namespace LogTest

using namespace Vantrel::Core;
using namespace LogTest;

namespace {

// Numbered(3) gives e0, e1, e2: the same texts the tests log in their loops, so one comparison
// checks count, content and order.
std::vector<std::string> Numbered(int count, const std::string& prefix = "e") {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(prefix + std::to_string(i));
    return result;
}

} // namespace

TEST(LogLogger, RegistryFindsTheOlderOfTwoNamesakesAndComparesCaseSensitively) {
    const std::string name = UniqueName("Registry");
    // Both loggers stay referenced until the test ends, so the lookup really has two candidates to
    // choose from.
    auto first = TVLogger::Create("a", name, true);
    auto second = TVLogger::Create("b", name, false);
    EXPECT_EQ(TVLogger::GetLogger(name), first);
    EXPECT_EQ(first->GetSlug(), "a");
    EXPECT_EQ(first->GetLoggerName(), name);

    const std::string other = name + "X";
    try {
        TVLogger::GetLogger(other);
        FAIL() << "lookup of an unknown name succeeded";
    } catch (const EVLoggerNotFound& e) {
        EXPECT_EQ(std::string(e.what()), "Logger " + other + " not found");
    }
    std::string upper = name;
    // UniqueName puts the base first, so this turns the R of Registry into r and changes nothing
    // else.
    upper[0] = 'r';
    EXPECT_THROW(TVLogger::GetLogger(upper), EVLoggerNotFound);
}

TEST(LogLogger, MessageTextOfTheEventKinds) {
    struct Case {
        TLogEventType type;
        std::string msg, classType;
        bool withValue, withException;
        std::string expected;
    };
    // A value follows the text after a colon. A class type goes before the method name with a dot
    // and leaves no stray dot when empty. An exception adds its class name and message, and with
    // an empty text the leading colon is dropped too.
    const Case cases[] = {
        {TLogEventType::Text, "plain", "", false, false, "plain"},
        {TLogEventType::Value, "count", "", true, false, "count: 42"},
        {TLogEventType::Entering, "Run", "Zuv.TJob", false, false, "Entering: Zuv.TJob.Run"},
        {TLogEventType::Leaving, "Run", "", false, false, "Leaving: Run"},
        {TLogEventType::Text, "failed", "", false, true, "failed: EConvertError: bad"},
        {TLogEventType::Text, "", "", false, true, "EConvertError: bad"},
    };
    for (const auto& c : cases) {
        TLogEvent event(TLogLevel::Info, c.type, c.msg);
        event.ClassType = c.classType;
        if (c.withValue)
            event.Data = 42;
        if (c.withException)
            event.Exc = std::make_exception_ptr(Platform::Rtl::EConvertError("bad"));
        EXPECT_EQ(FormatLogMessage(event), c.expected);
    }
}

TEST(LogLogger, TheHundredAndFirstPendingEventBlocksItsProducerAndNothingIsDropped) {
    auto logger = TVLogger::Create("", UniqueName("Queue"), true);
    auto gate = std::make_shared<TGatedAppender>();
    logger->AddAppender(gate);

    // The consumer holds event 0 inside the gate; events 1..100 fill the queue; event 101 must wait.
    std::atomic<int> returned{0};
    std::thread producer([&] {
        for (int i = 0; i <= 101; ++i) {
            logger->Info("e" + std::to_string(i));
            ++returned;
        }
    });
    // All three conditions are needed to know the state is settled. There are 102 calls: event 0
    // is out of the queue and held at the gate, 100 events are pending, so 101 calls have returned
    // and the last one is waiting.
    ASSERT_TRUE(
        WaitUntil([&] { return gate->Entered() && returned == 101 && TVLogger::PendingEvents() == 100; }));
    // Gives a producer that is not really blocked time to go on, which the next check would then
    // catch.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(returned, 101) << "the producer went on past a full queue";
    EXPECT_EQ(TVLogger::PendingEvents(), 100u);

    // The gate has to open before the join, because the producer cannot finish while the queue is
    // full.
    gate->Release();
    producer.join();
    TVLogger::Shutdown();
    EXPECT_EQ(gate->Messages(), Numbered(102));
}

TEST(LogLogger, AnAppenderThatThrowsDoesNotStopTheConsumer) {
    // The failing and the healthy logger feed the same queue, so trouble caused by the first would
    // show as missing or late events in the second.
    auto failing = TVLogger::Create("", UniqueName("Failing"), true);
    failing->AddAppender(std::make_shared<TThrowingAppender>());
    auto healthy = TVLogger::Create("", UniqueName("Healthy"), true);
    auto recorder = std::make_shared<TRecordingAppender>();
    healthy->AddAppender(recorder);

    // Far more failures than the queue holds: a consumer that died would leave this loop blocked.
    for (int i = 0; i < 250; ++i) {
        failing->Error("boom");
        healthy->Info("e" + std::to_string(i));
    }
    TVLogger::Shutdown();
    EXPECT_EQ(recorder->Messages(), Numbered(250));
}

TEST(LogLogger, ShutdownWritesThePendingEventsAndALaterEventStillGoesOut) {
    auto logger = TVLogger::Create("", UniqueName("Shutdown"), true);
    auto gate = std::make_shared<TGatedAppender>();
    logger->AddAppender(gate);
    // Sixty stays below the queue's limit of 100. With more than the queue can take, this loop
    // would block on a gate that the same thread opens further down.
    for (int i = 0; i < 60; ++i)
        logger->Info("e" + std::to_string(i));
    ASSERT_TRUE(WaitUntil([&] { return gate->Entered(); }));

    std::atomic<bool> stopped{false};
    // Shutdown waits for the pending events, and those wait for the gate. It runs on a thread of
    // its own so that this one is free to open the gate.
    std::thread stopper([&] {
        TVLogger::Shutdown();
        stopped = true;
    });
    gate->Release();
    stopper.join();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(gate->Messages(), Numbered(60));
    EXPECT_EQ(TVLogger::PendingEvents(), 0u);

    // The consumer has ended by now, so this event needs a new one. The second Shutdown waits for
    // its write and also shows that Shutdown may be called repeatedly.
    logger->Info("after");
    TVLogger::Shutdown();
    EXPECT_EQ(gate->Messages().back(), "after");
}

TEST(LogLogger, EventsLeftInTheQueueAtProcessEndAreWrittenWithoutHanging) {
    // A fresh process ends with events still queued behind a slow appender; its exit must drain them. The
    // re-executed child learns the file name from the environment the parent set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from its first line. Without the inherited path it would
    // build a different name from its own process id, and the parent would then look for a file
    // nobody wrote.
    const char* inherited = std::getenv("ZUV_LOG_EXIT_TEST_FILE");
    const std::string path = inherited ? inherited : ::testing::TempDir() + UniqueName("exit") + ".txt";
    ::setenv("ZUV_LOG_EXIT_TEST_FILE", path.c_str(), 1);
    // Two milliseconds for each of 80 events make at least 160 in all, far longer than the logging
    // loop takes. It is added before the file appender, so the file falls behind as well and
    // events are still queued at exit.
    struct TSlowAppender : TLogAppenderBase {
        void DoSend(const TLogEvent&) override { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
    };
    // The block runs in the child. It ends with std::exit, which runs the destructors of static
    // objects, so the draining at process end is really exercised. The parent checks the exit code
    // and then reads the file.
    EXPECT_EXIT(
        {
            auto logger = TVLogger::Create("", "Exit", true);
            logger->AddAppender(std::make_shared<TSlowAppender>());
            logger->AddAppender(std::make_shared<TVFileLogAppender>(path));
            for (int i = 0; i < 80; ++i)
                logger->Info("e" + std::to_string(i));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> lines;
    char buf[64];
    while (std::fgets(buf, sizeof buf, f)) {
        std::string line(buf);
        // The prefix has 22 characters: 12 for the time, 2 for the colon and space, 8 for the
        // level and its space. With the two line-end characters that makes 24, so a line of 26
        // leaves the two characters of "e7". The longest line has 27 and fits the buffer in one
        // read.
        lines.push_back(line.substr(22, line.size() - 24)); // "hh:nn:ss:zzz: [INFO ] " ... "\r\n"
    }
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(lines, Numbered(80));
}

// The parameter is handed to TVLogger::Create as its queue switch: true for the shared queue,
// false for task mode.
class LogDataOwnership : public ::testing::TestWithParam<bool> {};

TEST_P(LogDataOwnership, TheDataObjectIsFreedOnceAfterTheLastAppender) {
    const bool useQueue = GetParam();
    auto logger = TVLogger::Create("", UniqueName("Data"), useQueue);
    std::atomic<int> frees{0};
    std::atomic<int> seenAlive{0};
    // Counts an event if its object is present and not yet freed. With two such appenders the
    // total must be 2; freeing after the first one would leave it at 1.
    struct TAliveAppender : TLogAppenderBase {
        std::atomic<int>& Frees;
        std::atomic<int>& SeenAlive;
        TAliveAppender(std::atomic<int>& f, std::atomic<int>& s) : Frees(f), SeenAlive(s) {}
        void DoSend(const TLogEvent& event) override {
            if (event.DataObject && Frees == 0)
                ++SeenAlive;
        }
    };
    logger->AddAppender(std::make_shared<TAliveAppender>(frees, seenAlive));
    logger->AddAppender(std::make_shared<TAliveAppender>(frees, seenAlive));

    TLogEvent event(TLogLevel::Info, TLogEventType::Text, "with object");
    event.DataObject = std::make_unique<TCountedObject>(frees);
    logger->Log(std::move(event));
    // The object is freed on another thread, so the count has to be waited for. It is checked
    // again after Shutdown, when a second free would have shown up.
    ASSERT_TRUE(WaitUntil([&] { return frees == 1; }));
    TVLogger::Shutdown();
    EXPECT_EQ(seenAlive, 2);
    EXPECT_EQ(frees, 1);
}

TEST_P(LogDataOwnership, AFailingAppenderStillLetsTheObjectGoOnce) {
    auto logger = TVLogger::Create("", UniqueName("DataFail"), GetParam());
    // The throw comes in the middle of the write, while the event still owns its object. Unwinding
    // must neither leak the object nor free it twice.
    logger->AddAppender(std::make_shared<TThrowingAppender>());
    std::atomic<int> frees{0};
    TLogEvent event(TLogLevel::Error, TLogEventType::Text, "with object");
    event.DataObject = std::make_unique<TCountedObject>(frees);
    logger->Log(std::move(event));
    ASSERT_TRUE(WaitUntil([&] { return frees == 1; }));
    TVLogger::Shutdown();
    EXPECT_EQ(frees, 1);
}

INSTANTIATE_TEST_SUITE_P(QueueAndTask, LogDataOwnership, ::testing::Bool());

TEST(LogLogger, EventsTheLoggerDoesNotAdmitStayWithTheCaller) {
    auto logger = TVLogger::Create("", UniqueName("Admit"), true);
    auto recorder = std::make_shared<TRecordingAppender>();
    logger->AddAppender(recorder);
    std::atomic<int> frees{0};
    // One case is refused for its level and two for their event type, although Info itself is an
    // admitted level.
    for (auto [level, type] : {std::pair{TLogLevel::Unknown, TLogEventType::Text},
                               std::pair{TLogLevel::Info, TLogEventType::CallStack},
                               std::pair{TLogLevel::Info, TLogEventType::SerializedData}}) {
        TLogEvent event(level, type, "dropped");
        event.DataObject = std::make_unique<TCountedObject>(frees);
        // std::move is just a cast, and ownership passes when Log takes the event over. A refused
        // event is left untouched, so its object is still there on the next line.
        logger->Log(std::move(event));
        EXPECT_NE(event.DataObject, nullptr);
    }
    // An admitted event to finish with: the recorder holding exactly this one shows that the
    // logger works and that the three before it were really refused.
    logger->LogValue(TLogLevel::Debug, "value", 7);
    TVLogger::Shutdown();
    EXPECT_EQ(frees, 3); // by the events above as they went out of scope, not by the logger
    EXPECT_EQ(recorder->Messages(), std::vector<std::string>{"value: 7"});
}

TEST(LogLogger, TaskModeWritesEveryEventAndALoggerWithoutAppendersFreesData) {
    auto logger = TVLogger::Create("", UniqueName("Task"), false);
    auto recorder = std::make_shared<TRecordingAppender>();
    logger->AddAppender(recorder);
    // All twenty texts are the same, so this checks the number of events and leaves their order to
    // the next test.
    for (int i = 0; i < 20; ++i)
        logger->Warn("w");
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count() == 20; }));

    // With no appender to hand the event to, the logger still takes it over and must free its
    // data.
    auto bare = TVLogger::Create("", UniqueName("Bare"), false);
    std::atomic<int> frees{0};
    TLogEvent event(TLogLevel::Info, TLogEventType::Text, "nobody listens");
    event.DataObject = std::make_unique<TCountedObject>(frees);
    bare->Log(std::move(event));
    ASSERT_TRUE(WaitUntil([&] { return frees == 1; }));
}

TEST(LogLogger, TaskModeEventsOfOneProducerArriveInOrderOnOneWriterAtATime) {
    auto logger = TVLogger::Create("", UniqueName("Batch"), false);
    struct TOrderAppender : TRecordingAppender {
        std::atomic<int> Inside{0}, Overlaps{0};
        void DoSend(const TLogEvent& event) override {
            // fetch_add returns the old value, so anything but 0 means another thread is inside
            // DoSend at that moment. The recorder's own lock would hide such an overlap, which is
            // why it is counted here, outside that lock.
            if (Inside.fetch_add(1) != 0)
                ++Overlaps;
            TRecordingAppender::DoSend(event);
            Inside.fetch_sub(1);
        }
    };
    auto recorder = std::make_shared<TOrderAppender>();
    logger->AddAppender(recorder);
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p)
        producers.emplace_back([&, p] {
            for (int i = 0; i < 500; ++i)
                logger->Info("p" + std::to_string(p) + "." + std::to_string(i));
        });
    for (auto& t : producers)
        t.join();
    // Flush comes after the joins, so all 2000 events have been logged by then and it waits for
    // the last of them.
    TVLogger::Flush();
    auto messages = recorder->Messages();
    ASSERT_EQ(messages.size(), 2000u);
    EXPECT_EQ(recorder->Overlaps, 0);
    for (int p = 0; p < 4; ++p) {
        std::vector<std::string> mine;
        // Picks out one producer's events; rfind with position 0 is a test for a prefix. The order
        // between producers depends on scheduling and is not checked, but each producer's own
        // sequence must be unbroken.
        for (const auto& m : messages)
            if (m.rfind("p" + std::to_string(p) + ".", 0) == 0)
                mine.push_back(m);
        EXPECT_EQ(mine, Numbered(500, "p" + std::to_string(p) + ".")) << p;
    }
}

TEST(LogLogger, TaskModeRunsReachEveryAppenderInOrderAndAFailingOneStopsNoOther) {
    // Two loggers with different appenders, their events interleaved: each appender sees its loggers' events
    // in the order they were logged, whole runs at once, and one that throws costs only its own writes.
    auto first = TVLogger::Create("", UniqueName("RunsA"), false);
    auto second = TVLogger::Create("", UniqueName("RunsB"), false);
    auto gate = std::make_shared<TGatedAppender>();
    auto mine = std::make_shared<TRunAppender>();
    auto shared = std::make_shared<TRunAppender>();
    // The gate comes first, so the writer stops before a0 reaches the other three. The throwing
    // appender sits ahead of two healthy ones, which have to receive everything all the same.
    first->AddAppender(gate);
    first->AddAppender(std::make_shared<TThrowingAppender>());
    first->AddAppender(mine);
    first->AddAppender(shared);
    second->AddAppender(shared);
    first->Info("a0");
    // The writer holds a0 at the gate while the rest piles up behind it, to come out as runs.
    ASSERT_TRUE(WaitUntil([&] { return gate->Entered(); }));
    // The shared appender gets the events of both loggers, in the order they were logged: a0, a1,
    // b1, a2, b2 and so on, 399 in all. The gate and the first logger's own appender get the 200
    // that start with a.
    std::vector<std::string> all{"a0"}, ofFirst{"a0"};
    for (int i = 1; i < 200; ++i) {
        const std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i);
        first->Info(a);
        second->Info(b);
        all.push_back(a);
        all.push_back(b);
        ofFirst.push_back(a);
    }
    // Capturing has to start before the gate opens, since the failures are reported from then on,
    // beginning with a0.
    testing::internal::CaptureStderr();
    gate->Release();
    TVLogger::Flush();
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shared->Messages(), all);
    EXPECT_EQ(mine->Messages(), ofFirst);
    EXPECT_EQ(gate->Messages(), ofFirst);
    EXPECT_NE(reported.find("Log event could not be written: appender failed"), std::string::npos);
    // Every event reached the shared appender once, whatever the runs it came in.
    for (int i = 0; i < 100; ++i)
        second->Info("c" + std::to_string(i));
    TVLogger::Flush();
    std::lock_guard lock(shared->RunLock);
    // The 399 events of the first part plus these 100. A larger sum would mean that an event was
    // handed over twice.
    EXPECT_EQ(std::accumulate(shared->Runs.begin(), shared->Runs.end(), std::size_t{0}), 499u);
}

TEST(LogLogger, TaskModeWritesAPileOfEventsInRunsOfAThousandAtMost) {
    // The writer takes a thousand pending events at a time, so producers waiting for room go on as each run
    // is written; every event still arrives once and in order.
    auto logger = TVLogger::Create("", UniqueName("Pile"), false);
    auto gate = std::make_shared<TGatedAppender>();
    auto runs = std::make_shared<TRunAppender>();
    logger->AddAppender(gate);
    logger->AddAppender(runs);
    logger->Info("0");
    ASSERT_TRUE(WaitUntil([&] { return gate->Entered(); }));
    std::vector<std::string> all{"0"};
    // The gate is shut all through this loop, so task mode has to accept 2499 pending events
    // without blocking, far more than the 100 of queue mode.
    for (int i = 1; i < 2500; ++i) {
        all.push_back(std::to_string(i));
        logger->Info(all.back());
    }
    gate->Release();
    TVLogger::Flush();
    EXPECT_EQ(runs->Messages(), all);
    std::lock_guard lock(runs->RunLock);
    EXPECT_EQ(std::accumulate(runs->Runs.begin(), runs->Runs.end(), std::size_t{0}), 2500u);
    EXPECT_LE(*std::max_element(runs->Runs.begin(), runs->Runs.end()), 1000u);
    // Event 0 went out alone, because the others were logged after the writer had reached the
    // gate. The 2499 left over need at least three runs of up to 1000, which makes four.
    EXPECT_GE(runs->Runs.size(), 4u);
}

TEST(LogLogger, AnEventNoAppenderWritesIsFreedAtOnceAndNeverQueued) {
    for (bool useQueue : {false, true}) {
        auto logger = TVLogger::Create("", UniqueName("Unread"), useQueue);
        auto errorsOnly = std::make_shared<TRecordingAppender>();
        // The logger itself would admit an Info event; here the appender's level set is what
        // leaves it without a reader.
        errorsOnly->SetLevels({TLogLevel::Error});
        logger->AddAppender(errorsOnly);
        std::atomic<int> frees{0};
        TLogEvent event(TLogLevel::Info, TLogEventType::Text, "unread");
        event.DataObject = std::make_unique<TCountedObject>(frees);
        logger->Log(std::move(event));
        // Freed before Log returned: nothing waits in a queue or on a task for it.
        EXPECT_EQ(frees, 1) << useQueue;
        EXPECT_EQ(event.DataObject, nullptr);
        EXPECT_FALSE(AnyAppenderWrites(*logger, TLogLevel::Info));
        EXPECT_TRUE(AnyAppenderWrites(*logger, TLogLevel::Error));
        // Shows in both modes that the appender still gets the level it accepts, and that the Info
        // event did not slip in ahead of it.
        logger->Error("read");
        TVLogger::Shutdown();
        EXPECT_EQ(errorsOnly->Messages(), std::vector<std::string>{"read"});
    }
}

using Platform::Rtl::EncodeDateTime;
using Platform::Rtl::TValue;

namespace {

// A fixed time stamp, 03:04:05.067 on 2 January 2024, so the tests can spell out the expected
// prefixes in full.
TLogEvent At(TLogLevel level, const std::string& msg) {
    TLogEvent event(level, TLogEventType::Text, msg);
    event.TimeStamp = EncodeDateTime(2024, 1, 2, 3, 4, 5, 67);
    return event;
}

std::string ReadAll(const std::string& path) {
    // Binary mode hands over the bytes as they are, including the \r\n that the file tests check.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempFolder {
public:
    TempFolder() : FPath(std::filesystem::path(::testing::TempDir()) / UniqueName("logtest")) {
        std::filesystem::create_directories(FPath);
    }
    ~TempFolder() { std::filesystem::remove_all(FPath); }
    std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

// The values cover the cases the JSON text must tell apart: null, text beyond ASCII, a number, a
// boolean, and 5000000000, which does not fit in 32 bits. The message adds quotes and a line end
// that need escaping.
struct TSampleRecord : TLogRecordData {
    std::string GetMessage() const override { return "INCLUSÃO na tabela \"X\"\r\n"; }
    std::vector<std::pair<std::string, TValue>> SerializedFields() const override {
        return {{"Id", TValue()},
                {"LoggerName", TValue("ção")},
                {"TipoAcao", TValue(3)},
                {"Suporte", TValue(true)},
                {"ContentLength", TValue(std::int64_t{5000000000})}};
    }
};

} // namespace

TEST(LogAppenders, MemoLineAndRowLimit) {
    struct Case {
        int rowLimit;
        std::vector<std::string> expected;
    };
    // A limit of 3 drops the oldest lines and keeps m3 to m5. Both 0 and -1 mean no limit, so 0
    // does not empty the memo.
    const Case cases[] = {
        {3, {"m3", "m4", "m5"}}, {-1, {"m1", "m2", "m3", "m4", "m5"}}, {0, {"m1", "m2", "m3", "m4", "m5"}}};
    for (const auto& c : cases) {
        auto lines = std::make_shared<TMemoLines>();
        TMemoLogAppender appender(lines, c.rowLimit);
        for (int i = 1; i <= 5; ++i)
            appender.Send(At(TLogLevel::Info, "m" + std::to_string(i)));
        std::vector<std::string> got;
        for (const auto& line : lines->Lines()) {
            // The prefix has 28 characters: 19 for date and time, a space, and 8 for the level
            // with its trailing space. What follows it is the message.
            ASSERT_EQ(line.substr(0, 28), "2024-01-02 03:04:05 [INFO ] ");
            got.push_back(line.substr(28));
        }
        EXPECT_EQ(got, c.expected) << "row limit " << c.rowLimit;
    }
}

TEST(LogAppenders, MemoKeepsInfoAndAboveOnly) {
    auto lines = std::make_shared<TMemoLines>();
    TMemoLogAppender appender(lines);
    // Of the eight levels the last four pass, so Lines()[0] is the Info line and Lines()[3] the
    // Fatal one. Text comes just before Info and is still dropped.
    for (TLogLevel level : {TLogLevel::Unknown, TLogLevel::Trace, TLogLevel::Debug, TLogLevel::Text,
                            TLogLevel::Info, TLogLevel::Warn, TLogLevel::Error, TLogLevel::Fatal})
        appender.Send(At(level, "x"));
    ASSERT_EQ(lines->Count(), 4);
    EXPECT_EQ(lines->Lines()[0], "2024-01-02 03:04:05 [INFO ] x");
    EXPECT_EQ(lines->Lines()[3], "2024-01-02 03:04:05 [FATAL] x");
    EXPECT_THROW(TMemoLogAppender(nullptr), Platform::Rtl::EArgumentException);
}

// Run this one under ThreadSanitizer too: concurrent tasks of one logger write the same memo.
TEST(LogAppenders, MemoTakesConcurrentEventsOfATaskModeLogger) {
    auto logger = TVLogger::Create("", UniqueName("MemoTasks"), false);
    auto lines = std::make_shared<TMemoLines>();
    logger->AddAppender(std::make_shared<TMemoLogAppender>(lines, 25));
    // Added after the memo appender and without a row limit, so it can count all 400 events while
    // the memo keeps 25.
    auto recorder = std::make_shared<TRecordingAppender>();
    logger->AddAppender(recorder);
    constexpr int Events = 400;
    for (int i = 0; i < Events; ++i)
        logger->Info("linha " + std::to_string(i));
    ASSERT_TRUE(WaitUntil([&] { return recorder->Count() == Events; }));
    // The recorder's count can reach 400 while the last task is still finishing, so the test waits
    // for the tasks to end before it looks at the memo.
    Platform::Rtl::TTask::WaitForIdle();
    ASSERT_EQ(lines->Count(), 25);
    for (const auto& line : lines->Lines())
        EXPECT_NE(line.find("[INFO ] linha "), std::string::npos) << line;
}

TEST(LogAppenders, FileLinesInUtf8StartingAnEmptyFile) {
    TempFolder folder;
    const std::string path = folder.File("app.log");
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the appender opens the file and has to clear it.
    std::ofstream(path) << "old content\n";
    {
        // The block destroys the appender, and with it closes the file, before the content is read
        // back.
        TVFileLogAppender appender(path);
        appender.Send(At(TLogLevel::Info, "ação concluída"));
        appender.Send(At(TLogLevel::Unknown, "dropped"));
        appender.Send(At(TLogLevel::Trace, "trace"));
    }
    // The literal is split after \xAD because the letters d and a are hex digits too and would be
    // taken into the escape. Trace appears in the file as VERB, and the Unknown event leaves no
    // line.
    EXPECT_EQ(ReadAll(path), "03:04:05:067: [INFO ] a\xC3\xA7\xC3\xA3o conclu\xC3\xAD"
                             "da\r\n"
                             "03:04:05:067: [VERB ] trace\r\n");
    // The folder does not exist. The appender does not create it but fails in its constructor,
    // before any event could be lost.
    EXPECT_THROW(TVFileLogAppender(folder.File("missing/dir/app.log")), Platform::Rtl::EInOutError);
}

TEST(LogAppenders, FileAppenderBehindAQueueLoggerKeepsTheOrder) {
    TempFolder folder;
    const std::string path = folder.File("queue.log");
    auto logger = TVLogger::Create("", UniqueName("FileQueue"), true);
    logger->AddAppender(std::make_shared<TVFileLogAppender>(path));
    for (int i = 0; i < 30; ++i)
        logger->Warn("w" + std::to_string(i));
    // Waits until the queue is written out; reading the file earlier could find fewer than 30
    // lines.
    TVLogger::Shutdown();
    std::istringstream in(ReadAll(path));
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Skips the 12 characters of the time, which vary from run to run. getline removes the \n
        // but leaves the \r, so the expected text ends with one.
        EXPECT_EQ(line.substr(12), ": [WARN ] w" + std::to_string(n) + "\r");
        ++n;
    }
    EXPECT_EQ(n, 30);
}

TEST(LogAppenders, EventLogLevelMapping) {
    struct Case {
        TLogLevel level;
        TEventLogType type;
        int id;
    };
    // The system log has fewer grades than the logger: everything below Warn becomes Information,
    // and Error and Fatal share one type. The id follows from the type, so Fatal gets 4 just as
    // Error does.
    const Case cases[] = {
        {TLogLevel::Unknown, TEventLogType::Information, 2},
        {TLogLevel::Trace, TEventLogType::Information, 2},
        {TLogLevel::Debug, TEventLogType::Information, 2},
        {TLogLevel::Text, TEventLogType::Information, 2},
        {TLogLevel::Info, TEventLogType::Information, 2},
        {TLogLevel::Warn, TEventLogType::Warning, 3},
        {TLogLevel::Error, TEventLogType::Error, 4},
        {TLogLevel::Fatal, TEventLogType::Error, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EventLogTypeOf(c.level), c.type);
        EXPECT_EQ(TEventLog::EventId(EventLogTypeOf(c.level)), c.id);
    }
    EXPECT_EQ(TEventLog::EntryText(TEventLogType::Warning, "disk"), "[event 3] disk");
    EXPECT_TRUE(TEventLog::AddEventSourceToRegistry());
}

TEST(LogAppenders, JsonQuoting) {
    const std::pair<std::string, std::string> cases[] = {
        {"ção", "\"\\u00E7\\u00E3o\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"l1\r\nl2\t", "\"l1\\u000D\\u000Al2\\u0009\""},
        {"\x7F~", "\"\x7F~\""},
        {"\xF0\x9F\x98\x80", "\"\\uD83D\\uDE00\""},
        {"", "\"\""},
        // Runs of plain text around what is escaped, and bytes that are no UTF-8.
        {"GET /x?a=1 \"q\" fim", "\"GET /x?a=1 \\\"q\\\" fim\""},
        {"a\xFF b\xC3", "\"a\\uFFFD b\\uFFFD\""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(JsonQuote(in), out);
}

TEST(LogAppenders, JsonTextOfTheEventLogAppender) {
    TLogEvent plain = At(TLogLevel::Info, "só texto");
    EXPECT_EQ(TVEventLogJsonAppender::TextOf(plain), "só texto");

    // Only plain text and log records have a JSON text. A value, or a data object of another
    // class, gives nullopt, which is different from an empty text.
    TLogEvent number = At(TLogLevel::Info, "n");
    number.Data = 5;
    EXPECT_EQ(TVEventLogJsonAppender::TextOf(number), std::nullopt);

    TLogEvent other = At(TLogLevel::Info, "o");
    std::atomic<int> frees{0};
    other.DataObject = std::make_unique<TCountedObject>(frees);
    EXPECT_EQ(TVEventLogJsonAppender::TextOf(other), std::nullopt);

    // The event's own message must not appear: the record's GetMessage supplies the text. The
    // fields then follow in the order the record lists them, with null, numbers and booleans
    // unquoted.
    TLogEvent record = At(TLogLevel::Info, "ignored");
    record.DataObject = std::make_unique<TSampleRecord>();
    EXPECT_EQ(TVEventLogJsonAppender::TextOf(record),
              "{\"message\":\"INCLUS\\u00C3O na tabela \\\"X\\\"\\u000D\\u000A\","
              "\"XDataLog\":{\"Id\":null,\"LoggerName\":\"\\u00E7\\u00E3o\",\"TipoAcao\":3,\"Suporte\":true,"
              "\"ContentLength\":5000000000}}");
}

// A system log daemon of the test's own: a datagram socket bound at a path of a temporary folder.
class TSystemLogListener {
public:
    explicit TSystemLogListener(std::string APath) : FPath(std::move(APath)) {
        FSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Zero-filled because std::string::copy writes no terminator; the zeros behind the path
        // provide it.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        FPath.copy(address.sun_path, FPath.size());
        // A socket file left over at this path would make bind fail, even with no process
        // listening on it.
        std::filesystem::remove(FPath);
        if (::bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("bind " + FPath);
        // Limits each receive to five seconds, so a missing line makes Next return an empty string
        // instead of hanging the test.
        timeval wait{5, 0};
        ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~TSystemLogListener() {
        ::close(FSocket);
        // Closing a socket leaves its file behind. Removing it makes the path look like a system
        // without a daemon and lets the next listener bind there.
        std::filesystem::remove(FPath);
    }
    // The next datagram, or "" after five seconds without one.
    std::string Next() {
        char buffer[65536];
        // One recv takes one datagram, so each call returns a single log message, line breaks
        // included.
        const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }
    bool Quiet() {
        // The shorter wait of 200 ms stays set on the socket and applies to later calls of Next as
        // well, so Quiet belongs at the end of a listener's use.
        timeval wait{0, 200000};
        ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        return Next().empty();
    }

private:
    std::string FPath;
    int FSocket = -1;
};

TEST(LogAppenders, SystemLogLinesReachTheDaemonOnOneConnectionAndComeBackWithIt) {
    const auto folder = std::filesystem::temp_directory_path() / UniqueName("syslog");
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "log").string();
    // The socket path is shared by the whole process. A destructor puts it back even when an
    // ASSERT leaves the test early; otherwise later tests would write to a path that is gone.
    struct TRestore {
        ~TRestore() { TEventLog::SetSocketPath("/dev/log"); }
    } restore;
    TEventLog::SetSocketPath(path);
    // No daemon: nothing is taken, nothing fails.
    EXPECT_FALSE(TEventLog::Available());
    TEventLog log("ZuvTeste");
    EXPECT_NO_THROW(log.WriteInfo("perdido"));
    {
        TSystemLogListener daemon(path);
        // Looked for again a second after the last attempt.
        ASSERT_TRUE(WaitUntil([] { return TEventLog::Available(); }));
        const std::string pid = "[" + std::to_string(::getpid()) + "]: ";
        struct Case {
            std::function<void()> Write;
            std::string Priority, Text;
        };
        // The number in angle brackets is the syslog facility times 8 plus the severity. With
        // facility 1 for user programs, information (6) gives 14, warning (4) gives 12 and error
        // (3) gives 11.
        const Case cases[] = {
            {[&] { log.WriteInfo("informação"); }, "<14>", "[event 2] informação"},
            {[&] { log.WriteWarning("aviso"); }, "<12>", "[event 3] aviso"},
            {[&] { log.WriteError("erro\r\nsegunda linha"); }, "<11>", "[event 4] erro\r\nsegunda linha"},
        };
        for (const auto& c : cases) {
            c.Write();
            const std::string line = daemon.Next();
            // Guards the fixed positions read below, up to index 19. A receive that timed out
            // gives an empty line and stops here.
            ASSERT_GT(line.size(), 20u) << c.Text;
            EXPECT_EQ(line.substr(0, 4), c.Priority);
            // "<14>Dec 18 00:41:07 " then the process's first source and its process id.
            EXPECT_EQ(line[7], ' ') << line;
            EXPECT_EQ(line[13], ':') << line;
            EXPECT_EQ(line[16], ':') << line;
            EXPECT_EQ(line[19], ' ') << line;
            EXPECT_NE(line.find(pid + c.Text), std::string::npos) << line;
            // The text has to end the datagram: nothing is added after it, and a message with a
            // line break inside still travels as one piece.
            EXPECT_EQ(line.substr(line.size() - c.Text.size()), c.Text);
        }
        // Three writes must have made exactly three datagrams, so nothing may be left over, such
        // as a second copy or the line written before the daemon existed.
        EXPECT_TRUE(daemon.Quiet());
    }
    // The daemon starts anew on the same path: the next line goes to the new one.
    TSystemLogListener again(path);
    log.WriteInfo("de novo");
    std::string line = again.Next();
    // The first line may be lost, since the sender can still hold its connection to the daemon
    // that went away. In that case the test waits until the log is available again and writes once
    // more; that second line has to arrive.
    if (line.empty()) {
        ASSERT_TRUE(WaitUntil([] { return TEventLog::Available(); }));
        log.WriteInfo("de novo");
        line = again.Next();
    }
    EXPECT_NE(line.find("[event 2] de novo"), std::string::npos) << line;
    std::filesystem::remove_all(folder);
}

TEST(LogAppenders, EventLogAppendersWriteToTheSystemLog) {
    auto logger = TVLogger::Create("", UniqueName("EventLog"), true);
    logger->AddAppender(std::make_shared<TVEventLogAppender>());
    logger->AddAppender(std::make_shared<TVEventLogJsonAppender>());
    // What reaches the system log is not read back here. The recorder shows that both events, the
    // plain one and the one with a record, came through the consumer while the two system log
    // appenders were attached.
    auto recorder = std::make_shared<TRecordingAppender>();
    logger->AddAppender(recorder);
    logger->Warn("zuv log test warning");
    TLogEvent event(TLogLevel::Error, TLogEventType::Text, "record");
    event.DataObject = std::make_unique<TSampleRecord>();
    logger->Log(std::move(event));
    TVLogger::Shutdown();
    EXPECT_EQ(recorder->Count(), 2u);
}

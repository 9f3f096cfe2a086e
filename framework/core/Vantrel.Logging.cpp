// Named loggers: registry, admission, the bounded event queue with its single consumer, and task mode.
#include "Vantrel.Logging.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include "Platform.Rtl.Threads.h"

namespace Vantrel::Core {

using namespace Platform::Rtl;

TLogLevels LogLevelsAll() {
    return {TLogLevel::Trace, TLogLevel::Debug, TLogLevel::Text, TLogLevel::Info,
            TLogLevel::Warn,  TLogLevel::Error, TLogLevel::Fatal};
}

TLogEventTypes LogEventTypesDefault() {
    return {TLogEventType::Text, TLogEventType::Value, TLogEventType::Entering, TLogEventType::Leaving};
}

const char* LogLevelTag(TLogLevel level) {
    static constexpr const char* tags[] = {"[UNK  ]", "[VERB ]", "[DEBUG]", "[TEXT ]",
                                           "[INFO ]", "[WARN ]", "[ERROR]", "[FATAL]"};
    return tags[static_cast<int>(level)];
}

namespace {

std::string ExceptionReport(const std::exception_ptr& exc) {
    try {
        std::rethrow_exception(exc);
    } catch (const Platform::Rtl::Exception& e) {
        return std::string(e.ClassName()) + ": " + e.what();
    } catch (const std::exception& e) {
        return std::string("std::exception: ") + e.what();
    } catch (...) {
        return "unknown exception";
    }
}

} // namespace

std::string FormatLogMessage(const TLogEvent& event) {
    std::string text;
    switch (event.EventType) {
    case TLogEventType::Value:
        text = event.Msg + ": " + event.Data.AsString();
        break;
    case TLogEventType::Entering:
    case TLogEventType::Leaving: {
        const char* prefix = event.EventType == TLogEventType::Entering ? "Entering: " : "Leaving: ";
        text = prefix + (event.ClassType.empty() ? event.Msg : event.ClassType + "." + event.Msg);
        break;
    }
    default:
        text = event.Msg;
    }
    if (!event.Exc)
        return text;
    if (event.Msg.empty())
        return ExceptionReport(event.Exc);
    return text + ": " + ExceptionReport(event.Exc);
}

bool TLogAppenderBase::IsEnabled(TLogLevel level, TLogEventType type) const {
    return FEnabled && FLevels.Contains(level) && FEventTypes.Contains(type);
}

void TLogAppenderBase::Send(const TLogEvent& event) {
    if (IsEnabled(event.Level, event.EventType))
        DoSend(event);
}

void ILogger::Log(TLogLevel level, const std::string& msg) {
    Log(TLogEvent(level, TLogEventType::Text, msg));
}

void ILogger::Log(TLogLevel level, const std::string& msg, std::exception_ptr exc) {
    TLogEvent event(level, TLogEventType::Text, msg);
    event.Exc = std::move(exc);
    Log(std::move(event));
}

void ILogger::LogValue(TLogLevel level, const std::string& msg, TValue value) {
    TLogEvent event(level, TLogEventType::Value, msg);
    event.Data = std::move(value);
    Log(std::move(event));
}

void ILogger::Enter(TLogLevel level, const std::string& classType, const std::string& methodName) {
    TLogEvent event(level, TLogEventType::Entering, methodName);
    event.ClassType = classType;
    Log(std::move(event));
}

void ILogger::Leave(TLogLevel level, const std::string& classType, const std::string& methodName) {
    TLogEvent event(level, TLogEventType::Leaving, methodName);
    event.ClassType = classType;
    Log(std::move(event));
}

ILogger::TTracker::TTracker(ILogger& logger, TLogLevel level, std::string classType, std::string methodName)
    : FLogger(logger), FLevel(level), FClassType(std::move(classType)), FMethodName(std::move(methodName)) {
    FLogger.Enter(FLevel, FClassType, FMethodName);
}

ILogger::TTracker::~TTracker() {
    try {
        FLogger.Leave(FLevel, FClassType, FMethodName);
    } catch (...) {
        // A destructor must not throw; a lost Leaving line is the lesser harm.
    }
}

std::unique_ptr<ILogger::TTracker> ILogger::Track(TLogLevel level, const std::string& classType,
                                                  const std::string& methodName) {
    return std::make_unique<TTracker>(*this, level, classType, methodName);
}

namespace {

// The work item that writes one event.
struct TProcessLog {
    std::function<void()> Proc;
};

using TEventQueue = TBlockingQueue<TProcessLog>;
constexpr std::size_t QueueCapacity = 100;

void RunReportingFailure(const TProcessLog& item) {
    // The consumer must outlive a failing appender: a stopped consumer would block every producer once the
    // queue is full. The failure goes to stderr because the loggers themselves are what failed.
    try {
        item.Proc();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Log event could not be written: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Log event could not be written: unknown exception\n");
    }
}

// A thread of its own rather than a pool task: it blocks on the queue for the whole process life and must be
// joined before the queue goes, independently of the pool's own shutdown.
class TQueueConsumer final : public TThread {
public:
    explicit TQueueConsumer(std::shared_ptr<TEventQueue> queue) : FQueue(std::move(queue)) {}
    ~TQueueConsumer() override { WaitFor(); }

protected:
    void Execute() override {
        // One event per pass and a 1 ms pause after each; after Close, Pop still hands out what is left.
        while (auto item = FQueue->Pop()) {
            RunReportingFailure(*item);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    std::shared_ptr<TEventQueue> FQueue;
};

struct TLoggingState {
    std::mutex RegistryLock;
    std::vector<std::shared_ptr<IVLogger>> Registry;

    std::mutex QueueLock;
    std::shared_ptr<TEventQueue> Queue;
    std::unique_ptr<TQueueConsumer> Consumer;

    void StopQueue() {
        std::shared_ptr<TEventQueue> queue;
        std::unique_ptr<TQueueConsumer> consumer;
        {
            std::lock_guard lock(QueueLock);
            queue = std::move(Queue);
            consumer = std::move(Consumer);
        }
        if (!queue)
            return;
        queue->Close();
        if (consumer)
            consumer->WaitFor();
    }

    // Whatever the line formats keep in statics is made before this state, so it is still there while the
    // destructor drains the queue at process end.
    TLoggingState() { FormatDateTime("yyyy-mm-dd hh:nn:ss:zzz", Now()); }

    // The consumer stops (after writing what is pending) before the queue and then the registry go.
    ~TLoggingState() { StopQueue(); }
};

TLoggingState& State() {
    static TLoggingState state;
    return state;
}

std::shared_ptr<TEventQueue> CurrentQueue() {
    TLoggingState& state = State();
    std::lock_guard lock(state.QueueLock);
    if (!state.Queue) {
        state.Queue = std::make_shared<TEventQueue>(QueueCapacity);
        state.Consumer = std::make_unique<TQueueConsumer>(state.Queue);
        state.Consumer->Start();
    }
    return state.Queue;
}

} // namespace

TVLogger::TVLogger(std::string aSlug, std::string aLoggerName, bool aUseQueue)
    : FUseQueue(aUseQueue), FLoggerName(std::move(aLoggerName)), FSlug(std::move(aSlug)) {}

TVLogger::~TVLogger() = default;

std::shared_ptr<TVLogger> TVLogger::Create(const std::string& aSlug, const std::string& aLoggerName,
                                           bool aUseQueue) {
    std::shared_ptr<TVLogger> logger(new TVLogger(aSlug, aLoggerName, aUseQueue));
    TLoggingState& state = State();
    std::lock_guard lock(state.RegistryLock);
    state.Registry.push_back(logger);
    return logger;
}

std::shared_ptr<IVLogger> TVLogger::GetLogger(const std::string& aLoggerName) {
    TLoggingState& state = State();
    std::lock_guard lock(state.RegistryLock);
    for (const auto& logger : state.Registry)
        if (logger->GetLoggerName() == aLoggerName)
            return logger;
    throw EVLoggerNotFound(Format("Logger %s not found", {aLoggerName}));
}

void TVLogger::ProcessQueue() {
    CurrentQueue();
}

std::size_t TVLogger::PendingEvents() {
    TLoggingState& state = State();
    std::lock_guard lock(state.QueueLock);
    return state.Queue ? state.Queue->Size() : 0;
}

void TVLogger::Shutdown() {
    State().StopQueue();
}

bool TVLogger::IsEnabled(TLogLevel level, TLogEventType type) const {
    return FEnabled && FLevels.Contains(level) && FEventTypes.Contains(type);
}

void TVLogger::AddAppender(const std::shared_ptr<IVLogAppender>& appender) {
    FAppenders.push_back(appender);
}

void TVLogger::Log(TLogEvent&& event) {
    if (IsEnabled(event.Level, event.EventType))
        DoLog(std::move(event));
}

void TVLogger::Dispatch(const TLogEvent& event) {
    for (const auto& appender : FAppenders)
        appender->Send(event);
}

void TVLogger::DoLog(TLogEvent&& event) {
    auto item = std::make_shared<TLogEvent>(std::move(event));
    TProcessLog work{[self = shared_from_this(), item] {
        self->Dispatch(*item);
        // The logger owns the data object from admission on and frees it after the last appender; when an
        // appender throws, the work item's end frees it instead.
        item->DataObject.reset();
    }};
    if (FUseQueue) {
        // Push waits while 100 events are pending. A queue closed by Shutdown meanwhile refuses the item: it
        // is then written here rather than lost.
        if (!CurrentQueue()->Push(work))
            RunReportingFailure(work);
        return;
    }
    TTask::Run(std::move(work.Proc));
}

} // namespace Vantrel::Core

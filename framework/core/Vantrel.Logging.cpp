// Named loggers: registry, admission, the bounded event queue with its single consumer, and task mode.
#include "Vantrel.Logging.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>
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

void ReportUnwrittenEvent() {
    try {
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Log event could not be written: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Log event could not be written: unknown exception\n");
    }
}

void ILogAppender::SendAll(const std::vector<const TLogEvent*>& events) {
    for (const TLogEvent* event : events)
        try {
            Send(*event);
        } catch (...) {
            ReportUnwrittenEvent();
        }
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
    // queue is full.
    try {
        item.Proc();
    } catch (...) {
        ReportUnwrittenEvent();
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
        // One event at a time, in push order, without a pause between them (a pause per event would bound the
        // queue to the timer's rate); after Close, Pop still hands out what is left.
        while (auto item = FQueue->Pop())
            RunReportingFailure(*item);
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

// The events of loggers without the queue: one list that one pool task at a time writes in batches, so an
// event costs its producer a short lock and no task, thread or wake-up of its own. The task runs while events
// keep coming and ends when the list is empty; the next event starts another. A producer waits only while
// Capacity events are pending (appenders slower than the events for a long time). The task takes the whole
// list at once, an exchange of two vectors under the lock, so that no producer waits on a lock held while
// events are moved (a producer on every request waited there for milliseconds on a busy machine), and hands
// the appenders BatchSize events at a time.
class TLogEventBatch {
public:
    static TLogEventBatch& Instance() {
        // Never destroyed: a task may still be writing while the process ends.
        static auto* batch = new TLogEventBatch;
        return *batch;
    }

    void Push(std::shared_ptr<TVLogger> logger, TLogEvent&& event) {
        bool start = false;
        {
            std::unique_lock lock(FLock);
            if (FItems.size() >= Capacity) {
                ++FWaitingProducers;
                FChanged.wait(lock, [&] { return FItems.size() < Capacity; });
                --FWaitingProducers;
            }
            FItems.emplace_back(std::move(logger), std::move(event));
            if (!FDraining) {
                FDraining = true;
                start = true;
            }
        }
        if (start)
            TTask::Run([this] { Drain(); });
    }

    void WaitUntilWritten() {
        std::unique_lock lock(FLock);
        ++FWaitingFlush;
        FChanged.wait(lock, [&] { return FItems.empty() && !FDraining; });
        --FWaitingFlush;
    }

private:
    static constexpr std::size_t Capacity = 10000;
    static constexpr std::size_t BatchSize = 1000;
    using TItem = std::pair<std::shared_ptr<TVLogger>, TLogEvent>;

    void Drain() {
        // The vector written last, emptied, becomes the list again: its room is kept.
        std::vector<TItem> batch;
        for (;;) {
            {
                std::lock_guard lock(FLock);
                if (FItems.empty()) {
                    FDraining = false;
                    if (FWaitingFlush)
                        FChanged.notify_all();
                    return;
                }
                batch.swap(FItems);
                if (FWaitingProducers)
                    FChanged.notify_all();
            }
            for (std::size_t first = 0; first < batch.size(); first += BatchSize)
                DispatchRuns(batch, first, std::min(batch.size(), first + BatchSize));
            // The logger owns the data object from admission on and frees it after the last appender.
            batch.clear();
        }
    }

    // Each run of events whose loggers hold the same appenders goes to those appenders in their order, every
    // appender taking the whole run at once: an appender sees the events in the order they were logged, and a
    // database appender writes a run in one transaction rather than one each.
    static void DispatchRuns(const std::vector<TItem>& batch, std::size_t begin, std::size_t end) {
        std::vector<const TLogEvent*> run;
        for (std::size_t first = begin; first < end;) {
            const TLogAppenderList& appenders = batch[first].first->FAppenders;
            std::size_t last = first;
            run.clear();
            while (last < end &&
                   (batch[last].first == batch[first].first || batch[last].first->FAppenders == appenders))
                run.push_back(&batch[last++].second);
            for (const auto& appender : appenders)
                RunReportingFailure(TProcessLog{[&] { appender->SendAll(run); }});
            first = last;
        }
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<TItem> FItems;
    bool FDraining = false;
    int FWaitingProducers = 0;
    int FWaitingFlush = 0;
};

bool AnyAppenderWrites(IVLogger& logger, TLogLevel level, TLogEventType type) {
    if (!logger.IsEnabled(level, type))
        return false;
    for (const auto& appender : logger.Appenders())
        if (appender->IsEnabled(level, type))
            return true;
    return false;
}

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
    TLogEventBatch::Instance().WaitUntilWritten();
}

void TVLogger::Flush() {
    TLogEventBatch::Instance().WaitUntilWritten();
}

bool TVLogger::IsEnabled(TLogLevel level, TLogEventType type) const {
    return FEnabled && FLevels.Contains(level) && FEventTypes.Contains(type);
}

void TVLogger::AddAppender(const std::shared_ptr<IVLogAppender>& appender) {
    FAppenders.push_back(appender);
}

void TVLogger::Log(TLogEvent&& event) {
    if (!IsEnabled(event.Level, event.EventType))
        return;
    // Admitted, but no appender would write it: its data goes at once, and nothing is queued.
    if (!AnyAppenderWrites(*this, event.Level, event.EventType)) {
        event.DataObject.reset();
        return;
    }
    DoLog(std::move(event));
}

void TVLogger::Dispatch(const TLogEvent& event) {
    for (const auto& appender : FAppenders)
        appender->Send(event);
}

void TVLogger::DoLog(TLogEvent&& event) {
    if (!FUseQueue) {
        TLogEventBatch::Instance().Push(shared_from_this(), std::move(event));
        return;
    }
    auto item = std::make_shared<TLogEvent>(std::move(event));
    TProcessLog work{[self = shared_from_this(), item] {
        self->Dispatch(*item);
        // The logger owns the data object from admission on and frees it after the last appender; when an
        // appender throws, the work item's end frees it instead.
        item->DataObject.reset();
    }};
    // Push waits while 100 events are pending. A queue closed by Shutdown meanwhile refuses the item: it is
    // then written here rather than lost.
    if (!CurrentQueue()->Push(work))
        RunReportingFailure(work);
}

} // namespace Vantrel::Core

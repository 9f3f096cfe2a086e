// Named loggers: log events, the appender contract and the process-wide registry and event queue.
#pragma once
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Exceptions.h"
#include "Platform.Rtl.Variant.h"

namespace Vantrel::Core {

enum class TLogLevel { Unknown, Trace, Debug, Text, Info, Warn, Error, Fatal };
enum class TLogEventType { Text, Value, CallStack, SerializedData, Entering, Leaving };

// A small set over an enumeration of at most 32 members.
template <typename E> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> members) {
        for (E m : members)
            FBits |= Bit(m);
    }
    constexpr bool Contains(E m) const { return (FBits & Bit(m)) != 0; }
    constexpr void Include(E m) { FBits |= Bit(m); }
    constexpr void Exclude(E m) { FBits &= ~Bit(m); }
    friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

private:
    static constexpr std::uint32_t Bit(E m) { return 1u << static_cast<unsigned>(m); }
    std::uint32_t FBits = 0;
};

using TLogLevels = TEnumSet<TLogLevel>;
using TLogEventTypes = TEnumSet<TLogEventType>;

// Every level but Unknown: what loggers and most appenders admit by default.
TLogLevels LogLevelsAll();
// Text, Value, Entering, Leaving: CallStack and SerializedData events are never written.
TLogEventTypes LogEventTypesDefault();

// Base of every object carried as an event's data; the logger that admits the event frees it.
class TLogEventObject {
public:
    virtual ~TLogEventObject() = default;
};

// What appenders read of a log record (the records of Log.Entidades derive from this): its message and its
// fields, one per member of the record, in declaration order, for the JSON form of the event-log appender.
class TLogRecordData : public TLogEventObject {
public:
    virtual std::string GetMessage() const = 0;
    virtual std::vector<std::pair<std::string, Platform::Rtl::TValue>> SerializedFields() const = 0;
};

// One log event. Move-only: its data object has one owner, the caller until the logger admits it.
struct TLogEvent {
    TLogLevel Level = TLogLevel::Info;
    TLogEventType EventType = TLogEventType::Text;
    std::string Msg;
    Platform::Rtl::TDateTime TimeStamp = Platform::Rtl::Now();
    std::exception_ptr Exc;     // the exception being reported, if any
    std::string ClassType;      // qualified class name of Entering and Leaving events
    Platform::Rtl::TValue Data; // a plain value (Value events)
    std::unique_ptr<TLogEventObject> DataObject;

    TLogEvent() = default;
    TLogEvent(TLogLevel level, TLogEventType type, std::string msg)
        : Level(level), EventType(type), Msg(std::move(msg)) {}
    TLogEvent(TLogEvent&&) = default;
    TLogEvent& operator=(TLogEvent&&) = default;

    bool HasData() const { return DataObject != nullptr || !Data.IsNull(); }
};

// The standard message text of an event (with the value, the class of Entering/Leaving and the exception
// report).
std::string FormatLogMessage(const TLogEvent& event);
// The level tag of seven characters, "[INFO ]" and the like.
const char* LogLevelTag(TLogLevel level);

// A sink of events: its own enabled flag, levels and event types decide what Send passes on.
class ILogAppender {
public:
    virtual ~ILogAppender() = default;
    virtual bool IsEnabled(TLogLevel level, TLogEventType type) const = 0;
    virtual void Send(const TLogEvent& event) = 0;
    // A run of events in the order they were logged, as the writer of the loggers without the queue hands
    // them on: by default Send for each, an event that fails reported on stderr without stopping the others.
    // An appender that writes a run faster at once (one database transaction) does so here.
    virtual void SendAll(const std::vector<const TLogEvent*>& events);
};

// Reports on stderr that an event could not be written (the loggers themselves are what failed), with the
// failure being handled (call it in a catch block).
void ReportUnwrittenEvent();

class IVLogAppender : public ILogAppender {
public:
    virtual void SetLevels(TLogLevels value) = 0;
};

// The common part of every appender: Send calls DoSend only for admitted events.
class TLogAppenderBase : public IVLogAppender {
public:
    bool IsEnabled(TLogLevel level, TLogEventType type) const override;
    void Send(const TLogEvent& event) override;
    void SetLevels(TLogLevels value) override { FLevels = value; }
    TLogLevels Levels() const { return FLevels; }
    void SetEnabled(bool value) { FEnabled = value; }
    void SetEventTypes(TLogEventTypes value) { FEventTypes = value; }

protected:
    virtual void DoSend(const TLogEvent& event) = 0;

private:
    bool FEnabled = true;
    TLogLevels FLevels = LogLevelsAll();
    TLogEventTypes FEventTypes = LogEventTypesDefault();
};

using TLogAppenderList = std::vector<std::shared_ptr<IVLogAppender>>;

class ILogger {
public:
    virtual ~ILogger() = default;
    virtual bool IsEnabled(TLogLevel level, TLogEventType type = TLogEventType::Text) const = 0;
    // An admitted event is taken over (with its data object); one that is not admitted is left to the caller.
    virtual void Log(TLogEvent&& event) = 0;
    void Log(TLogLevel level, const std::string& msg);
    void Log(TLogLevel level, const std::string& msg, std::exception_ptr exc);
    void LogValue(TLogLevel level, const std::string& msg, Platform::Rtl::TValue value);
    void Fatal(const std::string& msg) { Log(TLogLevel::Fatal, msg); }
    void Fatal(const std::string& msg, std::exception_ptr exc) { Log(TLogLevel::Fatal, msg, exc); }
    void Error(const std::string& msg) { Log(TLogLevel::Error, msg); }
    void Error(const std::string& msg, std::exception_ptr exc) { Log(TLogLevel::Error, msg, exc); }
    void Warn(const std::string& msg) { Log(TLogLevel::Warn, msg); }
    void Info(const std::string& msg) { Log(TLogLevel::Info, msg); }
    void Text(const std::string& msg) { Log(TLogLevel::Text, msg); }
    void Debug(const std::string& msg) { Log(TLogLevel::Debug, msg); }
    void Trace(const std::string& msg) { Log(TLogLevel::Trace, msg); }
    void Enter(TLogLevel level, const std::string& classType, const std::string& methodName);
    void Leave(TLogLevel level, const std::string& classType, const std::string& methodName);

    // Logs Entering now and Leaving when the returned object goes.
    class TTracker {
    public:
        TTracker(ILogger& logger, TLogLevel level, std::string classType, std::string methodName);
        ~TTracker();
        TTracker(const TTracker&) = delete;
        TTracker& operator=(const TTracker&) = delete;

    private:
        ILogger& FLogger;
        TLogLevel FLevel;
        std::string FClassType, FMethodName;
    };
    [[nodiscard]] std::unique_ptr<TTracker> Track(TLogLevel level, const std::string& classType,
                                                  const std::string& methodName);
};

class IVLogger : public ILogger {
public:
    virtual std::string GetSlug() const = 0;
    virtual std::string GetLoggerName() const = 0;
    virtual void AddAppender(const std::shared_ptr<IVLogAppender>& appender) = 0;
    virtual TLogAppenderList& Appenders() = 0;
};

// Whether the logger admits events of that level and type and at least one of its appenders would write them:
// callers build an event's data only when someone will read it.
bool AnyAppenderWrites(IVLogger& logger, TLogLevel level, TLogEventType type = TLogEventType::Text);

ZUV_DECLARE_EXCEPTION(EVLoggerNotFound, TRtlException)
ZUV_DECLARE_EXCEPTION(EVLoggerDuplicateFound, TRtlException)

class TVLogger final : public IVLogger, public std::enable_shared_from_this<TVLogger> {
public:
    // Builds the logger and registers it; the registry keeps it until the process ends.
    static std::shared_ptr<TVLogger> Create(const std::string& aSlug, const std::string& aLoggerName,
                                            bool aUseQueue);
    ~TVLogger() override;

    bool IsEnabled(TLogLevel level, TLogEventType type = TLogEventType::Text) const override;
    void Log(TLogEvent&& event) override;
    using ILogger::Log;

    std::string GetSlug() const override { return FSlug; }
    std::string GetLoggerName() const override { return FLoggerName; }
    const std::string& Slug() const { return FSlug; }
    const std::string& LoggerName() const { return FLoggerName; }
    bool UseQueue() const { return FUseQueue; }
    void AddAppender(const std::shared_ptr<IVLogAppender>& appender) override;
    TLogAppenderList& Appenders() override { return FAppenders; }
    void SetLevels(TLogLevels value) { FLevels = value; }

    // The first registered logger of exactly that name; EVLoggerNotFound "Logger %s not found" otherwise.
    static std::shared_ptr<IVLogger> GetLogger(const std::string& aLoggerName);
    // Makes sure the process-wide event queue and its consumer exist.
    static void ProcessQueue();
    // Events waiting in the queue (not counting one the consumer is writing).
    static std::size_t PendingEvents();
    // Writes every event still queued, then stops the consumer; also run at process end. A later queued event
    // starts a new queue and consumer. Events of loggers without the queue admitted so far are written too.
    static void Shutdown();
    // Waits until every event of loggers without the queue admitted so far has been written.
    static void Flush();

private:
    friend class TLogEventBatch;
    TVLogger(std::string aSlug, std::string aLoggerName, bool aUseQueue);
    void DoLog(TLogEvent&& event);
    void Dispatch(const TLogEvent& event);

    bool FUseQueue;
    std::string FLoggerName;
    std::string FSlug;
    TLogAppenderList FAppenders;
    bool FEnabled = true;
    TLogLevels FLevels = LogLevelsAll();
    TLogEventTypes FEventTypes = LogEventTypesDefault();
};

} // namespace Vantrel::Core

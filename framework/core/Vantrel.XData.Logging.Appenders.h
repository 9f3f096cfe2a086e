// Appenders that write log events to the system log, as plain text or as a JSON object.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include "Vantrel.Logging.Appenders.h"
#include "Vantrel.Utils.EventLog.h"

namespace Vantrel::Core {

// The source every event-log appender writes under.
inline constexpr const char* EventLogSource = "XDataServer";

// Unknown to Info as information, Warn as warning, Error and Fatal as error.
TEventLogType EventLogTypeOf(TLogLevel level);
// Writes the text with the writer operation of the event's level.
void WriteToEventLog(TEventLog& eventLog, TLogLevel level, const std::string& text);
// Compact JSON text of a string with every character below 32 or above 127 as "\u" and four upper-case hex
// digits.
std::string JsonQuote(const std::string& utf8);

// Writes the message text alone.
class TVEventLogAppender : public TVLogAppenderBase {
public:
    TVEventLogAppender();

protected:
    void DoSend(const TLogEvent& event) override;

private:
    std::unique_ptr<TEventLog> FEventLog;
};

// Writes the message of an event without data, or {"message": ..., "XDataLog": {...}} for a log record.
class TVEventLogJsonAppender : public TVLogAppenderBase {
public:
    TVEventLogJsonAppender();
    // The text written for the event; nothing for data that is neither empty nor a log record.
    static std::optional<std::string> TextOf(const TLogEvent& event);

protected:
    void DoSend(const TLogEvent& event) override;

private:
    std::unique_ptr<TEventLog> FEventLog;
};

} // namespace Vantrel::Core

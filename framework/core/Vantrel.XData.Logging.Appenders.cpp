// Appenders that write log events to the system log, as plain text or as a JSON object.
#include "Vantrel.XData.Logging.Appenders.h"

#include <cmath>
#include <cstdio>
#include <type_traits>
#include <variant>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Text.h"

namespace Vantrel::Core {

using namespace Platform::Rtl;

TEventLogType EventLogTypeOf(TLogLevel level) {
    switch (level) {
    case TLogLevel::Warn:
        return TEventLogType::Warning;
    case TLogLevel::Error:
    case TLogLevel::Fatal:
        return TEventLogType::Error;
    default:
        return TEventLogType::Information;
    }
}

// Chooses the operation through EventLogTypeOf, so the mapping from level to event type is kept in
// one place for both appenders.
void WriteToEventLog(TEventLog& eventLog, TLogLevel level, const std::string& text) {
    switch (EventLogTypeOf(level)) {
    case TEventLogType::Warning:
        eventLog.WriteWarning(text);
        break;
    case TEventLogType::Error:
        eventLog.WriteError(text);
        break;
    default:
        eventLog.WriteInfo(text);
    }
}

namespace {

// Turns a field value into JSON text by its stored type. Numbers and booleans stay unquoted, an
// empty value becomes null, dates become quoted ISO-style text such as "2024-03-05T14:07:09.250",
// and the remaining types are quoted as strings. NaN and the infinities have no JSON form, so they
// are written as null too.
std::string JsonValue(const TValue& value) {
    return std::visit(
        [&](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                return "null";
            else if constexpr (std::is_same_v<V, bool>)
                return v ? "true" : "false";
            else if constexpr (std::is_same_v<V, std::int32_t> || std::is_same_v<V, std::int64_t>)
                return std::to_string(v);
            else if constexpr (std::is_same_v<V, TDecimal>)
                return v.ToString();
            else if constexpr (std::is_same_v<V, double>)
                return std::isfinite(v) ? value.AsString() : "null";
            else if constexpr (std::is_same_v<V, TDateTime>)
                return JsonQuote(FormatDateTime("yyyy-mm-dd'T'hh:nn:ss.zzz", v));
            else
                return JsonQuote(value.AsString());
        },
        value.Data());
}

} // namespace

// The call must stay qualified: the unqualified name would find this function first, which takes
// no escaping argument.
std::string JsonQuote(const std::string& utf8) {
    return Platform::Rtl::JsonQuote(utf8, Platform::Rtl::TJsonEscaping::UnicodeControls);
}

TVEventLogAppender::TVEventLogAppender() : FEventLog(std::make_unique<TEventLog>(EventLogSource)) {}

void TVEventLogAppender::DoSend(const TLogEvent& event) {
    // Asked before the message is formatted, so no text is built for an event that would be
    // dropped.
    if (!TEventLog::Available())
        return;
    WriteToEventLog(*FEventLog, event.Level, FormatLogMessage(event));
}

TVEventLogJsonAppender::TVEventLogJsonAppender() : FEventLog(std::make_unique<TEventLog>(EventLogSource)) {}

// Static and free of output, so the text can be obtained without a system log. DoSend treats the
// empty optional as nothing to write.
std::optional<std::string> TVEventLogJsonAppender::TextOf(const TLogEvent& event) {
    if (!event.HasData())
        return FormatLogMessage(event);
    // The cast yields null both for data of another class and for a null object; neither has
    // fields to serialize.
    const auto* record = dynamic_cast<const TLogRecordData*>(event.DataObject.get());
    if (!record)
        return std::nullopt;
    std::string fields;
    for (const auto& [name, value] : record->SerializedFields()) {
        // Works as a test for the first field because each pass adds at least a quoted name and a
        // colon.
        if (!fields.empty())
            fields += ',';
        fields += JsonQuote(name) + ':' + JsonValue(value);
    }
    // The field list sits in its own object, so a field called "message" cannot clash with the
    // outer one. A record with one field gives {"message":"Saved","XDataLog":{"id":5}}; without
    // fields the inner object is empty.
    return "{\"message\":" + JsonQuote(record->GetMessage()) + ",\"XDataLog\":{" + fields + "}}";
}

void TVEventLogJsonAppender::DoSend(const TLogEvent& event) {
    // Without the system log's daemon the text would be dropped: it is not made.
    if (!TEventLog::Available())
        return;
    if (auto text = TextOf(event))
        WriteToEventLog(*FEventLog, event.Level, *text);
}

} // namespace Vantrel::Core

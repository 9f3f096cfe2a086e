// The server program's own log.
#include "Suite.Host.Appender.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include "Log.Entidades.h"
#include "Platform.Rtl.DateTime.h"

namespace Suite::Host {

namespace {

// The framework names its two servers after their classes ("Servidor GlobalServer iniciado."); the operator
// reads them in Portuguese. Empty for any other message.
std::string MensagemDoServidor(const std::string& AMsg) {
    // Each prefix ends in a blank, so only the whole class name matches. The rest of the message
    // is kept: "Servidor GlobalServer iniciado." loses its 22 leading characters and becomes
    // "Servidor global iniciado."
    for (const auto& [name, portuguese] : {std::pair{"Servidor GlobalServer ", "Servidor global "},
                                           std::pair{"Servidor TenantServer ", "Servidor das empresas "}})
        if (AMsg.rfind(name, 0) == 0)
            return portuguese + AMsg.substr(std::char_traits<char>::length(name));
    return {};
}

} // namespace

// Turns the configured level into a set of levels, then opens the destination if one is given.
// Without one, FFile stays closed and Write uses stderr.
THostAppender::THostAppender(const RLogSettings& ASettings) : FRequests(ASettings.Requests) {
    using Vantrel::Core::TLogLevel;
    Vantrel::Core::TLogLevels levels;
    bool on = false;
    // The levels run from lowest to highest, and once the configured one is met the flag stays on
    // for the rest. With "info", Debug and Text are left out while Info, Warn, Error and Fatal go
    // in. A text other than these four would leave the set empty.
    for (auto level : {TLogLevel::Debug, TLogLevel::Text, TLogLevel::Info, TLogLevel::Warn, TLogLevel::Error,
                       TLogLevel::Fatal}) {
        on = on || (ASettings.Level == "debug" && level == TLogLevel::Debug) ||
             (ASettings.Level == "info" && level == TLogLevel::Info) ||
             (ASettings.Level == "warn" && level == TLogLevel::Warn) ||
             (ASettings.Level == "error" && level == TLogLevel::Error);
        if (on)
            levels.Include(level);
    }
    SetLevels(levels);
    if (!ASettings.Destination.empty()) {
        // Append mode keeps the lines of earlier runs.
        FFile.open(ASettings.Destination, std::ios::app);
        if (!FFile)
            throw EHostSettings("O arquivo de log " + ASettings.Destination + " não pode ser aberto.");
    }
}

// The type of the event's data object decides the form: request record, response record, or
// neither. ALine is set only when the answer is true, so callers must test it first.
bool THostAppender::LineOf(const Vantrel::Core::TLogEvent& AEvent, std::string& ALine) const {
    if (dynamic_cast<const Vantrel::Persistence::THttpRequestLog*>(AEvent.DataObject.get())) {
        // The response record already carries method, path, status and time, so outside the full
        // mode the request record would only add a second line.
        if (FRequests != TRequestLog::Full)
            return false;
        ALine = FormatLine(AEvent);
    } else if (const auto* response =
                   dynamic_cast<const Vantrel::Persistence::THttpResponseLog*>(AEvent.DataObject.get())) {
        if (FRequests == TRequestLog::None)
            return false;
        if (FRequests == TRequestLog::Full) {
            ALine = FormatLine(AEvent);
        } else {
            char elapsed[32];
            // One decimal is kept, so 12.34 is written as "12.3 ms"; snprintf cuts the text at the
            // buffer's size.
            std::snprintf(elapsed, sizeof elapsed, "%.1f ms", response->Milliseconds());
            ALine = Platform::Rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", AEvent.TimeStamp) + " " +
                    Vantrel::Core::LogLevelTag(AEvent.Level) + " " + response->RequestMethod() + " " +
                    response->RequestPath() + " " + std::to_string(response->StatusCode()) + " " + elapsed;
        }
    } else if (const std::string message = MensagemDoServidor(AEvent.Msg); !message.empty()) {
        // The event is const, so a new one carries the translated text. The time is copied over so
        // that the line shows when the event happened.
        Vantrel::Core::TLogEvent event(AEvent.Level, AEvent.EventType, message);
        event.TimeStamp = AEvent.TimeStamp;
        ALine = FormatLine(event);
    } else {
        ALine = FormatLine(AEvent);
    }
    return true;
}

void THostAppender::Write(const std::string& AText) {
    // Held for one write, so texts from different threads do not mix. The flush gets each text out
    // at once.
    std::lock_guard lock(FLock);
    if (FFile.is_open())
        FFile << AText << std::flush;
    else
        std::cerr << AText << std::flush;
}

void THostAppender::DoSend(const Vantrel::Core::TLogEvent& AEvent) {
    std::string line;
    if (LineOf(AEvent, line))
        Write(line + "\n");
}

// Checks the level itself for each event, which DoSend does not do, and joins the lines so that
// the lock and the flush happen once for the run. When every event is left out, nothing is
// written.
void THostAppender::SendAll(const std::vector<const Vantrel::Core::TLogEvent*>& AEvents) {
    std::string text, line;
    for (const auto* event : AEvents)
        if (IsEnabled(event->Level, event->EventType) && LineOf(*event, line)) {
            text += line;
            text += '\n';
        }
    if (!text.empty())
        Write(text);
}

} // namespace Suite::Host

// The system log writer for one event source (syslog stands in for the Windows event log).
#include "Vantrel.Utils.EventLog.h"

#include <mutex>
#include <syslog.h>

namespace Vantrel::Core {

namespace {

// syslog keeps one identity per process, which it reads through the pointer given to openlog: the first
// source opened stays for the process, as every writer of the process uses the same source.
std::once_flag SourceOpened;
std::string& OpenedSource() {
    static std::string* source = new std::string; // never freed: syslog may read it until the very end
    return *source;
}

int Priority(TEventLogType type) {
    switch (type) {
    case TEventLogType::Warning:
        return LOG_WARNING;
    case TEventLogType::Error:
        return LOG_ERR;
    default:
        return LOG_INFO;
    }
}

} // namespace

TEventLog::TEventLog(std::string aSource) : FSource(std::move(aSource)) {}

TEventLog::~TEventLog() = default;

int TEventLog::EventId(TEventLogType type) {
    switch (type) {
    case TEventLogType::Warning:
        return 3;
    case TEventLogType::Error:
        return 4;
    default:
        return 2;
    }
}

std::string TEventLog::EntryText(TEventLogType type, const std::string& aMessage) {
    return "[event " + std::to_string(EventId(type)) + "] " + aMessage;
}

bool TEventLog::AddEventSourceToRegistry() {
    return true;
}

void TEventLog::Write(TEventLogType type, const std::string& aMessage) {
    std::call_once(SourceOpened, [this] {
        OpenedSource() = FSource;
        ::openlog(OpenedSource().c_str(), LOG_PID, LOG_USER);
    });
    ::syslog(LOG_USER | Priority(type), "%s", EntryText(type, aMessage).c_str());
}

void TEventLog::WriteInfo(const std::string& aMessage) {
    Write(TEventLogType::Information, aMessage);
}

void TEventLog::WriteWarning(const std::string& aMessage) {
    Write(TEventLogType::Warning, aMessage);
}

void TEventLog::WriteError(const std::string& aMessage) {
    Write(TEventLogType::Error, aMessage);
}

} // namespace Vantrel::Core

// The system log writer for one event source (the system log daemon stands in for the Windows event log).
#pragma once
#include <string>

namespace Vantrel::Core {

enum class TEventLogType { Information, Warning, Error };

class TEventLog {
public:
    explicit TEventLog(std::string aSource);
    ~TEventLog();
    TEventLog(const TEventLog&) = delete;
    TEventLog& operator=(const TEventLog&) = delete;

    void WriteInfo(const std::string& aMessage);    // information, event id 2
    void WriteWarning(const std::string& aMessage); // warning, event id 3
    void WriteError(const std::string& aMessage);   // error, event id 4
    // Installers register an event source elsewhere; syslog needs no registration, so this only reports
    // success.
    static bool AddEventSourceToRegistry();

    static int EventId(TEventLogType type);
    // The text handed to syslog: the event id kept in front of the message.
    static std::string EntryText(TEventLogType type, const std::string& aMessage);
    // Whether the system log takes events now: its daemon's socket is open, or was opened by this call (a
    // missing daemon is looked for again at most once a second). An event written while it is not is dropped.
    static bool Available();
    // The daemon's socket ("/dev/log" unless set), for a test's own listener.
    static void SetSocketPath(std::string aPath);
    const std::string& Source() const { return FSource; }

private:
    void Write(TEventLogType type, const std::string& aMessage);
    std::string FSource;
};

} // namespace Vantrel::Core

// The system log writer for one event source (the system log daemon's socket stands in for the Windows event
// log).
#include "Vantrel.Utils.EventLog.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace Vantrel::Core {

namespace {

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

// The process's one connection to the system log daemon, kept open from event to event. The C library's
// syslog opens and closes a socket on every call while no daemon listens, under a lock of its own around the
// whole call; here a missing daemon costs one attempt a second, and the events meanwhile are dropped, as the
// C library drops them. The lines have the C library's form: "<priority>Mmm dd hh:mm:ss source[pid]: text".
class TSystemLog {
public:
    static TSystemLog& Instance() {
        static auto* log = new TSystemLog; // never freed: writers may log until the very end
        return *log;
    }

    void SetPath(std::string path) {
        std::lock_guard lock(FLock);
        Disconnect();
        FPath = std::move(path);
        FNextAttempt = {};
    }

    bool Available() {
        std::lock_guard lock(FLock);
        return FSocket >= 0 || Connect();
    }

    void Write(const std::string& source, int priority, const std::string& text) {
        std::lock_guard lock(FLock);
        // The first source written stays the process's, as with the C library's openlog.
        if (FSource.empty())
            FSource = source;
        if (FSocket < 0 && !Connect())
            return;
        std::string line = Header(priority) + text;
        if (FStream)
            line += '\0';
        if (Send(line))
            return;
        // The daemon went away or started anew: once more on a new connection.
        Disconnect();
        FNextAttempt = {};
        if (Connect())
            Send(line);
    }

private:
    bool Send(const std::string& line) {
        std::size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = ::send(FSocket, line.data() + done, line.size() - done, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Connect() {
        const auto now = std::chrono::steady_clock::now();
        if (now < FNextAttempt)
            return false;
        FNextAttempt = now + std::chrono::seconds(1);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (FPath.size() >= sizeof address.sun_path)
            return false;
        FPath.copy(address.sun_path, FPath.size());
        for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
            FSocket = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
            if (FSocket < 0)
                return false;
            if (::connect(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                FStream = type == SOCK_STREAM;
                return true;
            }
            const int error = errno;
            Disconnect();
            // A daemon that listens on a stream socket refuses the datagram socket with EPROTOTYPE.
            if (error != EPROTOTYPE)
                return false;
        }
        return false;
    }

    void Disconnect() {
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
    }

    std::string Header(int priority) {
        static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        char head[64];
        std::snprintf(head, sizeof head, "<%d>%s %2d %02d:%02d:%02d ", LOG_USER | priority,
                      months[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        return head + FSource + "[" + std::to_string(::getpid()) + "]: ";
    }

    std::mutex FLock;
    std::string FPath = "/dev/log";
    std::string FSource;
    int FSocket = -1;
    bool FStream = false;
    std::chrono::steady_clock::time_point FNextAttempt{};
};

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

bool TEventLog::Available() {
    return TSystemLog::Instance().Available();
}

void TEventLog::SetSocketPath(std::string aPath) {
    TSystemLog::Instance().SetPath(std::move(aPath));
}

void TEventLog::Write(TEventLogType type, const std::string& aMessage) {
    TSystemLog::Instance().Write(FSource, Priority(type), EntryText(type, aMessage));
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

// The server program's own log: the host's messages from the configured level up and the request log, one
// line each, on stderr or appended to a file.
#pragma once
#include <fstream>
#include <mutex>
#include <string>
#include <vector>
#include "Suite.Host.Settings.h"
#include "Vantrel.Logging.Appenders.h"

namespace Suite::Host {

// The request log's records are written as one line a request (method, path, status, time), in full, or not
// at all; their masked forms are the only ones written. A run of events from the log writer goes out in one
// write.
class THostAppender : public Vantrel::Core::TVLogAppenderBase {
public:
    // A destination that cannot be opened raises std::runtime_error with the operator's message.
    explicit THostAppender(const RLogSettings& ASettings);
    void SendAll(const std::vector<const Vantrel::Core::TLogEvent*>& AEvents) override;

protected:
    void DoSend(const Vantrel::Core::TLogEvent& AEvent) override;

private:
    // The event's line, or false when the settings leave it out.
    bool LineOf(const Vantrel::Core::TLogEvent& AEvent, std::string& ALine) const;
    void Write(const std::string& AText);
    TRequestLog FRequests;
    std::ofstream FFile;
    std::mutex FLock;
};

} // namespace Suite::Host

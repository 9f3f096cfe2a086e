// The messages that the host and its modules log, for the tests to read.
#pragma once
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Logging.h"

namespace HostTest {

class TCaptureAppender : public Vantrel::Core::TLogAppenderBase {
public:
    // Module loggers run in task mode: every event is in once the pool is idle.
    std::vector<std::pair<Vantrel::Core::TLogLevel, std::string>> Events() {
        Platform::Rtl::TTask::WaitForIdle();
        std::lock_guard guard(FLock);
        return FEvents;
    }
    int Count(const std::string& AText) {
        int n = 0;
        for (const auto& e : Events())
            n += e.second.find(AText) != std::string::npos ? 1 : 0;
        return n;
    }
    std::string All() {
        std::string text;
        for (const auto& e : Events())
            text += e.second + "\n";
        return text;
    }

protected:
    void DoSend(const Vantrel::Core::TLogEvent& AEvent) override {
        std::lock_guard guard(FLock);
        FEvents.emplace_back(AEvent.Level, AEvent.Msg);
    }

private:
    std::mutex FLock;
    std::vector<std::pair<Vantrel::Core::TLogLevel, std::string>> FEvents;
};

} // namespace HostTest

// The reachability monitors on loopback: a real TCP client against a listener the test opens and closes, a
// counted cycle so that the test waits for cycles instead of time, and a pause that termination cuts short.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include "UTcpServicesMonitor.h"

using namespace Zuv::App;

namespace {

// A loopback listener that can stop and start again on the same port.
class TListener {
public:
    TListener() { Open(0); }
    ~TListener() { Close(); }
    int Port() const { return FPort; }
    void Open(int APort) {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(APort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(FSocket, 16), 0);
        socklen_t length = sizeof address;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
    }
    void Close() {
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
    }
    void Reopen() { Open(FPort); }

private:
    int FSocket = -1;
    int FPort = 0;
};

int ClosedPort() {
    TListener listener;
    return listener.Port();
}

// The real client, counting connect attempts so that the test can wait for whole cycles.
class TCountingProbe : public ITcpProbe {
public:
    bool Connect(const std::string& AHost, int APort, int ATimeoutMs) override {
        const bool ok = FProbe->Connect(AHost, APort, ATimeoutMs);
        std::lock_guard lock(FLock);
        Hosts.push_back(APort);
        return ok;
    }
    bool Connected() const override { return FProbe->Connected(); }
    void Disconnect() override {
        FProbe->Disconnect();
        std::lock_guard lock(FLock);
        ++FCycles;
        FChanged.notify_all();
    }
    // Waits until ACount more cycles have ended.
    void WaitCycles(int ACount) {
        std::unique_lock lock(FLock);
        const int target = FCycles + ACount;
        FChanged.wait_for(lock, std::chrono::seconds(30), [&] { return FCycles >= target; });
    }
    std::vector<int> Hosts;

private:
    std::shared_ptr<ITcpProbe> FProbe = NewTcpProbe();
    std::mutex FLock;
    std::condition_variable FChanged;
    int FCycles = 0;
};

struct TReports {
    std::mutex Lock;
    std::vector<std::string> Items;
    void Add(const std::string& AText) {
        std::lock_guard lock(Lock);
        Items.push_back(AText);
    }
    std::vector<std::string> Take() {
        std::lock_guard lock(Lock);
        auto out = std::move(Items);
        Items.clear();
        return out;
    }
};

std::string Nome(TInternetStatus AStatus) {
    switch (AStatus) {
    case TInternetStatus::isConnected:
        return "connected";
    case TInternetStatus::isDisconnected:
        return "disconnected";
    case TInternetStatus::isPing:
        return "ping";
    }
    return "";
}

} // namespace

TEST(InternetMonitor, ReportsLossReturnAndFallback) {
    TListener primary, fallback;
    auto probe = std::make_shared<TCountingProbe>();
    std::uint32_t tick = 0;
    // Each reading of the clock advances it by 7 ms, so a successful connect measures 7 ms.
    TThreadMonitorarInternet monitor(
        {"127.0.0.1", primary.Port()}, {"127.0.0.1", fallback.Port()}, probe, [&tick] { return tick += 7; },
        5);
    TReports reports;
    monitor.Events().OnStatus().Attach([&](TInternetStatus AStatus, int APing) {
        reports.Add(Nome(AStatus) + ":" + std::to_string(APing));
    });
    monitor.Start();
    probe->WaitCycles(3);
    auto first = reports.Take();
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[0], "connected:7");
    EXPECT_EQ(first[1], "ping:7");
    for (std::size_t i = 2; i < first.size(); ++i)
        EXPECT_EQ(first[i], "ping:7");

    // The primary goes: the fallback answers, still connected.
    primary.Close();
    probe->WaitCycles(2);
    reports.Take();
    probe->WaitCycles(2);
    for (const auto& r : reports.Take())
        EXPECT_EQ(r, "ping:7");

    // Both go: exactly one report of the loss.
    fallback.Close();
    probe->WaitCycles(4);
    auto lost = reports.Take();
    ASSERT_FALSE(lost.empty());
    EXPECT_EQ(std::count(lost.begin(), lost.end(), "disconnected:0"), 1);
    EXPECT_EQ(lost.back(), "disconnected:0");
    probe->WaitCycles(3);
    EXPECT_TRUE(reports.Take().empty());

    // The primary returns: connected and ping in that cycle.
    primary.Reopen();
    probe->WaitCycles(3);
    auto back = reports.Take();
    ASSERT_GE(back.size(), 2u);
    EXPECT_EQ(back[0], "connected:7");
    EXPECT_EQ(back[1], "ping:7");
}

TEST(InternetMonitor, NoNetworkReportsOnceAndTerminationEndsThePause) {
    auto probe = std::make_shared<TCountingProbe>();
    // A pause of ten minutes: the monitor must end at once when terminated, not after the pause.
    auto monitor = std::make_unique<TThreadMonitorarInternet>(RHostMonitorado{"127.0.0.1", ClosedPort()},
                                                              RHostMonitorado{"127.0.0.1", ClosedPort()},
                                                              probe, GetTickCount32, 600000);
    TReports reports;
    monitor->Events().OnStatus().Attach([&](TInternetStatus AStatus, int APing) {
        reports.Add(Nome(AStatus) + ":" + std::to_string(APing));
    });
    monitor->Start();
    probe->WaitCycles(1);
    EXPECT_EQ(reports.Take(), std::vector<std::string>{"disconnected:0"});
    EXPECT_EQ(probe->Hosts.size(), 2u) << "the fallback host is tried after the primary";
    monitor->Terminate();
    bool pumped = false;
    monitor->WaitFor([&] { pumped = true; });
    EXPECT_TRUE(monitor->Finished());
    monitor.reset();
}

TEST(XDataMonitor, AnyAnswerIsReachableAndErrorsAreLosses) {
    std::mutex lock;
    std::condition_variable changed;
    int calls = 0;
    bool up = true;
    auto ping = [&]() -> std::string {
        std::unique_lock guard(lock);
        ++calls;
        changed.notify_all();
        if (!up)
            throw std::runtime_error("sem conexão");
        return "Pong";
    };
    auto waitCalls = [&](int AMore) {
        std::unique_lock guard(lock);
        const int target = calls + AMore;
        changed.wait_for(guard, std::chrono::seconds(30), [&] { return calls >= target; });
    };
    std::vector<std::string> seen;
    std::mutex seenLock;
    TThreadMonitorarXData monitor(
        ping, [] { return 0u; }, 5);
    monitor.Events().OnStatus().Attach([&](TXDataStatus AStatus, int) {
        std::lock_guard guard(seenLock);
        seen.push_back(AStatus == TXDataStatus::xsConnected ? "c"
                       : AStatus == TXDataStatus::xsPing    ? "p"
                                                            : "d");
    });
    monitor.Start();
    waitCalls(3);
    {
        std::lock_guard guard(lock);
        up = false;
    }
    waitCalls(4);
    monitor.Terminate();
    monitor.WaitFor();
    std::lock_guard guard(seenLock);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "c");
    EXPECT_EQ(seen[1], "p");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "d"), 1);
    EXPECT_EQ(seen.back(), "d");
}

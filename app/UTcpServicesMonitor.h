// The reachability monitors: a thread that probes the internet by a TCP connect to a public host (a second
// host as fallback) and one that pings the suite's utility server, each reporting its state to observers on
// its own thread. The probe, the clock and the pause come in from outside, so tests use loopback listeners
// and no real waiting.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace Zuv::App {

enum class TInternetStatus { isConnected, isDisconnected, isPing };
enum class TXDataStatus { xsConnected, xsDisconnected, xsPing };

// An observable list of observers taking the status and the ping time in milliseconds. A notification holds
// the read lock while it calls them, so attaching or detaching from another thread waits until it has ended.
template <class TStatus> class TStatusEvent {
public:
    using TObserver = std::function<void(TStatus, int)>;
    int Attach(TObserver AObserver) {
        std::unique_lock lock(FLock);
        FObservers.emplace(++FNext, std::move(AObserver));
        return FNext;
    }
    void Detach(int AToken) {
        std::unique_lock lock(FLock);
        FObservers.erase(AToken);
    }
    void SetArgs(TStatus AStatus, int APingTime) {
        FStatus = AStatus;
        FPingTime = APingTime;
    }
    void Notify() {
        std::shared_lock lock(FLock);
        for (const auto& [token, observer] : FObservers)
            observer(FStatus, FPingTime);
    }

private:
    std::shared_mutex FLock;
    std::map<int, TObserver> FObservers;
    int FNext = 0;
    TStatus FStatus{};
    int FPingTime = 0;
};
using TInternetStatusEvent = TStatusEvent<TInternetStatus>;
using TXDataStatusEvent = TStatusEvent<TXDataStatus>;

class TInternetMonitorEvents {
public:
    TInternetStatusEvent& OnStatus() { return FOnStatus; }

private:
    TInternetStatusEvent FOnStatus;
};
class TXDataMonitorEvents {
public:
    TXDataStatusEvent& OnStatus() { return FOnStatus; }

private:
    TXDataStatusEvent FOnStatus;
};

// A TCP client: connects (false when the host does not answer within the timeout or cannot be resolved).
class ITcpProbe {
public:
    virtual ~ITcpProbe() = default;
    virtual bool Connect(const std::string& AHost, int APort, int ATimeoutMs) = 0;
    virtual bool Connected() const = 0;
    virtual void Disconnect() = 0;
};
std::shared_ptr<ITcpProbe> NewTcpProbe();

// Milliseconds of a 32-bit counter.
using TTickCount = std::function<std::uint32_t()>;
std::uint32_t GetTickCount32();

struct RHostMonitorado {
    std::string Host;
    int Port = 80;
};

// The thread's life, shared by both monitors: a pause that ends at once when the monitor is terminated.
class TMonitorThread {
public:
    virtual ~TMonitorThread();
    // Runs the cycles on a thread of its own.
    void Start();
    // Marks it terminated and ends a running pause; a probe in progress finishes first.
    void Terminate();
    bool Terminated() const;
    bool Finished() const;
    // Waits until the thread has ended, running AWhileWaiting (the main thread's pending work) meanwhile.
    void WaitFor(const std::function<void()>& AWhileWaiting = nullptr);

protected:
    explicit TMonitorThread(int APausaMs) : FPausaMs(APausaMs) {}
    virtual void Execute() = 0;
    // False when terminated during the pause.
    bool Pausa();
    // The derived destructor calls this first, while its members still exist.
    void Encerrar();

private:
    int FPausaMs;
    mutable std::mutex FLock;
    std::condition_variable FTerminateEvent;
    bool FTerminated = false;
    bool FFinished = false;
    std::thread FThread;
};

class TThreadMonitorarInternet : public TMonitorThread {
public:
    static constexpr int ConnectTimeoutMs = 1500;
    static constexpr int PausaMs = 3000;

    // The hosts of the installation's settings (well-known public hosts by default), a real TCP client and
    // the system's clock. Not started: attach the observers, then Start.
    TThreadMonitorarInternet();
    TThreadMonitorarInternet(RHostMonitorado APrimario, RHostMonitorado AReserva,
                             std::shared_ptr<ITcpProbe> AProbe, TTickCount ATicks, int APausaMs = PausaMs);
    ~TThreadMonitorarInternet() override;

    TInternetMonitorEvents& Events() { return FEvents; }
    // The installation's hosts ("MonitorHostPrimario", "MonitorHostReserva", port 80).
    static std::pair<RHostMonitorado, RHostMonitorado> HostsConfigurados();

protected:
    void Execute() override;

private:
    void NotificarStatus(TInternetStatus AStatus, int APingTime);

    RHostMonitorado FPrimario, FReserva;
    std::shared_ptr<ITcpProbe> FTcpClient;
    TTickCount FTicks;
    TInternetMonitorEvents FEvents;
};

class TThreadMonitorarXData : public TMonitorThread {
public:
    // The ping: the utility server's answer (an error means unreachable).
    using TPing = std::function<std::string()>;

    // Pings through the container's REST service client on the configured server.
    TThreadMonitorarXData();
    TThreadMonitorarXData(TPing APing, TTickCount ATicks, int APausaMs = TThreadMonitorarInternet::PausaMs);
    ~TThreadMonitorarXData() override;

    TXDataMonitorEvents& Events() { return FEvents; }

protected:
    void Execute() override;

private:
    void NotificarStatus(TXDataStatus AStatus, int APingTime);

    TPing FPing;
    TTickCount FTicks;
    TXDataMonitorEvents FEvents;
};

} // namespace Zuv::App

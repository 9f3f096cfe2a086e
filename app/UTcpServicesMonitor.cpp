// The reachability monitors: the internet probe and the utility server's ping, each on a thread.
#include "UTcpServicesMonitor.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include "Platform.Rtl.Text.h"
#include "uInstallationSettings.h"
#include "Util.Interfaces.h"
#include "Vantrel.XData.Client.Service.h"

namespace Zuv::App {

namespace {

// Holds one non-blocking socket at a time, with -1 in FSocket meaning none. Connected looks only
// at the stored descriptor and sends nothing, so a link that drops later still counts as connected
// until Disconnect runs.
class TTcpProbe : public ITcpProbe {
public:
    ~TTcpProbe() override { Disconnect(); }

    bool Connect(const std::string& AHost, int APort, int ATimeoutMs) override {
        // Closes the previous socket first: the loop below runs only while FSocket is negative, so
        // an open one would end it before any attempt.
        Disconnect();
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(AHost.c_str(), std::to_string(APort).c_str(), &hints, &found) != 0)
            return false;
        // Tries the resolved addresses, IPv4 or IPv6, in the order getaddrinfo gives and stops at
        // the first that connects. Each attempt gets the full ATimeoutMs, and name resolution
        // comes on top of it.
        for (addrinfo* a = found; a && FSocket < 0; a = a->ai_next) {
            const int fd =
                ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0)
                continue;
            bool ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
            // EINPROGRESS means the non-blocking connect is under way and worth waiting for; any
            // other error rules this address out at once.
            if (!ok && errno == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, ATimeoutMs) == 1) {
                    int error = 0;
                    socklen_t length = sizeof error;
                    // poll also reports the socket ready after a refused connection, so SO_ERROR
                    // decides: 0 means connected, any other value is the error of the attempt.
                    ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
                }
            }
            if (ok)
                FSocket = fd;
            else
                ::close(fd);
        }
        ::freeaddrinfo(found);
        return FSocket >= 0;
    }
    bool Connected() const override { return FSocket >= 0; }
    void Disconnect() override {
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
    }

private:
    int FSocket = -1;
};

} // namespace

std::shared_ptr<ITcpProbe> NewTcpProbe() {
    return std::make_shared<TTcpProbe>();
}

std::uint32_t GetTickCount32() {
    // The cast keeps the low 32 bits, so the count returns to 0 after 4294967296 ms, about 49.7
    // days. steady_clock does not move when the system time is changed.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

TMonitorThread::~TMonitorThread() {
    Encerrar();
}

void TMonitorThread::Start() {
    std::lock_guard lock(FLock);
    // A thread stays joinable until it is joined, even after Execute has returned, so a second
    // Start before WaitFor does nothing.
    if (FThread.joinable())
        return;
    FThread = std::thread([this] {
        // An exception leaving a thread's function would end the process through std::terminate;
        // stopping it here also lets the thread be marked finished.
        try {
            Execute();
        } catch (...) {
        }
        std::lock_guard done(FLock);
        FFinished = true;
    });
}

void TMonitorThread::Terminate() {
    std::lock_guard lock(FLock);
    // Set under the lock that Pausa holds while it tests the flag, so the wake-up cannot fall
    // between its test and its wait.
    FTerminated = true;
    FTerminateEvent.notify_all();
}

bool TMonitorThread::Terminated() const {
    std::lock_guard lock(FLock);
    return FTerminated;
}

bool TMonitorThread::Finished() const {
    std::lock_guard lock(FLock);
    // A thread never started or already joined counts as finished, so WaitFor does not loop on it.
    return FFinished || !FThread.joinable();
}

void TMonitorThread::WaitFor(const std::function<void()>& AWhileWaiting) {
    if (AWhileWaiting)
        while (!Finished()) {
            AWhileWaiting();
            std::unique_lock lock(FLock);
            // Leaves at most about 10 ms between two runs of AWhileWaiting. The end of Execute
            // sends no notification, so the loop learns of it by asking Finished again.
            FTerminateEvent.wait_for(lock, std::chrono::milliseconds(10));
        }
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

bool TMonitorThread::Pausa() {
    std::unique_lock lock(FLock);
    // The predicate keeps a spurious wake-up from cutting the pause short, and returns without
    // waiting when Terminate came before the pause.
    FTerminateEvent.wait_for(lock, std::chrono::milliseconds(FPausaMs), [this] { return FTerminated; });
    return !FTerminated;
}

void TMonitorThread::Encerrar() {
    Terminate();
    WaitFor();
}

TThreadMonitorarInternet::TThreadMonitorarInternet()
    : TThreadMonitorarInternet(HostsConfigurados().first, HostsConfigurados().second, NewTcpProbe(),
                               GetTickCount32) {}

TThreadMonitorarInternet::TThreadMonitorarInternet(RHostMonitorado APrimario, RHostMonitorado AReserva,
                                                   std::shared_ptr<ITcpProbe> AProbe, TTickCount ATicks,
                                                   int APausaMs)
    : TMonitorThread(APausaMs), FPrimario(std::move(APrimario)), FReserva(std::move(AReserva)),
      FTcpClient(std::move(AProbe)), FTicks(std::move(ATicks)) {}

TThreadMonitorarInternet::~TThreadMonitorarInternet() {
    // Joins before FTcpClient, FTicks and FEvents are destroyed, since Execute uses them. The base
    // destructor calls Encerrar again and finds nothing left to join.
    Encerrar();
}

std::pair<RHostMonitorado, RHostMonitorado> TThreadMonitorarInternet::HostsConfigurados() {
    std::string primario, reserva;
    try {
        primario = TInstallationSettings::Instance()->MonitorHostPrimario();
        reserva = TInstallationSettings::Instance()->MonitorHostReserva();
    } catch (const std::exception&) {
        // Settings that cannot be read leave the well-known hosts.
    }
    return {{primario.empty() ? "www.google.com" : primario, 80},
            {reserva.empty() ? "www.cloudflare.com" : reserva, 80}};
}

void TThreadMonitorarInternet::NotificarStatus(TInternetStatus AStatus, int APingTime) {
    FEvents.OnStatus().SetArgs(AStatus, APingTime);
    FEvents.OnStatus().Notify();
}

// Reports a change once and the ping in each connected cycle: the first success sends isConnected
// and then isPing with the same time, a loss sends one isDisconnected, and the failures after it
// send nothing. Observers run inside the cycle, so a slow one delays the next probe.
void TThreadMonitorarInternet::Execute() {
    int ciclo = 1;
    bool conectado = false;
    while (!Terminated()) {
        try {
            std::uint32_t inicio = FTicks();
            bool ok = FTcpClient->Connect(FPrimario.Host, FPrimario.Port, ConnectTimeoutMs);
            std::uint32_t fim = FTicks();
            if (!ok) {
                // The clock restarts for the reserve host, so the ping leaves out the time spent
                // on the primary's failed attempt.
                inicio = FTicks();
                ok = FTcpClient->Connect(FReserva.Host, FReserva.Port, ConnectTimeoutMs);
                fim = FTicks();
            }
            // Unsigned subtraction stays right when the counter wraps: from 4294967290 to 20 gives
            // 26.
            const int ping = static_cast<int>(static_cast<std::uint32_t>(fim - inicio));
            if (!ok) {
                // A monitor that starts offline reports it here; conectado is still false in the
                // first cycle, so the next branch cannot.
                if (ciclo == 1)
                    NotificarStatus(TInternetStatus::isDisconnected, 0);
                if (conectado) {
                    conectado = false;
                    NotificarStatus(TInternetStatus::isDisconnected, 0);
                }
            }
            if (!conectado && FTcpClient->Connected()) {
                conectado = true;
                NotificarStatus(TInternetStatus::isConnected, ping);
            }
            if (conectado)
                NotificarStatus(TInternetStatus::isPing, ping);
        } catch (...) {
            // A failed probe or observer only means this cycle reports nothing more.
        }
        ++ciclo;
        // Reached after an exception too, so the next cycle starts without a socket and measures a
        // new connect.
        FTcpClient->Disconnect();
        if (!Pausa())
            break;
    }
}

TThreadMonitorarXData::TThreadMonitorarXData()
    : TThreadMonitorarXData(
          [] {
              std::string answer;
              // answer is a local captured by reference and returned right after, so the call must
              // have ended by then; hence the false, which asks for no separate thread.
              Zuv::Instances::XDataService()->InvokeService<Zuv::Instances::IXUtilService>(
                  [&answer](Zuv::Instances::TXServiceArgs<Zuv::Instances::IXUtilService>& AArgs) {
                      answer = AArgs.Service().Ping();
                  },
                  false);
              return answer;
          },
          GetTickCount32) {}

TThreadMonitorarXData::TThreadMonitorarXData(TPing APing, TTickCount ATicks, int APausaMs)
    : TMonitorThread(APausaMs), FPing(std::move(APing)), FTicks(std::move(ATicks)) {}

TThreadMonitorarXData::~TThreadMonitorarXData() {
    Encerrar();
}

void TThreadMonitorarXData::NotificarStatus(TXDataStatus AStatus, int APingTime) {
    FEvents.OnStatus().SetArgs(AStatus, APingTime);
    FEvents.OnStatus().Notify();
}

// Follows the same reporting rules as the internet monitor, with an exception from FPing as the
// failure. An empty answer without an exception changes no state: it does not connect, and it does
// not disconnect either.
void TThreadMonitorarXData::Execute() {
    int ciclo = 1;
    bool conectado = false;
    while (!Terminated()) {
        try {
            std::string resposta;
            bool falhou = false;
            const std::uint32_t inicio = FTicks();
            try {
                resposta = FPing();
            } catch (...) {
                // Caught apart from the outer handler, so the failure can still be reported in
                // this same cycle.
                falhou = true;
            }
            const int ping = static_cast<int>(static_cast<std::uint32_t>(FTicks() - inicio));
            if (falhou) {
                if (ciclo == 1)
                    NotificarStatus(TXDataStatus::xsDisconnected, 0);
                if (conectado) {
                    conectado = false;
                    NotificarStatus(TXDataStatus::xsDisconnected, 0);
                }
            }
            if (!conectado && !resposta.empty()) {
                conectado = true;
                NotificarStatus(TXDataStatus::xsConnected, ping);
            }
            if (conectado)
                NotificarStatus(TXDataStatus::xsPing, ping);
        } catch (...) {
        }
        ++ciclo;
        if (!Pausa())
            break;
    }
}

} // namespace Zuv::App

// The HTTP listener on Boost.Beast: one acceptor per port, plain or TLS sessions, handlers on worker threads.
#include "Platform.Http.Server.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <sys/socket.h>
#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/intrusive/list.hpp>
#include "Platform.Rtl.Text.h"

namespace Platform::Http {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = net::ip::tcp;

TUrlPrefix TUrlPrefix::Parse(const std::string& AUrl) {
    auto fail = [&]() -> TUrlPrefix { throw EHttpServerConfigError("Invalid URL prefix \"" + AUrl + "\""); };
    TUrlPrefix result;
    auto schemeEnd = AUrl.find("://");
    if (schemeEnd == std::string::npos)
        return fail();
    result.Scheme = Platform::Rtl::LowerCase(AUrl.substr(0, schemeEnd));
    if (result.Scheme != "http" && result.Scheme != "https")
        return fail();
    auto rest = std::string_view(AUrl).substr(schemeEnd + 3);
    auto slash = rest.find('/');
    auto authority = rest.substr(0, slash);
    result.Path = slash == std::string_view::npos ? std::string("/") : std::string(rest.substr(slash));
    auto colon = authority.rfind(':');
    if (colon == std::string_view::npos)
        result.Port = result.Secure() ? 443 : 80;
    else {
        auto portText = authority.substr(colon + 1);
        unsigned port = 0;
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (ec != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535)
            return fail();
        result.Port = static_cast<unsigned short>(port);
        authority = authority.substr(0, colon);
    }
    if (authority.empty())
        return fail();
    result.Host = std::string(authority);
    while (result.Path.size() > 1 && result.Path.back() == '/')
        result.Path.pop_back();
    if (result.Path.find_first_of("?#") != std::string::npos)
        return fail();
    return result;
}

// Paths of a prefix compare without regard to ASCII case, as URL reservations of the system's web servers do:
// the desktop reaches "/LogService" on a module mounted at "/logservice".
bool TUrlPrefix::Matches(std::string_view APath) const {
    if (Path == "/")
        return true;
    if (APath.size() < Path.size())
        return false;
    for (std::size_t i = 0; i < Path.size(); ++i) {
        const auto a = static_cast<unsigned char>(APath[i]), b = static_cast<unsigned char>(Path[i]);
        if (a != b && std::tolower(a) != std::tolower(b))
            return false;
    }
    return APath.size() == Path.size() || APath[Path.size()] == '/';
}

THttpServerModule::THttpServerModule(std::string ABaseUrl)
    : FBaseUrl(std::move(ABaseUrl)), FPrefix(TUrlPrefix::Parse(FBaseUrl)) {}

void THttpServerModule::ProcessOverdue(THttpServerContext&) {
    throw EHttpServerException(503, "Service Unavailable");
}

namespace {

// An address of either family as one of IPv4 when it is an IPv4 address seen through an IPv6 socket.
net::ip::address PlainAddress(const net::ip::address& AAddress) {
    if (AAddress.is_v6() && AAddress.to_v6().is_v4_mapped())
        return net::ip::make_address_v4(net::ip::v4_mapped, AAddress.to_v6());
    return AAddress;
}

// A trusted proxy: one address, or a network of them.
struct TNetwork {
    net::ip::address Address;
    unsigned Bits = 0;

    bool Contains(const net::ip::address& AAddress) const {
        if (AAddress.is_v4() != Address.is_v4())
            return false;
        if (Address.is_v4())
            return net::ip::network_v4(Address.to_v4(), Bits).canonical().network() ==
                   net::ip::network_v4(AAddress.to_v4(), Bits).canonical().network();
        return net::ip::network_v6(Address.to_v6(), Bits).canonical().network() ==
               net::ip::network_v6(AAddress.to_v6(), Bits).canonical().network();
    }
};

std::optional<TNetwork> ParseNetwork(std::string_view AText) {
    const auto slash = AText.find('/');
    boost::system::error_code ec;
    auto address = net::ip::make_address(std::string(AText.substr(0, slash)), ec);
    if (ec)
        return std::nullopt;
    address = PlainAddress(address);
    const unsigned most = address.is_v4() ? 32 : 128;
    unsigned bits = most;
    if (slash != std::string_view::npos) {
        const auto text = AText.substr(slash + 1);
        auto [end, fail] = std::from_chars(text.data(), text.data() + text.size(), bits);
        if (fail != std::errc() || end != text.data() + text.size() || text.empty() || bits > most)
            return std::nullopt;
    }
    return TNetwork{address, bits};
}

// The key the per-address share counts by: an IPv4 address, or the /64 network of an IPv6 address (one
// subscriber's, who has all its addresses).
std::string ShareKey(const net::ip::address& AAddress) {
    if (AAddress.is_v4()) {
        const auto bytes = AAddress.to_v4().to_bytes();
        return std::string(bytes.begin(), bytes.end());
    }
    const auto bytes = AAddress.to_v6().to_bytes();
    return std::string(bytes.begin(), bytes.begin() + 8);
}

} // namespace

bool IsAddressOrNetwork(std::string_view AText) {
    return ParseNetwork(AText).has_value();
}

namespace {

bool AnyHost(const std::string& AHost) {
    return AHost == "+" || AHost == "*";
}

// The largest unread body of a request answered from its headers that is still read (and dropped) to keep the
// connection open.
constexpr std::uint64_t MaxDroppedBody = 64 * 1024;

// Header text that would split the response is cut at the first line break.
std::string HeaderSafe(std::string_view AText) {
    return std::string(AText.substr(0, AText.find_first_of("\r\n")));
}

} // namespace

struct TListener {
    unsigned short Port = 0;
    bool Secure = false;
    std::string Host;
    std::unique_ptr<tcp::acceptor> Acceptor;
    std::unique_ptr<net::steady_timer> Retry;
    bool Paused = false; // at the connection cap: accepting again when a connection ends
};

struct THandlerGroupState;

// A piece of work for the handler threads.
class THandlerWork {
public:
    virtual ~THandlerWork() = default;
    virtual void Run() = 0;
    // The group whose share the work counts against; null for none.
    THandlerGroupState* Group = nullptr;
    // When it began to wait in its group's line, and whether it waited there beyond the group's wait.
    std::chrono::steady_clock::time_point HeldSince;
    bool Overdue = false;
};

// The requests of one handler group: how many are queued to run or running, and those held back beyond the
// group's share. Guarded by the handler pool's lock.
struct THandlerGroupState {
    int Admitted = 0;
    std::deque<std::unique_ptr<THandlerWork>> Held;
};

// The threads that run the handlers. Queued work that has not started when the server stops is dropped with
// the connection it belongs to. An idle thread waits on a signal of its own, and new work wakes the thread
// that went idle last: under a moderate load the same few threads keep running, on warm caches and with the
// database connections they used a moment ago, instead of every request waking the thread idle longest.
//
// Work of a handler group runs on at most AGroupShare threads at once (0: no bound): beyond that it waits in
// its group's own line, in order, and enters the common queue when one of its group's pieces ends, so that a
// group whose work waits (a tenant's locked rows) never holds every thread. A piece that waited AGroupWait in
// that line (0: no limit) leaves it marked overdue, outside the group's share: its module refuses it at once,
// so that the line of a stuck group does not grow its waits without bound.
class THandlerPool {
public:
    using TClock = std::chrono::steady_clock;

    void Start(int ACount, int AGroupShare, std::chrono::milliseconds AGroupWait,
               std::vector<THandlerGroupState*> AGroups) {
        FGroupShare = AGroupShare;
        FGroupWait = AGroupWait;
        FGroups = std::move(AGroups);
        FStopping = false;
        FWorkers.clear();
        for (int i = 0; i < std::max(1, ACount); ++i)
            FWorkers.push_back(std::make_unique<TWorker>());
        for (auto& worker : FWorkers)
            FThreads.emplace_back([this, w = worker.get()] { Run(*w); });
        if (FGroupShare > 0 && FGroupWait.count() > 0 && !FGroups.empty())
            FKeeper = std::thread([this] { KeepLines(); });
    }
    void Submit(std::unique_ptr<THandlerWork> AWork) {
        TWorker* wake = nullptr;
        {
            std::lock_guard guard(FLock);
            if (auto* group = AWork->Group; group && FGroupShare > 0) {
                if (group->Admitted >= FGroupShare) {
                    AWork->HeldSince = TClock::now();
                    group->Held.push_back(std::move(AWork));
                    // The first in a line sets that line's next deadline.
                    if (group->Held.size() == 1 && FKeeper.joinable())
                        FKeeperWake.notify_one();
                    return;
                }
                ++group->Admitted;
            } else {
                AWork->Group = nullptr;
            }
            FQueue.push_back(std::move(AWork));
            wake = TakeIdle();
        }
        if (wake)
            wake->Wake.notify_one();
    }
    // Lets running work finish, drops what waits, joins the threads.
    void Stop() {
        std::deque<std::unique_ptr<THandlerWork>> dropped;
        {
            std::lock_guard guard(FLock);
            FStopping = true;
            dropped.swap(FQueue);
            for (auto* group : FGroups) {
                for (auto& work : group->Held)
                    dropped.push_back(std::move(work));
                group->Held.clear();
                group->Admitted = 0;
            }
            FIdle.clear();
        }
        for (auto& worker : FWorkers)
            worker->Wake.notify_all();
        FKeeperWake.notify_all();
        for (auto& thread : FThreads)
            thread.join();
        FThreads.clear();
        if (FKeeper.joinable())
            FKeeper.join();
        dropped.clear();
    }

private:
    struct TWorker {
        std::condition_variable Wake;
        bool Signalled = false;
    };

    // The thread that went idle last, signalled; null when every thread is busy. Under the lock.
    TWorker* TakeIdle() {
        if (FIdle.empty())
            return nullptr;
        TWorker* wake = FIdle.back();
        FIdle.pop_back();
        wake->Signalled = true;
        return wake;
    }

    bool Expired(const THandlerWork& AWork, TClock::time_point ANow) const {
        return FGroupWait.count() > 0 && AWork.HeldSince + FGroupWait <= ANow;
    }

    // The front of the group's line, overdue, into the common queue without a share of the group. Under the
    // lock.
    void ReleaseOverdue(THandlerGroupState& AGroup) {
        auto work = std::move(AGroup.Held.front());
        AGroup.Held.pop_front();
        work->Overdue = true;
        work->Group = nullptr;
        FQueue.push_back(std::move(work));
        if (TWorker* wake = TakeIdle())
            wake->Wake.notify_one();
    }

    // Watches the lines' oldest pieces and lets each go as overdue at its deadline.
    void KeepLines() {
        std::unique_lock lock(FLock);
        while (!FStopping) {
            const auto now = TClock::now();
            std::optional<TClock::time_point> next;
            for (auto* group : FGroups) {
                while (!group->Held.empty() && Expired(*group->Held.front(), now))
                    ReleaseOverdue(*group);
                if (!group->Held.empty()) {
                    const auto deadline = group->Held.front()->HeldSince + FGroupWait;
                    next = next ? std::min(*next, deadline) : deadline;
                }
            }
            if (next)
                FKeeperWake.wait_until(lock, *next);
            else
                FKeeperWake.wait(lock);
        }
    }

    void Run(TWorker& AWorker) {
        std::unique_lock lock(FLock);
        for (;;) {
            if (FQueue.empty()) {
                if (FStopping)
                    return;
                AWorker.Signalled = false;
                FIdle.push_back(&AWorker);
                AWorker.Wake.wait(lock, [&] { return FStopping || AWorker.Signalled; });
                continue;
            }
            auto work = std::move(FQueue.front());
            FQueue.pop_front();
            lock.unlock();
            auto* group = work->Group;
            try {
                work->Run();
            } catch (...) {
                // A failing handler must not take the thread with it; the handler answered what it could.
            }
            work = nullptr;
            lock.lock();
            // The group's next waiting piece takes the place, run by this thread or an idle one, whichever
            // comes first; those that waited too long leave as overdue.
            if (group && !FStopping) {
                const auto now = TClock::now();
                while (!group->Held.empty() && Expired(*group->Held.front(), now))
                    ReleaseOverdue(*group);
                if (group->Held.empty()) {
                    --group->Admitted;
                } else {
                    FQueue.push_back(std::move(group->Held.front()));
                    group->Held.pop_front();
                    if (TWorker* wake = TakeIdle())
                        wake->Wake.notify_one();
                }
            }
        }
    }

    std::mutex FLock;
    std::deque<std::unique_ptr<THandlerWork>> FQueue;
    std::vector<std::unique_ptr<TWorker>> FWorkers;
    // Idle threads, the one idle shortest last.
    std::vector<TWorker*> FIdle;
    std::vector<std::thread> FThreads;
    std::vector<THandlerGroupState*> FGroups;
    int FGroupShare = 0;
    std::chrono::milliseconds FGroupWait{0};
    std::thread FKeeper;
    std::condition_variable FKeeperWake;
    bool FStopping = false;
};

namespace bi = boost::intrusive;

struct TAddressShare;

// What the connection table knows of a connection: whether it is idle (waiting for its first request, or kept
// alive for its next) and so may be closed to make room, and the share of the address it counts against.
class TConnectionSlot {
public:
    using THook = bi::list_member_hook<bi::link_mode<bi::safe_link>>;
    virtual ~TConnectionSlot() = default;
    // The session, held while the table closes it; null when it is already going.
    virtual std::shared_ptr<TConnectionSlot> Keep() = 0;
    // Starts its first read (or handshake) on its own thread, later.
    virtual void Start() = 0;

    THook IdleHook, ShareHook;
    TAddressShare* Share = nullptr;
    std::string ShareKey;
    // The socket, shut down by the table from any thread: its pending read ends and the session with it.
    int Fd = -1;
    bool Admitted = false, Idle = false, Evicted = false;
};

using TIdleList =
    bi::list<TConnectionSlot,
             bi::member_hook<TConnectionSlot, TConnectionSlot::THook, &TConnectionSlot::IdleHook>,
             bi::constant_time_size<false>>;
using TShareIdleList =
    bi::list<TConnectionSlot,
             bi::member_hook<TConnectionSlot, TConnectionSlot::THook, &TConnectionSlot::ShareHook>,
             bi::constant_time_size<false>>;

// The connections of one address (or IPv6 /64): how many are open, and those idle, idle longest first.
struct TAddressShare {
    std::size_t Count = 0;
    TShareIdleList Idle;
};

struct TServerCore {
    THttpServerSettings Settings;
    std::vector<std::shared_ptr<THttpServerModule>> Modules;
    std::vector<TNetwork> TrustedProxies;

    // The connection table, under ConnectionLock: every open connection counted, the idle ones in the order
    // they went idle, and each address's share. Declared before the contexts, whose sessions it lists.
    std::mutex ConnectionLock;
    std::size_t Open = 0;     // admitted and not yet gone
    std::size_t Evicting = 0; // of those, closed to make room and still going
    TIdleList IdleConnections;
    std::unordered_map<std::string, TAddressShare> Shares;
    bool AnyPaused = false;

    // One context per socket thread, each run by its thread alone: a connection stays on the context it was
    // accepted onto, so the socket threads share no queue, lock or timer list. The acceptors live on the
    // first.
    std::vector<std::unique_ptr<net::io_context>> Iocs;
    // Keeps a context without connections running until the server stops.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> IocWork;
    std::atomic<std::size_t> NextIoc{0};
    std::unique_ptr<ssl::context> SslContext;
    std::vector<std::unique_ptr<TListener>> Listeners;
    std::vector<std::thread> Threads;
    THandlerPool Handlers;
    // The handler groups of the modules, by name, and each module's (none for a module without a group).
    std::map<std::string, std::unique_ptr<THandlerGroupState>> Groups;
    std::unordered_map<const THttpServerModule*, THandlerGroupState*> ModuleGroups;
    std::atomic<bool> Running{false};
    std::atomic<bool> Stopping{false};
    std::mutex Lock;

    THttpServerModule* FindModule(const TListener& AListener, std::string_view APath) const {
        THttpServerModule* best = nullptr;
        for (const auto& module : Modules) {
            const auto& prefix = module->Prefix();
            if (prefix.Port != AListener.Port || prefix.Secure() != AListener.Secure ||
                !prefix.Matches(APath))
                continue;
            if (!best || prefix.Path.size() > best->Prefix().Path.size())
                best = module.get();
        }
        return best;
    }

    bool TrustedProxy(const net::ip::address& AAddress) const {
        return std::any_of(TrustedProxies.begin(), TrustedProxies.end(),
                           [&](const TNetwork& n) { return n.Contains(AAddress); });
    }

    net::io_context& AcceptIoc() { return *Iocs.front(); }
    // The context of the next connection, in turn.
    net::io_context& SessionIoc() {
        return *Iocs[NextIoc.fetch_add(1, std::memory_order_relaxed) % Iocs.size()];
    }

    void Accept(TListener& AListener);
    void OnAccepted(TListener& AListener, beast::error_code ec, tcp::socket socket);

    enum class TAdmission { Admitted, Refused, Waiting };

    // A new connection counted against the table (and its address's share, unless ABounded is false: a
    // trusted proxy carries many callers). At the address's share the address's own connection idle longest
    // is closed for it, and with none of those idle the new one is refused. At the table's limit the one idle
    // longest of all is closed for it; with none idle it waits, not started, until one goes idle or ends, and
    // the listener accepts nothing more meanwhile.
    TAdmission Admit(const std::shared_ptr<TConnectionSlot>& ASlot, std::string AKey, bool ABounded) {
        TAfterLock after;
        std::lock_guard guard(ConnectionLock);
        if (ABounded && Settings.MaxConnectionsPerAddress > 0) {
            auto& share = Shares[AKey];
            if (share.Count >= Settings.MaxConnectionsPerAddress && !EvictOldest(share.Idle, after)) {
                if (share.Count == 0)
                    Shares.erase(AKey);
                return TAdmission::Refused;
            }
            ++share.Count;
            ASlot->Share = &share;
            ASlot->ShareKey = std::move(AKey);
        }
        if (!Waiting.empty() ||
            (Open - Evicting >= Settings.MaxConnections && !EvictOldest(IdleConnections, after))) {
            Waiting.push_back(ASlot);
            return TAdmission::Waiting;
        }
        ASlot->Admitted = true;
        ++Open;
        return TAdmission::Admitted;
    }

    // The connection now waits for a request: it may be closed to make room. A connection waiting for a place
    // takes this one's, and a listener paused at the limit accepts again.
    void MarkIdle(TConnectionSlot& ASlot) {
        TAfterLock after;
        std::lock_guard guard(ConnectionLock);
        if (ASlot.Idle || ASlot.Evicted || !ASlot.Admitted)
            return;
        ASlot.Idle = true;
        IdleConnections.push_back(ASlot);
        if (ASlot.Share)
            ASlot.Share->Idle.push_back(ASlot);
        MakeRoom(after);
    }

    // The connection has a request to answer; false when the table closed it meanwhile.
    bool MarkBusy(TConnectionSlot& ASlot) {
        std::lock_guard guard(ConnectionLock);
        Unlink(ASlot);
        return !ASlot.Evicted;
    }

    // A session ended: it leaves the table, and its place goes to a waiting connection or the listener.
    void Release(TConnectionSlot& ASlot) {
        TAfterLock after;
        std::lock_guard guard(ConnectionLock);
        Unlink(ASlot);
        if (ASlot.Share && --ASlot.Share->Count == 0)
            Shares.erase(ASlot.ShareKey);
        if (!ASlot.Admitted)
            return;
        --Open;
        if (ASlot.Evicted)
            --Evicting;
        MakeRoom(after);
    }

    // Whether the listener should wait: the table full and nothing idle to make room, or a connection
    // waiting for its place. Marks it paused then.
    bool PauseAtLimit(TListener& AListener) {
        std::lock_guard guard(ConnectionLock);
        if (Waiting.empty() && (Open - Evicting < Settings.MaxConnections || !IdleConnections.empty()))
            return false;
        AListener.Paused = true;
        AnyPaused = true;
        return true;
    }

    // The connections waiting for a place go with the server.
    void DropWaiting() {
        std::deque<std::shared_ptr<TConnectionSlot>> waiting;
        {
            std::lock_guard guard(ConnectionLock);
            waiting.swap(Waiting);
        }
    }

private:
    // What the table does once its lock is let go: sessions closed to make room are released (the last hold
    // of one ends it, and its end takes the lock), and sessions given a place are started.
    struct TAfterLock {
        std::vector<std::shared_ptr<TConnectionSlot>> Closing, Starting;
        ~TAfterLock() {
            for (auto& slot : Starting)
                slot->Start();
        }
    };

    // Under the lock.
    void Unlink(TConnectionSlot& ASlot) {
        if (ASlot.IdleHook.is_linked())
            IdleConnections.erase(IdleConnections.iterator_to(ASlot));
        if (ASlot.Share && ASlot.ShareHook.is_linked())
            ASlot.Share->Idle.erase(ASlot.Share->Idle.iterator_to(ASlot));
        ASlot.Idle = false;
    }

    // Closes the first connection of the list that is still there; false when there is none. Under the lock.
    template <class TList> bool EvictOldest(TList& AList, TAfterLock& AAfter) {
        while (!AList.empty()) {
            TConnectionSlot& slot = AList.front();
            auto keep = slot.Keep();
            Unlink(slot);
            // One already going (its socket maybe closed) is counted out when it goes.
            if (!keep)
                continue;
            AAfter.Closing.push_back(std::move(keep));
            slot.Evicted = true;
            ++Evicting;
            // Its pending read ends with the end of the stream, on its own thread; nothing else of the
            // session is touched here.
            ::shutdown(slot.Fd, SHUT_RDWR);
            return true;
        }
        return false;
    }

    // A place, or an idle connection to close, goes to the connections waiting for one, then to the paused
    // listeners. Under the lock.
    void MakeRoom(TAfterLock& AAfter) {
        if (Stopping)
            return;
        while (!Waiting.empty() &&
               (Open - Evicting < Settings.MaxConnections || EvictOldest(IdleConnections, AAfter))) {
            auto slot = std::move(Waiting.front());
            Waiting.pop_front();
            slot->Admitted = true;
            ++Open;
            AAfter.Starting.push_back(std::move(slot));
        }
        if (!AnyPaused || !Waiting.empty())
            return;
        AnyPaused = false;
        for (auto& listener : Listeners)
            if (listener->Paused) {
                listener->Paused = false;
                net::post(AcceptIoc(), [this, l = listener.get()] { Accept(*l); });
            }
    }

    // Accepted at the limit with nothing idle: not started until a place is free, oldest first.
    std::deque<std::shared_ptr<TConnectionSlot>> Waiting;
};

struct THttpServer::TImpl : TServerCore {};

namespace {

// The bytes of a request's request line and fields, as the header limit counts them.
std::size_t FieldBytes(const http::request<http::string_body>& ARequest) {
    std::size_t bytes = ARequest.method_string().size() + ARequest.target().size() + 12;
    for (const auto& field : ARequest)
        bytes += field.name_string().size() + field.value().size() + 4;
    return bytes;
}

} // namespace

// One connection: reads requests one after the other, hands each to the handler threads and writes the answer
// on the connection's strand; keeps it alive while both sides want it.
template <class TDerived> class TSession : public TConnectionSlot {
public:
    TSession(TServerCore& AServer, TListener& AListener, std::string APeer, bool APeerTrusted)
        : FServer(AServer), FListener(AListener), FBuffer(AServer.Settings.MaxHeaderSize + 64 * 1024),
          FRemoteIp(std::move(APeer)), FPeerTrusted(APeerTrusted) {}
    ~TSession() override { FServer.Release(*this); }
    std::shared_ptr<TConnectionSlot> Keep() override { return Self().weak_from_this().lock(); }

protected:
    TDerived& Self() { return static_cast<TDerived&>(*this); }

    void DoRead() {
        if (FDiscardBody) {
            // The body of a request answered from its headers, small enough to be read and dropped so that
            // the connection stays open.
            FDiscardBody = false;
            beast::get_lowest_layer(Self().Stream()).expires_after(FServer.Settings.ReadTimeout);
            http::async_read(Self().Stream(), FBuffer, *FParser,
                             [self = Self().shared_from_this()](beast::error_code ec, std::size_t) {
                                 if (ec)
                                     return self->DoClose();
                                 self->FParser.reset();
                                 self->DoRead();
                             });
            return;
        }
        FParser.emplace();
        // At most what the library's fields can hold, so that no header field can be longer than they take.
        FParser->header_limit(
            static_cast<std::uint32_t>(std::min<std::size_t>(FServer.Settings.MaxHeaderSize, 64 * 1024)));
        FParser->body_limit(FServer.Settings.MaxBodySize);
        beast::get_lowest_layer(Self().Stream())
            .expires_after(FFirst ? FServer.Settings.FirstRequestTimeout : FServer.Settings.KeepAliveTimeout);
        FFirst = false;
        // Waiting for a request, the connection may be closed to make room for another: marked before the
        // read starts, so that the read's end always comes after.
        FServer.MarkIdle(*this);
        http::async_read_header(
            Self().Stream(), FBuffer, *FParser,
            [self = Self().shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
    }

    void OnHeader(beast::error_code ec) {
        if (ec)
            return OnRead(ec);
        if (!FServer.MarkBusy(*this))
            return Self().DoClose();
        // Only chunked framing is understood; a body in another coding cannot be read, so it is not guessed
        // at.
        const auto coding = FParser->get()[http::field::transfer_encoding];
        if (!coding.empty() && !Platform::Rtl::SameText(Platform::Rtl::Trim(std::string(coding)), "chunked"))
            return SendError(501, "Not Implemented");
        FPending = MakeWork();
        if (FParser->is_done())
            return OnRead(ec);
        // A caller the module refuses whatever the body says is answered before the body is read.
        if (FPending->Module && FPending->Module->AnswersBeforeBody(FPending->Context.Request())) {
            FPending->HeaderRun = true;
            FPending->Context.Request().SetHeadersOnly(true);
            FServer.Handlers.Submit(std::move(FPending));
            return;
        }
        ReadBody();
    }

    // The body is read and parsed here rather than by the library's read loop: a trailer field longer than
    // the library's fields can hold (64 KiB) raises from inside its parser, and that loop would let it out of
    // the socket thread with the connection left open and unanswered. Here it is a trailer beyond the header
    // limit, 431.
    void ReadBody() {
        beast::get_lowest_layer(Self().Stream()).expires_after(FServer.Settings.ReadTimeout);
        FParser->eager(true);
        ParseBody();
    }

    void ParseBody() {
        beast::error_code ec;
        while (FBuffer.size() > 0 && !FParser->is_done()) {
            std::size_t used = 0;
            try {
                used = FParser->put(FBuffer.data(), ec);
            } catch (const std::length_error&) {
                return OnRead(http::error::header_limit);
            }
            FBuffer.consume(used);
            if (ec == http::error::need_more) {
                ec = {};
                break;
            }
            if (ec)
                return OnRead(ec);
        }
        if (FParser->is_done())
            return OnRead({});
        if (FBuffer.size() >= FBuffer.max_size())
            return OnRead(http::error::buffer_overflow);
        const std::size_t room = std::min<std::size_t>(FBuffer.max_size() - FBuffer.size(), 64 * 1024);
        Self().Stream().async_read_some(FBuffer.prepare(room), [self = Self().shared_from_this()](
                                                                   beast::error_code e, std::size_t n) {
            self->FBuffer.commit(n);
            if (e)
                return self->OnRead(e == net::error::eof ? beast::error_code(http::error::end_of_stream) : e);
            self->ParseBody();
        });
    }

    void OnRead(beast::error_code ec) {
        if (ec)
            FPending.reset();
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == net::error::operation_aborted)
            return Self().DoClose();
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return SendError(431, "Request Header Fields Too Large");
        if (ec == http::error::body_limit)
            return SendError(413, "Payload Too Large");
        if (ec && ec.category() == http::make_error_code(http::error::bad_target).category())
            return SendError(400, "Bad Request");
        if (ec)
            return Self().DoClose();
        // A chunked body's trailer fields count against the header limit like the header's own.
        if (FParser->chunked() && FieldBytes(FParser->get()) > FServer.Settings.MaxHeaderSize) {
            FPending.reset();
            return SendError(431, "Request Header Fields Too Large");
        }
        Answer();
    }

    // A request that could not be read is answered without a handler and the connection ends.
    void SendError(int AStatus, const std::string& AText) {
        auto res =
            std::make_shared<http::response<http::string_body>>(static_cast<http::status>(AStatus), 11);
        res->set(http::field::content_type, "text/plain");
        res->body() = AText;
        res->keep_alive(false);
        res->prepare_payload();
        Write(res, false);
    }

    // The request's context travels to the handler thread inside its piece of work, one allocation for both.
    struct TRequestWork final : THandlerWork {
        std::shared_ptr<TDerived> Session;
        THttpServerContext Context;
        THttpServerModule* Module = nullptr;
        unsigned Version = 11;
        bool KeepAlive = false, Head = false;
        // Run with the headers alone, the body still unread.
        bool HeaderRun = false;
        void Run() override { Session->Handle(*this); }
    };

    // The request as its headers give it, body still empty, and the module its path names.
    std::unique_ptr<TRequestWork> MakeWork() {
        auto& req = FParser->get();
        auto work = std::make_unique<TRequestWork>();
        THttpHeaders headers;
        std::size_t count = 0;
        for (auto it = req.begin(); it != req.end(); ++it)
            ++count;
        headers.Reserve(count);
        for (const auto& field : req)
            headers.Add(std::string(field.name_string()), std::string(field.value()));
        std::int64_t contentLength = 0;
        if (auto text = req[http::field::content_length]; !text.empty())
            std::from_chars(text.data(), text.data() + text.size(), contentLength);
        // Through a trusted proxy the caller is the address the proxy forwards.
        std::string remoteIp = FPeerTrusted ? ForwardedAddress(req) : std::string();
        if (remoteIp.empty())
            remoteIp = FRemoteIp;
        const unsigned version = req.version();
        work->Context.Request().Assign(std::string(req.method_string()), std::string(req.target()),
                                       static_cast<int>(version / 10), static_cast<int>(version % 10),
                                       std::move(remoteIp), std::move(headers), {}, contentLength);
        work->Session = Self().shared_from_this();
        work->Version = version;
        work->KeepAlive = req.keep_alive();
        work->Head = req.method() == http::verb::head;
        work->Module = FServer.FindModule(FListener, work->Context.Request().UriPath());
        if (work->Module)
            if (auto found = FServer.ModuleGroups.find(work->Module); found != FServer.ModuleGroups.end())
                work->Group = found->second;
        return work;
    }

    void Answer() {
        // A request handed on whole after a run on its headers alone is made anew from the parser.
        auto work = FPending ? std::move(FPending) : MakeWork();
        work->Context.Request().SetContent(std::move(FParser->get().body()));
        FParser.reset();
        FServer.Handlers.Submit(std::move(work));
    }

    // On a handler thread: the module answers, the response is built here and written on the strand.
    void Handle(TRequestWork& AWork) {
        THttpServerContext& AContext = AWork.Context;
        auto& response = AContext.Response();
        response.SetProtocol(AContext.Request().Protocol());
        bool keepAlive = AWork.KeepAlive;
        {
            THttpServerContext::TScope scope(AContext);
            try {
                if (!AWork.Module)
                    throw EHttpServerException(404, "Not Found");
                if (AWork.Overdue)
                    AWork.Module->ProcessOverdue(AContext);
                else
                    AWork.Module->ProcessRequest(AContext);
            } catch (const EHttpServerException& e) {
                keepAlive = Refuse(response, e.StatusCode(), e.what()) && keepAlive;
            } catch (...) {
                keepAlive = Refuse(response, 500, "Internal Server Error") && keepAlive;
            }
            if (AWork.HeaderRun && AContext.Request().BodyWanted() && !response.HeadersSent() &&
                !response.Closed()) {
                // Nothing refused the caller: the body is read, and the whole request handed on again.
                net::dispatch(Self().Stream().get_executor(),
                              [self = Self().shared_from_this()] { self->ReadBody(); });
                return;
            }
            try {
                response.Close();
            } catch (...) {
                keepAlive = false;
            }
        }
        if (AWork.HeaderRun) {
            // The unread body of an answered request: a small one is read and dropped after the answer, so
            // that the connection stays open; with a larger one, or one of unknown size, the connection ends.
            const auto& request = AContext.Request();
            if (FParser->chunked() || request.ContentLength() < 0 ||
                static_cast<std::uint64_t>(request.ContentLength()) > MaxDroppedBody)
                keepAlive = false;
            FDiscardBody = keepAlive;
        }
        auto res = std::make_shared<http::response<http::string_body>>();
        res->version(AWork.Version);
        res->result(static_cast<unsigned>(response.StatusCode()));
        res->reason(HeaderSafe(response.StatusReason()));
        for (const auto& [name, value] : response.Headers().Items()) {
            if (name.empty() || Platform::Rtl::SameText(name, "Content-Length") ||
                Platform::Rtl::SameText(name, "Transfer-Encoding") ||
                Platform::Rtl::SameText(name, "Connection"))
                continue;
            res->insert(HeaderSafe(name), HeaderSafe(value));
        }
        if (!response.ContentType().empty())
            res->set(http::field::content_type, HeaderSafe(response.ContentType()));
        const int status = response.StatusCode();
        const bool noBody = status < 200 || status == 204 || status == 304;
        res->body() = noBody ? std::string() : response.TakeSentBody();
        res->keep_alive(keepAlive);
        if (AWork.Head) {
            auto size = res->body().size();
            res->body().clear();
            res->content_length(size);
        } else if (!noBody)
            res->prepare_payload();
        Self().Send(res, keepAlive);
    }

    // Answers an error raised by the handler; a response whose headers already went out cannot change its
    // status, so the connection ends after it.
    static bool Refuse(THttpServerResponse& AResponse, int AStatus, const std::string& AMessage) {
        if (AResponse.HeadersSent())
            return false;
        try {
            AResponse.SetStatusCode(AStatus);
            AResponse.SetStatusReason({});
            AResponse.SetContentType("text/plain");
            AResponse.Write(AMessage);
        } catch (...) {
            return false;
        }
        return true;
    }

    void Write(const std::shared_ptr<http::response<http::string_body>>& AResponse, bool AKeepAlive) {
        beast::get_lowest_layer(Self().Stream()).expires_after(FServer.Settings.ReadTimeout);
        http::async_write(
            Self().Stream(), *AResponse,
            [self = Self().shared_from_this(), AResponse, AKeepAlive](beast::error_code ec, std::size_t) {
                if (ec || !AKeepAlive)
                    return self->DoClose();
                self->DoRead();
            });
    }

    TServerCore& FServer;
    TListener& FListener;
    beast::flat_buffer FBuffer;
    std::optional<http::request_parser<http::string_body>> FParser;
    // The request whose headers were read, while its body is read.
    std::unique_ptr<TRequestWork> FPending;
    bool FFirst = true;
    // The body of the request answered last is still to be read, and dropped, before the next request.
    bool FDiscardBody = false;
    // The peer's address, as the caller's address of its requests unless a trusted proxy forwards another.
    std::string FRemoteIp;
    bool FPeerTrusted = false;

    // The caller a trusted proxy names: the last address of "X-Forwarded-For" (its lines in order) that is
    // not a trusted proxy itself, or the first when all are; empty when the header is missing or what the
    // last proxy added is no address.
    std::string ForwardedAddress(const http::request<http::string_body>& ARequest) const {
        std::vector<std::string_view> hops;
        for (const auto& field : ARequest) {
            if (!beast::iequals(field.name_string(), "X-Forwarded-For"))
                continue;
            const std::string_view value(field.value().data(), field.value().size());
            for (std::size_t start = 0; start <= value.size();) {
                const auto comma = std::min(value.find(',', start), value.size());
                hops.push_back(value.substr(start, comma - start));
                start = comma + 1;
            }
        }
        std::string found;
        for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
            std::string text = Platform::Rtl::Trim(std::string(*hop));
            boost::system::error_code ec;
            const auto address = PlainAddress(net::ip::make_address(text, ec));
            if (ec)
                break;
            found = address.to_string();
            if (!FServer.TrustedProxy(address))
                break;
        }
        return found;
    }
};

class TPlainSession : public TSession<TPlainSession>, public std::enable_shared_from_this<TPlainSession> {
public:
    TPlainSession(tcp::socket&& ASocket, TServerCore& AServer, TListener& AListener, std::string APeer,
                  bool APeerTrusted)
        : TSession(AServer, AListener, std::move(APeer), APeerTrusted), FStream(std::move(ASocket)) {
        Fd = FStream.socket().native_handle();
    }
    beast::tcp_stream& Stream() { return FStream; }
    void Start() override {
        net::post(FStream.get_executor(), [self = shared_from_this()] { self->Run(); });
    }
    void Run() {
        // Reads and writes of the socket threads wait in the reactor either way; the flag only makes the
        // handler thread's write below give up instead of blocking when the socket takes no more.
        beast::error_code ec;
        FStream.socket().non_blocking(true, ec);
        net::dispatch(FStream.get_executor(), [self = shared_from_this()] { self->DoRead(); });
    }
    void DoClose() {
        beast::error_code ec;
        FStream.socket().shutdown(tcp::socket::shutdown_send, ec);
    }
    // On the handler thread, once the handler is done: nothing else of the connection runs until its next
    // read starts, so the handler thread writes the answer itself as far as the socket takes it at once, and
    // starts that read. Waking a socket thread for every answer cost as much as the rest of a short request.
    // Whatever the socket does not take at once (a slow reader, a large body) the socket thread writes.
    void Send(const std::shared_ptr<http::response<http::string_body>>& AResponse, bool AKeepAlive) {
        auto serializer = std::make_shared<http::response_serializer<http::string_body>>(*AResponse);
        beast::error_code ec;
        while (!ec && !serializer->is_done())
            http::write_some(FStream.socket(), *serializer, ec);
        if (!serializer->is_done()) {
            net::dispatch(FStream.get_executor(),
                          [self = shared_from_this(), AResponse, serializer, AKeepAlive] {
                              self->WriteRest(AResponse, serializer, AKeepAlive);
                          });
            return;
        }
        if (!AKeepAlive)
            return DoClose();
        DoRead();
    }

private:
    void WriteRest(const std::shared_ptr<http::response<http::string_body>>& AResponse,
                   const std::shared_ptr<http::response_serializer<http::string_body>>& ASerializer,
                   bool AKeepAlive) {
        FStream.expires_after(FServer.Settings.ReadTimeout);
        http::async_write(FStream, *ASerializer,
                          [self = shared_from_this(), AResponse, ASerializer,
                           AKeepAlive](beast::error_code ec, std::size_t) {
                              if (ec || !AKeepAlive)
                                  return self->DoClose();
                              self->DoRead();
                          });
    }

    friend class TSession<TPlainSession>;
    beast::tcp_stream FStream;
};

class TSslSession : public TSession<TSslSession>, public std::enable_shared_from_this<TSslSession> {
public:
    TSslSession(tcp::socket&& ASocket, ssl::context& AContext, TServerCore& AServer, TListener& AListener,
                std::string APeer, bool APeerTrusted)
        : TSession(AServer, AListener, std::move(APeer), APeerTrusted),
          FStream(std::move(ASocket), AContext) {
        Fd = beast::get_lowest_layer(FStream).socket().native_handle();
    }
    beast::ssl_stream<beast::tcp_stream>& Stream() { return FStream; }
    void Start() override {
        net::post(FStream.get_executor(), [self = shared_from_this()] { self->Run(); });
    }
    // On the handler thread, once the handler is done: nothing else of the connection runs until its next
    // read starts, so the write is started here. The library encrypts the answer and sends what the socket
    // takes at once before it returns (a TLS record is never left half-written: the rest goes on as the
    // same write); what follows runs on the socket thread. Handing the answer to the socket thread instead
    // held it up, on a busy machine, by the time the socket thread took to wake: the largest part of the
    // slowest answers.
    void Send(const std::shared_ptr<http::response<http::string_body>>& AResponse, bool AKeepAlive) {
        Write(AResponse, AKeepAlive);
    }
    void Run() {
        net::dispatch(FStream.get_executor(), [self = shared_from_this()] {
            beast::get_lowest_layer(self->FStream).expires_after(self->FServer.Settings.FirstRequestTimeout);
            // Until its first request is in, a connection may be closed to make room for another.
            self->FServer.MarkIdle(*self);
            self->FStream.async_handshake(ssl::stream_base::server, [self](beast::error_code ec) {
                if (!ec)
                    self->DoRead();
            });
        });
    }
    void DoClose() {
        beast::get_lowest_layer(FStream).expires_after(std::chrono::seconds(5));
        FStream.async_shutdown([self = shared_from_this()](beast::error_code) {});
    }

private:
    friend class TSession<TSslSession>;
    beast::ssl_stream<beast::tcp_stream> FStream;
};

void TServerCore::Accept(TListener& AListener) {
    AListener.Acceptor->async_accept(SessionIoc(),
                                     [this, &AListener](beast::error_code ec, tcp::socket socket) {
                                         OnAccepted(AListener, ec, std::move(socket));
                                     });
}

void TServerCore::OnAccepted(TListener& AListener, beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !AListener.Acceptor->is_open() || Stopping)
        return;
    if (ec == net::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
        ec == net::error::no_buffer_space || ec == net::error::no_memory) {
        // Out of descriptors or memory: the waiting connection stays in the backlog, and accepting again at
        // once would only spin. Try again a little later, when other connections may have closed.
        AListener.Retry->expires_after(std::chrono::milliseconds(100));
        AListener.Retry->async_wait([this, &AListener](beast::error_code e) {
            if (!e && !Stopping)
                Accept(AListener);
        });
        return;
    }
    if (!ec) {
        socket.set_option(tcp::no_delay(true), ec);
        const auto remote = socket.remote_endpoint(ec);
        if (!ec) {
            const auto address = PlainAddress(remote.address());
            const bool trusted = TrustedProxy(address);
            std::shared_ptr<TConnectionSlot> session;
            if (AListener.Secure)
                session = std::make_shared<TSslSession>(std::move(socket), *SslContext, *this, AListener,
                                                        address.to_string(), trusted);
            else
                session = std::make_shared<TPlainSession>(std::move(socket), *this, AListener,
                                                          address.to_string(), trusted);
            switch (Admit(session, ShareKey(address), !trusted)) {
            case TAdmission::Admitted:
                session->Start();
                break;
            case TAdmission::Waiting:
                // The listener pauses with it (below): the next place, or idle connection, is its.
            case TAdmission::Refused:
                break;
            }
            // A session refused its place goes here, and its connection with it.
        }
    }
    if (PauseAtLimit(AListener))
        return;
    Accept(AListener);
}

THttpServer::THttpServer(THttpServerSettings ASettings) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Settings = std::move(ASettings);
}

THttpServer::~THttpServer() {
    Stop();
}

void THttpServer::AddModule(std::shared_ptr<THttpServerModule> AModule) {
    if (!AModule)
        throw Platform::Rtl::EArgumentException("Module required");
    std::lock_guard guard(FImpl->Lock);
    if (FImpl->Running)
        throw EHttpServerConfigError("Modules are added before the server starts");
    const auto& prefix = AModule->Prefix();
    for (const auto& other : FImpl->Modules) {
        const auto& o = other->Prefix();
        if (o.Port == prefix.Port && o.Secure() != prefix.Secure())
            throw EHttpServerConfigError("Port " + std::to_string(prefix.Port) +
                                         " is served both as http and https");
        if (o.Port == prefix.Port && o.Path == prefix.Path)
            throw EHttpServerConfigError("URL prefix " + AModule->BaseUrl() + " is served twice");
    }
    FImpl->Modules.push_back(std::move(AModule));
}

const std::vector<std::shared_ptr<THttpServerModule>>& THttpServer::Modules() const {
    return FImpl->Modules;
}

void THttpServer::Start() {
    std::lock_guard guard(FImpl->Lock);
    if (FImpl->Running)
        return;
    auto& impl = *FImpl;
    impl.TrustedProxies.clear();
    for (const auto& text : impl.Settings.TrustedProxies) {
        auto network = ParseNetwork(Platform::Rtl::Trim(text));
        if (!network)
            throw EHttpServerConfigError("Invalid trusted proxy \"" + text + "\"");
        impl.TrustedProxies.push_back(*network);
    }
    impl.IocWork.clear();
    impl.Iocs.clear();
    for (int i = 0; i < std::max(1, impl.Settings.WorkerThreads); ++i) {
        impl.Iocs.push_back(std::make_unique<net::io_context>(1));
        // A context makes its reactor (descriptors of its own) with its first socket and timer: made now, so
        // that a process out of descriptors later still accepts, just later.
        tcp::socket socket(*impl.Iocs.back());
        net::steady_timer timer(*impl.Iocs.back());
    }
    impl.Listeners.clear();
    std::map<unsigned short, std::unique_ptr<TListener>> byPort;
    for (const auto& module : impl.Modules) {
        const auto& prefix = module->Prefix();
        auto& listener = byPort[prefix.Port];
        if (!listener) {
            listener = std::make_unique<TListener>();
            listener->Port = prefix.Port;
            listener->Secure = prefix.Secure();
            listener->Host = prefix.Host;
        } else if (!AnyHost(listener->Host) && (AnyHost(prefix.Host) || prefix.Host != listener->Host)) {
            listener->Host = "+";
        }
    }
    try {
        bool secure =
            std::any_of(byPort.begin(), byPort.end(), [](const auto& p) { return p.second->Secure; });
        if (secure) {
            if (impl.Settings.CertificateFile.empty() || impl.Settings.PrivateKeyFile.empty())
                throw EHttpServerConfigError(
                    "An https prefix needs the certificate and private key settings");
            impl.SslContext = std::make_unique<ssl::context>(ssl::context::tls_server);
            impl.SslContext->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                         ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                                         ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
            boost::system::error_code ec;
            impl.SslContext->use_certificate_chain_file(impl.Settings.CertificateFile, ec);
            if (!ec)
                impl.SslContext->use_private_key_file(impl.Settings.PrivateKeyFile, ssl::context::pem, ec);
            if (ec)
                throw EHttpServerConfigError("Cannot load the TLS certificate: " + ec.message());
        }
        tcp::resolver resolver(impl.AcceptIoc());
        for (auto& [port, entry] : byPort) {
            // A named reference: clang before 16 does not let a lambda capture a structured binding.
            auto& listener = entry;
            boost::system::error_code ec;
            // Any address: both families on one IPv6 socket, or IPv4 alone where the system has no IPv6.
            tcp::endpoint endpoint(net::ip::address_v6::any(), port);
            if (!AnyHost(listener->Host)) {
                auto results = resolver.resolve(listener->Host, std::to_string(port), ec);
                if (ec || results.empty())
                    throw EHttpServerConfigError("Cannot resolve host " + listener->Host);
                endpoint = *results.begin();
            }
            const auto listen = [&](const tcp::endpoint& AEndpoint, bool ABothFamilies) {
                ec.clear();
                listener->Acceptor = std::make_unique<tcp::acceptor>(impl.AcceptIoc());
                listener->Acceptor->open(AEndpoint.protocol(), ec);
                if (!ec && ABothFamilies)
                    listener->Acceptor->set_option(net::ip::v6_only(false), ec);
                if (!ec)
                    listener->Acceptor->set_option(net::socket_base::reuse_address(true), ec);
                if (!ec)
                    listener->Acceptor->bind(AEndpoint, ec);
                if (!ec)
                    listener->Acceptor->listen(net::socket_base::max_listen_connections, ec);
            };
            if (AnyHost(listener->Host)) {
                listen(endpoint, true);
                if (ec)
                    listen(tcp::endpoint(net::ip::address_v4::any(), port), false);
            } else {
                listen(endpoint, false);
            }
            if (ec)
                throw EHttpServerConfigError("Cannot listen on port " + std::to_string(port) + ": " +
                                             ec.message());
            impl.Listeners.push_back(std::move(listener));
        }
    } catch (...) {
        // Every acceptor, also the one of the port that failed, goes before the context it was made on.
        byPort.clear();
        impl.Listeners.clear();
        impl.SslContext.reset();
        impl.Iocs.clear();
        throw;
    }
    impl.Stopping = false;
    for (auto& listener : impl.Listeners) {
        listener->Retry = std::make_unique<net::steady_timer>(impl.AcceptIoc());
        impl.Accept(*listener);
    }
    impl.Groups.clear();
    impl.ModuleGroups.clear();
    std::vector<THandlerGroupState*> groups;
    for (const auto& module : impl.Modules) {
        if (module->HandlerGroup().empty())
            continue;
        auto& group = impl.Groups[module->HandlerGroup()];
        if (!group) {
            group = std::make_unique<THandlerGroupState>();
            groups.push_back(group.get());
        }
        impl.ModuleGroups[module.get()] = group.get();
    }
    impl.Handlers.Start(impl.Settings.HandlerThreads, impl.Settings.HandlerThreadsPerGroup,
                        impl.Settings.HandlerGroupWait, std::move(groups));
    impl.Running = true;
    for (auto& ioc : impl.Iocs) {
        impl.IocWork.push_back(net::make_work_guard(*ioc));
        impl.Threads.emplace_back([ioc = ioc.get()] {
            for (;;) {
                try {
                    ioc->run();
                    return;
                } catch (...) {
                    // A failing handler must not take the worker with it.
                }
            }
        });
    }
}

void THttpServer::Stop() {
    std::lock_guard guard(FImpl->Lock);
    auto& impl = *FImpl;
    if (!impl.Running)
        return;
    impl.Stopping = true;
    for (auto& listener : impl.Listeners)
        net::post(impl.AcceptIoc(), [&listener] {
            beast::error_code ec;
            listener->Acceptor->close(ec);
            listener->Retry->cancel();
        });
    impl.IocWork.clear();
    for (auto& ioc : impl.Iocs)
        ioc->stop();
    for (auto& thread : impl.Threads)
        thread.join();
    impl.Threads.clear();
    // Handlers still running finish (their answers go nowhere); those not yet started are dropped.
    impl.Handlers.Stop();
    impl.DropWaiting();
    // Destroying the contexts frees the pending handlers and with them every session and its socket.
    impl.Listeners.clear();
    impl.Iocs.clear();
    impl.SslContext.reset();
    impl.Running = false;
}

bool THttpServer::IsRunning() const {
    return FImpl->Running;
}

std::size_t THttpServer::OpenConnections() const {
    std::lock_guard guard(FImpl->ConnectionLock);
    return FImpl->Open;
}

std::size_t THttpServer::IdleConnections() const {
    std::lock_guard guard(FImpl->ConnectionLock);
    return FImpl->IdleConnections.size();
}

} // namespace Platform::Http

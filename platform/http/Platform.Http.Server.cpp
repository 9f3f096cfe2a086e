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
#include <thread>
#include <unordered_map>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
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
// group whose work waits (a tenant's locked rows) never holds every thread.
class THandlerPool {
public:
    void Start(int ACount, int AGroupShare, std::vector<THandlerGroupState*> AGroups) {
        FGroupShare = AGroupShare;
        FGroups = std::move(AGroups);
        FStopping = false;
        FWorkers.clear();
        for (int i = 0; i < std::max(1, ACount); ++i)
            FWorkers.push_back(std::make_unique<TWorker>());
        for (auto& worker : FWorkers)
            FThreads.emplace_back([this, w = worker.get()] { Run(*w); });
    }
    void Submit(std::unique_ptr<THandlerWork> AWork) {
        TWorker* wake = nullptr;
        {
            std::lock_guard guard(FLock);
            if (auto* group = AWork->Group; group && FGroupShare > 0) {
                if (group->Admitted >= FGroupShare) {
                    group->Held.push_back(std::move(AWork));
                    return;
                }
                ++group->Admitted;
            } else {
                AWork->Group = nullptr;
            }
            FQueue.push_back(std::move(AWork));
            if (FIdle.empty())
                return;
            wake = FIdle.back();
            FIdle.pop_back();
            wake->Signalled = true;
        }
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
        for (auto& thread : FThreads)
            thread.join();
        FThreads.clear();
        dropped.clear();
    }

private:
    struct TWorker {
        std::condition_variable Wake;
        bool Signalled = false;
    };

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
            // comes first.
            if (group && !FStopping) {
                if (group->Held.empty()) {
                    --group->Admitted;
                } else {
                    FQueue.push_back(std::move(group->Held.front()));
                    group->Held.pop_front();
                    if (!FIdle.empty()) {
                        TWorker* wake = FIdle.back();
                        FIdle.pop_back();
                        wake->Signalled = true;
                        wake->Wake.notify_one();
                    }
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
    bool FStopping = false;
};

struct TServerCore {
    THttpServerSettings Settings;
    std::vector<std::shared_ptr<THttpServerModule>> Modules;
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
    std::atomic<std::size_t> Connections{0};
    std::mutex Lock;
    std::mutex AcceptLock;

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

    net::io_context& AcceptIoc() { return *Iocs.front(); }
    // The context of the next connection, in turn.
    net::io_context& SessionIoc() {
        return *Iocs[NextIoc.fetch_add(1, std::memory_order_relaxed) % Iocs.size()];
    }

    void Accept(TListener& AListener);
    void OnAccepted(TListener& AListener, beast::error_code ec, tcp::socket socket);
    // A session ended: a listener paused at the cap accepts again.
    void ConnectionEnded() {
        Connections.fetch_sub(1);
        if (Stopping)
            return;
        std::lock_guard guard(AcceptLock);
        for (auto& listener : Listeners)
            if (listener->Paused) {
                listener->Paused = false;
                net::post(AcceptIoc(), [this, l = listener.get()] { Accept(*l); });
            }
    }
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
template <class TDerived> class TSession {
public:
    TSession(TServerCore& AServer, TListener& AListener)
        : FServer(AServer), FListener(AListener), FBuffer(AServer.Settings.MaxHeaderSize + 64 * 1024) {
        FServer.Connections.fetch_add(1);
    }
    ~TSession() { FServer.ConnectionEnded(); }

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
        FParser->header_limit(
            static_cast<std::uint32_t>(std::min<std::size_t>(FServer.Settings.MaxHeaderSize, UINT32_MAX)));
        FParser->body_limit(FServer.Settings.MaxBodySize);
        beast::get_lowest_layer(Self().Stream())
            .expires_after(FFirst ? FServer.Settings.ReadTimeout : FServer.Settings.KeepAliveTimeout);
        FFirst = false;
        http::async_read_header(
            Self().Stream(), FBuffer, *FParser,
            [self = Self().shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
    }

    void OnHeader(beast::error_code ec) {
        if (ec)
            return OnRead(ec);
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

    void ReadBody() {
        beast::get_lowest_layer(Self().Stream()).expires_after(FServer.Settings.ReadTimeout);
        http::async_read(
            Self().Stream(), FBuffer, *FParser,
            [self = Self().shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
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
        // The peer of a connection never changes: asked once, not once per request.
        if (!FRemoteIpKnown) {
            beast::error_code ignored;
            auto remote = beast::get_lowest_layer(Self().Stream()).socket().remote_endpoint(ignored);
            // A listener of both families sees an IPv4 caller as "::ffff:a.b.c.d": its address is the IPv4
            // one.
            auto address = remote.address();
            if (address.is_v6() && address.to_v6().is_v4_mapped())
                address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
            FRemoteIp = ignored ? std::string() : address.to_string();
            FRemoteIpKnown = true;
        }
        const unsigned version = req.version();
        work->Context.Request().Assign(std::string(req.method_string()), std::string(req.target()),
                                       static_cast<int>(version / 10), static_cast<int>(version % 10),
                                       FRemoteIp, std::move(headers), {}, contentLength);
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

    // Hands the answer to the connection's socket thread, which writes it.
    void PassToSocketThread(const std::shared_ptr<http::response<http::string_body>>& AResponse,
                            bool AKeepAlive) {
        net::dispatch(Self().Stream().get_executor(), [self = Self().shared_from_this(), AResponse,
                                                       AKeepAlive] { self->Write(AResponse, AKeepAlive); });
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
    bool FRemoteIpKnown = false;
    std::string FRemoteIp;
};

class TPlainSession : public TSession<TPlainSession>, public std::enable_shared_from_this<TPlainSession> {
public:
    TPlainSession(tcp::socket&& ASocket, TServerCore& AServer, TListener& AListener)
        : TSession(AServer, AListener), FStream(std::move(ASocket)) {}
    beast::tcp_stream& Stream() { return FStream; }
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
    TSslSession(tcp::socket&& ASocket, ssl::context& AContext, TServerCore& AServer, TListener& AListener)
        : TSession(AServer, AListener), FStream(std::move(ASocket), AContext) {}
    beast::ssl_stream<beast::tcp_stream>& Stream() { return FStream; }
    // A TLS record cannot be left half-written by a write that gives up, so the socket thread writes it all.
    void Send(const std::shared_ptr<http::response<http::string_body>>& AResponse, bool AKeepAlive) {
        PassToSocketThread(AResponse, AKeepAlive);
    }
    void Run() {
        net::dispatch(FStream.get_executor(), [self = shared_from_this()] {
            beast::get_lowest_layer(self->FStream).expires_after(self->FServer.Settings.ReadTimeout);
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
        if (AListener.Secure)
            std::make_shared<TSslSession>(std::move(socket), *SslContext, *this, AListener)->Run();
        else
            std::make_shared<TPlainSession>(std::move(socket), *this, AListener)->Run();
    }
    std::lock_guard guard(AcceptLock);
    if (Connections.load() >= Settings.MaxConnections) {
        AListener.Paused = true;
        return;
    }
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
                        std::move(groups));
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
    // Destroying the contexts frees the pending handlers and with them every session and its socket.
    impl.Listeners.clear();
    impl.Iocs.clear();
    impl.SslContext.reset();
    impl.Running = false;
}

bool THttpServer::IsRunning() const {
    return FImpl->Running;
}

} // namespace Platform::Http

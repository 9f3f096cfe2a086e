// The HTTP listener on Boost.Beast: one acceptor per port, plain or TLS sessions, handlers on worker threads.
#include "Platform.Http.Server.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <boost/asio/ip/tcp.hpp>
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

bool TUrlPrefix::Matches(std::string_view APath) const {
    if (Path == "/")
        return true;
    if (APath.size() < Path.size() || APath.compare(0, Path.size(), Path) != 0)
        return false;
    return APath.size() == Path.size() || APath[Path.size()] == '/';
}

THttpServerModule::THttpServerModule(std::string ABaseUrl)
    : FBaseUrl(std::move(ABaseUrl)), FPrefix(TUrlPrefix::Parse(FBaseUrl)) {}

namespace {

bool AnyHost(const std::string& AHost) { return AHost == "+" || AHost == "*"; }

// Header text that would split the response is cut at the first line break.
std::string HeaderSafe(std::string_view AText) {
    return std::string(AText.substr(0, AText.find_first_of("\r\n")));
}

}

struct TListener {
    unsigned short Port = 0;
    bool Secure = false;
    std::string Host;
    std::unique_ptr<tcp::acceptor> Acceptor;
};

struct TServerCore {
    THttpServerSettings Settings;
    std::vector<std::shared_ptr<THttpServerModule>> Modules;
    std::unique_ptr<net::io_context> Ioc;
    std::unique_ptr<ssl::context> SslContext;
    std::vector<std::unique_ptr<TListener>> Listeners;
    std::vector<std::thread> Threads;
    std::atomic<bool> Running{false};
    std::mutex Lock;

    THttpServerModule* FindModule(const TListener& AListener, std::string_view APath) const {
        THttpServerModule* best = nullptr;
        for (const auto& module : Modules) {
            const auto& prefix = module->Prefix();
            if (prefix.Port != AListener.Port || prefix.Secure() != AListener.Secure || !prefix.Matches(APath))
                continue;
            if (!best || prefix.Path.size() > best->Prefix().Path.size())
                best = module.get();
        }
        return best;
    }

    void Accept(TListener& AListener);
};

struct THttpServer::TImpl : TServerCore {};

// One connection: reads requests one after the other, answers each on the strand's thread, keeps it alive
// while both sides want it.
template <class TDerived>
class TSession {
public:
    TSession(TServerCore& AServer, TListener& AListener) : FServer(AServer), FListener(AListener) {}

protected:
    TDerived& Self() { return static_cast<TDerived&>(*this); }

    void DoRead() {
        FParser.emplace();
        FParser->header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(FServer.Settings.MaxHeaderSize, UINT32_MAX)));
        FParser->body_limit(FServer.Settings.MaxBodySize);
        beast::get_lowest_layer(Self().Stream())
            .expires_after(FFirst ? FServer.Settings.ReadTimeout : FServer.Settings.KeepAliveTimeout);
        FFirst = false;
        http::async_read(Self().Stream(), FBuffer, *FParser,
                         [self = Self().shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted)
            return Self().DoClose();
        if (ec == http::error::header_limit)
            return SendError(431, "Request Header Fields Too Large");
        if (ec == http::error::body_limit)
            return SendError(413, "Payload Too Large");
        if (ec && ec.category() == http::make_error_code(http::error::bad_target).category())
            return SendError(400, "Bad Request");
        if (ec)
            return Self().DoClose();
        Answer();
    }

    // A request that could not be read is answered without a handler and the connection ends.
    void SendError(int AStatus, const std::string& AText) {
        auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(AStatus), 11);
        res->set(http::field::content_type, "text/plain");
        res->body() = AText;
        res->keep_alive(false);
        res->prepare_payload();
        Write(res, false);
    }

    void Answer() {
        auto& req = FParser->get();
        auto context = std::make_unique<THttpServerContext>();
        THttpHeaders headers;
        for (const auto& field : req)
            headers.Add(std::string(field.name_string()), std::string(field.value()));
        std::int64_t contentLength = 0;
        if (auto text = req[http::field::content_length]; !text.empty())
            std::from_chars(text.data(), text.data() + text.size(), contentLength);
        beast::error_code ignored;
        auto remote = beast::get_lowest_layer(Self().Stream()).socket().remote_endpoint(ignored);
        std::string remoteIp = ignored ? std::string() : remote.address().to_string();
        unsigned version = req.version();
        bool keepAlive = req.keep_alive();
        bool head = req.method() == http::verb::head;
        context->Request().Assign(std::string(req.method_string()), std::string(req.target()),
                                  static_cast<int>(version / 10), static_cast<int>(version % 10), std::move(remoteIp),
                                  std::move(headers), std::move(req.body()), contentLength);
        FParser.reset();

        auto& response = context->Response();
        response.SetProtocol(context->Request().Protocol());
        {
            THttpServerContext::TScope scope(*context);
            try {
                THttpServerModule* module = FServer.FindModule(FListener, context->Request().UriPath());
                if (!module)
                    throw EHttpServerException(404, "Not Found");
                module->ProcessRequest(*context);
            } catch (const EHttpServerException& e) {
                keepAlive = Refuse(response, e.StatusCode(), e.what()) && keepAlive;
            } catch (...) {
                keepAlive = Refuse(response, 500, "Internal Server Error") && keepAlive;
            }
            try {
                response.Close();
            } catch (...) {
                keepAlive = false;
            }
        }

        auto res = std::make_shared<http::response<http::string_body>>();
        res->version(version);
        res->result(static_cast<unsigned>(response.StatusCode()));
        res->reason(HeaderSafe(response.StatusReason()));
        for (const auto& [name, value] : response.Headers().Items()) {
            if (name.empty() || Platform::Rtl::SameText(name, "Content-Length") ||
                Platform::Rtl::SameText(name, "Transfer-Encoding") || Platform::Rtl::SameText(name, "Connection"))
                continue;
            res->insert(HeaderSafe(name), HeaderSafe(value));
        }
        if (!response.ContentType().empty())
            res->set(http::field::content_type, HeaderSafe(response.ContentType()));
        int status = response.StatusCode();
        bool noBody = status < 200 || status == 204 || status == 304;
        res->body() = noBody ? std::string() : response.TakeSentBody();
        res->keep_alive(keepAlive);
        if (head) {
            auto size = res->body().size();
            res->body().clear();
            res->content_length(size);
        } else if (!noBody)
            res->prepare_payload();
        context.reset();
        Write(res, keepAlive);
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
        http::async_write(Self().Stream(), *AResponse,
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
    bool FFirst = true;
};

class TPlainSession : public TSession<TPlainSession>, public std::enable_shared_from_this<TPlainSession> {
public:
    TPlainSession(tcp::socket&& ASocket, TServerCore& AServer, TListener& AListener)
        : TSession(AServer, AListener), FStream(std::move(ASocket)) {}
    beast::tcp_stream& Stream() { return FStream; }
    void Run() {
        net::dispatch(FStream.get_executor(), [self = shared_from_this()] { self->DoRead(); });
    }
    void DoClose() {
        beast::error_code ec;
        FStream.socket().shutdown(tcp::socket::shutdown_send, ec);
    }

private:
    friend class TSession<TPlainSession>;
    beast::tcp_stream FStream;
};

class TSslSession : public TSession<TSslSession>, public std::enable_shared_from_this<TSslSession> {
public:
    TSslSession(tcp::socket&& ASocket, ssl::context& AContext, TServerCore& AServer, TListener& AListener)
        : TSession(AServer, AListener), FStream(std::move(ASocket), AContext) {}
    beast::ssl_stream<beast::tcp_stream>& Stream() { return FStream; }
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
    AListener.Acceptor->async_accept(net::make_strand(*Ioc), [this, &AListener](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !AListener.Acceptor->is_open())
            return;
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            if (AListener.Secure)
                std::make_shared<TSslSession>(std::move(socket), *SslContext, *this, AListener)->Run();
            else
                std::make_shared<TPlainSession>(std::move(socket), *this, AListener)->Run();
        }
        Accept(AListener);
    });
}

THttpServer::THttpServer(THttpServerSettings ASettings) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Settings = std::move(ASettings);
}

THttpServer::~THttpServer() { Stop(); }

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
            throw EHttpServerConfigError("Port " + std::to_string(prefix.Port) + " is served both as http and https");
        if (o.Port == prefix.Port && o.Path == prefix.Path)
            throw EHttpServerConfigError("URL prefix " + AModule->BaseUrl() + " is served twice");
    }
    FImpl->Modules.push_back(std::move(AModule));
}

const std::vector<std::shared_ptr<THttpServerModule>>& THttpServer::Modules() const { return FImpl->Modules; }

void THttpServer::Start() {
    std::lock_guard guard(FImpl->Lock);
    if (FImpl->Running)
        return;
    auto& impl = *FImpl;
    impl.Ioc = std::make_unique<net::io_context>(std::max(1, impl.Settings.WorkerThreads));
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
        bool secure = std::any_of(byPort.begin(), byPort.end(), [](const auto& p) { return p.second->Secure; });
        if (secure) {
            if (impl.Settings.CertificateFile.empty() || impl.Settings.PrivateKeyFile.empty())
                throw EHttpServerConfigError("An https prefix needs the certificate and private key settings");
            impl.SslContext = std::make_unique<ssl::context>(ssl::context::tls_server);
            impl.SslContext->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                         ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                                         ssl::context::single_dh_use);
            boost::system::error_code ec;
            impl.SslContext->use_certificate_chain_file(impl.Settings.CertificateFile, ec);
            if (!ec)
                impl.SslContext->use_private_key_file(impl.Settings.PrivateKeyFile, ssl::context::pem, ec);
            if (ec)
                throw EHttpServerConfigError("Cannot load the TLS certificate: " + ec.message());
        }
        tcp::resolver resolver(*impl.Ioc);
        for (auto& [port, listener] : byPort) {
            boost::system::error_code ec;
            tcp::endpoint endpoint(net::ip::address_v4::any(), port);
            if (!AnyHost(listener->Host)) {
                auto results = resolver.resolve(listener->Host, std::to_string(port), ec);
                if (ec || results.empty())
                    throw EHttpServerConfigError("Cannot resolve host " + listener->Host);
                endpoint = *results.begin();
            }
            listener->Acceptor = std::make_unique<tcp::acceptor>(*impl.Ioc);
            listener->Acceptor->open(endpoint.protocol(), ec);
            if (!ec)
                listener->Acceptor->set_option(net::socket_base::reuse_address(true), ec);
            if (!ec)
                listener->Acceptor->bind(endpoint, ec);
            if (!ec)
                listener->Acceptor->listen(net::socket_base::max_listen_connections, ec);
            if (ec)
                throw EHttpServerConfigError("Cannot listen on port " + std::to_string(port) + ": " + ec.message());
            impl.Listeners.push_back(std::move(listener));
        }
    } catch (...) {
        // Every acceptor, also the one of the port that failed, goes before the context it was made on.
        byPort.clear();
        impl.Listeners.clear();
        impl.SslContext.reset();
        impl.Ioc.reset();
        throw;
    }
    for (auto& listener : impl.Listeners)
        impl.Accept(*listener);
    impl.Running = true;
    for (int i = 0; i < std::max(1, impl.Settings.WorkerThreads); ++i)
        impl.Threads.emplace_back([&impl] {
            for (;;) {
                try {
                    impl.Ioc->run();
                    return;
                } catch (...) {
                    // A failing handler must not take the worker with it.
                }
            }
        });
}

void THttpServer::Stop() {
    std::lock_guard guard(FImpl->Lock);
    auto& impl = *FImpl;
    if (!impl.Running)
        return;
    for (auto& listener : impl.Listeners)
        net::post(*impl.Ioc, [&listener] {
            beast::error_code ec;
            listener->Acceptor->close(ec);
        });
    impl.Ioc->stop();
    for (auto& thread : impl.Threads)
        thread.join();
    impl.Threads.clear();
    // Destroying the context frees the pending handlers and with them every session and its socket.
    impl.Listeners.clear();
    impl.Ioc.reset();
    impl.SslContext.reset();
    impl.Running = false;
}

bool THttpServer::IsRunning() const { return FImpl->Running; }

}

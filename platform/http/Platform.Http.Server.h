// The HTTP listener: URL prefixes on several ports and schemes, worker threads, dispatch by longest prefix.
#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Http.Context.h"
#include "Platform.Http.Exceptions.h"

namespace Platform::Http {

// A URL prefix: scheme + "://" + host + ":" + port + path, as in "https://+:443/acesso". The host "+" (or
// "*") listens on every address; any other host is the address to listen on ("127.0.0.1", "localhost").
struct TUrlPrefix {
    std::string Scheme; // "http" or "https"
    std::string Host;
    unsigned short Port = 0;
    std::string Path; // begins with "/", no trailing "/" except for the root

    // EHttpServerConfigError for anything else than the form above.
    static TUrlPrefix Parse(const std::string& AUrl);
    bool Secure() const { return Scheme == "https"; }
    // Whether a request path falls under this prefix (whole path segments only).
    bool Matches(std::string_view APath) const;
};

// What the listener hands a request to: one object per base URL, shared by every worker thread.
class THttpServerModule {
public:
    explicit THttpServerModule(std::string ABaseUrl);
    virtual ~THttpServerModule() = default;
    const std::string& BaseUrl() const { return FBaseUrl; }
    const TUrlPrefix& Prefix() const { return FPrefix; }
    // Answers the request on the context's response. An EHttpServerException becomes its status with the
    // message as text/plain body; any other exception a 500.
    virtual void ProcessRequest(THttpServerContext& AContext) = 0;
    // Whether the module may refuse this request from its request line and headers alone (a caller it refuses
    // whatever the body says). For a request with a body the listener then runs ProcessRequest first with the
    // headers only (THttpServerRequest::HeadersOnly), before it reads the body: an answer of that run goes
    // out without the body being read, and a run that calls WantBody has the body read and the request handed
    // on again, whole. False by default.
    virtual bool AnswersBeforeBody(const THttpServerRequest&) const { return false; }
    // A request of the module's handler group that waited THttpServerSettings::HandlerGroupWait in its
    // group's line is answered here instead of by ProcessRequest, on a thread outside the group's share: the
    // module refuses it without the work its group's other requests wait on. By default a 503.
    virtual void ProcessOverdue(THttpServerContext& AContext);

    // Modules of one non-empty group (a tenant's modules) share at most the listener's
    // HandlerThreadsPerGroup handler threads at once; the group's further requests wait in line for one of
    // those, while the other modules' requests are run by the remaining threads. Set before the server
    // starts.
    const std::string& HandlerGroup() const { return FHandlerGroup; }
    void SetHandlerGroup(std::string AGroup) { FHandlerGroup = std::move(AGroup); }

private:
    std::string FBaseUrl;
    TUrlPrefix FPrefix;
    std::string FHandlerGroup;
};

// Settings of a listener. The certificate and key (PEM files) are needed only when an https prefix exists.
struct THttpServerSettings {
    // Threads that only read and write sockets.
    int WorkerThreads = 4;
    // Threads that run the modules' handlers, so that a handler that waits (on a locked row, a slow service)
    // never holds up the reading and writing of other connections.
    int HandlerThreads = 16;
    // The handler threads the modules of one handler group (THttpServerModule::HandlerGroup) take at most at
    // once; 0 bounds no group.
    int HandlerThreadsPerGroup = 0;
    // A request of a handler group that waited this long in its group's line is answered by its module's
    // ProcessOverdue; zero: it waits for its turn however long that takes.
    std::chrono::milliseconds HandlerGroupWait{0};
    // Open connections at most. At the limit a new connection takes the place of the connection idle longest
    // (one that waits for its first request or, kept alive, for its next), which is closed; only while none
    // is idle does the listener stop accepting until one closes or goes idle.
    std::size_t MaxConnections = 1024;
    // Open connections of one caller's address at most (an IPv6 address counts with its /64 network; the
    // trusted proxies are not bound): a new connection beyond takes the place of that address's own
    // connection idle longest, or is closed at once when none of them is idle. Zero: no share.
    std::size_t MaxConnectionsPerAddress = 256;
    std::size_t MaxHeaderSize =
        64 * 1024; // request line and headers together (64 KiB at most), and a trailer
    std::size_t MaxBodySize = 32 * 1024 * 1024;
    // A new connection has this long for its TLS handshake, and then for the request line and headers of its
    // first request: one that connects and sends nothing is closed well before ReadTimeout.
    std::chrono::seconds FirstRequestTimeout{10};
    std::chrono::seconds ReadTimeout{30}; // a request must arrive whole within this time
    std::chrono::seconds KeepAliveTimeout{60};
    // The peers (addresses, or networks as "10.0.0.0/8" and "fd00::/8") whose "X-Forwarded-For" header names
    // the caller: a request through one of them carries the forwarded address as its RemoteIp (the last one
    // in the header that is not itself a trusted proxy). From any other peer the header is ignored.
    std::vector<std::string> TrustedProxies;
    std::string CertificateFile;
    std::string PrivateKeyFile;
};

// Whether the text is an address or network the settings' TrustedProxies take ("10.1.2.3", "10.0.0.0/8",
// "::1", "fd00::/8").
bool IsAddressOrNetwork(std::string_view AText);

class THttpServer {
public:
    explicit THttpServer(THttpServerSettings ASettings = {});
    ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    // Modules are added before Start. Two modules on one prefix, or one port with two schemes, are refused.
    void AddModule(std::shared_ptr<THttpServerModule> AModule);
    const std::vector<std::shared_ptr<THttpServerModule>>& Modules() const;

    // Binds every port of the modules' prefixes and starts the worker threads; EHttpServerConfigError when a
    // port cannot be bound, the TLS certificate cannot be loaded or a trusted proxy is no address or network
    // (nothing stays bound then).
    void Start();
    // Stops accepting, closes the connections and joins the worker threads; requests being answered finish.
    void Stop();
    bool IsRunning() const;
    // The connections open now (while running), evicted ones that are still closing included.
    std::size_t OpenConnections() const;
    // Those of them waiting for a request (the ones the table may close to make room), in the order they
    // began to wait.
    std::size_t IdleConnections() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace Platform::Http

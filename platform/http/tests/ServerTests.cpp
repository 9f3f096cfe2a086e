// Tests of the listener over loopback with a real client: dispatch, request fields, TLS, limits, bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "Platform.Http.Server.h"
#include "Platform.Http.Testing.h"

namespace {

using namespace Platform::Http;
using namespace Platform::Http::Testing;

class TLambdaModule : public THttpServerModule {
public:
    TLambdaModule(std::string AUrl, std::function<void(THttpServerContext&)> AHandler)
        : THttpServerModule(std::move(AUrl)), FHandler(std::move(AHandler)) {}
    void ProcessRequest(THttpServerContext& AContext) override { FHandler(AContext); }

private:
    std::function<void(THttpServerContext&)> FHandler;
};

std::shared_ptr<THttpServerModule> Named(const std::string& AUrl, const std::string& AName) {
    return std::make_shared<TLambdaModule>(AUrl, [AName](THttpServerContext& c) {
        c.Response().SetContentType("text/plain");
        c.Response().Write(AName + " " + c.Request().UriPath());
    });
}

std::string Url(unsigned short APort, const std::string& APath, const char* AScheme = "http") {
    return std::string(AScheme) + "://127.0.0.1:" + std::to_string(APort) + APath;
}

// A connected socket; a receive window, when given, is set before connecting (the window is agreed then).
int ConnectLoopback(unsigned short APort, int AReceiveWindow = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (AReceiveWindow > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &AReceiveWindow, sizeof AReceiveWindow);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(APort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends raw bytes on a connected socket and returns what the server answers before it closes or the wait
// passes; the socket is closed.
std::string Exchange(int fd, const std::string& ABytes, int ASeconds = 1) {
    timeval timeout{ASeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::send(fd, ABytes.data(), ABytes.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return answer;
}

std::string RawExchange(unsigned short APort, const std::string& ABytes) {
    const int fd = ConnectLoopback(APort);
    return fd < 0 ? std::string() : Exchange(fd, ABytes);
}

TEST(HttpServer, DispatchesByLongestPrefixOnWholeSegments) {
    auto port = FreeLoopbackPort();
    THttpServer server;
    server.AddModule(Named("http://+:" + std::to_string(port) + "/api", "api"));
    server.AddModule(Named("http://+:" + std::to_string(port) + "/api/v2", "v2"));
    server.Start();
    ASSERT_TRUE(server.IsRunning());
    struct Case {
        std::string path;
        int status;
        std::string body;
    };
    for (const auto& c : std::vector<Case>{{"/api", 200, "api /api"},
                                           {"/api/x?y=1", 200, "api /api/x"},
                                           {"/api/v2/z", 200, "v2 /api/v2/z"},
                                           {"/api/v20", 200, "api /api/v20"},
                                           {"/API/V2/z", 200, "v2 /API/V2/z"},
                                           {"/Api", 200, "api /Api"},
                                           {"/APIX", 404, "Not Found"},
                                           {"/apix", 404, "Not Found"},
                                           {"/", 404, "Not Found"}}) {
        auto r = Send({"GET", Url(port, c.path)});
        EXPECT_EQ(r.Status, c.status) << c.path;
        EXPECT_EQ(r.Body, c.body) << c.path;
    }
    server.Stop();
    EXPECT_FALSE(server.IsRunning());
    EXPECT_NE(Send({"GET", Url(port, "/api")}).Status, 200);
}

TEST(HttpServer, RequestCarriesWhatTheClientSent) {
    auto port = FreeLoopbackPort();
    THttpServerRequest seen;
    THttpServer server;
    server.AddModule(std::make_shared<TLambdaModule>(Url(port, "/r"), [&](THttpServerContext& c) {
        auto& q = c.Request();
        seen.Assign(q.Method(), q.RawUri(), q.MajorVersion(), q.MinorVersion(), q.RemoteIp(), q.Headers(),
                    q.Content(), q.ContentLength());
        c.Response().SetStatusCode(201);
        c.Response().Headers().SetValue("X-Echo", q.Headers().Get("x-first"));
    }));
    server.Start();
    auto r = Send({"PUT", Url(port, "/r/a%20b?x=1&y=2"), {{"X-First", "1"}, {"X-Second", "2"}}, "hello"});
    EXPECT_EQ(r.Status, 201);
    EXPECT_EQ(r.Header("X-Echo"), "1");
    EXPECT_EQ(seen.Method(), "PUT");
    EXPECT_EQ(seen.MethodType(), THttpMethod::Put);
    EXPECT_EQ(seen.UriPath(), "/r/a%20b");
    EXPECT_EQ(seen.UriQuery(), "?x=1&y=2");
    EXPECT_EQ(seen.RawUri(), "/r/a%20b?x=1&y=2");
    EXPECT_EQ(seen.Protocol(), "HTTP/1.1");
    EXPECT_EQ(seen.RemoteIp(), "127.0.0.1");
    EXPECT_EQ(seen.Content(), "hello");
    EXPECT_EQ(seen.ContentLength(), 5);
    std::vector<std::string> names;
    for (const auto& h : seen.Headers().Items())
        names.push_back(h.first);
    auto first = std::find(names.begin(), names.end(), "X-First");
    ASSERT_NE(first, names.end());
    EXPECT_EQ(*std::next(first), "X-Second");
}

TEST(HttpServer, OneServerAnswersOnTwoPortsOneOfThemTls) {
    TTestCertificate certificate;
    auto plain = FreeLoopbackPort();
    auto secure = FreeLoopbackPort();
    THttpServerSettings settings;
    settings.CertificateFile = certificate.CertificateFile();
    settings.PrivateKeyFile = certificate.PrivateKeyFile();
    THttpServer server(settings);
    server.AddModule(Named("http://+:" + std::to_string(plain) + "/util", "util"));
    server.AddModule(Named("https://+:" + std::to_string(secure) + "/log", "log"));
    server.Start();
    auto a = Send({"GET", Url(plain, "/util/ping")});
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Body, "util /util/ping");
    TClientRequest tls{"GET", Url(secure, "/log/x", "https")};
    tls.CaFile = certificate.CertificateFile();
    auto b = Send(tls);
    EXPECT_EQ(b.Status, 200) << b.Error;
    EXPECT_EQ(b.Body, "log /log/x");
    // The TLS port speaks no plain HTTP, and the plain port no TLS.
    EXPECT_NE(Send({"GET", Url(secure, "/log/x")}).Status, 200);
    EXPECT_NE(Send({"GET", Url(plain, "/util/x", "https")}).Status, 200);
}

TEST(HttpServer, RefusesConfigurationsItCannotServe) {
    auto port = FreeLoopbackPort();
    THttpServer server;
    server.AddModule(Named(Url(port, "/a"), "a"));
    EXPECT_THROW(server.AddModule(Named("https://127.0.0.1:" + std::to_string(port) + "/b", "b")),
                 EHttpServerConfigError);
    EXPECT_THROW(server.AddModule(Named(Url(port, "/a/"), "a2")), EHttpServerConfigError);
    for (const char* url : {"ftp://+:1/x", "http://+:0/x", "http://+:70000/x", "http//+:1", "http://:1/x"})
        EXPECT_THROW(TUrlPrefix::Parse(url), EHttpServerConfigError) << url;
    EXPECT_EQ(TUrlPrefix::Parse("https://+:443/%s/acesso/").Path, "/%s/acesso");

    THttpServer secure;
    secure.AddModule(Named("https://+:" + std::to_string(FreeLoopbackPort()) + "/s", "s"));
    EXPECT_THROW(secure.Start(), EHttpServerConfigError);
    EXPECT_FALSE(secure.IsRunning());

    server.Start();
    THttpServer second;
    second.AddModule(Named(Url(port, "/c"), "c"));
    EXPECT_THROW(second.Start(), EHttpServerConfigError);
}

TEST(HttpServer, HeaderCallbacksRunNewestFirstAndTheBodyPassesTheReplacedWriter) {
    struct TCopyWriter : IHttpResponseBodyWriter {
        std::shared_ptr<IHttpResponseBodyWriter> Next;
        std::string* Copy;
        bool* Released;
        TCopyWriter(std::shared_ptr<IHttpResponseBodyWriter> n, std::string* c, bool* r)
            : Next(std::move(n)), Copy(c), Released(r) {}
        ~TCopyWriter() override { *Released = true; }
        void Write(const char* d, std::size_t n) override {
            Copy->append(d, n);
            Next->Write(d, n);
        }
        void Flush() override { Next->Flush(); }
    };
    auto port = FreeLoopbackPort();
    std::string order, copy;
    bool released = false;
    THttpServer server;
    server.AddModule(std::make_shared<TLambdaModule>(Url(port, "/cb"), [&](THttpServerContext& c) {
        auto& response = c.Response();
        response.OnHeaders([&](THttpServerResponse& r) {
            order += "first(" + r.Headers().Get("X-Second") + ")";
            r.SetBodyWriter(std::make_shared<TCopyWriter>(r.BodyWriter(), &copy, &released));
        });
        response.OnHeaders([&](THttpServerResponse& r) {
            order += "second;";
            r.Headers().SetValue("X-Second", "set");
        });
        response.Write("part one, ");
        response.Write("part two");
    }));
    server.Start();
    auto r = Send({"GET", Url(port, "/cb")});
    EXPECT_EQ(r.Body, "part one, part two");
    EXPECT_EQ(r.Header("X-Second"), "set");
    EXPECT_EQ(order, "second;first(set)");
    EXPECT_EQ(copy, "part one, part two");
    EXPECT_TRUE(released);
}

TEST(HttpServer, HandlerErrorsBecomeTheirStatus) {
    auto port = FreeLoopbackPort();
    THttpServer server;
    server.AddModule(std::make_shared<TLambdaModule>(Url(port, "/e"), [](THttpServerContext& c) {
        if (c.Request().UriQuery() == "?http")
            throw EXDataHttpForbidden("Permissão negada");
        if (c.Request().UriQuery() == "?late") {
            c.Response().Write("half");
            throw std::runtime_error("late");
        }
        throw std::runtime_error("secret detail");
    }));
    server.Start();
    auto forbidden = Send({"GET", Url(port, "/e?http")});
    EXPECT_EQ(forbidden.Status, 403);
    EXPECT_EQ(forbidden.Body, "Permissão negada");
    EXPECT_EQ(forbidden.Header("Content-Type"), "text/plain");
    auto failed = Send({"GET", Url(port, "/e?plain")});
    EXPECT_EQ(failed.Status, 500);
    EXPECT_EQ(failed.Body, "Internal Server Error");
    auto late = Send({"GET", Url(port, "/e?late")});
    EXPECT_EQ(late.Status, 200);
    EXPECT_EQ(late.Body, "half");
}

TEST(HttpServer, OversizedAndMalformedRequestsAreRefusedAndTheServerGoesOn) {
    auto port = FreeLoopbackPort();
    THttpServerSettings settings;
    settings.MaxHeaderSize = 4096;
    settings.MaxBodySize = 1000;
    settings.ReadTimeout = std::chrono::seconds(2);
    THttpServer server(settings);
    server.AddModule(Named(Url(port, "/"), "root"));
    server.Start();
    EXPECT_EQ(Send({"GET", Url(port, "/x"), {{"X-Big", std::string(8000, 'a')}}}).Status, 431);
    EXPECT_EQ(Send({"POST", Url(port, "/x"), {}, std::string(2000, 'b')}).Status, 413);
    EXPECT_EQ(Send({"POST", Url(port, "/x"), {}, std::string(1000, 'b')}).Status, 200);
    for (const std::string& bytes :
         {std::string("GARBAGE\r\n\r\n"), std::string("GET / HTTP/9\r\n\r\n"),
          std::string("GET / HTTP/1.1\r\nContent-Length: abc\r\n\r\n"),
          std::string("GET / HTTP/1.1\r\nHost\r\n\r\n"), std::string("\0\1\2\3\r\n\r\n", 8),
          std::string("POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n")}) {
        auto answer = RawExchange(port, bytes);
        EXPECT_TRUE(answer.rfind("HTTP/1.1 4", 0) == 0) << answer;
    }
    // A client that sends half a request and stops is dropped after the read timeout.
    EXPECT_EQ(RawExchange(port, "GET / HTTP/1.1\r\nHost: x\r\n"), "");
    EXPECT_EQ(Send({"GET", Url(port, "/after")}).Body, "root /after");
}

// The free ports the tests listen on come from outside the range the system gives out for outgoing
// connections, where any process's next connection could take one between the check and the listen, and never
// twice.
TEST(FreeLoopbackPorts, ComeFromOutsideTheOutgoingRangeAndNeverTwice) {
    int low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    std::set<unsigned short> ports;
    for (int i = 0; i < 200; ++i) {
        const unsigned short port = FreeLoopbackPort();
        EXPECT_TRUE(port < low || port > high) << port;
        EXPECT_TRUE(ports.insert(port).second) << port;
    }
}

} // namespace

namespace {

// A gate that handlers wait at until the test opens it.
class TGate {
public:
    void Wait() {
        std::unique_lock lock(FLock);
        ++FWaiting;
        FChanged.notify_all();
        FChanged.wait(lock, [&] { return FOpen; });
    }
    bool WaitForWaiting(int ACount) {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, std::chrono::seconds(20), [&] { return FWaiting >= ACount; });
    }
    void Open() {
        std::lock_guard lock(FLock);
        FOpen = true;
        FChanged.notify_all();
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    int FWaiting = 0;
    bool FOpen = false;
};

} // namespace

TEST(HttpServer, HandlersThatWaitDoNotHoldUpOtherRequests) {
    auto port = FreeLoopbackPort();
    THttpServerSettings settings;
    settings.WorkerThreads = 2;
    settings.HandlerThreads = 6;
    THttpServer server(settings);
    TGate gate;
    server.AddModule(std::make_shared<TLambdaModule>(Url(port, "/slow"), [&](THttpServerContext& c) {
        gate.Wait();
        c.Response().Write("slow");
    }));
    server.AddModule(Named(Url(port, "/fast"), "fast"));
    server.Start();
    // More waiting handlers than there are socket threads: the listener still reads, routes and answers.
    std::vector<std::thread> slow;
    std::vector<int> slowStatus(4, 0);
    for (int i = 0; i < 4; ++i)
        slow.emplace_back([&, i] { slowStatus[i] = Send({"GET", Url(port, "/slow")}).Status; });
    ASSERT_TRUE(gate.WaitForWaiting(4));
    auto fast = Send({"GET", Url(port, "/fast/x")});
    EXPECT_EQ(fast.Status, 200) << fast.Error;
    EXPECT_EQ(fast.Body, "fast /fast/x");
    gate.Open();
    for (auto& t : slow)
        t.join();
    EXPECT_EQ(slowStatus, std::vector<int>(4, 200));
}

TEST(HttpServer, AnswersTheSocketCannotTakeAtOnceAndPipelinedRequestsArriveWholeAndInOrder) {
    auto port = FreeLoopbackPort();
    THttpServerSettings settings;
    settings.WorkerThreads = 2;
    THttpServer server(settings);
    const auto body = [](std::size_t ASize) {
        std::string text(ASize, ' ');
        for (std::size_t i = 0; i < ASize; ++i)
            text[i] = static_cast<char>('a' + i % 26);
        return text;
    };
    server.AddModule(std::make_shared<TLambdaModule>(Url(port, "/size"), [&](THttpServerContext& c) {
        c.Response().SetContentType("text/plain");
        c.Response().Write(body(std::stoul(c.Request().UriPath().substr(6))));
    }));
    server.Start();
    // A reader that takes nothing for a while behind a small receive window: the first answer cannot go out
    // at once, and the requests behind it wait in the connection's buffer until it has.
    struct Case {
        std::string name;
        std::vector<std::size_t> sizes;
    };
    for (const auto& c : std::vector<Case>{{"large then small", {4 << 20, 5}},
                                           {"small then large then small", {3, 3 << 20, 7}},
                                           {"three small", {1, 2, 3}}}) {
        const int fd = ConnectLoopback(port, 4096);
        ASSERT_GE(fd, 0);
        std::string requests, expected;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            const bool last = i + 1 == c.sizes.size();
            requests += "GET /size/" + std::to_string(c.sizes[i]) + " HTTP/1.1\r\nHost: x\r\n" +
                        (last ? "Connection: close\r\n" : "") + "\r\n";
            expected += body(c.sizes[i]);
        }
        ::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::string answer = Exchange(fd, {}, 10);
        // The answers in order, each whole: the bodies with their headers taken out.
        std::string bodies;
        std::size_t at = 0;
        int answers = 0;
        while (at < answer.size()) {
            const std::size_t end = answer.find("\r\n\r\n", at);
            ASSERT_NE(end, std::string::npos) << c.name;
            const std::string head = answer.substr(at, end - at);
            EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.name << ": " << head;
            const std::size_t length = head.find("Content-Length: ");
            ASSERT_NE(length, std::string::npos) << c.name << ": " << head;
            const std::size_t size = std::stoul(head.substr(length + 16));
            bodies += answer.substr(end + 4, size);
            at = end + 4 + size;
            ++answers;
        }
        EXPECT_EQ(answers, static_cast<int>(c.sizes.size())) << c.name;
        EXPECT_TRUE(bodies == expected)
            << c.name << ": " << bodies.size() << " of " << expected.size() << " bytes";
    }
    EXPECT_EQ(Send({"GET", Url(port, "/size/4")}).Body, "abcd");
}

TEST(HttpServer, ChunkedTrailersCountAgainstTheHeaderLimitAndOtherCodingsAreNotGuessed) {
    auto port = FreeLoopbackPort();
    THttpServerSettings settings;
    settings.MaxHeaderSize = 4096;
    THttpServer server(settings);
    server.AddModule(std::make_shared<TLambdaModule>(
        Url(port, "/"), [](THttpServerContext& c) { c.Response().Write("got " + c.Request().Content()); }));
    server.Start();
    const std::string head = "POST /x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    struct Case {
        std::string name, bytes, answerStart;
    };
    for (const auto& c : std::vector<Case>{
             {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", "HTTP/1.1 200"},
             {"small trailer", head + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-T: 1\r\n\r\n",
              "HTTP/1.1 200"},
             {"big trailer",
              head + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-T: " + std::string(6000, 't') +
                  "\r\n\r\n",
              "HTTP/1.1 431"},
             // Beyond what one field of the parser holds (64 KiB), within what the connection buffers.
             {"a trailer field longer than a field holds",
              head + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-T: " + std::string(66000, 't') +
                  "\r\n\r\n",
              "HTTP/1.1 431"},
             {"many trailers",
              [&] {
                  std::string b = head + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n";
                  for (int i = 0; i < 400; ++i)
                      b += "X-T" + std::to_string(i) + ": vvvvvvvv\r\n";
                  return b + "\r\n";
              }(),
              "HTTP/1.1 431"},
             {"gzip", head + "Transfer-Encoding: gzip\r\n\r\nabc", "HTTP/1.1 501"},
             {"gzip then chunked", head + "Transfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
              "HTTP/1.1 501"},
         }) {
        auto answer = RawExchange(port, c.bytes);
        EXPECT_EQ(answer.rfind(c.answerStart, 0), 0u) << c.name << ": " << answer.substr(0, 60);
    }
    EXPECT_EQ(Send({"POST", Url(port, "/x"), {}, "after"}).Body, "got after");
}

// Whether the server ends the connection (the read sees its end or a reset) within the seconds given; the
// socket is closed.
bool ClosedByServerWithin(int fd, int ASeconds) {
    timeval timeout{ASeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char buffer[512];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
    }
    const bool closed = n == 0 || errno == ECONNRESET;
    ::close(fd);
    return closed;
}

// Sends the request on the kept-alive connection and reads its answer (one read is enough for the short
// answers of these tests); whether an answer came.
bool Answered(int fd, const std::string& ARequest) {
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::send(fd, ARequest.data(), ARequest.size(), MSG_NOSIGNAL);
    char buffer[512];
    return ::recv(fd, buffer, sizeof buffer, 0) > 0;
}

// Waits (at most half a minute) until the server has closed that many of the connections.
bool WaitClosedByServer(const std::vector<int>& AConnections, std::size_t ACount) {
    std::vector<pollfd> polled;
    for (int fd : AConnections)
        polled.push_back({fd, POLLIN | POLLRDHUP, 0});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::size_t closed = 0;
        if (::poll(polled.data(), polled.size(), 0) > 0)
            for (const auto& p : polled)
                closed += (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) ? 1 : 0;
        if (closed >= ACount)
            return closed == ACount;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Handlers that wait until the test lets them go.
struct TWaitGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Open = false;
    int Entered = 0;
    void Pass() {
        std::unique_lock lock(Lock);
        ++Entered;
        Changed.notify_all();
        Changed.wait(lock, [this] { return Open; });
    }
    bool WaitEntered(int ACount) {
        std::unique_lock lock(Lock);
        return Changed.wait_for(lock, std::chrono::minutes(1), [&] { return Entered >= ACount; });
    }
    void Release() {
        std::lock_guard lock(Lock);
        Open = true;
        Changed.notify_all();
    }
};

// At the limit a new connection takes the place of the one idle longest, which the server closes; while every
// connection has a request being answered the new one waits, and is taken once one of them is idle again.
TEST(HttpServer, AtTheConnectionLimitANewConnectionTakesThePlaceOfTheOneIdleLongest) {
    auto port = FreeLoopbackPort();
    TWaitGate gate;
    THttpServerSettings settings;
    settings.MaxConnections = 2;
    THttpServer server(settings);
    server.AddModule(Named(Url(port, "/"), "root"));
    server.AddModule(std::make_shared<TLambdaModule>(Url(port, "/espera"), [&gate](THttpServerContext& c) {
        gate.Pass();
        c.Response().Write("esperou");
    }));
    server.Start();
    const std::string request = "GET /k HTTP/1.1\r\nHost: x\r\n\r\n";
    // A connection goes idle once its answer's write has ended on the server, which may come after the
    // client has read the answer: the second starts only once the first waits, so the first is idle longest.
    const auto idleAre = [&server](std::size_t ACount) {
        for (int i = 0; i < 3000 && server.IdleConnections() < ACount; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return server.IdleConnections() == ACount;
    };
    const int first = ConnectLoopback(port);
    ASSERT_TRUE(Answered(first, request));
    ASSERT_TRUE(idleAre(1));
    const int second = ConnectLoopback(port);
    ASSERT_TRUE(Answered(second, request));
    ASSERT_TRUE(idleAre(2));
    // Both are kept alive and idle: a third is answered, and the first, idle longest, is closed for it.
    const auto third = RawExchange(port, "GET /terceira HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(third.find("root /terceira"), std::string::npos) << third;
    EXPECT_TRUE(ClosedByServerWithin(first, 10));
    ASSERT_TRUE(Answered(second, request)) << "the connection idle a shorter time stays";

    // The third has left the table once its session has ended (after the answer the client read).
    for (int i = 0; i < 3000 && server.OpenConnections() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.OpenConnections(), 1u);

    // Two connections busy with requests that wait: a new one is not taken...
    const int busy = ConnectLoopback(port);
    std::thread waiting([&] { Answered(busy, "GET /espera HTTP/1.1\r\nHost: x\r\n\r\n"); });
    std::thread waitingToo([&] { Answered(second, "GET /espera HTTP/1.1\r\nHost: x\r\n\r\n"); });
    const bool entered = gate.WaitEntered(2);
    EXPECT_TRUE(entered);
    int late = ConnectLoopback(port);
    if (entered && late >= 0) {
        timeval shortWait{1, 0};
        ::setsockopt(late, SOL_SOCKET, SO_RCVTIMEO, &shortWait, sizeof shortWait);
        const std::string lateRequest = "GET /tarde HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        ::send(late, lateRequest.data(), lateRequest.size(), MSG_NOSIGNAL);
        char buffer[512];
        EXPECT_LT(::recv(late, buffer, sizeof buffer, 0), 0) << "answered while every connection was busy";
    }
    // ...until one of them is idle again.
    gate.Release();
    waiting.join();
    waitingToo.join();
    if (entered && late >= 0) {
        EXPECT_NE(Exchange(late, "", 10).find("root /tarde"), std::string::npos);
    }
    ::close(busy);
    ::close(second);
}

// A connection from a given source address (another loopback address stands for another caller).
int ConnectFrom(unsigned short APort, const char* ASource) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, ASource, &source.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(APort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// 1,100 connections from one address that send nothing, on the TLS port (the table holds 1,024): a caller
// from another address is answered within a second, by the share of the flooding address and, without a
// share, by the connections idle longest closed to make room.
TEST(HttpServer, AFloodOfIdleConnectionsFromOneAddressLeavesTheOthersAnswered) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlim_t needed = 4096;
    const rlimit original = limit;
    if (limit.rlim_cur < needed) {
        limit.rlim_cur = std::min(limit.rlim_max, needed);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < needed)
        GTEST_SKIP() << "the process may open only " << limit.rlim_cur << " descriptors";
    TTestCertificate certificate;
    struct Case {
        const char* name;
        std::size_t share;
        std::size_t held; // what the flood holds of the server once it is in
    };
    const std::size_t share = THttpServerSettings{}.MaxConnectionsPerAddress;
    for (const auto& c : {Case{"the share of one address", share, share}, Case{"no share", 0, 1024}}) {
        const auto port = FreeLoopbackPort();
        THttpServerSettings settings;
        settings.CertificateFile = certificate.CertificateFile();
        settings.PrivateKeyFile = certificate.PrivateKeyFile();
        settings.MaxConnectionsPerAddress = c.share;
        THttpServer server(settings);
        server.AddModule(Named("https://+:" + std::to_string(port) + "/", "root"));
        server.Start();
        std::vector<int> flood;
        for (int i = 0; i < 1100; ++i) {
            const int fd = ConnectFrom(port, "127.0.0.1");
            ASSERT_GE(fd, 0) << c.name << ": connection " << i;
            flood.push_back(fd);
        }
        // The server has taken the whole flood once it has closed what it does not hold.
        ASSERT_TRUE(WaitClosedByServer(flood, flood.size() - c.held)) << c.name;
        // Those closed to make room leave the table as their sessions end.
        for (int i = 0; i < 3000 && server.OpenConnections() > c.held; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(server.OpenConnections(), c.held) << c.name;
        TClientRequest other("GET", Url(port, "/outro", "https"));
        other.CaFile = certificate.CertificateFile();
        other.LocalAddress = "127.0.0.2";
        other.TimeoutMilliseconds = 1000;
        const auto started = std::chrono::steady_clock::now();
        const auto r = Send(other);
        EXPECT_EQ(r.Body, "root /outro") << c.name << ": " << r.Error;
        std::printf(
            "%s: answered in %.1f ms\n", c.name,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        EXPECT_LE(server.OpenConnections(), c.held + 1) << c.name;
        for (int fd : flood)
            ::close(fd);
        server.Stop();
    }
    ::setrlimit(RLIMIT_NOFILE, &original);
}

// A connection that sends nothing, or no whole request head, is closed after the first request's time
// limit, on the plain port and on the TLS port (its handshake).
TEST(HttpServer, AConnectionWithoutItsFirstRequestIsClosedAfterTheFirstRequestLimit) {
    TTestCertificate certificate;
    const auto plain = FreeLoopbackPort(), secure = FreeLoopbackPort();
    THttpServerSettings settings;
    settings.CertificateFile = certificate.CertificateFile();
    settings.PrivateKeyFile = certificate.PrivateKeyFile();
    settings.FirstRequestTimeout = std::chrono::seconds(1);
    THttpServer server(settings);
    server.AddModule(Named(Url(plain, "/"), "plain"));
    server.AddModule(Named(Url(secure, "/", "https"), "tls"));
    server.Start();
    struct Case {
        const char* name;
        unsigned short port;
        std::string bytes;
    };
    // A kept-alive connection waits for its next request longer than that.
    const int kept = ConnectLoopback(plain);
    ASSERT_TRUE(Answered(kept, "GET /a HTTP/1.1\r\nHost: x\r\n\r\n"));
    const std::vector<Case> cases{Case{"plain, nothing", plain, ""},
                                  Case{"plain, half a head", plain, "GET /x HTTP/1.1\r\nHost: x\r\n"},
                                  Case{"TLS, no handshake", secure, ""}};
    std::vector<int> silent;
    for (const auto& c : cases) {
        silent.push_back(ConnectLoopback(c.port));
        ASSERT_GE(silent.back(), 0);
        if (!c.bytes.empty())
            ::send(silent.back(), c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(ClosedByServerWithin(silent[i], 10)) << cases[i].name;
    EXPECT_TRUE(Answered(kept, "GET /b HTTP/1.1\r\nHost: x\r\n\r\n"));
    ::close(kept);
}

// The share of one address, and the addresses a trusted proxy forwards: the proxy's connections are not
// bound by the share, and its requests carry the caller it names; any other peer's "X-Forwarded-For" is
// ignored.
TEST(HttpServer, TrustedProxiesForwardTheCallerAndOnlyOtherAddressesAreBoundByTheShare) {
    const auto port = FreeLoopbackPort();
    THttpServerSettings settings;
    settings.MaxConnectionsPerAddress = 2;
    settings.TrustedProxies = {"127.0.0.1", "10.0.0.0/8"};
    THttpServer server(settings);
    server.AddModule(
        std::make_shared<TLambdaModule>("http://+:" + std::to_string(port) + "/", [](THttpServerContext& c) {
            c.Response().Write(c.Request().RemoteIp());
        }));
    server.Start();
    const auto ip = [&](const char* AFrom, const std::string& AForwarded) {
        TClientRequest request("GET", Url(port, "/ip"));
        request.LocalAddress = AFrom;
        if (!AForwarded.empty())
            request.Headers.emplace_back("X-Forwarded-For", AForwarded);
        return Send(request).Body;
    };
    struct Case {
        const char* from;
        std::string forwarded, seen;
    };
    for (const auto& c :
         std::vector<Case>{{"127.0.0.1", "", "127.0.0.1"},
                           {"127.0.0.1", "203.0.113.9", "203.0.113.9"},
                           {"127.0.0.1", "198.51.100.1, 203.0.113.9, 10.2.3.4", "203.0.113.9"},
                           {"127.0.0.1", "10.1.1.1, 10.2.2.2", "10.1.1.1"},
                           {"127.0.0.1", "::ffff:203.0.113.7", "203.0.113.7"},
                           {"127.0.0.1", "2001:db8::5", "2001:db8::5"},
                           {"127.0.0.1", "203.0.113.9, nonsense", "127.0.0.1"},
                           {"127.0.0.2", "203.0.113.9", "127.0.0.2"}})
        EXPECT_EQ(ip(c.from, c.forwarded), c.seen) << c.from << " forwarding \"" << c.forwarded << "\"";

    const std::string request = "GET /k HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<int> proxy;
    for (int i = 0; i < 3; ++i) {
        proxy.push_back(ConnectFrom(port, "127.0.0.1"));
        ASSERT_TRUE(Answered(proxy.back(), request));
    }
    std::vector<int> caller;
    for (int i = 0; i < 3; ++i) {
        caller.push_back(ConnectFrom(port, "127.0.0.2"));
        ASSERT_TRUE(Answered(caller.back(), request)) << i;
    }
    // The third of 127.0.0.2 took the place of its first; the proxy keeps all three.
    EXPECT_TRUE(ClosedByServerWithin(caller[0], 10));
    for (int fd : {caller[1], caller[2], proxy[0], proxy[1], proxy[2]}) {
        EXPECT_TRUE(Answered(fd, request));
        ::close(fd);
    }
    THttpServerSettings bad;
    bad.TrustedProxies = {"10.0.0.0/33"};
    THttpServer refused(bad);
    refused.AddModule(Named(Url(FreeLoopbackPort(), "/"), "x"));
    EXPECT_THROW(refused.Start(), EHttpServerConfigError);
    for (const char* text : {"10.0.0.1", "10.0.0.0/8", "::1", "fd00::/8", "::ffff:10.0.0.1"})
        EXPECT_TRUE(IsAddressOrNetwork(text)) << text;
    for (const char* text : {"", "10.0.0", "10.0.0.0/", "10.0.0.0/x", "fd00::/129", "proxy.example"})
        EXPECT_FALSE(IsAddressOrNetwork(text)) << text;
}

TEST(HttpServer, OutOfDescriptorsTheAcceptLoopBacksOffAndServesAgainAfterwards) {
    auto port = FreeLoopbackPort();
    THttpServer server;
    server.AddModule(Named(Url(port, "/"), "root"));
    server.Start();
    ASSERT_EQ(Send({"GET", Url(port, "/before")}).Status, 200);

    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    // Every descriptor the process may open is taken, so the listener cannot accept what connects now.
    std::vector<int> held;
    rlimit tight = original;
    int probe = ::dup(0);
    ASSERT_GE(probe, 0);
    ::close(probe);
    tight.rlim_cur = static_cast<rlim_t>(probe + 8);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    int client = -1;
    for (;;) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            break;
        held.push_back(fd);
    }
    // One descriptor for the client socket; the server then has none left for the connection.
    ::close(held.back());
    held.pop_back();
    client = ConnectLoopback(port);
    ASSERT_GE(client, 0);

    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::getrusage(RUSAGE_SELF, &after);
    auto cpu = [](const rusage& r) {
        return r.ru_utime.tv_sec * 1e3 + r.ru_utime.tv_usec / 1e3 + r.ru_stime.tv_sec * 1e3 +
               r.ru_stime.tv_usec / 1e3;
    };
    // A loop that retried at once would burn a whole core for the half second.
    EXPECT_LT(cpu(after) - cpu(before), 200.0);

    for (int fd : held)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &original);
    const std::string answer =
        Exchange(client, "GET /waited HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 5);
    EXPECT_NE(answer.find("root /waited"), std::string::npos) << answer;
    EXPECT_EQ(Send({"GET", Url(port, "/after")}).Body, "root /after");
}

// Handlers that wait until the test lets them go, counting how many of them run at once.
struct THandlerGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Open = false;
    int Running = 0, MostRunning = 0, Entered = 0;

    void Pass() {
        std::unique_lock lock(Lock);
        ++Entered;
        MostRunning = std::max(MostRunning, ++Running);
        Changed.notify_all();
        Changed.wait(lock, [this] { return Open; });
        --Running;
    }
    // Waits (at most a minute) until that many handlers have entered.
    bool WaitEntered(int ACount) {
        std::unique_lock lock(Lock);
        return Changed.wait_for(lock, std::chrono::minutes(1), [&] { return Entered >= ACount; });
    }
    void Release() {
        std::lock_guard lock(Lock);
        Open = true;
        Changed.notify_all();
    }
};

TEST(HttpServer, AHandlerGroupTakesAtMostItsShareOfTheHandlerThreads) {
    const auto port = FreeLoopbackPort();
    THandlerGate gate;
    THttpServerSettings settings;
    settings.HandlerThreads = 4;
    settings.HandlerThreadsPerGroup = 2;
    THttpServer server(settings);
    // Two modules of one group (a tenant's), one of another group and one without a group.
    for (const char* path : {"/a/um", "/a/dois"}) {
        auto module = std::make_shared<TLambdaModule>(Url(port, path), [&gate](THttpServerContext& c) {
            gate.Pass();
            c.Response().Write("feito");
        });
        module->SetHandlerGroup("a");
        server.AddModule(module);
    }
    auto other = Named(Url(port, "/b"), "b");
    other->SetHandlerGroup("b");
    server.AddModule(other);
    server.AddModule(Named(Url(port, "/"), "root"));
    server.Start();

    std::vector<TClientResponse> waiting(6);
    std::vector<std::thread> clients;
    for (int i = 0; i < 6; ++i)
        clients.emplace_back([&, i] { waiting[i] = Send({"GET", Url(port, i % 2 ? "/a/um" : "/a/dois")}); });
    ASSERT_TRUE(gate.WaitEntered(2));
    // The group's share is taken and four of its requests wait in line; the other group and the modules
    // without one are answered by the threads left.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Send({"GET", Url(port, "/b")}).Body, "b /b");
        EXPECT_EQ(Send({"GET", Url(port, "/ping")}).Body, "root /ping");
    }
    {
        std::lock_guard lock(gate.Lock);
        EXPECT_EQ(gate.Entered, 2);
    }
    gate.Release();
    for (auto& t : clients)
        t.join();
    for (const auto& r : waiting)
        EXPECT_EQ(r.Body, "feito");
    EXPECT_EQ(gate.MostRunning, 2);
    EXPECT_EQ(gate.Entered, 6);
    server.Stop();
}

// Requests of a group that waited the group's wait in its line are answered by the module's overdue answer,
// on the threads outside the group's share, while the group's own requests are still running; none of them
// reaches the module's handling.
TEST(HttpServer, ARequestThatWaitedItsGroupsWaitIsAnsweredAsOverdue) {
    class TLateModule : public TLambdaModule {
    public:
        using TLambdaModule::TLambdaModule;
        void ProcessOverdue(THttpServerContext& AContext) override {
            AContext.Response().SetStatusCode(503);
            AContext.Response().Write("tarde " + AContext.Request().UriPath());
        }
    };
    const auto port = FreeLoopbackPort();
    THandlerGate gate;
    THttpServerSettings settings;
    settings.HandlerThreads = 4;
    settings.HandlerThreadsPerGroup = 1;
    settings.HandlerGroupWait = std::chrono::milliseconds(300);
    THttpServer server(settings);
    auto module = std::make_shared<TLateModule>(Url(port, "/a"), [&gate](THttpServerContext& c) {
        gate.Pass();
        c.Response().Write("feito");
    });
    module->SetHandlerGroup("a");
    server.AddModule(module);
    server.AddModule(Named(Url(port, "/"), "root"));
    server.Start();

    TClientResponse first;
    std::thread holder([&] { first = Send({"GET", Url(port, "/a/primeira")}); });
    ASSERT_TRUE(gate.WaitEntered(1));
    std::vector<TClientResponse> late(3);
    std::vector<std::thread> clients;
    for (int i = 0; i < 3; ++i)
        clients.emplace_back([&, i] { late[i] = Send({"GET", Url(port, "/a/" + std::to_string(i))}); });
    for (auto& t : clients)
        t.join();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(late[i].Status, 503) << late[i].Error;
        EXPECT_EQ(late[i].Body, "tarde /a/" + std::to_string(i));
    }
    EXPECT_EQ(Send({"GET", Url(port, "/ping")}).Body, "root /ping");
    gate.Release();
    holder.join();
    EXPECT_EQ(first.Body, "feito");
    EXPECT_EQ(gate.Entered, 1);
    // The group's line is free again: its next request runs.
    EXPECT_EQ(Send({"GET", Url(port, "/a/depois")}).Body, "feito");
    server.Stop();
}

// Refuses a request without "Authorization" from its headers, and asks for the body of any other; counts the
// bodies its handling saw.
class TGuardedModule : public THttpServerModule {
public:
    using THttpServerModule::THttpServerModule;
    bool AnswersBeforeBody(const THttpServerRequest&) const override { return true; }
    void ProcessRequest(THttpServerContext& AContext) override {
        auto& request = AContext.Request();
        if (!request.Headers().Exists("Authorization")) {
            AContext.Response().SetStatusCode(401);
            AContext.Response().Write("Unauthorized ");
            return;
        }
        if (request.HeadersOnly())
            return request.WantBody();
        ++Bodies;
        AContext.Response().Write("corpo de " + std::to_string(request.Content().size()));
    }
    std::atomic<int> Bodies{0};
};

TEST(HttpServer, ARequestRefusedFromItsHeadersIsAnsweredBeforeItsBodyIsRead) {
    const auto port = FreeLoopbackPort();
    THttpServer server;
    auto module = std::make_shared<TGuardedModule>(Url(port, "/"));
    server.AddModule(module);
    server.Start();

    // 32 MiB announced and none of it sent: the answer comes anyway, and the connection ends.
    std::string big = Exchange(ConnectLoopback(port),
                               "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 33554432\r\n\r\n", 10);
    EXPECT_EQ(big.rfind("HTTP/1.1 401", 0), 0u) << big;
    EXPECT_NE(big.find("Unauthorized "), std::string::npos) << big;
    EXPECT_NE(big.find("Connection: close"), std::string::npos) << big;
    // Chunked, of a size not known: the same.
    std::string chunked = Exchange(ConnectLoopback(port),
                                   "POST /x HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", 10);
    EXPECT_EQ(chunked.rfind("HTTP/1.1 401", 0), 0u) << chunked;
    EXPECT_NE(chunked.find("Connection: close"), std::string::npos) << chunked;

    // A small body is read and dropped after the answer; the connection serves the next request.
    std::string small = Exchange(ConnectLoopback(port),
                                 "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nabcde"
                                 "POST /y HTTP/1.1\r\nHost: x\r\nAuthorization: t\r\nContent-Length: 3\r\n"
                                 "Connection: close\r\n\r\nxyz",
                                 10);
    EXPECT_EQ(small.rfind("HTTP/1.1 401", 0), 0u) << small;
    EXPECT_NE(small.find("corpo de 3"), std::string::npos) << small;

    // A caller it does not refuse has the body read and the request handled whole, once.
    auto passed = Send({"POST", Url(port, "/z"), {{"Authorization", "t"}}, std::string(100000, 'a')});
    EXPECT_EQ(passed.Body, "corpo de 100000");
    EXPECT_EQ(module->Bodies.load(), 2);
    server.Stop();
}

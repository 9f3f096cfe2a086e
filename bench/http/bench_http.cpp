// Trivial GET through our listener and middleware chain, with and without the logging middleware writing a file,
// beside a bare Boost.Beast server, same client loop, in one run.
#include <algorithm>
#include <utility>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <unistd.h>
#include "BareBeastServer.h"
#include "Vantrel.Logging.Appenders.h"
#include "Vantrel.Middleware.Cors.h"
#include "Vantrel.Middleware.Logging.h"
#include "Vantrel.Middleware.RejectExpiredJwt.h"
#include "Vantrel.XData.Jwt.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

class TTrivialModule : public Vantrel::XData::TXDataMiddlewareModule {
public:
    using TXDataMiddlewareModule::TXDataMiddlewareModule;

protected:
    void HandleRequest(Platform::Http::THttpServerContext& AContext) override {
        AContext.Response().SetContentType("text/plain");
        AContext.Response().Write("ok");
    }
};

struct TResult {
    double RequestsPerSecond = 0;
    double P99Ms = 0;
};

// Keep-alive clients, each a blocking loop of GETs for the duration.
TResult Load(unsigned short APort, const std::string& APath, int AClients, std::chrono::milliseconds ADuration) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(AClients));
    std::vector<std::thread> clients;
    auto end = Clock::now() + ADuration;
    for (int c = 0; c < AClients; ++c)
        clients.emplace_back([&, c] {
            net::io_context ioc;
            beast::tcp_stream stream(ioc);
            stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), APort));
            stream.socket().set_option(tcp::no_delay(true));
            beast::flat_buffer buffer;
            http::request<http::empty_body> request{http::verb::get, APath, 11};
            request.set(http::field::host, "127.0.0.1");
            auto& mine = latencies[static_cast<std::size_t>(c)];
            while (Clock::now() < end) {
                auto start = Clock::now();
                http::write(stream, request);
                http::response<http::string_body> response;
                http::read(stream, buffer, response);
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
        });
    for (auto& t : clients)
        t.join();
    std::vector<double> all;
    for (auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    TResult result;
    result.RequestsPerSecond = static_cast<double>(all.size()) / (static_cast<double>(ADuration.count()) / 1000.0);
    result.P99Ms = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return result;
}

unsigned short FreePort() {
    net::io_context ioc;
    tcp::acceptor a(ioc, {net::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

// A file appender's lines go to a file that the run removes afterwards.
std::string TempLogFile() {
    char path[] = "/tmp/bench_http_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd >= 0)
        ::close(fd);
    return path;
}

// The chain of a module: optionally logging first, then CORS, token (anonymous), expired token.
std::shared_ptr<TTrivialModule> ChainModule(unsigned short APort, std::shared_ptr<Vantrel::Core::IVLogger> ALogger) {
    auto module = std::make_shared<TTrivialModule>("http://127.0.0.1:" + std::to_string(APort) + "/bench");
    if (ALogger)
        module->AddMiddleware(std::make_shared<Vantrel::XData::TLoggingMiddleware>(ALogger));
    module->AddMiddleware(std::make_shared<Vantrel::XData::TCorsMiddleware>());
    module->AddMiddleware(std::make_shared<Vantrel::XData::TJwtMiddleware>("b3nchS3cr3tB3nchS3cr3t1"));
    module->AddMiddleware(std::make_shared<Vantrel::XData::TRejectExpiredJwtMiddleware>());
    return module;
}

void Print(const char* AName, const TResult& AResult) {
    std::printf("%-36s %10.0f req/s   p99 %8.3f ms\n", AName, AResult.RequestsPerSecond, AResult.P99Ms);
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

}

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int clients = argc > 2 ? std::max(1, std::atoi(argv[2])) : 32;
    const int threads = 4;
    const auto plainPort = FreePort(), loggedPort = FreePort(), barePort = FreePort();

    // A module's logger without a queue, as the REST modules make theirs, writing every event to a file.
    const std::string logFile = TempLogFile();
    auto logger = Vantrel::Core::TVLogger::Create("", "bench.http", false);
    logger->AddAppender(std::make_shared<Vantrel::Core::TVFileLogAppender>(logFile));

    Platform::Http::THttpServerSettings settings;
    settings.WorkerThreads = threads;
    Platform::Http::THttpServer plain(settings), logged(settings);
    plain.AddModule(ChainModule(plainPort, nullptr));
    logged.AddModule(ChainModule(loggedPort, logger));
    plain.Start();
    logged.Start();
    Bench::TBareBeastServer baseline(barePort, threads, "text/plain", [](std::string_view) { return std::string("ok"); });

    const auto duration = std::chrono::milliseconds(seconds * 1000);
    const auto warm = std::chrono::milliseconds(300);
    for (auto port : {barePort, plainPort, loggedPort})
        Load(port, "/bench/x", clients, warm);
    const auto bare = Load(barePort, "/bench/x", clients, duration);
    const auto withoutLog = Load(plainPort, "/bench/x", clients, duration);
    const auto withLog = Load(loggedPort, "/bench/x", clients, duration);
    Vantrel::Core::TVLogger::Flush();

    std::printf("trivial GET, %d socket threads, %d keep-alive clients, %d s each\n", threads, clients, seconds);
    Print("bare Boost.Beast", bare);
    Print("chain without logging", withoutLog);
    Print("chain with file logging", withLog);
    std::printf("ratio with logging / without:  throughput %.2f, p99 %.2f\n",
                Ratio(withLog.RequestsPerSecond, withoutLog.RequestsPerSecond), Ratio(withLog.P99Ms, withoutLog.P99Ms));
    std::printf("ratio with logging / bare:     throughput %.2f, p99 %.2f\n",
                Ratio(withLog.RequestsPerSecond, bare.RequestsPerSecond), Ratio(withLog.P99Ms, bare.P99Ms));
    std::printf("ratio without logging / bare:  throughput %.2f, p99 %.2f\n",
                Ratio(withoutLog.RequestsPerSecond, bare.RequestsPerSecond), Ratio(withoutLog.P99Ms, bare.P99Ms));
    plain.Stop();
    logged.Stop();
    std::remove(logFile.c_str());
    return 0;
}

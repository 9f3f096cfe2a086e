// Trivial GET through our listener and middleware chain, with and without the logging middleware writing a
// file, beside a bare Boost.Beast server, same client loop, in one run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "BareBeastServer.h"
#include "KeepAliveLoad.h"
#include "Vantrel.Logging.Appenders.h"
#include "Vantrel.Middleware.Cors.h"
#include "Vantrel.Middleware.Logging.h"
#include "Vantrel.Middleware.RejectExpiredJwt.h"
#include "Vantrel.XData.Jwt.h"

namespace {

// Measures what the middleware chain and file logging cost per request. Three servers run in the
// same process: two with the project's listener, whose chains differ only in the logging
// middleware, and the bare baseline. Each request ends in the module here, which writes a constant
// body, so the differences come from the code around it. main warms the servers up, loads them in
// turn for several rounds, keeps the best round of each and prints the ratios.
class TTrivialModule : public Vantrel::XData::TXDataMiddlewareModule {
public:
    using TXDataMiddlewareModule::TXDataMiddlewareModule;

protected:
    void HandleRequest(Platform::Http::THttpServerContext& AContext) override {
        AContext.Response().SetContentType("text/plain");
        AContext.Response().Write("ok");
    }
};

// A file appender's lines go to a file that the run removes afterwards.
std::string TempLogFile() {
    char path[] = "/tmp/bench_http_XXXXXX";
    const int fd = ::mkstemp(path);
    // mkstemp has created the file and replaced the X's in path; only the name is needed from here
    // on.
    if (fd >= 0)
        ::close(fd);
    return path;
}

// The chain of a module: optionally logging first, then CORS, token (anonymous), expired token.
std::shared_ptr<TTrivialModule> ChainModule(unsigned short APort,
                                            std::shared_ptr<Vantrel::Core::IVLogger> ALogger) {
    // The path prefix must match the target that main requests, "/bench/x".
    auto module = std::make_shared<TTrivialModule>("http://127.0.0.1:" + std::to_string(APort) + "/bench");
    // A null logger leaves the middleware out altogether, so the plain chain does not pay even for
    // a disabled one.
    if (ALogger)
        module->AddMiddleware(std::make_shared<Vantrel::XData::TLoggingMiddleware>(ALogger));
    module->AddMiddleware(std::make_shared<Vantrel::XData::TCorsMiddleware>());
    module->AddMiddleware(std::make_shared<Vantrel::XData::TJwtMiddleware>("b3nchS3cr3tB3nchS3cr3t1"));
    module->AddMiddleware(std::make_shared<Vantrel::XData::TRejectExpiredJwtMiddleware>());
    return module;
}

void Print(const char* AName, const Bench::TLoadResult& AResult) {
    std::printf("%-36s %10.0f req/s   p99 %8.3f ms\n", AName, AResult.RequestsPerSecond, AResult.P99Ms);
}

} // namespace

int main(int argc, char** argv) {
    // Arguments are seconds per load, clients and rounds. Text that is not a number gives 0 from
    // atoi and is raised to 1.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int clients = argc > 2 ? std::max(1, std::atoi(argv[2])) : 32;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const int threads = 4;
    const auto plainPort = Bench::FreePort(), loggedPort = Bench::FreePort(), barePort = Bench::FreePort();

    // A module's logger without a queue, as the REST modules make theirs, writing every event to a file.
    const std::string logFile = TempLogFile();
    auto logger = Vantrel::Core::TVLogger::Create("", "bench.http", false);
    logger->AddAppender(std::make_shared<Vantrel::Core::TVFileLogAppender>(logFile));

    Platform::Http::THttpServerSettings settings;
    // The same number of socket threads as the baseline's, to keep the comparison even.
    settings.WorkerThreads = threads;
    Platform::Http::THttpServer plain(settings), logged(settings);
    plain.AddModule(ChainModule(plainPort, nullptr));
    logged.AddModule(ChainModule(loggedPort, logger));
    plain.Start();
    logged.Start();
    Bench::TBareBeastServer baseline(barePort, threads, "text/plain",
                                     [](std::string_view) { return std::string("ok"); });

    const auto duration = std::chrono::milliseconds(seconds * 1000);
    const auto warm = std::chrono::milliseconds(300);
    const auto target = [](int) { return std::string("/bench/x"); };
    // The result is discarded: this round only takes the start-up costs out of the measured ones.
    for (auto port : {barePort, plainPort, loggedPort})
        Bench::Load(port, target, {}, clients, warm);
    // These start at 0 requests per second, so the first round with any throughput replaces them.
    Bench::TLoadResult bare, withoutLog, withLog;
    for (int r = 0; r < rounds; ++r) {
        // The servers take turns within a round instead of running all their rounds in a row. With
        // the defaults the measured part lasts 3 rounds * 3 servers * 3 s = 27 s. Best keeps a
        // whole round, so the p99 belongs to the fastest round and need not be the lowest seen.
        bare = Bench::Best(bare, Bench::Load(barePort, target, {}, clients, duration));
        withoutLog = Bench::Best(withoutLog, Bench::Load(plainPort, target, {}, clients, duration));
        withLog = Bench::Best(withLog, Bench::Load(loggedPort, target, {}, clients, duration));
        // Called between the timed loads, so its cost falls in none of them.
        Vantrel::Core::TVLogger::Flush();
    }

    std::printf("trivial GET, %d keep-alive clients, best of %d rounds of %d s\n", clients, rounds, seconds);
    // The chains have handler threads on top of the socket threads; the bare server answers on its
    // socket threads. Keep this in mind when reading the ratios.
    std::printf("chains: %d socket threads, %d handler threads; bare: %d threads\n", settings.WorkerThreads,
                settings.HandlerThreads, threads);
    Print("bare Boost.Beast", bare);
    Print("chain without logging", withoutLog);
    Print("chain with file logging", withLog);
    // Above 1 is better for throughput but worse for p99. Ratio gives 0 when the divisor is 0.
    std::printf("ratio with logging / without:  throughput %.2f, p99 %.2f\n",
                Bench::Ratio(withLog.RequestsPerSecond, withoutLog.RequestsPerSecond),
                Bench::Ratio(withLog.P99Ms, withoutLog.P99Ms));
    std::printf("ratio with logging / bare:     throughput %.2f, p99 %.2f\n",
                Bench::Ratio(withLog.RequestsPerSecond, bare.RequestsPerSecond),
                Bench::Ratio(withLog.P99Ms, bare.P99Ms));
    std::printf("ratio without logging / bare:  throughput %.2f, p99 %.2f\n",
                Bench::Ratio(withoutLog.RequestsPerSecond, bare.RequestsPerSecond),
                Bench::Ratio(withoutLog.P99Ms, bare.P99Ms));
    // Both servers stop before the log file is removed; the baseline stops in its destructor when
    // main returns.
    plain.Stop();
    logged.Stop();
    std::remove(logFile.c_str());
    return 0;
}

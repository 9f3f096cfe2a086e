// The client side of the HTTP benchmarks: keep-alive clients, each a blocking loop of GETs, with throughput,
// p99 latency and the answers that were not 200.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <boost/asio.hpp>
#include <boost/beast.hpp>

namespace Bench {

struct TLoadResult {
    double RequestsPerSecond = 0;
    double P99Ms = 0;
    int Failures = 0;
};

// The client loop over connections that AOpen makes (one per client, on the client's own io_context; a plain
// TCP stream or a TLS stream over one): ATarget makes the target of a client's n-th request (clients start at
// their own index); AAuthorization, when not empty, is sent as the Authorization header.
template <class TOpen>
TLoadResult LoadWith(TOpen AOpen, const std::function<std::string(int)>& ATarget,
                     const std::string& AAuthorization, int AClients, std::chrono::milliseconds ADuration) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    namespace net = boost::asio;
    using Clock = std::chrono::steady_clock;
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(AClients));
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    const auto end = Clock::now() + ADuration;
    for (int c = 0; c < AClients; ++c)
        clients.emplace_back([&, c] {
            net::io_context ioc;
            auto stream = AOpen(ioc);
            beast::flat_buffer buffer;
            auto& mine = latencies[static_cast<std::size_t>(c)];
            int n = c;
            while (Clock::now() < end) {
                http::request<http::empty_body> request{http::verb::get, ATarget(n++), 11};
                request.set(http::field::host, "127.0.0.1");
                if (!AAuthorization.empty())
                    request.set(http::field::authorization, AAuthorization);
                const auto start = Clock::now();
                http::write(*stream, request);
                http::response<http::string_body> response;
                http::read(*stream, buffer, response);
                if (response.result_int() != 200)
                    ++failures;
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
        });
    for (auto& t : clients)
        t.join();
    std::vector<double> all;
    for (auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    TLoadResult result;
    result.RequestsPerSecond =
        static_cast<double>(all.size()) / (static_cast<double>(ADuration.count()) / 1000.0);
    result.P99Ms = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
    result.Failures = failures.load();
    return result;
}

// A connected plain TCP stream to the loopback port, without Nagle's delay.
inline std::unique_ptr<boost::beast::tcp_stream> OpenTcp(boost::asio::io_context& AIoc,
                                                         unsigned short APort) {
    auto stream = std::make_unique<boost::beast::tcp_stream>(AIoc);
    stream->connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), APort));
    stream->socket().set_option(boost::asio::ip::tcp::no_delay(true));
    return stream;
}

// The client loop over plain keep-alive connections to the loopback port.
inline TLoadResult Load(unsigned short APort, const std::function<std::string(int)>& ATarget,
                        const std::string& AAuthorization, int AClients,
                        std::chrono::milliseconds ADuration) {
    return LoadWith([APort](boost::asio::io_context& AIoc) { return OpenTcp(AIoc, APort); }, ATarget,
                    AAuthorization, AClients, ADuration);
}

// The faster of two rounds, with the failures of both. Rounds alternate between the servers compared and each
// keeps its best, so that a burst of load from elsewhere on the machine does not decide a ratio.
inline TLoadResult Best(const TLoadResult& AKept, const TLoadResult& ANew) {
    TLoadResult best = ANew.RequestsPerSecond > AKept.RequestsPerSecond ? ANew : AKept;
    best.Failures = AKept.Failures + ANew.Failures;
    return best;
}

inline unsigned short FreePort() {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor a(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

inline double Ratio(double a, double b) {
    return b > 0 ? a / b : 0.0;
}

} // namespace Bench

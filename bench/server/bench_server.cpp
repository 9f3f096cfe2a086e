// The suite server's REST entity sets on the test host (the real modules on the loopback PostgreSQL, TLS, a
// bearer token through logging, CORS, JWT, expiry, tenant check, permission, mapper and JSON) beside a bare
// Boost.Beast TLS server that runs the same SELECT through libpq and writes the JSON by hand: Get of a
// public-accounting competence by id, and List of the competences with $top=100.
// Needs the loopback PostgreSQL server of scripts/start-postgres.sh (settings from scripts/test-env.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include "BareBeastServer.h"
#include "BarePostgres.h"
#include "KeepAliveLoad.h"
#include "Platform.Db.Query.h"
#include "Suite.Host.Appender.h"
#include "Suite.Host.Testing.h"

namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
using TTlsStream = beast::ssl_stream<beast::tcp_stream>;

constexpr int Years = 100; // each opened with its twelve competences

// A competence as the entity set writes it: its members, and the fiscal year it belongs to as a reference.
void AppendCompetencia(std::string& AOut, PGresult* ARows, int ARow) {
    AOut += R"({"Id":")";
    AOut += PQgetvalue(ARows, ARow, 0);
    AOut += R"(","Mes":)";
    AOut += PQgetvalue(ARows, ARow, 1);
    AOut += R"(,"Encerrado":)";
    AOut += *PQgetvalue(ARows, ARow, 2) == 't' ? "true" : "false";
    AOut += R"(,"Exercicio":{"Id":")";
    AOut += PQgetvalue(ARows, ARow, 3);
    AOut += R"("}})";
}

class TBareCompetencias {
public:
    explicit TBareCompetencias(Platform::Db::TConnectionParams AParams)
        : FDatabase(std::move(AParams),
                    {{"get", "SELECT ID, MES, ENCERRADO, EXERCICIO_ID FROM wox.TB_COMPETENCIA WHERE ID = $1"},
                     {"list", "SELECT ID, MES, ENCERRADO, EXERCICIO_ID FROM wox.TB_COMPETENCIA LIMIT 100"}}) {
    }
    std::string Answer(std::string_view ATarget) {
        const auto eq = ATarget.find("Id=");
        if (eq == std::string_view::npos) {
            PGresult* r = PQexecPrepared(FDatabase.Connection(), "list", 0, nullptr, nullptr, nullptr, 0);
            std::string body = R"({"value":[)";
            for (int i = 0; i < PQntuples(r); ++i) {
                if (i)
                    body += ',';
                AppendCompetencia(body, r, i);
            }
            PQclear(r);
            return body + "]}";
        }
        const std::string id(ATarget.substr(eq + 3));
        const char* params[] = {id.c_str()};
        PGresult* r = PQexecPrepared(FDatabase.Connection(), "get", 1, params, nullptr, nullptr, 0);
        std::string body;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            AppendCompetencia(body, r, 0);
        PQclear(r);
        return body;
    }

private:
    Bench::TBarePostgres FDatabase;
};

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int clients = argc > 2 ? std::max(1, std::atoi(argv[2])) : 16;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

    // The request log at its default setting (a line a request, from "info" up), to a file of its own, as the
    // server program writes it.
    const auto requestLog =
        std::filesystem::temp_directory_path() / ("bench_server_" + std::to_string(::getpid()) + ".log");
    Suite::Host::RLogSettings logSettings;
    logSettings.Destination = requestLog.string();
    Suite::Host::Testing::TSuiteTestHost host({"bench"},
                                              {std::make_shared<Suite::Host::THostAppender>(logSettings)});
    // BENCH_SERVER_TENANT_THREADS: the handler threads the one tenant may take (the server's default else).
    if (const char* share = std::getenv("BENCH_SERVER_TENANT_THREADS"))
        host.Settings().TenantHandlerThreads = std::atoi(share);
    host.Start();
    const std::string token = Suite::Host::Testing::TSuiteTestHost::Token("bench", 24 * 3600);
    for (int year = 1; year <= Years; ++year) {
        const auto r = host.PostJson(host.TenantUrl("bench", "wox/Exercicio/AbrirNovoExercicio"),
                                     R"({"Ano": )" + std::to_string(1900 + year) + "}", token);
        if (r.Status != 204) {
            std::fprintf(stderr, "opening a fiscal year failed: %d %s\n", r.Status, r.Body.c_str());
            return 1;
        }
    }
    std::vector<std::string> ids;
    {
        auto connection = host.ConnectAsTenant("bench");
        auto query = connection->CreateQuery();
        query->SetSQLText("SELECT ID FROM wox.TB_COMPETENCIA ORDER BY ID");
        query->Open();
        for (; !query->Eof(); query->Next())
            ids.push_back(query->FieldByName("ID").AsString());
        query->Close();
        // The bare server reads as the database server's account, which the tenant's role lets read the
        // table.
        const std::string account = Platform::Db::Testing::PostgresServerSettings().User;
        query->ExecSQL("GRANT USAGE ON SCHEMA wox TO " + account);
        query->ExecSQL("GRANT SELECT ON wox.TB_COMPETENCIA TO " + account);
    }

    // The bare server takes the host's certificate and as many threads as the host has workers.
    const int threads = host.Settings().WorkerThreads;
    ssl::context serverTls(ssl::context::tls_server);
    serverTls.use_certificate_chain_file(host.Settings().CertificateFile);
    serverTls.use_private_key_file(host.Settings().PrivateKeyFile, ssl::context::pem);
    TBareCompetencias bareQuery(host.Tenant("bench").Params());
    const unsigned short barePort = Bench::FreePort();
    Bench::TBareBeastServerOf<TTlsStream> bare(
        barePort, threads, "application/json; charset=utf-8",
        [&bareQuery](std::string_view ATarget) { return bareQuery.Answer(ATarget); },
        [&serverTls](net::ip::tcp::socket&& s) {
            return std::make_unique<TTlsStream>(std::move(s), serverTls);
        },
        [](TTlsStream& s, std::function<void()> AThen) {
            s.async_handshake(ssl::stream_base::server, [AThen](beast::error_code ec) {
                if (!ec)
                    AThen();
            });
        },
        &Bench::TBarePostgres::ThreadEnd);

    ssl::context clientTls(ssl::context::tls_client);
    clientTls.load_verify_file(host.CaFile());
    clientTls.set_verify_mode(ssl::verify_peer);
    const auto open = [&clientTls](unsigned short APort) {
        return [&clientTls, APort](net::io_context& AIoc) {
            auto stream = std::make_unique<TTlsStream>(AIoc, clientTls);
            beast::get_lowest_layer(*stream).connect(
                net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), APort));
            beast::get_lowest_layer(*stream).socket().set_option(net::ip::tcp::no_delay(true));
            stream->handshake(ssl::stream_base::client);
            return stream;
        };
    };
    const unsigned short port = host.Settings().TlsPort;
    const std::string authorization = "Bearer " + token;
    struct RCase {
        const char* Name;
        std::function<std::string(int)> Stack, Bare;
    };
    const std::vector<RCase> cases = {
        {"Get by id",
         [&ids](int n) {
             return "/bench/wox/Competencia/Get?Id=" + ids[static_cast<std::size_t>(n) % ids.size()];
         },
         [&ids](int n) { return "/competencia?Id=" + ids[static_cast<std::size_t>(n) % ids.size()]; }},
        {"List $top=100", [](int) { return std::string("/bench/wox/Competencia/List?$top=100"); },
         [](int) { return std::string("/competencias"); }}};

    // The two answers of each case should be alike; their sizes are printed beside the figures.
    const auto bodyOf = [&](unsigned short APort, const std::string& ATarget) {
        Platform::Http::Testing::TClientRequest request("GET", "https://127.0.0.1:" + std::to_string(APort) +
                                                                   ATarget);
        request.Headers.emplace_back("Authorization", authorization);
        request.CaFile = host.CaFile();
        return Platform::Http::Testing::Send(request).Body;
    };
    const auto duration = std::chrono::milliseconds(seconds * 1000);
    std::printf("REST entity sets of the suite server on PostgreSQL over TLS, %d keep-alive clients, best of "
                "%d rounds "
                "of %d s; %zu competences\n",
                clients, rounds, seconds, ids.size());
    std::printf(
        "stack: the test host (%d workers); bare: Beast with TLS, %d threads, one libpq connection each\n",
        threads, threads);
    for (const auto& c : cases) {
        const std::string stackBody = bodyOf(port, c.Stack(0)), bareBody = bodyOf(barePort, c.Bare(0));
        std::printf("%-16s answers: stack %zu bytes, bare %zu bytes\n", c.Name, stackBody.size(),
                    bareBody.size());
        if (std::getenv("BENCH_SERVER_SHOW"))
            std::printf("%s\n%s\n", stackBody.substr(0, 400).c_str(), bareBody.substr(0, 400).c_str());
        Bench::LoadWith(open(port), c.Stack, authorization, clients, std::chrono::milliseconds(300));
        Bench::LoadWith(open(barePort), c.Bare, authorization, clients, std::chrono::milliseconds(300));
        Bench::TLoadResult a, b;
        for (int r = 0; r < rounds; ++r) {
            b = Bench::Best(b, Bench::LoadWith(open(barePort), c.Bare, authorization, clients, duration));
            a = Bench::Best(a, Bench::LoadWith(open(port), c.Stack, authorization, clients, duration));
        }
        std::printf(
            "%-16s stack %8.0f req/s p99 %8.3f ms failures %d | bare %8.0f req/s p99 %8.3f ms failures %d\n",
            c.Name, a.RequestsPerSecond, a.P99Ms, a.Failures, b.RequestsPerSecond, b.P99Ms, b.Failures);
        std::printf("%-16s ratio stack/bare: throughput %.2f, p99 latency %.2f\n", c.Name,
                    Bench::Ratio(a.RequestsPerSecond, b.RequestsPerSecond), Bench::Ratio(a.P99Ms, b.P99Ms));
    }
    // Get by id in slices of one second on the warm server, then after a restart (cold caches: new pools,
    // connections, prepared statements and mapper state) the same slices: the median of each after its first
    // second, and their ratio, compare like with like (a slice is one sample, the figures above the best
    // round).
    {
        const auto& c = cases.front();
        const int slices = std::max(3, seconds);
        const auto sliced = [&](const char* AWhen) {
            std::printf("%s, %s in slices of 1 s:", AWhen, c.Name);
            std::vector<double> rates;
            for (int slice = 0; slice < slices; ++slice) {
                const auto r = Bench::LoadWith(open(port), c.Stack, authorization, clients,
                                               std::chrono::milliseconds(1000));
                std::printf(" %.0f req/s (p99 %.3f ms, failures %d)%s", r.RequestsPerSecond, r.P99Ms,
                            r.Failures, slice + 1 < slices ? "," : "\n");
                if (slice > 0)
                    rates.push_back(r.RequestsPerSecond);
            }
            std::sort(rates.begin(), rates.end());
            return rates[rates.size() / 2];
        };
        const double warm = sliced("warm");
        host.Stop();
        host.Start();
        const double cold = sliced("after a restart");
        std::printf("after the first second, median slice: warm %.0f req/s, after the restart %.0f req/s, "
                    "ratio %.2f\n",
                    warm, cold, Bench::Ratio(cold, warm));
    }
    std::error_code ignored;
    std::printf("request log: %ju bytes\n",
                static_cast<std::uintmax_t>(std::filesystem::file_size(requestLog, ignored)));
    std::filesystem::remove(requestLog, ignored);
    return 0;
}

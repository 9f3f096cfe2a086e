// GET of one entity by id with a token through the whole REST stack versus a bare Beast server running the same
// prepared query through libpq.
// Needs the loopback PostgreSQL server of scripts/start-postgres.sh (settings from scripts/test-env.sh).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <libpq-fe.h>
#include "BareBeastServer.h"
#include "Platform.Db.Pool.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.Decimal.h"
#include "Vantrel.XData.Jwt.h"
#include "Vantrel.XData.Server.h"
#include "Vantrel.XData.Server.Module.h"
#include "Vantrel.XData.Server.Service.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

struct TBenchItem {
    std::int32_t FId = 0;
    std::string FNome;
    Platform::Rtl::TDecimal FValor;
    static void DeclareMapping(Platform::Orm::TEntityMap<TBenchItem>& m) {
        m.Table("TB_BENCH_ITEM").Model("BenchXData").Id({"Id"}).IdSetByProgram();
        m.Column("Id", &TBenchItem::FId, "ID", "integer").Required();
        m.Column("Nome", &TBenchItem::FNome, "NOME", "varchar(60)").Required();
        m.Column("Valor", &TBenchItem::FValor, "VALOR", "numeric(15,2)");
    }
};
ZUV_ORM_ENTITY(TBenchItem)

class TBenchItemService : public Vantrel::XData::TAbstractRestDataService<TBenchItem> {};

const std::string Secret = "b3nchS3cr3tB3nchS3cr3t1";
constexpr int Rows = 1000;

class TSecret : public Vantrel::XData::IJwtSettings {
public:
    std::string SigningSecret() const override { return Secret; }
};

class TBenchModule : public Vantrel::XData::TVantrelXDataServerModule {
public:
    TBenchModule(const std::string& AUrl, std::shared_ptr<Platform::Db::IDBConnectionPool> APool)
        : TVantrelXDataServerModule("", "BenchXData", AUrl, std::move(APool), "BenchXData", {}) {
        UpdateDatabase();
        AddJwtMiddleware();
    }
};

// The baseline's answer: on each server thread the same query, prepared once on a libpq connection of the
// thread's own, and the same JSON written by hand.
class TBareQuery {
public:
    explicit TBareQuery(Platform::Db::TConnectionParams AParams) : FParams(std::move(AParams)) {}
    std::string Answer(std::string_view ATarget) {
        const auto eq = ATarget.find('=');
        const std::string id = eq == std::string_view::npos ? "0" : std::string(ATarget.substr(eq + 1));
        const char* params[] = {id.c_str()};
        PGresult* r = PQexecPrepared(ThreadConnection(), "get_item", 1, params, nullptr, nullptr, 0);
        std::string body;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            body = std::string("{\"Id\":") + PQgetvalue(r, 0, 0) + ",\"Nome\":\"" + PQgetvalue(r, 0, 1) +
                   "\",\"Valor\":" + PQgetvalue(r, 0, 2) + "}";
        PQclear(r);
        return body;
    }
    static void ThreadEnd() {
        if (Connection())
            PQfinish(Connection());
        Connection() = nullptr;
    }

private:
    static PGconn*& Connection() {
        thread_local PGconn* connection = nullptr;
        return connection;
    }
    PGconn* ThreadConnection() {
        PGconn*& c = Connection();
        if (c)
            return c;
        const std::string text[] = {FParams.Value("Server"), FParams.Value("Port"), FParams.Value("Database"),
                                    FParams.Value("User_Name"), FParams.Value("Password")};
        const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char* values[] = {text[0].c_str(), text[1].c_str(), text[2].c_str(), text[3].c_str(), text[4].c_str(), nullptr};
        c = PQconnectdbParams(keys, values, 0);
        PQclear(PQprepare(c, "get_item", "SELECT A.ID, A.NOME, A.VALOR FROM TB_BENCH_ITEM A WHERE A.ID = $1", 1, nullptr));
        return c;
    }
    Platform::Db::TConnectionParams FParams;
};

struct TResult {
    double RequestsPerSecond = 0;
    double P99Ms = 0;
    int Failures = 0;
};

TResult Load(unsigned short APort, const std::string& APath, const std::string& AToken, int AClients,
             std::chrono::milliseconds ADuration) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(AClients));
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    const auto end = Clock::now() + ADuration;
    for (int c = 0; c < AClients; ++c)
        clients.emplace_back([&, c] {
            net::io_context ioc;
            beast::tcp_stream stream(ioc);
            stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), APort));
            stream.socket().set_option(tcp::no_delay(true));
            beast::flat_buffer buffer;
            auto& mine = latencies[static_cast<std::size_t>(c)];
            int n = c;
            while (Clock::now() < end) {
                http::request<http::empty_body> request{http::verb::get, APath + std::to_string(n++ % Rows + 1), 11};
                request.set(http::field::host, "127.0.0.1");
                request.set(http::field::authorization, "Bearer " + AToken);
                const auto start = Clock::now();
                http::write(stream, request);
                http::response<http::string_body> response;
                http::read(stream, buffer, response);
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
    TResult result;
    result.RequestsPerSecond = static_cast<double>(all.size()) / (static_cast<double>(ADuration.count()) / 1000.0);
    result.P99Ms = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
    result.Failures = failures.load();
    return result;
}

unsigned short FreePort() {
    net::io_context ioc;
    tcp::acceptor a(ioc, {net::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

}

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int clients = argc > 2 ? std::max(1, std::atoi(argv[2])) : 32;
    const int threads = 4;
    Vantrel::XData::RegisterAuditDataLogger();
    Vantrel::XData::TJwt::SetSettings(std::make_shared<TSecret>());
    Vantrel::XData::RestDataServiceContract<TBenchItemService, TBenchItem>(
        "IBenchItemService", "{B0000000-0000-0000-0000-000000000001}", {"BenchXData"},
        Vantrel::XData::TEntitySetPermissions::All())
        .Register();

    Platform::Db::Testing::TTempPostgresDatabase database;
    auto pool = std::make_shared<Platform::Db::TDBConnectionPool>([&database] { return database.Connect(); }, 32);
    const unsigned short port = FreePort(), barePort = FreePort();
    auto module = std::make_shared<TBenchModule>("http://127.0.0.1:" + std::to_string(port) + "/bench", pool);
    {
        auto connection = database.Connect();
        auto query = connection->CreateQuery();
        query->ExecSQL("INSERT INTO TB_BENCH_ITEM (ID, NOME, VALOR) SELECT g, 'Item ' || g, g * 1.25 FROM generate_series(1, " +
                       std::to_string(Rows) + ") g");
    }
    Platform::Http::THttpServerSettings settings;
    settings.WorkerThreads = threads;
    Platform::Http::THttpServer server(settings);
    server.AddModule(module);
    server.Start();
    TBareQuery query(database.Params());
    Bench::TBareBeastServer bare(barePort, threads, "application/json; charset=utf-8",
                                 [&query](std::string_view ATarget) { return query.Answer(ATarget); }, &TBareQuery::ThreadEnd);

    const auto exp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() + 3600;
    const std::string token = Vantrel::XData::TJwt::Sign(
        R"({"exp":)" + std::to_string(exp) + R"(,"usuario":{"id":"u1","nome":"Bench","suporte":false}})", Secret);
    const auto duration = std::chrono::milliseconds(seconds * 1000);
    Load(port, "/bench/BenchItem/Get?Id=", token, clients, std::chrono::milliseconds(300));
    Load(barePort, "/item?Id=", token, clients, std::chrono::milliseconds(300));
    const auto b = Load(barePort, "/item?Id=", token, clients, duration);
    const auto a = Load(port, "/bench/BenchItem/Get?Id=", token, clients, duration);
    std::printf("GET of one entity by id on PostgreSQL, %d socket threads, %d keep-alive clients, %d s each\n", threads,
                clients, seconds);
    std::printf("%-40s %10.0f req/s   p99 %8.3f ms   failures %d\n", "whole stack (token, route, mapper)",
                a.RequestsPerSecond, a.P99Ms, a.Failures);
    std::printf("%-40s %10.0f req/s   p99 %8.3f ms   failures %d\n", "bare Beast + libpq, prepared query",
                b.RequestsPerSecond, b.P99Ms, b.Failures);
    std::printf("ratio stack/bare: throughput %.2f, p99 latency %.2f\n",
                b.RequestsPerSecond > 0 ? a.RequestsPerSecond / b.RequestsPerSecond : 0.0, b.P99Ms > 0 ? a.P99Ms / b.P99Ms : 0.0);
    server.Stop();
    return 0;
}

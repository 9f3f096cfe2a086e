// GET of one entity by id with a token through the whole REST stack versus a bare Beast server running the
// same prepared query through libpq. Needs the loopback PostgreSQL server of scripts/start-postgres.sh
// (settings from scripts/test-env.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <libpq-fe.h>
#include "BareBeastServer.h"
#include "BarePostgres.h"
#include "KeepAliveLoad.h"
#include "Platform.Db.Pool.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Rtl.Decimal.h"
#include "Vantrel.XData.Jwt.h"
#include "Vantrel.XData.Server.h"
#include "Vantrel.XData.Server.Module.h"
#include "Vantrel.XData.Server.Service.h"

namespace {

// The row both servers answer with. The same three columns are named again in the INSERT in main
// and in TBareQuery's SELECT and JSON, so a change to the mapping has to be carried to those
// places or the two sides stop doing the same work. The ids come from that INSERT.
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

const std::string Secret = "b3yxiE5fg1zH4undV8hk6j7";
// Ids run from 1 to Rows. The targets in main wrap with n % Rows + 1, so n = 999 asks for id 1000
// and n = 1000 starts again at id 1, and each request names a row that exists.
constexpr int Rows = 1000;

class TSecret : public Vantrel::XData::IJwtSettings {
public:
    std::string SigningSecret() const override { return Secret; }
};

class TBenchModule : public Vantrel::XData::TVantrelXDataServerModule {
public:
    TBenchModule(const std::string& AUrl, std::shared_ptr<Platform::Db::IDBConnectionPool> APool)
        : TVantrelXDataServerModule("", "BenchXData", AUrl, std::move(APool), "BenchXData", {}) {
        // Has to run in the constructor, because main inserts its rows into TB_BENCH_ITEM as soon
        // as the module is built.
        UpdateDatabase();
        AddJwtMiddleware();
    }
};

// The baseline's answer: the same query, prepared once on each server thread's own libpq connection, and the
// same JSON written by hand.
class TBareQuery {
public:
    explicit TBareQuery(Platform::Db::TConnectionParams AParams)
        : FDatabase(std::move(AParams),
                    {{"get_item", "SELECT A.ID, A.NOME, A.VALOR FROM TB_BENCH_ITEM A WHERE A.ID = $1"}}) {}
    // The id is whatever follows the first '=': "/item?Id=7" gives "7". A target without '=' asks
    // for id 0, which has no row, and gets an empty body.
    std::string Answer(std::string_view ATarget) {
        const auto eq = ATarget.find('=');
        const std::string id = eq == std::string_view::npos ? "0" : std::string(ATarget.substr(eq + 1));
        // The array holds only a pointer into id, so id must stay alive and unchanged until
        // PQexecPrepared returns.
        const char* params[] = {id.c_str()};
        PGresult* r = PQexecPrepared(FDatabase.Connection(), "get_item", 1, params, nullptr, nullptr, 0);
        std::string body;
        // Values arrive as text because the result format passed is 0, so the numbers go into the
        // JSON unquoted as they are: id 1 gives {"Id":1,"Nome":"Item 1","Valor":1.25}. A failed
        // query or a missing row leaves the body empty.
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
            body = std::string("{\"Id\":") + PQgetvalue(r, 0, 0) + ",\"Nome\":\"" + PQgetvalue(r, 0, 1) +
                   "\",\"Valor\":" + PQgetvalue(r, 0, 2) + "}";
        // PQgetvalue returns pointers into r, so the body has to be built before this.
        PQclear(r);
        return body;
    }
    static void ThreadEnd() { Bench::TBarePostgres::ThreadEnd(); }

private:
    Bench::TBarePostgres FDatabase;
};

} // namespace

int main(int argc, char** argv) {
    // An argument that is not a number reads as 0 and is raised to 1, and one left out takes its
    // default. The same goes for the two below.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int clients = argc > 2 ? std::max(1, std::atoi(argv[2])) : 32;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    Vantrel::XData::RegisterAuditDataLogger();
    Vantrel::XData::TJwt::SetSettings(std::make_shared<TSecret>());
    Vantrel::XData::RestDataServiceContract<TBenchItemService, TBenchItem>(
        "IBenchItemService", "{B0000000-0000-0000-0000-000000000001}", {"BenchXData"},
        Vantrel::XData::TEntitySetPermissions::All())
        .Register();

    // Declared ahead of the pool, the module and both servers, so it is destroyed after them. The
    // pool's factory keeps a reference to it.
    Platform::Db::Testing::TTempPostgresDatabase database;
    Platform::Http::THttpServerSettings settings;
    // The bare server runs its handler on its socket threads, one libpq connection each; it gets as many
    // threads as the stack has handler threads, so both keep as many queries in flight.
    const int bareThreads = settings.HandlerThreads;
    constexpr int poolSize = 32;
    auto pool = std::make_shared<Platform::Db::TDBConnectionPool>([&database] { return database.Connect(); },
                                                                  poolSize);
    const unsigned short port = Bench::FreePort(), barePort = Bench::FreePort();
    auto module = std::make_shared<TBenchModule>("http://127.0.0.1:" + std::to_string(port) + "/bench", pool);
    {
        // The block gives up this connection before any load is measured. The values are multiples
        // of 1.25, so they fit numeric(15,2) without rounding: id 3 gets 3.75.
        auto connection = database.Connect();
        auto query = connection->CreateQuery();
        query->ExecSQL("INSERT INTO TB_BENCH_ITEM (ID, NOME, VALOR) SELECT g, 'Item ' || g, g * 1.25 FROM "
                       "generate_series(1, " +
                       std::to_string(Rows) + ") g");
    }
    Platform::Http::THttpServer server(settings);
    server.AddModule(module);
    server.Start();
    // The bare server's handler holds a reference to this object, so it is declared first and
    // outlives the server.
    TBareQuery query(database.Params());
    Bench::TBareBeastServer bare(
        barePort, bareThreads, "application/json; charset=utf-8",
        [&query](std::string_view ATarget) { return query.Answer(ATarget); }, &TBareQuery::ThreadEnd);

    // Calendar seconds, as a token's exp claim needs, one hour ahead. The default run puts 2 x 3 x
    // 3 = 18 s of measured load on the servers; much longer arguments must still end within the
    // hour.
    const auto exp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() +
        3600;
    const std::string token = Vantrel::XData::TJwt::Sign(
        R"({"exp":)" + std::to_string(exp) + R"(,"usuario":{"id":"u1","nome":"Bench","suporte":false}})",
        Secret);
    // Sent to the bare server too, though its handler sees only the target, so both receive the
    // same header.
    const std::string authorization = "Bearer " + token;
    const auto stackTarget = [](int n) { return "/bench/BenchItem/Get?Id=" + std::to_string(n % Rows + 1); };
    const auto bareTarget = [](int n) { return "/item?Id=" + std::to_string(n % Rows + 1); };
    const auto duration = std::chrono::milliseconds(seconds * 1000);
    // Short warm-up runs whose results are dropped, so that the cost of first requests stays out
    // of the figures.
    Bench::Load(port, stackTarget, authorization, clients, std::chrono::milliseconds(300));
    Bench::Load(barePort, bareTarget, authorization, clients, std::chrono::milliseconds(300));
    // a collects the whole stack's best result and b the bare server's. Each round loads both in
    // turn, so that a slow spell of the machine is less likely to hit one alone.
    Bench::TLoadResult a, b;
    for (int r = 0; r < rounds; ++r) {
        b = Bench::Best(b, Bench::Load(barePort, bareTarget, authorization, clients, duration));
        a = Bench::Best(a, Bench::Load(port, stackTarget, authorization, clients, duration));
    }
    std::printf("GET of one entity by id on PostgreSQL, %d keep-alive clients, best of %d rounds of %d s\n",
                clients, rounds, seconds);
    std::printf("stack: %d socket threads, %d handler threads, up to %d pooled connections; bare: %d "
                "threads, one connection each\n",
                settings.WorkerThreads, settings.HandlerThreads, poolSize, bareThreads);
    std::printf("%-40s %10.0f req/s   p99 %8.3f ms   failures %d\n", "whole stack (token, route, mapper)",
                a.RequestsPerSecond, a.P99Ms, a.Failures);
    std::printf("%-40s %10.0f req/s   p99 %8.3f ms   failures %d\n", "bare Beast + libpq, prepared query",
                b.RequestsPerSecond, b.P99Ms, b.Failures);
    // Stack over bare: a throughput ratio below 1 and a latency ratio above 1 both mean that the
    // stack is slower.
    std::printf("ratio stack/bare: throughput %.2f, p99 latency %.2f\n",
                Bench::Ratio(a.RequestsPerSecond, b.RequestsPerSecond), Bench::Ratio(a.P99Ms, b.P99Ms));
    server.Stop();
    return 0;
}

// The connections of the tenants' databases: opened at a tenant's first request, closed after their idle
// time, and never more than the host's setting, all tenants together, with the answers they always had.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include "HostCapture.h"
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Pool.h"
#include "Platform.Db.Query.h"
#include "Suite.Host.Testing.h"

namespace {

using Suite::Host::Testing::TSuiteTestHost;
using namespace std::chrono_literals;

std::shared_ptr<Platform::Db::IDBConnection> Admin() {
    const auto server = Platform::Db::Testing::PostgresServerSettings();
    auto connection = Platform::Db::CreateConnection({{"DriverID", "PG"},
                                                      {"Server", server.Host},
                                                      {"Port", std::to_string(server.Port)},
                                                      {"Database", server.Database},
                                                      {"User_Name", server.User},
                                                      {"Password", server.Password}});
    connection->Connect();
    return connection;
}

// The sessions the database server has open on the tenant's database for a login, as it sees them. The
// server's own autovacuum workers visit a database just loaded as no login (and the test's role may not see
// their other columns), so they are left out by that.
int Sessions(const TSuiteTestHost& AHost, const std::string& ASlug) {
    static const auto admin = Admin();
    auto query = admin->CreateQuery();
    query->SetSQLText("SELECT count(*) FROM pg_stat_activity WHERE datname = :D AND usesysid IS NOT NULL");
    query->Params().ParamByName("D").SetValue(Platform::Rtl::TValue(AHost.Tenant(ASlug).Name()));
    query->Open();
    return static_cast<int>(query->Fields()[0].AsInteger());
}

// Asks again until the condition holds or twenty seconds pass: the server ends a session shortly after its
// client closed it.
bool Eventually(const std::function<bool()>& ACondition) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!ACondition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A city of the tenant's own, so that an answer shows whose database it came from.
void AddCity(const TSuiteTestHost& AHost, const std::string& ASlug, const std::string& ACode) {
    auto connection = AHost.ConnectAsTenant(ASlug);
    auto query = connection->CreateQuery();
    query->SetSQLText("INSERT INTO comum.TI_CIDADE (CODIGO, DESCRICAO, UF) VALUES (:C, :D, 'SC')");
    query->Params().ParamByName("C").SetValue(Platform::Rtl::TValue(ACode));
    query->Params().ParamByName("D").SetValue(Platform::Rtl::TValue("Cidade de " + ASlug));
    query->ExecSQL();
}

} // namespace

TEST(TenantConnections, APoolOpensAtItsTenantsFirstRequestAndItsIdleConnectionClosesAfterTheSetting) {
    TSuiteTestHost host({"demo", "outra", "terceira"});
    host.Settings().IdleConnectionSeconds = 1;
    host.Start();
    // What the start opened is closed once it is over.
    EXPECT_EQ(host.Host().TenantConnections()->OpenCount(), 0);
    for (const char* slug : {"demo", "outra", "terceira"})
        EXPECT_TRUE(Eventually([&] { return Sessions(host, slug) == 0; })) << slug;
    // A request of "demo" holds its connection while it waits for a table the test keeps locked: the one
    // connection open is demo's, and no other tenant's pool opened one.
    auto locker = host.ConnectAsTenant("demo");
    auto transaction = locker->BeginTransaction();
    locker->CreateQuery()->ExecSQL("LOCK TABLE comum.TI_CIDADE IN ACCESS EXCLUSIVE MODE");
    Platform::Http::Testing::TClientResponse first;
    std::thread request([&] {
        first = host.Send("GET", host.TenantUrl("demo", "comum/Cidade"), TSuiteTestHost::Token("demo"));
    });
    EXPECT_TRUE(Eventually(
        [&] { return host.Host().TenantConnections()->OpenCount() == 1 && Sessions(host, "demo") == 2; }));
    EXPECT_EQ(Sessions(host, "outra"), 0);
    EXPECT_EQ(Sessions(host, "terceira"), 0);
    transaction->Commit();
    transaction.reset();
    locker.reset();
    request.join();
    EXPECT_EQ(first.Status, 200) << first.Body;
    // A second of idleness closes it; the next request opens another and answers the same.
    EXPECT_TRUE(Eventually([&] { return host.Host().TenantConnections()->OpenCount() == 0; }));
    EXPECT_TRUE(Eventually([&] { return Sessions(host, "demo") == 0; }));
    const auto again =
        host.Send("GET", host.TenantUrl("demo", "comum/Cidade"), TSuiteTestHost::Token("demo"));
    EXPECT_EQ(again.Status, 200);
    EXPECT_EQ(again.Body, first.Body);
}

TEST(TenantConnections, MoreTenantsThanConnectionsAnswerWhatTheyAnsweredWithoutTheLimit) {
    const std::vector<std::string> slugs{"demo", "outra", "terceira", "quarta"};
    TSuiteTestHost host(slugs);
    // The answers with the default settings, each tenant's city its own.
    host.Start();
    for (std::size_t i = 0; i < slugs.size(); ++i)
        AddCity(host, slugs[i], "420" + std::to_string(1000 + i));
    // Each path with the tenant's own token, and the first with the next tenant's (refused).
    struct RCase {
        std::string Path;
        std::size_t TokenOf;
    };
    const std::vector<RCase> cases{
        {"comum/Cidade", 0}, {"comum/Cidade('4201001')", 0}, {"comum/Banco", 0}, {"comum/Cidade", 1}};
    const auto send = [&](std::size_t ATenant, const RCase& ACase) {
        return host.Send("GET", host.TenantUrl(slugs[ATenant], ACase.Path),
                         TSuiteTestHost::Token(slugs[(ATenant + ACase.TokenOf) % slugs.size()]));
    };
    std::vector<std::vector<Platform::Http::Testing::TClientResponse>> before(slugs.size());
    for (std::size_t t = 0; t < slugs.size(); ++t)
        for (const auto& c : cases) {
            before[t].push_back(send(t, c));
            EXPECT_NE(before[t].back().Status, 0);
        }
    EXPECT_EQ(before[0][0].Status, 200);
    EXPECT_NE(before[0][0].Body.find("Cidade de demo"), std::string::npos);
    EXPECT_EQ(before[0][1].Status, 404);
    EXPECT_EQ(before[1][1].Status, 200);
    EXPECT_EQ(before[0][3].Status, 403);
    host.Stop();

    // One connection for the four, with a wait long enough for every request: each gets its own answer.
    host.Settings().TenantConnections = 1;
    host.Settings().ConnectionWaitSeconds = 60;
    host.Start();
    std::atomic<int> differing = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&, c] {
            for (int round = 0; round < 3; ++round)
                for (std::size_t i = 0; i < slugs.size(); ++i) {
                    const std::size_t t = (i + c) % slugs.size();
                    const std::size_t k = (round + c) % cases.size();
                    const auto r = send(t, cases[k]);
                    if (r.Status != before[t][k].Status || r.Body != before[t][k].Body) {
                        ++differing;
                        ADD_FAILURE()
                            << slugs[t] << "/" << cases[k].Path << ": " << r.Status << " " << r.Body;
                    }
                }
        });
    for (auto& client : clients)
        client.join();
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(host.Host().TenantConnections()->PeakOpenCount(), 1);
    int sessions = 0;
    for (const auto& slug : slugs)
        sessions += Sessions(host, slug);
    EXPECT_LE(sessions, 1);
}

TEST(TenantConnections, ARequestThatFindsNoConnectionWithinTheWaitGetsTheServersMessage) {
    auto capture = std::make_shared<HostTest::TCaptureAppender>();
    TSuiteTestHost host({"demo", "outra"}, {capture});
    host.Settings().TenantConnections = 1;
    host.Settings().ConnectionWaitSeconds = 1;
    host.Start();
    // A request of "demo" holds the only connection while it waits for a table the test keeps locked.
    auto locker = host.ConnectAsTenant("demo");
    auto transaction = locker->BeginTransaction();
    locker->CreateQuery()->ExecSQL("LOCK TABLE comum.TI_CIDADE IN ACCESS EXCLUSIVE MODE");
    Platform::Http::Testing::TClientResponse held;
    std::thread holder([&] {
        held = host.Send("GET", host.TenantUrl("demo", "comum/Cidade"), TSuiteTestHost::Token("demo"));
    });
    const bool waiting = Eventually(
        [&] { return host.Host().TenantConnections()->OpenCount() == 1 && Sessions(host, "demo") == 2; });
    EXPECT_TRUE(waiting);
    const auto refused =
        host.Send("GET", host.TenantUrl("outra", "comum/Cidade"), TSuiteTestHost::Token("outra"));
    transaction->Commit();
    holder.join();
    EXPECT_EQ(refused.Status, 503);
    EXPECT_EQ(refused.Body,
              "{\"error\":{\"code\":503,\"message\":\"Todas as conexões com o banco de dados estão em "
              "uso. Tente novamente em instantes.\"}}");
    EXPECT_EQ(held.Status, 200) << held.Body;
    // The log says why, in the same words as the rest of the server.
    EXPECT_EQ(
        capture->Count("Todas as 1 conexões permitidas com os bancos de dados estão em uso; nenhuma ficou "
                       "livre em 1 s."),
        1)
        << capture->All();
    // Released, the connection serves the other tenant.
    EXPECT_EQ(
        host.Send("GET", host.TenantUrl("outra", "comum/Cidade"), TSuiteTestHost::Token("outra")).Status,
        200);
}

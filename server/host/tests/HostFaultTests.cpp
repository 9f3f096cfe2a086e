// The server host when its data misbehaves, over HTTP on loopback: a tenant whose requests wait on a locked
// row holds only its share of the handler threads while the other tenants, the login and Ping are answered; a
// wait that runs out is 503; a restart of the database cluster under load is answered 2xx or 503, and the
// first requests after it find working connections.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include "HostCapture.h"
#include "Platform.Db.Query.h"
#include "Platform.Http.Server.h"
#include "Platform.Http.Testing.h"
#include "Platform.Rtl.Variant.h"
#include "Suite.Host.Testing.h"
#include "Vantrel.Logging.Appenders.Database.h"
#include "Vantrel.XData.Json.h"
#include "Vantrel.XData.Server.h"

namespace HostFaults {

using Platform::Http::Testing::TClientRequest;
using Platform::Http::Testing::TClientResponse;
using Suite::Host::Testing::TSuiteTestHost;

TClientResponse Call(const TSuiteTestHost& AHost, const std::string& AMethod, const std::string& AUrl,
                     const std::string& AToken, const std::string& ABody = {}) {
    TClientRequest request(AMethod, AUrl, {}, ABody);
    if (!ABody.empty())
        request.Headers.emplace_back("Content-Type", "application/json");
    if (!AToken.empty())
        request.Headers.emplace_back("Authorization", "Bearer " + AToken);
    request.CaFile = AHost.CaFile();
    return Platform::Http::Testing::Send(request);
}

std::string Nivel(int AGrau, const std::string& ADescricao, const std::string& AId = {}) {
    return std::string(R"({"Entity": {)") + (AId.empty() ? "" : R"("Id": ")" + AId + R"(", )") +
           R"("Descricao": ")" + ADescricao + R"(", "QtdDigito": 2, "GrauNivel": )" + std::to_string(AGrau) +
           "}}";
}

std::int64_t Number(Platform::Db::IDBConnection& AConnection, const std::string& ASql) {
    auto query = AConnection.CreateQuery();
    query->SetSQLText(ASql);
    query->Open();
    return query->Fields()[0].AsInt64();
}

// The sessions of the tenant's role that wait for a lock in its database.
std::int64_t LockWaits(Platform::Db::IDBConnection& AConnection) {
    return Number(AConnection, "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND wait_event_type = 'Lock'");
}

// Holds the level's row locked, in an open transaction of a session of its own, until released.
class TRowLock {
public:
    TRowLock(const TSuiteTestHost& AHost, const std::string& AId)
        : FConnection(AHost.ConnectAsTenant("demo")) {
        FTransaction = FConnection->BeginTransaction();
        auto query = FConnection->CreateQuery();
        query->SetSQLText("UPDATE administracao.TB_NIVEL SET DESCRICAO = 'Presa' WHERE ID = :ID");
        query->ParamByName("ID").SetValue(Platform::Rtl::TValue(AId));
        query->ExecSQL();
    }
    void Release() { FTransaction->Rollback(); }

private:
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
    std::shared_ptr<Platform::Db::IDBTransaction> FTransaction;
};

std::string CreateLevel(const TSuiteTestHost& AHost, int AGrau) {
    const auto created = Call(AHost, "POST", AHost.TenantUrl("demo", "administracao/Nivel/Post"),
                              TSuiteTestHost::Token("demo"), Nivel(AGrau, "Secretaria"));
    if (created.Status != 200)
        throw std::runtime_error("the level was not created: " + created.Body);
    return Vantrel::XData::TJsonValue::Parse(created.Body).Find("Id")->Text();
}

// More requests on a locked row of one tenant than the listener has handler threads: they take only the
// tenant's share; the other tenant's List, a login and the plain port's Ping are answered while they wait
// (the lock limit is long, so that none of them gives up meanwhile), and once the row is free none fails.
TEST(HostBusyTenant, RequestsOnALockedRowHoldOnlyTheirTenantsShareAndEveryoneElseIsAnswered) {
    auto capture = std::make_shared<HostTest::TCaptureAppender>();
    TSuiteTestHost host({"demo", "outra"}, {capture});
    host.Settings().LockWaitSeconds = 600;
    host.Settings().StatementSeconds = 600;
    host.Start();
    const std::string id = CreateLevel(host, 1);
    const int share = host.Settings().TenantHandlerThreads;
    const int count = Platform::Http::THttpServerSettings{}.HandlerThreads + 4;
    ASSERT_LT(share, count);

    TRowLock lock(host, id);
    std::vector<TClientResponse> waiting(static_cast<std::size_t>(count));
    std::atomic<int> answered{0};
    std::vector<std::thread> requests;
    for (int i = 0; i < count; ++i)
        requests.emplace_back([&, i] {
            waiting[static_cast<std::size_t>(i)] =
                Call(host, "PUT", host.TenantUrl("demo", "administracao/Nivel/Put"),
                     TSuiteTestHost::Token("demo"), Nivel(1, "Espera " + std::to_string(i), id));
            ++answered;
        });
    auto watcher = host.ConnectAsTenant("demo");
    for (int i = 0; i < 6000 && LockWaits(*watcher) < share; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(LockWaits(*watcher), share);

    const auto timed = [](const std::function<TClientResponse()>& ACall, double& AMilliseconds) {
        const auto start = std::chrono::steady_clock::now();
        auto response = ACall();
        AMilliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return response;
    };
    std::map<std::string, std::vector<double>> times;
    for (int round = 0; round < 3; ++round) {
        double ms = 0;
        const auto list = timed(
            [&] {
                return Call(host, "GET", host.TenantUrl("outra", "administracao/Nivel"),
                            TSuiteTestHost::Token("outra"));
            },
            ms);
        EXPECT_EQ(list.Status, 200) << list.Body;
        times["List da outra empresa"].push_back(ms);
        const auto login = timed(
            [&] {
                return Call(host, "POST", host.GlobalUrl("login/Login/Login"), "",
                            R"({"Login":"ninguem)" + std::to_string(round) +
                                R"(","Senha":"nada-123","Sistema":"web"})");
            },
            ms);
        EXPECT_GE(login.Status, 400) << login.Body;
        EXPECT_LT(login.Status, 500) << login.Body;
        times["Login"].push_back(ms);
        const auto ping = timed([&] { return Call(host, "GET", host.PlainUrl("util/XUtil/Ping"), ""); }, ms);
        EXPECT_EQ(ping.Body, "\"Pong\"");
        times["Ping"].push_back(ms);
    }
    // Still all waiting, and no more of them in the database than the share.
    EXPECT_EQ(answered.load(), 0);
    EXPECT_EQ(LockWaits(*watcher), share);
    for (const auto& [what, values] : times) {
        std::string line = what + " com a empresa demo presa (ms):";
        for (double v : values)
            line += " " + std::to_string(static_cast<int>(v + 0.5));
        std::printf("%s\n", line.c_str());
        RecordProperty(what, line);
    }

    // Once the row is free each is written, or refused as a change over another's that it had not read.
    lock.Release();
    for (auto& t : requests)
        t.join();
    int written = 0;
    for (const auto& r : waiting) {
        written += r.Status == 200 ? 1 : 0;
        if (r.Status != 200) {
            EXPECT_EQ(r.Body, R"({"error":{"code":409,"message":"Registro alterado por outro usuário."}})");
        }
    }
    EXPECT_GE(written, 1);
    for (const auto& [level, text] : capture->Events())
        if (level >= Vantrel::Core::TLogLevel::Error)
            ADD_FAILURE() << text;
}

// A request whose wait for the locked row runs out is 503 with a text that says the data is busy, and changes
// nothing; the row, once free, is written again.
TEST(HostBusyTenant, AWaitForALockedRowThatRunsOutIsBusy) {
    TSuiteTestHost host;
    host.Settings().LockWaitSeconds = 1;
    host.Start();
    const std::string id = CreateLevel(host, 1);
    TRowLock lock(host, id);
    const auto busy = Call(host, "PUT", host.TenantUrl("demo", "administracao/Nivel/Put"),
                           TSuiteTestHost::Token("demo"), Nivel(1, "Mudada", id));
    EXPECT_EQ(busy.Status, 503);
    EXPECT_EQ(busy.Body, R"({"error":{"code":503,"message":"Os dados estão ocupados por outra operação. )"
                         R"(Tente novamente em instantes."}})");
    lock.Release();
    auto database = host.ConnectAsTenant("demo");
    EXPECT_EQ(Number(*database, "SELECT count(*) FROM administracao.TB_NIVEL WHERE DESCRICAO = 'Secretaria'"),
              1);
    EXPECT_EQ(Call(host, "PUT", host.TenantUrl("demo", "administracao/Nivel/Put"),
                   TSuiteTestHost::Token("demo"), Nivel(1, "Mudada", id))
                  .Status,
              200);
}

// A table of the tenant locked whole, and 48 clients reading it: the tenant's share of the handler threads
// waits on the lock and the rest of its requests wait in its line. A read of another table of the same tenant
// is answered within the lock wait and a second, whether it found a turn (200) or waited the lock wait for
// one (the 503 of a lock wait).
TEST(HostBusyTenant, UnderALockedTableAReadOfAnotherTableIsAnsweredWithinTheLockWait) {
    TSuiteTestHost host({"demo"});
    host.Settings().LockWaitSeconds = 2;
    host.Start();
    CreateLevel(host, 1);
    const auto token = TSuiteTestHost::Token("demo");
    auto holder = host.ConnectAsTenant("demo");
    auto transaction = holder->BeginTransaction();
    holder->CreateQuery()->ExecSQL("LOCK TABLE administracao.TB_NIVEL IN ACCESS EXCLUSIVE MODE");

    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < 48; ++c)
        clients.emplace_back([&] {
            while (!stop)
                Call(host, "GET", host.TenantUrl("demo", "administracao/Nivel"), token);
        });
    auto watcher = host.ConnectAsTenant("demo");
    // The count seen full is the one checked: each waiter gives up after the lock wait and the next takes its
    // place, so a second look can fall between the two.
    int waits = 0;
    for (int i = 0; i < 6000 && (waits = LockWaits(*watcher)) < host.Settings().TenantHandlerThreads; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(waits, host.Settings().TenantHandlerThreads);

    for (int round = 0; round < 2; ++round) {
        const auto started = std::chrono::steady_clock::now();
        const auto r = Call(host, "GET", host.TenantUrl("demo", "comum/Cidade"), token);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("read of another table of the locked tenant: %d in %.2f s\n", r.Status, seconds);
        EXPECT_LE(seconds, host.Settings().LockWaitSeconds + 1.0) << round;
        if (r.Status == 503) {
            EXPECT_EQ(r.Body,
                      R"({"error":{"code":503,"message":"Os dados estão ocupados por outra operação. )"
                      R"(Tente novamente em instantes."}})");
        } else {
            EXPECT_EQ(r.Status, 200) << r.Body;
        }
    }
    stop = true;
    transaction->Rollback();
    for (auto& t : clients)
        t.join();
}

// A PostgreSQL cluster of the test's own on a free loopback port, so that it can be restarted without
// touching the shared test server. While it lives, the test fixtures make their databases on it (the
// ZUV_TEST_PG_* settings point at it); they point back when it goes.
class TOwnCluster {
public:
    TOwnCluster() {
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql"))
            if (std::filesystem::exists(entry.path() / "bin" / "initdb") && entry.path() > FBin)
                FBin = entry.path();
        FBin /= "bin";
        FData = FRoot.Path() / "data";
        const std::string password = "zuvtest-own";
        std::ofstream(FRoot.Path() / "senha") << password << "\n";
        if (::geteuid() == 0)
            Run("chown -R postgres:postgres '" + FRoot.Path().string() + "'", false);
        Run("'" + (FBin / "initdb").string() + "' -D '" + FData.string() + "' -U zuv --pwfile='" +
            (FRoot.Path() / "senha").string() +
            "' -E UTF8 --locale=C.UTF-8 --auth-local=trust --auth-host=scram-sha-256 >/dev/null");
        FPort = Platform::Http::Testing::FreeLoopbackPort();
        Run("'" + (FBin / "pg_ctl").string() + "' -D '" + FData.string() + "' -l '" +
            (FRoot.Path() / "server.log").string() +
            "' -w -t 60 start -o '-c listen_addresses=127.0.0.1 -c port=" + std::to_string(FPort) +
            " -c unix_socket_directories=" + FRoot.Path().string() +
            " -c max_connections=200 -c fsync=off -c synchronous_commit=off -c full_page_writes=off' "
            ">/dev/null");
        for (const auto& [name, value] :
             std::vector<std::pair<std::string, std::string>>{{"ZUV_TEST_PG_HOST", "127.0.0.1"},
                                                              {"ZUV_TEST_PG_PORT", std::to_string(FPort)},
                                                              {"ZUV_TEST_PG_USER", "zuv"},
                                                              {"ZUV_TEST_PG_PASSWORD", password},
                                                              {"ZUV_TEST_PG_DATABASE", "postgres"}}) {
            const char* old = std::getenv(name.c_str());
            FSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~TOwnCluster() {
        for (const auto& [name, value] : FSaved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        Run("'" + (FBin / "pg_ctl").string() + "' -D '" + FData.string() +
                "' -m immediate -w stop >/dev/null 2>&1",
            true, false);
    }
    TOwnCluster(const TOwnCluster&) = delete;
    TOwnCluster& operator=(const TOwnCluster&) = delete;

    // A fast shutdown (every session ended) and a start, waited for.
    void Restart() {
        Run("'" + (FBin / "pg_ctl").string() + "' -D '" + FData.string() +
            "' -m fast -w -t 60 restart >/dev/null");
    }

private:
    // The server refuses to run as root, so under root its commands run as the postgres account.
    static void Run(const std::string& ACommand, bool AsServer = true, bool AMustSucceed = true) {
        const std::string command =
            AsServer && ::geteuid() == 0 ? "runuser -u postgres -- sh -c \"" + ACommand + "\"" : ACommand;
        const int rc = std::system(command.c_str());
        if (rc != 0 && AMustSucceed)
            throw std::runtime_error("the command failed (" + std::to_string(rc) + "): " + ACommand);
    }

    Platform::Db::Testing::TTempFolder FRoot{"zuv-own-cluster"};
    std::filesystem::path FBin, FData;
    unsigned short FPort = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

// Logins, reads and writes of a tenant from several clients while the cluster restarts: every answer is 2xx
// or 503 (none 500, none lost below HTTP). Then, with the pools full of connections whose sessions the next
// restart ends, the first login, write and read after it succeed. The central log, on the same cluster, loses
// no request's record: those it could not write are written once it is back, and its outage is told once.
// The refusals are warnings, and the driver's text is logged once for each reason and pool, not once a
// request.
TEST(HostOutage, ARestartOfTheClusterUnderLoadIsAnswered2xxOr503AndTheFirstRequestsAfterItSucceed) {
    TOwnCluster cluster;
    auto capture = std::make_shared<HostTest::TCaptureAppender>();
    TSuiteTestHost host({"demo", "outra"}, {capture});
    host.Settings().Contas.PasswordIterations = 1000;
    host.Start();
    // A user of each client: the logins of one user from one address at once are bounded by the guard
    // against guessing (an attempt counts from before its password is checked), and this load is of many
    // users, not one user's simultaneous logins.
    constexpr int Clients = 8;
    for (int c = 0; c < Clients; ++c) {
        const std::string n = std::to_string(c);
        ASSERT_TRUE(Suite::Host::TSuiteHost::RegisterUser(
            host.Settings(), {"usuario-carga-" + n, "Usuária de Carga " + n, "carga" + n + "@example.org",
                              "senha-da-carga", false, "demo"}));
    }
    const auto token = TSuiteTestHost::Token("demo");
    std::atomic<int> grade{100};
    using TKind = std::function<TClientResponse(int)>;
    const TKind kinds[] = {
        [&](int AClient) {
            return Call(host, "POST", host.GlobalUrl("login/Login/Login"), "",
                        R"({"Login":"usuario-carga-)" + std::to_string(AClient) +
                            R"(","Senha":"senha-da-carga","Sistema":"web"})");
        },
        [&](int) {
            return Call(host, "POST", host.TenantUrl("demo", "administracao/Nivel/Post"), token,
                        Nivel(grade++, "Carga"));
        },
        [&](int) { return Call(host, "GET", host.TenantUrl("demo", "administracao/Nivel"), token); },
    };
    for (const auto& kind : kinds) {
        const auto r = kind(0);
        ASSERT_EQ(r.Status, 200) << r.Body;
    }

    std::mutex lock;
    std::map<int, int> statuses;
    std::vector<std::string> others;
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < Clients; ++c)
        clients.emplace_back([&, c] {
            for (int i = c; !stop; ++i) {
                const auto r = kinds[i % 3](c);
                std::lock_guard guard(lock);
                ++statuses[r.Status];
                if ((r.Status < 200 || r.Status >= 300) && r.Status != 503)
                    others.push_back(std::to_string(r.Status) + " " + r.Body + r.Error);
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cluster.Restart();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    stop = true;
    for (auto& t : clients)
        t.join();
    std::string summary = "Respostas durante o reinício:";
    for (const auto& [status, n] : statuses)
        summary += " " + std::to_string(status) + "×" + std::to_string(n);
    std::printf("%s\n", summary.c_str());
    RecordProperty("respostas", summary);
    EXPECT_TRUE(others.empty()) << others.size()
                                << " answers neither 2xx nor 503, the first: " << others.front();

    // Every pool holds idle connections again; the restart ends all their sessions.
    for (int i = 0; i < 3; ++i)
        for (const auto& kind : kinds)
            ASSERT_EQ(kind(i).Status, 200);
    cluster.Restart();
    for (int i = 0; i < 3; ++i)
        for (const auto& kind : kinds) {
            const auto r = kind(i);
            EXPECT_EQ(r.Status, 200) << i << ": " << r.Body;
        }

    int sent = 3 + 9 + 9;
    for (const auto& [status, n] : statuses)
        sent += n;
    Vantrel::Core::TVLogger::Flush();
    for (const auto& appender : host.Host().Manager()->Logger()->Appenders()) {
        if (auto* central = dynamic_cast<Vantrel::Persistence::TSaveLogInDatabaseAppender*>(appender.get())) {
            ASSERT_TRUE(central->WaitUntilWritten(std::chrono::minutes(1)));
        }
    }
    auto log = host.Log().Connect();
    EXPECT_EQ(Number(*log,
                     "SELECT count(*) FROM log.LOG_HTTP_REQUEST WHERE URI_PATH IN ('/login/Login/Login', "
                     "'/demo/administracao/Nivel/Post', '/demo/administracao/Nivel')"),
              sent)
        << "requests without their record in the central log";
    int fatal = 0, driver = 0;
    for (const auto& [level, text] : capture->Events()) {
        fatal += level == Vantrel::Core::TLogLevel::Fatal ? 1 : 0;
        driver += text.find("texto do driver do banco de dados") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(fatal, 0) << capture->All();
    EXPECT_LE(driver, 10) << capture->All();
    const int down = capture->Count("O banco de dados do log central não responde (texto do driver: ");
    EXPECT_LE(down, 2) << capture->All();
    EXPECT_EQ(capture->Count("O banco de dados do log central voltou a responder: "), down) << capture->All();
    std::printf("%d request(s) logged; %d outage(s) of the central log; %d line(s) with the driver's text\n",
                sent, down, driver);
}

} // namespace HostFaults

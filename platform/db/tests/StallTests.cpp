// A Firebird server that stops answering: every call to it ends at the connection's time limit, and the
// connection works again once the server answers. The server is reached through a loopback relay the test can
// freeze, which holds the traffic both ways as a stopped server process would.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "Platform.Db.Drivers.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Db.Watchdog.h"

using namespace Platform::Db;
using Platform::Db::Testing::TTempFirebirdDatabase;
using Platform::Db::Testing::TTempPostgresDatabase;
using TClock = std::chrono::steady_clock;

namespace {

// Relays every connection made to its own loopback port to the target port; Freeze stops passing bytes (the
// connections stay open, as they do to a stopped process), Thaw passes them again.
class TFreezableRelay {
public:
    explicit TFreezableRelay(int ATargetPort) : FTargetPort(ATargetPort) {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(FListen, 16) != 0)
            throw std::runtime_error("relay: no loopback port");
        socklen_t length = sizeof address;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
        // Under the lock: the accepting thread adds the threads of its connections to the same list.
        std::lock_guard lock(FLock);
        FThreads.emplace_back([this] { Accept(); });
    }
    ~TFreezableRelay() {
        FStop = true;
        ::shutdown(FListen, SHUT_RDWR);
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(FLock);
            threads.swap(FThreads);
        }
        for (auto& t : threads)
            t.join();
        ::close(FListen);
    }
    int Port() const { return FPort; }
    void Freeze() { FFrozen = true; }
    void Thaw() { FFrozen = false; }

private:
    void Accept() {
        while (!FStop) {
            pollfd p{FListen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept(FListen, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(FTargetPort));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            std::lock_guard lock(FLock);
            FThreads.emplace_back([this, client, server] { Pump(client, server); });
        }
    }
    void Pump(int AClient, int AServer) {
        char buffer[65536];
        pollfd p[2] = {{AClient, POLLIN, 0}, {AServer, POLLIN, 0}};
        bool open = true;
        while (open && !FStop) {
            if (FFrozen) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            if (::poll(p, 2, 50) <= 0)
                continue;
            for (int i = 0; i < 2 && open; ++i) {
                if (!p[i].revents)
                    continue;
                const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
                open = n > 0 && ::send(p[1 - i].fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) == n;
            }
        }
        ::close(AClient);
        ::close(AServer);
    }

    int FTargetPort;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FFrozen{false};
    std::mutex FLock;
    std::vector<std::thread> FThreads;
};

double Seconds(TClock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Runs work on a frozen server: it must fail as a call past its limit, within the limit and the watchdog's
// grace (plus room for a loaded machine), never before the limit.
void ExpectEndsWithin(const std::function<void()>& AWork, int ALimit) {
    const auto started = TClock::now();
    try {
        AWork();
        ADD_FAILURE() << "the call returned normally from a server that does not answer";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDatabaseErrorKind::StatementTimeout) << e.what();
        EXPECT_NE(std::string(e.what()).find("within " + std::to_string(ALimit) + " s"), std::string::npos)
            << e.what();
    }
    const double took = Seconds(TClock::now() - started);
    EXPECT_GE(took, ALimit - 0.1);
    EXPECT_LT(took, ALimit + Seconds(TStatementWatchdog::CloseGrace) + 4.0);
}

int Count(IDBConnection& c, const std::string& sql) {
    auto q = c.CreateQuery();
    q->SetSQLText(sql);
    q->Open();
    return q->Fields()[0].AsInteger();
}

class FirebirdStall : public ::testing::Test {
protected:
    void SetUp() override {
        auto setup = FDatabase.Connect();
        setup->CreateQuery()->ExecSQL("CREATE TABLE PAI (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))");
        setup->CreateQuery()->ExecSQL("INSERT INTO PAI (ID, NOME) VALUES (1, 'um')");
        FRelay = std::make_unique<TFreezableRelay>(std::stoi(FDatabase.Params().Value("Port")));
        FParams = FDatabase.Params();
        FParams.SetValue("Server", "127.0.0.1");
        FParams.SetValue("Port", std::to_string(FRelay->Port()));
        FParams.SetValue("StatementTimeout", "1");
    }
    std::shared_ptr<IDBConnection> Connect() {
        auto c = CreateConnection(FParams);
        c->Connect();
        return c;
    }
    static void ExpectEndsAtTheLimit(const std::function<void()>& AWork) { ExpectEndsWithin(AWork, 1); }

    TTempFirebirdDatabase FDatabase{TTempFirebirdDatabase::TKind::Server};
    std::unique_ptr<TFreezableRelay> FRelay;
    TConnectionParams FParams;
};

// Each exchange with a server that stopped: the call ends at the limit, the connection is marked lost, and
// once the server answers again the same connection connects anew and works. A statement cut before its
// answer is not committed; a commit cut that way may still be carried out by the server when it resumes and
// reads it.
TEST_F(FirebirdStall, EveryCallToAServerThatStoppedEndsAtTheLimitAndTheConnectionRecovers) {
    struct RCase {
        const char* Name;
        std::function<void(IDBConnection&)> Before; // on the working server
        std::function<void(IDBConnection&)> Frozen; // on the stopped one
    };
    std::shared_ptr<IDBTransaction> tx;
    std::unique_ptr<IDBQuery> cursor;
    const std::vector<RCase> cases = {
        {"a query", nullptr, [](IDBConnection& c) { Count(c, "SELECT COUNT(*) FROM PAI"); }},
        {"an insert", nullptr,
         [](IDBConnection& c) { c.CreateQuery()->ExecSQL("INSERT INTO PAI (ID, NOME) VALUES (2, 'dois')"); }},
        {"a commit",
         [&](IDBConnection& c) {
             tx = c.BeginTransaction();
             c.CreateQuery()->ExecSQL("INSERT INTO PAI (ID, NOME) VALUES (3, 'tres')");
         },
         [&](IDBConnection&) { tx->Commit(); }},
        {"a transaction's start", nullptr, [&](IDBConnection& c) { tx = c.BeginTransaction(); }},
        {"the next rows of a cursor",
         [&](IDBConnection& c) {
             cursor = c.CreateQuery();
             // More rows than one round trip brings.
             cursor->SetSQLText("SELECT R.RDB$RELATION_NAME FROM RDB$RELATIONS R CROSS JOIN RDB$RELATIONS S");
             cursor->Open();
         },
         [&](IDBConnection&) {
             while (!cursor->Eof())
                 cursor->Next();
         }},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto connection = Connect();
        if (c.Before)
            c.Before(*connection);
        FRelay->Freeze();
        ExpectEndsAtTheLimit([&] { c.Frozen(*connection); });
        EXPECT_TRUE(connection->Lost());
        FRelay->Thaw();
        tx.reset();
        cursor.reset();
        EXPECT_EQ(Count(*connection, "SELECT COUNT(*) FROM PAI WHERE ID = 1"), 1);
        EXPECT_FALSE(connection->Lost());
    }
    // Connecting to a server that takes the connection and never answers ends at the limit as well.
    FRelay->Freeze();
    auto late = CreateConnection(FParams);
    ExpectEndsAtTheLimit([&] { late->Connect(); });
    FRelay->Thaw();
    EXPECT_EQ(Count(*late, "SELECT COUNT(*) FROM PAI WHERE ID = 1"), 1);
    EXPECT_EQ(Count(*FDatabase.Connect(), "SELECT COUNT(*) FROM PAI WHERE ID = 2"), 0);
}

// A statement that runs past the limit on a server that answers is cancelled by the server: the connection
// and its transaction stay, and the next statement runs on the same attachment.
TEST_F(FirebirdStall, AStatementPastTheLimitOnAWorkingServerIsCancelledAndTheConnectionStays) {
    auto connection = Connect();
    const int attachment = Count(*connection, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    auto tx = connection->BeginTransaction();
    connection->CreateQuery()->ExecSQL("INSERT INTO PAI (ID, NOME) VALUES (4, 'quatro')");
    const auto started = TClock::now();
    try {
        connection->CreateQuery()->ExecSQL(
            "EXECUTE BLOCK AS DECLARE I BIGINT = 0; BEGIN WHILE (I < 100000000000) DO I = I + 1; END");
        ADD_FAILURE() << "the statement ran past its limit";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDatabaseErrorKind::StatementTimeout) << e.what();
    }
    EXPECT_LT(Seconds(TClock::now() - started), 1.0 + 4.0);
    EXPECT_FALSE(connection->Lost());
    EXPECT_EQ(Count(*connection, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"), attachment);
    tx->Commit();
    EXPECT_EQ(Count(*FDatabase.Connect(), "SELECT COUNT(*) FROM PAI"), 2);
}

// libpq waits as long on a PostgreSQL server that stopped (its statement_timeout runs in the server): the
// command ends a moment after the limit, the connect at libpq's own limit (two seconds at least), and the
// connection recovers.
TEST(PostgresStall, ACommandToAServerThatStoppedEndsAfterTheLimitAndTheConnectionRecovers) {
    TTempPostgresDatabase database;
    auto setup = database.Connect();
    setup->CreateQuery()->ExecSQL("CREATE TABLE PAI (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))");
    setup->CreateQuery()->ExecSQL("INSERT INTO PAI (ID, NOME) VALUES (1, 'um')");
    const std::string port = database.Params().Value("Port");
    TFreezableRelay relay(port.empty() ? 5432 : std::stoi(port));
    TConnectionParams params = database.Params();
    params.SetValue("Server", "127.0.0.1");
    params.SetValue("Port", std::to_string(relay.Port()));
    params.SetValue("StatementTimeout", "1");
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "a commit" : "a query");
        auto connection = CreateConnection(params);
        connection->Connect();
        std::shared_ptr<IDBTransaction> tx;
        if (inTransaction) {
            tx = connection->BeginTransaction();
            connection->CreateQuery()->ExecSQL("INSERT INTO PAI (ID, NOME) VALUES (2, 'dois')");
        }
        relay.Freeze();
        ExpectEndsWithin(
            [&] { inTransaction ? tx->Commit() : (void)Count(*connection, "SELECT COUNT(*) FROM PAI"); }, 1);
        EXPECT_TRUE(connection->Lost());
        relay.Thaw();
        tx.reset();
        EXPECT_EQ(Count(*connection, "SELECT COUNT(*) FROM PAI WHERE ID = 1"), 1);
    }
    relay.Freeze();
    auto late = CreateConnection(params);
    ExpectEndsWithin([&] { late->Connect(); }, 2);
    relay.Thaw();
    EXPECT_EQ(Count(*late, "SELECT COUNT(*) FROM PAI WHERE ID = 1"), 1);
}

std::atomic<int> GWaitNotices{0};
void CountWaitNotice() {
    ++GWaitNotices;
}

// The window's wait notice comes for the statements of the main thread only: a worker's statements never call
// into the user interface.
TEST_F(FirebirdStall, TheWaitNoticeComesForTheMainThreadsStatementsOnly) {
    SetStatementWaitHook(&CountWaitNotice);
    struct RReset {
        ~RReset() { SetStatementWaitHook(nullptr); }
    } reset;
    auto connection = Connect();
    GWaitNotices = 0;
    Count(*connection, "SELECT COUNT(*) FROM PAI");
    EXPECT_GT(GWaitNotices.load(), 0);
    std::thread worker([&] {
        auto other = Connect();
        const int before = GWaitNotices;
        Count(*other, "SELECT COUNT(*) FROM PAI");
        EXPECT_EQ(GWaitNotices.load(), before);
    });
    worker.join();
}

} // namespace

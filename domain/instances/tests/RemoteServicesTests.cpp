// Calls of the suite's REST services through a loopback server of the server framework: base addresses from
// the configuration, the synchronous and the asynchronous mode.
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <gtest/gtest.h>
#include "Log.Interfaces.h"
#include "Platform.Di.Container.h"
#include "Platform.Http.Server.h"
#include "Platform.Http.Testing.h"
#include "Util.Interfaces.h"
#include "Vantrel.Config.Interfaces.h"
#include "Vantrel.XData.Client.Service.h"
#include "Vantrel.XData.Reflection.h"
#include "Vantrel.XData.Server.Module.h"
#include "Zuv.Instances.h"

using namespace Zuv::Instances;
using Vantrel::XData::TJsonValue;

namespace RemoteTest {

// An interface without a model, and one that names two.
class IXSemModelo {
public:
    virtual ~IXSemModelo() = default;
};
class IXDoisModelos {
public:
    virtual ~IXDoisModelos() = default;
};
class IXAssincrono {
public:
    virtual ~IXAssincrono() = default;
};
// Implements all three interfaces, so one class can stand behind each of the client declarations
// in RegisterOnce. The constructor takes the client that a service proxy is given and ignores it,
// since these interfaces have no operations and only their addresses and models are tested.
class TNoOp : public IXSemModelo, public IXDoisModelos, public IXAssincrono {
public:
    explicit TNoOp(Vantrel::XData::TXDataClient&) {}
};

} // namespace RemoteTest

// The three interfaces differ in their model declarations, and BaseAddressesAreHostPortAndModel
// depends on that: this one gets no ZUV_XDATA_MODEL line and is expected under "Default", while
// IXDoisModelos names two and is expected under the first.
ZUV_DI_INTERFACE(RemoteTest::IXSemModelo, "RemoteTest.IXSemModelo", "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}")
ZUV_DI_INTERFACE(RemoteTest::IXDoisModelos, "RemoteTest.IXDoisModelos",
                 "{1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D}")
ZUV_DI_INTERFACE(RemoteTest::IXAssincrono, "RemoteTest.IXAssincrono",
                 "{2B3C4D5E-6F7A-4B8C-9DAE-1F2A3B4C5D6E}")
ZUV_XDATA_MODEL(RemoteTest::IXDoisModelos, "Primeiro", "Segundo")
ZUV_XDATA_MODEL(RemoteTest::IXAssincrono, "ModeloAssincrono")

namespace RemoteTest {
namespace {

// The configuration classes below read these three values at each call, so a test can switch mode
// or port after the container has been built. They are atomic because an asynchronous call may
// read them on another thread.
std::atomic<bool> GInProduction{true};
std::atomic<int> GProdPort{2001};
std::atomic<int> GTestPort{2002};

// InProduction is the one answer a test can change; the other members return fixed or empty
// values.
class TTestApplicationConfig : public Vantrel::Core::IApplicationConfig {
public:
    bool InProduction() const override { return GInProduction; }
    std::string SistemaNome() const override { return "ZUV12D"; }
    std::string SistemaDescricao() const override { return {}; }
    std::string SistemaVersao() const override { return {}; }
    int SistemaVersaoBanco() const override { return 58; }
    std::string SistemaVersionTable() const override { return {}; }
    std::string SistemaNomeExecutavel() const override { return {}; }
    std::string SistemaNomeExecutavelAtualizador() const override { return {}; }
    std::string SistemaBancoPrincipal() const override { return {}; }
    std::string SistemaBancoServicoVantrel() const override { return {}; }
    std::string SistemaBancoServicoDefault() const override { return {}; }
    std::string ArquivoIniConexao() const override { return {}; }
    std::string ArquivoIniDB() const override { return {}; }
    std::string ArquivoIniPreferencias() const override { return {}; }
    std::string ChavePrivada() const override { return {}; }
    Platform::Rtl::TDateTime ReferenceDate() const override { return {}; }
};

class TTestXDataConfig : public Vantrel::Core::IXDataConfig {
public:
    std::string ProdServer() const override { return "127.0.0.1"; }
    int ProdPort() const override { return GProdPort; }
    std::string TestServer() const override { return "localhost"; }
    int TestPort() const override { return GTestPort; }
};

// The server side of the two contracts, as the suite's servers answer them.
std::mutex GLogLock;
// Guarded by GLogLock: the server's handler appends while a test reads. No test clears it, so
// entries accumulate for the life of the process.
std::vector<std::string> GLogged;

class TUtilServer {};
class TLogServer {};

// Reached from both SetUp and TServer's constructor; the once flag makes every call after the
// first successful one do nothing, so contracts and factories are registered a single time for the
// process.
void RegisterOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterInstanceClasses();
        Vantrel::XData::TXDataClientContracts::Declare<IXSemModelo, TNoOp>();
        Vantrel::XData::TXDataClientContracts::Declare<IXDoisModelos, TNoOp>();
        Vantrel::XData::TXDataClientContracts::Declare<IXAssincrono, TNoOp>();
        auto& container = Platform::Di::GlobalContainer();
        container.RegisterFactory<Vantrel::Core::IApplicationConfig>(
            [] { return std::make_shared<TTestApplicationConfig>(); }, Platform::Di::TLifetime::Singleton);
        container.RegisterFactory<Vantrel::Core::IXDataConfig>(
            [] { return std::make_shared<TTestXDataConfig>(); }, Platform::Di::TLifetime::Singleton);
        // Comes after both RegisterFactory calls, so the container is built with the two
        // configuration factories already in it.
        container.Build();
        using Vantrel::XData::RServiceCall;
        using Vantrel::XData::THttpMethod;
        using Vantrel::XData::TServiceResult;
        Vantrel::XData::TServiceContractBuilder<TUtilServer>(
            "IXUtilService", "{389A5411-3578-43BC-A725-07C432AEF062}", {"Util"})
            .Operation("Ping", THttpMethod::Get, {},
                       [](TUtilServer&, RServiceCall&) { return TServiceResult::Text("Pong"); })
            .Operation("Ip", THttpMethod::Get, {},
                       [](TUtilServer&, RServiceCall& c) {
                           return TServiceResult::Text(c.Http.Request().RemoteIp());
                       })
            .Register();
        Vantrel::XData::TServiceContractBuilder<TLogServer>(
            "IXLogService", "{7492898B-E873-4EE6-8663-CC2CEA04CE0A}", {"LogService"})
            .Operation("Log", THttpMethod::Post, {"ALog"},
                       [](TLogServer&, RServiceCall& c) {
                           const TJsonValue& log = c.Args.Json("ALog");
                           const TJsonValue* tipo = log.Find("Tipo");
                           // Checked before the lock and the append, so a refused record leaves no
                           // entry in GLogged. With an empty object Find returns null, and the
                           // exception becomes status 400 with this text at the client.
                           if (!tipo || !tipo->IsString())
                               throw Vantrel::XData::EXDataBadRequest("Tipo ausente");
                           std::lock_guard lock(GLogLock);
                           GLogged.push_back(tipo->Text());
                           TJsonValue answer = TJsonValue::Object();
                           // The Boolean result travels inside an object, {"value": true}, which
                           // the client's Log hands back as true.
                           answer.Set("value", TJsonValue::Boolean(true));
                           return TServiceResult::Json(answer);
                       })
            .Register();
    });
}

// One listener for the executable, serving the models "Util" and "LogService" on one loopback port.
struct TServer {
    // Declared before Server and set by its initializer, so the constructor body can already build
    // the root address from it.
    unsigned short Port = Platform::Http::Testing::FreeLoopbackPort();
    Platform::Http::THttpServer Server;
    TServer() {
        // Needed here too, because the modules below serve models whose contracts must be
        // registered by then.
        RegisterOnce();
        const std::string root = "http://127.0.0.1:" + std::to_string(Port);
        Server.AddModule(
            std::make_shared<Vantrel::XData::TXDataServerModule>(root + "/Util", nullptr, nullptr, "Util"));
        Server.AddModule(std::make_shared<Vantrel::XData::TXDataServerModule>(root + "/LogService", nullptr,
                                                                              nullptr, "LogService"));
        Server.Start();
    }
    ~TServer() { Server.Stop(); }
    static TServer& Get() {
        // Built at the first Get, so tests that only look at addresses open no port; afterwards
        // the same listener is shared until the program ends and the destructor stops it.
        static TServer server;
        return server;
    }
};

class TRemoteServicesTest : public ::testing::Test {
protected:
    // Restores the defaults before each test, because tests overwrite these process-wide values
    // and would otherwise depend on the order they run in.
    void SetUp() override {
        RegisterOnce();
        GInProduction = true;
        GProdPort = 2001;
        GTestPort = 2002;
    }
    // The base address a call's client gets, read inside the procedure without a request.
    template <class I> static std::string BaseOf() {
        std::string uri;
        // Passing false runs the procedure before Invoke returns, which is what allows the lambda
        // to write to the local uri by reference.
        XDataService()->Invoke<I>([&](TXServiceArgs<I>& args) { uri = args.Client().Uri(); }, false);
        return uri;
    }
};

TEST_F(TRemoteServicesTest, BaseAddressesAreHostPortAndModel) {
    EXPECT_EQ(BaseOf<IXUtilService>(), "127.0.0.1:2001/Util");
    EXPECT_EQ(BaseOf<IXLogService>(), "127.0.0.1:2001/LogService");
    EXPECT_EQ(BaseOf<IXSemModelo>(), "127.0.0.1:2001/Default");
    EXPECT_EQ(TXDataService::GetModelName<IXSemModelo>(), "Default");
    EXPECT_EQ(BaseOf<IXDoisModelos>(), "127.0.0.1:2001/Primeiro");
    // The same singleton configuration now selects the other pair: host "localhost" and port 2002
    // with an unchanged model give "localhost:2002/Util".
    GInProduction = false;
    EXPECT_EQ(BaseOf<IXUtilService>(), "localhost:2002/Util");
}

TEST_F(TRemoteServicesTest, OneServiceObjectForEveryThread) {
    EXPECT_EQ(XDataService(), XDataService());
}

TEST_F(TRemoteServicesTest, CallsTheLoopbackServerSynchronously) {
    GProdPort = TServer::Get().Port;
    std::string pong, ip;
    XDataService()->Invoke<IXUtilService>(
        [&](TXServiceArgs<IXUtilService>& args) {
            pong = args.Service().Ping();
            ip = args.Service().Ip();
        },
        false);
    EXPECT_EQ(pong, "Pong");
    EXPECT_EQ(ip, "127.0.0.1");

    bool answer = false;
    TJsonValue log = TJsonValue::Object();
    log.Set("Tipo", TJsonValue::String("LOGIN"));
    XDataService()->Invoke<IXLogService>(
        [&](TXServiceArgs<IXLogService>& args) { answer = args.Service().Log(log); }, false);
    EXPECT_TRUE(answer);
    std::lock_guard lock(GLogLock);
    // Stops the test here when the list is empty, since calling back() on an empty vector is
    // undefined. The last entry is compared rather than the size because the list is never
    // cleared.
    ASSERT_FALSE(GLogged.empty());
    EXPECT_EQ(GLogged.back(), "LOGIN");
}

// The server's refusal reaches the caller with its status and message, after the call's objects are gone.
TEST_F(TRemoteServicesTest, ASynchronousErrorReachesTheCallerAfterTheObjectsAreGone) {
    GProdPort = TServer::Get().Port;
    try {
        XDataService()->Invoke<IXLogService>(
            [](TXServiceArgs<IXLogService>& args) { args.Service().Log(TJsonValue::Object()); }, false);
        // Reached only if the call returns normally. The try block is used in place of
        // EXPECT_THROW so that the status and message can be checked as well as the type.
        FAIL() << "the server refuses a record without its type";
    } catch (const Vantrel::XData::EXDataClientException& e) {
        EXPECT_EQ(e.StatusCode(), 400);
        EXPECT_STREQ(e.what(), "Tipo ausente");
    }
    // A procedure's own error passes unchanged.
    EXPECT_THROW(XDataService()->Invoke<IXUtilService>(
                     [](TXServiceArgs<IXUtilService>&) { throw std::logic_error("x"); }, false),
                 std::logic_error);
    // Nothing listens: the failure below HTTP is an error of the call.
    GProdPort = Platform::Http::Testing::FreeLoopbackPort();
    EXPECT_THROW(XDataService()->Invoke<IXUtilService>(
                     [](TXServiceArgs<IXUtilService>& a) { a.Service().Ping(); }, false),
                 Vantrel::XData::EXDataClientException);
}

TEST_F(TRemoteServicesTest, AnInterfaceOutsideTheModelIsRefused) {
    // The client is bound to one model, found here in lower case. IXUtilService belongs to it,
    // while IXLogService has the model "LogService" and is refused when its service is requested.
    Vantrel::XData::TXDataClient client(Vantrel::XData::TXDataClientModel::Get("util"));
    EXPECT_NO_THROW(client.Service<IXUtilService>());
    EXPECT_THROW(client.Service<IXLogService>(), Vantrel::XData::EXDataClientException);
    // Models are found whatever the case of their name, and kept.
    EXPECT_EQ(Vantrel::XData::TXDataClientModel::Get("UTIL"), Vantrel::XData::TXDataClientModel::Get("Util"));
}

TEST_F(TRemoteServicesTest, AnAsynchronousCallReturnsAtOnce) {
    GProdPort = TServer::Get().Port;
    // Acts as a gate that holds the first procedure until the test opens it. The lambda takes its
    // own copy of the shared future, as it runs on another thread.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The promises are held by shared_ptr and captured by value, so they outlive this function if
    // a failed ASSERT leaves it while a procedure is still running.
    auto answer = std::make_shared<std::promise<std::string>>();
    auto ran = std::make_shared<std::promise<void>>();
    auto hasRun = ran->get_future();
    // No other test here calls through IXAssincrono, so its model is first built by the Invoke
    // below. An earlier use would have kept the model and made the difference 0 instead of 1.
    const std::size_t modelsBefore = Vantrel::XData::TXDataClientModel::Count();
    XDataService()->Invoke<IXAssincrono>(
        [released, ran](TXServiceArgs<IXAssincrono>&) {
            // Were the procedure run on the test's own thread, this wait would never end, because
            // the gate is opened only after Invoke has returned.
            released.wait();
            ran->set_value();
        },
        true);
    // Returned before the procedure could run; the model was built on this thread.
    EXPECT_EQ(hasRun.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(Vantrel::XData::TXDataClientModel::Count(), modelsBefore + 1);
    release.set_value();
    // Ten seconds is an upper limit, not a delay: the wait ends as soon as the procedure sets its
    // promise.
    ASSERT_EQ(hasRun.wait_for(std::chrono::seconds(10)), std::future_status::ready);

    auto future = answer->get_future();
    XDataService()->Invoke<IXUtilService>(
        [answer](TXServiceArgs<IXUtilService>& args) { answer->set_value(args.Service().Ping()); }, true);
    // If Ping throws, the promise is never set and the test's own copy keeps it from being broken,
    // so get() would block forever; the timed ASSERT ends the test first.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), "Pong");

    // An error the procedure does not catch ends its thread and nothing else.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    XDataService()->Invoke<IXUtilService>(
        [done](TXServiceArgs<IXUtilService>&) {
            // Set before the throw, since nothing after it would run. An exception leaving a plain
            // std::thread would terminate the process, so the test finishing at all relies on the
            // service catching it.
            done->set_value();
            throw std::runtime_error("sem tratamento");
        },
        true);
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

} // namespace
} // namespace RemoteTest

// The clients of the suite's REST services against a loopback double: the utility service's public address on
// its own thread, the central log's record on the calling thread or a thread of its own, and the generic
// entity client in the framework's wire form, with the answers it refuses.
#include <gtest/gtest.h>
#include <condition_variable>
#include <future>
#include <thread>
#include <map>
#include <mutex>
#include "AccessTestSupport.h"
#include "Entidades.Security.h"
#include "Platform.Http.Server.h"
#include "Platform.Http.Testing.h"
#include "Platform.Rtl.IniFiles.h"
#include "Vantrel.XData.Client.Service.Log.h"
#include "Vantrel.XData.Client.Service.Util.h"
#include "Vantrel.XData.Client.Wox.h"
#include "Vantrel.XData.Serializer.h"
#include "uInstallationSettings.h"

using namespace Zuv::App;

namespace {

// Answers by method and path (with its query) from a table; records what it was asked.
class TRestDouble : public Platform::Http::THttpServerModule {
public:
    using THttpServerModule::THttpServerModule;
    struct RAnswer {
        int Status = 200;
        std::string Body;
    };
    void Set(const std::string& AKey, RAnswer AAnswer) {
        std::lock_guard lock(FLock);
        FAnswers[AKey] = std::move(AAnswer);
    }
    std::vector<std::string> Asked() {
        std::lock_guard lock(FLock);
        return FAsked;
    }
    // While set, a request waits for it before it is answered.
    void Hold(std::shared_future<void> AGate) {
        std::lock_guard lock(FLock);
        FGate = std::move(AGate);
    }
    void ProcessRequest(Platform::Http::THttpServerContext& AContext) override {
        std::shared_future<void> gate;
        {
            std::lock_guard lock(FLock);
            gate = FGate;
        }
        if (gate.valid())
            gate.wait_for(std::chrono::seconds(30));
        const auto& request = AContext.Request();
        const std::string key = request.Method() + " " + request.RawUri();
        RAnswer answer{404, "{\"error\": {\"code\": 404, \"message\": \"Not found\"}}"};
        {
            std::lock_guard lock(FLock);
            FAsked.push_back(key + (request.Content().empty() ? "" : " " + request.Content()));
            if (const auto it = FAnswers.find(key); it != FAnswers.end())
                answer = it->second;
        }
        AContext.Response().SetStatusCode(answer.Status);
        AContext.Response().SetContentType("application/json");
        if (!answer.Body.empty())
            AContext.Response().Write(answer.Body);
    }

private:
    std::mutex FLock;
    std::map<std::string, RAnswer> FAnswers;
    std::vector<std::string> FAsked;
    std::shared_future<void> FGate;
};

// What the callbacks of one call got, and on which thread.
struct RResultado {
    std::mutex Lock;
    std::condition_variable Done;
    std::vector<std::string> Textos;
    std::vector<std::thread::id> Threads;
    void Add(const std::string& AText) {
        std::lock_guard guard(Lock);
        Textos.push_back(AText);
        Threads.push_back(std::this_thread::get_id());
        Done.notify_all();
    }
    std::size_t Count() {
        std::lock_guard guard(Lock);
        return Textos.size();
    }
    std::size_t Wait(std::size_t ACount) {
        std::unique_lock guard(Lock);
        Done.wait_for(guard, std::chrono::seconds(30), [&] { return Textos.size() >= ACount; });
        return Textos.size();
    }
};

class RestClientTest : public AppTest::TLoginFixture {
protected:
    void SetUp() override {
        TLoginFixture::SetUp();
        FPort = Platform::Http::Testing::FreeLoopbackPort();
        FUtil = std::make_shared<TRestDouble>("http://127.0.0.1:" + std::to_string(FPort) + "/Util");
        FWox = std::make_shared<TRestDouble>("http://127.0.0.1:" + std::to_string(FPort) + "/wox");
        FLog = std::make_shared<TRestDouble>("http://127.0.0.1:" + std::to_string(FPort) + "/LogService");
        FServer.AddModule(FLog);
        FServer.AddModule(FUtil);
        FServer.AddModule(FWox);
        FServer.Start();
    }
    void TearDown() override {
        FServer.Stop();
        TLoginFixture::TearDown();
    }
    std::shared_ptr<Zuv::Model::TGrupo> Grupo(const std::string& ACodigo, const std::string& ANome) {
        auto group = std::make_shared<Zuv::Model::TGrupo>();
        group->SetGrupo(ACodigo);
        group->SetNome(ANome);
        group->SetAdministrativo("N");
        return group;
    }
    std::string Json(const std::shared_ptr<Zuv::Model::TGrupo>& AGroup) {
        return Vantrel::XData::TXDataSerializer(Platform::Orm::TMappingExplorer::Default())
            .ToText(Platform::Orm::TObjectRef::Of(AGroup));
    }
    unsigned short FPort = 0;
    std::shared_ptr<TRestDouble> FUtil, FWox, FLog;
    Platform::Http::THttpServer FServer;
};

// The installation's REST server pointed at the double while the test runs.
class TServerSetting {
public:
    TServerSetting(unsigned short APort) : FFile(TInstallationSettings::Instance()->FilePath()) {
        Platform::Rtl::TMemIniFile ini(FFile);
        ini.WriteString("Instalacao", "ServidorXData", "127.0.0.1");
        ini.WriteString("Instalacao", "PortaServidorXData", std::to_string(APort));
        ini.UpdateFile(0600);
        TInstallationSettings::Reload();
    }
    ~TServerSetting() {
        Platform::Rtl::TMemIniFile ini(FFile);
        ini.DeleteKey("Instalacao", "ServidorXData");
        ini.DeleteKey("Instalacao", "PortaServidorXData");
        ini.UpdateFile(0600);
        TInstallationSettings::Reload();
    }

private:
    std::string FFile;
};

} // namespace

TEST_F(RestClientTest, PublicAddressArrivesOnItsOwnThread) {
    TServerSetting setting(FPort);
    FUtil->Set("GET /Util/XUtil/Ip", {200, "\"203.0.113.9\""});
    std::mutex lock;
    std::condition_variable done;
    std::vector<std::string> results;
    std::thread::id callbackThread;
    auto wait = [&](std::size_t ACount) {
        std::unique_lock guard(lock);
        done.wait_for(guard, std::chrono::seconds(30), [&] { return results.size() >= ACount; });
    };
    auto record = [&](const std::string& APrefix) {
        return [&, APrefix](const std::string& AText) {
            std::lock_guard guard(lock);
            callbackThread = std::this_thread::get_id();
            results.push_back(APrefix + AText);
            done.notify_all();
        };
    };
    TXUtilService::IpExterno(record("ip:"), record("erro:"));
    wait(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], "ip:203.0.113.9");
    EXPECT_TRUE(callbackThread != std::this_thread::get_id()) << "the callbacks run on the call's own thread";
    // An answer that is not the address's text goes to the error callback.
    FUtil->Set("GET /Util/XUtil/Ip", {200, "{\"value\": 12}"});
    TXUtilService::IpExterno(record("ip:"), record("erro:"));
    wait(2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].rfind("erro:", 0), 0u) << results[1];
}

TEST_F(RestClientTest, TheCentralLogRecordGoesOnTheCallingThreadOrOneOfItsOwn) {
    TServerSetting setting(FPort);
    const std::string rota = "POST /LogService/XLog/Log";
    TLogGeralSyncDTO registro;
    registro.Sistema = "ZUV12D";
    registro.Campos = {{"Tipo", Platform::Rtl::TValue("LOGIN")},
                       {"Historico", Platform::Rtl::TValue("entrou")}};
    auto resultado = std::make_shared<RResultado>();
    auto sucesso = [resultado](bool AArmazenado) { resultado->Add(AArmazenado ? "true" : "false"); };
    auto erro = [resultado](const std::string& AMensagem) { resultado->Add("erro:" + AMensagem); };

    // With a thread: the call returns before the server answers, and the callback runs on that thread.
    FLog->Set(rota, {200, "{\"value\": true}"});
    std::promise<void> libera;
    FLog->Hold(libera.get_future().share());
    TXLogService::LogSync(true, registro, sucesso, erro);
    EXPECT_EQ(resultado->Count(), 0u);
    libera.set_value();
    ASSERT_EQ(resultado->Wait(1), 1u);
    EXPECT_EQ(resultado->Textos[0], "true");
    EXPECT_NE(resultado->Threads[0], std::this_thread::get_id());
    FLog->Hold({});
    const auto pedidos = FLog->Asked();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_NE(pedidos[0].find("\"ALog\""), std::string::npos) << pedidos[0];
    EXPECT_NE(pedidos[0].find("\"Sistema\":\"ZUV12D\""), std::string::npos) << pedidos[0];
    EXPECT_NE(pedidos[0].find("\"Tipo\":\"LOGIN\""), std::string::npos) << pedidos[0];

    // The server's refusal is an answer, not an error; its error reaches the error callback on the call's
    // thread.
    FLog->Set(rota, {200, "{\"value\": false}"});
    TXLogService::LogSync(true, registro, sucesso, erro);
    ASSERT_EQ(resultado->Wait(2), 2u);
    EXPECT_EQ(resultado->Textos[1], "false");
    FLog->Set(rota, {500, "{\"error\": {\"code\": 500, \"message\": \"banco central fora do ar\"}}"});
    TXLogService::LogSync(true, registro, sucesso, erro);
    ASSERT_EQ(resultado->Wait(3), 3u);
    EXPECT_NE(resultado->Textos[2].find("erro:"), std::string::npos);
    EXPECT_NE(resultado->Textos[2].find("banco central fora do ar"), std::string::npos)
        << resultado->Textos[2];
    EXPECT_NE(resultado->Threads[2], std::this_thread::get_id());

    // Without a thread the callbacks run before the call returns, on this thread; without an error callback
    // an error is dropped and the answer's callback not called.
    TXLogService::LogSync(false, registro, sucesso, erro);
    ASSERT_EQ(resultado->Count(), 4u);
    EXPECT_EQ(resultado->Threads[3], std::this_thread::get_id());
    EXPECT_NO_THROW(TXLogService::LogSync(false, registro, sucesso, nullptr));
    EXPECT_EQ(resultado->Count(), 4u);

    // A callback that raises: the error reaches the caller of a call without thread once the call's client is
    // gone, and ends only the thread of a call with one; the next call is answered as before.
    FLog->Set(rota, {200, "{\"value\": true}"});
    auto chamado = std::make_shared<std::promise<void>>();
    auto falha = [chamado](bool) {
        chamado->set_value();
        throw std::runtime_error("falha no retorno");
    };
    EXPECT_THROW(TXLogService::LogSync(
                     false, registro, [](bool) { throw std::runtime_error("falha no retorno"); }, erro),
                 std::runtime_error);
    TXLogService::LogSync(true, registro, falha, erro);
    ASSERT_EQ(chamado->get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    TXLogService::LogSync(registro, sucesso);
    ASSERT_EQ(resultado->Wait(5), 5u);
    EXPECT_EQ(resultado->Textos[4], "true");
    EXPECT_NE(resultado->Threads[4], std::this_thread::get_id());
}

TEST_F(RestClientTest, EntityClientSpeaksTheEntitySetWireForm) {
    TVantrelXDataClient client("http://127.0.0.1:" + std::to_string(FPort) + "/wox",
                               Platform::Orm::TMappingExplorer::Default());
    const auto adm = Grupo("ADM", "Administradores");
    FWox->Set("GET /wox/Grupo('ADM')", {200, Json(adm)});
    FWox->Set("GET /wox/Grupo?$top=2",
              {200, "{\"value\": [" + Json(adm) + "," + Json(Grupo("FIS", "Fiscais")) + "]}"});
    FWox->Set("POST /wox/Grupo", {201, Json(adm)});
    FWox->Set("PUT /wox/Grupo('ADM')", {204, ""});
    FWox->Set("DELETE /wox/Grupo('O''BRIEN')", {204, ""});

    const auto got = client.Get(typeid(Zuv::Model::TGrupo), Platform::Rtl::TValue(std::string("ADM")));
    ASSERT_TRUE(got.Assigned());
    EXPECT_EQ(got.As<Zuv::Model::TGrupo>()->Nome(), "Administradores");
    const auto list = client.List(typeid(Zuv::Model::TGrupo), "$top=2");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].As<Zuv::Model::TGrupo>()->Grupo(), "FIS");
    client.Post(Platform::Orm::TObjectRef::Of(adm));
    client.Put(Platform::Orm::TObjectRef::Of(adm));
    client.Delete(Platform::Orm::TObjectRef::Of(Grupo("O'BRIEN", "")));
    const auto asked = FWox->Asked();
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[2], "POST /wox/Grupo " + Json(adm));
    EXPECT_EQ(asked[3], "PUT /wox/Grupo('ADM') " + Json(adm));
    EXPECT_EQ(asked[4], "DELETE /wox/Grupo('O''BRIEN')");
}

TEST_F(RestClientTest, EntityClientRefusesAnswersItCannotUse) {
    TVantrelXDataClient client("http://127.0.0.1:" + std::to_string(FPort) + "/wox",
                               Platform::Orm::TMappingExplorer::Default());
    struct RCase {
        std::string Key;
        TRestDouble::RAnswer Answer;
        std::string Message;
    };
    for (const auto& c :
         std::vector<RCase>{{"GET /wox/Grupo('A')", {200, "<html>erro</html>"}, "não é JSON"},
                            {"GET /wox/Grupo('A')", {200, "[1, 2]"}, "não é um objeto"},
                            {"GET /wox/Grupo('A')",
                             {403, "{\"error\": {\"code\": 403, \"message\": \"Permissão negada\"}}"},
                             "O servidor respondeu 403: Permissão negada"},
                            {"GET /wox/Grupo?x=1", {200, "{\"itens\": []}"}, "não tem \"value\""}}) {
        FWox->Set(c.Key, c.Answer);
        try {
            if (c.Key.find('?') != std::string::npos)
                client.List(typeid(Zuv::Model::TGrupo), "x=1");
            else
                client.Get(typeid(Zuv::Model::TGrupo), Platform::Rtl::TValue(std::string("A")));
            ADD_FAILURE() << c.Key;
        } catch (const EXDataCliente& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
    FServer.Stop();
    EXPECT_THROW(client.Get(typeid(Zuv::Model::TGrupo), Platform::Rtl::TValue(std::string("A"))),
                 EXDataCliente);
}

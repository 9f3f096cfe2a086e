// The clients of the suite's REST services against a loopback double: the utility service's public address on
// its own thread, and the generic entity client in the framework's wire form, with the answers it refuses.
#include <gtest/gtest.h>
#include <condition_variable>
#include <thread>
#include <map>
#include <mutex>
#include "AccessTestSupport.h"
#include "Entidades.Security.h"
#include "Platform.Http.Server.h"
#include "Platform.Http.Testing.h"
#include "Platform.Rtl.IniFiles.h"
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
    void ProcessRequest(Platform::Http::THttpServerContext& AContext) override {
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
};

class RestClientTest : public AppTest::TLoginFixture {
protected:
    void SetUp() override {
        TLoginFixture::SetUp();
        FPort = Platform::Http::Testing::FreeLoopbackPort();
        FUtil = std::make_shared<TRestDouble>("http://127.0.0.1:" + std::to_string(FPort) + "/Util");
        FWox = std::make_shared<TRestDouble>("http://127.0.0.1:" + std::to_string(FPort) + "/wox");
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
    std::shared_ptr<TRestDouble> FUtil, FWox;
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

TEST_F(RestClientTest, EntityClientSpeaksTheEntitySetWireForm) {
    TVantrelXDataClient client("http://127.0.0.1:" + std::to_string(FPort) + "/wox",
                               Platform::Orm::TMappingExplorer::Default());
    const auto adm = Grupo("ADM", "Administradores");
    FWox->Set("GET /wox/Grupo('ADM')", {200, Json(adm)});
    FWox->Set("GET /wox/Grupo?$top=2", {200, "{\"value\": [" + Json(adm) + "," + Json(Grupo("FIS", "Fiscais")) + "]}"});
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
    for (const auto& c : std::vector<RCase>{
             {"GET /wox/Grupo('A')", {200, "<html>erro</html>"}, "não é JSON"},
             {"GET /wox/Grupo('A')", {200, "[1, 2]"}, "não é um objeto"},
             {"GET /wox/Grupo('A')", {403, "{\"error\": {\"code\": 403, \"message\": \"Permissão negada\"}}"},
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
    EXPECT_THROW(client.Get(typeid(Zuv::Model::TGrupo), Platform::Rtl::TValue(std::string("A"))), EXDataCliente);
}

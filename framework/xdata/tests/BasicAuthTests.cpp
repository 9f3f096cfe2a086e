// Tests of the basic-authentication middleware over a loopback listener: the refusals, the user it makes and
// what of the credentials reaches the request log.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <unistd.h>
#include "Log.Entidades.h"
#include "Platform.Http.Testing.h"
#include "Vantrel.Middleware.BasicAuth.h"
#include "Vantrel.Middleware.Logging.h"
#include "Vantrel.XData.Json.h"

namespace BasicAuthTest {

using namespace Vantrel::XData;
using namespace Platform::Http::Testing;

// The password holds a colon itself, so the tests show where user and password are split. The
// credentials "fiscal:" plus this text must give the user fiscal and the whole rest as password,
// second colon included.
const std::string Password = "s3nh@:F0rte";

// Every text a logged record carries, whatever its level.
class TTextAppender : public Vantrel::Core::TLogAppenderBase {
public:
    std::string Text() {
        // The flush comes before the lock because DoSend takes the same mutex to add a record.
        // Holding FLock across the flush could block a delivery that the flush is waiting for.
        Vantrel::Core::TVLogger::Flush();
        std::lock_guard guard(FLock);
        return FText;
    }

protected:
    void DoSend(const Vantrel::Core::TLogEvent& AEvent) override {
        std::lock_guard guard(FLock);
        FText += AEvent.Msg + "\n";
        // The cast gives null for a record with no data object or one of another type, and then
        // its message alone is kept. For a request, headers, body, path and query are joined, so
        // one search covers every place where credentials could show.
        if (auto* r = dynamic_cast<const Vantrel::Persistence::THttpRequestLog*>(AEvent.DataObject.get()))
            FText += r->Headers() + r->Content() + r->UriPath() + r->UriQuery() + "\n";
    }

private:
    std::mutex FLock;
    std::string FText;
};

// Answers with the name of the user the middleware made.
class TUserModule : public TXDataMiddlewareModule {
public:
    using TXDataMiddlewareModule::TXDataMiddlewareModule;
    // Atomic because the handler may run on a server thread while the test reads the count from
    // its own.
    std::atomic<int> Reached{0};

protected:
    // The body is the claim's JSON text, so the user fiscal is answered with its double quotes. A
    // request let through without a user, as a preflight is, gets "anonimo".
    void HandleRequest(THttpServerContext& AContext) override {
        ++Reached;
        const auto& user = AContext.Request().User();
        const auto* claim = user ? user->FindClaim("usuario") : nullptr;
        AContext.Response().SetContentType("text/plain");
        AContext.Response().Write(claim ? claim->Json : "anonimo");
    }
};

// One server, module and log serve all the tests of the suite. A request passes the logging
// middleware, then the basic-authentication one, and reaches TUserModule if it is not refused. The
// tests then look at the answer, at the count in Reached and at the text the appender gathered.
class BasicAuth : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The port is chosen first because the module's address is built from it.
        Port = FreeLoopbackPort();
        Log = std::make_shared<TTextAppender>();
        auto logger = Vantrel::Core::TVLogger::Create("prefeitura",
                                                      "BasicAuthTest." + std::to_string(::getpid()), false);
        logger->AddAppender(Log);
        Module = std::make_shared<TUserModule>("http://127.0.0.1:" + std::to_string(Port) + "/api");
        Module->AddMiddleware(std::make_shared<TLoggingMiddleware>(logger));
        Module->AddMiddleware(std::make_shared<TVantrelBasicAuthMiddleware>(
            [](const std::string& AUser,
               const std::string& APassword) -> std::shared_ptr<Platform::Http::IUserIdentity> {
                // A null identity is how the callback refuses, and the middleware turns it into a
                // 401.
                if (AUser != "fiscal" || APassword != Password)
                    return nullptr;
                // A claim's value is JSON text, so the user name is put between quotes here.
                return std::make_shared<Platform::Http::TUserIdentity>(
                    std::vector<Platform::Http::TUserClaim>{{"usuario", "\"" + AUser + "\""}});
            }));
        Server = new Platform::Http::THttpServer();
        Server->AddModule(Module);
        Server->Start();
    }
    static void TearDownTestSuite() {
        // The server goes before the suite's own reference to the module is dropped.
        delete Server;
        Server = nullptr;
        Module.reset();
    }

    static TClientResponse Call(const std::string& AAuthorization, const std::string& AMethod = "GET") {
        TClientRequest request(AMethod, "http://127.0.0.1:" + std::to_string(Port) + "/api/x");
        // An empty argument sends no Authorization header at all, which is what the "no header"
        // and preflight cases need.
        if (!AAuthorization.empty())
            request.Headers.emplace_back("Authorization", AAuthorization);
        return Send(request);
    }
    static std::string Basic(const std::string& ACredentials) {
        return "Basic " + Base64Encode(ACredentials);
    }

    static inline unsigned short Port = 0;
    static inline std::shared_ptr<TTextAppender> Log;
    static inline std::shared_ptr<TUserModule> Module;
    static inline Platform::Http::THttpServer* Server = nullptr;
};

// Refusals have two texts. A missing header, another scheme or a bare "Basic" asks for user and
// password, while credentials that were given but cannot be decoded, have no colon or are turned
// down by the callback are called invalid.
TEST_F(BasicAuth, OnlyCredentialsTheCallbackAcceptsGetThrough) {
    struct Case {
        std::string name, authorization, method;
        int status;
        std::string body;
    };
    const std::string informe = SInformeUsuarioSenha, invalidos = SUsuarioSenhaInvalidos;
    for (const auto& c :
         std::vector<Case>{{"valid", Basic("fiscal:" + Password), "GET", 200, "\"fiscal\""},
                           {"scheme in lower case", "basic " + Base64Encode("fiscal:" + Password), "GET", 200,
                            "\"fiscal\""},
                           {"preflight without credentials", "", "OPTIONS", 200, "anonimo"},
                           {"no header", "", "GET", 401, informe},
                           {"a token instead", "Bearer abc.def.ghi", "GET", 401, informe},
                           {"scheme alone", "Basic", "GET", 401, informe},
                           {"wrong password", Basic("fiscal:outra"), "GET", 401, invalidos},
                           {"password cut at its colon", Basic("fiscal:s3nh@"), "GET", 401, invalidos},
                           {"other user", Basic("outro:" + Password), "GET", 401, invalidos},
                           {"no colon", Basic("fiscal"), "GET", 401, invalidos},
                           {"empty user", Basic(":" + Password), "GET", 401, invalidos},
                           {"not base64", "Basic ***", "GET", 401, invalidos},
                           {"post with a wrong password", Basic("fiscal:x"), "POST", 401, invalidos}}) {
        // Reached keeps growing over the suite, so each case compares it with the value before its
        // own call: a difference of 1 for a 200 and of 0 for a refusal.
        const int reached = Module->Reached;
        const auto r = Call(c.authorization, c.method);
        EXPECT_EQ(r.Status, c.status) << c.name;
        EXPECT_EQ(r.Body, c.body) << c.name;
        EXPECT_EQ(Module->Reached - reached, c.status == 200 ? 1 : 0) << c.name;
        if (c.status == 401) {
            EXPECT_EQ(r.Header("WWW-Authenticate"), "Basic realm=\"Servidor\", charset=\"UTF-8\"") << c.name;
            EXPECT_EQ(r.Header("Content-Type"), "text/plain") << c.name;
        }
    }
}

TEST_F(BasicAuth, TheCredentialsNeverReachTheLog) {
    Call(Basic("fiscal:" + Password));
    // A refused password must stay out of the log just as an accepted one does.
    Call(Basic("fiscal:" + Password + "errada"));
    const std::string text = Log->Text();
    // Without this check an empty log would pass the searches below and prove nothing.
    ASSERT_NE(text.find("/api/x"), std::string::npos) << "the requests were logged";
    // The part of the password before its colon is sought, so a password logged in pieces is found
    // too. The base64 forms follow, since anyone can decode them.
    EXPECT_EQ(text.find("s3nh@"), std::string::npos) << text;
    EXPECT_EQ(text.find(Base64Encode("fiscal:" + Password)), std::string::npos) << text;
    EXPECT_EQ(text.find(Base64Encode("fiscal:" + Password + "errada")), std::string::npos) << text;
}

// The realm stands between double quotes in the WWW-Authenticate header, so a quote inside it
// would end the value early. Accented letters are accepted and kept as given. A null callback is
// refused when the middleware is built, not at the first request.
TEST(BasicAuthSetUp, ARealmThatWouldBreakItsChallengeIsRefused) {
    auto accept = [](const std::string&, const std::string&) { return nullptr; };
    EXPECT_THROW(TVantrelBasicAuthMiddleware(accept, "a\"b"), Platform::Rtl::EArgumentException);
    EXPECT_THROW(TVantrelBasicAuthMiddleware(nullptr), Platform::Rtl::EArgumentException);
    EXPECT_EQ(TVantrelBasicAuthMiddleware(accept, "Arrecadação").Realm(), "Arrecadação");
}

} // namespace BasicAuthTest

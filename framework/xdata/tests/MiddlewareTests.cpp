// Tests of the middleware chain over a loopback listener with a real client: tokens, refusals, CORS, logging.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include "Log.Entidades.h"
#include "Platform.Http.Testing.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Middleware.Cors.h"
#include "Vantrel.Middleware.Logging.h"
#include "Vantrel.Middleware.RejectAnonymousAccess.h"
#include "Vantrel.Middleware.RejectExpiredJwt.h"
#include "Vantrel.Middleware.UsuarioCredenciadoNaEmpresa.h"
#include "Vantrel.Middleware.UsuarioSuporteOuAdministrador.h"
#include "Vantrel.XData.Jwt.h"
#include "Vantrel.XData.Server.Job.h"
#include "Vantrel.XData.Server.UserClaimOperation.h"

namespace {

using namespace Vantrel::XData;
using namespace Platform::Http::Testing;
using Vantrel::Core::TLogLevel;

// The helpers sign with this key and the servers' token middlewares verify with it, so a token
// from Token or TenantToken can be refused for its content but not for its signature.
const std::string Secret = "k3O3jXrIfE6dOi5X5fk2i8k";

// The process id keeps parallel test runs apart and the counter keeps calls within one run apart:
// the first call in process 1234 gives "XDataTest.1234.0".
std::string UniqueName(const std::string& base) {
    static std::atomic<int> counter{0};
    return base + "." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

// Whole seconds since the epoch, the unit in which exp, nbf and iat are written in a token.
std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Token(const std::string& APayload) {
    return TJwt::Sign(APayload, Secret);
}

// A token signed as the issuer signs, over a header of the test's choice.
std::string SignedWith(const std::string& AHeader, const std::string& APayload,
                       const std::string& AKey = Secret) {
    // The signature is made over the two encoded parts joined by a dot, not over the raw JSON.
    // Header and payload are taken as they come, so a test can sign text with repeated members or
    // broken JSON and know that the signature is not what gets it refused.
    const std::string input = TJwt::Base64UrlEncode(AHeader) + "." + TJwt::Base64UrlEncode(APayload);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    HMAC(EVP_sha256(), AKey.data(), static_cast<int>(AKey.size()),
         reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest, &length);
    // The digest is raw bytes and may contain a zero, so its length is passed along: 32 bytes for
    // SHA-256.
    return input + "." + TJwt::Base64UrlEncode(std::string(reinterpret_cast<char*>(digest), length));
}

// AEmpresaExtra is pasted as raw JSON right after the slug, so it must be empty or begin with a
// comma. The default ends the object as "slug":"a","administrador":false, while an empty text
// leaves the member out altogether, which is a case of its own.
std::string TenantToken(const std::string& ASlug, std::int64_t AExp, bool ASuporte = false,
                        const std::string& AEmpresaExtra = R"(,"administrador":false)") {
    return Token(R"({"jti":"1","exp":)" + std::to_string(AExp) +
                 R"(,"usuario":{"id":"u1","nome":"Ana","suporte":)" + (ASuporte ? "true" : "false") +
                 R"(},"empresa":{"id":"e1","slug":")" + ASlug + "\"" + AEmpresaExtra +
                 R"(},"permissoes":["*"]})");
}

// A copy of what the tests compare, so it does not depend on the log event living on. Status stays
// 0 and Response false for anything but a response record.
struct TCaptured {
    TLogLevel Level;
    std::string Message, Headers, Content;
    int Status = 0;
    std::int64_t ContentLength = 0;
    bool Response = false;
};

// The module loggers run in task mode, so events arrive on pool threads in no fixed order.
class TCaptureAppender : public Vantrel::Core::TLogAppenderBase {
public:
    // Taking the events also empties the list, so each call sees what arrived since the one
    // before.
    std::vector<TCaptured> Take() {
        std::lock_guard guard(FLock);
        return std::exchange(FEvents, {});
    }
    // Waits (at most ten seconds) for that many events; the request records come first.
    std::vector<TCaptured> TakeExactly(std::size_t ACount) {
        // Running out of time is no error here: the events that did arrive are returned, and the
        // callers check the size themselves.
        for (int i = 0; i < 10000; ++i) {
            {
                std::lock_guard guard(FLock);
                if (FEvents.size() >= ACount)
                    break;
            }
            // The sleep is outside the block that holds the lock, or DoSend could not add the
            // events being waited for.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Having enough events does not end the wait, since tasks still running may add more. A
        // surplus record then shows up in the size that the callers compare.
        Platform::Rtl::TTask::WaitForIdle();
        auto events = Take();
        // Records of one kind keep their order of arrival. After a single request, index 0 is thus
        // the request and index 1 its response, whichever was delivered first.
        std::stable_partition(events.begin(), events.end(), [](const TCaptured& e) { return !e.Response; });
        return events;
    }

protected:
    void DoSend(const Vantrel::Core::TLogEvent& AEvent) override {
        // The record is filled before the lock is taken, so pool threads wait for one another just
        // for the final push. An event with no request or response object keeps its level and
        // message alone.
        TCaptured c{AEvent.Level, AEvent.Msg, {}, {}};
        if (auto* req = dynamic_cast<const Vantrel::Persistence::THttpRequestLog*>(AEvent.DataObject.get())) {
            c.Headers = req->Headers();
            c.Content = req->Content();
            c.ContentLength = req->ContentLength();
        } else if (auto* res =
                       dynamic_cast<const Vantrel::Persistence::THttpResponseLog*>(AEvent.DataObject.get())) {
            c.Headers = res->Headers();
            c.Content = res->Content();
            c.Status = res->StatusCode();
            c.ContentLength = res->ContentLength();
            c.Response = true;
        }
        std::lock_guard guard(FLock);
        FEvents.push_back(std::move(c));
    }

private:
    std::mutex FLock;
    std::vector<TCaptured> FEvents;
};

// The innermost handler behind each chain. The end of the path picks the answer, so the same paths
// work under any of the base addresses, and a path with no branch of its own gets "ok".
class TTestModule : public TXDataMiddlewareModule {
public:
    using TXDataMiddlewareModule::TXDataMiddlewareModule;

protected:
    void HandleRequest(THttpServerContext& AContext) override {
        auto& response = AContext.Response();
        const auto& path = AContext.Request().UriPath();
        response.SetContentType("text/plain");
        if (path.ends_with("/missing")) {
            response.SetStatusCode(404);
            response.Write("registro não localizado");
        } else if (path.ends_with("/fail")) {
            response.SetStatusCode(500);
            response.Write("falhou: boom");
        } else if (path.ends_with("/cors")) {
            // Set by the handler itself, so that a test can see whether the CORS middleware
            // overwrites it.
            response.Headers().SetValue("Access-Control-Allow-Origin", "https://portal.example");
            response.Write("cors");
        } else if (path.ends_with("/token")) {
            // This answer holds a cookie, a token and a password field, so the masking is tried on
            // responses as well as on requests.
            response.SetContentType("application/json");
            response.Headers().SetValue("Set-Cookie", "sid=abc123");
            response.Write(R"({"value":")" + Token(R"({"a":1})") + R"(","senha":"s3gr3d0"})");
        } else if (path.ends_with("/claims")) {
            // Six fields parted by bars. The claim readers take no argument and find the user of
            // the request being handled. With no user the texts are empty and the flags read N and
            // -, which gives "||N|||-".
            response.Write(TUserClaimOperation::GetUsuarioId() + "|" + TUserClaimOperation::GetUsuarioNome() +
                           "|" + (TUserClaimOperation::IsSuporte() ? "S" : "N") + "|" +
                           TUserClaimOperation::GetEmpresaLicenciadaId() + "|" +
                           TUserClaimOperation::GetEmpresaLicenciadaSlug() + "|" +
                           (TUserClaimOperation::IsAdministrador() ? "A" : "-"));
        } else if (path.ends_with("/mustlogin")) {
            // Both calls refuse by throwing, and the server turns that into a 401 with the
            // exception's text. "in" is written when neither throws.
            TUserClaimOperation::RejectAnonymousAccess();
            TUserClaimOperation::RejectExpiredJwt();
            response.Write("in");
        } else
            response.Write("ok");
    }
};

// One server for the whole suite: modules with the chains the suite's modules build.
class Middleware : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Port = FreeLoopbackPort();
        Capture = std::make_shared<TCaptureAppender>();
        // One logger is shared by the tenant and open chains, so their records land in the same
        // Capture.
        auto logger = Vantrel::Core::TVLogger::Create("prefeitura", UniqueName("XDataTest"), false);
        logger->AddAppender(Capture);
        auto base = "http://127.0.0.1:" + std::to_string(Port);
        // As a tenant module: logging, CORS, token, reject-anonymous, reject-expired, accredited in tenant.
        auto tenant = std::make_shared<TTestModule>(base + "/prefeitura/mod");
        // Logging is the outermost step, so it also records the refusals of the middlewares after
        // it and the headers they set.
        tenant->AddMiddleware(std::make_shared<TLoggingMiddleware>(logger));
        // CORS stands before the token checks so that a 401 or 403 carries the allow-origin header
        // too. Without it a browser would hide the refusal from the calling page.
        tenant->AddMiddleware(std::make_shared<TCorsMiddleware>());
        tenant->AddMiddleware(std::make_shared<TJwtMiddleware>(Secret));
        tenant->AddMiddleware(std::make_shared<TRejectAnonymousAccessMiddleware>());
        tenant->AddMiddleware(std::make_shared<TRejectExpiredJwtMiddleware>());
        // The slug a token must carry to enter this module.
        tenant->AddMiddleware(std::make_shared<TUsuarioCredenciadoNaEmpresaMiddleware>("prefeitura"));
        // Tokens kept even when expired, so the expired-token middleware decides; then support-or-admin.
        auto open = std::make_shared<TTestModule>(base + "/open");
        open->AddMiddleware(std::make_shared<TLoggingMiddleware>(logger));
        open->AddMiddleware(std::make_shared<TCorsMiddleware>());
        open->AddMiddleware(std::make_shared<TJwtMiddleware>(Secret, false, true));
        open->AddMiddleware(std::make_shared<TRejectExpiredJwtMiddleware>());
        // This chain has no logging and no CORS, so requests to it add nothing to Capture.
        auto admin = std::make_shared<TTestModule>(base + "/admin");
        admin->AddMiddleware(std::make_shared<TJwtMiddleware>(Secret));
        admin->AddMiddleware(std::make_shared<TUsuarioSuporteOuAdministradorMiddleware>());
        Server = new Platform::Http::THttpServer();
        Server->AddModule(tenant);
        Server->AddModule(open);
        Server->AddModule(admin);
        // The server starts once all three modules and their chains are in place.
        Server->Start();
    }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    // Log tasks of the previous test finish before this one looks at the log.
    void SetUp() override {
        Platform::Rtl::TTask::WaitForIdle();
        // Whatever earlier tests left is thrown away, because the tests count their records
        // exactly.
        Capture->Take();
    }

    // Sends the method it is given, GET by default. An empty token means no Authorization header
    // at all, not an empty bearer token.
    static TClientResponse Get(const std::string& APath, const std::string& AToken = {},
                               const std::string& AMethod = "GET", const std::string& ABody = {}) {
        TClientRequest request(AMethod, "http://127.0.0.1:" + std::to_string(Port) + APath);
        if (!AToken.empty())
            request.Headers.emplace_back("Authorization", "Bearer " + AToken);
        request.Body = ABody;
        return Send(request);
    }

    static inline unsigned short Port = 0;
    static inline std::shared_ptr<TCaptureAppender> Capture;
    static inline Platform::Http::THttpServer* Server = nullptr;
};

// A caller who is not known gets 401, and one who is known but not accredited in this tenant gets
// 403. The slug must match letter for letter, so "Prefeitura" is refused, and a token with no
// empresa is treated like one with a foreign slug.
TEST_F(Middleware, TenantChainAnswersEachCaseWithItsStatusAndText) {
    auto future = NowSeconds() + 3600;
    struct Case {
        std::string name, method, token;
        int status;
        std::string body;
    };
    // The "bad signature" token also expired long ago, yet the answer is "Invalid Token": the
    // signature counts before the time does. The "alg none" token has an empty signature part and
    // is refused in the same way.
    for (const auto& c : std::vector<Case>{
             {"options without token", "OPTIONS", "", 200, "ok"},
             {"no token", "GET", "", 401, "Unauthorized "},
             {"valid token", "GET", TenantToken("prefeitura", future), 200, "ok"},
             {"expired a second ago", "GET", TenantToken("prefeitura", NowSeconds() - 1), 401,
              "Expired Token"},
             {"slug in other case", "GET", TenantToken("Prefeitura", future), 403,
              "Usuário não credenciado na empresa"},
             {"empty slug", "GET", TenantToken("", future), 403, "Usuário não credenciado na empresa"},
             {"no empresa", "GET", Token(R"({"exp":)" + std::to_string(future) + R"(,"usuario":{"id":"u"}})"),
              403, "Usuário não credenciado na empresa"},
             {"bad signature", "GET", TJwt::Sign(R"({"exp":1})", "another-secret"), 401, "Invalid Token"},
             {"not a token", "GET", "abc.def", 401, "Invalid Token"},
             {"alg none", "GET",
              TJwt::Base64UrlEncode(R"({"alg":"none"})") + "." + TJwt::Base64UrlEncode("{}") + ".", 401,
              "Invalid Token"}}) {
        auto r = Get("/prefeitura/mod/x", c.token, c.method);
        EXPECT_EQ(r.Status, c.status) << c.name;
        EXPECT_EQ(r.Body, c.body) << c.name;
        if (c.status != 200) {
            EXPECT_EQ(r.Header("Content-Type"), "text/plain") << c.name;
        }
        // Checked for refusals as well as for the 200 answers.
        EXPECT_EQ(r.Header("access-control-allow-origin"), "*") << c.name;
    }
}

// The open chain does not demand a token, so a request without one passes, as does a token that
// carries no exp. An exp one second back is refused, and one a minute ahead is let in.
TEST_F(Middleware, ExpiredTokenMiddlewareRefusesOnlyTimesStrictlyPastExp) {
    EXPECT_EQ(Get("/open/x", TenantToken("a", NowSeconds() - 1)).Body, "Expired Token");
    EXPECT_EQ(Get("/open/x", TenantToken("a", NowSeconds() - 1)).Status, 401);
    EXPECT_EQ(Get("/open/x", TenantToken("a", NowSeconds() + 60)).Status, 200);
    EXPECT_EQ(Get("/open/x", Token(R"({"usuario":{"id":"u"}})")).Status, 200);
    EXPECT_EQ(Get("/open/x").Status, 200);
}

TEST_F(Middleware, SupportOrAdministratorMiddleware) {
    auto exp = NowSeconds() + 60;
    struct Case {
        std::string name, token;
        int status;
        std::string body;
    };
    // Either flag is enough, and support holds even with another tenant's slug. The usuario and
    // empresa objects must both be there first: an administrator with no usuario and a support
    // user with no empresa are refused, each with its own text. A missing administrador counts as
    // false. Two of these tokens have no exp and are not refused for that.
    for (const auto& c : std::vector<Case>{
             {"support of another tenant", TenantToken("outra", exp, true), 200, "ok"},
             {"administrator", TenantToken("a", exp, false, R"(,"administrador":true)"), 200, "ok"},
             {"neither", TenantToken("a", exp), 403, "Permissão negada"},
             {"empresa without administrador", TenantToken("a", exp, false, ""), 403, "Permissão negada"},
             {"no usuario", Token(R"({"empresa":{"administrador":true}})"), 403,
              "Usuário não presente no token"},
             {"no empresa", Token(R"({"usuario":{"suporte":true}})"), 403,
              "Usuário sem informações de credenciamento"},
             {"no token", "", 401, "Unauthorized "}}) {
        auto r = Get("/admin/x", c.token);
        EXPECT_EQ(r.Status, c.status) << c.name;
        EXPECT_EQ(r.Body, c.body) << c.name;
    }
    // A preflight carries no token and must still pass.
    EXPECT_EQ(Get("/admin/x", "", "OPTIONS").Status, 200);
}

TEST_F(Middleware, ExistingCorsHeaderIsKept) {
    auto r = Get("/open/cors");
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Header("access-control-allow-origin"), "https://portal.example");
    // The two records of the first request are taken here, or they would be mixed with those of
    // the request below.
    Capture->TakeExactly(2);
    // Logging comes before CORS in the chain, and still copies the header CORS set.
    Get("/open/plain");
    auto events = Capture->TakeExactly(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[1].Headers.find("access-control-allow-origin: *\r\n"), std::string::npos)
        << events[1].Headers;
}

// A 200 is logged as Info, a 404 as Warn and a 500 as Fatal, while the request record is Info in
// all three cases. The query is added to each path to see that the logged request line keeps it.
TEST_F(Middleware, ResponsesAreLoggedAtTheLevelOfTheirStatusWithTheBodySent) {
    struct Case {
        std::string path;
        int status;
        TLogLevel level;
        std::string body;
    };
    for (const auto& c : std::vector<Case>{{"/open/ok", 200, TLogLevel::Info, "ok"},
                                           {"/open/missing", 404, TLogLevel::Warn, "registro não localizado"},
                                           {"/open/fail", 500, TLogLevel::Fatal, "falhou: boom"}}) {
        auto r = Get(c.path + "?q=1");
        EXPECT_EQ(r.Status, c.status);
        auto events = Capture->TakeExactly(2);
        ASSERT_EQ(events.size(), 2u) << c.path;
        EXPECT_EQ(events[0].Level, TLogLevel::Info);
        // A reverse search limited to position 0 finds the text at the very start or not at all,
        // so this tests a prefix.
        EXPECT_EQ(events[0].Message.rfind("GET " + c.path + "?q=1 HTTP/1.1\r\n", 0), 0u) << events[0].Message;
        EXPECT_TRUE(events[1].Response);
        EXPECT_EQ(events[1].Level, c.level) << c.path;
        EXPECT_EQ(events[1].Status, c.status);
        EXPECT_EQ(events[1].Content, c.body);
        // The length counts bytes, not letters: "registro não localizado" has 23 letters but 24
        // bytes in UTF-8, since ã takes two.
        EXPECT_EQ(events[1].ContentLength, static_cast<std::int64_t>(c.body.size()));
    }
    // A refusal by a middleware is a response like any other.
    Get("/prefeitura/mod/x");
    auto events = Capture->TakeExactly(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].Level, TLogLevel::Warn);
    EXPECT_EQ(events[1].Content, "Unauthorized ");
}

// The bytes a raw loopback connection gets back for what it sends, until the server closes it or ten seconds
// pass.
std::string RawAnswer(unsigned short APort, const std::string& ABytes) {
    // A plain socket lets the test announce a body and never send it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(APort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connection gives an empty answer, which then fails the caller's check of the status
    // line.
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    // The limit applies to each recv by itself. One that times out returns -1, which ends the loop
    // below and leaves the bytes received so far.
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::send(fd, ABytes.data(), ABytes.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    // One read may bring just a part of the answer, so the parts are joined until recv gives 0 for
    // a closed connection or -1 for an error.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return answer;
}

TEST_F(Middleware, AnAnonymousBodyIsRefusedBeforeItIsReadAndEveryRequestIsLoggedOnce) {
    // 32 MiB announced, none sent: the 401 comes from the headers, and the connection ends.
    const std::string big =
        RawAnswer(Port, "POST /prefeitura/mod/x HTTP/1.1\r\nHost: x\r\n"
                        "Content-Type: application/json\r\nContent-Length: 33554432\r\n\r\n");
    // If the server waited for the announced body, no status line would come and this would fail
    // on an empty answer.
    EXPECT_EQ(big.rfind("HTTP/1.1 401", 0), 0u) << big;
    EXPECT_NE(big.find("\r\n\r\nUnauthorized "), std::string::npos) << big;
    EXPECT_NE(big.find("Connection: close"), std::string::npos) << big;
    // Header names may come in any letter case, so the answer is lowered before the search.
    EXPECT_NE(Platform::Rtl::LowerCase(big).find("access-control-allow-origin: *"), std::string::npos) << big;
    auto events = Capture->TakeExactly(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Message.rfind("POST /prefeitura/mod/x HTTP/1.1\r\n", 0), 0u) << events[0].Message;
    // The content is empty because no body byte came, but the length is the one announced: 32 ×
    // 1024 × 1024 = 33554432.
    EXPECT_EQ(events[0].Content, "");
    EXPECT_EQ(events[0].ContentLength, 33554432);
    EXPECT_EQ(events[1].Status, 401);
    EXPECT_EQ(events[1].Level, TLogLevel::Warn);

    // A caller with a token has its body read and the request handled, and logged, once.
    auto token = TenantToken("prefeitura", NowSeconds() + 60);
    // The body is short and really sent this time, so it must show up in the request record.
    auto passed = Get("/prefeitura/mod/x", token, "POST", R"({"a":1})");
    EXPECT_EQ(passed.Status, 200);
    EXPECT_EQ(passed.Body, "ok");
    events = Capture->TakeExactly(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Content, R"({"a":1})");
    EXPECT_EQ(events[1].Status, 200);
    // Once the log tasks are idle nothing more may turn up. A second record of the same request,
    // written late, would be caught here.
    Platform::Rtl::TTask::WaitForIdle();
    EXPECT_TRUE(Capture->Take().empty());
    // A module that lets anonymous callers in reads their bodies as before.
    auto open = Get("/open/x", "", "POST", R"({"b":2})");
    EXPECT_EQ(open.Status, 200);
    EXPECT_EQ(open.Body, "ok");
}

// Secrets travel by each road in turn: request headers and JSON body, a response with cookie and
// token, a form body, and a login call. Harmless neighbours are sent along, to show that the
// masking hides values and does not drop whole records.
TEST_F(Middleware, SecretsNeverReachTheLog) {
    auto token = TenantToken("prefeitura", NowSeconds() + 60);
    TClientRequest request("POST", "http://127.0.0.1:" + std::to_string(Port) + "/prefeitura/mod/x");
    request.Headers = {{"Authorization", "Bearer " + token}, {"Cookie", "sid=abc123"}, {"X-Other", "kept"}};
    // The secret names differ in letter case, and some are only the tail of a longer name, as in
    // NovaSenha. The field nome is no secret and must stay readable.
    request.Body =
        R"({"Login":"ana","Senha":"s3gr3d0","password":"p4ss","client_secret":"c1","NovaSenha":"n0v4","nome":"Ana"})";
    EXPECT_EQ(Send(request).Status, 200);
    auto t = Get("/open/token");
    EXPECT_EQ(t.Status, 200) << t.Body;
    TClientRequest form("POST", "http://127.0.0.1:" + std::to_string(Port) + "/open/x");
    form.Body = "user=ana&senha=s3gr3d0&access_token=" + token;
    auto f = Send(form);
    EXPECT_EQ(f.Status, 200) << f.Body << f.Error;
    // Credencial is not masked by its name. The login path is what makes the log replace the whole
    // body, which the last check of this test confirms.
    TClientRequest login("POST", "http://127.0.0.1:" + std::to_string(Port) + "/open/LoginService/Login");
    login.Body = R"({"Login":"ana","Credencial":"s3gr3d0"})";
    auto l = Send(login);
    EXPECT_EQ(l.Status, 200) << l.Body << l.Error;

    // Four requests with two records each.
    auto events = Capture->TakeExactly(8);
    ASSERT_EQ(events.size(), 8u);
    std::string all;
    for (const auto& e : events)
        all += e.Message + "\n" + e.Headers + "\n" + e.Content + "\n";
    // The first 40 characters of the token are sought as well, so a token that was cut short
    // before logging is still found. The short value c1 is sought with its quotes, since the two
    // bare characters could turn up by chance.
    for (const std::string& secret :
         {token, std::string("abc123"), std::string("s3gr3d0"), std::string("p4ss"), std::string("\"c1\""),
          std::string("n0v4"), token.substr(0, 40)})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    // The text given must start one of the messages, since the found position is read without a
    // check.
    auto find = [&](const std::string& AStart) {
        return *std::find_if(events.begin(), events.end(),
                             [&](const TCaptured& e) { return e.Message.rfind(AStart, 0) == 0; });
    };
    auto tenant = find("POST /prefeitura/mod/x");
    EXPECT_NE(tenant.Headers.find("Authorization: ***\r\n"), std::string::npos);
    EXPECT_NE(tenant.Headers.find("X-Other: kept\r\n"), std::string::npos);
    EXPECT_NE(tenant.Content.find(R"("nome":"Ana")"), std::string::npos) << tenant.Content;
    EXPECT_NE(tenant.Content.find(R"("Senha":"***")"), std::string::npos) << tenant.Content;
    EXPECT_EQ(find("POST /open/LoginService/Login").Content, "***");
}

// What the log keeps of a body, exactly: escaped quotes and backslashes inside names and values, spaces
// around the colon, values of every kind, names in other letter cases or with accents, token-shaped texts,
// bytes that are no UTF-8, forms, and the cut at a character's boundary.
TEST(LogMasking, TheKeptBodyOfEachShape) {
    using Vantrel::XData::THttpLogMasking;
    // Max has the default limit in all the cases but the last, which sets 12.
    struct Case {
        const char* What;
        std::string Body, Kept;
        std::size_t Max = THttpLogMasking::DefaultMaxContent;
    };
    // Masking goes by the end of a name in any letter case: ÇSENHA ends in senha and is masked,
    // SÉNHA is not. An array element spelt "senha" is no name, so what follows it stays. Objects,
    // nulls and missing values become a quoted "***", and the blanks around them are kept. In the
    // last case the text up to the first é takes 9 bytes and that letter 2 more; the second é
    // would reach 13, past the limit of 12, so 11 bytes remain.
    for (const auto& c : std::vector<Case>{
             {"nothing secret", R"({"value":[{"Id":"1","Mes":2,"Encerrado":false}]})",
              R"({"value":[{"Id":"1","Mes":2,"Encerrado":false}]})"},
             {"an escaped quote in a name", R"({"a\"Senha":"x","n":"\\","k":1})",
              R"({"a\"Senha":"***","n":"\\","k":1})"},
             {"spaces around the colon", "{\"Senha\" :\t\"s1\" , \"TOKEN\":\"t\\\"q\"}",
              "{\"Senha\" :\t\"***\" , \"TOKEN\":\"***\"}"},
             {"a backslash before a closing quote", R"({"v":"a\\","password":"p"})",
              R"({"v":"a\\","password":"***"})"},
             {"objects, arrays and bare values", R"({"secret":{"x":[1,"}"]},"b":2,"passwd": null ,"c":3})",
              R"({"secret":"***","b":2,"passwd": "***" ,"c":3})"},
             {"a name that is a value", R"(["senha","x"])", R"(["senha","x"])"},
             {"accented names", "{\"S\xC3\x89NHA\":\"x\",\"\xC3\x87SENHA\":\"y\"}",
              "{\"S\xC3\x89NHA\":\"x\",\"\xC3\x87SENHA\":\"***\"}"},
             {"a long name", "{\"" + std::string(80, 'x') + "Token\":\"z\"}",
              "{\"" + std::string(80, 'x') + "Token\":\"***\"}"},
             {"a token-shaped text", R"({"v":"eyJhbGciOi.eyJzdWIi.sig","w":"eyJno"})",
              R"({"v":"***","w":"eyJno"})"},
             {"bytes that are no UTF-8", "{\"nome\":\"Jos\xE9\"}", "{\"nome\":\"Jos\xC3\xA9\"}"},
             {"a secret at the end", R"({"senha":)", R"({"senha":"***")"},
             {"an unended string", R"({"nome":"abc\)", R"({"nome":"abc\)"},
             {"a form", "a=1&Senha=x&b=2", "a=1&Senha=***&b=2"},
             {"the cut keeps whole characters", "{\"nome\":\"\xC3\xA9\xC3\xA9\"}", "{\"nome\":\"\xC3\xA9",
              12}}) {
        EXPECT_EQ(THttpLogMasking::Content(c.Body, c.Max), c.Kept) << c.What;
    }
}

TEST_F(Middleware, SecretsInQueriesHeadersArraysAndEscapedLoginPathsAreMasked) {
    const std::string base = "http://127.0.0.1:" + std::to_string(Port) + "/open/";
    // %5F is an encoded underscore, so the name api_key has to be recognised after decoding.
    TClientRequest query(
        "GET", base + "x?access_token=Q1secret&token=Q2secret&senha=Q3secret&api%5Fkey=Q4secret&nome=Ana");
    // Here the secret word is only part of the header's name, at its end or in the middle. X-Other
    // is the one whose value must remain.
    query.Headers = {{"X-Auth-Token", "H1secret"},    {"X-Api-Key", "H2secret"},
                     {"X-Refresh-Token", "H3secret"}, {"X-Senha-Temporaria", "H4secret"},
                     {"Client-Secret", "H5secret"},   {"X-Other", "kept"}};
    EXPECT_EQ(Send(query).Status, 200);
    TClientRequest arrays("POST", base + "x");
    // The values under a secret name are nested in an array and an object, and none of the inner
    // texts may survive, whatever their own names are.
    arrays.Body =
        R"({"tokens":["A1secret","A2secret"],"secret":{"x":"O1secret","y":[1,"O2secret"]},"nome":"Ana"})";
    EXPECT_EQ(Send(arrays).Status, 200);
    // Three spellings of a login path: %2F is an encoded slash, %4C an encoded L, and the last has
    // a small letter and a closing slash. Each must be recognised, because Credencial is masked by
    // path and not by name.
    for (const char* path : {"Acesso%2FLogin", "Acesso/%4Cogin", "Acesso/login/"}) {
        TClientRequest login("POST", base + path);
        login.Body = R"({"Login":"ana","Credencial":"L1secret"})";
        EXPECT_EQ(Send(login).Status, 200) << path;
    }
    // One query, one body with arrays and three logins make five requests, so ten records.
    auto events = Capture->TakeExactly(10);
    ASSERT_EQ(events.size(), 10u);
    std::string all;
    for (const auto& e : events)
        all += e.Message + "\n" + e.Headers + "\n" + e.Content + "\n";
    for (const char* secret :
         {"Q1secret", "Q2secret", "Q3secret", "Q4secret", "H1secret", "H2secret", "H3secret", "H4secret",
          "H5secret", "A1secret", "A2secret", "O1secret", "O2secret", "L1secret"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    // The harmless values must still be there, or a log that dropped everything would pass the
    // searches above.
    EXPECT_NE(all.find("nome=Ana"), std::string::npos) << all;
    EXPECT_NE(all.find("X-Other: kept\r\n"), std::string::npos);
    EXPECT_NE(all.find(R"("nome":"Ana")"), std::string::npos);
}

TEST_F(Middleware, TimeClaimsMustBeNumbersAndNotBeforeIsHonoured) {
    const auto now = NowSeconds();
    const std::string hs256 = R"({"alg":"HS256","typ":"JWT"})";
    struct Case {
        std::string name, token;
        int status;
    };
    // A time claim that is there but is no number refuses the token: null is not the same as
    // absent, and "0" as text fails although that time is past. A name given twice is refused
    // rather than resolved, even when the second exp lies ahead. SignedWith gives these tokens a
    // good signature, so their content is the reason for the 401; the plain header case proves
    // that such tokens otherwise pass.
    for (const auto& c :
         std::vector<Case>{{"exp as text", Token(R"({"exp":")" + std::to_string(now - 100) + R"("})"), 401},
                           {"exp null", Token(R"({"exp":null})"), 401},
                           {"nbf as text", Token(R"({"nbf":"0"})"), 401},
                           {"iat as text", Token(R"({"iat":"yesterday"})"), 401},
                           {"nbf ahead", Token(R"({"nbf":)" + std::to_string(now + 600) + "}"), 401},
                           {"nbf past, iat and exp numbers",
                            Token(R"({"nbf":)" + std::to_string(now - 10) + R"(,"iat":)" +
                                  std::to_string(now - 10) + R"(,"exp":)" + std::to_string(now + 600) + "}"),
                            200},
                           {"header naming alg twice",
                            SignedWith(R"({"alg":"none","alg":"HS256","typ":"JWT"})", "{}"), 401},
                           {"payload naming exp twice",
                            SignedWith(hs256, R"({"exp":)" + std::to_string(now - 10) + R"(,"exp":)" +
                                                  std::to_string(now + 600) + "}"),
                            401},
                           {"plain header", SignedWith(hs256, "{}"), 200}}) {
        auto r = Get("/open/x", c.token);
        EXPECT_EQ(r.Status, c.status) << c.name << ": " << r.Body;
    }
    // An identity whose expiry is no number counts as expired wherever it comes from.
    EXPECT_TRUE(TJwt::Expired(
        Platform::Http::TUserIdentity(std::vector<Platform::Http::TUserClaim>{{"exp", "\"2999-01-01\""}})));
    // A null expiry counts as expired too, and not as having no expiry.
    EXPECT_TRUE(TJwt::Expired(
        Platform::Http::TUserIdentity(std::vector<Platform::Http::TUserClaim>{{"exp", "null"}})));
}

TEST_F(Middleware, StoredBodyIsCappedButItsLengthCounted) {
    TClientRequest request("POST", "http://127.0.0.1:" + std::to_string(Port) + "/open/x");
    request.Body = std::string(100000, 'x');
    auto sent = Send(request);
    EXPECT_EQ(sent.Status, 200) << sent.Error << sent.Body;
    auto events = Capture->TakeExactly(2);
    ASSERT_EQ(events.size(), 2u);
    // The body is all one-byte letters, so the cut falls exactly on the limit. A wider character
    // there could leave a little less.
    EXPECT_EQ(events[0].Content.size(), THttpLogMasking::DefaultMaxContent);
    // The length tells the size of the whole body, not of the part kept.
    EXPECT_EQ(events[0].ContentLength, 100000);
}

// The same claim readers serve two sources: the user of the request being handled, and the user
// stored in a job's copy of a request. The first half asks through the server, the second calls
// the readers directly in the test thread.
TEST_F(Middleware, ClaimsOfTheRequestAndOfAJob) {
    auto token = TenantToken("prefeitura", NowSeconds() + 60, true, R"(,"administrador":true)");
    // The fields in turn are user id, name, support flag, empresa id, slug and administrator flag.
    EXPECT_EQ(Get("/prefeitura/mod/claims", token).Body, "u1|Ana|S|e1|prefeitura|A");
    EXPECT_EQ(Get("/open/claims").Body, "||N|||-");
    EXPECT_EQ(Get("/open/mustlogin").Body, "É necessário estar logado");
    EXPECT_EQ(Get("/open/mustlogin").Status, 401);
    // The open chain does not refuse callers without a token, so it is the handler's own two calls
    // that refused above and pass here.
    EXPECT_EQ(Get("/open/mustlogin", token).Body, "in");

    // Outside a request nothing is read; inside a job the user of the job's request copy is.
    EXPECT_EQ(TUserClaimOperation::CurrentUser(), nullptr);
    // Having no request counts as anonymous, so this throws and does not pass silently.
    EXPECT_THROW(TUserClaimOperation::RejectAnonymousAccess(), Platform::Http::EXDataHttpUnauthorized);
    auto copy = std::make_unique<Vantrel::Persistence::THttpRequestInfo>();
    std::vector<Platform::Http::TUserClaim> claims;
    // Verify accepts this token although it expired ten seconds ago. It checks form and signature
    // and leaves the expiry to a separate step, which the last check of the test relies on.
    ASSERT_TRUE(TJwt::Verify(TenantToken("job", NowSeconds() - 10), Secret, claims));
    copy->User = std::make_shared<Platform::Http::TUserIdentity>(claims);
    // The job takes over the request copy, so copy must not be used after this line.
    Vantrel::Persistence::TXDataJobOperationContext job(nullptr, nullptr, std::move(copy));
    // The job's user can be read while this scope lives. It is declared after the job, so it is
    // destroyed first and never outlasts it.
    Vantrel::Persistence::TXDataJobOperationContext::TScope scope(job);
    EXPECT_EQ(TUserClaimOperation::GetEmpresaLicenciadaSlug(), "job");
    EXPECT_FALSE(TUserClaimOperation::IsAdministrador());
    EXPECT_NO_THROW(TUserClaimOperation::RejectAnonymousAccess());
    // The user is known, so the anonymous check passes, but the exp of ten seconds ago makes this
    // one throw.
    EXPECT_THROW(TUserClaimOperation::RejectExpiredJwt(), Platform::Http::EXDataHttpUnauthorized);
}

// The published example fixes the format from outside, whereas the other tests sign their tokens
// with helpers of their own.
TEST(Jwt, Rfc7515Hs256ExampleVerifies) {
    const std::string token =
        "eyJ0eXAiOiJKV1QiLA0KICJhbGciOiJIUzI1NiJ9"
        ".eyJpc3MiOiJqb2UiLA0KICJleHAiOjEzMDA4MTkzODAsDQogImh0dHA6Ly9leGFtcGxlLmNvbS9pc19yb290Ijp0cnVlfQ"
        ".dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    std::string key;
    // The key is binary and is given in base64url, so it must be decoded before use. Verify takes
    // the raw bytes.
    ASSERT_TRUE(TJwt::Base64UrlDecode(
        "AyM1SysPpbyDfgZld3umj1qzKObwVMkoqQ-EstJQLr_T-1qS0gZH75aKtMN3Yj0iPS4hcgUuTwjAzZr1Z9CAow", key));
    std::vector<Platform::Http::TUserClaim> claims;
    ASSERT_TRUE(TJwt::Verify(token, key, claims));
    ASSERT_EQ(claims.size(), 3u);
    EXPECT_EQ(claims[0].Name, "iss");
    EXPECT_EQ(claims[0].Json, "\"joe\"");
    EXPECT_EQ(claims[1].Json, "1300819380");
    // The example's time is long past, so the identity is expired although its signature verified.
    EXPECT_TRUE(TJwt::Expired(Platform::Http::TUserIdentity(claims)));
    std::string tampered = token;
    // The character written always differs from the one there: this token has X at that place, so
    // it becomes Y. The one before the last is changed because the last of 43 characters carries
    // just 4 bits of the 32-byte signature, and some changes to it may go unnoticed.
    tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == 'X' ? 'Y' : 'X';
    EXPECT_FALSE(TJwt::Verify(tampered, key, claims));
    EXPECT_FALSE(TJwt::Verify(token, "wrong", claims));
}

// Claims hold JSON text in one normal form, so the tests can compare plain strings. A refused
// token must leave the list of claims empty.
TEST(Jwt, ClaimsKeepTheTokensJsonAsTheJsonLibraryWritesIt) {
    const std::string hs256 = R"({"alg":"HS256","typ":"JWT"})";
    using TClaims = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        std::string name, header, payload;
        bool valid;
        TClaims claims;
    };
    for (
        const auto& c : std::vector<Case>{
            {"compact values as they are",
             hs256,
             R"({"iss":"joe","n":-5,"u":{"id":"u1","ok":false,"l":[1,null]}})",
             true,
             {{"iss", R"("joe")"}, {"n", "-5"}, {"u", R"({"id":"u1","ok":false,"l":[1,null]})"}}},
            {"blanks inside a value are dropped",
             hs256,
             "{ \"a\" : { \"b\" : [ 1 ,\t2 ] } , \"c\":\n\"x\" }",
             true,
             {{"a", R"({"b":[1,2]})"}, {"c", R"("x")"}}},
            {"escapes, fractions, exponents and long numbers written anew",
             hs256,
             R"({"e":"\u00e9\/x","q":"a\"b\\c\n","f":1.50,"z":-0,"h":1E3,"i":123456789012345678901,"k":"\u0041"})",
             true,
             {{"e", "\"\xC3\xA9/x\""},
              {"q", R"("a\"b\\c\n")"},
              {"f", "1.5"},
              {"z", "0"},
              {"h", "1000.0"},
              {"i", "1.2345678901234568e+20"},
              {"k", R"("A")"}}},
            {"a control character escaped as the library escapes it",
             hs256,
             R"({"s":"\u0001\u001F"})",
             true,
             {{"s", R"("\u0001\u001f")"}}},
            {"surrogate pair", hs256, R"({"s":"\ud83d\ude00"})", true, {{"s", "\"\xF0\x9F\x98\x80\""}}},
            {"byte-order mark before the payload", hs256, "\xEF\xBB\xBF{\"a\":1}", true, {{"a", "1"}}},
            {"a NUL byte ends the text", hs256, std::string("{\"a\":1}\0{\"b\"", 11), true, {{"a", "1"}}},
            {"alg spelt with escapes",
             R"({"alg":"HS\u0032\u00356"})",
             R"({"a":true})",
             true,
             {{"a", "true"}}},
            {"nested member named twice", hs256, R"({"u":{"id":1,"id":2}})", false, {}},
            {"member named twice through an escape", hs256, R"({"a":1,"\u0061":2})", false, {}},
            {"same name in two objects",
             hs256,
             R"({"u":{"id":1},"v":[{"id":2},{"id":3}],"id":4})",
             true,
             {{"u", R"({"id":1})"}, {"v", R"([{"id":2},{"id":3}])"}, {"id", "4"}}},
            {"header naming a member twice deep inside",
             R"({"alg":"HS256","x":{"y":1,"y":2}})",
             "{}",
             false,
             {}},
            {"alg that is no text", R"({"alg":1})", "{}", false, {}},
            {"text that is not UTF-8", hs256, "{\"a\":\"\xC3\"}", false, {}},
            {"lone low surrogate", hs256, R"({"a":"\udc00"})", false, {}},
            {"number beyond a double", hs256, R"({"a":1e400})", false, {}},
            {"number far below a double is zero", hs256, R"({"a":1e-400})", true, {{"a", "0.0"}}},
            {"text after the object", hs256, R"({"a":1} x)", false, {}},
            {"leading zero", hs256, R"({"a":01})", false, {}},
            {"raw control character in a text", hs256, "{\"a\":\"\t\"}", false, {}},
            {"payload that is no object", hs256, "[1]", false, {}}}) {
        // A new list for each case, so a refused token is compared with an empty one and not with
        // the claims of the case before.
        std::vector<Platform::Http::TUserClaim> claims;
        EXPECT_EQ(TJwt::Verify(SignedWith(c.header, c.payload), Secret, claims), c.valid) << c.name;
        TClaims got;
        // Names and values are paired in the order Verify gives them, so the order of the claims
        // is checked too.
        for (const auto& claim : claims)
            got.emplace_back(claim.Name, claim.Json);
        EXPECT_EQ(got, c.claims) << c.name;
    }
}

TEST(Jwt, SecretComesFromTheSettings) {
    // This needs a process in which no settings have been given yet. The secret has no default,
    // and asking for it too early throws.
    EXPECT_THROW(TJwt::SigningSecret(), Vantrel::Core::EVantrelCoreException);
    struct TSettings : IJwtSettings {
        std::string SigningSecret() const override { return Secret; }
    };
    // The settings are shared by the whole process. They are taken back below so that later tests
    // do not find this secret in place.
    TJwt::SetSettings(std::make_shared<TSettings>());
    EXPECT_EQ(TJwt::SigningSecret(), Secret);
    EXPECT_NE(TJwtMiddleware::FromSettings(), nullptr);
    TJwt::SetSettings(nullptr);
    // An empty secret is refused when the middleware is built, before any request can be checked
    // against it.
    EXPECT_THROW(TJwtMiddleware(""), Vantrel::Core::EVantrelCoreException);
}

} // namespace

// The suite's server started on fresh databases with the tenants "demo" and "outra": what the bootstrap and
// the modules build, and what the middleware chains answer over HTTP.
#include <gtest/gtest.h>

#include <set>
#include "HostCapture.h"
#include "Platform.Db.Query.h"
#include "Platform.Http.Server.h"
#include "Platform.Http.Testing.h"
#include "Suite.Host.Testing.h"
#include "Vantrel.XData.Server.h"
#include "Vantrel.XData.Server.Module.h"

namespace {

using Suite::Host::Testing::TSuiteTestHost;

// Runs one suite server for the whole test process and checks what its start built and how it
// answers over HTTP. The first test that asks for the environment starts the server, and the later
// ones get the same instance, with the same databases and the same captured log. Tests must
// therefore not depend on their order, and a test that counts log lines needs a text no other test
// produces. The capture is declared before the host, so it exists when the host is built and is
// released after it.
struct TEnvironment {
    std::shared_ptr<HostTest::TCaptureAppender> Capture = std::make_shared<HostTest::TCaptureAppender>();
    std::unique_ptr<TSuiteTestHost> Host;
    TEnvironment() {
        // The capture is handed over at construction, before Start, so that the lines logged
        // during the start itself can be counted later.
        Host = std::make_unique<TSuiteTestHost>(std::vector<std::string>{"demo", "outra"},
                                                Vantrel::Core::TLogAppenderList{Capture});
        Host->Start();
    }
    // The local static is built on the first call only. If the start throws, the variable stays
    // uninitialised and the next call tries again, so a broken start fails each test that needs
    // the server instead of just the first.
    static TEnvironment& Get() {
        static TEnvironment environment;
        return environment;
    }
};

// Collects the first column of every row. As a set it drops order and duplicates, and a query
// without rows gives an empty set.
std::set<std::string> Rows(const Platform::Db::Testing::TTempPostgresDatabase& ADatabase,
                           const std::string& ASql) {
    auto connection = ADatabase.Connect();
    auto query = connection->CreateQuery();
    query->SetSQLText(ASql);
    query->Open();
    std::set<std::string> rows;
    for (; !query->Eof(); query->Next())
        rows.insert(query->Fields()[0].AsString());
    return rows;
}

// A subset test: rows beyond the listed items are accepted, so new tables or schemas do not break
// the callers. The names must be given in lower case where PostgreSQL folds them.
bool Contains(const std::set<std::string>& ARows, std::initializer_list<const char*> AItems) {
    for (const char* item : AItems)
        if (!ARows.count(item))
            return false;
    return true;
}

// One start per process is costly, so what a start builds is checked in one test: the modules and their URLs,
// the schemas, and the warnings of the absent scripts.
TEST(SuiteHost, OnFreshDatabasesEveryModuleBuilds) {
    auto& env = TEnvironment::Get();
    EXPECT_EQ(env.Host->Host().MountedTenants(), (std::vector<std::string>{"demo", "outra"}));
    auto* global =
        dynamic_cast<Vantrel::XData::TXDataServer*>(env.Host->Host().Manager()->GlobalServer().get());
    // ASSERT and not EXPECT, because the pointer is dereferenced in the next loop and a null one
    // has to end the test here.
    ASSERT_TRUE(global);
    std::vector<std::string> names;
    for (const auto& m : global->Modules()) {
        // The entries that catch unserved paths are not of this module type; the cast gives null
        // for them and they are listed as "(no module)" instead of being skipped.
        const auto* module = dynamic_cast<const Vantrel::XData::TVantrelXDataServerModule*>(m.get());
        names.push_back((module ? module->ModuleName() : "(no module)") + " " + m->BaseUrl());
    }
    const std::string tls = "https://127.0.0.1:" + std::to_string(env.Host->Settings().TlsPort) + "/";
    const std::string plain = "http://127.0.0.1:" + std::to_string(env.Host->Settings().HttpPort) + "/";
    // The order counts, since the lists are compared as vectors: 7 global modules, then 12 for
    // demo, 12 for outra, and the 2 catch-all entries, 33 in all.
    std::vector<std::string> expected{"LogGlobal " + tls + "log",
                                      "Login " + tls + "login",
                                      "Acesso " + tls + "acesso",
                                      "Util " + plain + "util",
                                      "LogServiceGlobal-SSL " + tls + "logservice",
                                      "LogServiceGlobal " + plain + "logservice",
                                      "WoxGlobal " + tls + "wox"};
    // The path is written out per module because it does not follow from the name: JuxSyncModule
    // answers under juxsync and Legislacao under ligislacao. The slug goes in front of it, as in
    // /demo/comum.
    for (const std::string slug : {"demo", "outra"})
        for (const auto& [name, path] :
             std::vector<std::pair<std::string, std::string>>{{"Log", "log"},
                                                              {"JuxSyncModule", "juxsync"},
                                                              {"Comum", "comum"},
                                                              {"Zuv", "zuv"},
                                                              {"Wox", "wox"},
                                                              {"Kuz", "kuz"},
                                                              {"Quv", "quv"},
                                                              {"Compras", "compras"},
                                                              {"Censo", "censo"},
                                                              {"Administracao", "administracao"},
                                                              {"Legislacao", "ligislacao"},
                                                              {"Protocolo", "protocolo"}})
            expected.push_back(name + " " + tls + slug + "/" + path);
    // Last, what the paths no module serves reach on each port.
    expected.push_back("(no module) " + tls);
    expected.push_back("(no module) " + plain);
    // Compares the complete list, so a module that is added, dropped or mounted in another order
    // has to be changed here too.
    EXPECT_EQ(names, expected);

    const std::string schemas = "SELECT nspname FROM pg_namespace";
    EXPECT_TRUE(Contains(Rows(env.Host->Acesso(), schemas), {"acesso", "$config"}));
    EXPECT_TRUE(Contains(Rows(env.Host->Log(), schemas), {"log"}));
    EXPECT_TRUE(Contains(Rows(env.Host->Contabilidade(), schemas), {"wox"}));
    // Every tenant gets the full set of schemas in its own database; the second tenant shows that
    // the build is not limited to the first.
    for (const std::string slug : {"demo", "outra"})
        EXPECT_TRUE(Contains(Rows(env.Host->Tenant(slug), schemas),
                             {"log", "juxsync", "comum", "zuv", "wox", "kuz", "quv", "compras", "censo",
                              "administracao", "legislacao", "protocolo"}))
            << slug;
    EXPECT_TRUE(Contains(Rows(env.Host->Acesso(), "SELECT schemaname || '.' || tablename FROM pg_tables"),
                         {"acesso.tb_usuario", "acesso.tb_empresa_licenciada",
                          "acesso.tb_usuario_credenciamento", "acesso.tb_perfil_permissao",
                          "acesso.tb_historico_acesso", "$config.tb_empresa_licenciada_config"}));
    EXPECT_TRUE(
        Contains(Rows(env.Host->Tenant("demo"), "SELECT schemaname || '.' || tablename FROM pg_tables"),
                 {"comum.ti_cidade", "comum.tb_pessoa", "comum.tb_pessoa_endereco", "log.log"}));
    EXPECT_TRUE(Contains(Rows(env.Host->Log(), "SELECT schemaname || '.' || tablename FROM pg_tables"),
                         {"log.log_geral", "log.log", "log.log_http_request"}));
    // PostgreSQL installs extensions per database, so it is not enough that the server has this
    // one available: it must be created in the log database.
    EXPECT_TRUE(Contains(Rows(env.Host->Log(), "SELECT extname FROM pg_extension"), {"tablefunc"}));
    EXPECT_TRUE(Contains(Rows(env.Host->Log(), "SELECT relname FROM pg_class WHERE relkind = 'S'"),
                         {"log_geral_id_seq"}));
    EXPECT_TRUE(Contains(Rows(env.Host->Acesso(), "SELECT conname FROM pg_constraint"),
                         {"fk_empresa_licenciada_config_empresa"}));

    // Each absent initial-load script is one warning per tenant.
    for (const std::string script :
         {"comum.ti_cidade", "comum.ti_tipo_conta_bancaria", "kuz.tb_material", "quv.ti_modalidade_licitacao",
          "quv.tb_tipo_obra", "administracao.tb_tipo_legislacao"})
        EXPECT_EQ(env.Capture->Count("File carga_inicial/empresa/" + script + ".sql not found!"), 2)
            << script;
    // Counts all such warnings: 7 + 1 + 9 + 1 = 18 scripts per tenant, times two tenants, is 36,
    // of which the six scripts named above make up 12. A module that gains or loses a script
    // changes the sum.
    EXPECT_EQ(env.Capture->Count(" not found!"), 2 * (7 + 1 + 9 + 1));
}

// Sends one request per case and compares the status, the body where one is given, the content
// type of plain refusals and the CORS header. The cases only read, are refused or end in 404, so
// the lists expected to be empty stay empty.
TEST(SuiteHost, TheMiddlewareChainsAnswerAsEachModuleDeclares) {
    auto& env = TEnvironment::Get();
    auto& h = *env.Host;
    const std::string demo = TSuiteTestHost::Token("demo");
    const std::string outra = TSuiteTestHost::Token("outra");
    // A valid token that names no company: the access module accepts it, while the tenant modules
    // refuse it with 403.
    const std::string semEmpresa = TSuiteTestHost::Token("");
    // The negative second argument makes a token that has already expired when it is sent.
    const std::string vencido = TSuiteTestHost::Token("demo", -60);
    struct Case {
        std::string What, Method, Url, Token;
        int Status;
        std::string Body; // exact, when given
    };
    // 401 means that the token is absent, malformed or expired, and 403 that it is valid but not
    // enough. The 404 of the login and intake cases is a pass: without a token the request got
    // through the chain and merely found no operation for GET. An empty body means that the body
    // is not compared.
    for (const auto& c : std::vector<Case>{
             {"login needs no token", "GET", h.GlobalUrl("login/Login/ExisteUsuario"), "", 404, ""},
             {"acesso without a token", "GET", h.GlobalUrl("acesso/Usuario/List"), "", 401, "Unauthorized "},
             {"acesso with a bad token", "GET", h.GlobalUrl("acesso/Usuario/List"), "x.y.z", 401,
              "Invalid Token"},
             {"acesso with an expired token", "GET", h.GlobalUrl("acesso/Usuario/List"), vencido, 401,
              "Expired Token"},
             {"acesso lists the caller's own accesses through its contract", "GET",
              h.GlobalUrl("acesso/HistoricoAcesso/MeusAcessos"), semEmpresa, 200, R"({"value":[]})"},
             {"a contract grants only its marks", "GET", h.GlobalUrl("acesso/HistoricoAcesso/Get?Id=%27x%27"),
              semEmpresa, 403, ""},
             {"a user's record is for support staff only", "GET",
              h.GlobalUrl("acesso/Usuario/Get?Id=%27nao-existe%27"), semEmpresa, 403,
              R"({"error":{"code":403,"message":"Permissão negada."}})"},
             {"the tenant companies are not deleted", "DELETE",
              h.GlobalUrl("acesso/EmpresaLicenciada/Delete?Id=%27x%27"), semEmpresa, 403,
              R"({"error":{"code":403,"message":"Permissão negada."}})"},
             {"the central log reads need a user", "GET", h.GlobalUrl("log/Log"), "", 401, "Unauthorized "},
             {"the intake needs no token", "GET", h.PlainUrl("logservice/XLog/Log"), "", 404, ""},
             {"tenant module with its tenant's token", "GET", h.TenantUrl("demo", "comum/Cidade"), demo, 200,
              R"({"value":[]})"},
             {"tenant module without a token", "GET", h.TenantUrl("demo", "comum/Cidade"), "", 401,
              "Unauthorized "},
             {"another tenant's token", "GET", h.TenantUrl("demo", "comum/Cidade"), outra, 403,
              "Usuário não credenciado na empresa"},
             {"a token without empresa", "GET", h.TenantUrl("demo", "ligislacao/Nada"), semEmpresa, 403,
              "Usuário não credenciado na empresa"},
             {"the other tenant with its own token", "GET", h.TenantUrl("outra", "comum/Banco"), outra, 200,
              R"({"value":[]})"},
             {"OPTIONS passes every check", "OPTIONS", h.TenantUrl("demo", "comum/Cidade"), "", 204, ""},
             {"OPTIONS passes the access module too", "OPTIONS", h.GlobalUrl("acesso/Usuario/List"), "", 204,
              ""},
             {"the log module lists its own", "GET", h.TenantUrl("outra", "log/Log"), outra, 200,
              R"({"value":[]})"},
             {"the log module does not delete", "DELETE", h.TenantUrl("outra", "log/Log('x')"), outra, 403,
              ""}}) {
        const auto r = h.Send(c.Method, c.Url, c.Token);
        EXPECT_EQ(r.Status, c.Status) << c.What << ": " << r.Body << r.Error;
        if (!c.Body.empty()) {
            EXPECT_EQ(r.Body, c.Body) << c.What;
        }
        // Picks the refusals expected as plain text: every 401, and a 403 whose listed body is not
        // JSON. "Usuário não credenciado na empresa" qualifies; a body starting with a brace does
        // not. The size test is needed for the cases without a listed body, where the search for
        // the brace finds nothing and would let them in.
        if (c.Status == 401 || (c.Status == 403 && c.Body.rfind("{", 0) != 0 && c.Body.size())) {
            EXPECT_EQ(r.Header("Content-Type").rfind("text/plain", 0), 0u) << c.What;
        }
        // Refusals must carry the header as well, because a browser hides the status and body of a
        // cross-origin answer that lacks it.
        EXPECT_EQ(r.Header("access-control-allow-origin"), "*") << c.What;
    }
    // The utilities on the plain port: no token, no CORS, the text as a JSON string.
    for (const auto& [operation, answer] :
         std::vector<std::pair<std::string, std::string>>{{"Ping", "\"Pong\""}, {"Ip", "\"127.0.0.1\""}}) {
        const auto r = h.Send("GET", h.PlainUrl("util/XUtil/" + operation));
        EXPECT_EQ(r.Status, 200) << operation << ": " << r.Body << r.Error;
        // The expected text includes the quotes, as the body is a JSON string. The address is the
        // loopback one because the test calls from the same machine.
        EXPECT_EQ(r.Body, answer) << operation;
        // Only the beginning is compared, which leaves room for a parameter such as a charset.
        EXPECT_EQ(r.Header("Content-Type").rfind("application/json", 0), 0u) << operation;
    }
}

// A browser's preflight before a call from another origin with a token and a JSON body: every module with
// CORS answers it without a token, naming the methods and echoing the headers asked for, so that the call
// itself is sent; a header list that is not a list of names is not echoed.
TEST(SuiteHost, ABrowsersPreflightIsAnsweredWithTheMethodsAndHeadersACallMayCarry) {
    auto& h = *TEnvironment::Get().Host;
    for (const auto& url : {h.TenantUrl("demo", "comum/Cidade"), h.GlobalUrl("login/Login/Login"),
                            h.GlobalUrl("acesso/Usuario/List"), h.TenantUrl("demo", "wox/Exercicio/List")}) {
        // Built by hand because the request needs its own headers. It carries no Authorization
        // header, just as a browser leaves the token out of a preflight.
        Platform::Http::Testing::TClientRequest request(
            "OPTIONS", url,
            {{"Origin", "https://portal.example"},
             {"Access-Control-Request-Method", "POST"},
             {"Access-Control-Request-Headers", "authorization, content-type, x-cliente-conhecido"}});
        // The request does not go through the host's Send, so the CA file has to be given here for
        // the server's certificate to be accepted.
        request.CaFile = h.CaFile();
        const auto r = Platform::Http::Testing::Send(request);
        EXPECT_EQ(r.Status, 204) << url << ": " << r.Body << r.Error;
        EXPECT_EQ(r.Body, "") << url;
        EXPECT_EQ(r.Header("Access-Control-Allow-Origin"), "*") << url;
        EXPECT_NE(r.Header("Access-Control-Allow-Methods").find("POST"), std::string::npos) << url;
        // The echo must match the request exactly, in order and spacing; for the methods above it
        // is enough that POST is among them.
        EXPECT_EQ(r.Header("Access-Control-Allow-Headers"),
                  "authorization, content-type, x-cliente-conhecido")
            << url;
        EXPECT_FALSE(r.Header("Access-Control-Max-Age").empty()) << url;
    }
    // Semicolon, equals sign and quotes cannot occur in a comma-separated list of header names.
    // The preflight still gets its 204, but with no header allowed.
    Platform::Http::Testing::TClientRequest odd(
        "OPTIONS", h.TenantUrl("demo", "comum/Cidade"),
        {{"Access-Control-Request-Method", "GET"}, {"Access-Control-Request-Headers", "x-a; x-b=\"c\""}});
    odd.CaFile = h.CaFile();
    const auto r = Platform::Http::Testing::Send(odd);
    EXPECT_EQ(r.Status, 204) << r.Body << r.Error;
    EXPECT_EQ(r.Header("Access-Control-Allow-Headers"), "");
}

// A request that no module serves (a tenant that does not exist, a module a tenant lacks, a path of no module
// at all) is answered 404 as before and leaves its request-log line.
TEST(SuiteHost, ARequestToNoTenantOrModuleIsAnswered404AndLogged) {
    auto& env = TEnvironment::Get();
    auto& h = *env.Host;
    for (const auto& url :
         {h.TenantUrl("nao-existe", "administracao/Nivel"), h.TenantUrl("demo", "nada/Coisa"),
          h.GlobalUrl("outra-coisa"), h.PlainUrl("qualquer/caminho")}) {
        // The token is valid, so the 404 cannot be mistaken for a missing login.
        const auto r = h.Send("GET", url, TSuiteTestHost::Token("demo"));
        EXPECT_EQ(r.Status, 404) << url;
        EXPECT_EQ(r.Body, "Not Found") << url;
        const std::string path = url.substr(url.find('/', url.find("//") + 2));
        // Exactly one line per request. The capture is shared by the whole process, so these paths
        // must not be requested with GET in another test.
        EXPECT_EQ(env.Capture->Count("GET " + path + " HTTP/1.1"), 1) << path;
    }
}

// A chunked request (with a token, so its body is read) whose trailer is longer than the header limit is
// answered 431 and its connection ends, on the TLS and on the plain port, whatever the trailer's length.
TEST(SuiteHost, AChunkedRequestWithATrailerBeyondTheHeaderLimitIsAnswered431AndClosed) {
    auto& env = TEnvironment::Get();
    auto& h = *env.Host;
    const auto port = [](const std::string& AUrl) {
        const auto colon = AUrl.find(':', AUrl.find("//"));
        return static_cast<unsigned short>(std::stoi(AUrl.substr(colon + 1)));
    };
    struct Case {
        const char* What;
        bool Tls;
        std::string Path;
        std::size_t Trailer;
    };
    // Taken from the default settings instead of a literal, so the test follows a changed default
    // as long as the host runs with it.
    const std::size_t limit = Platform::Http::THttpServerSettings{}.MaxHeaderSize;
    for (const auto& c :
         std::vector<Case>{{"TLS, a tenant's module", true, "/demo/comum/Cidade", limit + 1000},
                           {"TLS, a trailer beyond the read buffer", true, "/demo/comum/Cidade", 3 * limit},
                           {"plain, the log intake", false, "/logservice/XLog/Log", limit + 1000}}) {
        // The body is one chunk of two bytes, "{}", and the zero chunk ends it, so X-Cauda arrives
        // as a trailer. The headers before it are short, which leaves the trailer as the only part
        // that can exceed the limit.
        const std::string request = "POST " + c.Path +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                    TSuiteTestHost::Token("demo") +
                                    "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                                    "2\r\n{}\r\n0\r\nX-Cauda: " +
                                    std::string(c.Trailer, 'c') + "\r\n\r\n";
        bool closed = false;
        // Only the port is taken from the URLs; the path is already in the raw request. The last
        // argument is an output that tells whether the server ended the connection.
        const auto answer = Platform::Http::Testing::RawExchange(
            port(c.Tls ? h.GlobalUrl("") : h.PlainUrl("")), c.Tls, request, 10, closed);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test on the status line.
        EXPECT_EQ(answer.rfind("HTTP/1.1 431", 0), 0u) << c.What << ": " << answer.substr(0, 200);
        // The close matters because unread trailer bytes on a connection kept open would be taken
        // for the beginning of the next request.
        EXPECT_TRUE(closed) << c.What;
    }
}

} // namespace

// The NFS-e web API client services against the local double: every operation's method, path, query, headers
// and body as the double received them, and what each reads back.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "OpenApiHttp.h"
#include "VantrelApiClient.h"
#include "VantrelApiDtos.h"
#include "VantrelApiJson.h"
#include "Zuv.Nfse.Api.Testing.h"

using namespace Zuv::Nfse::Api;
using namespace Zuv::Nfse::Api::Testing;

namespace {

// Each test gets its own fixture object, so records, queued answers and recorded requests never
// carry over from one test to another. Double is declared before Client because SetUp needs its
// address and token, and members are destroyed in reverse order, so the fixture drops its client
// before the listener stops.
class ClientServices : public ::testing::Test {
protected:
    TNfseApiDouble Double;
    std::shared_ptr<TVantrelApiClient> Client;

    // Uses the plain HTTP address, so no certificate has to be trusted here. The token is issued
    // in process, which leaves no token request in the recorded list. Its scopes are spelled out
    // because DefaultScope lacks "settings:write", which the certificate posts and the settings
    // PATCH need.
    void SetUp() override {
        auto config = std::make_shared<TVantrelApiConfig>();
        config->SetBaseUrl(Double.ApiBaseUrl(false));
        config->SetAccessToken(Double.IssueToken("settings:read settings:write nfse:read nfse:write"));
        Client = std::make_shared<TVantrelApiClient>(config);
    }

    // Returns a copy of the newest recorded request. With nothing recorded it gives an empty
    // record, so a comparison on it fails normally instead of calling back() on an empty vector,
    // which is undefined.
    TRecordedRequest Last() {
        const auto requests = Double.Requests();
        return requests.empty() ? TRecordedRequest{} : requests.back();
    }
};

} // namespace

// Runs one table of calls against a single double, so the rows share its state and their order
// matters: the event is posted before the rows that read it, and the settings are read before the
// PATCH changes them.
TEST_F(ClientServices, EveryOperationSendsItsRequestAndReadsItsAnswer) {
    const std::string submission = Double.AddSubmission("ext-1");
    // The event's id, known once it is posted, stands as "{evento}" in the paths below.
    std::string evento;
    // The bodies as the records' converter writes them (the converter's own bytes are tested on their own).
    TJsonConverter converter;
    TNfsePostRequest nota;
    nota.SetExternalId("ext-2");
    nota.NFSe()->SetVersao("1.01");
    TNfseEventoPostRequest cancelamento;
    cancelamento.Evento()->SetVersao("1.01");
    // Both bodies are converted before any call, and the loop later compares them byte for byte
    // with what Post really sent.
    const std::string notaJson = converter.TNfsePostRequestToJson(&nota);
    const std::string cancelamentoJson = converter.TNfseEventoPostRequestToJson(&cancelamento);
    // The expected body comes from the same converter the client is expected to match, so a
    // converter that dropped the field could go unnoticed on both sides. This check ties the text
    // to a literal.
    ASSERT_NE(std::string::npos, notaJson.find(R"("external_id":"ext-2")"));
    // What the call gives back: false when an operation that returns a record read none.
    using TCall = std::function<bool(IVantrelApiClient&)>;
    // One row: the call, then the request it must produce. An empty query or body means none is
    // expected; accept and contentType tell whether that header must be "application/json" or
    // missing.
    struct Case {
        const char* name;
        TCall call;
        const char* method;
        std::string path, query, body;
        bool accept, contentType;
    };
    // The lambdas capture the locals by reference and are run only by the loop below, while those
    // locals still exist. A row that needs the event's id therefore sees the value set by an
    // earlier row.
    const std::vector<Case> cases{
        {"NFSE.List",
         [](IVantrelApiClient& c) {
             // The filters match nothing stored, so this checks that an empty listing still reads
             // as a list and not as null. The "$" of the paging names is expected as "%24".
             return c.NFSE()->List(10, 5, true, "issued", "shared", "k", "x") != nullptr;
         },
         "GET", "/api/nfse",
         "%24top=10&%24skip=5&%24inlinecount=true&status=issued&adn_status=shared&chave_acesso=k&external_id="
         "x",
         "", true, false},
        {"NFSE.List with empty filters",
         [](IVantrelApiClient& c) { return c.NFSE()->List(1, 0, false, "", "", "", "abc") != nullptr; },
         "GET", "/api/nfse", "%24top=1&%24skip=0&%24inlinecount=false&external_id=abc", "", true, false},
        {"NFSE.Post",
         [&](IVantrelApiClient& c) {
             // "ext-2" must differ from the "ext-1" stored above, since a repeated external_id is
             // answered with 409. "issued" is the double's default outcome.
             const auto answer = c.NFSE()->Post(&nota);
             return answer && answer->ExternalId() == "ext-2" && answer->Status() == "issued";
         },
         "POST", "/api/nfse", "", notaJson, true, true},
        {"NFSE.Get",
         [&](IVantrelApiClient& c) {
             const auto answer = c.NFSE()->Get(submission);
             return answer && answer->Id() == submission && answer->AdnStatus() == "shared";
         },
         "GET", "/api/nfse/" + submission, "", "", true, false},
        {"NFSE.GetAdnHttpRequests",
         [&](IVantrelApiClient& c) {
             const auto log = c.NFSE()->GetAdnHttpRequests(submission, 20, 0, false);
             return log && log->Count() == 1;
         },
         "GET", "/api/nfse/" + submission + "/adn-http-requests", "%24top=20&%24skip=0&%24inlinecount=false",
         "", true, false},
        {"NFSE.GetJson",
         [&](IVantrelApiClient& c) {
             // AddSubmission was given no document, so the stored body is the minimal one compared
             // here. The raw forms return bytes without parsing them, and no Accept header is
             // expected.
             const TBytes bytes = c.NFSE()->GetJson(submission);
             return std::string(bytes.begin(), bytes.end()) == R"({"NFSe":{}})";
         },
         "GET", "/api/nfse/" + submission + "/json", "", "", false, false},
        {"NFSE.GetXml",
         [&](IVantrelApiClient& c) {
             // rfind with position 0 can match only at the start, so this is a "begins with" test.
             const TBytes bytes = c.NFSE()->GetXml(submission);
             return std::string(bytes.begin(), bytes.end()).rfind("<?xml", 0) == 0;
         },
         "GET", "/api/nfse/" + submission + "/xml", "", "", false, false},
        {"EventosDeNFSE.Post",
         [&](IVantrelApiClient& c) {
             // Keeps the id for the later event rows. If no record is read, evento becomes empty
             // and this row fails.
             const auto answer = c.EventosDeNFSE()->Post(&cancelamento);
             evento = answer ? answer->Id() : "";
             return answer && answer->Status() == "registered";
         },
         "POST", "/api/nfse-eventos", "", cancelamentoJson, true, true},
        {"EventosDeNFSE.List",
         [](IVantrelApiClient& c) {
             // Only one event is stored and one is skipped, so the page is empty whatever the
             // filters match; the row checks for a list, not for entries.
             const auto list =
                 c.EventosDeNFSE()->List(3, 1, false, "registered", "shared", "ch", "101101", "e");
             return list != nullptr;
         },
         "GET", "/api/nfse-eventos",
         "%24top=3&%24skip=1&%24inlinecount=false&status=registered&adn_status=shared&ch_nfse=ch&tipo_evento="
         "101101"
         "&external_id=e",
         "", true, false},
        {"EventosDeNFSE.Get",
         [&](IVantrelApiClient& c) {
             const auto answer = c.EventosDeNFSE()->Get(evento);
             return answer && answer->Id() == evento;
         },
         "GET", "/api/nfse-eventos/{evento}", "", "", true, false},
        {"EventosDeNFSE.GetAdnHttpRequests",
         [&](IVantrelApiClient& c) {
             return c.EventosDeNFSE()->GetAdnHttpRequests(evento, 1, 2, true) != nullptr;
         },
         "GET", "/api/nfse-eventos/{evento}/adn-http-requests", "%24top=1&%24skip=2&%24inlinecount=true", "",
         true, false},
        {"EventosDeNFSE.GetJson",
         [&](IVantrelApiClient& c) { return !c.EventosDeNFSE()->GetJson(evento).empty(); }, "GET",
         "/api/nfse-eventos/{evento}/json", "", "", false, false},
        {"EventosDeNFSE.GetXml",
         [&](IVantrelApiClient& c) { return !c.EventosDeNFSE()->GetXml(evento).empty(); }, "GET",
         "/api/nfse-eventos/{evento}/xml", "", "", false, false},
        {"Certificados.List",
         [](IVantrelApiClient& c) {
             // Zero paging values are still sent, unlike empty text filters, which are left out of
             // the query. The canned listing holds its one certificate even with a top of 0.
             const auto list = c.Certificados()->List(0, 0, false);
             return list && list->Count() == 1 && (*list)[0]->Id() == "cert-1";
         },
         "GET", "/api/certificates", "%24top=0&%24skip=0&%24inlinecount=false", "", true, false},
        {"Certificados.Post",
         [](IVantrelApiClient& c) {
             TCertificatePostRequest body;
             body.SetContentBase64("AAEC");
             body.SetPassword("x");
             return c.Certificados()->Post(&body) != nullptr;
         },
         "POST", "/api/certificates", "", R"({"content_base64":"AAEC","password":"x"})", true, true},
        {"Certificados.GetActiveForPurpose",
         [](IVantrelApiClient& c) { return c.Certificados()->GetActiveForPurpose("nfse") != nullptr; }, "GET",
         "/api/certificates/active", "Purpose=nfse", "", true, false},
        {"Certificados.AvailablePurposes",
         [](IVantrelApiClient& c) {
             const auto answer = c.Certificados()->AvailablePurposes();
             return answer && answer->Value() && answer->Value()->Count() == 1;
         },
         "GET", "/api/certificates/purposes", "", "", true, false},
        {"Certificados.Get",
         [](IVantrelApiClient& c) {
             const auto answer = c.Certificados()->Get("cert-1");
             return answer && answer->Thumbprint() == "3F2E1D0C";
         },
         "GET", "/api/certificates/cert-1", "", "", true, false},
        {"Certificados.Disable",
         [](IVantrelApiClient& c) {
             // This operation returns nothing to check, so reaching the return means that no
             // exception was raised. The Certificados rows for Enable, DisablePurpose and Revoke
             // work the same way.
             c.Certificados()->Disable("cert-1");
             return true;
         },
         "POST", "/api/certificates/cert-1/disable", "", "", false, false},
        {"Certificados.Enable",
         [](IVantrelApiClient& c) {
             c.Certificados()->Enable("cert-1");
             return true;
         },
         "POST", "/api/certificates/cert-1/enable", "", "", false, false},
        {"Certificados.ListPurposes",
         [](IVantrelApiClient& c) {
             const auto list = c.Certificados()->ListPurposes("cert-1");
             return list && list->Count() == 1;
         },
         "GET", "/api/certificates/cert-1/purposes", "", "", true, false},
        {"Certificados.UpsertPurpose",
         [](IVantrelApiClient& c) {
             TCertificatePurposeUpsertRequest body;
             body.SetPurpose("nfse");
             body.SetEnabled(true);
             const auto answer = c.Certificados()->UpsertPurpose(&body, "cert-1");
             return answer && answer->Purpose() == "nfse";
         },
         "POST", "/api/certificates/cert-1/purposes", "", R"({"purpose":"nfse","enabled":true})", true, true},
        {"Certificados.DisablePurpose",
         [](IVantrelApiClient& c) {
             c.Certificados()->DisablePurpose("cert-1", "nfse");
             return true;
         },
         "POST", "/api/certificates/cert-1/purposes/nfse/disable", "", "", false, false},
        {"Certificados.Revoke",
         [](IVantrelApiClient& c) {
             // Sends a body but reads no record, so Content-Type is expected and Accept is not.
             TCertificateRevokeRequest body;
             body.SetReason("compromised");
             c.Certificados()->Revoke(&body, "cert-1");
             return true;
         },
         "POST", "/api/certificates/cert-1/revoke", "", R"({"reason":"compromised"})", false, true},
        {"Configuracoes.GetSettingsNfse",
         [](IVantrelApiClient& c) {
             const auto answer = c.Configuracoes()->GetSettingsNfse();
             return answer && answer->Enabled() && answer->AllowedEnvironment() == "homologation";
         },
         "GET", "/api/settings/nfse", "", "", true, false},
        {"Configuracoes.PatchSettingsNfse",
         [](IVantrelApiClient& c) {
             // Only the member that was set is sent, and an explicit false counts as set. The
             // double merges it into its settings, so running this row before GetSettingsNfse
             // would make that one fail.
             TSettingsNfsePatch body;
             body.SetEnabled(false);
             const auto answer = c.Configuracoes()->PatchSettingsNfse(&body);
             return answer && !answer->Enabled();
         },
         "PATCH", "/api/settings/nfse", "", R"({"enabled":false})", true, true},
        {"Configuracoes.GetTenantProfile",
         [](IVantrelApiClient& c) {
             const auto answer = c.Configuracoes()->GetTenantProfile();
             return answer && answer->Cnpj() == "12345678000195";
         },
         "GET", "/api/settings/tenant", "", "", true, false},
    };
    for (const auto& c : cases) {
        // Clearing first makes the count below belong to this call alone: exactly one request,
        // with no retry or extra token request.
        Double.ClearRequests();
        EXPECT_TRUE(c.call(*Client)) << c.name;
        const auto requests = Double.Requests();
        // Must stop the test on a mismatch, because the next line indexes the first element.
        ASSERT_EQ(1u, requests.size()) << c.name;
        const TRecordedRequest& r = requests[0];
        EXPECT_EQ(c.method, r.Method) << c.name;
        std::string path = c.path;
        // The table was built before the event had an id, so the placeholder is filled in here; 8
        // is the length of "{evento}". With an id of "e1", "/api/nfse-eventos/{evento}/json"
        // becomes "/api/nfse-eventos/e1/json".
        if (const auto at = path.find("{evento}"); at != std::string::npos)
            path.replace(at, 8, evento);
        EXPECT_EQ(path, r.Path) << c.name;
        EXPECT_EQ(c.query, r.Query) << c.name;
        EXPECT_EQ(c.body, r.Body) << c.name;
        EXPECT_EQ("Bearer " + Client->Config()->AccessToken(), r.Header("Authorization")) << c.name;
        // Header gives an empty string for a missing header, so expecting "" covers the rows that
        // must not send one.
        EXPECT_EQ(c.accept ? "application/json" : "", r.Header("Accept")) << c.name;
        EXPECT_EQ(c.contentType ? "application/json" : "", r.Header("Content-Type")) << c.name;
    }
}

TEST_F(ClientServices, RefusedRequestsRaiseAndAnIdIsEncodedInsideThePath) {
    try {
        // The slash must become "%2F", or the id would split into two path segments; the space
        // becomes "%20". The double records paths with escapes kept, so the encoding can be
        // compared below.
        Client->NFSE()->Get("a/b c");
        ADD_FAILURE() << "an unknown id was read";
    } catch (const EOpenApiClientException& e) {
        EXPECT_EQ(404, e.Response()->StatusCode());
    }
    EXPECT_EQ("/api/nfse/a%2Fb%20c", Last().Path);

    TCannedAnswer gone;
    gone.Status = 404;
    gone.Body = R"({"error":{"code":"not_found"}})";
    // The next request takes the queued answer whatever its path, so it is queued directly before
    // the call it is meant for. Here it shows that an operation without a result still raises on a
    // 404.
    Double.QueueAnswer(gone);
    EXPECT_THROW(Client->Certificados()->Disable("cert-1"), EOpenApiClientException);

    // A 2xx answer that is not JSON of the record's shape reads as no record.
    TCannedAnswer odd;
    // Valid JSON, but an array where a record is an object. The status stays at its default of
    // 200, so the call must return null and not raise.
    odd.Body = "[1,2]";
    Double.QueueAnswer(odd);
    EXPECT_EQ(nullptr, Client->NFSE()->Get("nfse-1"));
    // The raw forms give the body's bytes whatever they are.
    TCannedAnswer raw;
    raw.ContentType = "application/octet-stream";
    // The length is given because the text starts with a zero byte; without it the string would
    // end there and be empty.
    raw.Body = std::string("\x00\x01\xff{", 4);
    Double.QueueAnswer(raw);
    const TBytes bytes = Client->EventosDeNFSE()->GetJson("x");
    EXPECT_EQ(std::string("\x00\x01\xff{", 4), std::string(bytes.begin(), bytes.end()));
}

// The operations send their requests themselves: an execution hook of the configuration, which answers the
// callers of ExecuteRequest, is not on their path.
TEST_F(ClientServices, TheOperationsSendTheirRequestsPastTheExecutionHook) {
    const std::string submission = Double.AddSubmission("ext-1");
    int chamadas = 0;
    // If the operation did go through the hook, the counter would rise and Get would be handed a
    // 500 instead of the stored record, so either check below would reveal it.
    Client->Config()->SetOnExecuteRequest([&](const IRestRequestPtr&, IRestResponsePtr& AResponse) {
        ++chamadas;
        AResponse = std::make_shared<THttpRestResponse>(500, THttpRestResponse::THeaders{}, "hooked");
    });
    const auto answer = Client->NFSE()->Get(submission);
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(submission, answer->Id());
    EXPECT_EQ(0, chamadas);
    // Confirms that the answer came from a real request that reached the double.
    EXPECT_EQ("/api/nfse/" + submission, Last().Path);
}

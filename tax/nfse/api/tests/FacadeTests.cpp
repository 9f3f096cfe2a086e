// The NFS-e web API facade against the local double: the process's access token, how an invoice's earlier
// submission is found before a new one is posted, the cancellation event as the API receives it, and the
// explanation of the national environment's rejection codes.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "FacadeSupport.h"
#include "VantrelApiDtos.h"

using namespace Zuv::Nfse::Api;
using namespace NfseApiTests;
using Zuv::Nfse::Api::Testing::TCannedAnswer;
using Zuv::Nfse::Api::Testing::TNfseApiDouble;
using Zuv::Nfse::Api::Testing::TNfseOutcome;
using Zuv::Nfse::Api::Testing::TRecordedRequest;

namespace {

// Sends the facade's HTTP requests to the double and judges them by what the double recorded: the
// number of token requests, the method, path, query and body that reached the API, and the
// submissions stored. The token cache is shared by GetCachedAccessToken and the facades, so the
// tests rely on the fixture to empty it first. The invoice tests follow the choice between
// consulting and posting, and two of them compare the posted body with a fixed example text. The
// last test needs no double and checks the messages built from a rejection code.
constexpr const char* Id = TNfseApiDouble::DefaultClientId;
constexpr const char* Secret = TNfseApiDouble::DefaultClientSecret;

class Facade : public TFacadeFixture {
protected:
    // The requests that reached the API itself (not its token endpoint).
    std::vector<TRecordedRequest> ApiRequests() {
        std::vector<TRecordedRequest> api;
        // rfind with position 0 can match only at the start, so this is a prefix test: "/api/nfse"
        // is kept and "/auth/oauth/token" is left out.
        for (auto& r : Double.Requests())
            if (r.Path.rfind("/api/", 0) == 0)
                api.push_back(std::move(r));
        return api;
    }
    // The lifetime of 108000 seconds is 30 hours, long enough for the cache to keep a token. When
    // the token given is empty, its emptiness is thus the only reason not to reuse it.
    static TCannedAnswer TokenAnswer(const std::string& AToken) {
        TCannedAnswer answer;
        answer.Body = R"({"access_token":")" + AToken + R"(","token_type":"Bearer","expires_in":108000})";
        return answer;
    }
};

} // namespace

TEST_F(Facade, ATokenIsReusedOnlyWhileMoreThanOneDayOfItsLifeRemains) {
    struct Case {
        int lifetimeHours;
        int requestsForTwoCalls;
    };
    // The limit lies at 24 hours of remaining life. A token of 25 hours is still above it and
    // serves both calls; one of 23 hours is valid but already below it, so the second call asks
    // again.
    for (const auto& c : std::vector<Case>{{30, 1}, {25, 1}, {23, 2}, {1, 2}}) {
        // Without this the 30-hour token of the first case would also serve the second, which
        // would then count no request at all.
        ClearCachedAccessToken();
        Double.SetTokenLifetime(c.lifetimeHours * 3600);
        // The double's counter runs on through the cases, so only the difference is compared.
        const int before = Double.TokenRequestCount();
        const std::string first = GetCachedAccessToken(Id, Secret);
        const std::string second = GetCachedAccessToken(Id, Secret);
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(c.requestsForTwoCalls, Double.TokenRequestCount() - before) << c.lifetimeHours << " h";
        // The double issues a different token for each request, so equal strings mean that the
        // second call was served from the cache.
        EXPECT_EQ(c.requestsForTwoCalls == 1, first == second) << c.lifetimeHours << " h";
    }
}

TEST_F(Facade, TheCacheHoldsOneTokenForOneClientAndSecret) {
    // With 30 hours of life the token does not run out during the test, so a further request can
    // come only from a change of credentials or a refusal.
    Double.SetTokenLifetime(30 * 3600);
    const std::string first = GetCachedAccessToken(Id, Secret);
    EXPECT_EQ(1, Double.TokenRequestCount());

    // Another client replaces the cached token; switching back asks again.
    Double.SetClient("outro-municipio", "outro-segredo");
    const std::string other = GetCachedAccessToken("outro-municipio", "outro-segredo");
    EXPECT_NE(first, other);
    EXPECT_EQ(2, Double.TokenRequestCount());
    Double.SetClient(Id, Secret);
    // The first token would still be young enough, but the other client's token took its place:
    // the cache keeps a single entry, not one per client.
    EXPECT_NE(first, GetCachedAccessToken(Id, Secret));
    EXPECT_EQ(3, Double.TokenRequestCount());

    // A wrong secret after a good one is asked of the server and refused there; the secret is in no message.
    try {
        // A try block instead of EXPECT_THROW, because the text of the message has to be looked at
        // as well.
        GetCachedAccessToken(Id, "segredo-errado");
        ADD_FAILURE() << "a wrong secret was answered";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string::npos, std::string(e.what()).find("segredo-errado")) << e.what();
    }
    // The refused attempt reached the server and counts as the fourth request. The good token
    // cached before it was not handed out for the wrong secret.
    EXPECT_EQ(4, Double.TokenRequestCount());
    // The refusal left the cache empty: the good secret asks again.
    GetCachedAccessToken(Id, Secret);
    EXPECT_EQ(5, Double.TokenRequestCount());

    // Missing credentials send nothing.
    EXPECT_THROW(GetCachedAccessToken("", Secret), ENfseValidationException);
    EXPECT_THROW(GetCachedAccessToken(Id, ""), ENfseValidationException);
    EXPECT_EQ(5, Double.TokenRequestCount());
}

TEST_F(Facade, CallersAtTheSameTimeWaitForOneTokenRequest) {
    Double.SetTokenLifetime(30 * 3600);
    // Sized before the threads start, so the references they hold stay valid and each thread
    // writes only its own element, with no lock needed.
    std::vector<std::string> tokens(6);
    std::vector<std::thread> threads;
    for (auto& token : tokens)
        threads.emplace_back([&token] { token = GetCachedAccessToken(Id, Secret); });
    // The tokens may be read only after the joins; before that a thread could still be writing its
    // element.
    for (auto& t : threads)
        t.join();
    // Six calls on an empty cache make one request: the callers that come while it is under way
    // wait for its token instead of asking for their own.
    EXPECT_EQ(1, Double.TokenRequestCount());
    for (const auto& token : tokens)
        EXPECT_EQ(tokens[0], token);
}

TEST_F(Facade, AnEmptyTokenFromTheServerIsNeverReused) {
    Double.QueueAnswer(TokenAnswer(""));
    // The empty token is handed to the caller as it came, without an exception, but the next call
    // goes to the server again.
    EXPECT_EQ("", GetCachedAccessToken(Id, Secret));
    EXPECT_FALSE(GetCachedAccessToken(Id, Secret).empty());
    // Counted by path from the recorded requests, so the canned answer and the double's own both
    // count: 1 + 1 = 2.
    int tokenRequests = 0;
    for (const auto& r : Double.Requests())
        tokenRequests += r.Path == "/auth/oauth/token" ? 1 : 0;
    EXPECT_EQ(2, tokenRequests);
}

TEST_F(Facade, EveryOperationAsksTheCacheAndCarriesTheBearerToken) {
    Double.SetTokenLifetime(30 * 3600);
    const auto api = Api();
    ASSERT_NE(nullptr, api->GetTenantProfile());
    // No match is an ordinary result here and gives null, not an exception.
    EXPECT_EQ(nullptr, api->ConsultarNotaPorExternalId("nenhuma"));
    EXPECT_EQ(1, Double.TokenRequestCount());
    // Served from the cache, so it is the very token the two operations above must have carried.
    const std::string token = GetCachedAccessToken(Id, Secret);
    for (const auto& r : ApiRequests()) {
        EXPECT_EQ("Bearer " + token, r.Header("Authorization")) << r.Path;
        // The secret may go to the token endpoint, which ApiRequests leaves out. It must not show
        // in a header, query or body sent to the API.
        for (const auto& [name, value] : r.Headers)
            EXPECT_EQ(std::string::npos, value.find(Secret)) << name;
        EXPECT_EQ(std::string::npos, (r.Query + r.Body).find(Secret)) << r.Path;
    }
    // A facade of bare credentials reads the profile but cannot post.
    const auto bare = CreateVantrelApi(Id, Secret);
    EXPECT_NE(nullptr, bare->GetTenantProfile());
    EXPECT_THROW(bare->CancelarNota(*NotaExemplo(), Exemplo::Motivo), Platform::Rtl::Exception);
}

TEST_F(Facade, AnInvoiceWithAnApiIdIsConsultedAndNeverPosted) {
    auto nota = NotaExemplo();
    // AddSubmission stores straight into the double, without a request. One consultation is far
    // from the fifth read, so the status is still processing, and TransmitirNota returns it as it
    // is instead of sending the invoice again.
    const std::string id = Double.AddSubmission("outra", TNfseOutcome::Processing(5));
    nota->SetNfseApiId(id);
    const auto answer = Api()->TransmitirNota(*nota);
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(id, answer->Id());
    EXPECT_EQ("processing", answer->Status());

    // Even when the consultation fails.
    nota->SetNfseApiId(std::string("desconhecida"));
    // The unknown id is answered with 404, and the error goes to the caller. Falling back to a
    // post here could submit the same invoice a second time.
    EXPECT_THROW(Api()->TransmitirNota(*nota), EOpenApiClientException);
    for (const auto& r : ApiRequests())
        EXPECT_EQ("GET", r.Method) << r.Path;
    // The one submission is the one the test added itself.
    EXPECT_EQ(1, Double.SubmissionCount());
}

TEST_F(Facade, AnExternalIdIsLookedUpAndTheInvoicePostedUnlessExactlyOneSubmissionHasIt) {
    // Two hits come from an API that ignores the page size: a canned listing stands for it.
    struct Case {
        int hits;
        bool posted;
    };
    // No hit: the invoice is posted. One hit: that submission is returned and nothing is posted.
    // Two hits: neither can be taken as this invoice's own, so it is posted as in the first case.
    for (const auto& c : std::vector<Case>{{0, true}, {1, false}, {2, true}}) {
        Double.ClearRequests();
        // Each case needs its own id because the double keeps what earlier cases stored; a
        // repeated one would be found by the lookup.
        const std::string externalId = "ext-" + std::to_string(c.hits);
        std::string storedId;
        if (c.hits == 1)
            storedId = Double.AddSubmission(externalId);
        if (c.hits == 2) {
            TCannedAnswer listing;
            listing.Body = R"({"data":[{"id":"a","external_id":")" + externalId + R"(","status":"issued"},)" +
                           R"({"id":"b","external_id":")" + externalId + R"(","status":"issued"}]})";
            // The queued answer serves one request, the listing; the post after it is handled by
            // the double itself and raises the count.
            Double.QueueAnswer(listing);
        }
        auto nota = NotaExemplo();
        nota->SetNfseApiExternalId(externalId);
        // Taken after AddSubmission, so the difference further down shows only what TransmitirNota
        // stored.
        const int before = Double.SubmissionCount();
        const auto answer = Api()->TransmitirNota(*nota);
        ASSERT_NE(nullptr, answer) << c.hits;
        const auto requests = ApiRequests();
        ASSERT_EQ(c.posted ? 2u : 1u, requests.size()) << c.hits;
        EXPECT_EQ("GET", requests[0].Method);
        // The names arrive with their dollar sign encoded as %24. The text is compared whole, so
        // the order of the parameters is fixed too.
        EXPECT_EQ("%24top=1&%24skip=0&%24inlinecount=false&external_id=" + externalId, requests[0].Query);
        EXPECT_EQ(before + (c.posted ? 1 : 0), Double.SubmissionCount()) << c.hits;
        if (c.posted) {
            EXPECT_EQ("POST", requests[1].Method);
            EXPECT_EQ(externalId, answer->ExternalId());
        } else {
            EXPECT_EQ(storedId, answer->Id());
        }
    }
}

TEST_F(Facade, TheExampleInvoiceIsPostedAsTheExampleSubmission) {
    const auto answer = Api()->TransmitirNota(*NotaExemplo());
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ("issued", answer->Status());
    EXPECT_EQ("shared", answer->AdnStatus());
    const auto requests = ApiRequests();
    // The first request is the lookup of the external id, which finds nothing in a new double; the
    // second is the post.
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("/api/nfse", requests[1].Path);
    // Compared as text, so the order of members, the number format and the spacing count as much
    // as the values.
    EXPECT_EQ(Exemplo::SubmissaoJson, requests[1].Body);
    EXPECT_EQ("application/json", requests[1].Header("Content-Type"));
}

TEST_F(Facade, TheCancellationEventIsPostedAsTheExampleEvent) {
    Agora = Platform::Rtl::EncodeDateTime(2026, 3, 12, 9, 0, 5, 250);
    auto nota = NotaExemplo();
    nota->SetNfseApiChaveAcesso(std::string(Exemplo::ChaveAcesso));
    // The blanks and the tab around the reason must be gone from the body, since it is compared
    // with the example text below.
    const auto evento = Api()->CancelarNota(*nota, std::string("  ") + Exemplo::Motivo + " \t ");
    ASSERT_NE(nullptr, evento);
    EXPECT_EQ("registered", evento->Status());
    auto requests = ApiRequests();
    // A cancellation goes straight to the post, with no lookup before it.
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].Method);
    EXPECT_EQ("/api/nfse-eventos", requests[0].Path);
    EXPECT_EQ(Exemplo::CancelamentoJson, requests[0].Body);

    // A provider of 11 digits is the CPF author.
    Double.ClearRequests();
    // Changes the provider that the invoice already holds, so the same invoice is cancelled again
    // with another author.
    nota->Prestador()->SetCpfCnpj("12345678909");
    Api()->CancelarNota(*nota, Exemplo::Motivo);
    requests = ApiRequests();
    ASSERT_EQ(1u, requests.size());
    // The search text runs on into chNFSe, so it also checks that the key follows the author
    // directly.
    EXPECT_NE(std::string::npos, requests[0].Body.find(R"("CPFAutor":"12345678909","chNFSe")"))
        << requests[0].Body;
    EXPECT_EQ(std::string::npos, requests[0].Body.find("CNPJAutor"));

    // Without an access key nothing is sent.
    Double.ClearRequests();
    nota->SetNfseApiChaveAcesso(nullptr);
    EXPECT_THROW(Api()->CancelarNota(*nota, Exemplo::Motivo), ENfseValidationException);
    // A key of blanks only is treated like a missing one.
    nota->SetNfseApiChaveAcesso(std::string(" "));
    EXPECT_THROW(Api()->CancelarNota(*nota, Exemplo::Motivo), ENfseValidationException);
    EXPECT_TRUE(ApiRequests().empty());
}

TEST(AdnErrorInfo, TheCodesInformationBuildsTheUserAndLogMessages) {
    const std::string e1262 =
        "CNPJ não autorizado a compartilhar DF-e de outro município conveniado ao Sistema Nacional NFS-e";
    const std::string hint1262 = "Verifique se o prestador está estabelecido neste município. Prestadores "
                                 "estabelecidos em outros municípios "
                                 "devem emitir a NFS-e no seu município de origem, ainda que o tomador do "
                                 "serviço esteja localizado neste "
                                 "município.";
    const std::string padrao = "Erro no compartilhamento com o Ambiente Nacional (ADN)";
    const std::string hintPadrao =
        "Verifique os dados informados e tente novamente. Caso o problema persista, entre "
        "em contato com o suporte.";
    const std::string inicio = "A nota foi rejeitada pelo Ambiente Nacional (ADN).\r\n\r\nMotivo: ";
    struct Case {
        const char* code;
        const char* raw;
        std::string log, user;
    };
    // Only the exact code "E1262" has a text and hint of its own; "e1262" in lower case gets the
    // general ones, like a code not listed. The raw text goes to the log when there is one, but to
    // the user only with the general text, as technical details. An empty code leaves the message
    // starting with " - ".
    for (const auto& c : std::vector<Case>{
             {"E1262", "CNPJ 1 sem convênio", "E1262 - " + e1262 + " | raw: CNPJ 1 sem convênio",
              inicio + "E1262 - " + e1262 + "\r\n\r\n" + hint1262},
             {"E1262", "", "E1262 - " + e1262, inicio + "E1262 - " + e1262 + "\r\n\r\n" + hint1262},
             {"e1262", "falha", "e1262 - " + padrao + " | raw: falha",
              inicio + "e1262 - " + padrao + "\r\n\r\n" + hintPadrao + "\r\n\r\nDetalhes técnicos: falha"},
             {"E0014", "", "E0014 - " + padrao, inicio + "E0014 - " + padrao + "\r\n\r\n" + hintPadrao},
             {"", "sem código", " - " + padrao + " | raw: sem código",
              inicio + " - " + padrao + "\r\n\r\n" + hintPadrao + "\r\n\r\nDetalhes técnicos: sem código"}}) {
        const TAdnErrorInfo info = GetAdnErrorInfo(c.code);
        // The code is passed again because codes without an entry share the general text and must
        // still show their own code, as "E0014" does.
        EXPECT_EQ(c.log, info.BuildLogMessage(c.raw, c.code)) << c.code;
        EXPECT_EQ(c.user, info.BuildUserMessage(c.raw, c.code)) << c.code;
    }
}

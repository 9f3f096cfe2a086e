// The local double of the NFS-e web API: its guard, submissions and their outcomes, listings, events and
// canned settings, spoken to through the runtime's service base.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "OpenApiHttp.h"
#include "TestSupport.h"
#include "Zuv.Nfse.Api.Testing.h"

using namespace Zuv::Nfse::Api;
using namespace Zuv::Nfse::Api::Testing;
using NfseApiTests::Config;
using NfseApiTests::TOpenService;

namespace {

// Drives the local double through the runtime's own service and request classes and checks the
// status, text and JSON that come back. Call builds a new configuration and service for every
// request, so what carries over from one call to the next lives in Double: issued tokens, stored
// submissions and events, the next outcome and the recorded requests. Google Test makes a new
// fixture per test, so the tests do not see each other's data. Inside a test the order of calls
// matters, because counts, duplicates and positions in the recorded requests depend on what was
// sent before.
class NfseDouble : public ::testing::Test {
protected:
    TNfseApiDouble Double;

    struct TAnswer {
        int Status = 0;
        TJsonValue Json;
        std::string Text;
        // Lets a test write answer->Find(...) on the parsed body. Find gives null for a missing
        // member, so a chained call is only for members the test expects to be there.
        const TJsonValue* operator->() const { return &Json; }
        // Gives "<absent>" both for a missing member and for a body that is not a JSON object, so
        // a table of cases can expect a missing member with a plain string comparison and tell it
        // from an empty one.
        std::string Member(const char* AName) const {
            const TJsonValue* v = Json.IsObject() ? Json.Find(AName) : nullptr;
            return v ? v->Text() : "<absent>";
        }
    };

    // The default "<issue>" is a marker: it makes the call issue a fresh token with the default
    // scope. An empty AToken is passed on as it is, which is how the guard test sends no usable
    // token. A test that needs one token to live through several calls must issue it itself and
    // pass it in.
    TAnswer Call(const std::string& AMethod, const std::string& APath, const std::string& ABody = {},
                 const std::vector<std::pair<std::string, std::string>>& AQuery = {},
                 const std::string& AToken = "<issue>", const std::string& AId = {}) {
        auto config = Config(Double.ApiBaseUrl(), Double.RequestFactory());
        config->SetAccessToken(AToken == "<issue>" ? Double.IssueToken() : AToken);
        TOpenService service(config);
        IRestRequestPtr request = service.CreateRequest(APath, AMethod);
        // Set on every request, but it matters only for a path that holds the {Id} placeholder,
        // such as "nfse/{Id}".
        request->AddUrlParam("Id", AId);
        for (const auto& [name, value] : AQuery)
            request->AddQueryParam(name, value);
        if (!ABody.empty()) {
            request->AddHeader("Content-Type", "application/json");
            request->AddBody(ABody);
        }
        const IRestResponsePtr response = request->Execute();
        TAnswer answer;
        answer.Status = response->StatusCode();
        answer.Text = response->ContentAsString();
        // A body that does not parse, such as the XML form, leaves a default value here instead of
        // failing the call; Text still holds what was received.
        answer.Json = DefaultJsonWrapper().JsonToJsonValue(answer.Text).value_or(TJsonValue());
        return answer;
    }

    // The external id is pasted in without JSON escaping, so it must hold no quote or backslash.
    static std::string Submission(const std::string& AExternalId) {
        return R"({"external_id":")" + AExternalId +
               R"(","NFSe":{"versao":"1.01","infNFSe":{"DPS":{"infDPS":{"tpAmb":2}}}}})";
    }
};

} // namespace

// The guard gives 401 when the token itself is not accepted and 403 when a valid token lacks the
// scope for the operation.
TEST_F(NfseDouble, TheGuardRefusesMissingUnknownExpiredAndNarrowTokens) {
    EXPECT_EQ(401, Call("GET", "settings/tenant", {}, {}, "").Status);
    EXPECT_EQ(401, Call("GET", "settings/tenant", {}, {}, "forged").Status);
    const std::string readOnly = Double.IssueToken("nfse:read");
    EXPECT_EQ(200, Call("GET", "nfse", {}, {}, readOnly).Status);
    const TAnswer write = Call("POST", "nfse", Submission("a"), {}, readOnly);
    EXPECT_EQ(403, write.Status);
    EXPECT_EQ("insufficient_scope", write.Member("error"));
    // The scope is checked per area: nfse:read opens the invoice listing above but not the
    // settings, even for a read.
    EXPECT_EQ(403, Call("GET", "settings/tenant", {}, {}, readOnly).Status);
    EXPECT_EQ(403, Call("PATCH", "settings/nfse", R"({"enabled":false})").Status)
        << "settings:write is not in the default scope";
    // Kept in a variable because Call would otherwise issue a new token after ExpireTokens, and
    // the expiry would never be seen.
    const std::string token = Double.IssueToken();
    EXPECT_EQ(200, Call("GET", "settings/tenant", {}, {}, token).Status);
    Double.ExpireTokens();
    const TAnswer expired = Call("GET", "settings/tenant", {}, {}, token);
    EXPECT_EQ(401, expired.Status);
    EXPECT_EQ("invalid_token", expired.Member("error"));
    // The POST refused with 403 carried a well-formed submission, so a count of zero shows that
    // the guard stops a request before anything is stored.
    EXPECT_EQ(0, Double.SubmissionCount());
}

TEST_F(NfseDouble, ASubmissionIsStoredAndReadBackByIdListingAndRawForms) {
    const std::string body = Submission("ext-1");
    const TAnswer posted = Call("POST", "nfse", body);
    ASSERT_EQ(201, posted.Status) << posted.Text;
    EXPECT_EQ("issued", posted.Member("status"));
    EXPECT_EQ("shared", posted.Member("adn_status"));
    EXPECT_EQ("ext-1", posted.Member("external_id"));
    EXPECT_EQ("2", posted.Member("tp_amb"));
    // Only the length is fixed here; the read below must then give the same key again.
    EXPECT_EQ(50u, posted.Member("chave_acesso").size());
    EXPECT_EQ("<absent>", posted.Member("last_error"));
    const std::string id = posted.Member("id");

    const TAnswer read = Call("GET", "nfse/" + id);
    EXPECT_EQ(200, read.Status);
    EXPECT_EQ(posted.Member("chave_acesso"), read.Member("chave_acesso"));
    // The json form gives back the posted text character for character, not the envelope with id
    // and status that the plain read gives.
    EXPECT_EQ(body, Call("GET", "nfse/" + id + "/json").Text);
    EXPECT_NE(std::string::npos, Call("GET", "nfse/" + id + "/xml").Text.find(id));
    EXPECT_EQ(1u, Call("GET", "nfse/" + id + "/adn-http-requests").Json.Items().size());
    EXPECT_EQ(404, Call("GET", "nfse/unknown").Status);
    EXPECT_EQ(404, Call("GET", "nfse/{Id}", {}, {}, "<issue>", "a b/c").Status)
        << "an id with a slash stays one segment";
    EXPECT_EQ(200, Call("GET", "nfse/{Id}", {}, {}, "<issue>", id).Status);
    const std::vector<TRecordedRequest> requests = Double.Requests();
    // The read with the good id was recorded last, so the one with the slash is second from the
    // end. A call added between the two and this line would shift the position. The blank becomes
    // %20 and the slash %2F, and a request answered with 404 is recorded too.
    EXPECT_EQ("/api/nfse/a%20b%2Fc", requests[requests.size() - 2].Path);

    // The same body carries the same external_id, which the double accepts only once.
    const TAnswer duplicate = Call("POST", "nfse", body);
    EXPECT_EQ(409, duplicate.Status);
    // In turn: a root that is no object, an object without NFSe, an NFSe that is no object, and
    // text that is no JSON. With the duplicate above that makes five refused posts, and the count
    // below stays at 1.
    for (const std::string bad : {"[]", "{}", R"({"NFSe":[]})", "not json"})
        EXPECT_EQ(400, Call("POST", "nfse", bad).Status) << bad;
    EXPECT_EQ(1, Double.SubmissionCount());
}

TEST_F(NfseDouble, OutcomesGiveTheStatesTheTransmissionMustJudge) {
    struct Case {
        TNfseOutcome outcome;
        std::string status, adn, code;
    };
    // Raw hands its status on unchanged, letter case included, and an empty second argument leaves
    // adn_status out of the answer. WithoutLastError gives a rejection that has no last_error to
    // explain it.
    for (const auto& c : std::vector<Case>{
             {TNfseOutcome::Rejected("E1262", "CNPJ nao autorizado"), "rejected", "<absent>", "E1262"},
             {TNfseOutcome::Error("E999", "falha"), "error", "<absent>", "E999"},
             {TNfseOutcome::WithoutLastError("rejected"), "rejected", "<absent>", "<absent>"},
             {TNfseOutcome::Raw("Rejected", ""), "Rejected", "<absent>", "<absent>"},
             {TNfseOutcome::Raw("ISSUED", "SHARED"), "ISSUED", "SHARED", "<absent>"},
             {TNfseOutcome::Raw("issued", ""), "issued", "<absent>", "<absent>"}}) {
        Double.SetNextOutcome(c.outcome);
        // The external id is built from the expected values so that no two cases collide and get
        // 409. The third and fourth differ only in one letter: "o-rejected<absent><absent>" and
        // "o-Rejected<absent><absent>".
        const TAnswer posted = Call("POST", "nfse", Submission("o-" + c.status + c.code + c.adn));
        ASSERT_EQ(201, posted.Status);
        EXPECT_EQ(c.status, posted.Member("status"));
        EXPECT_EQ(c.adn, posted.Member("adn_status"));
        const TJsonValue* error = posted->Find("last_error");
        // The code sits one level down, inside last_error, so Member cannot reach it.
        EXPECT_EQ(c.code, error ? error->Find("code")->Text() : "<absent>");
    }
    // No outcome is set before this post, so it falls back to the default, issued.
    EXPECT_EQ("issued", Call("POST", "nfse", Submission("after"))->Find("status")->Text())
        << "one outcome, one post";
}

// The answer to the post does not count as a read, but a listing that shows the submission does.
// With Processing(3), the read by id is the first, the listing the second, and the next read by id
// the third, which finds it issued. The access key and adn_status are absent from the post's
// answer.
TEST_F(NfseDouble, AProcessingSubmissionTurnsIssuedAtTheKthRead) {
    Double.SetNextOutcome(TNfseOutcome::Processing(3));
    const TAnswer posted = Call("POST", "nfse", Submission("slow-1"));
    EXPECT_EQ("processing", posted.Member("status"));
    EXPECT_EQ("<absent>", posted.Member("adn_status"));
    EXPECT_EQ("<absent>", posted.Member("chave_acesso"));
    const std::string id = posted.Member("id");
    EXPECT_EQ("processing", Call("GET", "nfse/" + id).Member("status"));
    const TAnswer listed = Call("GET", "nfse", {}, {{"external_id", "slow-1"}});
    EXPECT_EQ("processing", listed->Find("data")->Items().at(0).Find("status")->Text());
    const TAnswer third = Call("GET", "nfse/" + id);
    EXPECT_EQ("issued", third.Member("status"));
    EXPECT_EQ("shared", third.Member("adn_status"));
}

TEST_F(NfseDouble, TheListingFiltersPagesAndCountsOnRequest) {
    // Five issued submissions and one rejected make the six that the cases below count on.
    for (int i = 0; i < 5; ++i)
        Double.AddSubmission("lote-" + std::to_string(i));
    Double.AddSubmission("rejeitada", TNfseOutcome::Rejected("E1", "x"));
    struct Case {
        std::vector<std::pair<std::string, std::string>> query;
        std::size_t items;
        std::string count;
    };
    // The count covers the matches before paging: $skip 1 and $top 2 give 2 items but a count of
    // 6. It is sent only when $inlinecount is "true", and then also for no match, as "0". In the
    // last case five submissions are shared, the rejected one is not, and $skip 4 leaves 5 - 4 =
    // 1.
    for (const auto& c : std::vector<Case>{
             {{}, 6, "<absent>"},
             {{{"$top", "2"}, {"$skip", "1"}, {"$inlinecount", "true"}}, 2, "6"},
             {{{"$top", "1"}, {"$skip", "0"}, {"$inlinecount", "false"}, {"external_id", "lote-3"}},
              1,
              "<absent>"},
             {{{"external_id", "nenhuma"}, {"$inlinecount", "true"}}, 0, "0"},
             {{{"status", "rejected"}, {"$inlinecount", "true"}}, 1, "1"},
             {{{"adn_status", "shared"}, {"$skip", "4"}}, 1, "<absent>"}}) {
        const TAnswer listing = Call("GET", "nfse", {}, c.query);
        ASSERT_EQ(200, listing.Status);
        ASSERT_TRUE(listing->Find("data"));
        EXPECT_EQ(c.items, listing->Find("data")->Items().size()) << listing.Text;
        EXPECT_EQ(c.count, listing.Member("@count")) << listing.Text;
    }
    const TAnswer one = Call("GET", "nfse", {}, {{"external_id", "lote-3"}});
    EXPECT_EQ("lote-3", one->Find("data")->Items().at(0).Find("external_id")->Text());
    const std::string key = one->Find("data")->Items().at(0).Find("chave_acesso")->Text();
    EXPECT_EQ(1u, Call("GET", "nfse", {}, {{"chave_acesso", key}})->Find("data")->Items().size());
}

TEST_F(NfseDouble, EventsAreStoredWithTheirKeyAndKindAndListedAsABareArray) {
    // The double takes the key from chNFSe and the kind from the name of the member beside it:
    // e101101 becomes "101101".
    const std::string body =
        R"({"evento":{"versao":"1.01","infEvento":{"ambGer":1,"nSeqEvento":1,)"
        R"("pedRegEvento":{"versao":"1.01","infPedReg":{"tpAmb":2,"chNFSe":"4106",)"
        R"("e101101":{"xDesc":"Cancelamento de NFS-e","cMotivo":1,"xMotivo":"motivo"}}}}}})";
    const TAnswer posted = Call("POST", "nfse-eventos", body);
    ASSERT_EQ(201, posted.Status) << posted.Text;
    EXPECT_EQ("registered", posted.Member("status"));
    EXPECT_EQ("shared", posted.Member("adn_status"));
    EXPECT_EQ("4106", posted.Member("ch_nfse"));
    EXPECT_EQ("101101", posted.Member("tipo_evento"));
    EXPECT_EQ(body, Call("GET", "nfse-eventos/" + posted.Member("id") + "/json").Text);

    // Events have an outcome setter of their own. The same body is posted a second time and
    // accepted, where a repeated submission would get 409, so the listing below finds two.
    Double.SetNextEventOutcome(TNfseOutcome::Processing(1));
    EXPECT_EQ("processing", Call("POST", "nfse-eventos", body).Member("status"));
    const TAnswer listing = Call("GET", "nfse-eventos", {}, {{"ch_nfse", "4106"}, {"tipo_evento", "101101"}});
    ASSERT_TRUE(listing.Json.IsArray());
    EXPECT_EQ(2u, listing.Json.Items().size());
    EXPECT_EQ(0u, Call("GET", "nfse-eventos", {}, {{"ch_nfse", "outra"}}).Json.Items().size());
    // A submission has no evento member, so it is refused here and the event count stays at 2.
    EXPECT_EQ(400, Call("POST", "nfse-eventos", Submission("x")).Status);
    EXPECT_EQ(2, Double.EventCount());
}

TEST_F(NfseDouble, SettingsAndCertificatesHaveCannedAnswers) {
    EXPECT_EQ("12345678000195", Call("GET", "settings/tenant").Member("cnpj"));
    Double.SetTenantProfile(R"({"id":"t","cnpj":"98765432000110"})");
    EXPECT_EQ("98765432000110", Call("GET", "settings/tenant").Member("cnpj"));

    // The default scope lacks settings:write, so the allowed scopes are widened first and a token
    // with both settings scopes is issued after that. The same token also opens the certificate
    // calls below.
    Double.SetAllowedScopes("settings:read settings:write");
    const std::string admin = Double.IssueToken("settings:read settings:write");
    EXPECT_EQ("true", Call("GET", "settings/nfse", {}, {}, admin).Json.Find("enabled")->ToString());
    const TAnswer patched = Call("PATCH", "settings/nfse", R"({"enabled":false})", {}, admin);
    // The patch sent only enabled, yet allowed_environment is still in the answer, so the change
    // is merged into the stored settings. The whole text is compared, so the order of members
    // counts.
    EXPECT_EQ(R"({"enabled":false,"allowed_environment":"homologation"})", patched.Text);

    EXPECT_EQ("cert-1", Call("GET", "certificates", {}, {}, admin).Json.Items().at(0).Find("id")->Text());
    EXPECT_EQ("cert-1", Call("GET", "certificates/active", {}, {{"Purpose", "nfse"}}, admin).Member("id"));
    EXPECT_EQ(204, Call("POST", "certificates/cert-1/disable", {}, {}, admin).Status);
    EXPECT_EQ(404, Call("POST", "certificates/cert-9/disable", {}, {}, admin).Status);
    // The purposes come wrapped in an object with a value member, while the certificates above are
    // a bare array.
    EXPECT_EQ("nfse",
              Call("GET", "certificates/purposes", {}, {}, admin).Json.Find("value")->Items().at(0).Text());
}

// Client-credentials tokens: the token data, the provider's requests and answers, the retriever and the API
// client's renewal, against the local token service.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Common.ApiClient.h"
#include "OpenApiHttp.h"
#include "TestSupport.h"
#include "Zuv.Nfse.Api.Testing.h"

using namespace Zuv::Nfse::Api;
using namespace Zuv::Nfse::Api::Testing;
using namespace Platform::Rtl;

namespace {

// The last millisecond of the year 9999, which stands for "does not expire". Tests compare it
// exactly, so it must match the token data down to the millisecond.
const TDateTime Forever = EncodeDateTime(9999, 12, 31, 23, 59, 59, 999);

// Fractions of a second are dropped, so a token just issued for 3600 seconds may already read as
// 3599. That is why the callers allow a difference of 2.
std::int64_t SecondsFromNow(TDateTime AMoment) {
    return MilliSecondsBetween(AMoment, Now()) / 1000;
}

// Every test gets its own service double, so queued answers, recorded requests and the token
// counter start empty and do not leak from one test to the next.
class Tokens : public ::testing::Test {
protected:
    TNfseApiDouble Double;

    // Gives a provider that the token service accepts as it stands. Tests then change just the
    // setting they are about, such as the secret or the scope.
    TClientCredentialsTokenProvider Provider(const std::string& AScope = TNfseApiDouble::DefaultScope) {
        TClientCredentialsTokenProvider provider(DefaultJsonWrapper(), Double.RequestFactory());
        provider.SetTokenEndpoint(Double.TokenEndpoint());
        provider.SetClientId(TNfseApiDouble::DefaultClientId);
        provider.SetClientSecret(TNfseApiDouble::DefaultClientSecret);
        provider.SetScope(AScope);
        return provider;
    }

    static TCannedAnswer Answer(int AStatus, std::string AContentType, std::string ABody) {
        TCannedAnswer answer;
        answer.Status = AStatus;
        answer.ContentType = std::move(AContentType);
        answer.Body = std::move(ABody);
        return answer;
    }

    // The message of the exception ProcessTokenResponse raises for a canned answer; "" when it raises none.
    std::string RefusalOf(const TCannedAnswer& AAnswer) {
        // The answer must be queued before the provider runs, because RetrieveToken sends its
        // request at once and receives whatever the double has ready.
        Double.QueueAnswer(AAnswer);
        try {
            Provider().RetrieveToken();
        } catch (const EOpenApiClientException& e) {
            // Only this exception type is turned into text. Another one, such as EConvertError,
            // would leave the function and fail the test instead of passing for "no refusal".
            return e.what();
        }
        return "";
    }
};

} // namespace

// A lifetime in seconds is added to the present, but 0 and negative values give the Forever
// moment. An answer without expires_in relies on this, since it is read as 0.
TEST(TokenData, ALifetimeBelowOneSecondNeverEnds) {
    EXPECT_EQ(Forever, TTokenData("x", 0, "").ExpirationTime());
    EXPECT_EQ(Forever, TTokenData("x", -5, "").ExpirationTime());
    const TTokenData hour("x", 3600, "r");
    EXPECT_NEAR(3600, SecondsFromNow(hour.ExpirationTime()), 2);
    EXPECT_EQ("r", hour.RefreshToken());
    const TDateTime at = EncodeDateTime(2030, 1, 2, 3, 4, 5, 6);
    // The constructor that takes a moment instead of a number of seconds keeps it unchanged, with
    // its 6 milliseconds.
    EXPECT_EQ(at, TTokenData("x", at, "").ExpirationTime());
}

TEST_F(Tokens, RetrieveTokenPostsTheFormWithBasicAuthenticationAndReadsTheAnswer) {
    Double.SetTokenLifetime(3600);
    const ITokenDataPtr token = Provider().RetrieveToken();
    ASSERT_TRUE(token);
    EXPECT_FALSE(token->AccessToken().empty());
    EXPECT_EQ("", token->RefreshToken());
    EXPECT_NEAR(3600, SecondsFromNow(token->ExpirationTime()), 2);
    const auto requests = Double.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].Method);
    EXPECT_EQ("/auth/oauth/token", requests[0].Path);
    EXPECT_EQ("application/x-www-form-urlencoded", requests[0].Header("Content-Type"));
    // Basic authentication is the Base64 form of client id, colon and secret. The literal values
    // are written out here, so a change of the double's defaults shows up.
    EXPECT_EQ("Basic " + EncodeBase64(std::string("zuv-municipio:segredo-de-teste")),
              requests[0].Header("Authorization"));
    // The scope is percent-encoded: the colon becomes %3A and the space %20, not a plus sign.
    EXPECT_EQ("grant_type=client_credentials&scope=settings%3Aread%20nfse%3Aread%20nfse%3Awrite",
              requests[0].Body);
    EXPECT_EQ(1, Double.TokenRequestCount());

    // Clearing makes the next request the first one recorded, so at(0) below is the request
    // without a scope.
    Double.ClearRequests();
    TClientCredentialsTokenProvider noScope = Provider("");
    ASSERT_TRUE(noScope.RetrieveToken());
    // An empty scope removes the whole parameter; there is no trailing "&scope=".
    EXPECT_EQ("grant_type=client_credentials", Double.Requests().at(0).Body);
}

TEST_F(Tokens, UpdateTokenSendsTheRefreshTokenAndBasicAuthenticationOnlyWithCredentials) {
    TClientCredentialsTokenProvider provider = Provider("nfse:read");
    Double.QueueAnswer(
        Answer(200, "application/json", R"({"access_token":"new","expires_in":60,"refresh_token":"r2"})"));
    // The refresh token contains a space so that its encoding as r%201 can be checked in the body
    // below.
    const ITokenDataPtr token = provider.UpdateToken("r 1");
    ASSERT_TRUE(token);
    EXPECT_EQ("new", token->AccessToken());
    EXPECT_EQ("r2", token->RefreshToken());
    // With id and secret both empty, UpdateToken leaves out the Authorization header altogether,
    // and the empty scope leaves the body with just two parameters.
    provider.SetClientId("");
    provider.SetClientSecret("");
    provider.SetScope("");
    Double.QueueAnswer(Answer(200, "application/json", R"({"access_token":"newer"})"));
    EXPECT_EQ(Forever, provider.UpdateToken("r2")->ExpirationTime()) << "no expires_in: 0, which never ends";
    const auto requests = Double.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("grant_type=refresh_token&refresh_token=r%201&scope=nfse%3Aread", requests[0].Body);
    EXPECT_TRUE(requests[0].HasHeader("Authorization"));
    EXPECT_EQ("grant_type=refresh_token&refresh_token=r2", requests[1].Body);
    EXPECT_FALSE(requests[1].HasHeader("Authorization"));

    TClientCredentialsTokenProvider anonymous = Provider();
    anonymous.SetClientId("");
    anonymous.SetClientSecret("");
    EXPECT_THROW(anonymous.RetrieveToken(), EOpenApiClientException);
    // Og== is the Base64 form of a lone colon, which is what an empty id and an empty secret give.
    // RetrieveToken sends the header even then, unlike UpdateToken.
    EXPECT_EQ("Basic Og==", Double.Requests().back().Header("Authorization"))
        << "always sent by RetrieveToken";
}

TEST_F(Tokens, ProcessTokenResponseRefusesStatusContentTypeAndErrorAnswers) {
    struct Case {
        TCannedAnswer answer;
        std::string message;
    };
    // Only status 200 cases get past the status check; a 302 is refused like a 401. The content
    // type is compared without regard to case, but a charset parameter makes it unexpected. The
    // message gains a Response part only when there is a body, and an empty error_description adds
    // no dash.
    for (const auto& c : std::vector<Case>{
             {Answer(401, "application/json", ""),
              "Token request failed with status code 401\r\nstatus: 401"},
             {Answer(302, "application/json", ""),
              "Token request failed with status code 302\r\nstatus: 302"},
             {Answer(200, "application/json; charset=utf-8", R"({"access_token":"x"})"),
              "Token requested failed: unexpected response content type\r\nstatus: 200\r\nResponse: "
              "{\"access_token\":\"x\"}"},
             {Answer(200, "text/plain", "x"),
              "Token requested failed: unexpected response content type\r\nstatus: 200\r\nResponse: x"},
             {Answer(200, "application/json", R"({"error":"invalid_client"})"),
              "Token request failed: invalid_client\r\nstatus: 200\r\nResponse: "
              "{\"error\":\"invalid_client\"}"},
             {Answer(200, "APPLICATION/JSON",
                     R"({"error":"invalid_client","error_description":"bad secret"})"),
              "Token request failed: invalid_client - bad secret\r\nstatus: 200\r\nResponse: "
              "{\"error\":\"invalid_client\",\"error_description\":\"bad secret\"}"},
             {Answer(200, "application/json", R"({"error":"e","error_description":""})"),
              "Token request failed: e\r\nstatus: 200\r\nResponse: "
              "{\"error\":\"e\",\"error_description\":\"\"}"}}) {
        EXPECT_EQ(c.message, RefusalOf(c.answer));
    }
}

TEST_F(Tokens, AnswersThatAreNoObjectGiveNoTokenAndWrongMembersReadAsDefaults) {
    // A 200 answer whose body is no JSON object raises nothing and gives a null token, so callers
    // must check the pointer as well as catch exceptions.
    for (const std::string body : {"[]", "not json", "\"text\"", "", "null"}) {
        Double.QueueAnswer(Answer(200, "application/json", body));
        EXPECT_EQ(nullptr, Provider().RetrieveToken()) << body;
    }
    Double.QueueAnswer(Answer(200, "application/json", R"({"access_token":12,"expires_in":"3600"})"));
    const ITokenDataPtr odd = Provider().RetrieveToken();
    ASSERT_TRUE(odd);
    EXPECT_EQ("12", odd->AccessToken());
    // "3600" is text and not a number, so it is read as 0, and a lifetime of 0 never ends.
    EXPECT_EQ(Forever, odd->ExpirationTime());
    Double.QueueAnswer(Answer(200, "application/json", R"({"expires_in":3600})"));
    // A missing access_token is not refused either: the token exists, with an empty text.
    EXPECT_EQ("", Provider().RetrieveToken()->AccessToken());
    Double.QueueAnswer(Answer(200, "application/json", R"({"access_token":"x","expires_in":99999999999})"));
    // 99999999999 does not fit a 32-bit integer, whose maximum is 2147483647. The reader's own
    // error comes through instead of an EOpenApiClientException.
    EXPECT_THROW(Provider().RetrieveToken(), EConvertError);
}

TEST_F(Tokens, TheTokenServiceRefusesWrongCredentialsGrantsAndScopes) {
    TClientCredentialsTokenProvider wrongSecret = Provider();
    wrongSecret.SetClientSecret("outro");
    try {
        wrongSecret.RetrieveToken();
        ADD_FAILURE();
    } catch (const EOpenApiClientException& e) {
        // The exception carries the response, so a caller can still read the status and the
        // service's error code after the failure.
        EXPECT_EQ(401, e.Response()->StatusCode());
        EXPECT_NE(std::string::npos, e.Response()->ContentAsString().find("\"invalid_client\""));
    }
    try {
        // One scope is known and one is not. The service refuses the request as a whole and does
        // not grant the known part.
        Provider("nfse:read nfse:admin").RetrieveToken();
        ADD_FAILURE();
    } catch (const EOpenApiClientException& e) {
        EXPECT_EQ(400, e.Response()->StatusCode());
        EXPECT_NE(std::string::npos, e.Response()->ContentAsString().find("\"invalid_scope\""));
    }
    // Built by hand because the provider writes its own grant type and encodes spaces as %20. The
    // test needs a foreign grant and the plus form.
    IRestRequestPtr password = Double.RequestFactory()->CreateRequest();
    password->SetMethod("POST");
    password->SetUrl(Double.TokenEndpoint());
    password->AddHeader("Authorization", BasicAuthorization(TNfseApiDouble::DefaultClientId,
                                                            TNfseApiDouble::DefaultClientSecret));
    password->AddHeader("Content-Type", "application/x-www-form-urlencoded");
    password->AddBody("grant_type=password&scope=nfse:read+nfse:write");
    const IRestResponsePtr refused = password->Execute();
    EXPECT_EQ(400, refused->StatusCode());
    EXPECT_EQ(R"({"error":"unsupported_grant_type"})", refused->ContentAsString());
    // The same request object is used again with a new body; the 200 below shows that the service
    // no longer sees the password grant.
    password->AddBody("grant_type=client_credentials&scope=nfse:read+nfse:write");
    const IRestResponsePtr plus = password->Execute();
    EXPECT_EQ(200, plus->StatusCode());
    // The plus sign in the form body was decoded as a space, so both encodings of the scope are
    // understood.
    EXPECT_NE(std::string::npos, plus->ContentAsString().find(R"("scope":"nfse:read nfse:write")"));
}

TEST_F(Tokens, TheRetrieverAsksTheAuthorisationServerAndCopiesTheAnswer) {
    Double.SetTokenLifetime(7200);
    // The address ends in a slash here and has none in the second retriever below. The path
    // checked further down must still contain a single slash before oauth.
    TTokenRetriever retriever(Double.AuthBaseUrl() + "/", TNfseApiDouble::DefaultClientId,
                              TNfseApiDouble::DefaultClientSecret, Double.RequestFactory());
    const std::unique_ptr<TToken> token =
        retriever.RetrieveAccessToken("client_credentials", TNfseApiDouble::DefaultScope);
    EXPECT_FALSE(token->AccessToken.empty());
    EXPECT_EQ("Bearer", token->TokenType);
    // The order differs from the one requested, because the value is taken from the answer and not
    // from the argument.
    EXPECT_EQ("nfse:read nfse:write settings:read", token->Scope);
    EXPECT_NEAR(7200, SecondsFromNow(token->ExpiresIn), 2);
    EXPECT_EQ("/auth/oauth/token", Double.Requests().at(0).Path);
    EXPECT_EQ("application/json", Double.Requests().at(0).Header("Accept"));

    // Here 0 means the opposite of what it means in TTokenData: the retriever turns it into the
    // present moment, so the token is already over when it arrives.
    Double.SetTokenLifetime(0);
    EXPECT_LE(SecondsFromNow(retriever.RetrieveAccessToken("client_credentials", "nfse:read")->ExpiresIn), 0)
        << "a lifetime of 0 is a token already expired";

    TTokenRetriever wrong(Double.AuthBaseUrl(), "zuv-municipio", "errado", Double.RequestFactory());
    try {
        wrong.RetrieveAccessToken("client_credentials", TNfseApiDouble::DefaultScope);
        ADD_FAILURE();
    } catch (const EOpenApiClientException& e) {
        // Searching backwards from position 0 can only match at the start, so this checks the
        // beginning of the message and leaves the rest of the body open.
        EXPECT_EQ(0u, std::string(e.what()).rfind(
                          "Request failed\r\nstatus: 401\r\nResponse: {\"error\":\"invalid_client\"", 0))
            << e.what();
    }
    Double.QueueAnswer(
        Answer(200, "application/json;charset=UTF-8", R"({"error":"temporarily_unavailable"})"));
    EXPECT_THROW(retriever.RetrieveAccessToken("client_credentials", ""), EOpenApiClientException);
    Double.QueueAnswer(Answer(200, "text/html", "<html/>"));
    EXPECT_THROW(retriever.RetrieveAccessToken("client_credentials", ""), EOpenApiClientException);
}

TEST_F(Tokens, TheApiClientRenewsATokenCloseToItsEndAndLeavesABearerTokenAlone) {
    TApiClient client("NfseApi", Double.RequestFactory());
    client.SetUri(Double.ApiBaseUrl());
    // A reference into the client, so the later changes to auth.Token act on the token the client
    // will use for its next call.
    auto& auth = client.AuthorizationData();
    auth.AuthApiUrl = Double.AuthBaseUrl();
    auth.ClientId = TNfseApiDouble::DefaultClientId;
    auth.ClientSecret = TNfseApiDouble::DefaultClientSecret;
    auth.GrantType = "client_credentials";
    auth.Scope = TNfseApiDouble::DefaultScope;
    // A token is renewed once less than this is left, which keeps it from running out while a call
    // is under way.
    auth.RenewBeforeExpiration = std::chrono::minutes(5);
    int retrieved = 0;
    client.SetOnTokenRetrieved([&](TToken&) { ++retrieved; });
    std::vector<int> statuses;
    // Collects the status of the API answers. Two token requests also take place, yet only three
    // statuses are expected below, so token answers do not reach this callback.
    client.SetOnResponseReceived(
        [&](IRestRequest&, IRestResponse& AResponse) { statuses.push_back(AResponse.StatusCode()); });

    EXPECT_EQ(200, client.Execute(client.CreateRequest("settings/tenant", "GET"))->StatusCode());
    EXPECT_EQ(1, retrieved) << "no token yet";
    EXPECT_EQ(200, client.Execute(client.CreateRequest("settings/tenant", "GET"))->StatusCode());
    EXPECT_EQ(1, retrieved) << "a week of life left";

    // Four minutes is inside the five-minute margin, so the token is replaced although it has not
    // ended yet.
    auth.Token.ExpiresIn = IncMilliSecond(Now(), 4 * 60 * 1000);
    EXPECT_EQ(200, client.Execute(client.CreateRequest("settings/tenant", "GET"))->StatusCode());
    EXPECT_EQ(2, retrieved) << "four minutes left, renewed five minutes before the end";
    EXPECT_EQ(2, Double.TokenRequestCount());
    // The token request goes out before the API call that needs it, so the last recorded request
    // is the API call with the new token.
    const auto last = Double.Requests().back();
    EXPECT_EQ("zuv-municipio", last.Header("client_id"));
    EXPECT_EQ("Bearer " + auth.Token.AccessToken, last.Header("Authorization"));
    EXPECT_EQ((std::vector<int>{200, 200, 200}), statuses);

    client.SetAuthType(TAuthType::BearerToken);
    // Both sides now treat the token as ended: the client by its date, the service by
    // ExpireTokens. In BearerToken mode the client still does not fetch another, so the 401
    // reaches the caller and the counter stays at 2.
    auth.Token.ExpiresIn = IncMilliSecond(Now(), -1000);
    Double.ExpireTokens();
    EXPECT_EQ(401, client.Execute(client.CreateRequest("settings/tenant", "GET"))->StatusCode());
    EXPECT_EQ(2, retrieved);
    EXPECT_EQ("Bearer " + auth.Token.AccessToken, Double.Requests().back().Header("Authorization"))
        << "the expired token goes out unchanged";
}

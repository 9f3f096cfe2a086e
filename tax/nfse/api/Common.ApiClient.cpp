// The token retriever and the API client that keeps its token fresh.
#include "Common.ApiClient.h"

#include <algorithm>

#include "Platform.Rtl.Text.h"

namespace Zuv::Nfse::Api {

using namespace Platform::Rtl;

namespace {

// Execute leads the work: it checks the stored token's expiry, has a short-lived retriever fetch a
// new token when needed, adds the headers and sends the request. The retriever posts the client's
// credentials, reads the JSON answer into a TToken and turns the lifetime into a moment on the
// local clock. Token and credentials sit together in FAuthorizationData, so server address,
// credentials and grant must be set there before the first OAuth2 request. When the token service
// refuses, the exception carries its answer through a wrapper that masks the secret.
std::string JoinUrl(std::string ABase, const std::string& APath) {
    // One trailing slash goes, and one is added only if the path brings none: "base/" with
    // "oauth/token" and "base" with "/oauth/token" both give "base/oauth/token". An empty path
    // adds nothing.
    if (!ABase.empty() && ABase.back() == '/')
        ABase.pop_back();
    if (!APath.empty() && APath.front() != '/')
        ABase += '/';
    return ABase + APath;
}

// A text the token service sent, with every occurrence of the client's secret (as sent, or inside the encoded
// credentials) masked: its answers reach messages and stored errors, where the secret is never shown.
std::string SemSegredo(std::string AText, const std::string& AClientId, const std::string& AClientSecret) {
    // An empty search text matches at every position, so the loop below would insert asterisks
    // without end.
    if (AClientSecret.empty())
        return AText;
    const std::string basic = BasicAuthorization(AClientId, AClientSecret);
    // The search resumes after the three asterisks just written, so it ends even if the secret
    // itself consists of asterisks.
    for (const std::string& s : {basic.substr(basic.find(' ') + 1), AClientSecret})
        for (auto pos = AText.find(s); pos != std::string::npos; pos = AText.find(s, pos + 3))
            AText.replace(pos, s.size(), "***");
    return AText;
}

// The token service's answer as its errors carry it (their message quotes the content): the secret masked.
class TRespostaSemSegredo : public IRestResponse {
public:
    TRespostaSemSegredo(IRestResponsePtr AResponse, const std::string& AClientId,
                        const std::string& AClientSecret)
        : FResponse(std::move(AResponse)), FClientId(AClientId), FClientSecret(AClientSecret) {}
    int StatusCode() override { return FResponse->StatusCode(); }
    std::string ContentAsString() override {
        return SemSegredo(FResponse->ContentAsString(), FClientId, FClientSecret);
    }
    const TBytes& ContentAsBytes() override {
        // Masking can change the length, so the masked bytes need a buffer of their own. Each call
        // refills it, which ends the validity of what an earlier returned reference showed.
        const std::string texto = SemSegredo(BytesOf(FResponse->ContentAsBytes()), FClientId, FClientSecret);
        FBytes.assign(texto.begin(), texto.end());
        return FBytes;
    }
    std::string GetHeader(std::string_view AName) override { return FResponse->GetHeader(AName); }

private:
    static std::string BytesOf(const TBytes& ABytes) { return std::string(ABytes.begin(), ABytes.end()); }
    IRestResponsePtr FResponse;
    std::string FClientId, FClientSecret;
    TBytes FBytes;
};

} // namespace

TTokenRetriever::TTokenRetriever(std::string AApiUrl, std::string AClientId, std::string AClientSecret,
                                 std::shared_ptr<IRestRequestFactory> ARequestFactory)
    : FApiUrl(std::move(AApiUrl)), FClientId(std::move(AClientId)), FClientSecret(std::move(AClientSecret)),
      FRequestFactory(std::move(ARequestFactory)) {}

// Checks run from the outside in: status, JSON object, "error" member, and only then the token
// fields. A service that reports its error with status 200 is therefore still caught.
std::unique_ptr<TToken> TTokenRetriever::RetrieveAccessToken(const std::string& AGrantType,
                                                             const std::string& AScope) {
    IRestRequestPtr request = FRequestFactory->CreateRequest();
    request->SetUrl(JoinUrl(FApiUrl, "oauth/token"));
    request->SetMethod("POST");
    request->AddHeader("Content-Type", "application/x-www-form-urlencoded");
    request->AddHeader("Accept", "application/json");
    request->AddHeader("Authorization", BasicAuthorization(FClientId, FClientSecret));
    std::string body;
    AppendQueryParam(body, "grant_type", AGrantType);
    if (!AScope.empty())
        AppendQueryParam(body, "scope", AScope);
    request->AddBody(body);

    const IRestResponsePtr response = request->Execute();
    // Only the exceptions get this wrapper; the parsing below reads the unmasked response, since
    // masking could alter a token that happens to contain the secret's text.
    const IRestResponsePtr citada = std::make_shared<TRespostaSemSegredo>(response, FClientId, FClientSecret);
    const int status = response->StatusCode();
    if (status < 200 || status > 299)
        throw EOpenApiClientException("Request failed", citada);
    TJsonWrapper& json = DefaultJsonWrapper();
    const std::optional<TJsonValue> answer = json.JsonToJsonValue(response->ContentAsString());
    if (!answer || !answer->IsObject())
        throw EOpenApiClientException("Token request failed: the answer is not a JSON object", citada);
    // Points into answer and is reset by each ObjContains call, so it must be read before the next
    // lookup.
    const TJsonValue* member = nullptr;
    auto text = [&](const char* AName) {
        return json.ObjContains(*answer, AName, member) ? json.StringFromJsonValue(member) : std::string();
    };
    if (json.ObjContains(*answer, "error", member))
        throw EOpenApiClientException(
            "Token request failed: " + SemSegredo(json.StringFromJsonValue(member), FClientId, FClientSecret),
            citada);
    auto token = std::make_unique<TToken>();
    token->AccessToken = text("access_token");
    token->TokenType = text("token_type");
    token->RefreshToken = text("refresh_token");
    token->Scope = text("scope");
    // A missing lifetime, or one sent as a string or with a decimal point, counts as 0, and the
    // token is then expired from the start.
    const std::int64_t lifetime =
        json.ObjContains(*answer, "expires_in", member) ? json.Int64FromJsonValue(member) : 0;
    // A lifetime beyond a century is taken as no end, so the date arithmetic cannot overflow.
    constexpr std::int64_t Century = 100LL * 366 * 24 * 3600;
    // A lifetime of 3600 seconds becomes now plus 3,600,000 milliseconds. Negative lifetimes are
    // held at minus one century for the same reason as the upper limit.
    token->ExpiresIn = lifetime > Century ? EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)
                                          : IncMilliSecond(Now(), std::max(lifetime, -Century) * 1000);
    return token;
}

TApiClient::TApiClient(std::string AModelName, std::shared_ptr<IRestRequestFactory> ARequestFactory)
    : FModelName(std::move(AModelName)), FRequestFactory(std::move(ARequestFactory)) {}

void TApiClient::RenewAccessToken() {
    if (FAuthType == TAuthType::BearerToken)
        return;
    TTokenRetriever retriever(FAuthorizationData.AuthApiUrl, FAuthorizationData.ClientId,
                              FAuthorizationData.ClientSecret, FRequestFactory);
    const std::unique_ptr<TToken> token =
        retriever.RetrieveAccessToken(FAuthorizationData.GrantType, FAuthorizationData.Scope);
    // Reached only after a successful retrieval: if the retriever throws, the former token stays
    // in place. The callback gets the stored token itself, so changes it makes reach the
    // Authorization header.
    FAuthorizationData.Token = *token;
    if (FOnTokenRetrieved)
        FOnTokenRetrieved(FAuthorizationData.Token);
}

IRestRequestPtr TApiClient::CreateRequest(const std::string& AUrlPath, const std::string& AHttpMethod) {
    IRestRequestPtr request = FRequestFactory->CreateRequest();
    request->SetUrl(JoinUrl(FUri, AUrlPath));
    request->SetMethod(AHttpMethod);
    return request;
}

void TApiClient::PrepareRequest(IRestRequest& ARequest) {
    // A reference, not a copy, to the token that RenewAccessToken overwrites; validity and renewal
    // time are therefore worked out before the renewal.
    const TToken& token = FAuthorizationData.Token;
    const TDateTime now = Now();
    const bool valid = !token.AccessToken.empty() && now < token.ExpiresIn;
    const TDateTime renewAt =
        IncMilliSecond(token.ExpiresIn, -FAuthorizationData.RenewBeforeExpiration.count());
    // With an expiry at 12:00 and a margin of 5 minutes, a request at 11:56 renews a token that is
    // still valid. If the margin exceeds the token's whole lifetime, each OAuth2 request fetches a
    // new one.
    if (!valid || renewAt < now)
        RenewAccessToken();
    ARequest.AddHeader("client_id", FAuthorizationData.ClientId);
    if (!FAuthorizationData.Token.AccessToken.empty())
        ARequest.AddHeader("Authorization",
                           FAuthorizationData.HeaderPrefix + " " + FAuthorizationData.Token.AccessToken);
    // Runs last, so the callback sees the finished headers and can still change the request.
    if (FOnSendingRequest)
        FOnSendingRequest(ARequest);
}

IRestResponsePtr TApiClient::Execute(const IRestRequestPtr& ARequest) {
    PrepareRequest(*ARequest);
    IRestResponsePtr response = ARequest->Execute();
    if (FOnResponseReceived)
        FOnResponseReceived(*ARequest, *response);
    return response;
}

} // namespace Zuv::Nfse::Api

// Access tokens of the NFS-e web API's authorisation server: the one-shot token retriever (a form-encoded
// client-credentials request to "<server>/oauth/token" with HTTP Basic client authentication) and the API
// client that attaches a token to every request and renews it before it expires.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include "OpenApiRest.h"

namespace Zuv::Nfse::Api {

enum class TAuthType { OAuth2, BearerToken };

struct TToken {
    std::string AccessToken;
    std::string TokenType;
    std::string RefreshToken;
    std::string Scope;
    // The moment the token expires (local time), not a duration.
    TDateTime ExpiresIn;
};

class TTokenRetriever {
public:
    // AApiUrl is the authorisation server's base address (one trailing "/" is dropped).
    TTokenRetriever(std::string AApiUrl, std::string AClientId, std::string AClientSecret,
                    std::shared_ptr<IRestRequestFactory> ARequestFactory = DefaultRequestFactory());
    // POST <base>/oauth/token, form fields grant_type and (when not empty) scope. The token expires the
    // answer's lifetime after now; a lifetime of 0 gives a token already expired. A status outside 200 to 299
    // raises EOpenApiClientException "Request failed"; an answer that is no JSON object, or that holds an
    // "error" member, raises EOpenApiClientException "Token request failed: ..."; transport errors pass.
    std::unique_ptr<TToken> RetrieveAccessToken(const std::string& AGrantType, const std::string& AScope);

private:
    std::string FApiUrl, FClientId, FClientSecret;
    std::shared_ptr<IRestRequestFactory> FRequestFactory;
};

struct TAuthorizationData {
    TToken Token;
    std::string HeaderPrefix = "Bearer";
    std::string AuthApiUrl, GrantType, ClientId, ClientSecret, Scope;
    // How long before Token.ExpiresIn the token is renewed.
    std::chrono::milliseconds RenewBeforeExpiration{0};
};

// A client of one API base address whose requests carry "client_id" and the token. The client requests
// through the REST runtime's requests (no typed models here): CreateRequest on Uri, then Execute.
class TApiClient {
public:
    using TOnTokenRetrieved = std::function<void(TToken& AToken)>;
    using TOnSendingRequest = std::function<void(IRestRequest& ARequest)>;
    using TOnResponseReceived = std::function<void(IRestRequest& ARequest, IRestResponse& AResponse)>;

    explicit TApiClient(std::string AModelName = {},
                        std::shared_ptr<IRestRequestFactory> ARequestFactory = DefaultRequestFactory());

    const std::string& ModelName() const { return FModelName; }
    const std::string& Uri() const { return FUri; }
    void SetUri(std::string AValue) { FUri = std::move(AValue); }
    TAuthType AuthType() const { return FAuthType; }
    void SetAuthType(TAuthType AValue) { FAuthType = AValue; }
    TAuthorizationData& AuthorizationData() { return FAuthorizationData; }
    void SetOnTokenRetrieved(TOnTokenRetrieved AValue) { FOnTokenRetrieved = std::move(AValue); }
    void SetOnSendingRequest(TOnSendingRequest AValue) { FOnSendingRequest = std::move(AValue); }
    void SetOnResponseReceived(TOnResponseReceived AValue) { FOnResponseReceived = std::move(AValue); }

    // For OAuth2 a new token from the authorisation data's server, credentials, grant and scope, copied into
    // AuthorizationData().Token; then OnTokenRetrieved. For BearerToken nothing: the owner sets the token.
    void RenewAccessToken();
    // A request to Uri (one trailing "/" dropped), "/" and the path.
    IRestRequestPtr CreateRequest(const std::string& AUrlPath, const std::string& AHttpMethod);
    // Prepares the request (token renewed when empty, expired or within RenewBeforeExpiration of its end;
    // "client_id"; "Authorization" with the prefix and the token; OnSendingRequest), executes it and hands
    // the answer to OnResponseReceived. The status is the caller's to check.
    IRestResponsePtr Execute(const IRestRequestPtr& ARequest);

private:
    void PrepareRequest(IRestRequest& ARequest);

    std::string FModelName, FUri;
    std::shared_ptr<IRestRequestFactory> FRequestFactory;
    TAuthType FAuthType = TAuthType::OAuth2;
    TAuthorizationData FAuthorizationData;
    TOnTokenRetrieved FOnTokenRetrieved;
    TOnSendingRequest FOnSendingRequest;
    TOnResponseReceived FOnResponseReceived;
};

} // namespace Zuv::Nfse::Api

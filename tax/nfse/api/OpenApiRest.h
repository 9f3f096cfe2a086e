// The contracts and base classes of the REST client runtime under the NFS-e web API client: requests that
// follow redirects themselves, responses, the configuration, the base service and client, the exception of a
// refused request and the client-credentials tokens.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "OpenApiJson.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"

namespace Zuv::Nfse::Api {

class IRestResponse {
public:
    virtual ~IRestResponse() = default;
    virtual int StatusCode() = 0;
    // The content decoded by the response's character set (UTF-8 when it names none).
    virtual std::string ContentAsString() = 0;
    // The content as received, inflated when its encoding is gzip or deflate; read once and kept.
    virtual const TBytes& ContentAsBytes() = 0;
    // The header's value; empty when the response has none.
    virtual std::string GetHeader(std::string_view AName) = 0;
};
using IRestResponsePtr = std::shared_ptr<IRestResponse>;

class IRestLogger {
public:
    virtual ~IRestLogger() = default;
    // Just before a request is sent, with the final URL; ALogId is the logger's own name for the exchange.
    virtual void LogRequest(const std::string& AMethod, const std::string& AUrl, const std::string* ABody,
                            std::string& ALogId) = 0;
    virtual void LogResponse(const std::string& AMethod, const std::string& AUrl, const std::string& ALogId,
                             const IRestResponsePtr& AResponse) = 0;
};

// Names and values in the order of their first addition; names compare without regard to case and occur once.
class TNameValueList {
public:
    using TItem = std::pair<std::string, std::string>;
    // Replaces the value of an entry of that name in its place; an empty value removes the entry.
    void Set(std::string_view AName, std::string AValue);
    void Remove(std::string_view AName);
    void Clear() { FItems.clear(); }
    // Empty when missing.
    std::string Get(std::string_view AName) const;
    bool Exists(std::string_view AName) const;
    const std::vector<TItem>& Items() const { return FItems; }

private:
    std::vector<TItem> FItems;
};

class IRestRequest {
public:
    virtual ~IRestRequest() = default;
    virtual void SetUrl(const std::string& AUrl) = 0;
    virtual void SetMethod(const std::string& AHttpMethod) = 0;
    virtual void SetLogger(std::shared_ptr<IRestLogger> ALogger) = 0;
    // An empty value removes the parameter or header of that name, so it is not sent.
    virtual void AddQueryParam(const std::string& AName, const std::string& AValue) = 0;
    virtual void AddUrlParam(const std::string& AName, const std::string& AValue) = 0;
    virtual void AddHeader(const std::string& AName, const std::string& AValue) = 0;
    // Replaces the body; empty means no body.
    virtual void AddBody(const std::string& AValue) = 0;
    // Sends the request and follows up to five redirects; transport failures raise their own errors.
    virtual IRestResponsePtr Execute() = 0;
};
using IRestRequestPtr = std::shared_ptr<IRestRequest>;

// The base of every request: the URL template, method, parameters, headers and body, and the redirects.
class TRestRequest : public IRestRequest {
public:
    void SetUrl(const std::string& AUrl) override { FUrl = AUrl; }
    void SetMethod(const std::string& AHttpMethod) override { FMethod = AHttpMethod; }
    void SetLogger(std::shared_ptr<IRestLogger> ALogger) override { FLogger = std::move(ALogger); }
    void AddQueryParam(const std::string& AName, const std::string& AValue) override;
    void AddUrlParam(const std::string& AName, const std::string& AValue) override;
    void AddHeader(const std::string& AName, const std::string& AValue) override;
    void AddBody(const std::string& AValue) override;

    // Redirects (300, 301, 302, 303, 307, 308 with a Location) are followed here: a relative Location is
    // resolved against the URL the request went to; URL and query parameters, "Authorization" and "Cookie"
    // never follow; 303, and 301 or 302 after POST, become GET without body and content headers. The sixth
    // redirect answer is returned as it is. A redirect from https to plain http off the loopback is refused
    // with EOpenApiClientException carrying the redirect answer.
    IRestResponsePtr Execute() override;

    // The URL template with every "{name}" of a URL parameter replaced (names without regard to case) by its
    // encoded value, then "?" and the query parameters when there are any.
    std::string BuildUrl() const;

    const std::string& Url() const { return FUrl; }
    const std::string& Method() const { return FMethod; }
    const std::string& Body() const { return FBody; }
    const TNameValueList& Headers() const { return FHeaders; }
    const TNameValueList& QueryParams() const { return FQueryParams; }
    const TNameValueList& UrlParams() const { return FUrlParams; }
    const std::shared_ptr<IRestLogger>& Logger() const { return FLogger; }

protected:
    virtual std::string EncodeUrlParam(const std::string& AValue) const;
    // Sends the request once.
    virtual IRestResponsePtr InternalExecute() = 0;

private:
    std::string FUrl;
    std::string FMethod;
    TNameValueList FQueryParams, FUrlParams, FHeaders;
    std::string FBody;
    std::shared_ptr<IRestLogger> FLogger;
};

class IRestRequestFactory {
public:
    virtual ~IRestRequestFactory() = default;
    virtual IRestRequestPtr CreateRequest() = 0;
};

// The process-wide factory of requests over the HTTP client (made on first use, lives to the end).
std::shared_ptr<IRestRequestFactory> DefaultRequestFactory();

using TExecuteRequestProc = std::function<void(const IRestRequestPtr& ARequest, IRestResponsePtr& AResponse)>;

class IRestConfig {
public:
    virtual ~IRestConfig() = default;
    virtual std::string AccessToken() const = 0;
    virtual std::string BaseUrl() const = 0;
    virtual void SetAccessToken(const std::string& AValue) = 0;
    virtual void SetBaseUrl(const std::string& AValue) = 0;
    virtual std::shared_ptr<IRestRequestFactory> RequestFactory() const = 0;
    virtual void SetRequestFactory(std::shared_ptr<IRestRequestFactory> AValue) = 0;
    virtual std::shared_ptr<IRestLogger> Logger() const = 0;
    virtual void SetLogger(std::shared_ptr<IRestLogger> AValue) = 0;
    virtual TExecuteRequestProc OnExecuteRequest() const = 0;
    virtual void SetOnExecuteRequest(TExecuteRequestProc AValue) = 0;
};
using IRestConfigPtr = std::shared_ptr<IRestConfig>;

// Generated clients derive their configuration from it and set the base URL in their constructor.
class TCustomRestConfig : public IRestConfig {
public:
    // RequestFactory is DefaultRequestFactory; the rest is empty.
    TCustomRestConfig();
    std::string AccessToken() const override { return FAccessToken; }
    std::string BaseUrl() const override { return FBaseUrl; }
    void SetAccessToken(const std::string& AValue) override { FAccessToken = AValue; }
    void SetBaseUrl(const std::string& AValue) override { FBaseUrl = AValue; }
    std::shared_ptr<IRestRequestFactory> RequestFactory() const override { return FRequestFactory; }
    void SetRequestFactory(std::shared_ptr<IRestRequestFactory> AValue) override {
        FRequestFactory = std::move(AValue);
    }
    std::shared_ptr<IRestLogger> Logger() const override { return FLogger; }
    void SetLogger(std::shared_ptr<IRestLogger> AValue) override { FLogger = std::move(AValue); }
    TExecuteRequestProc OnExecuteRequest() const override { return FOnExecuteRequest; }
    void SetOnExecuteRequest(TExecuteRequestProc AValue) override { FOnExecuteRequest = std::move(AValue); }

private:
    std::string FBaseUrl, FAccessToken;
    std::shared_ptr<IRestRequestFactory> FRequestFactory;
    std::shared_ptr<IRestLogger> FLogger;
    TExecuteRequestProc FOnExecuteRequest;
};

// A request answered with a status outside 200 to 299 (or a refused redirect). The message is AMsg, CR LF,
// "status: " and the status, and, when the content is not empty, CR LF, "Response: " and its first 512
// characters.
class EOpenApiClientException : public Platform::Rtl::Exception {
public:
    EOpenApiClientException(const std::string& AMsg, IRestResponsePtr AResponse);
    const char* ClassName() const noexcept override { return "EOpenApiClientException"; }
    const IRestResponsePtr& Response() const { return FResponse; }

private:
    IRestResponsePtr FResponse;
};

// The base of every endpoint service: authorised requests, the status check and the JSON converter.
class TCustomRestService {
public:
    explicit TCustomRestService(IRestConfigPtr AConfig);
    virtual ~TCustomRestService();
    const IRestConfigPtr& Config() const { return FConfig; }
    // Made by CreateConverter on first use and kept.
    TCustomJsonConverter& Converter();

protected:
    // EOpenApiClientException "Request failed" for a status outside 200 to 299.
    virtual void CheckResponseStatus(const IRestResponsePtr& AResponse);
    virtual std::unique_ptr<TCustomJsonConverter> CreateConverter();
    // The configuration's execution hook may answer the request; otherwise the request is executed.
    virtual IRestResponsePtr ExecuteRequest(const IRestRequestPtr& ARequest);
    // The base URL (one trailing "/" dropped), "/" and the path; "Authorization: Bearer <token>" when the
    // configuration holds a token, and its logger. EArgumentException "Invalid BaseUrl" for an empty base
    // URL, and for a plain http one off the loopback.
    virtual IRestRequestPtr CreateRequest(const std::string& AUrlPath, const std::string& AHttpMethod);

private:
    IRestConfigPtr FConfig;
    std::unique_ptr<TCustomJsonConverter> FConverter;
};

class IRestClient {
public:
    virtual ~IRestClient() = default;
    virtual IRestConfigPtr Config() const = 0;
};

class TCustomRestClient : public IRestClient {
public:
    explicit TCustomRestClient(IRestConfigPtr AConfig) : FConfig(std::move(AConfig)) {}
    IRestConfigPtr Config() const override { return FConfig; }

private:
    IRestConfigPtr FConfig;
};

// Tokens of the client-credentials grant.
class ITokenData {
public:
    virtual ~ITokenData() = default;
    virtual std::string AccessToken() const = 0;
    virtual TDateTime ExpirationTime() const = 0;
    virtual std::string RefreshToken() const = 0;
};
using ITokenDataPtr = std::shared_ptr<ITokenData>;

class TTokenData : public ITokenData {
public:
    // AExpiresIn in seconds; below 1 the token never expires (31/12/9999 23:59:59.999), otherwise it expires
    // that long after now (local time).
    TTokenData(std::string AAccessToken, std::int64_t AExpiresIn, std::string ARefreshToken);
    TTokenData(std::string AAccessToken, TDateTime AExpirationTime, std::string ARefreshToken);
    std::string AccessToken() const override { return FAccessToken; }
    TDateTime ExpirationTime() const override { return FExpirationTime; }
    std::string RefreshToken() const override { return FRefreshToken; }

private:
    std::string FAccessToken;
    TDateTime FExpirationTime;
    std::string FRefreshToken;
};

class ITokenProvider {
public:
    virtual ~ITokenProvider() = default;
    virtual ITokenDataPtr RetrieveToken() = 0;
};

class IClientCredencialsTokenProvider : public ITokenProvider {
public:
    virtual std::string ClientId() const = 0;
    virtual std::string ClientSecret() const = 0;
    virtual std::string Scope() const = 0;
    virtual std::string TokenEndpoint() const = 0;
    virtual void SetClientId(const std::string& AValue) = 0;
    virtual void SetClientSecret(const std::string& AValue) = 0;
    virtual void SetScope(const std::string& AValue) = 0;
    virtual void SetTokenEndpoint(const std::string& AValue) = 0;
    virtual ITokenDataPtr UpdateToken(const std::string& ARefreshToken) = 0;
};

// Form-encoded token requests to the full token endpoint URL with HTTP Basic client authentication. It keeps
// no token: each call returns new token data.
class TClientCredentialsTokenProvider : public IClientCredencialsTokenProvider {
public:
    TClientCredentialsTokenProvider();
    TClientCredentialsTokenProvider(TJsonWrapper& AJson, std::shared_ptr<IRestRequestFactory> AReqFactory);

    std::string ClientId() const override { return FClientId; }
    std::string ClientSecret() const override { return FClientSecret; }
    std::string Scope() const override { return FScope; }
    std::string TokenEndpoint() const override { return FTokenEndpoint; }
    void SetClientId(const std::string& AValue) override { FClientId = AValue; }
    void SetClientSecret(const std::string& AValue) override { FClientSecret = AValue; }
    void SetScope(const std::string& AValue) override { FScope = AValue; }
    void SetTokenEndpoint(const std::string& AValue) override { FTokenEndpoint = AValue; }

    // grant_type=client_credentials[&scope=...], Basic authentication always (also with empty credentials).
    ITokenDataPtr RetrieveToken() override;
    // grant_type=refresh_token&refresh_token=...[&scope=...], Basic authentication only with credentials.
    ITokenDataPtr UpdateToken(const std::string& ARefreshToken) override;
    // EOpenApiClientException for a status outside 200 to 299 ("Token request failed with status code N"), a
    // content type other than exactly "application/json" ("Token requested failed: unexpected response
    // content type") and an "error" member ("Token request failed: <error>[ - <error_description>]"); no
    // token data when the content is not a JSON object.
    ITokenDataPtr ProcessTokenResponse(const IRestResponsePtr& AResponse);

private:
    IRestRequestPtr NewTokenRequest(bool ABasicAuthentication, const std::string& ABody);

    std::string FClientId, FClientSecret, FTokenEndpoint, FScope;
    TJsonWrapper* FJson;
    std::shared_ptr<IRestRequestFactory> FRequestFactory;
};

// The HTTP Basic value of a client id and secret: "Basic " and the Base64 of "id:secret" in UTF-8.
std::string BasicAuthorization(const std::string& AClientId, const std::string& AClientSecret);

} // namespace Zuv::Nfse::Api

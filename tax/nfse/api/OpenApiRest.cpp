// Requests with their redirects, the configuration, the base service, the exception of a refused request and
// the client-credentials token provider.
#include "OpenApiRest.h"

#include "Platform.Rtl.Text.h"

namespace Zuv::Nfse::Api {

using namespace Platform::Rtl;

// Searching before appending keeps each name unique, which Get relies on when it returns the first
// match. Setting "Accept" and then "ACCEPT" leaves one entry, in its old position and with the
// first spelling. Removal on an empty value is also how AddQueryParam, AddUrlParam and AddHeader
// drop an entry.
void TNameValueList::Set(std::string_view AName, std::string AValue) {
    if (AValue.empty()) {
        Remove(AName);
        return;
    }
    for (auto& item : FItems)
        if (SameText(item.first, AName)) {
            item.second = std::move(AValue);
            return;
        }
    FItems.emplace_back(std::string(AName), std::move(AValue));
}

void TNameValueList::Remove(std::string_view AName) {
    std::erase_if(FItems, [&](const TItem& item) { return SameText(item.first, AName); });
}

// An empty result can only mean a missing entry, because Set never stores an empty value.
std::string TNameValueList::Get(std::string_view AName) const {
    for (const auto& item : FItems)
        if (SameText(item.first, AName))
            return item.second;
    return {};
}

bool TNameValueList::Exists(std::string_view AName) const {
    for (const auto& item : FItems)
        if (SameText(item.first, AName))
            return true;
    return false;
}

void TRestRequest::AddQueryParam(const std::string& AName, const std::string& AValue) {
    FQueryParams.Set(AName, AValue);
}
void TRestRequest::AddUrlParam(const std::string& AName, const std::string& AValue) {
    FUrlParams.Set(AName, AValue);
}
void TRestRequest::AddHeader(const std::string& AName, const std::string& AValue) {
    FHeaders.Set(AName, AValue);
}
void TRestRequest::AddBody(const std::string& AValue) {
    FBody = AValue;
}

// Derived requests can override this to change how URL parameters are encoded. Query parameters do
// not pass through here; BuildUrl hands them to AppendQueryParam.
std::string TRestRequest::EncodeUrlParam(const std::string& AValue) const {
    return UrlEncode(AValue);
}

namespace {

// Every occurrence of the placeholder, its name compared without regard to case (ASCII).
void ReplacePlaceholder(std::string& AUrl, const std::string& APlaceholder, const std::string& AValue) {
    // The search runs on an upper-cased copy while the text is taken from the original, which
    // works because ASCII upper-casing keeps every byte at its position. With "/nfse/{Chave}/x",
    // "{chave}" and "12", the match is at 6, "/nfse/" and "12" are written, and copying goes on
    // from 13 with "/x".
    const std::string upperUrl = AsciiUpperCase(AUrl);
    const std::string upperPlaceholder = AsciiUpperCase(APlaceholder);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = upperUrl.find(upperPlaceholder); at != std::string::npos;
         at = upperUrl.find(upperPlaceholder, from)) {
        out.append(AUrl, from, at - from);
        out += AValue;
        // This is a position in the original text, so an inserted value is not searched again for
        // the same placeholder. The placeholder holds at least its two braces, so the loop moves
        // forward each time.
        from = at + APlaceholder.size();
    }
    out.append(AUrl, from);
    AUrl = std::move(out);
}

// Any other 3xx status, such as 304, is not followed and goes back to the caller as the answer.
bool IsRedirect(int AStatus) {
    return AStatus == 300 || AStatus == 301 || AStatus == 302 || AStatus == 303 || AStatus == 307 ||
           AStatus == 308;
}

} // namespace

// Builds from the fields without changing them, so Execute can call it to learn the address of the
// coming send. A URL parameter whose placeholder is not in the template has no effect.
std::string TRestRequest::BuildUrl() const {
    std::string url = FUrl;
    for (const auto& [name, value] : FUrlParams.Items())
        ReplacePlaceholder(url, "{" + name + "}", EncodeUrlParam(value));
    std::string query;
    for (const auto& [name, value] : FQueryParams.Items())
        AppendQueryParam(query, name, value);
    if (!query.empty())
        url += "?" + query;
    return url;
}

// Following a redirect rewrites the request itself: URL, parameters, headers and possibly method
// and body. Running the same object again therefore starts from the redirected state, not from
// what the caller first set up. At most six sends happen, the first one and five redirects.
IRestResponsePtr TRestRequest::Execute() {
    constexpr int MaxRedirects = 5;
    int redirects = 0;
    for (;;) {
        // Taken before FUrl is replaced: a relative Location needs the expanded address as its
        // base, and FUrl may still be a template with placeholders.
        const std::string sentTo = BuildUrl();
        IRestResponsePtr response = InternalExecute();
        const int status = response->StatusCode();
        if (!IsRedirect(status))
            return response;
        const std::string location = response->GetHeader("Location");
        if (location.empty())
            return response;
        FUrl = ResolveUrl(sentTo, location);
        // Redirects one to five give counts up to 5 and go on; the sixth makes the count 6 and its
        // answer is returned without another send.
        if (++redirects > MaxRedirects)
            return response;
        // Checked on every hop before anything goes to the new address. Only the step from https
        // down to http is refused; a chain that began with http may go on over http.
        std::string fromScheme, fromHost, toScheme, toHost;
        if (SplitUrl(sentTo, fromScheme, fromHost) && fromScheme == "https" &&
            SplitUrl(FUrl, toScheme, toHost) && toScheme == "http" && !IsLoopbackHost(toHost))
            throw EOpenApiClientException("Redirect from https to http refused: " + FUrl, response);
        // The Location is already a complete address. Kept query parameters would be appended to
        // it again, and kept URL parameters could replace text in it that looks like a
        // placeholder.
        FUrlParams.Clear();
        FQueryParams.Clear();
        // Credentials are dropped on every redirect, even one that stays on the same host, so the
        // target sees the request without them.
        FHeaders.Remove("Authorization");
        FHeaders.Remove("Cookie");
        // Other combinations keep method and body: a PUT answered with 302 is sent again as PUT,
        // and 307 or 308 repeat even a POST.
        if (status == 303 || ((status == 301 || status == 302) && SameText(FMethod, "POST"))) {
            FMethod = "GET";
            FBody.clear();
            // These headers describe the body just cleared and would announce content that the GET
            // no longer carries.
            for (const char* name : {"Content-Encoding", "Content-Language", "Content-Location",
                                     "Content-Type", "Content-Length", "Digest", "Last-Modified"})
                FHeaders.Remove(name);
        }
    }
}

TCustomRestConfig::TCustomRestConfig() : FRequestFactory(DefaultRequestFactory()) {}

namespace {

// The first ACount code points of UTF-8 text.
std::string FirstCharacters(const std::string& AText, std::size_t ACount) {
    std::size_t at = 0;
    for (std::size_t n = 0; at < AText.size() && n < ACount; ++n) {
        // One step takes a lead byte and then its continuation bytes (10xxxxxx), so the cut never
        // splits a character. For "São" and a count of 2, the position goes to 1 and then to 3,
        // giving the three bytes of "Sã".
        ++at;
        while (at < AText.size() && (static_cast<unsigned char>(AText[at]) & 0xC0) == 0x80)
            ++at;
    }
    return AText.substr(0, at);
}

// Without a response the message reports status 0 and ends there.
std::string ExceptionMessage(const std::string& AMsg, const IRestResponsePtr& AResponse) {
    std::string message = AMsg + "\r\nstatus: " + std::to_string(AResponse ? AResponse->StatusCode() : 0);
    if (!AResponse)
        return message;
    std::string content;
    try {
        content = AResponse->ContentAsString();
    } catch (const Platform::Rtl::Exception&) {
        // Content that cannot be decoded (damaged compression, unknown character set) must not hide the
        // status.
    }
    if (!content.empty())
        message += "\r\nResponse: " + FirstCharacters(content, 512);
    return message;
}

} // namespace

// The base class is initialised before FResponse, so the message is built while AResponse still
// holds the response; only then is it moved into the member.
EOpenApiClientException::EOpenApiClientException(const std::string& AMsg, IRestResponsePtr AResponse)
    : Platform::Rtl::Exception(ExceptionMessage(AMsg, AResponse)), FResponse(std::move(AResponse)) {}

TCustomRestService::TCustomRestService(IRestConfigPtr AConfig) : FConfig(std::move(AConfig)) {}
TCustomRestService::~TCustomRestService() = default;

// Creation waits for the first call because CreateConverter is virtual, and a call from the base
// constructor would not reach a derived override.
TCustomJsonConverter& TCustomRestService::Converter() {
    if (!FConverter)
        FConverter = CreateConverter();
    return *FConverter;
}

// ExecuteRequest does not call this, so an endpoint method has to do it before reading the
// content. A redirect answer that Execute returned unfollowed also counts as a failure here.
void TCustomRestService::CheckResponseStatus(const IRestResponsePtr& AResponse) {
    const int status = AResponse->StatusCode();
    if (status < 200 || status > 299)
        throw EOpenApiClientException("Request failed", AResponse);
}

std::unique_ptr<TCustomJsonConverter> TCustomRestService::CreateConverter() {
    return std::make_unique<TCustomJsonConverter>(DefaultJsonWrapper());
}

// The hook gets the request before it is sent and may change it. If it leaves the response null,
// the request is executed here, so a hook that sends the request itself must store the answer or
// it goes out twice.
IRestResponsePtr TCustomRestService::ExecuteRequest(const IRestRequestPtr& ARequest) {
    IRestResponsePtr response;
    if (const auto hook = FConfig->OnExecuteRequest())
        hook(ARequest, response);
    if (!response)
        response = ARequest->Execute();
    return response;
}

IRestRequestPtr TCustomRestService::CreateRequest(const std::string& AUrlPath,
                                                  const std::string& AHttpMethod) {
    IRestRequestPtr request = FConfig->RequestFactory()->CreateRequest();
    std::string url = FConfig->BaseUrl();
    if (url.empty())
        throw EArgumentException("Invalid BaseUrl");
    // The address is checked before the access token is attached further down.
    if (!IsAllowedUrl(url))
        throw EArgumentException(
            "Invalid BaseUrl: only https, or http on this machine's loopback, is accepted");
    // Exactly one slash joins the parts in the usual cases: a base ending in "/api/" and the path
    // "nfse" give "/api/nfse". With an empty path the URL ends without the dropped slash.
    if (url.back() == '/')
        url.pop_back();
    if (!AUrlPath.empty() && AUrlPath.front() != '/')
        url += '/';
    url += AUrlPath;
    request->SetUrl(url);
    request->SetMethod(AHttpMethod);
    if (const std::string token = FConfig->AccessToken(); !token.empty())
        request->AddHeader("Authorization", "Bearer " + token);
    if (const auto logger = FConfig->Logger())
        request->SetLogger(logger);
    return request;
}

namespace {

TDateTime ExpirationAfter(std::int64_t ASeconds) {
    // A lifetime beyond a century is taken as no end, so the date arithmetic cannot overflow.
    constexpr std::int64_t Century = 100LL * 366 * 24 * 3600;
    // A lifetime of 3600 becomes now plus 3,600,000 milliseconds. Zero, the value
    // ProcessTokenResponse passes when the answer names no lifetime, gives the far end date.
    if (ASeconds < 1 || ASeconds > Century)
        return EncodeDateTime(9999, 12, 31, 23, 59, 59, 999);
    return IncMilliSecond(Now(), ASeconds * 1000);
}

} // namespace

TTokenData::TTokenData(std::string AAccessToken, std::int64_t AExpiresIn, std::string ARefreshToken)
    : FAccessToken(std::move(AAccessToken)), FExpirationTime(ExpirationAfter(AExpiresIn)),
      FRefreshToken(std::move(ARefreshToken)) {}

// The moment is stored as given; only the overload taking seconds reads the clock and applies the
// limits.
TTokenData::TTokenData(std::string AAccessToken, TDateTime AExpirationTime, std::string ARefreshToken)
    : FAccessToken(std::move(AAccessToken)), FExpirationTime(AExpirationTime),
      FRefreshToken(std::move(ARefreshToken)) {}

// For "a" and "b" the encoded text is "a:b", giving "Basic YTpi". The id must not contain a colon,
// because the receiver splits at the first one.
std::string BasicAuthorization(const std::string& AClientId, const std::string& AClientSecret) {
    return "Basic " + EncodeBase64(AClientId + ":" + AClientSecret);
}

TClientCredentialsTokenProvider::TClientCredentialsTokenProvider()
    : FJson(&DefaultJsonWrapper()), FRequestFactory(DefaultRequestFactory()) {}

// The JSON wrapper is kept as a plain pointer and must outlive the provider; the factory is
// shared.
TClientCredentialsTokenProvider::TClientCredentialsTokenProvider(
    TJsonWrapper& AJson, std::shared_ptr<IRestRequestFactory> AReqFactory)
    : FJson(&AJson), FRequestFactory(std::move(AReqFactory)) {}

IRestRequestPtr TClientCredentialsTokenProvider::NewTokenRequest(bool ABasicAuthentication,
                                                                 const std::string& ABody) {
    IRestRequestPtr request = FRequestFactory->CreateRequest();
    request->SetUrl(FTokenEndpoint);
    request->SetMethod("POST");
    request->AddHeader("Content-Type", "application/x-www-form-urlencoded");
    if (ABasicAuthentication)
        request->AddHeader("Authorization", BasicAuthorization(FClientId, FClientSecret));
    request->AddBody(ABody);
    return request;
}

ITokenDataPtr TClientCredentialsTokenProvider::RetrieveToken() {
    std::string body;
    AppendQueryParam(body, "grant_type", "client_credentials");
    if (!FScope.empty())
        AppendQueryParam(body, "scope", FScope);
    return ProcessTokenResponse(NewTokenRequest(true, body)->Execute());
}

// Either an id or a secret is enough for the Basic header to be sent; with both empty, the refresh
// token goes alone in the body.
ITokenDataPtr TClientCredentialsTokenProvider::UpdateToken(const std::string& ARefreshToken) {
    std::string body;
    AppendQueryParam(body, "grant_type", "refresh_token");
    AppendQueryParam(body, "refresh_token", ARefreshToken);
    if (!FScope.empty())
        AppendQueryParam(body, "scope", FScope);
    return ProcessTokenResponse(
        NewTokenRequest(!FClientId.empty() || !FClientSecret.empty(), body)->Execute());
}

// The checks run in order, so an error object sent with status 400 stops at the first one, and its
// text appears only as the response part of the exception message.
ITokenDataPtr TClientCredentialsTokenProvider::ProcessTokenResponse(const IRestResponsePtr& AResponse) {
    const int status = AResponse->StatusCode();
    if (status < 200 || status >= 300)
        throw EOpenApiClientException("Token request failed with status code " + std::to_string(status),
                                      AResponse);
    if (!SameText(AResponse->GetHeader("Content-Type"), "application/json"))
        throw EOpenApiClientException("Token requested failed: unexpected response content type", AResponse);
    // RetrieveToken and UpdateToken pass this null on, so their callers must test the result
    // before using it.
    const std::optional<TJsonValue> json = FJson->JsonToJsonValue(AResponse->ContentAsString());
    if (!json || !FJson->IsObject(&*json))
        return nullptr;
    const TJsonValue* member = nullptr;
    // The presence of the member decides, not its content: even a null "error" raises the
    // exception, with empty error text. The text is copied before the next lookup, which reuses
    // the same pointer.
    if (FJson->ObjContains(*json, "error", member)) {
        const std::string error = FJson->StringFromJsonValue(member);
        std::string description;
        if (FJson->ObjContains(*json, "error_description", member))
            description = FJson->StringFromJsonValue(member);
        if (!description.empty())
            description = " - " + description;
        throw EOpenApiClientException("Token request failed: " + error + description, AResponse);
    }
    // Members missing from the answer keep these defaults, so token data can come back with an
    // empty access or refresh token.
    std::string accessToken, refreshToken;
    std::int64_t expiresIn = 0;
    if (FJson->ObjContains(*json, "access_token", member))
        accessToken = FJson->StringFromJsonValue(member);
    if (FJson->ObjContains(*json, "expires_in", member))
        expiresIn = FJson->IntegerFromJsonValue(member);
    if (FJson->ObjContains(*json, "refresh_token", member))
        refreshToken = FJson->StringFromJsonValue(member);
    return std::make_shared<TTokenData>(std::move(accessToken), expiresIn, std::move(refreshToken));
}

} // namespace Zuv::Nfse::Api

// Requests, responses and their factory over the HTTP client (libcurl): automatic redirects off, the content
// inflated here (gzip, deflate) and decoded by its character set.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "OpenApiRest.h"

namespace Zuv::Nfse::Api {

// A request that failed below HTTP: name resolution, connection, time-out, TLS, a URL that is refused.
ZUV_DECLARE_EXCEPTION(ENetHttpClientException, Platform::Rtl::Exception)
// The server did not answer within the time limit.
ZUV_DECLARE_EXCEPTION(ENetHttpTimeoutException, ENetHttpClientException)
// No connection could be made: refused, or the host name is not known.
ZUV_DECLARE_EXCEPTION(ENetHttpConnectException, ENetHttpClientException)
// A content character set that is not known.
ZUV_DECLARE_EXCEPTION(EEncodingError, Platform::Rtl::Exception)

// A call that hangs ends through the transport error: connecting may take Connect, the whole exchange Total.
struct THttpClientTimeouts {
    std::chrono::milliseconds Connect{15'000};
    std::chrono::milliseconds Total{60'000};
};

// What OnClientCreated receives: the client's handle (a libcurl easy handle, every option already set), the
// request it is about to send and the time limits handed to libcurl (CURLOPT_CONNECTTIMEOUT_MS,
// CURLOPT_TIMEOUT_MS).
struct THttpClientHandle {
    void* Curl = nullptr;
    std::string Method;
    std::string Url;
    THttpClientTimeouts Timeouts;
};
using TOnClientCreated = std::function<void(THttpClientHandle& AClient)>;

class THttpRestRequest : public TRestRequest {
public:
    explicit THttpRestRequest(TOnClientCreated AOnClientCreated = {}, THttpClientTimeouts ATimeouts = {});

protected:
    // One exchange over a new client. Plain http is sent only to the loopback; header names and values with
    // line breaks are refused (ENetHttpClientException either way, nothing is sent).
    IRestResponsePtr InternalExecute() override;

private:
    TOnClientCreated FOnClientCreated;
    THttpClientTimeouts FTimeouts;
};

class THttpRestResponse : public IRestResponse {
public:
    using THeaders = std::vector<std::pair<std::string, std::string>>;
    THttpRestResponse(int AStatusCode, THeaders AHeaders, std::string AContent);

    int StatusCode() override { return FStatusCode; }
    // UTF-8 unless Content-Type names another charset (decoded with iconv); bytes that do not decode become
    // U+FFFD. EEncodingError for an unknown character set.
    std::string ContentAsString() override;
    // Inflated for "Content-Encoding: gzip" or "deflate" (zlib format), read once and kept. A damaged stream
    // raises Zof::EZDecompressionError.
    const TBytes& ContentAsBytes() override;
    std::string GetHeader(std::string_view AName) override;
    const THeaders& Headers() const { return FHeaders; }

private:
    int FStatusCode;
    THeaders FHeaders;
    std::string FContent;
    TBytes FBytes;
    bool FBytesLoaded = false;
};

class THttpRestRequestFactory : public IRestRequestFactory {
public:
    IRestRequestPtr CreateRequest() override;
    const TOnClientCreated& OnClientCreated() const { return FOnClientCreated; }
    void SetOnClientCreated(TOnClientCreated AValue) { FOnClientCreated = std::move(AValue); }
    const THttpClientTimeouts& Timeouts() const { return FTimeouts; }
    void SetTimeouts(THttpClientTimeouts AValue) { FTimeouts = AValue; }

private:
    TOnClientCreated FOnClientCreated;
    THttpClientTimeouts FTimeouts;
};

} // namespace Zuv::Nfse::Api

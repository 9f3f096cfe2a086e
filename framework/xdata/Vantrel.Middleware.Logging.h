// The request and response logging middleware: one request record per request and one response record per
// response that sends headers, written through the module's logger.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include "Platform.Http.Context.h"
#include "Vantrel.Logging.h"
#include "Vantrel.XData.Server.Middleware.h"

namespace Vantrel::XData {

// What the logs keep of a request or response. Values of "Authorization", "Cookie", "Set-Cookie",
// "X-Auth-Token", "X-Api-Key" and of any header whose name holds token, key, secret, senha or password are
// never stored; query parameters named so, body fields named like senha, password, secret or token (whole
// arrays and objects under them), bearer tokens, and the whole body of a login request are replaced by "***";
// the stored body is cut at MaxContent bytes (the content length still counts every byte).
class THttpLogMasking {
public:
    THttpLogMasking() = delete;
    static constexpr std::size_t DefaultMaxContent = 16 * 1024;
    // Header lines "Name: value" each ending with CR LF.
    static std::string HeaderLines(const Platform::Http::THttpHeaders& AHeaders);
    // Body bytes as UTF-8 text: a UTF-8 byte-order mark is dropped, bytes that are not UTF-8 are read as
    // Windows-1252; then masked and cut.
    static std::string Content(std::string_view ABytes, std::size_t AMaxContent);
    // The query with the values of secret-named parameters and anything shaped like a token masked.
    static std::string Query(std::string_view AQuery);
    // Whether the path, percent escapes decoded, ends in the segment "Login" (any case).
    static bool IsLoginPath(std::string_view APath);
};

// Copies every byte of a response body on its way to the writer it replaces (up to the logged maximum) and
// writes the response record when the response releases it.
class THttpRawResponseLoggingStream {
public:
    THttpRawResponseLoggingStream(Platform::Http::THttpServerResponse& AResponse,
                                  std::shared_ptr<Vantrel::Core::IVLogger> ALogger, std::size_t AMaxContent);
    ~THttpRawResponseLoggingStream();
    THttpRawResponseLoggingStream(const THttpRawResponseLoggingStream&) = delete;
    THttpRawResponseLoggingStream& operator=(const THttpRawResponseLoggingStream&) = delete;
    void Write(const char* AData, std::size_t ACount);
    void Flush();
    // The request answered, for the response record's one-line form.
    void SetRequest(std::string AMethod, std::string APath, std::chrono::steady_clock::time_point AStart) {
        FRequestMethod = std::move(AMethod);
        FRequestPath = std::move(APath);
        FStart = AStart;
    }

private:
    std::string FRequestMethod, FRequestPath;
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
    std::string FStatusReason;
    std::string FHeaders;
    Platform::Http::THttpServerResponse& FResponse;
    std::shared_ptr<Vantrel::Core::IVLogger> FLogger;
    std::string FLogStream;
    std::int64_t FCount = 0;
    std::size_t FMaxContent;
    std::shared_ptr<Platform::Http::IHttpResponseBodyWriter> FNext;
};

class THttpRawResponseBodyLoggingWriter final : public Platform::Http::IHttpResponseBodyWriter {
public:
    THttpRawResponseBodyLoggingWriter(Platform::Http::THttpServerResponse& AResponse,
                                      std::shared_ptr<Vantrel::Core::IVLogger> ALogger,
                                      std::size_t AMaxContent = THttpLogMasking::DefaultMaxContent);
    THttpRawResponseLoggingStream& Stream() { return *FStream; }
    void Write(const char* AData, std::size_t ACount) override { FStream->Write(AData, ACount); }
    void Flush() override { FStream->Flush(); }

private:
    std::unique_ptr<THttpRawResponseLoggingStream> FStream;
};

class TLoggingMiddleware : public THttpServerMiddleware {
public:
    explicit TLoggingMiddleware(std::shared_ptr<Vantrel::Core::IVLogger> ALogger,
                                std::size_t AMaxContent = THttpLogMasking::DefaultMaxContent);
    void ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) override;

private:
    std::shared_ptr<Vantrel::Core::IVLogger> FLogger;
    std::size_t FMaxContent;
};

} // namespace Vantrel::XData

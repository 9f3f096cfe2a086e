// The server context of one request: the request as received, the response being built, the user identity.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform::Http {

enum class THttpMethod { Other, Get, Post, Put, Delete, Head, Options, Patch };

THttpMethod HttpMethodFromText(std::string_view AMethod);
// The standard reason phrase of a status code ("OK", "Not Found"); empty for an unknown code.
std::string HttpStatusReason(int AStatusCode);

// Headers in the order they were received or set. Names compare without regard to case.
class THttpHeaders {
public:
    using TItem = std::pair<std::string, std::string>;
    const std::vector<TItem>& Items() const { return FItems; }
    bool Exists(std::string_view AName) const;
    // The first value of that name; empty when missing.
    std::string Get(std::string_view AName) const;
    // The first value of that name, or null; valid while the headers are not changed.
    const std::string* Find(std::string_view AName) const;
    // Replaces every header of that name by one at the place of the first.
    void SetValue(std::string_view AName, std::string AValue);
    void Add(std::string AName, std::string AValue) {
        FItems.emplace_back(std::move(AName), std::move(AValue));
    }
    // Room for that many headers in all, so that adding them does not grow the list step by step.
    void Reserve(std::size_t ACount) { FItems.reserve(ACount); }
    void Remove(std::string_view AName);
    bool Empty() const { return FItems.empty(); }

private:
    std::vector<TItem> FItems;
};

// One claim of a user identity: its name and its value as JSON text.
struct TUserClaim {
    std::string Name;
    std::string Json;
};

// The user of a request, made by an authentication middleware from a verified token; its claims are the
// token's payload members, in the token's order.
class IUserIdentity {
public:
    virtual ~IUserIdentity() = default;
    virtual const std::vector<TUserClaim>& Claims() const = 0;
    // The claim of that exact name; null when missing.
    const TUserClaim* FindClaim(std::string_view AName) const;
    bool ClaimExists(std::string_view AName) const { return FindClaim(AName) != nullptr; }
};

class TUserIdentity final : public IUserIdentity {
public:
    explicit TUserIdentity(std::vector<TUserClaim> AClaims) : FClaims(std::move(AClaims)) {}
    const std::vector<TUserClaim>& Claims() const override { return FClaims; }

private:
    std::vector<TUserClaim> FClaims;
};

class THttpServerRequest {
public:
    const std::string& Method() const { return FMethod; }
    THttpMethod MethodType() const { return FMethodType; }
    // The path as sent, percent escapes kept (no decoding happens before routing).
    const std::string& UriPath() const { return FUriPath; }
    // The query with its leading "?"; empty when the URI has none.
    const std::string& UriQuery() const { return FUriQuery; }
    const std::string& RawUri() const { return FRawUri; }
    // "HTTP/1.1"
    const std::string& Protocol() const { return FProtocol; }
    int MajorVersion() const { return FMajorVersion; }
    int MinorVersion() const { return FMinorVersion; }
    const std::string& RemoteIp() const { return FRemoteIp; }
    const THttpHeaders& Headers() const { return FHeaders; }
    const std::string& Content() const { return FContent; }
    // The declared Content-Length; 0 when the request declares none.
    std::int64_t ContentLength() const { return FContentLength; }

    const std::shared_ptr<IUserIdentity>& User() const { return FUser; }
    void SetUser(std::shared_ptr<IUserIdentity> AUser) { FUser = std::move(AUser); }

    // True while a module answers from the request line and headers alone, before the body is read (see
    // THttpServerModule::AnswersBeforeBody): Content is empty then. A handler that needs the body calls
    // WantBody and answers nothing; the listener then reads the body and hands the whole request on again.
    bool HeadersOnly() const { return FHeadersOnly; }
    void SetHeadersOnly(bool AValue) { FHeadersOnly = AValue; }
    void WantBody() { FBodyWanted = true; }
    bool BodyWanted() const { return FBodyWanted; }
    // The body, once the listener has read it.
    void SetContent(std::string AContent) { FContent = std::move(AContent); }

    // Filled by the listener (and by tests that drive a handler directly).
    void Assign(std::string AMethod, std::string ARawUri, int AMajorVersion, int AMinorVersion,
                std::string ARemoteIp, THttpHeaders AHeaders, std::string AContent,
                std::int64_t AContentLength);

private:
    std::string FMethod;
    THttpMethod FMethodType = THttpMethod::Other;
    std::string FUriPath, FUriQuery, FRawUri, FProtocol = "HTTP/1.1";
    int FMajorVersion = 1, FMinorVersion = 1;
    std::string FRemoteIp;
    THttpHeaders FHeaders;
    std::string FContent;
    std::int64_t FContentLength = 0;
    bool FHeadersOnly = false;
    bool FBodyWanted = false;
    std::shared_ptr<IUserIdentity> FUser;
};

// Where the bytes of a response body go. A wrapper takes the writer it replaces and passes every byte on to
// it; the response releases its writer when it is finished, so a wrapper's destructor runs once the whole
// body has passed.
class IHttpResponseBodyWriter {
public:
    virtual ~IHttpResponseBodyWriter() = default;
    virtual void Write(const char* AData, std::size_t ACount) = 0;
    virtual void Flush() = 0;
};

class THttpServerResponse {
public:
    THttpServerResponse();
    ~THttpServerResponse();
    THttpServerResponse(const THttpServerResponse&) = delete;
    THttpServerResponse& operator=(const THttpServerResponse&) = delete;

    int StatusCode() const { return FStatusCode; }
    void SetStatusCode(int AValue);
    // The reason phrase sent: the one set, else the standard one of the status code.
    std::string StatusReason() const;
    void SetStatusReason(std::string AValue) { FStatusReason = std::move(AValue); }
    const std::string& ContentType() const { return FContentType; }
    void SetContentType(std::string AValue) { FContentType = std::move(AValue); }
    THttpHeaders& Headers() { return FHeaders; }
    const THttpHeaders& Headers() const { return FHeaders; }
    const std::string& Protocol() const { return FProtocol; }
    void SetProtocol(std::string AValue) { FProtocol = std::move(AValue); }

    // Runs when the headers are about to be sent (at the first body byte or when the response is finished).
    // Callbacks run newest first and may still change status, headers and the body writer.
    void OnHeaders(std::function<void(THttpServerResponse&)> ACallback);
    bool HeadersSent() const { return FHeadersSent; }
    // Runs the header callbacks now, once; later changes of status and headers are ignored.
    void SendHeaders();

    // The writer the body bytes pass through; replaceable until the first body byte.
    const std::shared_ptr<IHttpResponseBodyWriter>& BodyWriter() const { return FBodyWriter; }
    void SetBodyWriter(std::shared_ptr<IHttpResponseBodyWriter> AWriter);

    // Appends body bytes (sending the headers first). Refused once the response is closed.
    void Write(std::string_view AData);
    // Finishes the response: sends the headers when they are not sent, flushes and releases the body writer.
    void Close();
    bool Closed() const { return FClosed; }

    // The bytes that reached the listener's own writer, in the order written; read by the listener.
    const std::string& SentBody() const;
    std::string TakeSentBody();

private:
    struct TRawWriter;
    int FStatusCode = 200;
    std::string FStatusReason;
    std::string FContentType;
    THttpHeaders FHeaders;
    std::string FProtocol = "HTTP/1.1";
    std::vector<std::function<void(THttpServerResponse&)>> FHeaderCallbacks;
    bool FHeadersSent = false;
    bool FClosed = false;
    std::shared_ptr<TRawWriter> FRawWriter;
    std::shared_ptr<IHttpResponseBodyWriter> FBodyWriter;
};

class THttpServerContext {
public:
    THttpServerContext() = default;
    THttpServerContext(const THttpServerContext&) = delete;
    THttpServerContext& operator=(const THttpServerContext&) = delete;

    THttpServerRequest& Request() { return FRequest; }
    THttpServerResponse& Response() { return FResponse; }

    // The context of the request being answered on the calling thread; null elsewhere.
    static THttpServerContext* Current();

    class TScope {
    public:
        explicit TScope(THttpServerContext& AContext);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        THttpServerContext* FPrevious;
    };

private:
    THttpServerRequest FRequest;
    THttpServerResponse FResponse;
};

} // namespace Platform::Http

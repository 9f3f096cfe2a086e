// The server context: headers, request, response with its header callbacks and body writers.
#include "Platform.Http.Context.h"

#include <algorithm>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Http {

using Platform::Rtl::SameText;

// Holds the per-request state that a handler reads and fills. Assign splits the raw target into
// path and query, and the header list does its lookups by linear scan. A response stays open to
// change until its first Write or its Close, which runs the header callbacks; body bytes then pass
// through the current body writer, and any wrappers, into an in-memory raw writer. TakeSentBody
// belongs after Close, because a wrapper may add bytes while it is flushed or released. A
// thread-local pointer, set by nested scopes, tells code on the handler thread which context it
// serves.
THttpMethod HttpMethodFromText(std::string_view AMethod) {
    static const std::pair<std::string_view, THttpMethod> methods[] = {
        {"GET", THttpMethod::Get},       {"POST", THttpMethod::Post}, {"PUT", THttpMethod::Put},
        {"DELETE", THttpMethod::Delete}, {"HEAD", THttpMethod::Head}, {"OPTIONS", THttpMethod::Options},
        {"PATCH", THttpMethod::Patch}};
    // The comparison is exact: "GET" matches, "get" falls through to Other.
    for (const auto& [text, method] : methods)
        if (AMethod == text)
            return method;
    return THttpMethod::Other;
}

std::string HttpStatusReason(int AStatusCode) {
    switch (AStatusCode) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Entity";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return {};
    }
}

bool THttpHeaders::Exists(std::string_view AName) const {
    return std::any_of(FItems.begin(), FItems.end(),
                       [&](const TItem& i) { return SameText(i.first, AName); });
}

std::string THttpHeaders::Get(std::string_view AName) const {
    const std::string* value = Find(AName);
    return value ? *value : std::string();
}

// The loop binds by reference, so the returned pointer aims at the stored string and not at a copy
// that dies with the loop.
const std::string* THttpHeaders::Find(std::string_view AName) const {
    for (const auto& [name, value] : FItems)
        if (SameText(name, AName))
            return &value;
    return nullptr;
}

// With A:1, B:2, a:3 stored, setting "a" to 9 leaves A:9, B:2: place and spelling of the first
// match stay, later duplicates go.
void THttpHeaders::SetValue(std::string_view AName, std::string AValue) {
    auto first =
        std::find_if(FItems.begin(), FItems.end(), [&](const TItem& i) { return SameText(i.first, AName); });
    if (first == FItems.end()) {
        FItems.emplace_back(std::string(AName), std::move(AValue));
        return;
    }
    first->second = std::move(AValue);
    // The search starts behind the first match, which would otherwise be erased too.
    FItems.erase(std::remove_if(std::next(first), FItems.end(),
                                [&](const TItem& i) { return SameText(i.first, AName); }),
                 FItems.end());
}

void THttpHeaders::Remove(std::string_view AName) {
    FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                                [&](const TItem& i) { return SameText(i.first, AName); }),
                 FItems.end());
}

// Unlike header names, claim names are matched with regard to case. The pointer refers into the
// vector that Claims returns.
const TUserClaim* IUserIdentity::FindClaim(std::string_view AName) const {
    for (const auto& claim : Claims())
        if (claim.Name == AName)
            return &claim;
    return nullptr;
}

void THttpServerRequest::Assign(std::string AMethod, std::string ARawUri, int AMajorVersion,
                                int AMinorVersion, std::string ARemoteIp, THttpHeaders AHeaders,
                                std::string AContent, std::int64_t AContentLength) {
    FMethod = std::move(AMethod);
    // Reads FMethod because AMethod has just been moved from.
    FMethodType = HttpMethodFromText(FMethod);
    FRawUri = std::move(ARawUri);
    // An absolute-form target ("http://host/path") routes by its path like the origin form.
    std::string_view target = FRawUri;
    if (auto scheme = target.find("://"); scheme != std::string_view::npos && target.substr(0, 1) != "/") {
        auto slash = target.find('/', scheme + 3);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    // Cut before the query is split off, so that a fragment ends up in neither part.
    if (auto hash = target.find('#'); hash != std::string_view::npos)
        target = target.substr(0, hash);
    auto question = target.find('?');
    FUriPath = std::string(target.substr(0, question));
    FUriQuery = question == std::string_view::npos ? std::string() : std::string(target.substr(question));
    // A target such as "?x=1" has nothing before the question mark; it routes as the root.
    if (FUriPath.empty())
        FUriPath = "/";
    FMajorVersion = AMajorVersion;
    FMinorVersion = AMinorVersion;
    FProtocol = "HTTP/" + std::to_string(AMajorVersion) + "." + std::to_string(AMinorVersion);
    FRemoteIp = std::move(ARemoteIp);
    FHeaders = std::move(AHeaders);
    FContent = std::move(AContent);
    // The declared length, not the size of FContent: the session assigns an empty body first and
    // supplies it later through SetContent.
    FContentLength = AContentLength;
}

// The listener's own writer: the body is kept once, here, until the listener sends it.
struct THttpServerResponse::TRawWriter final : IHttpResponseBodyWriter {
    std::string Body;
    void Write(const char* AData, std::size_t ACount) override { Body.append(AData, ACount); }
    void Flush() override {}
};

// Both pointers start at the same writer. FRawWriter keeps hold of it when FBodyWriter is replaced
// by a wrapper.
THttpServerResponse::THttpServerResponse()
    : FRawWriter(std::make_shared<TRawWriter>()), FBodyWriter(FRawWriter) {}

THttpServerResponse::~THttpServerResponse() = default;

void THttpServerResponse::SetStatusCode(int AValue) {
    if (AValue < 100 || AValue > 999)
        throw Platform::Rtl::EArgumentException("Invalid HTTP status code " + std::to_string(AValue));
    FStatusCode = AValue;
}

std::string THttpServerResponse::StatusReason() const {
    return FStatusReason.empty() ? HttpStatusReason(FStatusCode) : FStatusReason;
}

// A callback added after the headers were sent is stored but not run, since SendHeaders then
// returns at once.
void THttpServerResponse::OnHeaders(std::function<void(THttpServerResponse&)> ACallback) {
    FHeaderCallbacks.push_back(std::move(ACallback));
}

void THttpServerResponse::SendHeaders() {
    if (FHeadersSent)
        return;
    // Callbacks may register further callbacks; those run too, before the older ones still waiting.
    while (!FHeaderCallbacks.empty()) {
        // Taken out and popped before the call: the callback may push others, which can move the
        // vector's elements and change which is last.
        auto callback = std::move(FHeaderCallbacks.back());
        FHeaderCallbacks.pop_back();
        callback(*this);
    }
    // Set last, so callbacks still see HeadersSent as false. If one throws, it stays false and a
    // later call runs just the callbacks that remain.
    FHeadersSent = true;
}

void THttpServerResponse::SetBodyWriter(std::shared_ptr<IHttpResponseBodyWriter> AWriter) {
    // Refusing null here lets Write and Close use the writer unchecked.
    if (!AWriter)
        throw Platform::Rtl::EArgumentException("Response body writer required");
    FBodyWriter = std::move(AWriter);
}

void THttpServerResponse::Write(std::string_view AData) {
    if (FClosed)
        throw Platform::Rtl::EInvalidOperation("Response already closed");
    // Must precede the choice of writer below, as a callback may install a wrapper that has to see
    // the first byte. Empty data still sends the headers.
    SendHeaders();
    if (!AData.empty())
        FBodyWriter->Write(AData.data(), AData.size());
}

void THttpServerResponse::Close() {
    if (FClosed)
        return;
    SendHeaders();
    // Set after the callbacks, which may still write, and before Flush, so a Close repeated after
    // a failed Flush does nothing.
    FClosed = true;
    FBodyWriter->Flush();
    // Releasing a wrapping writer ends it: a logging writer writes its record now.
    FBodyWriter = FRawWriter;
}

const std::string& THttpServerResponse::SentBody() const {
    return FRawWriter->Body;
}

// Moves the body out, so it is meant to be called once.
std::string THttpServerResponse::TakeSentBody() {
    return std::move(FRawWriter->Body);
}

namespace {
thread_local THttpServerContext* CurrentContext = nullptr;
}

THttpServerContext* THttpServerContext::Current() {
    return CurrentContext;
}

// Remembers the outer context so that scopes can nest; they must end in reverse order, on the
// thread that opened them.
THttpServerContext::TScope::TScope(THttpServerContext& AContext) : FPrevious(CurrentContext) {
    CurrentContext = &AContext;
}

THttpServerContext::TScope::~TScope() {
    CurrentContext = FPrevious;
}

} // namespace Platform::Http

// The HTTP client under the REST runtime: one libcurl easy handle per exchange, zlib for the content
// encodings, iconv for character sets.
#include "OpenApiHttp.h"

#include <cerrno>
#include <mutex>
#include <curl/curl.h>
#include <iconv.h>
#include <zlib.h>
#include "Platform.Rtl.Text.h"
#include "Zof2.Utils.h"

namespace Zuv::Nfse::Api {

using namespace Platform::Rtl;

namespace {

// An answer's content, as received and inflated, may not grow beyond this: the other side is outside input,
// and a small compressed body can expand enormously.
constexpr std::size_t MaxContentSize = 256u * 1024 * 1024;

// Each request runs one blocking libcurl transfer whose callbacks fill a TExchange with headers
// and raw content; these then move into a THttpRestResponse. Decoding waits until the content is
// asked for: the bytes are inflated by Content-Encoding and kept, and the text is made from those
// bytes by the charset in Content-Type. An HTTP error status is returned as a normal response,
// whereas a failed transfer raises an exception. The size limit is applied twice, to the bytes
// received and again to the inflated bytes.
struct TExchange {
    THttpRestResponse::THeaders Headers;
    std::string Content;
    bool TooLarge = false;
};

// libcurl calls this once per piece of the body. A return value other than the number of bytes
// offered makes it abort the transfer with a write error, and TooLarge lets InternalExecute tell
// that case from other failures.
std::size_t CollectContent(char* AData, std::size_t ASize, std::size_t ACount, void* ATarget) {
    auto* exchange = static_cast<TExchange*>(ATarget);
    if (exchange->Content.size() + ASize * ACount > MaxContentSize) {
        exchange->TooLarge = true;
        return 0; // ends the transfer
    }
    exchange->Content.append(AData, ASize * ACount);
    return ASize * ACount;
}

// Called once per header line, the status line included. The split is at the first colon, so a
// value such as "12:30" keeps its own; the blank line that ends the headers has no colon and is
// dropped.
std::size_t CollectHeader(char* AData, std::size_t ASize, std::size_t ACount, void* ATarget) {
    std::string line(AData, ASize * ACount);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    auto* exchange = static_cast<TExchange*>(ATarget);
    if (line.rfind("HTTP/", 0) == 0) {
        exchange->Headers.clear(); // an interim answer (100 Continue) came before
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
        exchange->Headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
    }
    return ASize * ACount;
}

// A line break inside a name or value would end the header early and turn the rest into a further
// header line.
bool HasLineBreak(const std::string& AText) {
    return AText.find_first_of("\r\n") != std::string::npos;
}

using TCurl = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using TCurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// curl_slist_append returns the head of the list, usually the same pointer the owner already
// holds. Without the release, reset would free the list it is about to own. On failure the old
// list is untouched and still freed by its owner.
void AppendHeader(TCurlList& AList, const std::string& ALine) {
    curl_slist* next = curl_slist_append(AList.get(), ALine.c_str());
    if (!next)
        throw ENetHttpClientException("Out of memory preparing the request headers");
    AList.release();
    AList.reset(next);
}

} // namespace

THttpRestRequest::THttpRestRequest(TOnClientCreated AOnClientCreated, THttpClientTimeouts ATimeouts)
    : FOnClientCreated(std::move(AOnClientCreated)), FTimeouts(ATimeouts) {}

IRestResponsePtr THttpRestRequest::InternalExecute() {
    static std::once_flag init;
    // libcurl's global set-up must come before the first handle, and running it from several
    // threads at once is not reliable; call_once covers both.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // The address is checked before a handle exists, so a refused URL opens no connection.
    const std::string url = BuildUrl();
    if (!IsAllowedUrl(url))
        throw ENetHttpClientException("URL refused (only https, or http on this machine's loopback): " + url);
    TCurl curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw ENetHttpClientException("The HTTP client cannot be created");

    TCurlList headers(nullptr, &curl_slist_free_all);
    for (const auto& [name, value] : Headers().Items()) {
        if (HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
            throw ENetHttpClientException("Invalid request header: " + name);
        AppendHeader(headers, name + ": " + value);
    }
    // libcurl adds headers of its own unless told not to: the request carries exactly the headers set.
    for (const char* name : {"Accept", "Content-Type", "Expect"})
        if (!Headers().Exists(name))
            AppendHeader(headers, std::string(name) + ":");

    const std::string method = Method().empty() ? std::string("GET") : Method();
    CURL* handle = curl.get();
    char error[CURL_ERROR_SIZE] = {};
    TExchange exchange;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // IsAllowedUrl has seen only this URL, and a redirect target would bypass it. A 3xx answer
    // thus goes back to the caller with its Location header.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    const long connectMs = static_cast<long>(FTimeouts.Connect.count());
    const long totalMs = static_cast<long>(FTimeouts.Total.count());
    // libcurl reads 0 specially: here it means its built-in connect limit, and for the total time
    // it means no limit.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, totalMs);
    // An answer to HEAD has no body even when it states a length; NOBODY stops libcurl from
    // waiting for one.
    if (SameText(method, "HEAD"))
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    const std::string& body = Body();
    // POST, PUT and PATCH take this path even with an empty body, so that a length of 0 is sent.
    if (!body.empty() || SameText(method, "POST") || SameText(method, "PUT") || SameText(method, "PATCH")) {
        // The explicit size lets a body contain zero bytes. libcurl does not copy the data, so the
        // request's body must stay unchanged until the transfer ends.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
        // Setting POSTFIELDS switches libcurl to POST; this puts the wanted method, such as PUT,
        // on the request line.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CollectContent);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CollectHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);

    // The hook comes after the options, so whatever it sets on the handle wins. Method, Url and
    // Timeouts in the struct are copies, and changing them has no effect. The handle is freed when
    // this method ends and must not be kept.
    if (FOnClientCreated) {
        THttpClientHandle client{
            handle, method, url, {std::chrono::milliseconds(connectMs), std::chrono::milliseconds(totalMs)}};
        FOnClientCreated(client);
    }
    std::string logId;
    if (Logger())
        Logger()->LogRequest(method, url, body.empty() ? nullptr : &body, logId);

    const CURLcode code = curl_easy_perform(handle);
    // Tested first because libcurl reports the aborted transfer only as a general write error.
    if (code != CURLE_OK && exchange.TooLarge)
        throw ENetHttpClientException("The answer from " + url + " is larger than allowed");
    if (code != CURLE_OK) {
        const std::string texto = std::string("Error sending the request to ") + url + ": " +
                                  (error[0] ? error : curl_easy_strerror(code));
        // libcurl uses this code for both limits, so a connection attempt that takes too long also
        // raises the time-out exception, not the connect one.
        if (code == CURLE_OPERATION_TIMEDOUT)
            throw ENetHttpTimeoutException(texto);
        if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
            code == CURLE_COULDNT_RESOLVE_PROXY)
            throw ENetHttpConnectException(texto);
        throw ENetHttpClientException(texto);
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    auto response = std::make_shared<THttpRestResponse>(static_cast<int>(status), std::move(exchange.Headers),
                                                        std::move(exchange.Content));
    // A failed transfer has thrown by now, so its logged request gets no matching response entry.
    if (Logger())
        Logger()->LogResponse(method, url, logId, response);
    return response;
}

THttpRestResponse::THttpRestResponse(int AStatusCode, THeaders AHeaders, std::string AContent)
    : FStatusCode(AStatusCode), FHeaders(std::move(AHeaders)), FContent(std::move(AContent)) {}

// Names compare without regard to case and the first match wins. An absent header and one with an
// empty value look the same to the caller.
std::string THttpRestResponse::GetHeader(std::string_view AName) {
    for (const auto& [name, value] : FHeaders)
        if (SameText(name, AName))
            return value;
    return {};
}

namespace {

// AWindowBits selects the format: 15 expects a zlib header, and 31, which is 15 plus 16, a gzip
// header. Output grows in 64 KiB steps until zlib reports the end of the stream.
TBytes Inflate(const std::string& AContent, int AWindowBits) {
    // An answer without a body, such as one to HEAD, may still name an encoding; zlib would report
    // it as cut short.
    if (AContent.empty())
        return {};
    z_stream stream{};
    if (inflateInit2(&stream, AWindowBits) != Z_OK)
        throw Zof::EZDecompressionError("The decompressor cannot be started");
    TBytes out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AContent.data()));
    stream.avail_in = static_cast<uInt>(AContent.size());
    int rc = Z_OK;
    constexpr std::size_t Chunk = 65536;
    while (rc != Z_STREAM_END) {
        // Checked before each step: 4096 full chunks make 256 MiB, and a stream that has not ended
        // by then is refused.
        if (out.size() >= MaxContentSize) {
            inflateEnd(&stream);
            throw Zof::EZDecompressionError("The decompressed content is larger than allowed");
        }
        const std::size_t used = out.size();
        out.resize(used + Chunk);
        // resize may move the buffer, so the output pointer is set anew on each pass.
        stream.next_out = out.data() + used;
        stream.avail_out = static_cast<uInt>(Chunk);
        rc = inflate(&stream, Z_NO_FLUSH);
        out.resize(used + (Chunk - stream.avail_out));
        if (rc == Z_STREAM_END)
            break;
        // Input used up with output room left means the stream was cut. With both used up, zlib
        // may still hold output, so the loop goes round once more.
        if (rc != Z_OK || (stream.avail_in == 0 && stream.avail_out != 0)) {
            const std::string reason = rc == Z_OK || rc == Z_BUF_ERROR
                                           ? "the data ends early"
                                           : (stream.msg ? stream.msg : "damaged data");
            inflateEnd(&stream);
            throw Zof::EZDecompressionError("Error decompressing the response content: " + reason);
        }
    }
    inflateEnd(&stream);
    return out;
}

// The charset parameter of a Content-Type value; empty when there is none.
std::string CharsetOf(const std::string& AContentType) {
    std::size_t at = AContentType.find(';');
    while (at != std::string::npos) {
        const std::size_t next = AContentType.find(';', at + 1);
        // For "text/xml; charset=utf-8; x=1" the semicolons are at 8 and 23, so 23 - 8 - 1 = 14
        // characters are taken and trimmed to "charset=utf-8".
        const std::string parameter =
            Trim(AContentType.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        const auto eq = parameter.find('=');
        if (eq != std::string::npos && SameText(Trim(parameter.substr(0, eq)), "charset")) {
            std::string value = Trim(parameter.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        at = next;
    }
    return {};
}

// The name comes from the answer and goes to iconv_open, where some implementations read a "//"
// suffix as conversion options; the slash is therefore not accepted.
bool IsCharsetName(const std::string& AName) {
    if (AName.empty() || AName.size() > 40)
        return false;
    for (const char c : AName)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_' || c == '.' || c == ':'))
            return false;
    return true;
}

// Bytes of the named character set as UTF-8; a byte that does not decode becomes U+FFFD.
std::string DecodeCharset(const TBytes& ABytes, const std::string& ACharset) {
    iconv_t cd =
        IsCharsetName(ACharset) ? iconv_open("UTF-8", ACharset.c_str()) : reinterpret_cast<iconv_t>(-1);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EEncodingError("Unknown character set: " + ACharset);
    std::string out;
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(ABytes.data()));
    std::size_t inLeft = ABytes.size();
    char buffer[16384];
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        // iconv advances in and inLeft itself, so after a full buffer (E2BIG) the next pass
        // carries on where this one stopped.
        const std::size_t rc = iconv(cd, &in, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (rc == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            out += "\xEF\xBF\xBD"; // EILSEQ or a sequence cut at the end
            // Skips one byte and resets the converter. In UTF-8, the bytes 41 FF 42 give "A",
            // U+FFFD and "B"; a three-byte character cut after two bytes gives two U+FFFD.
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    // A call without input flushes what a stateful conversion still holds back.
    iconv(cd, nullptr, nullptr, &to, &toLeft);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    iconv_close(cd);
    return out;
}

} // namespace

const TBytes& THttpRestResponse::ContentAsBytes() {
    // A flag rather than a test for empty bytes, since empty content is a valid result. It is set
    // only after success, so a damaged stream raises its error again on each call.
    if (FBytesLoaded)
        return FBytes;
    const std::string encoding = Trim(GetHeader("Content-Encoding"));
    if (SameText(encoding, "deflate"))
        FBytes = Inflate(FContent, 15);
    else if (SameText(encoding, "gzip"))
        FBytes = Inflate(FContent, 31);
    else
        FBytes.assign(FContent.begin(), FContent.end());
    FBytesLoaded = true;
    return FBytes;
}

std::string THttpRestResponse::ContentAsString() {
    const TBytes& bytes = ContentAsBytes();
    const std::string charset = CharsetOf(GetHeader("Content-Type"));
    if (charset.empty() || SameText(charset, "utf-8")) {
        std::string text(bytes.begin(), bytes.end());
        // Valid text is returned as it is; the UTF-8 to UTF-8 conversion only serves to replace
        // the bytes that do not decode.
        return Vantrel::XData::IsValidUtf8(text) ? text : DecodeCharset(bytes, "UTF-8");
    }
    return DecodeCharset(bytes, charset);
}

IRestRequestPtr THttpRestRequestFactory::CreateRequest() {
    // Hook and time limits are copied into the request, so later changes to the factory affect
    // only requests created afterwards.
    return std::make_shared<THttpRestRequest>(FOnClientCreated, FTimeouts);
}

std::shared_ptr<IRestRequestFactory> DefaultRequestFactory() {
    // One factory shared by the callers that pass none of their own, created on first use.
    static const std::shared_ptr<IRestRequestFactory> factory = std::make_shared<THttpRestRequestFactory>();
    return factory;
}

} // namespace Zuv::Nfse::Api

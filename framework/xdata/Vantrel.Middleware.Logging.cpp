// Request and response logging, with the secrets of both masked before anything reaches a logger.
#include "Vantrel.Middleware.Logging.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include "Log.Entidades.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"

namespace Vantrel::XData {

using Platform::Rtl::SameText;

namespace {

bool Holds(const std::string& ALower, std::initializer_list<const char*> AWords) {
    for (const char* word : AWords)
        if (ALower.find(word) != std::string::npos)
            return true;
    return false;
}

// The name in lower case for the word checks below: plain ASCII (nearly every name) without decoding it.
std::string Lower(std::string_view AName) {
    for (unsigned char c : AName)
        if (c >= 0x80)
            return Platform::Rtl::LowerCase(AName);
    std::string lower(AName);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Credentials travel in these headers, and in any header or query parameter whose name says it holds a
// token, key, secret or password (X-Auth-Token, X-Api-Key, api_key, access_token, ...).
bool SecretHeader(std::string_view AName) {
    return SameText(AName, "Authorization") || SameText(AName, "Cookie") || SameText(AName, "Set-Cookie") ||
           SameText(AName, "Proxy-Authorization") ||
           Holds(Lower(AName), {"token", "key", "secret", "senha", "password", "passwd"});
}

// The text with its percent escapes (and "+") decoded, bytes as they come; a broken escape stays as written.
std::string Decoded(std::string_view AText) {
    std::string out;
    out.reserve(AText.size());
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const int high = i + 2 < AText.size() ? Platform::Rtl::HexDigitValue(AText[i + 1]) : -1;
        const int low = high >= 0 ? Platform::Rtl::HexDigitValue(AText[i + 2]) : -1;
        if (AText[i] == '%' && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += AText[i] == '+' ? ' ' : AText[i];
        }
    }
    return out;
}

bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // Runs of ASCII, nearly all of a JSON body, eight bytes at a time.
        for (std::uint64_t block; i + 8 <= s.size(); i += 8) {
            std::memcpy(&block, s.data() + i, 8);
            if (block & 0x8080808080808080ull)
                break;
        }
        if (i >= s.size())
            break;
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80             ? 0
                        : (c & 0xE0) == 0xC0 ? 1
                        : (c & 0xF0) == 0xE0 ? 2
                        : (c & 0xF8) == 0xF0 ? 3
                                             : 4;
        if (n == 4)
            return false;
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size())
                return true; // a character cut at the end of the copy
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += n + 1;
    }
    return true;
}

// Cuts at a character boundary at most AMax bytes long.
std::string CutUtf8(std::string s, std::size_t AMax) {
    if (s.size() <= AMax)
        return s;
    std::size_t end = AMax;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
        --end;
    s.resize(end);
    return s;
}

// Every member name of a body is asked this, so a plain ASCII name is lowered on the stack and searched in
// place; a name shorter than the shortest word holds none.
bool SecretName(std::string_view AName) {
    // One look at each place of the lowered name for the first letters of the words.
    const auto holdsWord = [](std::string_view ALower) {
        static constexpr std::string_view Words[] = {"senha", "password", "passwd", "secret", "token"};
        for (std::size_t k = 0; k + 5 <= ALower.size(); ++k)
            if (ALower[k] == 's' || ALower[k] == 'p' || ALower[k] == 't')
                for (std::string_view w : Words)
                    if (w[0] == ALower[k] && ALower.substr(k).starts_with(w))
                        return true;
        return false;
    };
    if (AName.size() < 5)
        return false;
    char buffer[64];
    if (AName.size() <= sizeof buffer && std::none_of(AName.begin(), AName.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        })) {
        for (std::size_t i = 0; i < AName.size(); ++i)
            buffer[i] =
                AName[i] >= 'A' && AName[i] <= 'Z' ? static_cast<char>(AName[i] - 'A' + 'a') : AName[i];
        return holdsWord(std::string_view(buffer, AName.size()));
    }
    return holdsWord(Lower(AName));
}

// The blanks JSON allows around its punctuation (and the C library's isspace: vertical tab and form feed).
bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Scanners rather than regular expressions: bodies are outside input of any size, and a backtracking
// matcher could exhaust the stack on them.

// The end of the JSON string that starts at AStart (just past its closing quote, or the text's end).
// A quote ends the string unless an odd run of backslashes escapes it.
std::size_t StringEnd(std::string_view s, std::size_t AStart) {
    for (std::size_t from = AStart + 1; from < s.size();) {
        const std::size_t quote = s.find('"', from);
        if (quote == std::string_view::npos)
            break;
        std::size_t slashes = 0;
        while (quote - slashes > AStart + 1 && s[quote - slashes - 1] == '\\')
            ++slashes;
        if (slashes % 2 == 0)
            return quote + 1;
        from = quote + 1;
    }
    return s.size();
}

// The end of the array or object that starts at AStart (just past its closing bracket, or the text's end).
std::size_t ValueEnd(std::string_view s, std::size_t AStart) {
    int depth = 0;
    std::size_t i = AStart;
    while (i < s.size()) {
        if (s[i] == '"') {
            i = StringEnd(s, i);
            continue;
        }
        if (s[i] == '[' || s[i] == '{')
            ++depth;
        else if ((s[i] == ']' || s[i] == '}') && --depth == 0)
            return i + 1;
        ++i;
    }
    return s.size();
}

// Members whose name is a secret get the value "***", whole arrays and objects included. The text up to a
// masked value is copied at once, and a body with no secret (nearly every answer) in one copy at the end.
std::string MaskJsonMembers(std::string_view s) {
    std::string out;
    std::size_t copied = 0; // s up to here is in out
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t quote = s.find('"', i);
        if (quote == std::string_view::npos)
            break;
        const std::size_t end = StringEnd(s, quote);
        const std::string_view name = s.substr(quote, end - quote);
        i = end;
        std::size_t j = i;
        while (j < s.size() && Space(s[j]))
            ++j;
        if (j >= s.size() || s[j] != ':' || !SecretName(name))
            continue;
        ++j;
        while (j < s.size() && Space(s[j]))
            ++j;
        std::size_t valueEnd = j;
        if (j < s.size() && s[j] == '"')
            valueEnd = StringEnd(s, j);
        else if (j < s.size() && (s[j] == '[' || s[j] == '{'))
            valueEnd = ValueEnd(s, j);
        else
            while (valueEnd < s.size() && s[valueEnd] != ',' && s[valueEnd] != '}' && s[valueEnd] != ']' &&
                   !Space(s[valueEnd]))
                ++valueEnd;
        if (copied == 0)
            out.reserve(s.size());
        out.append(s.substr(copied, j - copied));
        out += "\"***\"";
        copied = i = valueEnd;
    }
    if (copied == 0)
        return std::string(s);
    out.append(s.substr(copied));
    return out;
}

// name=value pairs of a form body or query whose name (escapes decoded) is a secret get the value ***.
std::string MaskFormFields(std::string_view s, bool AQuery = false) {
    std::string out;
    std::size_t i = 0;
    while (i <= s.size()) {
        std::size_t amp = s.find('&', i);
        std::string_view pair = s.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i);
        auto eq = pair.find('=');
        const bool secret =
            eq != std::string_view::npos &&
            (AQuery ? SecretHeader(Decoded(pair.substr(0, eq))) : SecretName(Decoded(pair.substr(0, eq))));
        if (secret)
            out.append(pair.substr(0, eq + 1)).append("***");
        else
            out.append(pair);
        if (amp == std::string_view::npos)
            break;
        out += '&';
        i = amp + 1;
    }
    return out;
}

bool TokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
}

// Anything shaped like a signed token (a base64url JSON header "eyJ" and a dot) becomes ***.
std::string MaskTokens(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        // What comes before the next "eyJ" is copied as it stands.
        const std::size_t next = s.find("eyJ", i);
        if (next == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, next - i));
        i = next;
        if (i == 0 || !TokenChar(s[i - 1])) {
            std::size_t j = i;
            while (j < s.size() && TokenChar(s[j]))
                ++j;
            if (s.substr(i, j - i).find('.') != std::string_view::npos) {
                out += "***";
                i = j;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// A text without the start of a token is kept as it is, without another copy.
std::string MaskTokens(std::string&& s) {
    if (s.find("eyJ") == std::string::npos)
        return std::move(s);
    return MaskTokens(std::string_view(s));
}

std::string Mask(std::string_view AText) {
    if (AText.empty())
        return {};
    auto first = AText.find_first_not_of(" \t\r\n");
    bool json = first != std::string_view::npos && (AText[first] == '{' || AText[first] == '[');
    return MaskTokens(json ? MaskJsonMembers(AText) : MaskFormFields(AText));
}

} // namespace

std::string THttpLogMasking::HeaderLines(const Platform::Http::THttpHeaders& AHeaders) {
    std::string lines;
    for (const auto& [name, value] : AHeaders.Items())
        lines += name + ": " + (SecretHeader(name) ? std::string("***") : Mask(value)) + "\r\n";
    return lines;
}

std::string THttpLogMasking::Content(std::string_view ABytes, std::size_t AMaxContent) {
    if (ABytes.size() >= 3 && ABytes.substr(0, 3) == "\xEF\xBB\xBF")
        ABytes.remove_prefix(3);
    // Masking sees a little more than is kept, so a secret at the cut is still recognised.
    std::string_view head = ABytes.substr(0, AMaxContent + 256);
    if (ValidUtf8(head))
        return CutUtf8(Mask(head), AMaxContent);
    return CutUtf8(Mask(Platform::Rtl::Win1252ToUtf8(head)), AMaxContent);
}

std::string THttpLogMasking::Query(std::string_view AQuery) {
    if (AQuery.empty())
        return {};
    const bool mark = AQuery.front() == '?';
    std::string masked = MaskTokens(MaskFormFields(mark ? AQuery.substr(1) : AQuery, true));
    return mark ? "?" + masked : masked;
}

bool THttpLogMasking::IsLoginPath(std::string_view APath) {
    // Judged on the path as it routes: escapes decoded, so "Acesso%2FLogin" or "%4Cogin" is a login too.
    const std::string path = Decoded(APath);
    std::string_view rest = path;
    while (!rest.empty() && (rest.back() == '/' || rest.back() == ' '))
        rest.remove_suffix(1);
    auto slash = rest.rfind('/');
    return SameText(slash == std::string_view::npos ? rest : rest.substr(slash + 1), "Login");
}

THttpRawResponseLoggingStream::THttpRawResponseLoggingStream(Platform::Http::THttpServerResponse& AResponse,
                                                             std::shared_ptr<Vantrel::Core::IVLogger> ALogger,
                                                             std::size_t AMaxContent)
    : FStatusReason(AResponse.StatusReason()), FResponse(AResponse), FLogger(std::move(ALogger)),
      FMaxContent(AMaxContent), FNext(AResponse.BodyWriter()) {
    Platform::Http::THttpHeaders headers = AResponse.Headers();
    if (!AResponse.ContentType().empty() && !headers.Exists("Content-Type"))
        headers.Add("Content-Type", AResponse.ContentType());
    FHeaders = THttpLogMasking::HeaderLines(headers);
}

void THttpRawResponseLoggingStream::Write(const char* AData, std::size_t ACount) {
    std::size_t keep = FMaxContent + 256;
    if (FLogStream.size() < keep)
        FLogStream.append(AData, std::min(ACount, keep - FLogStream.size()));
    FCount += static_cast<std::int64_t>(ACount);
    FNext->Write(AData, ACount);
}

void THttpRawResponseLoggingStream::Flush() {
    FNext->Flush();
}

THttpRawResponseLoggingStream::~THttpRawResponseLoggingStream() {
    try {
        int status = FResponse.StatusCode();
        // A 503 is a refusal the server meant (the database away or busy, a limit reached), not a fault of
        // its own: a warning, as a 4xx.
        auto level = status >= 500 && status != 503 ? Vantrel::Core::TLogLevel::Fatal
                     : status >= 400                ? Vantrel::Core::TLogLevel::Warn
                                                    : Vantrel::Core::TLogLevel::Info;
        if (!Vantrel::Core::AnyAppenderWrites(*FLogger, level))
            return;
        auto record = std::make_unique<Vantrel::Persistence::THttpResponseLog>(
            FLogger->GetSlug(), FLogger->GetLoggerName(), FResponse.Protocol(), status, FStatusReason,
            FHeaders, THttpLogMasking::Content(FLogStream, FMaxContent), FCount);
        record->SetRequest(
            FRequestMethod, FRequestPath,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - FStart).count());
        Vantrel::Core::TLogEvent event(level, Vantrel::Core::TLogEventType::Text, record->Message());
        event.DataObject = std::move(record);
        FLogger->Log(std::move(event));
    } catch (...) {
        // The response is already complete; a failing log must not break the connection.
    }
}

THttpRawResponseBodyLoggingWriter::THttpRawResponseBodyLoggingWriter(
    Platform::Http::THttpServerResponse& AResponse, std::shared_ptr<Vantrel::Core::IVLogger> ALogger,
    std::size_t AMaxContent)
    : FStream(std::make_unique<THttpRawResponseLoggingStream>(AResponse, std::move(ALogger), AMaxContent)) {}

TLoggingMiddleware::TLoggingMiddleware(std::shared_ptr<Vantrel::Core::IVLogger> ALogger,
                                       std::size_t AMaxContent)
    : FLogger(std::move(ALogger)), FMaxContent(AMaxContent) {
    if (!FLogger)
        throw Platform::Rtl::EArgumentException("Logger required");
}

void TLoggingMiddleware::ProcessRequest(THttpServerContext& Context, const THttpServerProc& Next) {
    using Vantrel::Core::TLogLevel;
    // Nothing is copied or built for a level no appender writes.
    const bool request = Vantrel::Core::AnyAppenderWrites(*FLogger, TLogLevel::Info);
    const auto logRequest = [this](const Platform::Http::THttpServerRequest& ARequest) {
        std::string content = THttpLogMasking::IsLoginPath(ARequest.UriPath()) && !ARequest.Content().empty()
                                  ? std::string("***")
                                  : THttpLogMasking::Content(ARequest.Content(), FMaxContent);
        auto record = std::make_unique<Vantrel::Persistence::THttpRequestLog>(
            FLogger->GetSlug(), FLogger->GetLoggerName(), ARequest.Method(), ARequest.UriPath(),
            THttpLogMasking::Query(ARequest.UriQuery()), ARequest.Protocol(), ARequest.RemoteIp(),
            THttpLogMasking::HeaderLines(ARequest.Headers()), content, ARequest.ContentLength());
        Vantrel::Core::TLogEvent event(Vantrel::Core::TLogLevel::Info, Vantrel::Core::TLogEventType::Text,
                                       record->Message());
        event.DataObject = std::move(record);
        FLogger->Log(std::move(event));
    };
    // A run on the headers alone is logged only when it answers (the refusal of a caller before the body):
    // one that hands the request on runs again with the body, and is logged then.
    const bool headersOnly = Context.Request().HeadersOnly();
    if (request || Vantrel::Core::AnyAppenderWrites(*FLogger, TLogLevel::Warn) ||
        Vantrel::Core::AnyAppenderWrites(*FLogger, TLogLevel::Fatal)) {
        Context.Response().OnHeaders([logger = FLogger, maxContent = FMaxContent,
                                      method = Context.Request().Method(), path = Context.Request().UriPath(),
                                      start = std::chrono::steady_clock::now(),
                                      early = headersOnly && request ? &Context.Request() : nullptr,
                                      logRequest](Platform::Http::THttpServerResponse& AResponse) {
            if (early)
                logRequest(*early);
            auto writer = std::make_shared<THttpRawResponseBodyLoggingWriter>(AResponse, logger, maxContent);
            writer->Stream().SetRequest(method, path, start);
            AResponse.SetBodyWriter(writer);
        });
    }
    if (request && !headersOnly)
        logRequest(Context.Request());
    Next(Context);
}

} // namespace Vantrel::XData

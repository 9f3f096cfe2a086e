// The local double of the NFS-e web API and its token service, on the platform's HTTP listener.
#include "Zuv.Nfse.Api.Testing.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <deque>
#include <iconv.h>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <zlib.h>
#include "OpenApiUtils.h"
#include "Platform.Http.Server.h"
#include "Platform.Http.Testing.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.XData.Json.h"

namespace Zuv::Nfse::Api::Testing {

using Platform::Http::THttpServer;
using Platform::Http::THttpServerContext;
using Platform::Http::THttpServerModule;
using Platform::Http::THttpServerSettings;
using Platform::Rtl::SameText;
using Vantrel::XData::TJsonValue;
using TClock = std::chrono::steady_clock;

// Plays the invoice API and its token service on two loopback listeners, http and https, that
// share one state. A request is recorded first, then answered from the queue of canned answers or,
// when that is empty, by the token endpoint or the "/api/" routes, which check the bearer token
// and its scope before they touch settings, certificates or documents. Posted documents are kept
// in memory with a planned outcome that shows after a set number of reads. One mutex guards the
// changing state; tests steer it through the public methods while the server's threads answer.
std::string TRecordedRequest::Header(std::string_view AName) const {
    for (const auto& [name, value] : Headers)
        if (SameText(name, AName))
            return value;
    return {};
}

bool TRecordedRequest::HasHeader(std::string_view AName) const {
    for (const auto& header : Headers)
        if (SameText(header.first, AName))
            return true;
    return false;
}

// The document reads as "processing" until it has been read AReads times, then shows the default
// status of the outcome. With AReads 2, the answer to the POST and the first GET say "processing"
// and the second GET shows the outcome.
TNfseOutcome TNfseOutcome::Processing(int AReads) {
    TNfseOutcome outcome;
    outcome.ProcessingReads = AReads;
    return outcome;
}

TNfseOutcome TNfseOutcome::Rejected(std::string ACode, std::string AMessage) {
    // The values go by position: status, ADN status, whether a last_error is shown, its code and
    // message, and the reads spent in "processing". With 0 reads the answer to the POST already
    // carries the rejection.
    return {"rejected", "", true, std::move(ACode), std::move(AMessage), 0};
}

TNfseOutcome TNfseOutcome::Error(std::string ACode, std::string AMessage) {
    return {"error", "", true, std::move(ACode), std::move(AMessage), 0};
}

TNfseOutcome TNfseOutcome::WithoutLastError(std::string AStatus) {
    // A final status with no last_error object in the record, for testing a reader that expects a
    // reason and finds none.
    return {std::move(AStatus), "", false, {}, {}, 0};
}

TNfseOutcome TNfseOutcome::Raw(std::string AStatus, std::string AAdnStatus) {
    return {std::move(AStatus), std::move(AAdnStatus), false, {}, {}, 0};
}

namespace {

// An answer being made: status, content type, extra headers and body.
struct TReply {
    int Status = 200;
    std::string ContentType = "application/json";
    THeaderList Headers;
    std::string Body;
};

TReply JsonReply(int AStatus, const TJsonValue& AValue) {
    return {AStatus, "application/json", {}, AValue.ToString()};
}

// API errors nest code and message in an object under "error", while OAuthError puts the code as
// plain text there. Routes behind the token check use this shape; the token endpoint and the
// refusals of a bearer token use the other.
TReply ErrorReply(int AStatus, const std::string& ACode, const std::string& AMessage) {
    TJsonValue error = TJsonValue::Object();
    error.Set("code", TJsonValue::String(ACode));
    error.Set("message", TJsonValue::String(AMessage));
    TJsonValue body = TJsonValue::Object();
    body.Set("error", std::move(error));
    return JsonReply(AStatus, body);
}

TReply OAuthError(int AStatus, const std::string& AError, const std::string& ADescription = {}) {
    TJsonValue body = TJsonValue::Object();
    body.Set("error", TJsonValue::String(AError));
    // The description is left out altogether when empty, so a caller can test an OAuth answer that
    // carries the error code alone.
    if (!ADescription.empty())
        body.Set("error_description", TJsonValue::String(ADescription));
    return JsonReply(AStatus, body);
}

// "%41" becomes 4 * 16 + 1 = 65, "A". A "%" without two hex digits after it is kept as it stands,
// so "100%" and "%zz" pass through unchanged. Query and form texts ask for "+" as a blank; path
// segments do not, since a plus there is an ordinary character.
std::string PercentDecode(std::string_view AText, bool APlusIsBlank) {
    std::string out;
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const char c = AText[i];
        if (c == '%' && i + 2 < AText.size() && Platform::Rtl::HexDigitValue(AText[i + 1]) >= 0 &&
            Platform::Rtl::HexDigitValue(AText[i + 2]) >= 0) {
            out += static_cast<char>(Platform::Rtl::HexDigitValue(AText[i + 1]) * 16 +
                                     Platform::Rtl::HexDigitValue(AText[i + 2]));
            i += 2;
        } else {
            out += APlusIsBlank && c == '+' ? ' ' : c;
        }
    }
    return out;
}

// name=value pairs of a query or form body, decoded.
std::map<std::string, std::string> ParseForm(std::string_view AText) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    // The bound is inclusive so that the last piece, which has no "&" after it, goes through the
    // same steps. "a=1&b" gives a = "1" from 0 to 3 and b = "" from 4 to 5; start is then 6 and
    // the loop ends.
    while (start <= AText.size()) {
        std::size_t end = AText.find('&', start);
        if (end == std::string_view::npos)
            end = AText.size();
        const std::string_view pair = AText.substr(start, end - start);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            // Splitting comes before decoding, so an encoded "&" or "=" stays part of its name or
            // value. emplace keeps the first of two equal names and drops later ones.
            fields.emplace(PercentDecode(pair.substr(0, eq), true),
                           eq == std::string_view::npos ? std::string()
                                                        : PercentDecode(pair.substr(eq + 1), true));
        }
        start = end + 1;
    }
    return fields;
}

std::vector<std::string> Split(std::string_view AText, char ASeparator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= AText.size()) {
        std::size_t end = AText.find(ASeparator, start);
        if (end == std::string_view::npos)
            end = AText.size();
        // Empty pieces are dropped, so doubled, leading and trailing separators do not matter:
        // "/nfse//abc/" split at "/" gives "nfse" and "abc", and an empty text gives no parts.
        if (end > start)
            parts.emplace_back(AText.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string Compress(const std::string& AData, int AWindowBits) {
    // Zeroed fields make zlib use its own allocator. AWindowBits also picks the wrapper: 15 is the
    // zlib format, and 31, which is 15 + 16, the gzip format with the same window.
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, AWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives the largest size the result can take, which lets the single Z_FINISH call
    // below complete without a loop; the text is then cut to the bytes really written.
    std::string out(deflateBound(&stream, static_cast<uLong>(AData.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.data()));
    stream.avail_in = static_cast<uInt>(AData.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string ConvertFromUtf8(const std::string& AText, const std::string& ACharset) {
    iconv_t cd = iconv_open(ACharset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return AText; // a name iconv does not know goes out as it is: the client must refuse it
    // Four bytes for each input byte covers UTF-32, the widest case: "A" grows from 1 byte to 4.
    // The 16 extra leave room for a byte order mark, even when the text is empty.
    std::string out(AText.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(AText.data());
    std::size_t inLeft = AText.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    iconv(cd, &in, &inLeft, &to, &toLeft);
    iconv_close(cd);
    // iconv lowers toLeft by what it writes, so the difference is the length of the converted
    // text.
    out.resize(out.size() - toLeft);
    return out;
}

std::string UtcNowText() {
    return DateTimeToIso8601Utc(Platform::Rtl::Now());
}

// One stored submission or event.
struct TDocument {
    std::string Id;
    std::string ExternalId;
    std::string CreatedAt;
    TNfseOutcome Outcome;
    // Counts the GETs of the record itself and its appearances on a listing page; fetching its
    // json, its xml or its request log does not count. Final compares it with the outcome's
    // ProcessingReads.
    int Reads = 0;
    // The request body byte for byte, handed back by the "json" route.
    std::string Body;
    std::string AccessKey;  // submissions: the access key once issued
    std::string ChNfse;     // events: the access key named in the request
    std::string TipoEvento; // events: the code of the event group
    // Empty when the body named no numeric tpAmb; the rendered record then has no tp_amb.
    std::optional<int> TpAmb;
};

// The outcome's status as a reader sees it now.
bool Final(const TDocument& ADocument) {
    // The status is worked out from the count at each look and never stored. With ProcessingReads
    // 0 this holds from the start; with 2 it turns true once Reads reaches 2 and stays so, as
    // Reads only grows.
    return ADocument.Reads >= ADocument.Outcome.ProcessingReads;
}
std::string StatusOf(const TDocument& ADocument) {
    return Final(ADocument) ? ADocument.Outcome.Status : "processing";
}
std::string AdnStatusOf(const TDocument& ADocument) {
    // Empty while processing, which makes Render leave the adn_status field out.
    return Final(ADocument) ? ADocument.Outcome.AdnStatus : "";
}

// Walks down one name at a time and gives null as soon as a step is missing or is not an object,
// so callers need no checks on the way. The pointer leads into ARoot and is good only while that
// value lives unchanged.
const TJsonValue* Path(const TJsonValue& ARoot, std::initializer_list<const char*> ANames) {
    const TJsonValue* at = &ARoot;
    for (const char* name : ANames) {
        at = at->IsObject() ? at->Find(name) : nullptr;
        if (!at)
            return nullptr;
    }
    return at;
}

} // namespace

struct TNfseApiDouble::TImpl {
    class TModule : public THttpServerModule {
    public:
        TModule(std::string ABaseUrl, TImpl& AOwner, std::string AScheme)
            : THttpServerModule(std::move(ABaseUrl)), FOwner(AOwner), FScheme(std::move(AScheme)) {}
        // Both listeners end in the same Handle; the scheme passed along is what lets a test see
        // whether a request came over http or https. The module keeps a reference to the state,
        // which therefore must outlive the server's handlers.
        void ProcessRequest(THttpServerContext& AContext) override { FOwner.Handle(AContext, FScheme); }

    private:
        TImpl& FOwner;
        std::string FScheme;
    };

    struct TTokenInfo {
        std::set<std::string> Scopes;
        // False for a token issued while the lifetime was zero or less: ExpiresAt is then ignored
        // until ExpireTokens sets this flag.
        bool Expires = true;
        TClock::time_point ExpiresAt;
    };

    // Guards the settings, tokens, queue, documents and records below. It is not recursive: Handle
    // and the public methods take it once, and the routes, Store, Post, NewId and NewToken expect
    // it held and must not take it again.
    mutable std::mutex Lock;
    std::condition_variable SlowReleased;
    // Raised by each ReleaseSlowAnswers. A waiting answer remembers the number it started with and
    // goes when the number differs, so a release made before the request arrived does not let it
    // through.
    int ReleaseGeneration = 0;
    bool Stopping = false;

    Platform::Http::Testing::TTestCertificate Certificate;
    std::unique_ptr<THttpServer> Server;
    // Written once by the constructor after the server has started, then only read, which is why
    // the address methods take no lock.
    unsigned short HttpPort = 0, HttpsPort = 0;

    std::string ClientId = DefaultClientId, ClientSecret = DefaultClientSecret;
    std::set<std::string> AllowedScopes{"settings:read", "settings:write", "nfse:read", "nfse:write"};
    int TokenLifetime = 7 * 24 * 3600;
    int TokenRequests = 0;
    std::map<std::string, TTokenInfo> Tokens;
    // One sequence for tokens, submissions and events. If the first token takes 1, the first
    // submission is "nfse-000002"; tests should use the identifiers they are given and not count
    // on consecutive numbers.
    std::uint64_t Counter = 0;
    std::mt19937_64 Random{std::random_device{}()};

    std::deque<TCannedAnswer> Queue;
    // Each serves a single accepted POST and is then cleared; later documents go back to the
    // default outcome.
    std::optional<TNfseOutcome> NextOutcome, NextEventOutcome;
    std::vector<TDocument> Submissions, Events;
    std::string TenantProfile =
        R"({"id":"tenant-1","created_at":"2025-01-02T10:00:00.000Z",)"
        R"("updated_at":"2025-06-01T12:30:00.000Z","status":"active","cnpj":"12345678000195",)"
        R"("razao_social":"Municipio de Teste","nome_fantasia":"Prefeitura de Teste",)"
        R"("codigo_ibge":"4106902"})";
    bool SettingsEnabled = true;
    std::string SettingsEnvironment = "homologation";
    // Grows with every request, whatever its answer, until ClearRequests empties it.
    std::vector<TRecordedRequest> Recorded;

    std::string NewId(const char* APrefix) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s-%06llu", APrefix, static_cast<unsigned long long>(++Counter));
        return buf;
    }

    std::string NewToken(std::set<std::string> AScopes) {
        char buf[64];
        // The counter keeps tokens apart and the 16 random hex digits make them differ between
        // runs. The longest text is 2 + 20 + 16 characters, which fits the buffer.
        std::snprintf(buf, sizeof buf, "tk%06llu%016llx", static_cast<unsigned long long>(++Counter),
                      static_cast<unsigned long long>(Random()));
        TTokenInfo info;
        info.Scopes = std::move(AScopes);
        // A lifetime of zero or less makes a token that does not run out by itself, although the
        // token answer still reports that number as expires_in.
        info.Expires = TokenLifetime > 0;
        info.ExpiresAt = TClock::now() + std::chrono::seconds(TokenLifetime);
        Tokens[buf] = std::move(info);
        return buf;
    }

    void Handle(THttpServerContext& AContext, const std::string& AScheme) {
        auto& request = AContext.Request();
        TRecordedRequest record;
        record.Scheme = AScheme;
        record.Method = request.Method();
        record.Path = request.UriPath();
        record.Query = request.UriQuery().empty() ? std::string() : request.UriQuery().substr(1);
        record.Headers = request.Headers().Items();
        record.Body = request.Content();

        std::unique_lock lock(Lock);
        // Recording comes before any decision, so refused requests, unknown paths and those served
        // from the queue are all visible to the test.
        Recorded.push_back(record);
        // A queued answer goes to whichever request arrives next, a token request included, in the
        // order queued. It skips the token check and the routes, so no document is stored and
        // TokenRequests does not move.
        if (!Queue.empty()) {
            TCannedAnswer canned = std::move(Queue.front());
            Queue.pop_front();
            if (canned.Slow) {
                const int generation = ReleaseGeneration;
                // wait_for gives up the lock while it waits, so other requests and the test's own
                // calls go on. The answer leaves on a release, when the double is being destroyed,
                // or after 30 seconds at the latest, so a forgotten release cannot hang a test for
                // good.
                SlowReleased.wait_for(lock, std::chrono::seconds(30),
                                      [&] { return Stopping || ReleaseGeneration != generation; });
            }
            lock.unlock();
            Send(AContext, Canned(canned));
            return;
        }
        TReply reply;
        if (record.Path == "/auth/oauth/token")
            reply = Token(record);
        else if (record.Path.rfind("/api/", 0) == 0)
            reply = Api(record);
        else
            reply = ErrorReply(404, "not_found", "No resource at " + record.Path);
        // The reply is a finished copy by now; sending it without the lock keeps a client that
        // reads slowly from holding up the others.
        lock.unlock();
        Send(AContext, reply);
    }

    static void Send(THttpServerContext& AContext, const TReply& AReply) {
        auto& response = AContext.Response();
        response.SetStatusCode(AReply.Status);
        // The 204 replies carry an empty type and an empty body, and so go out with neither.
        if (!AReply.ContentType.empty())
            response.SetContentType(AReply.ContentType);
        for (const auto& [name, value] : AReply.Headers)
            response.Headers().Add(name, value);
        if (!AReply.Body.empty())
            response.Write(AReply.Body);
    }

    static TReply Canned(const TCannedAnswer& ACanned) {
        TReply reply{ACanned.Status, ACanned.ContentType, ACanned.Headers, ACanned.Body};
        // The charset comes before the compression because Content-Encoding wraps the bytes that
        // the charset describes; the other way round would convert compressed data. The charset is
        // named in the header even if iconv does not know it.
        if (!ACanned.Charset.empty()) {
            reply.Body = ConvertFromUtf8(reply.Body, ACanned.Charset);
            reply.ContentType += "; charset=" + ACanned.Charset;
        }
        switch (ACanned.Encoding) {
        case TContentEncoding::Identity:
            break;
        case TContentEncoding::Gzip:
            reply.Body = Compress(reply.Body, 31);
            reply.Headers.emplace_back("Content-Encoding", "gzip");
            break;
        case TContentEncoding::Zlib:
            reply.Body = Compress(reply.Body, 15);
            // In HTTP the coding called "deflate" is the zlib format, hence 15 window bits above
            // and not a raw deflate stream.
            reply.Headers.emplace_back("Content-Encoding", "deflate");
            break;
        case TContentEncoding::DamagedGzip: {
            std::string packed = Compress(reply.Body, 31);
            // A gzip stream starts with a header of at least 10 bytes and ends in 8 bytes of
            // checksum and length. Changing every third byte between them leaves an answer that is
            // recognised as gzip and then fails to unpack. Even an empty body packs to more than
            // 18 bytes, so the subtraction cannot wrap.
            for (std::size_t i = 10; i < packed.size() - 8; i += 3)
                packed[i] = static_cast<char>(packed[i] ^ 0x5A);
            // Half of the 8-byte trailer goes too: the length field is cut off, so the stream is
            // also incomplete.
            reply.Body = packed.substr(0, packed.size() - 4);
            reply.Headers.emplace_back("Content-Encoding", "gzip");
            break;
        }
        }
        return reply;
    }

    TReply Token(const TRecordedRequest& ARequest) {
        // Counted before the checks, so refused token requests count as well; this is how a test
        // sees whether a client reuses its token.
        ++TokenRequests;
        if (ARequest.Method != "POST")
            return OAuthError(405, "invalid_request", "The token endpoint takes POST");
        const std::string authorization = ARequest.Header("Authorization");
        std::string credentials;
        const bool basic =
            authorization.size() > 6 && SameText(authorization.substr(0, 6), "Basic ") &&
            Vantrel::XData::Base64Decode(Platform::Rtl::Trim(authorization.substr(6)), credentials);
        // The first colon separates the two, so the secret may contain colons but the client id
        // may not: "id:a:b" gives "id" and "a:b".
        const auto colon = credentials.find(':');
        if (!basic || colon == std::string::npos || credentials.substr(0, colon) != ClientId ||
            credentials.substr(colon + 1) != ClientSecret) {
            TReply reply = OAuthError(401, "invalid_client", "Client authentication failed");
            reply.Headers.emplace_back("WWW-Authenticate", "Basic realm=\"zuv\"");
            return reply;
        }
        // Only the start is compared, so a charset parameter after the type is accepted.
        if (ARequest.Header("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
            return OAuthError(400, "invalid_request", "The request must be form-encoded");
        const auto form = ParseForm(ARequest.Body);
        const auto grant = form.find("grant_type");
        if (grant == form.end() || grant->second != "client_credentials")
            return OAuthError(400, "unsupported_grant_type");
        std::set<std::string> scopes;
        const auto scope = form.find("scope");
        // Without a scope field the default scope is granted; a field that is present but empty
        // gives a token with no scopes, which every API route then refuses with 403. One word
        // outside AllowedScopes refuses the whole request and issues no token.
        for (const std::string& word : Split(scope == form.end() ? DefaultScope : scope->second, ' ')) {
            if (!AllowedScopes.count(word))
                return OAuthError(400, "invalid_scope", "Scope not allowed: " + word);
            scopes.insert(word);
        }
        std::string granted;
        // The set has sorted the words and dropped repeats, so asking for "nfse:write nfse:read
        // nfse:read" is answered with "nfse:read nfse:write".
        for (const std::string& word : scopes)
            granted += (granted.empty() ? "" : " ") + word;
        TJsonValue body = TJsonValue::Object();
        body.Set("access_token", TJsonValue::String(NewToken(scopes)));
        body.Set("token_type", TJsonValue::String("Bearer"));
        body.Set("expires_in", TJsonValue::Integer(TokenLifetime));
        body.Set("scope", TJsonValue::String(granted));
        return JsonReply(200, body);
    }

    // The scope a request needs: reads and writes of settings and certificates, or of invoices and events.
    static std::string NeededScope(const std::string& AMethod, const std::string& AArea) {
        const bool read = AMethod == "GET" || AMethod == "HEAD";
        const bool settings = AArea == "settings" || AArea == "certificates";
        // Events fall under the invoice scopes: POST on "nfse-eventos" needs "nfse:write", GET on
        // "certificates" needs "settings:read". An area that does not exist needs an invoice scope
        // too, so it can answer 403 before 404.
        return std::string(settings ? "settings:" : "nfse:") + (read ? "read" : "write");
    }

    TReply Api(const TRecordedRequest& ARequest) {
        std::vector<std::string> segments;
        // Five characters are the "/api/" that Handle has already matched. Decoding after the
        // split keeps an encoded slash inside its segment.
        for (const std::string& part : Split(ARequest.Path.substr(5), '/'))
            segments.push_back(PercentDecode(part, false));
        if (segments.empty())
            return ErrorReply(404, "not_found", "No resource");
        const std::string authorization = ARequest.Header("Authorization");
        const auto token = authorization.size() > 7 && SameText(authorization.substr(0, 7), "Bearer ")
                               ? Tokens.find(authorization.substr(7))
                               : Tokens.end();
        // A token stops working at the very instant of ExpiresAt. Expired tokens stay in the map
        // and are answered just like unknown ones, with 401, while a good token lacking the scope
        // gets 403: a client can renew on the first and should not on the second.
        if (token == Tokens.end() || (token->second.Expires && TClock::now() >= token->second.ExpiresAt)) {
            TReply reply =
                OAuthError(401, "invalid_token", "The access token is missing, unknown or expired");
            reply.Headers.emplace_back("WWW-Authenticate", "Bearer error=\"invalid_token\"");
            return reply;
        }
        if (!token->second.Scopes.count(NeededScope(ARequest.Method, segments[0])))
            return OAuthError(403, "insufficient_scope",
                              "The token lacks " + NeededScope(ARequest.Method, segments[0]));
        const auto query = ParseForm(ARequest.Query);
        if (segments[0] == "settings")
            return SettingsRoute(ARequest, segments);
        if (segments[0] == "certificates")
            return CertificatesRoute(ARequest, segments);
        if (segments[0] == "nfse" || segments[0] == "nfse-eventos")
            return DocumentsRoute(ARequest, segments, query, segments[0] == "nfse-eventos");
        return ErrorReply(404, "not_found", "No resource at " + ARequest.Path);
    }

    TReply SettingsRoute(const TRecordedRequest& ARequest, const std::vector<std::string>& ASegments) {
        // The profile goes out as the text it was set to, without parsing. Any method but GET
        // falls through to the 404 at the end.
        if (ASegments.size() == 2 && ASegments[1] == "tenant" && ARequest.Method == "GET")
            return {200, "application/json", {}, TenantProfile};
        if (ASegments.size() == 2 && ASegments[1] == "nfse") {
            if (ARequest.Method == "PATCH") {
                const auto patch = TJsonValue::ParseLenient(ARequest.Body);
                if (!patch || !patch->IsObject())
                    return ErrorReply(400, "invalid_body", "The body must be a JSON object");
                // A field is taken only when present with the right type; others leave the stored
                // value as it is and raise no error. The answer carries both settings after the
                // change, exactly as a GET would.
                if (const TJsonValue* enabled = patch->Find("enabled"); enabled && enabled->IsBoolean())
                    SettingsEnabled = enabled->AsBoolean();
                if (const TJsonValue* env = patch->Find("allowed_environment"); env && env->IsString())
                    SettingsEnvironment = env->Text();
            } else if (ARequest.Method != "GET") {
                return ErrorReply(405, "method_not_allowed", "Method not allowed");
            }
            TJsonValue body = TJsonValue::Object();
            body.Set("enabled", TJsonValue::Boolean(SettingsEnabled));
            body.Set("allowed_environment", TJsonValue::String(SettingsEnvironment));
            return JsonReply(200, body);
        }
        return ErrorReply(404, "not_found", "No resource at " + ARequest.Path);
    }

    // The one certificate this double knows, with fixed values. Posting, enabling, disabling or
    // revoking it changes nothing, so a later read still shows it active.
    static TJsonValue Certificate1() {
        TJsonValue c = TJsonValue::Object();
        c.Set("id", TJsonValue::String("cert-1"));
        c.Set("created_at", TJsonValue::String("2025-01-02T10:00:00.000Z"));
        c.Set("updated_at", TJsonValue::String("2025-01-02T10:00:00.000Z"));
        c.Set("status", TJsonValue::String("active"));
        c.Set("serial_number", TJsonValue::String("0A1B2C"));
        c.Set("thumbprint", TJsonValue::String("3F2E1D0C"));
        c.Set("issuer_name", TJsonValue::String("CN=AC Teste"));
        c.Set("subject_name", TJsonValue::String("CN=Municipio de Teste"));
        c.Set("not_valid_before", TJsonValue::String("2025-01-01T00:00:00.000Z"));
        c.Set("not_valid_after", TJsonValue::String("2027-01-01T00:00:00.000Z"));
        TJsonValue purposes = TJsonValue::Array();
        purposes.Add(TJsonValue::String("nfse"));
        c.Set("purposes", std::move(purposes));
        return c;
    }

    static TJsonValue Purpose(const std::string& AName) {
        TJsonValue p = TJsonValue::Object();
        p.Set("purpose", TJsonValue::String(AName));
        p.Set("status", TJsonValue::String("enabled"));
        p.Set("created_at", TJsonValue::String("2025-01-02T10:00:00.000Z"));
        return p;
    }

    TReply CertificatesRoute(const TRecordedRequest& ARequest, const std::vector<std::string>& ASegments) {
        const std::string& method = ARequest.Method;
        const std::size_t n = ASegments.size();
        if (n == 1) {
            // The posted body is not looked at: creation answers 201 with the fixed certificate.
            // Other methods on this path get the list.
            if (method == "POST")
                return JsonReply(201, Certificate1());
            TJsonValue list = TJsonValue::Array();
            list.Add(Certificate1());
            return JsonReply(200, list);
        }
        // "active" and "purposes" stand where an identifier would, so both must be matched before
        // the check against "cert-1", which would answer 404 for them.
        if (n == 2 && ASegments[1] == "active")
            return JsonReply(200, Certificate1());
        if (n == 2 && ASegments[1] == "purposes") {
            TJsonValue value = TJsonValue::Array();
            value.Add(TJsonValue::String("nfse"));
            TJsonValue body = TJsonValue::Object();
            body.Set("value", std::move(value));
            return JsonReply(200, body);
        }
        // The second segment exists here: Api refuses an empty path and the single-segment case
        // has returned above.
        if (ASegments[1] != "cert-1")
            return ErrorReply(404, "not_found", "Unknown certificate " + ASegments[1]);
        if (n == 2 && method == "GET")
            return JsonReply(200, Certificate1());
        if (n == 3 && method == "POST" &&
            (ASegments[2] == "disable" || ASegments[2] == "enable" || ASegments[2] == "revoke"))
            return {204, "", {}, ""};
        if (n == 3 && ASegments[2] == "purposes") {
            if (method == "POST") {
                const auto body = TJsonValue::ParseLenient(ARequest.Body);
                const TJsonValue* purpose = body ? body->Find("purpose") : nullptr;
                // The purpose asked for is echoed back as enabled without being stored; a missing
                // or non-text one comes back as an empty name.
                return JsonReply(200, Purpose(purpose && purpose->IsString() ? purpose->Text() : ""));
            }
            TJsonValue list = TJsonValue::Array();
            list.Add(Purpose("nfse"));
            return JsonReply(200, list);
        }
        // Five segments: "certificates", "cert-1", "purposes", the purpose's name, "disable". The
        // name is not checked.
        if (n == 5 && ASegments[2] == "purposes" && ASegments[4] == "disable" && method == "POST")
            return {204, "", {}, ""};
        return ErrorReply(404, "not_found", "No resource at " + ARequest.Path);
    }

    TJsonValue Render(const TDocument& ADocument, bool AEvent) const {
        TJsonValue v = TJsonValue::Object();
        v.Set("id", TJsonValue::String(ADocument.Id));
        v.Set("created_at", TJsonValue::String(ADocument.CreatedAt));
        v.Set("status", TJsonValue::String(StatusOf(ADocument)));
        if (const std::string adn = AdnStatusOf(ADocument); !adn.empty())
            v.Set("adn_status", TJsonValue::String(adn));
        // The reason appears together with the final status, never while the record still says
        // "processing".
        if (Final(ADocument) && ADocument.Outcome.HasLastError) {
            TJsonValue error = TJsonValue::Object();
            error.Set("source", TJsonValue::String("adn"));
            error.Set("code", TJsonValue::String(ADocument.Outcome.ErrorCode));
            error.Set("message", TJsonValue::String(ADocument.Outcome.ErrorMessage));
            error.Set("at", TJsonValue::String(ADocument.CreatedAt));
            v.Set("last_error", std::move(error));
        }
        if (!ADocument.ExternalId.empty())
            v.Set("external_id", TJsonValue::String(ADocument.ExternalId));
        if (ADocument.TpAmb)
            v.Set("tp_amb", TJsonValue::Integer(*ADocument.TpAmb));
        if (AEvent) {
            v.Set("ch_nfse", TJsonValue::String(ADocument.ChNfse));
            v.Set("tipo_evento", TJsonValue::String(ADocument.TipoEvento));
        } else if (Final(ADocument) && SameText(ADocument.Outcome.Status, "issued")) {
            v.Set("chave_acesso", TJsonValue::String(ADocument.AccessKey));
            v.Set("n_nfse", TJsonValue::String(ADocument.Id.substr(ADocument.Id.find('-') + 1)));
        }
        return v;
    }

    TDocument& Store(bool AEvent, const std::string& AExternalId, TNfseOutcome AOutcome, std::string ABody) {
        TDocument document;
        // NewId raises Counter, and the access key below uses the same value, so this must come
        // first.
        document.Id = NewId(AEvent ? "evt" : "nfse");
        document.ExternalId = AExternalId;
        document.CreatedAt = UtcNowText();
        document.Outcome = std::move(AOutcome);
        document.Body = std::move(ABody);
        char key[64];
        // Eight fixed digits and the counter padded to 42 make 50 characters: counter 2 gives
        // "41069022", 41 zeros and "2".
        std::snprintf(key, sizeof key, "41069022%042llu", static_cast<unsigned long long>(Counter));
        document.AccessKey = key;
        auto& list = AEvent ? Events : Submissions;
        list.push_back(std::move(document));
        // The reference points into the vector and is valid until the next document is stored.
        // Post fills in the remaining fields through it while the lock is held.
        return list.back();
    }

    TReply Post(const TRecordedRequest& ARequest, bool AEvent) {
        const auto body = TJsonValue::ParseLenient(ARequest.Body);
        const char* root = AEvent ? "evento" : "NFSe";
        if (!body || !body->IsObject() || !body->Find(root) || !body->Find(root)->IsObject())
            return ErrorReply(400, "invalid_body",
                              std::string("The body must be a JSON object with \"") + root + "\"");
        std::string externalId;
        if (const TJsonValue* id = body->Find("external_id"); id && id->IsString())
            externalId = id->Text();
        auto& list = AEvent ? Events : Submissions;
        // Only a non-empty external_id must be unique, and invoices and events are compared
        // separately. The check precedes the use of the planned outcome, so a refused duplicate
        // does not use it up.
        if (!externalId.empty())
            for (const auto& d : list)
                if (d.ExternalId == externalId)
                    return ErrorReply(409, "duplicate_external_id",
                                      "external_id " + externalId + " already exists");
        auto& next = AEvent ? NextEventOutcome : NextOutcome;
        TNfseOutcome outcome =
            next ? *next : (AEvent ? TNfseOutcome::Registered() : TNfseOutcome::IssuedShared());
        next.reset();
        TDocument& document = Store(AEvent, externalId, std::move(outcome), ARequest.Body);
        const TJsonValue* tpAmb =
            AEvent ? Path(*body, {"evento", "infEvento", "pedRegEvento", "infPedReg", "tpAmb"})
                   : Path(*body, {"NFSe", "infNFSe", "DPS", "infDPS", "tpAmb"});
        // Set on the stored document through the reference, so later reads show it as well as this
        // answer. Bodies without the path, or with a tpAmb that is not a number, leave it empty.
        if (tpAmb && tpAmb->IsNumber())
            document.TpAmb = std::atoi(tpAmb->Text().c_str());
        if (AEvent) {
            if (const TJsonValue* infPedReg =
                    Path(*body, {"evento", "infEvento", "pedRegEvento", "infPedReg"})) {
                if (const TJsonValue* ch = infPedReg->Find("chNFSe"); ch && ch->IsString())
                    document.ChNfse = ch->Text();
                // The event group is found by the shape of its name, "e" and six more characters,
                // holding an object: "e101101" gives the code "101101". Fields such as "chNFSe" do
                // not fit the pattern. With several matches the last one counts.
                for (const auto& [name, value] : infPedReg->Members())
                    if (name.size() == 7 && name[0] == 'e' && value.IsObject())
                        document.TipoEvento = name.substr(1);
            }
        }
        // Nothing has been read yet, so an outcome with ProcessingReads above 0 answers
        // "processing" here.
        return JsonReply(201, Render(document, AEvent));
    }

    TReply DocumentsRoute(const TRecordedRequest& ARequest, const std::vector<std::string>& ASegments,
                          const std::map<std::string, std::string>& AQuery, bool AEvent) {
        auto& list = AEvent ? Events : Submissions;
        const std::string& method = ARequest.Method;
        if (ASegments.size() == 1) {
            if (method == "POST")
                return Post(ARequest, AEvent);
            if (method != "GET")
                return ErrorReply(405, "method_not_allowed", "Method not allowed");
            return Listing(list, AQuery, AEvent);
        }
        TDocument* document = nullptr;
        for (auto& d : list)
            if (d.Id == ASegments[1])
                document = &d;
        // An unknown identifier wins over a wrong method: DELETE gives 404 for an unknown one and
        // 405 for one that is stored.
        if (!document || method != "GET")
            return document ? ErrorReply(405, "method_not_allowed", "Method not allowed")
                            : ErrorReply(404, "not_found", "Unknown id " + ASegments[1]);
        if (ASegments.size() == 2) {
            // The read is counted before rendering, so with ProcessingReads 1 the very first GET
            // already shows the outcome.
            ++document->Reads;
            return JsonReply(200, Render(*document, AEvent));
        }
        if (ASegments.size() == 3 && ASegments[2] == "json")
            return {200, "application/json", {}, document->Body};
        if (ASegments.size() == 3 && ASegments[2] == "xml")
            return {200,
                    "application/xml",
                    {},
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><documento id=\"" + document->Id + "\"/>"};
        if (ASegments.size() == 3 && ASegments[2] == "adn-http-requests") {
            // One made-up entry for each document, whatever paging the query asks for; only its
            // identifier, length and time come from the document.
            TJsonValue log = TJsonValue::Object();
            log.Set("id", TJsonValue::String("log-" + document->Id));
            log.Set("method", TJsonValue::String("POST"));
            log.Set("uri", TJsonValue::String("https://adn.invalid/dfe"));
            log.Set("content_length", TJsonValue::Integer(static_cast<std::int64_t>(document->Body.size())));
            log.Set("response_status_code", TJsonValue::Integer(200));
            log.Set("occurred_at", TJsonValue::String(document->CreatedAt));
            TJsonValue array = TJsonValue::Array();
            array.Add(std::move(log));
            return JsonReply(200, array);
        }
        return ErrorReply(404, "not_found", "No resource at " + ARequest.Path);
    }

    TReply Listing(std::vector<TDocument>& AList, const std::map<std::string, std::string>& AQuery,
                   bool AEvent) {
        // An absent parameter and an empty one both give an empty text, which the filters below
        // take as no filter.
        auto value = [&](const char* AName) {
            const auto at = AQuery.find(AName);
            return at == AQuery.end() ? std::string() : at->second;
        };
        // Without "$top" a page holds up to 100 records. atoi turns a text that is not a number
        // into 0, and a "$top" of 0 or less gives an empty page; a negative "$skip" counts as 0.
        const int top = value("$top").empty() ? 100 : std::atoi(value("$top").c_str());
        const int skip = std::max(0, std::atoi(value("$skip").c_str()));
        std::vector<TDocument*> matches;
        for (auto& d : AList) {
            // All filters given must hold, compared exactly and against the state a reader sees
            // now. An invoice still processing is not found by its access key, since that key has
            // not been shown yet.
            const bool match =
                (value("status").empty() || value("status") == StatusOf(d)) &&
                (value("adn_status").empty() || value("adn_status") == AdnStatusOf(d)) &&
                (value("external_id").empty() || value("external_id") == d.ExternalId) &&
                (AEvent
                     ? (value("ch_nfse").empty() || value("ch_nfse") == d.ChNfse) &&
                           (value("tipo_evento").empty() || value("tipo_evento") == d.TipoEvento)
                     : (value("chave_acesso").empty() || (Final(d) && value("chave_acesso") == d.AccessKey)));
            if (match)
                matches.push_back(&d);
        }
        TJsonValue data = TJsonValue::Array();
        // Skipping and limiting apply to the matches, not to the whole list: five matches with
        // "$skip" 1 and "$top" 2 give the second and third.
        for (std::size_t i = static_cast<std::size_t>(skip);
             i < matches.size() && static_cast<int>(data.Items().size()) < top; ++i) {
            // Appearing on the page counts as a read of the document, so polling by listing brings
            // the outcome forward just as a GET by identifier does. Matches outside the page are
            // not counted.
            ++matches[i]->Reads;
            data.Add(Render(*matches[i], AEvent));
        }
        // Events come back as a bare array, so "$inlinecount" has no effect on them; invoices come
        // in an object with "data".
        if (AEvent)
            return JsonReply(200, data);
        TJsonValue body = TJsonValue::Object();
        // The count is taken before paging: five matches with "$top" 2 report 5. It is sent for
        // the exact text "true" only.
        if (value("$inlinecount") == "true")
            body.Set("@count", TJsonValue::Integer(static_cast<std::int64_t>(matches.size())));
        body.Set("data", std::move(data));
        return JsonReply(200, body);
    }
};

TNfseApiDouble::TNfseApiDouble() : FImpl(std::make_unique<TImpl>()) {
    for (int attempt = 0;; ++attempt) {
        unsigned short http = Platform::Http::Testing::FreeLoopbackPort();
        unsigned short https = Platform::Http::Testing::FreeLoopbackPort();
        // The two searches can find the same port, as neither binds it for the other. Drawing
        // again uses up an attempt.
        if (http == https)
            continue;
        THttpServerSettings settings;
        settings.WorkerThreads = 4;
        settings.CertificateFile = FImpl->Certificate.CertificateFile();
        settings.PrivateKeyFile = FImpl->Certificate.PrivateKeyFile();
        auto server = std::make_unique<THttpServer>(settings);
        // The modules hold a reference to the TImpl on the heap, whose address does not change, so
        // the double can hand it out while still under construction.
        server->AddModule(std::make_shared<TImpl::TModule>("http://127.0.0.1:" + std::to_string(http) + "/",
                                                           *FImpl, "http"));
        server->AddModule(std::make_shared<TImpl::TModule>("https://127.0.0.1:" + std::to_string(https) + "/",
                                                           *FImpl, "https"));
        try {
            server->Start();
        } catch (const Platform::Http::EHttpServerConfigError&) {
            // Each round takes new ports and a new server. A failed start is tried again on
            // attempts 0 to 4; from attempt 5 the error goes to the caller, so a lasting
            // configuration fault does not loop forever.
            if (attempt < 5)
                continue; // a port taken between the search and the bind
            throw;
        }
        FImpl->Server = std::move(server);
        FImpl->HttpPort = http;
        FImpl->HttpsPort = https;
        return;
    }
}

TNfseApiDouble::~TNfseApiDouble() {
    {
        std::lock_guard lock(FImpl->Lock);
        // Set under the lock and announced before Stop, so that handlers holding a slow answer
        // wake at once and do not keep the server for up to 30 seconds. Stop in turn comes before
        // FImpl is freed, which the handlers use.
        FImpl->Stopping = true;
    }
    FImpl->SlowReleased.notify_all();
    FImpl->Server->Stop();
}

std::string TNfseApiDouble::HttpUrl() const {
    return "http://127.0.0.1:" + std::to_string(FImpl->HttpPort);
}
std::string TNfseApiDouble::HttpsUrl() const {
    return "https://127.0.0.1:" + std::to_string(FImpl->HttpsPort);
}
std::string TNfseApiDouble::ApiBaseUrl(bool AHttps) const {
    // The closing slash belongs to the API address, to which relative paths are added; AuthBaseUrl
    // has none, because the client adds "/oauth/token" itself.
    return (AHttps ? HttpsUrl() : HttpUrl()) + "/api/";
}
std::string TNfseApiDouble::AuthBaseUrl(bool AHttps) const {
    return (AHttps ? HttpsUrl() : HttpUrl()) + "/auth";
}
const std::string& TNfseApiDouble::CaFile() const {
    return FImpl->Certificate.CertificateFile();
}

std::shared_ptr<THttpRestRequestFactory> TNfseApiDouble::RequestFactory(THttpClientTimeouts ATimeouts) const {
    auto factory = std::make_shared<THttpRestRequestFactory>();
    factory->SetTimeouts(ATimeouts);
    // The server's own certificate is given to curl as the authority file, so the https address
    // passes verification without touching the machine's certificate store. The path is captured
    // by value, so the callback does not depend on this object being alive.
    factory->SetOnClientCreated([ca = CaFile()](THttpClientHandle& AClient) {
        curl_easy_setopt(AClient.Curl, CURLOPT_CAINFO, ca.c_str());
    });
    return factory;
}

std::string TNfseApiDouble::ClosedPortUrl() {
    // The port was free when asked and nothing is started on it, so a connection should be refused
    // at once: a transport failure without waiting for a timeout.
    return "http://127.0.0.1:" + std::to_string(Platform::Http::Testing::FreeLoopbackPort()) + "/api/";
}

void TNfseApiDouble::SetClient(std::string AClientId, std::string AClientSecret) {
    std::lock_guard lock(FImpl->Lock);
    FImpl->ClientId = std::move(AClientId);
    FImpl->ClientSecret = std::move(AClientSecret);
}

void TNfseApiDouble::SetAllowedScopes(std::string AScopes) {
    std::lock_guard lock(FImpl->Lock);
    // Replaces the whole set; an empty text allows no scope at all. Tokens already issued keep the
    // scopes they were given.
    FImpl->AllowedScopes.clear();
    for (const std::string& word : Split(AScopes, ' '))
        FImpl->AllowedScopes.insert(word);
}

void TNfseApiDouble::SetTokenLifetime(int ASeconds) {
    std::lock_guard lock(FImpl->Lock);
    // Applies to tokens issued from now on; zero or less makes them last until ExpireTokens.
    FImpl->TokenLifetime = ASeconds;
}

int TNfseApiDouble::TokenRequestCount() const {
    std::lock_guard lock(FImpl->Lock);
    return FImpl->TokenRequests;
}

std::string TNfseApiDouble::IssueToken(const std::string& AScope) {
    std::lock_guard lock(FImpl->Lock);
    std::set<std::string> scopes;
    for (const std::string& word : Split(AScope, ' '))
        scopes.insert(word);
    // Goes round the token endpoint: the scopes are not checked against AllowedScopes and the
    // request count stays as it is, so a test can hold a token with any scopes it needs.
    return FImpl->NewToken(std::move(scopes));
}

void TNfseApiDouble::ExpireTokens() {
    std::lock_guard lock(FImpl->Lock);
    for (auto& [token, info] : FImpl->Tokens) {
        // The flag must be set as well, or tokens issued without an expiry would go on working.
        // Tokens issued afterwards are not affected.
        info.Expires = true;
        info.ExpiresAt = TClock::now() - std::chrono::seconds(1);
    }
}

void TNfseApiDouble::QueueAnswer(TCannedAnswer AAnswer) {
    std::lock_guard lock(FImpl->Lock);
    FImpl->Queue.push_back(std::move(AAnswer));
}

void TNfseApiDouble::ReleaseSlowAnswers() {
    {
        std::lock_guard lock(FImpl->Lock);
        // Frees the answers waiting at this moment; a slow one that starts waiting later needs
        // another call.
        ++FImpl->ReleaseGeneration;
    }
    FImpl->SlowReleased.notify_all();
}

void TNfseApiDouble::SetNextOutcome(TNfseOutcome AOutcome) {
    std::lock_guard lock(FImpl->Lock);
    // A second call before the next accepted POST replaces the first: outcomes are not queued.
    FImpl->NextOutcome = std::move(AOutcome);
}

void TNfseApiDouble::SetNextEventOutcome(TNfseOutcome AOutcome) {
    std::lock_guard lock(FImpl->Lock);
    FImpl->NextEventOutcome = std::move(AOutcome);
}

std::string TNfseApiDouble::AddSubmission(const std::string& AExternalId, TNfseOutcome AOutcome) {
    std::lock_guard lock(FImpl->Lock);
    // Stored as if posted earlier, but with no request recorded, no check for a repeated
    // external_id and no use of the planned outcome. The record has no tp_amb, and the identifier
    // returned is what the routes know it by.
    return FImpl->Store(false, AExternalId, std::move(AOutcome), R"({"NFSe":{}})").Id;
}

int TNfseApiDouble::SubmissionCount() const {
    std::lock_guard lock(FImpl->Lock);
    // Includes the documents put in by AddSubmission; refused POSTs store nothing and do not
    // count.
    return static_cast<int>(FImpl->Submissions.size());
}

int TNfseApiDouble::EventCount() const {
    std::lock_guard lock(FImpl->Lock);
    return static_cast<int>(FImpl->Events.size());
}

void TNfseApiDouble::SetTenantProfile(std::string AJson) {
    std::lock_guard lock(FImpl->Lock);
    // Not checked, so a test can also install text that is not valid JSON.
    FImpl->TenantProfile = std::move(AJson);
}

std::vector<TRecordedRequest> TNfseApiDouble::Requests() const {
    std::lock_guard lock(FImpl->Lock);
    // A copy taken under the lock, in order of arrival; requests that come later do not change it.
    return FImpl->Recorded;
}

void TNfseApiDouble::ClearRequests() {
    std::lock_guard lock(FImpl->Lock);
    // Clears the record of requests only: documents, tokens, queued answers and the token request
    // count stay.
    FImpl->Recorded.clear();
}

} // namespace Zuv::Nfse::Api::Testing

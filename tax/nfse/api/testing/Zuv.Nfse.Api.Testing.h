// The local double of the NFS-e web API and of its authorisation server, for tests: a real HTTP and HTTPS
// listener on 127.0.0.1 (two ephemeral ports, a certificate made when it starts), controlled in process.
//
// Addresses (both schemes serve the same routes; HttpsUrl()/HttpUrl() are "https://127.0.0.1:<port>"):
//   AuthBaseUrl()  = <url>/auth           token endpoint POST <url>/auth/oauth/token
//   ApiBaseUrl()   = <url>/api/           the API below it:
//     GET  settings/tenant                    canned tenant profile (SetTenantProfile)
//     GET  settings/nfse, PATCH settings/nfse canned settings; PATCH merges "enabled" / "allowed_environment"
//     GET  certificates, POST certificates, GET certificates/active, GET certificates/purposes,
//     GET  certificates/{id}, POST certificates/{id}/disable|enable|revoke, GET|POST
//     certificates/{id}/purposes, POST certificates/{id}/purposes/{purpose}/disable   canned answers around
//     one certificate "cert-1" POST nfse                  stores a submission (body: an object with an "NFSe"
//     object, else 400) and
//                                answers 201 with its record; an external_id already stored answers 409
//     GET  nfse                  listing {"@count": n (only with $inlinecount=true), "data": [...]} filtered
//     by
//                                status, adn_status, chave_acesso, external_id, paged by $top and $skip
//     GET  nfse/{id}             the record, 404 when unknown; GET nfse/{id}/json the exact body posted,
//                                nfse/{id}/xml an XML text, nfse/{id}/adn-http-requests a one-entry array
//     POST nfse-eventos, GET nfse-eventos, nfse-eventos/{id}[/json|/xml|/adn-http-requests]: the same for
//                                events (body: an object with an "evento" object; filters status, adn_status,
//                                ch_nfse, tipo_evento, external_id)
//
// Token service: Basic client authentication against SetClient (default DefaultClientId/DefaultClientSecret;
// otherwise 401 {"error":"invalid_client","error_description":...}), grant_type "client_credentials" only
// (otherwise 400 {"error":"unsupported_grant_type"}), scope words ("+" or "%20" between them) from the
// allowed scopes (otherwise 400 {"error":"invalid_scope"}; no scope grants DefaultScope). It answers 200 with
// "Content-Type: application/json" and {"access_token","token_type":"Bearer","expires_in","scope"}; the
// lifetime is SetTokenLifetime (default one week; 0 gives tokens that never end). TokenRequestCount counts
// every request to the endpoint.
//
// API guard: "Authorization: Bearer <token>" of a token the double issued and that has not expired, else 401
// {"error":"invalid_token"}; GET needs "settings:read" (settings/, certificates/) or "nfse:read" (nfse/,
// nfse-eventos/), other methods "settings:write" or "nfse:write", else 403 {"error":"insufficient_scope"}.
//
// Outcomes: SetNextOutcome decides the state of the next submission posted (then IssuedShared again); a
// Processing(K) submission answers "processing" on the post and on its first K - 1 reads (GET by id or a
// listing that shows it) and the final state from the K-th read on. SetNextEventOutcome does the same for
// events (default "registered" / "shared").
//
// Transport scenarios: QueueAnswer puts a canned answer in a queue; the next request, whatever its path,
// takes the first one (recorded as usual) instead of its normal answer. A canned answer sets status, headers
// (Location for redirects), the body, its content encoding (gzip, zlib-format deflate, or damaged gzip), a
// character set the UTF-8 body is converted to and named in Content-Type, and Slow: held until
// ReleaseSlowAnswers or the double stops, so a client's time-out ends it. ClosedPortUrl is a loopback URL
// where nothing listens.
//
// Requests() gives every request received, in order: scheme, method, path (escapes kept), query (without
// "?"), headers as received and the exact body.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "OpenApiHttp.h"

namespace Zuv::Nfse::Api::Testing {

using THeaderList = std::vector<std::pair<std::string, std::string>>;

struct TRecordedRequest {
    std::string Scheme; // "http" or "https"
    std::string Method;
    std::string Path;
    std::string Query;
    THeaderList Headers;
    std::string Body;
    // Case-insensitive; empty when missing.
    std::string Header(std::string_view AName) const;
    bool HasHeader(std::string_view AName) const;
};

enum class TContentEncoding { Identity, Gzip, Zlib, DamagedGzip };

struct TCannedAnswer {
    int Status = 200;
    THeaderList Headers;
    std::string ContentType = "application/json";
    std::string Body;
    std::string Charset;
    TContentEncoding Encoding = TContentEncoding::Identity;
    bool Slow = false;
};

// The state the API gives a submission or an event.
struct TNfseOutcome {
    std::string Status = "issued";
    std::string AdnStatus = "shared"; // empty: no adn_status member
    bool HasLastError = false;
    std::string ErrorCode, ErrorMessage;
    int ProcessingReads = 0;

    static TNfseOutcome IssuedShared() { return {}; }
    static TNfseOutcome Registered() { return Raw("registered", "shared"); }
    static TNfseOutcome Processing(int AReads);
    static TNfseOutcome Rejected(std::string ACode, std::string AMessage);
    static TNfseOutcome Error(std::string ACode, std::string AMessage);
    // "rejected" or "error" with no last_error member.
    static TNfseOutcome WithoutLastError(std::string AStatus);
    // Any status and ADN status as given, letter case included ("Rejected", "PROCESSING", "ISSUED").
    static TNfseOutcome Raw(std::string AStatus, std::string AAdnStatus);
};

class TNfseApiDouble {
public:
    static constexpr const char* DefaultClientId = "zuv-municipio";
    static constexpr const char* DefaultClientSecret = "segredo-de-teste";
    static constexpr const char* DefaultScope = "settings:read nfse:read nfse:write";

    // Starts listening; EHttpServerConfigError when no ports can be bound.
    TNfseApiDouble();
    // Releases held answers and stops.
    ~TNfseApiDouble();
    TNfseApiDouble(const TNfseApiDouble&) = delete;
    TNfseApiDouble& operator=(const TNfseApiDouble&) = delete;

    std::string HttpUrl() const;
    std::string HttpsUrl() const;
    std::string ApiBaseUrl(bool AHttps = true) const;
    std::string AuthBaseUrl(bool AHttps = true) const;
    std::string TokenEndpoint(bool AHttps = true) const { return AuthBaseUrl(AHttps) + "/oauth/token"; }
    // The PEM file of the double's certificate.
    const std::string& CaFile() const;
    // A request factory whose requests trust CaFile.
    std::shared_ptr<THttpRestRequestFactory> RequestFactory(THttpClientTimeouts ATimeouts = {}) const;
    static std::string ClosedPortUrl();

    void SetClient(std::string AClientId, std::string AClientSecret);
    void SetAllowedScopes(std::string AScopes); // default: DefaultScope plus "settings:write"
    void SetTokenLifetime(int ASeconds);
    int TokenRequestCount() const;
    // A token as the endpoint would issue it, without a request.
    std::string IssueToken(const std::string& AScope = DefaultScope);
    // Every token issued so far is expired from now on.
    void ExpireTokens();

    void QueueAnswer(TCannedAnswer AAnswer);
    void ReleaseSlowAnswers();

    void SetNextOutcome(TNfseOutcome AOutcome);
    void SetNextEventOutcome(TNfseOutcome AOutcome);
    // A stored submission, as if posted; its id.
    std::string AddSubmission(const std::string& AExternalId, TNfseOutcome AOutcome = {});
    int SubmissionCount() const;
    int EventCount() const;
    void SetTenantProfile(std::string AJson);

    std::vector<TRecordedRequest> Requests() const;
    void ClearRequests();

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};

} // namespace Zuv::Nfse::Api::Testing

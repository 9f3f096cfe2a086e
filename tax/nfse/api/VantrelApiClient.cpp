// The NFS-e web API client: configuration, client and the four endpoint services.
#include "VantrelApiClient.h"

#include "VantrelApiJson.h"
#include "VantrelApiSettings.h"

namespace Zuv::Nfse::Api {

namespace {

// Plain decimal text with no range check: 50 gives "50", and a negative paging value would go out
// with its minus sign.
std::string Text(int AValue) {
    return std::to_string(AValue);
}

// Each operation pairs a path template with its verb, passes both to Send and turns the reply into
// a typed object through Json(), or returns the raw bytes. The inherited constructor means the
// service holds no fields of its own, so whatever it knows about the connection comes from the
// configuration given to the base class.
class TNFSEService : public TRestService, public INFSEService {
public:
    using TRestService::TRestService;

    std::unique_ptr<TNfseList> List(int Top, int Skip, bool Inlinecount, const std::string& Status,
                                    const std::string& AdnStatus, const std::string& ChaveAcesso,
                                    const std::string& ExternalId) override {
        // All seven parameters are handed over at each call, an empty filter included; nothing
        // here drops a filter the caller left blank. The names on the left are the ones the API
        // reads, so they must keep their exact spelling, dollar signs included.
        const auto response = Send("/nfse", "GET", {},
                                   {{"$top", Text(Top)},
                                    {"$skip", Text(Skip)},
                                    {"$inlinecount", BoolToText(Inlinecount)},
                                    {"status", Status},
                                    {"adn_status", AdnStatus},
                                    {"chave_acesso", ChaveAcesso},
                                    {"external_id", ExternalId}},
                                   nullptr, true);
        return Json().TNfseListFromJson(response->ContentAsString());
    }
    std::unique_ptr<TNfseResponse> Post(const TNfsePostRequest* Body) override {
        // The body is built before Send is called, so a conversion that throws leaves no request
        // sent. It needs a named variable because Send takes a pointer to it, which must stay
        // valid until Send returns.
        const std::string body = Json().TNfsePostRequestToJson(Body);
        // The response is a temporary that lives until the end of the whole expression, so its
        // content can be read and converted here without a variable to hold it.
        return Json().TNfseResponseFromJson(Send("/nfse", "POST", {}, {}, &body, true)->ContentAsString());
    }
    std::unique_ptr<TNfseResponse> Get(const std::string& Id) override {
        // The parameter name must match the placeholder in the path letter for letter: "Id" fills
        // {Id}, so the id "abc" asks for /nfse/abc.
        return Json().TNfseResponseFromJson(
            Send("/nfse/{Id}", "GET", {{"Id", Id}}, {}, nullptr, true)->ContentAsString());
    }
    std::unique_ptr<THttpRequestLogList> GetAdnHttpRequests(const std::string& Id, int Top, int Skip,
                                                            bool Inlinecount) override {
        // The path parameter and the paging go in separate lists: Id "abc", Top 50 and Skip 100
        // give the path /nfse/abc/adn-http-requests with $top=50 and $skip=100 in the query.
        const auto response =
            Send("/nfse/{Id}/adn-http-requests", "GET", {{"Id", Id}},
                 {{"$top", Text(Top)}, {"$skip", Text(Skip)}, {"$inlinecount", BoolToText(Inlinecount)}},
                 nullptr, true);
        return Json().THttpRequestLogListFromJson(response->ContentAsString());
    }
    TBytes GetJson(const std::string& Id) override {
        // The document is returned as the bytes received, without passing through the converter,
        // hence the false: no Accept header for JSON is added. The status is still checked in Send
        // before the bytes are read.
        return Send("/nfse/{Id}/json", "GET", {{"Id", Id}}, {}, nullptr, false)->ContentAsBytes();
    }
    TBytes GetXml(const std::string& Id) override {
        return Send("/nfse/{Id}/xml", "GET", {{"Id", Id}}, {}, nullptr, false)->ContentAsBytes();
    }
};

// Follows the same pattern as the invoice service, but under /nfse-eventos. An Id here is that of
// the event, not of the invoice it concerns.
class TEventosDeNFSEService : public TRestService, public IEventosDeNFSEService {
public:
    using TRestService::TRestService;

    std::unique_ptr<TNfseEventoList> List(int Top, int Skip, bool Inlinecount, const std::string& Status,
                                          const std::string& AdnStatus, const std::string& ChNfse,
                                          const std::string& TipoEvento,
                                          const std::string& ExternalId) override {
        // The access key filter is called ch_nfse here and chave_acesso in the invoice listing;
        // the two names are not interchangeable between the endpoints.
        const auto response = Send("/nfse-eventos", "GET", {},
                                   {{"$top", Text(Top)},
                                    {"$skip", Text(Skip)},
                                    {"$inlinecount", BoolToText(Inlinecount)},
                                    {"status", Status},
                                    {"adn_status", AdnStatus},
                                    {"ch_nfse", ChNfse},
                                    {"tipo_evento", TipoEvento},
                                    {"external_id", ExternalId}},
                                   nullptr, true);
        return Json().TNfseEventoListFromJson(response->ContentAsString());
    }
    std::unique_ptr<TNfseEvento> Post(const TNfseEventoPostRequest* Body) override {
        const std::string body = Json().TNfseEventoPostRequestToJson(Body);
        return Json().TNfseEventoFromJson(
            Send("/nfse-eventos", "POST", {}, {}, &body, true)->ContentAsString());
    }
    std::unique_ptr<TNfseEvento> Get(const std::string& Id) override {
        return Json().TNfseEventoFromJson(
            Send("/nfse-eventos/{Id}", "GET", {{"Id", Id}}, {}, nullptr, true)->ContentAsString());
    }
    std::unique_ptr<THttpRequestLogList> GetAdnHttpRequests(const std::string& Id, int Top, int Skip,
                                                            bool Inlinecount) override {
        const auto response =
            Send("/nfse-eventos/{Id}/adn-http-requests", "GET", {{"Id", Id}},
                 {{"$top", Text(Top)}, {"$skip", Text(Skip)}, {"$inlinecount", BoolToText(Inlinecount)}},
                 nullptr, true);
        return Json().THttpRequestLogListFromJson(response->ContentAsString());
    }
    TBytes GetJson(const std::string& Id) override {
        return Send("/nfse-eventos/{Id}/json", "GET", {{"Id", Id}}, {}, nullptr, false)->ContentAsBytes();
    }
    TBytes GetXml(const std::string& Id) override {
        return Send("/nfse-eventos/{Id}/xml", "GET", {{"Id", Id}}, {}, nullptr, false)->ContentAsBytes();
    }
};

// Besides reading and registering certificates, this service has operations that return nothing;
// for those the status check in Send is the sole sign of the outcome.
class TCertificadosService : public TRestService, public ICertificadosService {
public:
    using TRestService::TRestService;

    std::unique_ptr<TCertificateList> List(int Top, int Skip, bool Inlinecount) override {
        const auto response =
            Send("/certificates", "GET", {},
                 {{"$top", Text(Top)}, {"$skip", Text(Skip)}, {"$inlinecount", BoolToText(Inlinecount)}},
                 nullptr, true);
        return Json().TCertificateListFromJson(response->ContentAsString());
    }
    std::unique_ptr<TCertificate> Post(const TCertificatePostRequest* Body) override {
        const std::string body = Json().TCertificatePostRequestToJson(Body);
        return Json().TCertificateFromJson(
            Send("/certificates", "POST", {}, {}, &body, true)->ContentAsString());
    }
    std::unique_ptr<TCertificate> GetActiveForPurpose(const std::string& Purpose) override {
        // The purpose travels in the query string here, whereas DisablePurpose puts it in the
        // path.
        return Json().TCertificateFromJson(
            Send("/certificates/active", "GET", {}, {{"Purpose", Purpose}}, nullptr, true)
                ->ContentAsString());
    }
    std::unique_ptr<TAvailablePurposesOutput> AvailablePurposes() override {
        return Json().TAvailablePurposesOutputFromJson(
            Send("/certificates/purposes", "GET", {}, {}, nullptr, true)->ContentAsString());
    }
    std::unique_ptr<TCertificate> Get(const std::string& Id) override {
        return Json().TCertificateFromJson(
            Send("/certificates/{Id}", "GET", {{"Id", Id}}, {}, nullptr, true)->ContentAsString());
    }
    void Disable(const std::string& Id) override {
        // The reply's content is ignored, so no Accept header is requested. The call is a POST
        // without a body, and therefore without a Content-Type.
        Send("/certificates/{Id}/disable", "POST", {{"Id", Id}}, {}, nullptr, false);
    }
    void Enable(const std::string& Id) override {
        Send("/certificates/{Id}/enable", "POST", {{"Id", Id}}, {}, nullptr, false);
    }
    std::unique_ptr<TCertificatePurposeList> ListPurposes(const std::string& Id) override {
        return Json().TCertificatePurposeListFromJson(
            Send("/certificates/{Id}/purposes", "GET", {{"Id", Id}}, {}, nullptr, true)->ContentAsString());
    }
    std::unique_ptr<TCertificatePurpose> UpsertPurpose(const TCertificatePurposeUpsertRequest* Body,
                                                       const std::string& Id) override {
        const std::string body = Json().TCertificatePurposeUpsertRequestToJson(Body);
        // Uses both channels at once: Id selects the certificate through the path, and the purpose
        // data go in the JSON body.
        return Json().TCertificatePurposeFromJson(
            Send("/certificates/{Id}/purposes", "POST", {{"Id", Id}}, {}, &body, true)->ContentAsString());
    }
    void DisablePurpose(const std::string& Id, const std::string& Purpose) override {
        // Two placeholders are filled by name, so both pairs must be present; a missing one would
        // leave its placeholder without a value.
        Send("/certificates/{Id}/purposes/{Purpose}/disable", "POST", {{"Id", Id}, {"Purpose", Purpose}}, {},
             nullptr, false);
    }
    void Revoke(const TCertificateRevokeRequest* Body, const std::string& Id) override {
        const std::string body = Json().TCertificateRevokeRequestToJson(Body);
        // Unlike Disable and Enable, this call carries a body, so Send adds the Content-Type; the
        // reply's content is still ignored.
        Send("/certificates/{Id}/revoke", "POST", {{"Id", Id}}, {}, &body, false);
    }
};

class TConfiguracoesService : public TRestService, public IConfiguracoesService {
public:
    using TRestService::TRestService;

    std::unique_ptr<TSettingsNfse> GetSettingsNfse() override {
        return Json().TSettingsNfseFromJson(
            Send("/settings/nfse", "GET", {}, {}, nullptr, true)->ContentAsString());
    }
    std::unique_ptr<TSettingsNfse> PatchSettingsNfse(const TSettingsNfsePatch* Body) override {
        // The caller gets back the settings as read from the server's reply, not a copy of what
        // was sent.
        const std::string body = Json().TSettingsNfsePatchToJson(Body);
        return Json().TSettingsNfseFromJson(
            Send("/settings/nfse", "PATCH", {}, {}, &body, true)->ContentAsString());
    }
    std::unique_ptr<TTenantProfile> GetTenantProfile() override {
        return Json().TTenantProfileFromJson(
            Send("/settings/tenant", "GET", {}, {}, nullptr, true)->ContentAsString());
    }
};

// Turns a settings error into an empty address, so that a configuration can still be constructed
// and given its address later through SetBaseUrl. Exceptions of other types pass through to
// whoever is constructing the configuration.
std::string InstalledApiBaseUrl() {
    try {
        return VantrelApiSettings().ApiBaseUrl;
    } catch (const ENfseApiSettings&) {
        return {};
    }
}

} // namespace

// The address is read once, at construction; this object does not follow a later change in the
// installed settings by itself.
TVantrelApiConfig::TVantrelApiConfig() {
    SetBaseUrl(InstalledApiBaseUrl());
}

// Creates a configuration of its own, with the installed address; the other constructor takes one
// the caller has already prepared, for example with an access token.
TVantrelApiClient::TVantrelApiClient() : TCustomRestClient(std::make_shared<TVantrelApiConfig>()) {}
TVantrelApiClient::TVantrelApiClient(IRestConfigPtr AConfig) : TCustomRestClient(std::move(AConfig)) {}

// Each call builds a new service object from the client's configuration, as do the three accessors
// below; none is kept by the client.
std::shared_ptr<ICertificadosService> TVantrelApiClient::Certificados() {
    return std::make_shared<TCertificadosService>(Config());
}
std::shared_ptr<INFSEService> TVantrelApiClient::NFSE() {
    return std::make_shared<TNFSEService>(Config());
}
std::shared_ptr<IEventosDeNFSEService> TVantrelApiClient::EventosDeNFSE() {
    return std::make_shared<TEventosDeNFSEService>(Config());
}
std::shared_ptr<IConfiguracoesService> TVantrelApiClient::Configuracoes() {
    return std::make_shared<TConfiguracoesService>(Config());
}

// The type created here and the cast in Json() must change together.
std::unique_ptr<TCustomJsonConverter> TRestService::CreateConverter() {
    return std::make_unique<TJsonConverter>(DefaultJsonWrapper());
}

TJsonConverter& TRestService::Json() {
    // The cast is unchecked: it relies on the converter being the TJsonConverter made by
    // CreateConverter. An override returning another type would make this undefined behaviour.
    return static_cast<TJsonConverter&>(Converter());
}

// The single path by which the four services reach the network: build the request, fill in
// parameters, body and headers, execute it, check the status, then return the response. Parameters
// must be added before Execute. The two lists live only for the duration of the caller's
// expression, so they may be read here but not stored.
IRestResponsePtr TRestService::Send(const std::string& APath, const char* AMethod,
                                    std::initializer_list<TParam> AUrlParams,
                                    std::initializer_list<TParam> AQueryParams, const std::string* ABody,
                                    bool AAccept) {
    const IRestRequestPtr request = CreateRequest(APath, AMethod);
    for (const TParam& param : AUrlParams)
        request->AddUrlParam(param.Name, param.Value);
    for (const TParam& param : AQueryParams)
        request->AddQueryParam(param.Name, param.Value);
    // A null pointer means no body at all; a pointer to an empty string still counts as a body and
    // brings the Content-Type with it.
    if (ABody) {
        request->AddBody(*ABody);
        request->AddHeader("Content-Type", "application/json");
    }
    if (AAccept)
        request->AddHeader("Accept", "application/json");
    // The operations send the request themselves: the configuration's execution hook is for callers of
    // ExecuteRequest, not on this path.
    const IRestResponsePtr response = request->Execute();
    // Checked before the response is returned, so that raw downloads and operations that ignore
    // the reply get the same check as those that convert it.
    CheckResponseStatus(response);
    return response;
}

} // namespace Zuv::Nfse::Api

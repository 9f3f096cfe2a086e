// The client of the NFS-e web API: its configuration, the client that hands out the four endpoint services,
// and the services themselves, each operation one request over the REST runtime and one record read back.
//
// Every operation: the request on the service's configuration (base address, path, "Authorization: Bearer"),
// URL-template parameters, query parameters in the order listed (integers as decimal text, flags as
// "true"/"false", an empty text not sent), the body written by the converter, "Content-Type:
// application/json" with a body and "Accept: application/json" when a record comes back; a status outside
// 200 to 299 raises EOpenApiClientException, transport failures raise the platform's errors, and an answer
// that is not JSON of the expected shape gives a null record. Every returned record belongs to the caller.
#pragma once
#include <memory>
#include <string>
#include "OpenApiRest.h"

namespace Zuv::Nfse::Api {

class TAvailablePurposesOutput;
class TCertificate;
class TCertificateList;
class TCertificatePostRequest;
class TCertificatePurpose;
class TCertificatePurposeList;
class TCertificatePurposeUpsertRequest;
class TCertificateRevokeRequest;
class THttpRequestLogList;
class TJsonConverter;
class TNfseEvento;
class TNfseEventoList;
class TNfseEventoPostRequest;
class TNfseList;
class TNfsePostRequest;
class TNfseResponse;
class TSettingsNfse;
class TSettingsNfsePatch;
class TTenantProfile;

// Invoices: "/nfse".
class INFSEService {
public:
    virtual ~INFSEService() = default;
    // GET /nfse ?$top, $skip, $inlinecount, status, adn_status, chave_acesso, external_id
    virtual std::unique_ptr<TNfseList> List(int Top, int Skip, bool Inlinecount, const std::string& Status,
                                            const std::string& AdnStatus, const std::string& ChaveAcesso,
                                            const std::string& ExternalId) = 0;
    virtual std::unique_ptr<TNfseResponse> Post(const TNfsePostRequest* Body) = 0;
    virtual std::unique_ptr<TNfseResponse> Get(const std::string& Id) = 0;
    virtual std::unique_ptr<THttpRequestLogList> GetAdnHttpRequests(const std::string& Id, int Top, int Skip,
                                                                    bool Inlinecount) = 0;
    // The body's bytes exactly, whatever their content type (no Accept header).
    virtual TBytes GetJson(const std::string& Id) = 0;
    virtual TBytes GetXml(const std::string& Id) = 0;
};

// Events of invoices: "/nfse-eventos".
class IEventosDeNFSEService {
public:
    virtual ~IEventosDeNFSEService() = default;
    // GET /nfse-eventos ?$top, $skip, $inlinecount, status, adn_status, ch_nfse, tipo_evento, external_id
    virtual std::unique_ptr<TNfseEventoList> List(int Top, int Skip, bool Inlinecount,
                                                  const std::string& Status, const std::string& AdnStatus,
                                                  const std::string& ChNfse, const std::string& TipoEvento,
                                                  const std::string& ExternalId) = 0;
    virtual std::unique_ptr<TNfseEvento> Post(const TNfseEventoPostRequest* Body) = 0;
    virtual std::unique_ptr<TNfseEvento> Get(const std::string& Id) = 0;
    virtual std::unique_ptr<THttpRequestLogList> GetAdnHttpRequests(const std::string& Id, int Top, int Skip,
                                                                    bool Inlinecount) = 0;
    virtual TBytes GetJson(const std::string& Id) = 0;
    virtual TBytes GetXml(const std::string& Id) = 0;
};

// Certificates of the tenant: "/certificates".
class ICertificadosService {
public:
    virtual ~ICertificadosService() = default;
    virtual std::unique_ptr<TCertificateList> List(int Top, int Skip, bool Inlinecount) = 0;
    virtual std::unique_ptr<TCertificate> Post(const TCertificatePostRequest* Body) = 0;
    // GET /certificates/active ?Purpose
    virtual std::unique_ptr<TCertificate> GetActiveForPurpose(const std::string& Purpose) = 0;
    virtual std::unique_ptr<TAvailablePurposesOutput> AvailablePurposes() = 0;
    virtual std::unique_ptr<TCertificate> Get(const std::string& Id) = 0;
    virtual void Disable(const std::string& Id) = 0;
    virtual void Enable(const std::string& Id) = 0;
    virtual std::unique_ptr<TCertificatePurposeList> ListPurposes(const std::string& Id) = 0;
    virtual std::unique_ptr<TCertificatePurpose> UpsertPurpose(const TCertificatePurposeUpsertRequest* Body,
                                                               const std::string& Id) = 0;
    virtual void DisablePurpose(const std::string& Id, const std::string& Purpose) = 0;
    // Sends Content-Type only: nothing comes back.
    virtual void Revoke(const TCertificateRevokeRequest* Body, const std::string& Id) = 0;
};

// Settings of the tenant: "/settings".
class IConfiguracoesService {
public:
    virtual ~IConfiguracoesService() = default;
    virtual std::unique_ptr<TSettingsNfse> GetSettingsNfse() = 0;
    virtual std::unique_ptr<TSettingsNfse> PatchSettingsNfse(const TSettingsNfsePatch* Body) = 0;
    virtual std::unique_ptr<TTenantProfile> GetTenantProfile() = 0;
};

class IVantrelApiClient : public IRestClient {
public:
    // Each call gives a new service on the client's configuration.
    virtual std::shared_ptr<ICertificadosService> Certificados() = 0;
    virtual std::shared_ptr<INFSEService> NFSE() = 0;
    virtual std::shared_ptr<IEventosDeNFSEService> EventosDeNFSE() = 0;
    virtual std::shared_ptr<IConfiguracoesService> Configuracoes() = 0;
};
using IVantrelApiClientPtr = std::shared_ptr<IVantrelApiClient>;

// The base address comes from the installed settings (VantrelApiSettings); empty when none are installed, so
// that a request then fails with "Invalid BaseUrl".
class TVantrelApiConfig : public TCustomRestConfig {
public:
    TVantrelApiConfig();
};

class TVantrelApiClient : public TCustomRestClient, public IVantrelApiClient {
public:
    TVantrelApiClient();
    // A client over a configuration of the caller's (tests point it elsewhere).
    explicit TVantrelApiClient(IRestConfigPtr AConfig);
    IRestConfigPtr Config() const override { return TCustomRestClient::Config(); }
    std::shared_ptr<ICertificadosService> Certificados() override;
    std::shared_ptr<INFSEService> NFSE() override;
    std::shared_ptr<IEventosDeNFSEService> EventosDeNFSE() override;
    std::shared_ptr<IConfiguracoesService> Configuracoes() override;
};

// The base of the four services: the records' converter and the one request every operation makes.
class TRestService : public TCustomRestService {
public:
    using TCustomRestService::TCustomRestService;

protected:
    std::unique_ptr<TCustomJsonConverter> CreateConverter() override;
    TJsonConverter& Json();

    struct TParam {
        const char* Name;
        std::string Value;
    };
    // Builds, sends and checks one request; ABody null sends none. AAccept adds "Accept: application/json".
    IRestResponsePtr Send(const std::string& APath, const char* AMethod,
                          std::initializer_list<TParam> AUrlParams,
                          std::initializer_list<TParam> AQueryParams, const std::string* ABody, bool AAccept);
};

} // namespace Zuv::Nfse::Api

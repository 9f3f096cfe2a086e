// The one object through which the system talks to the NFS-e web API: transmit an invoice as a DPS, look a
// submission up, send a cancellation event and read the tenant's profile; the process-wide access token; and
// the explanation of the national environment's rejection codes.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"
#include "VantrelApiClient.h"

namespace Zuv::Model {
class TNotaFiscal;
class TParametro;
} // namespace Zuv::Model

namespace Zuv::Nfse::Api {

// The invoice's data break a rule of the DPS mapping; the message says which, for the user.
ZUV_DECLARE_EXCEPTION(ENfseValidationException, Platform::Rtl::Exception)

// Where the ISSQN of a national service code is due: the provider's establishment, the place where the
// service was rendered, the taker's establishment.
enum class TLocalIncidenciaISSQN { EP = 0, LP = 1, ET = 2 };

// The incidence of a 6-digit national taxation code; EP for a code the table does not hold.
TLocalIncidenciaISSQN LocalIncidenciaISSQN(const std::string& ACodigoTributacaoNacional);
// The service-list items rendered at the taker's place, compared exactly ("07.02").
bool ItemPrestadoNoLocalDoTomador(const std::string& ACodigoItem);

// What a rejection code of the national environment means, for the user and for the invoice's log column.
struct TAdnErrorInfo {
    std::string Title;
    std::string UserHint;
    bool ShowRawDetails = true;

    static TAdnErrorInfo Create(std::string ATitle, std::string AUserHint, bool AShowRawDetails);
    // "<code> - <title>", then " | raw: <message>" when the message is not empty.
    std::string BuildLogMessage(const std::string& ARawMessage, const std::string& ACode) const;
    // The rejection, the reason "<code> - <title>" and the hint; "Detalhes técnicos: <message>" only when the
    // code shows its details and the message is not empty.
    std::string BuildUserMessage(const std::string& ARawMessage, const std::string& ACode) const;
};

// The information of a code (compared exactly); the default information for an empty or unknown code.
TAdnErrorInfo GetAdnErrorInfo(const std::string& ACode);

// The access token for the client credentials, fetched from the authorisation server of the installed
// settings with the grant "client_credentials" and the scope "settings:read nfse:read nfse:write". One token
// is kept for the whole process, under a lock, for the authorisation server, client id and a digest of the
// secret it was obtained with, and reused only while more than 24 hours of its life remain; an empty token is
// never reused. A failed request leaves the cache empty and its error passes to the caller. The secret is
// never kept, shown or logged. ENfseValidationException, before any request, for an empty client id or
// secret.
std::string GetCachedAccessToken(const std::string& AClientId, const std::string& AClientSecret);
// Forgets the cached token (tests start from an empty cache).
void ClearCachedAccessToken();

// What the clerk reads, in Portuguese, when the web API or its authorisation server could not be reached (no
// answer within the time limit, a connection refused or a host not found, any other transport failure) or
// refused the credentials (status 401 or 403); empty for every other error, whose own message stands.
std::string MotivoFalhaComunicacao(const std::exception& AErro);

// A new client whose configuration carries the token GetCachedAccessToken gives.
IVantrelApiClientPtr CreateVantrelApiClient(const std::string& AClientId, const std::string& AClientSecret);

class TVantrelApi {
public:
    // The moment the documents are stamped with (Now unless replaced; tests fix it). An empty function
    // restores Now.
    using TRelogio = std::function<Platform::Rtl::TDateTime()>;
    static void SetRelogio(TRelogio ARelogio);

    // Credentials from the row (the client secret read back from its protected form); the row is kept for the
    // environment type that submissions and events carry.
    explicit TVantrelApi(std::shared_ptr<Zuv::Model::TParametro> AParametro);
    // Bare credentials: only GetTenantProfile, ConsultarNota and ConsultarNotaPorExternalId work.
    TVantrelApi(std::string AClientId, std::string AClientSecret);
    ~TVantrelApi();
    TVantrelApi(const TVantrelApi&) = delete;
    TVantrelApi& operator=(const TVantrelApi&) = delete;

    std::unique_ptr<TTenantProfile> GetTenantProfile();
    // GET nfse/{Id}.
    std::unique_ptr<TNfseResponse> ConsultarNota(const std::string& Id);
    // The one submission of that external id; null when the listing holds none or more than one.
    std::unique_ptr<TNfseResponse> ConsultarNotaPorExternalId(const std::string& ExternalId);
    // The earlier submission by the invoice's API id; else the DPS is mapped (so that invalid data send no
    // request), the earlier submission looked up by the external id, and the DPS posted when there is none.
    std::unique_ptr<TNfseResponse> TransmitirNota(const Zuv::Model::TNotaFiscal& ANota);
    // The requests of TransmitirNota once the DPS is mapped: the submission of AId when it is not empty, else
    // the one of AExternalId, else ADps posted. It reads no database, so it may run on a thread of its own.
    std::unique_ptr<TNfseResponse> EnviarDPS(const std::string& AId, const std::string& AExternalId,
                                             const TNfsePostRequest* ADps);
    // Posts the provider's cancellation event (e101101) of the invoice's access key; the reason is sent
    // trimmed. ENfseValidationException, before any request, when the invoice has no access key.
    std::unique_ptr<TNfseEvento> CancelarNota(const Zuv::Model::TNotaFiscal& ANota,
                                              const std::string& AMotivoCancelamento);

    // The submission of the invoice as TransmitirNota posts it, stamped with the clock's moment.
    // ENfseValidationException when the invoice's data break a rule of the mapping.
    std::unique_ptr<TNfsePostRequest> MontarDPS(const Zuv::Model::TNotaFiscal& ANota) const;

private:
    IVantrelApiClientPtr GetClient() const;
    int Ambiente() const;

    std::shared_ptr<Zuv::Model::TParametro> FParametro;
    std::string FClientId, FClientSecret;
};

// From the municipality's parameters row as the parameters service of the container reads it at the call (the
// row of the program's global configuration), from a given row, or from bare credentials. Without a row the
// facade has no credentials and its operations fail as with an empty client id.
std::unique_ptr<TVantrelApi> CreateVantrelApi();
std::unique_ptr<TVantrelApi> CreateVantrelApi(std::shared_ptr<Zuv::Model::TParametro> AParametro);
std::unique_ptr<TVantrelApi> CreateVantrelApi(const std::string& AClientId, const std::string& AClientSecret);

} // namespace Zuv::Nfse::Api

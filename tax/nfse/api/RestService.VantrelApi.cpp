// The NFS-e web API facade: token cache, error information, the DPS mapping and the four operations.
#include "RestService.VantrelApi.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <string_view>
#include "Common.ApiClient.h"
#include "Common.IbgeUtils.h"
#include "DataService.Interfaces.h"
#include "DataService.Parametro.h"
#include "Entidades.Zuv.h"
#include "OpenApiHttp.h"
#include "Platform.Di.Container.h"
#include "Platform.Rtl.Text.h"
#include "VantrelApiDtos.h"
#include "VantrelApiSettings.h"
#include "Vantrel.Utils.Encryption.h"

namespace Zuv::Nfse::Api {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;
using Platform::Rtl::Trim;
using namespace Zuv::Model;

// ---- Incidence and the items rendered at the taker's place ----

namespace {

// Six-digit codes without dots, the form MontarDPS builds. The array size must follow the list:
// with too few entries the rest would be empty strings and enter the map as an empty key.
constexpr std::array<std::string_view, 54> CodigosIncidenciaLocalPrestacao{
    "030401", "030402", "030403", "030501", "070201", "070202", "070401", "070501", "070502",
    "070901", "070902", "071001", "071002", "071101", "071102", "071201", "071601", "071701",
    "071801", "071901", "110101", "110102", "110201", "110401", "110402", "120101", "120201",
    "120301", "120401", "120501", "120601", "120701", "120801", "120901", "120902", "120903",
    "121001", "121101", "121201", "121401", "121501", "121601", "121701", "160101", "160102",
    "160103", "160104", "160201", "171001", "171002", "200101", "200201", "200301", "220101"};

// Item codes in their dotted form, compared as whole strings with the code stored on the item.
// "0702" or "7.02" would not match.
constexpr std::array<std::string_view, 44> ItensPrestadosNoLocalDoTomador{
    "03.05", "04.22", "04.23", "05.09", "07.02", "07.04", "07.05", "07.09", "07.10", "07.11", "07.12",
    "07.16", "07.17", "07.18", "07.19", "11.01", "11.02", "11.04", "12.01", "12.02", "12.03", "12.04",
    "12.05", "12.06", "12.07", "12.08", "12.09", "12.10", "12.11", "12.12", "12.14", "12.15", "12.16",
    "12.17", "14.14", "15.01", "15.09", "16.01", "16.02", "17.05", "17.10", "20.01", "20.02", "20.03"};

// Built once, before any thread of the program can ask (a function-local static), and only read afterwards.
const std::map<std::string, TLocalIncidenciaISSQN, std::less<>>& LocaisIncidenciaISSQN() {
    // The initialiser runs at the first call, and the language makes other threads that arrive
    // meanwhile wait for it. Lookups afterwards need no lock because the map is const.
    static const auto table = [] {
        std::map<std::string, TLocalIncidenciaISSQN, std::less<>> locais;
        for (std::string_view codigo : CodigosIncidenciaLocalPrestacao)
            locais.emplace(codigo, TLocalIncidenciaISSQN::LP);
        // The one code due at the taker's city. emplace does not replace an existing key, so a
        // code that is also in the array above would stay LP.
        locais.emplace("170501", TLocalIncidenciaISSQN::ET);
        return locais;
    }();
    return table;
}

} // namespace

// A code missing from the table falls back to EP, the provider's city. That includes malformed
// codes, such as one still holding its dot.
TLocalIncidenciaISSQN LocalIncidenciaISSQN(const std::string& ACodigoTributacaoNacional) {
    const auto& locais = LocaisIncidenciaISSQN();
    const auto found = locais.find(ACodigoTributacaoNacional);
    return found == locais.end() ? TLocalIncidenciaISSQN::EP : found->second;
}

bool ItemPrestadoNoLocalDoTomador(const std::string& ACodigoItem) {
    return std::find(ItensPrestadosNoLocalDoTomador.begin(), ItensPrestadosNoLocalDoTomador.end(),
                     ACodigoItem) != ItensPrestadosNoLocalDoTomador.end();
}

// ---- Error information ----

TAdnErrorInfo TAdnErrorInfo::Create(std::string ATitle, std::string AUserHint, bool AShowRawDetails) {
    return {std::move(ATitle), std::move(AUserHint), AShowRawDetails};
}

// The log text carries the raw message whenever there is one, even for errors whose ShowRawDetails
// keeps it from the user.
std::string TAdnErrorInfo::BuildLogMessage(const std::string& ARawMessage, const std::string& ACode) const {
    std::string message = ACode + " - " + Title;
    if (!ARawMessage.empty())
        message += " | raw: " + ARawMessage;
    return message;
}

std::string TAdnErrorInfo::BuildUserMessage(const std::string& ARawMessage, const std::string& ACode) const {
    std::string message = "A nota foi rejeitada pelo Ambiente Nacional (ADN).\r\n\r\nMotivo: " + ACode +
                          " - " + Title + "\r\n\r\n" + UserHint;
    if (ShowRawDetails && !ARawMessage.empty())
        message += "\r\n\r\nDetalhes técnicos: " + ARawMessage;
    return message;
}

// Known codes come from the table with a specific hint. Any other code gets the general text with
// raw details switched on, since the raw message is then the only specific information the user
// can be shown.
TAdnErrorInfo GetAdnErrorInfo(const std::string& ACode) {
    static const std::map<std::string, TAdnErrorInfo, std::less<>> erros{
        {"E1262", TAdnErrorInfo::Create("CNPJ não autorizado a compartilhar DF-e de outro município "
                                        "conveniado ao Sistema Nacional NFS-e",
                                        "Verifique se o prestador está estabelecido neste município. "
                                        "Prestadores estabelecidos em outros "
                                        "municípios devem emitir a NFS-e no seu município de origem, ainda "
                                        "que o tomador do serviço esteja "
                                        "localizado neste município.",
                                        false)}};
    if (const auto found = erros.find(ACode); found != erros.end())
        return found->second;
    return TAdnErrorInfo::Create(
        "Erro no compartilhamento com o Ambiente Nacional (ADN)",
        "Verifique os dados informados e tente novamente. Caso o problema persista, entre "
        "em contato com o suporte.",
        true);
}

// ---- Token cache ----

namespace {

// One slot for the whole process: a token for another server, client or secret replaces the one
// held. Lock guards the other three members, which must change together.
struct TTokenCache {
    std::mutex Lock;
    // The authorisation server, the client id and the secret's digest the token was obtained for.
    std::string Chave;
    std::string AccessToken;
    TDateTime ExpiresIn;
};

TTokenCache& TokenCache() {
    static TTokenCache cache;
    return cache;
}

// The life in milliseconds a cached token must still have to be handed out again: 86,400,000.
constexpr std::int64_t VinteQuatroHoras = 24LL * 3600 * 1000;

} // namespace

// Gives the cached token while it matches and lasts long enough, otherwise asks the authorisation
// server for a new one. Missing credentials are refused before the settings or the cache are
// touched.
std::string GetCachedAccessToken(const std::string& AClientId, const std::string& AClientSecret) {
    if (AClientId.empty() || AClientSecret.empty())
        throw ENfseValidationException("Informe o Client ID e o Client Secret da integração com o ADN.");
    const TVantrelApiSettings settings = VantrelApiSettings();
    // Any change of server, client or secret changes the key and so misses the cache. The secret
    // enters only as its SHA-256 digest, so the cache does not keep its text.
    const std::string chave = settings.AuthBaseUrl + '\n' + AClientId + '\n' +
                              Vantrel::Core::TEncryptionUtils::Sha256(AClientSecret);
    TTokenCache& cache = TokenCache();
    // Held through the request below, so callers that arrive while a token is being fetched wait
    // and then find it in the cache instead of each fetching one.
    std::lock_guard lock(cache.Lock);
    // A token with 30 hours left is reused, one with 20 hours left is replaced.
    if (cache.Chave == chave && !cache.AccessToken.empty() &&
        cache.ExpiresIn > Platform::Rtl::IncMilliSecond(Platform::Rtl::Now(), VinteQuatroHoras))
        return cache.AccessToken;
    // The slot is emptied before the request because that may throw. The old token would otherwise
    // stay stored under the new key and be handed out as if it belonged to it; an empty token
    // fails the test above, and the next call tries again.
    cache.Chave = chave;
    cache.AccessToken.clear();
    cache.ExpiresIn = TDateTime();
    TTokenRetriever retriever(settings.AuthBaseUrl, AClientId, AClientSecret);
    const std::unique_ptr<TToken> token =
        retriever.RetrieveAccessToken("client_credentials", "settings:read nfse:read nfse:write");
    cache.AccessToken = token->AccessToken;
    cache.ExpiresIn = token->ExpiresIn;
    return cache.AccessToken;
}

// The next GetCachedAccessToken has to fetch a token. Only the cache is reset; clients created
// earlier are not touched.
void ClearCachedAccessToken() {
    TTokenCache& cache = TokenCache();
    std::lock_guard lock(cache.Lock);
    cache.Chave.clear();
    cache.AccessToken.clear();
    cache.ExpiresIn = TDateTime();
}

// The token is put into the client once, at creation. A client kept for long would go on with that
// token, which is why the facade asks for a new client at each operation.
IVantrelApiClientPtr CreateVantrelApiClient(const std::string& AClientId, const std::string& AClientSecret) {
    auto client = std::make_shared<TVantrelApiClient>();
    client->Config()->SetAccessToken(GetCachedAccessToken(AClientId, AClientSecret));
    return client;
}

// ---- The facade ----

namespace {

std::mutex GRelogioLock;
TVantrelApi::TRelogio GRelogio;

// The clock is copied under the lock but called outside it. A clock that itself calls SetRelogio
// would otherwise lock the same non-recursive mutex twice.
TDateTime Agora() {
    TVantrelApi::TRelogio relogio;
    {
        std::lock_guard lock(GRelogioLock);
        relogio = GRelogio;
    }
    return relogio ? relogio() : Platform::Rtl::Now();
}

} // namespace

// An empty function brings back the system clock, because Agora falls back to Now when none is
// set.
void TVantrelApi::SetRelogio(TRelogio ARelogio) {
    std::lock_guard lock(GRelogioLock);
    GRelogio = std::move(ARelogio);
}

// The credentials are read once, here; later changes to the parameters do not reach this object. A
// null AParametro is accepted and leaves them empty, so the first request fails in
// GetCachedAccessToken.
TVantrelApi::TVantrelApi(std::shared_ptr<TParametro> AParametro) : FParametro(std::move(AParametro)) {
    if (FParametro) {
        FClientId = FParametro->NfseAdnApiClientId();
        FClientSecret = Zuv::Registers::TParametroService::ClientSecret(*FParametro);
    }
}

// Without parameters the environment type is unknown, so Ambiente throws. Such an object can
// query, but CancelarNota and MontarDPS, which need that type, end in an exception.
TVantrelApi::TVantrelApi(std::string AClientId, std::string AClientSecret)
    : FClientId(std::move(AClientId)), FClientSecret(std::move(AClientSecret)) {}

TVantrelApi::~TVantrelApi() = default;

// Goes through the token cache at each call, so a token close to its end is renewed between two
// operations without the facade keeping any state for it.
IVantrelApiClientPtr TVantrelApi::GetClient() const {
    return CreateVantrelApiClient(FClientId, FClientSecret);
}

int TVantrelApi::Ambiente() const {
    if (!FParametro)
        throw Platform::Rtl::EInvalidOperation(
            "A API de NFS-e foi criada sem os parâmetros do município: o tipo de ambiente não é conhecido.");
    return FParametro->NfseAdnApiAmbiente();
}

std::unique_ptr<TTenantProfile> TVantrelApi::GetTenantProfile() {
    return GetClient()->Configuracoes()->GetTenantProfile();
}

std::unique_ptr<TNfseResponse> TVantrelApi::ConsultarNota(const std::string& Id) {
    return GetClient()->NFSE()->Get(Id);
}

// Null stands for "not found": no list, no data, or a count other than one. EnviarDPS relies on
// this to go on to the submission.
std::unique_ptr<TNfseResponse> TVantrelApi::ConsultarNotaPorExternalId(const std::string& ExternalId) {
    const std::unique_ptr<TNfseList> listagem =
        GetClient()->NFSE()->List(1, 0, false, "", "", "", ExternalId);
    if (!listagem || !listagem->Data() || listagem->Data()->Count() != 1)
        return nullptr;
    // Extract takes the entry out of the list, so that the caller owns it after the list is
    // destroyed on return.
    return listagem->Data()->Extract(0);
}

// An invoice that already has its API id is only looked up, and its data are not mapped again.
// Otherwise the mapped request goes along with the external id, so that EnviarDPS can search
// before it posts.
std::unique_ptr<TNfseResponse> TVantrelApi::TransmitirNota(const TNotaFiscal& ANota) {
    const std::string id = ANota.NfseApiId().ValueOrDefault();
    if (!id.empty())
        return EnviarDPS(id, "", nullptr);
    // The mapping first: an invoice whose data break its rules sends no request at all.
    const std::unique_ptr<TNfsePostRequest> request = MontarDPS(ANota);
    return EnviarDPS("", ANota.NfseApiExternalId().ValueOrDefault(), request.get());
}

// The order prevents a second document for the same invoice: first the API id, then the external
// id, and only then a post. If an earlier post was registered but its answer got lost, the
// repeated call finds that document by its external id.
std::unique_ptr<TNfseResponse> TVantrelApi::EnviarDPS(const std::string& AId, const std::string& AExternalId,
                                                      const TNfsePostRequest* ADps) {
    if (!AId.empty())
        return ConsultarNota(AId);
    if (!AExternalId.empty())
        if (auto encontrada = ConsultarNotaPorExternalId(AExternalId))
            return encontrada;
    // Reached only when neither id led to a document. TransmitirNota passes null only together
    // with an id, and that case has returned above.
    if (!ADps)
        throw Platform::Rtl::EInvalidOperation("A submissão da nota não foi montada.");
    return GetClient()->NFSE()->Post(ADps);
}

// The first matching test decides, so the timeout and connection cases must stay ahead of the
// general client exception. An empty result means that the error is none of these, for example a
// refusal with status 500.
std::string MotivoFalhaComunicacao(const std::exception& AErro) {
    if (dynamic_cast<const ENetHttpTimeoutException*>(&AErro))
        return "O serviço da NFS-e nacional não respondeu dentro do tempo limite.";
    if (dynamic_cast<const ENetHttpConnectException*>(&AErro))
        return "Não foi possível conectar ao serviço da NFS-e nacional: a conexão foi recusada ou o endereço "
               "não foi "
               "encontrado.";
    if (dynamic_cast<const ENetHttpClientException*>(&AErro))
        return "A comunicação com o serviço da NFS-e nacional falhou.";
    if (const auto* recusa = dynamic_cast<const EOpenApiClientException*>(&AErro)) {
        // The exception may carry no response; status 0 then matches neither code and the function
        // ends with the empty text.
        const int status = recusa->Response() ? recusa->Response()->StatusCode() : 0;
        if (status == 401 || status == 403)
            return "As credenciais foram recusadas pelo serviço da NFS-e nacional: confira o Client ID e o "
                   "Client "
                   "Secret.";
    }
    return {};
}

namespace {

// The CNPJ member for 14 characters, otherwise the CPF member.
template <class R> void DefinirCpfCnpj(R& ARecord, const std::string& ACpfCnpj) {
    // Only the length is looked at, so the number must come without punctuation. A CNPJ written
    // with dots, slash and dash has 18 characters and would land in the CPF member.
    if (ACpfCnpj.size() == 14)
        ARecord.SetCNPJ(ACpfCnpj);
    else
        ARecord.SetCPF(ACpfCnpj);
}

} // namespace

// The environment, the provider and the access key are checked before anything is built, so a note
// that lacks one of them causes no request. The event wraps the registration request, which in
// turn holds the cancellation itself.
std::unique_ptr<TNfseEvento> TVantrelApi::CancelarNota(const TNotaFiscal& ANota,
                                                       const std::string& AMotivoCancelamento) {
    const TVantrelApiSettings settings = VantrelApiSettings();
    const std::string aplicativo = VersaoAplicativo(settings);
    const int ambiente = Ambiente();
    const auto prestador = ANota.Prestador();
    if (!prestador)
        throw ENfseValidationException("A nota não tem prestador informado.");
    const std::string chaveAcesso = Trim(ANota.NfseApiChaveAcesso().ValueOrDefault());
    if (chaveAcesso.empty())
        throw ENfseValidationException("A nota não possui a chave de acesso da NFS-e nacional.");
    // Read once, so that the processing time and the event time in the request are identical.
    const TDateTime agora = Agora();

    auto request = std::make_unique<TNfseEventoPostRequest>();
    request->SetEvento(std::make_unique<TEvento>());
    // The references here and below point into objects that request owns; they are usable only
    // while request lives. Each child is attached before its reference is taken.
    TEvento& evento = *request->Evento();
    evento.SetVersao("1.01");
    evento.SetInfEvento(std::make_unique<TInfEvento>());
    TInfEvento& infEvento = *evento.InfEvento();
    infEvento.SetVerAplic(aplicativo);
    infEvento.SetAmbGer(1);
    infEvento.SetNSeqEvento(1);
    infEvento.SetDhProc(agora);
    infEvento.SetPedRegEvento(std::make_unique<TPedRegEvt>());
    TPedRegEvt& pedido = *infEvento.PedRegEvento();
    pedido.SetVersao("1.01");
    pedido.SetInfPedReg(std::make_unique<TInfPedReg>());
    TInfPedReg& infPedReg = *pedido.InfPedReg();
    infPedReg.SetTpAmb(ambiente);
    infPedReg.SetVerAplic(aplicativo);
    infPedReg.SetDhEvento(agora);
    // These setters have names of their own, so DefinirCpfCnpj cannot be used, but the rule of 14
    // characters is the same.
    if (prestador->CpfCnpj().size() == 14)
        infPedReg.SetCNPJAutor(prestador->CpfCnpj());
    else
        infPedReg.SetCPFAutor(prestador->CpfCnpj());
    infPedReg.SetChNFSe(ANota.NfseApiChaveAcesso().Value());
    infPedReg.SetE101101(std::make_unique<TE101101>());
    infPedReg.E101101()->SetXDesc("Cancelamento de NFS-e");
    // The reason code is fixed at 1; the words of the caller travel only in XMotivo.
    infPedReg.E101101()->SetCMotivo(1);
    infPedReg.E101101()->SetXMotivo(Trim(AMotivoCancelamento));
    return GetClient()->EventosDeNFSE()->Post(request.get());
}

// ---- The DPS mapping ----

namespace {

// A null amount counts as zero. The double is meant for the request's members; sums belong in
// Valor's decimals.
double Numero(const Platform::Orm::Nullable<TDecimal>& AValor) {
    return AValor.ValueOrDefault(TDecimal()).ToDouble();
}

// Keeps the amount decimal so that sums stay exact: 0.1 + 0.2 is 0.3 here, but not in binary
// doubles. Null counts as zero.
TDecimal Valor(const Platform::Orm::Nullable<TDecimal>& AValor) {
    return AValor.ValueOrDefault(TDecimal());
}

// An association the mapping cannot go without.
template <class T> std::shared_ptr<T> Exigido(std::shared_ptr<T> AValue, const char* AFalta) {
    // Returning the pointer lets the caller check and assign in one expression; AFalta completes
    // the message that tells the user what is missing.
    if (!AValue)
        throw ENfseValidationException(std::string("Dados incompletos na nota: ") + AFalta + ".");
    return AValue;
}

// A construction-work address value that must hold one.
std::string ValorObra(const Platform::Orm::Nullable<std::string>& AValor, const char* ANome) {
    // Only null is refused; an empty string passes.
    if (AValor.IsNull())
        throw Platform::Rtl::EInvalidOperation(std::string("Valor nulo em ") + ANome + ".");
    return AValor.Value();
}

std::string SemTabulacoes(std::string AText) {
    std::replace(AText.begin(), AText.end(), '\t', ' ');
    return AText;
}

// The calendar date of ADate at the time of day of AHora.
TDateTime DataComHora(TDateTime ADate, TDateTime AHora) {
    // An entry dated 05/03/2025 and a clock at 14:30 of another day give 05/03/2025 14:30. Both
    // values are split into parts and encoded again, so the time already in ADate is dropped.
    const auto d = Platform::Rtl::DecodeDateTime(ADate);
    const auto h = Platform::Rtl::DecodeDateTime(AHora);
    return Platform::Rtl::EncodeDateTime(d.Year, d.Month, d.Day, h.Hour, h.Minute, h.Second, h.Millisecond);
}

int OpcaoSimplesNacional(const TContribuinte& APrestador) {
    // A null mark counts as not opting, and the company size is then not examined at all.
    if (APrestador.SimplesNacional().ValueOrDefault() != "S")
        return 1;
    // Sizes 1 and 2 share option 3, size 5 gives option 2. A null size becomes 0 and ends in the
    // exception, like any other value.
    switch (APrestador.PorteEmpresa().ValueOrDefault(0)) {
    case 1:
    case 2:
        return 3;
    case 5:
        return 2;
    default:
        throw ENfseValidationException(
            "Inconsistência nos dados do prestador: foi marcado como optante pelo Simples Nacional, porém o "
            "porte "
            "informado não é MEI, ME ou EPP.\r\n\r\nEmpresas optantes pelo Simples Nacional devem ser "
            "classificadas "
            "obrigatoriamente como MEI, ME ou EPP. Verifique o cadastro do prestador.");
    }
}

} // namespace

// Collects and checks the linked records first, then fills the request from the outer document
// inwards. A broken rule leaves by exception, and the half-built request is freed with it. Nothing
// is sent from here.
std::unique_ptr<TNfsePostRequest> TVantrelApi::MontarDPS(const TNotaFiscal& ANota) const {
    using Zuv::Registers::TIbgeUtils;
    const TVantrelApiSettings settings = VantrelApiSettings();
    const std::string aplicativo = VersaoAplicativo(settings);
    const int ambiente = Ambiente();
    const TDateTime agora = Agora();

    // The order follows the links: a street is checked before its city is asked for, because each
    // line dereferences what an earlier one has proved present.
    const auto prestador = Exigido(ANota.Prestador(), "prestador não informado");
    const auto tomador = Exigido(ANota.Tomador(), "tomador não informado");
    const auto servico = Exigido(ANota.Servico(), "serviço não informado");
    const auto item = Exigido(servico->Lcp116(), "item da lista de serviços do serviço não informado");
    const auto logradouroPrestador =
        Exigido(prestador->Logradouro(), "logradouro do prestador não informado");
    const auto bairroPrestador = Exigido(prestador->Bairro(), "bairro do prestador não informado");
    const auto cidadePrestador =
        Exigido(logradouroPrestador->Cidade(), "município do prestador não informado");
    const auto logradouroTomador = Exigido(tomador->Logradouro(), "logradouro do tomador não informado");
    const auto bairroTomador = Exigido(tomador->Bairro(), "bairro do tomador não informado");
    const auto cidadeTomador = Exigido(logradouroTomador->Cidade(), "município do tomador não informado");
    const std::string cidadeDoPrestador = cidadePrestador->Codigo();
    const std::string cidadeDoTomador = cidadeTomador->Codigo();
    // Keeps the digits of the item code and appends "01": "07.02" becomes "0702" and then
    // "070201", the six-digit form that LocalIncidenciaISSQN looks up.
    std::string cTribNac;
    for (char c : item->Codigo())
        if (c >= '0' && c <= '9')
            cTribNac += c;
    cTribNac += "01";

    auto request = std::make_unique<TNfsePostRequest>();
    // 1. The request.
    if (ANota.NfseApiExternalId().HasValue())
        request->SetExternalId(ANota.NfseApiExternalId().Value());

    // 2. The document.
    TNFSe& nfse = *request->NFSe();
    nfse.SetVersao("1.01");
    nfse.SetInfNFSe(std::make_unique<TInfNFSe>());
    TInfNFSe& inf = *nfse.InfNFSe();
    inf.SetXTribNac(Trim(item->Descricao()));
    inf.SetVerAplic(aplicativo);
    inf.SetAmbGer(1);
    inf.SetTpEmis(1);
    inf.SetCStat(100);
    // The same instant supplies the time of day of DhEmi in step 5, so both come from one reading
    // of the clock.
    inf.SetDhProc(agora);

    // 3. The emitter, from the provider.
    inf.SetEmit(std::make_unique<TEmitente>());
    TEmitente& emit = *inf.Emit();
    DefinirCpfCnpj(emit, prestador->CpfCnpj());
    // Optional texts are set only when something remains after trimming, so a field of blanks
    // leaves the member unset instead of sending an empty one.
    if (const std::string im = Trim(prestador->InscricaoMunicipal().ValueOrDefault()); !im.empty())
        emit.SetIM(im);
    emit.SetXNome(Trim(prestador->Nome()));
    if (const std::string fantasia = Trim(prestador->NomeFantasia().ValueOrDefault()); !fantasia.empty())
        emit.SetXFant(fantasia);
    emit.SetEnderNac(std::make_unique<TEnderecoEmitente>());
    TEnderecoEmitente& enderEmit = *emit.EnderNac();
    enderEmit.SetXLgr(Trim(logradouroPrestador->Descricao()));
    enderEmit.SetNro(Trim(prestador->EnderecoNumero()));
    if (const std::string complemento = Trim(prestador->EnderecoComplemento().ValueOrDefault());
        !complemento.empty())
        enderEmit.SetXCpl(complemento);
    enderEmit.SetXBairro(Trim(bairroPrestador->Descricao()));
    enderEmit.SetCMun(cidadeDoPrestador);
    enderEmit.SetUF(cidadePrestador->Uf());
    enderEmit.SetCEP(prestador->Cep());

    // 4. The document's values. The retentions count only the charges the invoice makes (their revenue set).
    const bool brutoSemRetencao = ANota.TipoRecibo() == "B";
    TDecimal totalRetido;
    // With ISS 50.00 and IR 15.00 charged and no INSS revenue, 65.00 is retained. For receipt type
    // "B" the sum stays zero whatever charges the invoice has.
    if (!brutoSemRetencao) {
        if (ANota.IssId().HasValue())
            totalRetido = totalRetido + Valor(ANota.IssValor());
        if (ANota.IrId().HasValue())
            totalRetido = totalRetido + Valor(ANota.IrValor());
        if (ANota.InssId().HasValue())
            totalRetido = totalRetido + Valor(ANota.InssValor());
    }
    inf.SetValores(std::make_unique<TValoresNFSe>());
    TValoresNFSe& valores = *inf.Valores();
    valores.SetVBC(Numero(ANota.ValorBaseCalculo()));
    // The reference is a rate only for this kind of ISS; for others the member stays unset, while
    // the ISS value itself is still sent.
    if (ANota.IssTipoValor().ValueOrDefault() == "I")
        valores.SetPAliqAplic(Numero(ANota.IssReferencia()));
    valores.SetVISSQN(Numero(ANota.IssValor()));
    valores.SetVTotalRet(totalRetido.ToDouble());
    // Subtracted as decimals and converted last. A base of 1000.00 with 65.00 retained gives
    // 935.00; for type "B" the whole base remains.
    valores.SetVLiq((Valor(ANota.ValorBaseCalculo()) - totalRetido).ToDouble());

    // 5. The DPS.
    inf.SetDPS(std::make_unique<TDPS>());
    inf.DPS()->SetVersao("1.01");
    inf.DPS()->SetInfDPS(std::make_unique<TInfDPS>());
    TInfDPS& dps = *inf.DPS()->InfDPS();
    dps.SetTpAmb(ambiente);
    // The entry date is kept even when the note is sent on a later day; only the time of day comes
    // from the clock.
    dps.SetDhEmi(DataComHora(ANota.DataLancamento(), agora));
    dps.SetVerAplic(aplicativo);
    dps.SetSerie(Trim(ANota.NotaSerie()));
    dps.SetDCompet(ANota.DataLancamento());
    dps.SetTpEmit(1);
    dps.SetCLocEmi(cidadeDoPrestador);

    // 6. The provider.
    dps.SetPrest(std::make_unique<TInfoPrestador>());
    TInfoPrestador& prest = *dps.Prest();
    DefinirCpfCnpj(prest, prestador->CpfCnpj());
    if (const std::string im = Trim(prestador->InscricaoMunicipal().ValueOrDefault()); !im.empty())
        prest.SetIM(im);
    prest.SetXNome(Trim(prestador->Nome()));
    prest.SetRegTrib(std::make_unique<TRegTrib>());
    // Throws when the provider is marked as opting but has no matching size, which stops the whole
    // mapping.
    const int opcaoSimples = OpcaoSimplesNacional(*prestador);
    prest.RegTrib()->SetOpSimpNac(opcaoSimples);
    // The assessment regime accompanies option 3 only. A regime registered for a provider with
    // another option is left out.
    if (opcaoSimples == 3 && prestador->RegimeApuracaoSN().HasValue())
        prest.RegTrib()->SetRegApTribSN(prestador->RegimeApuracaoSN().Value());
    prest.RegTrib()->SetRegEspTrib(prestador->RegimeEspecialTributacao());

    // 7. The taker.
    dps.SetToma(std::make_unique<TInfoTomador>());
    TInfoTomador& toma = *dps.Toma();
    DefinirCpfCnpj(toma, tomador->CpfCnpj());
    toma.SetXNome(Trim(tomador->Nome()));
    toma.SetEnd(std::make_unique<TEndereco>());
    TEndereco& endToma = *toma.End();
    // The taker's address is split: city code and CEP go into the inner national part, while
    // street, number, complement and district stay on the outer object.
    endToma.SetEndNac(std::make_unique<TEnderNac>());
    endToma.EndNac()->SetCMun(cidadeDoTomador);
    endToma.EndNac()->SetCEP(tomador->Cep());
    endToma.SetXLgr(Trim(logradouroTomador->Descricao()));
    endToma.SetNro(Trim(tomador->EnderecoNumero()));
    if (const std::string complemento = Trim(tomador->EnderecoComplemento().ValueOrDefault());
        !complemento.empty())
        endToma.SetXCpl(complemento);
    endToma.SetXBairro(Trim(bairroTomador->Descricao()));

    // 8. The service and where it was rendered.
    dps.SetServ(std::make_unique<TServ>());
    TServ& serv = *dps.Serv();
    serv.SetLocPrest(std::make_unique<TLocPrest>());
    // Uses the dotted item code, unlike the incidence lookup below, which takes the six digits.
    // Item "07.02" is rendered in the taker's city; an item outside the list is rendered in the
    // provider's.
    const std::string localPrestacao =
        ItemPrestadoNoLocalDoTomador(item->Codigo()) ? cidadeDoTomador : cidadeDoPrestador;
    serv.LocPrest()->SetCLocPrestacao(localPrestacao);

    // 9. Where the ISSQN is due.
    switch (LocalIncidenciaISSQN(cTribNac)) {
    case TLocalIncidenciaISSQN::LP:
        // Follows the place chosen in step 8, which need not be the taker's. "03.04" gives
        // "030401", found in the incidence table, but the item is not in the list for the taker's
        // place, so the provider's city results.
        inf.SetCLocIncid(localPrestacao);
        break;
    case TLocalIncidenciaISSQN::ET:
        // The taker's city directly, without regard to where step 8 placed the service.
        inf.SetCLocIncid(cidadeDoTomador);
        break;
    case TLocalIncidenciaISSQN::EP:
        // Also the outcome for each code that is not in the table. There is no default case, so an
        // enumerator added later would leave CLocIncid unset until it gets a case here.
        inf.SetCLocIncid(cidadeDoPrestador);
        break;
    }

    // 10. The names of the places.
    inf.SetXLocEmi(Trim(TIbgeUtils::Municipio(emit.EnderNac()->CMun()).Municipio()));
    inf.SetXLocPrestacao(Trim(TIbgeUtils::Municipio(localPrestacao).Municipio()));

    // 11. The service codes.
    serv.SetCServ(std::make_unique<TCServ>());
    serv.CServ()->SetCTribNac(cTribNac);
    const std::string historico = ANota.Historico().ValueOrDefault();
    // The invoice's own text has precedence, and the service's description fills in when it is
    // null or empty. Tabs become single spaces, which leaves the length unchanged.
    serv.CServ()->SetXDescServ(SemTabulacoes(!historico.empty() ? historico : servico->Descricao()));

    // 12. The construction work, by the first identification it has.
    if (ANota.ObraCnoCei().HasValue()) {
        // Only one identification is sent even if the invoice holds several: the first of
        // ObraCnoCei, ObraCib and the address. With none of them, the work is left out of the
        // service.
        serv.SetObra(std::make_unique<TInfoObra>());
        serv.Obra()->SetCObra(ANota.ObraCnoCei().Value());
    } else if (ANota.ObraCib().HasValue()) {
        serv.SetObra(std::make_unique<TInfoObra>());
        serv.Obra()->SetCCIB(ANota.ObraCib().Value());
    } else if (ANota.ObraCep().HasValue()) {
        // The presence of the CEP selects the address form, and street, number and district are
        // then mandatory. ValorObra throws for a null one before the work is attached to the
        // service.
        auto endereco = std::make_unique<TEnderObraEvento>();
        endereco->SetCEP(ANota.ObraCep().Value());
        endereco->SetXLgr(ValorObra(ANota.ObraLogradouro(), "ObraLogradouro"));
        endereco->SetNro(ValorObra(ANota.ObraNumero(), "ObraNumero"));
        endereco->SetXBairro(ValorObra(ANota.ObraBairro(), "ObraBairro"));
        serv.SetObra(std::make_unique<TInfoObra>());
        serv.Obra()->SetEnd(std::move(endereco));
    }

    // 13. The DPS's values.
    dps.SetValores(std::make_unique<TInfoValores>());
    TInfoValores& valoresDps = *dps.Valores();
    valoresDps.SetVServPrest(std::make_unique<TVServPrest>());
    valoresDps.VServPrest()->SetVServ(Numero(ANota.ValorTotal()));
    valoresDps.SetTrib(std::make_unique<TInfoTributacao>());
    valoresDps.Trib()->SetTribMun(std::make_unique<TTribMunicipal>());
    valoresDps.Trib()->TribMun()->SetTribISSQN(1);
    // Decided by the receipt type alone, through the flag that also governs the retentions in step
    // 4: 1 for type "B", 2 for all others.
    valoresDps.Trib()->TribMun()->SetTpRetISSQN(brutoSemRetencao ? 1 : 2);
    valoresDps.Trib()->SetTotTrib(std::make_unique<TTribTotal>());
    valoresDps.Trib()->TotTrib()->SetIndTotTrib(0);
    return request;
}

std::unique_ptr<TVantrelApi> CreateVantrelApi() {
    // The parameter service must be registered in the global container before this is called. The
    // parameters are read anew here, so a facade created after a change sees the new values.
    const auto servico = Platform::Di::GlobalContainer().Resolve<IParametroService>();
    return CreateVantrelApi(servico->getParametroFromDB());
}

// A null AParametro does not fail here but at the first operation that needs credentials or the
// environment type.
std::unique_ptr<TVantrelApi> CreateVantrelApi(std::shared_ptr<TParametro> AParametro) {
    return std::make_unique<TVantrelApi>(std::move(AParametro));
}

std::unique_ptr<TVantrelApi> CreateVantrelApi(const std::string& AClientId,
                                              const std::string& AClientSecret) {
    // For callers that hold credentials without parameters, such as for GetTenantProfile, which
    // needs only a token. Operations that ask for the environment type throw on such an object.
    return std::make_unique<TVantrelApi>(AClientId, AClientSecret);
}

} // namespace Zuv::Nfse::Api

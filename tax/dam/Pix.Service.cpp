// The Pix service's remote contract and its HTTP client, with the installation's bearer token.
#include "Pix.Service.h"
#include <curl/curl.h>
#include <mutex>
#include "Platform.Rtl.Text.h"
#include "Vantrel.XData.Json.h"

namespace Zuv::Dam {

namespace {

// Sends the Pix operations over libcurl and turns their answers into records or into
// EPixServiceException. The constructor checks the address and the token once, so the later calls
// build on a configuration that passed. An operation encodes its path parts, lets Url put them
// below the base address and hands the result to Enviar, which reports transport failures itself
// but returns whatever HTTP status came back. Registro judges that status for the two operations
// that return a record, while BaixarQRCode judges its own. A new curl handle is made per request,
// and the process-wide curl setup runs once, before the first of them.
void IniciarCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Answers of an outside service are read up to this size; anything larger ends the transfer.
constexpr std::size_t TamanhoMaximoResposta = 1024 * 1024;

// libcurl calls this for each piece of the body. Returning fewer bytes than it was given makes the
// transfer fail, which Enviar then reports with status 0. A body of exactly the limit still
// passes.
std::size_t Coletar(char* dados, std::size_t tamanho, std::size_t quantidade, void* saida) {
    auto& texto = *static_cast<std::string*>(saida);
    const std::size_t bytes = tamanho * quantidade;
    if (texto.size() + bytes > TamanhoMaximoResposta)
        return 0;
    texto.append(dados, bytes);
    return bytes;
}

// The scheme and host of an address, in lower case, without the user part and the port.
bool Loopback(const std::string& AUrl) {
    // The whole address is put in capitals, which is why the comparison below is with "LOCALHOST".
    const std::string url = Platform::Rtl::AsciiUpperCase(AUrl);
    std::size_t inicio = url.find("://");
    if (inicio == std::string::npos)
        return false;
    inicio += 3;
    // The path, query and fragment are cut off before the search for '@', so an '@' further along
    // the address does not count as the end of a user part.
    std::size_t fim = url.find_first_of("/?#", inicio);
    std::string host = url.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
    if (const std::size_t arroba = host.rfind('@'); arroba != std::string::npos)
        host = host.substr(arroba + 1);
    // An IPv6 host is handled before the cut at the first colon, which would split it in the
    // middle.
    if (!host.empty() && host.front() == '[')
        return host.rfind("[::1]", 0) == 0;
    host = host.substr(0, host.find(':'));
    if (host == "LOCALHOST")
        return true;
    // 127.0.0.0/8 written as four decimal parts.
    const auto partes = Platform::Rtl::SplitString(host, ".");
    if (partes.size() != 4 || partes[0] != "127")
        return false;
    for (const auto& parte : partes)
        if (parte.empty() || parte.size() > 3 || parte.find_first_not_of("0123456789") != std::string::npos)
            return false;
    return true;
}

// Keeps an error message short and on one line, whatever the service answered: at most 300 bytes,
// with line breaks and other control bytes turned into blanks.
std::string Resumo(const std::string& ACorpo) {
    std::string texto = ACorpo.substr(0, 300);
    for (char& c : texto)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return texto;
}

} // namespace

// A slash inside a value becomes "%2F", so "12/34" stays one path segment, "12%2F34", and cannot
// shift the parts after it. The text is handled byte by byte, so an accented letter in UTF-8 gives
// one escape per byte.
std::string PixEncodePathPart(const std::string& AParte) {
    std::string saida;
    for (unsigned char c : AParte) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            saida += static_cast<char>(c);
        } else {
            saida += '%';
            saida += Platform::Rtl::HexDigit(c >> 4);
            saida += Platform::Rtl::HexDigit(c);
        }
    }
    return saida;
}

TPixServiceClient::TPixServiceClient(RPixConfiguracao AConfiguracao)
    : FConfiguracao(std::move(AConfiguracao)) {
    // Compared in capitals, so the scheme may be written in either case.
    const std::string base = Platform::Rtl::AsciiUpperCase(FConfiguracao.BaseUrl);
    const bool https = base.rfind("HTTPS://", 0) == 0;
    const bool http = base.rfind("HTTP://", 0) == 0;
    if (!https && !(http && Loopback(FConfiguracao.BaseUrl)))
        throw Platform::Rtl::EArgumentException("O endereço do serviço Pix deve usar https: " +
                                                FConfiguracao.BaseUrl);
    // A line break in the token would end the Authorization header early and start another header
    // line.
    if (FConfiguracao.Token.find_first_of("\r\n") != std::string::npos)
        throw Platform::Rtl::EArgumentException("O token do serviço Pix contém quebras de linha.");
}

// Adds the slash when the base lacks it, so a base ending in "/api" or "/api/" gives the same
// address. ACaminho must already be encoded, as it is appended as it stands.
std::string TPixServiceClient::Url(const std::string& ACaminho) const {
    std::string url = FConfiguracao.BaseUrl;
    if (url.empty() || url.back() != '/')
        url += '/';
    return url + "qrcode/" + ACaminho;
}

// ACorpo may be null for a request without a body; otherwise it must live until the call returns,
// because libcurl reads it in place.
TPixServiceClient::RResposta TPixServiceClient::Enviar(const std::string& AMetodo, const std::string& AUrl,
                                                       const std::string* ACorpo) const {
    IniciarCurl();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw EPixServiceException(0, "Não foi possível iniciar o cliente HTTP do serviço Pix.");
    RResposta resposta;
    const std::string autorizacao = "Authorization: Bearer " + FConfiguracao.Token;
    curl_slist* cabecalhos = curl_slist_append(nullptr, autorizacao.c_str());
    cabecalhos = curl_slist_append(cabecalhos, "Accept: application/json");
    if (ACorpo)
        cabecalhos = curl_slist_append(cabecalhos, "Content-Type: application/json");
    // libcurl adds "Expect: 100-continue" to large bodies on its own.
    cabecalhos = curl_slist_append(cabecalhos, "Expect:");
    // The list has to outlive the transfer, since libcurl keeps the pointer without copying the
    // headers. Being declared after the handle, it is freed first, when the transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> lista(cabecalhos, &curl_slist_free_all);
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, AUrl.c_str());
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, AMetodo.c_str());
    if (ACorpo) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, ACorpo->data());
        // The explicit size spares libcurl from measuring the body up to the first zero byte.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(ACorpo->size()));
    } else if (AMetodo == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, lista.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Coletar);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &resposta.Corpo);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, FConfiguracao.TimeoutConexaoSegundos);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, FConfiguracao.TimeoutSegundos);
    // Keeps libcurl from using signals for its time-outs, which is unsuited to a process with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Redirects would carry the token elsewhere.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // An HTTP error status still counts as a completed transfer here, so a 404 comes back in
    // Status for the caller to judge.
    const CURLcode codigo = curl_easy_perform(h);
    if (codigo != CURLE_OK)
        throw EPixServiceException(0, std::string("Falha na comunicação com o serviço Pix: ") +
                                          curl_easy_strerror(codigo));
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resposta.Status);
    return resposta;
}

// Accepts 200 and 201 alone, as a record is expected in the body. A JSON object without the known
// members still passes and gives an empty record.
TQRCode TPixServiceClient::Registro(const RResposta& AResposta, const char* AOperacao) const {
    if (AResposta.Status != 200 && AResposta.Status != 201)
        throw EPixServiceException(static_cast<int>(AResposta.Status),
                                   std::string("O serviço Pix respondeu ") +
                                       std::to_string(AResposta.Status) + " a " + AOperacao +
                                       (AResposta.Corpo.empty() ? "" : ": " + Resumo(AResposta.Corpo)));
    try {
        return TQRCode::FromJson(AResposta.Corpo);
    } catch (const EPixPayloadInvalido&) {
        // Translated so that callers meet one exception type for a bad answer, with the HTTP
        // status kept.
        throw EPixServiceException(static_cast<int>(AResposta.Status),
                                   std::string("A resposta do serviço Pix a ") + AOperacao +
                                       " não é um QR Code: " + Resumo(AResposta.Corpo));
    }
}

TQRCode TPixServiceClient::CreateQRCode(const std::string& Cnpj, const std::string& NumeroConvenio,
                                        const TEnvioGuiaArrecadacao& Guia) {
    const std::string corpo = Guia.ToJson();
    return Registro(
        Enviar("POST", Url(PixEncodePathPart(Cnpj) + "/" + PixEncodePathPart(NumeroConvenio)), &corpo),
        "CreateQRCode");
}

TQRCode TPixServiceClient::GetQRCode(const std::string& Cnpj, const std::string& NumeroConvenio,
                                     const std::string& CodigoConciliacaoSolicitante) {
    return Registro(Enviar("GET",
                           Url(PixEncodePathPart(Cnpj) + "/" + PixEncodePathPart(NumeroConvenio) + "/" +
                               PixEncodePathPart(CodigoConciliacaoSolicitante)),
                           nullptr),
                    "GetQRCode");
}

void TPixServiceClient::BaixarQRCode(const std::string& Cnpj, const std::string& NumeroConvenio,
                                     const std::string& CodigoConciliacaoSolicitante,
                                     const std::string& CpfCnpjDevedor) {
    Vantrel::XData::TJsonValue json = Vantrel::XData::TJsonValue::Object();
    // This name goes out as written, not in the snake case of the request records.
    json.Set("CpfCnpjDevedor", Vantrel::XData::TJsonValue::String(CpfCnpjDevedor));
    const std::string corpo = json.ToString();
    const RResposta resposta = Enviar("POST",
                                      Url(PixEncodePathPart(Cnpj) + "/" + PixEncodePathPart(NumeroConvenio) +
                                          "/" + PixEncodePathPart(CodigoConciliacaoSolicitante) + "/baixar"),
                                      &corpo);
    // A 204 is accepted here because nothing is read from the body.
    if (resposta.Status != 200 && resposta.Status != 201 && resposta.Status != 204)
        throw EPixServiceException(static_cast<int>(resposta.Status),
                                   "O serviço Pix respondeu " + std::to_string(resposta.Status) +
                                       " a BaixarQRCode" +
                                       (resposta.Corpo.empty() ? "" : ": " + Resumo(resposta.Corpo)));
}

} // namespace Zuv::Dam

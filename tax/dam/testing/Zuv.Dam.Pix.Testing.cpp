// Test support: a local double of the Pix service on a loopback port.
#include "Zuv.Dam.Pix.Testing.h"
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include "Pix.DTO.h"
#include "Platform.Http.Exceptions.h"
#include "Platform.Http.Server.h"
#include "Platform.Http.Testing.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.XData.Json.h"

namespace Zuv::Dam::Testing {

using Platform::Http::THttpServer;
using Platform::Http::THttpServerContext;
using Platform::Http::THttpServerModule;
using Platform::Http::THttpServerSettings;
using Vantrel::XData::TJsonValue;

namespace {

// Builds one tag-length-value field, the length being a two-digit byte count: Campo("00",
// "br.gov.bcb.pix") gives "0014br.gov.bcb.pix". Fields nest by passing the result of one call as
// the value of another, so an inner field has to be complete before the outer length is taken.
std::string Campo(const std::string& AId, const std::string& AValor) {
    char tamanho[3];
    std::snprintf(tamanho, sizeof tamanho, "%02zu", AValor.size() % 100);
    return AId + tamanho + AValor;
}

// One charge as the service remembers it, keyed by its code in Cobrancas. ValorPago reaches a
// client only while Estado is PixEstadoConcluida.
struct RCobranca {
    std::string Estado = PixEstadoAtiva;
    std::string QrCode;
    std::string Criacao;
    Platform::Rtl::TDecimal ValorPago;
};

} // namespace

// State shared between the test's thread and the server's handler threads. Token is set before the
// server starts and only read afterwards, so it is read without Lock; the queue, the recorded
// requests, the charges and the fixed payload are touched only under Lock.
struct TPixServiceDouble::TImpl {
    class TModule : public THttpServerModule {
    public:
        TModule(std::string ABaseUrl, TImpl& AOwner)
            : THttpServerModule(std::move(ABaseUrl)), FOwner(AOwner) {}
        void ProcessRequest(THttpServerContext& AContext) override { FOwner.Handle(AContext); }

    private:
        // A plain reference back to the owner, so the server has to be stopped before TImpl is
        // destroyed.
        TImpl& FOwner;
    };

    std::string Token;
    std::unique_ptr<THttpServer> Server;
    unsigned short Port = 0;

    mutable std::mutex Lock;
    std::condition_variable Liberadas;
    // Counts the calls of LiberarRespostas. A held answer remembers the count it saw and goes out
    // once the count differs, so one release frees every answer waiting at that moment and none
    // that is held later.
    int Geracao = 0;
    bool Parando = false;
    std::deque<RPixRespostaPreparada> Fila;
    std::vector<RPixRequisicao> Recebidas;
    std::map<std::string, RCobranca> Cobrancas;
    std::string PayloadFixo;
    int Sequencia = 0;

    struct RResposta {
        int Status = 200;
        std::string Corpo;
        std::string ContentType = "application/json";
    };

    // Renders a charge as the JSON that both the creation and the query return, so a client sees
    // the same fields from either route.
    static TJsonValue Registro(const std::string& ACodigo, const RCobranca& ACobranca) {
        TJsonValue json = TJsonValue::Object();
        json.Set("timestamp_criacao_solicitacao", TJsonValue::String(ACobranca.Criacao));
        json.Set("estado_solicitacao", TJsonValue::String(ACobranca.Estado));
        json.Set("codigo_conciliacao_solicitante", TJsonValue::String(ACodigo));
        json.Set("link_qr_code", TJsonValue::String("https://pix.example.invalid/qr/" + ACodigo));
        json.Set("qr_code", TJsonValue::String(ACobranca.QrCode));
        // The payment fields exist only for a concluded charge; in another state they are left out
        // rather than sent empty.
        if (ACobranca.Estado == PixEstadoConcluida) {
            json.Set("codigo_identificador_pagamento", TJsonValue::String("E" + ACodigo));
            json.Set("valor_pagamento", TJsonValue::Number(ACobranca.ValorPago.ToString()));
            json.Set("timestamp_pagamento", TJsonValue::String(ACobranca.Criacao));
            json.Set("cpf_pagador", TJsonValue::Integer(12345678909));
            json.Set("nome_cliente_pagador", TJsonValue::String("PAGADOR DE TESTE"));
        }
        return json;
    }

    static RResposta Erro(int AStatus, const std::string& AMensagem) {
        TJsonValue json = TJsonValue::Object();
        json.Set("error", TJsonValue::String(AMensagem));
        return {AStatus, json.ToString()};
    }

    // Under the lock.
    RResposta Rota(const RPixRequisicao& ARequisicao) {
        const std::string prefixo = "/pix/qrcode/";
        if (ARequisicao.Caminho.rfind(prefixo, 0) != 0)
            return Erro(404, "rota desconhecida");
        // For "/pix/qrcode/1/2/CONC1/baixar" the parts are "1", "2", "CONC1" and "baixar": the
        // charge code is at index 2 and the action at index 3. The first two are not compared with
        // anything, so a charge is found by its code alone.
        const auto partes = Platform::Rtl::SplitString(ARequisicao.Caminho.substr(prefixo.size()), "/");
        if (ARequisicao.Metodo == "POST" && partes.size() == 2) {
            const auto corpo = TJsonValue::ParseLenient(ARequisicao.Corpo);
            if (!corpo || !corpo->IsObject())
                return Erro(400, "corpo inválido");
            const TJsonValue* valor = corpo->Find("valor_original_solicitacao");
            // Codes run CONC1, CONC2 and so on. The number is taken after the body check, so a
            // request refused with 400 uses none up.
            const std::string codigo = "CONC" + std::to_string(++Sequencia);
            RCobranca cobranca;
            cobranca.Criacao = "2025-03-07T13:05:09.042Z";
            // The payload is fixed when the charge is made: a later SetPayload changes the next
            // charges, not this one. A body without the amount gets "0.00".
            cobranca.QrCode =
                PayloadFixo.empty() ? Payload(valor ? valor->Text() : "0.00", codigo) : PayloadFixo;
            Cobrancas[codigo] = cobranca;
            return {201, Registro(codigo, cobranca).ToString()};
        }
        // Guards the access to partes[2] below.
        if (partes.size() < 3)
            return Erro(404, "rota desconhecida");
        auto cobranca = Cobrancas.find(partes[2]);
        if (ARequisicao.Metodo == "GET" && partes.size() == 3) {
            if (cobranca == Cobrancas.end())
                return Erro(404, "QR Code não encontrado");
            return {200, Registro(cobranca->first, cobranca->second).ToString()};
        }
        if (ARequisicao.Metodo == "POST" && partes.size() == 4 && partes[3] == "baixar") {
            if (cobranca == Cobrancas.end())
                return Erro(404, "QR Code não encontrado");
            // The charge stays in the map with its new state, so a later query still finds it and
            // answers 200.
            cobranca->second.Estado = PixEstadoRemovida;
            return {204, {}, {}};
        }
        return Erro(404, "rota desconhecida");
    }

    // Records the request, chooses the answer under the lock and writes it after the lock is
    // released. The order of choice is token, then prepared answer, then the normal routes.
    void Handle(THttpServerContext& AContext) {
        auto& request = AContext.Request();
        RPixRequisicao requisicao{request.Method(), request.UriPath(), request.Headers().Get("Authorization"),
                                  request.Headers().Get("Content-Type"), request.Content()};
        RResposta resposta;
        {
            std::unique_lock lock(Lock);
            // Recorded before the token check, so requests answered with 401 also show up in
            // Requisicoes and Contar. Such a request leaves the queue of prepared answers
            // untouched.
            Recebidas.push_back(requisicao);
            if (requisicao.Autorizacao != "Bearer " + Token) {
                resposta = Erro(401, "invalid_token");
            } else if (!Fila.empty()) {
                // Taken off the queue before any waiting: the wait gives up the lock, and another
                // request arriving meanwhile must get the next prepared answer, not this one.
                RPixRespostaPreparada preparada = std::move(Fila.front());
                Fila.pop_front();
                if (preparada.Segurar) {
                    const int geracao = Geracao;
                    // The predicate covers spurious wake-ups. After 30 seconds without a release
                    // the answer is sent anyway, so a forgotten LiberarRespostas delays a test but
                    // does not hang it.
                    Liberadas.wait_for(lock, std::chrono::seconds(30),
                                       [&] { return Parando || Geracao != geracao; });
                }
                resposta = {preparada.Status, preparada.Corpo, preparada.ContentType};
            } else {
                resposta = Rota(requisicao);
            }
        }
        auto& response = AContext.Response();
        response.SetStatusCode(resposta.Status);
        // An empty body, as in the 204 of "baixar", goes out with neither content type nor
        // content.
        if (!resposta.ContentType.empty() && !resposta.Corpo.empty())
            response.SetContentType(resposta.ContentType);
        if (!resposta.Corpo.empty())
            response.Write(resposta.Corpo);
    }
};

TPixServiceDouble::TPixServiceDouble(std::string AToken) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Token = std::move(AToken);
    for (int tentativa = 0;; ++tentativa) {
        const unsigned short port = Platform::Http::Testing::FreeLoopbackPort();
        THttpServerSettings settings;
        // A held answer blocks the thread that handles it, so several workers are needed to serve
        // other requests meanwhile.
        settings.WorkerThreads = 4;
        auto server = std::make_unique<THttpServer>(settings);
        server->AddModule(
            std::make_shared<TImpl::TModule>("http://127.0.0.1:" + std::to_string(port) + "/pix/", *FImpl));
        // A failed start is tried again with a newly searched port and a new server, six attempts
        // in all (tentativa 0 to 5); the last failure reaches the caller.
        try {
            server->Start();
        } catch (const Platform::Http::EHttpServerConfigError&) {
            if (tentativa < 5)
                continue; // a port taken between the search and the bind
            throw;
        }
        FImpl->Server = std::move(server);
        FImpl->Port = port;
        return;
    }
}

TPixServiceDouble::~TPixServiceDouble() {
    {
        std::lock_guard lock(FImpl->Lock);
        // Set under the lock so that a handler about to wait cannot miss it. This comes before
        // Stop, since a held answer could otherwise keep its handler busy for up to 30 seconds.
        FImpl->Parando = true;
    }
    FImpl->Liberadas.notify_all();
    // Stopped explicitly while all members are alive: Server is declared before Lock and the maps,
    // so its own destruction would come after theirs.
    FImpl->Server->Stop();
}

std::string TPixServiceDouble::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(FImpl->Port) + "/pix/";
}

const std::string& TPixServiceDouble::Token() const {
    return FImpl->Token;
}

RPixConfiguracao TPixServiceDouble::Configuracao(long ATimeoutSegundos) const {
    RPixConfiguracao configuracao;
    configuracao.BaseUrl = BaseUrl();
    configuracao.Token = FImpl->Token;
    configuracao.TimeoutConexaoSegundos = ATimeoutSegundos;
    configuracao.TimeoutSegundos = ATimeoutSegundos;
    return configuracao;
}

std::string TPixServiceDouble::Estado(const std::string& ACodigo) const {
    std::lock_guard lock(FImpl->Lock);
    auto it = FImpl->Cobrancas.find(ACodigo);
    return it == FImpl->Cobrancas.end() ? std::string() : it->second.Estado;
}

void TPixServiceDouble::SetEstado(const std::string& ACodigo, const std::string& AEstado,
                                  const Platform::Rtl::TDecimal& AValorPago) {
    std::lock_guard lock(FImpl->Lock);
    // An unknown code is created here, which lets a test set up a charge no client asked for; it
    // then needs a payload of its own. ValorPago is overwritten on each call, so leaving the
    // argument out resets it.
    auto& cobranca = FImpl->Cobrancas[ACodigo];
    if (cobranca.QrCode.empty())
        cobranca.QrCode = Payload("0.00", ACodigo);
    cobranca.Estado = AEstado;
    cobranca.ValorPago = AValorPago;
}

void TPixServiceDouble::SetPayload(std::string APayload) {
    std::lock_guard lock(FImpl->Lock);
    FImpl->PayloadFixo = std::move(APayload);
}

void TPixServiceDouble::Enfileirar(RPixRespostaPreparada AResposta) {
    std::lock_guard lock(FImpl->Lock);
    FImpl->Fila.push_back(std::move(AResposta));
}

void TPixServiceDouble::LiberarRespostas() {
    {
        std::lock_guard lock(FImpl->Lock);
        // Only answers already waiting are freed. A call made before the held request arrives has
        // no effect on it, so a test should first see the request in Requisicoes.
        ++FImpl->Geracao;
    }
    FImpl->Liberadas.notify_all();
}

std::vector<RPixRequisicao> TPixServiceDouble::Requisicoes() const {
    std::lock_guard lock(FImpl->Lock);
    return FImpl->Recebidas;
}

void TPixServiceDouble::LimparRequisicoes() {
    std::lock_guard lock(FImpl->Lock);
    FImpl->Recebidas.clear();
}

int TPixServiceDouble::Contar(const std::string& AMetodo, const std::string& ASufixo) const {
    std::lock_guard lock(FImpl->Lock);
    int total = 0;
    // The length test comes first because the subtraction of unsigned sizes would wrap for a path
    // shorter than the suffix.
    for (const auto& r : FImpl->Recebidas)
        if (r.Metodo == AMetodo && r.Caminho.size() >= ASufixo.size() &&
            r.Caminho.compare(r.Caminho.size() - ASufixo.size(), ASufixo.size(), ASufixo) == 0)
            ++total;
    return total;
}

std::string TPixServiceDouble::ComCrc(std::string_view APayloadSemCrc) {
    std::string payload(APayloadSemCrc);
    // The CRC covers its own tag and length, so "6304" is appended before the computation. The
    // result is four upper-case hex digits padded with zeros: 0x1A becomes "001A".
    payload += "6304";
    char crc[5];
    std::snprintf(crc, sizeof crc, "%04X", PixCrc16(payload));
    return payload + crc;
}

std::string TPixServiceDouble::Payload(const std::string& AValor, const std::string& ATxId) {
    // For the id "CONC1" the inner fields take 18 and 32 bytes, so field 26 below starts with
    // "2650". An amount of "10.00" becomes "540510.00".
    const std::string conta = Campo("00", "br.gov.bcb.pix") + Campo("25", "pix.example.invalid/qr/" + ATxId);
    return ComCrc(Campo("00", "01") + Campo("01", "12") + Campo("26", conta) + Campo("52", "0000") +
                  Campo("53", "986") + Campo("54", AValor) + Campo("58", "BR") +
                  Campo("59", "MUNICIPIO DE TESTE") + Campo("60", "CIDADE") +
                  Campo("62", Campo("05", ATxId)));
}

} // namespace Zuv::Dam::Testing

// Test support: a local double of the Pix service on a loopback port. It checks the bearer token of every
// request, keeps the charges it made with their states, answers Pix copy-and-paste payloads with a sound CRC,
// and can be told to answer the next requests with a prepared status and body, or to hold an answer until
// released.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Rtl.Decimal.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Dam::Testing {

struct RPixRequisicao {
    std::string Metodo;
    std::string Caminho;     // as sent, from "/pix/"
    std::string Autorizacao; // the Authorization header
    std::string ContentType;
    std::string Corpo;
};

// The answer the next request gets, whatever its path, once the token is checked. A held answer waits until
// LiberarRespostas (or the double's end).
struct RPixRespostaPreparada {
    int Status = 200;
    std::string Corpo;
    std::string ContentType = "application/json";
    bool Segurar = false;
};

class TPixServiceDouble {
public:
    // Routes under "<BaseUrl()>qrcode/": POST {cnpj}/{convenio} (201 with a new charge in state "ATIVA"),
    // GET {cnpj}/{convenio}/{codigo} (200, or 404 for an unknown code) and POST .../{codigo}/baixar (204,
    // state "REMOVIDA_PELO_USUARIO_RECEBEDOR"; 404 for an unknown code). A request without "Bearer <token>"
    // gets 401.
    explicit TPixServiceDouble(std::string AToken = "eyJhbGciOiJIUzI1NiJ9.dGVzdGUtZGUtcGl4.c2lnbmF0dXJl");
    ~TPixServiceDouble();
    TPixServiceDouble(const TPixServiceDouble&) = delete;
    TPixServiceDouble& operator=(const TPixServiceDouble&) = delete;

    // "http://127.0.0.1:<port>/pix/".
    std::string BaseUrl() const;
    const std::string& Token() const;
    // The settings a client of this double needs (time-outs as given).
    RPixConfiguracao Configuracao(long ATimeoutSegundos = 10) const;

    // The state of a charge (empty for an unknown code) and its change; a paid charge answers the value.
    std::string Estado(const std::string& ACodigo) const;
    void SetEstado(const std::string& ACodigo, const std::string& AEstado,
                   const Platform::Rtl::TDecimal& AValorPago = {});
    // The payload the double gives the next charges (tests of bad payloads); empty: a sound one.
    void SetPayload(std::string APayload);

    void Enfileirar(RPixRespostaPreparada AResposta);
    void LiberarRespostas();

    std::vector<RPixRequisicao> Requisicoes() const;
    void LimparRequisicoes();
    // How many requests of the method arrived whose path ends with ASufixo ("" for any).
    int Contar(const std::string& AMetodo, const std::string& ASufixo = {}) const;

    // A payload with its CRC field: APayloadSemCrc followed by "6304" and the CRC of both.
    static std::string ComCrc(std::string_view APayloadSemCrc);
    // A sound payload for an amount and a transaction id.
    static std::string Payload(const std::string& AValor, const std::string& ATxId);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace Zuv::Dam::Testing

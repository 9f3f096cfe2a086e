// The texts typed in the municipality parameters form, one a line in the order of the fields below: the
// controls' texts go into the row and through the checks before the save without any other error than a
// secret too long to protect, and a failing web-API answer never brings the typed secret to the screen.
#include <stdexcept>
#include "Entidades.Zuv.h"
#include "FuzzSupport.h"
#include "Zuv.Registers.Parametros.h"
#include "Zuv.Registers.Segredos.h"

using namespace Zuv::Registers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool instalada = [] {
        TProtecaoSegredo::SetChaveProvider(
            [] { return std::string("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="); });
        return true;
    }();
    (void)instalada;
    static const TCampoEmpresa ordem[] = {TCampoEmpresa::Cnpj,
                                          TCampoEmpresa::NotaSerie,
                                          TCampoEmpresa::MultaDiaria,
                                          TCampoEmpresa::MultaTeto,
                                          TCampoEmpresa::CertidaoValidadeDias,
                                          TCampoEmpresa::CertidaoProxNumero,
                                          TCampoEmpresa::Tll,
                                          TCampoEmpresa::Iss,
                                          TCampoEmpresa::AdnApiAmbiente,
                                          TCampoEmpresa::Numero,
                                          TCampoEmpresa::ExibirNaNf,
                                          TCampoEmpresa::ExibirNaOp,
                                          TCampoEmpresa::AdnApiClientSecret,
                                          TCampoEmpresa::Cep,
                                          TCampoEmpresa::Fone};
    const auto linhas = ZuvFuzz::Lines(ZuvFuzz::Text(data, size));
    TCamposParametros campos;
    for (std::size_t i = 0; i < linhas.size() && i < std::size(ordem); ++i)
        campos[ordem[i]] = linhas[i];
    Zuv::Model::TParametro linha;
    try {
        TRegrasParametros::PreencherObjeto(campos, linha);
        if (linha.NotaSerie().size() < 3)
            throw std::logic_error("the series was not padded");
        const auto lidos = TRegrasParametros::PreencherCampos(linha);
        if (lidos.at(TCampoEmpresa::AdnApiClientSecret) != campos[TCampoEmpresa::AdnApiClientSecret])
            throw std::logic_error("the secret did not read back");
    } catch (const ESegredoProtegido&) {
    }
    RValoresParametros v;
    v.Cnpj = campos[TCampoEmpresa::Cnpj];
    v.NotaSerie = campos[TCampoEmpresa::NotaSerie];
    v.Cep = campos[TCampoEmpresa::Cep];
    v.Fone = campos[TCampoEmpresa::Fone];
    v.Logradouro = v.Bairro = "1";
    v.AdnAmbiente = campos[TCampoEmpresa::AdnApiAmbiente];
    RVerificacoesParametros verificacoes{[](const std::string&) { return true; }, [](int) { return true; },
                                         [](int) { return true; }, [] { return false; }};
    TRegrasParametros::Validar(v, verificacoes);
    const std::string segredo = campos[TCampoEmpresa::AdnApiClientSecret];
    const auto r = TTesteCredenciaisAdn::Testar(
        "id", segredo, v.Cnpj,
        [&linhas](const std::string&, const std::string& ASegredo) -> std::string {
            throw std::runtime_error((linhas.empty() ? std::string() : linhas.back()) + ASegredo);
        },
        nullptr);
    // The error's own text follows the fixed first line, which a short secret may happen to be part of.
    const std::string prefixo = "Erro ao testar as credenciais.\r\n";
    if (r.Aviso.Mensagem.rfind(prefixo, 0) == 0 && !segredo.empty() &&
        segredo.find('*') == std::string::npos &&
        r.Aviso.Mensagem.find(segredo, prefixo.size()) != std::string::npos)
        throw std::logic_error("the secret reached the message");
    return 0;
}

// Shared pieces of the facade's tests: the example invoice in memory, and a fixture with the local double,
// the installed settings pointing at it, a fixed clock and an empty token cache.
#pragma once
#include <memory>
#include <string>
#include "Entidades.Zuv.h"
#include "RestService.VantrelApi.h"
#include "TestSupport.h"
#include "VantrelApiSettings.h"
#include "Zuv.Nfse.Api.Exemplos.h"
#include "Zuv.Nfse.Api.Testing.h"

namespace NfseApiTests {

using namespace Zuv::Model;
namespace Exemplo = Zuv::Nfse::Api::Testing::Exemplo;

// Builds the data and surroundings that the facade tests share. NotaExemplo puts an invoice
// together from fixed values, with Cidade and Endereco filling in the addresses of its provider
// and customer. TFacadeFixture points the facade's settings provider and clock at its own members
// and empties the token cache before and after a test, and Api then creates a facade with the
// credentials the double knows. The provider, clock and cache belong to the process and not to the
// fixture, so SetUp and TearDown must stay a matching pair.
inline std::shared_ptr<TCidade> Cidade(const std::string& ACodigo, const std::string& ANome,
                                       const std::string& AUf) {
    auto cidade = std::make_shared<TCidade>();
    cidade->SetCodigo(ACodigo);
    cidade->SetDescricao(ANome);
    cidade->SetUf(AUf);
    return cidade;
}

// Works for an owner that has SetLogradouro and SetBairro, here the provider and the customer.
// Street and district are given the same city object.
template <class T>
void Endereco(T& AOwner, const std::shared_ptr<TCidade>& ACidade, const std::string& ARua,
              const std::string& ABairro) {
    auto rua = std::make_shared<TLogradouro>();
    rua->SetDescricao(ARua);
    rua->SetCidade(ACidade);
    auto bairro = std::make_shared<TBairro>();
    bairro->SetDescricao(ABairro);
    bairro->SetCidade(ACidade);
    AOwner.SetLogradouro(rua);
    AOwner.SetBairro(bairro);
}

// The example invoice, as the register keeps it.
inline std::shared_ptr<TNotaFiscal> NotaExemplo() {
    // The whole graph is built anew on each call, so a test may change the invoice or its provider
    // without touching another test's copy.
    auto prestador = std::make_shared<TContribuinte>();
    // The length decides how a cancellation names its author: 14 digits here, while the facade
    // test puts in 11 digits to get CPFAutor.
    prestador->SetCpfCnpj("11222333000181");
    prestador->SetInscricaoMunicipal(std::string("123456"));
    prestador->SetNome("Construtora Exemplo Ltda");
    prestador->SetNomeFantasia(std::string("Exemplo Obras"));
    prestador->SetEnderecoNumero("1000");
    prestador->SetCep("80020310");
    prestador->SetSimplesNacional(std::string("N"));
    prestador->SetRegimeEspecialTributacao(0);
    Endereco(*prestador, Cidade("4106902", "CURITIBA", "PR"), "Rua XV de Novembro", "Centro");

    auto tomador = std::make_shared<TTomador>();
    tomador->SetCpfCnpj("11444777000161");
    tomador->SetNome("Comércio de Materiais Tomador S.A.");
    tomador->SetEnderecoNumero("500");
    tomador->SetCep("86010000");
    Endereco(*tomador, Cidade("4113700", "LONDRINA", "PR"), "Avenida Higienópolis", "Centro");

    auto item = std::make_shared<TLcp116>();
    item->SetCodigo("07.02");
    item->SetDescricao(Exemplo::DescricaoItem);
    auto servico = std::make_shared<TServico>();
    servico->SetDescricao("Obras de construção civil");
    servico->SetLcp116(item);

    // These values must agree with Exemplo::SubmissaoJson, which the transmission test compares
    // with the posted body as one text.
    auto nota = std::make_shared<TNotaFiscal>();
    nota->SetNotaSerie("1");
    nota->SetDataLancamento(Platform::Rtl::EncodeDate(2026, 3, 10));
    nota->SetHistorico(std::string(Exemplo::Historico));
    nota->SetTipoRecibo("L");
    nota->SetValorTotal(Platform::Rtl::TDecimal(1000));
    nota->SetValorBaseCalculo(Platform::Rtl::TDecimal(1000));
    nota->SetIssTipoValor(std::string("I"));
    // The three amounts are set by hand and must fit together: 5 percent of the base of 1000 is
    // the tax of 50.
    nota->SetIssReferencia(Platform::Rtl::TDecimal(5));
    nota->SetIssValor(Platform::Rtl::TDecimal(50));
    nota->SetIssId(1);
    nota->SetStatus("L");
    nota->SetPrestador(prestador);
    nota->SetTomador(tomador);
    nota->SetServico(servico);
    // With this id set, TransmitirNota looks in the listing before it posts, so sending the
    // example takes two API requests.
    nota->SetNfseApiExternalId(std::string(Exemplo::ExternalId));
    return nota;
}

inline std::shared_ptr<TParametro> ParametroExemplo(const std::string& AClientId,
                                                    const std::string& ASecret) {
    auto parametro = std::make_shared<TParametro>();
    parametro->SetNfseAdnApiAmbiente(2);
    parametro->SetNfseAdnApiClientId(AClientId);
    parametro->SetNfseAdnApiClientSecret(ASecret);
    return parametro;
}

// The local double, the settings over its plain http addresses and the clock at the example's moment.
class TFacadeFixture : public TLocalZoneMinus3 {
protected:
    Zuv::Nfse::Api::Testing::TNfseApiDouble Double;
    // The clock hook reads this member at the time of each call, so a test can move the time by
    // assigning to it, even after SetUp.
    Platform::Rtl::TDateTime Agora = Platform::Rtl::EncodeDateTime(2026, 3, 10, 14, 35, 20, 0);

    void SetUp() override {
        TLocalZoneMinus3::SetUp();
        // The function holds this fixture's address, so it must not outlive the fixture; TearDown
        // takes it out again. The addresses are asked of the double when the settings are read.
        Zuv::Nfse::Api::SetVantrelApiSettingsProvider([this] {
            return Zuv::Nfse::Api::TVantrelApiSettings{Double.ApiBaseUrl(false), Double.AuthBaseUrl(false),
                                                       "ZUV12D", "1.46.5"};
        });
        Zuv::Nfse::Api::TVantrelApi::SetRelogio([this] { return Agora; });
        // A token left by an earlier test would spare the first token request and upset the tests
        // that count them.
        Zuv::Nfse::Api::ClearCachedAccessToken();
    }
    void TearDown() override {
        // Both hooks are emptied while the fixture still exists, since they refer to Double and
        // Agora. The base is torn down last, the reverse of SetUp.
        Zuv::Nfse::Api::SetVantrelApiSettingsProvider({});
        Zuv::Nfse::Api::TVantrelApi::SetRelogio({});
        Zuv::Nfse::Api::ClearCachedAccessToken();
        TLocalZoneMinus3::TearDown();
    }

    // Makes a new facade per call. The token cache lies outside it, so two facades with the same
    // credentials can share a token.
    std::unique_ptr<Zuv::Nfse::Api::TVantrelApi> Api() {
        return Zuv::Nfse::Api::CreateVantrelApi(
            ParametroExemplo(Zuv::Nfse::Api::Testing::TNfseApiDouble::DefaultClientId,
                             Zuv::Nfse::Api::Testing::TNfseApiDouble::DefaultClientSecret));
    }
};

} // namespace NfseApiTests

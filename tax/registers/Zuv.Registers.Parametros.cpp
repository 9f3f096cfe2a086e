// The rules of the municipality parameters form, free of widgets: checks, copies, images and credentials.
#include "Zuv.Registers.Parametros.h"
#include <sstream>
#include "DataService.Parametro.h"
#include "Entidades.Zuv.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Persistence.Interfaces.h"
#include "Vantrel.Utils.Encryption.h"
#include "Zuv.Registers.Segredos.h"
#include "Zuv.Registers.Tributarios.h"

namespace Zuv::Registers {

using Platform::Orm::Nullable;
using Platform::Rtl::TDecimal;
using Zuv::Model::TParametro;
using T = TTipoAvisoParametro;

namespace {

using TGetOpcionalParametro = const Nullable<std::string>& (TParametro::*)() const;
using TSetOpcionalParametro = void (TParametro::*)(const Nullable<std::string>&);
using TGetTextoParametro = const std::string& (TParametro::*)() const;
using TSetTextoParametro = void (TParametro::*)(const std::string&);
using TGetReceitaParametro = const Nullable<int>& (TParametro::*)() const;
using TSetReceitaParametro = void (TParametro::*)(const Nullable<int>&);

struct RCampoOpcionalParametro {
    const char* Nome;
    TGetOpcionalParametro Get;
    TSetOpcionalParametro Set;
    bool NuloQuandoVazio; // blank after trimming stores null; otherwise stored as typed, never null
};
struct RCampoTextoParametro {
    const char* Nome;
    TGetTextoParametro Get;
    TSetTextoParametro Set;
};
struct RCampoReceitaParametro {
    const char* Nome;
    TGetReceitaParametro Get;
    TSetReceitaParametro Set;
};

const std::vector<RCampoOpcionalParametro>& CamposOpcionaisParametro() {
    static const std::vector<RCampoOpcionalParametro> campos{
        {"ed_slogan", &TParametro::SloganPrefeito, &TParametro::SetSloganPrefeito, false},
        {"ed_email", &TParametro::Email, &TParametro::SetEmail, false},
        {"ed_site", &TParametro::Site, &TParametro::SetSite, false},
        {"ed_fone", &TParametro::Fone, &TParametro::SetFone, false},
        {"ed_numero", &TParametro::EnderecoNumero, &TParametro::SetEnderecoNumero, true},
        {"ed_complemento", &TParametro::EnderecoComplemento, &TParametro::SetEnderecoComplemento, true},
        {"ed_imprimir_op", &TParametro::ImprimirOp, &TParametro::SetImprimirOp, false},
        {"ed_prefeito_nome", &TParametro::GestorNome, &TParametro::SetGestorNome, false},
        {"ed_prefeito_cargo", &TParametro::GestorCargo, &TParametro::SetGestorCargo, false},
        {"ed_secretario_nome", &TParametro::SecretarioNome, &TParametro::SetSecretarioNome, false},
        {"ed_secretario_cargo", &TParametro::SecretarioCargo, &TParametro::SetSecretarioCargo, false},
        {"ed_assinatura_nota1", &TParametro::AssinaturaNota1, &TParametro::SetAssinaturaNota1, false},
        {"ed_assinatura_nota2", &TParametro::AssinaturaNota2, &TParametro::SetAssinaturaNota2, false},
        {"ed_assinatura_op1", &TParametro::AssinaturaOp1, &TParametro::SetAssinaturaOp1, false},
        {"ed_assinatura_op2", &TParametro::AssinaturaOp2, &TParametro::SetAssinaturaOp2, false},
        {"ed_assinatura_alvara1", &TParametro::AssinaturaAlvara1, &TParametro::SetAssinaturaAlvara1, false},
        {"ed_assinatura_alvara2", &TParametro::AssinaturaAlvara2, &TParametro::SetAssinaturaAlvara2, false},
        {"ed_assinatura_itbi1", &TParametro::AssinaturaItbi1, &TParametro::SetAssinaturaItbi1, false},
        {"ed_assinatura_itbi2", &TParametro::AssinaturaItbi2, &TParametro::SetAssinaturaItbi2, false},
        {"ed_assinatura_habite1", &TParametro::AssinaturaHabite1, &TParametro::SetAssinaturaHabite1, false},
        {"ed_assinatura_habite2", &TParametro::AssinaturaHabite2, &TParametro::SetAssinaturaHabite2, false},
        {"ed_assinatura_certidao1", &TParametro::AssinaturaCertidao1, &TParametro::SetAssinaturaCertidao1,
         false},
        {"ed_assinatura_certidao2", &TParametro::AssinaturaCertidao2, &TParametro::SetAssinaturaCertidao2,
         false},
        {"ed_habite_texto1", &TParametro::HabiteTexto1, &TParametro::SetHabiteTexto1, false},
        {"ed_habite_texto2", &TParametro::HabiteTexto2, &TParametro::SetHabiteTexto2, false},
    };
    return campos;
}

const std::vector<RCampoTextoParametro>& CamposTextoParametro() {
    static const std::vector<RCampoTextoParametro> campos{
        {"ed_empresa", &TParametro::Nome, &TParametro::SetNome},
        {"ed_cep", &TParametro::Cep, &TParametro::SetCep},
        {"ed_exibir_multa_juros", &TParametro::ExibirMultaJuros, &TParametro::SetExibirMultaJuros},
        {"ed_preencher_data_na_op", &TParametro::PreencherDataNaOp, &TParametro::SetPreencherDataNaOp},
        {"ed_exibir_info_credito_conta_corrente_op", &TParametro::ExibirInformacaoCreditoContaCorrenteNaOp,
         &TParametro::SetExibirInformacaoCreditoContaCorrenteNaOp},
        {"ed_imprimir_nota_apos_pagamento", &TParametro::ImpNotaAposPagamento,
         &TParametro::SetImpNotaAposPagamento},
        {"ed_imprimir_nota_apos_pagamento_texto", &TParametro::ImpNotaAposPagamentoTe,
         &TParametro::SetImpNotaAposPagamentoTe},
        {"ed_imprimir_alvara_apos_pagamento", &TParametro::ImpAlvAposPagamento,
         &TParametro::SetImpAlvAposPagamento},
        {"ed_imprimir_alvara_apos_pagamento_texto", &TParametro::ImpAlvAposPagamentoTe,
         &TParametro::SetImpAlvAposPagamentoTe},
        {"ed_alvara_cobrar_taxa", &TParametro::AlvaraCobrarTaxa, &TParametro::SetAlvaraCobrarTaxa},
        {"ed_imprimir_itbi_apos_pagamento", &TParametro::ImpItbiAposPagamento,
         &TParametro::SetImpItbiAposPagamento},
        {"ed_imprimir_itbi_apos_pagamento_texto", &TParametro::ImpItbiAposPagamentoTe,
         &TParametro::SetImpItbiAposPagamentoTe},
        {"ed_habite_cobrar_taxa", &TParametro::HabiteCobrarTxExpediente,
         &TParametro::SetHabiteCobrarTxExpediente},
        {"ed_habite_calculo", &TParametro::HabiteTipoCalculo, &TParametro::SetHabiteTipoCalculo},
        {"ed_imprimir_habite_apos_pagamento", &TParametro::ImpHabAposPagamento,
         &TParametro::SetImpHabAposPagamento},
        {"ed_imprimir_habite_apos_pagamento_texto", &TParametro::ImpHabAposPagamentoTe,
         &TParametro::SetImpHabAposPagamentoTe},
        {"ed_adn_api_client_id", &TParametro::NfseAdnApiClientId, &TParametro::SetNfseAdnApiClientId},
    };
    return campos;
}

const std::vector<RCampoReceitaParametro>& CamposReceitaParametro() {
    static const std::vector<RCampoReceitaParametro> campos{
        {"ed_tll", &TParametro::IdReceitaTll, &TParametro::SetIdReceitaTll},
        {"ed_taxa", &TParametro::IdReceitaTaxa, &TParametro::SetIdReceitaTaxa},
        {"ed_irpj", &TParametro::IdReceitaIrpj, &TParametro::SetIdReceitaIrpj},
        {"ed_irpf", &TParametro::IdReceitaIrpf, &TParametro::SetIdReceitaIrpf},
        {"ed_inss", &TParametro::IdReceitaInss, &TParametro::SetIdReceitaInss},
        {"ed_iss", &TParametro::IdReceitaIss, &TParametro::SetIdReceitaIss},
        {"ed_itbi", &TParametro::IdReceitaItbi, &TParametro::SetIdReceitaItbi},
        {"ed_habite", &TParametro::IdReceitaHabite, &TParametro::SetIdReceitaHabite},
        {"ed_iptu", &TParametro::IdReceitaIptu, &TParametro::SetIdReceitaIptu},
        {"ed_tcl", &TParametro::IdReceitaTcl, &TParametro::SetIdReceitaTcl},
        {"ed_tcc", &TParametro::IdReceitaTcc, &TParametro::SetIdReceitaTcc},
        {"ed_tip", &TParametro::IdReceitaTip, &TParametro::SetIdReceitaTip},
        {"ed_tlp", &TParametro::IdReceitaTlp, &TParametro::SetIdReceitaTlp},
    };
    return campos;
}

std::string CampoParametro(const TCamposParametros& ACampos, const char* ANome) {
    const auto it = ACampos.find(ANome);
    return it == ACampos.end() ? std::string() : it->second;
}

// The number of a box as the form reads it: its Brazilian text, 0 when blank or not a number.
TDecimal NumeroParametro(const std::string& ATexto) {
    try {
        const std::string t = Platform::Rtl::Trim(ATexto);
        return t.empty() ? TDecimal() : TDecimal::ParseBR(t);
    } catch (const std::exception&) {
        return TDecimal();
    }
}

int InteiroParametro(const TDecimal& AValor) {
    const TDecimal parte = AValor.Trunc(0);
    if (parte > TDecimal(2147483647) || parte < TDecimal(-2147483647))
        return 0;
    return static_cast<int>(parte.ToInt64());
}

// Digits only, as the lookups' edits take them; a text beyond an integer gives null (no key has it).
Nullable<int> ReceitaParametro(const std::string& ATexto) {
    const std::string t = Platform::Rtl::Trim(ATexto);
    if (t.empty() || t.size() > 9 || DigitosDoTexto(t) != t)
        return nullptr;
    return std::stoi(t);
}

} // namespace

std::optional<RRecusaParametro> TRegrasParametros::Validar(RValoresParametros& AValores,
                                                           const RVerificacoesParametros& AVerificacoes) {
    const std::string digitos = DigitosDoTexto(AValores.Cnpj);
    if (!(AVerificacoes.CnpjValido && AVerificacoes.CnpjValido(digitos)))
        return RRecusaParametro{"CNPJ inválido", T::Erro, "ed_cnpj"};
    if (Platform::Rtl::Trim(AValores.Logradouro).empty())
        return RRecusaParametro{"O campo \"Logradouro\" é obrigatório!", T::Aviso,
                                AValores.LogradouroHabilitado ? "ed_logradouro" : ""};
    if (Platform::Rtl::Trim(AValores.Bairro).empty())
        return RRecusaParametro{"O campo \"Bairro\" é obrigatório!", T::Aviso,
                                AValores.BairroHabilitado ? "ed_bairro" : ""};
    // The boxes take more than their columns hold; a longer value is refused here, never cut by the database.
    if (Platform::Rtl::Utf8Length(AValores.Cep) > TamanhoCep)
        return RRecusaParametro{"O CEP deve ter no máximo 8 caracteres!", T::Aviso, "ed_cep"};
    if (Platform::Rtl::Utf8Length(AValores.Fone) > TamanhoFone)
        return RRecusaParametro{"O telefone deve ter no máximo 20 caracteres!", T::Aviso, "ed_fone"};
    if (AValores.Insercao && Platform::Rtl::Utf8Length(AValores.Complemento) > TamanhoComplementoTomador)
        return RRecusaParametro{"O complemento deve ter no máximo 50 caracteres, pois a prefeitura também é "
                                "cadastrada como tomador de serviço!",
                                T::Aviso, "ed_complemento"};
    if (AValores.MultaTeto < AValores.MultaDiaria)
        return RRecusaParametro{"O valor do teto da multa deverá ser maior que o valor da multa diária!",
                                T::Informacao, "ed_multa_diaria"};
    AValores.NotaSerie = SerieNota(AValores.NotaSerie);
    if (AValores.NotaSerie == "000")
        return RRecusaParametro{"A série da nota fiscal deve ser diferente de \"000\"!", T::Informacao,
                                "edNotaSerie"};
    if (AValores.NotaSerie.size() > TamanhoSerie)
        return RRecusaParametro{"A série da nota fiscal deve ter no máximo 3 dígitos!", T::Informacao,
                                "edNotaSerie"};
    if (InteiroParametro(AValores.CertidaoValidade) <= 0)
        return RRecusaParametro{"A validade da certidão deve ser maior que zero!", T::Aviso,
                                "ed_certidao_validade_dias"};
    if (!(AVerificacoes.CertidaoProxNumeroValido &&
          AVerificacoes.CertidaoProxNumeroValido(InteiroParametro(AValores.CertidaoProxNumero))))
        return RRecusaParametro{
            "O valor do próximo número da certidão negativa não pode ser usado!\rJá existem "
            "certidões emitidas com uma numeração superior ao informado nos parâmetros.",
            T::Aviso, "ed_certidao_prox_numero"};
    if (AValores.HabiteProxNumeroAlterado &&
        !(AVerificacoes.HabiteProxNumeroValido &&
          AVerificacoes.HabiteProxNumeroValido(InteiroParametro(AValores.HabiteProxNumero))))
        return RRecusaParametro{
            "O valor do próximo número do habite-se não pode ser usado!\rJá existem habite-se "
            "emitidos com uma numeração superior ao informado nos parâmetros.",
            T::Aviso, "ed_habite_prox_numero"};
    // The secret is stored protected, which leaves less room than the column's width; refused here rather
    // than by the save.
    const std::size_t maximo = TProtecaoSegredo::MaxPlainLength(TParametroService::TamanhoClientSecret);
    if (AValores.ClientSecret.size() > maximo)
        return RRecusaParametro{"O Client Secret deve ter no máximo " + std::to_string(maximo) +
                                    " caracteres!",
                                T::Aviso, "ed_adn_api_client_secret"};
    if (AValores.AdnAmbiente != "0" &&
        !(AVerificacoes.TestarCredenciais && AVerificacoes.TestarCredenciais()))
        return RRecusaParametro{"", T::Nenhum, "ed_adn_api_client_id"};
    return std::nullopt;
}

std::string TRegrasParametros::SerieNota(const std::string& ATexto) {
    std::string t = Platform::Rtl::Trim(ATexto);
    if (t.size() < TamanhoSerie)
        t.insert(0, TamanhoSerie - t.size(), '0');
    return t;
}

std::string TRegrasParametros::ExibirBancoPrestador(const std::string& ANaNota, const std::string& ANaOp) {
    std::string r;
    if (ANaNota == "S")
        r += "NF|";
    if (ANaOp == "S")
        r += "OP|";
    if (!r.empty())
        r.pop_back();
    return r;
}

std::string TRegrasParametros::ExibirBancoNaNota(const std::string& AArmazenado) {
    return AArmazenado.find("NF") != std::string::npos ? "S" : "N";
}

std::string TRegrasParametros::ExibirBancoNaOp(const std::string& AArmazenado) {
    return AArmazenado.find("OP") != std::string::npos ? "S" : "N";
}

std::string TRegrasParametros::SimOuNao(const std::string& ATexto) {
    return ATexto == "S" ? "S" : "N";
}

int TRegrasParametros::AmbienteAdn(const std::string& ATexto) {
    const std::string t = Platform::Rtl::Trim(ATexto);
    if (t.empty() || t.size() > 9 || DigitosDoTexto(t) != t)
        return 0;
    return std::stoi(t);
}

void TRegrasParametros::PreencherObjeto(const TCamposParametros& ACampos, TParametro& AParametro) {
    for (const auto& c : CamposTextoParametro())
        (AParametro.*c.Set)(CampoParametro(ACampos, c.Nome));
    for (const auto& c : CamposOpcionaisParametro()) {
        const std::string texto = CampoParametro(ACampos, c.Nome);
        if (c.NuloQuandoVazio && Platform::Rtl::Trim(texto).empty())
            (AParametro.*c.Set)(nullptr);
        else
            (AParametro.*c.Set)(texto);
    }
    for (const auto& c : CamposReceitaParametro())
        (AParametro.*c.Set)(ReceitaParametro(CampoParametro(ACampos, c.Nome)));
    AParametro.SetCnpj(DigitosDoTexto(CampoParametro(ACampos, "ed_cnpj")));
    AParametro.SetMultaDiaria(NumeroParametro(CampoParametro(ACampos, "ed_multa_diaria")));
    AParametro.SetMultaTeto(NumeroParametro(CampoParametro(ACampos, "ed_multa_teto")));
    AParametro.SetNotaSerie(SerieNota(CampoParametro(ACampos, "edNotaSerie")));
    AParametro.SetExibirCarimboOpNota(SimOuNao(CampoParametro(ACampos, "ed_exibir_carimbo_na_op")));
    AParametro.SetExibirBancoPrestador(ExibirBancoPrestador(CampoParametro(ACampos, "ed_exibir_na_nf"),
                                                            CampoParametro(ACampos, "ed_exibir_na_op")));
    AParametro.SetCertidaoValidade(
        InteiroParametro(NumeroParametro(CampoParametro(ACampos, "ed_certidao_validade_dias"))));
    AParametro.SetCertidaoProxNumero(
        InteiroParametro(NumeroParametro(CampoParametro(ACampos, "ed_certidao_prox_numero"))));
    AParametro.SetNfseAdnApiAmbiente(AmbienteAdn(CampoParametro(ACampos, "ed_adn_api_ambiente")));
    TParametroService::SetClientSecret(AParametro, CampoParametro(ACampos, "ed_adn_api_client_secret"));
    AParametro.SetUsaCalendario(nullptr);
}

TCamposParametros TRegrasParametros::PreencherCampos(const TParametro& AParametro) {
    TCamposParametros c;
    for (const auto& campo : CamposTextoParametro())
        c[campo.Nome] = (AParametro.*campo.Get)();
    for (const auto& campo : CamposOpcionaisParametro())
        c[campo.Nome] = (AParametro.*campo.Get)().ValueOrDefault();
    for (const auto& campo : CamposReceitaParametro()) {
        const auto& v = (AParametro.*campo.Get)();
        c[campo.Nome] = v.HasValue() ? std::to_string(v.Value()) : std::string();
    }
    c["ed_cnpj"] = AParametro.Cnpj();
    c["ed_multa_diaria"] =
        AParametro.MultaDiaria().HasValue() ? AParametro.MultaDiaria().Value().ToStringBR() : "";
    c["ed_multa_teto"] = AParametro.MultaTeto().HasValue() ? AParametro.MultaTeto().Value().ToStringBR() : "";
    c["edNotaSerie"] = AParametro.NotaSerie();
    c["ed_exibir_carimbo_na_op"] = SimOuNao(AParametro.ExibirCarimboOpNota());
    const std::string banco = AParametro.ExibirBancoPrestador().ValueOrDefault();
    c["ed_exibir_na_nf"] = ExibirBancoNaNota(banco);
    c["ed_exibir_na_op"] = ExibirBancoNaOp(banco);
    c["ed_certidao_validade_dias"] = std::to_string(AParametro.CertidaoValidade());
    c["ed_certidao_prox_numero"] = std::to_string(AParametro.CertidaoProxNumero());
    c["ed_adn_api_ambiente"] = std::to_string(AParametro.NfseAdnApiAmbiente());
    c["ed_adn_api_client_secret"] = TParametroService::ClientSecret(AParametro);
    return c;
}

TCamposParametros TRegrasParametros::Padroes() {
    return {{"ed_multa_diaria", "0,33"},
            {"ed_multa_teto", "20,00"},
            {"ed_numeracao_nota", "A"},
            {"ed_imprimir_op", "S"},
            {"ed_exibir_na_nf", "S"},
            {"ed_exibir_na_op", "S"},
            {"ed_certidao_validade_dias", "90"},
            {"ed_certidao_prox_numero", "1"}};
}

TTesteCredenciaisAdn::RResultado TTesteCredenciaisAdn::Testar(const std::string& AClientId,
                                                              const std::string& AClientSecret,
                                                              const std::string& ACnpj,
                                                              const TCnpjDoPerfil& APerfil,
                                                              const std::function<void(bool)>& AHabilitar) {
    RResultado r;
    if (Platform::Rtl::Trim(AClientId).empty()) {
        r.Aviso = {"Informe o Client ID.", T::Aviso, "ed_adn_api_client_id"};
        return r;
    }
    if (Platform::Rtl::Trim(AClientSecret).empty()) {
        r.Aviso = {"Informe o Client Secret.", T::Aviso, "ed_adn_api_client_secret"};
        return r;
    }
    struct RReabilitar {
        const std::function<void(bool)>& Habilitar;
        ~RReabilitar() {
            if (Habilitar)
                Habilitar(true);
        }
    };
    if (AHabilitar)
        AHabilitar(false);
    RReabilitar reabilitar{AHabilitar};
    try {
        if (!APerfil)
            throw Platform::Rtl::Exception("O serviço de NFS-e não está disponível.");
        const std::string cnpjPerfil = APerfil(AClientId, AClientSecret);
        if (cnpjPerfil.empty())
            throw Platform::Rtl::Exception("O perfil da prefeitura não informa o CNPJ.");
        if (cnpjPerfil != DigitosDoTexto(ACnpj)) {
            r.Aviso = {
                "Falha na autenticação.\r\nAs credenciais informadas não pertecem ao CNPJ dessa prefeitura.",
                T::Aviso, "ed_adn_api_client_id"};
            return r;
        }
        r.Valido = true;
    } catch (const std::exception& e) {
        // An error text from outside may echo what was sent; the secret never reaches the screen.
        std::string mensagem = e.what();
        for (std::size_t p = 0;
             !AClientSecret.empty() && (p = mensagem.find(AClientSecret, p)) != std::string::npos; p += 3)
            mensagem.replace(p, AClientSecret.size(), "***");
        r.Aviso = {"Erro ao testar as credenciais.\r\n" + mensagem, T::Erro, ""};
    }
    return r;
}

std::string TImagensParametro::Digest(const Platform::Rtl::TBytes& ABytes) {
    std::istringstream fluxo(std::string(ABytes.begin(), ABytes.end()));
    return Vantrel::Core::TEncryptionUtils::Md5(fluxo);
}

RImagensParametro TImagensParametro::Carregar(Vantrel::Persistence::IDAO<void>& ADAO,
                                              const std::string& AId) {
    RImagensParametro r;
    const auto linha = ADAO.Find(typeid(Zuv::Model::TParametroLogomarca), Platform::Rtl::TValue(AId))
                           .As<Zuv::Model::TParametroLogomarca>();
    if (!linha)
        return r;
    auto imagem = [](const Platform::Rtl::TBytes& ADados) {
        return ADados.empty() ? std::nullopt : std::optional<Platform::Rtl::TBytes>(ADados);
    };
    r.Logomarca1 = imagem(linha->Logomarca1());
    r.Logomarca2 = imagem(linha->Logomarca2());
    r.AssinaturaNota = imagem(linha->AssinaturaNotaImg());
    return r;
}

void TImagensParametro::Gravar(Vantrel::Persistence::IDAO<void>& ADAO, const std::string& AId,
                               const RImagensParametro& AImagens) {
    Vantrel::Persistence::TTransactionGuard transacao(ADAO);
    const auto linha = ADAO.Find(typeid(Zuv::Model::TParametroLogomarca), Platform::Rtl::TValue(AId))
                           .As<Zuv::Model::TParametroLogomarca>();
    if (!linha)
        throw Platform::Rtl::Exception("Parâmetros não encontrados para gravar as imagens.");
    auto gravar = [](const std::optional<Platform::Rtl::TBytes>& AImagem, auto ASetDados, auto ASetDigest) {
        if (AImagem && !AImagem->empty()) {
            ASetDados(*AImagem);
            ASetDigest(Nullable<std::string>(Digest(*AImagem)));
        } else {
            ASetDados(Platform::Rtl::TBytes());
            ASetDigest(Nullable<std::string>());
        }
    };
    gravar(
        AImagens.Logomarca1, [&](const auto& v) { linha->SetLogomarca1(v); },
        [&](const auto& v) { linha->SetLogomarca1Hash(v); });
    gravar(
        AImagens.Logomarca2, [&](const auto& v) { linha->SetLogomarca2(v); },
        [&](const auto& v) { linha->SetLogomarca2Hash(v); });
    gravar(
        AImagens.AssinaturaNota, [&](const auto& v) { linha->SetAssinaturaNotaImg(v); },
        [&](const auto& v) { linha->SetAssinaturaNotaImgHash(v); });
    ADAO.Flush();
    // The mapper writes an empty picture as an empty blob; a box without a picture stores null.
    const std::pair<const char*, const std::optional<Platform::Rtl::TBytes>*> colunas[] = {
        {"LOGOMARCA1", &AImagens.Logomarca1},
        {"LOGOMARCA2", &AImagens.Logomarca2},
        {"ASSINATURA_NOTA_IMG", &AImagens.AssinaturaNota}};
    for (const auto& [coluna, imagem] : colunas) {
        if (*imagem && !(*imagem)->empty())
            continue;
        auto query = ADAO.Manager().Connection()->CreateQuery();
        query->SetSQLText(std::string("UPDATE TB_PARAMETROS SET ") + coluna + " = NULL WHERE ID = :ID");
        query->Params().ParamByName("ID").SetValue(Platform::Rtl::TValue(AId));
        query->ExecSQL();
    }
    transacao.Commit();
}

void RegistrarMunicipioComoTomador(Vantrel::Persistence::IDAO<void>& ADAO, const TParametro& AParametro,
                                   const RTomadorMunicipio& ADados) {
    auto tomador = std::make_shared<Zuv::Model::TTomador>();
    tomador->SetCpfCnpj(AParametro.Cnpj());
    tomador->SetNome(ADados.Nome);
    tomador->SetTipo("J");
    tomador->SetLogradouro(AParametro.Logradouro());
    tomador->SetBairro(AParametro.Bairro());
    tomador->SetEnderecoNumero(ADados.Numero);
    tomador->SetEnderecoComplemento(ADados.Complemento);
    tomador->SetOrgaoPublico("S");
    tomador->SetGestorNome(ADados.GestorNome);
    tomador->SetGestorCargo(ADados.GestorCargo);
    ADAO.Save(tomador);
}

} // namespace Zuv::Registers

#include "UFCadContribuintes.Modelo.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Text.h"
#include "app/UFuncoes.h"

namespace Zuv::Ui::Registers {

using Platform::Rtl::TDecimal;
using Zuv::App::TFuncoes;
using Zuv::Model::TContribuinte;
using Platform::Orm::Nullable;

namespace {

std::string CampoContribuinte(const TCamposContribuinte& ACampos, const std::string& ANome) {
    const auto it = ACampos.find(ANome);
    return it == ACampos.end() ? std::string() : it->second;
}

Nullable<std::string> TextoOuNulo(const std::string& ATexto) {
    return ATexto.empty() ? Nullable<std::string>() : Nullable<std::string>(ATexto);
}

std::optional<int> NumeroDoTexto(const std::string& ATexto) {
    const std::string t = Platform::Rtl::Trim(ATexto.substr(0, ATexto.find(" - ")));
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(t);
}

// The establishment quantities: the area with its two decimals, the counts as whole numbers.
struct RQuantidade {
    const char* Campo;
    void (TContribuinte::*Definir)(const Nullable<TDecimal>&);
    const Nullable<TDecimal>& (TContribuinte::*Ler)() const;
    int Decimais;
};

const std::vector<RQuantidade>& Quantidades() {
    static const std::vector<RQuantidade> q{
        {"ed_tll_area_comercial", &TContribuinte::SetTllAreaComercial, &TContribuinte::TllAreaComercial, 2},
        {"ed_tll_numero_empregados", &TContribuinte::SetTllNumeroEmpregados, &TContribuinte::TllNumeroEmpregados, 0},
        {"ed_tll_hoteis_numero_quartos", &TContribuinte::SetTllHoteisNumeroQuartos,
         &TContribuinte::TllHoteisNumeroQuartos, 0},
        {"ed_tll_hospitais_numero_leitos", &TContribuinte::SetTllHospitaisNumeroLeitos,
         &TContribuinte::TllHospitaisNumeroLeitos, 0},
        {"ed_tll_barbeiro_numero_cadeiras", &TContribuinte::SetTllBarbeiroNumeroCadeiras,
         &TContribuinte::TllBarbeiroNumeroCadeiras, 0},
        {"ed_tll_cinema_teatro_numero_lugares", &TContribuinte::SetTllCinemaTeatroNumLugares,
         &TContribuinte::TllCinemaTeatroNumLugares, 0},
        {"ed_tll_ensino_numero_salas", &TContribuinte::SetTllEnsinoNumeroSalas, &TContribuinte::TllEnsinoNumeroSalas, 0},
        {"ed_tll_jogos_numero_mesas", &TContribuinte::SetTllJogosNumeroMesas, &TContribuinte::TllJogosNumeroMesas, 0},
        {"ed_tll_jogos_numero_pistas", &TContribuinte::SetTllJogosNumeroPistas, &TContribuinte::TllJogosNumeroPistas, 0},
        {"ed_tll_jogos_numero_aparelhos", &TContribuinte::SetTllJogosNumeroAparelhos,
         &TContribuinte::TllJogosNumeroAparelhos, 0}};
    return q;
}

// The texts stored as typed (empty stores no value where the column is nullable).
struct RTextoContribuinte {
    const char* Campo;
    void (TContribuinte::*Definir)(const Nullable<std::string>&);
    const Nullable<std::string>& (TContribuinte::*Ler)() const;
    bool VazioSemValor;
};

const std::vector<RTextoContribuinte>& TextosContribuinte() {
    static const std::vector<RTextoContribuinte> t{
        {"ed_fantasia", &TContribuinte::SetNomeFantasia, &TContribuinte::NomeFantasia, true},
        {"ed_inscricao_municipal", &TContribuinte::SetInscricaoMunicipal, &TContribuinte::InscricaoMunicipal, false},
        {"ed_inscricao_estadual", &TContribuinte::SetInscricaoEstadual, &TContribuinte::InscricaoEstadual, false},
        {"ed_outro_documento", &TContribuinte::SetOutroDocumento, &TContribuinte::OutroDocumento, false},
        {"ed_simples", &TContribuinte::SetSimplesNacional, &TContribuinte::SimplesNacional, true},
        {"ed_autonomo", &TContribuinte::SetAutonomoComTll, &TContribuinte::AutonomoComTll, true},
        {"ed_complemento", &TContribuinte::SetEnderecoComplemento, &TContribuinte::EnderecoComplemento, false},
        {"ed_pagamento_banco", &TContribuinte::SetPagamentoBanco, &TContribuinte::PagamentoBanco, false},
        {"ed_pagamento_agencia", &TContribuinte::SetPagamentoAgencia, &TContribuinte::PagamentoAgencia, false},
        {"ed_pagamento_conta", &TContribuinte::SetPagamentoConta, &TContribuinte::PagamentoConta, false},
        {"ed_observacao", &TContribuinte::SetObservacao, &TContribuinte::Observacao, false}};
    return t;
}

} // namespace

TContribuinteModelo::TContribuinteModelo(RServicos AServicos) : FServicos(std::move(AServicos)) {}

REstadoContribuinte TContribuinteModelo::TipoPessoa(TCamposContribuinte& ACampos, bool AEditando,
                                                    const std::string& ARotuloAnterior) {
    REstadoContribuinte e;
    const std::string tipo = CampoContribuinte(ACampos, "ed_tipo");
    e.OutrasInformacoesVisivel = tipo == "J";
    e.RotuloDocumento = ARotuloAnterior.empty() ? e.RotuloDocumento : ARotuloAnterior;
    if (tipo == "F") {
        e.RotuloDocumento = "CPF.:";
        e.MascaraDocumento = "!999.999.999-99;1;_";
    } else if (tipo == "J") {
        e.RotuloDocumento = "CNPJ:";
        e.MascaraDocumento = "!99.999.999/9999-99;1;_";
    }
    e.SimplesHabilitado = e.PorteHabilitado = tipo == "J";
    e.AutonomoHabilitado = tipo == "F";
    if (tipo == "J") {
        e.Obrigatorios = {"ed_simples", "ed_porte_empresa", "ed_tll_area_comercial"};
        e.RotuloData = "Dt. de Abertura:";
    } else if (tipo == "F") {
        e.Obrigatorios = {"ed_autonomo"};
        e.RotuloData = "Data Nascimento:";
    }
    if (AEditando) {
        if (tipo == "F") {
            ACampos["ed_simples"].clear();
            ACampos["ed_porte_empresa"].clear();
        }
        if (tipo.empty() || (!ARotuloAnterior.empty() && ARotuloAnterior != e.RotuloDocumento))
            ACampos["ed_cpf_cnpj"].clear();
    }
    RegimeSN(ACampos, e);
    return e;
}

void TContribuinteModelo::RegimeSN(TCamposContribuinte& ACampos, REstadoContribuinte& AEstado) {
    const std::string porte = CampoContribuinte(ACampos, "ed_porte_empresa");
    AEstado.RegimeSNHabilitado = CampoContribuinte(ACampos, "ed_simples") == "S" && (porte == "1" || porte == "2");
    if (AEstado.RegimeSNHabilitado) {
        AEstado.Obrigatorios.insert("ed_reg_ap_trib_sn");
    } else {
        AEstado.Obrigatorios.erase("ed_reg_ap_trib_sn");
        ACampos["ed_reg_ap_trib_sn"].clear();
    }
}

std::optional<RRecusaDocumento> TContribuinteModelo::ValidarCpfCnpj(const TCamposContribuinte& ACampos,
                                                                    int AChave) const {
    const std::string texto = CampoContribuinte(ACampos, "ed_cpf_cnpj");
    const std::string digitos = TFuncoes::getSomenteNumeros(texto);
    if (digitos.empty())
        return std::nullopt;
    if (FServicos.ExisteContribuinte && FServicos.ExisteContribuinte(digitos, AChave))
        return RRecusaDocumento{MensagemDuplicado, false};
    const bool pessoa = CampoContribuinte(ACampos, "ed_tipo") == "F";
    // Letters pasted into the number make it invalid whatever its digits.
    const bool limpo = texto.find_first_not_of("0123456789./-_ ") == std::string::npos;
    if (pessoa && !(limpo && TFuncoes::ValidaCPF(digitos)))
        return RRecusaDocumento{"CPF inválido!", true};
    if (!pessoa && !(limpo && Zuv::App::TValidacao::ValidaCNPJ(digitos)))
        return RRecusaDocumento{"CNPJ inválido!", true};
    return std::nullopt;
}

bool TContribuinteModelo::PerguntarSimples(const TCamposContribuinte& ACampos, bool AEditando) {
    return AEditando && CampoContribuinte(ACampos, "ed_simples") == "S";
}

bool TContribuinteModelo::ConsultarSimples() const {
    return FServicos.AbrirURL && !FServicos.UrlConsultaSimples.empty() &&
           FServicos.AbrirURL(FServicos.UrlConsultaSimples);
}

void TContribuinteModelo::PreencherObjeto(
    const TCamposContribuinte& ACampos, TContribuinte& AContribuinte,
    const std::function<std::shared_ptr<Zuv::Model::TSituacaoCadastral>(const std::string&)>& ASituacao) {
    auto campo = [&](const char* ANome) { return CampoContribuinte(ACampos, ANome); };
    if (!AContribuinte.Status() && ASituacao)
        AContribuinte.SetStatus(ASituacao(SituacaoPadrao));
    AContribuinte.SetTipo(campo("ed_tipo"));
    AContribuinte.SetCpfCnpj(TFuncoes::getSomenteNumeros(campo("ed_cpf_cnpj")));
    AContribuinte.SetNome(campo("ed_nome"));
    AContribuinte.SetCep(TFuncoes::getSomenteNumeros(campo("ed_cep")));
    AContribuinte.SetEnderecoNumero(campo("ed_numero"));
    AContribuinte.SetInscricaoCadastroImob(
        TextoOuNulo(TFuncoes::getSomenteNumeros(campo("ed_inscricao_imobiliaria"))));
    for (const auto& t : TextosContribuinte()) {
        const std::string texto = campo(t.Campo);
        (AContribuinte.*t.Definir)(t.VazioSemValor ? TextoOuNulo(texto) : Nullable<std::string>(texto));
    }
    const std::string data = Platform::Rtl::Trim(campo("ed_data_abertura"));
    AContribuinte.SetDataAbertura(data.empty() ? Nullable<Platform::Rtl::TDateTime>()
                                               : Nullable<Platform::Rtl::TDateTime>(
                                                     Platform::Rtl::StrToDate(data).DatePart()));
    const auto porte = NumeroDoTexto(campo("ed_porte_empresa"));
    AContribuinte.SetPorteEmpresa(porte ? Nullable<int>(*porte) : Nullable<int>());
    const std::string regime = Platform::Rtl::Trim(campo("ed_reg_ap_trib_sn"));
    AContribuinte.SetRegimeApuracaoSN(regime.empty() ? Nullable<int>() : Nullable<int>(NumeroDoTexto(regime).value_or(0)));
    AContribuinte.SetRegimeEspecialTributacao(NumeroDoTexto(campo("ed_reg_esp_trib")).value_or(0));
    for (const auto& q : Quantidades()) {
        const std::string texto = Platform::Rtl::Trim(campo(q.Campo));
        if (texto.empty()) {
            (AContribuinte.*q.Definir)(Nullable<TDecimal>());
            continue;
        }
        std::string numero;
        for (char c : texto)
            if ((c >= '0' && c <= '9') || c == ',' || c == '.' || c == '-')
                numero += c;
        (AContribuinte.*q.Definir)(TDecimal::ParseBR(numero).Trunc(q.Decimais));
    }
}

TCamposContribuinte TContribuinteModelo::PreencherCampos(const TContribuinte& AContribuinte) {
    TCamposContribuinte c;
    c["ed_codigo"] = std::to_string(AContribuinte.IdContribuinte());
    c["ed_tipo"] = AContribuinte.Tipo();
    c["ed_cpf_cnpj"] = AContribuinte.CpfCnpj();
    c["ed_nome"] = AContribuinte.Nome();
    c["ed_cep"] = AContribuinte.Cep();
    c["ed_numero"] = AContribuinte.EnderecoNumero();
    c["ed_inscricao_imobiliaria"] = AContribuinte.InscricaoCadastroImob().ValueOrDefault();
    for (const auto& t : TextosContribuinte())
        c[t.Campo] = (AContribuinte.*t.Ler)().ValueOrDefault();
    c["ed_data_abertura"] =
        AContribuinte.DataAbertura().HasValue() ? Platform::Rtl::DateToStr(AContribuinte.DataAbertura().Value()) : "";
    c["ed_porte_empresa"] =
        AContribuinte.PorteEmpresa().HasValue() ? std::to_string(AContribuinte.PorteEmpresa().Value()) : "";
    c["ed_reg_ap_trib_sn"] =
        AContribuinte.RegimeApuracaoSN().HasValue() ? std::to_string(AContribuinte.RegimeApuracaoSN().Value()) : "";
    c["ed_reg_esp_trib"] = std::to_string(AContribuinte.RegimeEspecialTributacao());
    for (const auto& q : Quantidades()) {
        const auto& v = (AContribuinte.*q.Ler)();
        c[q.Campo] = v.HasValue() ? v.Value().ToStringBR() : "";
    }
    const auto logradouro = AContribuinte.Logradouro();
    const auto cidade = logradouro ? logradouro->Cidade() : nullptr;
    c["ed_uf"] = cidade ? cidade->Uf() : "";
    c["ed_cidade"] = cidade ? cidade->Codigo() : "";
    c["ed_logradouro"] = logradouro ? std::to_string(logradouro->IdLogradouro()) : "";
    const auto bairro = AContribuinte.Bairro();
    c["ed_bairro"] = logradouro && bairro ? std::to_string(bairro->IdBairro()) : "";
    return c;
}

} // namespace Zuv::Ui::Registers

// The rules of the revenue codes and service takers registers, as pure functions.
#include "Zuv.Registers.Tributarios.h"
#include <set>
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::Registers {

namespace {

// The taker's national address and document; the foreign address alone stands for all of them.
using CTom = TCampoTomador;
// Tipo hands this list out whole: as the required fields for every kind but "E", and as the
// released ones for "E". CpfCnpj is part of it, so a foreign taker's document is released together
// with the address. Complemento is in neither list, so no kind changes it.
const std::vector<TCampoTomador> EnderecoNacionalTomador{
    CTom::CpfCnpj, CTom::Uf, CTom::Cidade, CTom::Bairro, CTom::Logradouro, CTom::Numero, CTom::Cep};

// Built once, at the first call, then shared. The match is exact: "sp" or " SP" is not in the set.
const std::set<std::string>& EstadosTomador() {
    static const std::set<std::string> estados{"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                               "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                               "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    return estados;
}

} // namespace

std::string DigitosDoTexto(const std::string& ATexto) {
    std::string digitos;
    for (char c : ATexto)
        if (c >= '0' && c <= '9')
            digitos += c;
    return digitos;
}

// Stops at whichever ends first, the mould or the digits. With "999.999.999-99", "1234" gives
// "123.4" and "123" gives "123" without a trailing point; digits beyond the mould's last "9" are
// dropped.
std::string NoMolde(const std::string& ADigitos, const char* AMolde) {
    std::string texto;
    std::size_t i = 0;
    for (const char* m = AMolde; *m && i < ADigitos.size(); ++m)
        texto += *m == '9' ? ADigitos[i++] : *m;
    return texto;
}

std::string TRegrasReceita::FormatoValor(const std::string& ATipo) {
    if (ATipo == "V")
        return "R$ ,0.00";
    if (ATipo == "I")
        return ",0.00 %";
    return ",0.00";
}

bool TRegrasReceita::TetoHabilitado(const std::string& APossuiTeto) {
    return APossuiTeto == "S";
}

std::string TRegrasReceita::CodigoOrcamento(const std::string& ATexto) {
    return DigitosDoTexto(ATexto);
}

std::optional<RRecusaReceita> TRegrasReceita::RecusaCodigoOrcamento(const std::string& ATexto) {
    // Counts digits, not characters: "1112.02.00" has ten characters but eight digits and passes,
    // while a ninth digit is refused. An empty code passes too.
    if (CodigoOrcamento(ATexto).size() > 8)
        return RRecusaReceita{MensagemCodigoOrcamento, TCampoReceita::CodigoOrcamento};
    return std::nullopt;
}

std::string TRegrasReceita::RotuloConvenio(const Zuv::Model::TConvenio& AConvenio) {
    const std::string banco = ", Banco: " + AConvenio.BancoAgencia().ValueOrDefault();
    if (AConvenio.Tipo().ValueOrDefault() == "FEBRABAN")
        return "Empresa: " + AConvenio.FebrabanEmpresa().ValueOrDefault() + banco;
    return "Nosso Número: " + AConvenio.NumeroConvenio().ValueOrDefault() + banco;
}

void TRegrasReceita::AjustarParaGravar(Zuv::Model::TReceita& AReceita) {
    AReceita.SetCodigo(CodigoOrcamento(AReceita.Codigo().ValueOrDefault()));
    // Runs on the row just before it is stored, so a ceiling typed before the flag was turned off
    // is not kept.
    if (!TetoHabilitado(AReceita.PossuiTeto()))
        AReceita.SetValorTeto(nullptr);
}

RTipoTomador TRegrasTomador::Tipo(const std::string& ATipo) {
    RTipoTomador t;
    if (ATipo == "F") {
        t.Rotulo = "CPF...:";
        t.Mascara = MascaraCpf;
    } else if (ATipo == "J") {
        t.Rotulo = "CNPJ..:";
        t.Mascara = MascaraCnpj;
    } else if (ATipo == "E") {
        t.Rotulo = "CNPJ..:";
        // The empty mask is a value and removes the one set; leaving Mascara without a value, as
        // the last branch does, would keep the previous kind's mask.
        t.Mascara = "";
        t.DocumentoHabilitado = false;
        t.LimparDocumento = true;
    } else {
        // No kind, or an unknown one: caption and mask stay as shown, the document is cleared, and
        // the national address is still required.
        t.LimparDocumento = true;
    }
    if (ATipo == "E") {
        t.PaginaEndereco = 1;
        t.Obrigatorios = {CTom::EnderecoEstrangeiro};
        t.Livres = EnderecoNacionalTomador;
    } else {
        t.Obrigatorios = EnderecoNacionalTomador;
        t.Livres = {CTom::EnderecoEstrangeiro};
    }
    return t;
}

bool TRegrasTomador::Duplicado(bool AExisteOutro, const std::string& ADigitos,
                               const std::string& ACnpjMunicipio) {
    // Only the municipality's CNPJ is reduced to digits here. ADigitos must already be plain
    // digits, or a punctuated own CNPJ would count as a duplicate.
    return AExisteOutro && ADigitos != DigitosDoTexto(ACnpjMunicipio);
}

bool TRegrasTomador::GestorHabilitado(const std::string& AOrgaoPublico) {
    return AOrgaoPublico == "S";
}

std::string TRegrasTomador::FiltroCidadesDoEstado(const std::string& AUf) {
    // AUf is pasted between quotes in the condition, so only the fixed abbreviations may get past
    // this point.
    if (!EstadosTomador().count(AUf))
        return {};
    return "(UF = '" + AUf + "')";
}

std::string TRegrasTomador::FiltroDaCidade(std::optional<int> AIdCidade) {
    return AIdCidade ? "(id_cidade = " + std::to_string(*AIdCidade) + ")" : std::string();
}

std::string TRegrasTomador::TituloComCidade(const std::string& ATitulo,
                                            const std::optional<std::string>& ACidade) {
    return ACidade ? ATitulo + "   [Filtro: Cidade = " + *ACidade + "]" : ATitulo;
}

std::string TRegrasTomador::DocumentoFormatado(const std::string& ATexto) {
    const std::string digitos = DigitosDoTexto(ATexto);
    if (digitos.size() == 11)
        return NoMolde(digitos, "999.999.999-99");
    // Chosen by the count of digits alone: "12345678901" becomes "123.456.789-01". With any other
    // count the text returns as received, punctuation included.
    if (digitos.size() == 14)
        return NoMolde(digitos, "99.999.999/9999-99");
    return ATexto;
}

void TRegrasTomador::AjustarParaGravar(Zuv::Model::TTomador& ATomador) {
    ATomador.SetCpfCnpj(DigitosDoTexto(ATomador.CpfCnpj()));
    ATomador.SetCep(DigitosDoTexto(ATomador.Cep()));
    if (Platform::Rtl::Trim(ATomador.Email().ValueOrDefault()).empty())
        ATomador.SetEmail(nullptr);
    if (!GestorHabilitado(ATomador.OrgaoPublico())) {
        ATomador.SetGestorNome(nullptr);
        ATomador.SetGestorCargo(nullptr);
    }
    // Must follow the digits step above, which would otherwise put a foreign taker's document
    // back. The document becomes empty text, not null as the e-mail does.
    if (ATomador.Tipo() == "E")
        ATomador.SetCpfCnpj("");
}

} // namespace Zuv::Registers

// The rules of the taxpayer register form, free of Qt: masks, captions, required fields, the CPF/CNPJ check.
#include "UFCadContribuintes.Modelo.h"
#include <array>
#include <stdexcept>
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "app/UFuncoes.h"

namespace Zuv::Ui::Registers {

using Platform::Orm::Nullable;
using Platform::Rtl::TDecimal;
using Zuv::App::TFuncoes;
using Zuv::Model::TContribuinte;

namespace {

// Only a truly empty string becomes no value. Nothing is trimmed here, so a text of blanks is kept
// as a value.
Nullable<std::string> TextoOuNulo(const std::string& ATexto) {
    return ATexto.empty() ? Nullable<std::string>() : Nullable<std::string>(ATexto);
}

// Reads the code in front of a list entry: for "2 - abc" the cut falls at the " - " and leaves
// "2". Without a separator find gives npos, so substr takes the whole text and a bare "2" reads
// the same.
std::optional<int> NumeroDoTexto(const std::string& ATexto) {
    const std::string t = Platform::Rtl::Trim(ATexto.substr(0, ATexto.find(" - ")));
    // At most nine digits get through, so the largest value, 999999999, still fits a 32-bit int
    // and stoi cannot overflow. Blanks, signs and letters give nullopt instead of an exception.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(t);
}

// The establishment quantities: the area with its two decimals, the counts as whole numbers.
struct RQuantidade {
    TCampoContribuinte Campo;
    void (TContribuinte::*Definir)(const Nullable<TDecimal>&);
    const Nullable<TDecimal>& (TContribuinte::*Ler)() const;
    // How many decimals survive when the text is stored, and also the most a value may have to be
    // regrouped for display.
    int Decimais;
};

// One row ties a form field to its setter, getter and precision. PreencherObjeto, PreencherCampos,
// EhQuantidade and QuantidadeMostrada all walk this table, so a new quantity needs its row here
// and no further branch in them.
const std::vector<RQuantidade>& Quantidades() {
    using C = TCampoContribuinte;
    static const std::vector<RQuantidade> q{
        {C::TllAreaComercial, &TContribuinte::SetTllAreaComercial, &TContribuinte::TllAreaComercial, 2},
        {C::TllNumeroEmpregados, &TContribuinte::SetTllNumeroEmpregados, &TContribuinte::TllNumeroEmpregados,
         0},
        {C::TllHoteisNumeroQuartos, &TContribuinte::SetTllHoteisNumeroQuartos,
         &TContribuinte::TllHoteisNumeroQuartos, 0},
        {C::TllHospitaisNumeroLeitos, &TContribuinte::SetTllHospitaisNumeroLeitos,
         &TContribuinte::TllHospitaisNumeroLeitos, 0},
        {C::TllBarbeiroNumeroCadeiras, &TContribuinte::SetTllBarbeiroNumeroCadeiras,
         &TContribuinte::TllBarbeiroNumeroCadeiras, 0},
        {C::TllCinemaTeatroNumeroLugares, &TContribuinte::SetTllCinemaTeatroNumLugares,
         &TContribuinte::TllCinemaTeatroNumLugares, 0},
        {C::TllEnsinoNumeroSalas, &TContribuinte::SetTllEnsinoNumeroSalas,
         &TContribuinte::TllEnsinoNumeroSalas, 0},
        {C::TllJogosNumeroMesas, &TContribuinte::SetTllJogosNumeroMesas, &TContribuinte::TllJogosNumeroMesas,
         0},
        {C::TllJogosNumeroPistas, &TContribuinte::SetTllJogosNumeroPistas,
         &TContribuinte::TllJogosNumeroPistas, 0},
        {C::TllJogosNumeroAparelhos, &TContribuinte::SetTllJogosNumeroAparelhos,
         &TContribuinte::TllJogosNumeroAparelhos, 0}};
    return q;
}

// The texts stored as typed (empty stores no value where the column is nullable).
struct RTextoContribuinte {
    TCampoContribuinte Campo;
    void (TContribuinte::*Definir)(const Nullable<std::string>&);
    const Nullable<std::string>& (TContribuinte::*Ler)() const;
    // When true, an empty box is stored as no value; when false, the empty string itself is stored
    // as the value.
    bool VazioSemValor;
};

// Pairs each plain text field with its setter and getter, so saving and loading go through the
// same rows and cannot drift apart. Fields needing conversion, such as the document number, the
// dates and the codes, are handled by name in PreencherObjeto and PreencherCampos.
const std::vector<RTextoContribuinte>& TextosContribuinte() {
    using C = TCampoContribuinte;
    static const std::vector<RTextoContribuinte> t{
        {C::Fantasia, &TContribuinte::SetNomeFantasia, &TContribuinte::NomeFantasia, true},
        {C::InscricaoMunicipal, &TContribuinte::SetInscricaoMunicipal, &TContribuinte::InscricaoMunicipal,
         false},
        {C::InscricaoEstadual, &TContribuinte::SetInscricaoEstadual, &TContribuinte::InscricaoEstadual,
         false},
        {C::OutroDocumento, &TContribuinte::SetOutroDocumento, &TContribuinte::OutroDocumento, false},
        {C::Simples, &TContribuinte::SetSimplesNacional, &TContribuinte::SimplesNacional, true},
        {C::Autonomo, &TContribuinte::SetAutonomoComTll, &TContribuinte::AutonomoComTll, true},
        {C::Complemento, &TContribuinte::SetEnderecoComplemento, &TContribuinte::EnderecoComplemento, false},
        {C::PagamentoBanco, &TContribuinte::SetPagamentoBanco, &TContribuinte::PagamentoBanco, false},
        {C::PagamentoAgencia, &TContribuinte::SetPagamentoAgencia, &TContribuinte::PagamentoAgencia, false},
        {C::PagamentoConta, &TContribuinte::SetPagamentoConta, &TContribuinte::PagamentoConta, false},
        {C::Observacao, &TContribuinte::SetObservacao, &TContribuinte::Observacao, false}};
    return t;
}

} // namespace

namespace CamposDoContribuinte {
using C = TCampoContribuinte;
using K = TControleContribuinte;
// Rows must follow the order of TCampoContribuinte; the assertion below stops the build when a row
// is moved, repeated or left out. A new field needs its enum entry, its row at the same position
// and the new count together.
constexpr std::array<RCampoContribuinte, NumeroDeCamposContribuinte> Tabela{{
    {C::Codigo, "ed_codigo", K::Texto},
    {C::Tipo, "ed_tipo", K::Lista},
    {C::CpfCnpj, "ed_cpf_cnpj", K::Mascara},
    {C::Nome, "ed_nome", K::Texto},
    {C::Fantasia, "ed_fantasia", K::Texto},
    {C::Servico, "ed_servico", K::Lookup},
    {C::DataAbertura, "ed_data_abertura", K::Mascara},
    {C::InscricaoMunicipal, "ed_inscricao_municipal", K::Texto},
    {C::InscricaoEstadual, "ed_inscricao_estadual", K::Texto},
    {C::Simples, "ed_simples", K::Lista},
    {C::Autonomo, "ed_autonomo", K::Lista},
    {C::InscricaoImobiliaria, "ed_inscricao_imobiliaria", K::Texto},
    {C::OutroDocumento, "ed_outro_documento", K::Texto},
    {C::PorteEmpresa, "ed_porte_empresa", K::Lookup},
    {C::RegApTribSn, "ed_reg_ap_trib_sn", K::Lista},
    {C::RegEspTrib, "ed_reg_esp_trib", K::Lista},
    {C::Uf, "ed_uf", K::Lista},
    {C::Cidade, "ed_cidade", K::Lookup},
    {C::Logradouro, "ed_logradouro", K::Lookup},
    {C::Numero, "ed_numero", K::Texto},
    {C::Complemento, "ed_complemento", K::Texto},
    {C::Bairro, "ed_bairro", K::Lookup},
    {C::Cep, "ed_cep", K::Mascara},
    {C::PagamentoBanco, "ed_pagamento_banco", K::Texto},
    {C::PagamentoAgencia, "ed_pagamento_agencia", K::Texto},
    {C::PagamentoConta, "ed_pagamento_conta", K::Texto},
    {C::TllAreaComercial, "ed_tll_area_comercial", K::Texto},
    {C::TllNumeroEmpregados, "ed_tll_numero_empregados", K::Texto},
    {C::TllHoteisNumeroQuartos, "ed_tll_hoteis_numero_quartos", K::Texto},
    {C::TllHospitaisNumeroLeitos, "ed_tll_hospitais_numero_leitos", K::Texto},
    {C::TllBarbeiroNumeroCadeiras, "ed_tll_barbeiro_numero_cadeiras", K::Texto},
    {C::TllCinemaTeatroNumeroLugares, "ed_tll_cinema_teatro_numero_lugares", K::Texto},
    {C::TllEnsinoNumeroSalas, "ed_tll_ensino_numero_salas", K::Texto},
    {C::TllJogosNumeroMesas, "ed_tll_jogos_numero_mesas", K::Texto},
    {C::TllJogosNumeroPistas, "ed_tll_jogos_numero_pistas", K::Texto},
    {C::TllJogosNumeroAparelhos, "ed_tll_jogos_numero_aparelhos", K::Texto},
    {C::Observacao, "ed_observacao", K::Memo},
}};
static_assert(TabelaNaOrdemDosCampos(Tabela, NumeroDeCamposContribuinte),
              "the taxpayer's fields are listed once each, in the order of TCampoContribuinte");
} // namespace CamposDoContribuinte

// The span points into the constexpr table, which lives as long as the program, so callers may
// keep it.
std::span<const RCampoContribuinte> CamposContribuinte() {
    return CamposDoContribuinte::Tabela;
}

// The Zuv::Ui qualification matters: the bare name would find this function first and call itself
// without end.
const char* NomeDoCampo(TCampoContribuinte ACampo) {
    return Zuv::Ui::NomeDoCampo(ACampo);
}

// The enum type is given explicitly because it cannot be deduced from a string argument.
std::optional<TCampoContribuinte> CampoDoNome(const std::string& ANome) {
    return Zuv::Ui::CampoDoNome<TCampoContribuinte>(ANome);
}

TContribuinteModelo::TContribuinteModelo(RServicos AServicos) : FServicos(std::move(AServicos)) {}

// Works out the form's state from the person type, "F" or "J", and returns it afresh on each call.
// ACampos is changed as well, since values that do not suit the type are cleared. The caller
// passes in the caption shown so far, which is how a change of type is noticed.
REstadoContribuinte TContribuinteModelo::TipoPessoa(TCamposContribuinte& ACampos, bool AEditando,
                                                    const std::string& ARotuloAnterior) {
    using C = TCampoContribuinte;
    REstadoContribuinte e;
    const std::string tipo = ACampos.Texto(C::Tipo);
    e.OutrasInformacoesVisivel = tipo == "J";
    // A type that is neither "F" nor "J" keeps the caption already shown, or the default of the
    // state when there is none yet.
    e.RotuloDocumento = ARotuloAnterior.empty() ? e.RotuloDocumento : ARotuloAnterior;
    if (tipo == "F") {
        e.RotuloDocumento = "CPF.:";
        e.MascaraDocumento = TTipoPessoa::Fisica;
    } else if (tipo == "J") {
        e.RotuloDocumento = "CNPJ:";
        e.MascaraDocumento = TTipoPessoa::Juridica;
    }
    e.SimplesHabilitado = e.PorteHabilitado = tipo == "J";
    e.AutonomoHabilitado = tipo == "F";
    if (tipo == "J") {
        // The assignment replaces the whole set, so it has to come before RegimeSN, which adds its
        // own field to it.
        e.Obrigatorios = {C::Simples, C::PorteEmpresa, C::TllAreaComercial};
        e.RotuloData = "Dt. de Abertura:";
    } else if (tipo == "F") {
        e.Obrigatorios = {C::Autonomo};
        e.RotuloData = "Data Nascimento:";
    }
    // Values are cleared only while editing, so merely showing a record does not wipe its document
    // number, Simples or company size.
    if (AEditando) {
        if (tipo == "F") {
            ACampos[C::Simples].clear();
            ACampos[C::PorteEmpresa].clear();
        }
        // Going from "CPF.:" to "CNPJ:" drops the number, as it belongs to the other kind of
        // document. An empty previous caption means there is nothing to compare with, so a number
        // just loaded stays. An empty type clears it in either case.
        if (tipo.empty() || (!ARotuloAnterior.empty() && ARotuloAnterior != e.RotuloDocumento))
            ACampos[C::CpfCnpj].clear();
    }
    // Must run after the clearing above, because it reads Simples and the company size. For an "F"
    // being edited both are blank by now, so the regime is switched off and emptied too.
    RegimeSN(ACampos, e);
    return e;
}

// Updates an existing state in place. Inserting and erasing the same set entry can be repeated
// harmlessly, so it may run again after each change of Simples or company size.
void TContribuinteModelo::RegimeSN(TCamposContribuinte& ACampos, REstadoContribuinte& AEstado) {
    using C = TCampoContribuinte;
    const std::string porte = ACampos.Texto(C::PorteEmpresa);
    // The size is compared as a bare code, the form in which PreencherCampos writes it. Simples
    // "S" with size "2" enables the regime; "S" with "3", or "N" with "1", disables it.
    AEstado.RegimeSNHabilitado = ACampos.Texto(C::Simples) == "S" && (porte == "1" || porte == "2");
    if (AEstado.RegimeSNHabilitado) {
        AEstado.Obrigatorios.insert(C::RegApTribSn);
    } else {
        AEstado.Obrigatorios.erase(C::RegApTribSn);
        // Emptied along with the disabling, so that PreencherObjeto stores no value rather than a
        // choice that no longer applies.
        ACampos[C::RegApTribSn].clear();
    }
}

// Returns nullopt when there is nothing to object to, otherwise the message and a flag that tells
// the two kinds of refusal apart: false for a duplicate, true for an invalid number.
std::optional<RRecusaDocumento> TContribuinteModelo::ValidarCpfCnpj(const TCamposContribuinte& ACampos,
                                                                    int AChave) const {
    using C = TCampoContribuinte;
    const std::string texto = ACampos.Texto(C::CpfCnpj);
    const std::string digitos = TFuncoes::getSomenteNumeros(texto);
    // A mask with no digits typed counts as not filled in and is not refused here.
    if (digitos.empty())
        return std::nullopt;
    // The duplicate check comes first, so a number already registered is reported as such before
    // its check digits are looked at. Without the service this step is skipped.
    if (FServicos.ExisteContribuinte && FServicos.ExisteContribuinte(digitos, AChave))
        return RRecusaDocumento{MensagemDuplicado, false};
    // Any type other than "F", the empty one included, is checked as a CNPJ.
    const bool pessoa = ACampos.Texto(C::Tipo) == "F";
    // Letters pasted into the number make it invalid whatever its digits.
    const bool limpo = texto.find_first_not_of("0123456789./-_ ") == std::string::npos;
    if (pessoa && !(limpo && TFuncoes::ValidaCPF(digitos)))
        return RRecusaDocumento{"CPF inválido!", true};
    if (!pessoa && !(limpo && Zuv::App::TValidacao::ValidaCNPJ(digitos)))
        return RRecusaDocumento{"CNPJ inválido!", true};
    return std::nullopt;
}

bool TContribuinteModelo::PerguntarSimples(const TCamposContribuinte& ACampos, bool AEditando) {
    using C = TCampoContribuinte;
    return AEditando && ACampos.Texto(C::Simples) == "S";
}

// The order of the conditions guards the call: with no opener or an empty address the result is
// false and nothing is opened. Otherwise the result is the opener's own.
bool TContribuinteModelo::ConsultarSimples() const {
    return FServicos.AbrirURL && !FServicos.UrlConsultaSimples.empty() &&
           FServicos.AbrirURL(FServicos.UrlConsultaSimples);
}

// Copies the form into the entity, turning masked and formatted text into stored values. The
// street, city, district and service fields are not written here.
void TContribuinteModelo::PreencherObjeto(
    const TCamposContribuinte& ACampos, TContribuinte& AContribuinte,
    const std::function<std::shared_ptr<Zuv::Model::TSituacaoCadastral>(const std::string&)>& ASituacao) {
    using C = TCampoContribuinte;
    auto campo = [&](TCampoContribuinte ACampo) { return ACampos.Texto(ACampo); };
    // An entity that already has a status keeps it; the default is looked up only when there is
    // none and a lookup was given.
    if (!AContribuinte.Status() && ASituacao)
        AContribuinte.SetStatus(ASituacao(SituacaoPadrao));
    AContribuinte.SetTipo(campo(C::Tipo));
    AContribuinte.SetCpfCnpj(TFuncoes::getSomenteNumeros(campo(C::CpfCnpj)));
    AContribuinte.SetNome(campo(C::Nome));
    AContribuinte.SetCep(TFuncoes::getSomenteNumeros(campo(C::Cep)));
    AContribuinte.SetEnderecoNumero(campo(C::Numero));
    AContribuinte.SetInscricaoCadastroImob(
        TextoOuNulo(TFuncoes::getSomenteNumeros(campo(C::InscricaoImobiliaria))));
    for (const auto& t : TextosContribuinte()) {
        const std::string texto = campo(t.Campo);
        (AContribuinte.*t.Definir)(t.VazioSemValor ? TextoOuNulo(texto) : Nullable<std::string>(texto));
    }
    const std::string data = Platform::Rtl::Trim(campo(C::DataAbertura));
    AContribuinte.SetDataAbertura(
        data.empty() ? Nullable<Platform::Rtl::TDateTime>()
                     : Nullable<Platform::Rtl::TDateTime>(Platform::Rtl::StrToDate(data).DatePart()));
    // Company size that is blank or does not start with a readable code is stored as no value.
    const auto porte = NumeroDoTexto(campo(C::PorteEmpresa));
    AContribuinte.SetPorteEmpresa(porte ? Nullable<int>(*porte) : Nullable<int>());
    const std::string regime = Platform::Rtl::Trim(campo(C::RegApTribSn));
    // Blank and unreadable differ here: blank gives no value, while text without a readable code
    // gives 0.
    AContribuinte.SetRegimeApuracaoSN(regime.empty() ? Nullable<int>()
                                                     : Nullable<int>(NumeroDoTexto(regime).value_or(0)));
    // This one has no empty state, so blank ends up as 0 as well.
    AContribuinte.SetRegimeEspecialTributacao(NumeroDoTexto(campo(C::RegEspTrib)).value_or(0));
    for (const auto& q : Quantidades()) {
        const std::string texto = Platform::Rtl::Trim(campo(q.Campo));
        if (texto.empty()) {
            (AContribuinte.*q.Definir)(Nullable<TDecimal>());
            // An emptied box also erases the quantity the entity held before.
            continue;
        }
        // The dots are the thousands the box groups, wherever the clerk typed them; the comma the decimals.
        std::string numero;
        // For the area, "1.234,567" becomes "1234,567" and is cut, not rounded, to 1234,56. For a
        // count, "12,7" becomes 12.
        for (char c : texto)
            if ((c >= '0' && c <= '9') || c == ',' || c == '-')
                numero += c;
        (AContribuinte.*q.Definir)(TDecimal::ParseBR(numero).Trunc(q.Decimais));
    }
}

// The reverse of PreencherObjeto. Missing values become empty text, so on the form a column
// without a value looks the same as an empty one.
TCamposContribuinte TContribuinteModelo::PreencherCampos(const TContribuinte& AContribuinte) {
    using C = TCampoContribuinte;
    TCamposContribuinte c;
    c[C::Codigo] = std::to_string(AContribuinte.IdContribuinte());
    c[C::Tipo] = AContribuinte.Tipo();
    c[C::CpfCnpj] = AContribuinte.CpfCnpj();
    c[C::Nome] = AContribuinte.Nome();
    c[C::Cep] = AContribuinte.Cep();
    c[C::Numero] = AContribuinte.EnderecoNumero();
    c[C::InscricaoImobiliaria] = AContribuinte.InscricaoCadastroImob().ValueOrDefault();
    for (const auto& t : TextosContribuinte())
        c[t.Campo] = (AContribuinte.*t.Ler)().ValueOrDefault();
    c[C::DataAbertura] = AContribuinte.DataAbertura().HasValue()
                             ? Platform::Rtl::DateToStr(AContribuinte.DataAbertura().Value())
                             : "";
    c[C::PorteEmpresa] =
        AContribuinte.PorteEmpresa().HasValue() ? std::to_string(AContribuinte.PorteEmpresa().Value()) : "";
    c[C::RegApTribSn] = AContribuinte.RegimeApuracaoSN().HasValue()
                            ? std::to_string(AContribuinte.RegimeApuracaoSN().Value())
                            : "";
    c[C::RegEspTrib] = std::to_string(AContribuinte.RegimeEspecialTributacao());
    for (const auto& q : Quantidades()) {
        const auto& v = (AContribuinte.*q.Ler)();
        c[q.Campo] = v.HasValue() ? QuantidadeMostrada(q.Campo, v.Value().ToStringBR()) : "";
    }
    // State and city are reached through the street, so without a street they stay blank, and so
    // does the district even if the entity has one.
    const auto logradouro = AContribuinte.Logradouro();
    const auto cidade = logradouro ? logradouro->Cidade() : nullptr;
    c[C::Uf] = cidade ? cidade->Uf() : "";
    c[C::Cidade] = cidade ? cidade->Codigo() : "";
    c[C::Logradouro] = logradouro ? std::to_string(logradouro->IdLogradouro()) : "";
    const auto bairro = AContribuinte.Bairro();
    c[C::Bairro] = logradouro && bairro ? std::to_string(bairro->IdBairro()) : "";
    return c;
}

// Membership in the quantities table is the whole test, so it cannot disagree with what is saved
// and loaded.
bool TContribuinteModelo::EhQuantidade(TCampoContribuinte ACampo) {
    for (const auto& q : Quantidades())
        if (q.Campo == ACampo)
            return true;
    return false;
}

// Groups the thousands of a quantity for display. Whatever cannot be shown that way without loss
// comes back exactly as given, blanks included.
std::string TContribuinteModelo::QuantidadeMostrada(TCampoContribuinte ACampo, const std::string& ATexto) {
    const RQuantidade* quantidade = nullptr;
    for (const auto& q : Quantidades())
        if (q.Campo == ACampo)
            quantidade = &q;
    const std::string texto = Platform::Rtl::Trim(ATexto);
    if (!quantidade || texto.empty())
        return ATexto;
    std::string numero;
    // Dropping the dots first lets text that is already grouped pass through again. Other
    // characters are kept, unlike in PreencherObjeto, so stray letters reach the parser and are
    // not silently removed from what the clerk sees.
    for (char c : texto)
        if (c != '.')
            numero += c;
    try {
        const TDecimal valor = TDecimal::ParseBR(numero);
        // More decimals than the field holds leave the text alone: a count of "12,5" cuts to 12,
        // which differs, so "12,5" is returned. An area of "1234,5" is unchanged by the cut to two
        // decimals and gets formatted.
        if (!(valor.Trunc(quantidade->Decimais) == valor))
            return ATexto;
        return Platform::Rtl::FormatFloat(quantidade->Decimais == 0 ? ",0" : ",0.00", valor);
    } catch (const std::exception&) {
        // Text the parser rejects, perhaps half typed, is handed back instead of letting the
        // exception reach the form.
        return ATexto;
    }
}

} // namespace Zuv::Ui::Registers

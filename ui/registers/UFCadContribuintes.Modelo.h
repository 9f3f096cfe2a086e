// The rules of the taxpayer register form, free of Qt: the person kind's masks, captions, required set and
// the "Outras Informações" page; the Simples Nacional regime enabled only for an opting micro or small
// company; the CPF/CNPJ check (another holder first, check digits only for a number nobody else holds); the
// Simples Nacional query page; and the copy of the controls' texts to the taxpayer and back.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include "Vantrel.UI.CamposDaTela.h"
#include "Zuv.Registers.Regras.h"
#include "Zuv.Ui.Registers.Endereco.h"

namespace Zuv::Model {
class TContribuinte;
class TSituacaoCadastral;
} // namespace Zuv::Model

namespace Zuv::Ui::Registers {

// The fields of the taxpayer form, one control each, in the form's order.
enum class TCampoContribuinte {
    Codigo,
    Tipo,
    CpfCnpj,
    Nome,
    Fantasia,
    Servico,
    DataAbertura,
    InscricaoMunicipal,
    InscricaoEstadual,
    Simples,
    Autonomo,
    InscricaoImobiliaria,
    OutroDocumento,
    PorteEmpresa,
    RegApTribSn,
    RegEspTrib,
    Uf,
    Cidade,
    Logradouro,
    Numero,
    Complemento,
    Bairro,
    Cep,
    PagamentoBanco,
    PagamentoAgencia,
    PagamentoConta,
    TllAreaComercial,
    TllNumeroEmpregados,
    TllHoteisNumeroQuartos,
    TllHospitaisNumeroLeitos,
    TllBarbeiroNumeroCadeiras,
    TllCinemaTeatroNumeroLugares,
    TllEnsinoNumeroSalas,
    TllJogosNumeroMesas,
    TllJogosNumeroPistas,
    TllJogosNumeroAparelhos,
    Observacao
};

// What a field's control gives as its text: a line as typed; the code of a fixed list; a masked number, empty
// while it holds no digit; a lookup's typed code; the lines of a memo.
enum class TControleContribuinte { Texto, Lista, Mascara, Lookup, Memo };

using RCampoContribuinte = RCampoDaTela<TCampoContribuinte, TControleContribuinte>;
inline constexpr std::size_t NumeroDeCamposContribuinte =
    static_cast<std::size_t>(TCampoContribuinte::Observacao) + 1;
// Every field, in the order of TCampoContribuinte.
std::span<const RCampoContribuinte> CamposContribuinte();
const char* NomeDoCampo(TCampoContribuinte ACampo);
// The field whose control has the name; none for a name of no field.
std::optional<TCampoContribuinte> CampoDoNome(const std::string& ANome);

} // namespace Zuv::Ui::Registers

template <> struct Zuv::Ui::TCamposDaTela<Zuv::Ui::Registers::TCampoContribuinte> {
    static std::span<const Registers::RCampoContribuinte> Campos() { return Registers::CamposContribuinte(); }
};

namespace Zuv::Ui::Registers {

// What the person kind and the Simples Nacional option leave on the form.
struct REstadoContribuinte {
    std::string RotuloDocumento = "CNPJ:";
    TTipoPessoa MascaraDocumento = TTipoPessoa::Juridica; // whose number the document box is masked for
    std::string RotuloData = "Dt. de Abertura:";
    bool OutrasInformacoesVisivel = true;
    bool SimplesHabilitado = true, AutonomoHabilitado = true, PorteHabilitado = true;
    bool RegimeSNHabilitado = false;
    std::set<TCampoContribuinte> Obrigatorios; // fields marked required beside the design marks
    bool Obrigatorio(TCampoContribuinte ACampo) const { return Obrigatorios.count(ACampo) > 0; }
};

// The controls' texts by field; fixed lists hold their code.
class TCamposContribuinte : public TValoresPorCampo<TCampoContribuinte, std::string> {
public:
    using TValoresPorCampo::TValoresPorCampo;
    // The text of a field; "" for one not given.
    std::string Texto(TCampoContribuinte ACampo) const { return Valor(ACampo); }
};

// A refusal of the number: the message, shown as information (another holder) or as an error (check digits).
struct RRecusaDocumento {
    std::string Mensagem;
    bool Erro = false;
};

class TContribuinteModelo {
public:
    static constexpr const char* MensagemDuplicado = "O CPF/CNPJ informado existe em outro cadastro!";
    static constexpr const char* TituloSimples = "Consulta Simples Nacional";
    static constexpr const char* PerguntaSimples =
        "No caso do prestador ser optante do simples nacional, alguns impostos deixarão de ser cobrados. "
        "Assim, é "
        "importante consultar essa informação no site da receita federal. Gostaria de fazer isso agora?";
    static constexpr const char* SituacaoPadrao = "02";

    struct RServicos {
        // Whether a taxpayer other than the key (0: any) holds the number.
        std::function<bool(const std::string&, int)> ExisteContribuinte;
        // Opens an address in the web browser; the Simples Nacional query page's address (a setting).
        std::function<bool(const std::string&)> AbrirURL;
        std::string UrlConsultaSimples;
        // The municipality's own city, where a new taxpayer starts (none: the address starts empty).
        std::function<std::optional<RCidadeMunicipio>()> CidadeMunicipio;
    };
    explicit TContribuinteModelo(RServicos AServicos);
    const RServicos& Servicos() const { return FServicos; }

    // The person kind changed (or editing started): the state it leaves and the fields it empties. AEditando:
    // inserting or editing (the page's visibility follows the kind in any state).
    static REstadoContribuinte TipoPessoa(TCamposContribuinte& ACampos, bool AEditando,
                                          const std::string& ARotuloAnterior);
    // The regime is enabled and required exactly for Simples "S" with size "1" or "2"; otherwise emptied.
    static void RegimeSN(TCamposContribuinte& ACampos, REstadoContribuinte& AEstado);
    // None when the number may be kept: disabled or empty, held by nobody else, valid check digits.
    std::optional<RRecusaDocumento> ValidarCpfCnpj(const TCamposContribuinte& ACampos, int AChave) const;
    // Leaving the Simples option with "S" while editing asks the question; true opens the query page.
    static bool PerguntarSimples(const TCamposContribuinte& ACampos, bool AEditando);
    bool ConsultarSimples() const;

    // Controls into the taxpayer: digits only for the numbers, codes of the lists, regime numbers, the dates
    // alone; no status yet gets "02" from ASituacao. Street, district and service are the lookups' own.
    static void PreencherObjeto(
        const TCamposContribuinte& ACampos, Zuv::Model::TContribuinte& AContribuinte,
        const std::function<std::shared_ptr<Zuv::Model::TSituacaoCadastral>(const std::string&)>& ASituacao);
    static TCamposContribuinte PreencherCampos(const Zuv::Model::TContribuinte& AContribuinte);
    // An establishment quantity as its box shows it: the commercial area with its thousands grouped and two
    // decimals ("1.234,50"), a count grouped and whole ("1.234"); a count typed with a fraction, or text that
    // is no number, stays as typed. Other fields: the text unchanged.
    static std::string QuantidadeMostrada(TCampoContribuinte ACampo, const std::string& ATexto);
    static bool EhQuantidade(TCampoContribuinte ACampo);

private:
    RServicos FServicos;
};

} // namespace Zuv::Ui::Registers

// The rules of the revenue codes and service takers registers, as pure functions: the value type's display
// format, the ceiling switch, the budget code's digits, the agreement label, what a taker's kind makes
// required, the duplicate check that lets the municipality's own CNPJ through, and the values each register
// stores for what its edits leave empty.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "Zuv.Registers.Regras.h"

namespace Zuv::Model {
class TReceita;
class TTomador;
class TConvenio;
} // namespace Zuv::Model

namespace Zuv::Registers {

// The digits 0-9 of a text, in order; digits written into a mould where it has "9" ("999.999.999-99").
std::string DigitosDoTexto(const std::string& ATexto);
std::string NoMolde(const std::string& ADigitos, const char* AMolde);

// The fields of the revenue codes register, in the order of its form. The form names each control by one
// table of the window layer; the rules speak only of these.
enum class TCampoReceita { Codigo, CodigoOrcamento, Descricao, Tipo, Aliquota, PossuiTeto, Teto, Convenio };

// A revenue code's refusal: its message and the field that gets the focus.
struct RRecusaReceita {
    std::string Mensagem;
    TCampoReceita Campo;
};

class TRegrasReceita {
public:
    TRegrasReceita() = delete;
    static constexpr const char* MensagemCodigoOrcamento =
        "O código de orçamento tem no máximo oito dígitos.";

    // "V" "R$ ,0.00", "I" ",0.00 %", anything else (the units "U" and no choice) ",0.00".
    static std::string FormatoValor(const std::string& ATipo);
    // The ceiling is enabled, and required, exactly for "S".
    static bool TetoHabilitado(const std::string& APossuiTeto);
    // The digits of the budget code as typed through its mask ("1112.02.00" "11120200"; the untouched mask
    // gives an empty text).
    static std::string CodigoOrcamento(const std::string& ATexto);
    // More digits than the column takes.
    static std::optional<RRecusaReceita> RecusaCodigoOrcamento(const std::string& ATexto);
    // The agreement's label: "Empresa: <company>, Banco: <place>" for a "FEBRABAN" one, "Nosso Número:
    // <number>, Banco: <place>" for any other; a null field gives empty text.
    static std::string RotuloConvenio(const Zuv::Model::TConvenio& AConvenio);
    // What is stored beside the edits' texts: the budget code as digits, no ceiling unless the flag is "S".
    static void AjustarParaGravar(Zuv::Model::TReceita& AReceita);
};

// The fields of the service takers register, in the order of its form (named by one table of the window
// layer, as the revenue codes' are).
enum class TCampoTomador {
    Codigo,
    Tipo,
    Nome,
    CpfCnpj,
    Email,
    OrgaoPublico,
    Gestor,
    Cargo,
    Uf,
    Cidade,
    Logradouro,
    Numero,
    Complemento,
    Bairro,
    Cep,
    EnderecoEstrangeiro
};

// How the form looks for one taker kind.
struct RTipoTomador {
    std::string Rotulo; // the document's caption; "" keeps the one shown
    bool DocumentoHabilitado = true;
    int PaginaEndereco = 0;                          // 0 national address, 1 foreign address
    std::vector<TCampoTomador> Obrigatorios, Livres; // fields that become required / not required
    bool LimparDocumento = false;                    // the kind clears the document whatever the caption
    // The document's edit mask as the screens write masks ("!999.999.999-99;1;_"), "" none; no value keeps
    // the one set.
    std::optional<std::string> Mascara;
};

class TRegrasTomador {
public:
    TRegrasTomador() = delete;
    static constexpr const char* MensagemDuplicado = "O CPF/CNPJ informado existe em outro cadastro!";
    static constexpr const char* MascaraCpf = "!999.999.999-99;1;_";
    static constexpr const char* MascaraCnpj = "!99.999.999/9999-99;1;_";
    static constexpr const char* MascaraCep = "99999\\-999;1;_";

    // "F", "J", "E" or "" (no kind).
    static RTipoTomador Tipo(const std::string& ATipo);
    // Another taker holds the digits and they are not the municipality's own CNPJ.
    static bool Duplicado(bool AExisteOutro, const std::string& ADigitos, const std::string& ACnpjMunicipio);
    // The manager's name and position are enabled and required exactly for "S".
    static bool GestorHabilitado(const std::string& AOrgaoPublico);
    // The city lookup's condition for a state of the fixed list; "" for anything else.
    static std::string FiltroCidadesDoEstado(const std::string& AUf);
    // The street and district lookups' condition and title for the city found (none: no condition, the plain
    // title).
    static std::string FiltroDaCidade(std::optional<int> AIdCidade);
    static std::string TituloComCidade(const std::string& ATitulo, const std::optional<std::string>& ACidade);
    // The document shown as typed digits are written: 11 digits as a CPF, 14 as a CNPJ; other text unchanged.
    static std::string DocumentoFormatado(const std::string& ATexto);
    // The document, the CEP as digits, no e-mail when empty, no manager unless a public body.
    static void AjustarParaGravar(Zuv::Model::TTomador& ATomador);
};

} // namespace Zuv::Registers

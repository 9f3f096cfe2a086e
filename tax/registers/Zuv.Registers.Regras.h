// The rules of the small registers, as pure functions: the next ITBI nature code, the bank number's zero
// fill, the ISS rate limit, the fields an agreement kind requires, the payment-slip type code, and the checks
// of a SELIC month.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Exceptions.h"

namespace Zuv::Registers {

// A register rule refused the value; the message is the one shown to the user.
class ERegraCadastro : public Platform::Rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "ERegraCadastro"; }
};

// A refusal: the message and the field that gets the focus.
struct RRecusa {
    std::string Mensagem;
    std::string Campo;
};

class TRegrasCadastro {
public:
    TRegrasCadastro() = delete;

    static constexpr const char* MensagemLC116 = "A Lei Complementar Nº 116/2003, em seu artigo 8º, "
                                                 "regulamenta que a alíquota do ISSQN não pode ser maior "
                                                 "que 5% (cinco porcento).";
    static constexpr const char* MensagemNaturezaEsgotada =
        "Não há mais códigos disponíveis para uma nova natureza de transação: o código 99 já foi usado.";
    static constexpr const char* MensagemTipoDamNumerico =
        "O código do tipo de DAM deve ser um número de 0 a 9.";

    // The code proposed for a new nature after the highest one (0 for an empty table), two digits with
    // leading zeros. After 99 the code no longer fits its two characters: ERegraCadastro.
    static std::string ProximoCodigoNatureza(int AMaiorCodigo);
    // The trimmed bank number left-padded with "0" to four characters ("" gives "0000").
    static std::string CodigoBanco(const std::string& ATexto);
    // The LC 116 message for an ISS rate above 5 %.
    static std::optional<std::string> RecusaAliquotaIss(const Platform::Rtl::TDecimal& AAliquota);
    // The agreement fields (members of the agreement entity) that a kind makes required, beside the fixed
    // ones: "FEBRABAN" the product, segment, value identifier and company code; "BACEN" the branch, account
    // and wallet.
    static std::vector<std::string> CamposObrigatoriosConvenio(const std::string& ATipo);
    // The notebook page of an agreement kind: 0 "FEBRABAN" (and any other), 1 "BACEN".
    static int PaginaConvenio(const std::string& ATipo);
    // Whether the text holds only the digits 0 to 9 (an empty text does).
    static bool SomenteDigitos(const std::string& ATexto);
    // A payment-slip type code: one digit.
    static bool CodigoTipoDamValido(const std::string& ACodigo);

    // A SELIC month entered on a given day: the year from 1995 to the day's year, a month 1 to 12, not after
    // the day's month in the day's year. The refusal names the field: "ano" or "mes".
    static std::optional<RRecusa> RecusaSelic(int AAno, int AMes, Platform::Rtl::TDateTime AHoje);
    // The months 1 to 12 missing from the list.
    static std::vector<int> MesesFaltantes(const std::vector<int>& AMesesExistentes);
};

} // namespace Zuv::Registers

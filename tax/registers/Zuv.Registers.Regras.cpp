// The rules of the small registers, as pure functions: ITBI nature code, bank number, ISS rate, SELIC.
#include "Zuv.Registers.Regras.h"
#include <algorithm>
#include <cstdio>
#include <set>
#include "Platform.Rtl.Text.h"

namespace Zuv::Registers {

using Platform::Rtl::TDecimal;

// Decides from the arguments alone, so results depend on no clock, database or earlier call; the
// day that bounds a SELIC month is passed in. A refusal comes back as an optional that is empty
// when the value passes, and the caller shows it. Only an exhausted nature code throws.
std::string TRegrasCadastro::ProximoCodigoNatureza(int AMaiorCodigo) {
    // A negative maximum counts as 0: -3 gives "01", 9 gives "10", and 99 gives 100, which is
    // refused.
    const int proximo = std::max(AMaiorCodigo, 0) + 1;
    if (proximo > 99)
        throw ERegraCadastro(MensagemNaturezaEsgotada);
    char texto[4];
    std::snprintf(texto, sizeof texto, "%02d", proximo);
    return texto;
}

std::string TRegrasCadastro::CodigoBanco(const std::string& ATexto) {
    // The bank's number in the FEBRABAN numbering, four digits: "1" is "0001", an empty code "0000". The
    // bank slip takes the last three (the clearing code), so "0001" still prints as "001".
    std::string codigo = Platform::Rtl::Trim(ATexto);
    // The test also keeps the unsigned subtraction from wrapping on longer codes: "12345" stays
    // whole.
    if (codigo.size() < 4)
        codigo.insert(0, 4 - codigo.size(), '0');
    return codigo;
}

std::optional<std::string> TRegrasCadastro::RecusaAliquotaIss(const TDecimal& AAliquota) {
    // Strictly greater, so exactly 5 passes and 5.01 is refused.
    if (AAliquota > TDecimal::Parse("5"))
        return std::string(MensagemLC116);
    return std::nullopt;
}

std::vector<std::string> TRegrasCadastro::CamposObrigatoriosConvenio(const std::string& ATipo) {
    if (ATipo == "FEBRABAN")
        return {"FebrabanProduto", "FebrabanSegmento", "FebrabanValor", "FebrabanEmpresa"};
    if (ATipo == "BACEN")
        return {"BacenAgencia", "BacenConta", "BacenCarteira"};
    return {};
}

int TRegrasCadastro::PaginaConvenio(const std::string& ATipo) {
    return ATipo == "BACEN" ? 1 : 0;
}

bool TRegrasCadastro::SomenteDigitos(const std::string& ATexto) {
    // A plain range test, independent of the locale and well defined for negative char values such
    // as UTF-8 bytes.
    return std::all_of(ATexto.begin(), ATexto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool TRegrasCadastro::CodigoTipoDamValido(const std::string& ACodigo) {
    // The size test is needed because SomenteDigitos accepts an empty text.
    return ACodigo.size() == 1 && SomenteDigitos(ACodigo);
}

std::optional<RRecusa> TRegrasCadastro::RecusaSelic(int AAno, int AMes, Platform::Rtl::TDateTime AHoje) {
    const int anoAtual = Platform::Rtl::YearOf(AHoje);
    const int mesAtual = Platform::Rtl::MonthOf(AHoje);
    if (AAno < 1995 || AAno > anoAtual)
        return RRecusa{"O campo ANO deverá conter valores entre 1995 e " + std::to_string(anoAtual), "ano"};
    if (AMes < 1 || AMes > 12)
        return RRecusa{"Mês inválido!", "mes"};
    // Only the current year needs this test: in March 2024, 2024/4 is refused and 2023/12 passes.
    if (AAno == anoAtual && AMes > mesAtual)
        return RRecusa{"Não é permitido definir valores na tabela SELIC de uma data futura!", "mes"};
    return std::nullopt;
}

std::vector<int> TRegrasCadastro::MesesFaltantes(const std::vector<int>& AMesesExistentes) {
    // Duplicates collapse and values outside 1 to 12 have no effect: {1, 1, 13} gives 2 to 12.
    const std::set<int> existentes(AMesesExistentes.begin(), AMesesExistentes.end());
    std::vector<int> faltantes;
    for (int mes = 1; mes <= 12; ++mes)
        if (!existentes.count(mes))
            faltantes.push_back(mes);
    return faltantes;
}

} // namespace Zuv::Registers

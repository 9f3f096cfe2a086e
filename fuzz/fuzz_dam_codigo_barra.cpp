// The collection barcode of a payment slip (44 digits) turned into its typed line, and the two check-digit
// rules it uses. Each input ends with a result or the run-time library's exception (a text that is not 44
// digits). A typed line holds the barcode: dropping its blanks and check digits gives the barcode back.
#include <cstdlib>
#include "FuzzSupport.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"
#include "tax/dam/UFuncoes.h"

using Zuv::Dam::TFuncoes;
using Zuv::Dam::TFuncoesCodigoBarra;

namespace {

void CheckDigit(const std::string& digit) {
    if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9')
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    for (auto rule : {&TFuncoes::DigitoModulo10, &TFuncoes::DigitoModulo11}) {
        try {
            CheckDigit(rule(text));
        } catch (const Platform::Rtl::Exception&) {
        }
    }
    std::string linha;
    try {
        linha = TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(text);
    } catch (const Platform::Rtl::Exception&) {
        return 0;
    }
    // Four blocks "ddddddddddd-d" joined by single blanks.
    if (linha.size() != 4 * 13 + 3)
        std::abort();
    std::string codigo;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string bloco = linha.substr(i * 14, 13);
        if (bloco[11] != '-' || (i < 3 && linha[i * 14 + 13] != ' '))
            std::abort();
        CheckDigit(bloco.substr(12));
        codigo += bloco.substr(0, 11);
    }
    if (codigo != Platform::Rtl::Trim(text))
        std::abort();
    return 0;
}

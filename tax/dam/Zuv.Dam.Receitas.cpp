// The five revenue lines of a slip as one indexed record, and the valuation of one revenue line.
#include "Zuv.Dam.Receitas.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Format.h"

namespace Zuv::Dam {

using Zuv::Model::TDam;

// Token pasting builds the member names: N = 3 gives Rec3Id and SetRec3Id. The body uses the names
// linha, ADam, destino, AValor and ler of Acessar, so it works only inside that function. A field
// added to one branch has to be added to the other, or a line read and written back would lose it.
#define ZUV_DAM_LINHA(N)                                                                                     \
    case N:                                                                                                  \
        if (ler) {                                                                                           \
            linha.Id = ADam.Rec##N##Id();                                                                    \
            linha.TipoValor = ADam.Rec##N##TipoValor();                                                      \
            linha.BaseCalculo = ADam.Rec##N##BaseCalculo();                                                  \
            linha.Referencia = ADam.Rec##N##Referencia();                                                    \
            linha.Valor = ADam.Rec##N##Valor();                                                              \
        } else {                                                                                             \
            destino->SetRec##N##Id(AValor.Id);                                                               \
            destino->SetRec##N##TipoValor(AValor.TipoValor);                                                 \
            destino->SetRec##N##BaseCalculo(AValor.BaseCalculo);                                             \
            destino->SetRec##N##Referencia(AValor.Referencia);                                               \
            destino->SetRec##N##Valor(AValor.Valor);                                                         \
        }                                                                                                    \
        break;

namespace {

// Reading and writing share one switch so that both cover the same columns. destino may be null
// only when ler is true; when writing, the returned record is empty and is ignored.
RLinhaReceita Acessar(const TDam& ADam, TDam* destino, int ALinha, const RLinhaReceita& AValor, bool ler) {
    RLinhaReceita linha;
    switch (ALinha) {
        ZUV_DAM_LINHA(1)
        ZUV_DAM_LINHA(2)
        ZUV_DAM_LINHA(3)
        ZUV_DAM_LINHA(4)
        ZUV_DAM_LINHA(5)
    default:
        // The cases above must agree with QtdLinhasReceita: a sixth line needs a new case as well
        // as a new constant.
        throw Platform::Rtl::EArgumentException("Linha de receita fora de 1 a 5: " + std::to_string(ALinha));
    }
    return linha;
}

} // namespace

#undef ZUV_DAM_LINHA

RLinhaReceita LinhaReceita(const TDam& ADam, int ALinha) {
    return Acessar(ADam, nullptr, ALinha, {}, true);
}

void SetLinhaReceita(TDam& ADam, int ALinha, const RLinhaReceita& AValor) {
    // The slip is passed twice because the first parameter is const; the writes go through the
    // pointer.
    Acessar(ADam, &ADam, ALinha, AValor, false);
}

using Platform::Rtl::FormatFloat;
using Platform::Rtl::TDecimal;

TDecimal Centavos(const TDecimal& AValor) {
    return AValor.Round(2, Platform::Rtl::TRoundingMode::HalfAwayFromZero);
}

std::string ValorEmCentavos(const TDecimal& AValor, int ADigitos) {
    // Scaling comes before rounding: 12.345 becomes 1234.5, then 1235, and with ten digits the
    // text is "0000001235".
    const __int128 centavos = (AValor * TDecimal(100)).Rescale(0).Mantissa();
    // The sign is tested after rounding, so -0.004 comes to zero cents and is accepted.
    if (centavos < 0)
        throw Platform::Rtl::Exception("Valor negativo não pode ser escrito: " + AValor.ToStringBR());
    std::string texto;
    // The digits are taken by hand because std::to_string has no overload for __int128. Zero
    // yields no digit here, and the filling below makes the whole field zeros.
    for (__int128 v = centavos; v > 0; v /= 10)
        texto.insert(texto.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    // This test must come before the subtraction below, which is unsigned and would wrap to a huge
    // length for a text that is too long.
    if (static_cast<int>(texto.size()) > ADigitos)
        throw Platform::Rtl::Exception("Valor " + AValor.ToStringBR() + " excede o limite de " +
                                       std::to_string(ADigitos) + " dígitos do campo");
    return std::string(static_cast<std::size_t>(ADigitos) - texto.size(), '0') + texto;
}

std::optional<RValoracaoLinha> ValorarLinha(const std::string& ATipo, const TDecimal& AReferencia,
                                            const TDecimal& ABase, const Zuv::Model::TReceita& AReceita,
                                            const TDecimal& AValorUfm, const char* AFormatoUnidades,
                                            const TDecimal& AQuantidade) {
    RValoracaoLinha linha;
    if (ATipo == "I") {
        TDecimal base = ABase;
        // A ceiling flag without a ceiling value lowers nothing.
        if (AReceita.PossuiTeto() == "S" && AReceita.ValorTeto().HasValue() &&
            AReceita.ValorTeto().Value() < base)
            base = AReceita.ValorTeto().Value();
        // The lowered base is the one stored and shown, so the texts agree with the value. With a
        // base of 1000, a ceiling of 800 and a rate of 2.5, the base is 800 and the value 20.00.
        linha.BaseCalculo = base;
        linha.Valor = Centavos(base * AReferencia / TDecimal(100));
        linha.BaseDescricao = FormatFloat("R$ ###,###,##0.00", base);
        linha.ReferenciaDescricao = FormatFloat("###,##0.00 %", AReferencia);
    } else if (ATipo == "V") {
        linha.Valor = Centavos(AReferencia * AQuantidade);
        linha.BaseDescricao = linha.ReferenciaDescricao = "------";
    } else if (ATipo == "U") {
        // Rounding happens once, on the full product: 1.5 units times 2 at 3.337 is 10.011, stored
        // as 10.01. Rounding the unit value to 3.34 first would give 10.02.
        linha.Valor = Centavos(AReferencia * AQuantidade * AValorUfm);
        linha.BaseDescricao = "------";
        linha.ReferenciaDescricao = FormatFloat(AFormatoUnidades, AReferencia);
    } else {
        // No result tells an unknown type apart from a line whose value is zero.
        return std::nullopt;
    }
    return linha;
}

// The same percentage formula as type "I" of ValorarLinha, but ABase is used as given and the base
// text carries no currency sign.
RValoracaoLinha RecalcularIndice(const TDecimal& AReferencia, const TDecimal& ABase) {
    RValoracaoLinha linha;
    linha.BaseCalculo = ABase;
    linha.Valor = Centavos(ABase * AReferencia / TDecimal(100));
    linha.BaseDescricao = FormatFloat("#,0.00", ABase);
    linha.ReferenciaDescricao = FormatFloat("#,0.00 %", AReferencia);
    return linha;
}

void DescricoesGravadas(const std::string& ATipo, const TDecimal& ABase, const TDecimal& AReferencia,
                        std::string& ABaseDescricao, std::string& AReferenciaDescricao) {
    // Both texts are cleared first, so strings reused from line to line do not keep the previous
    // line's texts when the type is unknown.
    ABaseDescricao.clear();
    AReferenciaDescricao.clear();
    if (ATipo == "I") {
        ABaseDescricao = FormatFloat("#,0.00", ABase);
        AReferenciaDescricao = FormatFloat("#,0.00 %", AReferencia);
    } else if (ATipo == "V") {
        ABaseDescricao = AReferenciaDescricao = "------";
    } else if (ATipo == "U") {
        ABaseDescricao = "------";
        AReferenciaDescricao = FormatFloat("#,0.00", AReferencia);
    }
}

} // namespace Zuv::Dam

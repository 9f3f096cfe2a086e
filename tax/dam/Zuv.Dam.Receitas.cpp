#include "Zuv.Dam.Receitas.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Exceptions.h"

namespace Zuv::Dam {

using Zuv::Model::TDam;

#define ZUV_DAM_LINHA(N)                                                                                    \
    case N:                                                                                                 \
        if (ler) {                                                                                          \
            linha.Id = ADam.Rec##N##Id();                                                                   \
            linha.TipoValor = ADam.Rec##N##TipoValor();                                                     \
            linha.BaseCalculo = ADam.Rec##N##BaseCalculo();                                                 \
            linha.Referencia = ADam.Rec##N##Referencia();                                                   \
            linha.Valor = ADam.Rec##N##Valor();                                                             \
        } else {                                                                                            \
            destino->SetRec##N##Id(AValor.Id);                                                              \
            destino->SetRec##N##TipoValor(AValor.TipoValor);                                                \
            destino->SetRec##N##BaseCalculo(AValor.BaseCalculo);                                            \
            destino->SetRec##N##Referencia(AValor.Referencia);                                              \
            destino->SetRec##N##Valor(AValor.Valor);                                                        \
        }                                                                                                   \
        break;

namespace {

RLinhaReceita Acessar(const TDam& ADam, TDam* destino, int ALinha, const RLinhaReceita& AValor, bool ler) {
    RLinhaReceita linha;
    switch (ALinha) {
        ZUV_DAM_LINHA(1)
        ZUV_DAM_LINHA(2)
        ZUV_DAM_LINHA(3)
        ZUV_DAM_LINHA(4)
        ZUV_DAM_LINHA(5)
    default:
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
    Acessar(ADam, &ADam, ALinha, AValor, false);
}

} // namespace Zuv::Dam

// The seed tables of the public-accounting modules, embedded at build time from the files of data/ (the
// arrays are written by tools/gen_seed_data.py, which refuses a file whose shape differs from what is
// declared here).
#pragma once
#include <cstddef>
#include <cstdint>

namespace Suite::Wox {

struct RCodigoDescricao {
    std::int32_t Codigo;
    const char* Descricao;
};

// One revenue nature: the six parts of the code, the eight digits, the heading and the explanatory text.
struct RReceitaModeloLinha {
    std::int32_t Categoria, Origem, Especie, Rubrica, Alinea, Subalinea;
    const char* Codigo;
    const char* Especificacao;
    const char* Descricao;
};

extern const RCodigoDescricao SSubFuncoes[];
extern const std::size_t SSubFuncoesCount;
extern const RCodigoDescricao SModalidades[];
extern const std::size_t SModalidadesCount;
extern const RCodigoDescricao SElementos[];
extern const std::size_t SElementosCount;
extern const RReceitaModeloLinha SReceitas2016[];
extern const std::size_t SReceitas2016Count;

} // namespace Suite::Wox

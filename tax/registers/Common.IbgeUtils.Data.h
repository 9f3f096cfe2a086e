// The rows of the state table and of the municipality table, generated at build time from the files in data/.
#pragma once
#include <span>
#include "Common.IbgeUtils.h"

namespace Zuv::Registers {

struct REstadoRow {
    TUF UF;
    const char* Sigla;
    const char* Nome;
    int CodigoIbge;
    const char* Preposicao;
    int Municipios;
};

struct RMunicipioRow {
    int CodigoTom;
    const char* CodigoIbge;
    const char* Municipio;
    const char* UF;
};

// In the order of the files: the states in the order of TUF, the municipalities by TOM code.
std::span<const REstadoRow> EstadoRowsData();
std::span<const RMunicipioRow> MunicipioRowsData();

} // namespace Zuv::Registers

// The five revenue lines of a payment slip as one indexed record, for the code that walks them in order.
#pragma once
#include <string>
#include "Platform.Orm.Mapping.h"
#include "Platform.Rtl.Decimal.h"

namespace Zuv::Model {
class TDam;
}

namespace Zuv::Dam {

inline constexpr int QtdLinhasReceita = 5;

struct RLinhaReceita {
    Platform::Orm::Nullable<int> Id;
    Platform::Orm::Nullable<std::string> TipoValor;
    Platform::Orm::Nullable<Platform::Rtl::TDecimal> BaseCalculo;
    Platform::Orm::Nullable<Platform::Rtl::TDecimal> Referencia;
    Platform::Orm::Nullable<Platform::Rtl::TDecimal> Valor;
};

// Line ALinha (1 to 5) of the slip.
RLinhaReceita LinhaReceita(const Zuv::Model::TDam& ADam, int ALinha);
void SetLinhaReceita(Zuv::Model::TDam& ADam, int ALinha, const RLinhaReceita& AValor);

} // namespace Zuv::Dam

// The data service of the city register: a city by its IBGE code.
#include "DataService.Cidade.h"

#include "Entidades.Zuv.h"
#include "Platform.Orm.Criteria.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::Registers {

namespace {

// The width of TC_CIDADE.CODIGO: a longer text matches no city, and the database would refuse the comparison.
constexpr std::size_t TamanhoCodigo = 7;

} // namespace

std::shared_ptr<Zuv::Model::TCidade> TCidadeService::GetCidadeByIbge(const std::string& ACodigoIbge) {
    if (Platform::Rtl::Utf8Length(ACodigoIbge) > TamanhoCodigo)
        return nullptr;
    auto criteria = CreateCriteria();
    criteria.Add(Platform::Orm::Linq().Eq("Codigo", Platform::Rtl::TValue(ACodigoIbge)));
    return criteria.UniqueResult();
}

} // namespace Zuv::Registers

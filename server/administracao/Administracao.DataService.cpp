// The data service of the administrative levels.
#include "Administracao.DataService.h"

#include "Platform.Orm.Criteria.h"

namespace Suite::Administracao {

// Grade lookups rest on one equality condition on GrauNivel, which ExisteGrau adds to a new TNivel
// criteria before counting the matches.
void TNivelDataService::AddCriteriaGrau(Platform::Orm::TCriteria<>& ACriteria, std::int32_t Grau) {
    ACriteria.Add(Platform::Orm::Linq().Eq("GrauNivel", Platform::Rtl::TValue(Grau)));
}

bool TNivelDataService::ExisteGrau(std::int32_t Grau) {
    auto criteria = CreateCriteria(typeid(TNivel));
    AddCriteriaGrau(criteria, Grau);
    // A free grade counts 0 and gives false.
    return Count(criteria) > 0;
}

} // namespace Suite::Administracao

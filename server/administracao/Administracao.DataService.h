// The administration module's data service of the administrative levels: whether a grade is taken.
#pragma once
#include <cstdint>
#include "Administracao.Entidades.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"

namespace Suite::Administracao {

using Vantrel::Persistence::IDataService;
using Vantrel::Persistence::TGenericDataService;

class INivelDataService : public virtual IDataService<TNivel> {
public:
    // Adds to ACriteria the condition that the level's grade is Grau.
    virtual void AddCriteriaGrau(Platform::Orm::TCriteria<>& ACriteria, std::int32_t Grau) = 0;
    // The same, under the name the module's own code knows it by.
    void AdicionarFiltroGrau(Platform::Orm::TCriteria<>& ACriteria, std::int32_t Grau) {
        AddCriteriaGrau(ACriteria, Grau);
    }
    virtual bool ExisteGrau(std::int32_t Grau) = 0;
};

class TNivelDataService : public TGenericDataService<TNivel>, public virtual INivelDataService {
public:
    using TGenericDataService::TGenericDataService;
    void AddCriteriaGrau(Platform::Orm::TCriteria<>& ACriteria, std::int32_t Grau) override;
    bool ExisteGrau(std::int32_t Grau) override;
};

} // namespace Suite::Administracao

ZUV_DI_INTERFACE(Suite::Administracao::INivelDataService, "Administracao.DataService.INivelDataService",
                 "{74C1B35D-231A-4499-A2A5-D7A841825D66}")
ZUV_DI_CLASS(Suite::Administracao::TNivelDataService, "Administracao.DataService.TNivelDataService")

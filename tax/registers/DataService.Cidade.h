// The data service of the city register: a city by its IBGE code.
#pragma once
#include <memory>
#include <string>
#include "DataService.Interfaces.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"
#include "Zuv.Instances.Declarations.h"

namespace Zuv::Registers {

class TCidadeService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TCidade>,
                       public virtual Zuv::Model::ICidadeService {
public:
    using TGenericDataService::TGenericDataService;

    // The city whose CODIGO is exactly the text (no trimming, no zero filling); null when none. Two cities
    // with the code raise the mapper's results-not-unique error.
    std::shared_ptr<Zuv::Model::TCidade> GetCidadeByIbge(const std::string& ACodigoIbge) override;
};

} // namespace Zuv::Registers

ZUV_DI_CLASS(Zuv::Registers::TCidadeService, "DataService.Cidade.TCidadeService")

// The bids-and-contracts module's REST service of the bidding modalities: the generic entity set.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "Quv.Entidades.h"
#include "Vantrel.XData.Server.Service.h"

namespace Suite::Quv {

class TModalidadeService : public Vantrel::XData::TAbstractRestDataService<TModalidade> {
public:
    Platform::Orm::TCriteria<> List() override;
    // 404 "Registro não localizado" for a code without modality.
    std::shared_ptr<TModalidade> Get(const Platform::Rtl::TValue& Id) override;
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 std::optional<Vantrel::XData::TEntitySetPermissions> APermissions);
};

} // namespace Suite::Quv

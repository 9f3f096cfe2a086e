// The bids-and-contracts module's REST service.
#include "Quv.RestService.h"

namespace Suite::Quv {

// Serves the bidding modalities through the generic data service: listing and lookup go straight
// to the base class, and a static method declares the contract.
Platform::Orm::TCriteria<> TModalidadeService::List() {
    return TAbstractRestDataService::List();
}

std::shared_ptr<TModalidade> TModalidadeService::Get(const Platform::Rtl::TValue& Id) {
    return TAbstractRestDataService::Get(Id);
}

// The name, GUID and models are taken by value so that they can be moved into the contract.
void TModalidadeService::RegisterContract(std::string AName, std::string AGuid,
                                          std::vector<std::string> AModels,
                                          std::optional<Vantrel::XData::TEntitySetPermissions> APermissions) {
    Vantrel::XData::RestDataServiceContract<TModalidadeService, TModalidade>(
        std::move(AName), std::move(AGuid), std::move(AModels), APermissions)
        .Register();
}

} // namespace Suite::Quv

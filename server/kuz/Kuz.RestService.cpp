// The materials module's REST service.
#include "Kuz.RestService.h"

namespace Suite::Kuz {

// Publishes the material set by building a contract that ties this service to its entity and
// registering it at once; the names and models are moved into it, and the optional permissions are
// passed on as received.
void TMaterialService::RegisterContract(std::string AName, std::string AGuid,
                                        std::vector<std::string> AModels,
                                        std::optional<Vantrel::XData::TEntitySetPermissions> APermissions) {
    Vantrel::XData::RestDataServiceContract<TMaterialService, TMaterial>(std::move(AName), std::move(AGuid),
                                                                         std::move(AModels), APermissions)
        .Register();
}

} // namespace Suite::Kuz

// The materials module's REST service of the material catalogue: the generic entity set.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "Kuz.Entidades.h"
#include "Vantrel.XData.Server.Service.h"

namespace Suite::Kuz {

class TMaterialService : public Vantrel::XData::TAbstractRestDataService<TMaterial> {
public:
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 std::optional<Vantrel::XData::TEntitySetPermissions> APermissions);
};

} // namespace Suite::Kuz

// The administration module's REST service of the administrative levels: a new level's grade must be free.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "Administracao.DataService.h"
#include "Vantrel.XData.Server.Service.h"

namespace Suite::Administracao {

class TNivelService : public Vantrel::XData::TAbstractRestDataService<TNivel, INivelDataService> {
public:
    std::shared_ptr<TNivel> Get(const Platform::Rtl::TValue& Id) override;
    // 400 "Grau/Nivel  já cadastrodo, informe outro numero!" when another level has the grade; nothing is
    // written then.
    std::shared_ptr<TNivel> Post(const std::shared_ptr<TNivel>& Entity) override;
    bool ExisteGrau(std::int32_t Grau);
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 std::optional<Vantrel::XData::TEntitySetPermissions> APermissions);
};

} // namespace Suite::Administracao

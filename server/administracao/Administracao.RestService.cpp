// The REST service of the administrative levels.
#include "Administracao.RestService.h"

#include "Vantrel.Exceptions.h"
#include "Vantrel.XData.Json.h"

namespace Suite::Administracao {

using Vantrel::XData::RServiceCall;
using Vantrel::XData::THttpMethod;
using Vantrel::XData::TServiceResult;

// A uniqueness check on the grade stands in front of the generic Post, and the same check is
// offered to clients as an operation of its own. Get goes straight to the base class, and
// RegisterContract describes the service to the framework.
std::shared_ptr<TNivel> TNivelService::Get(const Platform::Rtl::TValue& Id) {
    return TAbstractRestDataService::Get(Id);
}

std::shared_ptr<TNivel> TNivelService::Post(const std::shared_ptr<TNivel>& Entity) {
    // A null entity skips the check and is left to the base class. The check runs before the base
    // Post, so a taken grade stops the request with nothing written.
    if (Entity && GetDataService().ExisteGrau(Entity->GrauNivel()))
        throw Vantrel::Core::EBusinessException("Grau/Nivel  já cadastrodo, informe outro numero!");
    return TAbstractRestDataService::Post(Entity);
}

bool TNivelService::ExisteGrau(std::int32_t Grau) {
    TNivelDataService service;
    return service.ExisteGrau(Grau);
}

void TNivelService::RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                     std::optional<Vantrel::XData::TEntitySetPermissions> APermissions) {
    Vantrel::XData::RestDataServiceContract<TNivelService, TNivel>(std::move(AName), std::move(AGuid),
                                                                   std::move(AModels), APermissions)
        // Declared without a method of its own: a service operation's default, POST with its argument in the
        // body.
        .Operation("ExisteGrau", THttpMethod::Post, {"Grau"},
                   [](TNivelService& s, RServiceCall& c) {
                       // The name read here must match the "Grau" declared for the operation; the
                       // answer is a bare JSON true or false.
                       return TServiceResult::Json(
                           Vantrel::XData::TJsonValue::Boolean(s.ExisteGrau(c.Args.Integer("Grau"))));
                   })
        .Register();
}

} // namespace Suite::Administracao

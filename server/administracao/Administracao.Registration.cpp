// The administration module's registration.
#include "Administracao.Registration.h"

#include "Administracao.DataService.h"
#include "Comum.Registration.h"
#include "Platform.Di.ClassRegistry.h"

namespace Suite::Administracao {

namespace {

// Registration runs from the shared classes to the module's entities and then to its data service.
ZUV_DI_REGISTRATION_FUNCTION(RegisterAdministracaoDataServices) {
    using Vantrel::Persistence::IDAO;
    // One class answers for three interfaces, so code asking for the general IDataService or IDAO
    // of TNivel gets TNivelDataService too.
    registry.Add<TNivelDataService>().Implements<INivelDataService, IDataService<TNivel>, IDAO<TNivel>>();
}

} // namespace

void RegisterAdministracaoClasses() {
    Suite::Comum::RegisterComumClasses();
    RegisterAdministracaoEntities();
    RegisterAdministracaoDataServices();
}

} // namespace Suite::Administracao

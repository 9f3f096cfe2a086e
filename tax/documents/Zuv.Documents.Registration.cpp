// The documents module's one registration function, which the program calls at start.
#include "Zuv.Documents.Registration.h"

#include "DataService.Alvara.h"
#include "DataService.Habite.h"
#include "DataService.Itbi.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.ClassRegistry.h"

namespace Zuv::Documents {

using Vantrel::Persistence::IDAO;
using Vantrel::Persistence::IDataService;

// Adds the three document services to the registry, each under its own interface and under the two
// generic contracts, IDataService and IDAO, of the entity it serves, so a new document kind needs
// a matching block here and its service header among the includes.
ZUV_DI_REGISTRATION_FUNCTION(RegisterDocumentsClasses) {
    registry.Add<TAlvaraService>()
        .Implements<Zuv::Model::IAlvaraService, IDataService<Zuv::Model::TAlvara>,
                    IDAO<Zuv::Model::TAlvara>>();
    registry.Add<TItbiService>()
        .Implements<Zuv::Model::IItbiService, IDataService<Zuv::Model::TItbi>, IDAO<Zuv::Model::TItbi>>();
    registry.Add<THabiteService>()
        .Implements<Zuv::Model::IHabiteService, IDataService<Zuv::Model::THabite>,
                    IDAO<Zuv::Model::THabite>>();
}

} // namespace Zuv::Documents

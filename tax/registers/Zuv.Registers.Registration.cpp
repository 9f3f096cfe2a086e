// The registers module's one registration function, which the program calls at start.
#include "Zuv.Registers.Registration.h"

#include "DataService.Cidade.h"
#include "DataService.Contribuinte.h"
#include "DataService.Parametro.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.ClassRegistry.h"

namespace Zuv::Registers {

using Vantrel::Persistence::IDAO;
using Vantrel::Persistence::IDataService;

// Binds each of three data services to its own service interface and to the generic IDataService
// and IDAO contracts over its entity, so a consumer can ask for whichever contract it needs. The
// `registry` variable is supplied by the macro. A contract left out of Implements is not declared
// for that class here.
ZUV_DI_REGISTRATION_FUNCTION(RegisterRegistersClasses) {
    registry.Add<TParametroService>()
        .Implements<Zuv::Model::IParametroService, IDataService<Zuv::Model::TParametro>,
                    IDAO<Zuv::Model::TParametro>>();
    registry.Add<TContribuinteService>()
        .Implements<Zuv::Model::IContribuinteService, IDataService<Zuv::Model::TContribuinte>,
                    IDAO<Zuv::Model::TContribuinte>>();
    registry.Add<TCidadeService>()
        .Implements<Zuv::Model::ICidadeService, IDataService<Zuv::Model::TCidade>,
                    IDAO<Zuv::Model::TCidade>>();
}

} // namespace Zuv::Registers

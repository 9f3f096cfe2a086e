// The payment-slip module's one registration function, which the program calls at start.
#include "Zuv.Dam.Registration.h"

#include "DataService.Dam.h"
#include "DataService.Receita.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.ClassRegistry.h"

namespace Zuv::Dam {

using Vantrel::Persistence::IDAO;
using Vantrel::Persistence::IDataService;

ZUV_DI_REGISTRATION_FUNCTION(RegisterDamClasses) {
    registry.Add<TDamService>()
        .Implements<Zuv::Model::IDamService, IDataService<Zuv::Model::TDam>, IDAO<Zuv::Model::TDam>>();
    registry.Add<TReceitaService>()
        .Implements<Zuv::Model::IReceitaService, IDataService<Zuv::Model::TReceita>,
                    IDAO<Zuv::Model::TReceita>>();
}

} // namespace Zuv::Dam

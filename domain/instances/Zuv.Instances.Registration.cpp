// The class-registry entries of the instances, from the generated table.
#include "Zuv.Instances.h"

#include "Entidades.Log.h"
#include "Entidades.Security.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.ClassRegistry.h"

namespace Zuv::Instances {

using Vantrel::Persistence::IDAO;
using Vantrel::Persistence::IDataService;
using Vantrel::Persistence::TGenericDAO;
using Vantrel::Persistence::TGenericDataService;

// Declares the remote REST services, then fills the class registry by including the instance table
// with two macros that turn its rows into registrations. Both macros are undefined afterwards, so
// another include of the table can give the rows a different meaning.
ZUV_DI_REGISTRATION_FUNCTION(RegisterInstanceClasses) {
    DeclareRemoteServices();
#define ZUV_INSTANCE_DAO(Class, Unit) registry.Add<TGenericDAO<Zuv::Model::Class>>().Implements<IDAO<Zuv::Model::Class>>();
#define ZUV_INSTANCE_SERVICE(Class, Unit)                                            \
    registry.Add<TGenericDataService<Zuv::Model::Class, IDAO<Zuv::Model::Class>>>() \
        .Implements<IDataService<Zuv::Model::Class>>();
#include "Zuv.Instances.Table.inc"
#undef ZUV_INSTANCE_SERVICE
#undef ZUV_INSTANCE_DAO
}

}

// The taxation model's registration: mapper, key generator plug-in and class registry, from the generated
// class list.
#include "Zuv.Model.Registration.h"

#include <memory>
#include "Entidades.Log.h"
#include "Entidades.Security.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.ClassRegistry.h"
#include "Vantrel.Persistence.Id.Mapper.h"

namespace Zuv::Model {

ZUV_DI_REGISTRATION_FUNCTION(RegisterModelClasses) {
    Vantrel::Persistence::RegisterIdGenerators();
#define ZUV_MODEL_CLASS(Class, Unit) Platform::Orm::TMappingRegistry::Register<Class>(#Class);
#include "Zuv.Model.Classes.inc"
#undef ZUV_MODEL_CLASS
#define ZUV_MODEL_CLASS(Class, Unit) [[maybe_unused]] auto Class##Registration = registry.Add<Class>();
#define ZUV_MODEL_IMPLEMENTS(Class, Interface) Class##Registration.Implements<Interface>();
#include "Zuv.Model.Classes.inc"
#undef ZUV_MODEL_IMPLEMENTS
#undef ZUV_MODEL_CLASS
}

} // namespace Zuv::Model

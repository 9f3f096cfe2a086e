// The Censo module's registration.
#include "Censo.Registration.h"

#include "Censo.Entidades.h"

namespace Suite::Censo {

void RegisterCensoClasses() {
    RegisterCensoEntities();
}

} // namespace Suite::Censo

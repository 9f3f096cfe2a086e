// The materials module's registration.
#include "Kuz.Registration.h"

#include "Kuz.Entidades.h"
#include "Kuz.RestService.h"

namespace Suite::Kuz {

void RegisterKuzClasses() {
    RegisterKuzEntities();
}

} // namespace Suite::Kuz

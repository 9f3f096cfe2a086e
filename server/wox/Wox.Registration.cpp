// The public-accounting modules' registration.
#include "Wox.Registration.h"

#include "Comum.Registration.h"
#include "Wox.DataService.h"
#include "Wox.Entidades.h"
#include "Wox.RestService.h"

namespace Suite::Wox {

// Runs the registration steps in a fixed order: shared classes first, then this module's entities,
// data services and preference contract.
void RegisterWoxClasses() {
    Suite::Comum::RegisterComumClasses();
    RegisterWoxEntities();
    RegisterWoxDataServices();
    RegisterUsuarioPreferenciaService();
}

} // namespace Suite::Wox

// The purchases module's registration.
#include "Compras.Registration.h"

#include "Comum.Registration.h"
#include "Compras.Entidades.h"

namespace Suite::Compras {

void RegisterComprasClasses() {
    Suite::Comum::RegisterComumClasses();
    RegisterComprasEntities();
}

} // namespace Suite::Compras

// The purchases module's registration.
#include "Compras.Registration.h"

#include "Comum.Registration.h"
#include "Compras.Entidades.h"
#include "Suite.XDataServerModule.h"

namespace Suite::Compras {

void RegisterComprasClasses() {
    Suite::Comum::RegisterComumClasses();
    RegisterComprasEntities();
    // Technical staff and fiscal-regularity types are read by support staff only, through their contracts.
    Suite::Comum::TSuiteXDataServerModule::ReadOnlyThroughContract(typeid(TProfissionalTecnico));
    Suite::Comum::TSuiteXDataServerModule::ReadOnlyThroughContract(typeid(TTipoRegularidadeFiscal));
}

} // namespace Suite::Compras

// The bids-and-contracts module's registration.
#include "Quv.Registration.h"

#include "Administracao.Registration.h"
#include "Compras.Registration.h"
#include "Kuz.Registration.h"
#include "Quv.Entidades.h"

namespace Suite::Quv {

// Runs the registrations of three other modules before its own entities; Protocolo calls the
// administration one too, so that one must tolerate repeated calls.
void RegisterQuvClasses() {
    Suite::Administracao::RegisterAdministracaoClasses();
    Suite::Compras::RegisterComprasClasses();
    Suite::Kuz::RegisterKuzClasses();
    RegisterQuvEntities();
}

} // namespace Suite::Quv

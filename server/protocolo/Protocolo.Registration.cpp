// The protocol module's registration.
#include "Protocolo.Registration.h"

#include "Administracao.Registration.h"
#include "Protocolo.Entidades.h"

namespace Suite::Protocolo {

void RegisterProtocoloClasses() {
    Suite::Administracao::RegisterAdministracaoClasses();
    RegisterProtocoloEntities();
}

} // namespace Suite::Protocolo

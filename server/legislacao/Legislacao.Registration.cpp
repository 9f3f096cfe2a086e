// The Legislacao module's registration.
#include "Legislacao.Registration.h"

#include "Legislacao.Entidades.h"

namespace Suite::Legislacao {

void RegisterLegislacaoClasses() {
    RegisterLegislacaoEntities();
}

} // namespace Suite::Legislacao

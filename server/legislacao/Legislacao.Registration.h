// The Legislacao module's registration: its entities, after the shared registers they refer to.
#pragma once

namespace Suite::Legislacao {

// Calling it again does nothing.
void RegisterLegislacaoClasses();

} // namespace Suite::Legislacao

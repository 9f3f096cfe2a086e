// The administration module's registration: entities and the data service of the levels.
#pragma once

namespace Suite::Administracao {

// Calling it again does nothing.
void RegisterAdministracaoClasses();

} // namespace Suite::Administracao

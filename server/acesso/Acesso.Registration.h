// The access module's one registration function for its services, which a program calls at start after the
// access entities and before it builds the modules.
#pragma once

namespace Suite::Acesso {

// The data-service classes and the contracts of the login and own-account services (the entity-set contracts
// come from the entity-set catalogue). Calling it again does nothing.
void RegisterAcessoServices();

} // namespace Suite::Acesso

// The registers module's one registration function, which the program calls at start.
#pragma once

namespace Zuv::Registers {

// Declares the parameters, taxpayer and city data services to the class registry with the interfaces they
// implement, so that the container resolves IParametroService, IContribuinteService and ICidadeService and
// the typed data-access contracts of their entities to them. Calling it again does nothing.
void RegisterRegistersClasses();

} // namespace Zuv::Registers

// The payment-slip module's one registration function, which the program calls at start.
#pragma once

namespace Zuv::Dam {

// Declares the DAM and revenue data services to the class registry with the interfaces they implement, so
// that the container resolves IDamService and IReceitaService and the typed data-access contracts of their
// entities to them. Calling it again does nothing.
void RegisterDamClasses();

} // namespace Zuv::Dam

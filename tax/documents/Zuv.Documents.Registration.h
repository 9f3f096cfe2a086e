// The documents module's one registration function, which the program calls at start.
#pragma once

namespace Zuv::Documents {

// Declares the business permit, ITBI and occupancy certificate services to the class registry with the
// contracts they implement, so that the container resolves IAlvaraService, IItbiService and IHabiteService
// (and the typed data-access contracts of their entities) to them. Calling it again does nothing.
void RegisterDocumentsClasses();

} // namespace Zuv::Documents

// The payroll module's one registration function, which a program calls at start before it builds the
// modules.
#pragma once

namespace Suite::JuxSync {

// The payroll entities and the upload contract (the entity-set contracts come from the entity-set
// catalogue). Calling it again does nothing.
void RegisterJuxSyncClasses();

} // namespace Suite::JuxSync

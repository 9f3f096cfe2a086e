// The Kuz module's registration: its entities, after the shared registers they refer to.
#pragma once

namespace Suite::Kuz {

// Calling it again does nothing.
void RegisterKuzClasses();

} // namespace Suite::Kuz

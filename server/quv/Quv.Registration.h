// The Quv module's registration: its entities, after the shared registers they refer to.
#pragma once

namespace Suite::Quv {

// Calling it again does nothing.
void RegisterQuvClasses();

} // namespace Suite::Quv

// The Censo module's registration: its entities, after the shared registers they refer to.
#pragma once

namespace Suite::Censo {

// Calling it again does nothing.
void RegisterCensoClasses();

} // namespace Suite::Censo

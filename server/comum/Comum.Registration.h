// The shared registers' one registration function, which a program calls at start before it builds a mapping.
#pragma once

namespace Suite::Comum {

// Registers the shared register entities with the mapper (parents before their subclasses) and the
// framework's key generators they name. Calling it again does nothing.
void RegisterComumClasses();

} // namespace Suite::Comum

// The purchases module's registration: its entities, after the shared registers they derive from.
#pragma once

namespace Suite::Compras {

// Calling it again does nothing.
void RegisterComprasClasses();

} // namespace Suite::Compras

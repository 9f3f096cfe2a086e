// The public-accounting modules' registration: entities, data services and the preference contract.
#pragma once

namespace Suite::Wox {

// Registers the shared registers first (the parents of the creditor, its account and the entity's address),
// then the module's classes. Call it before the modules are built; calling it again does nothing.
void RegisterWoxClasses();

} // namespace Suite::Wox

// The entity-set instances of the suite's server modules: the typed data-access objects, data-service bases
// and REST data services compiled once here from Server.Instances.decl, and the registration of their
// contracts.
#pragma once

namespace Suite::Instances {

// Declares the REST contract of every served set (name, GUID, models, permission mark, its six operations) to
// the REST layer, so that a module of one of its models routes it. Call it before the modules are built;
// calling it again does nothing.
void RegisterServerInstanceClasses();

} // namespace Suite::Instances

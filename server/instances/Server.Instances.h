// The entity-set instances of the suite's server modules: the typed data-access objects, data-service bases
// and REST data services compiled once here from Server.Instances.decl, and the registration of their
// contracts.
#pragma once

namespace Suite::Instances {

// Declares the REST contract of every served set (name, GUID, models, permission mark, its six operations) to
// the REST layer, so that a module of one of its models routes it, and the contracts that no class implements
// without operations, so that no module routes them. Call it before the modules are built; calling it again
// does nothing.
void RegisterServerInstanceClasses();

// Binds every named data service of a served set to its one implementing class in the process container, a
// new instance per resolve, so that no request registers one; the plain sets leave the container untouched.
// The modules' registration functions must have run; EVantrelCoreException when an interface has no
// implementing class or more than one. Calling it again does nothing.
void RegisterServerDataServices();

} // namespace Suite::Instances

// The mapper's plug-ins for the framework's key generators.
#pragma once

namespace Vantrel::Persistence {

// Registers "TSmartGuid36Generator" and "THiLo32SequenceGenerator" with the mapper's generator registry, so
// that a mapping may name either class as its key generator. A program calls it at start, before the first
// save (the domain model's registration calls it, and so does every log record made); calling it again does
// nothing.
void RegisterIdGenerators();

} // namespace Vantrel::Persistence

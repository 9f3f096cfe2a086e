// The taxation model's one registration function, which a program calls at start before it builds a mapping.
#pragma once

namespace Zuv::Model {

// Registers every entity class of the models "Zuv", "Security" and "Log" and the two classes registered by
// name with the mapper, the key generator "TSmartGuid36Generator" that the parameter rows need, and the
// classes with the class registry. Calling it again does nothing.
void RegisterModelClasses();

} // namespace Zuv::Model

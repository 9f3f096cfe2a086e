// The Protocolo module's registration: its entities, after the shared registers they refer to.
#pragma once

namespace Suite::Protocolo {

// Calling it again does nothing.
void RegisterProtocoloClasses();

} // namespace Suite::Protocolo

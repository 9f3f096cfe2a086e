// The shell's class registrations for the class registry.
#pragma once

namespace Zuv::App {

// The configuration classes and the audit sink, with the interfaces they implement. Calling again does nothing.
void RegisterAppClasses();

} // namespace Zuv::App

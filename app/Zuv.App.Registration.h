// The shell's class registrations for the class registry.
#pragma once

namespace Zuv::App {

// The configuration classes, the audit sink, the access control with its managers and permission tree, the
// log manager and the security and log data services, with the interfaces they implement. Calling again does
// nothing.
void RegisterAppClasses();

} // namespace Zuv::App

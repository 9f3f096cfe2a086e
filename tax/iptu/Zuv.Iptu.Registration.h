// The IPTU module's one registration function, which the program calls at start.
#pragma once

namespace Zuv::Iptu {

// Declares the property, fiscal-year, batch and assessment data services to the class registry with the
// interfaces they implement; the fiscal-year and assessment services are built with their service fields
// filled from the container. Calling it again does nothing.
void RegisterIptuClasses();

} // namespace Zuv::Iptu

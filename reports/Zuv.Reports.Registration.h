// The report module's one registration function, which the program calls at start after the application
// shell's.
#pragma once

namespace Zuv::Reports {

// Registers the report templates of this module in the report catalogue (each listing and document adds its
// own line here) and the module's classes with the class registry. Calling it again does nothing.
void RegisterReportsClasses();

} // namespace Zuv::Reports

// The register windows' one registration function, which the program calls at start after the shell's.
#pragma once

namespace Zuv::Ui::Registers {

// Registers every small register screen and the SELIC table with the form manager under its class name, so
// the main window's menu opens them, and the property cancellation dialog, which opens modally by its name.
// Calling it again does nothing.
void RegisterRegistersUiClasses();

} // namespace Zuv::Ui::Registers

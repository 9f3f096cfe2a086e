// The DIRF export window's one registration function, which the program calls at start after the shell's.
#pragma once

namespace Zuv::Ui::Dirf {

// Lets the main window open TFDirfAnual by its class name, as a child window. Calling it again does nothing.
void RegisterDirfUiClasses();

} // namespace Zuv::Ui::Dirf

// The desktop program's start on Qt: the workstation's installation (data folder, local database server,
// first run) with its preparation window, the modules' registrations, the login and the main window up to the
// end of its message loop. The program's entry block hands in the registrations of the libraries above this
// one.
#pragma once
#include <functional>

namespace Zuv::Ui {

// Runs the program and returns its exit code: 2 without a screen (the reason on the standard error), 1 when
// the installation could not be prepared (the reason also in a message box). ARegisterModules makes the
// modules' registrations, each after those it builds on, once the installation is ready and before the
// shell's screens and login windows are installed. argc and argv must outlive the call.
int RunDesktopProgram(int& argc, char** argv, const std::function<void()>& ARegisterModules);

} // namespace Zuv::Ui

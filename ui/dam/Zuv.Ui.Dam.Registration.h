// The payment-slip windows' one registration function, which the program calls at start after the shell's.
#pragma once

namespace Zuv::Ui::Dam {

// Gives the slip services their window parts of the host: the save dialog of the revenue export and the IPTU
// slips list. Calling it again does nothing.
void RegisterDamUiClasses();

} // namespace Zuv::Ui::Dam

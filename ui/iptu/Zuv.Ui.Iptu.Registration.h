// The IPTU windows' one registration function, which the program calls at start after the shell's.
#pragma once

namespace Zuv::Ui::Iptu {

// Registers the IPTU screens with the form manager by class name ("TFParametrosImovelIPTU", "TFIPTUs").
// Calling it again does nothing.
void RegisterIptuUiClasses();

}

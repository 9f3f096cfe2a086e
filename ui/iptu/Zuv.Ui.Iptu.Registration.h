// The IPTU windows' one registration function, which the program calls at start after the shell's.
#pragma once
#include <string>
#include <vector>
#include "Vantrel.UI.Base.Types.h"

namespace Zuv::Iptu {
struct RFormCadastroPedido;
}

namespace Zuv::Ui::Iptu {

// Registers the IPTU screens with the form manager by class name ("TFParametrosImovelIPTU", "TFIPTUs",
// "TFEscolherPeriodoIPTU") and the property register window ("TFCadImovel") as the services' opener.
// Calling it again does nothing.
void RegisterIptuUiClasses();

// The form manager's mode members by their names; an unknown name is an error.
Zuv::Ui::TModo ModoPorNomes(const std::vector<std::string>& ANomes);
// The property register window of a service's request: modal (returns once closed) or as MDI child; the
// request's after-close procedure runs once when it has closed.
void AbrirCadImovel(const Zuv::Iptu::RFormCadastroPedido& APedido);

} // namespace Zuv::Ui::Iptu

// The payment-slip windows' one registration function, which the program calls at start after the shell's.
#pragma once

namespace Zuv::Ui::Dam {

// Gives the slip services their window parts of the host: the save dialog of the revenue export and the IPTU
// slips list. Registers the slip windows with the form manager by class name: "TFCadDAM" (the register screen
// as MDI child, with the request's data-access object, slip, mode and procedures), "TFDAMsIPTU" (MDI child;
// the before-show procedure sets its batch or property), and the modal "TFBaixarDAM" and
// "TFAlterarVencimentoDAM" (for the request's slip: its id; its original due date, else its due date, and its
// installment value), "TFRetornosBancario" and "TFArquivoRetorno". A modal window's before-show procedure
// gets it before it shows, its after-close procedure after its run while it still lives (the answers, the
// result). The callers check the permissions. Calling it again does nothing.
void RegisterDamUiClasses();

} // namespace Zuv::Ui::Dam

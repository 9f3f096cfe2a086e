// The service invoice windows' one registration function, which the program calls at start after the shell's.
#pragma once

namespace Zuv::Ui::Nfse {

// Installs "Opções de Impressão" as the invoice service's print-options dialog and registers with the form
// manager by class name: "TFNotasFiscais" (MDI child), "TFEscolherPeriodoNotasEmitidas" (modal, the report by
// provider), "TFEscolherPeriodoNotasEmitidasTomador" (the same dialog for the report by taker) and
// "TFEscolherPeriodoValorNotasEmitidas" (modal), each filter printing its report after OK. Calling it again
// does nothing.
void RegisterNfseUiClasses();

} // namespace Zuv::Ui::Nfse

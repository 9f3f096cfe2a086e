// The registration of the document windows: "TFImprimirAlvara", "TFImprimirITBI", "TFImprimirHabite" and the
// clearance certificate's "TFCadCertidaoNegativa" open by class name through the form manager, and the
// document services' print options are asked through the first three.
#pragma once

namespace Zuv::Ui::Documents {

// Once per process, after RegisterUiClasses. The print options open modally: the request's before-show
// procedure gets the dialog before it shows (to preset its document's choice), its after-close procedure gets
// it after its run while it still lives (to read the answers and the result).
void RegisterDocumentsUiClasses();

} // namespace Zuv::Ui::Documents

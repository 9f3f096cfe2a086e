// The registration of the document windows: "TFImprimirAlvara" opens by class name through the form manager.
#pragma once

namespace Zuv::Ui::Documents {

// Once per process, after RegisterUiClasses. The permit's print options open modally: the request's before-show
// procedure gets the dialog before it shows (to preset ed_alvara), its after-close procedure gets it after its run
// while it still lives (to read the answers and the result).
void RegisterDocumentsUiClasses();

}

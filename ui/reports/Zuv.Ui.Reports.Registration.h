// The registration of the listing dialogs: "TFImprimirDIRF" opens by class name through the form manager.
#pragma once

namespace Zuv::Ui::Reports {

// Once per process, after RegisterUiClasses. The DIRF listing's dialog opens modally and, when confirmed,
// launches the listing its answers choose.
void RegisterReportsUiClasses();

} // namespace Zuv::Ui::Reports

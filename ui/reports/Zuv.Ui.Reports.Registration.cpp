// The registration of the listing dialogs: "TFImprimirDIRF" opens by class name through the form manager.
#include "Zuv.Ui.Reports.Registration.h"
#include <mutex>
#include "UFImprimirDIRF.h"
#include "Vantrel.UI.FormManager.h"

namespace Zuv::Ui::Reports {

void RegisterReportsUiClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        FormManager().RegistrarTela("TFImprimirDIRF", [](TFormManager& AManager, const TFormCadastroEntry&) {
            ImprimirDIRFDoMenu(AManager.MdiHostWindow());
            return static_cast<QWidget*>(nullptr);
        });
    });
}

} // namespace Zuv::Ui::Reports

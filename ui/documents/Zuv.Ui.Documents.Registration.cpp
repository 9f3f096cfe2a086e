#include "Zuv.Ui.Documents.Registration.h"
#include <mutex>
#include "UFImprimirAlvara.h"
#include "Vantrel.UI.FormManager.h"

namespace Zuv::Ui::Documents {

void RegisterDocumentsUiClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        FormManager().RegistrarTela("TFImprimirAlvara", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) {
            TFImprimirAlvara dialogo(AManager.MdiHostWindow());
            if (AEntry.BeforeShowProc)
                AEntry.BeforeShowProc(TBeforeShowArgs(&dialogo));
            dialogo.exec();
            if (AEntry.AfterCloseProc)
                AEntry.AfterCloseProc(TAfterCloseArgs(&dialogo));
            return static_cast<QWidget*>(nullptr);
        });
    });
}

}

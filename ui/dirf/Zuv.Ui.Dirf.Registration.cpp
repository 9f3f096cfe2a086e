// The DIRF export window's one registration function, which the program calls at start after the shell's.
#include "Zuv.Ui.Dirf.Registration.h"

#include <mutex>
#include "UFDirfAnual.h"
#include "Vantrel.UI.FormManager.h"

namespace Zuv::Ui::Dirf {

void RegisterDirfUiClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        FormManager().RegistrarTela("TFDirfAnual",
                                    [](TFormManager& AManager, const TFormCadastroEntry&) -> QWidget* {
                                        return AManager.ShowMDIChild<TFDirfAnual>();
                                    });
    });
}

} // namespace Zuv::Ui::Dirf

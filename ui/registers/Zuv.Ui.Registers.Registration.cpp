#include "Zuv.Ui.Registers.Registration.h"
#include <mutex>
#include "Entidades.Zuv.h"
#include "UFCadRegistro.h"
#include "UFCadContribuintes.h"
#include "UFCadReceitas.h"
#include "UFCadSELIC.h"
#include "UFCadTomadores.h"
#include "Vantrel.UI.FormManager.h"

namespace Zuv::Ui::Registers {

void RegisterRegistersUiClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& manager = FormManager();
#define ZUV_TELA_CADASTRO(F, E)                                                                              \
    manager.RegistrarTela(#F, [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {     \
        return AManager.ShowMDIChild<Zuv::Model::E, F>(AEntry);                                              \
    });
#include "Zuv.Ui.Registers.Telas.inc"
#undef ZUV_TELA_CADASTRO
        manager.RegistrarTela("TFCadSELIC",
                              [](TFormManager& AManager, const TFormCadastroEntry&) -> QWidget* {
                                  return AManager.ShowMDIChild<TFCadSELIC>();
                              });
        manager.RegistrarTela("TFCadContribuintes", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
            return AManager.ShowMDIChild<Zuv::Model::TContribuinte, TFCadContribuintes>(AEntry);
        });
        manager.RegistrarTela("TFCadReceitas", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
            return AManager.ShowMDIChild<Zuv::Model::TReceita, TFCadReceitas>(AEntry);
        });
        manager.RegistrarTela("TFCadTomadores", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
            return AManager.ShowMDIChild<Zuv::Model::TTomador, TFCadTomadores>(AEntry);
        });
    });
}

} // namespace Zuv::Ui::Registers

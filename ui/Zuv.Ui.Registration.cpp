// The user-interface framework's registrations: the screens it brings, opened by class name.
#include "Zuv.Ui.Registration.h"
#include <mutex>
#include "Entidades.Security.h"
#include "UFCadGrupos.h"
#include "UFCadUsuarios.h"
#include "UFConfiguracaoConexaoCliente.h"
#include "UFPermissoesGrupos.h"
#include "Vantrel.UI.FormManager.h"

namespace Zuv::Ui {

namespace {

// The form is built on the stack with the MDI host window as parent, and exec holds the caller
// until the user closes it, so it is gone when this returns. The null result stands for that:
// unlike ShowMDIChild, there is no open child to hand back.
template <class F> QWidget* Modal(TFormManager& AManager) {
    F form(AManager.MdiHostWindow());
    form.exec();
    return nullptr;
}

} // namespace

void RegisterUiClasses() {
    static std::once_flag once;
    // call_once makes a second caller, on another thread too, wait for the first and then skip the
    // block. If a registration throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        auto& manager = FormManager();
        manager.RegistrarTela("TFCadUsuarios",
                              [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                                  return AManager.ShowMDIChild<Zuv::Model::TUsuario, TFCadUsuarios>(AEntry);
                              });
        manager.RegistrarTela("TFCadGrupos",
                              [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                                  return AManager.ShowMDIChild<Zuv::Model::TGrupo, TFCadGrupos>(AEntry);
                              });
        // A modal window takes nothing from the request, hence the unnamed entry parameter.
        manager.RegistrarTela("TFPermissoesGrupos", [](TFormManager& AManager, const TFormCadastroEntry&) {
            return Modal<TFPermissoesGrupos>(AManager);
        });
        manager.RegistrarTela("TFConfiguracaoConexaoCliente",
                              [](TFormManager& AManager, const TFormCadastroEntry&) {
                                  return Modal<TFConfiguracaoConexaoCliente>(AManager);
                              });
    });
}

} // namespace Zuv::Ui

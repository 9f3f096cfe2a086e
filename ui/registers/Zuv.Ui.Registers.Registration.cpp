// The register windows' one registration function, which the program calls at start after the shell's.
#include "Zuv.Ui.Registers.Registration.h"
#include <mutex>
#include "Entidades.Zuv.h"
#include "UFCadRegistro.h"
#include "UFCadContribuintes.h"
#include "UFCadReceitas.h"
#include "UFCadSELIC.h"
#include "UFCancelarImovel.h"
#include "UFCadTomadores.h"
#include "UFListasCadastros.h"
#include "UFParametrosEmpresa.h"
#include "DataService.Interfaces.h"
#include "Platform.Di.Container.h"
#include "UFEscolherPeriodo.h"
#include "Vantrel.UI.ButtonEdit.Manager.h"
#include "Vantrel.UI.FormManager.h"

namespace Zuv::Ui::Registers {

// Registers a factory under each screen's class name with the form manager, so a screen can later
// be opened by that name. Nothing is opened here: the lambdas run when the manager is asked for a
// screen and receive the caller's entry. Most of them pass the entry on to an MDI child, while the
// cancellation dialog runs modally and the parameters form first completes its entry with a row
// and a data access. The step also installs the taxpayer lookup used by the listing dialogs.
void RegisterRegistersUiClasses() {
    static std::once_flag once;
    // A second caller arriving during the first run waits for it to end. If the run throws, the
    // flag stays unset and the next call starts the registrations again from the top.
    std::call_once(once, [] {
        auto& manager = FormManager();
// The included list expands to one registration for each of its entries: F is the window class
// and, as #F, also its registered name, while E is its entity in Zuv::Model. The macro must be
// defined before the include.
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
        // The cancellation dialog runs modally: the caller's before-show procedure gets it before it shows,
        // its after-close procedure after the run while it still lives (to read the result and the reason).
        manager.RegistrarTela("TFCancelarImovel",
                              [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                                  // The dialog lives on this call's stack, so both procedures get
                                  // a pointer that is valid only until the lambda returns; neither
                                  // may keep it.
                                  TFCancelarImovel dialogo(AManager.MdiHostWindow());
                                  if (AEntry.BeforeShowProc)
                                      AEntry.BeforeShowProc(TBeforeShowArgs(&dialogo));
                                  dialogo.exec();
                                  if (AEntry.AfterCloseProc)
                                      AEntry.AfterCloseProc(TAfterCloseArgs(&dialogo));
                                  // Null because the dialog is destroyed on return and leaves no
                                  // window to hand back.
                                  return nullptr;
                              });
        manager.RegistrarTela(
            "TFCadContribuintes", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                return AManager.ShowMDIChild<Zuv::Model::TContribuinte, TFCadContribuintes>(AEntry);
            });
        manager.RegistrarTela("TFCadReceitas",
                              [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                                  return AManager.ShowMDIChild<Zuv::Model::TReceita, TFCadReceitas>(AEntry);
                              });
        manager.RegistrarTela("TFCadastroEconomico",
                              [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                                  // This window is opened without an entity type, so just the two
                                  // procedures are taken from the entry.
                                  return AManager.ShowMDIChild<TFCadastroEconomico>(AEntry.BeforeShowProc,
                                                                                    AEntry.AfterCloseProc);
                              });
        manager.RegistrarTela(
            "TFImoveis", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                return AManager.ShowMDIChild<TFImoveis>(AEntry.BeforeShowProc, AEntry.AfterCloseProc);
            });
        manager.RegistrarTela("TFCadTomadores",
                              [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                                  return AManager.ShowMDIChild<Zuv::Model::TTomador, TFCadTomadores>(AEntry);
                              });
        // The shell's listing dialogs find their taxpayer through this register.
        SetVinculoContribuinteEscolha(
            [](Platform::Widgets::TButtonEdit* AEdit, TProcButtonEditRegister ARegistro) {
                ButtonEditManager().RegistrarButtonEdit<Zuv::Model::TContribuinte, TFCadContribuintes>(
                    AEdit, true, std::move(ARegistro));
            });
        // The parameters form opens on the one row, with the service it was read through as its data access.
        manager.RegistrarTela(
            "TFParametrosEmpresa", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                // A copy, because the caller's entry is const; what is filled in below does not
                // reach the caller, and the next opening reads the row afresh.
                TFormCadastroEntry entry = AEntry;
                // A caller that brings its own data access keeps it, together with the entity it
                // chose.
                if (!entry.DAO) {
                    auto servico = Platform::Di::GlobalContainer().Resolve<Zuv::Model::IParametroService>();
                    // Without a row the entity stays as the caller passed it, but the service is
                    // still set as data access below.
                    if (auto linha = servico->getParametroFromDB())
                        entry.Entity = Platform::Orm::TObjectRef::Of(linha);
                    entry.DAO = servico;
                }
                return AManager.ShowMDIChild<Zuv::Model::TParametro, TFParametrosEmpresa>(entry);
            });
    });
}

} // namespace Zuv::Ui::Registers

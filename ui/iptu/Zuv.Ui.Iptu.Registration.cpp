// The IPTU windows' registration.
#include "Zuv.Ui.Iptu.Registration.h"
#include <mutex>
#include "UDMIPTU.h"
#include "DataService.Imovel.h"
#include "Entidades.Zuv.h"
#include "UFCadImovel.h"
#include "UFEscolherPeriodoIPTU.h"
#include "UFIPTUDialogos.h"
#include "UFIPTUs.h"
#include "UFParametrosImovelIPTU.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Zuv.Iptu.Shell.h"

namespace Zuv::Ui::Iptu {

// Turns named requests into IPTU windows. RegisterIptuUiClasses gives the IPTU shell
// AbrirCadImovel as its opener for the property register, and gives the form manager one opener
// per class name. AbrirCadImovel translates a service's request into a TFormCadastroEntry, with
// ModoPorNomes reading the mode names, and passes it to the form manager as a modal window or an
// MDI child. An unknown mode name throws before any window is shown.
TModo ModoPorNomes(const std::vector<std::string>& ANomes) {
    using E = TStateOfVisualComponents;
    // Built on the first call and kept. Lookups are case-sensitive, so "ModoBusca" is not found.
    static const std::map<std::string, E> membros{{"modoCadastro", E::modoCadastro},
                                                  {"modoBusca", E::modoBusca},
                                                  {"modoSomenteBusca", E::modoSomenteBusca},
                                                  {"modoPopup", E::modoPopup},
                                                  {"modoInsercao", E::modoInsercao},
                                                  {"modoEdicao", E::modoEdicao},
                                                  {"modoVisualizacao", E::modoVisualizacao},
                                                  {"pnlGrid", E::pnlGrid},
                                                  {"pnlBotoes", E::pnlBotoes},
                                                  {"pnlCadastro", E::pnlCadastro},
                                                  {"pnlPopup", E::pnlPopup},
                                                  {"btnNovoVisible", E::btnNovoVisible},
                                                  {"btnNovoEnabled", E::btnNovoEnabled},
                                                  {"btnEditarVisible", E::btnEditarVisible},
                                                  {"btnEditarEnabled", E::btnEditarEnabled},
                                                  {"btnCancelarVisible", E::btnCancelarVisible},
                                                  {"btnCancelarEnabled", E::btnCancelarEnabled},
                                                  {"btnDeletarVisible", E::btnDeletarVisible},
                                                  {"btnDeletarEnabled", E::btnDeletarEnabled},
                                                  {"btnSalvarVisible", E::btnSalvarVisible},
                                                  {"btnSalvarEnabled", E::btnSalvarEnabled},
                                                  {"btnImprimirVisible", E::btnImprimirVisible},
                                                  {"btnImprimirEnabled", E::btnImprimirEnabled}};
    TModo modo;
    for (const auto& nome : ANomes) {
        const auto it = membros.find(nome);
        // The throw discards what was gathered so far, so a caller gets the whole mode or none. An
        // empty list of names gives the default TModo.
        if (it == membros.end())
            throw Platform::Rtl::EArgumentException("Modo de tela desconhecido: " + nome);
        modo.Include(it->second);
    }
    return modo;
}

void AbrirCadImovel(const Zuv::Iptu::RFormCadastroPedido& APedido) {
    TFormCadastroEntry entrada;
    entrada.Titulo = APedido.Titulo;
    entrada.DAO = APedido.DAO;
    entrada.Entity = APedido.Entity;
    entrada.Modo = ModoPorNomes(APedido.Modo);
    // The lambda keeps its own copy of the fields, since it may run when the caller's request is
    // already gone.
    const auto campos = APedido.Campos;
    entrada.BeforeShowProc = [campos](const TBeforeShowArgs& AArgs) {
        auto* janela = dynamic_cast<TFCadImovel*>(AArgs.Form());
        if (!janela)
            return;
        // Only the first character counts: "Alterar" would give 'A'. The empty test has to come
        // before front(), which is undefined on an empty string.
        if (const auto it = campos.find("Comando"); it != campos.end() && !it->second.AsString().empty())
            janela->Comando() = it->second.AsString().front();
        // A missing key is not the same as false: it leaves the window's own setting as it is.
        if (const auto it = campos.find("ManterSequencial"); it != campos.end())
            janela->ManterSequencial() = it->second.AsBoolean();
    };
    // The after-close procedure runs once, however the window ended.
    auto fechou = std::make_shared<bool>(false);
    // The flag is held by shared pointer because AfterCloseProc gets a copy of this lambda while
    // the modal path calls the original. With a plain bool captured by value, each copy would run
    // the request's procedure once.
    auto aoFechar = [fechou, proc = APedido.AoFechar] {
        if (*fechou)
            return;
        *fechou = true;
        // A request may come without a procedure; calling an empty std::function would throw.
        if (proc)
            proc();
    };
    entrada.AfterCloseProc = [aoFechar](const TAfterCloseArgs&) { aoFechar(); };
    if (APedido.Modal) {
        try {
            FormManager().ShowModal<Zuv::Model::TImovel, TFCadImovel>(
                [&entrada](TFormCadastroEntry& AEntry) { AEntry = entrada; });
        } catch (...) {
            // A window that fails still runs the caller's procedure before the exception goes on.
            aoFechar();
            throw;
        }
        // Does nothing when AfterCloseProc has already run during the modal call.
        aoFechar();
    } else {
        FormManager().ShowMDIChild<Zuv::Model::TImovel, TFCadImovel>(entrada);
    }
}

void RegisterIptuUiClasses() {
    static std::once_flag once;
    // If the lambda throws, the flag stays unset and the next call runs the whole registration
    // again.
    std::call_once(once, [] {
        Zuv::Reports::TdmIPTU::SetDialogoLinhas(&DialogoLinhasCarne);
        auto& manager = Zuv::Ui::FormManager();
        Zuv::Iptu::TIptuShell::RegistrarFormCadastro(Zuv::Iptu::SFormCadastroImovel, &AbrirCadImovel);
        // The property list's "Novo Imóvel" opens the register window by its class name, on a new property.
        manager.RegistrarTela("TFCadImovel",
                              [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                                  // This opener passes the entry on; those below ignore it.
                                  return AManager.ShowMDIChild<Zuv::Model::TImovel, TFCadImovel>(AEntry);
                              });
        manager.RegistrarTela("TFParametrosImovelIPTU",
                              [](TFormManager& AManager, const TFormCadastroEntry&) -> QWidget* {
                                  return AManager.ShowMDIChild<TFParametrosImovelIPTU>();
                              });
        manager.RegistrarTela("TFIPTUs", [](TFormManager& AManager, const TFormCadastroEntry&) -> QWidget* {
            auto* form = AManager.ShowMDIChild<TFIPTUs>();
            return form;
        });
        manager.RegistrarTela("TFEscolherPeriodoIPTU", [](TFormManager& AManager, const TFormCadastroEntry&) {
            RelacaoDAMsIPTU(AManager.MdiHostWindow());
            // No window is handed back here; the cast makes the lambda's return type QWidget*.
            return static_cast<QWidget*>(nullptr);
        });
    });
}

} // namespace Zuv::Ui::Iptu

// The registration of the document windows, opened by class name through the form manager.
#include "Zuv.Ui.Documents.Registration.h"
#include <mutex>
#include <QComboBox>
#include "Entidades.Zuv.h"
#include "UFCadAlvara.h"
#include "UFCadCertidaoNegativa.h"
#include "UFCadHabite.h"
#include "UFCadITBI.h"
#include "UFImprimirAlvara.h"
#include "UFImprimirHabite.h"
#include "UFImprimirITBI.h"
#include "UFListasDocumentos.h"
#include "Vantrel.UI.FormManager.h"
#include "Zuv.Documents.Impressao.h"

namespace Zuv::Ui::Documents {

namespace {

// Registers a factory for each document window under its class name and installs the function
// through which the document services ask for print options. Dialogs run modally inside their
// factory, while the lists and the two permit forms open as MDI children. PedirImpressaoDocumento
// opens its dialog through the same registry, so the names must be registered before a service
// asks. The answers travel back through the after-close procedure, which runs while the dialog
// still exists.
template <class F> void RegistrarDialogoDocumento(const char* ANome) {
    FormManager().RegistrarTela(ANome, [](TFormManager& AManager, const TFormCadastroEntry& AEntry) {
        // The dialog lives on the stack until the factory returns, so both procedures get a live
        // object: one before exec, the other after it with the result set.
        F dialogo(AManager.MdiHostWindow());
        if (AEntry.BeforeShowProc)
            AEntry.BeforeShowProc(TBeforeShowArgs(&dialogo));
        dialogo.exec();
        if (AEntry.AfterCloseProc)
            AEntry.AfterCloseProc(TAfterCloseArgs(&dialogo));
        // The dialog is destroyed on return, so there is no window to hand back.
        return static_cast<QWidget*>(nullptr);
    });
}

// A list as MDI child with the request's procedures.
template <class F> void RegistrarListaDocumentos(const char* ANome) {
    FormManager().RegistrarTela(
        ANome, [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
            return AManager.ShowMDIChild<F>(AEntry.BeforeShowProc, AEntry.AfterCloseProc);
        });
}

// The documents' services ask their print options here: the dialog by its class name, the document's choice
// preset, the answers when it closes with "Emitir".
std::optional<Zuv::Documents::ROpcoesImpressao>
PedirImpressaoDocumento(const Zuv::Documents::RPedidoImpressao& APedido) {
    // Stays empty unless the dialog is accepted, so the caller can tell a cancelled request from
    // one with answers.
    std::optional<Zuv::Documents::ROpcoesImpressao> opcoes;
    TFormCadastroEntry entry;
    // The request is captured by copy. A window of another class fails the cast and is simply not
    // preset.
    entry.BeforeShowProc = [APedido](const TBeforeShowArgs& AArgs) {
        if (auto* dialogo = qobject_cast<TFImprimirDocumento*>(AArgs.Form()))
            dialogo->Preselecionar(APedido.MostrarDocumento ? "S" : "N");
    };
    // The local variable is captured by reference, which works because the print dialogs run
    // modally: AbrirTela returns only after this procedure has run.
    entry.AfterCloseProc = [&opcoes](const TAfterCloseArgs& AArgs) {
        auto* dialogo = qobject_cast<TFImprimirDocumento*>(AArgs.Form());
        if (dialogo && dialogo->result() == QDialog::Accepted)
            opcoes = Zuv::Documents::ROpcoesImpressao{dialogo->ImprimirDocumento, dialogo->ImprimirDam,
                                                      dialogo->DamFolhaSeparada};
    };
    FormManager().AbrirTela(APedido.Janela, entry);
    return opcoes;
}

} // namespace

void RegisterDocumentsUiClasses() {
    static std::once_flag once;
    // Later calls skip the registrations, and a concurrent one waits for the first to finish. If
    // the block throws, the flag stays unset and the next call runs the block again from its
    // start.
    std::call_once(once, [] {
        RegistrarDialogoDocumento<TFImprimirAlvara>("TFImprimirAlvara");
        RegistrarDialogoDocumento<TFImprimirITBI>("TFImprimirITBI");
        RegistrarDialogoDocumento<TFImprimirHabite>("TFImprimirHabite");
        RegistrarDialogoDocumento<TFCadCertidaoNegativa>("TFCadCertidaoNegativa");
        FormManager().RegistrarTela(
            "TFCadAlvara", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                return AManager.ShowMDIChild<Zuv::Model::TAlvara, TFCadAlvara>(AEntry);
            });
        // This ShowModal takes a procedure that fills in an entry, so the whole request is copied
        // into it. Without the copy the caller's before-show and after-close procedures would be
        // lost.
        FormManager().RegistrarTela("TFCadITBI",
                                    [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                                        // The ITBI list runs its form modally.
                                        return AManager.ShowModal<Zuv::Model::TItbi, TFCadITBI>(
                                            [&AEntry](TFormCadastroEntry& APedido) { APedido = AEntry; });
                                    });
        FormManager().RegistrarTela(
            "TFCadHabite", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                return AManager.ShowMDIChild<Zuv::Model::THabite, TFCadHabite>(AEntry);
            });
        RegistrarListaDocumentos<TFAlvaras>("TFAlvaras");
        RegistrarListaDocumentos<TFITBIs>("TFITBIs");
        RegistrarListaDocumentos<TFHabites>("TFHabites");
        RegistrarListaDocumentos<TFDAMs>("TFDAMs");
        RegistrarListaDocumentos<TFCertidoesNegativas>("TFCertidoesNegativas");
    });
    // The services' print request is installed on every call, so a caller that cleared it gets it back.
    Zuv::Documents::SetDialogoImpressao(&PedirImpressaoDocumento);
}

} // namespace Zuv::Ui::Documents

#include "Zuv.Ui.Documents.Registration.h"
#include <mutex>
#include <QComboBox>
#include "UFCadCertidaoNegativa.h"
#include "UFImprimirAlvara.h"
#include "UFImprimirHabite.h"
#include "UFImprimirITBI.h"
#include "Vantrel.UI.FormManager.h"
#include "Zuv.Documents.Impressao.h"

namespace Zuv::Ui::Documents {

namespace {

template <class F>
void RegistrarDialogoDocumento(const char* ANome) {
    FormManager().RegistrarTela(ANome, [](TFormManager& AManager, const TFormCadastroEntry& AEntry) {
        F dialogo(AManager.MdiHostWindow());
        if (AEntry.BeforeShowProc)
            AEntry.BeforeShowProc(TBeforeShowArgs(&dialogo));
        dialogo.exec();
        if (AEntry.AfterCloseProc)
            AEntry.AfterCloseProc(TAfterCloseArgs(&dialogo));
        return static_cast<QWidget*>(nullptr);
    });
}

// The documents' services ask their print options here: the dialog by its class name, the document's choice
// preset, the answers when it closes with "Emitir".
std::optional<Zuv::Documents::ROpcoesImpressao> PedirImpressaoDocumento(const Zuv::Documents::RPedidoImpressao& APedido) {
    std::optional<Zuv::Documents::ROpcoesImpressao> opcoes;
    TFormCadastroEntry entry;
    entry.BeforeShowProc = [APedido](const TBeforeShowArgs& AArgs) {
        if (auto* dialogo = qobject_cast<TFImprimirDocumento*>(AArgs.Form()))
            dialogo->ed_documento->setEditText(APedido.MostrarDocumento ? QStringLiteral("S") : QStringLiteral("N"));
    };
    entry.AfterCloseProc = [&opcoes](const TAfterCloseArgs& AArgs) {
        auto* dialogo = qobject_cast<TFImprimirDocumento*>(AArgs.Form());
        if (dialogo && dialogo->result() == QDialog::Accepted)
            opcoes = Zuv::Documents::ROpcoesImpressao{dialogo->ImprimirDocumento, dialogo->ImprimirDam,
                                                      dialogo->DamFolhaSeparada};
    };
    FormManager().AbrirTela(APedido.Janela, entry);
    return opcoes;
}

}

void RegisterDocumentsUiClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegistrarDialogoDocumento<TFImprimirAlvara>("TFImprimirAlvara");
        RegistrarDialogoDocumento<TFImprimirITBI>("TFImprimirITBI");
        RegistrarDialogoDocumento<TFImprimirHabite>("TFImprimirHabite");
        RegistrarDialogoDocumento<TFCadCertidaoNegativa>("TFCadCertidaoNegativa");
        Zuv::Documents::SetDialogoImpressao(&PedirImpressaoDocumento);
    });
}

}

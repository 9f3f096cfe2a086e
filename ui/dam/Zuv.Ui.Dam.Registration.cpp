// The payment-slip windows' one registration function, which the program calls at start after the shell's.
#include "Zuv.Ui.Dam.Registration.h"
#include <mutex>
#include <QFileDialog>
#include "Entidades.Zuv.h"
#include "UFAlterarVencimentoDAM.h"
#include "UFArquivoRetorno.h"
#include "UFBaixarDAM.h"
#include "UFCadDAM.h"
#include "UFDAMsIPTU.h"
#include "UFRetornosBancario.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Janelas.h"
#include "Zuv.Dam.Host.h"

namespace Zuv::Ui::Dam {

namespace {

using Zuv::Ui::TFormCadastroEntry;
using Zuv::Ui::TFormManager;

// A modal window's run for a request: the before-show procedure, the run, the after-close procedure.
QWidget* ExecutarModal(QDialog& AJanela, const TFormCadastroEntry& AEntry) {
    // Runs before exec so that what the caller sets on the window is there when it shows. Either
    // procedure may be empty and is then skipped.
    if (AEntry.BeforeShowProc)
        AEntry.BeforeShowProc(Zuv::Ui::TBeforeShowArgs(&AJanela));
    // exec returns when the window closes, but the window object is a local of the calling lambda
    // and still exists, so the after-close procedure can read its results.
    AJanela.exec();
    if (AEntry.AfterCloseProc)
        AEntry.AfterCloseProc(Zuv::Ui::TAfterCloseArgs(&AJanela));
    // The window is destroyed as soon as the calling lambda returns, so no pointer to it may be
    // handed out.
    return nullptr;
}

// The request's slip; a request without one is refused before a window opens.
std::shared_ptr<Zuv::Model::TDam> DamDoPedido(const TFormCadastroEntry& AEntry, const char* ATela) {
    // Assigned is tested before As is called. A request with no entity and one whose entity gives
    // no slip end in the same exception, which names the screen.
    auto dam = AEntry.Entity.Assigned() ? AEntry.Entity.As<Zuv::Model::TDam>() : nullptr;
    if (!dam)
        throw Platform::Rtl::EArgumentException(std::string(ATela) + ": nenhum DAM informado.");
    return dam;
}

// Each entry builds its window when the request arrives, not at registration, so registering costs
// no window and each request gets a fresh modal dialog.
void RegistrarTelasDam() {
    auto& manager = Zuv::Ui::FormManager();
    manager.RegistrarTela("TFCadDAM",
                          [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                              // The whole entry is passed on here, while the IPTU list below needs
                              // just the two procedures.
                              return AManager.ShowMDIChild<Zuv::Model::TDam, TFCadDAM>(AEntry);
                          });
    manager.RegistrarTela(
        "TFDAMsIPTU", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
            return AManager.ShowMDIChild<TFDAMsIPTU>(AEntry.BeforeShowProc, AEntry.AfterCloseProc);
        });
    manager.RegistrarTela("TFBaixarDAM", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) {
        // The slip is fetched as a constructor argument, so a request without one throws before
        // the dialog exists. The dialog receives the id alone.
        TFBaixarDAM janela(DamDoPedido(AEntry, "TFBaixarDAM")->IdDam(), nullptr, AManager.MdiHostWindow());
        return ExecutarModal(janela, AEntry);
    });
    manager.RegistrarTela("TFAlterarVencimentoDAM",
                          [](TFormManager& AManager, const TFormCadastroEntry& AEntry) {
                              const auto dam = DamDoPedido(AEntry, "TFAlterarVencimentoDAM");
                              // The original due date comes first, so a slip moved from 15/01 to
                              // 20/03 opens with 15/01 as its due date. A slip that was never
                              // moved has no original date and uses its current one.
                              const TDateTime vencimento = dam->DataVencimentoOriginal().HasValue()
                                                               ? dam->DataVencimentoOriginal().Value()
                                                               : dam->DataVencimento().ValueOrDefault();
                              TFAlterarVencimentoDAM janela(vencimento, dam->ValorParcela().ValueOrDefault(),
                                                            nullptr, AManager.MdiHostWindow());
                              return ExecutarModal(janela, AEntry);
                          });
    manager.RegistrarTela("TFRetornosBancario", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) {
        TFRetornosBancario janela(AManager.MdiHostWindow());
        return ExecutarModal(janela, AEntry);
    });
    manager.RegistrarTela("TFArquivoRetorno", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) {
        TFArquivoRetorno janela(AManager.MdiHostWindow());
        return ExecutarModal(janela, AEntry);
    });
}

} // namespace

// The guard is call_once, which also makes threads calling at the same time wait for the first. If
// the registration throws, the flag stays unset and the next call tries again.
void RegisterDamUiClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Starts from the host already set and replaces two of its functions, so whatever else it
        // holds survives when it is stored back.
        Zuv::Dam::TDamHost host = Zuv::Dam::DamHost();
        host.EscolherArquivoSalvar = [](const std::string& ATitulo, const std::string& AFiltro,
                                        const std::string& AExtensao,
                                        const std::string& ANome) -> std::optional<std::string> {
            // Qt separates the entries of a filter list with ";;", so each "|" of the given filter
            // is turned into that.
            QFileDialog dialogo(
                nullptr, QString::fromStdString(ATitulo), Zuv::Ui::PastaDosArquivos("exportacao"),
                QString::fromStdString(AFiltro).replace(QLatin1Char('|'), QStringLiteral(";;")));
            dialogo.setAcceptMode(QFileDialog::AcceptSave);
            // The suffix is added to a name typed without an extension.
            dialogo.setDefaultSuffix(QString::fromStdString(AExtensao));
            dialogo.selectFile(QString::fromStdString(ANome));
            // Cancelling gives no value, which the caller can tell apart from a chosen path. The
            // remembered folder changes only after a file was accepted.
            if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
                return std::nullopt;
            Zuv::Ui::LembrarPastaDosArquivos("exportacao", dialogo.selectedFiles().front());
            return dialogo.selectedFiles().front().toStdString();
        };
        // The type and id are captured by value, so the before-show procedure does not depend on
        // this call's arguments still existing. A type other than ID_LOTE and ID_IMOVEL sets
        // neither id.
        host.MostrarDAMsIPTU = [](const std::string& ATipo, int AId) {
            Zuv::Ui::FormManager().ShowMDIChild<TFDAMsIPTU>(
                [ATipo, AId](const Zuv::Ui::TBeforeShowArgs& AArgs) {
                    // The procedure receives a general form; if it is not the IPTU list there is
                    // nothing to set and the window shows as it is.
                    auto* lista = dynamic_cast<TFDAMsIPTU*>(AArgs.Form());
                    if (!lista)
                        return;
                    if (ATipo == "ID_LOTE")
                        lista->id_lote = AId;
                    else if (ATipo == "ID_IMOVEL")
                        lista->id_imovel = AId;
                });
        };
        Zuv::Dam::SetDamHost(std::move(host));
        RegistrarTelasDam();
    });
}

} // namespace Zuv::Ui::Dam

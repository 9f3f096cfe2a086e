// The service invoice windows' one registration function, which the program calls at start after the shell's.
#include "Zuv.Ui.Nfse.Registration.h"
#include <mutex>
#include "DataService.NotaFiscal.h"
#include "Platform.Widgets.ButtonEdit.h"
#include "Platform.Rtl.Threads.h"
#include "UFAguarde.h"
#include "UFNotaFiscalDialogos.h"
#include "UFNotasFiscais.h"
#include "UFTesteCxGrid.h"
#include "Vantrel.UI.FormManager.h"
#include "uQtDesktopShell.h"

namespace Zuv::Ui::Nfse {

namespace {

using Zuv::Ui::TFormCadastroEntry;
using Zuv::Ui::TFormManager;

QWidget* FiltroPorPessoa(TFormManager& AManager, TQuebraRelatorio AQuebra) {
    TFEscolherPeriodoNotasEmitidas janela(AQuebra, AManager.MdiHostWindow());
    if (janela.exec() == QDialog::Accepted)
        RunGuarded([&] { janela.Presenter().Imprimir(janela.ed_quebra->text().toStdString()); });
    return nullptr;
}

} // namespace

void RegisterNfseUiClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        Zuv::Nfse::TNotaFiscalService::SetDialogoImpressao(
            [](const Zuv::Nfse::ROpcoesEmissaoNota& APresets)
                -> std::optional<Zuv::Nfse::ROpcoesEmissaoNota> {
                TFImprimirNotaFiscal janela(APresets, Zuv::Ui::FormManager().MdiHostWindow());
                if (janela.exec() != QDialog::Accepted)
                    return std::nullopt;
                return janela.Opcoes();
            });
        // The national service may take up to its time limit to answer: the window's thread keeps drawing the
        // wait window meanwhile. A call made inside another wait (or off the window's thread) runs where it
        // is.
        Zuv::Nfse::TNotaFiscalService::SetEsperaServico(
            [](const std::function<void()>& AChamada, const std::string& AMensagem) {
                if (!Platform::Rtl::TThread::IsMainThread() || TFAguarde::EmProcessamento())
                    AChamada();
                else
                    TFAguarde::ShowProcess(AChamada, AMensagem);
            });
        auto& manager = Zuv::Ui::FormManager();
        manager.RegistrarTela(
            "TFNotasFiscais", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                return AManager.ShowMDIChild<TFNotasFiscais>(AEntry.BeforeShowProc, AEntry.AfterCloseProc);
            });
        // The developer's grid test screen: no menu command opens it, only its class name.
        manager.RegistrarTela(
            "TFTesteCxGrid", [](TFormManager& AManager, const TFormCadastroEntry& AEntry) -> QWidget* {
                return AManager.ShowMDIChild<TFTesteCxGrid>(AEntry.BeforeShowProc, AEntry.AfterCloseProc);
            });
        manager.RegistrarTela("TFEscolherPeriodoNotasEmitidas",
                              [](TFormManager& AManager, const TFormCadastroEntry&) {
                                  return FiltroPorPessoa(AManager, TQuebraRelatorio::qrPrestador);
                              });
        manager.RegistrarTela("TFEscolherPeriodoNotasEmitidasTomador",
                              [](TFormManager& AManager, const TFormCadastroEntry&) {
                                  return FiltroPorPessoa(AManager, TQuebraRelatorio::qrTomador);
                              });
        manager.RegistrarTela("TFEscolherPeriodoValorNotasEmitidas",
                              [](TFormManager& AManager, const TFormCadastroEntry&) -> QWidget* {
                                  TFEscolherPeriodoValorNotasEmitidas janela(AManager.MdiHostWindow());
                                  if (janela.exec() == QDialog::Accepted)
                                      RunGuarded([&] { janela.Presenter().Imprimir(); });
                                  return nullptr;
                              });
    });
}

} // namespace Zuv::Ui::Nfse

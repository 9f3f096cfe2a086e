// The IPTU windows' registration.
#include "Zuv.Ui.Iptu.Registration.h"
#include <mutex>
#include "UDMIPTU.h"
#include "UFEscolherPeriodoIPTU.h"
#include "UFIPTUDialogos.h"
#include "UFIPTUs.h"
#include "UFParametrosImovelIPTU.h"
#include "Vantrel.UI.FormManager.h"
#include "Vantrel.UI.Grid.Manager.h"

namespace Zuv::Ui::Iptu {

void RegisterIptuUiClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        Zuv::Reports::TdmIPTU::SetDialogoLinhas(&DialogoLinhasCarne);
        auto& manager = Zuv::Ui::FormManager();
        manager.RegistrarTela("TFParametrosImovelIPTU", [](TFormManager& AManager, const TFormCadastroEntry&) -> QWidget* {
            return AManager.ShowMDIChild<TFParametrosImovelIPTU>();
        });
        manager.RegistrarTela("TFIPTUs", [](TFormManager& AManager, const TFormCadastroEntry&) -> QWidget* {
            auto* form = AManager.ShowMDIChild<TFIPTUs>();
            return form;
        });
        manager.RegistrarTela("TFEscolherPeriodoIPTU", [](TFormManager& AManager, const TFormCadastroEntry&) {
            RelacaoDAMsIPTU(AManager.MdiHostWindow());
            return static_cast<QWidget*>(nullptr);
        });
    });
}

}

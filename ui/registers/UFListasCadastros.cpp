// The taxpayer and property lists on the list frame.
#include "UFListasCadastros.h"
#include "UFCancelarImovel.h"
#include "Vantrel.UI.FormManager.h"

namespace Zuv::Ui::Registers {

TFCadastroEconomico::TFCadastroEconomico(QWidget* AParent, Zuv::Ui::TcxGridManager* AManager)
    : TFListaBase(AParent, AManager) {
    FPresenter = std::make_unique<TCadastroEconomicoPresenter>(*Grid(), Manager());
    Montar(FPresenter->Lista());
}

TFImoveis::TFImoveis(QWidget* AParent, Zuv::Ui::TcxGridManager* AManager) : TFListaBase(AParent, AManager) {
    FPresenter = std::make_unique<TImoveisPresenter>(*Grid(), Manager());
    // The cancellation dialog by its class name; its reason is read while it still lives.
    FPresenter->PedirMotivoCancelamento = []() -> std::optional<int> {
        std::optional<int> motivo;
        Zuv::Ui::TFormCadastroEntry entry;
        entry.AfterCloseProc = [&motivo](const Zuv::Ui::TAfterCloseArgs& AArgs) {
            auto* dialogo = qobject_cast<TFCancelarImovel*>(AArgs.Form());
            if (dialogo && dialogo->result() == QDialog::Accepted)
                motivo = dialogo->Motivo();
        };
        Zuv::Ui::FormManager().AbrirTela("TFCancelarImovel", entry);
        return motivo;
    };
    Montar(FPresenter->Lista());
}

} // namespace Zuv::Ui::Registers

#include "moc_UFListasCadastros.cpp"

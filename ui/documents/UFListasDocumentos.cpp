// The document and slip lists on the list frame.
#include "UFListasDocumentos.h"
#include "UFAlterarVencimentoDAM.h"
#include "UFAlterarVencimentoDAM.Presenter.h"
#include "Vantrel.UI.Grid.Server.h"

namespace Zuv::Ui::Documents {

TFListaDocumentos::TFListaDocumentos(TTipoDocumentoLista ATipo, QWidget* AParent,
                                     Zuv::Ui::TcxGridManager* AManager)
    : TFListaBase(AParent, AManager) {
    // The base constructor has already run here, so the grid and manager exist to be handed over
    // by reference. Montar takes the presenter's list, so the presenter must be created first.
    FPresenter = std::make_unique<TListaDocumentosPresenter>(ATipo, *Grid(), Manager());
    Montar(FPresenter->Lista());
}

TFDAMs::TFDAMs(QWidget* AParent, Zuv::Ui::TcxGridManager* AManager) : TFListaBase(AParent, AManager) {
    FPresenter = std::make_unique<TDAMsPresenter>(*Grid(), Manager());
    // The callback captures this form, and the presenter holding it is a member of the same form.
    FPresenter->PedirVencimento = [this](TDateTime AVencimento,
                                         const TDecimal& AValorParcela) -> std::optional<RNovoVencimento> {
        Zuv::Ui::Dam::TFAlterarVencimentoDAM dialogo(AVencimento, AValorParcela, nullptr, this);
        // Both the accepted result and the dialog presenter's own confirmation are needed;
        // otherwise the caller gets no new due date.
        if (dialogo.exec() != QDialog::Accepted || !dialogo.Presenter().Confirmado)
            return std::nullopt;
        const auto& p = dialogo.Presenter();
        // The initialisers are positional and must follow the field order of RNovoVencimento; the
        // values are copied out before the local dialog is destroyed.
        return RNovoVencimento{p.NovoVencimento, p.JurosSaida, p.MultaSaida, p.multaAplicada,
                               p.multaPorcentagem};
    };
    Montar(FPresenter->Lista());
}

TFCertidoesNegativas::TFCertidoesNegativas(QWidget* AParent, Zuv::Ui::TcxGridManager* AManager)
    : TFListaBase(AParent, AManager) {
    FPresenter = std::make_unique<TCertidoesNegativasPresenter>(*Grid(), Manager());
    Montar(FPresenter->Lista());
}

} // namespace Zuv::Ui::Documents

#include "moc_UFListasDocumentos.cpp"

// The rules of the due-date dialog, free of widgets: the late charge of the new due date, the SELIC interest,
// the applied fine percentage, the amount of the new slip and the values handed to the slip service.
#pragma once
#include <optional>
#include <string>
#include "UFBaixarDAM.Presenter.h"

namespace Zuv::Ui::Dam {

class TAlterarVencimentoPresenter {
public:
    enum class TCampo { NovoVencimento, Multa, Juros, AlterarVencimento };

    struct RDados {
        TDateTime DataVencimento;
        TDecimal ValorParcela;
        TDecimal MultaDiaria;
        std::optional<TDecimal> MultaTeto; // none: no ceiling
        TDateTime Hoje;
    };

    TAlterarVencimentoPresenter(RDados ADados, TSelicFonte ASelic);

    // On show: the new due date today when today is after the slip's due date, else none; the three fields 0.
    void Iniciar();
    // After changes of the date or the three fields. A date on or before the slip's due date has no late
    // charge and no interest. Once the user typed into the late charge or the applied fine, the late charge
    // is no longer computed.
    void Recalcular();
    void UsuarioDigitouEncargos() { FDigitouEncargos = true; }
    std::string CalcularSelic();
    // The checks of "Alterar Vencimento"; empty when the change may be confirmed.
    std::string Validar() const;
    // Copies the values into the outputs after the user confirmed.
    void Confirmar();
    TCampo Proximo(TCampo ACampo) const;

    std::optional<TDateTime> DataNovoVencimento;
    TDecimal Multa, Juros, MultaAplicadaPercentual;

    bool JurosHabilitado() const;
    TDecimal Total() const;
    std::string ValorDoDamTexto() const;
    std::string VencimentoOriginalTexto() const;
    std::string ValorAPagarTexto() const;

    // The outputs, set by Confirmar.
    bool Confirmado = false;
    TDateTime NovoVencimento;
    TDecimal JurosSaida, MultaSaida, multaAplicada;
    bool multaPorcentagem = false;

private:
    // Whether a date is after the slip's due date: the only new due dates the change accepts.
    bool Posterior(TDateTime AData) const;

    RDados FDados;
    TSelicFonte FSelic;
    bool FDigitouEncargos = false;
};

} // namespace Zuv::Ui::Dam

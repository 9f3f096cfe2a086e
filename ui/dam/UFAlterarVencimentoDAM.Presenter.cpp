// The rules of the due-date dialog, free of widgets: the new date's charges and the new slip's amount.
#include "UFAlterarVencimentoDAM.Presenter.h"

namespace Zuv::Ui::Dam {

TAlterarVencimentoPresenter::TAlterarVencimentoPresenter(RDados ADados, TSelicFonte ASelic)
    : FDados(std::move(ADados)), FSelic(std::move(ASelic)) {}

void TAlterarVencimentoPresenter::Iniciar() {
    // Today only when the change would accept it: a slip not yet due opens without a date, for the clerk to
    // type the new one, rather than with a date that shows charges and is then refused.
    const TDateTime hoje = FDados.Hoje.DatePart();
    if (Posterior(hoje))
        DataNovoVencimento = hoje;
    else
        DataNovoVencimento.reset();
    Multa = Juros = MultaAplicadaPercentual = TDecimal(0);
    Recalcular();
}

bool TAlterarVencimentoPresenter::Posterior(TDateTime AData) const {
    return AData > FDados.DataVencimento;
}

bool TAlterarVencimentoPresenter::JurosHabilitado() const {
    if (!DataNovoVencimento)
        return false;
    return MesPosterior(*DataNovoVencimento, FDados.DataVencimento);
}

void TAlterarVencimentoPresenter::Recalcular() {
    if (!DataNovoVencimento) {
        Multa = Juros = TDecimal(0);
        return;
    }
    // The charges run from the slip's own due date: a date on or before it is not late and costs nothing (the
    // days between the two dates count only forwards). What the user typed stays.
    if (!Posterior(*DataNovoVencimento)) {
        if (!FDigitouEncargos)
            Multa = TDecimal(0);
        Juros = TDecimal(0);
        return;
    }
    if (!FDigitouEncargos)
        Multa = MultaPorAtraso(Platform::Rtl::DaysBetween(*DataNovoVencimento, FDados.DataVencimento),
                               FDados.ValorParcela, FDados.MultaDiaria, FDados.MultaTeto);
}

TDecimal TAlterarVencimentoPresenter::Total() const {
    TDecimal total = FDados.ValorParcela + Multa + Juros;
    if (MultaAplicadaPercentual.Sign() > 0)
        total = total + MultaAplicadaPercentual * total / TDecimal(100);
    return total;
}

std::string TAlterarVencimentoPresenter::CalcularSelic() {
    if (!DataNovoVencimento || !Posterior(*DataNovoVencimento) || !JurosHabilitado())
        return "Informe uma data de vencimento válida!";
    return JurosSelic(FSelic, FDados.DataVencimento, *DataNovoVencimento, FDados.ValorParcela, Juros);
}

std::string TAlterarVencimentoPresenter::Validar() const {
    if (!DataNovoVencimento)
        return "Informe a nova data de vencimento";
    if (!Posterior(*DataNovoVencimento))
        return "A nova data de vencimento deve ser maior que o vencimento atual!";
    return {};
}

void TAlterarVencimentoPresenter::Confirmar() {
    Confirmado = true;
    NovoVencimento = *DataNovoVencimento;
    MultaSaida = Multa;
    JurosSaida = Juros;
    multaAplicada = MultaAplicadaPercentual;
    multaPorcentagem = MultaAplicadaPercentual.Sign() > 0;
}

TAlterarVencimentoPresenter::TCampo TAlterarVencimentoPresenter::Proximo(TCampo ACampo) const {
    switch (ACampo) {
    case TCampo::NovoVencimento:
        return TCampo::Multa;
    case TCampo::Multa:
        return TCampo::Juros;
    default:
        return TCampo::AlterarVencimento;
    }
}

std::string TAlterarVencimentoPresenter::ValorDoDamTexto() const {
    return TextoValorDam(FDados.ValorParcela);
}

std::string TAlterarVencimentoPresenter::VencimentoOriginalTexto() const {
    return TextoData(FDados.DataVencimento);
}

std::string TAlterarVencimentoPresenter::ValorAPagarTexto() const {
    return TextoValorAPagar(Total());
}

} // namespace Zuv::Ui::Dam

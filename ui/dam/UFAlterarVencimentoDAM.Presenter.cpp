#include "UFAlterarVencimentoDAM.Presenter.h"

namespace Zuv::Ui::Dam {

TAlterarVencimentoPresenter::TAlterarVencimentoPresenter(RDados ADados, TSelicFonte ASelic)
    : FDados(std::move(ADados)), FSelic(std::move(ASelic)) {}

void TAlterarVencimentoPresenter::Iniciar() {
    DataNovoVencimento = FDados.Hoje.DatePart();
    Multa = Juros = MultaAplicadaPercentual = TDecimal(0);
    Recalcular();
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
    if (!DataNovoVencimento || !(*DataNovoVencimento > FDados.DataVencimento) || !JurosHabilitado())
        return "Informe uma data de vencimento válida!";
    return JurosSelic(FSelic, FDados.DataVencimento, *DataNovoVencimento, FDados.ValorParcela, Juros);
}

std::string TAlterarVencimentoPresenter::Validar() const {
    if (!DataNovoVencimento)
        return "Informe a nova data de vencimento";
    if (!(*DataNovoVencimento > FDados.DataVencimento))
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

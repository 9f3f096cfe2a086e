// The rules of the manual settlement dialog, free of widgets: fine, interest, discount, amount and dates.
#include "UFBaixarDAM.Presenter.h"
#include "Entidades.Zuv.h"
#include "Platform.Rtl.Format.h"

namespace Zuv::Ui::Dam {

using Platform::Rtl::FormatDateTime;
using Platform::Rtl::FormatFloat;
using Platform::Rtl::TRoundingMode;

// Folds year and month into one number so a change of year compares rightly: 31/12/2023 gives
// 202312 and 01/01/2024 gives 202401, which is later although its month is smaller. Two dates in
// the same month give false whatever their days.
bool MesPosterior(TDateTime AData, TDateTime AReferencia) {
    auto anoMes = [](TDateTime d) { return Platform::Rtl::YearOf(d) * 100 + Platform::Rtl::MonthOf(d); };
    return anoMes(AData) > anoMes(AReferencia);
}

std::string TextoValorDam(const TDecimal& AValor) {
    return FormatFloat("###,###,##0.00", AValor);
}

std::string TextoData(TDateTime AData) {
    return FormatDateTime("dd/mm/yyyy", AData);
}

std::string TextoValorAPagar(const TDecimal& AValor) {
    return FormatFloat("#,0.00", AValor);
}

// With 200.00 as installment, 10 days at 0.33 % give 6.60; a ceiling of 2 % is 4.00, so the fine
// becomes 4.00.
TDecimal MultaPorAtraso(int ADias, const TDecimal& AValorParcela, const TDecimal& AMultaDiaria,
                        const std::optional<TDecimal>& AMultaTeto) {
    TDecimal multa = TDecimal(ADias) * AMultaDiaria * AValorParcela / TDecimal(100);
    // Only an absent ceiling lifts the limit; a ceiling that is present and zero brings the fine
    // down to zero.
    if (AMultaTeto) {
        const TDecimal teto = AValorParcela * *AMultaTeto / TDecimal(100);
        if (multa > teto)
            multa = teto;
    }
    // Rounding comes last, so a fine cut to the ceiling is also stored in whole cents: 12.345
    // becomes 12.35.
    return multa.Round(2, TRoundingMode::HalfAwayFromZero);
}

std::string JurosSelic(const TSelicFonte& ASelic, TDateTime AVencimento, TDateTime APagamento,
                       const TDecimal& AValorParcela, TDecimal& AJuros) {
    // AJuros is left untouched on this path, so the caller keeps the interest it had before.
    if (ASelic.FaltaMes(AVencimento, APagamento) > 0)
        return "Tabela SELIC incompleta no período entre " + FormatDateTime("mm/yyyy", AVencimento) + " e " +
               FormatDateTime("mm/yyyy", APagamento) + "!";
    // An installment of 150.00 with 3.25 % accumulated gives 4.875, rounded to 4.88.
    AJuros = (AValorParcela * ASelic.Acumulada(AVencimento, APagamento) / TDecimal(100))
                 .Round(2, TRoundingMode::HalfAwayFromZero);
    return {};
}

TBaixarDAMPresenter::TBaixarDAMPresenter(RDados ADados, TSelicFonte ASelic)
    : FDados(std::move(ADados)), FSelic(std::move(ASelic)) {}

TBaixarDAMPresenter::RDados TBaixarDAMPresenter::DadosDoDam(const Zuv::Model::TDam& ADam,
                                                            const TDecimal& AMultaDiaria,
                                                            const std::optional<TDecimal>& AMultaTeto,
                                                            TDateTime AHoje) {
    RDados dados;
    dados.ValorTotal = ADam.ValorTotal().ValueOrDefault();
    dados.ValorParcela = ADam.ValorParcela().ValueOrDefault();
    dados.Vencimento = ADam.DataVencimento().ValueOrDefault();
    dados.Emissao = ADam.DataLancamento().ValueOrDefault();
    dados.MultaDiaria = AMultaDiaria;
    dados.MultaTeto = AMultaTeto;
    // The time of day is dropped because Iniciar copies this value into the payment date. With
    // 14:30 kept, a slip due today at midnight would already count as late.
    dados.Hoje = AHoje.DatePart();
    return dados;
}

void TBaixarDAMPresenter::Iniciar() {
    DataPagamento = FDados.Hoje;
    Multa = Juros = Desconto = TDecimal(0);
    // Turns the zero fine set above into the real one when the slip is already past due, and sets
    // both flags.
    Recalcular();
}

void TBaixarDAMPresenter::Recalcular() {
    // The due date itself is not late: the comparison is strict.
    FMultaHabilitada = DataPagamento && *DataPagamento > FDados.Vencimento;
    if (!FMultaHabilitada)
        Multa = TDecimal(0);
    // Interest needs a later month, not just a later day. Due on 10/05 and paid on 20/05 has a
    // fine but no interest; paid on 01/06 it has both.
    FJurosHabilitado = DataPagamento && MesPosterior(*DataPagamento, FDados.Vencimento);
    if (!DataPagamento)
        Juros = TDecimal(0);
    if (FMultaHabilitada)
        Multa = MultaPorAtraso(Platform::Rtl::DaysBetween(*DataPagamento, FDados.Vencimento),
                               FDados.ValorParcela, FDados.MultaDiaria, FDados.MultaTeto);
}

std::string TBaixarDAMPresenter::CalcularSelic() {
    // Relies on the flag left by the last Recalcular, so that must run after the payment date
    // changes and before this call.
    if (!DataPagamento || !(*DataPagamento > FDados.Emissao) || !FJurosHabilitado)
        return "Informe uma data de pagamento válida!";
    return JurosSelic(FSelic, FDados.Vencimento, *DataPagamento, FDados.ValorParcela, Juros);
}

TDecimal TBaixarDAMPresenter::ValorAPagar() const {
    return FDados.ValorTotal + Multa + Juros - Desconto;
}

// The missing date is tested first because the later checks dereference it. A payment on the issue
// date or today passes.
std::string TBaixarDAMPresenter::Validar() const {
    if (!DataPagamento)
        return "Informe a data de pagamento";
    if (*DataPagamento > FDados.Hoje)
        return "A data de pagamento deve ser igual ou anterior a data atual!";
    if (*DataPagamento < FDados.Emissao)
        return "A data de pagamento deve ser igual ou superior a data emissão do DAM!";
    return {};
}

void TBaixarDAMPresenter::AplicarBaixa(Zuv::Model::TDam& ADam) const {
    ADam.SetDataPagamento(DataPagamento.value_or(FDados.Hoje));
    ADam.SetValorPago(ValorAPagar());
    ADam.SetMulta(Multa);
    ADam.SetJuros(Juros);
    ADam.SetDesconto(Desconto);
    ADam.SetStatus(std::string("P"));
    ADam.SetTipoBaixa(std::string("M"));
    // Both return-file fields are set to null, since this settlement is entered by hand.
    ADam.SetRetornoId(nullptr);
    ADam.SetRetornoSequencialRegistro(nullptr);
}

// Skips fields that are disabled: from the date of a slip that is not late, the next stop is the
// discount. The discount itself falls to the default and leads to the button.
TBaixarDAMPresenter::TCampo TBaixarDAMPresenter::Proximo(TCampo ACampo) const {
    switch (ACampo) {
    case TCampo::DataPagamento:
        return FMultaHabilitada ? TCampo::Multa : FJurosHabilitado ? TCampo::Juros : TCampo::Desconto;
    case TCampo::Multa:
        return FJurosHabilitado ? TCampo::Juros : TCampo::Desconto;
    case TCampo::Juros:
        return TCampo::Desconto;
    default:
        return TCampo::DarBaixa;
    }
}

std::string TBaixarDAMPresenter::ValorDoDamTexto() const {
    return TextoValorDam(FDados.ValorTotal);
}

std::string TBaixarDAMPresenter::VencimentoTexto() const {
    return TextoData(FDados.Vencimento);
}

std::string TBaixarDAMPresenter::ValorAPagarTexto() const {
    return TextoValorAPagar(ValorAPagar());
}

} // namespace Zuv::Ui::Dam

// The rules of the manual settlement dialog, free of widgets: the late fine, the SELIC interest, the
// discount, the amount to pay, the checks of the payment date and the values the settlement stores.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"

namespace Zuv::Model {
class TDam;
}

namespace Zuv::Ui::Dam {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

// The accumulated SELIC rate in percent and the count of months without a rate, between two dates.
struct TSelicFonte {
    std::function<TDecimal(TDateTime AVencimento, TDateTime APagamento)> Acumulada;
    std::function<int(TDateTime AVencimento, TDateTime APagamento)> FaltaMes;
};

// The late fine of ADias days: ADias x MultaDiaria % of the installment, at most MultaTeto % of it (no
// ceiling when the parameters hold none), in cents as its two-decimal column stores them (half away from
// zero).
TDecimal MultaPorAtraso(int ADias, const TDecimal& AValorParcela, const TDecimal& AMultaDiaria,
                        const std::optional<TDecimal>& AMultaTeto);
// "Tabela SELIC incompleta no período entre mm/yyyy e mm/yyyy!" when months lack their rate, else empty; the
// interest of the installment otherwise, in cents as the fine (half away from zero).
std::string JurosSelic(const TSelicFonte& ASelic, TDateTime AVencimento, TDateTime APagamento,
                       const TDecimal& AValorParcela, TDecimal& AJuros);

// Whether AData falls in a later month than AReferencia: the SELIC interest runs by the month.
bool MesPosterior(TDateTime AData, TDateTime AReferencia);
// What the settlement and due-date dialogs show: the slip's amount, a date, the amount to pay.
std::string TextoValorDam(const TDecimal& AValor);
std::string TextoData(TDateTime AData);
std::string TextoValorAPagar(const TDecimal& AValor);

class TBaixarDAMPresenter {
public:
    enum class TCampo { DataPagamento, Multa, Juros, Desconto, DarBaixa };

    struct RDados {
        TDecimal ValorTotal;
        TDecimal ValorParcela;
        TDateTime Vencimento;
        TDateTime Emissao;
        TDecimal MultaDiaria;
        std::optional<TDecimal> MultaTeto; // none: no ceiling
        TDateTime Hoje;                    // the database server's date
    };

    TBaixarDAMPresenter(RDados ADados, TSelicFonte ASelic);
    static RDados DadosDoDam(const Zuv::Model::TDam& ADam, const TDecimal& AMultaDiaria,
                             const std::optional<TDecimal>& AMultaTeto, TDateTime AHoje);

    // On show: payment date today, fine, interest and discount 0.
    void Iniciar();
    // After every change of the payment date, fine, interest or discount.
    void Recalcular();
    // The "SELIC" button: empty, or the message to show (the focus then goes to the payment date).
    std::string CalcularSelic();
    // The checks of "Dar Baixa", in order; empty when the settlement may be confirmed.
    std::string Validar() const;
    // Stores the settlement in the slip: the amount shown as paid, kind "M".
    void AplicarBaixa(Zuv::Model::TDam& ADam) const;
    // Enter's next field.
    TCampo Proximo(TCampo ACampo) const;

    std::optional<TDateTime> DataPagamento;
    TDecimal Multa, Juros, Desconto;

    bool MultaHabilitada() const { return FMultaHabilitada; }
    bool JurosHabilitado() const { return FJurosHabilitado; }
    TDecimal ValorAPagar() const;
    std::string ValorDoDamTexto() const;
    std::string VencimentoTexto() const;
    std::string ValorAPagarTexto() const;
    const RDados& Dados() const { return FDados; }

private:
    RDados FDados;
    TSelicFonte FSelic;
    bool FMultaHabilitada = false;
    bool FJurosHabilitado = false;
};

} // namespace Zuv::Ui::Dam

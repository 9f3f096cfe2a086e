// The SELIC rates table: one row per year and month, its value null until informed. Completes a year's months
// and writes one month's rate, each in one transaction of the given data-access object.
#pragma once
#include <memory>
#include <optional>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Decimal.h"
#include "Vantrel.Persistence.Interfaces.h"
#include "Zuv.Registers.Regras.h"

namespace Zuv::Registers {

// One month of the table.
struct RMesSelic {
    int Ano = 0;
    int Mes = 0;
    std::optional<Platform::Rtl::TDecimal> Valor;
};

class TTabelaSelic {
public:
    explicit TTabelaSelic(std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO);

    // Saves a row with a null value for each month of the year that has none; the count of rows written.
    int CriarMesesFaltantes(int AAno);
    // Checks the month against the day (TRegrasCadastro::RecusaSelic) and, when accepted, writes the value
    // (null clears it) into the month's row, made when missing. The refusal, with nothing written.
    std::optional<RRecusa> Gravar(int AAno, int AMes, const std::optional<Platform::Rtl::TDecimal>& AValor,
                                  Platform::Rtl::TDateTime AHoje);
    // Every row, as the table holds it now.
    std::vector<RMesSelic> Meses();

private:
    template <class F> void EmTransacao(F&& AWork);
    std::shared_ptr<Vantrel::Persistence::IDAO<>> FDAO;
};

} // namespace Zuv::Registers

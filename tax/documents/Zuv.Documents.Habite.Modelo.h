// The rules of the occupancy certificate's register form, free of widgets: the automatic occupancy and fee
// lines on the area, the checks before saving and the postal code kept as its digits.
#pragma once
#include <optional>
#include <string>
#include "Zuv.Documents.Alvara.Modelo.h"

namespace Zuv::Documents {

class TCadHabiteModelo {
public:
    TCadHabiteModelo(RRevenuePolicy APolitica, TRevenueLines::RFontes AFontes,
                     std::optional<int> AIdReceitaHabite);

    std::optional<TDateTime> DataEmissao, DataVencimento;
    TDecimal Area;
    bool Inserindo = false;
    std::string Status;
    bool EditorImpostoAberto = false;

    TRevenueLines& Impostos() { return FImpostos; }

    // Leaving the area (and after a duplicate): the occupancy line per square metre and the fee.
    std::optional<RRevenueRefusal> AtualizarImpostos();
    // "Salvar": due date, open editor, the occupancy revenue among the lines, in this order.
    std::optional<RRecusaCampo> ValidarHabite() const;
    // The postal code as stored: its digits only.
    static std::string CepDigitos(const std::string& ACep);

private:
    TRevenueLines FImpostos;
    std::optional<int> FIdReceitaHabite;
};

} // namespace Zuv::Documents

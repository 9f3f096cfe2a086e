// The rules of the occupancy certificate's register form, free of widgets: the area's lines and the checks.
#include "Zuv.Documents.Habite.Modelo.h"

namespace Zuv::Documents {

TCadHabiteModelo::TCadHabiteModelo(RRevenuePolicy APolitica, TRevenueLines::RFontes AFontes,
                                   std::optional<int> AIdReceitaHabite)
    : FImpostos(std::move(APolitica), std::move(AFontes)), FIdReceitaHabite(AIdReceitaHabite) {}

std::optional<RRevenueRefusal> TCadHabiteModelo::AtualizarImpostos() {
    FImpostos.Area = Area;
    FImpostos.Data = DataEmissao;
    FImpostos.PodeRecalcular = Inserindo || Status == "L";
    return Recusa(FImpostos.AtualizarImpostos(true));
}

std::optional<RRecusaCampo> TCadHabiteModelo::ValidarHabite() const {
    if (DataEmissao && DataVencimento && *DataVencimento < *DataEmissao)
        return RRecusaCampo{"A data de vencimento de ser maior ou igual a data de emissão do habite-se!",
                            "ed_data_vencimento"};
    if (EditorImpostoAberto)
        return RRecusaCampo{"Imposto/Taxa ainda não salvo!", "ed_aliquota"};
    bool temHabite = false;
    for (const auto& linha : FImpostos.Linhas())
        temHabite |= FIdReceitaHabite && linha.id_receita == *FIdReceitaHabite;
    // Without the parameter no line can be the occupancy one: the save is refused with the same message
    // instead of failing on the empty revenue.
    if (!temHabite)
        return RRecusaCampo{"Faltou informar a receita de Habite-se!", "ed_imposto"};
    return std::nullopt;
}

std::string TCadHabiteModelo::CepDigitos(const std::string& ACep) {
    std::string digitos;
    for (char c : ACep)
        if (c >= '0' && c <= '9')
            digitos += c;
    return digitos;
}

} // namespace Zuv::Documents

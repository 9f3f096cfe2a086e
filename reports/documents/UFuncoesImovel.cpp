// The launchers of a property's documents.
#include "UFuncoesImovel.h"

#include "Zuv.Reports.Launch.h"

namespace Zuv::Reports {

// Prints a property's documents, each through one TReportLaunch chain that names the template and
// permission key, passes the property's key as "id_imovel" and asks for both logos; nothing is
// printed until the closing Executar.
void TFuncoesImovel::ImprimirBCI(int id_imovel) {
    TReportLaunch("frxBCI")
        .Permissao("LAN_IMO_BCI")
        .Argumento("id_imovel", Platform::Rtl::TValue(id_imovel))
        .Logomarcas(2)
        .Titulo(TituloBCI(id_imovel))
        .Executar();
}

void TFuncoesImovel::ImprimirRequerimentoIsencao(int id_imovel) {
    TReportLaunch("frxIsencao")
        .Permissao("LAN_IMO_ISE")
        .Argumento("id_imovel", Platform::Rtl::TValue(id_imovel))
        .Logomarcas(2)
        .Titulo(TituloIsencao(id_imovel))
        .Executar();
}

} // namespace Zuv::Reports

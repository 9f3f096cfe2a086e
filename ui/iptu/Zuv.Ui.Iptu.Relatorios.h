// The printouts that the IPTU windows launch: each entry is one of the report module's launchers (the IPTU
// and property listings of TFuncoesImovel, the street and district lists of TFuncoesRelatorios). The windows
// call them through this table, so that a test may put recorders in place of the reports.
#pragma once
#include <functional>
#include <string>
#include "Platform.Rtl.DateTime.h"

namespace Zuv::Ui::Iptu {

struct RLancadoresIPTU {
    std::function<void(int AIdLote)> CadastroImobiliario, ImoveisIsentos, Proprietario, ProtocoloEntrega,
        Baixas;
    std::function<void(int AIdLancamento)> MemoriaCalculo;
    std::function<void(int AIdImovel)> BCI;
    std::function<void(Platform::Rtl::TDateTime AExercicio)> Parametros, Previo;
    std::function<void()> Logradouros, Bairros;
};

// The process's table, first bound to the report module's launchers.
RLancadoresIPTU& LancadoresIPTU();
// The launchers of the report module, as the table starts.
RLancadoresIPTU LancadoresPadraoIPTU();

// An item of the batch window's "Relatórios" menu by its caption, with the batch or assessment id or the
// exercise date the window chose for it. EArgumentException for a caption that names no printout.
void ImprimirRelatorioIPTU(const std::string& AItem, int AId, Platform::Rtl::TDateTime AData);

} // namespace Zuv::Ui::Iptu

// The IPTU windows' printouts.
#include "Zuv.Ui.Iptu.Relatorios.h"
#include <map>
#include "Platform.Rtl.Exceptions.h"
#include "UFuncoesRelatorios.h"
// The report module's property launchers (tax/iptu has a header of the same name).
#include "documents/UFuncoesImovel.h"

namespace Zuv::Ui::Iptu {

// Starts the printouts of the IPTU windows from their menu captions. ImprimirRelatorioIPTU sorts a
// caption by what its launcher takes, an id, a date or nothing, and calls the matching entry of
// the table that LancadoresIPTU holds. LancadoresPadraoIPTU fills that table on first use.
RLancadoresIPTU LancadoresPadraoIPTU() {
    using Zuv::Reports::TFuncoesImovel;
    using Zuv::Reports::TFuncoesRelatorios;
    RLancadoresIPTU l;
    l.CadastroImobiliario = &TFuncoesImovel::ImprimirCadastroImobiliario;
    l.ImoveisIsentos = &TFuncoesImovel::ImprimirImoveisIsentos;
    l.Proprietario = &TFuncoesImovel::ImprimirRelatorioProprietario;
    l.ProtocoloEntrega = &TFuncoesImovel::ImprimirProtocoloEntrega;
    l.Baixas = &TFuncoesImovel::ImprimirRelatorioBaixas;
    l.MemoriaCalculo = &TFuncoesImovel::ImprimirMemoriaCalculoIPTU;
    l.BCI = &TFuncoesImovel::ImprimirBCI;
    l.Parametros = &TFuncoesImovel::ImprimirParametrosIPTU;
    l.Previo = &TFuncoesImovel::ImprimirRelatorioPrevio;
    l.Logradouros = &TFuncoesRelatorios::ImprimirLogradouros;
    l.Bairros = &TFuncoesRelatorios::ImprimirBairros;
    return l;
}

RLancadoresIPTU& LancadoresIPTU() {
    // A replaced entry stays replaced for the rest of the process, until it is assigned again, for
    // example from LancadoresPadraoIPTU().
    static RLancadoresIPTU lancadores = LancadoresPadraoIPTU();
    return lancadores;
}

void ImprimirRelatorioIPTU(const std::string& AItem, int AId, Platform::Rtl::TDateTime AData) {
    auto& l = LancadoresIPTU();
    using TPorId = std::function<void(int)> RLancadoresIPTU::*;
    // The map is built once, so it holds member pointers and not launchers. They are applied to
    // the table at each call, and a launcher swapped in later is the one that runs.
    static const std::map<std::string, TPorId> porId{
        {"Relatório de Cadastro Imobiliário", &RLancadoresIPTU::CadastroImobiliario},
        {"Relatório de Imóveis Isentos", &RLancadoresIPTU::ImoveisIsentos},
        {"Relatório por Proprietário", &RLancadoresIPTU::Proprietario},
        {"Protocolo de Entrega de DAM's", &RLancadoresIPTU::ProtocoloEntrega},
        {"Rol de Baixas", &RLancadoresIPTU::Baixas},
        {"Memória de Cálculo do IPTU", &RLancadoresIPTU::MemoriaCalculo}};
    if (const auto it = porId.find(AItem); it != porId.end()) {
        // A known caption whose entry is empty prints nothing and raises no error.
        if (const auto& lancar = l.*(it->second))
            lancar(AId);
        return;
    }
    // Points at the table's entry, so null means "not a dated printout" while an empty function
    // means "nothing bound".
    const std::function<void(Platform::Rtl::TDateTime)>* porData = AItem == "Tabela de Parâmetros"
                                                                       ? &l.Parametros
                                                                   : AItem == "Relatório Prévio" ? &l.Previo
                                                                                                 : nullptr;
    if (porData) {
        if (*porData)
            (*porData)(AData);
        return;
    }
    const std::function<void()>* lista = AItem == "Relatório de Logradouros" ? &l.Logradouros
                                         : AItem == "Relatório de Bairros"   ? &l.Bairros
                                                                             : nullptr;
    // The last group: a caption that reached this point unmatched is in none of the three.
    if (!lista)
        throw Platform::Rtl::EArgumentException("Relatório desconhecido: " + AItem);
    if (*lista)
        (*lista)();
}

} // namespace Zuv::Ui::Iptu

// The rules of the IPTU batches and assessments window, free of widgets: the two list statements, the reload
// cycle over the grid manager, the counters, the button states, the status styles and every batch action with
// its checks in order. The window gives its two grid views; the dialogs and printouts it opens are hooks.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "Vantrel.UI.Grid.Interfaces.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "Zuv.Ui.Iptu.Comum.h"

namespace Zuv::Ui::Iptu {

// The filter of a printout taken from the assessments grid: its statement without order (values bound) and
// the order as column names with their direction.
struct RFiltroGrid {
    std::string Sql;
    TParametrosSql Params;
    std::vector<std::pair<std::string, bool>> Ordem; // column, descending
};

class TIPTUsPresenter {
public:
    TIPTUsPresenter(IGridView& ALotes, IGridView& ALancamentos, IGridManager& AManager);
    ~TIPTUsPresenter();

    static std::string SqlLotes();
    // The options the batches grid is registered with (the assessments grid takes the default ones).
    static Zuv::Ui::TViewOptions OpcoesGradeLotes();
    static std::string SqlLancamentos();
    // The style of the situation cell ("stDocumentoCancelado", "stIPTUEmitido", ...).
    static std::string EstiloLote(const std::string& AStatus);
    static std::string EstiloLancamento(const std::string& AStatus);

    // What the window opens for the presenter. A hook left empty does nothing.
    std::function<bool()> DialogoNovoLote;                                            // true on OK
    std::function<void(int AIdLancamento)> AbrirLancamento;                           // modal
    std::function<void(int AIdLote, int AIdLancamento, bool AEmitir)> AbrirProgresso; // modal
    std::function<void()> DialogoImprimirDAMs;
    std::function<void(int AIdLote, int AIdLancamento, const RFiltroGrid&)> ImprimirCarne;
    // The printouts of the "Relatórios" menu by item caption, with the batch or assessment id (or date).
    std::function<void(const std::string& AItem, int AId, TDateTime AData)> Relatorio;

    // Showing: both views registered with their reload routines and default orders, the batches loaded.
    void Abrir();
    void RecarregarLotes();
    void RecarregarLancamentos();

    std::vector<std::string> Contadores() const;
    bool BotoesLoteHabilitados() const;
    bool VerLancamentoHabilitado() const;
    bool ItensLancamentoHabilitados() const;
    int IdLancamentoAReposicionar() const { return FIdLancamento; }

    void NovoLote();
    void CancelarLote();
    void VerLancamento();
    void Processar();
    void Emitir();
    void CancelarEmissao();
    void AtualizarVencimentos();
    void DAMsIPTU();
    void Carnes();
    void ImprimirDAMs();
    // An item of the "Relatórios" menu, by its caption.
    void ItemRelatorio(const std::string& AItem);
    // The assessments grid's filter as the booklet takes it.
    RFiltroGrid FiltroLancamentos() const;

private:
    bool LoteAtivo() const;
    int IdLote() const;
    bool VerificarExercicioAberto();
    void Commit();

    IGridView& FLotes;
    IGridView& FLancamentos;
    IGridManager& FManager;
    int FIdLancamento = -1;
    bool FRecarregando = false;
};

} // namespace Zuv::Ui::Iptu

// The quick search of the slip windows' lists (Ctrl+L) over a window's grid.
#include "Zuv.Ui.Dam.Pesquisa.h"
#include "UFFiltroSimples.h"

namespace Zuv::Ui::Dam {

// The dialog lives on this function's stack, so AMostrar must finish with it before returning and
// must not keep the reference.
void AbrirPesquisa(Zuv::Ui::IGridView& AGrid, Zuv::Ui::IGridManager& AManager,
                   const std::vector<Zuv::Ui::RItemFiltroLista>& AItens, QWidget* AParent,
                   const std::function<void(Zuv::Ui::TFFiltroSimples&)>& AMostrar) {
    Zuv::Ui::TFFiltroSimples filtro(AGrid, {}, &AManager, AParent);
    // A list item without descriptions shows its codes instead, so the two lists handed over
    // match. An item whose type is none of the four named ones becomes a text search.
    for (const auto& i : AItens) {
        if (i.Tipo == "lista")
            filtro.AdicionarItemCombobox(i.Titulo, i.Campo, i.Codigos,
                                         i.Descricoes.empty() ? i.Codigos : i.Descricoes);
        else if (i.Tipo == "inteiro")
            filtro.AdicionarItemInteiro(i.Titulo, i.Campo);
        else if (i.Tipo == "data")
            filtro.AdicionarItemData(i.Titulo, i.Campo);
        else if (i.Tipo == "moeda")
            filtro.AdicionarItemCurrency(i.Titulo, i.Campo);
        else
            filtro.AdicionarItemLike(i.Titulo, i.Campo);
    }
    // With AMostrar set, exec is not called here, so nothing blocks unless AMostrar itself does.
    if (AMostrar)
        AMostrar(filtro);
    else
        filtro.exec();
}

} // namespace Zuv::Ui::Dam

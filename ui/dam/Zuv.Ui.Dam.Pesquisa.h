// The quick search of the slip windows' lists (Ctrl+L): the dialog "Selecione a Pesquisa" over a window's
// grid with the window's items, whose search becomes the grid's filter.
#pragma once
#include <functional>
#include <vector>
#include "UFListaBase.Presenter.h"

class QWidget;

namespace Zuv::Ui {
class IGridView;
class TFFiltroSimples;
} // namespace Zuv::Ui

namespace Zuv::Ui::Dam {

// Shows the dialog modally with the items in their order; AMostrar, when set, shows it instead (tests).
void AbrirPesquisa(Zuv::Ui::IGridView& AGrid, Zuv::Ui::IGridManager& AManager,
                   const std::vector<Zuv::Ui::RItemFiltroLista>& AItens, QWidget* AParent,
                   const std::function<void(Zuv::Ui::TFFiltroSimples&)>& AMostrar);

} // namespace Zuv::Ui::Dam

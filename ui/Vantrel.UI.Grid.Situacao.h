// The situation cell of a server grid, painted by a value of its row.
#pragma once
#include <functional>
#include <string>

namespace Platform::Widgets {
struct TGridCellStyle;
}

namespace Zuv::Ui {

class TServerGridView;

// The "STATUS_DESCRICAO" cell of each row takes the style that APintar gives for the row's AColunaStatus value
// (an empty text for a null one).
void PintarSituacao(TServerGridView* AGrid, const std::string& AColunaStatus,
                    std::function<void(const std::string& AStatus, Platform::Widgets::TGridCellStyle&)> APintar);
// The cell takes the fill and text colour of the shared controls module's style of that name (none when unknown).
void AplicarEstiloGrade(const std::string& AEstilo, Platform::Widgets::TGridCellStyle& AStyle);

} // namespace Zuv::Ui

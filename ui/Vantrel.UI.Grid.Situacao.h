// The situation cell of a server grid, painted by a value of its row.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace Platform::Widgets {
struct TGridCellStyle;
}

namespace Zuv::Ui {

class TServerGridView;

// A field of a row of the grid's model as text (empty for a null); none for a row out of range or a field the
// result does not hold.
std::optional<std::string> TextoDaLinha(const TServerGridView& AGrid, int ALinha, const std::string& ACampo);
// The "STATUS_DESCRICAO" cell of each row takes the style that APintar gives for the row's AColunaStatus
// value (an empty text for a null one).
void PintarSituacao(
    TServerGridView* AGrid, const std::string& AColunaStatus,
    std::function<void(const std::string& AStatus, Platform::Widgets::TGridCellStyle&)> APintar);
// The cell takes the fill and text colour of the shared controls module's style of that name (none when
// unknown).
void AplicarEstiloGrade(const std::string& AEstilo, Platform::Widgets::TGridCellStyle& AStyle);

} // namespace Zuv::Ui

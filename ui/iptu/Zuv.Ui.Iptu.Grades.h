// What the IPTU windows' grids share: the situation cell painted by the row's status.
#pragma once
#include <functional>
#include <string>

namespace Platform::Widgets {
struct TGridCellStyle;
}
namespace Zuv::Ui {
class TServerGridView;
}

namespace Zuv::Ui::Iptu {

// The "STATUS_DESCRICAO" cell of each row takes the style that APintar gives for the row's AColunaStatus value
// (an empty text for a null one).
void PintarSituacao(Zuv::Ui::TServerGridView* AGrid, const std::string& AColunaStatus,
                    std::function<void(const std::string& AStatus, Platform::Widgets::TGridCellStyle&)> APintar);

}

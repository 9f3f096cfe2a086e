// The column tables of the slip windows: the IPTU slips list, the list of bank returns under the band
// "RETORNOS BANCÁRIOS" and the records of one return, with the long captions of the column chooser and the
// export and the hidden columns the chooser shows again.
#pragma once
#include <vector>
#include "Vantrel.UI.Grid.Manager.h"

namespace Zuv::Ui::Dam {

std::vector<Zuv::Ui::RGridColumnInfo> ColunasDAMsIPTU();
std::vector<Zuv::Ui::RGridColumnInfo> ColunasRetornos();
std::vector<Zuv::Ui::RGridColumnInfo> ColunasRegistrosRetorno();

} // namespace Zuv::Ui::Dam

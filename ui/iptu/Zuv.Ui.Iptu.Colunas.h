// The column tables of the IPTU batches window: the batches under the band "LOTE" and the assessments under
// their six bands, with the long captions of the column chooser and the export and the hidden columns the
// chooser shows again.
#pragma once
#include <vector>
#include "Vantrel.UI.Grid.Manager.h"

namespace Zuv::Ui::Iptu {

std::vector<Zuv::Ui::RGridColumnInfo> ColunasLotes();
std::vector<Zuv::Ui::RGridColumnInfo> ColunasLancamentos();

} // namespace Zuv::Ui::Iptu

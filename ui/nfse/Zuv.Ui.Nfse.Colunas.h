// The column tables of the invoice windows: the invoice list under its bands (the invoice, provider, service,
// taker and the four charges), with the long captions of the column chooser and the export and the hidden
// columns the chooser shows again.
#pragma once
#include <vector>
#include "Vantrel.UI.Grid.Manager.h"

namespace Zuv::Ui::Nfse {

std::vector<Zuv::Ui::RGridColumnInfo> ColunasNotas();

} // namespace Zuv::Ui::Nfse

// The column tables of the IPTU windows: the batches under the band "LOTE" and the assessments under their
// six bands, with the long captions of the column chooser and the export and the hidden columns the chooser
// shows again; the eight lists of the parameters window.
#pragma once
#include <string>
#include <vector>
#include "Vantrel.UI.Grid.Manager.h"

namespace Zuv::Ui::Iptu {

std::vector<Zuv::Ui::RGridColumnInfo> ColunasLotes();
std::vector<Zuv::Ui::RGridColumnInfo> ColunasLancamentos();
// A list of the parameters window by its grid's name ("gridSubtipos", "gridFatorLocalizacao",
// "gridFatorGleba", "gridPrevio", "gridParcelas", "gridAliquotasVVI", "gridAliquotasFator",
// "gridItensFator"): the columns the clerk reads, then, not offered, the row's id the window acts on.
std::vector<Zuv::Ui::RGridColumnInfo> ColunasParametros(const std::string& AGrade);

} // namespace Zuv::Ui::Iptu

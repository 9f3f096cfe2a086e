// What the IPTU windows' grids share: the situation cell painted by the row's status (the screens' common
// routine).
#pragma once
#include "Vantrel.UI.Grid.Situacao.h"

namespace Zuv::Ui::Iptu {

using Zuv::Ui::PintarSituacao;

}

#include "DataService.Log.h"

#include <cmath>
#include "Platform.Orm.Criteria.h"
#include "UFuncoes.h"

namespace Zuv::App {

std::shared_ptr<Zuv::Model::TLogGeralSync> TLogService::UltimoBackup() {
    auto criteria = CreateCriteria();
    criteria.Add(Platform::Orm::Linq().Eq("Tipo", std::string("BACKUP")) &&
                 Platform::Orm::Linq().Eq("Subtipo", std::string("OK")));
    criteria.OrderBy("DataHora", false);
    auto rows = criteria.List();
    return rows.empty() ? nullptr : rows.front();
}

bool TLogService::PossuiBackupNasUltimas24horas() {
    auto last = UltimoBackup();
    if (!last)
        return false;
    const double days = TFuncoes::getDataHoraCliente(Connection()).Value() - last->DataHora().Value();
    return std::trunc(days) == 0;
}

} // namespace Zuv::App

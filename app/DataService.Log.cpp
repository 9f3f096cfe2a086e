// The data service of the general log's rows: the last successful backup.
#include "DataService.Log.h"

#include "Platform.Orm.Criteria.h"
#include "UFuncoes.h"

namespace Zuv::App {

// Finds the newest log row that marks a successful backup and measures its distance from the time
// read through the service's own connection. A log without such a row counts as having no recent
// backup.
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
    return MenosDeUmDia(last->DataHora(), TFuncoes::getDataHoraCliente(Connection()));
}

bool TLogService::MenosDeUmDia(Platform::Rtl::TDateTime ABackup, Platform::Rtl::TDateTime AAgora) {
    // The limit itself is outside: 86,399,999 ms still counts, 86,400,000 ms does not.
    return Platform::Rtl::MilliSecondsBetween(AAgora, ABackup) < 24LL * 60 * 60 * 1000;
}

} // namespace Zuv::App

// The data service of the general log's rows: the last successful backup.
#pragma once
#include <memory>
#include "DataService.Interfaces.h"
#include "Entidades.Log.h"
#include "Platform.Di.Types.h"
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Persistence.DataService.h"

namespace Zuv::App {

class TLogService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TLogGeralSync>,
                    public virtual Zuv::Model::ILogService {
public:
    using TGenericDataService::TGenericDataService;
    // A successful backup less than 24 hours from the server's time, in either direction.
    bool PossuiBackupNasUltimas24horas() override;
    // The newest row "BACKUP" / "OK".
    std::shared_ptr<Zuv::Model::TLogGeralSync> UltimoBackup() override;
    // The rule of the question above: the two moments lie less than one whole day apart, counted in whole
    // milliseconds (a difference of day numbers cut to whole days can lose a day to rounding).
    static bool MenosDeUmDia(Platform::Rtl::TDateTime ABackup, Platform::Rtl::TDateTime AAgora);
};

} // namespace Zuv::App

ZUV_DI_CLASS(Zuv::App::TLogService, "DataService.Log.TLogService")

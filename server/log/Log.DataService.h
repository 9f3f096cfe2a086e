// The central log's data service: the three dashboard reads, each one query over log.log_geral with every
// value bound.
#pragma once
#include <memory>
#include <vector>
#include "Log.Entidades.DTO.h"
#include "Log.Entidades.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"

namespace Suite::Log {

// The central log's row (table log.LOG_GERAL, model "LogService"), mapped by the framework.
using Vantrel::Persistence::TLogGeralSync;

// The chart reaches back at most this many days (ten years), so a huge count cannot make the database build
// an endless day series.
inline constexpr int SMaxDiasGrafico = 3660;

class ILogGeralSyncDataService : public virtual Vantrel::Persistence::IDataService<TLogGeralSync> {
public:
    // Rows without and with error per product, of all time.
    virtual std::vector<TLogResumoSyncDTO> getDadosResumo() = 0;
    // The same counts for today, since yesterday, the last week and the last month (the windows overlap and
    // reach up to now), the days in the session's time zone America/Sao_Paulo.
    virtual std::vector<TLogResumoLogDataSyncDTO> getResumoLogData() = 0;
    // Rows per day for today (Brasília time) and the qtdDias days before it, one column per product of the
    // suite; a negative count gives no day.
    virtual std::vector<TLogGraficoLogsLineSyncDTO> getGraficosLogsLine(int qtdDias) = 0;
};

class TLogGeralSyncDataService
    : public Vantrel::Persistence::TGenericDataService<TLogGeralSync,
                                                       Vantrel::Persistence::IDAO<TLogGeralSync>>,
      public virtual ILogGeralSyncDataService {
public:
    std::vector<TLogResumoSyncDTO> getDadosResumo() override;
    std::vector<TLogResumoLogDataSyncDTO> getResumoLogData() override;
    std::vector<TLogGraficoLogsLineSyncDTO> getGraficosLogsLine(int qtdDias) override;
};

} // namespace Suite::Log

ZUV_DI_INTERFACE(Suite::Log::ILogGeralSyncDataService, "Log.DataService.ILogGeralSyncDataService",
                 "{AFAE3437-BF0F-47F6-B6EF-00A7A70BCCD0}")

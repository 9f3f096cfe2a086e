// The central log's REST service (contract IXLogService, model "LogService"): stations store their log rows
// through Log without a token; reading the rows and the dashboards needs a logged-in user.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "Log.DataService.h"
#include "Log.Entidades.DTO.h"
#include "Vantrel.XData.Server.Service.h"

namespace Suite::Log {

class TLogGeralSyncService : public Vantrel::XData::TAbstractRestDataService<TLogGeralSync> {
public:
    // 401 "É necessário estar logado" without a token, then the inherited operation.
    Platform::Orm::TCriteria<> List() override;
    std::shared_ptr<TLogGeralSync> Get(const Platform::Rtl::TValue& Id) override;

    // Stores the record as a new row: control characters (all below a space but line feed and carriage
    // return) stripped from EstacaoSerialHd and Historico, the station's Id and SyncDataHora replaced by the
    // server's key and clock, IpExterno the caller's address. Answers true; a refusal raises.
    bool Log(const TLogGeralSyncDTO& ALog, const Vantrel::XData::TXDataSerializer& ASerializer,
             const std::string& ARemoteIp);
    std::vector<TLogResumoSyncDTO> getResumoLogs();
    std::vector<TLogResumoLogDataSyncDTO> getResumoLogData();
    std::vector<TLogGraficoLogsLineSyncDTO> getGraficosLogLine(int qtdDias);

    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 std::optional<Vantrel::XData::TEntitySetPermissions> APermissions);
};

} // namespace Suite::Log

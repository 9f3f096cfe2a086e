// The central log's REST service.
#include "Log.RestService.h"

#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Persistence.DAO.h"
#include "Vantrel.XData.Server.UserClaimOperation.h"

namespace Suite::Log {

using Vantrel::XData::RServiceCall;
using Vantrel::XData::TJsonValue;
using Vantrel::XData::TServiceResult;
using Vantrel::XData::TUserClaimOperation;

namespace {

// Answers the central log's calls: Log turns a station's record into a row and saves it, while the
// reads check the login and pass on to the data service. RegisterContract ties the operation names
// to these methods, and its lambdas unpack the arguments and wrap lists as an object with a
// "value" array. Calls share no state here, since each builds its own data service or DAO.
template <class T> TServiceResult ListaJson(const std::vector<T>& AItems) {
    TJsonValue items = TJsonValue::Array();
    for (const auto& item : AItems)
        items.Add(item.ToJson());
    TJsonValue answer = TJsonValue::Object();
    answer.Set("value", std::move(items));
    return TServiceResult::Json(std::move(answer));
}

} // namespace

Platform::Orm::TCriteria<> TLogGeralSyncService::List() {
    // The check stands in the method because the intake module lets anonymous callers through;
    // without it the rows would be readable there without a token.
    TUserClaimOperation::RejectAnonymousAccess();
    return TAbstractRestDataService::List();
}

std::shared_ptr<TLogGeralSync> TLogGeralSyncService::Get(const Platform::Rtl::TValue& Id) {
    TUserClaimOperation::RejectAnonymousAccess();
    return TAbstractRestDataService::Get(Id);
}

bool TLogGeralSyncService::Log(const TLogGeralSyncDTO& ALog,
                               const Vantrel::XData::TXDataSerializer& ASerializer,
                               const std::string& ARemoteIp) {
    // A record that does not fit raises here, before the DAO is created, so a refusal leaves no
    // row.
    auto row = ALog.ToRow(ASerializer);
    row->IpExterno = ARemoteIp;
    // Fills the member ToRow left out, with the server's clock.
    row->SyncDataHora = Platform::Rtl::Now();
    Vantrel::Persistence::TGenericDAO<TLogGeralSync> dao;
    dao.Save(row);
    return true;
}

std::vector<TLogResumoSyncDTO> TLogGeralSyncService::getResumoLogs() {
    TUserClaimOperation::RejectAnonymousAccess();
    TLogGeralSyncDataService service;
    return service.getDadosResumo();
}

std::vector<TLogResumoLogDataSyncDTO> TLogGeralSyncService::getResumoLogData() {
    TUserClaimOperation::RejectAnonymousAccess();
    TLogGeralSyncDataService service;
    return service.getResumoLogData();
}

// Passes the count on unchanged; the data service turns a negative one into no days and caps a
// huge one.
std::vector<TLogGraficoLogsLineSyncDTO> TLogGeralSyncService::getGraficosLogLine(int qtdDias) {
    TUserClaimOperation::RejectAnonymousAccess();
    TLogGeralSyncDataService service;
    return service.getGraficosLogsLine(qtdDias);
}

void TLogGeralSyncService::RegisterContract(
    std::string AName, std::string AGuid, std::vector<std::string> AModels,
    std::optional<Vantrel::XData::TEntitySetPermissions> APermissions) {
    using Vantrel::XData::THttpMethod;
    using T = TLogGeralSyncService;
    // The names in braces are the members of the request body, so a station posts {"ALog": {...}}.
    Vantrel::XData::RestDataServiceContract<T, TLogGeralSync>(std::move(AName), std::move(AGuid),
                                                              std::move(AModels), APermissions)
        .Operation("Log", THttpMethod::Post, {"ALog"},
                   [](T& s, RServiceCall& c) {
                       // FromJson runs while the arguments are built, so Log is never entered with
                       // something that is no object.
                       const bool stored = s.Log(TLogGeralSyncDTO::FromJson(c.Args.Json("ALog")),
                                                 c.Args.Serializer(), c.Http.Request().RemoteIp());
                       // Answers a bare true, without the "value" wrapper of the lists.
                       return TServiceResult::Json(TJsonValue::Boolean(stored));
                   })
        .Operation("getResumoLogs", THttpMethod::Post, {},
                   [](T& s, RServiceCall&) { return ListaJson(s.getResumoLogs()); })
        .Operation("getResumoLogData", THttpMethod::Post, {},
                   [](T& s, RServiceCall&) { return ListaJson(s.getResumoLogData()); })
        .Operation(
            "getGraficosLogLine", THttpMethod::Post, {"qtdDias"},
            [](T& s, RServiceCall& c) { return ListaJson(s.getGraficosLogLine(c.Args.Integer("qtdDias"))); })
        .Register();
}

} // namespace Suite::Log

// The records the central log's contract carries: the general-log record a station sends, and the counts of
// the three dashboard reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <memory>
#include "Log.Entidades.h"
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.XData.Json.h"

namespace Vantrel::XData {
class TXDataSerializer;
}

namespace Suite::Log {

// One station's general-log record as it travels: the JSON object of its members, in the record's order.
// Members the record does not have (a station sends its own local row, which has a few more) are left out;
// the values are checked when they are copied onto the server's row.
class TLogGeralSyncDTO {
public:
    // The record's members, in order.
    static const std::vector<std::string>& Members();
    // The record in a call's parameter; EXDataBadRequest when it is not a JSON object.
    static TLogGeralSyncDTO FromJson(const Vantrel::XData::TJsonValue& AJson);
    const Vantrel::XData::TJsonValue& Json() const { return FJson; }
    // A new server row with the record's members but Id and SyncDataHora (the server's key and clock take
    // their place), control characters stripped from EstacaoSerialHd and Historico. EXDataBadRequest names a
    // member whose value does not fit the row (type, width, date form, NUL).
    std::shared_ptr<Vantrel::Persistence::TLogGeralSync>
    ToRow(const Vantrel::XData::TXDataSerializer& ASerializer) const;

private:
    Vantrel::XData::TJsonValue FJson = Vantrel::XData::TJsonValue::Object();
};

// Removes the control characters the log strips: every character below U+0020 but LF and CR.
std::string StripLogControlCharacters(const std::string& AText);

class TLogResumoSyncDTO {
public:
    TLogResumoSyncDTO(std::string ASistema, std::int32_t AQtdErroNao, std::int32_t AQtdErroSim,
                      std::int32_t ATotalErros);
    std::string Sistema;
    std::int32_t QtdErroNao, QtdErroSim, TotalErros;
    Vantrel::XData::TJsonValue ToJson() const;
};

class TLogResumoLogDataSyncDTO {
public:
    TLogResumoLogDataSyncDTO(std::string ASistema, std::int32_t AQtdErroDiaSim, std::int32_t AQtdErroDiaNao,
                             std::int32_t AQtdErroOntemSim, std::int32_t AQtdErroOntemNao,
                             std::int32_t AQtdErroSemanaSim, std::int32_t AQtdErroSemanaNao,
                             std::int32_t AQtdErroMesSim, std::int32_t AQtdErroMesNao);
    std::string Sistema;
    std::int32_t QtdErroDiaSim, QtdErroDiaNao, QtdErroOntemSim, QtdErroOntemNao, QtdErroSemanaSim,
        QtdErroSemanaNao, QtdErroMesSim, QtdErroMesNao;
    Vantrel::XData::TJsonValue ToJson() const;
};

class TLogGraficoLogsLineSyncDTO {
public:
    TLogGraficoLogsLineSyncDTO(Platform::Rtl::TDateTime AData, std::int32_t ASistBelmora,
                               std::int32_t ASistKuz, std::int32_t ASistWox, std::int32_t ASistJux,
                               std::int32_t ASistZuv, std::int32_t ASistCorvento);
    Platform::Rtl::TDateTime Data;
    std::int32_t SistBelmora, SistKuz, SistWox, SistJux, SistZuv, SistCorvento;
    Vantrel::XData::TJsonValue ToJson() const;
};

} // namespace Suite::Log

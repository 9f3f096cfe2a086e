// The central log's records and their JSON.
#include "Log.Entidades.DTO.h"

#include "Vantrel.XData.Serializer.h"

namespace Suite::Log {

using Vantrel::XData::TJsonValue;

// Carries a station's log record from request JSON to a database row, and turns the dashboard
// counts into JSON. FromJson filters the incoming object through Members, so the record holds
// known names alone; ToRow then leaves out what the server decides, cleans two texts and lets the
// serializer build the row. The three count records are plain values filled by their constructors,
// and their ToJson fixes the names the answers carry.
const std::vector<std::string>& TLogGeralSyncDTO::Members() {
    // Built once, on the first call, and returned by reference. A name missing from this list is
    // dropped silently by FromJson, so a new member of the record has to be added here to reach
    // the row. IpExterno is absent on purpose of the flow: the service sets it from the
    // connection, and a station cannot supply it.
    static const std::vector<std::string> members{"Id",
                                                  "DataHora",
                                                  "Usuario",
                                                  "Tipo",
                                                  "Subtipo",
                                                  "Historico",
                                                  "Sistema",
                                                  "VersaoSistema",
                                                  "VersaoBanco",
                                                  "EstacaoSerialHd",
                                                  "EstacaoSistemaOperacional",
                                                  "EstacaoIp",
                                                  "EstacaoHostname",
                                                  "SyncDataHora",
                                                  "SyncDataHoraCliente",
                                                  "SyncQtdTentativas",
                                                  "SyncHistoricoTentativas",
                                                  "Erro",
                                                  "Modulo",
                                                  "PathBanco",
                                                  "VersaoSistemaBuild",
                                                  "EstacaoUsername",
                                                  "EstacaoVariaveisAmbiente",
                                                  "StackModulo",
                                                  "StackTrace1",
                                                  "StackTrace2"};
    return members;
}

TLogGeralSyncDTO TLogGeralSyncDTO::FromJson(const TJsonValue& AJson) {
    // Text, null or an array in the parameter ends here as a bad request, before a member is
    // looked up.
    if (!AJson.IsObject())
        throw Vantrel::XData::EXDataBadRequest("O registro de log deve ser um objeto JSON.");
    TLogGeralSyncDTO dto;
    // The loop walks the known names, not the incoming ones: that gives FJson the list's order
    // whatever order the station used, and leaves extra members such as SyncAtivado behind. A
    // member the station did not send stays absent.
    for (const auto& name : Members())
        if (const TJsonValue* value = AJson.Find(name))
            dto.FJson.Set(name, *value);
    return dto;
}

// Copies into a fresh object, so FJson keeps the record as it was sent.
std::shared_ptr<Vantrel::Persistence::TLogGeralSync>
TLogGeralSyncDTO::ToRow(const Vantrel::XData::TXDataSerializer& ASerializer) const {
    TJsonValue membros = TJsonValue::Object();
    for (const auto& [name, value] : FJson.Members()) {
        // A station's Id of 77 must not become the server's key, nor its own SyncDataHora the
        // reception time; the service sets the latter after this call.
        if (name == "Id" || name == "SyncDataHora")
            continue;
        if ((name == "EstacaoSerialHd" || name == "Historico") && value.IsString())
            membros.Set(name, TJsonValue::String(StripLogControlCharacters(value.Text())));
        else
            membros.Set(name, value);
    }
    // A value that does not fit raises here, while the row exists in memory alone and nothing has
    // been saved.
    return ASerializer.FromJson(membros, typeid(Vantrel::Persistence::TLogGeralSync))
        .As<Vantrel::Persistence::TLogGeralSync>();
}

// For example "a", tab, "b", CR, LF, "c" comes back as "ab", CR, LF, "c"; an empty text stays
// empty.
std::string StripLogControlCharacters(const std::string& AText) {
    // Characters below U+0020 are single bytes in UTF-8 and never part of another character.
    std::string result;
    // The result can never be longer than the input, so one reservation is enough.
    result.reserve(AText.size());
    // The cast matters where char is signed: the bytes of "é" (C3 A9) would be negative, compare
    // below 0x20 and vanish from the text.
    for (const char c : AText)
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\r')
            result += c;
    return result;
}

// The count without error comes first here, whereas TLogResumoLogDataSyncDTO takes the count with
// error first. Both are 32-bit integers, so the compiler does not notice swapped arguments.
// TotalErros is stored as given, not computed from the other two.
TLogResumoSyncDTO::TLogResumoSyncDTO(std::string ASistema, std::int32_t AQtdErroNao, std::int32_t AQtdErroSim,
                                     std::int32_t ATotalErros)
    : Sistema(std::move(ASistema)), QtdErroNao(AQtdErroNao), QtdErroSim(AQtdErroSim),
      TotalErros(ATotalErros) {}

TJsonValue TLogResumoSyncDTO::ToJson() const {
    TJsonValue o = TJsonValue::Object();
    o.Set("Sistema", TJsonValue::String(Sistema));
    o.Set("QtdErroNao", TJsonValue::Integer(QtdErroNao));
    o.Set("QtdErroSim", TJsonValue::Integer(QtdErroSim));
    o.Set("TotalErros", TJsonValue::Integer(TotalErros));
    return o;
}

// Pairs run from the shortest window to the longest, with error before without.
TLogResumoLogDataSyncDTO::TLogResumoLogDataSyncDTO(std::string ASistema, std::int32_t AQtdErroDiaSim,
                                                   std::int32_t AQtdErroDiaNao, std::int32_t AQtdErroOntemSim,
                                                   std::int32_t AQtdErroOntemNao,
                                                   std::int32_t AQtdErroSemanaSim,
                                                   std::int32_t AQtdErroSemanaNao,
                                                   std::int32_t AQtdErroMesSim, std::int32_t AQtdErroMesNao)
    : Sistema(std::move(ASistema)), QtdErroDiaSim(AQtdErroDiaSim), QtdErroDiaNao(AQtdErroDiaNao),
      QtdErroOntemSim(AQtdErroOntemSim), QtdErroOntemNao(AQtdErroOntemNao),
      QtdErroSemanaSim(AQtdErroSemanaSim), QtdErroSemanaNao(AQtdErroSemanaNao), QtdErroMesSim(AQtdErroMesSim),
      QtdErroMesNao(AQtdErroMesNao) {}

// The windows overlap, so their counts must not be added up: a row of today is counted in the day,
// yesterday, week and month figures alike.
TJsonValue TLogResumoLogDataSyncDTO::ToJson() const {
    TJsonValue o = TJsonValue::Object();
    o.Set("Sistema", TJsonValue::String(Sistema));
    o.Set("QtdErroDiaSim", TJsonValue::Integer(QtdErroDiaSim));
    o.Set("QtdErroDiaNao", TJsonValue::Integer(QtdErroDiaNao));
    o.Set("QtdErroOntemSim", TJsonValue::Integer(QtdErroOntemSim));
    o.Set("QtdErroOntemNao", TJsonValue::Integer(QtdErroOntemNao));
    o.Set("QtdErroSemanaSim", TJsonValue::Integer(QtdErroSemanaSim));
    o.Set("QtdErroSemanaNao", TJsonValue::Integer(QtdErroSemanaNao));
    o.Set("QtdErroMesSim", TJsonValue::Integer(QtdErroMesSim));
    o.Set("QtdErroMesNao", TJsonValue::Integer(QtdErroMesNao));
    return o;
}

// One value per day, with a fixed column per product: another product needs a field, a parameter
// here and a line in ToJson.
TLogGraficoLogsLineSyncDTO::TLogGraficoLogsLineSyncDTO(Platform::Rtl::TDateTime AData,
                                                       std::int32_t ASistBelmora, std::int32_t ASistKuz,
                                                       std::int32_t ASistWox, std::int32_t ASistJux,
                                                       std::int32_t ASistZuv, std::int32_t ASistCorvento)
    : Data(AData), SistBelmora(ASistBelmora), SistKuz(ASistKuz), SistWox(ASistWox), SistJux(ASistJux),
      SistZuv(ASistZuv), SistCorvento(ASistCorvento) {}

TJsonValue TLogGraficoLogsLineSyncDTO::ToJson() const {
    TJsonValue o = TJsonValue::Object();
    // The day travels as text in the form YYYY-MM-DD, without a time.
    o.Set("Data", TJsonValue::String(Vantrel::XData::TXDataSerializer::DateToIso(Data)));
    o.Set("SistBelmora", TJsonValue::Integer(SistBelmora));
    o.Set("SistKuz", TJsonValue::Integer(SistKuz));
    o.Set("SistWox", TJsonValue::Integer(SistWox));
    o.Set("SistJux", TJsonValue::Integer(SistJux));
    o.Set("SistZuv", TJsonValue::Integer(SistZuv));
    o.Set("SistCorvento", TJsonValue::Integer(SistCorvento));
    return o;
}

} // namespace Suite::Log

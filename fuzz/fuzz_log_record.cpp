// The central log's reader of a station's record: a JSON text read as the record and turned into the server's
// row. Each input ends with a row or EXDataBadRequest (or EJsonParseError for text that is not JSON); the row
// never holds a control character in its two cleaned members.
#include <cstdlib>
#include "FuzzSupport.h"
#include "Log.Entidades.DTO.h"
#include "Vantrel.XData.Json.h"
#include "Vantrel.XData.Serializer.h"

using Vantrel::XData::EJsonParseError;
using Vantrel::XData::EXDataBadRequest;
using Vantrel::XData::TJsonValue;

namespace {

bool HoldsStrippedCharacter(const Platform::Orm::Nullable<std::string>& AText) {
    if (AText.IsNull())
        return false;
    for (const char c : AText.Value())
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r')
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Vantrel::XData::TXDataSerializer serializer(
        std::make_shared<Platform::Orm::TMappingExplorer>(
            Platform::Orm::TMappingSetup().AddModel("LogService")));
    TJsonValue json;
    try {
        json = TJsonValue::Parse(ZuvFuzz::Text(data, size));
    } catch (const EJsonParseError&) {
        return 0;
    }
    try {
        const auto row = Suite::Log::TLogGeralSyncDTO::FromJson(json).ToRow(serializer);
        if (HoldsStrippedCharacter(row->EstacaoSerialHd) || HoldsStrippedCharacter(row->Historico))
            std::abort();
    } catch (const EXDataBadRequest&) {
    }
    return 0;
}

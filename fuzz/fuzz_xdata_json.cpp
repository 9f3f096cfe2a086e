// The JSON reader of the REST layer: a text answers a value or EJsonParseError. A value written back must
// read again and write the same bytes a second time.
#include <cstdlib>
#include "FuzzSupport.h"
#include "Vantrel.XData.Json.h"

using Vantrel::XData::EJsonParseError;
using Vantrel::XData::TJsonValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    TJsonValue value;
    try {
        value = TJsonValue::Parse(text);
    } catch (const EJsonParseError&) {
        return 0;
    }
    const std::string written = value.ToString();
    TJsonValue again;
    try {
        again = TJsonValue::Parse(written);
    } catch (const EJsonParseError&) {
        std::abort(); // what we wrote does not read
    }
    if (again.ToString() != written)
        std::abort(); // the rewrite is not stable
    return 0;
}

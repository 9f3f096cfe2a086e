// Brazilian and ISO/SQL date and time texts ("dd/mm/yyyy", "hh:nn:ss", "yyyy-mm-dd hh:nn:ss.zzz"): the
// parsers answer a value or EConvertError, and the Try forms never raise.
#include "FuzzSupport.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"

using namespace Platform::Rtl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    TDateTime value;
    if (TryStrToDate(text, value))
        (void)DateToStr(value);
    if (TryStrToDateTime(text, value))
        (void)DateTimeToStr(value);
    for (auto parse : {&StrToDate, &StrToDateTime, &StrToTime}) {
        try {
            value = parse(text);
            (void)DateToISO8601(value);
            (void)FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", value);
        } catch (const EConvertError&) {
        }
    }
    return 0;
}

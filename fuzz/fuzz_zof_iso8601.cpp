// ISO 8601 date-times with offsets, as other systems send them: TryParse never raises, Parse answers a value
// or EConvertError, and a value read prints back.
#include "FuzzSupport.h"
#include "Platform.Rtl.Exceptions.h"
#include "Zof2.Types.DateTimeOffset.h"
#include "Zof2.Utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    Zof::DateTimeOffset value;
    if (Zof::TISO8601::TryParse(text, value))
        (void)value.ToISO8601();
    try {
        (void)Zof::TISO8601::Parse(text).ToISO8601();
    } catch (const Platform::Rtl::EConvertError&) {
    }
    try {
        (void)Zof::TZofUtils::ExtractOffset(text);
    } catch (const Platform::Rtl::EConvertError&) {
    }
    return 0;
}

// Amounts as text: the SQL form ("1234.56") and the Brazilian form ("1.234,56"). Parse and ParseBR answer a
// value or EConvertError, TryParse never raises, and a value read prints back to the same value.
#include "FuzzSupport.h"
#include "Platform.Rtl.Decimal.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Format.h"

using Platform::Rtl::EConvertError;
using Platform::Rtl::TDecimal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    TDecimal value;
    if (TDecimal::TryParse(text, value)) {
        if (TDecimal::Parse(value.ToString()) != value)
            __builtin_trap();
        (void)value.ToStringBR();
        (void)Platform::Rtl::FormatFloat("#,##0.00", value);
    }
    try {
        value = TDecimal::Parse(text);
    } catch (const EConvertError&) {
    }
    try {
        value = TDecimal::ParseBR(text);
        (void)value.Round(2).ToString();
    } catch (const EConvertError&) {
    }
    return 0;
}

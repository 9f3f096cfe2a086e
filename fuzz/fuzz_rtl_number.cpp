// Numbers typed or read in the Brazilian form ("1.234,56", "-12"): StrToFloat and StrToInt answer a value or
// EConvertError; the Try forms never raise.
#include "FuzzSupport.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"

using namespace Platform::Rtl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    double real = 0;
    if (TryStrToFloat(text, real)) {
        (void)FloatToStr(real);
        (void)FormatFloat("#,##0.00", real);
    }
    long long integer = 0;
    if (TryStrToInt(text, integer))
        (void)IntToStr(integer);
    try {
        (void)StrToFloat(text);
    } catch (const EConvertError&) {
    }
    try {
        (void)StrToInt(text);
    } catch (const EConvertError&) {
    }
    return 0;
}

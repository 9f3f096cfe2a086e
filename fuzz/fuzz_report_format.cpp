// The report engine's display formats over stored values: the first line is a pattern, the rest the value's
// text. Edit masks, number patterns and "%" directives, and date patterns each end with a text or the
// engine's or the run-time library's exception; a mask never gives more input positions than its pattern has.
#include <cstdlib>
#include "FuzzSupport.h"
#include "Platform.Report.Data.h"
#include "Platform.Report.Format.h"
#include "Platform.Rtl.DateTime.h"

namespace {

template <class F> void Try(F AWork) {
    try {
        AWork();
    } catch (const Platform::Rtl::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Platform::Report;
    const std::string text = ZuvFuzz::Text(data, size);
    const std::size_t split = text.find('\n');
    const std::string pattern = text.substr(0, split);
    const std::string value = split == std::string::npos ? std::string() : text.substr(split + 1);
    const std::string masked = FormatMaskText(pattern, value);
    if (value.empty() && !masked.empty())
        std::abort();
    Try([&] { FormatValue(TValue(value), TDisplayFormat::Number(pattern)); });
    Try([&] { FormatValue(TValue(value), TDisplayFormat::Date(pattern)); });
    Try([&] {
        FormatValue(TValue(static_cast<std::int64_t>(value.size()) - 7), TDisplayFormat::Number(pattern));
    });
    Try([&] { FormatValue(TValue(Platform::Rtl::EncodeDate(2026, 3, 5)), TDisplayFormat::Date(pattern)); });
    return 0;
}

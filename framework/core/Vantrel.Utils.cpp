// Identifiers as text, string padding and filters, heap trim.
#include "Vantrel.Utils.h"

#include <malloc.h>

#include "Platform.Rtl.Text.h"

namespace Vantrel::Core {

namespace {

// Compares with the ASCII digits alone, so the locale has no influence and the bytes of multi-byte
// UTF-8 characters never match.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Builds only the missing part, measured by Utf8Length instead of the byte count. For "7", count 3
// and '0' the loop runs for i = 1 and 2 and gives "00". A count at or below the length, negative
// ones included, gives an empty fill.
std::string Filling(std::string_view trimmed, int count, char32_t chr) {
    const auto length = static_cast<long long>(Platform::Rtl::Utf8Length(trimmed));
    std::string fill;
    const std::string one = Platform::Rtl::CodePointToUtf8(chr);
    for (long long i = length; i < count; ++i)
        fill += one;
    return fill;
}

} // namespace

std::string TUtilsHelper::NewStringGuid36() {
    return GuidToString(Platform::Rtl::CreateGUID());
}

std::string TUtilsHelper::GuidToString(const Platform::Rtl::TGUID& AGUID) {
    // The braced form is 38 characters; the 36 between the braces are the standard text form.
    return Platform::Rtl::LowerCase(Platform::Rtl::GUIDToString(AGUID).substr(1, 36));
}

// Keeps the digits in their order: "12-3a" gives "123", and text without digits gives an empty
// string.
std::string TStringUtils::getOnlyNumbers(std::string_view Str) {
    std::string result;
    for (char c : Str)
        if (IsDigit(c))
            result += c;
    return result;
}

bool TStringUtils::HaveNumber(std::string_view Str) {
    for (char c : Str)
        if (IsDigit(c))
            return true;
    return false;
}

// With "7", 3 and '0' this gives "007", where rpad gives "700".
std::string TStringUtils::lpad(std::string_view Str, int Count, char32_t Chr) {
    const std::string trimmed = Platform::Rtl::Trim(Str);
    return Filling(trimmed, Count, Chr) + trimmed;
}

std::string TStringUtils::rpad(std::string_view Str, int Count, char32_t Chr) {
    const std::string trimmed = Platform::Rtl::Trim(Str);
    return trimmed + Filling(trimmed, Count, Chr);
}

void TMemoryUtils::Clean() {
    malloc_trim(0);
}

} // namespace Vantrel::Core

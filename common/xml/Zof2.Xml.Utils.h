// What the XML reader, parser and writer share: the character classes of the XML recommendation, checks on
// whole texts, the escaped line breaks and the conversions of values to and from their XML text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Exceptions.h"

namespace Zof::Xml {

using Platform::Rtl::TDateTime;

enum class TXmlLineBreak : std::uint8_t { LF, CR, CRLF, DoNotProcess };

enum class TXmlCharKind : std::uint8_t {
    Space,
    Tab,
    NewLine10,
    NewLine13,
    SingleQuote,
    DoubleQuote,
    Ampersand,
    LessThan,
    GreaterThan,
    Equal,
    Slash,
    SquareBracketOpen,
    SquareBracketClose,
    Character,
    Invalid
};

enum class TISO8601Option : std::uint8_t { InputIsUTC = 1, IgnoreMilliseconds = 2, TimeZoneOffset = 4 };
using TISO8601Options = std::uint8_t;
constexpr TISO8601Options operator|(TISO8601Option a, TISO8601Option b) {
    return static_cast<TISO8601Options>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr TISO8601Options operator|(TISO8601Options a, TISO8601Option b) {
    return static_cast<TISO8601Options>(a | static_cast<std::uint8_t>(b));
}

ZUV_DECLARE_EXCEPTION(EXmlException, Platform::Rtl::Exception)
ZUV_DECLARE_EXCEPTION(EEmptyXml, EXmlException)
ZUV_DECLARE_EXCEPTION(EInvalidXml, EXmlException)
ZUV_DECLARE_EXCEPTION(EXmlConversionError, EXmlException)
// The run-time library's error for a local time that the clock skips where daylight saving begins.
ZUV_DECLARE_EXCEPTION(ELocalTimeInvalid, Platform::Rtl::Exception)

// Character classes over code points (names: the productions of XML 1.0, Fifth Edition).
namespace TXmlCharHelper {
inline bool IsNameStartChar(char32_t c) {
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' || c == U':';
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
inline bool IsNameChar(char32_t c) {
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
               c == U'_' || c == U':' || c == U'-' || c == U'.';
    return IsNameStartChar(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}
inline bool IsLocalNameChar(char32_t c) {
    return c != U':' && IsNameChar(c);
}
inline bool IsChar(char32_t c) {
    if (c < 0x20)
        return c == 0x9 || c == 0xA || c == 0xD;
    if (c < 0xD800)
        return true;
    if (c <= 0xDFFF)
        return false;
    return c <= 0xFFFD || (c >= 0x10000 && c <= 0x10FFFF);
}
inline bool IsWhiteSpaceChar(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
}
inline bool IsLineBreakChar(char32_t c) {
    return c == U'\n' || c == U'\r';
}
inline bool IsDecimalChar(char32_t c) {
    return c >= U'0' && c <= U'9';
}
inline bool IsHexadecimalChar(char32_t c) {
    return IsDecimalChar(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}
inline bool IsSignChar(char32_t c) {
    return c == U'+' || c == U'-';
}
inline bool IsBreakChar(char32_t c) {
    return c <= 0x20 || c == U'"' || c == U'&' || c == U'\'' || c == U'/' || c == U';' || c == U'<' ||
           c == U'=' || c == U'>' || c == U'?';
}
inline bool IsSingleQuote(char32_t c) {
    return c == U'\'';
}
inline bool IsDoubleQuote(char32_t c) {
    return c == U'"';
}
inline bool IsRightSquareBracket(char32_t c) {
    return c == U']';
}
TXmlCharKind CharKind(char32_t c);
} // namespace TXmlCharHelper

// Whole-text checks (UTF-8 texts).
bool IsWhitespaceText(std::string_view text);
bool IsValidXmlText(std::string_view text);
bool IsValidXmlName(std::string_view name);
bool IsValidCDataText(std::string_view text);
bool IsValidCommentText(std::string_view text);
bool IsValidPIText(std::string_view text);
std::string LineBreakToCharRef(TXmlLineBreak lineBreak);
bool IsIsoDateTimeText(std::string_view text);

// Appends the UTF-8 form of a code point.
inline void AppendUtf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}
// Next code point of a UTF-8 text at i (advancing i); an invalid byte gives U+FFFF, which no check accepts.
char32_t NextUtf8(std::string_view s, std::size_t& i);

class TXmlDataUtils {
public:
    TXmlDataUtils() = delete;
    static std::string BooleanToStr(bool value);
    static std::string IntToStr(int value, std::string_view format = {});
    static std::string Int64ToStr(std::int64_t value, std::string_view format = {});
    static std::string FloatToStr(double value, std::string_view format = {});
    static std::string FloatToStr(double value, int fractionDigits);
    static std::string DateToStr(TDateTime value);
    static std::string TimeToStr(TDateTime value);
    static std::string DateTimeToStr(TDateTime value, TISO8601Options options = 0, int totalMinOff = 0);

    static bool StrToBoolean(std::string_view value);
    static int StrToInt(std::string_view value);
    static std::int64_t StrToInt64(std::string_view value);
    static double StrToFloat(std::string_view value);
    static TDateTime StrToDate(std::string_view value);
    static TDateTime StrToDateTime(std::string_view value);
    static TDateTime StrToTime(std::string_view value);
    // Standard padded Base64, wrapped in lines or not; EConvertError for anything else.
    static std::vector<std::uint8_t> StrToBytes(std::string_view value);
};

class TMathUtils {
public:
    TMathUtils() = delete;
    // Rounds to a multiple of 10^digit, halves away from zero (digit -2 gives two decimal places).
    static long double RoundTo(long double value, int digit);
};

} // namespace Zof::Xml

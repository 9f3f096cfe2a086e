// The one Base64 codec of the system (RFC 4648): the standard and the URL-safe alphabet, and one strict
// reader whose only choices (which alphabet, whether the "=" padding is required, absent or either, whether
// blanks of wrapped lines are skipped) each caller states.
#pragma once
#include <string>
#include <string_view>
#include "Platform.Rtl.Text.h"

namespace Zof {

using Platform::Rtl::TBytes;

// "+" and "/", or "-" and "_" for text that travels in URLs and signed tokens.
enum class TBase64Alphabet { Standard, Url };
// Required: the text is a multiple of four characters, the last group filled with "=". Absent: no "=" at all,
// the last group two or three characters long. Either: one of the two.
enum class TBase64Padding { Required, Absent, Either };

struct RBase64Rules {
    TBase64Alphabet Alphabet = TBase64Alphabet::Standard;
    TBase64Padding Padding = TBase64Padding::Required;
    // CR, LF, space and tab anywhere are skipped, as in text wrapped in lines inside a document.
    bool SkipBlanks = false;
};

// Base64 as documents carry it (XML values, mail parts): standard, padded, wrapped in lines of any length.
inline constexpr RBase64Rules DocumentBase64{TBase64Alphabet::Standard, TBase64Padding::Required, true};

class TBase64 {
public:
    TBase64() = delete;
    // The padded text when APadded, the text without "=" otherwise; no line breaks.
    static std::string Encode(std::string_view ABytes, TBase64Alphabet AAlphabet = TBase64Alphabet::Standard,
                              bool APadded = true);
    static std::string Encode(const TBytes& ABytes, TBase64Alphabet AAlphabet = TBase64Alphabet::Standard,
                              bool APadded = true);
    // Whether the text is Base64 by the rules: only the alphabet's characters, "=" only as the padding of the
    // last group (at most two, and only where the rules allow it), no group of a single character.
    static bool IsValid(std::string_view AText, const RBase64Rules& ARules = {});
    // The bytes of the text; false, with no bytes, where IsValid is false.
    static bool TryDecode(std::string_view AText, std::string& ABytes, const RBase64Rules& ARules = {});
    static bool TryDecode(std::string_view AText, TBytes& ABytes, const RBase64Rules& ARules = {});
};

} // namespace Zof

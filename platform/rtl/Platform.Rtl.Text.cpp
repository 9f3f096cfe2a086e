// Text helpers: UTF-8 decoding and encoding, the Windows-1252 and Latin-1 code pages, Latin-1 case mapping.
#include "Platform.Rtl.Text.h"

#include <algorithm>
#include <map>
#include <charconv>

namespace Platform::Rtl {

namespace {

// Code points of the bytes 0x80..0x9F; the five bytes Windows-1252 leaves undefined keep their C1 code point
// so that every byte survives a round trip.
constexpr char32_t Win1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Marks an undecodable byte. A text may also contain a real U+FFFD, which takes three bytes, so
// the number of bytes consumed tells the two apart; MapCase relies on that.
constexpr char32_t Replacement = 0xFFFD;

// Decodes one code point at pos, advancing pos; an invalid sequence consumes one byte and yields U+FFFD.
char32_t DecodeOne(std::string_view s, std::size_t& pos) {
    // The caller must ensure pos < s.size(). Each path below advances pos by at least one, which
    // is what ends the callers' loops.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int length = 0;
    char32_t cp = 0;
    // The lead byte gives the length and the top bits. 0xC0 and 0xC1 are left out because they
    // could only start overlong forms, and bytes above 0xF4 because they would exceed U+10FFFF; a
    // stray continuation byte also falls to the last branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
    } else {
        ++pos;
        return Replacement;
    }
    // A sequence cut off by the end of the text. Skipping just the lead byte lets the next call
    // look at the following byte afresh, so a valid character after a broken one is not swallowed.
    if (pos + length > s.size()) {
        ++pos;
        return Replacement;
    }
    for (int i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return Replacement;
        }
        // Each continuation byte adds six bits. For C3 A7 the lead leaves 3, and (3 << 6) | 0x27
        // is 0xE7, the letter ç.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Two-byte forms need no overlong test, since a lead of 0xC2 already gives at least 0x80.
    // Surrogates are refused as well, and again only one byte is consumed: ED A0 80 decodes as
    // three U+FFFD.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return Replacement;
    }
    pos += length;
    return cp;
}

// Upper and lower case lie 32 apart in ASCII and in this Latin-1 range. 0xF7 is the division sign,
// not a letter, and ÿ (0xFF) stays because its capital, U+0178, is not 32 below it.
char32_t ToUpperCp(char32_t cp) {
    if (cp >= 'a' && cp <= 'z')
        return cp - 32;
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)
        return cp - 32;
    return cp;
}

// The reverse of ToUpperCp. 0xD7 is the multiplication sign, and ß (0xDF) lies just past the
// range, so both stay.
char32_t ToLowerCp(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z')
        return cp + 32;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)
        return cp + 32;
    return cp;
}

// Decodes, maps and encodes one character at a time. The two mappings used here keep a character's
// encoded length, so the reserved size is enough for valid text.
template <typename F> std::string MapCase(std::string_view utf8, F map) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const char32_t cp = DecodeOne(utf8, pos);
        // One byte consumed with a value of 0x80 or more means a failed decode. A real U+FFFD
        // consumes three bytes and takes the other branch.
        if (cp == Replacement && pos - start == 1 && static_cast<unsigned char>(utf8[start]) >= 0x80)
            out += utf8[start]; // invalid bytes pass through untouched
        else
            AppendUtf8(out, map(cp));
    }
    return out;
}

bool IsBlank(char c) {
    // The cast matters where char is signed: the bytes of accented letters would be negative there
    // and count as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

[[noreturn]] void RaiseNotInteger(std::string_view s) {
    throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

} // namespace

std::string Utf8ToWin1252(std::string_view utf8, bool strict) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // A run of ASCII, most of a text, is the same in both.
        std::size_t ascii = pos;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80)
            ++ascii;
        if (ascii > pos) {
            out.append(utf8.data() + pos, ascii - pos);
            pos = ascii;
            continue;
        }
        const char32_t cp = DecodeOne(utf8, pos);
        // From 0xA0 to 0xFF the code point and the Windows-1252 byte are the same number.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        const auto* it = std::find(std::begin(Win1252High), std::end(Win1252High), cp);
        if (it != std::end(Win1252High)) {
            // The table position gives the byte: U+20AC is at 0 and becomes 0x80, U+2122 is at 25
            // and becomes 0x99.
            out += static_cast<char>(0x80 + (it - std::begin(Win1252High)));
            continue;
        }
        // Invalid UTF-8 ends here too, because U+FFFD is not in the table: it raises in strict
        // mode and otherwise becomes '?'.
        if (strict)
            throw EConvertError(
                "No mapping for the Unicode character exists in the target multi-byte code page");
        out += '?';
    }
    return out;
}

std::string Win1252ToUtf8(std::string_view win1252) {
    std::string out;
    out.reserve(win1252.size() + win1252.size() / 4);
    for (char c : win1252) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(out, b >= 0x80 && b <= 0x9F ? Win1252High[b - 0x80] : char32_t(b));
    }
    return out;
}

std::string Utf8ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = DecodeOne(utf8, pos);
        // Characters above U+00FF become '?', and so do invalid bytes, which decode as U+FFFD.
        // Nothing is raised.
        out += cp <= 0xFF ? static_cast<char>(cp) : '?';
    }
    return out;
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size() + latin1.size() / 4);
    for (char c : latin1)
        AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::u32string Utf8ToUtf32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size())
        out += DecodeOne(utf8, pos);
    return out;
}

std::string Utf32ToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text)
        AppendUtf8(out, cp);
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // Replaced before encoding, so that the branches below emit only well-formed UTF-8.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = Replacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // The lead byte carries the top bits and each further byte six more: U+20AC gives 0x2,
        // 0x02 and 0x2C, written as E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string CodePointToUtf8(char32_t cp) {
    std::string out;
    AppendUtf8(out, cp);
    return out;
}

std::size_t Utf8Length(std::string_view utf8) {
    std::size_t count = 0, pos = 0;
    while (pos < utf8.size()) {
        // Only the advance of pos matters here. An invalid byte counts as one character, in step
        // with Utf8Left.
        DecodeOne(utf8, pos);
        ++count;
    }
    return count;
}

std::string Utf8Left(std::string_view utf8, std::size_t count) {
    std::size_t pos = 0;
    // Stops at the end of the text, so a count beyond its length returns all of it. Since pos
    // moves by whole characters, the cut never splits a valid sequence.
    for (std::size_t i = 0; i < count && pos < utf8.size(); ++i)
        DecodeOne(utf8, pos);
    return std::string(utf8.substr(0, pos));
}

std::string UpperCase(std::string_view utf8) {
    return MapCase(utf8, ToUpperCp);
}

std::string LowerCase(std::string_view utf8) {
    return MapCase(utf8, ToLowerCp);
}

// Orders by lower-cased code point, not by any language's rules, so "é" comes after "z". Different
// invalid bytes all decode as U+FFFD and therefore compare equal.
int CompareText(std::string_view a, std::string_view b) {
    std::size_t pa = 0, pb = 0;
    while (pa < a.size() && pb < b.size()) {
        const char32_t ca = ToLowerCp(DecodeOne(a, pa));
        const char32_t cb = ToLowerCp(DecodeOne(b, pb));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // One text is a prefix of the other or both are equal; the longer one is greater, so "ab"
    // sorts before "abc".
    if (pa < a.size())
        return 1;
    if (pb < b.size())
        return -1;
    return 0;
}

bool SameText(std::string_view a, std::string_view b) {
    return CompareText(a, b) == 0;
}

bool StartsText(std::string_view prefix, std::string_view text) {
    std::size_t pp = 0, pt = 0;
    // Compares character by character instead of by byte length. An empty prefix matches every
    // text.
    while (pp < prefix.size()) {
        if (pt >= text.size())
            return false;
        if (ToLowerCp(DecodeOne(prefix, pp)) != ToLowerCp(DecodeOne(text, pt)))
            return false;
    }
    return true;
}

bool EndsText(std::string_view suffix, std::string_view text) {
    // Decoded in full because the comparison has to start a number of characters, not bytes,
    // before the end.
    const std::u32string s = Utf8ToUtf32(suffix), t = Utf8ToUtf32(text);
    // Must come before the subtraction below, which would otherwise step in front of the beginning
    // of t.
    if (s.size() > t.size())
        return false;
    return std::equal(s.begin(), s.end(), t.end() - static_cast<std::ptrdiff_t>(s.size()),
                      [](char32_t x, char32_t y) { return ToLowerCp(x) == ToLowerCp(y); });
}

std::string RemoveAccents(std::string_view utf8) {
    // Built once, on the first call, and only read afterwards.
    static const std::map<char32_t, char32_t> table = [] {
        std::map<char32_t, char32_t> t;
        auto add = [&](std::u32string_view from, char32_t to) {
            for (char32_t c : from)
                t[c] = to;
        };
        add(U"ÀÁÂÃÄÅ", U'A');
        add(U"àáâãäåª", U'a');
        add(U"ÈÉÊË", U'E');
        add(U"èéêë", U'e');
        add(U"ÌÍÎÏ", U'I');
        add(U"ìíîï", U'i');
        add(U"ÒÓÔÕÖØ", U'O');
        add(U"òóôõöø°º", U'o');
        add(U"ÙÚÛÜ", U'U');
        add(U"ùúûü", U'u');
        add(U"Š", U'S');
        add(U"š", U's');
        add(U"Ž", U'Z');
        add(U"ž", U'z');
        add(U"ŸÝ", U'Y');
        add(U"ýÿ", U'y');
        add(U"Ç", U'C');
        add(U"ç", U'c');
        add(U"Ñ", U'N');
        add(U"ñ", U'n');
        add(U"¹", U'1');
        add(U"²", U'2');
        add(U"³", U'3');
        return t;
    }();
    std::u32string text = Utf8ToUtf32(utf8);
    // Each entry maps one character to one character, so the text is changed in place. Only
    // precomposed letters are found: a combining accent after a bare letter stays. Invalid bytes
    // come back as U+FFFD, unlike in UpperCase and LowerCase.
    for (char32_t& c : text) {
        auto found = table.find(c);
        if (found != table.end())
            c = found->second;
    }
    return Utf32ToUtf8(text);
}

std::string Trim(std::string_view s) {
    // The temporary string from TrimLeft lives until the end of this expression, long enough for
    // TrimRight to copy out of it.
    return TrimRight(TrimLeft(s));
}

std::string TrimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    std::size_t n = s.size();
    // Working on bytes is enough: all bytes of a multi-byte character are 0x80 or more and never
    // count as blank.
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    return std::string(s.substr(0, n));
}

std::vector<std::string> SplitString(std::string_view s, std::string_view separator) {
    std::vector<std::string> parts;
    if (s.empty())
        return parts;
    // An empty separator would be found at start without moving on, and the loop below would not
    // end.
    if (separator.empty()) {
        parts.emplace_back(s);
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(separator, start);
        // The remainder is added even when empty, so "a;b;" split at ";" gives "a", "b" and "".
        if (at == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string JoinStrings(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty search text would match at every position without advancing, so the text is
    // returned unchanged.
    if (from.empty())
        return std::string(s);
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(from, start);
        if (at == std::string_view::npos) {
            out += s.substr(start);
            return out;
        }
        out += s.substr(start, at - start);
        out += to;
        // Continues behind the match in the source, so inserted text is not searched again:
        // replacing "aa" by "b" in "aaa" gives "ba".
        start = at + from.size();
    }
}

std::string IntToStr(long long value) {
    return std::to_string(value);
}

// Accepts leading blanks, one optional sign and decimal digits. Trailing blanks are refused, so "
// 12" converts and "12 " does not. On failure value is left as it was.
bool TryStrToInt(std::string_view s, long long& value) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    std::string_view rest = s.substr(i);
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    // Refuses a lone sign, a second sign and anything after the digits before the conversion
    // starts.
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    unsigned long long magnitude = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude);
    // Digits alone can still exceed 64 bits; from_chars then reports an error code.
    if (ec != std::errc() || end != rest.data() + rest.size())
        return false;
    constexpr unsigned long long limit = 9223372036854775807ULL;
    // The negative range reaches one further: 9223372036854775808 is accepted with a minus sign
    // and refused without one.
    if (magnitude > limit + (negative ? 1 : 0))
        return false;
    // The negation is done in unsigned arithmetic, where it wraps. Negating a signed value would
    // overflow for the smallest number, whose magnitude does not fit in long long.
    value = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
    return true;
}

long long StrToInt(std::string_view s) {
    long long value = 0;
    if (!TryStrToInt(s, value))
        RaiseNotInteger(s);
    return value;
}

std::string BytesToHex(const unsigned char* data, std::size_t size, bool upper) {
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        // HexDigit masks its argument to four bits, so the low digit needs no mask of its own:
        // 0xA7 gives "a" and then "7".
        out[2 * i] = HexDigit(data[i] >> 4, upper);
        out[2 * i + 1] = HexDigit(data[i], upper);
    }
    return out;
}

char HexDigit(unsigned value, bool upper) {
    return (upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 15];
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string AsciiUpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string JsonQuote(std::string_view utf8, TJsonEscaping escaping) {
    // Writes one UTF-16 unit, highest digit first. Shifting 0x20AC by 12, 8, 4 and 0 gives 2, 0, A
    // and C, as HexDigit drops the higher bits.
    const auto escape = [](std::string& out, unsigned unit) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += HexDigit(unit >> shift);
    };
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // A run of printable ASCII that needs no escape goes out as it stands.
        std::size_t end = pos;
        while (end < utf8.size()) {
            const auto c = static_cast<unsigned char>(utf8[end]);
            if (c < 32 || c > 127 || c == '"' || c == '\\')
                break;
            ++end;
        }
        out.append(utf8, pos, end - pos);
        pos = end;
        if (pos >= utf8.size())
            break;
        // What stopped the run above is a quote, a backslash, a control character or the start of
        // a non-ASCII sequence.
        const char32_t cp = DecodeOne(utf8, pos);
        const char* shortForm = nullptr;
        switch (cp) {
        case U'"':
            shortForm = "\\\"";
            break;
        case U'\\':
            shortForm = "\\\\";
            break;
        case U'\b':
            shortForm = "\\b";
            break;
        case U'\t':
            shortForm = "\\t";
            break;
        case U'\n':
            shortForm = "\\n";
            break;
        case U'\f':
            shortForm = "\\f";
            break;
        case U'\r':
            shortForm = "\\r";
            break;
        default:
            break;
        }
        if (shortForm && (cp >= 32 || escaping == TJsonEscaping::ShortControls)) {
            out += shortForm;
        } else if (cp >= 32 && cp <= 127) {
            out += static_cast<char>(cp);
        } else if (cp > 0xFFFF) {
            // Splits the 20 bits left after the subtraction into two halves of ten. U+1F600 leaves
            // 0xF600, whose halves 0x3D and 0x200 give D83D and DE00.
            const auto v = static_cast<unsigned>(cp) - 0x10000u;
            escape(out, 0xD800u + (v >> 10));
            escape(out, 0xDC00u + (v & 0x3FFu));
        } else {
            escape(out, static_cast<unsigned>(cp));
        }
    }
    return out + '"';
}

} // namespace Platform::Rtl

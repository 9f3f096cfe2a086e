// Text helpers of the run-time library: UTF-8 throughout, Windows-1252 where bytes leave the program.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Rtl.Exceptions.h"

namespace Platform::Rtl {

using TBytes = std::vector<unsigned char>;

// UTF-8 -> Windows-1252 bytes. Characters that Windows-1252 lacks become '?' unless strict, then
// EConvertError.
std::string Utf8ToWin1252(std::string_view utf8, bool strict = false);
// Windows-1252 bytes -> UTF-8. The five undefined bytes (0x81 0x8D 0x8F 0x90 0x9D) map to U+0081 etc.
std::string Win1252ToUtf8(std::string_view win1252);
// Latin-1 (ISO-8859-1) bytes <-> UTF-8, for the single-byte scrambler and similar byte-wise code.
std::string Utf8ToLatin1(std::string_view utf8);
std::string Latin1ToUtf8(std::string_view latin1);

// Code points of a UTF-8 text (invalid sequences decode as U+FFFD) and back.
std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view text);
std::string CodePointToUtf8(char32_t cp);
// Appends a code point in UTF-8; one beyond U+10FFFF or a lone surrogate is written as U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);
// Number of characters (code points) of a UTF-8 text: what a column length counts.
std::size_t Utf8Length(std::string_view utf8);
// The first count characters of a UTF-8 text.
std::string Utf8Left(std::string_view utf8, std::size_t count);

// Case mapping and comparison that know the accented letters of the Latin-1 range (ç -> Ç).
std::string UpperCase(std::string_view utf8);
std::string LowerCase(std::string_view utf8);
int CompareText(std::string_view a, std::string_view b); // <0, 0, >0, case-insensitive
bool SameText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view text);
bool EndsText(std::string_view suffix, std::string_view text);

// The accented letters of the Latin range (and ª º ° ¹ ² ³) written as their bare letter or digit; every
// other character stays (ß, Æ and the rest have no single letter to stand for them).
std::string RemoveAccents(std::string_view utf8);

// Blanks and control characters (<= ' ') removed, as Delphi's Trim.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Splits at every occurrence of the whole separator; an empty text gives no parts.
std::vector<std::string> SplitString(std::string_view s, std::string_view separator);
std::string JoinStrings(const std::vector<std::string>& parts, std::string_view separator);
std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::string IntToStr(long long value);
long long StrToInt(std::string_view s); // EConvertError "'%s' is not a valid integer value"
bool TryStrToInt(std::string_view s, long long& value);
std::string BytesToHex(const unsigned char* data, std::size_t size, bool upper = false);
// One hexadecimal digit of value & 15, and the value of a digit in either case (-1 for anything else).
char HexDigit(unsigned value, bool upper = true);
int HexDigitValue(char c);

// Upper case of the ASCII letters only, whatever the process locale: SQL words, identifiers, driver names.
std::string AsciiUpperCase(std::string_view text);

// A JSON string literal, quotes included, in ASCII: every character above 127 and below 32 is written as "\u"
// with four upper-case hexadecimal digits (UTF-16 surrogate pairs above U+FFFF), the quote and the backslash
// take their short escapes and "/" is left as it is. ShortControls writes backspace, tab, line feed, form
// feed and carriage return as "\b" "\t" "\n" "\f" "\r" as well. Invalid UTF-8 is written as U+FFFD.
enum class TJsonEscaping { ShortControls, UnicodeControls };
std::string JsonQuote(std::string_view utf8, TJsonEscaping escaping = TJsonEscaping::ShortControls);

} // namespace Platform::Rtl

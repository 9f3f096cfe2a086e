// The Base64 codec: one table per alphabet, the checks of the rules, and the reading of checked text.
#include "Zof2.Base64.h"
#include <algorithm>
#include <array>
#include <cstdint>

namespace Zof {

namespace {

// Turns bytes into Base64 text and back, using value tables built at compile time. Reading has two
// stages: blanks are dropped if the rules ask for it, then DataLength checks the whole text and
// tells how many characters carry data. Decode turns just those into bytes, while IsValid stops
// after the check, so both accept the same texts. The check has to come first, because a character
// outside the alphabet has the value -1 in the table and would spoil the bits being gathered.
constexpr char StandardChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char UrlChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t Invalid = std::string_view::npos;

// The value of every byte in the alphabet, -1 outside it ("=" included).
constexpr std::array<std::int8_t, 256> ValuesOf(const char* AChars) {
    std::array<std::int8_t, 256> values{};
    // Zero cannot mark a missing character, since it is the value of "A".
    values.fill(-1);
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(AChars[i])] = static_cast<std::int8_t>(i);
    return values;
}

constexpr std::array<std::int8_t, 256> StandardValues = ValuesOf(StandardChars);
constexpr std::array<std::int8_t, 256> UrlValues = ValuesOf(UrlChars);

const std::array<std::int8_t, 256>& Values(TBase64Alphabet AAlphabet) {
    return AAlphabet == TBase64Alphabet::Url ? UrlValues : StandardValues;
}

bool IsBlank(char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

// The text without its blanks when the rules skip them and it has any (kept in AStore); the text itself
// otherwise.
std::string_view WithoutBlanks(std::string_view AText, const RBase64Rules& ARules, std::string& AStore) {
    // The view returned refers to the caller's text or to AStore, so AStore must outlive it.
    if (!ARules.SkipBlanks || std::none_of(AText.begin(), AText.end(), IsBlank))
        return AText;
    AStore.reserve(AText.size());
    for (const char c : AText)
        if (!IsBlank(c))
            AStore += c;
    return AStore;
}

// How many characters of the text carry data (the rest is its padding); Invalid where the text breaks the
// rules.
std::size_t DataLength(std::string_view AText, const RBase64Rules& ARules) {
    std::size_t padding = 0;
    // Counting up to three is enough to tell two "=" from too many.
    while (padding < 3 && padding < AText.size() && AText[AText.size() - 1 - padding] == '=')
        ++padding;
    // Padded text must fill its last group even when the rules say Either: "TQ==" passes, "TQ="
    // does not.
    if (padding > 0 && (ARules.Padding == TBase64Padding::Absent || padding > 2 || AText.size() % 4 != 0))
        return Invalid;
    if (padding == 0 && ARules.Padding == TBase64Padding::Required && AText.size() % 4 != 0)
        return Invalid;
    const std::size_t length = AText.size() - padding;
    if (length % 4 == 1)
        return Invalid; // six bits make no byte
    const auto& values = Values(ARules.Alphabet);
    for (std::size_t i = 0; i < length; ++i)
        if (values[static_cast<unsigned char>(AText[i])] < 0)
            return Invalid;
    return length;
}

template <class TOut> bool Decode(std::string_view AText, TOut& ABytes, const RBase64Rules& ARules) {
    ABytes.clear();
    std::string store;
    const std::string_view text = WithoutBlanks(AText, ARules, store);
    const std::size_t length = DataLength(text, ARules);
    if (length == Invalid)
        return false;
    const auto& values = Values(ARules.Alphabet);
    // Two or three characters left over give one or two bytes, so 7 characters need at most 3 + 2.
    ABytes.reserve(length / 4 * 3 + 2);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // Old bits may fall off the top of the buffer; just the lowest "bits" of them are still
        // needed. For "TWE=", 19 and 22 make 1238 in 12 bits; shifted right by 4 that is 77, "M",
        // with 4 bits kept for the next byte.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(values[static_cast<unsigned char>(text[i])]);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            ABytes.push_back(static_cast<typename TOut::value_type>((buffer >> bits) & 0xFF));
        }
    }
    return true;
}

} // namespace

std::string TBase64::Encode(std::string_view ABytes, TBase64Alphabet AAlphabet, bool APadded) {
    const char* chars = AAlphabet == TBase64Alphabet::Url ? UrlChars : StandardChars;
    const auto byte = [&](std::size_t i) {
        // Through unsigned char, so that a byte above 127 is not sign-extended over its
        // neighbours.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(ABytes[i]));
    };
    std::string out;
    out.reserve((ABytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 because size() - 2 would wrap for inputs shorter than two bytes.
    for (; i + 2 < ABytes.size(); i += 3) {
        const std::uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += {chars[v >> 18], chars[(v >> 12) & 63], chars[(v >> 6) & 63], chars[v & 63]};
    }
    const std::size_t rest = ABytes.size() - i;
    if (rest > 0) {
        // The absent bytes count as zero. One byte "M" (77) gives the values 19 and 16, "TQ", then
        // 3 - 1 = 2 "=" when padded.
        const std::uint32_t v = (byte(i) << 16) | (rest == 2 ? byte(i + 1) << 8 : 0);
        out += {chars[v >> 18], chars[(v >> 12) & 63]};
        if (rest == 2)
            out += chars[(v >> 6) & 63];
        if (APadded)
            out.append(3 - rest, '=');
    }
    return out;
}

std::string TBase64::Encode(const TBytes& ABytes, TBase64Alphabet AAlphabet, bool APadded) {
    return Encode(std::string_view(reinterpret_cast<const char*>(ABytes.data()), ABytes.size()), AAlphabet,
                  APadded);
}

bool TBase64::IsValid(std::string_view AText, const RBase64Rules& ARules) {
    std::string store;
    return DataLength(WithoutBlanks(AText, ARules, store), ARules) != Invalid;
}

bool TBase64::TryDecode(std::string_view AText, std::string& ABytes, const RBase64Rules& ARules) {
    return Decode(AText, ABytes, ARules);
}

bool TBase64::TryDecode(std::string_view AText, TBytes& ABytes, const RBase64Rules& ARules) {
    return Decode(AText, ABytes, ARules);
}

} // namespace Zof

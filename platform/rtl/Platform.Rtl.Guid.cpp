// GUIDs and the cryptographic random source (OpenSSL) behind every random code of the system.
#include "Platform.Rtl.Guid.h"

#include <openssl/rand.h>

#include <climits>
#include <cstdio>

#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Rtl {

// RAND_bytes takes its length as an int, so larger requests are filled in chunks. A size of zero
// does nothing, and after an exception the buffer may be partly filled.
void RandomBytes(unsigned char* data, std::size_t size) {
    while (size > 0) {
        const int chunk = size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
        if (RAND_bytes(data, chunk) != 1)
            throw Exception("The cryptographic random source failed");
        data += chunk;
        size -= static_cast<std::size_t>(chunk);
    }
}

std::uint32_t RandomBelow(std::uint32_t bound) {
    if (bound == 0)
        throw EArgumentException("RandomBelow needs a positive bound");
    // Draws below the largest multiple of bound are uniform modulo bound; the rest are redrawn.
    const std::uint32_t threshold = static_cast<std::uint32_t>(-bound) % bound;
    while (true) {
        std::uint32_t r = 0;
        RandomBytes(reinterpret_cast<unsigned char*>(&r), sizeof r);
        if (r >= threshold)
            return r % bound;
    }
}

TGUID CreateGUID() {
    unsigned char b[16];
    RandomBytes(b, sizeof b);
    TGUID g;
    // The bytes are joined with the highest first, in the same order as TryStringToGUID, so the
    // printed text shows them in sequence.
    g.D1 = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | b[3];
    g.D2 = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
    // The top four bits hold the version, 4 for random GUIDs.
    g.D3 = static_cast<std::uint16_t>(((b[6] << 8 | b[7]) & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i)
        g.D4[i] = b[8 + i];
    // The top two bits are set to binary 10, the standard variant, so the fourth group begins with
    // 8, 9, A or B.
    g.D4[0] = static_cast<std::uint8_t>((g.D4[0] & 0x3F) | 0x80);
    return g;
}

std::string GUIDToString(const TGUID& guid) {
    // The text takes 38 characters and the terminating zero, which fits in 40.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.D1), guid.D2, guid.D3, guid.D4[0], guid.D4[1], guid.D4[2],
                  guid.D4[3], guid.D4[4], guid.D4[5], guid.D4[6], guid.D4[7]);
    return buffer;
}

// Changes guid only on success. The version and variant bits are not checked, so any 16 bytes in
// the right layout are accepted.
bool TryStringToGUID(std::string_view text, TGUID& guid) {
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}')
            return false;
        text = text.substr(1, 36);
    } else if (text.size() != 36) {
        return false;
    }
    unsigned char bytes[16];
    std::size_t pos = 0;
    for (int i = 0; i < 16; ++i) {
        // These are the dash positions of the 36-character form. Every group has an even number of
        // digits, so a pair never spans a dash, and the sixteenth pair ends exactly at 36.
        if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
            if (text[pos] != '-')
                return false;
            ++pos;
        }
        const int hi = HexDigitValue(text[pos]), lo = HexDigitValue(text[pos + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(hi << 4 | lo);
        pos += 2;
    }
    TGUID g;
    g.D1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    g.D2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    g.D3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.D4[i] = bytes[8 + i];
    guid = g;
    return true;
}

TGUID StringToGUID(std::string_view text) {
    TGUID guid;
    if (!TryStringToGUID(text, guid))
        throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
    return guid;
}

} // namespace Platform::Rtl

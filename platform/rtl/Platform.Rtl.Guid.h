// GUIDs: the 16-byte identifier in Delphi's field layout, random creation and the text forms.
#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform::Rtl {

struct TGUID {
    std::uint32_t D1 = 0;
    std::uint16_t D2 = 0;
    std::uint16_t D3 = 0;
    std::array<std::uint8_t, 8> D4{};
    auto operator<=>(const TGUID&) const = default;
    bool IsEmpty() const { return *this == TGUID{}; }
};

// A new random (version 4) GUID from a cryptographic source.
TGUID CreateGUID();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case: the 38-character braced form.
std::string GUIDToString(const TGUID& guid);
// Reads the braced 38-character form or the bare 36-character form, either case. EConvertError otherwise.
TGUID StringToGUID(std::string_view text);
bool TryStringToGUID(std::string_view text, TGUID& guid);
// Fills size bytes from the cryptographic random source (OpenSSL). Raises Exception when it fails.
void RandomBytes(unsigned char* data, std::size_t size);
// A uniformly drawn integer in [0, bound) from the same source, without modulo bias.
std::uint32_t RandomBelow(std::uint32_t bound);

} // namespace Platform::Rtl

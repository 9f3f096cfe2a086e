// Symbols of the report engine: interleaved 2 of 5 element patterns and QR module matrices.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Report {

// The elements of an interleaved 2 of 5 symbol, bars and spaces alternating from a bar, one character each
// ('1' wide, '0' narrow): the start "0000", each pair of digits as the first digit's five bars interleaved
// with the second digit's five spaces, and the stop "100". False (pattern untouched) unless the text is an
// even count of digits, the only thing the symbology can carry.
bool TryInterleaved2of5Pattern(std::string_view ADigits, std::string& APattern);

// Modules of a QR symbol (error correction level M, 8-bit mode, the smallest version that holds the bytes),
// row by row from the top left; true is dark.
struct TQrMatrix {
    int Size = 0;
    std::vector<bool> Dark;
    bool At(int AX, int AY) const { return Dark[static_cast<std::size_t>(AY * Size + AX)]; }
};

// EReportError when the payload is empty or beyond the capacity of the largest symbol.
std::shared_ptr<const TQrMatrix> EncodeQr(std::string_view APayload);

} // namespace Platform::Report

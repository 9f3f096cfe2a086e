// Small shared routines of the common library: Base64 and gzip, time-zone offsets, byte and text helpers and
// the weighted check-digit calculator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"
#include "Zof2.Types.DateTimeOffset.h"

namespace Zof {

using Platform::Rtl::TBytes;

ZUV_DECLARE_EXCEPTION(EZCompressionError, TRtlException)
ZUV_DECLARE_EXCEPTION(EZDecompressionError, TRtlException)

class TZofUtils {
public:
    TZofUtils() = delete;
    // Standard Base64 (RFC 4648) with padding and no line breaks.
    static std::string Base64Encode(const TBytes& input);
    // Decodes once, or, when recursive, again while the result still reads as Base64. Line breaks and spaces
    // are skipped; any other character outside the alphabet raises EConvertError.
    static TBytes Base64Decode(std::string_view input, bool recursive = false);
    // A gzip stream (RFC 1952) at zlib's default level.
    static TBytes GZipCompress(const TBytes& data);
    // The data of a gzip stream (members written one after the other are joined). EZDecompressionError when
    // the data is not gzip, is damaged or ends early.
    static TBytes GZipDecompress(const TBytes& data);
    // "Z", or a sign followed by "hh:nn", "hhnn" or "hh". EConvertError "Value %s is not a valid timezone
    // offset".
    static TTimeSpan ExtractOffset(std::string_view value);
};

// Two upper-case hexadecimal digits per byte.
std::string BytesToHex(const TBytes& bytes);
TBytes ReverseBytes(const TBytes& bytes);
// Copies count bytes so that the first source byte lands on the last target position.
void ReverseCopy(const std::uint8_t* source, std::uint8_t* target, std::size_t count);
// The 1-based position of the first entry (in array order) found in text at or after start (1-based); 0 if
// none.
int PosOfAny(const std::vector<std::string>& entries, std::string_view text, int start);
// Non-empty text that is entirely standard padded Base64.
bool IsBase64(const TBytes& bytes);

enum class TProcessingDirection { RightToLeft, LeftToRight };

// Weighted sums modulo a modulus; the digit is modulus - (sum mod modulus), so 1 to modulus, written through
// the substitutions given with TreatCheckAs when above 9.
class TCheckDigitCalculator {
public:
    TCheckDigitCalculator() = default;

    const std::vector<int>& Weights() const { return FWeights; }
    void SetWeights(std::vector<int> weights) { FWeights = std::move(weights); }
    TProcessingDirection ProcessingDirection() const { return FProcessingDirection; }
    void SetProcessingDirection(TProcessingDirection value) { FProcessingDirection = value; }
    // When set, characters that are not digits are skipped and use up no weight.
    bool IgnoreNonDigitCharacters() const { return FIgnoreNonDigitCharacters; }
    void SetIgnoreNonDigitCharacters(bool value) { FIgnoreNonDigitCharacters = value; }
    char TreatCheck10As() const { return FTreatCheck10As; }
    void SetTreatCheck10As(char value) { FTreatCheck10As = value; }
    char TreatCheck11As() const { return FTreatCheck11As; }
    void SetTreatCheck11As(char value) { FTreatCheck11As = value; }
    std::int8_t Modulus() const { return FModulus; }

    void TreatCheckAs(int remainder, char checkAs) { FTreatCheck[remainder] = checkAs; }
    // EArgumentException "Invalid weights length" without weights; EConvertError for a character that is not
    // a digit; Exception "No treat check register for remainder %d" for a result above 9 with no
    // substitution.
    char CalculateDigit(std::string_view input) const;
    // Modulus 11, weights 2 to 9 from the right, 10 and 11 written as "0".
    static char CalcMod11(std::string_view input);

private:
    std::int8_t FModulus = 11;
    std::vector<int> FWeights;
    TProcessingDirection FProcessingDirection = TProcessingDirection::RightToLeft;
    bool FIgnoreNonDigitCharacters = false;
    std::map<int, char> FTreatCheck;
    char FTreatCheck10As = '\0';
    char FTreatCheck11As = '\0';
};

} // namespace Zof

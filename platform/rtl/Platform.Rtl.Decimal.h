// Fixed-point decimal for money and numeric(p,s) values: an exact 128-bit mantissa with a decimal scale.
#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform::Rtl {

// How a value that loses digits is rounded: halves away from zero (Delphi's SimpleRoundTo, 0.125 becomes
// 0.13) or halves to the even neighbour (the processor's rounding, 0.125 becomes 0.12).
enum class TRoundingMode { HalfAwayFromZero, HalfEven };

class TDecimal {
public:
    static constexpr int MaxScale = 18;

    constexpr TDecimal() = default;
    TDecimal(long long value); // NOLINT: integers convert implicitly, as in the arithmetic of amounts
    TDecimal(int value) : TDecimal(static_cast<long long>(value)) {}
    TDecimal(long value) : TDecimal(static_cast<long long>(value)) {} // std::int64_t is long here
    // From an unscaled mantissa: FromUnscaled(12345, 2) = 123.45.
    static TDecimal FromUnscaled(__int128 mantissa, int scale);
    // From a double, rounded half away from zero at the given scale (for values that arrive as floating
    // point).
    static TDecimal FromDouble(double value, int scale = 4);
    // "1234.56", "-0.5", "1e3" not accepted. EConvertError on anything else.
    static TDecimal Parse(std::string_view sqlText);
    static bool TryParse(std::string_view sqlText, TDecimal& value);
    // Brazilian form: "1.234,56" or "1234,56" (thousands dots optional).
    static TDecimal ParseBR(std::string_view text);

    __int128 Mantissa() const { return FMantissa; }
    int Scale() const { return FScale; }

    // Same value at another scale, rounded (half away from zero unless told) when it loses digits.
    TDecimal Rescale(int scale, TRoundingMode mode = TRoundingMode::HalfAwayFromZero) const;
    // Delphi's SimpleRoundTo(x, -digits) on decimals: half away from zero; or half to even when told.
    TDecimal Round(int digits = 2, TRoundingMode mode = TRoundingMode::HalfAwayFromZero) const;
    // Truncation towards zero at the given number of digits.
    TDecimal Trunc(int digits = 0) const;
    long long ToInt64() const; // truncates
    double ToDouble() const;
    std::string ToString() const;   // SQL form, "-1234.50" keeps the scale
    std::string ToStringBR() const; // "1234,50"
    bool IsZero() const { return FMantissa == 0; }
    int Sign() const { return FMantissa < 0 ? -1 : (FMantissa > 0 ? 1 : 0); }

    TDecimal operator-() const;
    TDecimal& operator+=(const TDecimal& other);
    TDecimal& operator-=(const TDecimal& other);
    TDecimal& operator*=(const TDecimal& other);
    friend TDecimal operator+(TDecimal a, const TDecimal& b) { return a += b; }
    friend TDecimal operator-(TDecimal a, const TDecimal& b) { return a -= b; }
    friend TDecimal operator*(TDecimal a, const TDecimal& b) { return a *= b; }
    // Division keeps max(scale a, scale b, 6) digits, rounded half away from zero. EArgumentException on
    // zero. Every operation computes exactly in a wider intermediate and raises only when its result does not
    // fit.
    friend TDecimal operator/(const TDecimal& a, const TDecimal& b);
    TDecimal Divide(const TDecimal& divisor, int scale,
                    TRoundingMode mode = TRoundingMode::HalfAwayFromZero) const;

    friend bool operator==(const TDecimal& a, const TDecimal& b);
    friend std::strong_ordering operator<=>(const TDecimal& a, const TDecimal& b);

private:
    __int128 FMantissa = 0;
    int FScale = 0;
};

} // namespace Platform::Rtl

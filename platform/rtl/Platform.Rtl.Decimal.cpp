// Fixed-point decimal arithmetic with overflow checks, rounding half away from zero or half to even, and its
// text forms.
#include "Platform.Rtl.Decimal.h"

#include <charconv>
#include <cmath>

#include "Platform.Rtl.Exceptions.h"

namespace Platform::Rtl {

namespace {

using int128 = __int128;
using uint128 = unsigned __int128;

[[noreturn]] void RaiseOverflow() {
    throw EConvertError("Decimal overflow");
}

[[noreturn]] void RaiseInvalid(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

void CheckScale(int scale) {
    if (scale < 0 || scale > TDecimal::MaxScale)
        throw EArgumentException("Decimal scale " + std::to_string(scale) + " out of range");
}

// Signed overflow would be undefined here, so the builtin reports it and the product is dropped in
// favour of EConvertError.
int128 Mul(int128 a, int128 b) {
    int128 result;
    if (__builtin_mul_overflow(a, b, &result))
        RaiseOverflow();
    return result;
}

// Signed power for the truncating divisions and remainders below. 10^38 still fits in 128 signed
// bits; n = 39 raises through Mul.
int128 Pow10(int n) {
    int128 result = 1;
    for (int i = 0; i < n; ++i)
        result = Mul(result, 10);
    return result;
}

// Unsigned 256-bit magnitudes: wide enough for any product of two mantissas and for a mantissa shifted by
// 10^36, so an operation overflows only when its result does not fit.
struct U256 {
    uint128 Hi = 0, Lo = 0;
};

constexpr uint128 Low64 = static_cast<uint128>(~static_cast<std::uint64_t>(0));

U256 Wide(uint128 value) {
    return {0, value};
}

bool IsZero(const U256& a) {
    return a.Hi == 0 && a.Lo == 0;
}

bool Less(const U256& a, const U256& b) {
    return a.Hi != b.Hi ? a.Hi < b.Hi : a.Lo < b.Lo;
}

// Unsigned addition wraps, so a low half smaller than one of its operands means that a carry must
// go into Hi.
U256 Plus(const U256& a, const U256& b) {
    U256 r;
    r.Lo = a.Lo + b.Lo;
    r.Hi = a.Hi + b.Hi + (r.Lo < a.Lo ? 1 : 0);
    return r;
}

// Needs a >= b, otherwise the result wraps. Callers compare with Less first or know the order, as
// with d and a remainder below it.
U256 Minus(const U256& a, const U256& b) {
    U256 r;
    r.Lo = a.Lo - b.Lo;
    r.Hi = a.Hi - b.Hi - (a.Lo < b.Lo ? 1 : 0);
    return r;
}

// Schoolbook multiplication on 64-bit halves, because the compiler has no 256-bit type to hold the
// product. Each partial product fits in 128 bits.
U256 MulWide(uint128 a, uint128 b) {
    const uint128 a0 = a & Low64, a1 = a >> 64, b0 = b & Low64, b1 = b >> 64;
    const uint128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // Three terms below 2^64 cannot overflow 128 bits. The part of the sum above 64 bits is the
    // carry that goes into r.Hi.
    const uint128 middle = (p00 >> 64) + (p01 & Low64) + (p10 & Low64);
    U256 r;
    r.Lo = (middle << 64) | (p00 & Low64);
    r.Hi = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
    return r;
}

// 10^n for n <= 38.
uint128 Pow10U(int n) {
    uint128 result = 1;
    for (int i = 0; i < n; ++i)
        result *= 10;
    return result;
}

// 10^n for n <= 76.
U256 Pow10Wide(int n) {
    return n <= 38 ? Wide(Pow10U(n)) : MulWide(Pow10U(38), Pow10U(n - 38));
}

// __builtin_clzll is undefined for zero, hence the separate test of each half. Zero has length 0.
int BitLength(uint128 a) {
    const auto high = static_cast<std::uint64_t>(a >> 64), low = static_cast<std::uint64_t>(a);
    return high != 0 ? 128 - __builtin_clzll(high) : (low != 0 ? 64 - __builtin_clzll(low) : 0);
}

int BitLength(const U256& a) {
    return a.Hi != 0 ? 128 + BitLength(a.Hi) : BitLength(a.Lo);
}

// Shifting a 128-bit value by 128 or more is undefined, so the bit number first selects the half;
// SetBit does the same.
bool Bit(const U256& a, int bit) {
    return bit >= 128 ? ((a.Hi >> (bit - 128)) & 1) != 0 : ((a.Lo >> bit) & 1) != 0;
}

void SetBit(U256& a, int bit) {
    if (bit >= 128)
        a.Hi |= static_cast<uint128>(1) << (bit - 128);
    else
        a.Lo |= static_cast<uint128>(1) << bit;
}

U256 ShiftLeft1(const U256& a) {
    return {(a.Hi << 1) | (a.Lo >> 127), a.Lo << 1};
}

// n / d and its remainder; d is non-zero and below 2^255.
void DivMod(const U256& n, const U256& d, U256& quotient, U256& remainder) {
    // When both operands fit in 128 bits the built-in division does the work; the bit loop below
    // is left for wider ones.
    if (n.Hi == 0 && d.Hi == 0) {
        quotient = Wide(n.Lo / d.Lo);
        remainder = Wide(n.Lo % d.Lo);
        return;
    }
    quotient = {};
    remainder = {};
    if (Less(n, d)) {
        remainder = n;
        return;
    }
    // Binary long division from the highest set bit of n. With n = 7 and d = 2 the method gives
    // remainders 1, 1, 1 and quotient bits 0, 1, 1, that is 3 rest 1. The remainder stays below d
    // between rounds, so with d under 2^255 the shift never loses its top bit.
    for (int bit = BitLength(n) - 1; bit >= 0; --bit) {
        remainder = ShiftLeft1(remainder);
        if (Bit(n, bit))
            remainder.Lo |= 1;
        // Before the shift the remainder was below d, so now it is below 2 * d and one subtraction
        // is enough.
        if (!Less(remainder, d)) {
            remainder = Minus(remainder, d);
            SetBit(quotient, bit);
        }
    }
}

// n / d rounded to an integer in the given mode (n and d are magnitudes).
U256 DivRound(const U256& n, const U256& d, TRoundingMode mode) {
    U256 q, r;
    DivMod(n, d, q, r);
    if (IsZero(r))
        return q;
    // Comparing r with d - r finds the half without doubling r, which could overflow. For 125 /
    // 10, q = 12 and both r and rest are 5: a tie, giving 13 away from zero, but 12 in half-even
    // mode because 12 is even. For 135 / 10 both modes give 14.
    const U256 rest = Minus(d, r);
    const bool up =
        Less(rest, r) || (!Less(r, rest) && (mode == TRoundingMode::HalfAwayFromZero || (q.Lo & 1) != 0));
    return up ? Plus(q, Wide(1)) : q;
}

// Negating as unsigned also works for -2^127, whose magnitude has no positive signed counterpart.
uint128 Magnitude(int128 value) {
    return value < 0 ? static_cast<uint128>(0) - static_cast<uint128>(value) : static_cast<uint128>(value);
}

// The mantissa of a signed magnitude; raises when it lies outside 128 bits.
int128 ToMantissa(const U256& magnitude, bool negative) {
    // Two's complement is lopsided: a magnitude of exactly 2^127 is valid for a negative result
    // only.
    constexpr uint128 limit = static_cast<uint128>(1) << 127;
    if (magnitude.Hi != 0 || magnitude.Lo > limit || (magnitude.Lo == limit && !negative))
        RaiseOverflow();
    return negative ? static_cast<int128>(static_cast<uint128>(0) - magnitude.Lo)
                    : static_cast<int128>(magnitude.Lo);
}

// Mantissa of value at the given larger-or-equal scale.
int128 Upscale(int128 mantissa, int from, int to) {
    // The scale difference must not be negative. Scales end at 18, so the product always fits in
    // 256 bits and only ToMantissa can raise.
    return ToMantissa(MulWide(Magnitude(mantissa), Pow10U(to - from)), mantissa < 0);
}

// a + b (or a - b) at the larger of both scales. The subtrahend's sign is flipped on its magnitude, so
// subtracting the most negative mantissa does not overflow on the way.
int128 SignedSum(int128 a, int scaleA, int128 b, int scaleB, bool subtract) {
    // Both mantissas are brought to one scale before they are combined: 1.5 + 0.25 becomes 150 +
    // 25 = 175 at scale 2, or 1.75. Each aligned magnitude stays below 2^187, so the addition
    // cannot wrap.
    const int scale = scaleA > scaleB ? scaleA : scaleB;
    const U256 x = MulWide(Magnitude(a), Pow10U(scale - scaleA));
    const U256 y = MulWide(Magnitude(b), Pow10U(scale - scaleB));
    const bool negativeX = a < 0, negativeY = b != 0 && ((b < 0) != subtract);
    // Like signs add their magnitudes. Unlike signs subtract the smaller from the larger and take
    // the larger one's sign; equal magnitudes give a plain zero.
    if (negativeX == negativeY)
        return ToMantissa(Plus(x, y), negativeX);
    return Less(x, y) ? ToMantissa(Minus(y, x), negativeY) : ToMantissa(Minus(x, y), negativeX);
}

std::string MantissaText(int128 mantissa, int scale, char separator) {
    const bool negative = mantissa < 0;
    uint128 magnitude = Magnitude(mantissa);
    std::string digits;
    // The loop body runs at least once, so zero still produces the digit 0.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (scale > 0) {
        // Pads so that at least one digit stands before the separator: mantissa -5 at scale 2 goes
        // from "5" to "005" and ends as "-0.05".
        if (static_cast<int>(digits.size()) <= scale)
            digits.insert(0, static_cast<std::size_t>(scale + 1) - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, separator);
    }
    return negative ? "-" + digits : digits;
}

// Reads [sign] digits [separator digits]; thousandsSeparator (when not 0) may group the integer digits by
// three. Fraction digits past the largest scale are rounded half away from zero: the first dropped digit
// decides.
bool ParseText(std::string_view text, char separator, char thousandsSeparator, TDecimal& value) {
    std::size_t begin = 0, end = text.size();
    // The cast matters: with a signed char, bytes from 128 up would be negative and would be
    // trimmed like blanks.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    std::string_view s = text.substr(begin, end - begin);
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Only the first separator splits the text. A second one stays in the fraction and is refused
    // by the digit check below.
    const std::size_t point = s.find(separator);
    std::string_view integerPart = s.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
    // One side may be missing, so "5." and ".5" are both read, but a lone sign or separator is
    // refused.
    if (integerPart.empty() && fraction.empty())
        return false;
    std::string digits;
    if (thousandsSeparator != 0 && integerPart.find(thousandsSeparator) != std::string_view::npos) {
        std::size_t groupStart = 0;
        bool first = true;
        while (true) {
            const std::size_t at = integerPart.find(thousandsSeparator, groupStart);
            const std::string_view group = integerPart.substr(groupStart, at - groupStart);
            // The first group has one to three digits and each later one exactly three. With a dot
            // as thousandsSeparator, "1.234" gives 1234, while "12.34" and "1234.567" are refused.
            if (first ? (group.empty() || group.size() > 3) : group.size() != 3)
                return false;
            digits += group;
            first = false;
            if (at == std::string_view::npos)
                break;
            groupStart = at + 1;
        }
    } else {
        digits = integerPart;
    }
    digits += fraction;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    // The scale follows the digits written, so "1.50" becomes mantissa 150 at scale 2 and keeps
    // its trailing zero.
    const int scale = fraction.size() > static_cast<std::size_t>(TDecimal::MaxScale)
                          ? TDecimal::MaxScale
                          : static_cast<int>(fraction.size());
    // Counts the integer digits plus the fraction digits that fit the scale. One integer digit and
    // 20 fraction digits make 21, of which 19 are kept.
    const std::size_t kept = digits.size() - (fraction.size() - static_cast<std::size_t>(scale));
    uint128 mantissa = 0;
    for (std::size_t i = 0; i < kept; ++i)
        if (__builtin_mul_overflow(mantissa, 10, &mantissa) ||
            __builtin_add_overflow(mantissa, static_cast<uint128>(digits[i] - '0'), &mantissa))
            RaiseOverflow();
    U256 magnitude = Wide(mantissa);
    // Rounding works on the magnitude before the sign is applied, which is what makes it go away
    // from zero for negative values too.
    if (kept < digits.size() && digits[kept] >= '5')
        magnitude = Plus(magnitude, Wide(1));
    value = TDecimal::FromUnscaled(ToMantissa(magnitude, negative), scale);
    return true;
}

} // namespace

TDecimal::TDecimal(long long value) : FMantissa(value), FScale(0) {}

// Checks the scale only; any 128-bit mantissa is accepted.
TDecimal TDecimal::FromUnscaled(__int128 mantissa, int scale) {
    CheckScale(scale);
    TDecimal result;
    result.FMantissa = mantissa;
    result.FScale = scale;
    return result;
}

TDecimal TDecimal::FromDouble(double value, int scale) {
    CheckScale(scale);
    // Infinity and NaN would otherwise be written as words that the parser cannot read.
    if (!std::isfinite(value))
        throw EConvertError("Invalid floating point value for a decimal");
    // The shortest text that reads back is what the value was meant to be; rounding it avoids binary
    // artefacts (1.005 stays a half cent instead of becoming 1.00499999...).
    char buffer[400];
    // Fixed notation is needed because ParseText knows no exponent. The longest shortest-form
    // double stays below 330 characters, so the buffer holds it; values too large for the mantissa
    // raise in Parse.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        RaiseOverflow();
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t point = text.find('.');
    const std::size_t fractionDigits = point == std::string_view::npos ? 0 : text.size() - point - 1;
    // Text without a point has no fraction digits and always returns here, so point is a valid
    // position in the code below. This Rescale only adds zeros.
    if (fractionDigits <= static_cast<std::size_t>(scale))
        return Parse(text).Rescale(scale);
    // Half away from zero on exact decimal digits: the first dropped digit decides.
    const std::size_t keep = point + 1 + static_cast<std::size_t>(scale);
    // For 1.005 at scale 2, keep is 4: "1.00" is parsed and the '5' at index 4 adds one cent,
    // giving 1.01.
    TDecimal result = Parse(text.substr(0, scale == 0 ? point : keep)).Rescale(scale);
    // The sign comes from the text because the shortened number may have lost it: -0.005 is cut to
    // "-0.00", a plain zero, and must become -0.01.
    if (text[keep] >= '5')
        result += FromUnscaled(text[0] == '-' ? -1 : 1, scale);
    return result;
}

// Overflow counts as a failed parse as well. The value is assigned at the very end of ParseText,
// so it keeps its old content when the result is false.
bool TDecimal::TryParse(std::string_view sqlText, TDecimal& value) {
    try {
        return ParseText(sqlText, '.', 0, value);
    } catch (const EConvertError&) {
        return false;
    }
}

TDecimal TDecimal::Parse(std::string_view sqlText) {
    TDecimal value;
    if (!ParseText(sqlText, '.', 0, value))
        RaiseInvalid(sqlText);
    return value;
}

// The dot only groups thousands here: "1.234" reads as 1234, whereas Parse reads it as 1.234.
TDecimal TDecimal::ParseBR(std::string_view text) {
    TDecimal value;
    if (!ParseText(text, ',', '.', value))
        RaiseInvalid(text);
    return value;
}

TDecimal TDecimal::Rescale(int scale, TRoundingMode mode) const {
    CheckScale(scale);
    // Gaining digits is exact, yet it can still raise when the longer mantissa no longer fits.
    if (scale >= FScale)
        return FromUnscaled(Upscale(FMantissa, FScale, scale), scale);
    return FromUnscaled(
        ToMantissa(DivRound(Wide(Magnitude(FMantissa)), Wide(Pow10U(FScale - scale)), mode), FMantissa < 0),
        scale);
}

TDecimal TDecimal::Round(int digits, TRoundingMode mode) const {
    // Unlike Rescale, Round never adds digits: 1.5 rounded to 2 digits stays 1.5 at scale 1.
    if (digits >= FScale)
        return *this;
    if (digits >= 0)
        return Rescale(digits, mode);
    // Every mantissa lies below 10^39 / 2, so rounding to 10^39 or coarser gives zero.
    if (-digits >= 39)
        return TDecimal();
    // Negative digits round to tens, hundreds and so on. For 1250.00 and -2 digits, 125000 / 10^4
    // is 12.5, so units is 13 (12 in half-even mode) and the result is 1300 (or 1200) at scale 0.
    const U256 units = DivRound(Wide(Magnitude(FMantissa)), Pow10Wide(FScale - digits), mode);
    // The quotient is smaller than the mantissa, so Lo holds all of it. Multiplying back can
    // exceed the range after rounding up, and then ToMantissa raises.
    return FromUnscaled(ToMantissa(MulWide(units.Lo, Pow10U(-digits)), FMantissa < 0), 0);
}

TDecimal TDecimal::Trunc(int digits) const {
    if (digits >= FScale)
        return *this;
    // Signed division drops digits towards zero: -1.239 at 2 digits is -1239 / 10 = -123, or
    // -1.23.
    if (digits >= 0)
        return FromUnscaled(FMantissa / Pow10(FScale - digits), digits);
    if (-digits >= 39)
        return TDecimal();
    // Same path as in Round, but the remainder is ignored: -1299.5 at -2 digits gives 12995 / 10^3
    // = 12, hence -1200.
    U256 units, rest;
    DivMod(Wide(Magnitude(FMantissa)), Pow10Wide(FScale - digits), units, rest);
    return FromUnscaled(ToMantissa(MulWide(units.Lo, Pow10U(-digits)), FMantissa < 0), 0);
}

long long TDecimal::ToInt64() const {
    const int128 whole = FMantissa / Pow10(FScale);
    // The range is checked while the value still has 128 bits; the cast alone would silently cut
    // it.
    if (whole > INT64_MAX || whole < INT64_MIN)
        RaiseOverflow();
    return static_cast<long long>(whole);
}

double TDecimal::ToDouble() const {
    // from_chars, unlike strtod, ignores the process locale that a user interface may have set.
    const std::string text = ToString();
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string TDecimal::ToString() const {
    return MantissaText(FMantissa, FScale, '.');
}

std::string TDecimal::ToStringBR() const {
    return MantissaText(FMantissa, FScale, ',');
}

TDecimal TDecimal::operator-() const {
    int128 result;
    // Only the most negative mantissa, -2^127, has no opposite and raises.
    if (__builtin_sub_overflow(static_cast<int128>(0), FMantissa, &result))
        RaiseOverflow();
    return FromUnscaled(result, FScale);
}

TDecimal& TDecimal::operator+=(const TDecimal& other) {
    // The mantissa must be computed before FScale changes, since SignedSum needs the scale that
    // the old mantissa belongs to.
    FMantissa = SignedSum(FMantissa, FScale, other.FMantissa, other.FScale, false);
    FScale = FScale > other.FScale ? FScale : other.FScale;
    return *this;
}

TDecimal& TDecimal::operator-=(const TDecimal& other) {
    FMantissa = SignedSum(FMantissa, FScale, other.FMantissa, other.FScale, true);
    FScale = FScale > other.FScale ? FScale : other.FScale;
    return *this;
}

TDecimal& TDecimal::operator*=(const TDecimal& other) {
    const bool negative = (FMantissa < 0) != (other.FMantissa < 0);
    U256 product = MulWide(Magnitude(FMantissa), Magnitude(other.FMantissa));
    int scale = FScale + other.FScale;
    // Scales add up in a product: 1.50 * 2.5 is 150 * 25 = 3750 at scale 3. Scales 12 and 10 would
    // give 22, so the product is divided by 10^4 to return to 18.
    if (scale > MaxScale) {
        product = DivRound(product, Wide(Pow10U(scale - MaxScale)), TRoundingMode::HalfAwayFromZero);
        scale = MaxScale;
    }
    // Members are written only after other has been read for the last time, so x *= x works.
    FMantissa = ToMantissa(product, negative);
    FScale = scale;
    return *this;
}

TDecimal TDecimal::Divide(const TDecimal& divisor, int scale, TRoundingMode mode) const {
    CheckScale(scale);
    if (divisor.FMantissa == 0)
        throw EArgumentException("Division by zero");
    // this / divisor = (m1 / 10^s1) / (m2 / 10^s2); the result's mantissa is m1 * 10^(scale - s1 + s2) / m2,
    // with the shift between -18 and 36 digits.
    const int shift = scale - FScale + divisor.FScale;
    const bool negative = (FMantissa < 0) != (divisor.FMantissa < 0);
    // A negative shift scales the denominator instead of cutting the numerator, so rounding
    // happens once, in DivRound. 10 / 4 at scale 2 is 1000 / 4 = 250, or 2.50; 0.125 / 1 at scale
    // 2 is 125 / 10, rounded to 13, or 0.13.
    const U256 numerator =
        shift >= 0 ? MulWide(Magnitude(FMantissa), Pow10U(shift)) : Wide(Magnitude(FMantissa));
    const U256 denominator = shift >= 0 ? Wide(Magnitude(divisor.FMantissa))
                                        : MulWide(Magnitude(divisor.FMantissa), Pow10U(-shift));
    return FromUnscaled(ToMantissa(DivRound(numerator, denominator, mode), negative), scale);
}

TDecimal operator/(const TDecimal& a, const TDecimal& b) {
    // At least six digits are kept even for whole numbers, so 1 / 3 gives 0.333333.
    int scale = a.FScale > b.FScale ? a.FScale : b.FScale;
    if (scale < 6)
        scale = 6;
    return a.Divide(b, scale);
}

std::strong_ordering operator<=>(const TDecimal& a, const TDecimal& b) {
    // Of one scale, the mantissas order the values (the common case: a column's values against its snapshot).
    if (a.FScale == b.FScale)
        return a.FMantissa <=> b.FMantissa;
    // Integer parts first, then the fractions aligned to the largest scale: never overflows.
    const int128 pa = Pow10(a.FScale), pb = Pow10(b.FScale);
    const int128 wa = a.FMantissa / pa, wb = b.FMantissa / pb;
    if (wa != wb)
        return wa <=> wb;
    // The remainder keeps the sign of its mantissa, so negative values order correctly too: for
    // -1.5 and -1.25 the fractions are -5 * 10^17 and -25 * 10^16. Aligned fractions stay below
    // 10^18.
    const int128 fa = (a.FMantissa % pa) * Pow10(TDecimal::MaxScale - a.FScale);
    const int128 fb = (b.FMantissa % pb) * Pow10(TDecimal::MaxScale - b.FScale);
    return fa <=> fb;
}

// Equality is by value, not by representation: 1.5 and 1.50 are equal although their scales
// differ.
bool operator==(const TDecimal& a, const TDecimal& b) {
    return (a <=> b) == 0;
}

} // namespace Platform::Rtl

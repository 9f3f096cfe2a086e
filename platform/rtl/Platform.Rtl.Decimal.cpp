// Fixed-point decimal arithmetic with overflow checks, rounding half away from zero, and its text forms.
#include "Platform.Rtl.Decimal.h"

#include <charconv>
#include <cmath>

#include "Platform.Rtl.Exceptions.h"

namespace Platform::Rtl {

namespace {

using int128 = __int128;

[[noreturn]] void RaiseOverflow() { throw EConvertError("Decimal overflow"); }

[[noreturn]] void RaiseInvalid(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

void CheckScale(int scale) {
    if (scale < 0 || scale > TDecimal::MaxScale)
        throw EArgumentException("Decimal scale " + std::to_string(scale) + " out of range");
}

int128 Mul(int128 a, int128 b) {
    int128 result;
    if (__builtin_mul_overflow(a, b, &result))
        RaiseOverflow();
    return result;
}

int128 Pow10(int n) {
    int128 result = 1;
    for (int i = 0; i < n; ++i)
        result = Mul(result, 10);
    return result;
}

int128 Add(int128 a, int128 b) {
    int128 result;
    if (__builtin_add_overflow(a, b, &result))
        RaiseOverflow();
    return result;
}

// a / b rounded half away from zero.
int128 DivRound(int128 a, int128 b) {
    const int128 q = a / b, r = a % b;
    if (r == 0)
        return q;
    const int128 absR = r < 0 ? -r : r, absB = b < 0 ? -b : b;
    if (absR >= absB - absR)
        return (a < 0) != (b < 0) ? q - 1 : q + 1;
    return q;
}

// Mantissa of value at the given larger-or-equal scale.
int128 Upscale(int128 mantissa, int from, int to) { return Mul(mantissa, Pow10(to - from)); }

std::string MantissaText(int128 mantissa, int scale, char separator) {
    const bool negative = mantissa < 0;
    unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(mantissa)
                                           : static_cast<unsigned __int128>(mantissa);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (scale > 0) {
        if (static_cast<int>(digits.size()) <= scale)
            digits.insert(0, static_cast<std::size_t>(scale + 1) - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, separator);
    }
    return negative ? "-" + digits : digits;
}

// Reads [sign] digits [separator digits]; thousandsSeparator (when not 0) may group the integer digits by three.
bool ParseText(std::string_view text, char separator, char thousandsSeparator, TDecimal& value) {
    std::size_t begin = 0, end = text.size();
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
    const std::size_t point = s.find(separator);
    std::string_view integerPart = s.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
    if (integerPart.empty() && fraction.empty())
        return false;
    std::string digits;
    if (thousandsSeparator != 0 && integerPart.find(thousandsSeparator) != std::string_view::npos) {
        std::size_t groupStart = 0;
        bool first = true;
        while (true) {
            const std::size_t at = integerPart.find(thousandsSeparator, groupStart);
            const std::string_view group = integerPart.substr(groupStart, at - groupStart);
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
    int128 mantissa = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        if (__builtin_mul_overflow(mantissa, 10, &mantissa) || __builtin_add_overflow(mantissa, c - '0', &mantissa))
            RaiseOverflow();
    }
    int scale = static_cast<int>(fraction.size());
    if (scale > TDecimal::MaxScale) {
        mantissa = DivRound(mantissa, Pow10(scale - TDecimal::MaxScale));
        scale = TDecimal::MaxScale;
    }
    value = TDecimal::FromUnscaled(negative ? -mantissa : mantissa, scale);
    return true;
}

}

TDecimal::TDecimal(long long value) : FMantissa(value), FScale(0) {}

TDecimal TDecimal::FromUnscaled(__int128 mantissa, int scale) {
    CheckScale(scale);
    TDecimal result;
    result.FMantissa = mantissa;
    result.FScale = scale;
    return result;
}

TDecimal TDecimal::FromDouble(double value, int scale) {
    CheckScale(scale);
    if (!std::isfinite(value))
        throw EConvertError("Invalid floating point value for a decimal");
    // The shortest text that reads back is what the value was meant to be; rounding it avoids binary artefacts
    // (1.005 stays a half cent instead of becoming 1.00499999...).
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        RaiseOverflow();
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t point = text.find('.');
    const std::size_t fractionDigits = point == std::string_view::npos ? 0 : text.size() - point - 1;
    if (fractionDigits <= static_cast<std::size_t>(scale))
        return Parse(text).Rescale(scale);
    // Half away from zero on exact decimal digits: the first dropped digit decides.
    const std::size_t keep = point + 1 + static_cast<std::size_t>(scale);
    TDecimal result = Parse(text.substr(0, scale == 0 ? point : keep)).Rescale(scale);
    if (text[keep] >= '5')
        result.FMantissa = Add(result.FMantissa, text[0] == '-' ? -1 : 1);
    return result;
}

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

TDecimal TDecimal::ParseBR(std::string_view text) {
    TDecimal value;
    if (!ParseText(text, ',', '.', value))
        RaiseInvalid(text);
    return value;
}

TDecimal TDecimal::Rescale(int scale) const {
    CheckScale(scale);
    if (scale >= FScale)
        return FromUnscaled(Upscale(FMantissa, FScale, scale), scale);
    return FromUnscaled(DivRound(FMantissa, Pow10(FScale - scale)), scale);
}

TDecimal TDecimal::Round(int digits) const {
    if (digits >= FScale)
        return *this;
    if (digits >= 0)
        return Rescale(digits);
    const int128 unit = Pow10(-digits);
    return FromUnscaled(Mul(DivRound(FMantissa, Mul(Pow10(FScale), unit)), unit), 0);
}

TDecimal TDecimal::Trunc(int digits) const {
    if (digits >= FScale)
        return *this;
    if (digits >= 0)
        return FromUnscaled(FMantissa / Pow10(FScale - digits), digits);
    const int128 unit = Pow10(-digits);
    return FromUnscaled(Mul(FMantissa / Mul(Pow10(FScale), unit), unit), 0);
}

long long TDecimal::ToInt64() const {
    const int128 whole = FMantissa / Pow10(FScale);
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

std::string TDecimal::ToString() const { return MantissaText(FMantissa, FScale, '.'); }

std::string TDecimal::ToStringBR() const { return MantissaText(FMantissa, FScale, ','); }

TDecimal TDecimal::operator-() const {
    int128 result;
    if (__builtin_sub_overflow(static_cast<int128>(0), FMantissa, &result))
        RaiseOverflow();
    return FromUnscaled(result, FScale);
}

TDecimal& TDecimal::operator+=(const TDecimal& other) {
    const int scale = FScale > other.FScale ? FScale : other.FScale;
    FMantissa = Add(Upscale(FMantissa, FScale, scale), Upscale(other.FMantissa, other.FScale, scale));
    FScale = scale;
    return *this;
}

TDecimal& TDecimal::operator-=(const TDecimal& other) { return *this += -other; }

TDecimal& TDecimal::operator*=(const TDecimal& other) {
    int128 product = Mul(FMantissa, other.FMantissa);
    int scale = FScale + other.FScale;
    if (scale > MaxScale) {
        product = DivRound(product, Pow10(scale - MaxScale));
        scale = MaxScale;
    }
    FMantissa = product;
    FScale = scale;
    return *this;
}

TDecimal TDecimal::Divide(const TDecimal& divisor, int scale) const {
    CheckScale(scale);
    if (divisor.FMantissa == 0)
        throw EArgumentException("Division by zero");
    // this / divisor = (m1 / 10^s1) / (m2 / 10^s2); the result's mantissa is m1 * 10^(scale - s1 + s2) / m2.
    const int shift = scale - FScale + divisor.FScale;
    if (shift >= 0)
        return FromUnscaled(DivRound(Mul(FMantissa, Pow10(shift)), divisor.FMantissa), scale);
    return FromUnscaled(DivRound(FMantissa, Mul(divisor.FMantissa, Pow10(-shift))), scale);
}

TDecimal operator/(const TDecimal& a, const TDecimal& b) {
    int scale = a.FScale > b.FScale ? a.FScale : b.FScale;
    if (scale < 6)
        scale = 6;
    return a.Divide(b, scale);
}

std::strong_ordering operator<=>(const TDecimal& a, const TDecimal& b) {
    // Integer parts first, then the fractions aligned to the largest scale: never overflows.
    const int128 pa = Pow10(a.FScale), pb = Pow10(b.FScale);
    const int128 wa = a.FMantissa / pa, wb = b.FMantissa / pb;
    if (wa != wb)
        return wa <=> wb;
    const int128 fa = (a.FMantissa % pa) * Pow10(TDecimal::MaxScale - a.FScale);
    const int128 fb = (b.FMantissa % pb) * Pow10(TDecimal::MaxScale - b.FScale);
    return fa <=> fb;
}

bool operator==(const TDecimal& a, const TDecimal& b) { return (a <=> b) == 0; }

}

// The variant value's conversions and Delphi's Format over variant arguments.
#include "Platform.Rtl.Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Platform.Rtl.Format.h"

namespace Platform::Rtl {

namespace {

// Being noreturn lets the conversion lambdas end in this call without a return value. Both raisers
// throw EConvertError, so AsInteger can catch either failure with one handler.
[[noreturn]] void RaiseCannotConvert(TVarType from, TVarType to) {
    throw EConvertError(std::string("Could not convert variant of type (") + VarTypeName(from) +
                        ") into type (" + VarTypeName(to) + ")");
}

[[noreturn]] void RaiseOverflow(TVarType from, TVarType to) {
    throw EConvertError(std::string("Overflow while converting variant of type (") + VarTypeName(from) +
                        ") into type (" + VarTypeName(to) + ")");
}

// Banker's rounding of a decimal to a whole number, as Delphi rounds a currency into an integer.
__int128 RoundHalfEven(const TDecimal& value) {
    __int128 unit = 1;
    for (int i = 0; i < value.Scale(); ++i)
        unit *= 10;
    const __int128 m = value.Mantissa();
    // Division truncates toward zero and the remainder takes the sign of the mantissa, so the
    // remainder is made positive before it is compared with half a unit.
    __int128 q = m / unit;
    const __int128 r = m % unit;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    // A tie moves away from zero only when the quotient is odd. 2.5 has mantissa 25 and unit 10: q
    // is 2, twice is 10, and the even 2 stays. 3.5 gives q 3 and becomes 4; -3.5 becomes -4.
    if (twice > unit || (twice == unit && q % 2 != 0))
        q += m < 0 ? -1 : 1;
    return q;
}

// The fewest fraction digits that hold the value exactly.
TDecimal Normalized(TDecimal value) {
    __int128 m = value.Mantissa();
    int scale = value.Scale();
    // Only zeros after the decimal point are dropped: mantissa 1500 at scale 3 becomes 15 at scale
    // 1, while 100 at scale 0 is left alone. Zero ends at scale 0.
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    return TDecimal::FromUnscaled(m, scale);
}

// The order decides the value of text that both formats accept: the invariant reading wins, and
// the Brazilian one is tried only after it fails.
bool TryTextToDouble(const std::string& text, double& value) {
    return TryStrToFloat(text, value, TFormatSettings::Invariant()) ||
           TryStrToFloat(text, value, TFormatSettings::Brazilian());
}

std::int64_t DoubleToInt64(double value, TVarType from, TVarType to) {
    // The bound is 2^63 as a double; the largest Int64, 2^63 - 1, has no exact double. Hence the
    // upper test refuses equality while the lower one lets -2^63 through. The test must precede
    // the cast, which is undefined for NaN, infinities and values out of range.
    if (!std::isfinite(value) || value >= 9.2233720368547758e18 || value < -9.2233720368547758e18)
        RaiseOverflow(from, to);
    // Rounds by the current floating-point mode; in the default mode ties go to the even number,
    // as in RoundHalfEven, so 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int64_t>(std::nearbyint(value));
}

// Merges a set of lambdas into one visitor with an overload per stored type. The exact match
// matters, since bool, the integers and double convert into one another implicitly. The guide
// below deduces the lambda types.
template <class... Ts> struct TOverloaded : Ts... { using Ts::operator()...; };
template <class... Ts> TOverloaded(Ts...) -> TOverloaded<Ts...>;

} // namespace

const char* VarTypeName(TVarType type) {
    switch (type) {
    case TVarType::Null:
        return "Null";
    case TVarType::Integer:
        return "Integer";
    case TVarType::Int64:
        return "Int64";
    case TVarType::Decimal:
        return "Decimal";
    case TVarType::Double:
        return "Double";
    case TVarType::String:
        return "String";
    case TVarType::Boolean:
        return "Boolean";
    case TVarType::DateTime:
        return "Date";
    case TVarType::Bytes:
        return "Bytes";
    }
    // Reached only for a value outside the enumerators above. All results are string literals, so
    // the caller never frees them.
    return "Unknown";
}

std::int64_t TValue::AsInt64() const {
    const TVarType from = Type();
    constexpr TVarType to = TVarType::Int64;
    return std::visit(TOverloaded{
                          [](std::monostate) -> std::int64_t { return 0; },
                          [](std::int32_t v) -> std::int64_t { return v; },
                          [](std::int64_t v) -> std::int64_t { return v; },
                          [&](const TDecimal& v) -> std::int64_t {
                              // The rounded value stays in 128 bits until the range test has
                              // passed, since a decimal can exceed what Int64 holds.
                              const __int128 r = RoundHalfEven(v);
                              if (r > std::numeric_limits<std::int64_t>::max() ||
                                  r < std::numeric_limits<std::int64_t>::min())
                                  RaiseOverflow(from, to);
                              return static_cast<std::int64_t>(r);
                          },
                          [&](double v) -> std::int64_t { return DoubleToInt64(v, from, to); },
                          [&](const std::string& v) -> std::int64_t {
                              // Whole-number text is tried first because a double is exact only up
                              // to 2^53: 9007199254740993 would lose its last digit on the way
                              // through one. Other numeric text is then read as a double and
                              // rounded.
                              long long n = 0;
                              if (TryStrToInt(v, n))
                                  return n;
                              double d = 0;
                              if (TryTextToDouble(v, d))
                                  return DoubleToInt64(d, from, to);
                              RaiseCannotConvert(from, to);
                          },
                          [](bool v) -> std::int64_t { return v ? 1 : 0; },
                          [&](TDateTime v) -> std::int64_t { return DoubleToInt64(v.Value(), from, to); },
                          [&](const TBytes&) -> std::int64_t { RaiseCannotConvert(from, to); },
                      },
                      FData);
}

std::int32_t TValue::AsInteger() const {
    // Bytes are refused up front so that, in the handler below, a failure of any type but String
    // can only be an overflow.
    if (Type() == TVarType::Bytes)
        RaiseCannotConvert(Type(), TVarType::Integer);
    std::int64_t v = 0;
    try {
        v = AsInt64();
    } catch (const EConvertError&) {
        // The error is raised anew so that it names Integer rather than Int64. Text that AsInt64
        // refuses is reported as not convertible, even when it is a number too large for 64 bits;
        // 3000000000 fits there and fails the range test below as an overflow.
        if (Type() == TVarType::String)
            RaiseCannotConvert(Type(), TVarType::Integer);
        RaiseOverflow(Type(), TVarType::Integer);
    }
    if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
        RaiseOverflow(Type(), TVarType::Integer);
    return static_cast<std::int32_t>(v);
}

TDecimal TValue::AsDecimal() const {
    const TVarType from = Type();
    constexpr TVarType to = TVarType::Decimal;
    return std::visit(
        TOverloaded{
            [](std::monostate) { return TDecimal(); },
            [](std::int32_t v) { return TDecimal(static_cast<long long>(v)); },
            [](std::int64_t v) { return TDecimal(static_cast<long long>(v)); },
            [](const TDecimal& v) { return v; },
            [](double v) { return Normalized(TDecimal::FromDouble(v, TDecimal::MaxScale)); },
            [&](const std::string& v) {
                TDecimal d;
                if (TDecimal::TryParse(v, d))
                    return d;
                // ParseBR signals bad text by throwing, so its EConvertError is replaced by the
                // variant error that names both types. It runs only when TryParse has refused the
                // text.
                try {
                    return TDecimal::ParseBR(v);
                } catch (const EConvertError&) {
                    RaiseCannotConvert(from, to);
                }
            },
            [](bool v) { return TDecimal(v ? 1 : 0); },
            [](TDateTime v) { return Normalized(TDecimal::FromDouble(v.Value(), TDecimal::MaxScale)); },
            [&](const TBytes&) -> TDecimal { RaiseCannotConvert(from, to); },
        },
        FData);
}

// Null counts as 0 and only bytes or unreadable text raise. An Int64 or a decimal may lose digits
// here, since a double holds about 15 to 17 significant ones.
double TValue::AsDouble() const {
    const TVarType from = Type();
    constexpr TVarType to = TVarType::Double;
    return std::visit(TOverloaded{
                          [](std::monostate) { return 0.0; },
                          [](std::int32_t v) { return static_cast<double>(v); },
                          [](std::int64_t v) { return static_cast<double>(v); },
                          [](const TDecimal& v) { return v.ToDouble(); },
                          [](double v) { return v; },
                          [&](const std::string& v) {
                              double d = 0;
                              if (!TryTextToDouble(v, d))
                                  RaiseCannotConvert(from, to);
                              return d;
                          },
                          [](bool v) { return v ? 1.0 : 0.0; },
                          [](TDateTime v) { return v.Value(); },
                          [&](const TBytes&) -> double { RaiseCannotConvert(from, to); },
                      },
                      FData);
}

// No type is refused here. Doubles are written in the invariant format, which TryTextToDouble
// tries first when reading text back. Bytes are copied one for one, with no check that they form
// valid text.
std::string TValue::AsString() const {
    return std::visit(TOverloaded{
                          [](std::monostate) { return std::string(); },
                          [](std::int32_t v) { return std::to_string(v); },
                          [](std::int64_t v) { return std::to_string(v); },
                          [](const TDecimal& v) { return v.ToString(); },
                          [](double v) { return FloatToStr(v, TFormatSettings::Invariant()); },
                          [](const std::string& v) { return v; },
                          [](bool v) { return std::string(v ? "True" : "False"); },
                          [](TDateTime v) { return DateTimeToStr(v); },
                          [](const TBytes& v) { return std::string(v.begin(), v.end()); },
                      },
                      FData);
}

bool TValue::AsBoolean() const {
    const TVarType from = Type();
    constexpr TVarType to = TVarType::Boolean;
    return std::visit(TOverloaded{
                          [](std::monostate) { return false; },
                          [](std::int32_t v) { return v != 0; },
                          [](std::int64_t v) { return v != 0; },
                          [](const TDecimal& v) { return !v.IsZero(); },
                          [](double v) { return v != 0; },
                          [&](const std::string& v) {
                              // The words are matched without regard to case or surrounding
                              // blanks. Other text must be a number, where zero is false and
                              // anything else is true, so "2" gives true and "yes" raises.
                              const std::string t = Trim(v);
                              if (SameText(t, "true"))
                                  return true;
                              if (SameText(t, "false"))
                                  return false;
                              double d = 0;
                              if (TryTextToDouble(t, d))
                                  return d != 0;
                              RaiseCannotConvert(from, to);
                          },
                          [](bool v) { return v; },
                          [&](TDateTime) -> bool { RaiseCannotConvert(from, to); },
                          [&](const TBytes&) -> bool { RaiseCannotConvert(from, to); },
                      },
                      FData);
}

// Numbers are taken directly as the date's underlying double, the same value AsDouble returns for
// a date. Booleans and bytes raise, and null gives a default TDateTime.
TDateTime TValue::AsDateTime() const {
    const TVarType from = Type();
    constexpr TVarType to = TVarType::DateTime;
    return std::visit(TOverloaded{
                          [](std::monostate) { return TDateTime(); },
                          [](std::int32_t v) { return TDateTime(static_cast<double>(v)); },
                          [](std::int64_t v) { return TDateTime(static_cast<double>(v)); },
                          [](const TDecimal& v) { return TDateTime(v.ToDouble()); },
                          [](double v) { return TDateTime(v); },
                          [&](const std::string& v) {
                              TDateTime d;
                              if (!TryStrToDateTime(v, d))
                                  RaiseCannotConvert(from, to);
                              return d;
                          },
                          [&](bool) -> TDateTime { RaiseCannotConvert(from, to); },
                          [](TDateTime v) { return v; },
                          [&](const TBytes&) -> TDateTime { RaiseCannotConvert(from, to); },
                      },
                      FData);
}

// Only text and bytes have a byte form; numbers, booleans and dates raise. Null and an empty
// string both give an empty result, so a caller that must tell them apart checks Type first.
TBytes TValue::AsBytes() const {
    switch (Type()) {
    case TVarType::Null:
        return {};
    case TVarType::String: {
        const auto& s = std::get<std::string>(FData);
        return TBytes(s.begin(), s.end());
    }
    case TVarType::Bytes:
        return std::get<TBytes>(FData);
    default:
        RaiseCannotConvert(Type(), TVarType::Bytes);
    }
}

// The stored types must match as well as the values, and nothing is converted: an Integer 1
// differs from an Int64 1. Two nulls are equal, and a double NaN differs even from itself.
bool operator==(const TValue& a, const TValue& b) {
    return a.FData == b.FData;
}

namespace {

// The parsed form of one format directive. -1 marks a width or precision that was not given, which
// differs from an explicit precision of 0.
struct RDirective {
    bool LeftJustify = false;
    int Width = -1;
    int Precision = -1;
    char Kind = 0;
};

[[noreturn]] void RaiseBadFormat(std::string_view pattern) {
    throw EConvertError("Format '" + std::string(pattern) + "' invalid or incompatible with argument");
}

// Width is a minimum, measured with Utf8Length instead of bytes so that accented text lines up.
// Longer text is never cut: width 5 turns "abc" into two blanks and "abc", or the reverse when
// left-justified.
std::string Pad(std::string text, const RDirective& d) {
    const std::size_t length = Utf8Length(text);
    if (d.Width > 0 && length < static_cast<std::size_t>(d.Width)) {
        const std::string fill(static_cast<std::size_t>(d.Width) - length, ' ');
        text = d.LeftJustify ? text + fill : fill + text;
    }
    return text;
}

std::string FormatInteger(const TValue& arg, const RDirective& d, std::string_view pattern) {
    if (arg.Type() != TVarType::Integer && arg.Type() != TVarType::Int64)
        RaiseBadFormat(pattern);
    const std::int64_t v = arg.AsInt64();
    std::string digits;
    bool negative = false;
    if (d.Kind == 'd') {
        negative = v < 0;
        // Negating in unsigned arithmetic keeps the smallest Int64 correct: its magnitude,
        // 9223372036854775808, does not fit the signed type.
        const auto magnitude =
            negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        digits = std::to_string(magnitude);
    } else {
        char buffer[32];
        // Hexadecimal shows the bits at the argument's own size: -1 prints as 8 F digits for an
        // Integer and 16 for an Int64. Without the 32-bit cast, sign extension would give 16 for
        // both.
        const unsigned long long bits = arg.Type() == TVarType::Integer
                                            ? static_cast<std::uint32_t>(static_cast<std::int32_t>(v))
                                            : static_cast<unsigned long long>(v);
        std::snprintf(buffer, sizeof buffer, "%llX", bits);
        digits = buffer;
    }
    // Precision is the least number of digits, and the sign is added after the zeros: -5 with
    // precision 3 gives -005.
    if (d.Precision > 0 && digits.size() < static_cast<std::size_t>(d.Precision))
        digits.insert(0, static_cast<std::size_t>(d.Precision) - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

std::string FixedPattern(int precision) {
    return precision > 0 ? "0." + std::string(static_cast<std::size_t>(precision), '0') : "0";
}

// Integer arguments are refused for these kinds, just as FormatInteger refuses fractional ones.
// Only 'f' keeps a decimal as a decimal; 'e' and the general format go through a double.
std::string FormatNumber(const TValue& arg, const RDirective& d, std::string_view pattern) {
    if (arg.Type() != TVarType::Double && arg.Type() != TVarType::Decimal)
        RaiseBadFormat(pattern);
    const TFormatSettings& invariant = TFormatSettings::Invariant();
    switch (d.Kind) {
    case 'f': {
        const int precision = d.Precision >= 0 ? d.Precision : 2;
        if (arg.Type() == TVarType::Decimal)
            return FormatFloat(FixedPattern(precision), arg.AsDecimal(), invariant);
        return FormatFloat(FixedPattern(precision), arg.AsDouble(), invariant);
    }
    case 'e': {
        // Precision here counts all significant digits, including the one before the point: 3
        // gives the pattern 0.00E+000, and 0 or 1 gives 0E+000.
        const int precision = d.Precision >= 0 ? d.Precision : 15;
        return FormatFloat((precision > 1 ? "0." + std::string(static_cast<std::size_t>(precision - 1), '0')
                                          : std::string("0")) +
                               "E+000",
                           arg.AsDouble(), invariant);
    }
    default: {
        // Fifteen significant digits unless told otherwise, as Delphi's general format.
        double v = arg.AsDouble();
        const int precision = d.Precision > 0 ? d.Precision : 15;
        // Rounds to significant digits by writing the number and reading it back: 1234.5678 at
        // precision 3 is written as 1.23e+03 and becomes 1230. If the digits do not fit the
        // buffer, the value stays unrounded; infinities and NaN skip the step.
        if (std::isfinite(v)) {
            char buffer[64];
            const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v,
                                                 std::chars_format::scientific, precision - 1);
            if (ec == std::errc())
                std::from_chars(buffer, end, v);
        }
        return FloatToStr(v, invariant);
    }
    }
}

} // namespace

// Each directive reads as %[index:][-][width][.precision]kind and is parsed, matched to an
// argument, converted and padded in turn. Arguments left over are ignored, while a missing one
// raises.
std::string Format(std::string_view pattern, std::initializer_list<TValue> args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        // A doubled percent sign is handled before any parsing, so it consumes no argument.
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        RDirective d;
        std::size_t j = i + 1;
        // Returns -1 and leaves j in place when no digit follows. The limit keeps n from
        // overflowing and bounds the padding a pattern can ask for.
        const auto readNumber = [&] {
            int n = -1;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
                n = (n < 0 ? 0 : n) * 10 + (pattern[j] - '0');
                if (n > 100000)
                    RaiseBadFormat(pattern);
                ++j;
            }
            return n;
        };
        const std::size_t indexStart = j;
        // Leading digits may be an index or a width, and only a colon after them tells which.
        // Without it j goes back, so in %5d the 5 is read again as the width.
        const int index = readNumber();
        if (index >= 0 && j < pattern.size() && pattern[j] == ':') {
            // An index also moves the running position: with arguments a, b, c the pattern "%1:s
            // %s" gives "b c".
            next = static_cast<std::size_t>(index);
            ++j;
        } else {
            j = indexStart;
        }
        if (j < pattern.size() && pattern[j] == '-') {
            d.LeftJustify = true;
            ++j;
        }
        d.Width = readNumber();
        if (j < pattern.size() && pattern[j] == '.') {
            ++j;
            d.Precision = readNumber();
            // A point without digits means precision 0, not the default, so %.f prints no
            // decimals.
            if (d.Precision < 0)
                d.Precision = 0;
        }
        if (j >= pattern.size())
            RaiseBadFormat(pattern);
        d.Kind = static_cast<char>(pattern[j] >= 'A' && pattern[j] <= 'Z' ? pattern[j] + 32 : pattern[j]);
        // This runs before the kind is checked, so an unknown letter with no argument left is
        // reported as a missing argument.
        if (next >= args.size())
            throw EConvertError("No argument for format '" + std::string(pattern) + "'");
        const TValue& arg = *(args.begin() + next++);
        std::string text;
        switch (d.Kind) {
        case 's':
            text = arg.AsString();
            // For text, precision is a maximum length; Utf8Left does the cut so that it is not
            // made by byte count.
            if (d.Precision >= 0)
                text = Utf8Left(text, static_cast<std::size_t>(d.Precision));
            break;
        case 'd':
        case 'x':
            text = FormatInteger(arg, d, pattern);
            break;
        case 'f':
        case 'g':
        case 'e':
            text = FormatNumber(arg, d, pattern);
            break;
        default:
            RaiseBadFormat(pattern);
        }
        // Padding comes last, so signs and leading zeros count toward the width: -5 with %6.3d
        // gives two blanks and -005.
        out += Pad(std::move(text), d);
        // j stands on the kind letter, and the loop's own increment steps past it.
        i = j;
    }
    return out;
}

} // namespace Platform::Rtl

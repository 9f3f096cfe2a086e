// Number formatting and rounding: the FormatFloat pattern language, FloatToStr / StrToFloat, Delphi's
// rounding.
#include "Platform.Rtl.Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "Platform.Rtl.Exceptions.h"

namespace Platform::Rtl {

namespace {

// A number as exact decimal digits: the integer digits without leading zeros and the fraction digits.
struct RDigits {
    // The sign stays apart from the digits and RoundDigits never looks at it, so -2.5 and 2.5
    // round to the same magnitude.
    bool Negative = false;
    // Empty when the number is below one: 0.05 is held as an empty Int and Frac "05".
    std::string Int;
    std::string Frac;

    // Tests the digits rather than their length, so "" and "000" both count as zero and the sign
    // plays no part.
    bool IsZero() const {
        return Int.find_first_not_of('0') == std::string::npos &&
               Frac.find_first_not_of('0') == std::string::npos;
    }
};

// Takes plain decimal text with an optional leading "-" and a "." point whatever the format
// settings are; an exponent or a "+" is not understood. "-007.50" gives Negative, Int "7" and Frac
// "50": zeros are stripped on the left of Int but kept at the end of Frac.
RDigits FromText(std::string_view text) {
    RDigits d;
    if (!text.empty() && text[0] == '-') {
        d.Negative = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    // Without a point, find returns npos and substr takes the whole text as the integer part.
    d.Int = std::string(text.substr(0, point));
    if (point != std::string_view::npos)
        d.Frac = std::string(text.substr(point + 1));
    const std::size_t first = d.Int.find_first_not_of('0');
    d.Int = first == std::string::npos ? std::string() : d.Int.substr(first);
    return d;
}

// The shortest decimal text that reads back as the value: what the value was meant to be.
RDigits FromDouble(double value) {
    // Fixed notation needs up to 309 integer digits for the largest doubles and over 320 decimals
    // for the smallest, so 400 characters hold any finite value. Callers deal with NaN and
    // infinities first, because those would come out as words instead of digits.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc())
        throw EConvertError("Invalid floating point value");
    return FromText(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

// Rounds to fracDigits digits after the point (negative: to tens, hundreds...), half away from zero or half
// to even on the exact decimal digits.
void RoundDigits(RDigits& d, int fracDigits, bool halfEven) {
    // Joining both parts lets one carry loop cross the decimal point. For 2.345 at two digits, all
    // is "2345", pointPos is 1 and keepLen is 3, so "234" is kept and "5" is dropped.
    const std::string all = d.Int + d.Frac;
    const auto pointPos = static_cast<long>(d.Int.size());
    const long keepLen = pointPos + fracDigits;
    // There is nothing to drop, so the value is unchanged; Frac is only padded with zeros, to give
    // callers exactly fracDigits digits.
    if (keepLen >= static_cast<long>(all.size())) {
        if (fracDigits > static_cast<long>(d.Frac.size()))
            d.Frac.append(static_cast<std::size_t>(fracDigits) - d.Frac.size(), '0');
        return;
    }
    std::string kept = keepLen > 0 ? all.substr(0, static_cast<std::size_t>(keepLen)) : std::string();
    bool up = false;
    // A negative keepLen means the rounding unit is more than ten times the leading digit's place,
    // so the result is zero: 7 rounded to hundreds has keepLen -1. With keepLen 0 the first digit
    // still decides, and 70 rounded to hundreds becomes 100.
    if (keepLen >= 0) {
        const std::string_view dropped = std::string_view(all).substr(static_cast<std::size_t>(keepLen));
        const char first = dropped[0];
        if (!halfEven) {
            up = first >= '5';
        } else if (first > '5') {
            up = true;
        } else if (first == '5') {
            // A nonzero digit after the 5 puts the value above the half, so it goes up whatever
            // the last kept digit is: 2.3451 gives 2.35, while 2.345 is a true tie and stays at
            // 2.34.
            const bool beyond = dropped.find_first_not_of('0', 1) != std::string_view::npos;
            // An empty kept stands for zero, which is even, so 0.5 rounds to 0 in this mode.
            const bool odd = !kept.empty() && ((kept.back() - '0') % 2 == 1);
            up = beyond || odd;
        }
    }
    if (up) {
        // Adds one to the kept digits as text: trailing nines turn to zeros and the digit before
        // them is raised. If all were nines, or nothing was kept, a new leading 1 is put in front,
        // as in "999" to "1000".
        long i = static_cast<long>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
            kept[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0)
            ++kept[static_cast<std::size_t>(i)];
        else
            kept.insert(kept.begin(), '1');
    }
    if (fracDigits >= 0) {
        if (kept.size() < static_cast<std::size_t>(fracDigits))
            kept.insert(0, static_cast<std::size_t>(fracDigits) - kept.size(), '0');
        // The point is found again by counting from the right, because a carry may have made kept
        // one digit longer: 9.99 at one digit keeps "99", becomes "100" and splits into "10" and
        // "0".
        d.Int = kept.substr(0, kept.size() - static_cast<std::size_t>(fracDigits));
        d.Frac = kept.substr(kept.size() - static_cast<std::size_t>(fracDigits));
    } else {
        // The dropped integer places are filled with zeros again to restore the magnitude: 1250 to
        // hundreds keeps "12", or "13" after rounding up, and gets "00" back.
        d.Int = kept.empty() ? std::string() : kept + std::string(static_cast<std::size_t>(-fracDigits), '0');
        d.Frac.clear();
    }
    // Restores the rule that Int has no leading zeros, which IntZeroFrom padding and the exponent
    // arithmetic in FormatSection count on.
    const std::size_t first = d.Int.find_first_not_of('0');
    d.Int = first == std::string::npos ? std::string() : d.Int.substr(first);
}

// Builds "." text for from_chars, so the result is the double nearest to the rounded decimal
// digits. An empty Int is written as "0".
double ToDouble(const RDigits& d) {
    std::string text = d.Negative ? "-" : "";
    text += d.Int.empty() ? "0" : d.Int;
    if (!d.Frac.empty())
        text += "." + d.Frac;
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// One section of a FormatFloat pattern and what its placeholders ask for.
struct RSection {
    // A view into the caller's pattern, so a section must not outlive the pattern text.
    std::string_view Text;
    int IntCount = 0;     // '0' and '#' before the point
    int IntZeroFrom = -1; // index of the first '0' among them
    int FracCount = 0;    // placeholders after the point
    int FracMin = 0;      // up to the last '0' after the point
    bool Thousands = false;
    bool Scientific = false;
    int ExpDigits = 0;
};

// Expects s[i] to be the opening quote and returns the index just past the next quote of the same
// kind. An unclosed literal runs to the end of the text, so the scanning loops still finish.
std::size_t SkipQuoted(std::string_view s, std::size_t i) {
    const std::size_t close = s.find(s[i], i + 1);
    return close == std::string_view::npos ? s.size() : close + 1;
}

// An "E" counts as an exponent only with a sign right after it; any other "E" is an ordinary
// literal character.
bool IsExponentAt(std::string_view s, std::size_t i) {
    return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

// Measures a section without producing text; Render later walks the same text with the same rules
// for quotes and exponents, so the two must change together. For "#,##0.0#" it finds IntCount 4,
// IntZeroFrom 3, FracCount 2, FracMin 1 and Thousands.
RSection ScanSection(std::string_view text) {
    RSection sec;
    sec.Text = text;
    bool afterPoint = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            i = SkipQuoted(text, i);
            continue;
        }
        if (IsExponentAt(text, i)) {
            sec.Scientific = true;
            i += 2;
            // Zeros after the exponent sign set the least number of exponent digits. They are
            // consumed here so that they are not counted as digit placeholders.
            while (i < text.size() && text[i] == '0') {
                ++sec.ExpDigits;
                ++i;
            }
            continue;
        }
        if (c == '0' || c == '#') {
            if (afterPoint) {
                ++sec.FracCount;
                // The last "0" sets the minimum, so a "#" before it is forced too: ".#0" always
                // shows two decimals.
                if (c == '0')
                    sec.FracMin = sec.FracCount;
            } else {
                // Only the first "0" matters, since every integer place to its right must then be
                // shown: "0##" asks for at least three digits, as "000" does.
                if (c == '0' && sec.IntZeroFrom < 0)
                    sec.IntZeroFrom = sec.IntCount;
                ++sec.IntCount;
            }
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == ',') {
            // One comma anywhere outside quotes turns grouping on for the whole number; its
            // position has no effect.
            sec.Thousands = true;
        }
        ++i;
    }
    return sec;
}

// Semicolons inside quotes do not split. The result has at least one entry, possibly empty, which
// is why FormatDigits can read sections[0] unchecked.
std::vector<std::string_view> SplitSections(std::string_view pattern) {
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] == '\'' || pattern[i] == '"') {
            i = SkipQuoted(pattern, i);
            continue;
        }
        if (pattern[i] == ';') {
            sections.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    sections.push_back(pattern.substr(start));
    return sections;
}

// Puts a separator before each digit that has a multiple of three digits left, itself included: in
// "1234567" these are the 2 and the 5, giving "1.234.567" with a dot.
std::string GroupThousands(const std::string& digits, char separator) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

// Copies the section's literals and puts the formatted number where the placeholders are.
std::string Render(const RSection& sec, const std::string& integerText, const std::string& fractionText,
                   const std::string& exponentText, const TFormatSettings& settings) {
    std::string out;
    bool integerDone = false, pointDone = false;
    // The whole integer text goes out at the first integer placeholder, point or exponent, and
    // later placeholders add nothing. A section made only of literals therefore prints no number
    // at all.
    const auto emitInteger = [&] {
        if (!integerDone)
            out += integerText;
        integerDone = true;
    };
    const std::string_view text = sec.Text;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\'' || c == '"') {
            const std::size_t close = text.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            // Quoted text is copied without its quotes, so characters such as "0", "," or ";" can
            // appear literally.
            out += text.substr(i + 1, end - i - 1);
            i = close == std::string_view::npos ? text.size() : close + 1;
            continue;
        }
        if (IsExponentAt(text, i)) {
            emitInteger();
            // Covers patterns with no point before the exponent; pointDone keeps the fraction from
            // being written twice.
            if (!pointDone && !fractionText.empty())
                out += settings.DecimalSeparator + fractionText;
            pointDone = true;
            out += c;
            out += exponentText;
            i += 2;
            while (i < text.size() && text[i] == '0')
                ++i;
            continue;
        }
        if (c == '0' || c == '#') {
            if (!pointDone)
                emitInteger();
        } else if (c == '.') {
            emitInteger();
            // The separator is tied to the fraction digits, so "0.##" shows 2 as "2" with nothing
            // after it.
            if (!pointDone && !fractionText.empty())
                out += settings.DecimalSeparator + fractionText;
            pointDone = true;
        } else if (c != ',') {
            out += c;
        }
        ++i;
    }
    return out;
}

// Expects a magnitude, since it never writes a minus; the caller adds one where needed. The digits
// are rounded to FracCount places, then padded and grouped, and Render merges them with the
// literals.
std::string FormatSection(const RSection& sec, RDigits d, const TFormatSettings& settings) {
    std::string exponentText;
    if (sec.Scientific && !d.IsZero()) {
        // Normalise so that the integer placeholders (at least one) hold the leading digits.
        const std::string all = d.Int + d.Frac;
        const std::size_t firstNonZero = all.find_first_not_of('0');
        // The power of ten of the first nonzero digit: 1234.5 has four integer digits and gives 4
        // - 0 - 1 = 3, and 0.00123 gives 0 - 2 - 1 = -3.
        const long magnitude = static_cast<long>(d.Int.size()) - static_cast<long>(firstNonZero) - 1;
        const int lead = sec.IntCount > 0 ? sec.IntCount : 1;
        // With more integer placeholders the mantissa is larger and the exponent smaller by the
        // same amount: 1234.5 has exponent 3 with one placeholder and 2 with two, as 12.345.
        const long exponent = magnitude - (lead - 1);
        std::string digits = all.substr(firstNonZero);
        RDigits m;
        m.Int = digits.substr(0, std::min<std::size_t>(static_cast<std::size_t>(lead), digits.size()));
        // Short values are filled up to the lead width, so 5 with two integer placeholders has the
        // mantissa 50 and the exponent -1.
        if (m.Int.size() < static_cast<std::size_t>(lead))
            m.Int.append(static_cast<std::size_t>(lead) - m.Int.size(), '0');
        m.Frac = digits.size() > static_cast<std::size_t>(lead)
                     ? digits.substr(static_cast<std::size_t>(lead))
                     : "";
        RoundDigits(m, sec.FracCount, false);
        long exp = exponent;
        if (m.Int.size() > static_cast<std::size_t>(lead)) {
            // Rounding carried into a new digit (9.99 -> 10.0).
            m.Frac = m.Int.substr(static_cast<std::size_t>(lead)) + m.Frac;
            m.Int.resize(static_cast<std::size_t>(lead));
            m.Frac.resize(static_cast<std::size_t>(sec.FracCount));
            ++exp;
        }
        m.Negative = d.Negative;
        d = m;
        std::string expDigits = std::to_string(exp < 0 ? -exp : exp);
        if (expDigits.size() < static_cast<std::size_t>(sec.ExpDigits))
            expDigits.insert(0, static_cast<std::size_t>(sec.ExpDigits) - expDigits.size(), '0');
        const std::size_t signPos = sec.Text.find_first_of("Ee");
        const bool alwaysSign = signPos != std::string_view::npos && sec.Text[signPos + 1] == '+';
        exponentText = (exp < 0 ? "-" : (alwaysSign ? "+" : "")) + expDigits;
    } else {
        // Reached for plain sections and for zero in a scientific one. Zero has no leading digit
        // to normalise on, so its exponent is written as zeros below.
        RoundDigits(d, sec.FracCount, false);
        if (sec.Scientific) {
            std::string expDigits(static_cast<std::size_t>(sec.ExpDigits > 0 ? sec.ExpDigits : 1), '0');
            const std::size_t signPos = sec.Text.find_first_of("Ee");
            exponentText = (sec.Text[signPos + 1] == '+' ? "+" : "") + expDigits;
        }
    }
    std::string integer = d.Int;
    // The places from the first "0" to the point are compulsory: "#,##0" gives 4 - 3 = 1 and "#"
    // gives none, so zero under "#" has no integer digit.
    const int minInt = sec.IntZeroFrom >= 0 ? sec.IntCount - sec.IntZeroFrom : 0;
    if (integer.size() < static_cast<std::size_t>(minInt))
        integer.insert(0, static_cast<std::size_t>(minInt) - integer.size(), '0');
    // Grouping comes after the zero padding, so padded zeros are grouped too: 5 under "0,000"
    // gives "0.005" with the Brazilian settings. A separator of 0 turns grouping off.
    if (sec.Thousands && settings.ThousandSeparator != 0)
        integer = GroupThousands(integer, settings.ThousandSeparator);
    std::string fraction = d.Frac;
    // Trailing zeros are dropped, but not below FracMin: 1.5 under "0.00" keeps "50" and under
    // "0.##" keeps "5".
    std::size_t keep = fraction.find_last_not_of('0');
    keep = keep == std::string::npos ? 0 : keep + 1;
    if (keep < static_cast<std::size_t>(sec.FracMin))
        keep = static_cast<std::size_t>(sec.FracMin);
    fraction.resize(keep);
    return Render(sec, integer, fraction, exponentText, settings);
}

// Both FormatFloat overloads end here. It picks the section, then formats the unrounded value with
// it, so each value is rounded once, to the chosen section's own precision.
std::string FormatDigits(std::string_view pattern, const RDigits& value, const TFormatSettings& settings) {
    const std::vector<std::string_view> sections = SplitSections(pattern);
    const RSection first = ScanSection(sections[0]);
    RDigits rounded = value;
    // The zero test uses the value as the first section would show it: -0.001 under "0.00" counts
    // as zero and prints without a minus.
    if (!first.Scientific)
        RoundDigits(rounded, first.FracCount, false);
    std::size_t index = 0;
    if (rounded.IsZero() && !first.Scientific)
        index = 2;
    else if (value.Negative && !value.IsZero())
        index = 1;
    // A missing or empty section falls back to the first one, so "0.00;;'none'" still formats
    // negative numbers.
    if (index >= sections.size() || sections[index].empty())
        index = 0;
    RDigits magnitude = value;
    magnitude.Negative = false;
    if (index == 0) {
        const std::string text = FormatSection(first, magnitude, settings);
        const bool showMinus = value.Negative && !rounded.IsZero();
        return showMinus ? "-" + text : text;
    }
    // No minus is added here, because the pattern's own section expresses the sign: -5 under
    // "0.00;(0.00)" gives "(5,00)".
    return FormatSection(ScanSection(sections[index]), magnitude, settings);
}

[[noreturn]] void RaiseNotFloat(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

// The limit is 2^63 as a double. It is refused itself, since the largest long long is one less,
// while -2^63 fits and is accepted. This must run before the casts, which are undefined outside
// the range.
void CheckRange(double value) {
    if (!std::isfinite(value) || value >= 9.2233720368547758e18 || value < -9.2233720368547758e18)
        throw EInvalidOperation("Invalid floating point operation");
}

} // namespace

// Uses the defaults of TFormatSettings as they stand, so changing those changes this format too.
// The static object lives on, which lets default arguments bind a reference to it.
const TFormatSettings& TFormatSettings::Brazilian() {
    static const TFormatSettings settings;
    return settings;
}

const TFormatSettings& TFormatSettings::Invariant() {
    static const TFormatSettings settings = [] {
        TFormatSettings s;
        s.DecimalSeparator = '.';
        s.ThousandSeparator = 0;
        s.ShortDateFormat = "mm/dd/yyyy";
        return s;
    }();
    return settings;
}

// NaN and infinities have no digits for a pattern to place, so they take the FloatToStr path, as
// does an empty pattern.
std::string FormatFloat(std::string_view pattern, double value, const TFormatSettings& settings) {
    if (!std::isfinite(value) || pattern.empty())
        return FloatToStr(value, settings);
    return FormatDigits(pattern, FromDouble(value), settings);
}

// Takes the digits from the decimal's text instead of going through double, so a pattern can show
// more than 15 digits. An empty pattern does convert to double.
std::string FormatFloat(std::string_view pattern, const TDecimal& value, const TFormatSettings& settings) {
    if (pattern.empty())
        return FloatToStr(value.ToDouble(), settings);
    return FormatDigits(pattern, FromText(value.ToString()), settings);
}

std::string FloatToStr(double value, const TFormatSettings& settings) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Also catches negative zero, which would otherwise print a minus.
    if (value == 0)
        return "0";
    // The general format: 15 significant digits, trailing zeros dropped, fixed notation while the number has
    // at most 15 digits before the separator and is at least 0.00001, else a scientific one ("1E15",
    // "1,5E-7").
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    const bool negative = text[0] == '-';
    // The mantissa's digits without its point: "d.ddd..." or a lone "d".
    const std::string_view mantissa = text.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    std::string digits(mantissa.substr(0, 1));
    if (mantissa.size() > 2)
        digits.append(mantissa.substr(2));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string_view exponentText = text.substr(e + 1);
    if (!exponentText.empty() && exponentText[0] == '+')
        exponentText.remove_prefix(1);
    // from_chars accepts a "-" but not a "+", hence the strip above. The exponent is read after
    // the rounding to 15 digits, so 999999999999999.9 is already 1E15 here.
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    std::string out = negative ? "-" : "";
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += "0";
            out += settings.DecimalSeparator;
            // An exponent of -3 means two zeros after the separator: 0.0015 has the digits "15"
            // and gives "0,0015".
            out += std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
            // All digits lie before the separator and the missing places are zeros: 1200 has the
            // digits "12" and exponent 3, so two zeros follow.
            out += digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
        } else {
            out += digits.substr(0, static_cast<std::size_t>(exponent) + 1);
            out += settings.DecimalSeparator;
            out += digits.substr(static_cast<std::size_t>(exponent) + 1);
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) {
        out += settings.DecimalSeparator;
        out += digits.substr(1);
    }
    return out + "E" + std::to_string(exponent);
}

// Rewrites the text into the "." form that from_chars reads. Thousand separators are refused, so
// "1.234,56" fails under the Brazilian settings. The output value is left untouched on failure.
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings) {
    std::size_t begin = 0, end = text.size();
    // The cast keeps bytes from 0x80 up, such as UTF-8 text, from comparing as negative and being
    // trimmed as blanks.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    // [sign] digits [separator digits] [E [sign] digits], with digits on at least one side of the separator.
    std::string normal;
    std::size_t i = begin;
    // A leading "+" is accepted but not copied, because from_chars rejects one there.
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            normal += '-';
        ++i;
    }
    bool seenDigit = false, seenSeparator = false;
    for (; i < end && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            seenDigit = true;
            normal += c;
        } else if (c == settings.DecimalSeparator && !seenSeparator) {
            seenSeparator = true;
            normal += '.';
        } else {
            return false;
        }
    }
    if (!seenDigit)
        return false;
    if (i < end) {
        normal += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            normal += text[i++];
        if (i == end)
            return false;
        for (; i < end; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            normal += text[i];
        }
    }
    double parsed = 0;
    const auto [ptr, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), parsed);
    // Text that is well formed but outside the range of a double, such as "1E999", is refused here
    // through ec.
    if (ec != std::errc() || ptr != normal.data() + normal.size())
        return false;
    value = parsed;
    return true;
}

double StrToFloat(std::string_view text, const TFormatSettings& settings) {
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        RaiseNotFloat(text);
    return value;
}

// nearbyint follows the current floating-point rounding mode; the default one takes ties to even,
// so 2.5 gives 2 and 3.5 gives 4.
long long Round(double value) {
    CheckRange(value);
    return static_cast<long long>(std::nearbyint(value));
}

long long Trunc(double value) {
    CheckRange(value);
    return static_cast<long long>(std::trunc(value));
}

// Keeps the sign of the value: -1.25 gives -0.25.
double Frac(double value) {
    return value - std::trunc(value);
}

// The digit is a power of ten, while RoundDigits wants a count of decimals, hence the negation: -2
// asks for two decimals and 2 for hundreds.
double RoundTo(double value, int digit) {
    if (!std::isfinite(value))
        return value;
    RDigits d = FromDouble(value);
    RoundDigits(d, -digit, true);
    return ToDouble(d);
}

// Works on the shortest decimal text, so 1.005 gives 1.01 although the stored binary value lies
// slightly below 1.005.
double SimpleRoundTo(double value, int digit) {
    if (!std::isfinite(value))
        return value;
    RDigits d = FromDouble(value);
    RoundDigits(d, -digit, false);
    return ToDouble(d);
}

long long Ceil(double value) {
    CheckRange(value);
    return static_cast<long long>(std::ceil(value));
}

long long Floor(double value) {
    CheckRange(value);
    return static_cast<long long>(std::floor(value));
}

} // namespace Platform::Rtl

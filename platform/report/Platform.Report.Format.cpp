// Display formats: number masks and "%" directives, date patterns and edit masks over typed values.
#include "Platform.Report.Format.h"

#include "Platform.Report.Data.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Report {

namespace {

using Platform::Rtl::TDecimal;
using Platform::Rtl::TVarType;

// Boolean and DateTime values count as no number here, so ForValue and the numeric branch of
// FormatValue treat them apart from the four numeric types.
bool IsNumber(const TValue& AValue) {
    const TVarType type = AValue.Type();
    return type == TVarType::Integer || type == TVarType::Int64 || type == TVarType::Decimal ||
           type == TVarType::Double;
}

// A Double is formatted as a double, while the other types go through AsDecimal, so a decimal
// amount reaches the mask without a detour through binary floating point.
std::string FloatMask(const TValue& AValue, std::string_view AMask) {
    if (AValue.Type() == TVarType::Double)
        return Platform::Rtl::FormatFloat(AMask, AValue.AsDouble());
    return Platform::Rtl::FormatFloat(AMask, AValue.AsDecimal());
}

// One "%[-][width][.precision]kind" directive with the text around it; the value is its only argument.
std::string FormatDirective(std::string_view APattern, const TValue& AValue) {
    std::string out;
    // Set once the value has been printed. A second directive then fails at the check below,
    // because there is one value and nothing left for another directive to take.
    bool used = false;
    for (std::size_t i = 0; i < APattern.size(); ++i) {
        if (APattern[i] != '%') {
            out += APattern[i];
            continue;
        }
        // "%%" prints one percent sign and uses up no value, so "%.2f %%" is a number followed by
        // a literal percent sign.
        if (i + 1 < APattern.size() && APattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool left = false;
        if (j < APattern.size() && APattern[j] == '-') {
            left = true;
            ++j;
        }
        int width = 0, precision = -1;
        // The bound keeps the int from overflowing on a long run of digits. Reading stops once the
        // width reaches 1000, so in "%99999d" the fifth 9 is taken for the directive letter and
        // the pattern is rejected.
        while (j < APattern.size() && APattern[j] >= '0' && APattern[j] <= '9' && width < 1000)
            width = width * 10 + (APattern[j++] - '0');
        if (j < APattern.size() && APattern[j] == '.') {
            precision = 0;
            ++j;
            while (j < APattern.size() && APattern[j] >= '0' && APattern[j] <= '9' && precision < 100)
                precision = precision * 10 + (APattern[j++] - '0');
        }
        // Reached with the pattern used up (a lone "%" at the end, as in "%d %") or with a second
        // directive; both are errors of the pattern, whatever the value.
        if (j >= APattern.size() || used)
            throw EReportError("Formato inválido: " + std::string(APattern));
        // Setting bit 0x20 turns an ASCII capital into its small letter, so "%D" and "%d" share a
        // case.
        const char kind = static_cast<char>(APattern[j] | 0x20);
        std::string text;
        switch (kind) {
        case 'n':
        case 'f':
        case 'm': {
            // Without a precision two decimals are printed. The mask is built from the count:
            // "%.3n" gives "#,0.000", "%.0n" gives "#,0" and "%f" gives "0.00" with no thousands
            // separator.
            const int decimals = precision < 0 ? 2 : precision;
            std::string mask = kind == 'f' ? "0" : "#,0";
            if (decimals > 0)
                mask += "." + std::string(static_cast<std::size_t>(decimals), '0');
            text = FloatMask(AValue, mask);
            if (kind == 'm')
                text = "R$ " + text;
            break;
        }
        case 'd': {
            if (AValue.Type() != TVarType::Integer && AValue.Type() != TVarType::Int64)
                throw EReportError("Formato " + std::string(APattern) + " pede um valor inteiro");
            // The sign is taken off before the zero padding and put back after it, so the
            // precision counts digits alone: "%.6d" prints 42 as "000042" and -42 as "-000042".
            const long long value = AValue.AsInt64();
            std::string digits = std::to_string(value < 0 ? -value : value);
            if (precision > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
            text = (value < 0 ? "-" : "") + digits;
            break;
        }
        case 's':
            // For text the precision is an upper limit on the length, not a number of decimals:
            // "%.3s" cuts the value after three characters.
            text = DefaultText(AValue);
            if (precision >= 0)
                text = Platform::Rtl::Utf8Left(text, static_cast<std::size_t>(precision));
            break;
        default:
            throw EReportError("Formato inválido: " + std::string(APattern));
        }
        // The width is a minimum, so a longer text is kept whole. It is measured with Utf8Length,
        // not in bytes, so accented letters do not shorten the padding. A "-" puts the spaces
        // after the text instead of before it.
        const std::size_t length = Platform::Rtl::Utf8Length(text);
        if (static_cast<std::size_t>(width) > length)
            text = left ? text + std::string(width - length, ' ') : std::string(width - length, ' ') + text;
        out += text;
        used = true;
        // Leaves i on the directive letter; the loop's increment then moves to the character
        // behind it.
        i = j;
    }
    return out;
}

// A "%" followed by [-][width][.precision] and one of the directive letters; a "%" elsewhere (as in "##0.00
// %") is a literal of a FormatFloat mask.
bool HasDirective(std::string_view APattern) {
    // Decides in FormatValue between FormatDirective and a FormatFloat mask. In "##0.00 %" nothing
    // follows the percent sign, so the pattern stays a mask; in "%2.2n" the scan passes "2.2" and
    // finds the "n".
    for (std::size_t i = 0; i < APattern.size(); ++i) {
        if (APattern[i] != '%')
            continue;
        std::size_t j = i + 1;
        if (j < APattern.size() && APattern[j] == '-')
            ++j;
        // Looser than FormatDirective, as it passes any mix of digits and dots. A malformed
        // directive such as "%1.2.3n" is thus still sent there and raises the error instead of
        // being printed as a mask.
        while (j < APattern.size() && ((APattern[j] >= '0' && APattern[j] <= '9') || APattern[j] == '.'))
            ++j;
        if (j < APattern.size() && std::string_view("dDnNfFmMsS").find(APattern[j]) != std::string_view::npos)
            return true;
    }
    return false;
}

// Gives FormatValue the date to print. Text must parse as a date, and a number is converted by the
// value's own AsDateTime. What remains, such as a Boolean, raises EReportError with the pattern in
// its message. Nulls do not get here, since FormatValue answers them first.
Platform::Rtl::TDateTime AsDate(const TValue& AValue, const TDisplayFormat& AFormat) {
    if (AValue.Type() == TVarType::String) {
        Platform::Rtl::TDateTime value;
        if (!Platform::Rtl::TryStrToDateTime(AValue.AsString(), value))
            throw EReportError("'" + AValue.AsString() + "' não é uma data para o formato " +
                               AFormat.Pattern);
        return value;
    }
    if (AValue.Type() == TVarType::DateTime || IsNumber(AValue))
        return AValue.AsDateTime();
    throw EReportError("O formato de data " + AFormat.Pattern + " não serve a um valor " +
                       VarTypeName(AValue.Type()));
}

// The mask letters that take one character of the value. They are all treated alike:
// FormatMaskText does not check that a "9" receives a digit or an "L" a letter.
bool IsMaskPosition(char c) {
    switch (c) {
    case '0':
    case '9':
    case '#':
    case 'L':
    case 'l':
    case 'A':
    case 'a':
    case 'C':
    case 'c':
        return true;
    default:
        return false;
    }
}

// One element of a parsed mask: an input position or a literal, with the case rule in force there.
struct TMaskElement {
    bool Input;
    std::string Literal; // one UTF-8 character
    // Fixed while the mask is parsed, because ">" and "<" act on the positions after them and
    // leave no element of their own.
    int Case;            // 0 as is, 1 upper, -1 lower
};

// Returns the UTF-8 character at AIndex and moves AIndex past it, taking in the continuation bytes
// (10xxxxxx) that follow the first byte. AIndex must be inside the text on entry. It moves on by
// at least one byte, which is what ends the loops that have no increment of their own.
std::string CharAt(std::string_view AText, std::size_t& AIndex) {
    const std::size_t start = AIndex;
    ++AIndex;
    while (AIndex < AText.size() && (static_cast<unsigned char>(AText[AIndex]) & 0xC0) == 0x80)
        ++AIndex;
    return std::string(AText.substr(start, AIndex - start));
}

} // namespace

// Text, Boolean and Bytes values fall to the edit mask. A null gets the Number kind, but the
// choice has no effect on that value, because FormatValue returns NullText before it looks at the
// kind.
TDisplayFormat TDisplayFormat::ForValue(const TValue& AValue, std::string APattern, std::string ANullText) {
    TFormatKind kind = TFormatKind::Mask;
    if (AValue.Type() == TVarType::DateTime)
        kind = TFormatKind::DateTime;
    else if (IsNumber(AValue) || AValue.IsNull())
        kind = TFormatKind::Number;
    return {kind, std::move(APattern), std::move(ANullText)};
}

// Also the source of the text for "%s" and for edit masks, so a change here shows up in those
// formats too. Null and Bytes values give empty text, which FormatMaskText leaves empty.
std::string DefaultText(const TValue& AValue) {
    switch (AValue.Type()) {
    case TVarType::Null:
    case TVarType::Bytes:
        return {};
    case TVarType::Integer:
    case TVarType::Int64:
        return std::to_string(AValue.AsInt64());
    case TVarType::Decimal:
        return AValue.AsDecimal().ToStringBR();
    case TVarType::Double:
        return Platform::Rtl::FloatToStr(AValue.AsDouble());
    case TVarType::Boolean:
        return AValue.AsBoolean() ? "True" : "False";
    case TVarType::DateTime:
        return Platform::Rtl::DateTimeToStr(AValue.AsDateTime());
    case TVarType::String:
        return AValue.AsString();
    }
    return {};
}

std::string FormatValue(const TValue& AValue, const TDisplayFormat& AFormat) {
    // Has to come before the kind is examined, as the numeric branch would otherwise reject a null
    // with an error.
    if (AValue.IsNull())
        return AFormat.NullText;
    switch (AFormat.Kind) {
    case TFormatKind::None:
        return DefaultText(AValue);
    case TFormatKind::Number:
        if (!IsNumber(AValue) && AValue.Type() != TVarType::String)
            throw EReportError("O formato numérico " + AFormat.Pattern + " não serve a um valor " +
                               VarTypeName(AValue.Type()));
        // Tested before a text is parsed as a number, so that "%s" can print a text that is no
        // number at all.
        if (HasDirective(AFormat.Pattern))
            return FormatDirective(AFormat.Pattern, AValue);
        // A text holding a number may use a number mask, but it must parse as a decimal first;
        // FloatMask is for values that are numeric already.
        if (AValue.Type() == TVarType::String) {
            TDecimal number;
            if (!TDecimal::TryParse(AValue.AsString(), number))
                throw EReportError("'" + AValue.AsString() + "' não é um número para o formato " +
                                   AFormat.Pattern);
            return Platform::Rtl::FormatFloat(AFormat.Pattern, number);
        }
        return FloatMask(AValue, AFormat.Pattern);
    case TFormatKind::DateTime:
        return Platform::Rtl::FormatDateTime(AFormat.Pattern, AsDate(AValue, AFormat));
    case TFormatKind::Mask:
        // The mask works on the plain text of the value: the integer 1234 arrives as the four
        // characters "1234".
        return FormatMaskText(AFormat.Pattern, DefaultText(AValue));
    }
    return DefaultText(AValue);
}

std::string FormatMaskText(std::string_view AMask, std::string_view AValue) {
    if (AValue.empty())
        return {};
    // The fields are split at the last two ";" that no "\" escapes.
    std::vector<std::size_t> separators;
    // Skipping the character after a backslash keeps an escaped ";" in the mask as a literal
    // instead of ending the field.
    for (std::size_t i = 0; i < AMask.size(); ++i) {
        if (AMask[i] == '\\')
            ++i;
        else if (AMask[i] == ';')
            separators.push_back(i);
    }
    std::string_view mask = AMask;
    // With no second field the value is taken to carry the literals already; a "0" there is what
    // says it holds the bare characters.
    bool saveLiterals = true;
    std::string blank = " ";
    if (!separators.empty()) {
        // Counting from the end lets earlier semicolons stay in the mask when there are more than
        // two. "99999\-999;0;_" splits into the mask "99999\-999", the save field "0" and the
        // blank "_". With a single ";" what follows it is the save field and the blank stays a
        // space.
        std::size_t first = separators.size() >= 2 ? separators[separators.size() - 2] : separators.back();
        mask = AMask.substr(0, first);
        const std::string_view rest = AMask.substr(first + 1);
        const std::size_t split = rest.find(';');
        const std::string_view save = rest.substr(0, split);
        saveLiterals = !(save.size() == 1 && save[0] == '0');
        if (split != std::string_view::npos && split + 1 < rest.size()) {
            std::size_t k = split + 1;
            blank = CharAt(rest, k);
        }
    }
    std::vector<TMaskElement> elements;
    bool reverse = false;
    int caseRule = 0;
    for (std::size_t i = 0; i < mask.size();) {
        const char c = mask[i];
        if (c == '!') {
            reverse = true;
            ++i;
        } else if (c == '>') {
            // The pair "<>" has no special meaning, but ">" directly followed by "<" ends the case
            // rule, and both characters are consumed together.
            caseRule = (i + 1 < mask.size() && mask[i + 1] == '<') ? 0 : 1;
            i += caseRule == 0 ? 2 : 1;
        } else if (c == '<') {
            caseRule = -1;
            ++i;
        } else if (c == '\\' && i + 1 < mask.size()) {
            // The backslash itself is dropped and the next character becomes a literal even if it
            // is a position letter. A backslash at the very end of the mask has nothing to escape
            // and is printed as a literal.
            ++i;
            elements.push_back({false, CharAt(mask, i), caseRule});
        } else if (IsMaskPosition(c)) {
            elements.push_back({true, {}, caseRule});
            ++i;
        } else {
            elements.push_back({false, CharAt(mask, i), caseRule});
        }
    }
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < AValue.size();)
        chars.push_back(CharAt(AValue, i));
    if (saveLiterals) {
        // The value carries the literals: keep only what stands at the input positions.
        std::vector<std::string> inputs;
        // Characters are matched to mask elements by index from the left. With "99/99;1" and
        // "12/34" the "/" falls on the literal and is dropped, leaving 1, 2, 3 and 4 for the four
        // positions. Characters beyond the last element are dropped.
        for (std::size_t i = 0; i < chars.size() && i < elements.size(); ++i)
            if (elements[i].Input)
                inputs.push_back(chars[i]);
        chars = std::move(inputs);
    }
    std::size_t inputCount = 0;
    for (const TMaskElement& e : elements)
        inputCount += e.Input ? 1 : 0;
    // Right alignment: the value's last character goes to the last position.
    std::size_t skip = 0;
    // Aligned to the right, a value that is too long loses its first characters. Without "!" the
    // loop below leaves the last ones out instead.
    if (reverse && chars.size() > inputCount)
        chars.erase(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(chars.size() - inputCount));
    // The number of leading positions that get the blank: "!9999;0;_" with "12" has four positions
    // and two characters, so two are skipped and the result is "__12". Without "!" it would be
    // "12__".
    if (reverse && chars.size() < inputCount)
        skip = inputCount - chars.size();
    std::string out;
    std::size_t next = 0, position = 0;
    for (const TMaskElement& e : elements) {
        if (!e.Input) {
            out += e.Literal;
            continue;
        }
        // The position counts input elements alone, so literals among the skipped positions are
        // still printed and do not use up the skip.
        if (position++ < skip || next >= chars.size()) {
            out += blank;
            continue;
        }
        const std::string& c = chars[next++];
        out += e.Case > 0 ? Platform::Rtl::UpperCase(c) : e.Case < 0 ? Platform::Rtl::LowerCase(c) : c;
    }
    return out;
}

} // namespace Platform::Report

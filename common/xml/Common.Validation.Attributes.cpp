// The validators of the validation annotations.
#include "Common.Validation.Attributes.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "Common.ValidationUtils.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Variant.h"

namespace Zof::Xml {

namespace Rtl = Platform::Rtl;
using Rtl::IManagerValidationContext;
using Rtl::TValidationResult;

namespace {

// The message with "%s" and "%d" replaced by the arguments in order ("%%" is a percent sign); a caller's
// message may use fewer placeholders than the default one.
std::string FormatMessage(const std::string& pattern, const std::vector<std::string>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A '%' that ends the pattern has nothing after it to test and is copied as it is.
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            const char c = pattern[i + 1];
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            // Both placeholders take the next argument as ready text, so %d does no number
            // formatting. Once the arguments run out, the placeholder is copied unchanged: "%s has
            // %d%%" with the single argument A gives "A has %d%". Inserted text is not scanned
            // again, so a percent sign inside a value stays as it is.
            if ((c == 's' || c == 'd') && next < args.size()) {
                out += args[next++];
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

// A custom message receives the arguments in the same order as the default one, so its
// placeholders must follow that order.
IValidationResultPtr Fail(const std::string& custom, const std::string& fallback,
                          const std::vector<std::string>& args) {
    return TValidationResult::Failed(FormatMessage(custom.empty() ? fallback : custom, args));
}

// Takes the sign of a three-way comparison of left with right, as Order returns it, so GreaterThan
// means that the left side is the greater.
bool Holds(TCompareOperator op, int comparison) {
    switch (op) {
    case TCompareOperator::Equal:
        return comparison == 0;
    case TCompareOperator::NotEqual:
        return comparison != 0;
    case TCompareOperator::GreaterThan:
        return comparison > 0;
    case TCompareOperator::GreaterThanEqual:
        return comparison >= 0;
    case TCompareOperator::LessThan:
        return comparison < 0;
    case TCompareOperator::LessThanEqual:
        return comparison <= 0;
    }
    return false;
}

template <class T> int Order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// An empty value is never text, so callers that leave when this is false have dealt with empty
// values too.
bool IsText(const TRttiValue& v) {
    return !v.IsEmpty() && (v.Kind() == Rtl::TTypeKind::UString || v.Kind() == Rtl::TTypeKind::String ||
                            v.Kind() == Rtl::TTypeKind::LString || v.Kind() == Rtl::TTypeKind::WString);
}

// Cuts blanks and control characters from both ends. The unsigned cast matters: where char is
// signed, the bytes of an accented UTF-8 letter are negative and would be cut as if they were
// control characters.
std::string TrimControl(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ')
        ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ')
        --b;
    return s.substr(a, b - a);
}

// Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx: "José"
// has 5 bytes and counts as 4.
std::size_t CharacterCount(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

// Passes an empty value, and also any value whose context cannot look at the other objects. The
// search goes by the member's name, while the message shows its display name.
IValidationResultPtr TUniqueValidator::Validate(const TRttiValue& value, IValidationContext& context) {
    if (value.IsEmpty())
        return TValidationResult::Success();
    auto* manager = dynamic_cast<IManagerValidationContext*>(&context);
    if (!manager)
        return TValidationResult::Success();
    if (manager->CountOthersWithValue(manager->MemberName(), value) == 0)
        return TValidationResult::Success();
    return Fail(FErrorMessage, "Field '%s' must be unique", {context.DisplayName()});
}

// The left value alone picks the way to compare, so both sides must have the same type; Validate
// checks that before calling. DateTime has to be tested ahead of the Float branch to get its
// coarser precision.
int TComparePropValidator::Compare(const TRttiValue& left, const TRttiValue& right) {
    if (left.TypeName() == Rtl::TypeNames::DateTime) {
        // Millisecond precision: the day, then the millisecond of the day.
        auto split = [](double v) {
            // floor, not truncation, keeps the part within the day positive for negative values
            // too: 1.5 splits into day 1 and 43,200,000 ms, and -1.25 into day -2 and 64,800,000
            // ms.
            const double day = std::floor(v);
            return std::pair<long long, long long>(static_cast<long long>(day),
                                                   std::llround((v - day) * 86'400'000.0));
        };
        return Order(split(left.AsFloat()), split(right.AsFloat()));
    }
    if (left.IsOrdinal())
        return Order(left.AsOrdinal(), right.AsOrdinal());
    if (left.Kind() == Rtl::TTypeKind::Float)
        return Order(left.AsFloat(), right.AsFloat());
    if (IsText(left))
        return Order(left.AsString(), right.AsString());
    throw EUnsupportedType(std::string("Unsupported type: ") + Rtl::TypeKindName(left.Kind()));
}

// The validated value is the left side and the property named by PropName the right, so
// GreaterThan demands value > other.
IValidationResultPtr TComparePropValidator::Validate(const TRttiValue& value, IValidationContext& context) {
    if (value.IsEmpty())
        return TValidationResult::Success();
    auto* manager = dynamic_cast<IManagerValidationContext*>(&context);
    if (!manager)
        return TValidationResult::Success();
    const auto other = manager->FindProperty(PropName);
    // With nothing to compare against, or a property of another type, the rule does not apply and
    // the value passes. The equal type names are what Compare relies on.
    if (!other || other->Value.IsEmpty() || other->Value.TypeName() != value.TypeName())
        return TValidationResult::Success();
    int comparison = 0;
    try {
        comparison = Compare(value, other->Value);
    } catch (const ECompareException&) {
        // A pair that cannot be compared counts as valid instead of stopping the whole validation.
        return TValidationResult::Success();
    }
    // Picked by the operator's numeric value, so the texts must stay in the order of
    // TCompareOperator's enumerators, and a new enumerator needs a text at its own place.
    static const char* const messages[] = {
        "Field '%s' must be equal to field %s",     "Field '%s' must be different than field %s",
        "Field '%s' must be greater than field %s", "Field '%s' must be greater than or equal to field %s",
        "Field '%s' must be less than field %s",    "Field '%s' must be less than or equal to field %s"};
    if (Holds(CompareOperator, comparison))
        return TValidationResult::Success();
    return Fail(ErrorMessage, messages[static_cast<int>(CompareOperator)],
                {context.DisplayName(), other->DisplayName});
}

IValidationResultPtr TRequiredIfValidator::Validate(const TRttiValue& value, IValidationContext& context) {
    // A value that is filled in passes without a look at the other property. Text made only of
    // blanks counts as missing, but a number 0 counts as filled, since only text is looked into.
    if (IsText(value) ? !TrimControl(value.AsString()).empty() : !value.IsEmpty())
        return TValidationResult::Success();
    auto* manager = dynamic_cast<IManagerValidationContext*>(&context);
    if (!manager)
        return TValidationResult::Success();
    const auto dependent = manager->FindProperty(DependentProp);
    if (!dependent || dependent->Value.IsEmpty())
        return TValidationResult::Success();
    const TRttiValue& d = dependent->Value;
    // An integer target names an enumeration's value by its ordinal; converted per call, so that validators
    // shared by several threads keep no state.
    TRttiValue target = TargetValue;
    if (d.Kind() == Rtl::TTypeKind::Enumeration && target.TypeName() == Rtl::TypeNames::Integer)
        target = TRttiValue::FromEnumeration(d.TypeName(), target.AsOrdinal(), d.EnumNames());
    // Checked after the conversion above, as an integer target would otherwise never match an
    // enumeration. Only the kind has to agree here, whereas TComparePropValidator asks for the
    // same type name.
    if (d.Kind() != target.Kind())
        return TValidationResult::Success();
    int comparison = 0;
    if (d.IsOrdinal())
        comparison = Order(d.AsOrdinal(), target.AsOrdinal());
    else if (d.Kind() == Rtl::TTypeKind::Float)
        comparison = Order(d.AsFloat(), target.AsFloat());
    else if (IsText(d))
        comparison = Order(d.AsString(), target.AsString());
    else
        return TValidationResult::Success();
    // The dependent property is the left side and the target the right. Here a comparison that
    // holds leads to failure, because it makes the missing value required: with GreaterThan and
    // target 5, a dependent value of 6 requires the field and 5 does not.
    if (!Holds(CompareOperator, comparison))
        return TValidationResult::Success();
    // The target as the message shows it. The particular types are tried before the general
    // ordinal and Float cases, so that a date is written as a date and an enumeration by its name,
    // not as a bare number.
    std::string targetText;
    if (IsText(target))
        targetText = target.AsString();
    else if (target.TypeName() == Rtl::TypeNames::Date)
        targetText = Rtl::DateToStr(Rtl::TDateTime(target.AsFloat()));
    else if (target.TypeName() == Rtl::TypeNames::DateTime)
        targetText = Rtl::DateTimeToStr(Rtl::TDateTime(target.AsFloat()));
    else if (target.Kind() == Rtl::TTypeKind::Enumeration)
        targetText = target.EnumName();
    else if (target.IsOrdinal())
        targetText = std::to_string(target.AsOrdinal());
    else if (target.Kind() == Rtl::TTypeKind::Float)
        targetText = target.IsDecimal() ? target.AsDecimal().ToStringBR() : Rtl::FloatToStr(target.AsFloat());
    // Indexed by the operator's numeric value, so this list too must follow the order of the
    // enumerators.
    static const char* const messages[] = {
        "Field '%s' is required because field %s is equal to %s",
        "Field '%s' is required because field %s is not equal to %s",
        "Field '%s' is required because field %s is greater than to %s",
        "Field '%s' is required because field %s is greater than or equal to %s",
        "Field '%s' is required because field %s is less than to %s",
        "Field '%s' is required because field %s is less than or equal to %s"};
    return Fail(ErrorMessage, messages[static_cast<int>(CompareOperator)],
                {context.DisplayName(), dependent->DisplayName, targetText});
}

// Splits the list at commas, semicolons and line breaks in one pass. A quoted stretch hides
// separators, and its quotes remain part of the item: A, 'B;C';D gives the three items A, 'B;C'
// and D.
TEnumerationRestrictionValidator::TEnumerationRestrictionValidator(const std::string& acceptableValues,
                                                                   std::string errorMessage)
    : FErrorMessage(std::move(errorMessage)) {
    std::string item;
    bool started = false;
    char quote = 0;
    // Ends the current item. Empty ones are dropped, so "A,,B" gives two items, and clearing
    // started lets the blanks after the next separator be skipped.
    auto flush = [&] {
        if (!item.empty())
            FAcceptableValues.push_back(item);
        item.clear();
        started = false;
    };
    for (char c : acceptableValues) {
        // Only the same quote character closes the stretch, so a double quote inside single quotes
        // is plain text. Without a closing quote the rest of the list becomes one item.
        if (quote) {
            item += c;
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == ',' || c == ';' || c == '\n' || c == '\r') {
            flush();
            continue;
        }
        // Only blanks ahead of an item are skipped; those inside or after it are kept, so "Em
        // aberto" stays whole.
        if (!started && (c == ' ' || c == '\t'))
            continue;
        started = true;
        if (c == '\'' || c == '"')
            quote = c;
        item += c;
    }
    // The last item has no separator after it, so it has to be stored here.
    flush();
}

// Text and integers are compared as strings and floating values as numbers; any other type passes.
// With an empty list, each non-empty value of the checked types fails.
IValidationResultPtr TEnumerationRestrictionValidator::Validate(const TRttiValue& value,
                                                                IValidationContext& context) {
    if (value.IsEmpty())
        return TValidationResult::Success();
    std::string joined;
    // The constructor stores no empty items, so joined is empty only before the first one and the
    // commas fall between items.
    for (const auto& v : FAcceptableValues)
        joined += (joined.empty() ? "" : ", ") + v;
    const std::string fallback =
        "O campo '%s' possui valor inválido: %s. O campo pode assumir um dos seguintes valores: %s.";
    std::string text;
    if (IsText(value)) {
        text = value.AsString();
    } else if (value.TypeName() == Rtl::TypeNames::Integer || value.TypeName() == Rtl::TypeNames::Int64) {
        text = std::to_string(value.AsOrdinal());
    } else if (value.Kind() == Rtl::TTypeKind::Float) {
        const double d = value.AsFloat();
        for (const auto& acceptable : FAcceptableValues) {
            double a = 0;
            // Items that do not read as numbers cannot match a floating value and are passed over.
            if (!Rtl::TryStrToFloat(acceptable, a))
                continue;
            // The tolerance is relative to the smaller of the two magnitudes but never below
            // 1e-12: around 2500 it is 2.5e-9, around 0.5 it is 1e-12. It absorbs the rounding
            // between a decimal text and its binary value.
            const double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(a), std::fabs(d)));
            if (std::fabs(a - d) <= tolerance)
                return TValidationResult::Success();
        }
        return Fail(FErrorMessage, fallback, {context.DisplayName(), Rtl::FloatToStr(d), joined});
    } else {
        return TValidationResult::Success();
    }
    if (text.empty())
        return TValidationResult::Success();
    // The match is exact, including letter case: the integer 5 matches "5" but not "05", and "a"
    // does not match "A".
    for (const auto& acceptable : FAcceptableValues)
        if (acceptable == text)
            return TValidationResult::Success();
    return Fail(FErrorMessage, fallback, {context.DisplayName(), text, joined});
}

// The number of characters kept by the filter decides which check runs, 11 for a CPF and 14 for a
// CNPJ. Any other length, or a kind that FMode excludes, stays invalid. The check itself is given
// the text as entered, not the filtered one.
IValidationResultPtr TCpfCnpjValidator::Validate(const TRttiValue& value, IValidationContext& context) {
    if (!IsText(value) || value.AsString().empty())
        return TValidationResult::Success();
    const std::string& text = value.AsString();
    const std::string kept = TDocumentsUtils::GetOnlyValidCharacters(text, true);
    const std::size_t length = CharacterCount(kept);
    bool valid = false;
    if (length == 11 && FMode != TValidationMode::Cnpj)
        valid = TDocumentsUtils::IsValidCpf(text);
    else if (length == 14 && FMode != TValidationMode::Cpf)
        valid = TDocumentsUtils::IsValidCnpj(text);
    if (valid)
        return TValidationResult::Success();
    // Indexed by FMode's numeric value, so the order must match the enumerators of
    // TValidationMode.
    static const char* const messages[] = {"O campo '%s' deve ser um CPF válido",
                                           "O campo '%s' deve ser um CNPJ válido",
                                           "O campo '%s' deve ser um CPF ou CNPJ válido"};
    return Fail(FErrorMessage, messages[static_cast<int>(FMode)], {context.DisplayName()});
}

// Tests each rule and gathers the errors instead of stopping at the first, so the user sees at
// once what is missing. Each error carries its own code beside the text.
IValidationResultPtr TRandomStringValidator::Validate(const TRttiValue& value, IValidationContext& context) {
    if (!IsText(value))
        return TValidationResult::Success();
    const std::string& text = value.AsString();
    const std::string name = context.DisplayName();
    auto any = [&](auto predicate) {
        for (char c : text)
            if (predicate(c))
                return true;
        return false;
    };
    std::vector<Rtl::TValidationError> errors;
    // Text of blanks only is too short even when the required length is 0. Otherwise blanks count
    // towards the length, and so does each accented letter, once. The max keeps a negative length
    // from turning into a huge unsigned number, which no text could reach.
    if (TrimControl(text).empty() ||
        CharacterCount(text) < static_cast<std::size_t>(std::max(FRequiredLength, 0)))
        errors.push_back({"StringTooShort", FormatMessage("Field '%s' must be at least %d characters",
                                                          {name, std::to_string(FRequiredLength)})});
    // FOptions is a set of bits, and a rule whose bit is clear is skipped. The ranges are plain
    // ASCII, so an accented letter satisfies neither the lowercase nor the uppercase rule.
    if ((FOptions & static_cast<std::uint8_t>(TRandomStringOption::RequireLowercase)) &&
        !any([](char c) { return c >= 'a' && c <= 'z'; }))
        errors.push_back({"StringRequiresLower",
                          FormatMessage("Field '%s' must have at least one lowercase (a-z)", {name})});
    if ((FOptions & static_cast<std::uint8_t>(TRandomStringOption::RequireUppercase)) &&
        !any([](char c) { return c >= 'A' && c <= 'Z'; }))
        errors.push_back({"StringRequiresUpper",
                          FormatMessage("Field '%s' must have at least one uppercase (A-Z)", {name})});
    if ((FOptions & static_cast<std::uint8_t>(TRandomStringOption::RequireDigit)) &&
        !any([](char c) { return c >= '0' && c <= '9'; }))
        errors.push_back(
            {"StringRequiresDigit", FormatMessage("Field '%s' must have at least one digit (0-9)", {name})});
    if ((FOptions & static_cast<std::uint8_t>(TRandomStringOption::RequireNonAlphanumeric)) &&
        !any([](char c) {
            // Works byte by byte, so a blank or any byte of an accented letter also counts as non
            // alphanumeric.
            return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        }))
        errors.push_back(
            {"StringRequiresNonAlphanumeric",
             FormatMessage("Field '%s' must have at least one non alphanumeric character", {name})});
    return errors.empty() ? TValidationResult::Success() : TValidationResult::Failed(std::move(errors));
}

// The code must match exactly: "SP" passes, while "sp" or "SP" with a blank around it fails. Empty
// values pass, so this does not make the field required.
IValidationResultPtr TUfValidator::Validate(const TRttiValue& value, IValidationContext& context) {
    if (!IsText(value) || value.AsString().empty())
        return TValidationResult::Success();
    static const char* const codes[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                        "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                        "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    for (const char* code : codes)
        if (value.AsString() == code)
            return TValidationResult::Success();
    return Fail(FErrorMessage, "O campo '%s' deve ser uma UF válida", {context.DisplayName()});
}

// Finds how many digits the value needs on each side of the point when written without an
// exponent, leaving out zeros that end the fraction. Both branches reduce the value to digits and
// pointAt, and the common end turns these into the two counts.
void TPrecisionScaleValidator::CountDigits(const TRttiValue& value, int& integerDigits, int& fractionDigits) {
    // The significant digits of the absolute value and the place of the decimal point among them.
    std::string digits;
    // How many of the digits stand before the point; zero or negative when the value starts with
    // zeros after the point.
    int pointAt = 0;
    if (value.IsDecimal()) {
        std::string text = value.AsDecimal().ToString();
        if (!text.empty() && text[0] == '-')
            text.erase(0, 1);
        const auto dot = text.find('.');
        pointAt = static_cast<int>(dot == std::string::npos ? text.size() : dot);
        digits = dot == std::string::npos ? text : text.substr(0, dot) + text.substr(dot + 1);
        // Each leading zero removed moves the point one place left: 0.05 starts as digits 005 with
        // pointAt 1 and ends as 5 with pointAt -1. One digit is always left, so zero ends as "0".
        while (digits.size() > 1 && digits.front() == '0') {
            digits.erase(0, 1);
            --pointAt;
        }
    } else {
        // 15 significant digits, as the general form writes them: d.dddddddddddddde+x.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value.AsFloat()));
        const std::string text = buffer;
        const auto e = text.find('e');
        // Skips the point at index 1 and stops at the exponent. For 123.45 the text is
        // 1.23450000000000e+02, which gives 15 digits, and the exponent 2 plus 1 puts the point
        // after the third.
        digits = text.substr(0, 1) + text.substr(2, e - 2);
        pointAt = std::atoi(text.c_str() + e + 1) + 1;
    }
    // pointAt counts from the left, so cutting zeros at the end does not move it: 123.45 becomes
    // 12345 with pointAt 3, and 100 becomes 1 with pointAt still 3.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // Zero needs its own answer, because a decimal 0.00 gets here with pointAt -1 and would be
    // given two decimal places by the rule below.
    if (digits == "0") {
        integerDigits = 1;
        fractionDigits = 0;
        return;
    }
    const int count = static_cast<int>(digits.size());
    // Fixed notation: "0" before the point of a value below one.
    integerDigits = pointAt <= 0 ? 1 : pointAt;
    // Zeros between the point and the first digit count as decimal places: 0.05 has 1 - (-1) = 2.
    // The max covers whole numbers such as 100, where 1 - 3 would be negative.
    fractionDigits = pointAt <= 0 ? count - pointAt : std::max(0, count - pointAt);
}

IValidationResultPtr TPrecisionScaleValidator::Validate(const TRttiValue& value,
                                                        IValidationContext& context) {
    if (value.IsEmpty() || value.Kind() != Rtl::TTypeKind::Float)
        return TValidationResult::Success();
    int i = 0, f = 0;
    CountDigits(value, i, f);
    // Each side has its own limit, as in a numeric(precision, scale) column. With precision 5 and
    // scale 2, 123.45 passes with 3 and 2 digits, while 1234.5 fails because its 4 integer digits
    // exceed 5 - 2 = 3, though it has only five in all.
    if (f <= FScale && i <= FPrecision - FScale)
        return TValidationResult::Success();
    const std::string fallback =
        "O campo '%s' não deve ter mais que %d algarismos e %d casas decimais. O valor "
        "informado tem %d algarismos e %d casas decimais.";
    // The arguments follow the placeholders of the default text: the allowed total and decimals,
    // then the total i + f and the decimals found.
    return Fail(FErrorMessage, fallback,
                {context.DisplayName(), std::to_string(FPrecision), std::to_string(FScale),
                 std::to_string(i + f), std::to_string(f)});
}

} // namespace Zof::Xml

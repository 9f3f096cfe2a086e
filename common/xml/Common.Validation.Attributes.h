// Validation annotations with their validators: uniqueness in the database, comparison with another member,
// requirement depending on another member, acceptable values, CPF/CNPJ, password strength, state code and
// precision and scale. Each annotation is a mapping annotation (placed on a field's declaration) and a
// validation attribute of the platform's framework. The uniqueness, comparison and required-if rules look
// beyond the value through the mapper's validation context; under any other context they succeed.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Rtl.Validation.h"
#include "Zof2.Xml.Rtti.h"

namespace Zof::Xml {

using Platform::Rtl::IValidationContext;
using Platform::Rtl::IValidationResultPtr;
using Platform::Rtl::IValidatorPtr;
using Platform::Rtl::TCompareOperator;
using Platform::Rtl::TRttiValue;

// EUnsupportedType derives from ECompareException, so a handler for the base catches both, and one
// for EUnsupportedType catches only kinds that cannot be ordered.
ZUV_DECLARE_EXCEPTION(ECompareException, Platform::Rtl::Exception)
ZUV_DECLARE_EXCEPTION(EUnsupportedType, ECompareException)

// The annotation base: keeps the validator it made at construction.
class TZofValidationAttribute : public TCustomAttribute, public Platform::Rtl::TValidationAttribute {
public:
    // Returns the same validator on every call; nothing is built per validation, so the rule's
    // parameters are fixed when the annotation is constructed.
    IValidatorPtr GetValidator() const override { return FValidator; }

protected:
    // Protected, so that only a derived annotation can supply the validator. Each derived
    // constructor builds one with make_shared and passes it up; a null pointer would be stored
    // unchecked and handed out by GetValidator.
    explicit TZofValidationAttribute(IValidatorPtr validator) : FValidator(std::move(validator)) {}
    IValidatorPtr FValidator;
};

// Twin of TZofValidationAttribute that differs only in its platform base,
// TItemValidationAttribute. The same validator class can therefore serve both kinds of annotation,
// as TEnumerationRestrictionValidator does.
class TZofItemValidationAttribute : public TCustomAttribute, public Platform::Rtl::TItemValidationAttribute {
public:
    IValidatorPtr GetValidator() const override { return FValidator; }

protected:
    explicit TZofItemValidationAttribute(IValidatorPtr validator) : FValidator(std::move(validator)) {}
    IValidatorPtr FValidator;
};

// Takes nothing but a message: whatever else the rule needs has to come through the value and the
// context given to Validate.
class TUniqueValidator : public Platform::Rtl::IValidator {
public:
    explicit TUniqueValidator(std::string errorMessage) : FErrorMessage(std::move(errorMessage)) {}
    IValidationResultPtr Validate(const TRttiValue& value, IValidationContext& context) override;

private:
    std::string FErrorMessage;
};

// Holds the name of the other member, not its value, so the member has to be looked up at each
// validation. Compare is static and public, which lets code without an instance order two values
// by the same rules.
class TComparePropValidator : public Platform::Rtl::IValidator {
public:
    TComparePropValidator(std::string propName, TCompareOperator compareOperator, std::string errorMessage)
        : PropName(std::move(propName)), CompareOperator(compareOperator),
          ErrorMessage(std::move(errorMessage)) {}
    IValidationResultPtr Validate(const TRttiValue& value, IValidationContext& context) override;
    // Negative, zero or positive as left is less, equal or greater; EUnsupportedType for a kind without
    // order.
    static int Compare(const TRttiValue& left, const TRttiValue& right);

    std::string PropName;
    // Chosen by the annotation: ComparePropAttribute passes it through, while the classes made by
    // the macro below fix it.
    TCompareOperator CompareOperator;
    std::string ErrorMessage;
};

// Keeps the condition in three parts: the member to look at, the value to compare it with and the
// operator between the two.
class TRequiredIfValidator : public Platform::Rtl::IValidator {
public:
    TRequiredIfValidator(std::string dependentProp, TRttiValue targetValue, TCompareOperator compareOperator,
                         std::string errorMessage)
        : DependentProp(std::move(dependentProp)), TargetValue(std::move(targetValue)),
          CompareOperator(compareOperator), ErrorMessage(std::move(errorMessage)) {}
    IValidationResultPtr Validate(const TRttiValue& value, IValidationContext& context) override;

    std::string DependentProp;
    // Typed value rather than text: RequiredIfAttribute builds it with FromInteger or FromBoolean
    // according to the overload, or takes a ready TRttiValue.
    TRttiValue TargetValue;
    TCompareOperator CompareOperator;
    std::string ErrorMessage;
};

// The list is given as one text and kept as separate strings, so the splitting is done once, at
// construction, and not at each validation.
class TEnumerationRestrictionValidator : public Platform::Rtl::IValidator {
public:
    // The values are split at ",", ";" and line breaks; a quoted part keeps its separators.
    TEnumerationRestrictionValidator(const std::string& acceptableValues, std::string errorMessage);
    IValidationResultPtr Validate(const TRttiValue& value, IValidationContext& context) override;
    // Returns a reference into the validator, valid only while the validator lives; copy the list
    // to keep it longer.
    const std::vector<std::string>& AcceptableValues() const { return FAcceptableValues; }

private:
    std::vector<std::string> FAcceptableValues;
    std::string FErrorMessage;
};

class TCpfCnpjValidator : public Platform::Rtl::IValidator {
public:
    // Cpf and Cnpj are the modes fixed by CpfAttribute and CnpjAttribute; Both is what
    // CpfCnpjAttribute uses when no mode is given.
    enum class TValidationMode : std::uint8_t { Cpf, Cnpj, Both };
    TCpfCnpjValidator(TValidationMode mode, std::string errorMessage)
        : FMode(mode), FErrorMessage(std::move(errorMessage)) {}
    IValidationResultPtr Validate(const TRttiValue& value, IValidationContext& context) override;

private:
    TValidationMode FMode;
    std::string FErrorMessage;
};

// Each option is a separate bit, so a set of them fits in one TRandomStringOptions: lowercase,
// uppercase and digit together are 1 + 2 + 4 = 7. A new option needs the next free bit, 16.
enum class TRandomStringOption : std::uint8_t {
    RequireLowercase = 1,
    RequireUppercase = 2,
    RequireDigit = 4,
    RequireNonAlphanumeric = 8
};
using TRandomStringOptions = std::uint8_t;
// A scoped enumeration has no built-in operator|, so this one starts a set from two options. The
// result is the integer type, not the enumeration, which is why a third option needs the overload
// below.
constexpr TRandomStringOptions operator|(TRandomStringOption a, TRandomStringOption b) {
    return static_cast<TRandomStringOptions>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
// Continues a chain: in lowercase | uppercase | digit the first step gives 3 and this one gives 3
// | 4 = 7. The cast is needed because the built-in | promotes its operands to int.
constexpr TRandomStringOptions operator|(TRandomStringOptions a, TRandomStringOption b) {
    return static_cast<TRandomStringOptions>(a | static_cast<std::uint8_t>(b));
}

class TRandomStringValidator : public Platform::Rtl::IValidator {
public:
    TRandomStringValidator(int requiredLength, TRandomStringOptions options, std::string errorMessage)
        : FRequiredLength(requiredLength), FOptions(options), FErrorMessage(std::move(errorMessage)) {}
    IValidationResultPtr Validate(const TRttiValue& value, IValidationContext& context) override;

private:
    // Is 0 when the annotation was built from options alone.
    int FRequiredLength;
    TRandomStringOptions FOptions;
    std::string FErrorMessage; // kept; every rule reports its own message
};

class TUfValidator : public Platform::Rtl::IValidator {
public:
    explicit TUfValidator(std::string errorMessage) : FErrorMessage(std::move(errorMessage)) {}
    IValidationResultPtr Validate(const TRttiValue& value, IValidationContext& context) override;

private:
    std::string FErrorMessage;
};

// Precision and scale are plain digit counts, the unit in which CountDigits measures a value:
// 123.45 has 3 digits before the point and 2 after it.
class TPrecisionScaleValidator : public Platform::Rtl::IValidator {
public:
    TPrecisionScaleValidator(int precision, int scale, std::string errorMessage)
        : FPrecision(precision), FScale(scale), FErrorMessage(std::move(errorMessage)) {}
    IValidationResultPtr Validate(const TRttiValue& value, IValidationContext& context) override;
    // The digits of the value's absolute value in fixed notation (shortest form of up to 15 significant
    // digits for doubles, every digit for decimals): before and after the decimal point.
    static void CountDigits(const TRttiValue& value, int& integerDigits, int& fractionDigits);

private:
    int FPrecision;
    int FScale;
    std::string FErrorMessage;
};

class UniqueAttribute : public TZofValidationAttribute {
public:
    explicit UniqueAttribute(std::string errorMessage = {})
        : TZofValidationAttribute(std::make_shared<TUniqueValidator>(std::move(errorMessage))) {}
};

// General form, with the operator as an argument. Put the operator second: the message is last and
// may be left out, in which case an empty text reaches the validator.
class ComparePropAttribute : public TZofValidationAttribute {
public:
    ComparePropAttribute(std::string propName, TCompareOperator compareOperator,
                         std::string errorMessage = {})
        : TZofValidationAttribute(std::make_shared<TComparePropValidator>(
              std::move(propName), compareOperator, std::move(errorMessage))) {}
};

// Makes a subclass of ComparePropAttribute whose operator is fixed. The Operator argument is
// pasted after TCompareOperator::, so it must be the exact name of an enumerator.
#define ZOF_COMPARE_PROP_ATTRIBUTE(Name, Operator)                                                           \
    class Name : public ComparePropAttribute {                                                               \
    public:                                                                                                  \
        explicit Name(std::string propName, std::string errorMessage = {})                                   \
            : ComparePropAttribute(std::move(propName), TCompareOperator::Operator,                          \
                                   std::move(errorMessage)) {}                                               \
    };
// EqualPropAttribute("Total") thus builds the same validator as ComparePropAttribute("Total",
// TCompareOperator::Equal). The macro is undefined after the last use so that it does not reach
// the files that include this header.
ZOF_COMPARE_PROP_ATTRIBUTE(EqualPropAttribute, Equal)
ZOF_COMPARE_PROP_ATTRIBUTE(NotEqualPropAttribute, NotEqual)
ZOF_COMPARE_PROP_ATTRIBUTE(GreaterThanPropAttribute, GreaterThan)
ZOF_COMPARE_PROP_ATTRIBUTE(GreaterThanEqualPropAttribute, GreaterThanEqual)
ZOF_COMPARE_PROP_ATTRIBUTE(LessThanPropAttribute, LessThan)
ZOF_COMPARE_PROP_ATTRIBUTE(LessThanEqualPropAttribute, LessThanEqual)
#undef ZOF_COMPARE_PROP_ATTRIBUTE

class RequiredIfAttribute : public TZofValidationAttribute {
public:
    // Shorthand for equality with an integer. The int and bool overloads all wrap the target in a
    // TRttiValue and delegate to the last constructor, the only one that creates the validator.
    RequiredIfAttribute(std::string dependentProp, int targetValue, std::string errorMessage = {})
        : RequiredIfAttribute(std::move(dependentProp), TRttiValue::FromInteger(targetValue),
                              TCompareOperator::Equal, std::move(errorMessage)) {}
    RequiredIfAttribute(std::string dependentProp, int targetValue, TCompareOperator compareOperator,
                        std::string errorMessage = {})
        : RequiredIfAttribute(std::move(dependentProp), TRttiValue::FromInteger(targetValue), compareOperator,
                              std::move(errorMessage)) {}
    // Chosen when the target is a bool. Give the target as a real int or bool: a string literal
    // converts to bool by the language's rules and would land here as true.
    RequiredIfAttribute(std::string dependentProp, bool targetValue, std::string errorMessage = {})
        : RequiredIfAttribute(std::move(dependentProp), TRttiValue::FromBoolean(targetValue),
                              TCompareOperator::Equal, std::move(errorMessage)) {}
    RequiredIfAttribute(std::string dependentProp, bool targetValue, TCompareOperator compareOperator,
                        std::string errorMessage = {})
        : RequiredIfAttribute(std::move(dependentProp), TRttiValue::FromBoolean(targetValue), compareOperator,
                              std::move(errorMessage)) {}
    // Target of all the other constructors, and the way to use a value that is neither int nor
    // bool. Operator and message have no defaults here, so both must be given.
    RequiredIfAttribute(std::string dependentProp, TRttiValue targetValue, TCompareOperator compareOperator,
                        std::string errorMessage)
        : TZofValidationAttribute(std::make_shared<TRequiredIfValidator>(
              std::move(dependentProp), std::move(targetValue), compareOperator, std::move(errorMessage))) {}
};

class EnumerationRestrictionAttribute : public TZofValidationAttribute {
public:
    explicit EnumerationRestrictionAttribute(const std::string& acceptableValues,
                                             std::string errorMessage = {})
        : TZofValidationAttribute(
              std::make_shared<TEnumerationRestrictionValidator>(acceptableValues, std::move(errorMessage))) {
    }
};

// Same list rule as EnumerationRestrictionAttribute, built on the item base; the list is written
// in the same way.
class ItemEnumerationRestrictionAttribute : public TZofItemValidationAttribute {
public:
    explicit ItemEnumerationRestrictionAttribute(const std::string& acceptableValues,
                                                 std::string errorMessage = {})
        : TZofItemValidationAttribute(
              std::make_shared<TEnumerationRestrictionValidator>(acceptableValues, std::move(errorMessage))) {
    }
};

// Without a mode both kinds of number are meant; the two subclasses below only narrow the mode and
// add nothing else.
class CpfCnpjAttribute : public TZofValidationAttribute {
public:
    explicit CpfCnpjAttribute(std::string errorMessage = {})
        : CpfCnpjAttribute(TCpfCnpjValidator::TValidationMode::Both, std::move(errorMessage)) {}
    CpfCnpjAttribute(TCpfCnpjValidator::TValidationMode mode, std::string errorMessage)
        : TZofValidationAttribute(std::make_shared<TCpfCnpjValidator>(mode, std::move(errorMessage))) {}
};

class CpfAttribute : public CpfCnpjAttribute {
public:
    explicit CpfAttribute(std::string errorMessage = {})
        : CpfCnpjAttribute(TCpfCnpjValidator::TValidationMode::Cpf, std::move(errorMessage)) {}
};

class CnpjAttribute : public CpfCnpjAttribute {
public:
    explicit CnpjAttribute(std::string errorMessage = {})
        : CpfCnpjAttribute(TCpfCnpjValidator::TValidationMode::Cnpj, std::move(errorMessage)) {}
};

// Three ways to state the rule, all ending in the last constructor. The type of the first argument
// picks between the two short ones: an int is a length and a TRandomStringOptions is a set of
// options. A set joined from two sets, as in (a | b) | (c | d), is an int by promotion and would
// be taken as a length, so chain single options instead.
class RandomStringAttribute : public TZofValidationAttribute {
public:
    // Passes 0 as the length, leaving only the options to state a demand.
    RandomStringAttribute(TRandomStringOptions options, std::string errorMessage)
        : RandomStringAttribute(0, options, std::move(errorMessage)) {}
    // Uses lowercase, uppercase and digit (1 | 2 | 4 = 7) as the options; a non-alphanumeric
    // character is demanded only if the caller passes a set that includes it.
    RandomStringAttribute(int requiredLength, std::string errorMessage)
        : RandomStringAttribute(requiredLength,
                                TRandomStringOption::RequireLowercase |
                                    TRandomStringOption::RequireUppercase | TRandomStringOption::RequireDigit,
                                std::move(errorMessage)) {}
    RandomStringAttribute(int requiredLength, TRandomStringOptions options, std::string errorMessage)
        : TZofValidationAttribute(
              std::make_shared<TRandomStringValidator>(requiredLength, options, std::move(errorMessage))) {}
};

class UfAttribute : public TZofValidationAttribute {
public:
    explicit UfAttribute(std::string errorMessage = {})
        : TZofValidationAttribute(std::make_shared<TUfValidator>(std::move(errorMessage))) {}
};

// Precision comes first and scale second; both are int, so the compiler does not notice when they
// are swapped.
class PrecisionScaleAttribute : public TZofValidationAttribute {
public:
    PrecisionScaleAttribute(int precision, int scale, std::string errorMessage = {})
        : TZofValidationAttribute(
              std::make_shared<TPrecisionScaleValidator>(precision, scale, std::move(errorMessage))) {}
};

} // namespace Zof::Xml

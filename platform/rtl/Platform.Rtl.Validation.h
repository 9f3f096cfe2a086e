// The platform's validation framework: annotations that carry a validator, the validator and context
// contracts, results with their errors, and the exception that gathers failed results.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Rtti.h"

namespace Platform::Rtl {

enum class TCompareOperator : std::uint8_t {
    Equal,
    NotEqual,
    GreaterThan,
    GreaterThanEqual,
    LessThan,
    LessThanEqual
};

struct TValidationError {
    std::string ErrorCode;
    std::string ErrorMessage;
};

class IValidationResult {
public:
    virtual ~IValidationResult() = default;
    virtual bool Succeeded() const = 0;
    virtual const std::vector<TValidationError>& Errors() const = 0;
};
using IValidationResultPtr = std::shared_ptr<IValidationResult>;

class TValidationResult : public IValidationResult {
public:
    static IValidationResultPtr Success();
    static IValidationResultPtr Failed(const std::string& errorMessage);
    static IValidationResultPtr Failed(std::vector<TValidationError> errors);
    bool Succeeded() const override { return FErrors.empty(); }
    const std::vector<TValidationError>& Errors() const override { return FErrors; }

private:
    std::vector<TValidationError> FErrors;
};

// What a validator learns of the member it checks; other frameworks (the mapper, the XML validator) hand
// richer contexts that derive from this one.
class IValidationContext {
public:
    virtual ~IValidationContext() = default;
    virtual std::string DisplayName() const = 0;
};

class IValidator {
public:
    virtual ~IValidator() = default;
    virtual IValidationResultPtr Validate(const TRttiValue& value, IValidationContext& context) = 0;
};
using IValidatorPtr = std::shared_ptr<IValidator>;

// An annotation that validates the member it is placed on.
class TValidationAttribute {
public:
    virtual ~TValidationAttribute() = default;
    virtual IValidatorPtr GetValidator() const = 0;
};
using TValidationAttributePtr = std::shared_ptr<const TValidationAttribute>;

// The variant applied to each item of a list member.
class TItemValidationAttribute : public TValidationAttribute {};

// The mapper's context when it validates an entity before saving it: its manager's view of the entity. The
// mapper implements it; validators that look beyond the value ask for it with dynamic_cast.
class IManagerValidationContext : public IValidationContext {
public:
    struct TProperty {
        std::string DisplayName;
        TRttiValue Value;
    };
    // The validated member's name and the entity's mapped class name.
    virtual std::string MemberName() const = 0;
    virtual std::string EntityClassName() const = 0;
    // A mapped property of the entity, read from it; none when the class maps no member of that name.
    virtual std::optional<TProperty> FindProperty(const std::string& name) const = 0;
    // The number of stored rows of the entity's class whose member equals the value, leaving out the entity's
    // own row when it already has an identifier (a criteria query with a count projection).
    virtual long long CountOthersWithValue(const std::string& member, const TRttiValue& value) const = 0;
};

class EValidationException : public Exception {
public:
    // errorsToAppend: how many of the results' error messages follow the message, one per line (-1: all).
    EValidationException(std::vector<IValidationResultPtr> results, const std::string& message,
                         int errorsToAppend = -1);
    const char* ClassName() const noexcept override { return "EValidationException"; }
    const std::vector<IValidationResultPtr>& Results() const { return FResults; }

private:
    static std::string BuildMessage(const std::vector<IValidationResultPtr>& results,
                                    const std::string& message, int errorsToAppend);
    std::vector<IValidationResultPtr> FResults;
};

} // namespace Platform::Rtl

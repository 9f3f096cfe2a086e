// Validation results and the gathering exception.
#include "Platform.Rtl.Validation.h"

namespace Platform::Rtl {

// Success hands out one shared object, built on the first call. Its error list stays empty, and
// that alone makes Succeeded true.
IValidationResultPtr TValidationResult::Success() {
    static const IValidationResultPtr success = std::make_shared<TValidationResult>();
    return success;
}

IValidationResultPtr TValidationResult::Failed(const std::string& errorMessage) {
    return Failed(std::vector<TValidationError>{{"", errorMessage}});
}

IValidationResultPtr TValidationResult::Failed(std::vector<TValidationError> errors) {
    auto result = std::make_shared<TValidationResult>();
    result->FErrors = std::move(errors);
    // Succeeded only tests for an empty list, so a failure given without errors gets one blank
    // entry; otherwise it would count as a success.
    if (result->FErrors.empty())
        result->FErrors.push_back({"", ""});
    return result;
}

// The base class is initialised before FResults, so BuildMessage reads the results before they are
// moved away.
EValidationException::EValidationException(std::vector<IValidationResultPtr> results,
                                           const std::string& message, int errorsToAppend)
    : Exception(BuildMessage(results, message, errorsToAppend)), FResults(std::move(results)) {}

std::string EValidationException::BuildMessage(const std::vector<IValidationResultPtr>& results,
                                               const std::string& message, int errorsToAppend) {
    std::string text = message;
    int appended = 0;
    for (const auto& r : results)
        for (const auto& e : r->Errors()) {
            // The limit is tested before each append: 0 leaves the message alone, and a negative
            // limit takes every error.
            if (errorsToAppend >= 0 && appended >= errorsToAppend)
                return text;
            text += "\n" + e.ErrorMessage;
            ++appended;
        }
    return text;
}

} // namespace Platform::Rtl

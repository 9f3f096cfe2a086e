// Regular-expression tests over the standard library's ECMAScript engine.
#include "Vantrel.Utils.RegularExpressions.h"

#include <regex>
#include <string>

#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Core {

bool TRegularExpressionsUtils::IsMatch(std::string_view AExpr, std::string_view AInput) {
    std::regex expression;
    try {
        expression.assign(AExpr.begin(), AExpr.end(), std::regex::ECMAScript);
    } catch (const std::regex_error& error) {
        throw Platform::Rtl::EArgumentException("Invalid regular expression \"" + std::string(AExpr) +
                                                "\": " + error.what());
    }
    // An empty match does not count, as the system's matching has always treated it.
    return std::regex_search(AInput.begin(), AInput.end(), expression, std::regex_constants::match_not_null);
}

bool TRegularExpressionsUtils::IsEmail(std::string_view AEmail) {
    return IsMatch("^[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+$", AEmail);
}

bool TRegularExpressionsUtils::IsUsername(std::string_view AUsername) {
    return IsMatch("^[a-z0-9_-]{6,20}$", AUsername);
}

} // namespace Vantrel::Core

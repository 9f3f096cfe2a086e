// Regular-expression tests of input: a general match and the e-mail and user-name rules.
#pragma once
#include <string_view>

namespace Vantrel::Core {

class TRegularExpressionsUtils {
public:
    TRegularExpressionsUtils() = delete;
    // Whether AInput contains a non-empty match of AExpr. Platform::Rtl::EArgumentException for a malformed
    // expression.
    static bool IsMatch(std::string_view AExpr, std::string_view AInput);
    static bool IsEmail(std::string_view AEmail);
    static bool IsUsername(std::string_view AUsername);
};

} // namespace Vantrel::Core

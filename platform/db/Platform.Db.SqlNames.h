// Names in SQL text and driver parameters as the drivers read them: identifiers of ASCII letters, digits, '_'
// and '$', compared without regard to ASCII case.
#pragma once
#include <algorithm>
#include <cctype>
#include <string_view>

namespace Platform::Db::SqlNames {

inline bool IsIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
inline bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

inline bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace Platform::Db::SqlNames

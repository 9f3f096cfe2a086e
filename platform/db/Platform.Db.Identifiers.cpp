// The plain-identifier check for names that reach SQL text unquoted.
#include "Platform.Db.Identifiers.h"
#include <cctype>

namespace Platform::Db {

bool IsPlainIdentifier(std::string_view name, std::size_t limit) {
    // The empty test must precede the read of name[0] below; with limit 31, 31 bytes pass and 32
    // fail.
    if (name.empty() || name.size() > limit)
        return false;
    // Stricter than the loop below: "T$1" passes, "1T" and "$T" do not.
    if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_')
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$')
            return false;
    return true;
}

const std::string& CheckPlainIdentifier(const std::string& name, std::string_view what, std::size_t limit) {
    if (!IsPlainIdentifier(name, limit))
        throw EInvalidIdentifier("Invalid " + std::string(what) + " name \"" + name + "\"");
    // The caller's own string, not a copy: a reference kept from a temporary argument would
    // dangle.
    return name;
}

} // namespace Platform::Db

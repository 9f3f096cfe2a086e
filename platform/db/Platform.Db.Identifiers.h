// The plain-identifier check for names that reach SQL text unquoted (tables, columns, keys, sequences).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include "Platform.Db.Connection.h"

namespace Platform::Db {

// Raised for a name that is not a plain identifier; the message names the kind and the name.
class EInvalidIdentifier : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
    const char* ClassName() const noexcept override { return "EInvalidIdentifier"; }
};

// The longest name Firebird 3 accepts; PostgreSQL takes 63.
inline constexpr std::size_t FirebirdNameLimit = 31;
inline constexpr std::size_t PostgreSqlNameLimit = 63;

// A letter or "_" followed by letters, digits, "_" or "$", at most limit characters: a name that every
// statement folds the same way and that cannot change what the statement does.
bool IsPlainIdentifier(std::string_view name, std::size_t limit = PostgreSqlNameLimit);
// Returns name when it is a plain identifier, else raises EInvalidIdentifier ("Invalid <what> name
// "<name>"").
const std::string& CheckPlainIdentifier(const std::string& name, std::string_view what,
                                        std::size_t limit = PostgreSqlNameLimit);

} // namespace Platform::Db

// The errors that the collections raise for keys and positions.
#include "Zof2.Collections.h"
#include <cctype>

namespace Zof {

// Gives text keys a hash and an equality that both fold case with std::tolower, so "Key" and "KEY"
// meet in one entry of a hash table. The functions after them throw the errors that the collection
// templates raise.
std::size_t TIgnoreCaseHash::operator()(const std::string& text) const noexcept {
    std::size_t hash = 14695981039346656037ull;
    // unsigned char keeps the argument in the range std::tolower accepts, also for bytes above
    // 127.
    for (const unsigned char c : text)
        hash = (hash ^ static_cast<std::size_t>(std::tolower(c))) * 1099511628211ull;
    return hash;
}

bool TIgnoreCaseEqual::operator()(const std::string& a, const std::string& b) const noexcept {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace Zof

namespace Zof::Detail {

void RaiseDuplicateKey() {
    throw EListError("Duplicates not allowed");
}

void RaiseKeyNotFound() {
    throw EListError("Item not found");
}

void RaiseOutOfRange() {
    throw EArgumentOutOfRangeException("Argument out of range");
}

void RaiseNilArgument(const char* name) {
    throw EArgumentNilException(name);
}

void RaiseNotComparable() {
    throw EInvalidOperation("The items of this list have no order");
}

} // namespace Zof::Detail

// Names of constraints worked out from their column lists.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

namespace Vantrel::Migration {

using TNameList = std::vector<std::string>;

class TConstraintHelper {
public:
    TConstraintHelper() = delete;
    // The names in order joined by "_"; no name gives "".
    static std::string nameFromColumns(const TNameList& AColumnNames);
    static std::string nameFromColumns(std::initializer_list<std::string> AColumnNames);
};

} // namespace Vantrel::Migration

// Names of constraints worked out from their column lists.
#include "Migration.Schema.ConstraintHelper.h"
#include <cstddef>

namespace Vantrel::Migration {

std::string TConstraintHelper::nameFromColumns(const TNameList& AColumnNames) {
    std::string result;
    for (std::size_t i = 0; i < AColumnNames.size(); ++i) {
        if (i > 0)
            result += "_";
        result += AColumnNames[i];
    }
    return result;
}

std::string TConstraintHelper::nameFromColumns(std::initializer_list<std::string> AColumnNames) {
    return nameFromColumns(TNameList(AColumnNames));
}

} // namespace Vantrel::Migration

// Names of constraints worked out from their column lists.
#include "Migration.Schema.ConstraintHelper.h"
#include <cstddef>

namespace Vantrel::Migration {

std::string TConstraintHelper::nameFromColumns(const TNameList& _ColumnNames) {
    std::string result;
    for (std::size_t i = 0; i < _ColumnNames.size(); ++i) {
        if (i > 0)
            result += "_";
        result += _ColumnNames[i];
    }
    return result;
}

std::string TConstraintHelper::nameFromColumns(std::initializer_list<std::string> _ColumnNames) {
    return nameFromColumns(TNameList(_ColumnNames));
}

} // namespace Vantrel::Migration

// An index of the schema model and its factory function.
#include "Migration.Schema.Index.h"
#include <utility>

namespace Vantrel::Migration {

// Builds index descriptions; the short form passes an empty name and false for unique, so it
// always gets the derived name.
TIndex::TIndex(std::string ATableName, TNameList AColumnNames)
    : TIndex("", std::move(ATableName), std::move(AColumnNames), false) {}

// FName is declared before the other fields and so is initialised before the table and columns are
// moved from; reordering the fields would break the default name. Table t with columns a, b gives
// IDX_t_a_b.
TIndex::TIndex(const std::string& AName, std::string ATableName, TNameList AColumnNames, bool AUnique)
    : FName(AName.empty() ? "IDX_" + ATableName + "_" + TConstraintHelper::nameFromColumns(AColumnNames)
                          : AName),
      FTableName(std::move(ATableName)), FColumnNames(std::move(AColumnNames)), FUnique(AUnique) {}

TIndex NewIndex(const std::string& name, const std::string& table, const TNameList& columns, bool unique) {
    return TIndex(name, table, columns, unique);
}

} // namespace Vantrel::Migration

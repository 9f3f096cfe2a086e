// An index of the schema model and its factory function.
#include "Migration.Schema.Index.h"
#include <utility>

namespace Vantrel::Migration {

TIndex::TIndex(std::string _TableName, TNameList _ColumnNames)
    : TIndex("", std::move(_TableName), std::move(_ColumnNames), false) {}

TIndex::TIndex(const std::string& _Name, std::string _TableName, TNameList _ColumnNames, bool _Unique)
    : FName(_Name.empty() ? "IDX_" + _TableName + "_" + TConstraintHelper::nameFromColumns(_ColumnNames)
                          : _Name),
      FTableName(std::move(_TableName)), FColumnNames(std::move(_ColumnNames)), FUnique(_Unique) {}

TIndex NewIndex(const std::string& name, const std::string& table, const TNameList& columns, bool unique) {
    return TIndex(name, table, columns, unique);
}

} // namespace Vantrel::Migration

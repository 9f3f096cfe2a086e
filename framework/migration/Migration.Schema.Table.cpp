// A table of the schema model: its name and its columns in order.
#include "Migration.Schema.Table.h"
#include <utility>

namespace Vantrel::Migration {

TTable::TTable(std::string _TableName, std::vector<TColumn> _Columns)
    : FTableName(std::move(_TableName)), FColumns(std::move(_Columns)) {}

TTable NewTable(const std::string& name, std::vector<TColumn> columns) {
    return TTable(name, std::move(columns));
}

} // namespace Vantrel::Migration

// A table of the schema model: its name and its columns in order.
#include "Migration.Schema.Table.h"
#include <utility>

namespace Vantrel::Migration {

TTable::TTable(std::string ATableName, std::vector<TColumn> AColumns)
    : FTableName(std::move(ATableName)), FColumns(std::move(AColumns)) {}

TTable NewTable(const std::string& name, std::vector<TColumn> columns) {
    return TTable(name, std::move(columns));
}

} // namespace Vantrel::Migration

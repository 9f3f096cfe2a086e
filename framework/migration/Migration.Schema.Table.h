// A table of the schema model: its name and its columns in order.
#pragma once
#include <string>
#include <vector>
#include "Migration.Schema.Column.h"

namespace Vantrel::Migration {

class TTable {
public:
    TTable(std::string ATableName, std::vector<TColumn> AColumns);

    const std::string& TableName() const { return FTableName; }
    const std::vector<TColumn>& Columns() const { return FColumns; }

private:
    std::string FTableName;
    std::vector<TColumn> FColumns;
};

TTable NewTable(const std::string& name, std::vector<TColumn> columns);

} // namespace Vantrel::Migration

// A primary key of the schema model and its factory functions.
#include "Migration.Schema.PrimaryKey.h"
#include <utility>

namespace Vantrel::Migration {

// Builds primary key descriptions, with the single-column and braced-list forms both reduced to a
// name list and handed to one constructor. That constructor alone settles the default name, so the
// factories without a name simply pass an empty one.
TPrimaryKey::TPrimaryKey(const std::string& AName, std::string ATable, const std::string& AColumn)
    : TPrimaryKey(AName, std::move(ATable), TNameList{AColumn}) {}

// FName must stay declared before FTable: the default name reads ATable, which the next
// initialiser moves from.
TPrimaryKey::TPrimaryKey(const std::string& AName, std::string ATable, TNameList AColumns)
    : FName(AName.empty() ? "PKY_" + ATable : AName), FTable(std::move(ATable)),
      FColumns(std::move(AColumns)) {}

TPrimaryKey::TPrimaryKey(const std::string& AName, std::string ATable,
                         std::initializer_list<std::string> AColumns)
    : TPrimaryKey(AName, std::move(ATable), TNameList(AColumns)) {}

// Table orders with columns a, b gives PKY_orders_a_b, whereas the constructor's default for the
// same key is PKY_orders.
std::string TPrimaryKey::CreateName(const std::string& ATableName, const TNameList& AColumnNames) {
    return "PKY_" + ATableName + "_" + TConstraintHelper::nameFromColumns(AColumnNames);
}

TPrimaryKey NewPrimaryKey(const std::string& table, const std::string& column) {
    return TPrimaryKey("", table, column);
}

TPrimaryKey NewPrimaryKey(const std::string& table, const TNameList& columns) {
    return TPrimaryKey("", table, columns);
}

TPrimaryKey NewPrimaryKey(const std::string& table, std::initializer_list<std::string> columns) {
    return TPrimaryKey("", table, columns);
}

// With three arguments the first is the key name and the table moves to second place; an empty
// name still falls back to the default.
TPrimaryKey NewPrimaryKey(const std::string& name, const std::string& table, const std::string& column) {
    return TPrimaryKey(name, table, column);
}

TPrimaryKey NewPrimaryKey(const std::string& name, const std::string& table, const TNameList& columns) {
    return TPrimaryKey(name, table, columns);
}

TPrimaryKey NewPrimaryKey(const std::string& name, const std::string& table,
                          std::initializer_list<std::string> columns) {
    return TPrimaryKey(name, table, columns);
}

} // namespace Vantrel::Migration

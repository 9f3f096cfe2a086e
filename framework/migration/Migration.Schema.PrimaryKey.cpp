// A primary key of the schema model and its factory functions.
#include "Migration.Schema.PrimaryKey.h"
#include <utility>

namespace Vantrel::Migration {

TPrimaryKey::TPrimaryKey(const std::string& _Name, std::string _Table, const std::string& _Column)
    : TPrimaryKey(_Name, std::move(_Table), TNameList{_Column}) {}

TPrimaryKey::TPrimaryKey(const std::string& _Name, std::string _Table, TNameList _Columns)
    : FName(_Name.empty() ? "PKY_" + _Table : _Name), FTable(std::move(_Table)),
      FColumns(std::move(_Columns)) {}

TPrimaryKey::TPrimaryKey(const std::string& _Name, std::string _Table,
                         std::initializer_list<std::string> _Columns)
    : TPrimaryKey(_Name, std::move(_Table), TNameList(_Columns)) {}

std::string TPrimaryKey::CreateName(const std::string& _TableName, const TNameList& _ColumnNames) {
    return "PKY_" + _TableName + "_" + TConstraintHelper::nameFromColumns(_ColumnNames);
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

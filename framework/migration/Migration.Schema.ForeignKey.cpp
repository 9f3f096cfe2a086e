// A foreign key of the schema model and its factory functions.
#include "Migration.Schema.ForeignKey.h"
#include <utility>

namespace Vantrel::Migration {

TForeignKey::TForeignKey(std::string _Name, std::string _ParentTable, const std::string& _ParentColumn,
                         std::string _ChildTable, const std::string& _ChildColumn)
    : TForeignKey(std::move(_Name), std::move(_ParentTable), TNameList{_ParentColumn}, std::move(_ChildTable),
                  TNameList{_ChildColumn}) {}

TForeignKey::TForeignKey(std::string _Name, std::string _ParentTable, TNameList _ParentColumns,
                         std::string _ChildTable, TNameList _ChildColumns)
    : FName(std::move(_Name)), FParentTable(std::move(_ParentTable)),
      FParentColumns(std::move(_ParentColumns)), FChildTable(std::move(_ChildTable)),
      FChildColumns(std::move(_ChildColumns)) {}

std::string TForeignKey::CreateName(const std::string& _ParentTableName, const std::string& _ChildTableName,
                                    const TNameList& _ParentColumnNames) {
    return "fky_" + _ParentTableName + "_" + TConstraintHelper::nameFromColumns(_ParentColumnNames) + "_" +
           _ChildTableName;
}

TForeignKey NewForeignKey(const std::string& name, const std::string& parentTable,
                          const std::string& parentColumn, const std::string& childTable,
                          const std::string& childColumn) {
    return TForeignKey(name, parentTable, parentColumn, childTable, childColumn);
}

TForeignKey NewForeignKey(const std::string& name, const std::string& parentTable,
                          const TNameList& parentColumns, const std::string& childTable,
                          const TNameList& childColumns) {
    return TForeignKey(name, parentTable, parentColumns, childTable, childColumns);
}

TForeignKey NewForeignKey(const std::string& name, const std::string& parentTable,
                          std::initializer_list<std::string> parentColumns, const std::string& childTable,
                          std::initializer_list<std::string> childColumns) {
    return TForeignKey(name, parentTable, TNameList(parentColumns), childTable, TNameList(childColumns));
}

} // namespace Vantrel::Migration

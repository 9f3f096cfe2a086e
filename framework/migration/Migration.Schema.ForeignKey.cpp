// A foreign key of the schema model and its factory functions.
#include "Migration.Schema.ForeignKey.h"
#include <utility>

namespace Vantrel::Migration {

// Builds foreign key descriptions that hold their own copies of the names. A single-column key
// becomes a pair of one-element lists and goes through the list constructor, so readers of a key
// always deal with lists. The factories forward to these constructors and keep the name exactly as
// given; a caller who wants a derived name calls CreateName first and passes the result in.
TForeignKey::TForeignKey(std::string AName, std::string AParentTable, const std::string& AParentColumn,
                         std::string AChildTable, const std::string& AChildColumn)
    : TForeignKey(std::move(AName), std::move(AParentTable), TNameList{AParentColumn}, std::move(AChildTable),
                  TNameList{AChildColumn}) {}

TForeignKey::TForeignKey(std::string AName, std::string AParentTable, TNameList AParentColumns,
                         std::string AChildTable, TNameList AChildColumns)
    : FName(std::move(AName)), FParentTable(std::move(AParentTable)),
      FParentColumns(std::move(AParentColumns)), FChildTable(std::move(AChildTable)),
      FChildColumns(std::move(AChildColumns)) {}

// The child table is the second argument but comes last in the name: parent orders, child items
// and parent columns a, b give fky_orders_a_b_items. Child columns play no part, so two keys that
// differ only in those get the same name.
std::string TForeignKey::CreateName(const std::string& AParentTableName, const std::string& AChildTableName,
                                    const TNameList& AParentColumnNames) {
    return "fky_" + AParentTableName + "_" + TConstraintHelper::nameFromColumns(AParentColumnNames) + "_" +
           AChildTableName;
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

// Takes braced lists directly. Two literals in braces could also form one std::string from a
// pointer pair, and overload resolution prefers the initializer_list form over that reading.
TForeignKey NewForeignKey(const std::string& name, const std::string& parentTable,
                          std::initializer_list<std::string> parentColumns, const std::string& childTable,
                          std::initializer_list<std::string> childColumns) {
    return TForeignKey(name, parentTable, TNameList(parentColumns), childTable, TNameList(childColumns));
}

} // namespace Vantrel::Migration

// A foreign key of the schema model and its factory functions.
#pragma once
#include <initializer_list>
#include <string>
#include "Migration.Schema.ConstraintHelper.h"

namespace Vantrel::Migration {

// Parent and child columns pair up by position. There is no default name: an empty name stays empty.
class TForeignKey {
public:
    TForeignKey(std::string AName, std::string AParentTable, const std::string& AParentColumn,
                std::string AChildTable, const std::string& AChildColumn);
    TForeignKey(std::string AName, std::string AParentTable, TNameList AParentColumns,
                std::string AChildTable, TNameList AChildColumns);

    const std::string& Name() const { return FName; }
    const std::string& ParentTable() const { return FParentTable; }
    const TNameList& ParentColumns() const { return FParentColumns; }
    const std::string& ChildTable() const { return FChildTable; }
    const TNameList& ChildColumns() const { return FChildColumns; }

    // "fky_" + parent table + "_" + parent columns + "_" + child table; the constructors do not use it.
    static std::string CreateName(const std::string& AParentTableName, const std::string& AChildTableName,
                                  const TNameList& AParentColumnNames);

private:
    std::string FName;
    std::string FParentTable;
    TNameList FParentColumns;
    std::string FChildTable;
    TNameList FChildColumns;
};

TForeignKey NewForeignKey(const std::string& name, const std::string& parentTable,
                          const std::string& parentColumn, const std::string& childTable,
                          const std::string& childColumn);
TForeignKey NewForeignKey(const std::string& name, const std::string& parentTable,
                          const TNameList& parentColumns, const std::string& childTable,
                          const TNameList& childColumns);
TForeignKey NewForeignKey(const std::string& name, const std::string& parentTable,
                          std::initializer_list<std::string> parentColumns, const std::string& childTable,
                          std::initializer_list<std::string> childColumns);

} // namespace Vantrel::Migration

// A primary key of the schema model and its factory functions.
#pragma once
#include <initializer_list>
#include <string>
#include "Migration.Schema.ConstraintHelper.h"

namespace Vantrel::Migration {

// An empty name becomes "PKY_" + table; the columns do not enter the default name.
// A braced list of names picks the list forms (an initializer list wins over a single text).
class TPrimaryKey {
public:
    TPrimaryKey(const std::string& AName, std::string ATable, const std::string& AColumn);
    TPrimaryKey(const std::string& AName, std::string ATable, TNameList AColumns);
    TPrimaryKey(const std::string& AName, std::string ATable, std::initializer_list<std::string> AColumns);

    const std::string& Name() const { return FName; }
    const std::string& Table() const { return FTable; }
    const TNameList& Columns() const { return FColumns; }

    // "PKY_" + table + "_" + the column names; the constructors do not use it.
    static std::string CreateName(const std::string& ATableName, const TNameList& AColumnNames);

private:
    std::string FName;
    std::string FTable;
    TNameList FColumns;
};

TPrimaryKey NewPrimaryKey(const std::string& table, const std::string& column);
TPrimaryKey NewPrimaryKey(const std::string& table, const TNameList& columns);
TPrimaryKey NewPrimaryKey(const std::string& table, std::initializer_list<std::string> columns);
TPrimaryKey NewPrimaryKey(const std::string& name, const std::string& table, const std::string& column);
TPrimaryKey NewPrimaryKey(const std::string& name, const std::string& table, const TNameList& columns);
TPrimaryKey NewPrimaryKey(const std::string& name, const std::string& table,
                          std::initializer_list<std::string> columns);

} // namespace Vantrel::Migration

// An index of the schema model and its factory function.
#pragma once
#include <string>
#include "Migration.Schema.ConstraintHelper.h"

namespace Vantrel::Migration {

// An empty name becomes "IDX_" + table + "_" + the column names (ending in "_" when there is no column).
class TIndex {
public:
    TIndex(std::string ATableName, TNameList AColumnNames);
    TIndex(const std::string& AName, std::string ATableName, TNameList AColumnNames, bool AUnique);

    const std::string& Name() const { return FName; }
    const std::string& TableName() const { return FTableName; }
    const TNameList& ColumnNames() const { return FColumnNames; }
    bool Unique() const { return FUnique; }

private:
    std::string FName;
    std::string FTableName;
    TNameList FColumnNames;
    bool FUnique = false;
};

TIndex NewIndex(const std::string& name, const std::string& table, const TNameList& columns, bool unique);

} // namespace Vantrel::Migration

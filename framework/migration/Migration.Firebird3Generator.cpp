// The SQL generator for Firebird 3 and later: the Firebird 2.5 texts with the server's own NOT NULL
// statements.
#include "Migration.Firebird3Generator.h"

namespace Vantrel::Migration {

std::string TFirebird3Generator::SetNullableColumnStatement(const std::string& AColumn,
                                                            const std::string& ATable, bool ANullable) {
    return "ALTER TABLE " + Name(ATable, "table") + " ALTER " + Name(AColumn, "column") +
           (ANullable ? " DROP NOT NULL" : " SET NOT NULL");
}

} // namespace Vantrel::Migration

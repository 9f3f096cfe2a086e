// The SQL generator for Firebird 3 and later: the Firebird 2.5 texts with the server's own NOT NULL
// statements.
#pragma once
#include "Migration.FirebirdGenerator.h"

namespace Vantrel::Migration {

class TFirebird3Generator : public TFirebirdGenerator {
public:
    using TFirebirdGenerator::TFirebirdGenerator;

    // Firebird 3 refuses writes to the system tables, so the column is altered instead.
    std::string SetNullableColumnStatement(const std::string& AColumn, const std::string& ATable,
                                           bool ANullable) override;
};

} // namespace Vantrel::Migration

// The precondition checks of schema changes: one generator question each, one exception class per failure.
#pragma once
#include <string>
#include "Migration.Generator.h"

namespace Vantrel::Migration {

// A check raises its exception with AMsg as the message (empty when not given); otherwise it does nothing.
class TValidator {
public:
    explicit TValidator(IGeneratorPtr AGenerator);

    void TableExists(const std::string& ATable, const std::string& AMsg = {});
    void TableNotExists(const std::string& ATable, const std::string& AMsg = {});
    void ColumnExists(const std::string& AColumn, const std::string& ATable, const std::string& AMsg = {});
    void ColumnNotExists(const std::string& AColumn, const std::string& ATable, const std::string& AMsg = {});
    void ColumnNullable(const std::string& AColumn, const std::string& ATable, const std::string& AMsg = {});
    void ColumnNotNullable(const std::string& AColumn, const std::string& ATable,
                           const std::string& AMsg = {});
    void ColumnNotHaveNullValue(const std::string& AColumn, const std::string& ATable,
                                const std::string& AMsg = {});
    void ColumnNotHaveDuplicateValue(const std::string& AColumn, const std::string& ATable,
                                     const std::string& AMsg = {});
    // The failure carries only the index name.
    void IndexExists(const std::string& AIndexName, const std::string& ATableName,
                     const std::string& AMsg = {});
    void IndexExists(const TIndex& AIndex);
    void IndexNotExists(const std::string& AIndexName, const std::string& ATableName,
                        const std::string& AMsg);
    void IndexNotExists(const TIndex& AIndex);
    // A key of any name.
    void PrimaryKeyExists(const std::string& ATableName, const std::string& AMsg = {});
    // The failure carries only the table.
    void PrimaryKeyExists(const std::string& APrimaryKeyName, const std::string& ATableName,
                          const std::string& AMsg);
    void PrimaryKeyNotExists(const std::string& ATableName, const std::string& AMsg = {});
    void ForeignKeyExists(const std::string& AForeignKeyName, const std::string& AChildTable,
                          const std::string& AMsg = {});
    void ForeignKeyNotExists(const std::string& AForeignKeyName, const std::string& AChildTable,
                             const std::string& AMsg = {});
    void SequenceExists(const std::string& ASequenceName, const std::string& AMsg = {});
    void SequenceNotExists(const std::string& ASequenceName, const std::string& AMsg = {});

private:
    IGeneratorPtr FGenerator;
};

} // namespace Vantrel::Migration

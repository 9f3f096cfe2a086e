// The precondition checks of schema changes: one generator question each, one exception class per failure.
#pragma once
#include <string>
#include "Migration.Generator.h"

namespace Vantrel::Migration {

// A check raises its exception with _Msg as the message (empty when not given); otherwise it does nothing.
class TValidator {
public:
    explicit TValidator(IGeneratorPtr AGenerator);

    void TableExists(const std::string& _Table, const std::string& _Msg = {});
    void TableNotExists(const std::string& _Table, const std::string& _Msg = {});
    void ColumnExists(const std::string& _Column, const std::string& _Table, const std::string& _Msg = {});
    void ColumnNotExists(const std::string& _Column, const std::string& _Table, const std::string& _Msg = {});
    void ColumnNullable(const std::string& _Column, const std::string& _Table, const std::string& _Msg = {});
    void ColumnNotNullable(const std::string& _Column, const std::string& _Table,
                           const std::string& _Msg = {});
    void ColumnNotHaveNullValue(const std::string& _Column, const std::string& _Table,
                                const std::string& _Msg = {});
    void ColumnNotHaveDuplicateValue(const std::string& _Column, const std::string& _Table,
                                     const std::string& _Msg = {});
    // The failure carries only the index name.
    void IndexExists(const std::string& _IndexName, const std::string& _TableName,
                     const std::string& _Msg = {});
    void IndexExists(const TIndex& _Index);
    void IndexNotExists(const std::string& _IndexName, const std::string& _TableName,
                        const std::string& _Msg);
    void IndexNotExists(const TIndex& _Index);
    // A key of any name.
    void PrimaryKeyExists(const std::string& _TableName, const std::string& _Msg = {});
    // The failure carries only the table.
    void PrimaryKeyExists(const std::string& _PrimaryKeyName, const std::string& _TableName,
                          const std::string& _Msg);
    void PrimaryKeyNotExists(const std::string& _TableName, const std::string& _Msg = {});
    void ForeignKeyExists(const std::string& _ForeignKeyName, const std::string& _ChildTable,
                          const std::string& _Msg = {});
    void ForeignKeyNotExists(const std::string& _ForeignKeyName, const std::string& _ChildTable,
                             const std::string& _Msg = {});
    void SequenceExists(const std::string& _SequenceName, const std::string& _Msg = {});
    void SequenceNotExists(const std::string& _SequenceName, const std::string& _Msg = {});

private:
    IGeneratorPtr FGenerator;
};

} // namespace Vantrel::Migration

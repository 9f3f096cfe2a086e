// The precondition checks of schema changes: one generator question each, one exception class per failure.
#include "Migration.Validator.h"
#include <utility>
#include "Migration.Exception.h"

namespace Vantrel::Migration {

TValidator::TValidator(IGeneratorPtr AGenerator) : FGenerator(std::move(AGenerator)) {}

void TValidator::TableExists(const std::string& _Table, const std::string& _Msg) {
    if (!FGenerator->TableExists(_Table))
        throw ETableNotExist(_Table, _Msg);
}

void TValidator::TableNotExists(const std::string& _Table, const std::string& _Msg) {
    if (FGenerator->TableExists(_Table))
        throw ETableExist(_Table, _Msg);
}

void TValidator::ColumnExists(const std::string& _Column, const std::string& _Table,
                              const std::string& _Msg) {
    if (!FGenerator->ColumnExists(_Column, _Table))
        throw EColumnNotExist(_Column, _Table, _Msg);
}

void TValidator::ColumnNotExists(const std::string& _Column, const std::string& _Table,
                                 const std::string& _Msg) {
    if (FGenerator->ColumnExists(_Column, _Table))
        throw EColumnExist(_Column, _Table, _Msg);
}

void TValidator::ColumnNullable(const std::string& _Column, const std::string& _Table,
                                const std::string& _Msg) {
    if (!FGenerator->ColumnNullable(_Column, _Table))
        throw EColumnNotIsNullable(_Column, _Table, _Msg);
}

void TValidator::ColumnNotNullable(const std::string& _Column, const std::string& _Table,
                                   const std::string& _Msg) {
    if (FGenerator->ColumnNullable(_Column, _Table))
        throw EColumnAlreadyNullable(_Column, _Table, _Msg);
}

void TValidator::ColumnNotHaveNullValue(const std::string& _Column, const std::string& _Table,
                                        const std::string& _Msg) {
    if (FGenerator->ColumnHaveNullValue(_Column, _Table))
        throw EColumnHaveNullValues(_Column, _Table, _Msg);
}

void TValidator::ColumnNotHaveDuplicateValue(const std::string& _Column, const std::string& _Table,
                                             const std::string& _Msg) {
    if (FGenerator->ColumnHaveDuplicateValue(_Column, _Table))
        throw EColumnHaveDuplicateValues(_Column, _Table, _Msg);
}

void TValidator::IndexExists(const std::string& _IndexName, const std::string& _TableName,
                             const std::string& _Msg) {
    if (!FGenerator->IndexExists(_IndexName, _TableName))
        throw EIndexNotExist(_IndexName, _Msg);
}

void TValidator::IndexExists(const TIndex& _Index) {
    IndexExists(_Index.Name(), _Index.TableName());
}

void TValidator::IndexNotExists(const std::string& _IndexName, const std::string& _TableName,
                                const std::string& _Msg) {
    if (FGenerator->IndexExists(_IndexName, _TableName))
        throw EIndexExist(_IndexName, _TableName, _Msg);
}

void TValidator::IndexNotExists(const TIndex& _Index) {
    IndexNotExists(_Index.Name(), _Index.TableName(), {});
}

void TValidator::PrimaryKeyExists(const std::string& _TableName, const std::string& _Msg) {
    if (!FGenerator->PrimaryKeyExists(_TableName))
        throw EPrimaryKeyNotExist(_TableName, _Msg);
}

void TValidator::PrimaryKeyExists(const std::string& _PrimaryKeyName, const std::string& _TableName,
                                  const std::string& _Msg) {
    if (!FGenerator->PrimaryKeyExists(_PrimaryKeyName, _TableName))
        throw EPrimaryKeyNotExist(_TableName, _Msg);
}

void TValidator::PrimaryKeyNotExists(const std::string& _TableName, const std::string& _Msg) {
    if (FGenerator->PrimaryKeyExists(_TableName))
        throw EPrimaryKeyExist(_TableName, _Msg);
}

void TValidator::ForeignKeyExists(const std::string& _ForeignKeyName, const std::string& _ChildTable,
                                  const std::string& _Msg) {
    if (!FGenerator->ForeignKeyExists(_ForeignKeyName, _ChildTable))
        throw EForeignKeyNotExist(_ForeignKeyName, _ChildTable, _Msg);
}

void TValidator::ForeignKeyNotExists(const std::string& _ForeignKeyName, const std::string& _ChildTable,
                                     const std::string& _Msg) {
    if (FGenerator->ForeignKeyExists(_ForeignKeyName, _ChildTable))
        throw EForeignKeyExist(_ForeignKeyName, _ChildTable, _Msg);
}

void TValidator::SequenceExists(const std::string& _SequenceName, const std::string& _Msg) {
    if (!FGenerator->SequenceExists(_SequenceName))
        throw ESequenceNotExist(_SequenceName, _Msg);
}

void TValidator::SequenceNotExists(const std::string& _SequenceName, const std::string& _Msg) {
    if (FGenerator->SequenceExists(_SequenceName))
        throw ESequenceExist(_SequenceName, _Msg);
}

} // namespace Vantrel::Migration

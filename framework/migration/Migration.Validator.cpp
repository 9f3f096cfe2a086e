// The precondition checks of schema changes: one generator question each, one exception class per failure.
#include "Migration.Validator.h"
#include <utility>
#include "Migration.Exception.h"

namespace Vantrel::Migration {

// Turns yes-or-no answers from the generator into exceptions, so that a caller can state its
// preconditions as a row of calls and stop at the first that fails. The checks keep no state of
// their own besides the generator, which must be set because they call straight through it. Each
// answer is asked for afresh, so a check reflects what the generator reports at that moment.
TValidator::TValidator(IGeneratorPtr AGenerator) : FGenerator(std::move(AGenerator)) {}

void TValidator::TableExists(const std::string& ATable, const std::string& AMsg) {
    if (!FGenerator->TableExists(ATable))
        throw ETableNotExist(ATable, AMsg);
}

void TValidator::TableNotExists(const std::string& ATable, const std::string& AMsg) {
    if (FGenerator->TableExists(ATable))
        throw ETableExist(ATable, AMsg);
}

// The column comes before the table here and in the other column checks; both are strings, so
// swapped arguments still compile.
void TValidator::ColumnExists(const std::string& AColumn, const std::string& ATable,
                              const std::string& AMsg) {
    if (!FGenerator->ColumnExists(AColumn, ATable))
        throw EColumnNotExist(AColumn, ATable, AMsg);
}

// Only the column question is asked, so a missing table is not reported as ETableNotExist; call
// TableExists first where that matters.
void TValidator::ColumnNotExists(const std::string& AColumn, const std::string& ATable,
                                 const std::string& AMsg) {
    if (FGenerator->ColumnExists(AColumn, ATable))
        throw EColumnExist(AColumn, ATable, AMsg);
}

void TValidator::ColumnNullable(const std::string& AColumn, const std::string& ATable,
                                const std::string& AMsg) {
    if (!FGenerator->ColumnNullable(AColumn, ATable))
        throw EColumnNotIsNullable(AColumn, ATable, AMsg);
}

// Passes when the generator reports the column as not nullable; the exception therefore means that
// it is nullable already.
void TValidator::ColumnNotNullable(const std::string& AColumn, const std::string& ATable,
                                   const std::string& AMsg) {
    if (FGenerator->ColumnNullable(AColumn, ATable))
        throw EColumnAlreadyNullable(AColumn, ATable, AMsg);
}

// Asks about null values, a separate question from the nullable flag that ColumnNotNullable tests,
// so neither check stands in for the other.
void TValidator::ColumnNotHaveNullValue(const std::string& AColumn, const std::string& ATable,
                                        const std::string& AMsg) {
    if (FGenerator->ColumnHaveNullValue(AColumn, ATable))
        throw EColumnHaveNullValues(AColumn, ATable, AMsg);
}

// Takes one column at a time, so it cannot judge whether a combination of columns is unique.
void TValidator::ColumnNotHaveDuplicateValue(const std::string& AColumn, const std::string& ATable,
                                             const std::string& AMsg) {
    if (FGenerator->ColumnHaveDuplicateValue(AColumn, ATable))
        throw EColumnHaveDuplicateValues(AColumn, ATable, AMsg);
}

void TValidator::IndexExists(const std::string& AIndexName, const std::string& ATableName,
                             const std::string& AMsg) {
    if (!FGenerator->IndexExists(AIndexName, ATableName))
        throw EIndexNotExist(AIndexName, AMsg);
}

// Uses the name settled when the index was built, so an index created without one is looked up
// under its IDX_ default. The message stays empty.
void TValidator::IndexExists(const TIndex& AIndex) {
    IndexExists(AIndex.Name(), AIndex.TableName());
}

void TValidator::IndexNotExists(const std::string& AIndexName, const std::string& ATableName,
                                const std::string& AMsg) {
    if (FGenerator->IndexExists(AIndexName, ATableName))
        throw EIndexExist(AIndexName, ATableName, AMsg);
}

// The empty message is written out because the text overload of this check, unlike that of
// IndexExists, has no default for it.
void TValidator::IndexNotExists(const TIndex& AIndex) {
    IndexNotExists(AIndex.Name(), AIndex.TableName(), {});
}

void TValidator::PrimaryKeyExists(const std::string& ATableName, const std::string& AMsg) {
    if (!FGenerator->PrimaryKeyExists(ATableName))
        throw EPrimaryKeyNotExist(ATableName, AMsg);
}

// Checks for a key of this particular name. The message has no default, so a call with two strings
// means table and message, and reaches the overload above instead.
void TValidator::PrimaryKeyExists(const std::string& APrimaryKeyName, const std::string& ATableName,
                                  const std::string& AMsg) {
    if (!FGenerator->PrimaryKeyExists(APrimaryKeyName, ATableName))
        throw EPrimaryKeyNotExist(ATableName, AMsg);
}

// A table can have only one primary key, so a key under any name makes this fail.
void TValidator::PrimaryKeyNotExists(const std::string& ATableName, const std::string& AMsg) {
    if (FGenerator->PrimaryKeyExists(ATableName))
        throw EPrimaryKeyExist(ATableName, AMsg);
}

// The key is looked up on the child table, the side that carries the constraint.
void TValidator::ForeignKeyExists(const std::string& AForeignKeyName, const std::string& AChildTable,
                                  const std::string& AMsg) {
    if (!FGenerator->ForeignKeyExists(AForeignKeyName, AChildTable))
        throw EForeignKeyNotExist(AForeignKeyName, AChildTable, AMsg);
}

// Only the key name and child table are passed on; parent table and columns are not part of the
// question.
void TValidator::ForeignKeyNotExists(const std::string& AForeignKeyName, const std::string& AChildTable,
                                     const std::string& AMsg) {
    if (FGenerator->ForeignKeyExists(AForeignKeyName, AChildTable))
        throw EForeignKeyExist(AForeignKeyName, AChildTable, AMsg);
}

// Sequences are looked up by name alone, since they do not belong to a table in this model.
void TValidator::SequenceExists(const std::string& ASequenceName, const std::string& AMsg) {
    if (!FGenerator->SequenceExists(ASequenceName))
        throw ESequenceNotExist(ASequenceName, AMsg);
}

void TValidator::SequenceNotExists(const std::string& ASequenceName, const std::string& AMsg) {
    if (FGenerator->SequenceExists(ASequenceName))
        throw ESequenceExist(ASequenceName, AMsg);
}

} // namespace Vantrel::Migration

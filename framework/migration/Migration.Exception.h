// The errors of the migration engine: one class per failed precondition, carrying the names involved.
#pragma once
#include <string>
#include <utility>
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Migration {

// The short name of the run-time library's base exception for the declarations below.
using TRtlException = Platform::Rtl::Exception;

// Builds a tree of exception types in which the class tells what went wrong and the fields tell
// where. Errors about primary keys, foreign keys and checks sit under EConstraintException, which
// itself sits under ESchemaMigrationException, so a handler for the schema type catches both
// levels. The two errors that TEngine::Migrate throws itself derive directly from the run-time
// base and pass such a handler by. The constructors without a message delegate to the ones with
// it, which fill the fields. Handlers should catch by reference, because copying into a base type
// would cut off the names and the class's own ClassName.
ZUV_DECLARE_EXCEPTION(ESchemaMigrationException, TRtlException)
ZUV_DECLARE_EXCEPTION(EConstraintException, ESchemaMigrationException)

// No migration lies between the recorded and the target version. Deliberately outside the schema family.
class ENoClassMigrationDetected : public TRtlException {
public:
    // The message is empty, so whoever receives this error has to recognise it by its type or by
    // ClassName. TEngine::Migrate throws it before raising the updating flag, so there is nothing
    // to clear afterwards.
    ENoClassMigrationDetected() : TRtlException("") {}
    const char* ClassName() const noexcept override { return "ENoClassMigrationDetected"; }
};

// The version table's flag says a migration is already running. A run that died half-way leaves the flag set;
// clearing it is for whoever knows no run is alive (the update wizard), never for a new run.
class EMigrationAlreadyRunning : public TRtlException {
public:
    // The text tells the user that the database is marked as being updated, that another update is
    // running or an earlier one was interrupted, and that this one was not started.
    EMigrationAlreadyRunning()
        : TRtlException(
              "A base de dados está marcada como em atualização: outra atualização está em andamento "
              "ou uma anterior foi interrompida. A atualização não foi iniciada.") {}
    // Returns a literal, so the pointer stays valid after the exception is gone. The text is not
    // derived from the type and has to be changed by hand when a class is renamed.
    const char* ClassName() const noexcept override { return "EMigrationAlreadyRunning"; }
};

// Each class takes the names it carries, optionally followed by the message; without one the message is
// empty.
class ETableExist : public ESchemaMigrationException {
public:
    // Explicit, so a plain string never turns into this exception by implicit conversion.
    explicit ETableExist(std::string ATable) : ETableExist(std::move(ATable), std::string()) {}
    // The second string is the message here, while in the classes that carry two names it is the
    // second name. ETableExist("CLIENT", "text") has the table CLIENT and the message text.
    ETableExist(std::string ATable, const std::string& AMsg)
        : ESchemaMigrationException(AMsg), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "ETableExist"; }
    // The reference points into the exception object, so a name needed after the handler ends must
    // be copied.
    const std::string& Table() const { return FTable; }

private:
    std::string FTable;
};

// A sibling of ETableExist, not a subtype: a handler for one does not catch the other. The same
// holds for the other Exist and NotExist pairs below.
class ETableNotExist : public ESchemaMigrationException {
public:
    explicit ETableNotExist(std::string ATable) : ETableNotExist(std::move(ATable), std::string()) {}
    ETableNotExist(std::string ATable, const std::string& AMsg)
        : ESchemaMigrationException(AMsg), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "ETableNotExist"; }
    const std::string& Table() const { return FTable; }

private:
    std::string FTable;
};

// Carries two names, column first and table second. Both are plain strings, so swapped arguments
// compile without complaint and produce an error that points at the wrong place.
class EColumnExist : public ESchemaMigrationException {
public:
    // Two strings are read as column and table, never as column and message: EColumnExist("ID",
    // "CLIENT") gives Column ID, Table CLIENT and an empty message. A message needs the
    // three-argument form.
    EColumnExist(std::string AColumn, std::string ATable)
        : EColumnExist(std::move(AColumn), std::move(ATable), std::string()) {}
    // The names are taken by value and moved into the fields, so a caller passing a temporary pays
    // for no copy. The base is built first and receives only the message.
    EColumnExist(std::string AColumn, std::string ATable, const std::string& AMsg)
        : ESchemaMigrationException(AMsg), FColumn(std::move(AColumn)), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "EColumnExist"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

// Takes its arguments in the same order as EColumnExist, column before table.
class EColumnNotExist : public ESchemaMigrationException {
public:
    EColumnNotExist(std::string AColumn, std::string ATable)
        : EColumnNotExist(std::move(AColumn), std::move(ATable), std::string()) {}
    EColumnNotExist(std::string AColumn, std::string ATable, const std::string& AMsg)
        : ESchemaMigrationException(AMsg), FColumn(std::move(AColumn)), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "EColumnNotExist"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

// A separate type from EColumnNotIsNullable, so a caller can tell the two opposite states of a
// column apart without reading the message.
class EColumnAlreadyNullable : public ESchemaMigrationException {
public:
    EColumnAlreadyNullable(std::string AColumn, std::string ATable)
        : EColumnAlreadyNullable(std::move(AColumn), std::move(ATable), std::string()) {}
    EColumnAlreadyNullable(std::string AColumn, std::string ATable, const std::string& AMsg)
        : ESchemaMigrationException(AMsg), FColumn(std::move(AColumn)), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "EColumnAlreadyNullable"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

// Names the column and its table only; the nullability that was asked for is not recorded.
class EColumnNotIsNullable : public ESchemaMigrationException {
public:
    EColumnNotIsNullable(std::string AColumn, std::string ATable)
        : EColumnNotIsNullable(std::move(AColumn), std::move(ATable), std::string()) {}
    EColumnNotIsNullable(std::string AColumn, std::string ATable, const std::string& AMsg)
        : ESchemaMigrationException(AMsg), FColumn(std::move(AColumn)), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "EColumnNotIsNullable"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

// Although it concerns a primary key, this derives from ESchemaMigrationException directly, so a
// handler for EConstraintException does not catch it.
class EColumnIsPrimaryKey : public ESchemaMigrationException {
public:
    EColumnIsPrimaryKey(std::string AColumn, std::string ATable)
        : EColumnIsPrimaryKey(std::move(AColumn), std::move(ATable), std::string()) {}
    EColumnIsPrimaryKey(std::string AColumn, std::string ATable, const std::string& AMsg)
        : ESchemaMigrationException(AMsg), FColumn(std::move(AColumn)), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "EColumnIsPrimaryKey"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

// Tells which column is concerned, but not which rows or how many; a caller who wants to show them
// has to query the table.
class EColumnHaveNullValues : public ESchemaMigrationException {
public:
    EColumnHaveNullValues(std::string AColumn, std::string ATable)
        : EColumnHaveNullValues(std::move(AColumn), std::move(ATable), std::string()) {}
    EColumnHaveNullValues(std::string AColumn, std::string ATable, const std::string& AMsg)
        : ESchemaMigrationException(AMsg), FColumn(std::move(AColumn)), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "EColumnHaveNullValues"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

// Like EColumnHaveNullValues, it identifies the column and not the repeated values themselves.
class EColumnHaveDuplicateValues : public ESchemaMigrationException {
public:
    EColumnHaveDuplicateValues(std::string AColumn, std::string ATable)
        : EColumnHaveDuplicateValues(std::move(AColumn), std::move(ATable), std::string()) {}
    EColumnHaveDuplicateValues(std::string AColumn, std::string ATable, const std::string& AMsg)
        : ESchemaMigrationException(AMsg), FColumn(std::move(AColumn)), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "EColumnHaveDuplicateValues"; }
    const std::string& Table() const { return FTable; }
    const std::string& Column() const { return FColumn; }

private:
    std::string FColumn;
    std::string FTable;
};

// Index errors belong to the schema family directly and not to the constraint family.
class EIndexExist : public ESchemaMigrationException {
public:
    // The index name comes first and its table second, the same order as in TExecute::DropIndex.
    EIndexExist(std::string AName, std::string ATable)
        : EIndexExist(std::move(AName), std::move(ATable), std::string()) {}
    EIndexExist(std::string AName, std::string ATable, const std::string& AMsg)
        : ESchemaMigrationException(AMsg), FName(std::move(AName)), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "EIndexExist"; }
    const std::string& Name() const { return FName; }
    const std::string& Table() const { return FTable; }

private:
    std::string FName;
    std::string FTable;
};

// Unlike EIndexExist, this carries the index name alone, so a handler cannot ask it for the table.
class EIndexNotExist : public ESchemaMigrationException {
public:
    explicit EIndexNotExist(std::string AName) : EIndexNotExist(std::move(AName), std::string()) {}
    // The second string is a message here but a table in EIndexExist: the same pair of arguments
    // means different things in the two classes.
    EIndexNotExist(std::string AName, const std::string& AMsg)
        : ESchemaMigrationException(AMsg), FName(std::move(AName)) {}
    const char* ClassName() const noexcept override { return "EIndexNotExist"; }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// A sequence is identified by its name alone, without a table, so a second string is the message.
class ESequenceExist : public ESchemaMigrationException {
public:
    explicit ESequenceExist(std::string ASequenceName)
        : ESequenceExist(std::move(ASequenceName), std::string()) {}
    ESequenceExist(std::string ASequenceName, const std::string& AMsg)
        : ESchemaMigrationException(AMsg), FName(std::move(ASequenceName)) {}
    const char* ClassName() const noexcept override { return "ESequenceExist"; }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// Has the same shape as ESequenceExist, and likewise derives from the schema type directly.
class ESequenceNotExist : public ESchemaMigrationException {
public:
    explicit ESequenceNotExist(std::string ASequenceName)
        : ESequenceNotExist(std::move(ASequenceName), std::string()) {}
    ESequenceNotExist(std::string ASequenceName, const std::string& AMsg)
        : ESchemaMigrationException(AMsg), FName(std::move(ASequenceName)) {}
    const char* ClassName() const noexcept override { return "ESequenceNotExist"; }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// The first of the constraint family. It carries the table and no key name, which is enough
// because a table has at most one primary key.
class EPrimaryKeyExist : public EConstraintException {
public:
    explicit EPrimaryKeyExist(std::string ATable) : EPrimaryKeyExist(std::move(ATable), std::string()) {}
    EPrimaryKeyExist(std::string ATable, const std::string& AMsg)
        : EConstraintException(AMsg), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "EPrimaryKeyExist"; }
    const std::string& Table() const { return FTable; }

private:
    std::string FTable;
};

// As with EPrimaryKeyExist, a second string is the message and not the name of the key.
class EPrimaryKeyNotExist : public EConstraintException {
public:
    explicit EPrimaryKeyNotExist(std::string ATable)
        : EPrimaryKeyNotExist(std::move(ATable), std::string()) {}
    EPrimaryKeyNotExist(std::string ATable, const std::string& AMsg)
        : EConstraintException(AMsg), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "EPrimaryKeyNotExist"; }
    const std::string& Table() const { return FTable; }

private:
    std::string FTable;
};

// Identifies the key by its own name and by the child table, the one that holds the referencing
// columns. The parent table is not carried.
class EForeignKeyExist : public EConstraintException {
public:
    // The key name comes first and the child table second; the parent table must not be passed
    // here.
    EForeignKeyExist(std::string AName, std::string AChildTable)
        : EForeignKeyExist(std::move(AName), std::move(AChildTable), std::string()) {}
    EForeignKeyExist(std::string AName, std::string AChildTable, const std::string& AMsg)
        : EConstraintException(AMsg), FName(std::move(AName)), FChildTable(std::move(AChildTable)) {}
    const char* ClassName() const noexcept override { return "EForeignKeyExist"; }
    const std::string& Name() const { return FName; }
    const std::string& ChildTable() const { return FChildTable; }

private:
    std::string FName;
    std::string FChildTable;
};

// Exposes the table as ChildTable and not as Table, so code that handles several of these errors
// needs a branch of its own for foreign keys.
class EForeignKeyNotExist : public EConstraintException {
public:
    EForeignKeyNotExist(std::string AName, std::string AChildTable)
        : EForeignKeyNotExist(std::move(AName), std::move(AChildTable), std::string()) {}
    EForeignKeyNotExist(std::string AName, std::string AChildTable, const std::string& AMsg)
        : EConstraintException(AMsg), FName(std::move(AName)), FChildTable(std::move(AChildTable)) {}
    const char* ClassName() const noexcept override { return "EForeignKeyNotExist"; }
    const std::string& Name() const { return FName; }
    const std::string& ChildTable() const { return FChildTable; }

private:
    std::string FName;
    std::string FChildTable;
};

// Carries the name of the check and its table, but not the condition the check tests.
class ECheckExist : public EConstraintException {
public:
    ECheckExist(std::string AName, std::string ATable)
        : ECheckExist(std::move(AName), std::move(ATable), std::string()) {}
    ECheckExist(std::string AName, std::string ATable, const std::string& AMsg)
        : EConstraintException(AMsg), FName(std::move(AName)), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "ECheckExist"; }
    const std::string& Name() const { return FName; }
    const std::string& Table() const { return FTable; }

private:
    std::string FName;
    std::string FTable;
};

// Takes the check name before the table, as TExecute::DropCheck does.
class ECheckNotExist : public EConstraintException {
public:
    ECheckNotExist(std::string AName, std::string ATable)
        : ECheckNotExist(std::move(AName), std::move(ATable), std::string()) {}
    ECheckNotExist(std::string AName, std::string ATable, const std::string& AMsg)
        : EConstraintException(AMsg), FName(std::move(AName)), FTable(std::move(ATable)) {}
    const char* ClassName() const noexcept override { return "ECheckNotExist"; }
    const std::string& Name() const { return FName; }
    const std::string& Table() const { return FTable; }

private:
    std::string FName;
    std::string FTable;
};

} // namespace Vantrel::Migration

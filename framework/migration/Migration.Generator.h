// The contract of the per-dialect SQL generator: statement texts, catalogue questions and the version table.
#pragma once
#include <memory>
#include <string>
#include "Migration.Schema.Index.h"
#include "Migration.Schema.PrimaryKey.h"
#include "Migration.Schema.ForeignKey.h"
#include "Migration.Schema.Sequence.h"
#include "Migration.Schema.Table.h"

namespace Platform::Db {
// A forward declaration is enough here, since the interface only hands the connection around in a
// shared_ptr; code that calls into it includes Platform.Db.Connection.h, as the factory does.
class IDBConnection;
}

namespace Vantrel::Migration {

// Only a pointer to the configuration crosses this interface, so its header stays out of every
// generator's includes.
class TConfigure;

// The ...Statement operations only build text (the AddColumnStatement forms without a position read column
// positions from the catalogue); the questions and the version-table operations run their own query at once.
// One thread uses a generator at a time: all operations share one query object.
class IGenerator {
public:
    // Callers hold generators through IGeneratorPtr, so destruction through the base has to reach
    // the dialect's own destructor.
    virtual ~IGenerator() = default;

    virtual int getCurrentVersion() = 0;
    virtual bool getIsUpdating() = 0;
    virtual void updateCurrentVersion(int AVersion) = 0;
    virtual void updateIsUpdating(bool AIsUpdating) = 0;

    virtual bool DatabaseExists(const std::string& ADatabaseName) = 0;
    virtual bool TableExists(const std::string& ATableName) = 0;
    virtual bool ColumnExists(const std::string& AColumnName, const std::string& ATableName) = 0;
    // A false answer does not prove the name is free: the PostgreSQL form counts plain indexes
    // only, so a unique index or one behind a constraint answers false.
    virtual bool IndexExists(const std::string& AIndexName, const std::string& ATableName) = 0;
    // On PostgreSQL an empty APrimaryKeyName asks whether the table has a primary key under
    // whatever name.
    virtual bool PrimaryKeyExists(const std::string& APrimaryKeyName, const std::string& ATableName) = 0;
    virtual bool PrimaryKeyExists(const std::string& ATableName) = 0;
    // The table to pass is the one that holds the key, not the one it refers to.
    virtual bool ForeignKeyExists(const std::string& AForeignKeyName, const std::string& AChildTableName) = 0;
    virtual bool SequenceExists(const std::string& ASequenceName) = 0;
    virtual bool ViewExists(const std::string& AViewName) = 0;
    // PostgreSQL answers by name alone, so one function of that name is enough, whatever its
    // arguments.
    virtual bool ProcedureExists(const std::string& AProcedureName) = 0;
    // Be ready for an exception instead of an answer: the PostgreSQL generator throws
    // ENotImplemented here.
    virtual bool CheckExists(const std::string& ACheckName, const std::string& ATableName) = 0;
    // True is no proof that the column exists, because PostgreSQL also answers true for a missing
    // column or table; ask ColumnExists first where that matters.
    virtual bool ColumnNullable(const std::string& AColumn, const std::string& ATable) = 0;
    virtual bool ColumnHaveNullValue(const std::string& AColumn, const std::string& ATable) = 0;
    virtual bool ColumnHaveDuplicateValue(const std::string& AColumn, const std::string& ATable) = 0;
    virtual bool Exists(const TIndex& AIndex) = 0;
    virtual bool Exists(const TPrimaryKey& APrimaryKey) = 0;
    virtual bool Exists(const TForeignKey& AForeignKey) = 0;

    virtual std::string CreateDatabaseStatement(const std::string& ADatabaseName) = 0;
    virtual std::string DropDatabaseStatement(const std::string& ADatabaseName) = 0;
    virtual std::string CreateTableStatement(const TTable& ATable) = 0;
    virtual std::string CreateTableStatement(const TTable& ATable, const std::string& AOptions) = 0;
    virtual std::string DropTableStatement(const std::string& ATableName) = 0;
    virtual std::string InstallExtensionStatement(const std::string& AExtensionName) = 0;
    virtual std::string RemoveExtensionStatement(const std::string& AExtensionName) = 0;
    virtual std::string AddColumnStatement(const TColumn& AColumn, const std::string& ATableName) = 0;
    // APosition is a wish, not a guarantee: PostgreSQL ignores it and appends the column.
    virtual std::string AddColumnStatement(const TColumn& AColumn, const std::string& ATableName,
                                           int APosition) = 0;
    // The PostgreSQL form drops AAfterColumn without looking it up, so a wrong name there goes
    // unnoticed.
    virtual std::string AddColumnStatement(const TColumn& AColumn, const std::string& ATableName,
                                           const std::string& AAfterColumn) = 0;
    virtual std::string DropColumnStatement(const std::string& AColumnName,
                                            const std::string& ATableName) = 0;
    virtual std::string AddIndexStatement(const TIndex& AIndex) = 0;
    virtual std::string DropIndexStatement(const TIndex& AIndex) = 0;
    virtual std::string DropIndexStatement(const std::string& AIndexName, const std::string& ATableName,
                                           bool AUnique) = 0;
    virtual std::string CreateSequenceStatement(const TSequence& ASequence) = 0;
    virtual std::string DropSequenceStatement(const TSequence& ASequence) = 0;
    // A query whose first column is the sequence's current value.
    virtual std::string GetSequenceValueStatement(const TSequence& ASequence) = 0;
    virtual std::string SetSequenceValueStatement(const TSequence& ASequence, int NewValue) = 0;
    virtual std::string AddPrimaryKeyStatement(const TPrimaryKey& APrimaryKey) = 0;
    virtual std::string DropPrimaryKeyStatement(const TPrimaryKey& APrimaryKey) = 0;
    virtual std::string DropPrimaryKeyStatement(const std::string& APrimaryKeyName,
                                                const std::string& ATable) = 0;
    // The text may hold more than one statement: PostgreSQL joins the key and its index with "; ",
    // so whatever runs it must accept both.
    virtual std::string AddForeignKeyStatement(const TForeignKey& AForeignKey) = 0;
    virtual std::string DropForeignKeyStatement(const TForeignKey& AForeignKey) = 0;
    // The child columns are not available in this form, so whatever is dropped along with the key
    // must be found from the two names alone.
    virtual std::string DropForeignKeyStatement(const std::string& AForeignKeyName,
                                                const std::string& AChildTable) = 0;
    virtual std::string AddCheckStatement(const std::string& ACheckName, const std::string& ATableName,
                                          const std::string& ASource) = 0;
    virtual std::string DropCheckStatement(const std::string& ACheckName, const std::string& ATableName) = 0;
    // The new name comes before the old one, the reverse of the SQL order; all three parameters
    // are strings, so swapped arguments still compile.
    virtual std::string RenameColumnStatement(const std::string& ANewColumnName,
                                              const std::string& AOldColumnName,
                                              const std::string& ATableName) = 0;
    // ANullable is the wanted state: true lifts the NOT NULL rule, false imposes it.
    virtual std::string SetNullableColumnStatement(const std::string& AColumn, const std::string& ATable,
                                                   bool ANullable) = 0;
    virtual std::string WrapName(const std::string& AName) = 0;

    // Not owned: the configuration outlives the generator.
    virtual void SetConfigure(TConfigure* AConfigure) = 0;
    // Null until SetConfigure has run; the factory calls it before it hands a generator out, so
    // only a generator built directly can lack one.
    virtual TConfigure* Configure() const = 0;

    // The connection the generator's query runs on; the executor runs its statements on the same one.
    virtual std::shared_ptr<Platform::Db::IDBConnection> Connection() const = 0;
};

using IGeneratorPtr = std::shared_ptr<IGenerator>;

} // namespace Vantrel::Migration

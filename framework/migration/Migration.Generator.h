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
class IDBConnection;
}

namespace Vantrel::Migration {

class TConfigure;

// The ...Statement operations only build text (the AddColumnStatement forms without a position read column
// positions from the catalogue); the questions and the version-table operations run their own query at once.
// One thread uses a generator at a time: all operations share one query object.
class IGenerator {
public:
    virtual ~IGenerator() = default;

    virtual int getCurrentVersion() = 0;
    virtual bool getIsUpdating() = 0;
    virtual void updateCurrentVersion(int _Version) = 0;
    virtual void updateIsUpdating(bool _IsUpdating) = 0;

    virtual bool DatabaseExists(const std::string& _DatabaseName) = 0;
    virtual bool TableExists(const std::string& _TableName) = 0;
    virtual bool ColumnExists(const std::string& _ColumnName, const std::string& _TableName) = 0;
    virtual bool IndexExists(const std::string& _IndexName, const std::string& _TableName) = 0;
    virtual bool PrimaryKeyExists(const std::string& _PrimaryKeyName, const std::string& _TableName) = 0;
    virtual bool PrimaryKeyExists(const std::string& _TableName) = 0;
    virtual bool ForeignKeyExists(const std::string& _ForeignKeyName, const std::string& _ChildTableName) = 0;
    virtual bool SequenceExists(const std::string& _SequenceName) = 0;
    virtual bool ViewExists(const std::string& _ViewName) = 0;
    virtual bool ProcedureExists(const std::string& _ProcedureName) = 0;
    virtual bool CheckExists(const std::string& _CheckName, const std::string& _TableName) = 0;
    virtual bool ColumnNullable(const std::string& _Column, const std::string& _Table) = 0;
    virtual bool ColumnHaveNullValue(const std::string& _Column, const std::string& _Table) = 0;
    virtual bool ColumnHaveDuplicateValue(const std::string& _Column, const std::string& _Table) = 0;
    virtual bool Exists(const TIndex& _Index) = 0;
    virtual bool Exists(const TPrimaryKey& _PrimaryKey) = 0;
    virtual bool Exists(const TForeignKey& _ForeignKey) = 0;

    virtual std::string CreateDatabaseStatement(const std::string& _DatabaseName) = 0;
    virtual std::string DropDatabaseStatement(const std::string& _DatabaseName) = 0;
    virtual std::string CreateTableStatement(const TTable& _Table) = 0;
    virtual std::string CreateTableStatement(const TTable& _Table, const std::string& _Options) = 0;
    virtual std::string DropTableStatement(const std::string& _TableName) = 0;
    virtual std::string InstallExtensionStatement(const std::string& _ExtensionName) = 0;
    virtual std::string RemoveExtensionStatement(const std::string& _ExtensionName) = 0;
    virtual std::string AddColumnStatement(const TColumn& _Column, const std::string& _TableName) = 0;
    virtual std::string AddColumnStatement(const TColumn& _Column, const std::string& _TableName,
                                           int _Position) = 0;
    virtual std::string AddColumnStatement(const TColumn& _Column, const std::string& _TableName,
                                           const std::string& _AfterColumn) = 0;
    virtual std::string DropColumnStatement(const std::string& _ColumnName,
                                            const std::string& _TableName) = 0;
    virtual std::string AddIndexStatement(const TIndex& _Index) = 0;
    virtual std::string DropIndexStatement(const TIndex& _Index) = 0;
    virtual std::string DropIndexStatement(const std::string& _IndexName, const std::string& _TableName,
                                           bool _Unique) = 0;
    virtual std::string CreateSequenceStatement(const TSequence& _Sequence) = 0;
    virtual std::string DropSequenceStatement(const TSequence& _Sequence) = 0;
    // A query whose first column is the sequence's current value.
    virtual std::string GetSequenceValueStatement(const TSequence& _Sequence) = 0;
    virtual std::string SetSequenceValueStatement(const TSequence& _Sequence, int NewValue) = 0;
    virtual std::string AddPrimaryKeyStatement(const TPrimaryKey& _PrimaryKey) = 0;
    virtual std::string DropPrimaryKeyStatement(const TPrimaryKey& _PrimaryKey) = 0;
    virtual std::string DropPrimaryKeyStatement(const std::string& _PrimaryKeyName,
                                                const std::string& _Table) = 0;
    virtual std::string AddForeignKeyStatement(const TForeignKey& _ForeignKey) = 0;
    virtual std::string DropForeignKeyStatement(const TForeignKey& _ForeignKey) = 0;
    virtual std::string DropForeignKeyStatement(const std::string& _ForeignKeyName,
                                                const std::string& _ChildTable) = 0;
    virtual std::string AddCheckStatement(const std::string& _CheckName, const std::string& _TableName,
                                          const std::string& _Source) = 0;
    virtual std::string DropCheckStatement(const std::string& _CheckName, const std::string& _TableName) = 0;
    virtual std::string RenameColumnStatement(const std::string& _NewColumnName,
                                              const std::string& _OldColumnName,
                                              const std::string& _TableName) = 0;
    virtual std::string SetNullableColumnStatement(const std::string& _Column, const std::string& _Table,
                                                   bool ANullable) = 0;
    virtual std::string WrapName(const std::string& _Name) = 0;

    // Not owned: the configuration outlives the generator.
    virtual void SetConfigure(TConfigure* AConfigure) = 0;
    virtual TConfigure* Configure() const = 0;

    // The connection the generator's query runs on; the executor runs its statements on the same one.
    virtual std::shared_ptr<Platform::Db::IDBConnection> Connection() const = 0;
};

using IGeneratorPtr = std::shared_ptr<IGenerator>;

} // namespace Vantrel::Migration

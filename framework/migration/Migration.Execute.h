// The migration executor: checked schema changes, catalogue questions, scripts and the version table.
#pragma once
#include <memory>
#include <string>
#include "Migration.Generator.h"

namespace Platform::Db {
class IDBQuery;
class TDBScript;
} // namespace Platform::Db

namespace Vantrel::Migration {

class TValidator;

// Every change checks its preconditions, takes its text from the generator and runs it as a script whose
// commands are committed one by one. Belongs to the thread that made it, like its connection.
class TExecute {
public:
    // Works on the generator's connection.
    explicit TExecute(IGeneratorPtr AGenerator);
    TExecute(std::shared_ptr<Platform::Db::IDBConnection> AConnection, IGeneratorPtr AGenerator);
    ~TExecute();
    TExecute(const TExecute&) = delete;
    TExecute& operator=(const TExecute&) = delete;

    const std::shared_ptr<Platform::Db::IDBConnection>& Connection() const { return FConnection; }

    void CreateTable(const TTable& _Table);
    void CreateTable(const TTable& _Table, const std::string& _Options);
    void DropTable(const std::string& _TableName);
    void AddColumn(const TColumn& _Column, const std::string& _TableName);
    void AddColumn(const TColumn& _Column, const std::string& _TableName, const std::string& _AfterColumn);
    void AddColumn(const TColumn& _Column, const std::string& _TableName, int _Position);
    void DropColumn(const std::string& _ColumnName, const std::string& _TableName);
    void RenameColumn(const std::string& _NewColumnName, const std::string& _OldColumnName,
                      const std::string& _TableName);
    void SetNullableColumn(const std::string& _Column, const std::string& _Table, bool ANullable);
    void AddIndex(const TIndex& _Index);
    void DropIndex(const std::string& _IndexName, const std::string& _TableName, bool _Unique);
    void DropIndex(const TIndex& _Index);
    void AddPrimaryKey(const TPrimaryKey& _PrimaryKey);
    void DropPrimaryKey(const TPrimaryKey& _PrimaryKey);
    void DropPrimaryKey(const std::string& _PrimaryKeyName, const std::string& _Table);
    void AddForeignKey(const TForeignKey& _ForeignKey);
    void DropForeignKey(const TForeignKey& _ForeignKey);
    void DropForeignKey(const std::string& _ForeignKeyName, const std::string& _ChildTable);
    void CreateSequence(const TSequence& _Sequence);
    void DropSequence(const TSequence& _Sequence);
    void SetSequenceValue(const TSequence& _Sequence, int NewValue);
    void AddCheck(const std::string& _CheckName, const std::string& _TableName, const std::string& _Source);
    void DropCheck(const std::string& _CheckName, const std::string& _TableName);
    void CreateDatabase(const std::string& _DatabaseName);
    void DropDatabase(const std::string& _DatabaseName);
    void InstallExtension(const std::string& _ExtensionName);
    void RemoveExtension(const std::string& _ExtensionName);

    bool TableExists(const std::string& _TableName);
    bool ColumnExists(const std::string& _ColumnName, const std::string& _TableName);
    bool IndexExists(const std::string& _IndexName, const std::string& _TableName);
    bool PrimaryKeyExists(const std::string& _PrimaryKeyName, const std::string& _TableName);
    bool PrimaryKeyExists(const std::string& _TableName);
    bool ForeignKeyExists(const std::string& _ForeignKeyName, const std::string& _ChildTableName);
    bool SequenceExists(const std::string& _SequenceName);
    bool ViewExists(const std::string& _ViewName);
    bool ProcedureExists(const std::string& _ProcedureName);
    bool CheckExists(const std::string& _CheckName, const std::string& _TableName);
    bool ColumnNullable(const std::string& _Column, const std::string& _Table);
    bool ColumnHaveNullValue(const std::string& _Column, const std::string& _Table);
    bool ColumnHaveDuplicateValue(const std::string& _Column, const std::string& _Table);
    bool DatabaseExists(const std::string& _DatabaseName);
    bool Exists(const TIndex& _Index);
    bool Exists(const TPrimaryKey& _PrimaryKey);
    bool Exists(const TForeignKey& _ForeignKey);

    // Runs every command of the text, each committed on its own; a failed command does not stop the rest.
    // Raises Platform::Rtl::Exception with the last failure's message when any command failed.
    void ExecuteScript(const std::string& _SQL);
    int GetSequenceValue(const TSequence& _Sequence);
    // Creates the version table with its one row (0, 0) when it is missing; an existing one is left alone.
    void GenerateSchemaInformation();
    int getCurrentVersion();
    bool getIsUpdating();
    void updateCurrentVersion(int _Version);
    void updateIsUpdating(bool _IsUpdating);

private:
    const TConfigure& Config() const;
    void ExecuteOutsideTransaction(const std::string& _SQL);

    IGeneratorPtr FGenerator;
    std::unique_ptr<Platform::Db::TDBScript> FScript;
    std::string FScriptError;
    std::unique_ptr<TValidator> FValidator;
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
};

} // namespace Vantrel::Migration

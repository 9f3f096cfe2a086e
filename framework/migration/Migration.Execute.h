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

    void CreateTable(const TTable& ATable);
    void CreateTable(const TTable& ATable, const std::string& AOptions);
    void DropTable(const std::string& ATableName);
    void AddColumn(const TColumn& AColumn, const std::string& ATableName);
    void AddColumn(const TColumn& AColumn, const std::string& ATableName, const std::string& AAfterColumn);
    void AddColumn(const TColumn& AColumn, const std::string& ATableName, int APosition);
    void DropColumn(const std::string& AColumnName, const std::string& ATableName);
    void RenameColumn(const std::string& ANewColumnName, const std::string& AOldColumnName,
                      const std::string& ATableName);
    void SetNullableColumn(const std::string& AColumn, const std::string& ATable, bool ANullable);
    void AddIndex(const TIndex& AIndex);
    void DropIndex(const std::string& AIndexName, const std::string& ATableName, bool AUnique);
    void DropIndex(const TIndex& AIndex);
    void AddPrimaryKey(const TPrimaryKey& APrimaryKey);
    void DropPrimaryKey(const TPrimaryKey& APrimaryKey);
    void DropPrimaryKey(const std::string& APrimaryKeyName, const std::string& ATable);
    void AddForeignKey(const TForeignKey& AForeignKey);
    void DropForeignKey(const TForeignKey& AForeignKey);
    void DropForeignKey(const std::string& AForeignKeyName, const std::string& AChildTable);
    void CreateSequence(const TSequence& ASequence);
    void DropSequence(const TSequence& ASequence);
    void SetSequenceValue(const TSequence& ASequence, int NewValue);
    void AddCheck(const std::string& ACheckName, const std::string& ATableName, const std::string& ASource);
    void DropCheck(const std::string& ACheckName, const std::string& ATableName);
    void CreateDatabase(const std::string& ADatabaseName);
    void DropDatabase(const std::string& ADatabaseName);
    void InstallExtension(const std::string& AExtensionName);
    void RemoveExtension(const std::string& AExtensionName);

    bool TableExists(const std::string& ATableName);
    bool ColumnExists(const std::string& AColumnName, const std::string& ATableName);
    bool IndexExists(const std::string& AIndexName, const std::string& ATableName);
    bool PrimaryKeyExists(const std::string& APrimaryKeyName, const std::string& ATableName);
    bool PrimaryKeyExists(const std::string& ATableName);
    bool ForeignKeyExists(const std::string& AForeignKeyName, const std::string& AChildTableName);
    bool SequenceExists(const std::string& ASequenceName);
    bool ViewExists(const std::string& AViewName);
    bool ProcedureExists(const std::string& AProcedureName);
    bool CheckExists(const std::string& ACheckName, const std::string& ATableName);
    bool ColumnNullable(const std::string& AColumn, const std::string& ATable);
    bool ColumnHaveNullValue(const std::string& AColumn, const std::string& ATable);
    bool ColumnHaveDuplicateValue(const std::string& AColumn, const std::string& ATable);
    bool DatabaseExists(const std::string& ADatabaseName);
    bool Exists(const TIndex& AIndex);
    bool Exists(const TPrimaryKey& APrimaryKey);
    bool Exists(const TForeignKey& AForeignKey);

    // Runs every command of the text, each committed on its own; a failed command does not stop the rest.
    // Raises Platform::Rtl::Exception with the last failure's message when any command failed.
    void ExecuteScript(const std::string& ASQL);
    int GetSequenceValue(const TSequence& ASequence);
    // Creates the version table with its one row (0, 0) when it is missing; an existing one is left alone.
    void GenerateSchemaInformation();
    int getCurrentVersion();
    bool getIsUpdating();
    void updateCurrentVersion(int AVersion);
    void updateIsUpdating(bool AIsUpdating);

private:
    const TConfigure& Config() const;
    void ExecuteOutsideTransaction(const std::string& ASQL);

    IGeneratorPtr FGenerator;
    std::unique_ptr<Platform::Db::TDBScript> FScript;
    std::string FScriptError;
    std::unique_ptr<TValidator> FValidator;
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
};

} // namespace Vantrel::Migration

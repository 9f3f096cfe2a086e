// The SQL generator for PostgreSQL: the Firebird texts where they are valid, pg_catalog for the questions.
#pragma once
#include "Migration.FirebirdGenerator.h"

namespace Vantrel::Migration {

// Statements use bare names, which the server folds to lower case; the catalogue questions fold the same way
// and look only at what the search path makes visible. The server cannot place a column, so every added
// column goes to the end of the table.
class TPostgreSqlGenerator : public TFirebirdGenerator {
public:
    using TFirebirdGenerator::TFirebirdGenerator;

    bool DatabaseExists(const std::string& _DatabaseName) override;
    bool TableExists(const std::string& _TableName) override;
    bool ColumnExists(const std::string& _ColumnName, const std::string& _TableName) override;
    bool IndexExists(const std::string& _IndexName, const std::string& _TableName) override;
    bool PrimaryKeyExists(const std::string& _PrimaryKeyName, const std::string& _TableName) override;
    using TFirebirdGenerator::PrimaryKeyExists;
    bool ForeignKeyExists(const std::string& _ForeignKeyName, const std::string& _ChildTableName) override;
    bool SequenceExists(const std::string& _SequenceName) override;
    bool ViewExists(const std::string& _ViewName) override;
    bool ProcedureExists(const std::string& _ProcedureName) override;
    bool CheckExists(const std::string& _CheckName, const std::string& _TableName) override;
    bool ColumnNullable(const std::string& _Column, const std::string& _Table) override;

    std::string CreateDatabaseStatement(const std::string& _DatabaseName) override;
    std::string DropDatabaseStatement(const std::string& _DatabaseName) override;
    std::string InstallExtensionStatement(const std::string& _ExtensionName) override;
    std::string RemoveExtensionStatement(const std::string& _ExtensionName) override;
    std::string AddColumnStatement(const TColumn& _Column, const std::string& _TableName) override;
    std::string AddColumnStatement(const TColumn& _Column, const std::string& _TableName,
                                   int _Position) override;
    std::string AddColumnStatement(const TColumn& _Column, const std::string& _TableName,
                                   const std::string& _AfterColumn) override;
    std::string GetSequenceValueStatement(const TSequence& _Sequence) override;
    std::string RenameColumnStatement(const std::string& _NewColumnName, const std::string& _OldColumnName,
                                      const std::string& _TableName) override;
    std::string SetNullableColumnStatement(const std::string& _Column, const std::string& _Table,
                                           bool ANullable) override;
    // Firebird makes an index with every foreign key, PostgreSQL none: the key comes with an index on its child
    // columns ("IX_" + the key's name), so that reading a parent's children does not scan the child table, and
    // dropping the key drops that index.
    std::string AddForeignKeyStatement(const TForeignKey& _ForeignKey) override;
    std::string DropForeignKeyStatement(const TForeignKey& _ForeignKey) override;
    std::string DropForeignKeyStatement(const std::string& _ForeignKeyName, const std::string& _ChildTable) override;
    // The name of the index that comes with a foreign key, shortened with a digest to the name limit.
    std::string ForeignKeyIndexName(const std::string& _ForeignKeyName, const std::string& _ChildTable,
                                    const TNameList& _ChildColumns) const;

protected:
    std::string GetColumnType(TDefine::DataTypes type) override;
    std::string FirstRowQuery(const std::string& field, const std::string& table) override;
    std::size_t NameLimit() const override;
};

} // namespace Vantrel::Migration

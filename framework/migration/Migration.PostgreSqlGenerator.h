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

    bool DatabaseExists(const std::string& ADatabaseName) override;
    bool TableExists(const std::string& ATableName) override;
    bool ColumnExists(const std::string& AColumnName, const std::string& ATableName) override;
    bool IndexExists(const std::string& AIndexName, const std::string& ATableName) override;
    bool PrimaryKeyExists(const std::string& APrimaryKeyName, const std::string& ATableName) override;
    using TFirebirdGenerator::PrimaryKeyExists;
    bool ForeignKeyExists(const std::string& AForeignKeyName, const std::string& AChildTableName) override;
    bool SequenceExists(const std::string& ASequenceName) override;
    bool ViewExists(const std::string& AViewName) override;
    bool ProcedureExists(const std::string& AProcedureName) override;
    bool CheckExists(const std::string& ACheckName, const std::string& ATableName) override;
    bool ColumnNullable(const std::string& AColumn, const std::string& ATable) override;

    std::string CreateDatabaseStatement(const std::string& ADatabaseName) override;
    std::string DropDatabaseStatement(const std::string& ADatabaseName) override;
    std::string InstallExtensionStatement(const std::string& AExtensionName) override;
    std::string RemoveExtensionStatement(const std::string& AExtensionName) override;
    std::string AddColumnStatement(const TColumn& AColumn, const std::string& ATableName) override;
    std::string AddColumnStatement(const TColumn& AColumn, const std::string& ATableName,
                                   int APosition) override;
    std::string AddColumnStatement(const TColumn& AColumn, const std::string& ATableName,
                                   const std::string& AAfterColumn) override;
    std::string GetSequenceValueStatement(const TSequence& ASequence) override;
    std::string RenameColumnStatement(const std::string& ANewColumnName, const std::string& AOldColumnName,
                                      const std::string& ATableName) override;
    std::string SetNullableColumnStatement(const std::string& AColumn, const std::string& ATable,
                                           bool ANullable) override;
    // Firebird makes an index with every foreign key, PostgreSQL none: the key comes with an index on its
    // child columns ("IX_" + the key's name), so that reading a parent's children does not scan the child
    // table, and dropping the key drops that index.
    std::string AddForeignKeyStatement(const TForeignKey& AForeignKey) override;
    std::string DropForeignKeyStatement(const TForeignKey& AForeignKey) override;
    std::string DropForeignKeyStatement(const std::string& AForeignKeyName,
                                        const std::string& AChildTable) override;
    // The name of the index that comes with a foreign key, shortened with a digest to the name limit.
    std::string ForeignKeyIndexName(const std::string& AForeignKeyName, const std::string& AChildTable,
                                    const TNameList& AChildColumns) const;

protected:
    std::string GetColumnType(TDefine::DataTypes type) override;
    std::string FirstRowQuery(const std::string& field, const std::string& table) override;
    std::size_t NameLimit() const override;
};

} // namespace Vantrel::Migration

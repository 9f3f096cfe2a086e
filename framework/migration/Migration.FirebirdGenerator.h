// The SQL generator for Firebird 2.5: statement texts, type mapping and catalogue questions on the RDB$
// tables.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "Migration.Generator.h"

namespace Platform::Db {
class IDBQuery;
}

namespace Vantrel::Migration {

class TFirebirdGenerator : public IGenerator {
public:
    // Questions run on AConnection; a generator without a connection still builds statement texts (those that
    // need no catalogue read).
    explicit TFirebirdGenerator(std::shared_ptr<Platform::Db::IDBConnection> AConnection);
    ~TFirebirdGenerator() override;

    int getCurrentVersion() override;
    bool getIsUpdating() override;
    void updateCurrentVersion(int AVersion) override;
    void updateIsUpdating(bool AIsUpdating) override;

    bool DatabaseExists(const std::string& ADatabaseName) override;
    bool TableExists(const std::string& ATableName) override;
    bool ColumnExists(const std::string& AColumnName, const std::string& ATableName) override;
    bool IndexExists(const std::string& AIndexName, const std::string& ATableName) override;
    bool PrimaryKeyExists(const std::string& APrimaryKeyName, const std::string& ATableName) override;
    bool PrimaryKeyExists(const std::string& ATableName) override;
    bool ForeignKeyExists(const std::string& AForeignKeyName, const std::string& AChildTableName) override;
    bool SequenceExists(const std::string& ASequenceName) override;
    bool ViewExists(const std::string& AViewName) override;
    bool ProcedureExists(const std::string& AProcedureName) override;
    bool CheckExists(const std::string& ACheckName, const std::string& ATableName) override;
    bool ColumnNullable(const std::string& AColumn, const std::string& ATable) override;
    bool ColumnHaveNullValue(const std::string& AColumn, const std::string& ATable) override;
    bool ColumnHaveDuplicateValue(const std::string& AColumn, const std::string& ATable) override;
    bool Exists(const TIndex& AIndex) override;
    bool Exists(const TPrimaryKey& APrimaryKey) override;
    bool Exists(const TForeignKey& AForeignKey) override;

    std::string CreateDatabaseStatement(const std::string& ADatabaseName) override;
    std::string DropDatabaseStatement(const std::string& ADatabaseName) override;
    std::string CreateTableStatement(const TTable& ATable) override;
    std::string CreateTableStatement(const TTable& ATable, const std::string& AOptions) override;
    std::string DropTableStatement(const std::string& ATableName) override;
    std::string InstallExtensionStatement(const std::string& AExtensionName) override;
    std::string RemoveExtensionStatement(const std::string& AExtensionName) override;
    std::string AddColumnStatement(const TColumn& AColumn, const std::string& ATableName) override;
    std::string AddColumnStatement(const TColumn& AColumn, const std::string& ATableName,
                                   int APosition) override;
    std::string AddColumnStatement(const TColumn& AColumn, const std::string& ATableName,
                                   const std::string& AAfterColumn) override;
    std::string DropColumnStatement(const std::string& AColumnName, const std::string& ATableName) override;
    std::string AddIndexStatement(const TIndex& AIndex) override;
    std::string DropIndexStatement(const TIndex& AIndex) override;
    std::string DropIndexStatement(const std::string& AIndexName, const std::string& ATableName,
                                   bool AUnique) override;
    std::string CreateSequenceStatement(const TSequence& ASequence) override;
    std::string DropSequenceStatement(const TSequence& ASequence) override;
    std::string GetSequenceValueStatement(const TSequence& ASequence) override;
    std::string SetSequenceValueStatement(const TSequence& ASequence, int NewValue) override;
    std::string AddPrimaryKeyStatement(const TPrimaryKey& APrimaryKey) override;
    std::string DropPrimaryKeyStatement(const TPrimaryKey& APrimaryKey) override;
    std::string DropPrimaryKeyStatement(const std::string& APrimaryKeyName,
                                        const std::string& ATable) override;
    std::string AddForeignKeyStatement(const TForeignKey& AForeignKey) override;
    std::string DropForeignKeyStatement(const TForeignKey& AForeignKey) override;
    std::string DropForeignKeyStatement(const std::string& AForeignKeyName,
                                        const std::string& AChildTable) override;
    std::string AddCheckStatement(const std::string& ACheckName, const std::string& ATableName,
                                  const std::string& ASource) override;
    std::string DropCheckStatement(const std::string& ACheckName, const std::string& ATableName) override;
    std::string RenameColumnStatement(const std::string& ANewColumnName, const std::string& AOldColumnName,
                                      const std::string& ATableName) override;
    std::string SetNullableColumnStatement(const std::string& AColumn, const std::string& ATable,
                                           bool ANullable) override;
    std::string WrapName(const std::string& AName) override;

    void SetConfigure(TConfigure* AConfigure) override { FConfigure = AConfigure; }
    TConfigure* Configure() const override { return FConfigure; }
    std::shared_ptr<Platform::Db::IDBConnection> Connection() const override { return FConnection; }

protected:
    using TParamValues = std::vector<std::pair<std::string, std::string>>;

    // Every question gets a query of its own, closed and released before the answer is returned: a prepared
    // statement or an open cursor left behind would keep the tables it read in use (Firebird then refuses to
    // drop or recreate them) and its transaction open.
    std::unique_ptr<Platform::Db::IDBQuery> NewQuery();
    std::unique_ptr<Platform::Db::IDBQuery> OpenQuery(std::initializer_list<std::string> lines,
                                                      const TParamValues& params = {});
    // Opens the lines with the text parameters and reads the first column of the first row (no row reads 0).
    int QueryInteger(std::initializer_list<std::string> lines, const TParamValues& params = {});
    // Opens the lines and tells whether the result has a row.
    bool QueryHasRow(std::initializer_list<std::string> lines);
    // Names are written into the statements unquoted, so each must be a plain identifier
    // (Platform::Db::EInvalidIdentifier otherwise); what says the kind of name for the message.
    std::string Name(const std::string& name, std::string_view what) const;
    std::string Names(const TNameList& names, std::string_view what) const;
    virtual std::size_t NameLimit() const;
    const TConfigure& RequireConfigure() const;

    virtual std::string GetColumnType(TDefine::DataTypes type);
    std::string GetColumnDefinition(const TColumn& column);
    // The 1-based position of the table's last column, and of the named one (the last when not found).
    int GetLastColumnPosition(const std::string& table);
    int GetColumnPosition(const std::string& table, const std::string& column);
    // The single-row reads of the version table, in this dialect's form.
    virtual std::string FirstRowQuery(const std::string& field, const std::string& table);

private:
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
    TConfigure* FConfigure = nullptr;
};

} // namespace Vantrel::Migration

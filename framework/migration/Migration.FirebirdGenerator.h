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
    void updateCurrentVersion(int _Version) override;
    void updateIsUpdating(bool _IsUpdating) override;

    bool DatabaseExists(const std::string& _DatabaseName) override;
    bool TableExists(const std::string& _TableName) override;
    bool ColumnExists(const std::string& _ColumnName, const std::string& _TableName) override;
    bool IndexExists(const std::string& _IndexName, const std::string& _TableName) override;
    bool PrimaryKeyExists(const std::string& _PrimaryKeyName, const std::string& _TableName) override;
    bool PrimaryKeyExists(const std::string& _TableName) override;
    bool ForeignKeyExists(const std::string& _ForeignKeyName, const std::string& _ChildTableName) override;
    bool SequenceExists(const std::string& _SequenceName) override;
    bool ViewExists(const std::string& _ViewName) override;
    bool ProcedureExists(const std::string& _ProcedureName) override;
    bool CheckExists(const std::string& _CheckName, const std::string& _TableName) override;
    bool ColumnNullable(const std::string& _Column, const std::string& _Table) override;
    bool ColumnHaveNullValue(const std::string& _Column, const std::string& _Table) override;
    bool ColumnHaveDuplicateValue(const std::string& _Column, const std::string& _Table) override;
    bool Exists(const TIndex& _Index) override;
    bool Exists(const TPrimaryKey& _PrimaryKey) override;
    bool Exists(const TForeignKey& _ForeignKey) override;

    std::string CreateDatabaseStatement(const std::string& _DatabaseName) override;
    std::string DropDatabaseStatement(const std::string& _DatabaseName) override;
    std::string CreateTableStatement(const TTable& _Table) override;
    std::string CreateTableStatement(const TTable& _Table, const std::string& _Options) override;
    std::string DropTableStatement(const std::string& _TableName) override;
    std::string InstallExtensionStatement(const std::string& _ExtensionName) override;
    std::string RemoveExtensionStatement(const std::string& _ExtensionName) override;
    std::string AddColumnStatement(const TColumn& _Column, const std::string& _TableName) override;
    std::string AddColumnStatement(const TColumn& _Column, const std::string& _TableName,
                                   int _Position) override;
    std::string AddColumnStatement(const TColumn& _Column, const std::string& _TableName,
                                   const std::string& _AfterColumn) override;
    std::string DropColumnStatement(const std::string& _ColumnName, const std::string& _TableName) override;
    std::string AddIndexStatement(const TIndex& _Index) override;
    std::string DropIndexStatement(const TIndex& _Index) override;
    std::string DropIndexStatement(const std::string& _IndexName, const std::string& _TableName,
                                   bool _Unique) override;
    std::string CreateSequenceStatement(const TSequence& _Sequence) override;
    std::string DropSequenceStatement(const TSequence& _Sequence) override;
    std::string GetSequenceValueStatement(const TSequence& _Sequence) override;
    std::string SetSequenceValueStatement(const TSequence& _Sequence, int NewValue) override;
    std::string AddPrimaryKeyStatement(const TPrimaryKey& _PrimaryKey) override;
    std::string DropPrimaryKeyStatement(const TPrimaryKey& _PrimaryKey) override;
    std::string DropPrimaryKeyStatement(const std::string& _PrimaryKeyName,
                                        const std::string& _Table) override;
    std::string AddForeignKeyStatement(const TForeignKey& _ForeignKey) override;
    std::string DropForeignKeyStatement(const TForeignKey& _ForeignKey) override;
    std::string DropForeignKeyStatement(const std::string& _ForeignKeyName,
                                        const std::string& _ChildTable) override;
    std::string AddCheckStatement(const std::string& _CheckName, const std::string& _TableName,
                                  const std::string& _Source) override;
    std::string DropCheckStatement(const std::string& _CheckName, const std::string& _TableName) override;
    std::string RenameColumnStatement(const std::string& _NewColumnName, const std::string& _OldColumnName,
                                      const std::string& _TableName) override;
    std::string SetNullableColumnStatement(const std::string& _Column, const std::string& _Table,
                                           bool ANullable) override;
    std::string WrapName(const std::string& _Name) override;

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

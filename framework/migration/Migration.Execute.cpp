// The migration executor: checked schema changes, catalogue questions, scripts and the version table.
#include "Migration.Execute.h"
#include <utility>
#include "Migration.Configure.h"
#include "Migration.Schema.Column.h"
#include "Migration.Validator.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Db.Script.h"
#include "Platform.Rtl.Exceptions.h"

namespace Vantrel::Migration {

using Platform::Rtl::Exception;

TExecute::TExecute(IGeneratorPtr AGenerator) : TExecute(nullptr, std::move(AGenerator)) {}

TExecute::TExecute(std::shared_ptr<Platform::Db::IDBConnection> AConnection, IGeneratorPtr AGenerator) {
    if (!AGenerator)
        throw Exception("None Generator defined in \"TExecute.Create()\"");
    FConnection = AConnection ? std::move(AConnection) : AGenerator->Connection();
    if (!FConnection)
        throw Platform::Db::EDatabaseError("Connection is closed");
    FGenerator = std::move(AGenerator);
    FValidator = std::make_unique<TValidator>(FGenerator);
    FScript = std::make_unique<Platform::Db::TDBScript>(FConnection);
    FScript->SetOnError(
        [this](const std::string&, const std::exception& error) { FScriptError = error.what(); });
}

TExecute::~TExecute() = default;

const TConfigure& TExecute::Config() const {
    const TConfigure* configure = FGenerator->Configure();
    if (!configure)
        throw Exception("TConfigure not assigned to the SQL generator");
    return *configure;
}

void TExecute::ExecuteScript(const std::string& _SQL) {
    if (FScript->ExecuteAll(_SQL) > 0)
        throw Exception(FScriptError);
}

void TExecute::CreateTable(const TTable& _Table) {
    CreateTable(_Table, std::string());
}

void TExecute::CreateTable(const TTable& _Table, const std::string& _Options) {
    FValidator->TableNotExists(_Table.TableName());
    ExecuteScript(FGenerator->CreateTableStatement(_Table, _Options));
}

void TExecute::DropTable(const std::string& _TableName) {
    FValidator->TableExists(_TableName);
    ExecuteScript(FGenerator->DropTableStatement(_TableName));
}

void TExecute::AddColumn(const TColumn& _Column, const std::string& _TableName) {
    AddColumn(_Column, _TableName, std::string());
}

void TExecute::AddColumn(const TColumn& _Column, const std::string& _TableName,
                         const std::string& _AfterColumn) {
    FValidator->TableExists(_TableName);
    FValidator->ColumnNotExists(_Column.ColumnName(), _TableName);
    ExecuteScript(FGenerator->AddColumnStatement(_Column, _TableName, _AfterColumn));
}

void TExecute::AddColumn(const TColumn& _Column, const std::string& _TableName, int _Position) {
    FValidator->TableExists(_TableName);
    FValidator->ColumnNotExists(_Column.ColumnName(), _TableName);
    ExecuteScript(FGenerator->AddColumnStatement(_Column, _TableName, _Position));
}

void TExecute::DropColumn(const std::string& _ColumnName, const std::string& _TableName) {
    FValidator->TableExists(_TableName);
    FValidator->ColumnExists(_ColumnName, _TableName);
    ExecuteScript(FGenerator->DropColumnStatement(_ColumnName, _TableName));
}

void TExecute::RenameColumn(const std::string& _NewColumnName, const std::string& _OldColumnName,
                            const std::string& _TableName) {
    FValidator->TableExists(_TableName);
    FValidator->ColumnExists(_OldColumnName, _TableName);
    ExecuteScript(FGenerator->RenameColumnStatement(_NewColumnName, _OldColumnName, _TableName));
}

void TExecute::SetNullableColumn(const std::string& _Column, const std::string& _Table, bool ANullable) {
    if (!ANullable) {
        FValidator->ColumnNullable(_Column, _Table);
        FValidator->ColumnNotHaveNullValue(_Column, _Table);
    }
    ExecuteScript(FGenerator->SetNullableColumnStatement(_Column, _Table, ANullable));
}

void TExecute::AddIndex(const TIndex& _Index) {
    FValidator->IndexNotExists(_Index.Name(), _Index.TableName(), {});
    ExecuteScript(FGenerator->AddIndexStatement(_Index));
}

void TExecute::DropIndex(const std::string& _IndexName, const std::string& _TableName, bool _Unique) {
    FValidator->IndexExists(_IndexName, _TableName);
    ExecuteScript(FGenerator->DropIndexStatement(_IndexName, _TableName, _Unique));
}

void TExecute::DropIndex(const TIndex& _Index) {
    DropIndex(_Index.Name(), _Index.TableName(), _Index.Unique());
}

void TExecute::AddPrimaryKey(const TPrimaryKey& _PrimaryKey) {
    FValidator->TableExists(_PrimaryKey.Table());
    for (const auto& column : _PrimaryKey.Columns())
        FValidator->ColumnExists(column, _PrimaryKey.Table());
    FValidator->PrimaryKeyNotExists(_PrimaryKey.Table());
    ExecuteScript(FGenerator->AddPrimaryKeyStatement(_PrimaryKey));
}

void TExecute::DropPrimaryKey(const TPrimaryKey& _PrimaryKey) {
    FValidator->TableExists(_PrimaryKey.Table());
    FValidator->PrimaryKeyExists(_PrimaryKey.Table());
    ExecuteScript(FGenerator->DropPrimaryKeyStatement(_PrimaryKey));
}

void TExecute::DropPrimaryKey(const std::string& _PrimaryKeyName, const std::string& _Table) {
    FValidator->TableExists(_Table);
    FValidator->PrimaryKeyExists(_Table);
    ExecuteScript(FGenerator->DropPrimaryKeyStatement(_PrimaryKeyName, _Table));
}

void TExecute::AddForeignKey(const TForeignKey& _ForeignKey) {
    FValidator->TableExists(_ForeignKey.ChildTable());
    FValidator->TableExists(_ForeignKey.ParentTable());
    FValidator->ForeignKeyNotExists(_ForeignKey.Name(), _ForeignKey.ChildTable());
    ExecuteScript(FGenerator->AddForeignKeyStatement(_ForeignKey));
}

void TExecute::DropForeignKey(const TForeignKey& _ForeignKey) {
    FValidator->TableExists(_ForeignKey.ChildTable());
    FValidator->TableExists(_ForeignKey.ParentTable());
    FValidator->ForeignKeyExists(_ForeignKey.Name(), _ForeignKey.ChildTable());
    ExecuteScript(FGenerator->DropForeignKeyStatement(_ForeignKey));
}

void TExecute::DropForeignKey(const std::string& _ForeignKeyName, const std::string& _ChildTable) {
    FValidator->TableExists(_ChildTable);
    FValidator->ForeignKeyExists(_ForeignKeyName, _ChildTable);
    ExecuteScript(FGenerator->DropForeignKeyStatement(_ForeignKeyName, _ChildTable));
}

void TExecute::CreateSequence(const TSequence& _Sequence) {
    FValidator->SequenceNotExists(_Sequence.Name());
    ExecuteScript(FGenerator->CreateSequenceStatement(_Sequence));
}

void TExecute::DropSequence(const TSequence& _Sequence) {
    FValidator->SequenceExists(_Sequence.Name());
    ExecuteScript(FGenerator->DropSequenceStatement(_Sequence));
}

void TExecute::SetSequenceValue(const TSequence& _Sequence, int NewValue) {
    FValidator->SequenceExists(_Sequence.Name());
    ExecuteScript(FGenerator->SetSequenceValueStatement(_Sequence, NewValue));
}

void TExecute::AddCheck(const std::string& _CheckName, const std::string& _TableName,
                        const std::string& _Source) {
    ExecuteScript(FGenerator->AddCheckStatement(_CheckName, _TableName, _Source));
}

void TExecute::DropCheck(const std::string& _CheckName, const std::string& _TableName) {
    ExecuteScript(FGenerator->DropCheckStatement(_CheckName, _TableName));
}

// PostgreSQL refuses to create or drop a database inside a transaction block, so these statements run on
// their own, outside the script runner's transaction, and commit at once.
void TExecute::ExecuteOutsideTransaction(const std::string& _SQL) {
    const auto query = FConnection->CreateQuery();
    query->SetParamCheck(false);
    try {
        query->ExecSQL(_SQL);
    } catch (const std::exception& error) {
        throw Exception(error.what());
    }
}

void TExecute::CreateDatabase(const std::string& _DatabaseName) {
    ExecuteOutsideTransaction(FGenerator->CreateDatabaseStatement(_DatabaseName));
}

void TExecute::DropDatabase(const std::string& _DatabaseName) {
    ExecuteOutsideTransaction(FGenerator->DropDatabaseStatement(_DatabaseName));
}

void TExecute::InstallExtension(const std::string& _ExtensionName) {
    ExecuteScript(FGenerator->InstallExtensionStatement(_ExtensionName));
}

void TExecute::RemoveExtension(const std::string& _ExtensionName) {
    ExecuteScript(FGenerator->RemoveExtensionStatement(_ExtensionName));
}

bool TExecute::TableExists(const std::string& _TableName) {
    return FGenerator->TableExists(_TableName);
}

bool TExecute::ColumnExists(const std::string& _ColumnName, const std::string& _TableName) {
    return FGenerator->ColumnExists(_ColumnName, _TableName);
}

bool TExecute::IndexExists(const std::string& _IndexName, const std::string& _TableName) {
    return FGenerator->IndexExists(_IndexName, _TableName);
}

bool TExecute::PrimaryKeyExists(const std::string& _PrimaryKeyName, const std::string& _TableName) {
    return FGenerator->PrimaryKeyExists(_PrimaryKeyName, _TableName);
}

bool TExecute::PrimaryKeyExists(const std::string& _TableName) {
    return FGenerator->PrimaryKeyExists(_TableName);
}

bool TExecute::ForeignKeyExists(const std::string& _ForeignKeyName, const std::string& _ChildTableName) {
    return FGenerator->ForeignKeyExists(_ForeignKeyName, _ChildTableName);
}

bool TExecute::SequenceExists(const std::string& _SequenceName) {
    return FGenerator->SequenceExists(_SequenceName);
}

bool TExecute::ViewExists(const std::string& _ViewName) {
    return FGenerator->ViewExists(_ViewName);
}

bool TExecute::ProcedureExists(const std::string& _ProcedureName) {
    return FGenerator->ProcedureExists(_ProcedureName);
}

bool TExecute::CheckExists(const std::string& _CheckName, const std::string& _TableName) {
    return FGenerator->CheckExists(_CheckName, _TableName);
}

bool TExecute::ColumnNullable(const std::string& _Column, const std::string& _Table) {
    return FGenerator->ColumnNullable(_Column, _Table);
}

bool TExecute::ColumnHaveNullValue(const std::string& _Column, const std::string& _Table) {
    return FGenerator->ColumnHaveNullValue(_Column, _Table);
}

bool TExecute::ColumnHaveDuplicateValue(const std::string& _Column, const std::string& _Table) {
    return FGenerator->ColumnHaveDuplicateValue(_Column, _Table);
}

bool TExecute::DatabaseExists(const std::string& _DatabaseName) {
    return FGenerator->DatabaseExists(_DatabaseName);
}

bool TExecute::Exists(const TIndex& _Index) {
    return FGenerator->Exists(_Index);
}

bool TExecute::Exists(const TPrimaryKey& _PrimaryKey) {
    return FGenerator->Exists(_PrimaryKey);
}

bool TExecute::Exists(const TForeignKey& _ForeignKey) {
    return FGenerator->Exists(_ForeignKey);
}

int TExecute::GetSequenceValue(const TSequence& _Sequence) {
    FValidator->SequenceExists(_Sequence.Name());
    // A query of its own, released after the read: a statement left prepared would keep the sequence in use.
    const auto query = FConnection->CreateQuery();
    query->SetSQLText(FGenerator->GetSequenceValueStatement(_Sequence));
    query->Open();
    const int value = query->Fields()[0].AsInteger();
    query->Close();
    return value;
}

void TExecute::GenerateSchemaInformation() {
    const TConfigure& configure = Config();
    if (TableExists(configure.VersionTable()))
        return;
    CreateTable(NewTable(configure.VersionTable(),
                         {NewColumn(configure.VersionField(), TDefine::DataTypes::dtINTEGER, false),
                          NewColumn(configure.UpdatingField(), TDefine::DataTypes::dtINTEGER, false)}));
    ExecuteScript("INSERT INTO " + configure.VersionTable() + "(" + configure.VersionField() + ", " +
                  configure.UpdatingField() + ") VALUES(0, 0)");
}

int TExecute::getCurrentVersion() {
    const TConfigure& configure = Config();
    FValidator->TableExists(configure.VersionTable(),
                            "Não foi possível obter a versão atual do banco de dados, pois a tabela \"" +
                                configure.VersionTable() + "\" não existe.");
    FValidator->ColumnExists(configure.VersionField(), configure.VersionTable(),
                             "Não foi possível obter a versão atual do banco de dados, pois o campo \"" +
                                 configure.VersionField() + "\" não existe na tabela \"" +
                                 configure.VersionTable() + "\".");
    return FGenerator->getCurrentVersion();
}

bool TExecute::getIsUpdating() {
    const TConfigure& configure = Config();
    FValidator->TableExists(
        configure.VersionTable(),
        "Não foi possível obter o status de migração do banco de dados, pois a tabela \"" +
            configure.VersionTable() + "\" não existe.");
    FValidator->ColumnExists(
        configure.UpdatingField(), configure.VersionTable(),
        "Não foi possível obter o status de migração do banco de dados, pois o campo \"" +
            configure.UpdatingField() + "\" não existe na tabela \"" + configure.VersionTable() + "\".");
    return FGenerator->getIsUpdating();
}

void TExecute::updateCurrentVersion(int _Version) {
    const TConfigure& configure = Config();
    FValidator->TableExists(configure.VersionTable());
    FValidator->ColumnExists(configure.VersionField(), configure.VersionTable());
    FGenerator->updateCurrentVersion(_Version);
}

void TExecute::updateIsUpdating(bool _IsUpdating) {
    const TConfigure& configure = Config();
    FValidator->TableExists(configure.VersionTable());
    FValidator->ColumnExists(configure.UpdatingField(), configure.VersionTable());
    FGenerator->updateIsUpdating(_IsUpdating);
}

} // namespace Vantrel::Migration

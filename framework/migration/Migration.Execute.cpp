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

// Turns requests for schema changes into SQL and runs them, and keeps the record of the schema
// version. Most changes take the same path: the validator tests the preconditions, the generator
// writes the statement for its database, and ExecuteScript runs it and turns a failure into an
// exception. The results of the validator calls are not read, so a check can stop a change only by
// throwing. Questions about the catalogue go straight to the generator. The version methods first
// need the table that GenerateSchemaInformation creates, under the names given by the generator's
// TConfigure.
TExecute::TExecute(IGeneratorPtr AGenerator) : TExecute(nullptr, std::move(AGenerator)) {}

// Accepts a null connection, which means that the generator's own is used, but never a null
// generator. When either is missing at the end it throws, so no half-built executor is left
// behind.
TExecute::TExecute(std::shared_ptr<Platform::Db::IDBConnection> AConnection, IGeneratorPtr AGenerator) {
    // Has to come first, because the next step may ask the generator for its connection.
    if (!AGenerator)
        throw Exception("None Generator defined in \"TExecute.Create()\"");
    // A connection passed in wins over the generator's. The generator is moved into its field only
    // further down, as it is still needed here.
    FConnection = AConnection ? std::move(AConnection) : AGenerator->Connection();
    if (!FConnection)
        throw Platform::Db::EDatabaseError("Connection is closed");
    FGenerator = std::move(AGenerator);
    // The validator works with the same generator, so its checks and the statements that follow
    // them speak to the same database dialect.
    FValidator = std::make_unique<TValidator>(FGenerator);
    FScript = std::make_unique<Platform::Db::TDBScript>(FConnection);
    // The script runner reports an error through this handler, which keeps the text for
    // ExecuteScript. The handler captures this, so the executor must stay at its address for as
    // long as the runner can call it.
    FScript->SetOnError(
        [this](const std::string&, const std::exception& error) { FScriptError = error.what(); });
}

// Defined here, where the validator and the script runner are complete types, as the deletion
// through unique_ptr requires.
TExecute::~TExecute() = default;

// Gives the other methods a reference they can use without a null test, by throwing when the
// generator has no configuration.
const TConfigure& TExecute::Config() const {
    const TConfigure* configure = FGenerator->Configure();
    if (!configure)
        throw Exception("TConfigure not assigned to the SQL generator");
    return *configure;
}

void TExecute::ExecuteScript(const std::string& ASQL) {
    // A result above zero counts as failure. The exception carries the text the error handler
    // stored last.
    if (FScript->ExecuteAll(ASQL) > 0)
        throw Exception(FScriptError);
}

void TExecute::CreateTable(const TTable& ATable) {
    CreateTable(ATable, std::string());
}

void TExecute::CreateTable(const TTable& ATable, const std::string& AOptions) {
    // Checked before any SQL is written, so a table that already exists stops the call with
    // nothing executed.
    FValidator->TableNotExists(ATable.TableName());
    ExecuteScript(FGenerator->CreateTableStatement(ATable, AOptions));
}

void TExecute::DropTable(const std::string& ATableName) {
    FValidator->TableExists(ATableName);
    ExecuteScript(FGenerator->DropTableStatement(ATableName));
}

void TExecute::AddColumn(const TColumn& AColumn, const std::string& ATableName) {
    AddColumn(AColumn, ATableName, std::string());
}

// The table is checked before the column, so a missing table is reported as such and not as a
// problem with the column. AAfterColumn goes to the generator as given; the shorter overload
// passes it empty.
void TExecute::AddColumn(const TColumn& AColumn, const std::string& ATableName,
                         const std::string& AAfterColumn) {
    FValidator->TableExists(ATableName);
    FValidator->ColumnNotExists(AColumn.ColumnName(), ATableName);
    ExecuteScript(FGenerator->AddColumnStatement(AColumn, ATableName, AAfterColumn));
}

// Makes the same checks as the overload above, but places the column by number instead of by a
// neighbour's name.
void TExecute::AddColumn(const TColumn& AColumn, const std::string& ATableName, int APosition) {
    FValidator->TableExists(ATableName);
    FValidator->ColumnNotExists(AColumn.ColumnName(), ATableName);
    ExecuteScript(FGenerator->AddColumnStatement(AColumn, ATableName, APosition));
}

void TExecute::DropColumn(const std::string& AColumnName, const std::string& ATableName) {
    FValidator->TableExists(ATableName);
    FValidator->ColumnExists(AColumnName, ATableName);
    ExecuteScript(FGenerator->DropColumnStatement(AColumnName, ATableName));
}

// The new name comes first: RenameColumn("B", "A", "T") checks that A exists in T and then asks
// for A to become B.
void TExecute::RenameColumn(const std::string& ANewColumnName, const std::string& AOldColumnName,
                            const std::string& ATableName) {
    FValidator->TableExists(ATableName);
    FValidator->ColumnExists(AOldColumnName, ATableName);
    ExecuteScript(FGenerator->RenameColumnStatement(ANewColumnName, AOldColumnName, ATableName));
}

void TExecute::SetNullableColumn(const std::string& AColumn, const std::string& ATable, bool ANullable) {
    // Only the step to NOT NULL can be refused because of existing data, so only it is checked:
    // the column must still be nullable and must hold no null. Allowing nulls goes straight to the
    // statement.
    if (!ANullable) {
        FValidator->ColumnNullable(AColumn, ATable);
        FValidator->ColumnNotHaveNullValue(AColumn, ATable);
    }
    ExecuteScript(FGenerator->SetNullableColumnStatement(AColumn, ATable, ANullable));
}

void TExecute::AddIndex(const TIndex& AIndex) {
    FValidator->IndexNotExists(AIndex.Name(), AIndex.TableName(), {});
    ExecuteScript(FGenerator->AddIndexStatement(AIndex));
}

// The lookup uses the name and the table only; AUnique matters just for the wording of the
// statement.
void TExecute::DropIndex(const std::string& AIndexName, const std::string& ATableName, bool AUnique) {
    FValidator->IndexExists(AIndexName, ATableName);
    ExecuteScript(FGenerator->DropIndexStatement(AIndexName, ATableName, AUnique));
}

void TExecute::DropIndex(const TIndex& AIndex) {
    DropIndex(AIndex.Name(), AIndex.TableName(), AIndex.Unique());
}

void TExecute::AddPrimaryKey(const TPrimaryKey& APrimaryKey) {
    FValidator->TableExists(APrimaryKey.Table());
    // Each column of the key is checked by itself. With columns A and B where B is missing, A
    // passes and the check on B ends the call before any SQL runs.
    for (const auto& column : APrimaryKey.Columns())
        FValidator->ColumnExists(column, APrimaryKey.Table());
    // Asked by table and not by key name, because a second primary key is impossible whatever its
    // name.
    FValidator->PrimaryKeyNotExists(APrimaryKey.Table());
    ExecuteScript(FGenerator->AddPrimaryKeyStatement(APrimaryKey));
}

void TExecute::DropPrimaryKey(const TPrimaryKey& APrimaryKey) {
    FValidator->TableExists(APrimaryKey.Table());
    FValidator->PrimaryKeyExists(APrimaryKey.Table());
    ExecuteScript(FGenerator->DropPrimaryKeyStatement(APrimaryKey));
}

// The check asks whether the table has a primary key at all; the name given is used only in the
// statement.
void TExecute::DropPrimaryKey(const std::string& APrimaryKeyName, const std::string& ATable) {
    FValidator->TableExists(ATable);
    FValidator->PrimaryKeyExists(ATable);
    ExecuteScript(FGenerator->DropPrimaryKeyStatement(APrimaryKeyName, ATable));
}

// Both tables must exist, but the key's name is looked up under the child table, to which the
// constraint belongs.
void TExecute::AddForeignKey(const TForeignKey& AForeignKey) {
    FValidator->TableExists(AForeignKey.ChildTable());
    FValidator->TableExists(AForeignKey.ParentTable());
    FValidator->ForeignKeyNotExists(AForeignKey.Name(), AForeignKey.ChildTable());
    ExecuteScript(FGenerator->AddForeignKeyStatement(AForeignKey));
}

void TExecute::DropForeignKey(const TForeignKey& AForeignKey) {
    FValidator->TableExists(AForeignKey.ChildTable());
    FValidator->TableExists(AForeignKey.ParentTable());
    FValidator->ForeignKeyExists(AForeignKey.Name(), AForeignKey.ChildTable());
    ExecuteScript(FGenerator->DropForeignKeyStatement(AForeignKey));
}

// With only a name and the child table at hand, the parent table is not checked, unlike in the
// overload that takes a TForeignKey.
void TExecute::DropForeignKey(const std::string& AForeignKeyName, const std::string& AChildTable) {
    FValidator->TableExists(AChildTable);
    FValidator->ForeignKeyExists(AForeignKeyName, AChildTable);
    ExecuteScript(FGenerator->DropForeignKeyStatement(AForeignKeyName, AChildTable));
}

void TExecute::CreateSequence(const TSequence& ASequence) {
    FValidator->SequenceNotExists(ASequence.Name());
    ExecuteScript(FGenerator->CreateSequenceStatement(ASequence));
}

void TExecute::DropSequence(const TSequence& ASequence) {
    FValidator->SequenceExists(ASequence.Name());
    ExecuteScript(FGenerator->DropSequenceStatement(ASequence));
}

// The sequence must already exist; setting a value does not create it.
void TExecute::SetSequenceValue(const TSequence& ASequence, int NewValue) {
    FValidator->SequenceExists(ASequence.Name());
    ExecuteScript(FGenerator->SetSequenceValueStatement(ASequence, NewValue));
}

// Goes to the script without a validator call, so a refusal comes from the database and reaches
// the caller as the text of the script error.
void TExecute::AddCheck(const std::string& ACheckName, const std::string& ATableName,
                        const std::string& ASource) {
    ExecuteScript(FGenerator->AddCheckStatement(ACheckName, ATableName, ASource));
}

void TExecute::DropCheck(const std::string& ACheckName, const std::string& ATableName) {
    ExecuteScript(FGenerator->DropCheckStatement(ACheckName, ATableName));
}

// PostgreSQL refuses to create or drop a database inside a transaction block, so these statements run on
// their own, outside the script runner's transaction, and commit at once.
void TExecute::ExecuteOutsideTransaction(const std::string& ASQL) {
    const auto query = FConnection->CreateQuery();
    // The statement arrives complete and binds no parameters, so the query's parameter check is
    // turned off before it runs.
    query->SetParamCheck(false);
    try {
        query->ExecSQL(ASQL);
    } catch (const std::exception& error) {
        // Rethrown as the type ExecuteScript uses, so callers handle both ways of execution alike.
        // Only the message survives, not the original type.
        throw Exception(error.what());
    }
}

// Does not ask first whether the database exists; a caller who needs to know calls DatabaseExists
// beforehand.
void TExecute::CreateDatabase(const std::string& ADatabaseName) {
    ExecuteOutsideTransaction(FGenerator->CreateDatabaseStatement(ADatabaseName));
}

void TExecute::DropDatabase(const std::string& ADatabaseName) {
    ExecuteOutsideTransaction(FGenerator->DropDatabaseStatement(ADatabaseName));
}

// Extensions run through the script runner like ordinary changes, not on their own like the
// database statements.
void TExecute::InstallExtension(const std::string& AExtensionName) {
    ExecuteScript(FGenerator->InstallExtensionStatement(AExtensionName));
}

void TExecute::RemoveExtension(const std::string& AExtensionName) {
    ExecuteScript(FGenerator->RemoveExtensionStatement(AExtensionName));
}

// This and the questions below return the generator's answer as a bool, whereas the validator's
// checks of the same names interrupt the caller. Migration steps can use them to branch.
bool TExecute::TableExists(const std::string& ATableName) {
    return FGenerator->TableExists(ATableName);
}

bool TExecute::ColumnExists(const std::string& AColumnName, const std::string& ATableName) {
    return FGenerator->ColumnExists(AColumnName, ATableName);
}

bool TExecute::IndexExists(const std::string& AIndexName, const std::string& ATableName) {
    return FGenerator->IndexExists(AIndexName, ATableName);
}

bool TExecute::PrimaryKeyExists(const std::string& APrimaryKeyName, const std::string& ATableName) {
    return FGenerator->PrimaryKeyExists(APrimaryKeyName, ATableName);
}

// Asks for a primary key of whatever name on the table; the overload above asks for one with a
// given name.
bool TExecute::PrimaryKeyExists(const std::string& ATableName) {
    return FGenerator->PrimaryKeyExists(ATableName);
}

bool TExecute::ForeignKeyExists(const std::string& AForeignKeyName, const std::string& AChildTableName) {
    return FGenerator->ForeignKeyExists(AForeignKeyName, AChildTableName);
}

bool TExecute::SequenceExists(const std::string& ASequenceName) {
    return FGenerator->SequenceExists(ASequenceName);
}

bool TExecute::ViewExists(const std::string& AViewName) {
    return FGenerator->ViewExists(AViewName);
}

bool TExecute::ProcedureExists(const std::string& AProcedureName) {
    return FGenerator->ProcedureExists(AProcedureName);
}

bool TExecute::CheckExists(const std::string& ACheckName, const std::string& ATableName) {
    return FGenerator->CheckExists(ACheckName, ATableName);
}

bool TExecute::ColumnNullable(const std::string& AColumn, const std::string& ATable) {
    return FGenerator->ColumnNullable(AColumn, ATable);
}

bool TExecute::ColumnHaveNullValue(const std::string& AColumn, const std::string& ATable) {
    return FGenerator->ColumnHaveNullValue(AColumn, ATable);
}

bool TExecute::ColumnHaveDuplicateValue(const std::string& AColumn, const std::string& ATable) {
    return FGenerator->ColumnHaveDuplicateValue(AColumn, ATable);
}

bool TExecute::DatabaseExists(const std::string& ADatabaseName) {
    return FGenerator->DatabaseExists(ADatabaseName);
}

// The Exists overloads hand over the whole object, so the generator decides which of its
// properties take part in the comparison.
bool TExecute::Exists(const TIndex& AIndex) {
    return FGenerator->Exists(AIndex);
}

bool TExecute::Exists(const TPrimaryKey& APrimaryKey) {
    return FGenerator->Exists(APrimaryKey);
}

bool TExecute::Exists(const TForeignKey& AForeignKey) {
    return FGenerator->Exists(AForeignKey);
}

int TExecute::GetSequenceValue(const TSequence& ASequence) {
    FValidator->SequenceExists(ASequence.Name());
    // A query of its own, released after the read: a statement left prepared would keep the sequence in use.
    const auto query = FConnection->CreateQuery();
    query->SetSQLText(FGenerator->GetSequenceValueStatement(ASequence));
    query->Open();
    // The generator's statement must deliver the value in its first column. It is copied out
    // before the query is closed, since the field belongs to the open result.
    const int value = query->Fields()[0].AsInteger();
    query->Close();
    return value;
}

// Can be called repeatedly: TEngine does so each time it is constructed, and an existing table
// ends the call at once, without a look at its columns or its row.
void TExecute::GenerateSchemaInformation() {
    const TConfigure& configure = Config();
    if (TableExists(configure.VersionTable()))
        return;
    CreateTable(NewTable(configure.VersionTable(),
                         {NewColumn(configure.VersionField(), TDefine::DataTypes::dtINTEGER, false),
                          NewColumn(configure.UpdatingField(), TDefine::DataTypes::dtINTEGER, false)}));
    // Adds the single starting row, with version 0 and the flag down. With the default names the
    // text is INSERT INTO VERSION(CURRENT_VERSION, IS_UPDATING) VALUES(0, 0). The names are
    // inserted unquoted, so they must be valid identifiers as they stand.
    ExecuteScript("INSERT INTO " + configure.VersionTable() + "(" + configure.VersionField() + ", " +
                  configure.UpdatingField() + ") VALUES(0, 0)");
}

// Checks the table and then the field with messages of their own, so the user reads that the
// version could not be obtained and why. The number is returned as the generator gives it; TEngine
// turns negative ones into -1.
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

// TEngine calls this after each finished step, so a run that fails in its third step keeps the
// version recorded after the second.
void TExecute::updateCurrentVersion(int AVersion) {
    const TConfigure& configure = Config();
    FValidator->TableExists(configure.VersionTable());
    FValidator->ColumnExists(configure.VersionField(), configure.VersionTable());
    FGenerator->updateCurrentVersion(AVersion);
}

// TEngine raises the flag before the first step and lowers it at the end or after a failure. The
// checks run each time, so a step that removes the version table or this field makes the lowering
// call throw.
void TExecute::updateIsUpdating(bool AIsUpdating) {
    const TConfigure& configure = Config();
    FValidator->TableExists(configure.VersionTable());
    FValidator->ColumnExists(configure.UpdatingField(), configure.VersionTable());
    FGenerator->updateIsUpdating(AIsUpdating);
}

} // namespace Vantrel::Migration

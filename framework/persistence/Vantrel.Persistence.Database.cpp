// Provisioning of database objects on a PostgreSQL server.
#include "Vantrel.Persistence.Database.h"
#include "Platform.Db.PostgreSQL.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Rtl.Variant.h"
#include "Vantrel.Core.PersistenceExceptions.h"

namespace Vantrel::Persistence {

using Platform::Rtl::Format;
using Platform::Rtl::StringReplaceAll;

namespace {

std::string QuotedIdentifier(const std::string& name) {
    return "\"" + StringReplaceAll(name, "\"", "\"\"") + "\"";
}

std::string QuotedLiteral(const std::string& text) {
    return "'" + StringReplaceAll(text, "'", "''") + "'";
}

} // namespace

std::shared_ptr<IDatabase>
TDatabaseFactory::GetDatabase(std::shared_ptr<Platform::Db::IDBConnection> AConnection,
                              const std::string& ASlug, const Core::TLogAppenderList& ALogAppenders,
                              bool AUseQueueOnLogging) {
    if (!AConnection)
        throw Core::EDBConnectionIsNull(Core::SDBConnectionIsNull);
    const auto dialect = AConnection->SqlDialect();
    if (dialect != "PostgreSQL")
        throw Core::ESqlDialectNotSupported(Core::SqlDialectNotSupportedMessage(dialect));
    return std::make_shared<TPostgresDatabase>(std::move(AConnection), ASlug, ALogAppenders,
                                               AUseQueueOnLogging);
}

TPostgresDatabase::TPostgresDatabase(std::shared_ptr<Platform::Db::IDBConnection> AConnection,
                                     const std::string& ASlug, const Core::TLogAppenderList& ALogAppenders,
                                     bool AUseQueueOnLogging)
    : FConnection(std::move(AConnection)),
      FLogger(Core::TVLogger::Create(ASlug, "PostgresDatabase", AUseQueueOnLogging)) {
    for (const auto& appender : ALogAppenders)
        FLogger->AddAppender(appender);
}

void TPostgresDatabase::Debug(const std::string& AMessage) {
    if (FLogger)
        FLogger->Debug(AMessage);
}

bool TPostgresDatabase::Exists(const char* ACatalog, const char* AColumn, const std::string& AName,
                               const char* AMessage, const char* ACondition) {
    // The name is bound rather than written as a literal: same answer, and no text can change the statement.
    auto query = FConnection->CreateQuery();
    query->SetSQLText(std::string("SELECT COUNT(*) FROM ") + ACatalog + " WHERE " + AColumn + " = :NOME" +
                      ACondition);
    query->ParamByName("NOME").SetValue(AName);
    query->Open();
    const bool found = query->Fields()[0].AsInt64() > 0;
    query->Close();
    if (found)
        Debug(Format(AMessage, {AName}));
    return found;
}

void TPostgresDatabase::Execute(const std::string& ASql) {
    auto query = FConnection->CreateQuery();
    query->SetParamCheck(false);
    query->ExecSQL(ASql);
}

bool TPostgresDatabase::DatabaseExists(const std::string& ADatabaseName) {
    return Exists("pg_database", "datname", ADatabaseName, "Database %s already exists.");
}

bool TPostgresDatabase::UserExists(const std::string& AUserName) {
    return Exists("pg_roles", "rolname", AUserName, "User %s already exists.");
}

// The schemas information_schema.schemata lists (those the current user owns, is a member of the owner of, or
// holds a privilege on), read from the catalogue itself: the view's planning cost the server a few
// milliseconds a call, and a tenant's start asks it for each schema of each module.
bool TPostgresDatabase::SchemaExists(const std::string& ASchemaName) {
    return Exists("pg_namespace n", "n.nspname", ASchemaName, "Schema %s already exists.",
                  " AND (pg_has_role(n.nspowner, 'USAGE') OR has_schema_privilege(n.oid, 'CREATE, USAGE'))");
}

bool TPostgresDatabase::ExtensionExists(const std::string& AExtensionName) {
    return Exists("pg_extension", "extname", AExtensionName, "Extension %s already exists.");
}

void TPostgresDatabase::CreateDatabase(const std::string& ADatabaseName, const std::string& AOwner) {
    // Being a member of the owner role lets a login that may create databases hand one to another role; the
    // membership is taken back whether or not the database could be made.
    const std::string revoke = "REVOKE " + QuotedIdentifier(AOwner) + " FROM CURRENT_USER";
    Execute("GRANT " + QuotedIdentifier(AOwner) + " TO CURRENT_USER");
    try {
        Execute("CREATE DATABASE " + QuotedIdentifier(ADatabaseName) + " OWNER " + QuotedIdentifier(AOwner));
    } catch (...) {
        try {
            Execute(revoke);
        } catch (...) {
        }
        throw;
    }
    Execute(revoke);
    Debug(Format("Database %s created.", {ADatabaseName}));
}

void TPostgresDatabase::CreateUser(const std::string& AUserName, const std::string& APassword) {
    // The statement carries the server's verifier of the password, never the password: statement text reaches
    // the server's log (every failed statement is written there) and any listener of executed commands.
    const std::string verifier = Platform::Db::PostgresPasswordVerifier(*FConnection, AUserName, APassword);
    Execute("CREATE ROLE " + QuotedIdentifier(AUserName) + " LOGIN PASSWORD " + QuotedLiteral(verifier));
    Debug(Format("User %s created.", {AUserName}));
}

void TPostgresDatabase::CreateSchema(const std::string& ASchemaName) {
    Execute("CREATE SCHEMA IF NOT EXISTS " + QuotedIdentifier(ASchemaName));
    Debug(Format("Schema %s created.", {ASchemaName}));
}

void TPostgresDatabase::CreateExtension(const std::string& AExtensionName) {
    Execute("CREATE EXTENSION IF NOT EXISTS " + QuotedIdentifier(AExtensionName));
    Debug(Format("Extension %s created.", {AExtensionName}));
}

} // namespace Vantrel::Persistence

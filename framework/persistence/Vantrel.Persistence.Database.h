// Provisioning of database objects on the server: databases, login roles, schemas and extensions.
#pragma once
#include <memory>
#include <string>
#include "Platform.Db.Connection.h"
#include "Vantrel.Logging.h"

namespace Vantrel::Persistence {

// Checks for and creates databases, login roles, schemas and extensions behind an abstract
// contract, with a PostgreSQL implementation handed out by a static factory. The factory rejects a
// null connection before it looks at the dialect. The existence checks share one catalogue count
// query and the creating calls share one statement runner, all on the connection given at
// construction. Databases and users are created without IF NOT EXISTS, so their existence check
// has to come first; schemas and extensions tolerate a repeat.
class IDatabase {
public:
    virtual ~IDatabase() = default;
    virtual bool DatabaseExists(const std::string& ADatabaseName) = 0;
    virtual void CreateDatabase(const std::string& ADatabaseName, const std::string& AOwner) = 0;
    virtual void CreateUser(const std::string& AUserName, const std::string& APassword) = 0;
    virtual bool UserExists(const std::string& AUserName) = 0;
    virtual bool SchemaExists(const std::string& ASchemaName) = 0;
    virtual void CreateSchema(const std::string& ASchemaName) = 0;
    virtual bool ExtensionExists(const std::string& AExtensionName) = 0;
    virtual void CreateExtension(const std::string& AExtensionName) = 0;
};

class TPostgresDatabase : public IDatabase {
public:
    TPostgresDatabase(std::shared_ptr<Platform::Db::IDBConnection> AConnection, const std::string& ASlug,
                      const Core::TLogAppenderList& ALogAppenders, bool AUseQueueOnLogging);

    bool DatabaseExists(const std::string& ADatabaseName) override;
    // AOwner must name an existing role, because it is granted to the current login before the
    // database is made. PostgreSQL refuses CREATE DATABASE inside a transaction block.
    void CreateDatabase(const std::string& ADatabaseName, const std::string& AOwner) override;
    void CreateUser(const std::string& AUserName, const std::string& APassword) override;
    bool UserExists(const std::string& AUserName) override;
    bool SchemaExists(const std::string& ASchemaName) override;
    void CreateSchema(const std::string& ASchemaName) override;
    bool ExtensionExists(const std::string& AExtensionName) override;
    void CreateExtension(const std::string& AExtensionName) override;

private:
    // Only AName is bound as a parameter; the catalogue, column and condition are spliced into the
    // SQL as written, so they must stay constants. ACondition has to bring its own leading " AND".
    bool Exists(const char* ACatalog, const char* AColumn, const std::string& AName, const char* AMessage,
                const char* ACondition = "");
    void Execute(const std::string& ASql);
    void Debug(const std::string& AMessage);

    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
    std::shared_ptr<Core::IVLogger> FLogger;
};

class TDatabaseFactory {
public:
    TDatabaseFactory() = delete;
    // ESqlDialectNotSupported for any dialect other than PostgreSQL.
    static std::shared_ptr<IDatabase> GetDatabase(std::shared_ptr<Platform::Db::IDBConnection> AConnection,
                                                  const std::string& ASlug,
                                                  const Core::TLogAppenderList& ALogAppenders,
                                                  bool AUseQueueOnLogging);
};

} // namespace Vantrel::Persistence

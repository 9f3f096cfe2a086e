// Test support: the taxation mapping's explorer and fresh embedded databases whose schema is built from it.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Platform::Db {
class IDBConnection;
namespace Testing {
class TTempFirebirdDatabase;
}
} // namespace Platform::Db
namespace Platform::Orm {
class TMappingExplorer;
}

namespace Zuv::Model::Testing {

// A new explorer of the desktop's mapping without the migration steps' model: the classes of this module's
// models "Zuv", "Security" and "Log" and the two classes registered by name. Each call gives its own
// explorer, so that event subscribers of one test never see another's changes.
std::shared_ptr<Platform::Orm::TMappingExplorer> ModelExplorer();

// An empty embedded Firebird database in a temporary folder, brought to the current schema by the schema
// updater over ModelExplorer(), until the migration steps can build it: then the columns that the steps relax
// to NULL (the taker's address) accept NULL and the text columns they widen are widened. Dropped at
// destruction.
class TModelDatabase {
public:
    TModelDatabase();
    ~TModelDatabase();
    TModelDatabase(const TModelDatabase&) = delete;
    TModelDatabase& operator=(const TModelDatabase&) = delete;

    // The explorer the schema was built from.
    const std::shared_ptr<Platform::Orm::TMappingExplorer>& Explorer() const { return FExplorer; }
    // A new connection, already connected.
    std::shared_ptr<Platform::Db::IDBConnection> Connect() const;
    // The commands the schema updater ran.
    const std::vector<std::string>& SchemaCommands() const { return FCommands; }

private:
    std::unique_ptr<Platform::Db::Testing::TTempFirebirdDatabase> FDatabase;
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorer;
    std::vector<std::string> FCommands;
};

} // namespace Zuv::Model::Testing

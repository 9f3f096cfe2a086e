// Test support: fresh embedded Firebird databases at any schema version, built from the base script of
// version 0 and migrated with the real engine, and small helpers to ask them questions.
//
// A database of version N is a copy of a template file. Templates are made once per test executable (under
// the system's temporary folder, named by the executable's path, size and time, under a file lock, so the
// processes that ctest starts in parallel share them): version 0 from the base script, version N by copying
// the greatest template below N and migrating the copy. Later requests copy the file instead of migrating
// again.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Rtl.Variant.h"

namespace Platform::Db::Testing {
class TTempFirebirdDatabase;
}

namespace Zuv::Migrations::Testing {

using Platform::Rtl::TValue;

// The installation key the harness gives the row digests ("ZuvMigraTeste016"), and what it installs before
// any migration runs: that key, every step registered (RegisterMigrations) and a migration host whose
// permission keys are those of the permission tree the container binds, as the program's shell binds its own
// at start, or the harness's small tree below when none is bound (the tests of the layers below the shell).
// Tests that compute digests call the same functions.
extern const char* const TestPrivateKey;
void PrepareMigrations();
// A tree of the product's form, depth first: a root, areas and keys of the screens.
extern const char* const HarnessPermissionKeys[15];

// What one run of the engine reported.
struct RMigrationReport {
    bool Finished = false;  // TMessageFinish arrived
    int ErrorVersion = -1;  // the version reported with the error (-1: before the first step)
    std::string Error;      // the error's message; empty when the run finished
    std::string ErrorClass; // the error's class name when it is a Platform::Rtl::Exception
    std::vector<std::pair<int, std::string>> Logs; // (version, text) of every TMessageLog, in order
    // True when some log of that version has exactly that text.
    bool Logged(int AVersion, const std::string& AText) const;
};

// Runs the real engine (TEngine over the generator that the server's version picks) on the connection up to
// ATargetVersion. Never raises for a failed run: the report says what happened.
RMigrationReport Migrate(const std::shared_ptr<Platform::Db::IDBConnection>& AConnection, int ATargetVersion);

// A fresh embedded database at a schema version, dropped at destruction.
class TMigratedDatabase {
public:
    // A copy of the template of AVersion (0 <= AVersion <= the last registered version).
    explicit TMigratedDatabase(int AVersion);
    ~TMigratedDatabase();
    TMigratedDatabase(const TMigratedDatabase&) = delete;
    TMigratedDatabase& operator=(const TMigratedDatabase&) = delete;

    // The version the database was copied at.
    int Version() const { return FVersion; }
    // A new connection, already connected.
    std::shared_ptr<Platform::Db::IDBConnection> Connect() const;
    // One connection kept by this object for questions and changes (made on first use).
    const std::shared_ptr<Platform::Db::IDBConnection>& Connection();
    // Runs the engine on Connection() up to ATargetVersion.
    RMigrationReport MigrateTo(int ATargetVersion);
    const Platform::Db::TConnectionParams& Params() const;
    const std::filesystem::path& FilePath() const;

private:
    int FVersion;
    std::unique_ptr<Platform::Db::Testing::TTempFirebirdDatabase> FDatabase;
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
};

// The template file of a version, made when missing (see above). No connection may open it.
std::filesystem::path TemplateFile(int AVersion);

// Questions. Parameters bind to the :NAME parameters of the text in the order they first appear.
std::vector<std::vector<TValue>> Rows(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
                                      const std::vector<TValue>& AParams = {});
// The first column of the first row; null without rows.
TValue Scalar(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
              const std::vector<TValue>& AParams = {});
// SELECT COUNT(*) FROM ATable [WHERE AWhere].
std::int64_t Count(Platform::Db::IDBConnection& AConnection, const std::string& ATable,
                   const std::string& AWhere = {}, const std::vector<TValue>& AParams = {});
// Runs one statement (committed at once outside a transaction).
void Exec(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
          const std::vector<TValue>& AParams = {});

// Catalogue: the table's columns in position order; the column's type as "INTEGER", "VARCHAR(20)",
// "NUMERIC(15,2)", "DATE", "TIMESTAMP", "BLOB TEXT", ...; whether it accepts NULL. Names are upper case.
std::vector<std::string> Columns(Platform::Db::IDBConnection& AConnection, const std::string& ATable);
std::string ColumnType(Platform::Db::IDBConnection& AConnection, const std::string& ATable,
                       const std::string& AColumn);
bool ColumnNullable(Platform::Db::IDBConnection& AConnection, const std::string& ATable,
                    const std::string& AColumn);
bool TableExists(Platform::Db::IDBConnection& AConnection, const std::string& ATable);
bool ColumnExists(Platform::Db::IDBConnection& AConnection, const std::string& ATable,
                  const std::string& AColumn);
// Constraints (primary key, foreign key, unique, check) of the table by name; indexes by name.
bool ConstraintExists(Platform::Db::IDBConnection& AConnection, const std::string& ATable,
                      const std::string& AName);
bool IndexExists(Platform::Db::IDBConnection& AConnection, const std::string& ATable,
                 const std::string& AName);
bool SequenceExists(Platform::Db::IDBConnection& AConnection, const std::string& AName);
bool ProcedureExists(Platform::Db::IDBConnection& AConnection, const std::string& AName);
bool ViewExists(Platform::Db::IDBConnection& AConnection, const std::string& AName);
// The recorded version and the migration flag of the version table.
int RecordedVersion(Platform::Db::IDBConnection& AConnection);
bool UpdatingFlag(Platform::Db::IDBConnection& AConnection);

} // namespace Zuv::Migrations::Testing

// Brings a database's structure up to a mapping: creates the schemas, tables, columns, sequences and keys it
// lacks.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Platform.Orm.Mapping.h"

namespace Platform::Db {
class IDBConnection;
}

namespace Platform::Orm {

// Works on one connection (Firebird 3 or PostgreSQL) over the classes of one explorer. It only adds: what the
// catalogue already has is left as it is, and no column, key or row is ever dropped or altered, so running it
// twice in a row runs no command the second time. Several classes mapping one table add up to one table.
//
// A column missing from a table that already has rows is added without NOT NULL: there is no value to give
// the rows that exist, and the program writes a value for every row it makes anyway. A missing column of an
// empty table is added as declared.
//
// Constraint names are made from the table (PK_<TABLE>, UK_/FK_<TABLE>_<digest of the columns>) and shortened
// with a digest where the database's name limit requires. With IgnoreConstraintName a key already present
// over the same columns counts whatever its name; without it only a key of the name made here counts.
//
// A foreign key is made for each many-to-one association whose target is mapped in the explorer and whose
// referenced columns are the target's key or one of its unique keys (the only columns a database can refer
// to). The columns a detail list joins on lead an index (Firebird makes one with the foreign key; on
// PostgreSQL an index "IX_<TABLE>_<digest>" is made when none leads with them).
class TDatabaseManager {
public:
    // A null explorer means TMappingExplorer::Default().
    explicit TDatabaseManager(std::shared_ptr<Platform::Db::IDBConnection> connection,
                              std::shared_ptr<TMappingExplorer> explorer = nullptr);
    ~TDatabaseManager();
    TDatabaseManager(const TDatabaseManager&) = delete;
    TDatabaseManager& operator=(const TDatabaseManager&) = delete;

    bool IgnoreConstraintName() const { return FIgnoreConstraintName; }
    void SetIgnoreConstraintName(bool value) { FIgnoreConstraintName = value; }

    // Creates what is missing and returns the commands it ran, in order (none when nothing was missing).
    // EMappingError for a name of the mapping that is not a plain identifier or for a schema on Firebird;
    // database errors pass through unchanged.
    std::vector<std::string> UpdateDatabase();

private:
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
    std::shared_ptr<TMappingExplorer> FExplorer;
    bool FIgnoreConstraintName = false;
};

// While one lives on a thread, the PostgreSQL runs of TDatabaseManager on that thread share one reading of
// the catalogue: the first run reads every schema of its database (schemas, sequences, tables with their
// columns, keys, indexes) in the few queries a run makes anyway, and the runs after it take that reading
// instead of asking again, as long as the thread has sent no statement that may change a structure since
// (Platform::Db::ThreadMetadataChanges) and they work on the same database. A run that finds a difference and
// changes something reads again what it needs after its change, as without the scope, and the next run reads
// the catalogue anew. For a series of updates of one database on one thread (a tenant's modules at a start),
// where no other connection changes that database's structure meanwhile.
class TSchemaCatalogueScope {
public:
    TSchemaCatalogueScope();
    ~TSchemaCatalogueScope();
    TSchemaCatalogueScope(const TSchemaCatalogueScope&) = delete;
    TSchemaCatalogueScope& operator=(const TSchemaCatalogueScope&) = delete;

    struct TState;
    TState* State() const { return FState.get(); }

private:
    std::unique_ptr<TState> FState;
    TSchemaCatalogueScope* FOuter;
};

} // namespace Platform::Orm

// The database metadata contract: which tables refer to a table and how many rows depend on a row.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Platform.Rtl.Variant.h"
#include "Vantrel.Core.PersistenceTypes.h"

namespace Vantrel::Persistence {

using Core::RNumberOfDependenteRecords;
using Core::RTableColumn;

// Models foreign keys as pairs of table and column and splits the work on them between two
// contracts. A builder supplies the constraints and row counts of a table; the metadata contract
// turns them into plain columns, filtered counts or a text. In both, master tables are the ones a
// table refers to and detail tables the ones that refer to it.
struct RForeignKeyConstraint {
    RTableColumn Pk; // the referenced table and its key column
    RTableColumn Fk; // the referring table and its column
    bool CascadeOnDelete = false;
};

struct RTableMetadata {
    std::string Table;
    // Here Table is the Fk side and the other table stands in Pk; in DetailTables it is the other
    // way round.
    std::vector<RForeignKeyConstraint> MasterTables;
    std::vector<RForeignKeyConstraint> DetailTables;
};

class IDatabaseMetadataBuilder {
public:
    virtual ~IDatabaseMetadataBuilder() = default;
    virtual std::vector<RForeignKeyConstraint> GetMasterTables(const std::string& ATable) = 0;
    virtual std::vector<RForeignKeyConstraint> GetDetailTables(const std::string& ATable) = 0;
    virtual std::vector<RNumberOfDependenteRecords>
    GetNumberOfDependenteRecords(const std::string& ATable, const Platform::Rtl::TValue& IdValue,
                                 bool ACascadeOnDelete) = 0;
};

class IDatabaseMetadata {
public:
    virtual ~IDatabaseMetadata() = default;
    virtual bool HasDetailTables(const std::string& ATable) = 0;
    virtual std::vector<RTableColumn> MasterTables(const std::string& ATable) = 0;
    virtual std::vector<RTableColumn> DetailTables(const std::string& ATable) = 0;
    // AOnlyMoreThenZero drops entries whose count is 0; ACascadeOnDelete adds the constraints that
    // delete in cascade.
    virtual std::vector<RNumberOfDependenteRecords> NumberOfDependenteRecords(const std::string& ATable,
                                                                              const Platform::Rtl::TValue& Id,
                                                                              bool AOnlyMoreThenZero,
                                                                              bool ACascadeOnDelete) = 0;
    virtual std::string NumberOfDependenteRecordsText(const std::string& ATable,
                                                      const Platform::Rtl::TValue& Id, bool AShowColumns) = 0;
};

} // namespace Vantrel::Persistence

// Database metadata over the Firebird catalogue: foreign keys of a table and the rows that depend on a row.
#pragma once
#include <map>
#include <memory>
#include "Platform.Db.Query.h"
#include "Vantrel.Persistence.Metadata.Interfaces.h"

namespace Vantrel::Persistence {

class TFirebirdMetadataBuilder : public IDatabaseMetadataBuilder {
public:
    explicit TFirebirdMetadataBuilder(std::shared_ptr<Platform::Db::IDBConnection> AConnection);
    std::vector<RForeignKeyConstraint> GetMasterTables(const std::string& ATable) override;
    std::vector<RForeignKeyConstraint> GetDetailTables(const std::string& ATable) override;
    // Per referring table and column, the rows whose column equals IdValue; constraints that delete in
    // cascade are counted only when ACascadeOnDelete (they do not stop a delete).
    std::vector<RNumberOfDependenteRecords> GetNumberOfDependenteRecords(const std::string& ATable,
                                                                         const Platform::Rtl::TValue& IdValue,
                                                                         bool ACascadeOnDelete) override;

private:
    std::vector<RForeignKeyConstraint> Constraints(const std::string& ATable, bool AMaster);
    std::shared_ptr<Platform::Db::IDBConnection> FConnection;
};

class TDatabaseMetadata : public IDatabaseMetadata {
public:
    // ESqlDialectNotSupported for any dialect other than Firebird.
    explicit TDatabaseMetadata(std::shared_ptr<Platform::Db::IDBConnection> AConnection);
    // For a builder of one's own (tests, other catalogues).
    explicit TDatabaseMetadata(std::shared_ptr<IDatabaseMetadataBuilder> ABuilder);

    bool HasDetailTables(const std::string& ATable) override;
    std::vector<RTableColumn> MasterTables(const std::string& ATable) override;
    std::vector<RTableColumn> DetailTables(const std::string& ATable) override;
    std::vector<RNumberOfDependenteRecords> NumberOfDependenteRecords(const std::string& ATable,
                                                                      const Platform::Rtl::TValue& Id,
                                                                      bool AOnlyMoreThenZero,
                                                                      bool ACascadeOnDelete) override;
    std::string NumberOfDependenteRecordsText(const std::string& ATable, const Platform::Rtl::TValue& Id,
                                              bool AShowColumns) override;

private:
    const RTableMetadata& GetTable(const std::string& ATable);
    std::shared_ptr<IDatabaseMetadataBuilder> FMetadataBuilder;
    std::map<std::string, RTableMetadata> FTables;
};

} // namespace Vantrel::Persistence

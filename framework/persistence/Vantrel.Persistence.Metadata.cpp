// Database metadata over the Firebird catalogue.
#include "Vantrel.Persistence.Metadata.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Core.PersistenceExceptions.h"

namespace Vantrel::Persistence {

namespace {

// One row per column pair of a foreign key; the referring side is "rc", the referenced side "rp".
const char* const SConstraintsSql =
    "SELECT TRIM(rc.RDB$RELATION_NAME) AS FK_TABLE, TRIM(sf.RDB$FIELD_NAME) AS FK_COLUMN,\n"
    "       TRIM(rp.RDB$RELATION_NAME) AS PK_TABLE, TRIM(sp.RDB$FIELD_NAME) AS PK_COLUMN,\n"
    "       TRIM(ref.RDB$DELETE_RULE) AS DELETE_RULE\n"
    "FROM RDB$RELATION_CONSTRAINTS rc\n"
    "JOIN RDB$REF_CONSTRAINTS ref ON ref.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME\n"
    "JOIN RDB$RELATION_CONSTRAINTS rp ON rp.RDB$CONSTRAINT_NAME = ref.RDB$CONST_NAME_UQ\n"
    "JOIN RDB$INDEX_SEGMENTS sf ON sf.RDB$INDEX_NAME = rc.RDB$INDEX_NAME\n"
    "JOIN RDB$INDEX_SEGMENTS sp ON sp.RDB$INDEX_NAME = rp.RDB$INDEX_NAME\n"
    "                         AND sp.RDB$FIELD_POSITION = sf.RDB$FIELD_POSITION\n"
    "WHERE rc.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND ";

// Firebird folds an unquoted name to upper case, so a mixed-case table would not be found without
// the quotes. A quote inside the name is doubled: A"B becomes "A""B".
std::string QuoteIdentifier(const std::string& name) {
    return "\"" + Platform::Rtl::StringReplaceAll(name, "\"", "\"\"") + "\"";
}

} // namespace

TFirebirdMetadataBuilder::TFirebirdMetadataBuilder(std::shared_ptr<Platform::Db::IDBConnection> AConnection)
    : FConnection(std::move(AConnection)) {}

// AMaster picks the side of the foreign key that ATable is matched on: true finds the keys ATable
// declares, false the keys of other tables that point at it. A self-referring table shows up in
// both.
std::vector<RForeignKeyConstraint> TFirebirdMetadataBuilder::Constraints(const std::string& ATable,
                                                                         bool AMaster) {
    auto query = FConnection->CreateQuery();
    // The order keeps the columns of a multi-column key together and in key order, one entry per
    // column pair.
    query->SetSQLText(std::string(SConstraintsSql) +
                      (AMaster ? "rc.RDB$RELATION_NAME = :TABELA\n" : "rp.RDB$RELATION_NAME = :TABELA\n") +
                      "ORDER BY rc.RDB$CONSTRAINT_NAME, sf.RDB$FIELD_POSITION");
    // The name is compared with the catalogue as given. Firebird stores names created without
    // quotes in upper case, so "orders" finds nothing for a table ORDERS and the result is empty,
    // with no error.
    query->ParamByName("TABELA").SetValue(ATable);
    query->Open();
    std::vector<RForeignKeyConstraint> result;
    for (; !query->Eof(); query->Next()) {
        RForeignKeyConstraint constraint;
        constraint.Fk = {query->FieldByName("FK_TABLE").AsString(),
                         query->FieldByName("FK_COLUMN").AsString()};
        constraint.Pk = {query->FieldByName("PK_TABLE").AsString(),
                         query->FieldByName("PK_COLUMN").AsString()};
        // Any other delete rule, such as RESTRICT or SET NULL, leaves the flag false.
        constraint.CascadeOnDelete =
            Platform::Rtl::SameText(query->FieldByName("DELETE_RULE").AsString(), "CASCADE");
        result.push_back(std::move(constraint));
    }
    return result;
}

std::vector<RForeignKeyConstraint> TFirebirdMetadataBuilder::GetMasterTables(const std::string& ATable) {
    return Constraints(ATable, true);
}

std::vector<RForeignKeyConstraint> TFirebirdMetadataBuilder::GetDetailTables(const std::string& ATable) {
    return Constraints(ATable, false);
}

// Runs one COUNT query per detail constraint, straight from the catalogue on each call, so the
// figures are not cached.
std::vector<RNumberOfDependenteRecords> TFirebirdMetadataBuilder::GetNumberOfDependenteRecords(
    const std::string& ATable, const Platform::Rtl::TValue& IdValue, bool ACascadeOnDelete) {
    std::vector<RNumberOfDependenteRecords> result;
    for (const auto& constraint : GetDetailTables(ATable)) {
        // With ACascadeOnDelete false, a table ITEMS whose key to ORDERS cascades gets no entry at
        // all, not an entry with count 0.
        if (constraint.CascadeOnDelete && !ACascadeOnDelete)
            continue;
        // Table and column names come from the catalogue; the key is bound.
        auto query = FConnection->CreateQuery();
        query->SetSQLText("SELECT COUNT(*) FROM " + QuoteIdentifier(constraint.Fk.Table) + " WHERE " +
                          QuoteIdentifier(constraint.Fk.Column) + " = :ID");
        query->ParamByName("ID").SetValue(IdValue);
        query->Open();
        // COUNT(*) without grouping returns exactly one row, so the field is read without testing
        // Eof.
        result.push_back({constraint.Fk, query->Fields()[0].AsInteger()});
    }
    return result;
}

TDatabaseMetadata::TDatabaseMetadata(std::shared_ptr<Platform::Db::IDBConnection> AConnection) {
    if (!AConnection)
        throw Core::EDBConnectionIsNull(Core::SDBConnectionIsNull);
    // The dialect is read before the connection is moved into the builder below; after that move
    // AConnection is empty.
    const auto dialect = AConnection->SqlDialect();
    if (dialect != "Firebird")
        throw Core::ESqlDialectNotSupported(Platform::Rtl::Format(
            "Não existe classe que implementeSql Dialect \"%s\" not supported", {dialect}));
    FMetadataBuilder = std::make_shared<TFirebirdMetadataBuilder>(std::move(AConnection));
}

TDatabaseMetadata::TDatabaseMetadata(std::shared_ptr<IDatabaseMetadataBuilder> ABuilder)
    : FMetadataBuilder(std::move(ABuilder)) {}

// Fills the cache on the first request for a table and answers later ones from it. Entries are not
// refreshed, so a foreign key created afterwards stays unseen by this object. The name is the key
// as written: two spellings of one table get two entries.
const RTableMetadata& TDatabaseMetadata::GetTable(const std::string& ATable) {
    auto found = FTables.find(ATable);
    if (found == FTables.end()) {
        RTableMetadata entry;
        entry.Table = ATable;
        entry.MasterTables = FMetadataBuilder->GetMasterTables(ATable);
        entry.DetailTables = FMetadataBuilder->GetDetailTables(ATable);
        // The entry is stored after both catalogue queries have succeeded; if one throws, nothing
        // is cached and the next call tries again. Adding to a std::map leaves existing elements
        // in place, so references handed out earlier stay valid.
        found = FTables.emplace(ATable, std::move(entry)).first;
    }
    return found->second;
}

bool TDatabaseMetadata::HasDetailTables(const std::string& ATable) {
    return !GetTable(ATable).DetailTables.empty();
}

std::vector<RTableColumn> TDatabaseMetadata::MasterTables(const std::string& ATable) {
    std::vector<RTableColumn> result;
    for (const auto& constraint : GetTable(ATable).MasterTables)
        result.push_back(constraint.Pk);
    return result;
}

std::vector<RTableColumn> TDatabaseMetadata::DetailTables(const std::string& ATable) {
    std::vector<RTableColumn> result;
    for (const auto& constraint : GetTable(ATable).DetailTables)
        result.push_back(constraint.Fk);
    return result;
}

std::vector<RNumberOfDependenteRecords>
TDatabaseMetadata::NumberOfDependenteRecords(const std::string& ATable, const Platform::Rtl::TValue& Id,
                                             bool AOnlyMoreThenZero, bool ACascadeOnDelete) {
    auto counts = FMetadataBuilder->GetNumberOfDependenteRecords(ATable, Id, ACascadeOnDelete);
    std::vector<RNumberOfDependenteRecords> result;
    if (!HasDetailTables(ATable))
        return result;
    // Zero counts pass when AOnlyMoreThenZero is false. Moving from counts is fine because the
    // vector is local and not read again.
    for (auto& entry : counts)
        if (entry.RecordCount > 0 || !AOnlyMoreThenZero)
            result.push_back(std::move(entry));
    return result;
}

// Makes one entry per referring column that has dependent rows. With AShowColumns, 12 rows in
// ITEMS by ORDER_ID give "ITEMS (ORDER_ID)   (12)" and a carriage return. The text is empty when
// nothing depends on the row.
std::string TDatabaseMetadata::NumberOfDependenteRecordsText(const std::string& ATable,
                                                             const Platform::Rtl::TValue& Id,
                                                             bool AShowColumns) {
    std::string text;
    // The arguments true and false leave out zero counts and constraints that delete in cascade.
    for (const auto& entry : NumberOfDependenteRecords(ATable, Id, true, false)) {
        text += entry.DetailTable.Table;
        if (AShowColumns)
            text += " (" + entry.DetailTable.Column + ")";
        text += "   (" + Platform::Rtl::FormatFloat("#,0", static_cast<double>(entry.RecordCount)) + ")\r";
    }
    return text;
}

} // namespace Vantrel::Persistence

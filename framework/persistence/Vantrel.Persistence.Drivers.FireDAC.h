// The query object over the database layer's query; procedure calls come from TSQLBuilder.
#pragma once
#include "Vantrel.Persistence.Drivers.Interfaces.h"
#include "Vantrel.Persistence.SqlBuilder.h"

namespace Vantrel::Persistence {

// Implements the query contract by pairing a shared connection with a query it owns alone.
// SetConnection replaces both together, so the query in use always comes from the connection that
// GetConnection returns. The record-count mode is held beside them because it must outlive each
// replaced query.
class TFireDacQuery : public IQuery {
public:
    explicit TFireDacQuery(std::shared_ptr<IDBConnection> AConnection, bool ARecordCountModeTotal = false);
    ~TFireDacQuery() override;

    // A new query on the connection; record-count mode "visible" unless asked for the total.
    static IQueryPtr New(std::shared_ptr<IDBConnection> AConnection, bool ARecordCountModeTotal = false);

    void Close() override;
    void Open() override;
    void ExecSQL() override;
    void ExecSQL(std::string_view ASQL) override;
    // The reference is good only until the next SetConnection or the end of this object, as either
    // destroys the query behind it.
    Platform::Db::IDBQuery& getDataset() override;
    std::shared_ptr<IDBConnection> GetConnection() const override;
    bool GetActive() const override;
    int GetRecordCount() override;
    const std::vector<std::string>& GetSQL() const override;
    Platform::Rtl::TValue getParamValue(std::string_view Name) override;
    Platform::Rtl::TValue getParamValue(int Index) override;
    std::string getParamName(int Index) override;
    int GetParamCount() override;
    TFields& GetFields() override;
    bool GetRecordCountModeTotal() const override;
    // Raises EDBConnectionIsNull on a null connection, before anything is changed; the constructor
    // raises the same way.
    void SetConnection(std::shared_ptr<IDBConnection> Value) override;
    void SetActive(bool Value) override;
    void SetSQL(const std::vector<std::string>& Value) override;
    void setParamValue(std::string_view Name, const Platform::Rtl::TValue& Value) override;
    void setParamValue(int Index, const Platform::Rtl::TValue& Value) override;
    void SetRecordCountModeTotal(bool Value) override;
    void ExecuteProcedure(std::string_view AProcName,
                          const std::vector<Platform::Rtl::TValue>& AParamValues) override;

private:
    Platform::Db::IDBQuery& Query();
    const Platform::Db::IDBQuery& Query() const;

    std::shared_ptr<IDBConnection> FConnection;
    // Declared after FConnection so that it is destroyed first, while the connection is still
    // held.
    std::unique_ptr<Platform::Db::IDBQuery> FQuery;
    bool FRecordCountModeTotal;
};

} // namespace Vantrel::Persistence

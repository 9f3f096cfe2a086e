// The query object contract: SQL text of the program's own on a connection, beside the mapper.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Db.Query.h"

namespace Vantrel::Persistence {

using Platform::Db::IDBConnection;
using Platform::Db::TFields;

class IQuery {
public:
    virtual ~IQuery() = default;
    virtual void Close() = 0;
    virtual void Open() = 0;
    virtual void ExecSQL() = 0;
    // Closes the query, makes ASQL the only line and runs it.
    virtual void ExecSQL(std::string_view ASQL) = 0;
    // The query as a data set: navigation, fields, record count.
    virtual Platform::Db::IDBQuery& getDataset() = 0;
    virtual std::shared_ptr<IDBConnection> GetConnection() const = 0;
    virtual bool GetActive() const = 0;
    virtual int GetRecordCount() = 0;
    virtual const std::vector<std::string>& GetSQL() const = 0;
    virtual Platform::Rtl::TValue getParamValue(std::string_view Name) = 0;
    virtual Platform::Rtl::TValue getParamValue(int Index) = 0;
    virtual std::string getParamName(int Index) = 0;
    virtual int GetParamCount() = 0;
    virtual TFields& GetFields() = 0;
    virtual bool GetRecordCountModeTotal() const = 0;
    virtual void SetConnection(std::shared_ptr<IDBConnection> Value) = 0;
    virtual void SetActive(bool Value) = 0;
    virtual void SetSQL(const std::vector<std::string>& Value) = 0;
    virtual void setParamValue(std::string_view Name, const Platform::Rtl::TValue& Value) = 0;
    virtual void setParamValue(int Index, const Platform::Rtl::TValue& Value) = 0;
    virtual void SetRecordCountModeTotal(bool Value) = 0;
    virtual void ExecuteProcedure(std::string_view AProcName,
                                  const std::vector<Platform::Rtl::TValue>& AParamValues) = 0;
};

using IQueryPtr = std::shared_ptr<IQuery>;

} // namespace Vantrel::Persistence

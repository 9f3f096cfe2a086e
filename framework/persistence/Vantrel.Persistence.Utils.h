// Questions to the database server and about a connection: sequence values, server date and time, version,
// connection copies, parameters and the path text.
#pragma once
#include <memory>
#include <string>
#include "Platform.Rtl.DateTime.h"
#include "Vantrel.Persistence.Drivers.Interfaces.h"

namespace Vantrel::Persistence {

struct RDBConnectionParams {
    std::string Hostname;
    std::string Database;
    std::string User;
    std::string Password;
    int Port = 0;
};

class TPersistenceUtils {
public:
    TPersistenceUtils() = delete;

    // Next value of a generator (advancing it by 1) when AIncValue, else its current value. The name is
    // written into the statement, so it must be a plain identifier (Platform::Db::EInvalidIdentifier
    // otherwise).
    static int SequenceValue(const std::shared_ptr<IDBConnection>& AConnection,
                             const std::string& ASequenceName, bool AIncValue);
    static void SetSequenceValue(const std::shared_ptr<IDBConnection>& AConnection,
                                 const std::string& ASequenceName, int AValue);
    // Today's date, the current date and time and the product and version text of the server; the given
    // query's lines are replaced and it is left open.
    static Platform::Rtl::TDateTime getData(IQuery& query);
    static Platform::Rtl::TDateTime getDataHora(IQuery& query);
    static std::string getVersaoBanco(IQuery& query);
    // A new, unconnected connection with the same settings; the caller owns it.
    static std::shared_ptr<IDBConnection> CloneConnection(const std::shared_ptr<IDBConnection>& AConnection);
    static RDBConnectionParams GetDBConnectionParams(const std::shared_ptr<IDBConnection>& AConnection);
    static void SetDBConnectionParams(const std::shared_ptr<IDBConnection>& AConnection,
                                      const RDBConnectionParams& AConnectionParams);
    // "server/port:database".
    static std::string getPathBanco(const std::shared_ptr<IDBConnection>& AConnection);
};

} // namespace Vantrel::Persistence

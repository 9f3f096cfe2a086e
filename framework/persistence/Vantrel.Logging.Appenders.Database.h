// The log appender that saves the log record carried by an event into the log tables.
#pragma once
#include <memory>
#include "Platform.Db.Pool.h"
#include "Vantrel.Logging.Appenders.h"
#include "Vantrel.Persistence.Interfaces.h"

namespace Platform::Orm {
class TMappingExplorer;
}

namespace Vantrel::Persistence {

class TLog;

class TSaveLogInDatabaseAppender : public Vantrel::Core::TVLogAppenderBase {
public:
    // The explorer of the log model; none means the mapper's default.
    TSaveLogInDatabaseAppender(std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                               std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer);

    // The records of a run in one transaction a connection, with INSERTs of many rows: a long run is shared
    // among a few of the pool's connections, written side by side. When a transaction fails, its records are
    // written again one by one, so that one bad record loses only itself.
    void SendAll(const std::vector<const Vantrel::Core::TLogEvent*>& events) override;

protected:
    // Events without a log record are not written; the record stays the logger's.
    void DoSend(const Vantrel::Core::TLogEvent& event) override;

private:
    void SaveEach(const std::vector<TLog*>& records, std::size_t first, std::size_t end);
    std::shared_ptr<Platform::Db::IDBConnectionPool> FConnectionPool;
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorer;
};

} // namespace Vantrel::Persistence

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

class TSaveLogInDatabaseAppender : public Vantrel::Core::TVLogAppenderBase {
public:
    // The explorer of the log model; none means the mapper's default.
    TSaveLogInDatabaseAppender(std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                               std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer);

protected:
    // Events without a log record are not written; the record stays the logger's.
    void DoSend(const Vantrel::Core::TLogEvent& event) override;

private:
    std::shared_ptr<Platform::Db::IDBConnectionPool> FConnectionPool;
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorer;
};

}

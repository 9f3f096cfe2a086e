// The log appender that saves the log record carried by an event into the log tables.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    // Records kept while the database cannot be reached, at most (by count and by the size of their texts);
    // beyond, records are dropped and counted.
    static constexpr std::size_t MaxKept = 100000;
    static constexpr std::size_t MaxKeptBytes = 64 * 1024 * 1024;

    // The explorer of the log model; none means the mapper's default.
    TSaveLogInDatabaseAppender(std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                               std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer);
    // Ends the writing of the kept records (those still kept are lost with the process).
    ~TSaveLogInDatabaseAppender() override;

    // The records of a run in one transaction a connection, with INSERTs of many rows: a long run is shared
    // among a few of the pool's connections, written side by side. When a transaction fails, its records are
    // written again one by one, so that one bad record loses only itself. While the database cannot be
    // reached (no connection, or the session lost) the records are copied and kept, in order, and written by
    // a thread of the appender's own once it answers again; the records after them wait behind them.
    void SendAll(const std::vector<const Vantrel::Core::TLogEvent*>& events) override;

    // Where the appender tells the operator, once each, that the database stopped answering (with the
    // driver's text) and that it answers again (with the records written meanwhile and those dropped); by
    // default the standard error. It is never called on the writer of the loggers, so it may log.
    using TReporter = std::function<void(Vantrel::Core::TLogLevel, const std::string&)>;
    static void SetReporter(TReporter AReporter);

    // The records kept now, for an outage's end to be waited on.
    std::size_t Kept() const;
    // Waits until no record is kept (at most the time given); whether none is.
    bool WaitUntilWritten(std::chrono::milliseconds ATimeout) const;

protected:
    // Events without a log record are not written; the record stays the logger's.
    void DoSend(const Vantrel::Core::TLogEvent& event) override;

private:
    // Writes the records; those that the database did not take because it cannot be reached are given back,
    // in order (with the driver's text in AFailure).
    std::vector<TObjectRef> Write(const std::vector<TObjectRef>& ARecords, std::string& AFailure);
    std::vector<TObjectRef> SaveEach(const std::vector<TObjectRef>& ARecords, std::size_t first,
                                     std::size_t end, std::string& AFailure);
    // Under FLock: copies of the records join the kept ones, as far as there is room.
    void Keep(const std::vector<TObjectRef>& ARecords);
    void WriteKept();
    void Report(Vantrel::Core::TLogLevel ALevel, const std::string& AText);

    std::shared_ptr<Platform::Db::IDBConnectionPool> FConnectionPool;
    std::shared_ptr<Platform::Orm::TMappingExplorer> FExplorer;

    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    // Copies of the records the database did not take, oldest first; while there are any, new ones join
    // them.
    std::deque<TObjectRef> FKept;
    std::size_t FKeptBytes = 0;
    std::size_t FWrittenLate = 0; // of this outage, written once the database answered
    std::size_t FDropped = 0;     // of this outage, dropped for want of room
    bool FStopping = false;
    std::thread FWriter;
    bool FWriterRunning = false;
};

} // namespace Vantrel::Persistence

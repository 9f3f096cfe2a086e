// Saving log records through a non-owning generic DAO on a pooled connection.
#include "Vantrel.Logging.Appenders.Database.h"

#include <algorithm>
#include <typeindex>
#include "Log.Entidades.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Persistence.DAO.h"

namespace Vantrel::Persistence {

namespace {
// The record as an entity of one mapped class; the logger keeps the record, so the reference does not own it.
TObjectRef RecordAs(void* instance, std::type_index cls) {
    return TObjectRef{std::shared_ptr<void>(std::shared_ptr<void>(), instance), cls};
}
} // namespace

TSaveLogInDatabaseAppender::TSaveLogInDatabaseAppender(
    std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
    std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer)
    : FConnectionPool(std::move(AConnectionPool)), FExplorer(std::move(AExplorer)) {}

void TSaveLogInDatabaseAppender::DoSend(const Vantrel::Core::TLogEvent& event) {
    auto* record = dynamic_cast<TLog*>(event.DataObject.get());
    if (!record)
        return;
    // The mapper writes the "LOG" row and the row of the record's own kind in one transaction of its own.
    TGenericDAO<> dao(false, FConnectionPool->GetConnection(), FExplorer);
    dao.Save(RecordAs(dynamic_cast<void*>(record), typeid(*record)));
}

namespace {
// A run is shared among at most this many connections, each taking at least MinimumShare records (the pool's
// ten idle connections hold them). Eight write somewhat more than four; beyond that the writers mostly wait
// on one another inside the database, whose inserts into one table and its key share the same last pages.
constexpr std::size_t MaximumWriters = 8;
constexpr std::size_t MinimumShare = 64;
} // namespace

void TSaveLogInDatabaseAppender::SendAll(const std::vector<const Vantrel::Core::TLogEvent*>& events) {
    std::vector<TLog*> records;
    records.reserve(events.size());
    for (const auto* event : events)
        if (IsEnabled(event->Level, event->EventType))
            if (auto* record = dynamic_cast<TLog*>(event->DataObject.get()))
                records.push_back(record);
    if (records.empty())
        return;
    const std::size_t writers = std::clamp<std::size_t>(records.size() / MinimumShare, 1, MaximumWriters);
    const std::size_t share = (records.size() + writers - 1) / writers;
    std::vector<std::shared_ptr<Platform::Rtl::TTask::ITask>> others;
    for (std::size_t first = share; first < records.size(); first += share)
        others.push_back(
            Platform::Rtl::TTask::Run([this, &records, first, end = std::min(records.size(), first + share)] {
                SaveEach(records, first, end);
            }));
    SaveEach(records, 0, std::min(records.size(), share));
    for (const auto& task : others)
        task->Wait();
}

void TSaveLogInDatabaseAppender::SaveEach(const std::vector<TLog*>& records, std::size_t first,
                                          std::size_t end) {
    if (end - first > 1) {
        try {
            auto connection = FConnectionPool->GetConnection();
            auto transaction = connection->BeginTransaction();
            {
                TGenericDAO<> dao(false, connection, FExplorer);
                std::vector<TObjectRef> share;
                share.reserve(end - first);
                for (std::size_t i = first; i < end; ++i)
                    share.push_back(RecordAs(dynamic_cast<void*>(records[i]), typeid(*records[i])));
                // The same rows as one save a record, a few statements a table.
                dao.Manager().InsertAll(share);
            }
            transaction->Commit();
            return;
        } catch (...) {
            // Rolled back with the transaction's handle: every record of the share is written again below.
        }
    }
    for (std::size_t i = first; i < end; ++i)
        try {
            TGenericDAO<> dao(false, FConnectionPool->GetConnection(), FExplorer);
            dao.Save(RecordAs(dynamic_cast<void*>(records[i]), typeid(*records[i])));
        } catch (...) {
            Vantrel::Core::ReportUnwrittenEvent();
        }
}

} // namespace Vantrel::Persistence

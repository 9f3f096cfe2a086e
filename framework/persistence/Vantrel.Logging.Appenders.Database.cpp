// Saving log records through a non-owning generic DAO on a pooled connection, and keeping copies of them
// while the database cannot be reached.
#include "Vantrel.Logging.Appenders.Database.h"

#include <algorithm>
#include <cstdio>
#include <typeindex>
#include "Log.Entidades.h"
#include "Platform.Db.Connection.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Threads.h"
#include "Vantrel.Persistence.DAO.h"

namespace Vantrel::Persistence {

namespace {
// The record as an entity of one mapped class; the logger keeps the record, so the reference does not own it.
TObjectRef RecordAs(void* instance, std::type_index cls) {
    return TObjectRef{std::shared_ptr<void>(std::shared_ptr<void>(), instance), cls};
}

// A run is shared among at most this many connections, each taking at least MinimumShare records (the pool's
// ten idle connections hold them). Eight write somewhat more than four; beyond that the writers mostly wait
// on one another inside the database, whose inserts into one table and its key share the same last pages.
constexpr std::size_t MaximumWriters = 8;
constexpr std::size_t MinimumShare = 64;
} // namespace

// This file's own helpers of the outage: a namespace of its own, for the unity build.
namespace LogDatabaseOutage {
// The kept records are written this many at a time, and tried again this often while the database does not
// answer.
constexpr std::size_t KeptBatch = 1000;
constexpr auto RetryPause = std::chrono::milliseconds(500);

std::mutex ReporterLock;
TSaveLogInDatabaseAppender::TReporter& Reporter() {
    static TSaveLogInDatabaseAppender::TReporter reporter;
    return reporter;
}

// A failure that says the database is not there (no session could be opened, or the session was lost), as
// opposed to one of the records it refused.
bool Unreachable(std::string& AText) {
    try {
        throw;
    } catch (const Platform::Db::EDatabaseError& e) {
        using K = Platform::Db::TDatabaseErrorKind;
        if (e.Kind() != K::Unreachable && e.Kind() != K::ConnectionLost)
            return false;
        AText = e.what();
        return true;
    } catch (...) {
        return false;
    }
}

// A copy of the record, member by member as the mapping reads them; its size, roughly, by its texts.
TObjectRef CopyOf(const TObjectRef& ARecord, std::size_t& ABytes) {
    const auto map = Platform::Orm::TMappingRegistry::FindClass(ARecord.Class);
    auto copy = map->Create();
    ABytes = 256;
    for (const auto* level : map->Chain()) {
        const void* from = map->PartOf(*level, static_cast<const void*>(ARecord.Instance.get()));
        void* to = map->PartOf(*level, copy.get());
        for (const auto& column : level->Columns) {
            if (column.LazyState || !column.AssociationMember.empty())
                continue;
            const auto value = column.Get(from);
            if (value.Type() == Platform::Rtl::TVarType::String)
                ABytes += value.AsString().size();
            column.Set(to, value);
        }
    }
    return TObjectRef{std::move(copy), ARecord.Class};
}

std::string Events(std::size_t ACount) {
    return std::to_string(ACount) + (ACount == 1 ? " evento" : " eventos");
}

} // namespace LogDatabaseOutage

TSaveLogInDatabaseAppender::TSaveLogInDatabaseAppender(
    std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
    std::shared_ptr<Platform::Orm::TMappingExplorer> AExplorer)
    : FConnectionPool(std::move(AConnectionPool)), FExplorer(std::move(AExplorer)) {}

TSaveLogInDatabaseAppender::~TSaveLogInDatabaseAppender() {
    {
        std::lock_guard guard(FLock);
        FStopping = true;
    }
    FChanged.notify_all();
    if (FWriter.joinable())
        FWriter.join();
}

void TSaveLogInDatabaseAppender::SetReporter(TReporter AReporter) {
    std::lock_guard guard(LogDatabaseOutage::ReporterLock);
    LogDatabaseOutage::Reporter() = std::move(AReporter);
}

void TSaveLogInDatabaseAppender::Report(Vantrel::Core::TLogLevel ALevel, const std::string& AText) {
    TReporter reporter;
    {
        std::lock_guard guard(LogDatabaseOutage::ReporterLock);
        reporter = LogDatabaseOutage::Reporter();
    }
    if (reporter)
        return reporter(ALevel, AText);
    std::fprintf(stderr, "%s %s %s\n",
                 Platform::Rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", Platform::Rtl::Now()).c_str(),
                 Vantrel::Core::LogLevelTag(ALevel), AText.c_str());
}

std::size_t TSaveLogInDatabaseAppender::Kept() const {
    std::lock_guard guard(FLock);
    return FKept.size();
}

bool TSaveLogInDatabaseAppender::WaitUntilWritten(std::chrono::milliseconds ATimeout) const {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, ATimeout, [this] { return FKept.empty() && !FWriterRunning; });
}

void TSaveLogInDatabaseAppender::DoSend(const Vantrel::Core::TLogEvent& event) {
    auto* record = dynamic_cast<TLog*>(event.DataObject.get());
    if (!record)
        return;
    SendAll({&event});
}

void TSaveLogInDatabaseAppender::SendAll(const std::vector<const Vantrel::Core::TLogEvent*>& events) {
    std::vector<TObjectRef> records;
    records.reserve(events.size());
    for (const auto* event : events)
        if (IsEnabled(event->Level, event->EventType))
            if (auto* record = dynamic_cast<TLog*>(event->DataObject.get()))
                records.push_back(RecordAs(dynamic_cast<void*>(record), typeid(*record)));
    if (records.empty())
        return;
    {
        // Behind the records kept from an outage: written after them, in order.
        std::lock_guard guard(FLock);
        if (FWriterRunning) {
            Keep(records);
            return;
        }
    }
    std::string failure;
    const auto unwritten = Write(records, failure);
    if (unwritten.empty())
        return;
    std::lock_guard guard(FLock);
    Keep(unwritten);
    if (FWriterRunning || FStopping)
        return;
    if (FWriter.joinable())
        FWriter.join(); // the writer of the last outage, which has ended
    FWriterRunning = true;
    FWriter = std::thread([this, failure] {
        Report(Vantrel::Core::TLogLevel::Warn,
               "O banco de dados do log central não responde (texto do driver: " + failure +
                   "); os eventos do log central ficam guardados na memória do servidor, até " +
                   std::to_string(MaxKept) + ", e são gravados quando ele voltar a responder.");
        WriteKept();
    });
}

void TSaveLogInDatabaseAppender::Keep(const std::vector<TObjectRef>& ARecords) {
    for (const auto& record : ARecords) {
        if (FKept.size() >= MaxKept || FKeptBytes >= MaxKeptBytes) {
            ++FDropped;
            continue;
        }
        std::size_t bytes = 0;
        FKept.push_back(LogDatabaseOutage::CopyOf(record, bytes));
        FKeptBytes += bytes;
    }
}

void TSaveLogInDatabaseAppender::WriteKept() {
    std::unique_lock lock(FLock);
    while (!FStopping) {
        if (FKept.empty()) {
            const std::size_t written = FWrittenLate, dropped = FDropped;
            FWrittenLate = FDropped = 0;
            FKeptBytes = 0;
            FWriterRunning = false;
            lock.unlock();
            FChanged.notify_all();
            std::string text =
                "O banco de dados do log central voltou a responder: " + LogDatabaseOutage::Events(written) +
                " guardado(s) durante a falha gravado(s)";
            if (dropped)
                text += "; " + LogDatabaseOutage::Events(dropped) +
                        " descartado(s) porque a fila de espera estava cheia (limite de " +
                        std::to_string(MaxKept) + " eventos)";
            Report(dropped ? Vantrel::Core::TLogLevel::Warn : Vantrel::Core::TLogLevel::Info, text + ".");
            return;
        }
        const std::size_t n = std::min(FKept.size(), LogDatabaseOutage::KeptBatch);
        std::vector<TObjectRef> batch(
            std::make_move_iterator(FKept.begin()),
            std::make_move_iterator(FKept.begin() + static_cast<std::ptrdiff_t>(n)));
        FKept.erase(FKept.begin(), FKept.begin() + static_cast<std::ptrdiff_t>(n));
        lock.unlock();
        std::string failure;
        auto unwritten = Write(batch, failure);
        lock.lock();
        FWrittenLate += batch.size() - unwritten.size();
        if (unwritten.empty())
            continue;
        // Still away: back to the front, in order, and tried again a little later.
        FKept.insert(FKept.begin(), std::make_move_iterator(unwritten.begin()),
                     std::make_move_iterator(unwritten.end()));
        FChanged.wait_for(lock, LogDatabaseOutage::RetryPause, [this] { return FStopping; });
    }
    FWriterRunning = false;
}

std::vector<TObjectRef> TSaveLogInDatabaseAppender::Write(const std::vector<TObjectRef>& ARecords,
                                                          std::string& AFailure) {
    const std::size_t writers = std::clamp<std::size_t>(ARecords.size() / MinimumShare, 1, MaximumWriters);
    const std::size_t share = (ARecords.size() + writers - 1) / writers;
    std::vector<std::vector<TObjectRef>> unwritten((ARecords.size() + share - 1) / share);
    std::vector<std::string> failures(unwritten.size());
    std::vector<std::shared_ptr<Platform::Rtl::TTask::ITask>> others;
    for (std::size_t first = share, part = 1; first < ARecords.size(); first += share, ++part)
        others.push_back(Platform::Rtl::TTask::Run([this, &ARecords, &unwritten, &failures, first, part,
                                                    end = std::min(ARecords.size(), first + share)] {
            unwritten[part] = SaveEach(ARecords, first, end, failures[part]);
        }));
    unwritten[0] = SaveEach(ARecords, 0, std::min(ARecords.size(), share), failures[0]);
    for (const auto& task : others)
        task->Wait();
    std::vector<TObjectRef> all;
    for (std::size_t i = 0; i < unwritten.size(); ++i) {
        all.insert(all.end(), unwritten[i].begin(), unwritten[i].end());
        if (AFailure.empty())
            AFailure = failures[i];
    }
    return all;
}

std::vector<TObjectRef> TSaveLogInDatabaseAppender::SaveEach(const std::vector<TObjectRef>& ARecords,
                                                             std::size_t first, std::size_t end,
                                                             std::string& AFailure) {
    if (end - first > 1) {
        try {
            auto connection = FConnectionPool->GetConnection();
            auto transaction = connection->BeginTransaction();
            {
                TGenericDAO<> dao(false, connection, FExplorer);
                // The same rows as one save a record, a few statements a table.
                dao.Manager().InsertAll(
                    std::vector<TObjectRef>(ARecords.begin() + static_cast<std::ptrdiff_t>(first),
                                            ARecords.begin() + static_cast<std::ptrdiff_t>(end)));
            }
            transaction->Commit();
            return {};
        } catch (...) {
            // Rolled back with the transaction's handle. Without the database the whole share is given back;
            // else every record of it is written again below, so that a bad one loses only itself.
            if (LogDatabaseOutage::Unreachable(AFailure))
                return {ARecords.begin() + static_cast<std::ptrdiff_t>(first),
                        ARecords.begin() + static_cast<std::ptrdiff_t>(end)};
        }
    }
    for (std::size_t i = first; i < end; ++i)
        try {
            TGenericDAO<> dao(false, FConnectionPool->GetConnection(), FExplorer);
            dao.Save(ARecords[i]);
        } catch (...) {
            if (LogDatabaseOutage::Unreachable(AFailure))
                return {ARecords.begin() + static_cast<std::ptrdiff_t>(i),
                        ARecords.begin() + static_cast<std::ptrdiff_t>(end)};
            Vantrel::Core::ReportUnwrittenEvent();
        }
    return {};
}

} // namespace Vantrel::Persistence

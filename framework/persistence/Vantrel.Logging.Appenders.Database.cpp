// Saving log records through a non-owning generic DAO on a pooled connection.
#include "Vantrel.Logging.Appenders.Database.h"

#include <typeindex>
#include "Log.Entidades.h"
#include "Vantrel.Persistence.DAO.h"

namespace Vantrel::Persistence {

namespace {
// The record as an entity of one mapped class; the logger keeps the record, so the reference does not own it.
TObjectRef RecordAs(void* instance, std::type_index cls) {
    return TObjectRef{std::shared_ptr<void>(std::shared_ptr<void>(), instance), cls};
}
}

TSaveLogInDatabaseAppender::TSaveLogInDatabaseAppender(std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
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

}

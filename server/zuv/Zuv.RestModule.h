// The taxation product's data of a tenant: path "zuv", schema "zuv". The module brings no table up: the
// taxation product's own installation makes them. Until a set's tables exist its routes and its generic
// entity set answer as a set that grants nothing (403 "Permissão negada."), never with a database error.
#pragma once
#include <mutex>
#include <set>
#include <string>
#include <typeindex>
#include "Suite.XDataServerModule.h"

namespace Suite::Zuv {

class TZuvModule : public Suite::Comum::TSuiteXDataServerModule {
public:
    TZuvModule(const std::string& ASlug, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
               const Vantrel::Core::TLogAppenderList& ALogAppenders);

    // Whether every table the set of the class reads exists in the tenant's database: its own and its
    // ancestors', and those its references and lists reach. A table found is remembered; a missing one is
    // asked for again at the next request, so tables made while the server runs are served from then on.
    bool TablesExist(std::type_index AClass, Platform::Db::IDBConnection& AConnection);
    // Inside a request of a taxation module: 403 "Permissão negada." while a table of the class's set is
    // missing. Outside one, nothing.
    static void CheckTables(std::type_index AClass);

protected:
    std::unique_ptr<Vantrel::XData::TXDataRequestHandler>
    CreateRequestHandler(Vantrel::XData::THttpServerContext& AContext) override;

private:
    std::mutex FLock;
    std::set<std::string> FExisting;
};

} // namespace Suite::Zuv

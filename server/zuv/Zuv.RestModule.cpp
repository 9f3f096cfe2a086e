// The Zuv module.
#include "Zuv.RestModule.h"

#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Platform.Orm.Manager.h"
#include "Vantrel.XData.Server.Service.h"

namespace Suite::Zuv {

namespace {

using Platform::Orm::TClassMap;

// The qualified tables the class's set reads, reached through references and lists.
void CollectTables(const Platform::Orm::TMappingExplorer& AExplorer, const TClassMap& AMap,
                   std::set<std::type_index>& AVisited, std::set<std::string>& ATables) {
    // The visited set ends the recursion when classes refer to each other in a cycle, and a class
    // reached by two paths is walked once. The names go into a set too, so a table shared by
    // several classes is asked for once.
    if (!AVisited.insert(AMap.Class).second)
        return;
    for (const auto* level : AMap.Chain()) {
        ATables.insert(level->QualifiedTable());
        for (const auto& association : level->Associations)
            if (const TClassMap* target = AExplorer.FindClassMap(association.Target))
                CollectTables(AExplorer, *target, AVisited, ATables);
        for (const auto& list : level->DetailLists)
            if (const TClassMap* target = AExplorer.FindClassMap(list.Target))
                CollectTables(AExplorer, *target, AVisited, ATables);
    }
}

// The generic entity sets of the module, refused while their tables are missing.
class TZuvRequestHandler : public Vantrel::XData::TVantrelXDataRequestHandler {
public:
    using TVantrelXDataRequestHandler::TVantrelXDataRequestHandler;
    // Each override checks before it calls the inherited read, so a missing table ends the request
    // with the 403 before a query can touch it.
    void RetrieveEntitySet(const TClassMap& AMap) override {
        TZuvModule::CheckTables(AMap.Class);
        TVantrelXDataRequestHandler::RetrieveEntitySet(AMap);
    }
    void RetrieveEntity(const TClassMap& AMap, const Platform::Rtl::TValue& AId) override {
        TZuvModule::CheckTables(AMap.Class);
        TVantrelXDataRequestHandler::RetrieveEntity(AMap, AId);
    }
    void RetrieveCollectionProperty(const TClassMap& AMap, const Platform::Rtl::TValue& AId,
                                    const Platform::Orm::TDetailListMap& AList) override {
        TZuvModule::CheckTables(AMap.Class);
        TVantrelXDataRequestHandler::RetrieveCollectionProperty(AMap, AId, AList);
    }
};

} // namespace

TZuvModule::TZuvModule(const std::string& ASlug,
                       std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                       const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule(ASlug, "Zuv", Suite::Comum::TSuiteUrls::Tenant(ASlug, "zuv"),
                              std::move(AConnectionPool), "Zuv", ALogAppenders) {
    // Only the schema is made here; its tables may still be missing when the first requests come,
    // which is why reads go through CheckTables.
    CreateSchemasIfNotExist({"zuv"});
    SetAccessControlAllowOrigin("*");
    AddTenantMiddleware(ASlug);
}

bool TZuvModule::TablesExist(std::type_index AClass, Platform::Db::IDBConnection& AConnection) {
    const TClassMap* map = Explorer()->FindClassMap(AClass);
    // A class without a map contributes no table that could be missing, so the check lets it pass.
    if (!map)
        return true;
    std::set<std::type_index> visited;
    std::set<std::string> tables;
    CollectTables(*Explorer(), *map, visited, tables);
    for (const auto& table : tables) {
        {
            // The lock covers the lookup alone and is released before the query, so requests do
            // not wait for each other's database call. Two requests may then ask for the same
            // table at once, which is harmless because the second insert changes nothing.
            std::lock_guard lock(FLock);
            if (FExisting.count(table))
                continue;
        }
        auto query = AConnection.CreateQuery();
        // to_regclass gives NULL for a relation it does not find instead of raising an error, so a
        // missing table arrives as 0 in an ordinary row.
        query->SetSQLText("SELECT CASE WHEN to_regclass(:TABELA) IS NULL THEN 0 ELSE 1 END AS existe");
        query->Params().ParamByName("TABELA").SetValue(Platform::Rtl::TValue(table));
        query->Open();
        const bool exists = !query->Eof() && query->Fields().FieldByName("existe").AsInteger() == 1;
        query->Close();
        // The first missing table settles the answer and is not stored, while those found before
        // it stay in FExisting. With tables a, b and c and only b missing, the next request skips
        // a and asks for b again.
        if (!exists)
            return false;
        // Nothing takes a name out of FExisting, so a table once found counts as existing for the
        // life of the module object.
        std::lock_guard lock(FLock);
        FExisting.insert(table);
    }
    return true;
}

void TZuvModule::CheckTables(std::type_index AClass) {
    auto* operation = Vantrel::XData::TXDataOperationContext::Current();
    if (!operation || !operation->Manager())
        return;
    // The cast gives null when the request belongs to another kind of module, and the check then
    // does nothing. The connection is the request's own, so the tables are looked up where the
    // request will read.
    auto* module = dynamic_cast<TZuvModule*>(&operation->Module());
    if (module && !module->TablesExist(AClass, *operation->Manager()->Connection()))
        throw Vantrel::XData::EXDataHttpForbidden(Vantrel::XData::SPermissaoNegada);
}

std::unique_ptr<Vantrel::XData::TXDataRequestHandler>
TZuvModule::CreateRequestHandler(Vantrel::XData::THttpServerContext& AContext) {
    return std::make_unique<TZuvRequestHandler>(*this, AContext);
}

} // namespace Suite::Zuv

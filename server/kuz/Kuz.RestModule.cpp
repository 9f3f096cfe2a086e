// The Kuz module.
#include "Kuz.RestModule.h"

namespace Suite::Kuz {

// Prepares the tenant's materials module in a fixed order: the schemas, then the database update,
// then the initial script for tb_material, which needs the tables in place. Requests from other
// origins are allowed, and the tenant middleware comes last.
TKuzModule::TKuzModule(const std::string& ASlug,
                       std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                       const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule(ASlug, "Kuz", Suite::Comum::TSuiteUrls::Tenant(ASlug, "kuz"),
                              std::move(AConnectionPool), "Kuz", ALogAppenders) {
    CreateSchemasIfNotExist({"administracao", "compras", "quv", "kuz"});
    UpdateDatabase();
    ExecuteInitialScripts({"carga_inicial/empresa/kuz.tb_material.sql"});
    SetAccessControlAllowOrigin("*");
    AddTenantMiddleware(ASlug);
}

} // namespace Suite::Kuz

// The Legislacao module.
#include "Legislacao.RestModule.h"

namespace Suite::Legislacao {

// Prepares the tenant's legislation module: the schema is created before the database update that
// fills it. The path and the schema are spelled differently, and correcting the path would break
// the addresses that clients already use.
TLegislacaoModule::TLegislacaoModule(const std::string& ASlug,
                                     std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                                     const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule(ASlug, "Legislacao", Suite::Comum::TSuiteUrls::Tenant(ASlug, "ligislacao"),
                              std::move(AConnectionPool), "Legislacao", ALogAppenders) {
    CreateSchemasIfNotExist({"legislacao"});
    UpdateDatabase();
    SetAccessControlAllowOrigin("*");
    AddTenantMiddleware(ASlug);
}

} // namespace Suite::Legislacao

// The Protocolo module.
#include "Protocolo.RestModule.h"

namespace Suite::Protocolo {

// Hands the tenant's slug, URL and pool to the shared server base, then prepares the database
// before it sets CORS and the tenant middleware.
TProtocoloModule::TProtocoloModule(const std::string& ASlug,
                                   std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                                   const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule(ASlug, "Protocolo", Suite::Comum::TSuiteUrls::Tenant(ASlug, "protocolo"),
                              std::move(AConnectionPool), "Protocolo", ALogAppenders) {
    // The schemas come first because the update creates tables inside them.
    CreateSchemasIfNotExist({"administracao", "protocolo"});
    UpdateDatabase();
    SetAccessControlAllowOrigin("*");
    AddTenantMiddleware(ASlug);
}

} // namespace Suite::Protocolo

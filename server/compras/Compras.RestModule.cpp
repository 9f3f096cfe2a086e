// The Compras module.
#include "Compras.RestModule.h"

namespace Suite::Compras {

// Constructing the module prepares the schemas it works with, then sets the cross-origin header
// and tenant middleware.
TComprasModule::TComprasModule(const std::string& ASlug,
                               std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                               const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule(ASlug, "Compras", Suite::Comum::TSuiteUrls::Tenant(ASlug, "compras"),
                              std::move(AConnectionPool), "Compras", ALogAppenders) {
    // Naming the other schemas too means this module need not wait for another to create them.
    CreateSchemasIfNotExist({"administracao", "quv", "kuz", "compras"});
    UpdateDatabase();
    SetAccessControlAllowOrigin("*");
    AddTenantMiddleware(ASlug);
}

} // namespace Suite::Compras

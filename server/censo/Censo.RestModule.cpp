// The Censo module.
#include "Censo.RestModule.h"

namespace Suite::Censo {

// Constructing the module hands its tenant URL and connection pool to the base class, prepares the
// database, then sets the cross-origin header and tenant middleware.
TCensoModule::TCensoModule(const std::string& ASlug,
                           std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                           const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule(ASlug, "Censo", Suite::Comum::TSuiteUrls::Tenant(ASlug, "censo"),
                              std::move(AConnectionPool), "Censo", ALogAppenders) {
    // Must precede UpdateDatabase, which needs the schema.
    CreateSchemasIfNotExist({"censo"});
    UpdateDatabase();
    SetAccessControlAllowOrigin("*");
    AddTenantMiddleware(ASlug);
}

} // namespace Suite::Censo

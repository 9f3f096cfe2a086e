// The Zuv module.
#include "Zuv.RestModule.h"

namespace Suite::Zuv {

TZuvModule::TZuvModule(const std::string& ASlug,
                       std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                       const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule(ASlug, "Zuv", Suite::Comum::TSuiteUrls::Tenant(ASlug, "zuv"),
                              std::move(AConnectionPool), "Zuv", ALogAppenders) {
    CreateSchemasIfNotExist({"zuv"});
    SetAccessControlAllowOrigin("*");
    AddTenantMiddleware(ASlug);
}

} // namespace Suite::Zuv

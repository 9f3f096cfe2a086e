// The JuxSyncModule module.
#include "JuxSync.RestModule.h"

namespace Suite::JuxSync {

TJuxSyncModule::TJuxSyncModule(const std::string& ASlug,
                               std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                               const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule("", "JuxSyncModule", Suite::Comum::TSuiteUrls::Tenant(ASlug, "juxsync"),
                              std::move(AConnectionPool), "JuxSync", ALogAppenders) {
    CreateSchemasIfNotExist({"juxsync"});
    SetAccessControlAllowOrigin("*");
    AddTenantMiddleware(ASlug);
}

} // namespace Suite::JuxSync

// The log modules.
#include "Log.RestModule.h"

namespace Suite::Log {

using Suite::Comum::TSuiteUrls;
using Vantrel::XData::TEntitySetPermission;
using Vantrel::XData::TEntitySetPermissions;

// Sets up the HTTP modules of the log on one common base: the intake, the central reads and a
// tenant's log. The constructors do all the work, handing name, address, pool and model to the
// base and then adding permissions and middleware. The intake reads a token but does not demand
// one, so the service behind it has to check the login itself wherever one is needed.
TLogServiceGlobalModule::TLogServiceGlobalModule(
    bool AUsarSSL, std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
    const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule("", AUsarSSL ? "LogServiceGlobal-SSL" : "LogServiceGlobal",
                              AUsarSSL ? TSuiteUrls::Global("logservice") : TSuiteUrls::Plain("logservice"),
                              std::move(AConnectionPool), "LogService", ALogAppenders) {
    SetAllEntitySetPermissions(TEntitySetPermissions{});
    SetAccessControlAllowOrigin("*");
    AddCorsMiddleware();
    AddJwtMiddleware();
}

TLogGlobalModule::TLogGlobalModule(std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                                   const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule("", "LogGlobal", TSuiteUrls::Global("log"), std::move(AConnectionPool), "Log",
                              ALogAppenders) {
    SetAllEntitySetPermissions(TEntitySetPermissions{});
    // The intake works on the same central pool but does not call this update itself.
    UpdateDatabase();
    SetAccessControlAllowOrigin("*");
    AddCorsMiddleware();
    AddJwtMiddleware();
    // Refuses callers without a login for the whole module, unlike the intake.
    AddRejectAnonymousAccessMiddleware();
}

TLogModule::TLogModule(const std::string& ASlug,
                       std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                       const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule(ASlug, "Log", TSuiteUrls::Tenant(ASlug, "log"), std::move(AConnectionPool),
                              "Log", ALogAppenders) {
    // Creates the schema first, so that it exists when the update runs.
    CreateSchemasIfNotExist({"log"});
    UpdateDatabase();
    SetAccessControlAllowOrigin("*");
    // Takes the same slug as the base and the address; the three must agree.
    AddTenantMiddleware(ASlug);
    // The tenant's own log rows have no contracts: their entity sets are how they are read.
    SetAllEntitySetPermissions(TEntitySetPermissions{TEntitySetPermission::List, TEntitySetPermission::Get});
}

} // namespace Suite::Log

// The access-control and login modules.
#include "Acesso.RestModule.h"

namespace Suite::Acesso {

using Suite::Comum::TSuiteUrls;
using Vantrel::XData::TEntitySetPermissions;

TAcessoModule::TAcessoModule(std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                             const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule("", "Acesso", TSuiteUrls::Global("acesso"), std::move(AConnectionPool),
                              "Acesso", ALogAppenders) {
    SetAllEntitySetPermissions(TEntitySetPermissions{});
    // Done while constructing, so the tables are current before the module can answer its first
    // request.
    UpdateDatabase();
    SetAccessControlAllowOrigin("*");
    AddCorsMiddleware();
    // The order matters: the token is read first, and the two rejecting steps after it judge what
    // was found.
    AddJwtMiddleware();
    AddRejectExpiredJwtMiddleware();
    AddRejectAnonymousAccessMiddleware();
}

TLoginModule::TLoginModule(std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                           const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule("", "Login", TSuiteUrls::Global("login"), std::move(AConnectionPool), "Login",
                              ALogAppenders) {
    // Unlike the access module, this one neither updates the database nor adds the rejecting
    // steps, so a request without a token still reaches the services.
    SetAllEntitySetPermissions(TEntitySetPermissions{});
    SetAccessControlAllowOrigin("*");
    AddCorsMiddleware();
    AddJwtMiddleware();
}

} // namespace Suite::Acesso

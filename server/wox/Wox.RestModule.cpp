// The public-accounting modules.
#include "Wox.RestModule.h"

#include "Platform.Orm.Mapping.h"
#include "Wox.Seed.h"

namespace Suite::Wox {

using Suite::Comum::TSuiteUrls;

// Each constructor readies its database first and its HTTP side after it: schema, tables, seed
// rows, then the allowed origin and the middleware. The order matters, because the seeding locks
// and counts tables that UpdateDatabase must already have made. The tenant module builds its URL
// from the slug, while the global one has an empty slug and adds its CORS and token middleware one
// by one.
TWoxModule::TWoxModule(const std::string& ASlug,
                       std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                       const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule(ASlug, "Wox", TSuiteUrls::Tenant(ASlug, "wox"), std::move(AConnectionPool),
                              "Wox", ALogAppenders) {
    CreateSchemasIfNotExist({"wox"});
    UpdateDatabase();
    // AConnectionPool was moved into the base constructor, so the pool is read back through
    // ConnectionPool().
    SemearClassificacaoOrcamentaria(ConnectionPool(), Platform::Orm::TMappingExplorer::Get("Wox"));
    SetAccessControlAllowOrigin("*");
    AddTenantMiddleware(ASlug);
}

TWoxGlobalModule::TWoxGlobalModule(std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                                   const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule("", "WoxGlobal", TSuiteUrls::Global("wox"), std::move(AConnectionPool),
                              "WoxGlobal", ALogAppenders) {
    CreateSchemasIfNotExist({"wox"});
    UpdateDatabase();
    SemearReceitaModelo2016(ConnectionPool(), Platform::Orm::TMappingExplorer::Get("WoxGlobal"));
    SetAccessControlAllowOrigin("*");
    AddCorsMiddleware();
    AddJwtMiddleware();
    AddRejectAnonymousAccessMiddleware();
    AddRejectExpiredJwtMiddleware();
}

} // namespace Suite::Wox

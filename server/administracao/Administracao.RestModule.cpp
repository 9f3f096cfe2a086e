// The Administracao module.
#include "Administracao.RestModule.h"

namespace Suite::Administracao {

// Constructing the module prepares the tenant's database first and then sets the cross-origin
// header and the tenant middleware.
TAdministracaoModule::TAdministracaoModule(const std::string& ASlug,
                                           std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                                           const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule(ASlug, "Administracao",
                              Suite::Comum::TSuiteUrls::Tenant(ASlug, "administracao"),
                              std::move(AConnectionPool), "Administracao", ALogAppenders) {
    // The schema has to exist before UpdateDatabase can work in it.
    CreateSchemasIfNotExist({"administracao"});
    UpdateDatabase();
    // Runs after the update, since the script is named for a table of this schema.
    ExecuteInitialScripts({"carga_inicial/empresa/administracao.tb_tipo_legislacao.sql"});
    SetAccessControlAllowOrigin("*");
    AddTenantMiddleware(ASlug);
}

} // namespace Suite::Administracao

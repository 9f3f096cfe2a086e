// The shared-register module.
#include "Comum.RestModule.h"

namespace Suite::Comum {

TComumModule::TComumModule(const std::string& ASlug,
                           std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                           const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule(ASlug, "Comum", TSuiteUrls::Tenant(ASlug, "comum"), std::move(AConnectionPool),
                              "Comum", ALogAppenders) {
    CreateSchemasIfNotExist({"comum"});
    UpdateDatabase();
    ExecuteInitialScripts(
        {"carga_inicial/empresa/comum.ti_cidade.sql", "carga_inicial/empresa/comum.ti_banco.sql",
         "carga_inicial/empresa/comum.ti_cnae.sql", "carga_inicial/empresa/comum.ti_tipo_poder.sql",
         "carga_inicial/empresa/comum.ti_tipo_empresa.sql",
         "carga_inicial/empresa/comum.ti_tipo_administracao.sql",
         "carga_inicial/empresa/comum.ti_tipo_conta_bancaria.sql"});
    SetAccessControlAllowOrigin("*");
    // The generic entity sets grant what the registers' contracts grant: List and Get of the cities, banks,
    // activities and fixed tables; persons, addresses and bank accounts, which no contract publishes,
    // nothing.
    AddTenantMiddleware(ASlug);
}

} // namespace Suite::Comum

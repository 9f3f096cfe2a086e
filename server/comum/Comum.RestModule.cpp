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
    AddTenantMiddleware(ASlug);
    // The shared registers have no contracts: their entity sets are how every product reads them.
    SetAllEntitySetPermissions(Vantrel::XData::TEntitySetPermissions{Vantrel::XData::TEntitySetPermission::List,
                                                                     Vantrel::XData::TEntitySetPermission::Get});
}

} // namespace Suite::Comum

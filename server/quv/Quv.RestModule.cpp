// The Quv module.
#include "Quv.RestModule.h"

namespace Suite::Quv {

// Builds a tenant's bids-and-contracts server. The base receives the tenant's URL and the
// connection pool; the body then brings the database up to date, loads starting data and sets up
// request handling. The database steps depend on each other and must keep their order: schemas,
// tables, scripts.
TQuvModule::TQuvModule(const std::string& ASlug,
                       std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                       const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule(ASlug, "Quv", Suite::Comum::TSuiteUrls::Tenant(ASlug, "quv"),
                              std::move(AConnectionPool), "Quv", ALogAppenders) {
    CreateSchemasIfNotExist({"administracao", "compras", "kuz", "quv"});
    UpdateDatabase();
    // Stays below the update, because the scripts are for quv tables that must exist by then.
    ExecuteInitialScripts({"carga_inicial/empresa/quv.ti_modalidade_licitacao.sql",
                           "carga_inicial/empresa/quv.ti_tipo_licitacao.sql",
                           "carga_inicial/empresa/quv.ti_regime_licitacao.sql",
                           "carga_inicial/empresa/quv.ti_inf_complementar_licitacao.sql",
                           "carga_inicial/empresa/quv.ti_forma_publicacao.sql",
                           "carga_inicial/empresa/quv.ti_situacao_contrato.sql",
                           "carga_inicial/empresa/quv.ti_reajuste_contrato.sql",
                           "carga_inicial/empresa/quv.ti_garantia_contrato.sql",
                           "carga_inicial/empresa/quv.tb_tipo_obra.sql"});
    SetAccessControlAllowOrigin("*");
    AddTenantMiddleware(ASlug);
}

} // namespace Suite::Quv

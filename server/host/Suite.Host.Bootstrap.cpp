// The bootstrap scripts and the late link of the tenant settings.
#include "Suite.Host.Bootstrap.h"

#include "Platform.Db.Query.h"
#include "Platform.Db.Script.h"

namespace Suite::Host {

namespace {

// True when the query gives at least one row. The values are bound by name as parameters, so they
// need no quoting in the SQL.
bool Exists(Platform::Db::IDBConnection& AConnection, const std::string& ASql,
            const std::vector<std::pair<std::string, std::string>>& AParams) {
    auto query = AConnection.CreateQuery();
    query->SetSQLText(ASql);
    for (const auto& [name, value] : AParams)
        query->ParamByName(name).SetValue(Platform::Rtl::TValue(value));
    query->Open();
    return !query->Eof();
}

} // namespace

void RunBootstrapScript(Platform::Db::IDBConnection& AConnection, TDatabaseKind AKind) {
    auto transaction = AConnection.BeginTransaction();
    // The commands run in script order. One that fails raises out of the loop, so the commit below
    // is not reached.
    for (const auto& command : Platform::Db::SplitScript(std::string(BootstrapScriptText(AKind)))) {
        auto query = AConnection.CreateQuery();
        // Set before the text, so that a colon inside a script, as in a "::" cast, is not read as
        // a parameter.
        query->SetParamCheck(false);
        query->SetSQLText(command);
        query->ExecSQL();
    }
    transaction->Commit();
}

void LinkTenantSettings(Platform::Db::IDBConnection& AConnection) {
    // The names are in lower case because PostgreSQL folds unquoted names:
    // acesso.TB_EMPRESA_LICENCIADA is listed as tb_empresa_licenciada. The same holds for the
    // constraint's name below.
    if (!Exists(AConnection, "SELECT 1 FROM pg_tables WHERE schemaname = :S AND tablename = :T",
                {{"S", "acesso"}, {"T", "tb_empresa_licenciada"}}))
        return;
    if (Exists(AConnection, "SELECT 1 FROM pg_constraint WHERE conname = :N",
               {{"N", "fk_empresa_licenciada_config_empresa"}}))
        return;
    auto query = AConnection.CreateQuery();
    // The schema name is quoted because an unquoted one may not begin with "$". PostgreSQL checks
    // the rows already there, so this fails if a setting points to no company.
    query->ExecSQL("ALTER TABLE \"$config\".TB_EMPRESA_LICENCIADA_CONFIG ADD CONSTRAINT "
                   "FK_EMPRESA_LICENCIADA_CONFIG_EMPRESA FOREIGN KEY (EMPRESA_LICENCIADA_ID) "
                   "REFERENCES acesso.TB_EMPRESA_LICENCIADA (ID)");
}

} // namespace Suite::Host

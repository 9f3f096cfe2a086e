// The JuxSyncModule module.
#include "JuxSync.RestModule.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Variant.h"

namespace Suite::JuxSync {

namespace {

// One active row per natural key and company, which the mapping cannot declare: partial unique indexes.
constexpr const char* SIndicesAtivos[] = {
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_tb_filial_ativo ON juxsync.tb_filial (empresa_id, codigo) WHERE "
    "ativo",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_tb_lotacao_ativo ON juxsync.tb_lotacao (empresa_id, codigo) WHERE "
    "ativo",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_tb_cargo_ativo ON juxsync.tb_cargo (empresa_id, codigo) WHERE "
    "ativo",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_tb_verba_ativo ON juxsync.tb_verba (empresa_id, codigo) WHERE "
    "ativo",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_tb_local_trabalho_ativo ON juxsync.tb_local_trabalho (empresa_id, "
    "codigo) "
    "WHERE ativo",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_tb_convenio_banco_ativo ON juxsync.tb_convenio_banco (empresa_id, "
    "codigo) "
    "WHERE ativo",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_tb_sindicato_ativo ON juxsync.tb_sindicato (empresa_id, codigo) "
    "WHERE ativo",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_tb_funcionario_ativo ON juxsync.tb_funcionario "
    "(empresa_id, matricula, matricula_dv) WHERE ativo",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_tb_funcionario_financeiro_ativo ON "
    "juxsync.tb_funcionario_financeiro "
    "(empresa_id, funcionario_id, verba_id, competencia, periodo, periodo_fim) WHERE ativo",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_tb_funcionario_dependente_ativo ON "
    "juxsync.tb_funcionario_dependente "
    "(empresa_id, funcionario_id, codigo) WHERE ativo",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_tb_funcionario_parcelamento_ativo ON "
    "juxsync.tb_funcionario_parcelamento "
    "(empresa_id, funcionario_id, verba_id) WHERE ativo",
};

// True when every index above is there: CREATE INDEX IF NOT EXISTS skips a name any relation of the schema
// has, so one question for the eleven names answers what eleven statements would find out, and a start whose
// indexes are all made sends no statement that changes a structure.
bool IndicesAtivosExistem(Platform::Db::IDBConnection& AConnection) {
    constexpr std::string_view SKey = "IF NOT EXISTS ";
    std::string names;
    for (const std::string_view sql : SIndicesAtivos) {
        const auto begin = sql.find(SKey) + SKey.size();
        names += (names.empty() ? "" : ",") + std::string(sql.substr(begin, sql.find(' ', begin) - begin));
    }
    auto query = AConnection.CreateQuery();
    query->SetSQLText("SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                      "WHERE n.nspname = 'juxsync' AND c.relname = ANY (string_to_array(:NOMES, ','))");
    query->Params().ParamByName("NOMES").SetValue(Platform::Rtl::TValue(names));
    query->Open();
    const bool all = query->Fields()[0].AsInt64() == static_cast<std::int64_t>(std::size(SIndicesAtivos));
    query->Close();
    return all;
}

} // namespace

TJuxSyncModule::TJuxSyncModule(const std::string& ASlug,
                               std::shared_ptr<Platform::Db::IDBConnectionPool> AConnectionPool,
                               const Vantrel::Core::TLogAppenderList& ALogAppenders)
    : TSuiteXDataServerModule("", "JuxSyncModule", Suite::Comum::TSuiteUrls::Tenant(ASlug, "juxsync"),
                              std::move(AConnectionPool), "JuxSync", ALogAppenders) {
    CreateSchemasIfNotExist({"juxsync"});
    // The payroll tables exist nowhere else: the mapper brings them up, then the indexes it cannot express.
    UpdateDatabase();
    auto connection = ConnectionPool()->GetConnection();
    if (!IndicesAtivosExistem(*connection))
        for (const char* sql : SIndicesAtivos)
            connection->CreateQuery()->ExecSQL(sql);
    SetAccessControlAllowOrigin("*");
    AddTenantMiddleware(ASlug);
}

} // namespace Suite::JuxSync

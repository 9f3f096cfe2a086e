// The tenant settings' data service.
#include "Config.DataService.h"

#include "Platform.Orm.Manager.h"

namespace Suite::Acesso {

// The unnamed data-access object built here takes over the connection by move, so it is the one
// that keeps it for the service.
TEmpresaLicenciadaConfigDataService::TEmpresaLicenciadaConfigDataService(
    std::shared_ptr<Platform::Db::IDBConnection> AConnection)
    : TGenericDataService(std::make_shared<Vantrel::Persistence::TGenericDAO<TEmpresaLicenciadaConfig>>(
          true, std::move(AConnection), Platform::Orm::TMappingExplorer::Get("Config"))) {}

std::shared_ptr<TEmpresaLicenciadaConfig>
TEmpresaLicenciadaConfigDataService::GetConfigByEmpresaId(const std::string& EmpresaLicenciadaId) {
    auto criteria = CreateCriteria();
    // The criterion compares the mapped reference "EmpresaLicenciada" with an id passed as text,
    // not with a loaded tenant.
    criteria.Add(Platform::Orm::Linq().Eq("EmpresaLicenciada", Platform::Rtl::TValue(EmpresaLicenciadaId)));
    const auto rows = criteria.List();
    // EMPRESA_LICENCIADA_ID is a unique key in the mapping, so the first row is the only one
    // expected; callers must test for null.
    return rows.empty() ? nullptr : rows[0];
}

} // namespace Suite::Acesso

// The data service of the tenants' database settings (model "Config"), on a connection of its own.
#pragma once
#include <memory>
#include <string>
#include "Config.Entidades.h"
#include "Platform.Db.Connection.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"

namespace Suite::Acesso {

class IEmpresaLicenciadaConfigDataService
    : public virtual Vantrel::Persistence::IDataService<TEmpresaLicenciadaConfig> {
public:
    // The settings row of that tenant; null when it has none.
    virtual std::shared_ptr<TEmpresaLicenciadaConfig>
    GetConfigByEmpresaId(const std::string& EmpresaLicenciadaId) = 0;
};

class TEmpresaLicenciadaConfigDataService
    : public Vantrel::Persistence::TGenericDataService<TEmpresaLicenciadaConfig>,
      public virtual IEmpresaLicenciadaConfigDataService {
public:
    // A data-access object of its own, owning its objects, over the model "Config" and the connection.
    explicit TEmpresaLicenciadaConfigDataService(std::shared_ptr<Platform::Db::IDBConnection> AConnection);
    std::shared_ptr<TEmpresaLicenciadaConfig>
    GetConfigByEmpresaId(const std::string& EmpresaLicenciadaId) override;
};

} // namespace Suite::Acesso

ZUV_DI_INTERFACE(Suite::Acesso::IEmpresaLicenciadaConfigDataService,
                 "Config.DataService.IEmpresaLicenciadaConfigDataService",
                 "{10A6CE6D-4350-4100-9E79-86FD8AC61BE9}")

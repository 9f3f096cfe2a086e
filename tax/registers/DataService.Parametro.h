// The data service of the municipality's parameters row: the row read fresh from the database, and the NFS-e
// client secret it keeps protected.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include "DataService.Interfaces.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"
#include "Zuv.Instances.Declarations.h"

namespace Zuv::Registers {

class TParametroService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TParametro>,
                          public virtual Zuv::Model::IParametroService {
public:
    using TGenericDataService::TGenericDataService;

    // The first row the database returns, re-read into the object this service's manager already holds, so
    // two calls give the same object with the values of the moment; null when the table is empty.
    std::shared_ptr<Zuv::Model::TParametro> getParametroFromDB() override;

    // The column of the protected secret and its width.
    static constexpr const char* ColunaClientSecret = "NFSE_ADN_API_CLIENT_SECRET";
    static constexpr std::size_t TamanhoClientSecret = 80;
    // The plain client secret of the row (a value stored before protection existed reads as it stands);
    // ESegredoProtegido naming the column when the stored value is damaged.
    static std::string ClientSecret(const Zuv::Model::TParametro& AParametro);
    // Stores ASecret protected; ESegredoProtegido, the row unchanged, when it is too long to fit protected.
    static void SetClientSecret(Zuv::Model::TParametro& AParametro, const std::string& ASecret);
};

} // namespace Zuv::Registers

ZUV_DI_CLASS(Zuv::Registers::TParametroService, "DataService.Parametro.TParametroService")

// The purchases module's REST services: the technical staff and the fiscal-regularity types are read one by
// one by support staff only; a change of technical staff needs the entity set's change permission.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "Compras.Entidades.h"
#include "Vantrel.XData.Server.Service.h"

namespace Suite::Compras {

using TComprasPermissionMark = std::optional<Vantrel::XData::TEntitySetPermissions>;

// The suppliers: the generic REST data service under the set's name.
class TFornecedorService final : public Vantrel::XData::TAbstractRestDataService<TFornecedor> {};

class TProfissionalTecnicoService : public Vantrel::XData::TAbstractRestDataService<TProfissionalTecnico> {
public:
    Platform::Orm::TCriteria<> List() override;
    // 403 "Permissão negada." for a caller who is not support staff, before anything is read.
    std::shared_ptr<TProfissionalTecnico> Get(const Platform::Rtl::TValue& Id) override;
    std::shared_ptr<TProfissionalTecnico> Put(const std::shared_ptr<TProfissionalTecnico>& Entity) override;
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 TComprasPermissionMark APermissions);
};

class TTipoRegularidadeFiscalService
    : public Vantrel::XData::TAbstractRestDataService<TTipoRegularidadeFiscal> {
public:
    Platform::Orm::TCriteria<> List() override;
    // 403 "Permissão negada." for a caller who is not support staff, before anything is read.
    std::shared_ptr<TTipoRegularidadeFiscal> Get(const Platform::Rtl::TValue& Id) override;
    static void RegisterContract(std::string AName, std::string AGuid, std::vector<std::string> AModels,
                                 TComprasPermissionMark APermissions);
};

} // namespace Suite::Compras

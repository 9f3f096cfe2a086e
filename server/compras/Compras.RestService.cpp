// The purchases module's REST services.
#include "Compras.RestService.h"

#include "Vantrel.XData.Server.UserClaimOperation.h"

namespace Suite::Compras {

using Vantrel::XData::TEntitySetPermission;

namespace {

// Access rules are placed here in front of the generic REST data services. Reading a single record
// calls for support staff, listing goes to the base class with no check added, and changing
// technical staff calls for the Modify permission. Each check throws before the base method runs,
// so a refused call does no work on data.
void ExigirSuporteCompras() {
    if (!Vantrel::XData::TUserClaimOperation::IsSuporte())
        throw Vantrel::XData::EXDataHttpForbidden(Vantrel::XData::SPermissaoNegada);
}

} // namespace

Platform::Orm::TCriteria<> TProfissionalTecnicoService::List() {
    return TAbstractRestDataService::List();
}

std::shared_ptr<TProfissionalTecnico> TProfissionalTecnicoService::Get(const Platform::Rtl::TValue& Id) {
    // Checked before the lookup, so other callers get the same 403 for an existing id and a
    // missing one and cannot learn which ids exist.
    ExigirSuporteCompras();
    return TAbstractRestDataService::Get(Id);
}

std::shared_ptr<TProfissionalTecnico>
TProfissionalTecnicoService::Put(const std::shared_ptr<TProfissionalTecnico>& Entity) {
    // This asks for the entity set's permission, not for support staff, so a support caller can be
    // refused here as well.
    CheckPermission(TEntitySetPermission::Modify);
    return TAbstractRestDataService::Put(Entity);
}

void TProfissionalTecnicoService::RegisterContract(std::string AName, std::string AGuid,
                                                   std::vector<std::string> AModels,
                                                   TComprasPermissionMark APermissions) {
    Vantrel::XData::RestDataServiceContract<TProfissionalTecnicoService, TProfissionalTecnico>(
        std::move(AName), std::move(AGuid), std::move(AModels), APermissions)
        .Register();
}

Platform::Orm::TCriteria<> TTipoRegularidadeFiscalService::List() {
    return TAbstractRestDataService::List();
}

std::shared_ptr<TTipoRegularidadeFiscal>
TTipoRegularidadeFiscalService::Get(const Platform::Rtl::TValue& Id) {
    // The same order as for technical staff: the caller is checked first, then the record is
    // looked up.
    ExigirSuporteCompras();
    return TAbstractRestDataService::Get(Id);
}

void TTipoRegularidadeFiscalService::RegisterContract(std::string AName, std::string AGuid,
                                                      std::vector<std::string> AModels,
                                                      TComprasPermissionMark APermissions) {
    Vantrel::XData::RestDataServiceContract<TTipoRegularidadeFiscalService, TTipoRegularidadeFiscal>(
        std::move(AName), std::move(AGuid), std::move(AModels), APermissions)
        .Register();
}

} // namespace Suite::Compras

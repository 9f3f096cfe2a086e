// The public-accounting REST services.
#include "Wox.RestService.h"

#include <mutex>
#include "Vantrel.XData.Server.UserClaimOperation.h"

namespace Suite::Wox {

using Vantrel::XData::RServiceCall;
using Vantrel::XData::THttpMethod;
using Vantrel::XData::TServiceResult;
using Vantrel::XData::TUserClaimOperation;

// Passes REST calls on to the data services and declares the operations that reach them. A
// contract binds an operation name to a lambda, which reads the named arguments, calls the service
// method and wraps the result. The exercise service works through the data service its base
// supplies, whereas the preference service makes one for each call. The preference methods take
// the user id from the token's claim, so the request has no argument that names a user.
Platform::Orm::TCriteria<> TExercicioService::List() {
    return TAbstractRestDataService::List();
}

std::shared_ptr<TExercicio> TExercicioService::Get(const Platform::Rtl::TValue& Id) {
    return TAbstractRestDataService::Get(Id);
}

void TExercicioService::AbrirNovoExercicio(std::int32_t Ano) {
    GetDataService().AbrirNovoExercicio(Ano);
}

void TExercicioService::RegisterContract(std::string AName, std::string AGuid,
                                         std::vector<std::string> AModels, TPermissionMark APermissions) {
    Vantrel::XData::RestDataServiceContract<TExercicioService, TExercicio>(std::move(AName), std::move(AGuid),
                                                                           std::move(AModels), APermissions)
        .Operation("AbrirNovoExercicio", THttpMethod::Post, {"Ano"},
                   [](TExercicioService& s, RServiceCall& c) {
                       s.AbrirNovoExercicio(c.Args.Integer("Ano"));
                       return TServiceResult::None();
                   })
        .Register();
}

std::shared_ptr<TUsuarioPreferencia> TUsuarioPreferenciaService::MinhasPreferencias() {
    TUsuarioPreferenciaDataService service;
    return service.Preferencias(TUserClaimOperation::GetUsuarioId());
}

void TUsuarioPreferenciaService::AlterarCompetencia(std::int32_t Mes, std::int32_t Ano) {
    TUsuarioPreferenciaDataService service;
    // Mes and Ano are both plain integers, so swapping them would compile and store the month as
    // the exercise; neither is range-checked on the way.
    service.AlterarCompetencia(TUserClaimOperation::GetUsuarioId(), Mes, Ano);
}

void RegisterUsuarioPreferenciaService() {
    // Repeated or simultaneous calls declare the contract once. If the lambda throws, the flag
    // stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        Vantrel::XData::TServiceContractBuilder<TUsuarioPreferenciaService>(
            "IUsuarioPreferenciaService", "{6B1D2C3E-4F50-4A61-9B72-8C93A4B5C610}", {"Wox"})
            .Operation("MinhasPreferencias", THttpMethod::Get, {},
                       [](TUsuarioPreferenciaService& s, RServiceCall&) {
                           // A user without a stored row gives a null pointer here, which is
                           // handed to Entity as it is.
                           return TServiceResult::Entity(s.MinhasPreferencias());
                       })
            .Operation("AlterarCompetencia", THttpMethod::Post, {"Mes", "Ano"},
                       [](TUsuarioPreferenciaService& s, RServiceCall& c) {
                           s.AlterarCompetencia(c.Args.Integer("Mes"), c.Args.Integer("Ano"));
                           return TServiceResult::None();
                       })
            .Register();
    });
}

} // namespace Suite::Wox

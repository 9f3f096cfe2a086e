// The IPTU module's registrations.
#include "Zuv.Iptu.Registration.h"
#include "DataService.Imovel.h"
#include "DataService.Iptu.h"
#include "DataService.ParametroIptu.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.ClassRegistry.h"
#include "Platform.Di.Container.h"

namespace Zuv::Iptu {

using namespace Zuv::Model;
using Vantrel::Persistence::IDAO;
using Vantrel::Persistence::IDataService;

namespace {

// The container's instance of a service field, when the container knows it; the service resolves it at first
// use otherwise.
template <class I> std::shared_ptr<I> Injetar() {
    // The container is looked up at each call, so a factory that uses this sees what is registered
    // when it runs, not what was registered when the factory was declared.
    auto& container = Platform::Di::GlobalContainer();
    // Asking IsRegistered first turns a service nobody registered into a null field instead of a
    // Resolve for an unknown interface.
    return container.IsRegistered<I>() ? container.Resolve<I>() : nullptr;
}

} // namespace

ZUV_DI_REGISTRATION_FUNCTION(RegisterIptuClasses) {
    registry.Add<TImovelService>().Implements<IImovelService, IDataService<TImovel>, IDAO<TImovel>>();
    registry.Add<TParametroIptuService>()
        .Implements<IParametroIptuService, IDataService<TParametroIptu>, IDAO<TParametroIptu>>()
        .Factory([] {
            // The lambda is handed over here, not run: the property service is looked up when an
            // instance is built, so the order of the Add calls doesn't matter for it.
            auto service = std::make_shared<TParametroIptuService>();
            service->ImovelService = Injetar<IImovelService>();
            return service;
        });
    registry.Add<TIptuLoteService>().Implements<IIptuLoteService, IDataService<TIptuLote>, IDAO<TIptuLote>>();
    registry.Add<TIptuLancamentoService>()
        .Implements<IIptuLancamentoService, IDataService<TIptuLancamento>, IDAO<TIptuLancamento>>()
        .Factory([] {
            // Building this one reaches down a chain: resolving the fiscal-year service runs the
            // factory above, which looks up the property service in turn. Neither of those refers
            // back to the assessment service, and a new field here must keep it so or the
            // resolution would never end.
            auto service = std::make_shared<TIptuLancamentoService>();
            service->ParametroIptuService = Injetar<IParametroIptuService>();
            service->ImovelService = Injetar<IImovelService>();
            service->IptuLoteService = Injetar<IIptuLoteService>();
            return service;
        });
}

} // namespace Zuv::Iptu

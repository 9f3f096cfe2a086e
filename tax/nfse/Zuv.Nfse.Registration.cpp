// The service invoices module's one registration function, which the program calls at start.
#include "Zuv.Nfse.Registration.h"

#include "DataService.NotaFiscal.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.ClassRegistry.h"

namespace Zuv::Nfse {

ZUV_DI_REGISTRATION_FUNCTION(RegisterNfseClasses) {
    registry.Add<TNotaFiscalService>()
        .Implements<Zuv::Model::INotaFiscalService,
                    Vantrel::Persistence::IDataService<Zuv::Model::TNotaFiscal>,
                    Vantrel::Persistence::IDAO<Zuv::Model::TNotaFiscal>>();
}

} // namespace Zuv::Nfse

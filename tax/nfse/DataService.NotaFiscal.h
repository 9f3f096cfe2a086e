// The data service of the service invoices. So far it carries the invoice's national transmission: the
// configuration check, the transmission of an invoice to the national environment (ADN) through the NFS-e web
// API and the invoice's cancellation event there.
#pragma once
#include <memory>
#include <string>
#include "DataService.Interfaces.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"
#include "Zuv.Instances.Declarations.h"

namespace Zuv::Nfse {

// The operations tell the user what happened through the dialog utility (Vantrel::Core::TDialogUtils) and
// answer with a flag on which the issue and the cancellation decide whether to go on. They run on the main
// thread.
class TNotaFiscalService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TNotaFiscal> {
public:
    // The parameters row comes from AParametros, or, without one, from the container's parameters service.
    TNotaFiscalService();
    explicit TNotaFiscalService(std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO,
                                std::shared_ptr<Zuv::Model::IParametroService> AParametros = nullptr);

    // False without a message when the integration is switched off (environment 0, or no parameters row);
    // true when client id and secret are both set; otherwise the configuration message and false.
    bool CheckADNConnection();
    // True when the issue may go on: the invoice is in the ADN, or needs no transmission (automatic mode:
    // only status "L" dated 2026 or later is sent). The attempt and the answer are kept in the invoice's
    // transmission columns, written at once. Failures of the API are shown and give false; any other error is
    // stored in the last-error column and raised again.
    bool AdnTransmitirNota(int AIdNota, bool AModoManual);
    // True when the ADN registered the invoice's cancellation; the invoice's columns do not change. Errors
    // other than the API's are raised again.
    bool AdnCancelarNota(const std::shared_ptr<Zuv::Model::TNotaFiscal>& ANota, const std::string& AMotivoCancelamento);

private:
    std::shared_ptr<Zuv::Model::TParametro> Parametros();
    bool ConexaoConfigurada(const Zuv::Model::TParametro* AParametro);

    std::shared_ptr<Zuv::Model::IParametroService> FParametros;
};

} // namespace Zuv::Nfse

ZUV_DI_CLASS(Zuv::Nfse::TNotaFiscalService, "DataService.NotaFiscal.TNotaFiscalService")

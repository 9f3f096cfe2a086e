// The data service of the municipal payment slip: the questions documents ask about their slips, the issue
// counter, cancellation and its undo, the due-date change into a new slip, printing, the revenue export file
// and the slip's Pix QR code.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include "DataService.Interfaces.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"
#include "Zuv.Instances.Declarations.h"

namespace Zuv::Dam {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

class IPixService;
class TEnvioGuiaArrecadacao;

class TDamService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TDam>,
                    public virtual Zuv::Model::IDamService {
public:
    using TGenericDataService::TGenericDataService;

    void MostrarDAMsIPTU() override;
    void MostrarDAMsIPTU(const std::string& tipo, int id) override;
    void IncrementarQtdEmissoes(int id_documento, int id_tipo_dam) override;
    // A key without a slip is the caller's error (EArgumentException).
    void IncrementarQtdEmissoes(int id_dam) override;
    bool ExisteDAM(int id_documento, int id_tipo_dam) override;
    int QtdDAM(int id_documento, int id_tipo_dam) override;
    bool DAMPago(int id_documento, int id_tipo_dam) override;
    // Only an issued slip ("L") is rescheduled. The new slip carries no Pix code of its own yet (it gets one
    // when printed) and the old slip's open QR code is written off on the Pix service first.
    void AlterarVencimentoGerandoNovoDAM(int& id_dam, TDateTime vencimento, const TDecimal& juros,
                                         const TDecimal& multa, const TDecimal& multaAplicada,
                                         bool multaPorcentagem) override;
    void CancelarDAM(int id_documento, int id_tipo_dam, const std::string& motivo) override;
    void CancelarDAM(int id_dam, const std::string& motivo) override;
    void CancelarDAMsIPTU(int id_lote_iptu, const std::string& motivo) override;
    void DesfazerCancelamentoDAM(int id_dam, const std::string& motivo) override;
    void DesfazerCancelamentoDAM(int id_documento, int id_tipo_dam, const std::string& motivo) override;
    int QtdDAMsPagosIPTULote(int id_lote_iptu) override;
    bool PossuiReceita(const std::shared_ptr<Zuv::Model::TDam>& dam) override;
    // Permission "LAN_DAM_EMI", the Pix code when the slip needs one, the issue count, then the document
    // printer's slip in the preview.
    void ImprimirDAM(int _id_dam, bool _vias_dam_separadas) override;
    int getQtdDAMsPagos(const std::string& _sql) override;
    int getQtdDAMsEmitidos(const std::string& _sql) override;
    int getQtdDAMsLancados(const std::string& _sql) override;
    int getQtdDAMsCancelados(const std::string& _sql) override;
    // The file goes where the host's save dialog says; cancelling it writes nothing.
    void ExportarReceitasTributarias(TDateTime D1, TDateTime D2) override;
    std::string PixQRCodeStatus(int IdDam) override;
    void PixGerarQRCode(int IdDam) override;
    void PixGerarQRCode(int AIdDocumento, int AIdTipoDam) override;
    void PixCancelarQRCode(int IdDam) override;
    bool PixDarBaixaQRCode(int IdDam) override;

    // The export file's content for the slips entered between the dates (UTF-8, lines ended by CR LF).
    std::string ConteudoReceitasTributarias(TDateTime D1, TDateTime D2);
    // The request of a slip's QR code; the expiry counts from the database server's clock.
    TEnvioGuiaArrecadacao MontarEnvioGuia(const Zuv::Model::TDam& ADam);

    // Makes the Pix client of every operation; by default a TPixServiceClient on the host's settings.
    using TPixClientFactory = std::function<std::shared_ptr<IPixService>()>;
    static void SetPixClientFactory(TPixClientFactory AFactory);

private:
    std::shared_ptr<IPixService> CreatePixClient();
    std::shared_ptr<Zuv::Model::TDam> Dam(int AIdDam);
    int CountDams(int id_documento, int id_tipo_dam, const char* AStatus);
    int ContarNaLista(const std::string& _sql, const char* AStatus);
    TDateTime DataServidor();
    TDateTime DataHoraServidor();
    // Gives the slip the status, with the reason and the server's date of the cancellation, in one
    // transaction.
    void GravarCancelamento(Zuv::Model::TDam& ADam, const std::string& AStatus, const std::string& AMotivo);
    std::string CnpjMunicipio();
    // Writes the slip alone: what the Pix answer changed, never another change the object manager holds
    // (one a failed operation left behind).
    void FlushDam(const std::shared_ptr<Zuv::Model::TDam>& ADam);
    std::string ConsultarEstadoQRCode(const std::string& ACnpj, const std::string& ANumeroConvenio,
                                      const std::string& ACodigoConciliacao);
};

} // namespace Zuv::Dam

ZUV_DI_CLASS(Zuv::Dam::TDamService, "DataService.Dam.TDamService")

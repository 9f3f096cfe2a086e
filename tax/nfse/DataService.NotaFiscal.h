// The data service of the service invoices: the next invoice code and the checks on a typed code, the month's
// INSS of a provider, the list counters, the emission counter and status, the invoice's payment slips, the
// issue with its transmission gate and printing, the cancellation with its national event and its undo, and
// the invoice's national transmission through the NFS-e web API.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "DataService.Interfaces.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"
#include "Zuv.Instances.Declarations.h"

namespace Zuv::Nfse {

using Platform::Rtl::TDateTime;
using Platform::Rtl::TDecimal;

// The choices of the invoice's print-options dialog.
struct ROpcoesEmissaoNota {
    int NotaId = 0;
    // The issue dialog's presets: true, the invoice box "S" and the payment order's by ImprimirOp; false (a
    // slip reissued), both "N"; none, both left for the dialog's defaults.
    std::optional<bool> MostrarDocumento;
    std::string TipoRecibo; // the receipt-type box, from the invoice
    bool ImprimirNota = false;
    bool ImprimirOp = false;
    bool ImprimirDam = false;
    bool DamFolhaSeparada = false;
    std::string ImprimirTipoRecibo;
};

// The operations that change an invoice talk to the user themselves (Vantrel::Core::TDialogUtils: questions,
// reasons, messages) and answer true only when their change was committed. They run on the main thread, on
// the service's data-access object's connection, where the payment-slip service and the document printer that
// they call from the container join their transactions.
class TNotaFiscalService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TNotaFiscal>,
                           public virtual Zuv::Model::INotaFiscalService {
public:
    // The parameters row comes from AParametros, or, without one, from the container's parameters service.
    TNotaFiscalService();
    explicit TNotaFiscalService(std::shared_ptr<Vantrel::Persistence::IDAO<>> ADAO,
                                std::shared_ptr<Zuv::Model::IParametroService> AParametros = nullptr);

    // ---- numbering, checks and queries ----
    // Issued invoices ("E") of the provider's month that withheld INSS; the sum rounded to two decimals.
    TDecimal GetTotalContribuicaoInss(int AIdContribuinte, int AAno, int AMes) override;
    std::vector<std::shared_ptr<Zuv::Model::TNotaFiscal>> GetNotasComInss(int AIdContribuinte, int AAno,
                                                                          int AMes) override;
    // 0 when no invoice has the code; EBusinessException when several share it.
    int getIdNotaFiscal(int _codigo) override;
    // The lookups by id raise EBusinessException "Nota fiscal <id> não encontrada." for an unknown id.
    int getCodigoNotaFiscal(int _id) override;
    std::string getTipoReciboNotaFiscal(int _id);
    // 0 when the invoice has no taker.
    int getIdTomador(int _id_nota_fiscal) override;
    // The procedure NOTA_FISCAL_PROX_CODIGO of the emission date.
    int getProxCodigoNotaFiscal(TDateTime ADataEmissao) override;
    bool ExisteCodigoAutomatico(int ACodigoAutomatico) override;
    bool CodigoAutomaticoForaDeOrdem(TDateTime AData, int ACodigoAutomatico) override;
    bool ExisteNotaComDataMenorECodigoMaior(TDateTime AData, int ACodigoAutomatico) override;
    bool ExisteNotaComDataMaiorECodigoMenor(TDateTime AData, int ACodigoAutomatico) override;
    int getQtdNotasEmitidas(const std::string& _sql, const Zuv::Model::TParametrosSql& _params = {}) override;
    int getQtdNotasLancadas(const std::string& _sql, const Zuv::Model::TParametrosSql& _params = {}) override;
    int getQtdNotasCanceladas(const std::string& _sql,
                              const Zuv::Model::TParametrosSql& _params = {}) override;
    // Joins the caller's transaction.
    void deletarServicos(int _id_nota_fiscal) override;
    // Both nest inside a transaction the caller holds on the same connection.
    void IncrementarQtdEmissoes(int id_nota_fiscal) override;
    void AlterarStatus(const std::string& status, int id_nota_fiscal) override;

    // ---- issue and cancellation ----
    // One slip (two for receipt type "S": ISS, fee and other revenue on the first, IR on the second), each
    // saved only when it carries a revenue line, in one transaction. An unknown invoice does nothing.
    void SalvarDAM(int _id_nota_fiscal) override;
    // Permission "LAN_NF_EMI", the print-options dialog, then the issue with its choices.
    void DialogoEmissao(int AId, bool AMostrarDocumento) override;
    // Permission "LAN_NF_EMI"; the slips when none exist, their Pix codes, the transmission gate, then in one
    // transaction the counters, status "E" and the printed document.
    void EmitirNotaFiscal(int _id_nota, bool _imprimir_nota, bool _imprimir_op, bool _imprimir_dam,
                          bool _vias_dam_separadas, const std::string& _imprimir_tipo_recibo) override;
    // Permission "LAN_NF_CAN", a reason of at least 15 characters, no paid slip; the open slips and the
    // invoice are cancelled in one transaction, which for an invoice shared with the ADN commits only when
    // the ADN registered the cancellation event.
    bool CancelarNota(int _id_nota_fiscal) override;
    // Permission "LAN_NF_CAN" and a reason; refused for an invoice whose cancellation the ADN registered. The
    // invoice returns to "E" when it had been issued and has slips (which are restored), else to "L".
    bool DesfazerCancelamentoNota(int _id_nota_fiscal) override;

    // ---- national transmission ----
    // False without a message when the integration is switched off (environment 0, or no parameters row);
    // true when client id and secret are both set; otherwise the configuration message and false.
    bool CheckADNConnection();
    // True when the issue may go on: the invoice is in the ADN, or needs no transmission (automatic mode:
    // only status "L" dated 2026 or later is sent). The attempt and the answer are kept in the invoice's
    // transmission columns, written at once; the requests run through the installed wait. Failures of the
    // API, of the network (no answer in time, a refused connection) and missing installation settings are
    // shown in Portuguese, the invoice keeping its state, and give false; any other error is stored in the
    // last-error column and raised again.
    bool AdnTransmitirNota(int AIdNota, bool AModoManual) override;
    // True when the ADN registered the invoice's cancellation; the invoice's columns do not change. Errors
    // other than the API's are raised again.
    bool AdnCancelarNota(const std::shared_ptr<Zuv::Model::TNotaFiscal>& ANota,
                         const std::string& AMotivoCancelamento) override;

    // The print-options dialog of the user interface: shown modally with the proposed choices, it answers the
    // chosen ones, or nothing when cancelled. The window layer installs it at start.
    using TDialogoImpressao = std::function<std::optional<ROpcoesEmissaoNota>(const ROpcoesEmissaoNota&)>;
    static void SetDialogoImpressao(TDialogoImpressao ADialogo);

    // Runs the requests to the national service off the window's thread while the clerk waits with the
    // message (the user interface installs its wait window at start); without one installed they run on the
    // calling thread. The call reads no database; its error passes to the caller.
    using TEsperaServico =
        std::function<void(const std::function<void()>& AChamada, const std::string& AMensagem)>;
    static void SetEsperaServico(TEsperaServico AEspera);

private:
    std::shared_ptr<Zuv::Model::TParametro> Parametros();
    bool ConexaoConfigurada(const Zuv::Model::TParametro* AParametro);
    std::shared_ptr<Zuv::Model::TNotaFiscal> Nota(int AId);
    int ContarNaLista(const std::string& _sql, const Zuv::Model::TParametrosSql& _params,
                      const char* AStatus);
    bool ExisteNota(const Platform::Orm::TCriterion& ACondicao);
    // Writes the changes of the loaded invoices in a transaction, nested in the caller's when there is one.
    void GravarNota();
    TDateTime DataServidor();

    std::shared_ptr<Zuv::Model::IParametroService> FParametros;
};

} // namespace Zuv::Nfse

ZUV_DI_CLASS(Zuv::Nfse::TNotaFiscalService, "DataService.NotaFiscal.TNotaFiscalService")

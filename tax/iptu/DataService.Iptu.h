// The data services of the IPTU batches and assessments: emission and batch cancellations, one assessment's
// cancellation, the batch's due dates from its exercise, the slip message lines and the batch refresh.
#pragma once
#include <memory>
#include <string>
#include "DataService.Interfaces.h"
#include "Platform.Di.Types.h"
#include "Vantrel.Persistence.DataService.h"
#include "Zuv.Instances.Declarations.h"

namespace Zuv::Iptu {

// The slip type of the IPTU assessments' payment slips (their document id is the assessment's id).
inline constexpr int IdTipoDamIptu = 3;

// These services talk to the user through the framework's dialog form: permission, question ("Confirmação",
// No preselected), reason, result message; a Boolean result is true only when the change was committed.
// Unknown batch or assessment ids are refused with Vantrel::Core::EBusinessException before anything else.
class TIptuLoteService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TIptuLote>,
                         public virtual Zuv::Model::IIptuLoteService {
public:
    using TGenericDataService::TGenericDataService;

    void AlterarLinhasDAM(int ALoteId, const std::string& ALinha1, const std::string& ALinha2) override;
    // The stored lines as printed: empty, respectively the default second line, when blank.
    std::string Linha1(int ALoteId) override;
    std::string Linha2(int ALoteId) override;
    std::shared_ptr<Zuv::Model::TIptuLote> FindByLancamento(int AIdLancamento) override;
    // "LAN_IPTU_LOTE_EDI"; copies the exercise's four due dates into the batch after a question; the batch is
    // refreshed whatever the answer.
    bool AtualizarVencimentoLote(int id_lote) override;
    // IPTU_LOTE_PROCESSA on this service's connection, inside the caller's transaction when there is one.
    void ExecuteProcedureIptuLoteProcessa(int AIdLote) override;
    // "LAN_IPTU_LOTE_CAN", refused while an assessment is issued; asks the reason, then the batch and its
    // "N", "P", "Z" and "I" assessments become "C".
    bool CancelarLote(int id_lote) override;
    bool CancelarEmissao(int id_lote) override;
    // "LAN_IPTU_LANC_CAN_EMI". Every issued assessment of the batch (id_lancamento below 1) or the one
    // assessment without a paid slip returns to "P" with the reason, and only its slips are cancelled; an
    // assessment with a paid slip stays "E" with its slips.
    bool CancelarEmissao(int id_lote, int id_lancamento) override;
    bool LotePossuiLancamentosEmitidos(int id_lote) override;

private:
    std::shared_ptr<Zuv::Model::TIptuLote> FindLote(int id_lote);
    // Warns and answers true when the batch's exercise is closed.
    bool ExercicioEncerrado(const Zuv::Model::TIptuLote& ALote);
    // Writes the changed batch in one transaction.
    void GravarLote();
};

class TIptuLancamentoService : public Vantrel::Persistence::TGenericDataService<Zuv::Model::TIptuLancamento>,
                               public virtual Zuv::Model::IIptuLancamentoService {
public:
    using TGenericDataService::TGenericDataService;

    // Filled by the container when it builds the service; resolved at first use otherwise.
    std::shared_ptr<Zuv::Model::IParametroIptuService> ParametroIptuService;
    std::shared_ptr<Zuv::Model::IImovelService> ImovelService;
    std::shared_ptr<Zuv::Model::IIptuLoteService> IptuLoteService;

    // "LAN_IPTU_LANC_CAN_PRO"; an assessment that is not issued becomes "C" with "Motivo: " and the reason.
    void CancelarLancamento(int id_lancamento) override;

private:
    void ResolverServicos();
};

// The batch refresh procedure on a connection.
void ExecutarIptuLoteProcessa(Platform::Db::IDBConnection& AConnection, int AIdLote);

} // namespace Zuv::Iptu

ZUV_DI_CLASS(Zuv::Iptu::TIptuLoteService, "DataService.Iptu.TIptuLoteService")
ZUV_DI_CLASS(Zuv::Iptu::TIptuLancamentoService, "DataService.Iptu.TIptuLancamentoService")

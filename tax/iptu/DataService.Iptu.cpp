// The IPTU batch and assessment services: state changes with their questions, reasons and messages.
#include "DataService.Iptu.h"
#include "Entidades.Zuv.h"
#include "Platform.Di.Container.h"
#include "Platform.Orm.Manager.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.Exceptions.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Iptu.Shell.h"
#include "Zuv.Iptu.Sql.h"

namespace Zuv::Iptu {

using namespace Zuv::Model;
using Platform::Orm::TObjectRef;
using Vantrel::Core::EBusinessException;
using Vantrel::Core::TDialogButton;
using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;

namespace {

// The last argument preselects No, so a reflexive Enter declines; callers leave without changing
// data when this answers false.
bool Confirmar(const std::string& APergunta) {
    return TDialogUtils::Confirmation("Confirmação", APergunta, TDialogButton::bNo);
}

void Aviso(const std::string& AMensagem) {
    TDialogUtils::ShowMessage(AMensagem, TMsgDlgType::mtWarning);
}
void Erro(const std::string& AMensagem) {
    TDialogUtils::ShowMessage(AMensagem, TMsgDlgType::mtError);
}
void Informacao(const std::string& AMensagem) {
    TDialogUtils::ShowMessage(AMensagem, TMsgDlgType::mtInformation);
}

// The assessment's payment slips hold a paid one.
const char* const SqlSemDamPago = "NOT EXISTS (SELECT 1 FROM TB_DAM D WHERE D.ID_DOCUMENTO = L.ID_LANCAMENTO "
                                  "AND D.ID_TIPO_DAM = 3 AND D.STATUS = 'P')";

std::string IdTexto(int AId) {
    return std::to_string(AId);
}

} // namespace

// The stored procedure works on the rows in the database and can't see changes still waiting in
// the object manager, so a caller that altered entities has to flush them first, as GravarLote
// does.
void ExecutarIptuLoteProcessa(Platform::Db::IDBConnection& AConnection, int AIdLote) {
    Sql::Executar(AConnection, "EXECUTE PROCEDURE IPTU_LOTE_PROCESSA(:IN_ID_LOTE)",
                  {{"IN_ID_LOTE", TValue(AIdLote)}});
}

// ---- batches ----

std::shared_ptr<TIptuLote> TIptuLoteService::FindLote(int id_lote) {
    // Entry point for the batch methods here: an unknown id ends in an exception, so callers use
    // the result without a null check.
    auto lote = Find<TIptuLote>(TValue(id_lote));
    if (!lote)
        throw EBusinessException("O lote de IPTU " + IdTexto(id_lote) + " não está cadastrado.");
    // The manager may hold the row as it was before another station changed it.
    Refresh(TObjectRef::Of(lote));
    return lote;
}

// True means stop: after the warning shown here the callers just return false, with no message of
// their own. The date must belong to a registered exercise, since the lookup in the fiscal-year
// service throws for an unknown one.
bool TIptuLoteService::ExercicioEncerrado(const TIptuLote& ALote) {
    auto exercicios = Platform::Di::GlobalContainer().Resolve<IParametroIptuService>();
    if (!exercicios->ExercicioEncerrado(ALote.DataExercicio()))
        return false;
    Aviso("O exercício " + Sql::DataBR(ALote.DataExercicio()) + " já está encerrado!");
    return true;
}

// Blank text is stored as given; what a blank line means is decided at reading, in Linha1 and
// Linha2.
void TIptuLoteService::AlterarLinhasDAM(int ALoteId, const std::string& ALinha1, const std::string& ALinha2) {
    auto lote = FindLote(ALoteId);
    lote->SetDamLinha1(ALinha1);
    lote->SetDamLinha2(ALinha2);
    GravarLote();
}

// No batch is passed because Flush writes the changes the manager is tracking. The setters must
// therefore have been called on the object FindLote returned, not on a detached copy.
void TIptuLoteService::GravarLote() {
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    Flush();
    transacao.Commit();
}

// Trim serves only the blank test: "   " gives an empty string, while " abc " comes back with its
// spaces.
std::string TIptuLoteService::Linha1(int ALoteId) {
    const auto& linha = FindLote(ALoteId)->DamLinha1();
    if (linha.IsNull() || Platform::Rtl::Trim(linha.Value()).empty())
        return "";
    return linha.Value();
}

// Same blank test as Linha1, but a null or blank line yields the standard notice about the second
// copy, so this result is not empty.
std::string TIptuLoteService::Linha2(int ALoteId) {
    const auto& linha = FindLote(ALoteId)->DamLinha2();
    if (linha.IsNull() || Platform::Rtl::Trim(linha.Value()).empty())
        return "Após vencimento, solicite a 2ª via nos postos de atendimento ou no site da Prefeitura.";
    return linha.Value();
}

// Two lookups, each with its own error: first the assessment, then the batch it names.
std::shared_ptr<TIptuLote> TIptuLoteService::FindByLancamento(int AIdLancamento) {
    auto lancamento = Find<TIptuLancamento>(TValue(AIdLancamento));
    if (!lancamento)
        throw EBusinessException("O lançamento de IPTU " + IdTexto(AIdLancamento) + " não está cadastrado.");
    return FindLote(lancamento->IdLote());
}

// The result tells only whether the dates were changed; the batch refresh at the end doesn't
// influence it.
bool TIptuLoteService::AtualizarVencimentoLote(int id_lote) {
    TIptuShell::VerificarPermissao("LAN_IPTU_LOTE_EDI");
    auto lote = FindLote(id_lote);
    // A cancelled batch leaves here, before the procedure call, so it is neither changed nor
    // reprocessed.
    if (lote->Status() == "C") {
        Aviso("O lote já está cancelado! Impossível realizar atualização de data de vencimento.");
        return false;
    }
    if (ExercicioEncerrado(*lote))
        return false;
    bool atualizado = false;
    if (Confirmar(
            "Deseja atualizar as datas de vencimento de acordo com os parâmetros do exercício?\rCód. Lote: " +
            IdTexto(id_lote) + "\rExercício: " + Sql::DataBR(lote->DataExercicio()) + "\r")) {
        // The exercise date is the key of the parameters row, so the batch's own DataExercicio
        // finds it directly.
        auto exercicio = Find<TParametroIptu>(TValue(lote->DataExercicio()));
        if (!exercicio)
            throw EBusinessException("O exercício " + Sql::DataBR(lote->DataExercicio()) +
                                     " não está cadastrado.");
        // The dates are copied, not linked: a later change to the exercise reaches this batch only
        // when this method runs again.
        lote->SetDataVencimentoCotaUnica(exercicio->DataVencimentoCotaUnica());
        lote->SetDataVencimento1aParcela(exercicio->DataVencimento1aParcela());
        lote->SetDataVencimento2aParcela(exercicio->DataVencimento2aParcela());
        lote->SetDataVencimento3aParcela(exercicio->DataVencimento3aParcela());
        // Committed before the procedure below runs, so that it works with the new dates.
        GravarLote();
        atualizado = true;
    }
    // Outside the question on purpose: answering No keeps the dates but still has the batch
    // reprocessed.
    ExecuteProcedureIptuLoteProcessa(id_lote);
    return atualizado;
}

void TIptuLoteService::ExecuteProcedureIptuLoteProcessa(int AIdLote) {
    ExecutarIptuLoteProcessa(*Connection(), AIdLote);
}

// The issued check runs twice: here, to spare the user a pointless question, and again inside the
// transaction, where it decides.
bool TIptuLoteService::CancelarLote(int id_lote) {
    TIptuShell::VerificarPermissao("LAN_IPTU_LOTE_CAN");
    auto lote = FindLote(id_lote);
    const char* const possuiEmitidos = "O lote não pode ser cancelado pois possui lançamentos emitidos!";
    if (LotePossuiLancamentosEmitidos(id_lote)) {
        Aviso(possuiEmitidos);
        return false;
    }
    const auto motivo = TIptuShell::PedirMotivo("Cancelamento de Emissão de IPTU");
    // An empty result means that no reason was given, and nothing has been written yet. The
    // transaction opens only afterwards, so none stays open while the user types.
    if (!motivo)
        return false;
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    auto& connection = *Connection();
    // "E" is left out of the status list so that an issued assessment is not overwritten, and "C"
    // so that one cancelled earlier keeps its own time, user and reason. The time comes from the
    // server, which keeps stations with differing clocks consistent.
    Sql::Executar(connection,
                  "UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'C', STATUS_DATAHORA = :DATAHORA, "
                  "STATUS_USUARIO = :USUARIO, STATUS_MOTIVO = :MOTIVO "
                  "WHERE ID_LOTE = :LOTE AND STATUS IN ('N', 'P', 'Z', 'I')",
                  {{"DATAHORA", TValue(Sql::DataHoraServidor(Connection()))},
                   {"USUARIO", TValue(TIptuShell::UsuarioLogado())},
                   {"MOTIVO", TValue(*motivo)},
                   {"LOTE", TValue(id_lote)}});
    // Runs even if the update above skipped an issued assessment; the count that follows catches
    // that case and undoes both updates.
    Sql::Executar(connection, "UPDATE TB_IPTU_LOTES SET STATUS = 'C' WHERE ID_LOTE = :LOTE",
                  {{"LOTE", TValue(id_lote)}});
    // Another station may have issued an assessment since the question.
    if (Sql::Inteiro(connection,
                     "SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :LOTE AND STATUS = 'E'",
                     {{"LOTE", TValue(id_lote)}}) > 0) {
        // Rolled back before the warning, so the transaction isn't held open while the message
        // waits for the user.
        transacao.Rollback();
        Aviso(possuiEmitidos);
        return false;
    }
    // Before Commit, so the refreshed batch and the new statuses become visible together.
    ExecuteProcedureIptuLoteProcessa(id_lote);
    transacao.Commit();
    // The status was changed by direct SQL, which the manager doesn't notice; without this the
    // loaded batch would keep its old status.
    Refresh(TObjectRef::Of(lote));
    return true;
}

// Zero selects the whole batch, as does any id below 1.
bool TIptuLoteService::CancelarEmissao(int id_lote) {
    return CancelarEmissao(id_lote, 0);
}

bool TIptuLoteService::CancelarEmissao(int id_lote, int id_lancamento) {
    TIptuShell::VerificarPermissao("LAN_IPTU_LANC_CAN_EMI");
    auto lote = FindLote(id_lote);
    if (ExercicioEncerrado(*lote))
        return false;
    // Decides the question, the checks, the selection and the closing message below: 0 or -1 means
    // the whole batch, 1 or more a single assessment.
    const bool loteInteiro = id_lancamento < 1;
    auto dams = Platform::Di::GlobalContainer().Resolve<IDamService>();
    if (loteInteiro) {
        if (!Confirmar("Cancelar a emissão de todos os lançamentos do lote " + IdTexto(id_lote) + "?"))
            return false;
        if (!LotePossuiLancamentosEmitidos(id_lote)) {
            Erro("O lote não possui lançamentos emitidos. Cancelamento não realizado!");
            return false;
        }
    } else {
        auto lancamento = Find<TIptuLancamento>(TValue(id_lancamento));
        // A missing assessment and one from another batch get the same refusal, so a mismatched
        // pair of ids can't change an assessment while a different batch is reprocessed.
        if (!lancamento || lancamento->IdLote() != id_lote)
            throw EBusinessException("O lançamento de IPTU " + IdTexto(id_lancamento) +
                                     " não pertence ao lote " + IdTexto(id_lote) + ".");
        auto imoveis = Platform::Di::GlobalContainer().Resolve<IImovelService>();
        if (!Confirmar("Cancelar a emissão do lançamento de IPTU do imóvel " +
                       imoveis->LocalizacaoCartografica(lancamento->IdImovel()) + "?"))
            return false;
        // The payment test is asked only if a slip exists; a paid one ends the operation before a
        // reason is requested.
        if (dams->ExisteDAM(id_lancamento, IdTipoDamIptu) && dams->DAMPago(id_lancamento, IdTipoDamIptu)) {
            Erro("Não é possível cancelar este lançamento, pois o DAM referente já foi pago!");
            return false;
        }
    }
    const auto motivo = TIptuShell::PedirMotivo("Cancelamento de Emissão de IPTU");
    if (!motivo)
        return false;

    // Counts issued assessments that stay issued because their slip is paid; it is filled only for
    // a whole batch.
    int mantidos = 0;
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    auto& connection = *Connection();
    // The issued assessments without a paid slip; only their slips are cancelled, and only they return.
    std::vector<int> devolvidos;
    if (loteInteiro) {
        // The ids are collected before anything changes, since the loop below alters the very
        // status and slips this query selects by.
        for (const TValue& id : Sql::Coluna(connection,
                                            std::string("SELECT L.ID_LANCAMENTO FROM TB_IPTU_LANCAMENTOS L "
                                                        "WHERE L.ID_LOTE = :LOTE AND L.STATUS = 'E' AND ") +
                                                SqlSemDamPago + " ORDER BY L.ID_LANCAMENTO",
                                            {{"LOTE", TValue(id_lote)}}))
            devolvidos.push_back(id.AsInteger());
        // All issued minus those to be returned: with 10 issued and 7 in the list, 3 are kept
        // because of paid slips. It must be counted before the loop, which takes the returned ones
        // out of "E".
        mantidos = Sql::Inteiro(connection,
                                "SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS L WHERE L.ID_LOTE = :LOTE "
                                "AND L.STATUS = 'E'",
                                {{"LOTE", TValue(id_lote)}}) -
                   static_cast<int>(devolvidos.size());
    } else if (!dams->DAMPago(id_lancamento, IdTipoDamIptu)) {
        devolvidos.push_back(id_lancamento);
    }
    // Read once, so all assessments returned in this run carry the same time, user and reason.
    const Sql::TParametros status = {{"DATAHORA", TValue(Sql::DataHoraServidor(Connection()))},
                                     {"USUARIO", TValue(TIptuShell::UsuarioLogado())},
                                     {"MOTIVO", TValue(*motivo)}};
    for (int id : devolvidos) {
        // Slips are cancelled one assessment at a time through the slip service, with the same
        // reason the assessment receives.
        dams->CancelarDAM(id, IdTipoDamIptu, *motivo);
        Sql::TParametros params = status;
        params.emplace_back("ID", TValue(id));
        // Status and payment are tested again in the update itself, so a row that no longer
        // qualifies is left as it is.
        Sql::Executar(
            connection,
            std::string("UPDATE TB_IPTU_LANCAMENTOS L SET L.STATUS = 'P', "
                        "L.STATUS_DATAHORA = :DATAHORA, L.STATUS_USUARIO = :USUARIO, "
                        "L.STATUS_MOTIVO = :MOTIVO WHERE L.ID_LANCAMENTO = :ID AND L.STATUS = 'E' AND ") +
                SqlSemDamPago,
            params);
    }
    ExecuteProcedureIptuLoteProcessa(id_lote);
    transacao.Commit();
    // Only a whole batch reports its outcome here; for a single assessment the caller gets just
    // the true result.
    if (loteInteiro) {
        if (mantidos == 0)
            Informacao("Cancelamento realizado com sucesso!");
        else if (mantidos == 1)
            Aviso(
                "Cancelamento realizado com sucesso. Porém, 1 lançamento não foi cancelado pois o DAM já se "
                "encontra pago.");
        else
            Aviso("Cancelamento realizado com sucesso. Porém, " + IdTexto(mantidos) +
                  " lançamentos não foram cancelados pois os DAMs já se encontram pagos.");
    }
    return true;
}

// Only "E" counts as issued. An unknown batch id simply counts zero rows and answers false,
// without an exception.
bool TIptuLoteService::LotePossuiLancamentosEmitidos(int id_lote) {
    return Sql::Inteiro(*Connection(),
                        "SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = :LOTE AND STATUS = 'E'",
                        {{"LOTE", TValue(id_lote)}}) > 0;
}

// ---- one assessment ----

void TIptuLancamentoService::ResolverServicos() {
    auto& container = Platform::Di::GlobalContainer();
    // Each service is resolved only if still empty, so one already supplied is kept and repeated
    // calls cost nothing.
    if (!ParametroIptuService)
        ParametroIptuService = container.Resolve<IParametroIptuService>();
    if (!ImovelService)
        ImovelService = container.Resolve<IImovelService>();
    if (!IptuLoteService)
        IptuLoteService = container.Resolve<IIptuLoteService>();
}

// Refusals after the lookups end in a warning and a plain return; the method has no result, so a
// caller can't tell from it whether the cancellation took place.
void TIptuLancamentoService::CancelarLancamento(int id_lancamento) {
    TIptuShell::VerificarPermissao("LAN_IPTU_LANC_CAN_PRO");
    ResolverServicos();
    auto lancamento = Find<TIptuLancamento>(TValue(id_lancamento));
    if (!lancamento)
        throw EBusinessException("O lançamento de IPTU " + IdTexto(id_lancamento) + " não está cadastrado.");
    auto lote = Find<TIptuLote>(TValue(lancamento->IdLote()));
    if (!lote)
        throw EBusinessException("O lote de IPTU " + IdTexto(lancamento->IdLote()) + " não está cadastrado.");
    if (ParametroIptuService->ExercicioEncerrado(lote->DataExercicio())) {
        Aviso("O exercício " + Sql::DataBR(lote->DataExercicio()) + " já está encerrado!");
        return;
    }
    const char* const jaEmitido =
        "Não é possível cancelar o lançamento selecionado, pois o mesmo já foi emitido!";
    // An early answer from the loaded object, which may be out of date; the condition in the
    // update below is what really protects an issued assessment.
    if (lancamento->Status() == "E") {
        Aviso(jaEmitido);
        return;
    }
    if (!Confirmar("Cancelar o lançamento de IPTU do imóvel " +
                   ImovelService->LocalizacaoCartografica(lancamento->IdImovel()) + "?"))
        return;
    // Asked before the transaction opens, so that a slow answer doesn't keep it open.
    const auto motivo = TIptuShell::PedirMotivo("Cancelamento de Lançamento de IPTU");
    if (!motivo)
        return;
    Vantrel::Persistence::TTransactionGuard transacao(*this);
    // The status is checked again in the change itself: another station may have issued it meanwhile.
    const auto alterados =
        Sql::Executar(*Connection(),
                      "UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'C', STATUS_DATAHORA = :DATAHORA, "
                      "STATUS_USUARIO = :USUARIO, "
                      "STATUS_MOTIVO = :MOTIVO WHERE ID_LANCAMENTO = :ID AND STATUS <> 'E'",
                      {{"DATAHORA", TValue(Sql::DataHoraServidor(Connection()))},
                       {"USUARIO", TValue(TIptuShell::UsuarioLogado())},
                       {"MOTIVO", TValue("Motivo: " + *motivo)},
                       {"ID", TValue(id_lancamento)}});
    // Zero changed rows means the condition on the status failed after the checks above had
    // passed. Nothing was altered, and the user gets the same message as in the early check.
    if (alterados == 0) {
        transacao.Rollback();
        Aviso(jaEmitido);
        return;
    }
    // The batch is reprocessed after its assessment has changed and before Commit; the other way
    // round it would work with the old status.
    IptuLoteService->ExecuteProcedureIptuLoteProcessa(lancamento->IdLote());
    transacao.Commit();
    // Brings the loaded assessment in line with the direct SQL update.
    Refresh(TObjectRef::Of(lancamento));
    Informacao("Cancelamento realizado com sucesso!");
}

} // namespace Zuv::Iptu

// The rules of the IPTU batches and assessments window.
#include "UFIPTUs.Presenter.h"
#include "DataService.Interfaces.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "Vantrel.UI.Grid.Manager.h"
#include "tax/iptu/UFuncoesImovel.h"
#include "Vantrel.Utils.Dialog.h"
#include "Zuv.Iptu.Shell.h"

namespace Zuv::Ui::Iptu {

using Vantrel::Core::TDialogUtils;
using Vantrel::Core::TMsgDlgType;
using Zuv::Iptu::TFuncoesCalculoIPTU;

namespace {

void AvisarLotes(const std::string& AMensagem) {
    TDialogUtils::ShowMessage(AMensagem, TMsgDlgType::mtWarning);
}

// A scalar subquery that reads the property through the alias I, so a statement using it must join
// TB_IMOVEL under that name.
const char* const SLocalizacaoImovel =
    "(SELECT LC.LOCALIZACAO FROM LOCALIZACAO_CARTOGRAFICA(I.INSCRICAO_DISTRITO, I.INSCRICAO_SETOR, "
    "I.INSCRICAO_QUADRA, I.INSCRICAO_LOTE, I.INSCRICAO_UNIDADE) LC)";

} // namespace

TIPTUsPresenter::TIPTUsPresenter(IGridView& ALotes, IGridView& ALancamentos, IGridManager& AManager)
    : FLotes(ALotes), FLancamentos(ALancamentos), FManager(AManager) {}

TIPTUsPresenter::~TIPTUsPresenter() {
    // The scroll handler holds a raw "this", and the grid view belongs to someone else, so the
    // handler must go before the presenter does.
    FLotes.SetAfterScroll(nullptr);
    // The views are registered in Abrir, so a presenter that was never opened has nothing to
    // unregister; hence the check on each.
    if (FManager.IsRegistered(FLotes))
        FManager.UnRegisterView(FLotes);
    if (FManager.IsRegistered(FLancamentos))
        FManager.UnRegisterView(FLancamentos);
}

std::string TIPTUsPresenter::SqlLotes() {
    // The counters come from a subquery with one row per batch. The left join keeps a batch
    // without assessments in the list, and COALESCE turns its missing counters into 0.
    // VALOR_ISENTO adds the tax and the four fees instead of reading the stored total: with a tax
    // of 100, a TCL_VALOR of 20 and the others null, an exempt assessment adds 120.
    // QTD_LANCAMENTOS counts every status, cancelled ones included.
    return "SELECT CASE WHEN LO.STATUS = 'C' THEN 'CANCELADO' ELSE 'LANÇADO' END AS STATUS_DESCRICAO, "
           "LO.ID_LOTE, "
           "LO.DATA_EXERCICIO, LO.DATA_LANCAMENTO, LO.DATA_VENCIMENTO_COTA_UNICA, "
           "LO.DATA_VENCIMENTO_1A_PARCELA, "
           "LO.DATA_VENCIMENTO_2A_PARCELA, LO.DATA_VENCIMENTO_3A_PARCELA, LO.STATUS, LO.STATUS_DATAHORA, "
           "LO.STATUS_USUARIO, LO.DESCRICAO, "
           "(SELECT F1.LOCALIZACAO FROM LOCALIZACAO_CARTOGRAFICA(LO.FAIXA_INICIAL_DISTRITO, "
           "LO.FAIXA_INICIAL_SETOR, "
           "LO.FAIXA_INICIAL_QUADRA, LO.FAIXA_INICIAL_LOTE, LO.FAIXA_INICIAL_UNIDADE) F1) AS FAIXA1, "
           "(SELECT F2.LOCALIZACAO FROM LOCALIZACAO_CARTOGRAFICA(LO.FAIXA_FINAL_DISTRITO, "
           "LO.FAIXA_FINAL_SETOR, "
           "LO.FAIXA_FINAL_QUADRA, LO.FAIXA_FINAL_LOTE, LO.FAIXA_FINAL_UNIDADE) F2) AS FAIXA2, "
           "COALESCE(C.QTD_LANCAMENTOS, 0) AS QTD_LANCAMENTOS, COALESCE(C.VALOR_PROCESSADO, 0) AS "
           "VALOR_PROCESSADO, "
           "COALESCE(C.VALOR_EMITIDO, 0) AS VALOR_EMITIDO, COALESCE(C.VALOR_ISENTO, 0) AS VALOR_ISENTO, "
           "COALESCE(C.QTD_NOVO, 0) AS QTD_NOVO, COALESCE(C.QTD_PROCESSADO, 0) AS QTD_PROCESSADO, "
           "COALESCE(C.QTD_EMITIDO, 0) AS QTD_EMITIDO, COALESCE(C.QTD_INCONSISTENTE, 0) AS "
           "QTD_INCONSISTENTE, "
           "COALESCE(C.QTD_ISENTO, 0) AS QTD_ISENTO, COALESCE(C.QTD_CANCELADO, 0) AS QTD_CANCELADO "
           "FROM TB_IPTU_LOTES LO "
           // The counters and totals from the assessments as they are now, as the batch's refresh computes
           // them: the batch row keeps those of its last finished run, which a run killed midway leaves
           // behind.
           "LEFT JOIN (SELECT L.ID_LOTE, COUNT(*) AS QTD_LANCAMENTOS, "
           "SUM(CASE WHEN L.STATUS = 'P' THEN COALESCE(L.IPTU_VALOR_TOTAL, 0) ELSE 0 END) AS "
           "VALOR_PROCESSADO, "
           "SUM(CASE WHEN L.STATUS = 'E' THEN COALESCE(L.IPTU_VALOR_TOTAL, 0) ELSE 0 END) AS VALOR_EMITIDO, "
           "SUM(CASE WHEN L.STATUS = 'Z' THEN COALESCE(L.IPTU_VALOR, 0) + COALESCE(L.TCL_VALOR, 0) + "
           "COALESCE(L.TCC_VALOR, 0) + COALESCE(L.TIP_VALOR, 0) + COALESCE(L.TLP_VALOR, 0) ELSE 0 END) "
           "AS VALOR_ISENTO, "
           "SUM(CASE WHEN L.STATUS = 'N' THEN 1 ELSE 0 END) AS QTD_NOVO, "
           "SUM(CASE WHEN L.STATUS = 'P' THEN 1 ELSE 0 END) AS QTD_PROCESSADO, "
           "SUM(CASE WHEN L.STATUS = 'E' THEN 1 ELSE 0 END) AS QTD_EMITIDO, "
           "SUM(CASE WHEN L.STATUS = 'I' THEN 1 ELSE 0 END) AS QTD_INCONSISTENTE, "
           "SUM(CASE WHEN L.STATUS = 'Z' THEN 1 ELSE 0 END) AS QTD_ISENTO, "
           "SUM(CASE WHEN L.STATUS = 'C' THEN 1 ELSE 0 END) AS QTD_CANCELADO "
           "FROM TB_IPTU_LANCAMENTOS L GROUP BY L.ID_LOTE) C ON C.ID_LOTE = LO.ID_LOTE";
}

std::string TIPTUsPresenter::SqlLancamentos() {
    // All joins are inner, so an assessment is listed only if its property has its location
    // factor, occupation, street, street type, city and district rows. TSU_VALOR is the sum of the
    // four fees, each null taken as 0. The parameter :ID_LOTE stays open here:
    // RecarregarLancamentos and FiltroLancamentos each add its value.
    return "SELECT " + CaseStatusLancamento("L.STATUS") +
           " AS STATUS_DESCRICAO, OCU.DESCRICAO AS OCUPACAO, FL.DESCRICAO AS FATOR_LOCALIZACAO, " +
           SLocalizacaoImovel +
           " AS LOCALIZACAO_CARTOGRAFICA, I.INSCRICAO_DISTRITO, I.INSCRICAO_SETOR, I.INSCRICAO_QUADRA, "
           "I.INSCRICAO_LOTE, I.INSCRICAO_UNIDADE, I.PROPRIETARIO_TIPO, I.PROPRIETARIO_CPF_CNPJ, "
           "I.PROPRIETARIO_NOME, L.ID_LANCAMENTO, L.ID_LOTE, L.ID_CONTRIBUINTE, L.ID_IMOVEL, "
           "I.CODIGO AS CODIGO_IMOVEL, L.STATUS AS LANCAMENTO_STATUS, L.STATUS_DATAHORA, L.STATUS_USUARIO, "
           "L.STATUS_MOTIVO, L.SEQUENCIAL_PROCESSAMENTO, L.QTD_PARCELAS, L.ISENTO_IPTU, L.ISENTO_TSU, "
           "L.VVT_VALOR, "
           "L.VVE_VALOR, L.VVI_VALOR, L.IPTU_ID, L.IPTU_VALOR, L.IPTU_VALOR_ORIGINAL, L.IPTU_VALOR_TOTAL, "
           "L.TCL_ID, "
           "L.TCL_VALOR, L.TCC_ID, L.TCC_VALOR, L.TIP_ID, L.TIP_VALOR, L.TLP_ID, L.TLP_VALOR, "
           "COALESCE(L.TCL_VALOR, 0) + COALESCE(L.TCC_VALOR, 0) + COALESCE(L.TIP_VALOR, 0) + "
           "COALESCE(L.TLP_VALOR, 0) AS TSU_VALOR, I.LOGRADOURO_ID, UPPER(LT.DESCRICAO) AS LOGRADOURO_TIPO, "
           "LG.DESCRICAO AS I_ENDERECO, I.LOGRADOURO_NUMERO AS I_LOGRADOURO_NUMERO, I.LOGRADOURO_CEP AS "
           "I_CEP, "
           "B.DESCRICAO AS I_BAIRRO, C.DESCRICAO AS I_CIDADE, C.UF AS I_UF "
           "FROM TB_IPTU_LANCAMENTOS L "
           "JOIN TB_IMOVEL I ON I.ID = L.ID_IMOVEL "
           "JOIN TB_IPTU_LOTES LO ON LO.ID_LOTE = L.ID_LOTE "
           "JOIN TB_FATOR_LOCALIZACAO FL ON FL.ID_FATOR_LOCALIZACAO = I.ID_FATOR_LOCALIZACAO "
           "JOIN TI_FATOR_ITENS OCU ON OCU.ID_ITEM = I.FATOR_OCUPACAO "
           "JOIN TB_LOGRADOURO LG ON LG.ID_LOGRADOURO = I.LOGRADOURO_ID "
           "JOIN TB_LOGRADOURO_TIPO LT ON LT.ID_TIPO_LOGRADOURO = LG.ID_LOGRADOURO_TIPO "
           "JOIN TC_CIDADE C ON C.ID_CIDADE = LG.ID_CIDADE "
           "JOIN TB_BAIRRO B ON B.ID_BAIRRO = I.LOGRADOURO_ID_BAIRRO "
           "WHERE L.ID_LOTE = :ID_LOTE";
}

Zuv::Ui::TViewOptions TIPTUsPresenter::OpcoesGradeLotes() {
    return {Zuv::Ui::TViewOption::voIncSearchDisabled, Zuv::Ui::TViewOption::voGroupDisabled};
}

std::string TIPTUsPresenter::EstiloLote(const std::string& AStatus) {
    // Two styles only, matching the CASE in SqlLotes: "C" is cancelled and every other status
    // counts as launched.
    return AStatus == "C" ? "stDocumentoCancelado" : "stDocumentoLancado";
}

std::string TIPTUsPresenter::EstiloLancamento(const std::string& AStatus) {
    static const std::map<std::string, std::string> estilos{
        {"C", "stIPTUCancelado"}, {"E", "stIPTUEmitido"},       {"Z", "stIPTUIsento"},
        {"N", "stIPTUNovo"},      {"I", "stIPTUInconsistente"}, {"P", "stIPTUProcessado"}};
    // A status outside the six gives an empty style name rather than an error.
    auto it = estilos.find(AStatus);
    return it == estilos.end() ? std::string() : it->second;
}

void TIPTUsPresenter::Abrir() {
    // Prepares both grids and loads them last: statements, registration, orders, scroll handler,
    // then the first reload. The reload asks the manager for the SQL of each view, so it must
    // follow the registration.
    FLotes.SetQueryText(SqlLotes());
    FLancamentos.SetQueryText(SqlLancamentos());
    // The batches are few and read by their columns: neither incremental search nor grouping on them.
    if (auto* gerente = dynamic_cast<Zuv::Ui::TcxGridManager*>(&FManager))
        gerente->RegisterView(
            FLotes, [this] { RecarregarLotes(); }, OpcoesGradeLotes());
    else
        FManager.RegisterView(FLotes, [this] { RecarregarLotes(); });
    FManager.RegisterView(FLancamentos, [this] { RecarregarLancamentos(); });
    // The newest year comes first, then the newest launch date; ID_LOTE settles ties, so batches
    // of the same date keep a stable order.
    FManager.AddOrder(FLotes, {{"DATA_EXERCICIO", TOrderDirection::odDescending},
                               {"DATA_LANCAMENTO", TOrderDirection::odDescending},
                               {"ID_LOTE", TOrderDirection::odDescending}});
    FManager.AddOrder(FLancamentos, {{"ID_LANCAMENTO", TOrderDirection::odAscending}});
    // Moving to another batch loads its assessments. The flag suppresses this while the code
    // itself moves the cursor: RecarregarLancamentos reopens the batches, and a scroll from that
    // would call it again without end.
    FLotes.SetAfterScroll([this] {
        if (!FRecarregando)
            RecarregarLancamentos();
    });
    RecarregarLotes();
}

void TIPTUsPresenter::Commit() {
    // The reload sees the work of the services and of the threads, which use connections of their own.
    auto db = ConexaoPrincipal();
    // Does nothing without an open transaction. With one, the handle returned by BeginTransaction
    // is what gets committed.
    if (db->InTransaction()) {
        auto tr = db->BeginTransaction();
        tr->Commit();
    }
}

void TIPTUsPresenter::RecarregarLotes() {
    Commit();
    // Opening the grid may move its cursor. With the flag set, the assessments are loaded once, by
    // the explicit call below, and not by the scroll handler as well.
    FRecarregando = true;
    FLotes.Open(FManager.getSQL(FLotes));
    FRecarregando = false;
    // With no batch in the list the assessments are closed, so that the rows of an earlier batch
    // do not stay on screen.
    if (FLotes.Active() && FLotes.RecordCount() > 0)
        RecarregarLancamentos();
    else
        FLancamentos.Close();
}

void TIPTUsPresenter::RecarregarLancamentos() {
    // Checked here as well, because the scroll handler and the grid manager call this method
    // directly.
    if (!LoteAtivo()) {
        FLancamentos.Close();
        return;
    }
    Commit();
    // Kept in a local variable: it fills the query parameter now and finds the same batch again
    // after the batches are reopened at the end.
    const int lote = IdLote();
    auto sql = FManager.getSQL(FLancamentos);
    // The manager's SQL comes without a value for :ID_LOTE, so it has to be added before each
    // opening.
    sql.Params.emplace_back("ID_LOTE", TValue(lote));
    FLancamentos.Open(sql);
    // A one-time request from VerLancamento to return to the row just viewed. Zero means no
    // request, and resetting it keeps later reloads from jumping back to that row.
    if (FIdLancamento > 0) {
        FLancamentos.Locate("ID_LANCAMENTO", TValue(FIdLancamento));
        FIdLancamento = 0;
    }
    // The batch row again, for its new counters.
    FRecarregando = true;
    // Reopening loses the position, so Locate brings the cursor back to the batch. Both steps stay
    // under the flag, as either may scroll the grid.
    FLotes.Reopen();
    FLotes.Locate("ID_LOTE", TValue(lote));
    FRecarregando = false;
}

bool TIPTUsPresenter::LoteAtivo() const {
    // The order matters: the row count is asked only of an open query.
    return FLotes.Active() && FLotes.RecordCount() > 0;
}

int TIPTUsPresenter::IdLote() const {
    const auto v = FLotes.FieldValue("ID_LOTE");
    // A null field gives 0, which callers receive as an ordinary number; they check LoteAtivo or
    // BotoesLoteHabilitados first where a batch is required.
    return v.IsNull() ? 0 : v.AsInteger();
}

std::vector<std::string> TIPTUsPresenter::Contadores() const {
    static const std::pair<const char*, const char*> nomes[] = {
        {"Novo", "QTD_NOVO"},       {"Processado", "QTD_PROCESSADO"},
        {"Emitido", "QTD_EMITIDO"}, {"Inconsistente", "QTD_INCONSISTENTE"},
        {"Isento", "QTD_ISENTO"},   {"Cancelado", "QTD_CANCELADO"}};
    std::vector<std::string> linhas;
    // Gives the six lines in the order of the table above, with or without a batch. Without one,
    // or with a null field, a line reads like "Novo = 0".
    for (const auto& [nome, campo] : nomes) {
        long long n = 0;
        if (LoteAtivo()) {
            const auto v = FLotes.FieldValue(campo);
            n = v.IsNull() ? 0 : v.AsInt64();
        }
        linhas.push_back(std::string(nome) + " = " + Contador(n));
    }
    return linhas;
}

bool TIPTUsPresenter::BotoesLoteHabilitados() const {
    // LoteAtivo comes first, so the status is not read when there is no row. Only a cancelled
    // batch disables the buttons.
    return LoteAtivo() && FLotes.FieldValue("STATUS").AsString() != "C";
}

bool TIPTUsPresenter::VerLancamentoHabilitado() const {
    // An open list is enough here, even an empty one; VerLancamento itself returns when there is
    // no row.
    return FLancamentos.Active();
}

bool TIPTUsPresenter::ItensLancamentoHabilitados() const {
    return FLancamentos.Active() && FLancamentos.RecordCount() > 0;
}

bool TIPTUsPresenter::VerificarExercicioAberto() {
    // Reads the year from the batch under the cursor, so a batch must be selected. The callers
    // here make sure of that through BotoesLoteHabilitados.
    return ExercicioAbertoOuAvisar(FLotes.FieldValue("DATA_EXERCICIO").AsDateTime());
}

void TIPTUsPresenter::NovoLote() {
    if (!Servico<Zuv::Model::IParametroIptuService>()->ExisteExercicioAberto()) {
        AvisarLotes("Não existe exercício aberto!");
        return;
    }
    // Nothing is tested after this call, here or in the other actions: a refused permission can
    // stop the method only by an exception.
    Zuv::Iptu::TIptuShell::VerificarPermissao("LAN_IPTU_LOTE_INS");
    // The list is reloaded only when the dialog reports a created batch. An unset callback counts
    // as a cancelled dialog.
    if (DialogoNovoLote && DialogoNovoLote())
        RecarregarLotes();
}

void TIPTUsPresenter::CancelarLote() {
    // The method checks the state again rather than relying on the button being disabled. All
    // refusals come before the question, so the user is not asked about something that can't be
    // done.
    if (!BotoesLoteHabilitados())
        return;
    Zuv::Iptu::TIptuShell::VerificarPermissao("LAN_IPTU_LOTE_CAN");
    const int lote = IdLote();
    // Asks the database instead of the counter in the grid, which may be older than the latest
    // issue.
    if (TFuncoesCalculoIPTU::LotePossuiLancamentosEmitidos(lote)) {
        AvisarLotes("O lote não pode ser cancelado pois possui lançamentos emitidos!");
        return;
    }
    if (!VerificarExercicioAberto())
        return;
    const std::string pergunta =
        "DESEJA CANCELAR O LOTE ABAIXO?\r\nCód. Lote: " + std::to_string(lote) + "\r\nExercício: " +
        Platform::Rtl::FormatDateTime("dd/mm/yyyy", FLotes.FieldValue("DATA_EXERCICIO").AsDateTime()) +
        "\r\n";
    if (!TDialogUtils::Confirmation("Confirmação", pergunta, Vantrel::Core::TDialogButton::bNo))
        return;
    // On false neither the reload nor the success message follows. The assessments' reload is
    // enough on success, since it also reopens the batch row and so shows the new status.
    if (TFuncoesCalculoIPTU::CancelarLote(lote)) {
        RecarregarLancamentos();
        TDialogUtils::ShowMessage("Lote cancelado com sucesso!", TMsgDlgType::mtInformation);
    }
}

void TIPTUsPresenter::VerLancamento() {
    if (!FLancamentos.Active() || FLancamentos.RecordCount() == 0)
        return;
    Commit();
    Zuv::Iptu::TIptuShell::VerificarPermissao("LAN_IPTU_LANC_VER");
    // Read before the window opens, because the cursor may stand elsewhere once it has closed.
    const int id = FLancamentos.FieldValue("ID_LANCAMENTO").AsInteger();
    if (AbrirLancamento)
        AbrirLancamento(id);
    // Set after the window has closed: any reload in between would use up the request and reset it
    // to 0.
    FIdLancamento = id;
    RecarregarLancamentos();
}

void TIPTUsPresenter::Processar() {
    if (!BotoesLoteHabilitados())
        return;
    Zuv::Iptu::TIptuShell::VerificarPermissao("LAN_IPTU_LANC_PROC");
    if (!VerificarExercicioAberto())
        return;
    // Passes the batch with 0 in place of an assessment and false for processing. Emitir makes the
    // same call with true for issuing.
    if (AbrirProgresso)
        AbrirProgresso(IdLote(), 0, false);
    // Reloads whatever the outcome, since a cancelled or failed run may still have changed some
    // assessments.
    RecarregarLancamentos();
}

void TIPTUsPresenter::Emitir() {
    if (!BotoesLoteHabilitados())
        return;
    Zuv::Iptu::TIptuShell::VerificarPermissao("LAN_IPTU_LANC_EMI");
    // The year is checked again for issuing, because it may have been closed after the batch was
    // processed.
    if (!VerificarExercicioAberto())
        return;
    if (AbrirProgresso)
        AbrirProgresso(IdLote(), 0, true);
    RecarregarLancamentos();
}

void TIPTUsPresenter::CancelarEmissao() {
    if (!BotoesLoteHabilitados())
        return;
    if (TFuncoesCalculoIPTU::CancelarEmissao(IdLote()))
        RecarregarLancamentos();
}

void TIPTUsPresenter::AtualizarVencimentos() {
    if (!BotoesLoteHabilitados())
        return;
    Zuv::Iptu::TIptuShell::VerificarPermissao("LAN_IPTU_LOTE_EDI");
    if (TFuncoesCalculoIPTU::AtualizarVencimentoLote(IdLote())) {
        // Reloads the batches before the message appears, so the new due dates are already in the
        // grid behind it.
        RecarregarLotes();
        TDialogUtils::ShowMessage("Lote atualizado com sucesso!\r\nA nova data de vencimento só será "
                                  "utilizada para novos processamentos. "
                                  "Caso queira alterar o vencimento de lançamentos já processados/emitidos, "
                                  "você deverá cancelar a emissão  "
                                  "e reprocessá-los.",
                                  TMsgDlgType::mtInformation);
    }
}

void TIPTUsPresenter::DAMsIPTU() {
    // A selected batch is enough here; unlike the actions that change it, this view also opens for
    // a cancelled batch.
    if (!LoteAtivo())
        return;
    Servico<Zuv::Model::IDamService>()->MostrarDAMsIPTU("ID_LOTE", IdLote());
}

RFiltroGrid TIPTUsPresenter::FiltroLancamentos() const {
    RFiltroGrid filtro;
    // A closed list gives an empty filter: no statement, no parameters and no order.
    if (!FLancamentos.Active())
        return filtro;
    auto sql = FManager.getSQL(FLancamentos);
    // The grid's statement without its order: the order goes as column names.
    const std::string maiusculo = Platform::Rtl::AsciiUpperCase(sql.Text);
    // Searching from the end finds the grid's own order even if an earlier part of the statement
    // contains one.
    const auto pos = maiusculo.rfind("ORDER BY");
    std::string ordem;
    if (pos != std::string::npos) {
        // Skips the eight characters of "ORDER BY". What follows is the column list, and the
        // statement is cut just before the clause.
        ordem = sql.Text.substr(pos + 8);
        sql.Text = sql.Text.substr(0, pos);
    }
    filtro.Sql = sql.Text;
    filtro.Params = sql.Params;
    // As in RecarregarLancamentos, the manager's parameters lack :ID_LOTE; without this the
    // receiver could not run the statement.
    filtro.Params.emplace_back("ID_LOTE", TValue(IdLote()));
    std::size_t inicio = 0;
    // Takes one item per comma. " ID_LANCAMENTO DESC, CODIGO_IMOVEL" gives the pairs
    // (ID_LANCAMENTO, true) and (CODIGO_IMOVEL, false).
    while (inicio < ordem.size()) {
        auto fim = ordem.find(',', inicio);
        if (fim == std::string::npos)
            fim = ordem.size();
        std::string item = ordem.substr(inicio, fim - inicio);
        inicio = fim + 1;
        const std::string up = Platform::Rtl::AsciiUpperCase(item);
        const bool desc = up.find(" DESC") != std::string::npos;
        std::string coluna;
        // Skips leading spaces and stops at the first space after the name, which leaves the
        // direction word out.
        for (char c : item) {
            if (c == ' ' && !coluna.empty())
                break;
            if (c != ' ')
                coluna += c;
        }
        if (!coluna.empty())
            filtro.Ordem.emplace_back(coluna, desc);
    }
    return filtro;
}

void TIPTUsPresenter::Carnes() {
    if (!LoteAtivo())
        return;
    // Uses the counter in the batch row, which RecarregarLancamentos refreshes; null and 0 both
    // mean that there is nothing to print.
    const auto emitidos = FLotes.FieldValue("QTD_EMITIDO");
    if (emitidos.IsNull() || emitidos.AsInteger() == 0) {
        AvisarLotes("Não existem lançamentos emitidos!");
        return;
    }
    // The 0 stands in the place of an assessment, and the filter carries the grid's current
    // selection and order to the printing.
    if (ImprimirCarne)
        ImprimirCarne(IdLote(), 0, FiltroLancamentos());
}

void TIPTUsPresenter::ImprimirDAMs() {
    if (DialogoImprimirDAMs)
        DialogoImprimirDAMs();
}

void TIPTUsPresenter::ItemRelatorio(const std::string& AItem) {
    if (!Relatorio)
        return;
    // The row of the assessments grid supplies the ids for several reports. Without a row the
    // batch id is 0.
    const bool temLancamento = FLancamentos.Active() && FLancamentos.RecordCount() > 0;
    const int loteLancamento = temLancamento ? FLancamentos.FieldValue("ID_LOTE").AsInteger() : 0;
    // Items are told apart by their caption, accents included, so a renamed menu entry must be
    // changed here too or it falls through to the last call. These two reports need the batch and
    // its year and do nothing without a batch.
    if (AItem == "Tabela de Parâmetros" || AItem == "Relatório Prévio") {
        if (LoteAtivo())
            Relatorio(AItem, IdLote(), FLotes.FieldValue("DATA_EXERCICIO").AsDateTime());
        return;
    }
    if (AItem == "Carnês de IPTU") {
        Carnes();
        return;
    }
    if (AItem == "Protocolo de Entrega de DAM's" || AItem == "Rol de Baixas") {
        // The test uses the selected batch, and LoteAtivo comes first so that no query runs
        // without one. Both cases give the same message.
        if (!LoteAtivo() || !TFuncoesCalculoIPTU::LotePossuiLancamentosEmitidos(IdLote())) {
            AvisarLotes("O lote não possui lançamentos emitidos!");
            return;
        }
        Relatorio(AItem, loteLancamento, {});
        return;
    }
    if (AItem == "Memória de Cálculo do IPTU") {
        // This report is about one assessment, so it gets the assessment's id instead of the
        // batch's. With an empty list nothing happens.
        if (temLancamento)
            Relatorio(AItem, FLancamentos.FieldValue("ID_LANCAMENTO").AsInteger(), {});
        return;
    }
    // Every other caption ends here with the batch of the current assessment, or 0 when the list
    // is empty, and with an empty date.
    Relatorio(AItem, loteLancamento, {});
}

} // namespace Zuv::Ui::Iptu

// Schema version 26: the general log's origin columns, the counters of IPTU batches with the procedure that
// refreshes them, the latest-permit procedure and the trimming procedure.
#include "Migration.Execute.h"
#include "Migration.Schema.Column.h"
#include "Platform.Db.Connection.h"
#include "Platform.Db.Query.h"
#include "Zuv.Migrations.Host.h"
#include "Zuv.Migrations.Steps17To36.h"

namespace Zuv::Migrations {

using namespace Steps17To36;
using namespace Vantrel::Migration;
using DT = TDefine::DataTypes;

// Prepares stored totals for IPTU batches and computes them once for the batches already present.
// The counter columns come first, because the procedure that fills them names them and Firebird
// checks its body when it is created; only after that can the refresh call it for each batch. The
// procedure's text and the refresh loop are separate functions, and the loop also works without a
// migration step. Besides this, the general log gains columns and the permit view of step 25 gives
// way to a procedure.
void TMigration_26::Up() {
    const TColumn logColumns[] = {
        NewColumn("MODULO", DT::dtVARCHAR, 100),
        NewColumn("PATH_BANCO", DT::dtVARCHAR, 500),
        NewColumn("VERSAO_SISTEMA_BUILD", DT::dtINTEGER),
        NewColumn("ESTACAO_USERNAME", DT::dtVARCHAR, 100),
        NewColumn("ESTACAO_VARIAVEIS_AMBIENTE", DT::dtTEXT),
        NewColumn("STACK_MODULO", DT::dtTEXT),
        NewColumn("STACK_TRACE1", DT::dtTEXT),
        NewColumn("STACK_TRACE2", DT::dtTEXT),
    };
    for (const auto& column : logColumns) {
        if (Execute->ColumnExists(column.ColumnName(), "LOG_GERAL"))
            continue;
        Log(*this, 26, "Criando campo " + Q(column.ColumnName()) + " na tabela " + Q("LOG_GERAL"));
        Execute->AddColumn(column, "LOG_GERAL");
    }

    // The columns are added without values; existing batches hold NULL in them until the refresh
    // at the end of this step writes all ten.
    const TColumn batchColumns[] = {
        NewColumn("QTD_LANCAMENTOS", DT::dtINTEGER),
        NewColumn("VALOR_PROCESSADO", DT::dtNUMERIC, 15, 2),
        NewColumn("VALOR_EMITIDO", DT::dtNUMERIC, 15, 2),
        NewColumn("VALOR_ISENTO", DT::dtNUMERIC, 15, 2),
        NewColumn("QTD_NOVO", DT::dtINTEGER),
        NewColumn("QTD_PROCESSADO", DT::dtINTEGER),
        NewColumn("QTD_EMITIDO", DT::dtINTEGER),
        NewColumn("QTD_INCONSISTENTE", DT::dtINTEGER),
        NewColumn("QTD_ISENTO", DT::dtINTEGER),
        NewColumn("QTD_CANCELADO", DT::dtINTEGER),
    };
    for (const auto& column : batchColumns) {
        if (Execute->ColumnExists(column.ColumnName(), "TB_IPTU_LOTES"))
            continue;
        Log(*this, 26, "Criando campo " + Q(column.ColumnName()) + " na tabela " + Q("TB_IPTU_LOTES"));
        Execute->AddColumn(column, "TB_IPTU_LOTES");
    }

    // The view is checked first because DROP VIEW fails on a missing one.
    if (Execute->ViewExists("VIEW_ULTIMO_ALVARA")) {
        Log(*this, 26, "Excluindo view " + Q("VIEW_ULTIMO_ALVARA"));
        Execute->ExecuteScript("DROP VIEW VIEW_ULTIMO_ALVARA;");
    }

    Log(*this, 26, "Criando procedure " + Q("CONTRIBUINTE_ULTIMO_ALVARA"));
    // SET TERM makes ^ the end of a statement, so the semicolons inside the body do not cut the
    // procedure apart; the last line restores the semicolon. Permits dated 10 January and 2 March
    // give the March one. SUSPEND runs even when the select finds nothing, so a taxpayer without
    // permits yields one row of NULLs, where the view gave no row.
    Execute->ExecuteScript(
        Lines({"SET TERM ^ ;", "create or alter procedure CONTRIBUINTE_ULTIMO_ALVARA (",
               "    ID_CONTRIBUINTE integer)", "returns (", "    ID_ALVARA integer,",
               "    DATA_LANCAMENTO date,", "    TIPO_ALVARA varchar(50))", "as", "begin",
               "  select first 1 a.id_alvara, a.data_lancamento, t.descricao", "  from tb_alvara a",
               "  inner join tb_alvara_tipo t on (t.id_tipo_alvara = a.id_tipo_alvara)",
               "  where a.id_contribuinte = :id_contribuinte", "  order by a.data_lancamento desc",
               "  into :id_alvara, :data_lancamento, :tipo_alvara;", "  suspend;", "end^", "SET TERM ; ^"}));

    Log(*this, 26, "Criando procedure " + Q("TRIM_TABELAS"));
    // The procedure is only defined here, not run, so this step leaves the stored names and
    // descriptions as they are.
    Execute->ExecuteScript(Lines({"SET TERM ^ ;", "create or alter procedure TRIM_TABELAS", "as", "begin",
                                  "  update tb_contribuinte set nome = trim(nome);",
                                  "  update tb_atividade set descricao = trim(descricao);",
                                  "  update tb_alvara_tipo set descricao = trim(descricao);",
                                  "  update tb_bairro set descricao = trim(descricao);",
                                  "  update tb_logradouro set descricao = trim(descricao);",
                                  "  update tb_logradouro_tipo set descricao = trim(descricao);",
                                  "  update tb_natureza_itbi set descricao = trim(descricao);",
                                  "  update tb_receita set descricao = trim(descricao);", "  suspend;",
                                  "end^", "SET TERM ; ^"}));

    Log(*this, 26, "Criando procedure " + Q("IPTU_LOTE_PROCESSA"));
    Execute->ExecuteScript(IptuLoteProcessaProcedure());
    ActAsMigrationUser();
    // Passing the step makes each batch appear in the migration log.
    RefreshIptuBatches(*Execute, this);
}

namespace Steps17To36 {

// A batch without assessments gets 0 in its counters and totals, as the batch entity and its list read them,
// not NULL. An exempt assessment whose tax or one of whose fees is NULL adds nothing to the exempt total: the
// sum of its five values is NULL and is skipped.
std::string IptuLoteProcessaProcedure() {
    // The inner query makes one row per status, and the outer one turns these rows into columns.
    // Three assessments in 'P' totalling 300.00 and two in 'E' totalling 100.00 give the rows (P,
    // 3, 300.00) and (E, 2, 100.00), hence QTD_LANCAMENTOS 5, QTD_PROCESSADO 3, VALOR_PROCESSADO
    // 300.00, QTD_EMITIDO 2 and VALOR_EMITIDO 100.00. An assessment with any other status, or
    // none, counts only in QTD_LANCAMENTOS, so the six status counters can add up to less. The
    // exempt total is built from the separate values, not from IPTU_VALOR_TOTAL.
    return Lines(
        {"SET TERM ^ ;",
         "create or alter procedure IPTU_LOTE_PROCESSA (",
         "    IN_ID_LOTE integer)",
         "as",
         "declare variable V_QTD_LANCAMENTOS integer;",
         "declare variable V_VALOR_PROCESSADO numeric(15,2);",
         "declare variable V_VALOR_EMITIDO numeric(15,2);",
         "declare variable V_VALOR_ISENTO numeric(15,2);",
         "declare variable V_QTD_NOVO integer;",
         "declare variable V_QTD_PROCESSADO integer;",
         "declare variable V_QTD_EMITIDO integer;",
         "declare variable V_QTD_INCONSISTENTE integer;",
         "declare variable V_QTD_ISENTO integer;",
         "declare variable V_QTD_CANCELADO integer;",
         "begin",
         "  select sum(x.qtd),",
         "         sum(case when x.status = 'P' then x.valor_total else 0 end),",
         "         sum(case when x.status = 'E' then x.valor_total else 0 end),",
         "         sum(case when x.status = 'Z' then x.valor_isento else 0 end),",
         "         sum(case when x.status = 'N' then x.qtd else 0 end),",
         "         sum(case when x.status = 'P' then x.qtd else 0 end),",
         "         sum(case when x.status = 'E' then x.qtd else 0 end),",
         "         sum(case when x.status = 'I' then x.qtd else 0 end),",
         "         sum(case when x.status = 'Z' then x.qtd else 0 end),",
         "         sum(case when x.status = 'C' then x.qtd else 0 end)",
         "  from (select l.id_lote, l.status, count(*) as qtd,",
         "               coalesce(sum(l.iptu_valor_total), 0) as valor_total,",
         "               coalesce(sum(l.iptu_valor + l.tcl_valor + l.tcc_valor + l.tip_valor + "
         "l.tlp_valor), 0) as valor_isento",
         "        from tb_iptu_lancamentos l",
         "        where l.id_lote = :in_id_lote",
         "        group by l.id_lote, l.status) x",
         "  into :v_qtd_lancamentos, :v_valor_processado, :v_valor_emitido, :v_valor_isento, :v_qtd_novo,",
         "       :v_qtd_processado, :v_qtd_emitido, :v_qtd_inconsistente, :v_qtd_isento, :v_qtd_cancelado;",
         "",
         "  update tb_iptu_lotes set",
         "    qtd_lancamentos = coalesce(:v_qtd_lancamentos, 0),",
         "    valor_processado = coalesce(:v_valor_processado, 0),",
         "    valor_emitido = coalesce(:v_valor_emitido, 0),",
         "    valor_isento = coalesce(:v_valor_isento, 0),",
         "    qtd_novo = coalesce(:v_qtd_novo, 0),",
         "    qtd_processado = coalesce(:v_qtd_processado, 0),",
         "    qtd_emitido = coalesce(:v_qtd_emitido, 0),",
         "    qtd_inconsistente = coalesce(:v_qtd_inconsistente, 0),",
         "    qtd_isento = coalesce(:v_qtd_isento, 0),",
         "    qtd_cancelado = coalesce(:v_qtd_cancelado, 0)",
         "  where id_lote = :in_id_lote;",
         "  suspend;",
         "end^",
         "SET TERM ; ^"});
}

// Recomputes the totals of every batch in one transaction. IPTU_LOTE_PROCESSA and the counter
// columns must exist beforehand. AStep may be null, in which case nothing is logged; a step passed
// in is logged under version 26 whatever its own number. Without batches the loop does not run and
// the commit has nothing to write.
void RefreshIptuBatches(TExecute& AExecute, TMigration* AStep) {
    auto& connection = *AExecute.Connection();
    const auto transaction = connection.BeginTransaction();
    const auto batches = connection.CreateQuery();
    batches->SetSQLText("SELECT ID_LOTE FROM TB_IPTU_LOTES");
    batches->Open();
    // The IDs are read completely before the first call, because each call updates the same table
    // this query reads from.
    batches->FetchAll();
    // One query serves all batches: its text is set once and only the parameter changes in the
    // loop.
    const auto refresh = connection.CreateQuery();
    refresh->SetSQLText("EXECUTE PROCEDURE IPTU_LOTE_PROCESSA(:IN_ID_LOTE)");
    for (; !batches->Eof(); batches->Next()) {
        const int id = batches->Fields()[0].AsInteger();
        if (AStep)
            Log(*AStep, 26, "Executando procedure \"IPTU_LOTE_PROCESSA(" + std::to_string(id) + ")\"");
        refresh->ParamByName("IN_ID_LOTE").SetValue(id);
        refresh->ExecSQL();
    }
    batches->Close();
    // Reached only after the last batch, so the new totals are committed together and not batch by
    // batch.
    transaction->Commit();
}

} // namespace Steps17To36

} // namespace Zuv::Migrations

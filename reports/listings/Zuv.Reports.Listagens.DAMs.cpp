// The payment-slip listings: issued, paid and cancelled slips of a period and of one taxpayer, issued slips
// of chosen slip types, and the property-tax slips by property, by taxpayer and for all.
#include <memory>
#include <set>
#include "Platform.Report.Data.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "Zuv.Reports.Documentos.Comum.h"
#include "Zuv.Reports.Listagens.Comum.h"
#include "Zuv.Reports.Listagens.h"

namespace Zuv::Reports {

using namespace Platform::Report;
using Platform::Rtl::TValue;
using namespace Listagens;

namespace {

// The columns and joins every general slip query shares; the revenue lines of the issued listings by a left
// join.
std::string SqlDAMs(bool AReceitas, std::string_view AExtras, std::string_view ACondicao,
                    std::string_view AOrdem) {
    // AExtras follows c.nome directly, so it must be empty or start with a comma. A slip whose
    // id_documento is zero or null shows its own id: id_dam 120 with id_documento 0 gives 120.
    std::string sql =
        "select d.id_dam, d.id_tipo_dam,\n"
        "  case when d.id_documento > 0 then d.id_documento else d.id_dam end as id_documento,\n"
        "  d.data_lancamento, d.data_vencimento, d.valor_total, dt.descricao as tipo_dam_descricao,\n"
        "  c.id_contribuinte, c.tipo, c.cpf_cnpj, c.nome" +
        std::string(AExtras);
    // These columns come from the alias rl, which exists only when the join below is added, so
    // both blocks depend on the same flag.
    if (AReceitas)
        sql += ",\n  rl.codigo, rl.descricao, rl.base_calculo, rl.tipo_valor, rl.referencia, rl.valor";
    sql += "\nfrom tb_dam d\n"
           "inner join tb_contribuinte c on c.id_contribuinte = d.id_contribuinte\n"
           "inner join ti_dam_tipo dt on dt.cod_dam_tipo = d.id_tipo_dam\n";
    // The left join keeps slips without revenue as one row with null revenue fields. A slip with
    // three filled slots comes back as three rows, each repeating valor_total, so that column must
    // not be summed over this form of the query.
    if (AReceitas)
        sql += "left join (\n" + UniaoReceitas("tb_dam", "id_dam", {"rec1", "rec2", "rec3", "rec4", "rec5"}) +
               "\n) rl on rl.id_dam = d.id_dam\n";
    sql += "where " + std::string(ACondicao) + "\norder by " + std::string(AOrdem);
    // The slot number sorts last, which puts the revenue lines of a slip in slot order once AOrdem
    // has brought the rows of that slip together.
    if (AReceitas)
        sql += ", rl.ordem";
    return sql;
}

// Both ends of the period are included. The three conditions differ in status and in the date they
// test: issue, payment or cancellation.
constexpr const char* CondicaoEmitidos =
    "d.status = 'L' and d.data_lancamento >= :data1 and d.data_lancamento <= :data2";
constexpr const char* CondicaoPagos =
    "d.status = 'P' and d.data_pagamento >= :data1 and d.data_pagamento <= :data2";
// The cast drops the time of day. Without it, a cancellation at 15:30 on the last day would be
// later than a data2 of that day at midnight and would fall out of the listing.
constexpr const char* CondicaoCancelados = "d.status = 'C' and cast(d.cancelamento_data as date) >= :data1 "
                                           "and cast(d.cancelamento_data as date) <= :data2";
// The leading comma lets this list follow the shared columns in SqlDAMs. Pagos prints these
// fields, so it needs a query built with them.
constexpr const char* ExtrasPagos = ", d.data_pagamento, d.juros, d.multa, d.desconto, d.valor_pago";
// Cancelados reads both fields in its second and third lines.
constexpr const char* ExtrasCancelados = ", d.cancelamento_data, d.cancelamento_motivo";

// A taxpayer or property code handed over as text: digits only, else refused.
TValue Codigo(const TReportData& AData, const char* AArgumento, const char* ARotulo) {
    const std::string text = Platform::Rtl::Trim(AData.Argumento(AArgumento).AsString());
    // Nine digits at most keep the number within a 32-bit int, as 999999999 is below 2147483647,
    // so stoi cannot overflow. A sign, a decimal point or an inner space is refused; "007" is
    // accepted and becomes 7.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw EReportError(std::string(ARotulo) + " inválido: '" + text + "'");
    return TValue(std::stoi(text));
}

// The names match :data1 and :data2 in the conditions. The list is returned by value so that
// callers can append their own parameters to it.
std::vector<std::pair<std::string, TValue>> Periodo2(const TReportData& AData) {
    return {{"data1", AData.Argumento("data1")}, {"data2", AData.Argumento("data2")}};
}

// The type description, ": " and the document id.
std::string TipoDocumento(const TPrintContext& c) {
    return Documentos::Texto(c, "TIPO_DAM_DESCRICAO") + ": " + Documentos::Texto(c, "ID_DOCUMENTO");
}

// The rows are revenue lines, so the slip's own data goes into the header of a group on ID_DAM and
// the lines go into the master band. The dataset name "frxDAMs" has to match the one DadosDAMs
// opens.
std::unique_ptr<TReport> Emitidos(const char* ANome) {
    // Only the title is given; the other options keep their defaults: portrait, the values note,
    // and the period variables that the title uses.
    RListagem l = NovaListagem(ANome, {std::string("Relatório de DAMs Emitidos: ") + SPeriodoDatas});
    TReport& report = *l.Relatorio;
    TBand& master = l.Pagina->AddMasterData("MasterData1", 4.5, "frxDAMs");
    TBand& group = master.AddGroup("GroupHeader1", 10, "ID_DAM");
    group.KeepTogether = true;
    Colunas(group, 1,
            {{"mIdDam", 0, 15, "[ID_DAM|000000]"},
             {"mNome", 15, 85, "[NOME]"},
             {"mEmissao", 150, 20, "[DATA_LANCAMENTO|dd/mm/yyyy]"},
             {"mVencimento", 170, 20, "[DATA_VENCIMENTO|dd/mm/yyyy]"}},
            true);
    // The text is computed for the current row because the mask depends on that row's TIPO, which
    // a plain placeholder cannot express.
    Celula(group, "mDocumento", 100, 1, 50, {}).SetFont(7, true).SetText([](const TPrintContext& c) {
        return DocumentoPessoa(c, "TIPO", "CPF_CNPJ");
    });
    Celula(group, "mTipoDocumento", 15, 5.5, 135, {}).SetText(TipoDocumento);
    // Each slip counts once, however many revenue lines it has and wherever its group starts again.
    const auto slips = LinhasReceitaAgrupadas(report, master, group, "ID_DAM");
    TBand& summary = l.Pagina->AddBand(TBandKind::ReportSummary, "ReportSummary1", 11);
    Celula(summary, "lb_qtd_total_rot", 0, 1, 70, "QUANTIDADE TOTAL DE DAMs EMITIDOS:").SetFont(7, true);
    // The lambda holds its own share of the set and reads the size when the summary prints, after
    // the group headers have added their ids. Reading it while the template is built would give
    // zero.
    Celula(summary, "lb_qtd_total", 70, 1, 30, {}).SetFont(7, true).SetText([slips](const TPrintContext&) {
        return Platform::Rtl::FormatFloat("#,0", static_cast<double>(slips->size()));
    });
    // This total adds the VALOR of the revenue lines. VALOR_TOTAL would be counted once per line
    // of a slip: a slip of 100 with three lines would add 300.
    Celula(summary, "mValorTotalReceitas", 0, 6, 150, {})
        .SetFont(7, true)
        .SetText([](const TPrintContext& c) {
            return "VALOR TOTAL EM RECEITAS: " + Total(c, "sumReceitas", "#,0.00");
        });
    // The explicit move is needed because Relatorio is a member of a local, which return does not
    // move by itself, and a unique_ptr cannot be copied.
    return std::move(l.Relatorio);
}

// One template serves two layouts. The general listing names the taxpayer on a first line in each
// row; the listing of one taxpayer moves the name to a group header and keeps one line per slip.
std::unique_ptr<TReport> Pagos(const char* ANome, bool APorContribuinte) {
    RListagem l = NovaListagem(ANome, {std::string("Relatório de DAMs Pagos: ") + SPeriodoDatas});
    TReport& report = *l.Relatorio;
    TBand& columns = l.Pagina->AddBand(TBandKind::ColumnHeader, "ColumnHeader1", 5);
    // The captions share their left edges and widths with the cells of the master band further
    // down, so a column has to be moved in both places. The last one ends at 166 + 24 = 190 mm.
    Colunas(columns, 0,
            {{"mIdDamRot", 0, 12, "DAM"},
             {"mTipoRot", 12, 40, "Tipo"},
             {"mEmissaoRot", 52, 16, "Emissão"},
             {"mPagamentoRot", 68, 16, "Pagto."},
             {"mTotalRot", 84, 22, "Total", true},
             {"mJurosRot", 106, 20, "Juros", true},
             {"mMultaRot", 126, 20, "Multa", true},
             {"mDescontoRot", 146, 20, "Desconto", true},
             {"mPagoRot", 166, 24, "Pago", true}},
            true);
    // Two lines of 4.5 mm make the 9 mm row of the general listing. The variable top below must
    // agree with this: it puts the figures on the second line there, and at 0 in the one-line row.
    const double rowHeight = APorContribuinte ? 4.5 : 9;
    TBand& master = l.Pagina->AddMasterData("MasterData1", rowHeight, "frxDAMs");
    if (APorContribuinte) {
        // The rows come by payment date, not by taxpayer. The group still holds together because
        // the data step of this layout restricts the query to one taxpayer, so CPF_CNPJ does not
        // change between rows.
        TBand& group = master.AddGroup("GroupHeader1", 6, "CPF_CNPJ");
        Celula(group, "mNomeGrupo", 0, 1, 120, "[NOME]").SetFont(7, true);
        Celula(group, "mDocumentoGrupo", 120, 1, 70, {}).SetFont(7, true).SetText([](const TPrintContext& c) {
            return DocumentoPessoa(c, "TIPO", "CPF_CNPJ");
        });
    }
    const double top = APorContribuinte ? 0 : 4.5;
    if (!APorContribuinte) {
        Celula(master, "mNome", 12, 0, 100, "[NOME]");
        Celula(master, "mDocumento", 112, 0, 50, {}).SetText([](const TPrintContext& c) {
            return DocumentoPessoa(c, "TIPO", "CPF_CNPJ");
        });
    }
    // The cells skip 12 to 52 mm, the "Tipo" column, which is filled separately below because its
    // text is put together from two fields.
    Colunas(master, top,
            {{"mIdDam", 0, 12, "[ID_DAM|000000]"},
             {"mEmissao", 52, 16, "[DATA_LANCAMENTO|dd/mm/yyyy]"},
             {"mPagamento", 68, 16, "[DATA_PAGAMENTO|dd/mm/yyyy]"},
             {"mTotal", 84, 22, "[VALOR_TOTAL|%2.2n]", true},
             {"mJuros", 106, 20, "[JUROS|%2.2n]", true},
             {"mMulta", 126, 20, "[MULTA|%2.2n]", true},
             {"mDesconto", 146, 20, "[DESCONTO|%2.2n]", true},
             {"mPago", 166, 24, "[VALOR_PAGO|%2.2n]", true}});
    Celula(master, "mTipoDocumento", 12, top, 40, {}).SetText(TipoDocumento);
    // The paid query is built without the revenue join, so a row stands for a slip. Counting rows
    // and adding VALOR_PAGO is therefore enough here, while the issued listing has to collect ids.
    report.AddCount("qtdDams", "MasterData1");
    report.AddSum("sumPago", "MasterData1", "VALOR_PAGO");
    TBand& summary = l.Pagina->AddBand(TBandKind::ReportSummary, "ReportSummary1", 11);
    Celula(summary, "mQuantidade", 0, 1, 150, "QUANTIDADE TOTAL DE DAMs PAGOS: [qtdDams|#,0]")
        .SetFont(7, true);
    Celula(summary, "mValorArrecadado", 0, 6, 150, {}).SetFont(7, true).SetText([](const TPrintContext& c) {
        return "VALOR TOTAL ARRECADADO: " + Total(c, "sumPago", "#,0.00");
    });
    return std::move(l.Relatorio);
}

std::unique_ptr<TReport> Cancelados(const char* ANome) {
    // The second option, true, turns the page to landscape, which the 277 mm of cells below need.
    RListagem l = NovaListagem(ANome, {std::string("Relatório de DAMs Cancelados: ") + SPeriodoDatas, true});
    TReport& report = *l.Relatorio;
    // Three lines start at 0, 4.5 and 9 mm and end at 13.5, which leaves half a millimetre of the
    // 14 before the next slip.
    TBand& master = l.Pagina->AddMasterData("MasterData1", 14, "frxDAMs");
    master.KeepTogether = true;
    Celula(master, "mTipoDocumento", 0, 0, 60, {}).SetText(TipoDocumento);
    // These cells leave 0 to 60 mm for the type and 170 to 205 mm for the document, whose texts
    // are computed. The total ends at 245 + 32 = 277 mm.
    Colunas(master, 0,
            {{"mNome", 60, 110, "[NOME]"},
             {"mIdDam", 205, 20, "[ID_DAM|000000]"},
             {"mTotal", 245, 32, "[VALOR_TOTAL|%2.2n]", true}});
    Celula(master, "mDocumento", 170, 0, 35, {}).SetText([](const TPrintContext& c) {
        return DocumentoPessoa(c, "TIPO", "CPF_CNPJ");
    });
    Celula(master, "mCancelamentoData", 0, 4.5, 120, "Data de Cancelamento: [CANCELAMENTO_DATA|dd/mm/yyyy]");
    // The reason has the full width but a single line, as Celula turns word wrap off.
    Celula(master, "mCancelamentoMotivo", 0, 9, 277, "Motivo: [CANCELAMENTO_MOTIVO]");
    report.AddCount("qtdDams", "MasterData1");
    // As in the paid listing, the query carries no revenue lines, so VALOR_TOTAL enters the sum
    // once per slip.
    report.AddSum("sumTotal", "MasterData1", "VALOR_TOTAL");
    TBand& summary = l.Pagina->AddBand(TBandKind::ReportSummary, "ReportSummary1", 11);
    Celula(summary, "mQuantidade", 0, 1, 150, "QUANTIDADE DE DAMs CANCELADOS: [qtdDams|#,0]")
        .SetFont(7, true);
    Celula(summary, "mValorCancelados", 0, 6, 150, {}).SetFont(7, true).SetText([](const TPrintContext& c) {
        return "VALOR TOTAL DE DAMs CANCELADOS: " + Total(c, "sumTotal", "#,0.00");
    });
    return std::move(l.Relatorio);
}

// The data step of a general slip listing; with ACondicaoContribuinte the slips of the taxpayer
// "contribuinte".
void DadosDAMs(TReportData& AData, bool AReceitas, const char* AExtras, const char* ACondicao,
               const char* AOrdem, bool AContribuinte) {
    // The arguments have to fit the template of the same registration: AReceitas for Emitidos, and
    // the extra columns that Pagos or Cancelados print. The condition's :data1 and :data2 are
    // bound here.
    auto params = Periodo2(AData);
    std::string condicao = ACondicao;
    if (AContribuinte) {
        // The condition text and its parameter are added in the same branch, so the statement does
        // not name a value that was not bound. Codigo throws before the query opens if the
        // argument is not a plain number.
        condicao += " and c.id_contribuinte = :contribuinte";
        params.emplace_back("contribuinte", Codigo(AData, "contribuinte", "Contribuinte"));
    }
    AData.AbrirConsulta("frxDAMs", SqlDAMs(AReceitas, AExtras, condicao, AOrdem), params);
}

// The slip id after the date keeps the revenue rows of a slip adjacent. Without it, slips 101 and
// 102 of the same day could come as 101, 102, 101, 102, sorted by slot, and the group on ID_DAM
// would break at each row.
constexpr const char* OrdemEmitidos = "d.data_lancamento asc, d.id_dam asc";
constexpr const char* OrdemPagos = "d.data_pagamento asc, d.id_dam asc";
constexpr const char* OrdemCancelados = "d.cancelamento_data asc, d.id_dam asc";

// The property-tax slips: one statement for the three listings, with the taxpayer or property condition.
std::string SqlDAMsIPTU(std::string_view ACondicao) {
    std::string receitas, juncoes;
    // Each of the five revenue slots gets its own alias of tb_receita. For i = 2 this adds
    // r2.descricao as rec2_descricao and a left join on d.rec2_id, so an empty slot gives a null
    // description and the slip stays one row.
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        receitas += ", r" + n + ".descricao as rec" + n + "_descricao";
        juncoes += "left join tb_receita r" + n + " on r" + n + ".id_receita = d.rec" + n + "_id\n";
    }
    // The inner joins drop a slip without its assessment, batch or property; the left joins keep
    // it with null descriptions. The join reads id_documento as an assessment id, and the where
    // clause limits the rows to slip type 3. The period is tested against data_exercicio of the
    // batch, not the slip's dates. An instalment number outside 0 to 3 has a null description. The
    // coalesce calls count a missing charge as zero: 10, null, 5 and null give 15, where a plain
    // sum would give null. ACondicao follows :data_fim directly, so it must be empty or start with
    // " and ".
    return "select d.id_dam, d.status,\n"
           "  case d.status when 'C' then 'CANCELADO' when 'L' then 'LANÇADO' when 'P' then 'PAGO' end as "
           "status_descricao,\n"
           "  d.parcela_num, case d.parcela_num when 0 then 'ÚNICA' when 1 then '1a COTA' when 2 then '2a "
           "COTA'\n"
           "    when 3 then '3a COTA' end as parcela_descricao,\n"
           "  d.data_lancamento, d.data_vencimento, d.data_pagamento, d.valor_parcela, d.valor_total, "
           "d.valor_pago,\n"
           "  l.id_lancamento, lo.data_exercicio, i.id as imovel_id, upper(lt.descricao) as "
           "logradouro_tipo,\n"
           "  lg.descricao as logradouro, i.logradouro_numero, b.descricao as bairro, ci.descricao as "
           "cidade,\n"
           "  (select lc.localizacao from localizacao_cartografica(i.inscricao_distrito, i.inscricao_setor,\n"
           "    i.inscricao_quadra, i.inscricao_lote, i.inscricao_unidade) lc) as localizacao,\n"
           "  fl.descricao as fator_localizacao, fo.descricao as fator_ocupacao" +
           receitas +
           ",\n"
           "  c.id_contribuinte, c.tipo as contribuinte_tipo, c.cpf_cnpj as contribuinte_cpf_cnpj,\n"
           "  c.nome as contribuinte_nome,\n"
           "  coalesce(l.tcl_valor, 0) + coalesce(l.tcc_valor, 0) + coalesce(l.tip_valor, 0) +\n"
           "    coalesce(l.tlp_valor, 0) as tsu_valor\n"
           "from tb_dam d\n"
           "inner join tb_iptu_lancamentos l on l.id_lancamento = d.id_documento\n"
           "inner join tb_iptu_lotes lo on lo.id_lote = l.id_lote\n"
           "inner join tb_imovel i on i.id = l.id_imovel\n"
           "left join tb_fator_localizacao fl on fl.id_fator_localizacao = i.id_fator_localizacao\n"
           "left join ti_fator_itens fo on fo.id_item = i.fator_ocupacao\n"
           "left join tb_logradouro lg on lg.id_logradouro = i.logradouro_id\n"
           "left join tb_logradouro_tipo lt on lt.id_tipo_logradouro = lg.id_logradouro_tipo\n"
           "left join tc_cidade ci on ci.id_cidade = lg.id_cidade\n"
           "left join tb_bairro b on b.id_bairro = i.logradouro_id_bairro\n" +
           juncoes +
           "left join tb_contribuinte c on c.id_contribuinte = d.id_contribuinte\n"
           "where d.id_tipo_dam = 3 and d.status = :status_dam\n"
           "  and lo.data_exercicio >= :data_inicio and lo.data_exercicio <= :data_fim" +
           std::string(ACondicao) +
           "\norder by d.data_lancamento desc, l.id_lancamento desc, d.id_dam desc, d.parcela_num desc";
}

// A value picks both the field that breaks the group, in ChaveIPTU, and the header cells, in
// CabecalhoIPTU, so a new value needs a case in both.
enum class TGrupoIPTU { Imovel, Nome, Documento };

// A template calls this twice, for the outer and the inner header. The prefix keeps the item names
// apart, as in "mExternoNome" and "mInternoImovel".
void CabecalhoIPTU(TBand& AGroup, TGrupoIPTU AGrupo, const std::string& APrefixo) {
    if (AGrupo == TGrupoIPTU::Imovel) {
        Celula(AGroup, APrefixo + "Imovel", 0, 1, 25, "Imóvel: [IMOVEL_ID]").SetFont(7, true);
        Celula(AGroup, APrefixo + "Endereco", 25, 1, 120, {})
            .SetFont(7, true)
            .SetText([](const TPrintContext& c) {
                // Each part is paired with the separator that goes before it: street type, street,
                // number and district read like "RUA Flores, 12 - Centro".
                return Documentos::Juntar({{"", Documentos::Texto(c, "LOGRADOURO_TIPO")},
                                           {" ", Documentos::Texto(c, "LOGRADOURO")},
                                           {", ", Documentos::Texto(c, "LOGRADOURO_NUMERO")},
                                           {" - ", Documentos::Texto(c, "BAIRRO")}});
            });
        Celula(AGroup, APrefixo + "Localizacao", 145, 1, 45, "[LOCALIZACAO]", true).SetFont(7, true);
        return;
    }
    // Nome and Documento share this header, which shows both document and name. They differ only
    // in the key that breaks the group.
    Celula(AGroup, APrefixo + "Documento", 5, 1, 40, {}).SetFont(7, true).SetText([](const TPrintContext& c) {
        return DocumentoPessoa(c, "CONTRIBUINTE_TIPO", "CONTRIBUINTE_CPF_CNPJ");
    });
    Celula(AGroup, APrefixo + "Nome", 45, 1, 145, "[CONTRIBUINTE_NOME]").SetFont(7, true);
}

// The keys are column aliases of SqlDAMsIPTU in upper case. Grouping by name puts two taxpayers of
// the same name in one group when their rows are adjacent; grouping by document keeps them apart.
std::string ChaveIPTU(TGrupoIPTU AGrupo) {
    switch (AGrupo) {
    case TGrupoIPTU::Imovel:
        return "IMOVEL_ID";
    case TGrupoIPTU::Nome:
        return "CONTRIBUINTE_NOME";
    case TGrupoIPTU::Documento:
        return "CONTRIBUINTE_CPF_CNPJ";
    }
    // Reached only by a value outside the three enumerators; it gives the function a result on
    // that path.
    return {};
}

// The three property-tax listings share this layout and differ in name, title and the two group
// levels. The dataset "frxDAMsIPTU" has to match the one DadosDAMsIPTU opens.
std::unique_ptr<TReport> DAMsIPTU(const char* ANome, const char* ATitulo, TGrupoIPTU AExterno,
                                  TGrupoIPTU AInterno) {
    // The four flags after the title mean portrait, no block in the title, no values note and no
    // period. The titles carry no date placeholders, so data1 and data2 are not declared.
    RListagem l = NovaListagem(ANome, {ATitulo, false, false, false, false});
    TReport& report = *l.Relatorio;
    TBand& columns = l.Pagina->AddBand(TBandKind::ColumnHeader, "ColumnHeader1", 5);
    Colunas(columns, 0,
            {{"mStatusRot", 10, 22, "Situação"},
             {"mParcelaRot", 32, 20, "Parcela"},
             {"mVencimentoRot", 52, 22, "Vencimento"},
             {"mPagamentoRot", 74, 22, "Pagamento"},
             {"mValorParcelaRot", 96, 30, "Parcela", true},
             {"mTotalRot", 126, 32, "Total", true},
             {"mPagoRot", 158, 32, "Pago", true}},
            true);
    TBand& master = l.Pagina->AddMasterData("MasterData1", 4.5, "frxDAMsIPTU");
    // A group breaks whenever its key changes from one row to the next: the rows come by date and ids.
    TBand& outer = master.AddGroup("GroupHeader1", 6, ChaveIPTU(AExterno));
    CabecalhoIPTU(outer, AExterno, "mExterno");
    TBand& inner = master.AddGroup("GroupHeader2", 6, ChaveIPTU(AInterno));
    CabecalhoIPTU(inner, AInterno, "mInterno");
    Colunas(master, 0,
            {{"mStatus", 10, 22, "[STATUS_DESCRICAO]"},
             {"mParcela", 32, 20, "[PARCELA_DESCRICAO]"},
             {"mVencimento", 52, 22, "[DATA_VENCIMENTO|dd/mm/yyyy]"},
             {"mPagamento", 74, 22, "[DATA_PAGAMENTO|dd/mm/yyyy]"},
             {"mValorParcela", 96, 30, "[VALOR_PARCELA|%2.2n]", true},
             {"mTotal", 126, 32, "[VALOR_TOTAL|%2.2n]", true},
             {"mPago", 158, 32, "[VALOR_PAGO|%2.2n]", true}});
    // The sums belong to one run of the inner group. If its keys come as A 100, B 50, A 70, the
    // footers show 100, 50 and 70, not 170 for A.
    report.AddSum("sumTotalGrupo", "MasterData1", "VALOR_TOTAL", "GroupHeader2");
    report.AddSum("sumPagoGrupo", "MasterData1", "VALOR_PAGO", "GroupHeader2");
    TBand& footer = inner.AddFooter("GroupFooter2", 6);
    // Left edges and widths repeat those of "mTotal" and "mPago", so the totals stand under their
    // columns.
    Colunas(footer, 0.5,
            {{"mTotalGrupo", 126, 32, "[sumTotalGrupo|%2.2n]", true},
             {"mPagoGrupo", 158, 32, "[sumPagoGrupo|%2.2n]", true}},
            true);
    return std::move(l.Relatorio);
}

void DadosDAMsIPTU(TReportData& AData, const char* AArgumento) {
    // The statement's parameters have other names than the arguments: data1 is bound as
    // data_inicio and data2 as data_fim. The status is required by the where clause, so a run
    // covers the slips of one status.
    std::vector<std::pair<std::string, TValue>> params = {{"status_dam", AData.Argumento("status_dam")},
                                                          {"data_inicio", AData.Argumento("data1")},
                                                          {"data_fim", AData.Argumento("data2")}};
    std::string condicao;
    // The string_view makes this a comparison of text; two const char pointers would be compared
    // by address. A name that matches neither branch, such as the empty one, leaves the condition
    // empty and lists all taxpayers and properties.
    if (AArgumento == std::string_view("contribuinte_id")) {
        condicao = " and c.id_contribuinte = :cod_contribuinte";
        params.emplace_back("cod_contribuinte", Codigo(AData, AArgumento, "Contribuinte"));
    } else if (AArgumento == std::string_view("imovel_id")) {
        // The filter uses i.id, the same column that the listing shows and groups as IMOVEL_ID.
        condicao = " and i.id = :cod_imovel";
        params.emplace_back("cod_imovel", Codigo(AData, AArgumento, "Imóvel"));
    }
    AData.AbrirConsulta("frxDAMsIPTU", SqlDAMsIPTU(condicao), params);
}

} // namespace

// Builds the text from the number of types alone; the descriptions themselves are bound by the
// caller. It sits outside the unnamed namespace, so other source files can link to it.
std::string SqlDAMsEmitidosReceita(std::size_t AQuantidadeTipos) {
    std::string condicao = std::string(CondicaoEmitidos) + " and ";
    if (AQuantidadeTipos == 0) {
        // An empty "in ()" is not valid SQL. With no type chosen this false condition keeps the
        // statement valid and returns no rows, instead of listing every type.
        condicao += "1 = 0";
    } else {
        condicao += "dt.descricao in (";
        // Numbering starts at 1, and the comma goes before all but the first name: three types
        // give "in (:tipo1, :tipo2, :tipo3)".
        for (std::size_t i = 1; i <= AQuantidadeTipos; ++i)
            condicao += (i > 1 ? ", :tipo" : ":tipo") + std::to_string(i);
        condicao += ")";
    }
    return SqlDAMs(true, "", condicao, OrdemEmitidos);
}

namespace Listagens {

// Each entry pairs a function that builds the template with one that opens its data. The two meet
// only through dataset and field names, so a column renamed in a query has to be renamed in the
// template too.
void RegistrarListagensDAMs() {
    TReportCatalog::Register(
        "frxDAMsEmitidos",
        {[] { return Emitidos("frxDAMsEmitidos"); },
         [](TReportData& d) { DadosDAMs(d, true, "", CondicaoEmitidos, OrdemEmitidos, false); }});
    // Same template and query as the entry above; the last flag adds the taxpayer condition and
    // makes the argument "contribuinte" required.
    TReportCatalog::Register(
        "frxDAMsEmitidoContribuinte",
        {[] { return Emitidos("frxDAMsEmitidoContribuinte"); },
         [](TReportData& d) { DadosDAMs(d, true, "", CondicaoEmitidos, OrdemEmitidos, true); }});
    TReportCatalog::Register("frxDAMsEmitidosReceita",
                             {[] { return Emitidos("frxDAMsEmitidosReceita"); },
                              [](TReportData& d) {
                                  // The chosen slip-type descriptions, each a bound text parameter.
                                  const std::vector<std::string>& tipos = d.Lista("receitas");
                                  // The period comes first because SqlDAMsEmitidosReceita starts
                                  // from the same issued condition, with :data1 and :data2.
                                  auto params = Periodo2(d);
                                  // Index i is bound as "tipo" plus i + 1, so tipos[0] fills
                                  // :tipo1. The range must match the count handed to the SQL
                                  // builder below, or names in the statement and bound values
                                  // would differ.
                                  for (std::size_t i = 0; i < tipos.size(); ++i)
                                      params.emplace_back("tipo" + std::to_string(i + 1), TValue(tipos[i]));
                                  d.AbrirConsulta("frxDAMs", SqlDAMsEmitidosReceita(tipos.size()), params);
                              }});
    // The first flag of the data step leaves out the revenue join, which the row count and sums of
    // Pagos rely on.
    TReportCatalog::Register(
        "frxDAMsPagos",
        {[] { return Pagos("frxDAMsPagos", false); },
         [](TReportData& d) { DadosDAMs(d, false, ExtrasPagos, CondicaoPagos, OrdemPagos, false); }});
    // The two true flags belong together: the grouped layout expects rows of a single taxpayer,
    // and the data step restricts them to one.
    TReportCatalog::Register(
        "frxDAMsPagoContribuinte",
        {[] { return Pagos("frxDAMsPagoContribuinte", true); },
         [](TReportData& d) { DadosDAMs(d, false, ExtrasPagos, CondicaoPagos, OrdemPagos, true); }});
    TReportCatalog::Register("frxDAMsCancelados", {[] { return Cancelados("frxDAMsCancelados"); },
                                                   [](TReportData& d) {
                                                       // ExtrasCancelados supplies the date and reason that
                                                       // Cancelados prints; without them its placeholders
                                                       // would have no field to read.
                                                       DadosDAMs(d, false, ExtrasCancelados,
                                                                 CondicaoCancelados, OrdemCancelados, false);
                                                   }});
    TReportCatalog::Register("frxDAMsCanceladoContribuinte",
                             {[] { return Cancelados("frxDAMsCanceladoContribuinte"); },
                              [](TReportData& d) {
                                  // The template stays the same as for the general listing, since
                                  // each cancelled slip already names its taxpayer in the row.
                                  DadosDAMs(d, false, ExtrasCancelados, CondicaoCancelados, OrdemCancelados,
                                            true);
                              }});
    TReportCatalog::Register("frxDAMsIPTU", {[] {
                                                 // Grouped by property, then by taxpayer name within
                                                 // it. The data step passes an empty argument name,
                                                 // so no taxpayer or property filter applies.
                                                 return DAMsIPTU("frxDAMsIPTU",
                                                                 "RELATÓRIO DE DAM'S DE IPTU POR IMÓVEL",
                                                                 TGrupoIPTU::Imovel, TGrupoIPTU::Nome);
                                             },
                                             [](TReportData& d) { DadosDAMsIPTU(d, ""); }});
    TReportCatalog::Register("frxDAMsIPTUImovel",
                             {[] {
                                  // The query is limited to one property, so the outer key stays
                                  // the same throughout and the inner groups follow changes of the
                                  // taxpayer's document.
                                  return DAMsIPTU("frxDAMsIPTUImovel",
                                                  "RELATÓRIO DE DAM'S DE IPTU POR IMÓVEL", TGrupoIPTU::Imovel,
                                                  TGrupoIPTU::Documento);
                              },
                              [](TReportData& d) { DadosDAMsIPTU(d, "imovel_id"); }});
    TReportCatalog::Register("frxDAMsIPTUContribuinte",
                             {[] {
                                  // The levels are reversed here: one taxpayer outside, with the
                                  // properties as inner groups that carry the totals.
                                  return DAMsIPTU("frxDAMsIPTUContribuinte",
                                                  "RELATÓRIO DE DAM'S DE IPTU POR CONTRIBUINTE",
                                                  TGrupoIPTU::Documento, TGrupoIPTU::Imovel);
                              },
                              [](TReportData& d) { DadosDAMsIPTU(d, "contribuinte_id"); }});
}

} // namespace Listagens

} // namespace Zuv::Reports

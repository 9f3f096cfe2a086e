// The rules of the IPTU slips list, free of widgets: statement, filter, counters, buttons, due dates.
#include "UFDAMsIPTU.Presenter.h"
#include "Platform.Rtl.Format.h"

namespace Zuv::Ui::Dam {

// Turns plain values (ids, a status letter, dates, amounts) into the SQL text, the filter items
// and the decisions of the slips list. No function keeps state, so they can be called in any
// order; SqlBase is the one that builds on another, taking its batch or property condition from
// Filtro. The form feeds the others from the current row and from the server's date. An empty
// string or an empty optional means there is nothing to apply or to object to. The column aliases
// made in SqlBase are the names that the filter items and the form's field reads rely on.
std::vector<std::string> TDAMsIPTUPresenter::SqlBase(int id_lote, int id_imovel) {
    std::vector<std::string> sql{
        "select",
        "  case d.status when 'C' then 'CANCELADO' when 'L' then 'LANÇADO' when 'P' then 'PAGO' end as "
        "status_descricao,",
        "  case d.parcela_num when 0 then 'ÚNICA' when 1 then '1a COTA' when 2 then '2a COTA' when 3 then "
        "'3a COTA' "
        "end as PARCELA_DESCRICAO,",
        "  lo.data_exercicio,",
        "  d.id_dam, d.data_lancamento, d.data_pagamento, d.data_vencimento, d.id_tipo_dam, d.id_documento,",
        "  d.id_contribuinte as dam_id_contribuinte, d.parcela_num, d.parcela_qtd, d.base_calculo_valor,",
        "  d.base_calculo_aliquota, d.valor_total, d.valor_parcela, d.juros, d.multa, d.multa_aplicada, "
        "d.desconto,",
        "  d.valor_pago, d.codigo_barras, d.qtd_impressao, d.id_convenio, d.status, d.cancelamento_data,",
        "  d.cancelamento_motivo, d.tipo_baixa, d.retorno_id, d.retorno_sequencial_registro,",
        "  i.proprietario_tipo, i.proprietario_cpf_cnpj, i.proprietario_nome, ft_ocu.descricao as ocupacao,",
        "  fl.descricao as fator_localizacao,",
        "  (select lc.localizacao from localizacao_cartografica(i.inscricao_distrito, i.inscricao_setor, "
        "i.inscricao_quadra, i.inscricao_lote, i.inscricao_unidade) lc) as localizacao_cartografica,",
        "  i.inscricao_distrito, i.inscricao_setor, i.inscricao_quadra, i.inscricao_lote, "
        "i.inscricao_unidade,",
        "  l.ID_LANCAMENTO, l.ID_LOTE, l.ID_CONTRIBUINTE as lan_id_contribuinte, l.ID_IMOVEL, i.CODIGO as "
        "CODIGO_IMOVEL,",
        "  l.SEQUENCIAL_PROCESSAMENTO, l.QTD_PARCELAS, l.ISENTO_IPTU, l.ISENTO_TSU, l.VVT_VALOR, "
        "l.VVE_VALOR, "
        "l.VVI_VALOR,",
        "  l.IPTU_ID, l.IPTU_VALOR, l.TCL_ID, l.TCL_VALOR, l.TCC_ID, l.TCC_VALOR, l.TIP_ID, l.TIP_VALOR, "
        "l.TLP_ID,",
        "  l.TLP_VALOR, coalesce(l.TCL_VALOR,0) + coalesce(l.TCC_VALOR,0) + coalesce(l.TIP_VALOR,0) + "
        "coalesce(l.TLP_VALOR,0) as tsu_valor,",
        "  i.logradouro_id, upper(i_lt.descricao) as logradouro_tipo, i_l.descricao as i_endereco,",
        "  i.logradouro_numero as i_logradouro_numero, i.logradouro_cep as i_cep, i_b.descricao as i_bairro,",
        "  i_c.descricao as i_cidade, i_c.uf as i_uf"};
    // A slip carries up to five revenue entries, rec1 to rec5. For n = 2 the piece starts with "
    // , d.rec2_id as rec2_id, r2.descricao as rec2_nome". The comma leads because the select list
    // above ends without one, and the aliases r1 to r5 must match the joins added further down.
    for (int n = 1; n <= 5; ++n) {
        const std::string r = "r" + std::to_string(n), d = "d.rec" + std::to_string(n);
        sql.push_back("  , " + d + "_id as rec" + std::to_string(n) + "_id, " + r + ".descricao as rec" +
                      std::to_string(n) + "_nome, " + d + "_tipo_valor as rec" + std::to_string(n) +
                      "_tipo_valor, " + d + "_base_calculo as rec" + std::to_string(n) + "_base_calculo, " +
                      d + "_referencia as rec" + std::to_string(n) + "_referencia, " + d + "_valor as rec" +
                      std::to_string(n) + "_valor");
    }
    // These are inner joins, so a slip whose assessment, batch, property, address or factor row is
    // missing drops out of the list. The slip's id_documento is matched with the assessment's
    // id_lancamento.
    sql.insert(sql.end(),
               {"from tb_dam d", "inner join tb_iptu_lancamentos l on l.id_lancamento = d.id_documento",
                "inner join tb_iptu_lotes lo on lo.id_lote = l.id_lote",
                "inner join tb_imovel i on i.id=l.id_imovel",
                "inner join tb_fator_localizacao fl on fl.id_fator_localizacao = i.id_fator_localizacao",
                "inner join ti_fator_itens ft_ocu on ft_ocu.id_item = i.fator_ocupacao",
                "inner join tb_logradouro i_l on i_l.id_logradouro = i.logradouro_id",
                "inner join tb_logradouro_tipo i_lt on i_lt.id_tipo_logradouro = i_l.id_logradouro_tipo",
                "inner join tc_cidade i_c on i_c.id_cidade = i_l.id_cidade",
                "inner join tb_bairro i_b on i_b.id_bairro = i.logradouro_id_bairro"});
    // Left joins here, because a slip may fill fewer than five entries; an inner join would lose
    // such a slip.
    for (int n = 1; n <= 5; ++n)
        sql.push_back("left join TB_RECEITA r" + std::to_string(n) + " on r" + std::to_string(n) +
                      ".id_receita = d.rec" + std::to_string(n) + "_id");
    // This condition is always present, so the optional one below can simply start with "and".
    sql.push_back("where d.id_tipo_dam = 3");
    // The prefix "l." is needed because id_lote exists in the batch table too. With id_lote = 12
    // the added line is "  and l.ID_LOTE = 12".
    if (const auto filtro = Filtro(id_lote, id_imovel))
        sql.push_back("  and l." + filtro->first + " = " + std::to_string(filtro->second));
    // Newest issue date first; slips of the same date stay grouped by assessment, the higher slip
    // id first.
    sql.push_back("order by data_lancamento DESC, l.id_lancamento desc, d.id_dam desc, d.parcela_num desc");
    return sql;
}

// Filtro(12, 7) gives ID_LOTE and 12, since the batch wins when both are given; Filtro(0, 7) gives
// ID_IMOVEL and 7. Zero and negative ids count as not given, so Filtro(0, 0) leaves the list open
// to all batches and properties.
std::optional<std::pair<std::string, int>> TDAMsIPTUPresenter::Filtro(int id_lote, int id_imovel) {
    if (id_lote > 0)
        return std::pair<std::string, int>{"ID_LOTE", id_lote};
    if (id_imovel > 0)
        return std::pair<std::string, int>{"ID_IMOVEL", id_imovel};
    return std::nullopt;
}

// Compares the raw letter of STATUS, not its description, and is case-sensitive.
std::string TDAMsIPTUPresenter::EstiloStatus(const std::string& AStatus) {
    if (AStatus == "P")
        return "stDocumentoEmitido";
    if (AStatus == "L")
        return "stDocumentoLancado";
    if (AStatus == "C")
        return "stDocumentoCancelado";
    return {};
}

// The column names are aliases from SqlBase, and the three status texts are spelled as in its case
// expression, accents included; a change on one side must be made on the other.
std::vector<Zuv::Ui::RItemFiltroLista> TDAMsIPTUPresenter::ItensFiltro() {
    return {{"Situação", "STATUS_DESCRICAO", "lista", {"PAGO", "LANÇADO", "CANCELADO"}},
            {"Código do DAM", "ID_DAM", "inteiro"},
            {"Lote", "ID_LOTE", "inteiro"},
            {"Lançamento", "ID_LANCAMENTO", "inteiro"},
            {"Data de Emissão", "DATA_LANCAMENTO", "data"},
            {"Data de Vencimento", "DATA_VENCIMENTO", "data"},
            {"Nome do Proprietário", "PROPRIETARIO_NOME", "contem"}};
}

// Without a row the status is ignored and all four flags keep their false default. A paid slip
// ("P") gets Visualizar and Carne; an open one ("L") gets all four; a cancelled one ("C") gets
// Visualizar alone.
TDAMsIPTUPresenter::RBotoes TDAMsIPTUPresenter::Botoes(bool ATemLinha, const std::string& AStatus) {
    RBotoes botoes;
    if (!ATemLinha)
        return botoes;
    botoes.Visualizar = true;
    botoes.Carne = AStatus != "C";
    botoes.AlterarVencimento = botoes.Baixar = AStatus == "L";
    return botoes;
}

std::string TDAMsIPTUPresenter::Rodape(const char* ARotulo, int AQuantidade) {
    return std::string(ARotulo) + " = " + Platform::Rtl::FormatFloat("#,0", static_cast<double>(AQuantidade));
}

// Number 0 is the single quota, as in SqlBase. With a total of 90 and a base value of 100, number
// 0 gives 100 and number 2 gives 90.
TDecimal TDAMsIPTUPresenter::ValorParcela(int AParcelaNum, const TDecimal& AValorTotal,
                                          const TDecimal& ABaseCalculo) {
    return AParcelaNum != 0 ? AValorTotal : ABaseCalculo;
}

// The first failed check supplies the message. With an issue date of 1 March, a current due date
// of 10 March and today 20 March, the 10th fails the second check, the 15th fails the third and
// the 20th passes.
std::string TDAMsIPTUPresenter::ValidarNovoVencimento(TDateTime ANovo, TDateTime AEmissao,
                                                      TDateTime AVencimentoAtual, TDateTime AHoje) {
    // An equal date is refused as well, here and in the next check.
    if (!(ANovo > AEmissao))
        return "A data de vencimento deve ser maior que a data de lançamento do DAM!";
    if (!(ANovo > AVencimentoAtual))
        return "A data de vencimento deve ser maior que a data de vencimento atual!";
    // The time of day is cut from today's date; otherwise a due date of today at midnight would be
    // refused at 15:30.
    if (ANovo < AHoje.DatePart())
        return "A data de vencimento deve ser maior ou igual que a data atual!";
    return {};
}

} // namespace Zuv::Ui::Dam

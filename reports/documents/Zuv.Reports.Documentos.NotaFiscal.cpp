// The service invoice (frxNotaFiscal): the invoice page, the payment order of a public-body taker and the
// slips.
#include <map>
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "app/UFuncoes.h"
#include "uGlobalConfig.h"
#include "Zuv.Reports.Documentos.Comum.h"
#include "Zuv.Reports.Documentos.h"

namespace Zuv::Reports::Documentos {

using namespace Platform::Report;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;

namespace {

// Yields at most one row per invoice id, with aliases prefixed p_ for the provider, s_ for the
// service and t_ for the taker; the layout reads them by these names in upper case, so renaming
// one means changing the items too. Provider, service and taker are inner joins, so an invoice
// lacking one gives no row. The address tables are left joins and may be null. The city comes
// through the street, so no street also means no city and no UF. p_nit_pis is a typed null that
// keeps the field present for the items naming it.
const char* const SQL_qNotaFiscal =
    "select n.id_nota_fiscal, n.codigo_automatico as nota_codigo, n.nota_serie,\n"
    "  n.data_lancamento as nota_data_lancamento, n.data_vencimento as nota_data_vencimento,\n"
    "  n.historico as nota_historico, n.qtd_emitida as nota_qtd_emitida, n.tipo_recibo as nota_tipo_recibo,\n"
    "  n.valor_total as nota_valor_total, n.aliquota_base_calculo as nota_aliquota_base_calculo,\n"
    "  n.valor_base_calculo as nota_valor_base_calculo, n.status as nota_status,\n"
    "  n.inss_complemento as nota_inss_complemento, n.inss_complemento_descricao as "
    "nota_inss_complemento_descricao,\n"
    "  n.inss_id as nota_inss_id, n.inss_valor as nota_inss_valor,\n"
    "  n.nfse_api_adn_status as nota_adn_status, n.nfse_api_chave_acesso as nota_chave_acesso,\n"
    "  p.tipo as p_tipo, p.cpf_cnpj as p_cpf_cnpj, p.nome as p_nome, cast(null as varchar(11)) as "
    "p_nit_pis,\n"
    "  p.inscricao_estadual as p_inscricao_estadual, p.simples_nacional as p_simples_nacional,\n"
    "  p.autonomo_com_tll as p_autonomo, p.pagamento_banco as p_banco, p.pagamento_agencia as p_agencia,\n"
    "  p.pagamento_conta as p_conta,\n"
    "  trim(trim(plt.descricao) || ' ' || pl.descricao) as p_endereco, p.endereco_numero as "
    "p_endereco_numero,\n"
    "  pb.descricao as p_bairro, pc.descricao as p_cidade, pc.uf as p_uf,\n"
    "  s.descricao as s_descricao, s.iss_aliquota as p_iss_aliquota, s.inss_cobranca as p_inss_cobranca,\n"
    "  s.inss_deducao as p_inss_deducao, s.ir_deducao as p_ir_deducao,\n"
    "  lc.codigo as s_lcp116_codigo, lc.descricao as s_lcp116_descricao,\n"
    "  t.tipo as t_tipo, t.cpf_cnpj as t_cpf_cnpj, t.nome as t_nome, t.orgao_publico as t_orgao_publico,\n"
    "  t.endereco_estrangeiro as t_endereco_estrangeiro,\n"
    "  trim(trim(tlt.descricao) || ' ' || tl.descricao) as t_endereco, t.endereco_numero as "
    "t_endereco_numero,\n"
    "  tb.descricao as t_bairro, tc.descricao as t_cidade, tc.uf as t_uf, t.cep as t_cep\n"
    "from tb_nota_fiscal n\n"
    "join tb_contribuinte p on p.id_contribuinte = n.id_prestador\n"
    "left join tb_logradouro pl on pl.id_logradouro = p.id_logradouro\n"
    "left join tb_logradouro_tipo plt on plt.id_tipo_logradouro = pl.id_logradouro_tipo\n"
    "left join tb_bairro pb on pb.id_bairro = p.id_bairro\n"
    "left join tc_cidade pc on pc.id_cidade = pl.id_cidade\n"
    "join tb_servico s on s.id_servico = n.id_servico\n"
    "left join ti_lcp116 lc on lc.codigo = s.codigo_servico\n"
    "join tb_tomador t on t.id_tomador = n.id_tomador\n"
    "left join tb_logradouro tl on tl.id_logradouro = t.id_logradouro\n"
    "left join tb_logradouro_tipo tlt on tlt.id_tipo_logradouro = tl.id_logradouro_tipo\n"
    "left join tb_bairro tb on tb.id_bairro = t.id_bairro\n"
    "left join tc_cidade tc on tc.id_cidade = tl.id_cidade\n"
    "where n.id_nota_fiscal = :id";

// Selects whole item rows, so the item columns of the page bind straight to the table's column
// names. The order by ordem fixes the sequence that the Line# column then numbers.
const char* const SQL_qNotaFiscalServicos =
    "select s.* from tb_nota_fiscal_item s where s.id_nota_fiscal = :id order by s.ordem asc";

// One row per levied tax whose revenue is set, in the order ISS, INSS, IR, TAXA.
std::string SqlImpostos() {
    // Builds one select per tax from the column prefix. For iss it numbers the row 1, labels it
    // ISS, reads n.iss_tipo_valor, n.iss_base_calculo and so on, and filters on :id1. The inner
    // join on the tax's _id column drops a tax whose revenue is null. A new tax must have the same
    // five suffixed columns in the invoice table.
    std::string sql;
    int n = 0;
    for (const char* tax : {"iss", "inss", "ir", "taxa"}) {
        // The counter gives each select its own parameter, :id1 to :id4, and the same number
        // becomes ordem. The caller has to bind all four, though they carry the same invoice id.
        const std::string t(tax), param = ":id" + std::to_string(++n);
        if (!sql.empty())
            sql += "union all\n";
        sql += "select " + std::to_string(n) + " as ordem, '" + Platform::Rtl::AsciiUpperCase(t) +
               "' as imposto, r.codigo as receita_codigo, r.descricao as receita_descricao, n." + t +
               "_tipo_valor as tipo_valor, n." + t + "_base_calculo as base_calculo, n." + t +
               "_referencia as referencia, n." + t +
               "_valor as valor\n"
               "from tb_nota_fiscal n join tb_receita r on r.id_receita = n." +
               t + "_id where n.id_nota_fiscal = " + param + "\n";
    }
    // An order by after the last select sorts the whole union, and column 1 is ordem. Without it
    // the database could return the taxes in any order.
    return sql + "order by 1";
}

// Qualifies a field with the invoice data set, so N("P_TIPO") gives "frNotaFiscal.P_TIPO". The
// text callbacks on bands not bound to that data set need the full name.
std::string N(std::string_view AField) {
    return "frNotaFiscal." + std::string(AField);
}

// Chooses what the tax table shows by TIPO_VALOR. With "I" the base is an amount and the reference
// a percentage; with "U" the base is dashes and the reference a plain number; with another value
// both are dashes. The names carry no data set prefix because the callers sit on the band bound to
// frNotaFiscalImpostos.
std::string CampoImposto(const TPrintContext& c, bool ABase) {
    const std::string kind = Texto(c, "TIPO_VALOR");
    if (ABase)
        return kind == "I" ? Numero(c, "BASE_CALCULO", "#,0.00") : "------";
    if (kind == "I")
        return Numero(c, "REFERENCIA", "#,0.00 %");
    if (kind == "U")
        return Numero(c, "REFERENCIA", "#,0.00");
    return "------";
}

// Adds a one-line text 4 high. Wrapping is off because the rows of fields lie about 4 apart, and a
// wrapped name or address would run into the row below. It returns the item itself so that callers
// can chain SetText or Align; those that compute their text pass an empty one here.
TReportItem& Campo(TBand& ABand, std::string AName, double ALeft, double ATop, double AWidth,
                   std::string AText, double ASize = 7) {
    TReportItem& item = ABand.AddText(std::move(AName), ALeft, ATop, AWidth, 4, std::move(AText));
    item.SetFont(ASize);
    item.WordWrap = false;
    return item;
}

// Lays out the invoice page without reading data: texts in brackets and callbacks are resolved
// when the report prints. Some names are keys for Dados, which looks up childNfseNacional,
// memo_dados_pagamento_nf and imgAssinaturaNota to show, hide or fill them, so they must be
// renamed in both places.
void PaginaNotaFiscal(TReport& AReport) {
    TReportPage& page = AReport.AddPage("NotaFiscal");
    const double width = page.PrintableWidth();
    TBand& title = page.AddBand(TBandKind::ReportTitle, "ReportTitleNota", 118);
    title.AddPicture("logomarca1", 0, 0, 20, 20);
    title.AddPicture("logomarca2", 148, 0, 20, 20);
    title.AddText("mNfEstado", 22, 0, 124, 4.5, "ESTADO [frParametros.UF_DESCRICAO]").SetFont(8, true);
    title.AddText("mNfMunicipio", 22, 4.5, 124, 5, "[frParametros.NOME]").SetFont(9, true);
    title.AddText("mNfCNPJ", 22, 9.5, 124, 4, "CNPJ: [frParametros.CNPJ|99.999.999/9999-99;0]").SetFont(7);
    title.AddText("mNfTitulo", 22, 14, 124, 6, "NOTA FISCAL DE SERVIÇOS AVULSA").SetFont(11, true);
    title.AddText("mNfSerie", 170, 0, 20, 5, "Série").SetFont(7).Align(THAlign::Center);
    title.AddText("mNfSerieValor", 170, 4, 20, 5, "[frNotaFiscal.NOTA_SERIE]")
        .SetFont(8, true)
        .Align(THAlign::Center);
    title.AddText("mNfNumero", 168, 10, 22, 5, "N° [frNotaFiscal.NOTA_CODIGO]")
        .SetFont(8, true)
        .Align(THAlign::Center);
    title.AddText("mNfData", 168, 15, 22, 5, "Data: [frNotaFiscal.NOTA_DATA_LANCAMENTO|dd/mm/yyyy]")
        .SetFont(6.5)
        .Align(THAlign::Center);

    Secao(title, "mNfPrestadorRot", 22, "PRESTADOR DO SERVIÇO");
    Campo(title, "mNfPrestador", 0, 27, 130, "Nome / Razão Social: [frNotaFiscal.P_NOME]", 7.5);
    // The label and the format both follow the person type: "F" is printed as a CPF and another
    // value as a CNPJ. The taker's document and the payment order's creditor use the same rule.
    Campo(title, "mNfPrestadorDoc", 130, 27, 60, {}).SetText([](const TPrintContext& c) {
        return (Texto(c, N("P_TIPO")) == "F" ? "CPF: " : "CNPJ: ") +
               Documento(Texto(c, N("P_TIPO")), Texto(c, N("P_CPF_CNPJ")));
    });
    Campo(title, "mNfPrestadorNit", 0, 31, 60, "PIS / NIT: [frNotaFiscal.P_NIT_PIS|99.999999.99-9;0]");
    Campo(title, "mNfPrestadorIE", 60, 31, 70, "Inscrição Estadual: [frNotaFiscal.P_INSCRICAO_ESTADUAL]");
    Campo(title, "mNfPrestadorEndereco", 0, 35, 130, {}).SetText([](const TPrintContext& c) {
        return "Endereço: " +
               Juntar({{"", Texto(c, N("P_ENDERECO"))}, {", ", Texto(c, N("P_ENDERECO_NUMERO"))}});
    });
    Campo(title, "mNfPrestadorBairro", 130, 35, 60, "Bairro: [frNotaFiscal.P_BAIRRO]");
    Campo(title, "mNfPrestadorCidade", 0, 39, 90, "Cidade: [frNotaFiscal.P_CIDADE]");
    Campo(title, "mNfPrestadorUF", 90, 39, 40, "UF: [frNotaFiscal.P_UF]");
    Campo(title, "mNfAliquotaIss", 0, 43, 45, "Alíquota ISS: [frNotaFiscal.P_ISS_ALIQUOTA|##0.00 %]");
    // The caption stays while the rate is left blank when P_INSS_COBRANCA is "N", so a rate stored
    // for a service without the charge is not printed.
    Campo(title, "mNfDeducaoInss", 45, 43, 45, {}).SetText([](const TPrintContext& c) {
        return "Dedução INSS: " + (Texto(c, N("P_INSS_COBRANCA")) == "N"
                                       ? std::string()
                                       : Numero(c, N("P_INSS_DEDUCAO"), "##0.00 %"));
    });
    Campo(title, "mNfDeducaoIr", 90, 43, 45, {}).SetText([](const TPrintContext& c) {
        // Null and zero both leave the rate blank. Null is tested first so that AsDecimal is
        // reached only with a value present.
        const TValue& ir = c.Field(N("P_IR_DEDUCAO"));
        return "Dedução IR: " + (ir.IsNull() || ir.AsDecimal().IsZero()
                                     ? std::string()
                                     : Numero(c, N("P_IR_DEDUCAO"), "##0.00 %"));
    });
    // One place serves two facts: a person of type "F" gets the self-employed flag, others the
    // Simples Nacional flag. A flag other than "S" reads as "Não".
    Campo(title, "mNfRegime", 135, 43, 55, {}).SetText([](const TPrintContext& c) {
        if (Texto(c, N("P_TIPO")) == "F")
            return std::string("Autônomo com TLL: ") + (Texto(c, N("P_AUTONOMO")) == "S" ? "Sim" : "Não");
        return std::string("Optante do Simples Nacional: ") +
               (Texto(c, N("P_SIMPLES_NACIONAL")) == "S" ? "Sim" : "Não");
    });
    title.AddText("mNfServico", 0, 47, width, 8).SetFont(6.5).SetText([](const TPrintContext& c) {
        return "Lei Complementar 116/2003 - Identificação do Serviço: " +
               Juntar({{"", Texto(c, N("S_LCP116_CODIGO"))}, {" - ", Texto(c, N("S_LCP116_DESCRICAO"))}});
    });
    // Prints bank, branch and account together or nothing, since one missing part makes the other
    // two useless to a payer. Dados also hides the item unless EXIBIR_BANCO_PRESTADOR contains
    // "NF".
    Campo(title, "memo_dados_pagamento_nf", 0, 55, width, {}).SetText([](const TPrintContext& c) {
        const std::string banco = Texto(c, N("P_BANCO")), agencia = Texto(c, N("P_AGENCIA")),
                          conta = Texto(c, N("P_CONTA"));
        if (banco.empty() || agencia.empty() || conta.empty())
            return std::string();
        return "Banco: " + banco + ", Agência: " + agencia + ", Conta: " + conta;
    });

    Secao(title, "mNfTomadorRot", 60, "TOMADOR DO SERVIÇO");
    Campo(title, "mNfTomador", 0, 65, 130, "Nome / Razão Social: [frNotaFiscal.T_NOME]", 7.5);
    Campo(title, "mNfTomadorDoc", 130, 65, 60, {}).SetText([](const TPrintContext& c) {
        return (Texto(c, N("T_TIPO")) == "F" ? "CPF: " : "CNPJ: ") +
               Documento(Texto(c, N("T_TIPO")), Texto(c, N("T_CPF_CNPJ")));
    });
    title.AddText("mNfTomadorEndereco", 0, 69, width, 8).SetFont(7).SetText([](const TPrintContext& c) {
        // A foreign address is free text that replaces the whole composed address; street,
        // district, city and UF are used only when it is empty.
        const std::string estrangeiro = Texto(c, N("T_ENDERECO_ESTRANGEIRO"));
        if (!estrangeiro.empty())
            return "Endereço: " + estrangeiro;
        return "Endereço: " + Juntar({{"", Texto(c, N("T_ENDERECO"))},
                                      {", ", Texto(c, N("T_ENDERECO_NUMERO"))},
                                      {" - ", Texto(c, N("T_BAIRRO"))},
                                      {" - ", Texto(c, N("T_CIDADE"))},
                                      {"/", Texto(c, N("T_UF"))}});
    });
    Secao(title, "mNfHistoricoRot", 78, "DISCRIMINAÇÃO DOS SERVIÇOS");
    title.AddText("mNfHistorico", 0, 83, width, 30, "[frNotaFiscal.NOTA_HISTORICO]").SetFont(7);

    // A separate child band, so that Dados can hide the QR code, the notice and the key together.
    // It does so unless the invoice's NOTA_ADN_STATUS is "shared".
    TBand& nacional = title.AddChild("childNfseNacional", 26);
    // The code's content is put together at print time from the configured portal address and the
    // invoice's access key. The key is the one printed in plain text below, so a reader without a
    // scanner can type it in.
    nacional.AddQRCode("qrNfseNacional", 0, 1, 24, {}).SetText([](const TPrintContext& c) {
        return TConfiguracaoDocumentos::PortalNfse() +
               "/consultapublica?tpc=1&chave=" + Texto(c, N("NOTA_CHAVE_ACESSO"));
    });
    nacional
        .AddText(
            "mNfseNacional", 27, 6, 120, 14,
            "A autenticidade desta NFS-e pode ser verificada\npela leitura deste código QR ou pela consulta "
            "da\nchave de acesso no portal nacional da NFS-e")
        .SetFont(7);
    nacional.AddText("mNfseChave", 27, 20, 160, 4, "[frNotaFiscal.NOTA_CHAVE_ACESSO]").SetFont(6.5);

    // The master band has height 0 and prints nothing itself. It exists to hang two details on the
    // single invoice row: the service items, and after them the taxes.
    TBand& master = page.AddMasterData("MasterDataNota", 0, "frNotaFiscal");
    TBand& itens = master.AddDetail("DetailItens", 5, "frNotaFiscalServicos");
    TBand& itensHeader = itens.AddHeader("HeaderItens", 5);
    // One column table drives the header, the item rows and the blank filler rows, which keeps
    // their frames aligned. Each Left is the previous Left plus its Width, as in 12 + 98 = 110,
    // and the last column ends at 166 + 24 = 190.
    const struct {
        const char* Name;
        double Left, Width;
        const char* Caption;
        const char* Text;
    } columns[] = {{"Item", 0, 12, "Item", "[Line#]"},
                   {"Descricao", 12, 98, "Descrição", "[DESCRICAO]"},
                   {"Unidade", 110, 14, "Unid.", "[UNIDADE]"},
                   {"Quantidade", 124, 18, "Qtde.", "[QUANTIDADE|#,0.###]"},
                   {"ValorUnitario", 142, 24, "Valor Unit.", "[VALOR_UNITARIO|###,###,##0.00]"},
                   {"ValorTotal", 166, 24, "Total", "[VALOR_TOTAL|###,###,##0.00]"}};
    // An empty framed row that no other band is given as a child. It is printed by the ShowBand
    // call in the handler of the totals footer.
    TBand& vazio = page.AddBand(TBandKind::Child, "BandItemVazio", 5);
    for (const auto& column : columns) {
        itensHeader
            .AddText(std::string("mCab") + column.Name, column.Left, 0, column.Width, 5, column.Caption)
            .SetFont(7, true)
            .SetFrame();
        TReportItem& cell =
            itens.AddText(std::string("mItem") + column.Name, column.Left, 0, column.Width, 5, column.Text);
        cell.SetFont(7).SetFrame();
        cell.WordWrap = false;
        // Columns from 124 rightwards hold quantities and amounts and are right aligned; the unit
        // at 110 stays as it is. The test is on position, so moving or inserting a column means
        // checking this limit.
        if (column.Left >= 124)
            cell.HAlign = THAlign::Right;
        vazio.AddText(std::string("mVazio") + column.Name, column.Left, 0, column.Width, 5).SetFrame();
    }
    // Holds two rows of 5, the total in figures and in words. The words come from
    // NOTA_VALOR_TOTAL_EXTENSO, a calculated field that Dados adds when it opens the invoice
    // query. The height also enters the filler computation below.
    TBand& total = itens.AddFooter("FooterItens", 10);
    total
        .AddText("mNfValorTotal", 0, 0, width, 5,
                 "VALOR TOTAL DA NOTA: R$ [frNotaFiscal.NOTA_VALOR_TOTAL|#,0.00]")
        .SetFont(8, true)
        .Align(THAlign::Right)
        .SetFrame();
    total.AddText("mNfValorExtenso", 0, 5, width, 5, "[frNotaFiscal.NOTA_VALOR_TOTAL_EXTENSO]")
        .SetFont(6.5, false, true)
        .SetFrame();

    TBand& impostos = master.AddDetail("DetailImpostos", 4.5, "frNotaFiscalImpostos");
    TBand& impostosHeader = impostos.AddHeader("HeaderImpostos", 9);
    impostosHeader.AddText("mImpostosTitulo", 0, 0.5, width, 4.5, "IMPOSTOS / TAXAS").SetFont(7.5, true);
    // These positions serve the header cells only. The data cells further down repeat the same
    // lefts and widths by hand (0, 22, 112, 138, 164), so a change here must be made there as
    // well.
    const struct {
        const char* Name;
        double Left, Width;
        const char* Caption;
    } taxColumns[] = {{"Codigo", 0, 22, "Código"},
                      {"Descricao", 22, 90, "Descrição"},
                      {"Base", 112, 26, "Base"},
                      {"Referencia", 138, 26, "Referência"},
                      {"Valor", 164, 26, "Valor"}};
    for (const auto& column : taxColumns)
        impostosHeader
            .AddText(std::string("mCabImposto") + column.Name, column.Left, 4.5, column.Width, 4.5,
                     column.Caption)
            .SetFont(7, true)
            .SetFrame();
    impostos.AddText("mImpostoCodigo", 0, 0, 22, 4.5, "[RECEITA_CODIGO|9999.99.99;0]").SetFont(7).SetFrame();
    impostos.AddText("mImpostoDescricao", 22, 0, 90, 4.5, "[RECEITA_DESCRICAO]")
        .SetFont(7)
        .SetFrame()
        .WordWrap = false;
    // The base and reference cells go through CampoImposto because their format, or their
    // replacement by dashes, depends on the row's TIPO_VALOR. A fixed format in the text could not
    // switch between amount and percentage.
    impostos.AddText("mImpostoBase", 112, 0, 26, 4.5)
        .SetFont(7)
        .SetFrame()
        .Align(THAlign::Right)
        .SetText([](const TPrintContext& c) { return CampoImposto(c, true); });
    impostos.AddText("mImpostoReferencia", 138, 0, 26, 4.5)
        .SetFont(7)
        .SetFrame()
        .Align(THAlign::Right)
        .SetText([](const TPrintContext& c) { return CampoImposto(c, false); });
    impostos.AddText("mImpostoValor", 164, 0, 26, 4.5, "[VALOR|###,###,##0.00]")
        .SetFont(7)
        .SetFrame()
        .Align(THAlign::Right);
    TBand& impostosFooter = impostos.AddFooter("FooterImpostos", 2);
    impostosFooter.AddLine("lnImpostos", 0, 1, width, 0);

    // The first page's table is filled with empty item lines down to where the totals and the taxes still
    // fit.
    const double impostosAltura = impostosHeader.Height + impostosFooter.Height;
    // Runs just before the totals print, when the items are already placed and the free space is
    // known. Filling at this point pushes the totals and taxes towards the bottom of the page.
    total.OnBeforePrint = [&vazio, &total, impostosAltura, &impostos](TBandContext& c) {
        // If the items ran on to a later page the first page is already full, and the last page is
        // left without filler rows.
        if (c.PageNumber() != 1)
            return;
        const auto taxes = c.Report().FindDataSet("frNotaFiscalImpostos");
        // Space to keep free: the totals, plus the tax table if it has rows. With three taxes it
        // is 10 + 11 + 3 * 4.5 = 34.5; without taxes it is 10, as the table's header and footer
        // are then not counted.
        const double needed =
            total.Height + (taxes && !taxes->IsEmpty()
                                ? impostosAltura + impostos.Height * static_cast<double>(taxes->RowCount())
                                : 0);
        // The free space is read again on each turn because a shown row uses some up. With 60 free
        // and 34.5 needed, the surplus goes 25.5, 20.5, 15.5, 10.5, 5.5, so five rows of 5 are
        // printed and 0.5 remains. The guard ends the loop after 200 rows even if the free space
        // stops shrinking.
        for (int guard = 0; guard < 200 && c.FreeSpace() - needed > vazio.Height; ++guard)
            c.ShowBand(vazio);
    };

    TBand& footer = page.AddBand(TBandKind::PageFooter, "PageFooterNota", 58);
    footer
        .AddText("mNfEmissao", 0, 0, 90, 4, "Data de emissão: [frNotaFiscal.NOTA_DATA_LANCAMENTO|dd/mm/yyyy]")
        .SetFont(7);
    // The calculation base line is always there; the remarks are appended one per line when they
    // apply. The Simples Nacional and self-employed remarks exclude each other, since one requires
    // a person type other than "F" and the other requires "F". The INSS remark needs both its flag
    // and a description, otherwise a bare dash would be printed.
    footer.AddText("mNfObservacoes", 0, 4, 120, 20).SetFont(6.5).SetText([](const TPrintContext& c) {
        std::string out = "- Base de cálculo: R$ " + Numero(c, N("NOTA_VALOR_BASE_CALCULO"), "#,0.00") +
                          " / Alíquota: " + Numero(c, N("NOTA_ALIQUOTA_BASE_CALCULO"), "#,0.00") + " %";
        if (Texto(c, N("P_TIPO")) != "F" && Texto(c, N("P_SIMPLES_NACIONAL")) == "S")
            out += "\n- Documento emitido por ME ou EPP optante pelo Simples Nacional";
        if (Texto(c, N("P_TIPO")) == "F" && Texto(c, N("P_AUTONOMO")) == "S")
            out += "\n- Documento emitido por prestador de serviço autônomo com isenção de impostos";
        if (Texto(c, N("NOTA_INSS_COMPLEMENTO")) == "S" &&
            !Texto(c, N("NOTA_INSS_COMPLEMENTO_DESCRICAO")).empty())
            out += "\n- " + Texto(c, N("NOTA_INSS_COMPLEMENTO_DESCRICAO"));
        return out;
    });
    // An empty frame at layout time. Dados puts the configured signature image into it on each
    // run.
    footer.AddPicture("imgAssinaturaNota", 125, 4, 60, 18);
    AdicionarAssinaturas(footer, 30, "mAssinaturaNota", "ASSINATURA_NOTA1", "ASSINATURA_NOTA2");
    footer
        .AddText("mNfRegistro", 0, 41, width, 4,
                 "Registro: [frNotaFiscal.ID_NOTA_FISCAL] / [frNotaFiscal.NOTA_CODIGO] / "
                 "[frNotaFiscal.NOTA_QTD_EMITIDA]")
        .SetFont(6.5);
    footer
        .AddText("mNfVias", 0, 45, width, 4,
                 "(1ª via - Prestador do serviço)  (2ª via - Usuário do serviço)  (3ª via - Prefeitura)")
        .SetFont(6.5)
        .Align(THAlign::Center);
    footer.AddText("mNfPagina", 0, 50, width, 4, "Página [Page#] de [TotalPages#]")
        .SetFont(6)
        .Align(THAlign::Right);

    // The watermark is given the slips' data set, not the invoice's. Dados therefore opens
    // frNotaFiscalDAM whatever pages were asked for.
    AdicionarMarcaDagua(page, "IMP_NOTA_APOS_PAGAMENTO", "IMP_NOTA_APOS_PAGAMENTO_TE", "frNotaFiscalDAM");
}

// Lays out the payment order as a single band with fixed positions, leaving named blanks for Dados
// to fill: five deduction lines, the final amount and the receipt text. The taker is labelled with
// a CNPJ without testing the person type, because Dados shows this page only when T_ORGAO_PUBLICO
// is "S".
void PaginaOrdemDePagamento(TReport& AReport) {
    TReportPage& page = AReport.AddPage("OrdemDePagamento");
    const double width = page.PrintableWidth();
    TBand& op = page.AddBand(TBandKind::ReportTitle, "ReportTitleOP", 270);
    op.AddPicture("logomarca_op1", 0, 0, 20, 20);
    op.AddPicture("logomarca_op2", width - 20, 0, 20, 20);
    op.AddText("mOpTomador", 22, 1, 146, 5, "[frNotaFiscal.T_NOME]").SetFont(10, true).Align(THAlign::Center);
    op.AddText("mOpTomadorCNPJ", 22, 7, 146, 4.5, "CNPJ: [frNotaFiscal.T_CPF_CNPJ|99.999.999/9999-99;0]")
        .SetFont(8)
        .Align(THAlign::Center);
    op.AddText("mOpTomadorEndereco", 22, 12, 146, 4.5)
        .SetFont(7.5)
        .Align(THAlign::Center)
        .SetText([](const TPrintContext& c) {
            return Juntar({{"", Texto(c, N("T_ENDERECO"))},
                           {", ", Texto(c, N("T_ENDERECO_NUMERO"))},
                           {" - ", Texto(c, N("T_BAIRRO"))},
                           {" - ", Texto(c, N("T_CIDADE"))},
                           {"/", Texto(c, N("T_UF"))}});
        });
    Secao(op, "mOpTitulo", 24, "ORDEM DE PAGAMENTO").Align(THAlign::Center);
    Campo(op, "mOpReferente", 0, 30, 60, "Referente a NF: [frNotaFiscal.NOTA_CODIGO]", 8);
    Campo(op, "mOpDataNF", 60, 30, 60, "Data da NF: [frNotaFiscal.NOTA_DATA_LANCAMENTO|dd/mm/yyyy]", 8);
    Campo(op, "mOpAcesso", 120, 30, 70, "Acesso: [frNotaFiscalDAM.ID_DAM|000000]", 8);

    Secao(op, "mOpCredorRot", 37, "CREDOR");
    Campo(op, "mOpCredor", 0, 42, 130, "[frNotaFiscal.P_NOME]", 8);
    Campo(op, "mOpCredorDoc", 130, 42, 60, {}, 8).SetText([](const TPrintContext& c) {
        return (Texto(c, N("P_TIPO")) == "F" ? "CPF: " : "CNPJ: ") +
               Documento(Texto(c, N("P_TIPO")), Texto(c, N("P_CPF_CNPJ")));
    });
    Campo(op, "mOpCredorNit", 0, 46.5, 80, "PIS / NIT: [frNotaFiscal.P_NIT_PIS|99.999999.99-9;0]", 8);
    Campo(op, "mOpValorServico", 80, 46.5, 110, "Valor do Serviço: R$ [frNotaFiscal.NOTA_VALOR_TOTAL|#,0.00]",
          8);
    // Unlike the invoice's payment line, this one shows whatever parts are known. A label is added
    // only when its value is present, so "Banco: " never stands alone. Dados hides the item unless
    // EXIBIR_BANCO_PRESTADOR contains "OP".
    Campo(op, "memo_dados_pagamento_op", 0, 51, width, {}, 8).SetText([](const TPrintContext& c) {
        return Juntar({{"", Texto(c, N("P_BANCO")).empty() ? "" : "Banco: " + Texto(c, N("P_BANCO"))},
                       {", ", Texto(c, N("P_AGENCIA")).empty() ? "" : "Agência: " + Texto(c, N("P_AGENCIA"))},
                       {", ", Texto(c, N("P_CONTA")).empty() ? "" : "Conta: " + Texto(c, N("P_CONTA"))}});
    });
    // This line and the next are switched together by Dados through EXIBIR_INFO_CREDITO_CC_OP.
    Campo(op, "memo_credito_conta_corrente_1", 0, 56, width, "CRÉDITO EM CONTA CORRENTE DO CREDOR", 8);
    Campo(op, "memo_credito_conta_corrente_2", 0, 60.5, width,
          "Creditar o valor líquido na conta corrente do credor informada acima.", 7);

    op.AddText("mOpPagueSe", 0, 68, 60, 7, "PAGUE-SE").SetFont(12, true);
    // Gives the invoice date, or a blank to be filled in by hand when PREENCHER_DATA_NA_OP is not
    // "S". Both the "Em:" line and the stamp use it. They capture it by value because they call it
    // at print time, after this function has returned.
    const auto dataOP = [](const TPrintContext& c) {
        return Texto(c, "frParametros.PREENCHER_DATA_NA_OP") == "S"
                   ? Data(c, N("NOTA_DATA_LANCAMENTO"), "dd/mm/yyyy")
                   : std::string("___/___/_____");
    };
    op.AddText("mOpEm", 60, 69, 70, 6).SetFont(9).SetText([dataOP](const TPrintContext& c) {
        return "Em: " + dataOP(c);
    });
    AdicionarAssinaturas(op, 88, "mAssinaturaOP", "ASSINATURA_OP1", "ASSINATURA_OP2");

    Secao(op, "mOpReciboRot", 100, "RECIBO");
    op.AddText("mOpCidadeData", 0, 105.5, width, 5).SetFont(8).SetText([](const TPrintContext& c) {
        // Follows the same parameter as dataOP, but with the date in words and a blank of matching
        // shape.
        const std::string data = Texto(c, "frParametros.PREENCHER_DATA_NA_OP") == "S"
                                     ? DataExtenso(c, N("NOTA_DATA_LANCAMENTO"))
                                     : std::string("____ de ______________ de ______");
        return Texto(c, "frParametros.CIDADE") + ", " + data;
    });
    Campo(op, "mOpValorServicoRecibo", 0, 111, 120, "Valor do Serviço", 8);
    Campo(op, "mOpValorServicoReciboValor", 150, 111, 40, "[frNotaFiscal.NOTA_VALOR_TOTAL|###,###,##0.00]", 8)
        .Align(THAlign::Right);
    // Creates the deduction slots nome_op1 to nome_op5 and valor_op1 to valor_op5, empty so that
    // unused ones print nothing. Their tops run from 115.5 to 133.5 in steps of 4.5, and the last
    // ends at 137.5, just above the amount at 139. The limit of 5 is repeated in Dados, and a
    // sixth slot would also need room here.
    for (int k = 1; k <= 5; ++k) {
        const double top = 115.5 + (k - 1) * 4.5;
        Campo(op, "nome_op" + std::to_string(k), 0, top, 120, {}, 8);
        Campo(op, "valor_op" + std::to_string(k), 150, top, 40, {}, 8).Align(THAlign::Right);
    }
    Campo(op, "memo184", 0, 139, 120, "Valor", 8).Font.Bold = true;
    Campo(op, "valor_liquido_ou_bruto", 150, 139, 40, {}, 8).Align(THAlign::Right).Font.Bold = true;
    op.AddText("memo_texto_recibo", 0, 146, width, 18).SetFont(8);

    const char* const stamp[] = {"P A G O", "Banco:______________", "FR:______________", "Ch nº:____________",
                                 "Conta nº:____________"};
    // Names the stamp lines mCarimbo1 to mCarimbo5 and places them from 170 to 190 in steps of 5,
    // which the date at 195 continues. The first, the heading, is larger.
    for (int i = 0; i < 5; ++i)
        Campo(op, "mCarimbo" + std::to_string(i + 1), 110, 170 + i * 5, 80, stamp[i], i == 0 ? 11 : 8);
    Campo(op, "mCarimboData", 110, 195, 80, {}, 8).SetText([dataOP](const TPrintContext& c) {
        return "Data: " + dataOP(c);
    });
    op.AddLine("lnCarimboAssinatura", 110, 210, 80, 0);
    Campo(op, "mCarimboAssinatura", 110, 211, 80, "Assinatura do responsável", 7).Align(THAlign::Center);
    // The stamp is switched at print time because Dados sets exibir_carimbo long after the layout
    // is built. A null variable hides it. The items are listed by name, so another stamp item has
    // to be added to this list or it would print even with the stamp off.
    op.OnBeforePrint = [](TBandContext& c) {
        const TValue& carimbo = c.Variable("exibir_carimbo");
        const bool visible = !carimbo.IsNull() && carimbo.AsBoolean();
        for (const char* name : {"mCarimbo1", "mCarimbo2", "mCarimbo3", "mCarimbo4", "mCarimbo5",
                                 "mCarimboData", "lnCarimboAssinatura", "mCarimboAssinatura"})
            c.Report().Item(name).Visible = visible;
    };
}

// The descriptions of a slip's revenues joined by "/".
std::string Receitas(const TRowSet& ARows, std::size_t ARow) {
    std::string out;
    // Reads REC1_DESCRICAO to REC5_DESCRICAO and skips null or blank ones. The separator is
    // written only once something precedes it, so "ISS", blank and "TAXA" give "ISS/TAXA".
    for (int i = 1; i <= 5; ++i) {
        const TValue& value = ARows.Value(ARow, "REC" + std::to_string(i) + "_DESCRICAO");
        if (!value.IsNull() && !Platform::Rtl::Trim(value.AsString()).empty())
            out += (out.empty() ? "" : "/") + Platform::Rtl::Trim(value.AsString());
    }
    return out;
}

// The print half of the invoice's issue: pages by the flags, the payment order's deduction lines, net value
// and receipt text, the variables.
void Dados(TReportData& AData) {
    // The steps below depend on their order: the queries are opened first, then the visibility
    // flags read the invoice row and the parameters, and the deductions are summed before the net
    // value and the receipt text that use them.
    const TValue id = AData.Argumento("id_nota_fiscal");
    TReport& report = AData.Relatorio();
    const auto nota = AData.AbrirConsulta("frNotaFiscal", SQL_qNotaFiscal, {{"id", id}}, [](TRowSet& ARows) {
        // Adds the total in words as a field, so that the layout can name it like a database
        // column. A null total is spelled out as zero, and the text is upper-cased and put in
        // parentheses.
        ARows.AddCalculated("NOTA_VALOR_TOTAL_EXTENSO", TFieldKind::Text, [](const TRowRef& ARow) {
            const TValue& total = ARow["NOTA_VALOR_TOTAL"];
            const double value = total.IsNull() ? 0 : total.AsDecimal().ToDouble();
            return TValue("( " + Platform::Rtl::UpperCase(Zuv::App::TFuncoes::ValorPorExtenso(value)) + " )");
        });
        ARows.AddCalculated("T_UF_DESCRICAO", TFieldKind::Text, [](const TRowRef& ARow) {
            return TValue(DescricaoEstado(ARow["T_UF"].AsString()));
        });
    });
    AData.AbrirConsulta("frNotaFiscalServicos", SQL_qNotaFiscalServicos, {{"id", id}});
    // The same id is bound under four names, one for each select that SqlImpostos generates.
    AData.AbrirConsulta("frNotaFiscalImpostos", SqlImpostos(),
                        {{"id1", id}, {"id2", id}, {"id3", id}, {"id4", id}});
    // The coalesce matters: comparing a null status with 'C' yields unknown in SQL, which would
    // drop the slip. Ordering by id_dam makes "the first slip" the same one on both openings and
    // in the deduction loop.
    const std::string sqlDam =
        SqlDAM("", "where d.id_documento = :id and d.id_tipo_dam = 1 and "
                   "coalesce(d.status, '') <> 'C'\norder by d.id_dam, d.data_lancamento");
    // The link of each slip to the invoice's other slip, read first and added as calculated fields.
    const auto slips = AData.AbrirConsulta("frNotaFiscalDAM", sqlDam, {{"id", id}});
    VerificarDAM(*slips);
    // Held by a shared pointer because the calculated fields keep using the map, possibly after
    // this function has returned. It is filled completely before the second opening, and its key
    // is the slip id as text.
    auto links = std::make_shared<std::map<std::string, std::pair<TValue, std::string>>>();
    for (std::size_t row = 0; row < slips->RowCount(); ++row)
        for (std::size_t other = 0; other < slips->RowCount(); ++other)
            if (other != row) {
                (*links)[slips->Value(row, "ID_DAM").AsString()] = {slips->Value(other, "ID_DAM"),
                                                                    Receitas(*slips, other)};
                break;
            }
    // Opens the same query again under the same name, now with the link fields. They need all the
    // slips at once, which a field computed row by row could not see during the first opening. The
    // code below works on this set.
    const auto dams = AData.AbrirConsulta("frNotaFiscalDAM", sqlDam, {{"id", id}}, [links](TRowSet& ARows) {
        ARows.AddCalculated("DAM_LINK_ID", TFieldKind::Integer, [links](const TRowRef& ARow) {
            const auto found = links->find(ARow["ID_DAM"].AsString());
            return found == links->end() ? TValue() : found->second.first;
        });
        ARows.AddCalculated("DAM_LINK_RECEITAS", TFieldKind::Text, [links](const TRowRef& ARow) {
            const auto found = links->find(ARow["ID_DAM"].AsString());
            return found == links->end() ? TValue() : TValue(found->second.second);
        });
    });

    const auto parametros = report.FindDataSet("frParametros");
    // Reads a trimmed report parameter from the first row of frParametros. A missing or empty data
    // set gives an empty string, which leaves the options tested below switched off.
    const auto param = [&parametros](const char* AField) {
        return parametros && !parametros->IsEmpty()
                   ? Platform::Rtl::Trim(parametros->Value(0, AField).AsString())
                   : std::string();
    };
    // Reads a field of the invoice row, or a null value when the query found no invoice, so that
    // row 0 is not read from an empty set.
    const auto campo = [&nota](const char* AField) {
        return nota->IsEmpty() ? TValue() : nota->Value(0, AField);
    };

    report.Page("NotaFiscal").Visible = AData.Argumento("imprimir_nota").AsBoolean();
    // The payment order needs both the request and a public-body taker; asking for it with another
    // taker leaves the page out.
    report.Page("OrdemDePagamento").Visible =
        AData.Argumento("imprimir_op").AsBoolean() && campo("T_ORGAO_PUBLICO").AsString() == "S";
    report.Page("DAM").Visible = AData.Argumento("imprimir_dam").AsBoolean();
    report.Band("childNfseNacional").Visible = campo("NOTA_ADN_STATUS").AsString() == "shared";
    // The parameter is searched for the marks "NF" and "OP" separately, so one value can turn on
    // the bank data on the invoice, on the payment order, on both or on neither.
    const std::string banco = param("EXIBIR_BANCO_PRESTADOR");
    report.Item("memo_dados_pagamento_nf").Visible = banco.find("NF") != std::string::npos;
    report.Item("memo_dados_pagamento_op").Visible = banco.find("OP") != std::string::npos;
    const bool credito = param("EXIBIR_INFO_CREDITO_CC_OP") == "S";
    report.Item("memo_credito_conta_corrente_1").Visible = credito;
    report.Item("memo_credito_conta_corrente_2").Visible = credito;

    auto& config = Zuv::App::GlobalConfig();
    TReportItem& assinatura = report.Item("imgAssinaturaNota");
    // Clearing first ensures that no earlier picture stays in the item when the configuration has
    // no signature image.
    assinatura.ClearPicture();
    if (const auto image = config.AssinaturaNotaImg())
        assinatura.LoadPicture(image->Data);

    // Deduction lines: the revenues of the slips (not for a gross receipt), then INSS once after the first
    // slip.
    const std::string tipoRecibo = AData.Argumento("tipo_recibo").AsString();
    TDecimal deducoes;
    int slot = 1;
    // Writes one deduction into the next free slot and adds it to the sum. A null amount leaves
    // the value blank and deducts nothing, but still takes a slot. Once the five slots are used, a
    // further call neither prints nor deducts, so the net value always agrees with the lines on
    // the page.
    const auto linha = [&](const std::string& ANome, const TValue& AValor) {
        if (slot > 5)
            return;
        report.Item("nome_op" + std::to_string(slot)).Text = ANome;
        report.Item("valor_op" + std::to_string(slot)).Text =
            AValor.IsNull() ? std::string()
                            : Platform::Rtl::FormatFloat("###,###,##0.00", AValor.AsDecimal());
        if (!AValor.IsNull())
            deducoes += AValor.AsDecimal();
        ++slot;
    };
    // With a gross of 1000, a first slip with revenues of 50 and 5, and INSS of 110, slots 1 to 3
    // are filled and the net is 835. The revenues of a second slip would start at slot 4.
    for (std::size_t row = 0; row < dams->RowCount(); ++row) {
        for (int j = 1; j <= 5 && tipoRecibo != "B"; ++j) {
            const std::string prefix = "REC" + std::to_string(j);
            // A revenue counts as present by its id, not by its amount, and the five positions are
            // all checked, so a gap between them does no harm.
            if (!dams->Value(row, prefix + "_ID").IsNull())
                linha(dams->Value(row, prefix + "_DESCRICAO").AsString(),
                      dams->Value(row, prefix + "_VALOR"));
        }
        // INSS belongs to the invoice, not to a slip. Tying it to row 0 keeps it from being
        // deducted again for a second slip.
        if (row == 0 && !campo("NOTA_INSS_ID").IsNull())
            linha("INSS", campo("NOTA_INSS_VALOR"));
    }
    // A null total counts as zero, which gives the subtraction a value to work with.
    const TDecimal bruto =
        campo("NOTA_VALOR_TOTAL").IsNull() ? TDecimal() : campo("NOTA_VALOR_TOTAL").AsDecimal();
    const TDecimal liquido = bruto - deducoes;
    report.Item("memo184").Text = "Valor";
    report.Item("valor_liquido_ou_bruto").Text = Platform::Rtl::FormatFloat("###,###,##0.00", liquido);
    const std::string abertura = "  Recebi da " + campo("T_NOME").AsString() + ", ESTADO " +
                                 DescricaoEstado(campo("T_UF").AsString()) + ", ";
    const auto extenso = [](const TDecimal& AValor) {
        return Zuv::App::TFuncoes::ValorPorExtenso(AValor.ToDouble());
    };
    // The receipt type picks the wording and the amount together: "B" states the gross value,
    // another type the net. The amount appears in figures and then in words, and the space at the
    // end of the number format separates it from the parenthesis.
    report.Item("memo_texto_recibo").Text =
        tipoRecibo != "B" ? abertura + "a importância líquida de R$ " +
                                Platform::Rtl::FormatFloat("#,0.00 ", liquido) + "(" + extenso(liquido) +
                                "), correspondente à conta acima especificada, com descontos no valor bruto."
                          : abertura + "a importância bruta de R$ " +
                                Platform::Rtl::FormatFloat("#,0.00 ", bruto) + "(" + extenso(bruto) +
                                "), correspondente à conta acima especificada, sem descontos no valor bruto.";
    // Passes results to code that runs while printing. exibir_carimbo is read by the payment
    // order's handler, so it has to be set here, before the pages are printed.
    report.SetVariable("exibir_carimbo", TValue(param("EXIBIR_CARIMBO_OP_NOTA") == "S"));
    report.SetVariable("dam_valor_total_liquido", TValue(liquido));
    report.SetVariable("vias_dam_separadas", AData.Argumento("vias_dam_separadas"));
}

} // namespace

// Registers the report under its name with two parts: a factory that builds a fresh layout on each
// call and hands over its ownership, and Dados, which fills that layout. Dados looks up pages and
// items by name, so it relies on the factory having created them all.
void RegistrarNotaFiscal() {
    TReportCatalog::Register("frxNotaFiscal", {[] {
                                                   auto report = std::make_unique<TReport>("frxNotaFiscal");
                                                   // The initial false keeps the stamp hidden until
                                                   // Dados decides otherwise.
                                                   report->DeclareVariable("exibir_carimbo", TValue(false));
                                                   report->DeclareVariable("dam_valor_total_liquido");
                                                   PaginaNotaFiscal(*report);
                                                   PaginaOrdemDePagamento(*report);
                                                   // Bound to the slips' data set. Dados looks up a
                                                   // page named "DAM", which neither of the two page
                                                   // functions above creates, so it depends on this
                                                   // call.
                                                   AdicionarPaginaDAM(*report, "frNotaFiscalDAM",
                                                                      TOrigemDAM::NotaFiscal);
                                                   return report;
                                               },
                                               Dados});
}

} // namespace Zuv::Reports::Documentos

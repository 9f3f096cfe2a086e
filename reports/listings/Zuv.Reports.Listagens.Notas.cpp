// The listings of service invoices, of the taxes withheld on them, of the yearly DIRF conference and of the
// revenue collected.
#include <array>
#include "Platform.Report.Data.h"
#include "Zuv.Reports.Documentos.Comum.h"
#include "Zuv.Reports.Listagens.Comum.h"
#include "Zuv.Reports.Listagens.h"

namespace Zuv::Reports {

using namespace Platform::Report;
using Platform::Rtl::TValue;
using namespace Listagens;

// Tells whether the text is one of the six SQL comparison operators, by exact match: ">=" passes,
// while " >=", "!=" and the empty text do not. FonteNotas relies on this before it writes the
// operator into a query, so anything added to the list becomes SQL text.
bool OperadorComparacaoValido(std::string_view AOperador) {
    static constexpr std::array<std::string_view, 6> operadores = {"=", "<>", "<", "<=", ">", ">="};
    for (std::string_view operador : operadores)
        if (AOperador == operador)
            return true;
    return false;
}

namespace {

// The joins and the condition of the invoices an invoice listing shows; its revenue totals read the same
// invoices, so that they sum the rows listed and nothing the filter left out.
std::string FonteNotas(int AIdPrestador, int AIdTomador, std::string_view AOperador) {
    // An operator can't be a bound parameter and is concatenated into the SQL further down, so the
    // list of accepted operators is what keeps other text out of the query. An empty operator
    // means no filter by value and skips the check.
    if (!AOperador.empty() && !OperadorComparacaoValido(AOperador))
        throw EReportError("Operador de comparação inválido: '" + std::string(AOperador) + "'");
    // The joins are inner, so an invoice shows up only when its provider, service and taker all
    // exist. The aliases n, c, s and t are part of the contract with SqlNotasEmitidas, whose
    // columns and order clauses use them.
    std::string sql = "from tb_nota_fiscal n\n"
                      "inner join tb_contribuinte c on c.id_contribuinte = n.id_prestador\n"
                      "inner join tb_servico s on s.id_servico = n.id_servico\n"
                      "inner join tb_tomador t on t.id_tomador = n.id_tomador\n"
                      "where ";
    // An id of zero or less means no filter. Each marker appears in the SQL only when its filter
    // is on, and DadosNotas repeats the same tests when it binds values; the two must change
    // together. The optional conditions end in "and" because the status condition follows them in
    // every case.
    if (AIdPrestador > 0)
        sql += " c.id_contribuinte = :id_contribuinte and ";
    if (AIdTomador > 0)
        sql += " t.id_tomador=:id_tomador and ";
    // Only invoices with status 'E' are read, and both ends of the period are included. With
    // provider 7, no taker and ">=", the condition becomes: c.id_contribuinte = :id_contribuinte
    // and n.status = 'E' and the two dates and (n.valor_total >= :valor).
    sql += "n.status = 'E'\nand (n.data_lancamento >= :data1) and (n.data_lancamento <= :data2)";
    if (!AOperador.empty())
        sql += "\nand (n.valor_total " + std::string(AOperador) + " :valor)";
    return sql;
}

} // namespace

// Builds the main query of the three listings of issued invoices. The aliases with the prefixes
// tomador_ and prestador_ are the field names the layouts read, and NomeComDocumento composes them
// from a prefix, so renaming one here breaks cells that don't mention it literally.
std::string SqlNotasEmitidas(int AIdPrestador, int AIdTomador, std::string_view AOperador,
                             TOrdemNotas AOrdem) {
    std::string sql =
        "select n.id_nota_fiscal, n.codigo_automatico, n.data_lancamento, n.data_vencimento, n.valor_total,\n"
        "  t.tipo as tomador_tipo, t.cpf_cnpj as tomador_cpf_cnpj, t.nome as tomador_nome,\n"
        "  c.tipo as prestador_tipo, c.cpf_cnpj as prestador_cpf_cnpj, c.nome as prestador_nome,\n"
        // The taxpayer register keeps no NIT/PIS: the column stays, empty.
        "  cast(null as varchar(11)) as prestador_nit_pis, c.data_abertura as prestador_data_abertura,\n"
        "  c.outro_documento as prestador_outro_documento, s.descricao as servico\n" +
        FonteNotas(AIdPrestador, AIdTomador, AOperador);
    // The order is tied to the layout that uses it. The grouped listings open a group when the
    // name changes, so the rows of one name have to arrive together; sorted by date alone, a taker
    // with invoices on days 1 and 3 and another on day 2 would give three groups instead of two.
    switch (AOrdem) {
    // The date as second key also keeps the invoices of one month together inside the provider,
    // which the month group of NotasPrestadores needs.
    case TOrdemNotas::Prestador:
        sql += "\norder by c.nome asc, n.data_lancamento asc";
        break;
    case TOrdemNotas::Tomador:
        sql += "\norder by t.nome asc, n.data_lancamento asc";
        break;
    case TOrdemNotas::Data:
        sql += "\norder by n.data_lancamento asc";
        break;
    }
    return sql;
}

// Sums the revenues of the listed invoices by code and description. The four revenue slots of an
// invoice are columns, so they are first turned into rows, then limited to the ids FonteNotas
// selects. The filter arguments must be those given to SqlNotasEmitidas, or the totals would cover
// other invoices than the rows.
std::string SqlTotalReceitas(int AIdPrestador, int AIdTomador, std::string_view AOperador) {
    const std::string notas = "select n.id_nota_fiscal\n" + FonteNotas(AIdPrestador, AIdTomador, AOperador);
    std::string uniao;
    // Each slot is a pair of columns, an id and a value: "iss" reads n.iss_valor and joins
    // tb_receita on n.iss_id. The inner join drops a slot whose id is null. A new slot needs both
    // columns under this naming.
    for (const char* slot : {"iss", "inss", "ir", "taxa"}) {
        // "union all" rather than "union": the latter removes equal rows, so two slots of one
        // invoice with the same revenue and the same value would be summed once.
        if (!uniao.empty())
            uniao += "\n  union all\n";
        uniao += "  select n.id_nota_fiscal, r.codigo, r.descricao, n." + std::string(slot) +
                 "_valor as valor from tb_nota_fiscal n inner join tb_receita r on r.id_receita = n." + slot +
                 "_id";
    }
    // The date, id and value markers all come from the inner invoice query, which is why
    // DadosNotas can bind the same list of parameters here as in the main query. Revenues of
    // different ids that share code and description fall into one line, and the largest total
    // comes first.
    return "select x.codigo, x.descricao, sum(x.valor) as total from (\n" + uniao +
           "\n) x\nwhere x.id_nota_fiscal in (" + notas +
           ")\ngroup by x.codigo, x.descricao\norder by sum(x.valor) desc";
}

namespace {

// The invoices' revenue lines (by ID_NOTA_FISCAL) of every invoice issued in the period.
void AbrirReceitasNotas(TReportData& AData) {
    // Only the period is bound here; the provider, taker and value filters are not applied. The
    // detail band pairs these lines with the invoices by ID_NOTA_FISCAL, so the lines of an
    // invoice the filter left out find no master row.
    const TValue d1 = AData.Argumento("data1"), d2 = AData.Argumento("data2");
    AData.AbrirConsulta(
        "frxNotasEmitidasReceitas",
        UniaoReceitas("tb_nota_fiscal", "id_nota_fiscal", {"iss", "inss", "ir", "taxa"},
                      "x.status = 'E' and x.data_lancamento >= :data1 and x.data_lancamento <= :data2"),
        {{"data1", d1}, {"data2", d2}});
}

// Reads an optional numeric argument, giving 0 when it is absent or null. FonteNotas takes 0 as
// "no filter", so leaving out the provider or the taker lists all of them.
int Inteiro(const TReportData& AData, const char* AName) {
    return AData.TemArgumento(AName) && !AData.Argumento(AName).IsNull() ? AData.Argumento(AName).AsInteger()
                                                                         : 0;
}

// The invoices, their revenue lines and the revenue totals of an invoice listing.
void DadosNotas(TReportData& AData, TOrdemNotas AOrdem) {
    // Opens the three datasets that the issued invoice layouts name: frxNotasEmitidas for the
    // rows, frxNotasEmitidasReceitas for the detail lines and frxNotasEmitidasTotalReceitas for
    // the footer. Only the order of the rows differs between the listings.
    const int prestador = Inteiro(AData, "id_prestador"), tomador = Inteiro(AData, "id_tomador");
    // An absent operator becomes the empty text, which switches off the filter by value.
    const std::string operador = AData.TemArgumento("operador") ? AData.Argumento("operador").AsString() : "";
    // The SQL is built before any dataset is opened, so an operator outside the accepted list
    // raises its error with nothing opened yet.
    const std::string sql = SqlNotasEmitidas(prestador, tomador, operador, AOrdem);
    std::vector<std::pair<std::string, TValue>> params = {{"data1", AData.Argumento("data1")},
                                                          {"data2", AData.Argumento("data2")}};
    // These three tests mirror the ones in FonteNotas: a value is bound exactly when its marker is
    // in the SQL. With provider 7, no taker and no operator, the list holds data1, data2 and
    // id_contribuinte.
    if (prestador > 0)
        params.emplace_back("id_contribuinte", TValue(prestador));
    if (tomador > 0)
        params.emplace_back("id_tomador", TValue(tomador));
    // The argument "valor" is read only when an operator was given, so a caller that doesn't
    // filter by value need not supply it.
    if (!operador.empty())
        params.emplace_back("valor", AData.Argumento("valor"));
    AData.AbrirConsulta("frxNotasEmitidas", sql, params);
    AbrirReceitasNotas(AData);
    // The totals sum the revenues of the invoices listed, with the same values bound.
    AData.AbrirConsulta("frxNotasEmitidasTotalReceitas", SqlTotalReceitas(prestador, tomador, operador),
                        params);
}

// The revenue lines under an invoice: code, description, value, reference by kind.
void LinhasReceita(TReport& AReport, TBand& AMaster, const std::string& APrefixo) {
    // The first ID_NOTA_FISCAL and the second name the linking field on the two sides, so under
    // each invoice come only its own revenue lines. The band name is built from the prefix and is
    // used again for the sum at the end; the two must agree.
    TBand& detail = AMaster.AddDetail(APrefixo + "Receitas", 4.5, "frxNotasEmitidasReceitas",
                                      "ID_NOTA_FISCAL", "ID_NOTA_FISCAL");
    Celula(detail, APrefixo + "RecCodigo", 20, 0, 22, "[CODIGO|9999.99.99;0]");
    Celula(detail, APrefixo + "RecDescricao", 42, 0, 90, "[DESCRICAO]");
    Celula(detail, APrefixo + "RecValor", 132, 0, 28, "[VALOR|%2.2n]", true);
    // The reference can't be a plain field expression, because how it is written depends on the
    // kind of value in the same row; the text is therefore worked out for each line while
    // printing.
    Celula(detail, APrefixo + "RecReferencia", 162, 0, 28, {}, true).SetText([](const TPrintContext& c) {
        return ReferenciaPorTipo(c, "TIPO_VALOR", "REFERENCIA");
    });
    // RodapeAgrupado prints this sum by the name "sumReceitas". It adds up the detail band, so a
    // layout that uses that footer must call LinhasReceita first.
    AReport.AddSum("sumReceitas", APrefixo + "Receitas", "VALOR");
}

// The report footer of the invoice listings: the signatures and the "Total Por Receitas" sub-report.
TBand& RodapeNotas(RListagem& AListagem, double AAltura) {
    // Creates the summary band and hands it back so that the caller can put its own total lines on
    // top. The signatures take the last 12 units of the height: with 34 they start at 22, which
    // leaves the lines the callers place at 2 and 7 free.
    TReport& report = *AListagem.Relatorio;
    TBand& summary = AListagem.Pagina->AddBand(TBandKind::ReportSummary, "ReportSummary1", AAltura);
    summary.KeepTogether = true;
    Documentos::AdicionarAssinaturas(summary, AAltura - 12, "mAssinaturaNota", "ASSINATURA_NOTA1",
                                     "ASSINATURA_NOTA2");
    // The totals hang from the summary as a detail with their own dataset, header and footer, so
    // the list grows with the number of revenues without changing the height of the summary.
    TBand& totais = summary.AddDetail("TotaisReceitas", 4.5, "frxNotasEmitidasTotalReceitas");
    TBand& header = totais.AddHeader("TotaisReceitasCabecalho", 10);
    header.AddText("mTotalPorReceitas", 0, 0, 120, 5, "Total Por Receitas").SetFont(8, true);
    Colunas(header, 5,
            {{"mTotCodigoRot", 0, 25, "Código"},
             {"mTotDescricaoRot", 25, 100, "Descrição"},
             {"mTotValorRot", 125, 35, "Total", true}},
            true);
    Celula(totais, "mTotCodigo", 0, 0, 25, "[CODIGO|9999.99.99;0]");
    Celula(totais, "mTotDescricao", 25, 0, 100, "[DESCRICAO]");
    Celula(totais, "mTotValor", 125, 0, 35, "[TOTAL|%2.2n]", true);
    // The grand total adds the lines already grouped by SqlTotalReceitas. The name is repeated as
    // text in the footer cell below, and the two have to match.
    report.AddSum("sumTotalReceitas", "TotaisReceitas", "TOTAL");
    TBand& footer = totais.AddFooter("TotaisReceitasRodape", 6);
    Celula(footer, "mTotalReceitas", 0, 0, 160, {}, true)
        .SetFont(7, true)
        .SetText([](const TPrintContext& c) {
            return "VALOR TOTAL DAS RECEITAS: " + Total(c, "sumTotalReceitas", "#,0.00");
        });
    return summary;
}

// The column header of the issued and cancelled invoice listings and the first line of each invoice: date,
// code, provider with the document, service and total; the band is kept together on one page.
TBand& LinhaNota(RListagem& AListagem, double AAltura, const char* ADataSet) {
    // The header and the row use the same left edges and widths, so moving a column means changing
    // both tables. The document column (135 to 170) is placed by itself in the row because its
    // text comes from a function.
    TBand& columns = AListagem.Pagina->AddBand(TBandKind::ColumnHeader, "ColumnHeader1", 5);
    Colunas(columns, 0,
            {{"mDataRot", 0, 20, "Data"},
             {"mCodigoRot", 20, 20, "Código"},
             {"mPrestadorRot", 40, 95, "Prestador"},
             {"mDocumentoRot", 135, 35, "CPF/CNPJ"},
             {"mServicoRot", 170, 75, "Serviço"},
             {"mValorRot", 245, 32, "Valor", true}},
            true);
    // The caller chooses the height and fills what lies below the first line: 9.5 gives
    // NotasEmitidas one more line at 4.5, and 13.5 gives NotasCanceladas two, at 4.5 and 9. The
    // dataset must supply the PRESTADOR_ fields and SERVICO under these names.
    TBand& master = AListagem.Pagina->AddMasterData("MasterData1", AAltura, ADataSet);
    master.KeepTogether = true;
    Colunas(master, 0,
            {{"mData", 0, 20, "[DATA_LANCAMENTO|dd/mm/yyyy]"},
             {"mCodigo", 20, 20, "[CODIGO_AUTOMATICO]"},
             {"mPrestador", 40, 95, "[PRESTADOR_NOME]"},
             {"mServico", 170, 75, "[SERVICO]"},
             {"mValor", 245, 32, "[VALOR_TOTAL|%2.2n]", true}});
    Celula(master, "mDocumento", 135, 0, 35, {}).SetText([](const TPrintContext& c) {
        return DocumentoPessoa(c, "PRESTADOR_TIPO", "PRESTADOR_CPF_CNPJ");
    });
    return master;
}

// Lays out the plain listing by date: each invoice takes two lines, provider and then taker,
// followed by its revenue lines. It declares the sum and the count before the footer cells that
// print them.
std::unique_ptr<TReport> NotasEmitidas() {
    RListagem l = NovaListagem("frxNotasEmitidas",
                               {std::string("Relatório de Notas Emitidas: ") + SPeriodoDatas, true});
    TReport& report = *l.Relatorio;
    // The variable starts as empty text, so the header cell that shows it has a value even when
    // the caller sets no remark.
    report.DeclareVariable("observacao", TValue(""));
    l.Moldura.Cabecalho->AddText("mObservacao", l.Largura / 2, 31, l.Largura / 2, 4.5, "[observacao]")
        .SetFont(7, true)
        .Align(THAlign::Right);
    // The height of 9.5 makes room for the taker's line, placed at 4.5 under the line LinhaNota
    // fills.
    TBand& master = LinhaNota(l, 9.5, "frxNotasEmitidas");
    Celula(master, "mTomador", 20, 4.5, 200, {}).SetText([](const TPrintContext& c) {
        return "Tomador: " + DocumentoPessoa(c, "TOMADOR_TIPO", "TOMADOR_CPF_CNPJ") + " - " +
               Documentos::Texto(c, "TOMADOR_NOME");
    });
    LinhasReceita(report, master, "mNota");
    report.AddSum("sumValorNotas", "MasterData1", "VALOR_TOTAL");
    report.AddCount("qtdNotas", "MasterData1");
    TBand& summary = RodapeNotas(l, 34);
    Celula(summary, "mValorTotalNotas", 0, 2, 200, {}).SetFont(7, true).SetText([](const TPrintContext& c) {
        return "VALOR TOTAL DAS NOTAS EMITIDAS: " + Total(c, "sumValorNotas", "#,0.00");
    });
    Celula(summary, "mQuantidadeNotas", 0, 7, 200, "QUANTIDADE DE NOTAS EMITIDAS: [qtdNotas|#,0]")
        .SetFont(7, true);
    // The report is a member of the local listing, not a local variable itself, so it isn't moved
    // implicitly on return; a unique_ptr can't be copied, and without std::move this wouldn't
    // compile. The listing is not to be used after this point.
    return std::move(l.Relatorio);
}

// The provider line of the taker listing: opening (or birth) date, other document and NIT/PIS.
std::string LinhaPrestador(const TPrintContext& c) {
    // A null opening date drops its whole part, label included, so the line then begins with
    // "OUTRO DOCUMENTO: ". For a person (type "F") the same column is labelled as a birth date. An
    // example for a company: "DATA ABERTURA: 05/03/2010, OUTRO DOCUMENTO: 123, NIT/PIS: ".
    std::string out;
    if (!c.Field("PRESTADOR_DATA_ABERTURA").IsNull())
        out = std::string(Documentos::Texto(c, "PRESTADOR_TIPO") == "F" ? "DATA NASCIMENTO: "
                                                                        : "DATA ABERTURA: ") +
              Documentos::Data(c, "PRESTADOR_DATA_ABERTURA", "dd/mm/yyyy") + ", ";
    return out + "OUTRO DOCUMENTO: " + Documentos::Texto(c, "PRESTADOR_OUTRO_DOCUMENTO") +
           ", NIT/PIS: " + Documentos::Texto(c, "PRESTADOR_NIT_PIS");
}

// "Name (CPF: ...)" or "(CNPJ: ...)" of a group header.
std::string NomeComDocumento(const TPrintContext& c, const char* APrefixo) {
    // The prefix picks the party: "TOMADOR" reads TOMADOR_NOME, TOMADOR_TIPO and TOMADOR_CPF_CNPJ.
    // Any type other than "F" is labelled CNPJ.
    const std::string p(APrefixo);
    return Documentos::Texto(c, p + "_NOME") + " (" +
           (Documentos::Texto(c, p + "_TIPO") == "F" ? "CPF: " : "CNPJ: ") +
           DocumentoPessoa(c, p + "_TIPO", p + "_CPF_CNPJ") + ")";
}

void RodapeAgrupado(RListagem& l) {
    // Shared by the listings grouped by taker and by provider. It prints two sums by name, so the
    // layout must have registered "sumValorNotas" itself and "sumReceitas" through LinhasReceita.
    TBand& summary = RodapeNotas(l, 34);
    Celula(summary, "mValorTotalNotas", 0, 2, 200, {}).SetFont(7, true).SetText([](const TPrintContext& c) {
        return "VALOR TOTAL DAS NOTAS EMITIDAS: " + Total(c, "sumValorNotas", "#,0.00");
    });
    Celula(summary, "mValorReceitasLancadas", 0, 7, 200, {})
        .SetFont(7, true)
        .SetText([](const TPrintContext& c) {
            return "VALOR TOTAL DAS RECEITAS LANÇADAS: " + Total(c, "sumReceitas", "#,0.00");
        });
}

// Lays out the invoices grouped by taker. The provider therefore moves from a group heading into
// the row, with its further data on a child band below, and the group closes with the taker's
// total.
std::unique_ptr<TReport> NotasTomadores() {
    RListagem l = NovaListagem(
        "frxNotasTomadores", {std::string("Relatório de Notas Emitidas p/ Tomador: ") + SPeriodoDatas, true});
    TReport& report = *l.Relatorio;
    // The dataset is frxNotasEmitidas, not the name of the report: DadosNotas opens the same
    // dataset names for all three listings of issued invoices and changes only the order.
    TBand& master = l.Pagina->AddMasterData("MasterData1", 4.5, "frxNotasEmitidas");
    master.KeepTogether = true;
    // A group is delimited by the taker's name, which works because this listing is registered
    // with TOrdemNotas::Tomador and its rows come sorted by that name.
    TBand& group = master.AddGroup("GroupHeader1", 6, "TOMADOR_NOME");
    Celula(group, "mTomadorGrupo", 0, 1, 250, {}).SetFont(7.5, true).SetText([](const TPrintContext& c) {
        return NomeComDocumento(c, "TOMADOR");
    });
    Colunas(master, 0,
            {{"mData", 0, 20, "[DATA_LANCAMENTO|dd/mm/yyyy]"},
             {"mPrestador", 20, 85, "[PRESTADOR_NOME]"},
             {"mCodigo", 140, 20, "[CODIGO_AUTOMATICO]"},
             {"mServico", 160, 85, "[SERVICO]"},
             {"mValor", 245, 32, "[VALOR_TOTAL|%2.2n]", true}});
    Celula(master, "mDocumento", 105, 0, 35, {}).SetText([](const TPrintContext& c) {
        return DocumentoPessoa(c, "PRESTADOR_TIPO", "PRESTADOR_CPF_CNPJ");
    });
    LinhasReceita(report, master, "mNota");
    // The provider's additional data sits on a child band, which belongs to the invoice row but
    // has its own height, so the row itself stays a single line of 4.5.
    TBand& child = master.AddChild("ChildPrestador", 4.5);
    Celula(child, "mLinhaPrestador", 20, 0, 250, {}).SetText(LinhaPrestador);
    report.AddSum("sumValorNotas", "MasterData1", "VALOR_TOTAL");
    // The last argument ties the sum to the group, so it starts again for each taker, while
    // "sumValorNotas" has no group and runs through the whole report. With takers of 100 and 250,
    // the group footers print 100 and 250 and the summary 350.
    report.AddSum("sumGrupo", "MasterData1", "VALOR_TOTAL", "GroupHeader1");
    TBand& footer = group.AddFooter("GroupFooter1", 6);
    Celula(footer, "mTotalGrupo", 150, 0.5, 127, {}, true)
        .SetFont(7, true)
        .SetText([](const TPrintContext& c) { return "Total  ==>  " + Total(c, "sumGrupo", "#,0.00"); });
    RodapeAgrupado(l);
    return std::move(l.Relatorio);
}

// Lays out the invoices by provider and, within each provider, by month, with a subtotal for the
// month and a total for the provider. It depends on rows sorted by provider name and then by date.
std::unique_ptr<TReport> NotasPrestadores() {
    RListagem l =
        NovaListagem("frxNotasPrestadores",
                     {std::string("Relatório de Notas Emitidas p/ Prestador: ") + SPeriodoDatas, true});
    TReport& report = *l.Relatorio;
    TBand& master = l.Pagina->AddMasterData("MasterData1", 4.5, "frxNotasEmitidas");
    master.KeepTogether = true;
    TBand& provider = master.AddGroup("GroupHeader1", 6, "PRESTADOR_NOME");
    Celula(provider, "mPrestadorGrupo", 0, 1, 250, {}).SetFont(7.5, true).SetText([](const TPrintContext& c) {
        return NomeComDocumento(c, "PRESTADOR");
    });
    // No field holds the month, so the group key is computed from the date. The year is part of
    // it: invoices of 31/01/2024 and 01/02/2024 fall into different groups, and so do those of
    // 01/2023 and 01/2024.
    TBand& month = master.AddGroup("GroupHeader2", 5, [](const TPrintContext& c) {
        return Documentos::Data(c, "DATA_LANCAMENTO", "mm/yyyy");
    });
    Celula(month, "mMesGrupo", 5, 0.5, 60, {}).SetFont(7, true).SetText([](const TPrintContext& c) {
        return Documentos::Data(c, "DATA_LANCAMENTO", "mm/yyyy");
    });
    Colunas(master, 0,
            {{"mData", 0, 20, "[DATA_LANCAMENTO|dd/mm/yyyy]"},
             {"mTomador", 20, 85, "[TOMADOR_NOME]"},
             {"mCodigo", 140, 20, "[CODIGO_AUTOMATICO]"},
             {"mServico", 160, 85, "[SERVICO]"},
             {"mValor", 245, 32, "[VALOR_TOTAL|%2.2n]", true}});
    Celula(master, "mDocumento", 105, 0, 35, {}).SetText([](const TPrintContext& c) {
        return DocumentoPessoa(c, "TOMADOR_TIPO", "TOMADOR_CPF_CNPJ");
    });
    LinhasReceita(report, master, "mNota");
    report.AddSum("sumValorNotas", "MasterData1", "VALOR_TOTAL");
    // The same column is summed at three levels: the whole report, the provider and the month. An
    // invoice of 100 adds 100 to each, and only the group named in the last argument decides when
    // a sum starts again.
    report.AddSum("sumGrupo", "MasterData1", "VALOR_TOTAL", "GroupHeader1");
    report.AddSum("sumMes", "MasterData1", "VALOR_TOTAL", "GroupHeader2");
    TBand& monthFooter = month.AddFooter("GroupFooter2", 5);
    Celula(monthFooter, "mSubtotalMes", 150, 0.5, 127, {}, true)
        .SetFont(7, true)
        .SetText([](const TPrintContext& c) { return "Subtotal  ==>  " + Total(c, "sumMes", "#,0.00"); });
    TBand& footer = provider.AddFooter("GroupFooter1", 6);
    Celula(footer, "mTotalGrupo", 150, 0.5, 127, {}, true)
        .SetFont(7, true)
        .SetText([](const TPrintContext& c) { return "Total  ==>  " + Total(c, "sumGrupo", "#,0.00"); });
    RodapeAgrupado(l);
    return std::move(l.Relatorio);
}

// Reuses the first line of the issued listing and adds the date and the reason of the
// cancellation. It has no revenue lines, so its summary is a plain band instead of the one from
// RodapeNotas, which needs the dataset of the revenue totals.
std::unique_ptr<TReport> NotasCanceladas() {
    RListagem l = NovaListagem("frxNotasCanceladas",
                               {std::string("Relatório de Notas Canceladas: ") + SPeriodoDatas, true});
    TReport& report = *l.Relatorio;
    // The height of 13.5 is three lines of 4.5: the common one, the cancellation date at 4.5 and
    // the reason at 9.
    TBand& master = LinhaNota(l, 13.5, "frxNotasCanceladas");
    Celula(master, "mCancelamentoData", 20, 4.5, 120, "Data de Cancelamento: [CANCELAMENTO_DATA|dd/mm/yyyy]");
    Celula(master, "mCancelamentoMotivo", 20, 9, 250, "Motivo: [CANCELAMENTO_MOTIVO]");
    report.AddSum("sumValorNotas", "MasterData1", "VALOR_TOTAL");
    TBand& summary = l.Pagina->AddBand(TBandKind::ReportSummary, "ReportSummary1", 8);
    Celula(summary, "mValorTotalNotas", 0, 2, 200, {}).SetFont(7, true).SetText([](const TPrintContext& c) {
        return "VALOR TOTAL DAS NOTAS CANCELADAS: " + Total(c, "sumValorNotas", "#,0.00");
    });
    return std::move(l.Relatorio);
}

// Prints one row for each service with quantity, invoiced total and revenues. The figures arrive
// already grouped from the query, so the layout only adds them up for the last line.
std::unique_ptr<TReport> NotasServicos() {
    RListagem l =
        NovaListagem("frxNotasServicos",
                     {std::string("Relatório de Notas Emitidas p/ Serviço: ") + SPeriodoDatas, false, true});
    TReport& report = *l.Relatorio;
    TBand& columns = l.Pagina->AddBand(TBandKind::ColumnHeader, "ColumnHeader1", 5);
    Colunas(columns, 0,
            {{"mIdRot", 0, 15, "Código"},
             {"mDescricaoRot", 15, 95, "Serviço"},
             {"mQuantidadeRot", 110, 20, "Qtd.", true},
             {"mTotalRot", 130, 30, "Total", true},
             {"mReceitasRot", 160, 30, "Receitas", true}},
            true);
    TBand& master = l.Pagina->AddMasterData("MasterData1", 4.5, "frxNotasServicos");
    Colunas(master, 0,
            {{"mId", 0, 15, "[ID_SERVICO]"},
             {"mDescricao", 15, 95, "[DESCRICAO]"},
             {"mQuantidade", 110, 20, "[QUANTIDADE|#,0]", true},
             {"mTotal", 130, 30, "[TOTAL|%2.2n]", true},
             {"mReceitas", 160, 30, "[RECEITAS|%2.2n]", true}});
    // The quantity is summed, not counted: a row stands for a service, so counting rows would give
    // the number of services instead of the number of invoices.
    report.AddSum("sumQuantidade", "MasterData1", "QUANTIDADE");
    report.AddSum("sumTotal", "MasterData1", "TOTAL");
    report.AddSum("sumReceitas", "MasterData1", "RECEITAS");
    TBand& summary = l.Pagina->AddBand(TBandKind::ReportSummary, "ReportSummary1", 6);
    Colunas(summary, 1,
            {{"mTotalRodape", 15, 95, "TOTAL ===>"},
             {"mSomaQuantidade", 110, 20, "[sumQuantidade|#,0]", true},
             {"mSomaTotal", 130, 30, "[sumTotal|%2.2n]", true},
             {"mSomaReceitas", 160, 30, "[sumReceitas|%2.2n]", true}},
            true);
    return std::move(l.Relatorio);
}

// The provider's group header of the withholding listings: id, name, document and NIT/PIS.
void CabecalhoPrestador(TBand& AGroup, bool ANit) {
    // The field names carry no prefix here, as the INSS and IRRF queries select the provider's
    // columns under their plain names. Both layouts group by ID_CONTRIBUINTE, so two providers
    // with the same name are told apart by the id.
    Celula(AGroup, "mPrestadorId", 0, 1, 15, "[ID_CONTRIBUINTE|000000]").SetFont(7, true);
    Celula(AGroup, "mPrestadorNome", 15, 1, 100, "[NOME]").SetFont(7, true);
    Celula(AGroup, "mPrestadorDocumento", 115, 1, 35, {})
        .SetFont(7, true)
        .SetText([](const TPrintContext& c) { return DocumentoPessoa(c, "TIPO", "CPF_CNPJ"); });
    // The cell is created only on request because the field has to exist in the dataset: the INSS
    // query selects nit_pis, the IRRF query does not.
    if (ANit)
        Celula(AGroup, "mPrestadorNit", 150, 1, 40, "[NIT_PIS|99.999999.99-9;0]").SetFont(7, true);
}

// Lists the invoices with INSS by provider, with the base of the comparison beside it: each group
// and the summary total both the invoice values and the tax. The invoice total therefore covers
// only the invoices in this listing, not all those of the period.
std::unique_ptr<TReport> INSS() {
    RListagem l =
        NovaListagem("frxINSS", {std::string("Relatório de Notas Fiscais com INSS: ") + SPeriodoDatas});
    TReport& report = *l.Relatorio;
    TBand& master = l.Pagina->AddMasterData("MasterData1", 4.5, "frxINSS");
    TBand& group = master.AddGroup("GroupHeader1", 6, "ID_CONTRIBUINTE");
    CabecalhoPrestador(group, true);
    Colunas(master, 0,
            {{"mData", 0, 18, "[DATA_LANCAMENTO|dd/mm/yyyy]"},
             {"mCodigo", 18, 15, "[CODIGO_AUTOMATICO]"},
             {"mServico", 33, 75, "[SERVICO]"},
             {"mValor", 108, 28, "[VALOR_TOTAL|%2.2n]", true},
             {"mInssValor", 162, 28, "[INSS_VALOR|%2.2n]", true}});
    // Placed apart from the other cells because the text depends on the kind of value in
    // INSS_TIPO_VALOR. It fills the space from 136 to 162 that the table above leaves between
    // value and tax.
    Celula(master, "mInssReferencia", 136, 0, 26, {}, true).SetText([](const TPrintContext& c) {
        return ReferenciaPorTipo(c, "INSS_TIPO_VALOR", "INSS_REFERENCIA");
    });
    // Sums that name GroupHeader1 feed the provider's footer, and those without a group feed the
    // summary. The cells refer to them by name in brackets, so a renamed sum has to be renamed
    // there too.
    report.AddSum("sumInssGrupo", "MasterData1", "INSS_VALOR", "GroupHeader1");
    report.AddSum("sumValorGrupo", "MasterData1", "VALOR_TOTAL", "GroupHeader1");
    report.AddSum("sumInss", "MasterData1", "INSS_VALOR");
    report.AddSum("sumValor", "MasterData1", "VALOR_TOTAL");
    TBand& footer = group.AddFooter("GroupFooter1", 6);
    Colunas(footer, 0.5,
            {{"mTotalGrupoRot", 60, 48, "Total  ==>  ", true},
             {"mTotalGrupoValor", 108, 28, "[sumValorGrupo|#,0.00]", true},
             {"mTotalGrupoInss", 162, 28, "[sumInssGrupo|#,0.00]", true}},
            true);
    TBand& summary = l.Pagina->AddBand(TBandKind::ReportSummary, "ReportSummary1", 11);
    Celula(summary, "mValorTotalNotas", 0, 1, 190,
           "VALOR TOTAL DAS NOTAS EMITIDAS COM INSS: [sumValor|#,0.00]")
        .SetFont(7, true);
    Celula(summary, "mValorTotalInss", 0, 6, 190, "VALOR TOTAL DE INSS LANÇADO: [sumInss|#,0.00]")
        .SetFont(7, true);
    return std::move(l.Relatorio);
}

// Follows the layout of the INSS listing, with the calculation base in place of the service. The
// INSS of the invoice is shown beside the income tax for information; only the income tax is
// totalled.
std::unique_ptr<TReport> IRRF() {
    RListagem l =
        NovaListagem("frxIRRF", {std::string("Relatório de Notas Fiscais com IRRF: ") + SPeriodoDatas});
    TReport& report = *l.Relatorio;
    TBand& master = l.Pagina->AddMasterData("MasterData1", 4.5, "frxIRRF");
    TBand& group = master.AddGroup("GroupHeader1", 6, "ID_CONTRIBUINTE");
    CabecalhoPrestador(group, false);
    Colunas(master, 0,
            {{"mData", 0, 18, "[DATA_LANCAMENTO|dd/mm/yyyy]"},
             {"mCodigo", 18, 15, "[CODIGO_AUTOMATICO]"},
             {"mValor", 33, 30, "[VALOR_TOTAL|%2.2n]", true},
             {"mIrBase", 63, 30, "[IR_BASE_CALCULO|%2.2n]", true},
             {"mIrValor", 123, 30, "[IR_VALOR|%2.2n]", true},
             {"mInssValor", 160, 30, "[INSS_VALOR|%2.2n]", true}});
    // Fills the gap from 93 to 123 between the base and the tax, computed for each row because it
    // depends on IR_TIPO_VALOR.
    Celula(master, "mIrReferencia", 93, 0, 30, {}, true).SetText([](const TPrintContext& c) {
        return ReferenciaPorTipo(c, "IR_TIPO_VALOR", "IR_REFERENCIA");
    });
    report.AddSum("sumIrGrupo", "MasterData1", "IR_VALOR", "GroupHeader1");
    report.AddSum("sumIr", "MasterData1", "IR_VALOR");
    TBand& footer = group.AddFooter("GroupFooter1", 6);
    Colunas(footer, 0.5,
            {{"mTotalGrupoRot", 63, 60, "Total  ==>  ", true},
             {"mTotalGrupoIr", 123, 30, "[sumIrGrupo|#,0.00]", true}},
            true);
    TBand& summary = l.Pagina->AddBand(TBandKind::ReportSummary, "ReportSummary1", 6);
    Celula(summary, "mValorTotalIr", 0, 1, 190, "VALOR TOTAL DE IRRF LANÇADO: [sumIr|#,0.00]")
        .SetFont(7, true);
    return std::move(l.Relatorio);
}

// Builds a SQL "case" that turns a month number into its label, such as "when 3 then '03-Março'".
// The column goes into the text as it is given, so it must be a SQL expression from the code, not
// input. Without an "else", a number outside 1 to 12 gives null.
std::string MesesCase(const char* AColuna) {
    static constexpr const char* meses[] = {"01-Janeiro",  "02-Fevereiro", "03-Março",    "04-Abril",
                                            "05-Maio",     "06-Junho",     "07-Julho",    "08-Agosto",
                                            "09-Setembro", "10-Outubro",   "11-Novembro", "12-Dezembro"};
    std::string sql = "case " + std::string(AColuna);
    for (int i = 0; i < 12; ++i)
        sql += " when " + std::to_string(i + 1) + " then '" + meses[i] + "'";
    return sql + " end";
}

// Totals income, INSS and income tax for each provider and month of a year, counting only issued
// invoices to takers with ORGAO_PUBLICO = 'S'. With APorTomador it is limited to one taker and
// carries the taker's columns; without it, a provider's month adds up all such takers.
std::string SqlDirf(bool APorTomador) {
    const std::string tomador = APorTomador ? "t.id_tomador, t.nome as tomador_nome, t.tipo as tomador_tipo, "
                                              "t.cpf_cnpj as tomador_cpf_cnpj,\n    "
                                            : "";
    // With the taker present, the provider's columns take the prefix contribuinte_. Dirf
    // reproduces this choice in its own prefix, so the two have to follow the same flag.
    const std::string contribuinte = APorTomador
                                         ? "c.id_contribuinte, c.nome as contribuinte_nome, "
                                           "c.tipo as contribuinte_tipo, c.cpf_cnpj as contribuinte_cpf_cnpj"
                                         : "c.id_contribuinte, c.nome, c.tipo, c.cpf_cnpj";
    // The numbers are positions in the inner select: four taker columns, four provider columns and
    // the month make nine; without the taker, four and one make five. A column added before the
    // sums shifts them, and this list must grow with it.
    const std::string grupo = APorTomador ? "1, 2, 3, 4, 5, 6, 7, 8, 9" : "1, 2, 3, 4, 5";
    // The sums are made in an inner query so that the outer one can filter on them and name the
    // month. The null values are turned into 0 first, so a month without any INSS shows 0. With
    // :somente_com_ir at 0 each month with income passes; at 1, of March with tax 0 and April with
    // tax 15, only April remains.
    return "select r.*, " + MesesCase("r.mes") +
           " as mes_descricao from (\n"
           "  select " +
           tomador + contribuinte +
           ",\n"
           "    extract(month from n.data_lancamento) as mes,\n"
           "    sum(coalesce(n.valor_total, 0)) as total_rendimentos, sum(coalesce(n.inss_valor, 0)) as "
           "total_inss,\n"
           "    sum(coalesce(n.ir_valor, 0)) as total_ir\n"
           "  from tb_nota_fiscal n\n"
           "  inner join tb_contribuinte c on c.id_contribuinte = n.id_prestador\n"
           "  inner join tb_tomador t on t.id_tomador = n.id_tomador\n"
           "  where n.STATUS = 'E' and t.ORGAO_PUBLICO = 'S' and extract(year from n.data_lancamento) = "
           ":ano" +
           std::string(APorTomador ? " and n.id_tomador = :id_tomador" : "") + "\n  group by " + grupo +
           "\n) r\n"
           // The income-tax filter applies per month, not per provider.
           "where r.total_rendimentos > 0 and ((r.total_ir > 0) or (0 = :somente_com_ir))\n"
           "order by " +
           std::string(APorTomador ? "r.contribuinte_nome" : "r.nome") + ", r.id_contribuinte, r.mes";
}

// Builds both DIRF layouts, the one for all takers and the one for a single taker. They share
// columns, sums and the dataset name frxDIRF, and differ in the taker's line and in the names of
// the provider's fields.
std::unique_ptr<TReport> Dirf(bool APorTomador) {
    RListagem l =
        NovaListagem(APorTomador ? "frxDIRFPorTomador" : "frxDIRF",
                     {"Relatório Auxiliar da DIRF - Ano Calendário: [ano]", false, false, true, false});
    TReport& report = *l.Relatorio;
    // The title contains [ano], so the variable has to be declared here for the expression to
    // resolve, and the caller supplies the year.
    report.DeclareVariable("ano");
    report.DeclareVariable("somente_com_ir", TValue(false));
    l.Moldura.Cabecalho->AddText("mFiltro", l.Largura / 2, 31, l.Largura / 2, 4.5)
        .SetFont(7, true)
        .Align(THAlign::Right)
        .SetText([](const TPrintContext& c) {
            // The flag is tested for null before it is read as a boolean. Null and false both
            // leave the text empty, so the header mentions the filter only when it is active.
            const TValue& flag = c.Variable("somente_com_ir");
            return !flag.IsNull() && flag.AsBoolean() ? std::string("FILTRO: Somente contribuintes com IRRF")
                                                      : std::string();
        });
    // Must match the aliases in SqlDirf: with the prefix the cells read CONTRIBUINTE_NOME, without
    // it NOME.
    const std::string p = APorTomador ? "CONTRIBUINTE_" : "";
    // The taker of the listing heads every page, over the columns.
    const double top = APorTomador ? 5.5 : 0;
    // The band grows by the height of the taker's line, and the column titles are moved down by
    // the same amount: 10.5 with titles at 5.5, or 5 with titles at 0.
    TBand& columns = l.Pagina->AddBand(TBandKind::ColumnHeader, "ColumnHeader1", 5 + top);
    if (APorTomador)
        Celula(columns, "mTomador", 0, 0, 190, {}).SetFont(7.5, true).SetText([](const TPrintContext& c) {
            // The column header is created without a dataset of its own, so the fields are
            // qualified with the dataset's name. The query is limited to one taker, so whichever
            // row is current gives the same text.
            return "Tomador: " + DocumentoPessoa(c, "frxDIRF.TOMADOR_TIPO", "frxDIRF.TOMADOR_CPF_CNPJ") +
                   " - " + Documentos::Texto(c, "frxDIRF.TOMADOR_NOME");
        });
    Colunas(columns, top,
            {{"mMesRot", 10, 40, "Mês"},
             {"mRendimentosRot", 70, 40, "Rendimentos", true},
             {"mInssRot", 110, 40, "INSS", true},
             {"mIrRot", 150, 40, "IRRF", true}},
            true);
    TBand& master = l.Pagina->AddMasterData("MasterData1", 4.5, "frxDIRF");
    TBand& group = master.AddGroup("GroupHeader1", 6, "ID_CONTRIBUINTE");
    Celula(group, "mPrestadorId", 0, 1, 15, "[ID_CONTRIBUINTE|000000]").SetFont(7, true);
    Celula(group, "mPrestadorNome", 15, 1, 120, "[" + p + "NOME]").SetFont(7, true);
    // The prefix is captured by copy because this function runs during printing, after Dirf has
    // returned; a reference to the local text would be dangling by then.
    Celula(group, "mPrestadorDocumento", 135, 1, 55, {})
        .SetFont(7, true)
        .SetText([p](const TPrintContext& c) { return DocumentoPessoa(c, p + "TIPO", p + "CPF_CNPJ"); });
    Colunas(master, 0,
            {{"mMes", 10, 40, "[MES_DESCRICAO]"},
             {"mRendimentos", 70, 40, "[TOTAL_RENDIMENTOS|%2.2n]", true},
             {"mInss", 110, 40, "[TOTAL_INSS|%2.2n]", true},
             {"mIr", 150, 40, "[TOTAL_IR|%2.2n]", true}});
    // Registers each amount twice, for the provider and for the whole report. The names are put
    // together from the field, for example "grpTOTAL_IR" and "sumTOTAL_IR", and the footers below
    // spell them out in full.
    for (const char* field : {"TOTAL_RENDIMENTOS", "TOTAL_INSS", "TOTAL_IR"}) {
        report.AddSum(std::string("grp") + field, "MasterData1", field, "GroupHeader1");
        report.AddSum(std::string("sum") + field, "MasterData1", field);
    }
    TBand& footer = group.AddFooter("GroupFooter1", 6);
    Colunas(footer, 0.5,
            {{"mGrupoRendimentos", 70, 40, "[grpTOTAL_RENDIMENTOS|%2.2n]", true},
             {"mGrupoInss", 110, 40, "[grpTOTAL_INSS|%2.2n]", true},
             {"mGrupoIr", 150, 40, "[grpTOTAL_IR|%2.2n]", true}},
            true);
    TBand& summary = l.Pagina->AddBand(TBandKind::ReportSummary, "ReportSummary1", 6);
    Colunas(summary, 1,
            {{"mTotaisRot", 10, 40, "TOTAIS:"},
             {"mTotalRendimentos", 70, 40, "[sumTOTAL_RENDIMENTOS|%2.2n]", true},
             {"mTotalInss", 110, 40, "[sumTOTAL_INSS|%2.2n]", true},
             {"mTotalIr", 150, 40, "[sumTOTAL_IR|%2.2n]", true}},
            true);
    return std::move(l.Relatorio);
}

// Turns the five revenue slots of a slip into rows of revenue and value, skipping slots without a
// revenue. The condition is repeated in each of the five selects and must refer to the slip as
// "d"; a condition with "or" at its top level would need parentheses, since it is joined with
// "and".
std::string SlotsDam(const std::string& ACondicao) {
    std::string sql;
    for (int i = 1; i <= 5; ++i) {
        const std::string s = "d.rec" + std::to_string(i);
        // "union all" keeps equal rows, so two slips with the same revenue and value both count.
        if (!sql.empty())
            sql += " union all ";
        sql += "select " + s + "_id as id_receita, " + s + "_valor as valor from tb_dam d where " + s +
               "_id is not null and " + ACondicao;
    }
    return sql;
}

// The single quota and the installments of a property tax assessment are two ways to pay the same amount:
// what was launched is the installments, the single quota only for an assessment without any (or with every
// one of them cancelled). What was collected stays what the paid slips say.
std::string SemCotaUnicaParcelada() {
    // The condition refers to the outer slip as "d", so it only works inside a query that uses
    // this alias, as SlotsDam does.
    constexpr int IdTipoDamIptu = 3; // the slips of the assessments, whose document id is the assessment's
    const std::string tipo = std::to_string(IdTipoDamIptu);
    // For an assessment with a single quota of 900 (parcela_num 0) and three installments of 300,
    // the quota is left out and 900 is launched instead of 1800. If all three are cancelled,
    // "exists" finds none and the quota counts. A null status is read as not cancelled.
    return "not (d.id_tipo_dam = " + tipo +
           " and d.parcela_num = 0 and exists (select 1 from tb_dam p "
           "where p.id_tipo_dam = " +
           tipo +
           " and p.id_documento = d.id_documento and p.parcela_num > 0 "
           "and coalesce(p.status, '') <> 'C'))";
}

// Compares, for each revenue, what was launched with what was collected. The two sides have
// separate periods: :data1 and :data2 for the launch date, :data3 and :data4 for the payment date.
// The left joins keep a revenue without movement, with zeros.
std::string SqlReceitasApuradas() {
    // Each side is grouped by revenue before it is joined. Joining the slots directly would pair
    // each launched one with each collected one: 3 launched and 2 collected would give 6 rows and
    // inflate both totals. The quantities count filled slots, so a slip with two revenues adds one
    // to each.
    return "select r.*, coalesce(l.qtd, 0) as qtd_lancado, coalesce(l.total, 0) as total_lancado,\n"
           "  coalesce(a.qtd, 0) as qtd_arrecadado, coalesce(a.total, 0) as total_arrecadado\n"
           "from tb_receita r\n"
           "left join (select u.id_receita, count(*) as qtd, sum(coalesce(u.valor, 0)) as total from (" +
           SlotsDam("d.data_lancamento >= :data1 and d.data_lancamento <= :data2 and coalesce(d.status, '') "
                    "<> 'C' and " +
                    SemCotaUnicaParcelada()) +
           ") u group by u.id_receita) l on l.id_receita = r.id_receita\n"
           "left join (select u.id_receita, count(*) as qtd, sum(coalesce(u.valor, 0)) as total from (" +
           SlotsDam(
               "d.data_pagamento is not null and d.data_pagamento >= :data3 and d.data_pagamento <= :data4") +
           ") u group by u.id_receita) a on a.id_receita = r.id_receita\n"
           "order by r.codigo, r.id_receita";
}

// Prints one row for each revenue, with quantity and value of both sides next to each other. The
// two columns titled "Qtd." belong to the value column on their right.
std::unique_ptr<TReport> ReceitasApuradas() {
    RListagem l =
        NovaListagem("frxReceitasApuradas",
                     {std::string("Relatório de Receitas Apuradas: ") + SPeriodoDatas, false, true});
    TReport& report = *l.Relatorio;
    TBand& columns = l.Pagina->AddBand(TBandKind::ColumnHeader, "ColumnHeader1", 5);
    Colunas(columns, 0,
            {{"mIdRot", 0, 12, "Id"},
             {"mCodigoRot", 12, 20, "Código"},
             {"mDescricaoRot", 32, 68, "Receita"},
             {"mQtdLancadoRot", 100, 15, "Qtd.", true},
             {"mTotalLancadoRot", 115, 30, "Lançado", true},
             {"mQtdArrecadadoRot", 145, 15, "Qtd.", true},
             {"mTotalArrecadadoRot", 160, 30, "Arrecadado", true}},
            true);
    TBand& master = l.Pagina->AddMasterData("MasterData1", 4.5, "frxReceitasApuradas");
    Colunas(master, 0,
            {{"mId", 0, 12, "[ID_RECEITA]"},
             {"mCodigo", 12, 20, "[CODIGO|9999.99.99;0]"},
             {"mDescricao", 32, 68, "[DESCRICAO]"},
             {"mQtdLancado", 100, 15, "[QTD_LANCADO|#,0]", true},
             {"mTotalLancado", 115, 30, "[TOTAL_LANCADO|%2.2n]", true},
             {"mQtdArrecadado", 145, 15, "[QTD_ARRECADADO|#,0]", true},
             {"mTotalArrecadado", 160, 30, "[TOTAL_ARRECADADO|%2.2n]", true}});
    // The names "sum" plus field are the ones the last line of the report prints in brackets; a
    // field renamed in the query has to change in the row, here and in that line.
    for (const char* field : {"QTD_LANCADO", "TOTAL_LANCADO", "QTD_ARRECADADO", "TOTAL_ARRECADADO"})
        report.AddSum(std::string("sum") + field, "MasterData1", field);
    TBand& summary = l.Pagina->AddBand(TBandKind::ReportSummary, "ReportSummary1", 6);
    Colunas(summary, 1,
            {{"mTotalRot", 32, 68, "TOTAL ===>"},
             {"mSomaQtdLancado", 100, 15, "[sumQTD_LANCADO|#,0]", true},
             {"mSomaTotalLancado", 115, 30, "[sumTOTAL_LANCADO|%2.2n]", true},
             {"mSomaQtdArrecadado", 145, 15, "[sumQTD_ARRECADADO|#,0]", true},
             {"mSomaTotalArrecadado", 160, 30, "[sumTOTAL_ARRECADADO|%2.2n]", true}},
            true);
    return std::move(l.Relatorio);
}

// Binds the period for the queries whose only markers are :data1 and :data2. Queries with further
// markers build their own list.
std::vector<std::pair<std::string, TValue>> ParametrosPeriodo(TReportData& AData) {
    return {{"data1", AData.Argumento("data1")}, {"data2", AData.Argumento("data2")}};
}

} // namespace

namespace Listagens {

// Registers each listing under its name with two functions: one builds the layout, the other opens
// the data. They are linked only by the dataset and field names, so a change in a query's columns
// must be carried over to the layout function beside it.
void RegistrarListagensNotas() {
    TReportCatalog::Register("frxNotasEmitidas",
                             {NotasEmitidas, [](TReportData& d) { DadosNotas(d, TOrdemNotas::Data); }});
    // The order passed here must suit the groups of the layout: this one groups by taker, and the
    // next one by provider and month.
    TReportCatalog::Register("frxNotasTomadores",
                             {NotasTomadores, [](TReportData& d) { DadosNotas(d, TOrdemNotas::Tomador); }});
    TReportCatalog::Register("frxNotasPrestadores", {NotasPrestadores, [](TReportData& d) {
                                                         DadosNotas(d, TOrdemNotas::Prestador);
                                                     }});
    TReportCatalog::Register(
        "frxNotasCanceladas",
        {NotasCanceladas, [](TReportData& d) {
             // The aliases prestador_tipo, prestador_cpf_cnpj, prestador_nome and servico are the
             // names LinhaNota reads, which is what lets this listing share its first line with
             // the issued one. The cancellation fields come from n.*.
             d.AbrirConsulta(
                 "frxNotasCanceladas",
                 "select n.*, c.tipo as prestador_tipo, c.cpf_cnpj as prestador_cpf_cnpj,\n"
                 "  c.nome as prestador_nome, s.descricao as servico\n"
                 "from tb_nota_fiscal n\n"
                 "inner join tb_contribuinte c on c.id_contribuinte = n.id_prestador\n"
                 "inner join tb_servico s on s.id_servico = n.id_servico\n"
                 // The period is the emission's, not the cancellation's.
                 "where n.status = 'C' and (n.data_lancamento >= :data1) and (n.data_lancamento <= :data2)\n"
                 "order by n.data_lancamento, n.id_nota_fiscal",
                 ParametrosPeriodo(d));
         }});
    TReportCatalog::Register(
        "frxNotasServicos",
        {NotasServicos, [](TReportData& d) {
             // The invoices are grouped by service before the left join, so a service without any
             // in the period is still listed, with zeros. Inside the sum each tax is protected by
             // coalesce, since one null would make the whole addition null: 50 + null would lose
             // the 50. "order by 4" is the total, the fourth column.
             d.AbrirConsulta(
                 "frxNotasServicos",
                 "select s.id_servico, s.descricao, coalesce(x.quantidade, 0) as quantidade,\n"
                 "  coalesce(x.total, 0) as total, coalesce(x.receitas, 0) as receitas\n"
                 "from tb_servico s\n"
                 "left join (select n.id_servico, count(*) as quantidade, sum(n.valor_total) as total,\n"
                 "    sum(coalesce(n.iss_valor, 0) + coalesce(n.inss_valor, 0) + coalesce(n.ir_valor, 0) +\n"
                 "        coalesce(n.taxa_valor, 0) + coalesce(n.rec1_valor, 0)) as receitas\n"
                 "  from tb_nota_fiscal n\n"
                 "  where n.status = 'E' and n.data_lancamento >= :data1 and n.data_lancamento <= :data2\n"
                 "  group by n.id_servico) x on x.id_servico = s.id_servico\n"
                 "order by 4 desc, s.id_servico",
                 ParametrosPeriodo(d));
         }});
    TReportCatalog::Register(
        "frxINSS",
        {INSS, [](TReportData& d) {
             // Only invoices with an INSS revenue and a positive value are listed; a null value
             // fails the test and is left out. The nit_pis column is null in each row but has to
             // be selected, because the group header of this listing prints it.
             d.AbrirConsulta(
                 "frxINSS",
                 "select n.id_nota_fiscal, n.codigo_automatico, n.data_lancamento, n.valor_total,\n"
                 "  c.id_contribuinte, c.tipo, c.cpf_cnpj, c.nome, cast(null as varchar(11)) as nit_pis,\n"
                 "  n.inss_base_calculo, n.inss_tipo_valor, n.inss_referencia, n.inss_valor, s.descricao as "
                 "servico\n"
                 "from tb_nota_fiscal n\n"
                 "inner join tb_contribuinte c on c.id_contribuinte = n.id_prestador\n"
                 "inner join tb_servico s on s.id_servico = n.id_servico\n"
                 "where n.status = 'E' and n.inss_id is not null and n.inss_valor > 0\n"
                 "  and n.data_lancamento >= :data1 and n.data_lancamento <= :data2\n"
                 "order by c.nome, n.data_lancamento, n.id_nota_fiscal",
                 ParametrosPeriodo(d));
         }});
    TReportCatalog::Register(
        "frxIRRF",
        {IRRF, [](TReportData& d) {
             // No status condition: a cancelled invoice whose income tax was withheld stays in this listing,
             // as the withholding was declared.
             d.AbrirConsulta(
                 "frxIRRF",
                 "select n.id_nota_fiscal, n.codigo_automatico, n.data_lancamento, n.valor_total, n.status,\n"
                 "  c.id_contribuinte, c.tipo, c.cpf_cnpj, c.nome,\n"
                 "  n.ir_base_calculo, n.ir_tipo_valor, n.ir_referencia, n.ir_valor,\n"
                 "  coalesce(n.inss_valor, 0) as inss_valor\n"
                 "from tb_nota_fiscal n\n"
                 "inner join tb_contribuinte c on c.id_contribuinte = n.id_prestador\n"
                 "where n.ir_valor > 0 and n.data_lancamento >= :data1 and n.data_lancamento <= :data2\n"
                 "order by c.nome, n.data_lancamento, n.id_nota_fiscal",
                 ParametrosPeriodo(d));
         }});
    // Registers the two variants from the same functions. The flag is captured by value because
    // both functions are called later, when the loop variable no longer exists.
    for (bool porTomador : {false, true})
        TReportCatalog::Register(porTomador ? "frxDIRFPorTomador" : "frxDIRF",
                                 {[porTomador] { return Dirf(porTomador); },
                                  [porTomador](TReportData& d) {
                                      // Both queries use these two markers. The value of
                                      // somente_com_ir is compared with 0 in SqlDirf, so it is
                                      // bound in either state and not only when the filter is on.
                                      std::vector<std::pair<std::string, TValue>> params = {
                                          {"ano", d.Argumento("ano")},
                                          {"somente_com_ir", d.Argumento("somente_com_ir")}};
                                      // The marker :id_tomador exists only in the variant for one
                                      // taker, so it is bound under the same flag that SqlDirf
                                      // receives.
                                      if (porTomador)
                                          params.emplace_back("id_tomador", d.Argumento("id_tomador"));
                                      // The dataset is called frxDIRF in both variants, whatever
                                      // the report's name, since the bands and the qualified taker
                                      // fields in Dirf use that name.
                                      d.AbrirConsulta("frxDIRF", SqlDirf(porTomador), params);
                                  }});
    // This listing takes four dates, two for the launch and two for the payment, so
    // ParametrosPeriodo is not enough here. Each marker occurs several times in the SQL, once for
    // each slot, and is bound once by name.
    TReportCatalog::Register("frxReceitasApuradas", {ReceitasApuradas, [](TReportData& d) {
                                                         d.AbrirConsulta("frxReceitasApuradas",
                                                                         SqlReceitasApuradas(),
                                                                         {{"data1", d.Argumento("data1")},
                                                                          {"data2", d.Argumento("data2")},
                                                                          {"data3", d.Argumento("data3")},
                                                                          {"data4", d.Argumento("data4")}});
                                                     }});
}

} // namespace Listagens

} // namespace Zuv::Reports

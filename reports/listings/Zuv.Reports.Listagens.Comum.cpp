// The listing page, its cells and formats, and the union of revenue slots.
#include "Zuv.Reports.Listagens.Comum.h"

#include "Platform.Rtl.Format.h"
#include "Zuv.Reports.Documentos.Comum.h"
#include "Zuv.Reports.Listagens.h"

namespace Zuv::Reports::Listagens {

using namespace Platform::Report;
using Platform::Rtl::TValue;

// Pagina points into the report that Relatorio owns, so it stays good while that report lives.
// Returning or moving the RListagem hands over the pointer without relocating the report.
RListagem NovaListagem(std::string ANome, const ROpcoesListagem& AOpcoes) {
    RListagem out;
    out.Relatorio = std::make_unique<TReport>(std::move(ANome));
    TReportPage& page = out.Relatorio->AddPage("Page1");
    // Orientation is set before the width is read and the frame is laid, so both follow the final
    // page shape.
    if (AOpcoes.Paisagem)
        page.Landscape();
    out.Pagina = &page;
    out.Largura = page.PrintableWidth();
    out.Moldura = AplicarMolduraListagem(*out.Relatorio, page,
                                         {AOpcoes.Titulo, AOpcoes.BlocoNoTitulo, AOpcoes.NotaValores});
    // The variables back the placeholders of SPeriodoDatas. A listing whose title has no period
    // turns this off.
    if (AOpcoes.Periodo) {
        out.Relatorio->DeclareVariable("data1");
        out.Relatorio->DeclareVariable("data2");
    }
    // The preview's tab and the exported file are named by the listing's title, its period included.
    out.Relatorio->PreviewOptions.Title = AOpcoes.Titulo;
    return out;
}

// The returned reference lets callers chain SetFont and SetText. They pass an empty text when the
// content is computed per row at print time.
TReportItem& Celula(TBand& ABand, std::string ANome, double ALeft, double ATop, double AWidth,
                    std::string ATexto, bool ADireita) {
    TReportItem& item = ABand.AddText(std::move(ANome), ALeft, ATop, AWidth, 4.5, std::move(ATexto));
    item.SetFont(7);
    item.WordWrap = false;
    if (ADireita)
        item.Align(THAlign::Right);
    return item;
}

// Bold is set by giving the cell its 7-point font again with the bold flag, since Celula sets the
// plain one.
void Colunas(TBand& ABand, double ATop, std::initializer_list<RColuna> AColunas, bool ANegrito) {
    for (const RColuna& coluna : AColunas) {
        TReportItem& item =
            Celula(ABand, coluna.Nome, coluna.Left, ATop, coluna.Width, coluna.Texto, coluna.Direita);
        if (ANegrito)
            item.SetFont(7, true);
    }
}

std::string DocumentoPessoa(const TPrintContext& AContext, std::string_view ATipo,
                            std::string_view ADocumento) {
    return Documentos::Documento(Documentos::Texto(AContext, ATipo), Documentos::Texto(AContext, ADocumento));
}

std::string ReferenciaPorTipo(const TPrintContext& AContext, std::string_view ATipo,
                              std::string_view AReferencia) {
    // The match is exact: a lower-case "i" also ends in "----", and the reference is then not
    // read.
    const std::string kind = Documentos::Texto(AContext, ATipo);
    if (kind == "I")
        return Documentos::Numero(AContext, AReferencia, "#,0.00 %");
    if (kind == "U")
        return Documentos::Numero(AContext, AReferencia, "#,0.00 U");
    return "----";
}

std::string Valor(const TPrintContext& AContext, std::string_view AField) {
    const TValue& value = AContext.Field(AField);
    // A null becomes a decimal zero before formatting, so both cases go through the same pattern.
    return FormatValue(value.IsNull() ? TValue(Platform::Rtl::TDecimal(0)) : value,
                       TDisplayFormat::Number(Moeda));
}

std::string Total(const TPrintContext& AContext, std::string_view AAggregate, std::string_view APattern) {
    // The null test comes before AsDecimal, so an aggregate without a value prints as zero under
    // the caller's pattern.
    const TValue value = AContext.Aggregate(AAggregate);
    return Platform::Rtl::FormatFloat(APattern,
                                      value.IsNull() ? Platform::Rtl::TDecimal(0) : value.AsDecimal());
}

std::shared_ptr<std::set<std::int64_t>> LinhasReceitaAgrupadas(TReport& AReport, TBand& AMaster,
                                                               TBand& AGroup, const std::string& AChave) {
    Colunas(AMaster, 0,
            {{"mCodigo", 15, 20, "[CODIGO|0000.00.00;0]"},
             {"mDescricao", 35, 70, "[DESCRICAO]"},
             {"mBase", 105, 30, "[BASE_CALCULO|%2.2n]", true},
             {"mValor", 160, 30, "[VALOR|%2.2n]", true}});
    // A left join gives a document without revenue lines one row with a null CODIGO. The test
    // leaves its reference blank instead of printing "----".
    Celula(AMaster, "mReferencia", 135, 0, 25, {}, true).SetText([](const TPrintContext& c) {
        return c.Field("CODIGO").IsNull() ? std::string() : ReferenciaPorTipo(c, "TIPO_VALOR", "REFERENCIA");
    });
    // Both sums add VALOR over the same rows. The fourth argument ties the first one to the group,
    // while the second runs over the whole report.
    AReport.AddSum("sumGrupo", AMaster.Name(), "VALOR", AGroup.Name());
    AReport.AddSum("sumReceitas", AMaster.Name(), "VALOR");
    TBand& footer = AGroup.AddFooter("GroupFooter1", 6);
    Celula(footer, "mTotalGrupo", 100, 0.5, 90, {}, true)
        .SetFont(7, true)
        .SetText([](const TPrintContext& c) { return "Total  ==>  " + Total(c, "sumGrupo", "#,0.00"); });
    // The set outlives this function because both handlers and the caller share it, and it is
    // filled only while the report prints.
    auto ids = std::make_shared<std::set<std::int64_t>>();
    // Without this, printing the same template twice would carry the ids of the first run into the
    // second count.
    AReport.OnStartReport = [ids](TReport&) { ids->clear(); };
    // AChave is captured by copy, as the caller's string may be gone by print time. Inserting an
    // id again changes nothing, so a repeated header does not raise the count.
    AGroup.OnBeforePrint = [ids, AChave](TBandContext& c) { ids->insert(c.Field(AChave).AsInt64()); };
    return ids;
}

// Table, key, slots and condition go into the text as they are, so they must be SQL fragments from
// code, with values left to bound parameters. For slots "rec1" and "rec2" the result is two
// selects, with ordem 1 and 2, joined on x.rec1_id and x.rec2_id. No slots give an empty string.
std::string UniaoReceitas(std::string_view ATabela, std::string_view AChave,
                          std::initializer_list<std::string_view> ASlots, std::string_view ACondicao) {
    std::string sql;
    int ordem = 0;
    for (std::string_view slot : ASlots) {
        const std::string s(slot);
        if (!sql.empty())
            sql += "\nunion all\n";
        sql += "select x." + std::string(AChave) + " as " + std::string(AChave) + ", " +
               std::to_string(++ordem) + " as ordem, r.codigo, r.descricao, x." + s +
               "_base_calculo as base_calculo, x." + s + "_tipo_valor as tipo_valor, x." + s +
               "_referencia as referencia, x." + s + "_valor as valor\nfrom " + std::string(ATabela) +
               " x inner join tb_receita r on r.id_receita = x." + s + "_id";
        // The condition is repeated in the select of each slot, where x is the document table and
        // r the revenue.
        if (!ACondicao.empty())
            sql += "\nwhere " + std::string(ACondicao);
    }
    return sql;
}

} // namespace Zuv::Reports::Listagens

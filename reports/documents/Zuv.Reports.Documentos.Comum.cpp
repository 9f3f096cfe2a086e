// The three-copy slip page, the watermark before payment, the slip query and the text helpers of the
// documents.
#include "Zuv.Reports.Documentos.Comum.h"

#include <array>
#include <memory>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "UFuncoesRelatorios.h"
#include "UStringUtils.h"

namespace Zuv::Reports::Documentos {

using namespace Platform::Report;
using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;

namespace {

// The longest Pix payload a slip keeps (its column holds 500 characters).
constexpr std::size_t MaxPix = 500;

// True only for exactly "S" after trimming; null and any other value count as no.
bool Sim(const TPrintContext& AContext, std::string_view AField) {
    return Texto(AContext, AField) == "S";
}

// False for null, zero and negative amounts, so a caller needs no separate null test before
// printing the amount.
bool Positivo(const TPrintContext& AContext, std::string_view AField) {
    const TValue& value = AContext.Field(AField);
    return !value.IsNull() && value.AsDecimal().Sign() > 0;
}

// A variable that is null counts as false, so AsBoolean is never asked of an empty value.
bool VariavelVerdadeira(const TPrintContext& AContext, std::string_view AName) {
    const TValue& value = AContext.Variable(AName);
    return !value.IsNull() && value.AsBoolean();
}

// The revenues printed at the four lines: packed (the revenues that are set, in order) or each at its own
// line (the invoice's slip, a line blank when its revenue has no description).
std::array<int, 4> LinhasReceita(const TPrintContext& AContext, bool AEmOrdem) {
    // The index is the printed line and the value is the revenue's number, with 0 for a blank
    // line. If only revenues 1 and 3 are set, packing gives {1, 3, 0, 0} and AEmOrdem gives {1, 0,
    // 3, 0}.
    std::array<int, 4> lines{0, 0, 0, 0};
    std::size_t next = 0;
    // Four lines: a fifth revenue is never printed, its value stays in the slip's total.
    for (int i = 1; i <= 4; ++i) {
        const std::string prefix = "REC" + std::to_string(i);
        if (AEmOrdem) {
            // The two modes test different columns: here the description must have text, while
            // packing below goes by the revenue's id. A packed revenue without a description
            // therefore still takes a line for its reference and value.
            if (!Texto(AContext, prefix + "_DESCRICAO").empty())
                lines[static_cast<std::size_t>(i - 1)] = i;
            continue;
        }
        if (!AContext.Field(prefix + "_ID").IsNull())
            lines[next++] = i;
    }
    return lines;
}

// Chooses the reference text by the revenue's value type: "I" prints a percentage and "U" a plain
// number. Other types print "R$" on the invoice's slip, but elsewhere only "V" does and the rest
// stay blank. The invoice's patterns also group thousands.
std::string Referencia(const TPrintContext& AContext, int ARec, bool ANotaFiscal) {
    const std::string prefix = "REC" + std::to_string(ARec);
    const std::string kind = Texto(AContext, prefix + "_TIPO_VALOR");
    if (kind == "I")
        return Numero(AContext, prefix + "_REFERENCIA", ANotaFiscal ? "#,0.00 %" : "##0.00 %");
    if (kind == "U")
        return Numero(AContext, prefix + "_REFERENCIA", ANotaFiscal ? "#,0.00" : "##0.00");
    if (ANotaFiscal || kind == "V")
        return "R$";
    return {};
}

std::string Moeda(const TPrintContext& AContext, std::string_view AField) {
    return Numero(AContext, AField, "#,0.00");
}

// The "Sr. Contribuinte" lines of the slip.
std::string Observacao(const TPrintContext& AContext, TOrigemDAM AOrigem) {
    std::vector<std::string> lines;
    // ID_DAM is unqualified because it comes from the slip row being printed, whereas the
    // document's own fields below name their data set.
    const std::string id = Numero(AContext, "ID_DAM", "000000");
    // The first line names the document behind the slip. Each case reads that document's data set,
    // so the origin passed to AdicionarPaginaDAM must match the data sets that the report opens.
    switch (AOrigem) {
    case TOrigemDAM::NotaFiscal:
        lines.push_back("- DAM gerado pela Nota Fiscal de número " +
                        Texto(AContext, "frNotaFiscal.NOTA_CODIGO"));
        break;
    case TOrigemDAM::ITBI:
        lines.push_back("- DAM gerado pelo ITBI de número " + Texto(AContext, "frITBI.ID_ITBI"));
        break;
    case TOrigemDAM::Habite:
        lines.push_back("- DAM gerado pelo Habite-se de número " + Texto(AContext, "frHabite.ID_HABITE"));
        break;
    case TOrigemDAM::Alvara: {
        const TValue& inicio = AContext.Field("frAlvara.DATA_INICIO");
        lines.push_back(
            "- DAM gerado pelo Alvará de número " + Numero(AContext, "frAlvara.ID_ALVARA", "000000") + "/" +
            (inicio.IsNull() ? std::string() : std::to_string(Platform::Rtl::YearOf(inicio.AsDateTime()))));
        break;
    }
    case TOrigemDAM::DAM:
        lines.push_back("- Código: " + Texto(AContext, "ID_DAM"));
        break;
    }
    if (AOrigem != TOrigemDAM::DAM)
        lines.push_back("- Código de acesso do documento: " + id);
    if (AOrigem == TOrigemDAM::NotaFiscal) {
        // The net total is a report variable, not a slip column, and is read only for the invoice.
        // When it is null the label is printed without an amount.
        const TValue& liquido = AContext.Variable("dam_valor_total_liquido");
        lines.push_back(
            "- Valor Total Líquido: R$ " +
            (liquido.IsNull() ? std::string() : Platform::Rtl::FormatFloat("#,0.00", liquido.AsDecimal())));
        if (!AContext.Field("DAM_LINK_ID").IsNull())
            lines.push_back("- " + Texto(AContext, "DAM_LINK_RECEITAS") + " lançado no DAM " +
                            Texto(AContext, "DAM_LINK_ID"));
    }
    // Only "N" hides the general notes; a null or blank setting shows them.
    const bool exibir = Texto(AContext, "frParametros.EXIBIR_MULTA_JUROS") != "N";
    // The single slip labels its fine "Juros de Mora", as the printed slip has always read; kept for
    // confirmation by the finance department.
    const std::string multa = AOrigem == TOrigemDAM::DAM ? "- Juros de Mora: R$ " : "- Multa: R$ ";
    // An amount that is due is printed whatever the setting says. The general note is its
    // substitute: with no fine and the setting at "N", the slip gets no line about it. Interest,
    // and the applied fine of the single slip, follow the same rule.
    if (Positivo(AContext, "MULTA"))
        lines.push_back(multa + Moeda(AContext, "MULTA"));
    else if (exibir)
        lines.push_back("- Multa diária de " + Numero(AContext, "frParametros.MULTA_DIARIA", "0.00 %"));
    if (Positivo(AContext, "JUROS"))
        lines.push_back("- Juros: R$ " + Moeda(AContext, "JUROS"));
    else if (exibir)
        lines.push_back("- Juros de mora calculado com base na taxa SELIC");
    if (AOrigem == TOrigemDAM::DAM) {
        if (Positivo(AContext, "MULTA_APLICADA"))
            lines.push_back("- Multa Aplicada:R$ " + Moeda(AContext, "MULTA_APLICADA"));
        else if (exibir)
            lines.push_back("- Multa Aplicada com base no Código Tributário Municipal");
    }
    std::string out;
    // The line break goes before each line except the first, so the text has no empty line at its
    // end, where space in the memo is tight.
    for (const std::string& line : lines)
        out += (out.empty() ? "" : "\n") + line;
    return out;
}

// Draws the upper half of a boxed field, with the frame open at the bottom. Valor closes the box,
// so it must have the same left and width and start 3.5 lower: a label at 18 goes with a value at
// 21.5.
TReportItem& Rotulo(TBand& ABand, std::string AName, double ALeft, double ATop, double AWidth,
                    std::string AText) {
    TReportItem& item = ABand.AddText(std::move(AName), ALeft, ATop, AWidth, 3.5, std::move(AText));
    item.SetFont(5.5);
    item.Frame.Left = item.Frame.Top = item.Frame.Right = true;
    return item;
}

// Draws the lower half of the box begun by Rotulo, with no top border of its own. It doesn't wrap,
// so a long value stays in its row.
TReportItem& Valor(TBand& ABand, std::string AName, double ALeft, double ATop, double AWidth,
                   std::string AText) {
    TReportItem& item = ABand.AddText(std::move(AName), ALeft, ATop, AWidth, 4.5, std::move(AText));
    item.SetFont(7.5, true);
    item.WordWrap = false;
    item.Frame.Left = item.Frame.Bottom = item.Frame.Right = true;
    return item;
}

} // namespace

// Returns the field as trimmed text, empty for null. The trimming matters beyond looks:
// comparisons with codes such as "S", "F" or "P" also hold when the column pads its values with
// blanks.
std::string Texto(const TPrintContext& AContext, std::string_view AField) {
    const TValue& value = AContext.Field(AField);
    return value.IsNull() ? std::string() : Platform::Rtl::Trim(value.AsString());
}

// Applies the CPF mask for type "F" and the CNPJ mask for any other type. An empty number returns
// early, so that no mask is applied to nothing.
std::string Documento(std::string_view ATipo, std::string_view ADocumento) {
    if (ADocumento.empty())
        return {};
    return ATipo == "F" ? Zuv::App::TFormatador::CPF(ADocumento) : Zuv::App::TFormatador::CNPJ(ADocumento);
}

// Formats through a decimal, so amounts don't pass through binary floating point. Null gives an
// empty text, which keeps it apart from a real zero.
std::string Numero(const TPrintContext& AContext, std::string_view AField, std::string_view APattern) {
    const TValue& value = AContext.Field(AField);
    return value.IsNull() ? std::string() : Platform::Rtl::FormatFloat(APattern, value.AsDecimal());
}

// ANulo is what prints for a null date: the documents pass ##/##/#### where the gap has to be
// seen.
std::string Data(const TPrintContext& AContext, std::string_view AField, std::string_view APattern,
                 std::string_view ANulo) {
    const TValue& value = AContext.Field(AField);
    return value.IsNull() ? std::string(ANulo) : Platform::Rtl::FormatDateTime(APattern, value.AsDateTime());
}

std::string DataExtenso(const TPrintContext& AContext, std::string_view AField) {
    // The quotes keep the letters of "de" from being read as part of the date pattern.
    return Data(AContext, AField, "dd \"de\" mmmm \"de\" yyyy");
}

// Joins the parts that have text. A separator belongs to the part after it and is dropped with it,
// and the first part kept has none: "Rua A", an empty number and "Centro" with " - " give "Rua A -
// Centro".
std::string Juntar(std::initializer_list<std::pair<std::string_view, std::string>> AParts) {
    std::string out;
    for (const auto& [separator, value] : AParts) {
        const std::string part = Platform::Rtl::Trim(value);
        if (part.empty())
            continue;
        out += (out.empty() ? std::string() : std::string(separator)) + part;
    }
    return out;
}

// Puts the preposition before the state's name, so that the result can follow a word such as
// "ESTADO" in a heading.
std::string DescricaoEstado(std::string_view AUF) {
    return TFuncoesRelatorios::getPreposicaoEstado(AUF) + " " + TFuncoesRelatorios::getNomeEstado(AUF);
}

// Builds the slip query around fixed columns and joins. APrimeiros lands between "select" and
// "d.*,", so it must be empty, a row limit, or columns that end in a comma. ACondicao follows the
// last join and must be a complete clause. Both are inserted as plain text; for AbrirDAM the
// condition has to use the parameter :id.
std::string SqlDAM(std::string_view APrimeiros, std::string_view ACondicao) {
    std::string sql = "select ";
    sql += APrimeiros;
    sql +=
        " d.*,\n"
        "  co.tipo as convenio_tipo, co.banco_agencia as convenio_banco_agencia,\n"
        "  co.numero_convenio as convenio_numero,\n"
        "  c.tipo as c_tipo, c.cpf_cnpj as c_cpf_cnpj, c.nome as c_nome, c.nome_fantasia as c_fantasia,\n"
        "  c.simples_nacional as c_simples_nacional, c.autonomo_com_tll as c_autonomo,\n"
        "  c.inscricao_municipal as c_inscricao_municipal, cast(null as varchar(11)) as c_nit_pis,\n"
        "  c.inscricao_estadual as c_inscricao_estadual,\n"
        "  trim(trim(lt.descricao) || ' ' || l.descricao) as c_endereco, c.endereco_numero as "
        "c_endereco_numero,\n"
        "  c.endereco_complemento as c_endereco_complemento, b.descricao as c_bairro, cid.descricao as "
        "c_cidade,\n"
        "  cid.uf as c_uf, c.cep as c_cep,\n"
        "  r1.descricao as rec1_descricao, r2.descricao as rec2_descricao, r3.descricao as rec3_descricao,\n"
        "  r4.descricao as rec4_descricao, r5.descricao as rec5_descricao\n"
        "from tb_dam d\n"
        "left join tb_convenio co on co.id_convenio = d.id_convenio\n"
        "left join tb_contribuinte c on c.id_contribuinte = d.id_contribuinte\n"
        "left join tb_logradouro l on l.id_logradouro = c.id_logradouro\n"
        "left join tb_logradouro_tipo lt on lt.id_tipo_logradouro = l.id_logradouro_tipo\n"
        "left join tb_bairro b on b.id_bairro = c.id_bairro\n"
        "left join tc_cidade cid on cid.id_cidade = l.id_cidade\n"
        "left join tb_receita r1 on r1.id_receita = d.rec1_id\n"
        "left join tb_receita r2 on r2.id_receita = d.rec2_id\n"
        "left join tb_receita r3 on r3.id_receita = d.rec3_id\n"
        "left join tb_receita r4 on r4.id_receita = d.rec4_id\n"
        "left join tb_receita r5 on r5.id_receita = d.rec5_id\n";
    sql += ACondicao;
    return sql;
}

// Checks every row and raises at the first bad slip, naming its number. A column that the query
// doesn't return has a negative index and is skipped, so the same check serves queries without a
// barcode or Pix code.
void VerificarDAM(const TRowSet& ARows) {
    const int barcode = ARows.FindField("CODIGO_BARRAS"), pix = ARows.FindField("PIX_QRCODE"),
              id = ARows.FindField("ID_DAM");
    for (std::size_t row = 0; row < ARows.RowCount(); ++row) {
        const std::string dam =
            id < 0 ? std::string() : ARows.Value(row, static_cast<std::size_t>(id)).AsString();
        if (barcode >= 0) {
            const TValue& value = ARows.Value(row, static_cast<std::size_t>(barcode));
            // An empty barcode is accepted, because the page hides its barcode items in that case.
            // Anything else must be exactly 44 characters, each from 0 to 9: 43 digits, or 44
            // characters with a space inside, raise.
            const std::string digits = value.IsNull() ? std::string() : Platform::Rtl::Trim(value.AsString());
            bool valid = digits.size() == 44;
            for (char c : digits)
                valid = valid && c >= '0' && c <= '9';
            if (!digits.empty() && !valid)
                throw EReportError("O código de barras do DAM nº " + dam +
                                   " não tem os 44 dígitos de um código de arrecadação: \"" + digits + "\"");
        }
        if (pix >= 0) {
            const TValue& value = ARows.Value(row, static_cast<std::size_t>(pix));
            // Counts characters rather than bytes, as accented letters take more than one byte in
            // UTF-8. A payload of 500 passes and one of 501 raises.
            if (!value.IsNull() && Platform::Rtl::Utf8Length(value.AsString()) > MaxPix)
                throw EReportError("O código Pix do DAM nº " + dam + " passa de 500 caracteres");
        }
    }
}

// Opens the slips and checks them in the same step, so a slip that can't be paid stops the report
// while its data is being loaded, before a page is made.
void AbrirDAM(TReportData& AData, std::string ANome, std::string_view ASql, int AIdDocumento) {
    VerificarDAM(*AData.AbrirConsulta(std::move(ANome), ASql, {{"id", TValue(AIdDocumento)}}));
}

// Builds the slip page: each row of ADataSet is printed three times, once per copy. AOrigem
// selects the notes, the revenue layout and some item names. The page's fields without a qualifier
// are columns of the SqlDAM query.
TReportPage& AdicionarPaginaDAM(TReport& AReport, std::string ADataSet, TOrigemDAM AOrigem) {
    // Declared with false, so a launch that doesn't pass the argument prints the three copies on
    // one sheet.
    AReport.DeclareVariable("vias_dam_separadas", TValue(false));
    // Three fixed rows make the detail band repeat for each slip. VIA itself isn't read on the
    // page: the copy is worked out from the print counter, so the number of rows must stay equal
    // to the 3 used there.
    auto vias = std::make_shared<TRowSet>("frViasDAM");
    vias->AddField("VIA", TFieldKind::Integer);
    for (int via = 1; via <= 3; ++via)
        vias->AppendRow({TValue(via)});
    AReport.AddDataSet(vias);

    TReportPage& page = AReport.AddPage("DAM");
    page.Margins(10, 7, 10, 7);
    const double width = page.PrintableWidth();
    // The master band has no height and prints nothing; it only moves through the slips so that
    // the detail band can read the current one.
    TBand& master = page.AddMasterData("MasterDataDAM", 0, std::move(ADataSet));
    // Three blocks of 90 and two cut bands of 5 take 280, which just fits an A4 sheet with margins
    // of 7. A taller block would push the third copy onto the next sheet.
    TBand& block = master.AddDetail("DetailDAMVia", 90, "frViasDAM");

    block.AddPicture("logomarca_dam1", 0, 0, 16, 16);
    block.AddPicture("logomarca_dam2", width - 16, 0, 16, 16);
    block.AddText("mDamEstado", 18, 0, 108, 4.5, "ESTADO [frParametros.UF_DESCRICAO]").SetFont(8, true);
    block.AddText("mDamMunicipio", 18, 4.5, 108, 5, "[frParametros.NOME]").SetFont(9, true);
    block.AddText("mDamCNPJ", 18, 9.5, 108, 4, "CNPJ: [frParametros.CNPJ|99.999.999/9999-99;0]").SetFont(7);
    block.AddText("mDamSlogan", 18, 13.5, 108, 4, "[frParametros.SLOGAN_PREFEITO]").SetFont(6.5, false, true);
    block.AddText("mDamTitulo", 126, 0, 48, 9, "Documento de Arrecadação Municipal")
        .SetFont(8, true)
        .Align(THAlign::Center);
    block.AddText("mVia", 126, 9, 48, 8).SetFont(7, true).Align(THAlign::Center);

    Rotulo(block, "mLocalPagamentoRot", 0, 18, 100, "Local de Pagamento");
    Valor(block, "mLocalPagamento", 0, 21.5, 100, {}).SetText([](const TPrintContext& c) {
        // Without an agreement, or with one that has no bank text, the municipality's own name is
        // printed as the place of payment.
        const std::string local = Texto(c, "CONVENIO_BANCO_AGENCIA");
        return local.empty() ? Texto(c, "frParametros.NOME") : local;
    });
    Rotulo(block, "mVencimentoRot", 100, 18, 30, "Vencimento");
    Valor(block, "mVencimento", 100, 21.5, 30, "[DATA_VENCIMENTO|dd/mm/yyyy|##/##/####]");
    Rotulo(block, "mParcelaRot", 130, 18, 25, "Parcela");
    Valor(block, "mParcela", 130, 21.5, 25, {}).SetText([](const TPrintContext& c) {
        const TValue& num = c.Field("PARCELA_NUM");
        // An installment number that is null or zero means a single payment. Otherwise 2 of 10
        // prints as "02/10".
        if (num.IsNull() || num.AsInteger() == 0)
            return std::string("Única");
        // The layout's pattern "900" would print its 9 as a literal ("902/910" for 2 of 10); the digits it
        // means are at least two, up to three.
        return Numero(c, "PARCELA_NUM", "#00") + "/" + Numero(c, "PARCELA_QTD", "#00");
    });
    Rotulo(block, "mNumeroRot", 155, 18, width - 155, "Nº do DAM");
    Valor(block, "mNumero", 155, 21.5, width - 155, "[ID_DAM|000000]");
    Rotulo(block, "mContribuinteRot", 0, 26.5, 130, "Contribuinte");
    Valor(block, "mContribuinte", 0, 30, 130, "[C_NOME]");
    Rotulo(block, "mDocumentoRot", 130, 26.5, width - 130, "CPF/CNPJ");
    Valor(block, "mDocumento", 130, 30, width - 130, {}).SetText([](const TPrintContext& c) {
        return Documento(Texto(c, "C_TIPO"), Texto(c, "C_CPF_CNPJ"));
    });
    Rotulo(block, "mEnderecoRot", 0, 35, width, "Endereço");
    Valor(block, "mEnderecoDAM", 0, 38.5, width, {}).SetText([](const TPrintContext& c) {
        return Juntar({{"", Texto(c, "C_ENDERECO")},
                       {", ", Texto(c, "C_ENDERECO_NUMERO")},
                       {" - ", Texto(c, "C_BAIRRO")},
                       {" - ", Texto(c, "C_CIDADE")},
                       {"/", Texto(c, "C_UF")}});
    });

    block.AddText("mBaseRot", 0, 44, 62, 4, "BASE DE CÁLCULO").SetFont(7, true);
    block.AddText("mBase", 62, 44, 46, 4, "[BASE_CALCULO_VALOR|#,0.00]").SetFont(7).Align(THAlign::Right);
    const bool notaFiscal = AOrigem == TOrigemDAM::NotaFiscal;
    for (int k = 1; k <= 4; ++k) {
        // The four lines start at 48.5, 52.5, 56.5 and 60.5 and end at 64.5, just above the rule
        // at 64.7, so there is no room for a fifth without moving the total.
        const double top = 48.5 + (k - 1) * 4;
        const std::size_t index = static_cast<std::size_t>(k - 1);
        block.AddText("imposto" + std::to_string(k), 0, top, 62, 4)
            .SetFont(7)
            .SetText([index, notaFiscal](const TPrintContext& c) {
                // The three items of a line each ask LinhasReceita for the same index, which keeps
                // description, reference and value on the same revenue. It is worked out while
                // printing because the answer depends on the current slip.
                const int rec = LinhasReceita(c, notaFiscal)[index];
                return rec == 0 ? std::string() : Texto(c, "REC" + std::to_string(rec) + "_DESCRICAO");
            });
        block.AddText("referencia" + std::to_string(k), 62, top, 20, 4)
            .SetFont(7)
            .Align(THAlign::Right)
            .SetText([index, notaFiscal](const TPrintContext& c) {
                const int rec = LinhasReceita(c, notaFiscal)[index];
                return rec == 0 ? std::string() : Referencia(c, rec, notaFiscal);
            });
        block.AddText("valor" + std::to_string(k), 82, top, 26, 4)
            .SetFont(7)
            .Align(THAlign::Right)
            .SetText([index, notaFiscal](const TPrintContext& c) {
                const int rec = LinhasReceita(c, notaFiscal)[index];
                return rec == 0 ? std::string()
                                : Numero(c, "REC" + std::to_string(rec) + "_VALOR",
                                         notaFiscal ? "#,0.00" : "###,###,##0.00");
            });
    }
    block.AddLine("lnTotalImpostos", 0, 64.7, 108, 0);
    block.AddText("mTotalImpostosRot", 0, 65, 62, 4, "TOTAL").SetFont(7, true);
    block.AddText("valor_total_impostos", 82, 65, 26, 4)
        .SetFont(7, true)
        .Align(THAlign::Right)
        .SetText([](const TPrintContext& c) { return Numero(c, "VALOR_TOTAL", "###,###,##0.00"); });

    block.AddText("mValorTotal", 112, 44, width - 112, 4.5, "VALOR TOTAL: R$ [VALOR_TOTAL|#,0.00]")
        .SetFont(8, true)
        .Align(THAlign::Right);
    block.AddText("mObservacaoRot", 112, 49, width - 112, 3.5, "Sr. Contribuinte").SetFont(6.5, true);
    block.AddText("memo_observacao", 112, 52.5, width - 112, 14)
        .SetFont(5.5)
        .SetText([AOrigem](const TPrintContext& c) { return Observacao(c, AOrigem); });
    TReportItem& historico = block.AddText("memo_historico", 112, 67, 54, 4, "[OBSERVACAO]");
    historico.SetFont(5.5);
    // The slip's own remark is shown only when the slip is printed by itself; the slips of the
    // other documents name their origin in the notes instead.
    historico.Visible = AOrigem == TOrigemDAM::DAM;

    // The occupancy certificate's layout names its typed line and barcode by what they are; the others keep
    // the names their layouts always had.
    const bool habite = AOrigem == TOrigemDAM::Habite;
    // The names are kept in variables because the handler below finds the items by name; both
    // places must use the same ones.
    const std::string linhaDigitavel = habite ? "linha_digitavel" : "Memo140";
    const std::string barra = habite ? "barra" : "BarCode1";
    block.AddText(linhaDigitavel, 0, 70, 120, 5, "[LINHA_DIGITAVEL]").SetFont(9, true);
    block.AddBarcode2of5(barra, 0, 76, 103, 13, "[CODIGO_BARRAS]");
    block.AddText("PixLabel", 112, 72, 54, 5, "Pague com Pix").SetFont(7, true).Align(THAlign::Right);
    block.AddQRCode("PixQRCode", width - 22, 68, 22, "[PIX_QRCODE]");

    // A child of the copy's band, so it is printed right after each copy and can hold the line
    // along which the sheet is cut.
    TBand& corte = block.AddChild("ChildCorteDAM", 5);
    corte.AddLine("lnCorte", 0, 2.5, width, 0).LineWidth = 0.1;
    corte.AddText("mCorte", width - 30, 0, 30, 2.5, "corte aqui").SetFont(5).Align(THAlign::Right);

    // Counts the copies printed across all slips. It is shared because the three handlers that use
    // it run after this method has returned.
    auto contador = std::make_shared<int>(0);
    // Keeps a start handler that was set before this page was added, and the new handler calls it
    // after the reset. Without the reset, a second run after one slip would begin at 4 and break
    // the page before its first copy.
    auto chained = AReport.OnStartReport;
    AReport.OnStartReport = [contador, chained](TReport& r) {
        *contador = 0;
        if (chained)
            chained(r);
    };
    // Runs before each copy and sets up the shared items for it. The counter is raised here, and
    // the cut band, printed afterwards, relies on the new value.
    block.OnBeforePrint = [contador, linhaDigitavel, barra](TBandContext& c) {
        const int n = ++*contador;
        // Turns the running count into copy 1 to 3: count 4 gives ((4 - 1) % 3) + 1 = 1, the first
        // copy of the second slip.
        const int via = ((n - 1) % 3) + 1;
        const bool separadas = VariavelVerdadeira(c, "vias_dam_separadas");
        // With separate copies, each one after the first starts a page; otherwise only the first
        // copy of a further slip does. The test on n avoids a blank page at the start.
        if (n > 1 && (separadas || via == 1))
            c.NewPage();
        static const char* const labels[] = {"1ª Via \n(Contribuinte)", "2ª Via \n(Banco)",
                                             "3ª Via \n(Prefeitura)"};
        TReport& report = c.Report();
        report.Item("mVia").Text = labels[via - 1];
        // Visibility is set for every copy, in both directions, because the items are reused: a
        // slip without a barcode or Pix code must not leave them hidden for the next slip.
        const bool barcode = !Texto(c, "CODIGO_BARRAS").empty();
        report.Item(linhaDigitavel).Visible = barcode;
        report.Item(barra).Visible = barcode;
        const bool pix = !Texto(c, "PIX_QRCODE").empty();
        report.Item("PixLabel").Visible = pix;
        report.Item("PixQRCode").Visible = pix;
    };
    corte.OnBeforePrint = [contador](TBandContext& c) {
        // No cut line is needed when each copy has its own sheet, nor after the third copy, which
        // ends the sheet.
        if (VariavelVerdadeira(c, "vias_dam_separadas") || *contador % 3 == 0)
            c.Skip();
    };
    return page;
}

// Lays a large grey text over the whole page until the slip is paid. The flag and the text are
// given as column names of frParametros, without the qualifier.
void AdicionarMarcaDagua(TReportPage& APage, std::string AFlag, std::string ATexto, std::string ADataSetDAM,
                         bool ASempreVisivel) {
    // The height is taken from the page as it stands, so paper size and margins must be set before
    // this call.
    const double height = APage.PaperHeight - APage.MarginTop - APage.MarginBottom;
    TBand& overlay = APage.AddBand(TBandKind::Overlay, "Overlay" + APage.Name(), height);
    TReportItem& text =
        overlay.AddText("memo_marca_dagua_" + APage.Name(), 0, 0, APage.PrintableWidth(), height);
    text.SetFont(50, true).Align(THAlign::Center, TVAlign::Center);
    text.Font.Color = 0xC8C8C8;
    // Shown when the flag is "S" and the slip's status isn't "P". A null status reads as empty and
    // so counts as unpaid. The names are copied into the lambda, since it is evaluated long after
    // the parameters are gone.
    const auto condicao = [AFlag = "frParametros." + AFlag, ADataSetDAM](const TPrintContext& c) {
        return Sim(c, AFlag) && Texto(c, ADataSetDAM + ".STATUS") != "P";
    };
    text.SetText([condicao, ATexto = "frParametros." + ATexto](const TPrintContext& c) {
        return condicao(c) ? Texto(c, ATexto) : std::string();
    });
    // With ASempreVisivel false the whole band is skipped once the condition fails; with true it
    // is still printed, but with an empty text.
    if (!ASempreVisivel)
        overlay.OnBeforePrint = [condicao](TBandContext& c) {
            if (!condicao(c))
                c.Skip();
        };
}

// Adds a section heading from the left edge: bold text on a grey fill with a frame, and a fixed
// height of 4.5 that callers must allow for below ATop.
TReportItem& Secao(TBand& ABand, std::string AName, double ATop, std::string AText, double AWidth,
                   double ASize) {
    TReportItem& item = ABand.AddText(std::move(AName), 0, ATop, AWidth, 4.5, std::move(AText));
    item.SetFont(ASize, true);
    item.FillColor = 0xE6E6E6;
    item.SetFrame();
    return item;
}

// Adds two signature lines side by side, each with the text of a frParametros column under it.
// ACampo1 and ACampo2 are bare column names, and APrefixo must be unique in the report because the
// item names are built from it.
void AdicionarAssinaturas(TBand& ABand, double ATop, std::string_view APrefixo, std::string_view ACampo1,
                          std::string_view ACampo2) {
    // The widths assume a printable width of 190: two lines of 80 leave a gap of 30, so the second
    // starts at 110 and ends at the right edge.
    const double width = 80, gap = 190 - 2 * width;
    const std::string prefix(APrefixo);
    for (int i = 0; i < 2; ++i) {
        const double left = i == 0 ? 0 : width + gap;
        const std::string field(i == 0 ? ACampo1 : ACampo2);
        ABand.AddLine(prefix + "Linha" + std::to_string(i + 1), left, ATop, width, 0);
        // The text begins 0.5 below the line and is 8 high, so the next item in the band should
        // start at least 8.5 below ATop.
        ABand
            .AddText(prefix + std::to_string(i + 1), left, ATop + 0.5, width, 8,
                     "[frParametros." + field + "]")
            .SetFont(7)
            .Align(THAlign::Center);
    }
}

} // namespace Zuv::Reports::Documentos

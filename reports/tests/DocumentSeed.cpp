// Rows the document tests print.
#include "DocumentSeed.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include "Platform.Db.Query.h"
#include "Platform.Db.Testing.h"
#include "Platform.Report.Fonts.h"
#include "Platform.Report.Testing.h"
#include "Zuv.Reports.Registration.h"
#include "Zuv.Reports.Testing.h"

namespace DocumentSeed {

using Platform::Rtl::TValue;
namespace T = Zuv::Reports::Testing;

namespace {

// Turns an empty text into a database null, so a test leaves out an amount or a code by leaving
// its field empty.
TValue Nullable(const std::string& AText) {
    return AText.empty() ? TValue() : TValue(AText);
}

} // namespace

// Seeds in two parts: the municipality's header data on each call, because other tests change it,
// and the service, taxpayer and revenues once per process.
void SeedCommon() {
    // The header's rows every time: the tests of other suites in the same process (in whatever order the
    // build registers them) change the municipality's parameters and its state.
    T::Exec("update tb_parametros set nome = 'PREFEITURA MUNICIPAL DE SÃO JOÃO', cnpj = '12345678000195', "
            "id_logradouro = 1, id_bairro = 1, logomarca1 = null, logomarca2 = null, "
            "slogan_prefeito = 'Trabalho e Coração'");
    // The state is reached through the city of street 1, the same street the parameters above
    // point to, and prints as "ESTADO DO SERGIPE".
    T::Exec("update tc_cidade set uf = 'SE' where id_cidade = (select id_cidade from tb_logradouro where "
            "id_logradouro = 1)");
    static std::once_flag once;
    // If a statement throws, call_once does not count the run as done, and the next test's set-up
    // tries again.
    std::call_once(once, [] {
        // The service comes before the taxpayer because the taxpayer's row refers to service
        // 90001.
        T::Exec("update or insert into tb_servico (id_servico, descricao, iss_aliquota, inss_cobranca, "
                "taxa_cobranca, "
                "reducao_base_calculo) values (90001, 'SERVIÇOS DE INFORMÁTICA', 2, 'N', 'N', 0) matching "
                "(id_servico)");
        // The document number is stored as bare digits; the punctuation that tests expect,
        // 11.222.333/0001-81, is added when printing.
        T::Exec(
            "update or insert into tb_contribuinte (id_contribuinte, tipo, cpf_cnpj, nome, cep, "
            "endereco_numero, "
            "id_logradouro, id_bairro, regime_tributacao, id_servico, status) values (:id, 'J', "
            "'11222333000181', "
            "'José Conceição Ação Ltda', '49000000', '12', 1, 1, 7, 90001, '02') matching (id_contribuinte)",
            {TValue(Contribuinte)});
        const char* const receitas[] = {"ISS Próprio", "Taxa de Expediente", "Taxa de Licença",
                                        "Multa Fiscal"};
        // The ids are consecutive from Receita1, so the order of the names matters: index 2 gives
        // Receita3 the name "Taxa de Licença", which the slip tests expect.
        for (int i = 0; i < 4; ++i)
            T::Exec("update or insert into tb_receita (id_receita, descricao, valor, possui_teto) values "
                    "(:id, :descricao, 0, 'N') "
                    "matching (id_receita)",
                    {TValue(Receita1 + i), TValue(std::string(receitas[i]))});
    });
}

void TDocumentTest::SetUp() {
    T::PrepareDesktop();
    Zuv::Reports::RegisterReportsClasses();
    SeedCommon();
}

// Hands over the report shown since the last call and empties the list. It uses EXPECT because the
// fatal assertions cannot be used in a function that returns a value; after a failure the caller
// gets null if nothing was shown, or the newest of several.
Platform::Report::TPreparedReportPtr TDocumentTest::Last() {
    EXPECT_EQ(FShown.Reports.size(), 1u);
    auto report = FShown.Reports.empty() ? nullptr : FShown.Reports.back();
    FShown.Reports.clear();
    return report;
}

// Replaces the slip with this id: the old row is deleted, the new one starts with a print counter
// of 0, and then each used revenue slot is filled by its own update.
void InsertDam(const RDam& ADam) {
    T::Exec("delete from tb_dam where id_dam = :id", {TValue(ADam.Id)});
    // The pix flag is derived from the payload, "S" when there is one and "N" otherwise, so the
    // two cannot disagree. Base, rate and issue date are the same for each slip.
    T::Exec("insert into tb_dam (id_dam, id_tipo_dam, id_documento, status, codigo_barras, linha_digitavel, "
            "pix_qrcode, parcela_num, parcela_qtd, base_calculo_valor, base_calculo_aliquota, valor_total, "
            "multa, "
            "juros, multa_aplicada, observacao, id_contribuinte, data_lancamento, data_vencimento, "
            "qtd_impressao, pix) "
            "values (:id, :tipo, :documento, :status, :barras, :linha, :pix, :parcela, :parcelas, 1000, 5, "
            ":valor, :multa, :juros, :aplicada, :observacao, :contribuinte, date '2026-03-01', "
            ":vencimento, 0, :temPix)",
            {TValue(ADam.Id), TValue(ADam.Tipo), TValue(ADam.Documento), TValue(ADam.Status),
             Nullable(ADam.CodigoBarras), Nullable(ADam.LinhaDigitavel), Nullable(ADam.Pix),
             TValue(ADam.Parcela), TValue(ADam.Parcelas), TValue(ADam.Valor), Nullable(ADam.Multa),
             Nullable(ADam.Juros), Nullable(ADam.MultaAplicada), Nullable(ADam.Observacao),
             TValue(Contribuinte), TValue(VencimentoDam()),
             TValue(std::string(ADam.Pix.empty() ? "N" : "S"))});
    for (std::size_t i = 0; i < ADam.Receitas.size(); ++i) {
        const auto& rec = ADam.Receitas[i];
        // An unused slot is skipped and not closed up, so its columns keep their defaults and the
        // gap reaches the report, which has to pack the lines itself.
        if (rec.Id == 0)
            continue;
        // Slots are numbered from 1 in the column names, so index 2 writes rec3_id and its
        // companions. Column names cannot be parameters, so only this prefix is joined into the
        // SQL and the values stay bound.
        const std::string p = "rec" + std::to_string(i + 1);
        T::Exec(
            "update tb_dam set " + p + "_id = :rid, " + p + "_tipo_valor = :tipo, " + p +
                "_referencia = :referencia, " + p + "_valor = :valor where id_dam = :id",
            {TValue(rec.Id), TValue(rec.Tipo), Nullable(rec.Referencia), TValue(rec.Valor), TValue(ADam.Id)});
    }
}

// The one due date for both the stored row and the generated codes, so the printed date and the
// codes agree.
Platform::Rtl::TDateTime VencimentoDam() {
    return Platform::Rtl::EncodeDate(2026, 3, 10);
}

// Fills in barcode, typed line and Pix payload from the slip's id and value, which must therefore
// be final. The value has to be decimal text that TDecimal can parse.
void ComCodigos(RDam& ADam, const Zuv::Dam::Testing::RConvenioArrecadacao& AConvenio, bool APix) {
    const auto codigos = Zuv::Dam::Testing::CodigosDam(ADam.Id, Platform::Rtl::TDecimal::Parse(ADam.Valor),
                                                       VencimentoDam(), AConvenio, APix);
    ADam.CodigoBarras = codigos.CodigoBarras;
    ADam.LinhaDigitavel = codigos.LinhaDigitavel;
    ADam.Pix = codigos.Pix;
}

int QtdImpressao(int AIdDam) {
    auto connection = T::ConnectDatabase();
    auto query = connection->CreateQuery();
    query->SetSQLText("select qtd_impressao from tb_dam where id_dam = :id");
    query->Params().ParamByName("id").SetValue(TValue(AIdDam));
    query->Open();
    // A missing row gives -1, which no test can mistake for a slip printed zero times.
    return query->Eof() ? -1 : query->FieldByName("QTD_IMPRESSAO").AsInteger();
}

std::string Text(const Platform::Report::TPreparedReportPtr& AReport, const std::string& AObject) {
    const auto items = AReport->FindItems(AObject);
    return items.empty() ? std::string("<none>") : items.front()->Text;
}

std::vector<std::string> Texts(const Platform::Report::TPreparedReportPtr& AReport,
                               const std::string& AObject) {
    std::vector<std::string> out;
    for (const auto* item : AReport->FindItems(AObject))
        out.push_back(item->Text);
    return out;
}

std::size_t Count(const Platform::Report::TPreparedReportPtr& AReport, const std::string& AObject) {
    return AReport->FindItems(AObject).size();
}

// Page indexes start at 0 and repeat for each item found: two items on the first page and one on
// the third give 0, 0, 2.
std::vector<std::size_t> Paginas(const Platform::Report::TPreparedReportPtr& AReport,
                                 const std::string& AObject) {
    std::vector<std::size_t> paginas;
    for (std::size_t p = 0; p < AReport->Pages.size(); ++p)
        for (const auto& item : AReport->Pages[p].Items)
            if (item.Name == AObject)
                paginas.push_back(p);
    return paginas;
}

namespace {

// A rectangle in page coordinates. It counts as empty when its sides meet or cross, which happens
// for an empty text and for one clipped away entirely.
struct RArea {
    double Left, Top, Right, Bottom;
    bool Empty() const { return Right <= Left || Bottom <= Top; }
};

// Where an item prints: a text from its first line's top to its last line's bottom and across its widest
// line, placed by its alignment; a barcode or QR code over its whole box.
RArea Printed(const Platform::Report::TPreparedItem& AItem) {
    using Platform::Report::THAlign;
    using Platform::Report::TItemKind;
    using Platform::Report::TVAlign;
    RArea area{AItem.Left, AItem.Top, AItem.Left + AItem.Width, AItem.Top + AItem.Height};
    if (AItem.Kind != TItemKind::Text && AItem.Kind != TItemKind::Hyperlink)
        return area;
    if (AItem.Text.empty())
        return {0, 0, 0, 0};
    double width = 0;
    std::size_t lines = 0;
    // Walks the lines: "a\nb" has size 3, so the starts are 0 and 2, then 4 ends the loop with two
    // lines counted. The min turns a failed search into the end of the text, and a final line
    // break counts as one more empty line.
    for (std::size_t at = 0; at <= AItem.Text.size(); ++lines) {
        const std::size_t end = std::min(AItem.Text.find('\n', at), AItem.Text.size());
        width = std::max(width, Platform::Report::TextWidthMm(AItem.Font, AItem.Text.substr(at, end - at)));
        at = end + 1;
    }
    // A line height set on the item wins; otherwise the height comes from the font.
    const double height =
        (AItem.LineHeight > 0 ? AItem.LineHeight : Platform::Report::LineHeightMm(AItem.Font)) *
        static_cast<double>(lines);
    // The text is placed inside the padding: in a box 50 wide with padding 1, a text 20 wide
    // starts at 1 when left-aligned, at 15 when centred and at 29 when right-aligned.
    const double inner = AItem.Width - 2 * AItem.Padding;
    const double left = AItem.HAlign == THAlign::Right    ? AItem.Left + AItem.Padding + inner - width
                        : AItem.HAlign == THAlign::Center ? AItem.Left + AItem.Padding + (inner - width) / 2
                                                          : AItem.Left + AItem.Padding;
    const double innerHeight = AItem.Height - 2 * AItem.Padding;
    const double top = AItem.VAlign == TVAlign::Bottom ? AItem.Top + AItem.Padding + innerHeight - height
                       : AItem.VAlign == TVAlign::Center
                           ? AItem.Top + AItem.Padding + (innerHeight - height) / 2
                           : AItem.Top + AItem.Padding;
    // What a box clips does not print.
    return {std::max(left, area.Left), std::max(top, area.Top), std::min(left + width, area.Right),
            std::min(top + height, area.Bottom)};
}

} // namespace

// Lists the texts whose printed area overlaps an item named AObject on the same page, as name@page
// with pages counted from 1. An empty list means nothing prints over the object.
std::vector<std::string> Crossing(const Platform::Report::TPreparedReportPtr& AReport,
                                  const std::string& AObject) {
    using Platform::Report::TItemKind;
    std::vector<std::string> crossing;
    for (std::size_t p = 0; p < AReport->Pages.size(); ++p) {
        const auto& items = AReport->Pages[p].Items;
        for (const auto& item : items) {
            if (item.Name != AObject)
                continue;
            const RArea a = Printed(item);
            for (const auto& other : items) {
                // The item is skipped by its address and not by its name, so a second item with
                // the same name is still compared.
                if (&other == &item || (other.Kind != TItemKind::Text && other.Kind != TItemKind::Hyperlink))
                    continue;
                const RArea b = Printed(other);
                // The strict comparisons let areas share an edge without crossing. Empty areas are
                // ruled out separately, because a line of no width inside another area would pass
                // the four comparisons.
                if (!a.Empty() && !b.Empty() && a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom &&
                    b.Top < a.Bottom)
                    crossing.push_back(other.Name + "@" + std::to_string(p + 1));
            }
        }
    }
    return crossing;
}

// A missing tool is a failure and not a skip, so the PDF checks cannot drop out of a run
// unnoticed.
void RequireTools() {
    for (const char* tool : {"pdftotext", "pdftoppm", "zbarimg"})
        if (!Platform::Report::Testing::HasProgram(tool))
            GTEST_FAIL() << tool
                         << " is missing: scripts/install-deps.sh installs poppler-utils and zbar-tools";
}

std::string PdfText(const std::string& APdf) {
    int code = 0;
    // The layout option keeps the text in its columns, and the dash sends it to standard output,
    // where RunCommand collects it.
    std::string text = Platform::Report::Testing::RunCommand("pdftotext -layout '" + APdf + "' -", &code);
    EXPECT_EQ(code, 0) << APdf;
    return text;
}

std::vector<Zuv::Dam::Testing::RPaginaPdf> PdfCodes(const std::string& APdf) {
    auto pages = Zuv::Dam::Testing::LerPdf(APdf);
    const auto problems = Zuv::Dam::Testing::ProblemasDasPaginas(pages);
    std::string texts;
    // The page texts are gathered only when there are problems, to be shown in the failure
    // message.
    for (std::size_t p = 0; p < pages.size() && !problems.empty(); ++p)
        texts += "--- page " + std::to_string(p + 1) + "\n" + pages[p].Texto;
    EXPECT_EQ(problems, std::vector<std::string>{}) << APdf << "\n" << texts;
    return pages;
}

// Takes the list by value, so the caller's own order is left alone.
std::vector<std::string> Sorted(std::vector<std::string> AValues) {
    std::sort(AValues.begin(), AValues.end());
    return AValues;
}

std::vector<std::string> Distinct(std::vector<std::string> AValues) {
    AValues = Sorted(std::move(AValues));
    // unique removes only neighbouring duplicates, which is why the list is sorted first: b, a, b
    // becomes a, b, b and then a, b.
    AValues.erase(std::unique(AValues.begin(), AValues.end()), AValues.end());
    return AValues;
}

} // namespace DocumentSeed

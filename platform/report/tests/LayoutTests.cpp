// The layout into prepared pages: groups with page numbers and totals, split memos, keep-together groups,
// details, hooks, and the errors that name the object at fault.
#include <gtest/gtest.h>
#include "Platform.Report.Fonts.h"
#include "Platform.Report.Template.h"
#include "Platform.Report.Testing.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Rtl.Decimal.h"

using namespace Platform::Report;
using Platform::Rtl::TDecimal;

namespace {

// Rows "GRUPO", "NOME", "VALOR": per group the given count, values 1,00 .. n,00 plus the group's number / 10.
std::shared_ptr<TRowSet> Items(const std::vector<std::pair<std::string, int>>& AGroups) {
    // The order of the AddField calls is the order in which AppendRow takes its values below:
    // GRUPO, NOME, VALOR. The calculated DOBRO gets no value there.
    auto set = std::make_shared<TRowSet>("frItens");
    set->AddField("GRUPO", TFieldKind::Text)
        .AddField("NOME", TFieldKind::Text)
        .AddField("VALOR", TFieldKind::Decimal);
    // Worked out from the row's own VALOR through the row reference, so a VALOR of 1,10 reads as a
    // DOBRO of 2,20.
    set->AddCalculated("DOBRO", TFieldKind::Decimal,
                       [](const TRowRef& r) { return TValue(r["VALOR"].AsDecimal() * TDecimal(2)); });
    // FromUnscaled(i * 100 + 10, 2) is i + 0,10 in every group: row 1 holds 1,10 and row 30 holds
    // 30,10. Rows of one group are appended side by side, which lets the layout open each group
    // once. An empty list leaves a set with fields and no rows.
    for (const auto& [group, count] : AGroups)
        for (int i = 1; i <= count; ++i)
            set->AppendRow({TValue(group), TValue(group + " item " + std::to_string(i)),
                            TValue(TDecimal::FromUnscaled(i * 100 + 10, 2))});
    return set;
}

// Page header with both page counts, a group per GRUPO with its footer total, and the report summary.
std::unique_ptr<TReport> GroupedListing(std::shared_ptr<TRowSet> AItems, bool ANewPagePerGroup,
                                        bool AKeepTogether) {
    // The heights given to the bands here (10 for the headers and the summary, 8 for a row and the
    // group footer) are the terms of the page arithmetic in the tests. Changing one moves the page
    // breaks they expect.
    auto report = std::make_unique<TReport>("frxItens");
    report->AddDataSet(std::move(AItems));
    TReportPage& page = report->AddPage("Page1");
    TBand& header = page.AddBand(TBandKind::PageHeader, "PageHeader1", 10);
    // The total stands on page 1 although the later pages are laid out after it, so its text can
    // be completed only once the number of pages is known.
    header.AddText("mPagina", 0, 0, 90, 5, "Página: [Page#] de [TotalPages#]");
    header.AddText("mGrupoPagina", 100, 0, 90, 5, "Folha do grupo: [GroupPage#]/[GroupPages#]");
    TBand& data = page.AddMasterData("MasterData1", 8, "frItens");
    data.AddText("mNome", 0, 0, 100, 6, "[NOME]");
    data.AddText("mValor", 100, 0, 40, 6, "[VALOR|#,0.00]").Align(THAlign::Right);
    // Names the row set in front of the field, while the two memos above use the bare field name
    // and take it from the band's own row set.
    data.AddText("mDobro", 140, 0, 40, 6, "[frItens.DOBRO|#,0.00]");
    TBand& group = data.AddGroup("GroupHeader1", 10, "GRUPO");
    // New page and fresh numbering go together: with both on, each group counts its pages from 1;
    // with both off, groups share pages and the keep-together flag decides where a group begins.
    group.StartNewPage = ANewPagePerGroup;
    group.ResetPageNumbers = ANewPagePerGroup;
    group.KeepTogether = AKeepTogether;
    group.AddText("mGrupo", 0, 0, 150, 6, "Grupo [GRUPO] ([GroupPage#] de [GroupPages#])");
    TBand& footer = group.AddFooter("GroupFooter1", 8);
    footer.AddText("mTotalGrupo", 0, 0, 150, 6, "Total  ==>  [TotalGrupo|#,0.00] em [ItensGrupo] itens");
    TBand& summary = page.AddBand(TBandKind::ReportSummary, "ReportSummary1", 10);
    summary.AddText("mTotal", 0, 0, 150, 6, "VALOR TOTAL: [TotalGeral|#,0.00]");
    // The last argument names the group whose rows are totalled, so this sum starts again with
    // each group. TotalGeral below has no such argument and runs over the whole report: 468,00 and
    // 1.280,00 per group, 1.748,00 in all.
    report->AddSum("TotalGrupo", "MasterData1", "VALOR", "GroupHeader1");
    report->AddCount("ItensGrupo", "MasterData1", "GroupHeader1");
    report->AddSum("TotalGeral", "MasterData1", "VALOR");
    return report;
}

// Copies the texts of the items with this name, in the order FindItems gives them. The tests
// compare whole lists, so a missing, repeated or misplaced item fails as well as a wrong text.
std::vector<std::string> Texts(const TPreparedReport& AReport, const std::string& AName) {
    std::vector<std::string> texts;
    for (const TPreparedItem* item : AReport.FindItems(AName))
        texts.push_back(item->Text);
    return texts;
}

// The page (1-based) of the first item whose text is AText, or begins with it when APrefix; 0 when none.
int PageOf(const TPreparedReport& AReport, const std::string& AText, bool APrefix = false) {
    // The index counts from 0 and the result from 1, which leaves 0 free for "not found". For a
    // prefix, rfind with position 0 looks at the start of the text alone, so a match further
    // inside does not count.
    for (std::size_t i = 0; i < AReport.Pages.size(); ++i)
        for (const auto& item : AReport.Pages[i].Items)
            if (APrefix ? item.Text.rfind(AText, 0) == 0 : item.Text == AText)
                return static_cast<int>(i) + 1;
    return 0;
}

} // namespace

// Group B shows the break inside a group: its header and 32 rows take 10 + 32 x 8 = 266 of the 267
// mm, and the other 18 rows go to page 3 with the group footer and the summary. Group A's 9 mm
// left over stay blank, since B must start a page.
TEST(ReportLayout, TwoGroupsGivePageNumbersGroupPagesAndTotals) {
    // Body: 297 - 20 - 10 = 267 mm. Group A: 10 + 30 x 8 + 8 = 258 mm (one page); group B: 10 + 50 x 8 + 8
    // (two pages), each group on a page of its own.
    auto report = GroupedListing(Items({{"A", 30}, {"B", 50}}), true, false);
    const TPreparedReportPtr prepared = report->Prepare();
    ASSERT_EQ(prepared->Pages.size(), 3u);
    EXPECT_EQ(Texts(*prepared, "mPagina"),
              (std::vector<std::string>{"Página: 1 de 3", "Página: 2 de 3", "Página: 3 de 3"}));
    // The page header is laid out before the rows of its page, yet it must already show the number
    // and count of the group that begins there. Group B therefore reads 1/2 and then 2/2, not 2
    // and 3.
    EXPECT_EQ(
        Texts(*prepared, "mGrupoPagina"),
        (std::vector<std::string>{"Folha do grupo: 1/1", "Folha do grupo: 1/2", "Folha do grupo: 2/2"}));
    // Two texts for three pages: the group header is printed once per group and is not repeated
    // where group B runs on to page 3.
    EXPECT_EQ(Texts(*prepared, "mGrupo"), (std::vector<std::string>{"Grupo A (1 de 1)", "Grupo B (1 de 2)"}));
    // A: 30 x 0,10 + (1 + ... + 30) = 468,00; B: 50 x 0,10 + 1275 = 1.280,00.
    EXPECT_EQ(
        Texts(*prepared, "mTotalGrupo"),
        (std::vector<std::string>{"Total  ==>  468,00 em 30 itens", "Total  ==>  1.280,00 em 50 itens"}));
    EXPECT_EQ(Texts(*prepared, "mTotal"), std::vector<std::string>{"VALOR TOTAL: 1.748,00"});
    // The pages are checked apart from the texts: group B opens on page 2 and its footer falls on
    // page 3, after its last row.
    EXPECT_EQ(PageOf(*prepared, "Total  ==>  1.280,00 em 50 itens"), 3);
    EXPECT_EQ(PageOf(*prepared, "B item 1"), 2);
    // First row of group A: 2 x 1,10.
    EXPECT_EQ(Texts(*prepared, "mDobro").front(), "2,20");
    // Rows follow one another without overlapping, inside the body.
    double last = 0;
    // Pages[1] is the first page of group B. The rows must come in order from top to bottom, and
    // none may end below 287 mm, which is the 297 mm page less the 10 mm bottom margin.
    for (const auto& item : prepared->Pages[1].Items)
        if (item.Name == "mNome") {
            EXPECT_GT(item.Top, last);
            EXPECT_LE(item.Top + item.Height, 287.0);
            last = item.Top;
        }
}

// With no rows no group opens, so neither its header nor a new page comes of it, but the page
// header and the summary still print. The sum over nothing is 0,00 and not an empty text.
TEST(ReportLayout, AnEmptyRowSetPrintsTheFrameWithZeroTotals) {
    auto report = GroupedListing(Items({}), true, false);
    const TPreparedReportPtr prepared = report->Prepare();
    ASSERT_EQ(prepared->Pages.size(), 1u);
    EXPECT_EQ(Texts(*prepared, "mPagina"), std::vector<std::string>{"Página: 1 de 1"});
    EXPECT_TRUE(Texts(*prepared, "mGrupo").empty());
    EXPECT_EQ(Texts(*prepared, "mTotal"), std::vector<std::string>{"VALOR TOTAL: 0,00"});
}

// Without the flag the group starts where it stands: its header and four rows take 10 + 4 x 8 = 42
// of the 49 mm, and the fifth row would need 50. With the flag all 98 mm go to page 2. Both ways
// give two pages, so it is the place of the header and of row 1 that tells them apart.
TEST(ReportLayout, AKeepTogetherGroupMovesWholeToTheNextPage) {
    // Group 1: 10 + 25 x 8 + 8 = 218 mm, leaving 49 mm; group 2 needs 10 + 10 x 8 + 8 = 98 mm.
    for (const bool keep : {true, false}) {
        auto report = GroupedListing(Items({{"G1", 25}, {"G2", 10}}), false, keep);
        const TPreparedReportPtr prepared = report->Prepare();
        ASSERT_EQ(prepared->Pages.size(), 2u) << keep;
        // Searched by its beginning, because the header's text goes on with the group's page
        // numbers.
        EXPECT_EQ(PageOf(*prepared, "Grupo G2", true), keep ? 2 : 1) << keep;
        EXPECT_EQ(PageOf(*prepared, "G2 item 1"), keep ? 2 : 1) << keep;
        EXPECT_EQ(PageOf(*prepared, "G2 item 10"), 2) << keep;
        EXPECT_EQ(Texts(*prepared, "mPagina"),
                  (std::vector<std::string>{"Página: 1 de 2", "Página: 2 de 2"}));
        // 10 x 0,10 + (1 + ... + 10) = 56,00. The move to the next page must not count a row
        // twice, nor drop one from the total.
        EXPECT_EQ(Texts(*prepared, "mTotalGrupo").back(), "Total  ==>  56,00 em 10 itens");
        // The page footer and header are not left twice on the first page by the move.
        EXPECT_EQ(prepared->FindText(0, "Página:").size(), 1u);
    }
}

// Rebuilding the source from the printed parts is the heart of this test: a line lost, repeated or
// changed at a page break makes the joined text differ.
TEST(ReportLayout, AMemoLongerThanAPageStretchesAndSplitsWithoutLosingLines) {
    auto report = std::make_unique<TReport>("frxMemo");
    auto set = std::make_shared<TRowSet>("frTexto");
    set->AddField("TEXTO", TFieldKind::Text);
    std::string text;
    // The line break goes before each line but the first, so the text has no break at its end and
    // can be compared exactly with the joined parts.
    for (int i = 1; i <= 150; ++i)
        text += (i > 1 ? "\n" : "") + std::string("Linha número ") + std::to_string(i) + " da legislação";
    set->AppendRow({TValue(text)});
    report->AddDataSet(set);
    TReportPage& page = report->AddPage("Page1");
    page.AddBand(TBandKind::PageHeader, "PageHeader1", 10).AddText("mTitulo", 0, 0, 100, 6, "LEGISLAÇÃO");
    TBand& data = page.AddMasterData("MasterData1", 10, "frTexto");
    data.AddText("mTexto", 0, 0, 190, 6, "[TEXTO]").SetStretch();
    // Designed at 7 mm, just under the 6 mm box of the memo above. Once the memo stretches, this
    // object has to move down or it would print over the memo's lines.
    data.AddText("mDepois", 0, 7, 190, 6, "Fim do texto");
    const TPreparedReportPtr prepared = report->Prepare();
    ASSERT_GE(prepared->Pages.size(), 2u);
    std::string joined;
    // A page break takes the place of one line break of the text, so the parts are joined with a
    // single "\n". The first part gets none before it.
    for (const TPreparedItem* part : prepared->FindItems("mTexto")) {
        joined += (joined.empty() ? "" : "\n") + part->Text;
        EXPECT_LE(part->Top + part->Height, 287.0 + 0.01);
    }
    EXPECT_EQ(joined, text);
    // Guards the loop above, which would also hold if the whole text had come out as one item.
    EXPECT_GE(prepared->FindItems("mTexto").size(), 2u);
    // The object under the memo moved down with it, after the last line.
    EXPECT_EQ(PageOf(*prepared, "Fim do texto"), static_cast<int>(prepared->Pages.size()));
    // One title per page shows that the page header is repeated on the pages that exist only
    // because the memo runs on.
    EXPECT_EQ(prepared->FindItems("mTitulo").size(), prepared->Pages.size());
}

// A text that wraps past its box never prints over the row below it: a fixed box takes it whole in a smaller
// print, or cuts it at its last line with an ellipsis when even that does not hold it; a stretched box grows
// and moves what lies under it.
TEST(ReportLayout, AWrappedTextNeverRunsOverTheRowBelowIt) {
    const std::string tll = "TLL - TAXA DE LICENÇA DE LOCALIZAÇÃO E FUNCIONAMENTO";
    std::string longo;
    for (int i = 0; i < 12; ++i)
        longo += (i ? " " : "") + tll;
    // The four outcomes the switch below checks: text and size unchanged, printed smaller, cut
    // with an ellipsis, or box grown.
    enum class TFim { Igual, Reduzido, Cortado, Crescido };
    struct Case {
        const char* Name;
        std::string Text;
        double Height;
        bool Stretch;
        TFim Fim;
    };
    const Case cases[] = {
        {"a line that fits", "TAXA DE EXPEDIENTE", 4, false, TFim::Igual},
        {"two lines in a box of two", "ISS PRÓPRIO\nTAXA DE EXPEDIENTE", 8.5, false, TFim::Igual},
        {"a name wider than its row", tll, 4, false, TFim::Reduzido},
        {"a text far longer than its box", longo, 8, false, TFim::Cortado},
        {"a stretched text", longo, 4, true, TFim::Crescido},
    };
    // The prepared text carries its wraps as line breaks. Turning them back into blanks makes it
    // comparable with the source, whose words are set apart by blanks.
    const auto plano = [](const std::string& AText) {
        return Platform::Rtl::StringReplaceAll(AText, "\n", " ");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto report = std::make_unique<TReport>("frxLinhas");
        TReportPage& page = report->AddPage("Page1");
        // The band has room for the box and the 4 mm row directly under it, with no gap between
        // them, so a single line too many would reach the lower row.
        TBand& band = page.AddBand(TBandKind::ReportTitle, "ReportTitle1", c.Height + 4);
        TReportItem& texto = band.AddText("mTexto", 0, 0, 62, c.Height, c.Text).SetFont(7);
        texto.Stretch = c.Stretch;
        band.AddText("mAbaixo", 0, c.Height, 62, 4, "TAXA DE EXPEDIENTE").SetFont(7);
        const TPreparedReportPtr prepared = report->Prepare();
        // A single item means the text was not split, so the checks below see the whole of it. The
        // assertion also guards the front() call on the next line.
        ASSERT_EQ(prepared->FindItems("mTexto").size(), 1u);
        const TPreparedItem& p = *prepared->FindItems("mTexto").front();
        // FindItems returns a temporary list of pointers. The items themselves belong to the
        // prepared report, so both references stay valid after the list is gone.
        const TPreparedItem& abaixo = *prepared->FindItems("mAbaixo").front();
        const std::vector<std::string> lines = Platform::Rtl::SplitString(p.Text, "\n");
        // Height really used by the print: padding above and below plus one line height for each
        // line. It must end at or above the top of the next row, with 0.001 mm allowed for
        // rounding.
        EXPECT_LE(p.Top + 2 * p.Padding + static_cast<double>(lines.size()) * p.LineHeight,
                  abaixo.Top + 0.001)
            << p.Text;
        // Each line is measured in the font finally chosen, so a reduced print is checked at its
        // reduced size and not at the 7 that was asked for.
        for (const std::string& line : lines)
            EXPECT_LE(TextWidthMm(p.Font, line), p.Width - 2 * p.Padding + 0.001) << line;
        switch (c.Fim) {
        case TFim::Igual:
            EXPECT_EQ(p.Font.Size, 7);
            EXPECT_EQ(p.Text, c.Text);
            break;
        case TFim::Reduzido:
            // Smaller than the 7 asked for, but not below 5, and enough to bring the whole name on
            // to one line with no word lost.
            EXPECT_LT(p.Font.Size, 7);
            EXPECT_GE(p.Font.Size, 5);
            EXPECT_EQ(lines.size(), 1u);
            EXPECT_EQ(plano(p.Text), c.Text);
            break;
        case TFim::Cortado:
            // A cut text keeps its full size: the reduction is given up when it cannot hold
            // everything, not combined with the cut.
            EXPECT_EQ(p.Font.Size, 7);
            ASSERT_FALSE(lines.empty());
            // The ellipsis is one character but three bytes in UTF-8, so three bytes are compared
            // here and three taken off below.
            EXPECT_EQ(lines.back().substr(lines.back().size() - 3), "\u2026");
            // What remains without the ellipsis must be the beginning of the source text: the cut
            // may drop the end but change nothing before it.
            EXPECT_EQ(c.Text.rfind(plano(p.Text).substr(0, plano(p.Text).size() - 3), 0), 0u);
            break;
        case TFim::Crescido:
            EXPECT_EQ(p.Font.Size, 7);
            EXPECT_EQ(plano(p.Text), c.Text);
            EXPECT_GT(abaixo.Top, c.Height + 1);
            break;
        }
    }
}

// The expected page text carries the whole order: master row, detail header, then the details that
// belong to that row, before the next master row starts.
TEST(ReportLayout, DetailsFollowTheirMasterRowAndHooksDecideWhatPrints) {
    auto report = std::make_unique<TReport>("frxNotas");
    auto notas = std::make_shared<TRowSet>("frNotas");
    notas->AddField("ID", TFieldKind::Integer).AddField("CODIGO_BARRAS", TFieldKind::Text);
    notas->AppendRow({TValue(std::int64_t{1}), TValue("")});
    notas->AppendRow({TValue(std::int64_t{2}), TValue("1234")});
    auto receitas = std::make_shared<TRowSet>("frReceitas");
    receitas->AddField("ID_NOTA", TFieldKind::Integer).AddField("DESCRICAO", TFieldKind::Text);
    // The rows stand in the order 2, 1, 2 on purpose of the link: only matching ID_NOTA against ID
    // puts INSS under note 1 and ISS under note 2; reading them in sequence would not.
    receitas->AppendRow({TValue(std::int64_t{2}), TValue("ISS")});
    receitas->AppendRow({TValue(std::int64_t{1}), TValue("INSS")});
    receitas->AppendRow({TValue(std::int64_t{2}), TValue("IR")});
    report->AddDataSet(notas);
    report->AddDataSet(receitas);
    TReportPage& page = report->AddPage("Page1");
    TBand& master = page.AddMasterData("MasterData1", 8, "frNotas");
    master.AddText("mNota", 0, 0, 50, 6, "Nota [ID]");
    master.AddBarcode2of5("BarCode1", 60, 0, 60, 8, "[CODIGO_BARRAS]");
    // Runs before each master row and sets the flag both ways. Were it only switched off for note
    // 1, whose code is empty, it would stay off for note 2.
    master.OnBeforePrint = [](TBandContext& c) {
        c.Report().Item("barcode1").Visible = !c.Field("CODIGO_BARRAS").AsString().empty();
    };
    TBand& detail = master.AddDetail("DetailData1", 6, "frReceitas", "ID", "ID_NOTA");
    // The bare name comes from the detail's row; the qualified one reaches the current row of the
    // master, so the text shows which note the detail was printed under.
    detail.AddText("mReceita", 5, 0, 50, 5, "[DESCRICAO] de [frNotas.ID]");
    detail.AddHeader("DetailHeader1", 5).AddText("mCabecalho", 5, 0, 50, 5, "Receitas");
    // Skip drops this one row and leaves the others alone: IR belongs to note 2, and ISS of the
    // same note still prints.
    detail.OnBeforePrint = [](TBandContext& c) {
        if (c.Field("DESCRICAO").AsString() == "IR")
            c.Skip();
    };
    const TPreparedReportPtr prepared = report->Prepare();
    EXPECT_EQ(prepared->PageText(0), "Nota 1\nReceitas\nINSS de 1\nNota 2\nReceitas\nISS de 2\n");
    // The hidden barcode of note 1 leaves no item behind, not even an empty one, so the only
    // barcode found carries note 2's payload.
    const auto barcodes = prepared->FindItems("BarCode1");
    ASSERT_EQ(barcodes.size(), 1u);
    EXPECT_EQ(barcodes[0]->Payload, "1234");
}

// Each case adds one bad object to a fresh report and expects Prepare to raise with that object's
// name in the message, whether the bad value is a fixed text, comes from a callback or is an
// unknown name.
TEST(ReportLayout, BadPayloadsAndUnknownNamesRaiseNamingTheObject) {
    struct Case {
        std::string what;
        std::function<void(TReport&, TBand&)> build;
        std::string object;
    };
    const std::vector<Case> cases = {
        {"odd digits", [](TReport&, TBand& b) { b.AddBarcode2of5("BarCode1", 0, 0, 50, 10, "12345"); },
         "BarCode1"},
        {"letters", [](TReport&, TBand& b) { b.AddBarcode2of5("BarCode2", 0, 0, 50, 10, "12a4"); },
         "BarCode2"},
        {"odd digits from the text callback",
         [](TReport&, TBand& b) {
             // The fixed text has an even number of digits and would pass. The odd one comes from
             // the callback, so the check has to run on the value actually printed.
             b.AddBarcode2of5("BarCode3", 0, 0, 50, 10, "1234").SetText([](const TPrintContext&) {
                 return "123";
             });
         },
         "BarCode3"},
        {"QR from the text callback beyond capacity",
         [](TReport&, TBand& b) {
             b.AddQRCode("QRCode2", 0, 0, 40, "A").SetText([](const TPrintContext&) {
                 return std::string(3000, 'A');
             });
         },
         "QRCode2"},
        {"QR beyond capacity",
         [](TReport&, TBand& b) { b.AddQRCode("PixQRCode", 0, 0, 40, std::string(3000, 'A')); }, "PixQRCode"},
        {"unknown name", [](TReport&, TBand& b) { b.AddText("Memo7", 0, 0, 50, 5, "[NAO_EXISTE]"); },
         "Memo7"},
        {"unknown row set", [](TReport&, TBand& b) { b.AddText("Memo8", 0, 0, 50, 5, "[frNada.X]"); },
         "Memo8"},
    };
    // The report is new for each case, so an object left by one case cannot cause the error of the
    // next.
    for (const Case& c : cases) {
        TReport report("frxErro");
        TBand& band = report.AddPage("Page1").AddMasterData("MasterData1", 10, "");
        // Stands outside the try block: the objects must be accepted while the report is being
        // built, and the error must come from Prepare.
        c.build(report, band);
        try {
            report.Prepare();
            // Reached only when Prepare did not raise; it records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << c.what;
        } catch (const EReportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.object), std::string::npos) << c.what << ": " << e.what();
        }
    }
    TReport report("frxErro");
    report.AddPage("Page1").AddMasterData("MasterData1", 10, "").AddText("Memo1", 0, 0, 10, 5);
    // Names are found whatever their case: "Memo1" was added and "MEMO1" finds it.
    EXPECT_NO_THROW(report.Item("MEMO1"));
    try {
        report.Item("logomarca9");
        ADD_FAILURE();
    } catch (const EReportError& e) {
        EXPECT_NE(std::string(e.what()).find("logomarca9"), std::string::npos);
    }
    // The name exists but belongs to a text, so asking for it as a band raises. The next line
    // shows that pages and items share one set of names, again without regard to case.
    EXPECT_THROW(report.Band("Memo1"), EReportError);
    EXPECT_THROW(report.AddPage("memo1"), EReportError);
}

// Three states of a picture: bytes that are no image, a real JPEG, and nothing loaded. Each leaves
// its item in place, but only the first gives a warning.
TEST(ReportLayout, APictureThatIsNoImagePrintsEmptyAndWarns) {
    TReport report("frxLogo");
    TBand& band = report.AddPage("Page1").AddMasterData("MasterData1", 30, "");
    band.AddPicture("logomarca1", 0, 0, 20, 20).LoadPicture({0x01, 0x02, 0x03});
    band.AddPicture("logomarca2", 30, 0, 20, 20).LoadPicture(Testing::SampleJpeg());
    band.AddPicture("logomarca3", 60, 0, 20, 20);
    std::vector<std::string> logged;
    // The callback holds a reference to the local list, so the previous log is put back right
    // after Prepare; otherwise a later warning would write to a list that no longer exists.
    auto previous = SetReportWarningLog([&](const std::string& AText) { logged.push_back(AText); });
    const TPreparedReportPtr prepared = report.Prepare();
    SetReportWarningLog(previous);
    EXPECT_FALSE(prepared->FindItems("logomarca1").front()->Picture);
    EXPECT_TRUE(prepared->FindItems("logomarca2").front()->Picture);
    EXPECT_FALSE(prepared->FindItems("logomarca3").front()->Picture);
    // One entry, for logomarca1: the picture that was given no bytes is not worth a warning.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("logomarca1"), std::string::npos);
    EXPECT_EQ(prepared->Warnings, logged);
}

// The brackets in the user's name are the point here: a variable's value goes into the text as it
// is and is not searched again for names, or [admin] would raise as unknown.
TEST(ReportLayout, VariablesAreTypedValuesPrintedVerbatim) {
    TReport report("frxVariaveis");
    report.SetVariable("usuario", TValue("D'Ávila [admin]"));
    report.SetVariable("data1", TValue(Platform::Rtl::EncodeDate(2026, 1, 31)));
    TBand& band = report.AddPage("Page1").AddMasterData("MasterData1", 10, "");
    band.AddText("mUsuario", 0, 0, 100, 5, "Usuário: [usuario]");
    // A doubled bracket stands for a plain one, so "[[fim]" prints as "[fim]" and no name is
    // looked up.
    band.AddText("mPeriodo", 0, 5, 100, 5, "Período: [data1|dd/mm/yyyy] [[fim]");
    band.AddText("mCalculado", 0, 5, 100, 5).SetText([](const TPrintContext& c) {
        return "Olá " + c.Variable("USUARIO").AsString();
    });
    const TPreparedReportPtr prepared = report.Prepare();
    EXPECT_EQ(prepared->PageText(0),
              "Usuário: D'Ávila [admin]\nPeríodo: 31/01/2026 [fim]\nOlá D'Ávila [admin]\n");
    EXPECT_THROW(report.Variable("nada"), EReportError);
    // The preview's title reads the same variables; without a title the report's name stands.
    EXPECT_EQ(prepared->Options.Title, "frxVariaveis");
    // The title is worked out by Prepare, so a title set after the first run shows in the next
    // prepared report.
    report.PreviewOptions.Title = "Relação do período: [data1|dd/mm/yyyy] de [usuario]";
    EXPECT_EQ(report.Prepare()->Options.Title, "Relação do período: 31/01/2026 de D'Ávila [admin]");
}

// The hidden page counts neither in the numbers nor in the total: the third design page prints as
// 2/2. The two visible ones get a prepared page each, although both lines would fit on one.
TEST(ReportLayout, HiddenDesignPagesPrintNothingAndEachVisiblePageStartsAnew) {
    TReport report("frxNotaFiscal");
    for (const char* name : {"NotaFiscal", "OrdemDePagamento", "DAM"}) {
        TReportPage& page = report.AddPage(name);
        page.AddMasterData(std::string("Master") + name, 10, "")
            .AddText(std::string("m") + name, 0, 0, 100, 5, std::string(name) + " [Page#]/[TotalPages#]");
    }
    report.Page("ordemdepagamento").Visible = false;
    const TPreparedReportPtr prepared = report.Prepare();
    ASSERT_EQ(prepared->Pages.size(), 2u);
    EXPECT_EQ(prepared->PageText(0), "NotaFiscal 1/2\n");
    EXPECT_EQ(prepared->PageText(1), "DAM 2/2\n");
}

TEST(ReportLayout, ChildBandsOverlaysFootersAndBandsShownByHooks) {
    TReport report("frxNota");
    auto itens = std::make_shared<TRowSet>("frItens");
    itens->AddField("DESCRICAO", TFieldKind::Text);
    itens->AppendRow({TValue("Serviço de limpeza")});
    report.AddDataSet(itens);
    report.DeclareVariable("exibir_carimbo", TValue(false));
    TReportPage& page = report.AddPage("NotaFiscal");
    TBand& title = page.AddBand(TBandKind::ReportTitle, "ReportTitle1", 20);
    title.AddText("mTitulo", 0, 0, 100, 6, "NOTA FISCAL");
    TBand& child = title.AddChild("childNfseNacional", 12);
    child.AddText("mNacional", 0, 0, 100, 6, "Consulta nacional");
    TBand& header = page.AddBand(TBandKind::PageHeader, "PageHeader1", 10);
    // On page 1 the header is left out together with its 10 mm, which is why the title can start
    // at the top margin.
    header.PrintOnFirstPage = false;
    header.AddText("mCabecalho", 0, 0, 100, 6, "continuação");
    TBand& data = page.AddMasterData("MasterData1", 8, "frItens");
    data.AddText("mItem", 0, 0, 100, 6, "[DESCRICAO]");
    // Placed on the page without a parent band, so it prints only when the hook below asks for it.
    TBand& empty = page.AddBand(TBandKind::Child, "bandItemVazio", 8);
    empty.AddText("mVazio", 0, 0, 100, 6, "-");
    // After the items, empty lines until the page is full.
    data.OnAfterPrint = [&empty](TBandContext& c) {
        // Each band shown takes 8 mm from the free space, which is what ends the loop. Stopping
        // when less than a full band is left keeps the filler from opening a second page.
        while (c.FreeSpace() >= empty.Height)
            c.ShowBand(empty);
    };
    TBand& footer = page.AddBand(TBandKind::PageFooter, "PageFooter1", 10);
    footer.AddText("mRodape", 0, 0, 100, 6, "[Page#]");
    TBand& overlay = page.AddBand(TBandKind::Overlay, "Overlay1", 277);
    overlay.AddText("mMarcaDagua", 20, 120, 150, 20, "AGUARDANDO PAGAMENTO");
    overlay.OnBeforePrint = [](TBandContext& c) {
        if (c.Variable("exibir_carimbo").AsBoolean())
            c.Skip();
    };
    // The same report is prepared twice, so the second run also shows that nothing of the first
    // one, such as its filler lines, is left over.
    for (const bool hideChild : {false, true}) {
        report.Band("childNfseNacional").Visible = !hideChild;
        const TPreparedReportPtr prepared = report.Prepare();
        ASSERT_EQ(prepared->Pages.size(), 1u);
        const auto& items = prepared->Pages[0].Items;
        EXPECT_TRUE(prepared->FindItems("mCabecalho").empty());
        EXPECT_EQ(prepared->FindItems("mNacional").size(), hideChild ? 0u : 1u);
        const double itemTop = prepared->FindItems("mItem").front()->Top;
        // 10 mm margin + 20 title + 12 child = 42; without the child the items move up to 30.
        EXPECT_DOUBLE_EQ(itemTop, hideChild ? 30.0 : 42.0);
        // 287 - 10 (footer) - item bottom, in lines of 8 mm.
        EXPECT_EQ(prepared->FindItems("mVazio").size(), static_cast<std::size_t>((277 - (itemTop + 8)) / 8));
        EXPECT_DOUBLE_EQ(prepared->FindItems("mRodape").front()->Top, 277.0);
        // The overlay is drawn last, over everything else.
        EXPECT_EQ(items.back().Name, "mMarcaDagua");
        // 10 mm margin + 120 within the band. The overlay is placed from the top of the page area
        // and not after the bands before it.
        EXPECT_DOUBLE_EQ(items.back().Top, 130.0);
    }
    // The hook reads the variable at each run, so the new value is enough to leave the overlay
    // out.
    report.SetVariable("exibir_carimbo", TValue(true));
    EXPECT_TRUE(report.Prepare()->FindItems("mMarcaDagua").empty());
}

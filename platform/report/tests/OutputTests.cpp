// The backends: the sample slip as PDF (text with accents, barcode and QR read back by poppler and zbar), PNG
// pages, printing through QPrinter, and the link of the footer's hyperlink.
#include <gtest/gtest.h>
#include <QPrinter>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "Platform.Db.Testing.h"
#include "Platform.Report.Export.h"
#include "Platform.Report.Template.h"
#include "Platform.Report.Testing.h"
#include "Platform.Rtl.Text.h"

using namespace Platform::Report;
using Platform::Db::Testing::TTempFolder;

namespace {

// Opened as binary so that the bytes of a PDF arrive unchanged. A file that cannot be opened gives
// an empty string, on which the caller's search then fails.
std::string ReadFile(const std::filesystem::path& APath) {
    std::ifstream in(APath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A line break at the end adds no empty last line, and an empty text gives no lines at all.
std::vector<std::string> Lines(const std::string& AText) {
    std::vector<std::string> lines;
    std::stringstream in(AText);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs of blanks count as one: the PDF reader lays out the text's own blanks by their width.
std::string SingleBlanks(const std::string& AText) {
    // A blank is dropped only when the character kept before it is a blank too, so "a   b" becomes
    // "a b" and a single leading blank stays.
    std::string out;
    for (char c : AText)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    return out;
}

// Both sides are reduced to single blanks before the comparison. The wanted text has to stand
// within one line; a text broken over two is not found.
bool HasLineWith(const std::string& AText, const std::string& AWanted) {
    for (const std::string& line : Lines(AText))
        if (SingleBlanks(line).find(SingleBlanks(AWanted)) != std::string::npos)
            return true;
    return false;
}

// A missing program is a failure and not a skipped test, so an incomplete machine cannot pass
// unnoticed. It stops at the first one missing. GTEST_FAIL returns without a value, which is why
// this function is void.
void RequireTools() {
    for (const char* tool : {"pdftotext", "pdftoppm", "pdffonts", "zbarimg"})
        if (!Testing::HasProgram(tool))
            GTEST_FAIL() << tool
                         << " is missing: scripts/install-deps.sh installs poppler-utils and zbar-tools";
}

} // namespace

TEST(ReportOutput, TheSlipPdfKeepsItsTextAndItsSymbolsDecodeByteForByte) {
    RequireTools();
    TTempFolder folder("zuv-report-pdf");
    const std::string pdf = (folder.Path() / "dam.pdf").string();
    auto report = Testing::SampleSlip();
    ExportPdf(*report->Prepare(), pdf);

    int code = 0;
    // With -layout the reader keeps what stands side by side on one line, as HasLineWith needs;
    // the final "-" sends the text to standard output.
    const std::string text = Testing::RunCommand("pdftotext -layout '" + pdf + "' -", &code);
    ASSERT_EQ(code, 0);
    for (const char* wanted :
         {"PREFEITURA MUNICIPAL DE SÃO JOÃO DA ESPERANÇA",
          "Secretaria Municipal de Finanças - Documento de Arrecadação", "Usuário: O'Brien",
          "Contribuinte: José Antônio da Conceição", "Vencimento: 10/03/2026", "Valor: R$ 1.234,56",
          Testing::SampleTypedLine, "Não receber após o vencimento. Cód. nº 004711", "ZUV12D - Fenadral",
          "fenadral.example"})
        EXPECT_TRUE(HasLineWith(text, wanted)) << wanted << "\n" << text;

    // Every font is embedded (the "emb" column of pdffonts), so the PDF prints and reads the same anywhere.
    const std::vector<std::string> fonts = Lines(Testing::RunCommand("pdffonts '" + pdf + "'", &code));
    ASSERT_EQ(code, 0);
    // The first two lines of pdffonts are the column titles and a rule, so more than two lines
    // means at least one font. Without this check the loop from 2 could run over nothing and pass.
    ASSERT_GT(fonts.size(), 2u);
    for (std::size_t i = 2; i < fonts.size(); ++i)
        EXPECT_NE(fonts[i].find(" yes "), std::string::npos) << fonts[i];

    // Only the beginning of the file name: pdftoppm adds the page number and the extension itself,
    // so the picture is looked up by its extension afterwards.
    const std::string prefix = (folder.Path() / "page").string();
    Testing::RunCommand("pdftoppm -r 300 -gray -png '" + pdf + "' '" + prefix + "'", &code);
    ASSERT_EQ(code, 0);
    std::string picture;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        if (entry.path().extension() == ".png")
            picture = entry.path().string();
    ASSERT_FALSE(picture.empty());
    // All kinds of symbol are switched off first and just the two the slip carries switched on, so
    // that nothing else on the page is read as a code. With --raw each line is the bare content,
    // without the kind in front.
    const std::string symbols = Testing::RunCommand(
        "zbarimg --quiet --raw -Sdisable -Si25.enable -Sqrcode.enable '" + picture + "'", &code);
    ASSERT_EQ(code, 0) << symbols;
    const std::vector<std::string> decoded = Lines(symbols);
    // Compares whole lines, so the decoded content must match exactly; the order in which the two
    // symbols are found does not matter.
    EXPECT_NE(std::find(decoded.begin(), decoded.end(), Testing::SampleBarcode), decoded.end()) << symbols;
    EXPECT_NE(std::find(decoded.begin(), decoded.end(), Testing::SamplePix), decoded.end()) << symbols;
    // The footer's address is a link of the PDF, not only its text.
    EXPECT_NE(ReadFile(pdf).find("https://fenadral.example/"), std::string::npos);
}

// Turns the one-row slip into two pages by giving it two equal rows and a page break before each,
// then sends the same prepared report to the PNG export and to the printer.
TEST(ReportOutput, PngPagesAndThePrinterDrawEveryPage) {
    TTempFolder folder("zuv-report-png");
    auto report = Testing::SampleSlip();
    auto& data = report->Band("MasterData1");
    data.StartNewPage = true;
    auto rows = std::make_shared<TRowSet>("frDAM");
    // Refers to the row set held by the report, so its fields and values are copied before a set
    // with the same name is added below.
    const auto& sample = *report->FindDataSet("frDAM");
    for (std::size_t i = 0; i < sample.FieldCount(); ++i)
        rows->AddField(sample.Field(i).Name, sample.Field(i).Kind);
    for (int copy = 0; copy < 2; ++copy) {
        std::vector<TValue> values;
        for (std::size_t i = 0; i < sample.FieldCount(); ++i)
            values.push_back(sample.Value(0, i));
        rows->AppendRow(std::move(values));
    }
    report->AddDataSet(rows);
    const TPreparedReportPtr prepared = report->Prepare();
    ASSERT_EQ(prepared->Pages.size(), 2u);
    const auto files = ExportPng(*prepared, (folder.Path() / "dam").string(), 72);
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& file : files)
        EXPECT_GT(std::filesystem::file_size(file), 1000u) << file;

    const std::string printed = (folder.Path() / "printed.pdf").string();
    // With the PDF format the print goes to a file, so this path runs on a machine that has no
    // printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(printed));
    PrintReport(*prepared, printer);
    // Here the reader is optional: without it the print itself is still exercised and only the
    // check of its text is left out.
    if (Testing::HasProgram("pdftotext")) {
        const std::string text = Testing::RunCommand("pdftotext -layout '" + printed + "' -");
        // pdftotext ends each page with a form feed, so two of them mean two printed pages.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2) << text;
        EXPECT_TRUE(HasLineWith(text, "Contribuinte: José Antônio da Conceição")) << text;
    }
    // The folder does not exist; the export must raise and not end quietly without a file.
    EXPECT_THROW(ExportPdf(*prepared, (folder.Path() / "no-folder" / "x.pdf").string()), EReportError);
}

// Rows of fixed height whose texts are longer than their boxes (a revenue's long name on a slip's row, a line
// of factors above the tax's value): read back from the PDF, no word prints over another and every word is
// there.
TEST(ReportOutput, TextsLongerThanTheirRowsPrintOverNoOtherLineOfThePdf) {
    RequireTools();
    TTempFolder folder("zuv-report-overprint");
    const std::string pdf = (folder.Path() / "linhas.pdf").string();
    auto report = std::make_unique<TReport>("frxLinhas");
    TReportPage& page = report->AddPage("Page1");
    TBand& band = page.AddBand(TBandKind::ReportTitle, "ReportTitle1", 40);
    const char* receitas[] = {"TLL - TAXA DE LICENÇA DE LOCALIZAÇÃO E FUNCIONAMENTO", "TAXA DE EXPEDIENTE",
                              "ISS PRÓPRIO", "MULTA FISCAL"};
    // Rows of 4 mm set 4 mm apart, so the boxes touch. The first name is too long for 62 mm at
    // size 7, and anything that wrapped past its box would land on "TAXA DE EXPEDIENTE".
    for (int k = 0; k < 4; ++k)
        band.AddText("imposto" + std::to_string(k + 1), 0, k * 4.0, 62, 4, receitas[k]).SetFont(7);
    band.AddText(
        "mFatores", 0, 18, 190, 5,
        "PEDOLOGIA: ARENOSO   TOPOGRAFIA: PLANO   CARACTERIZAÇÃO: TERRENO EDIFICADO   SITUAÇÃO: ESQUINA OU "
        "DUAS FRENTES");
    // Starts at 23, exactly where the box of the factors above it ends (18 + 5).
    band.AddText("mValorIptu", 0, 23, 63, 5, "VALOR IPTU (R$) 964,96");
    ExportPdf(*report->Prepare(), pdf);

    const auto words = Testing::PdfWords(pdf);
    // An empty list of words would also have no overprinted ones, so the check after it means
    // something only when words were read.
    ASSERT_FALSE(words.empty());
    const auto over = Testing::OverprintedWords(words);
    EXPECT_TRUE(over.empty()) << Platform::Rtl::JoinStrings(over, "\n");
    std::string all;
    // A blank goes before each word, the first included, so a wanted text that begins with a blank
    // matches from the start of a word.
    for (const auto& w : words)
        all += " " + w.Text;
    // Each wanted text joins the last words of a long text to the beginning of the next object.
    // Finding it shows that the end was not cut and that the reading order was kept.
    for (const char* wanted :
         {" FUNCIONAMENTO TAXA DE EXPEDIENTE ISS", " DUAS FRENTES VALOR IPTU (R$) 964,96"})
        EXPECT_NE(all.find(wanted), std::string::npos) << wanted << "\n" << all;
}

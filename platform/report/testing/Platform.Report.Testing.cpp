// Test support of the report engine: the sample slip and the helpers around it.
#include "Platform.Report.Testing.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace Platform::Report::Testing {

// Builds a one-page sample slip and reads finished PDFs back as words with positions. The slip's
// texts and codes are expressions over one data row and one variable, so preparing it brings
// substitution, formats, a picture and both kinds of code together. For reading, PdfWords runs
// pdftotext through RunCommand and cuts its markup into words, whose boxes OverprintedWords then
// compares in pairs. No state is kept between calls, and a command that fails shows as an exit
// code or an empty result.
const char* const SampleBarcode = "81630000012345601232026031000471100000000000";
// The same 44 digits as SampleBarcode in four groups of eleven, each followed by a hyphen and its
// check digit: 81630000012 becomes 81630000012-1. A change to the barcode must be carried over
// here, check digits included.
const char* const SampleTypedLine = "81630000012-1  34560123202-7  60310004711-8  00000000000-0";
// Each field is a two-digit tag, a two-digit length and the value: 5924 announces the 24
// characters of "MUNICIPIO DE SAO JOAO DO". An edit must keep the lengths right, also that of the
// enclosing field 26 (81 characters), and renew the CRC in the last four characters.
const char* const SamplePix = "00020101021226810014br.gov.bcb.pix2559pix.example.org/qr/v2/cobv/"
                              "9d36b84fc70b478fb95c12729b90ca255204000053039"
                              "865802BR5924MUNICIPIO DE SAO JOAO DO6008SAO JOAO62070503***6304700A";

std::unique_ptr<TReport> SampleSlip() {
    auto report = std::make_unique<TReport>("frxDAM");
    auto dam = std::make_shared<TRowSet>("frDAM");
    dam->AddField("ID_DAM", TFieldKind::Integer)
        .AddField("NOME", TFieldKind::Text)
        .AddField("DATA_VENCIMENTO", TFieldKind::Date)
        .AddField("VALOR_TOTAL", TFieldKind::Decimal)
        .AddField("CODIGO_BARRAS", TFieldKind::Text)
        .AddField("LINHA_DIGITAVEL", TFieldKind::Text)
        .AddField("PIX_QRCODE", TFieldKind::Text);
    // Values go in by position, so their order must follow the AddField calls above.
    dam->AppendRow({TValue(std::int64_t{4711}), TValue("José Antônio da Conceição"),
                    TValue(Platform::Rtl::EncodeDate(2026, 3, 10)),
                    TValue(Platform::Rtl::TDecimal::Parse("1234.56")), TValue(SampleBarcode),
                    TValue(SampleTypedLine), TValue(SamplePix)});
    report->AddDataSet(dam);
    report->SetVariable("usuario", TValue("O'Brien"));

    TReportPage& page = report->AddPage("DAM");
    TBand& header = page.AddBand(TBandKind::PageHeader, "PageHeader1", 30);
    header.AddPicture("logomarca_dam1", 0, 0, 25, 25).LoadPicture(SampleJpeg());
    header.AddText("Memo1", 30, 0, 150, 7, "PREFEITURA MUNICIPAL DE SÃO JOÃO DA ESPERANÇA").SetFont(12, true);
    header.AddText("Memo2", 30, 8, 150, 6, "Secretaria Municipal de Finanças - Documento de Arrecadação");
    header.AddText("Memo3", 30, 15, 150, 6, "Usuário: [usuario]");

    // The band repeats for each row of "frDAM", so the single row gives a single block. The name
    // must match the row set's.
    TBand& data = page.AddMasterData("MasterData1", 120, "frDAM");
    data.AddText("Memo10", 0, 0, 120, 6, "Contribuinte: [NOME]");
    // The pattern after the bar formats the value: the due date prints as 10/03/2026, the %2.2n
    // below gives 1.234,56 and the 000000 of Memo20 gives 004711.
    data.AddText("Memo11", 0, 7, 90, 6, "Vencimento: [DATA_VENCIMENTO|dd/mm/yyyy]");
    data.AddText("Memo12", 0, 14, 90, 6, "Valor: R$ [VALOR_TOTAL|%2.2n]");
    data.AddText("Memo140", 0, 24, 190, 6, "[LINHA_DIGITAVEL]").SetFont(11, true);
    data.AddBarcode2of5("BarCode1", 0, 32, 110, 15, "[CODIGO_BARRAS]");
    data.AddText("PixLabel", 140, 33, 45, 6, "Pague com Pix");
    // The 40 high code ends at 80, just above Memo20 at 82, and starts to the right of the
    // barcode, which ends at 110. Moving or enlarging one of them can make the objects overlap.
    data.AddQRCode("PixQRCode", 140, 40, 40, "[PIX_QRCODE]");
    data.AddText("Memo20", 0, 82, 190, 6, "Não receber após o vencimento. Cód. nº [ID_DAM|000000]");

    TBand& footer = page.AddBand(TBandKind::PageFooter, "PageFooter1", 8);
    footer.AddText("Memo30", 0, 0, 60, 6, "ZUV12D - Fenadral");
    footer.AddHyperlink("Site", 120, 0, 70, 6, "fenadral.example", "https://fenadral.example/")
        .Align(THAlign::Right);
    return report;
}

Platform::Rtl::TBytes SampleJpeg(int AWidth, int AHeight) {
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    image.fill(QColor(20, 90, 160));
    QByteArray bytes;
    // The buffer writes straight into the byte array, which therefore has to outlive it; the bytes
    // are copied out only after the save.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return Platform::Rtl::TBytes(bytes.begin(), bytes.end());
}

// Only standard output is captured; a command that wants its error text kept or silenced has to
// redirect it itself.
std::string RunCommand(const std::string& ACommand, int* AExitCode) {
    std::string out;
    FILE* pipe = popen(ACommand.c_str(), "r");
    if (!pipe) {
        if (AExitCode)
            *AExitCode = -1;
        return out;
    }
    std::array<char, 4096> buffer{};
    std::size_t read;
    // Reads to the end before closing, so that the command is not cut off while it still writes.
    // Appending by length keeps zero bytes in the output.
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), read);
    const int status = pclose(pipe);
    // The raw status packs more than the exit code: on Linux an exit with 1 arrives as 256. A
    // command ended by a signal has no exit code and yields -1.
    if (AExitCode)
        *AExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

bool HasProgram(const std::string& AProgram) {
    int code = 0;
    // The shell's own lookup answers through its exit code, so the program itself is not started.
    RunCommand("command -v " + AProgram + " >/dev/null 2>&1", &code);
    return code == 0;
}

namespace {

// The value of attribute AName in a tag of pdftotext's output.
double Attribute(const std::string& ATag, const std::string& AName) {
    const std::string key = AName + "=\"";
    const std::size_t at = ATag.find(key);
    // The number starts right after the opening quote and strtod stops at the closing one:
    // xMin="56.8" gives 56.8. A missing attribute counts as 0.
    return at == std::string::npos ? 0 : std::strtod(ATag.c_str() + at + key.size(), nullptr);
}

// The entities of the markup, and the ligatures the reader makes of "fi" and "fl", as plain letters.
std::string Unescape(std::string AText) {
    // The ampersand comes after the other entities so that nothing is decoded twice: "&amp;lt;"
    // ends as "&lt;", where decoding it first would give "<". For the same reason each search
    // resumes behind the text just put in.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                   {"&gt;", ">"},
                                   {"&quot;", "\""},
                                   {"&apos;", "'"},
                                   {"&amp;", "&"},
                                   {"\uFB01", "fi"},
                                   {"\uFB02", "fl"}})
        for (std::size_t at = AText.find(from); at != std::string::npos;
             at = AText.find(from, at + to.size()))
            AText.replace(at, from.size(), to);
    return AText;
}

} // namespace

std::vector<TPdfWord> PdfWords(const std::string& APdf) {
    std::vector<TPdfWord> words;
    int code = 0;
    const std::string out = RunCommand("pdftotext -bbox '" + APdf + "' - 2>/dev/null", &code);
    if (code != 0)
        return words;
    int page = 0;
    for (std::size_t at = out.find('<'); at != std::string::npos; at = out.find('<', at + 1)) {
        // Words carry no page number of their own, so the count of page tags passed so far
        // supplies it, starting at 1.
        if (out.compare(at, 6, "<page ") == 0) {
            ++page;
            continue;
        }
        if (out.compare(at, 6, "<word ") != 0)
            continue;
        const std::size_t close = out.find('>', at);
        const std::size_t end = out.find("</word>", close);
        // A word cut off at the end of the output ends the scan; the words read before it are
        // kept.
        if (close == std::string::npos || end == std::string::npos)
            break;
        const std::string tag = out.substr(at, close - at);
        words.push_back({page, Attribute(tag, "xMin"), Attribute(tag, "yMin"), Attribute(tag, "xMax"),
                         Attribute(tag, "yMax"), Unescape(out.substr(close + 1, end - close - 1))});
        // Continues from the closing tag, so the word's own text is not scanned again.
        at = end;
    }
    return words;
}

std::vector<std::string> OverprintedWords(const std::vector<TPdfWord>& AWords) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < AWords.size(); ++i)
        for (std::size_t j = i + 1; j < AWords.size(); ++j) {
            const TPdfWord& a = AWords[i];
            const TPdfWord& b = AWords[j];
            if (a.Page != b.Page)
                continue;
            // The overlap is the nearer right edge minus the farther left edge, negative when the
            // boxes lie apart; the height works the same way.
            const double width = std::min(a.XMax, b.XMax) - std::max(a.XMin, b.XMin);
            const double height = std::min(a.YMax, b.YMax) - std::max(a.YMin, b.YMin);
            // Neighbours on a line may touch by a fraction of a point; lines of one text never share a third
            // of their height.
            if (width > 1 && height > 0.3 * std::min(a.YMax - a.YMin, b.YMax - b.YMin))
                found.push_back("page " + std::to_string(a.Page) + ": '" + a.Text + "' over '" + b.Text +
                                "'");
        }
    return found;
}

} // namespace Platform::Report::Testing

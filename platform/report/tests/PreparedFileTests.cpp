// Prepared reports in files and on the sheets of a page setup: a report saved and opened again shows the same
// pages, its symbols made again from what they carry; the files refused with their reason; pages laid on
// another paper keep their proportions inside the margins.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "Platform.Report.Export.h"
#include "Platform.Report.PreparedFile.h"
#include "Platform.Report.Testing.h"

using namespace Platform::Report;

namespace {

// The title is set after Prepare(), so it goes straight into the prepared report's options. Its
// accents, apostrophe, ampersand and angle brackets would break the XML of a writer that did not
// escape them.
TPreparedReportPtr Sample() {
    auto prepared = Testing::SampleSlip()->Prepare();
    prepared->Options.Title = "DAM nº 4711 - JOSÉ D'ÁVILA & FILHOS <LTDA>";
    return prepared;
}

// An ASSERT in here ends this helper alone and the calling test goes on, which is why counts and
// pointers are asserted before anything is indexed or followed. Measures are compared without
// tolerance: a writer that rounded a position would fail.
void ExpectSame(const TPreparedReport& AExpected, const TPreparedReport& AActual) {
    EXPECT_EQ(AExpected.Name, AActual.Name);
    EXPECT_EQ(AExpected.Options.Title, AActual.Options.Title);
    ASSERT_EQ(AExpected.Pages.size(), AActual.Pages.size());
    for (std::size_t p = 0; p < AExpected.Pages.size(); ++p) {
        const auto& e = AExpected.Pages[p];
        const auto& a = AActual.Pages[p];
        EXPECT_EQ(e.Width, a.Width);
        EXPECT_EQ(e.Height, a.Height);
        ASSERT_EQ(e.Items.size(), a.Items.size()) << "page " << p;
        for (std::size_t i = 0; i < e.Items.size(); ++i) {
            const TPreparedItem& x = e.Items[i];
            const TPreparedItem& y = a.Items[i];
            // The same checks run for item after item, so a failure is of use only with the page
            // and item name attached.
            const std::string where = "page " + std::to_string(p) + " item " + x.Name;
            EXPECT_EQ(x.Kind, y.Kind) << where;
            EXPECT_EQ(x.Name, y.Name) << where;
            EXPECT_EQ(x.Left, y.Left) << where;
            EXPECT_EQ(x.Top, y.Top) << where;
            EXPECT_EQ(x.Width, y.Width) << where;
            EXPECT_EQ(x.Height, y.Height) << where;
            EXPECT_EQ(x.Text, y.Text) << where;
            EXPECT_EQ(x.Payload, y.Payload) << where;
            EXPECT_EQ(x.Font.Family, y.Font.Family) << where;
            EXPECT_EQ(x.Font.Size, y.Font.Size) << where;
            EXPECT_EQ(x.Font.Bold, y.Font.Bold) << where;
            EXPECT_EQ(x.Font.Underline, y.Font.Underline) << where;
            EXPECT_EQ(x.Font.Color, y.Font.Color) << where;
            EXPECT_EQ(x.HAlign, y.HAlign) << where;
            EXPECT_EQ(x.VAlign, y.VAlign) << where;
            EXPECT_EQ(x.LineHeight, y.LineHeight) << where;
            EXPECT_EQ(x.Padding, y.Padding) << where;
            // The four sides are folded into one value, true just for a closed box, so what is
            // compared is whether both items are fully framed.
            EXPECT_EQ(x.Frame.Left && x.Frame.Top && x.Frame.Right && x.Frame.Bottom,
                      y.Frame.Left && y.Frame.Top && y.Frame.Right && y.Frame.Bottom)
                << where;
            EXPECT_EQ(x.Frame.Width, y.Frame.Width) << where;
            EXPECT_EQ(x.FillColor, y.FillColor) << where;
            EXPECT_EQ(x.LineWidth, y.LineWidth) << where;
            EXPECT_EQ(x.Pattern, y.Pattern) << where;
            EXPECT_EQ(x.WideToNarrow, y.WideToNarrow) << where;
            EXPECT_EQ(x.QuietZone, y.QuietZone) << where;
            // Both must have a symbol or both must lack one. The assertion has to come first
            // because y.Qr is followed below after testing x.Qr alone.
            ASSERT_EQ(static_cast<bool>(x.Qr), static_cast<bool>(y.Qr)) << where;
            if (x.Qr) {
                EXPECT_EQ(x.Qr->Size, y.Qr->Size) << where;
                EXPECT_EQ(x.Qr->Dark, y.Qr->Dark) << where;
            }
            ASSERT_EQ(static_cast<bool>(x.Picture), static_cast<bool>(y.Picture)) << where;
            if (x.Picture) {
                // Compares the bytes behind the pointers; the report read from text holds a
                // picture of its own, so the pointers differ.
                EXPECT_EQ(*x.Picture, *y.Picture) << where;
            }
        }
    }
}

} // namespace

TEST(PreparedFile, AReportSavedAndOpenedShowsTheSamePagesAndItsSymbolsReadTheSame) {
    const auto prepared = Sample();
    // Without a bar code in the sample, the comparison of the patterns would pass with nothing to
    // compare.
    ASSERT_FALSE(prepared->FindItems("BarCode1").empty());
    const std::string text = WritePrepared(*prepared);
    const auto read = ReadPrepared(text, "amostra.zpr");
    ExpectSame(*prepared, *read);
    // Writing again what was read must give the same text. This also covers written attributes
    // that ExpectSame does not look at.
    EXPECT_EQ(WritePrepared(*read), text);
    EXPECT_EQ(read->PageText(0), prepared->PageText(0));

    // Through a file, and drawn: the PDF of the opened report carries the same words as the prepared one's.
    const auto folder = std::filesystem::temp_directory_path() / ("zuv-prepared-" + std::to_string(getpid()));
    // The process id in the folder's name keeps two test runs on one machine from sharing files. A
    // folder that already exists is no error here.
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "amostra.zpr").string();
    SavePrepared(*prepared, file);
    const auto loaded = LoadPrepared(file);
    ExpectSame(*prepared, *loaded);
    // Where pdftotext is not installed the PDF part is skipped and the rest of the test still
    // counts.
    if (Testing::HasProgram("pdftotext")) {
        ExportPdf(*prepared, (folder / "a.pdf").string());
        ExportPdf(*loaded, (folder / "b.pdf").string());
        // Just the words are kept, in the order they are listed; their places on the page are not
        // compared.
        std::vector<std::string> a, b;
        for (const auto& w : Testing::PdfWords((folder / "a.pdf").string()))
            a.push_back(w.Text);
        for (const auto& w : Testing::PdfWords((folder / "b.pdf").string()))
            b.push_back(w.Text);
        // Two empty lists would be equal too, so the first must be shown to hold words before the
        // comparison means anything.
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, b);
    }
    std::filesystem::remove_all(folder);
    // The folder was removed on the line before, so here the whole path is gone and must still end
    // in an EReportError.
    EXPECT_THROW(LoadPrepared((folder / "nao-existe.zpr").string()), EReportError);
}

// The bars and modules shown are those of the digits and payload the file carries, never stored ones.
TEST(PreparedFile, TheSymbolsAreMadeAgainFromWhatTheyCarry) {
    // Changes the payload inside the written text and leaves the rest alone. If the reader took
    // its bars from anything but the payload, they would still be the old ones.
    const auto prepared = Sample();
    std::string text = WritePrepared(*prepared);
    const std::string barcode = Testing::SampleBarcode;
    // The same length keeps the number of digits even; an odd number is refused, as the payload
    // 123 shows in the next test.
    const std::string other = std::string(barcode.size(), '1');
    const auto at = text.find("payload=\"" + barcode + "\"");
    // If the attribute were not found, npos + 9 would wrap round to 8 and the replacement would
    // overwrite text near the start of the file.
    ASSERT_NE(at, std::string::npos);
    // The 9 skips payload=" (seven letters, the equals sign and the quote), so the digits alone
    // are replaced.
    text.replace(at + 9, barcode.size(), other);
    const auto read = ReadPrepared(text);
    const auto bars = read->FindItems("BarCode1");
    ASSERT_EQ(bars.size(), 1u);
    std::string expected;
    ASSERT_TRUE(TryInterleaved2of5Pattern(other, expected));
    EXPECT_EQ(bars.front()->Pattern, expected);
    // Shows that the change had an effect: were the sample's own digits all ones, the check above
    // would prove nothing.
    EXPECT_NE(bars.front()->Pattern, prepared->FindItems("BarCode1").front()->Pattern);
}

TEST(PreparedFile, FilesThatAreNoPreparedReportAreRefusedWithTheirReason) {
    // Opens the report and a page of 210 by 297; the cases put one object between this and the
    // tail, so reading gets as far as that object.
    const std::string head = "<prepared-report name=\"r\" version=\"1\"><page width=\"210\" height=\"297\">";
    const std::string tail = "</page></prepared-report>";
    struct Case {
        std::string Text, Reason;
    };
    // Neighbouring cases aim at different checks. A left of 1e9 is a number and fails on its
    // range, while x fails as a number. The payload 123 has digits but an odd count, and 12ab has
    // an even count but letters; both give one reason. The last two are an unfinished tag and a
    // second root element.
    const std::vector<Case> cases = {
        {"", "não é um relatório preparado"},
        {"texto qualquer", "não é um relatório preparado"},
        {"<report name=\"r\" version=\"1\"/>", "não é um relatório preparado"},
        {"<prepared-report name=\"r\" version=\"9\"/>", "versão 9"},
        {"<prepared-report name=\"r\" cor=\"x\"/>", "atributo desconhecido cor"},
        {"<prepared-report name=\"r\"><capa/></prepared-report>", "elemento desconhecido <capa>"},
        {head + "<circle left=\"0\" top=\"0\" width=\"1\" height=\"1\"/>" + tail,
         "objeto desconhecido <circle>"},
        {head + "<text left=\"1e9\" top=\"0\" width=\"1\" height=\"1\" font-size=\"9\" line-height=\"4\"/>" +
             tail,
         "fora dos limites"},
        {head + "<text left=\"x\" top=\"0\" width=\"1\" height=\"1\"/>" + tail, "não é um número"},
        {head + "<text left=\"0\" top=\"0\" width=\"-5\" height=\"1\"/>" + tail, "fora dos limites"},
        {head + "<text left=\"0\" top=\"0\" width=\"5\" height=\"1\" font-size=\"9000\"/>" + tail,
         "fora dos limites"},
        {head + "<line left=\"0\" top=\"0\" width=\"5\" height=\"0\">texto</line>" + tail, "não tem texto"},
        {head + "<text left=\"0\" top=\"0\" width=\"5\" height=\"1\"><b/></text>" + tail,
         "não pode conter outros elementos"},
        {head + "<barcode2of5 left=\"0\" top=\"0\" width=\"5\" height=\"1\" payload=\"123\"/>" + tail,
         "não é um número de dígitos em pares"},
        {head + "<barcode2of5 left=\"0\" top=\"0\" width=\"5\" height=\"1\" payload=\"12ab\"/>" + tail,
         "não é um número de dígitos em pares"},
        {head + "<qrcode left=\"0\" top=\"0\" width=\"5\" height=\"5\" payload=\"" + std::string(5000, 'x') +
             "\"/>" + tail,
         "não cabe num símbolo"},
        {head + "<text left=\"0\" top=\"0\" width=\"5\" height=\"1\" font-color=\"red\"/>" + tail,
         "não é uma cor"},
        {head + "<text left=\"0\" top=\"0\" width=\"5\" height=\"1\" frame=\"left meio\"/>" + tail,
         "lado desconhecido"},
        {head + "<picture left=\"0\" top=\"0\" width=\"5\" height=\"1\">@@@</picture>" + tail, "base 64"},
        {head + "<text left=\"0\" top=\"0\" width=\"5\" height=\"1\" payload=\"x\"/>" + tail,
         "<text> não tem payload"},
        {head + "<text left=\"0\" top=\"0\"" + tail, "XML mal formado"},
        {"<prepared-report name=\"r\"/><prepared-report name=\"s\"/>", "XML mal formado"},
    };
    for (const Case& c : cases) {
        try {
            // The text is passed in directly, so f.zpr is not opened; the name is there to turn up
            // in the message. An exception of another type leaves the loop and fails the test.
            ReadPrepared(c.Text, "f.zpr");
            // Cut to 200 characters because the QR code case carries a payload of 5000.
            ADD_FAILURE() << "accepted: " << c.Text.substr(0, 200);
        } catch (const EReportError& e) {
            const std::string message = e.what();
            // rfind from position 0 can match only at the very start, so a result of 0 means the
            // message begins with these words. The line number that follows is left unchecked.
            EXPECT_EQ(message.rfind("Relatório preparado inválido em f.zpr, linha ", 0), 0u) << message;
            EXPECT_NE(message.find(c.Reason), std::string::npos) << c.Reason << " / " << message;
        }
    }
}

TEST(PageSetup, PagesLaidOnAnotherSheetKeepTheirProportionsCentredInsideTheMargins) {
    const auto prepared = Sample();
    const TPreparedPage& page = prepared->Pages.at(0);
    // The page's own paper without margins: nothing moves.
    TPageSetup same;
    same.PaperWidth = page.Width;
    same.PaperHeight = page.Height;
    const auto unchanged = LayOnSheets(*prepared, same);
    // Comparing the written texts covers every written attribute at once and allows no rounding at
    // all.
    EXPECT_EQ(WritePrepared(*unchanged), WritePrepared(*prepared));

    // Scale is the factor expected for the page; Left and Top are where its corner lands on the
    // sheet, margins included.
    struct Case {
        TPageSetup Setup;
        double Scale, Left, Top;
    };
    TPageSetup landscape;
    landscape.Landscape = true;
    landscape.MarginLeft = landscape.MarginRight = landscape.MarginTop = landscape.MarginBottom = 10;
    TPageSetup oficio;
    oficio.Paper = "Ofício";
    oficio.PaperWidth = 216;
    oficio.PaperHeight = 330;
    TPageSetup a5;
    a5.Paper = "A5";
    a5.PaperWidth = 148;
    a5.PaperHeight = 210;
    a5.MarginLeft = 5;
    // The sheet lying down leaves 297 - 20 = 277 across and 210 - 20 = 190 down. An upright A4
    // page is 297 high, so the factor is 190 / 297, about 0.64; the width alone would have allowed
    // 277 / 210.
    const double fit = 190.0 / page.Height;
    // With a page of 210 by 297, the first case starts at 10 + (277 - 134.3) / 2, about 81.3. On
    // the larger sheet the factor stops at 1 and the corner lies at 3 and 16.5. On A5 the room is
    // 143 by 210: 143 / 210 is about 0.681 and 210 / 297 about 0.707, so the width decides, and
    // the top is (210 - 202.2) / 2, about 3.9.
    const std::vector<Case> cases = {
        // A4 upright on A4 lying down: the height decides, centred across.
        {landscape, fit, 10 + (277 - page.Width * fit) / 2, 10},
        // On a larger sheet the page keeps its size, centred.
        {oficio, 1, (216 - page.Width) / 2, (330 - page.Height) / 2},
        // On a smaller one it shrinks to fit the narrower room.
        {a5, 143.0 / page.Width, 5, (210 - page.Height * 143.0 / page.Width) / 2},
    };
    const TPreparedItem& first = page.Items.at(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Setup.Paper + (c.Setup.Landscape ? " paisagem" : ""));
        const auto laid = LayOnSheets(*prepared, c.Setup);
        ASSERT_EQ(laid->Pages.size(), prepared->Pages.size());
        const TPreparedPage& sheet = laid->Pages[0];
        EXPECT_DOUBLE_EQ(sheet.Width, c.Setup.SheetWidth());
        EXPECT_DOUBLE_EQ(sheet.Height, c.Setup.SheetHeight());
        ASSERT_EQ(sheet.Items.size(), page.Items.size());
        const TPreparedItem& moved = sheet.Items[0];
        // A place is the page's corner plus the scaled offset. The tolerance allows for the
        // rounding of the factor.
        EXPECT_NEAR(moved.Left, c.Left + first.Left * c.Scale, 1e-9);
        EXPECT_NEAR(moved.Top, c.Top + first.Top * c.Scale, 1e-9);
        EXPECT_NEAR(moved.Width, first.Width * c.Scale, 1e-9);
        // The font has to shrink with its box, or the text would no longer fit it.
        EXPECT_NEAR(moved.Font.Size, first.Font.Size * c.Scale, 1e-9);
        EXPECT_EQ(moved.Text, first.Text);
        // Every item stays inside the room the margins leave.
        for (const auto& item : sheet.Items) {
            EXPECT_GE(item.Left, c.Setup.MarginLeft - 1e-9) << item.Name;
            // A width below zero counts as zero, so that Left itself is then held against the
            // right margin.
            EXPECT_LE(item.Left + std::max(item.Width, 0.0),
                      c.Setup.SheetWidth() - c.Setup.MarginRight + 1e-9)
                << item.Name;
        }
    }
    TPageSetup full;
    // The two margins take 204 of the 210 across, which must be refused and not answered with a
    // page shrunk into 6.
    full.MarginLeft = full.MarginRight = 102;
    EXPECT_THROW(LayOnSheets(*prepared, full), EReportError);
}

// The prepared-page model: what a report looks like once laid out, page by page, in millimetres. Every
// backend (PDF, PNG, printer, preview) draws this model and nothing else, so tests read the pages without
// drawing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Report.Barcode.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Report {

enum class TItemKind { Text, Line, Rectangle, Picture, Barcode2of5, QRCode, Hyperlink };
enum class THAlign { Left, Center, Right };
enum class TVAlign { Top, Center, Bottom };

// Colours are 0xRRGGBB; NoColor leaves the area unpainted.
constexpr std::uint32_t NoColor = 0xFF000000u;

struct TFontSpec {
    std::string Family = "DejaVu Sans";
    double Size = 9; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    std::uint32_t Color = 0x000000;
};

struct TFrame {
    bool Left = false, Top = false, Right = false, Bottom = false;
    double Width = 0.2; // mm
    std::uint32_t Color = 0x000000;
    bool Any() const { return Left || Top || Right || Bottom; }
};

// One object on a page. Left/Top/Width/Height are the object's box in mm from the page's top left corner (a
// line runs from (Left, Top) to (Left + Width, Top + Height)).
struct TPreparedItem {
    TItemKind Kind = TItemKind::Text;
    std::string Name; // the template object's name
    double Left = 0, Top = 0, Width = 0, Height = 0;
    // Text and hyperlink: the printed lines, joined by "\n", as the layout broke them.
    std::string Text;
    // Barcode digits, QR payload or hyperlink address.
    std::string Payload;
    TFontSpec Font;
    THAlign HAlign = THAlign::Left;
    TVAlign VAlign = TVAlign::Top;
    double LineHeight = 0; // mm between the baselines of two lines
    double Padding = 0.5;  // mm between the box and the text
    TFrame Frame;
    std::uint32_t FillColor = NoColor;
    double LineWidth = 0.2; // mm, lines and rectangles
    // Picture: the image file's bytes (null for an empty picture, which draws nothing).
    std::shared_ptr<const Platform::Rtl::TBytes> Picture;
    bool KeepAspectRatio = true;
    // Interleaved 2 of 5: the element pattern ('1' wide), the wide-to-narrow ratio and the quiet zone on
    // either side in narrow modules; QR: the module matrix and its quiet zone in modules.
    std::string Pattern;
    double WideToNarrow = 2;
    int QuietZone = 10;
    std::shared_ptr<const TQrMatrix> Qr;
};

struct TPreparedPage {
    double Width = 210, Height = 297; // mm
    std::vector<TPreparedItem> Items;
};

// How the preview shows a report (always at page width, editing off).
struct TPreviewOptions {
    std::string Title; // the window's caption; the report's name when empty
};

class TPreparedReport {
public:
    std::string Name;
    std::vector<TPreparedPage> Pages;
    TPreviewOptions Options;
    // Problems that did not stop the layout (a picture that is no image, ...), in the order they happened.
    std::vector<std::string> Warnings;

    // Every item of that object name (case-insensitive), in page order; for tests and the find box.
    std::vector<const TPreparedItem*> FindItems(std::string_view AName) const;
    // The items of one page whose text holds the given text, ignoring case.
    std::vector<const TPreparedItem*> FindText(std::size_t APage, std::string_view AText) const;
    // The texts of a page's text items in page order, one per line: what a reader of the page sees.
    std::string PageText(std::size_t APage) const;
};

using TPreparedReportPtr = std::shared_ptr<TPreparedReport>;

// A sheet the pages are laid on (the preview's page setup): a paper in mm as it stands upright, its
// orientation and the margins of the sheet as it is turned.
struct TPageSetup {
    std::string Paper = "A4";
    double PaperWidth = 210, PaperHeight = 297;
    bool Landscape = false;
    double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
    double SheetWidth() const { return Landscape ? PaperHeight : PaperWidth; }
    double SheetHeight() const { return Landscape ? PaperWidth : PaperHeight; }
    bool operator==(const TPageSetup&) const = default;
};

// The report with every page on a sheet of the setup: the page made smaller when it does not fit between the
// margins (never larger), and centred there, its texts, lines, frames and symbols with it; links and names
// kept. EReportError "As margens não deixam espaço na folha" when the margins leave no room.
TPreparedReportPtr LayOnSheets(const TPreparedReport& AReport, const TPageSetup& ASetup);

} // namespace Platform::Report

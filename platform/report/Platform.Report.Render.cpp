// Drawing prepared pages with Qt: text measuring for the layout, the page painter, and the PDF, PNG and
// printer backends.
#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include "Platform.Report.Data.h"
#include "Platform.Report.Export.h"
#include "Platform.Report.Fonts.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Report {

namespace {

// The layout measures on a device of this resolution, fine enough that drawing at any other one agrees.
constexpr double MeasureDpi = 1200;

// Both the layout's measuring and the page painter build their fonts here, so a width measured
// belongs to the font drawn. A size of zero or less becomes 9 points. Hinting is off because it
// would round glyph widths to the pixel grid differently at each resolution, and lines that fitted
// at layout would not fit when drawn.
QFont MakeFont(const TFontSpec& AFont) {
    QFont font(QString::fromStdString(AFont.Family));
    font.setPointSizeF(AFont.Size > 0 ? AFont.Size : 9);
    font.setBold(AFont.Bold);
    font.setItalic(AFont.Italic);
    font.setUnderline(AFont.Underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The colour is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0. Bits above the 24th
// are ignored.
QColor MakeColor(std::uint32_t AColor) {
    return QColor(static_cast<int>((AColor >> 16) & 0xFF), static_cast<int>((AColor >> 8) & 0xFF),
                  static_cast<int>(AColor & 0xFF));
}

// Font metrics kept for the life of the process, one per distinct font. Metrics does not lock by
// itself: the caller takes Lock first and holds it for as long as it uses the returned reference.
class TMeasurer {
public:
    const QFontMetricsF& Metrics(const TFontSpec& AFont) {
        // Qt's fonts need the application object. EnsureGuiApplication makes one for a program
        // that has none, and has to run before the first measuring.
        if (!QGuiApplication::instance())
            throw EReportError("O relatório precisa da aplicação gráfica para medir os textos");
        // The colour stays out of the key because it changes no width.
        const auto key = std::make_tuple(AFont.Family, AFont.Size, AFont.Bold, AFont.Italic, AFont.Underline);
        auto found = FMetrics.find(key);
        if (found == FMetrics.end()) {
            // Nothing is drawn on this image; it only carries the resolution, so 8 by 8 pixels are
            // enough. 1200 dpi comes to 47244 dots per metre.
            if (FDevice.isNull()) {
                FDevice = QImage(8, 8, QImage::Format_RGB32);
                FDevice.setDotsPerMeterX(static_cast<int>(std::lround(MeasureDpi / 0.0254)));
                FDevice.setDotsPerMeterY(static_cast<int>(std::lround(MeasureDpi / 0.0254)));
            }
            found = FMetrics.emplace(key, QFontMetricsF(MakeFont(AFont), &FDevice)).first;
        }
        return found->second;
    }

    // Not recursive: a function holding it must not call LineHeightMm, TextWidthMm or WrapText,
    // which take it themselves.
    std::mutex Lock;

private:
    QImage FDevice;
    std::map<std::tuple<std::string, double, bool, bool, bool>, QFontMetricsF> FMetrics;
};

TMeasurer& Measurer() {
    static TMeasurer measurer;
    return measurer;
}

// Pixels of the measuring device to millimetres: 1200 pixels are one inch, 25.4 mm.
double ToMm(double APixels) {
    return APixels * 25.4 / MeasureDpi;
}

// Greedy wrapping: words join the line while it still fits, and the first that does not starts the
// next. It appends at least one line to AOut, and blanks at either end of a finished line are
// trimmed.
void WrapParagraph(const QFontMetricsF& AMetrics, const QString& AText, double AWidthPx,
                   std::vector<std::string>& AOut) {
    QString line;
    int i = 0;
    const int n = static_cast<int>(AText.size());
    while (i < n) {
        // The next word with the blanks before it.
        int j = i;
        // The blanks belong to the word after them: "ab  cd" is taken as "ab" and then "  cd".
        // They count in the width while the word stays on the line and go away when it moves to
        // the next. Each round consumes at least one character, so the loop ends.
        while (j < n && AText[j] == ' ')
            ++j;
        while (j < n && AText[j] != ' ')
            ++j;
        const QString word = AText.mid(i, j - i);
        const QString candidate = line + word;
        // An empty line accepts any word, however wide; the loop further down then cuts it.
        if (line.isEmpty() || AMetrics.horizontalAdvance(candidate) <= AWidthPx) {
            line = candidate;
        } else {
            AOut.push_back(line.trimmed().toStdString());
            line = word.trimmed();
        }
        // A word wider than the line is broken between characters.
        while (AMetrics.horizontalAdvance(line) > AWidthPx && line.size() > 1) {
            // Starting at one character guarantees progress even when the width is narrower than a
            // single glyph. What is left after the cut stays in the line, so following words can
            // still join it.
            int fit = 1;
            while (fit < line.size() && AMetrics.horizontalAdvance(line.left(fit + 1)) <= AWidthPx)
                ++fit;
            AOut.push_back(line.left(fit).toStdString());
            line = line.mid(fit);
        }
        i = j;
    }
    AOut.push_back(line.trimmed().toStdString());
}

// The blank of a line-ending "\r" (texts from Windows-era rows) is no character to draw.
QString Clean(std::string_view AText) {
    // Measuring and drawing both pass their text through here, so they agree on which characters
    // take up room.
    QString text = QString::fromUtf8(AText.data(), static_cast<qsizetype>(AText.size()));
    text.remove(QChar('\r'));
    return text;
}

// The fonts of one page on one device, made once each: most items of a listing share two or three.
class TPageFonts {
public:
    // The device is borrowed and must outlive this object.
    explicit TPageFonts(QPaintDevice* ADevice) : FDevice(ADevice) {}
    // The reference stays good while other fonts are added, since a std::map does not move its
    // entries.
    const std::pair<QFont, QFontMetricsF>& Get(const TFontSpec& AFont) {
        const auto key = std::make_tuple(AFont.Family, AFont.Size, AFont.Bold, AFont.Italic, AFont.Underline);
        auto found = FFonts.find(key);
        if (found == FFonts.end()) {
            QFont font = MakeFont(AFont);
            found = FFonts.emplace(key, std::make_pair(font, QFontMetricsF(font, FDevice))).first;
        }
        return found->second;
    }

private:
    QPaintDevice* FDevice;
    std::map<std::tuple<std::string, double, bool, bool, bool>, std::pair<QFont, QFontMetricsF>> FFonts;
};

// Draws the item's text line by line, AK being pixels per millimetre. Lines break only at "\n":
// nothing is wrapped here, so the text has to arrive already broken to the item's width.
void DrawText(QPainter& APainter, const TPreparedItem& AItem, double AK, TPageFonts& AFonts) {
    const auto& [font, metrics] = AFonts.Get(AItem.Font);
    if (APainter.font() != font)
        APainter.setFont(font);
    APainter.setPen(MakeColor(AItem.Font.Color));
    const QStringList lines = Clean(AItem.Text).split('\n');
    // The item's line height is in millimetres and needs scaling; the font's own spacing is
    // already in pixels of this device.
    const double lineHeight = AItem.LineHeight > 0 ? AItem.LineHeight * AK : metrics.lineSpacing();
    const double top = AItem.Top * AK + AItem.Padding * AK;
    const double inner = (AItem.Height - 2 * AItem.Padding) * AK;
    const double block = lineHeight * static_cast<double>(lines.size());
    // With 100 pixels of inner height and a block of 40, the text starts 30 pixels down when
    // centred and 60 when at the bottom. A block taller than the box gets a negative offset and
    // starts above it.
    double y = top;
    if (AItem.VAlign == TVAlign::Center)
        y = top + (inner - block) / 2;
    else if (AItem.VAlign == TVAlign::Bottom)
        y = top + inner - block;
    const double left = (AItem.Left + AItem.Padding) * AK;
    const double width = (AItem.Width - 2 * AItem.Padding) * AK;
    // Only a PDF can carry a clickable link. On other devices a hyperlink is drawn as ordinary
    // text.
    const bool pdf = APainter.paintEngine() && APainter.paintEngine()->type() == QPaintEngine::Pdf;
    for (const QString& line : lines) {
        const double advance = metrics.horizontalAdvance(line);
        double x = left;
        if (AItem.HAlign == THAlign::Center)
            x = left + (width - advance) / 2;
        else if (AItem.HAlign == THAlign::Right)
            x = left + width - advance;
        if (AItem.Kind == TItemKind::Hyperlink && pdf && !AItem.Payload.empty()) {
            // The text layout writes a link annotation when it draws an anchor on a PDF device.
            QTextDocument document;
            // Without the device the document would size its font for the screen's resolution, and
            // the link would come out tiny on a 1200 dpi page.
            document.documentLayout()->setPaintDevice(APainter.device());
            // The document's default margin would push the link away from the computed position.
            document.setDocumentMargin(0);
            document.setDefaultFont(font);
            document.setDefaultStyleSheet(
                QString("a { color: %1; }").arg(MakeColor(AItem.Font.Color).name()));
            // Both parts are escaped, so quotes, "&" or "<" in the address or the text cannot
            // break the markup.
            document.setHtml(
                QString("<a href=\"%1\">%2</a>")
                    .arg(QString::fromStdString(AItem.Payload).toHtmlEscaped(), line.toHtmlEscaped()));
            APainter.save();
            APainter.translate(x, y);
            document.drawContents(&APainter);
            APainter.restore();
        } else {
            // y is the top of the line, but drawText wants the baseline, hence the ascent. The
            // document above draws from the top and needs no such shift.
            APainter.drawText(QPointF(x, y + metrics.ascent()), line);
        }
        y += lineHeight;
    }
}

// The sides are drawn one by one because an item may have only some of them. The pen is centred on
// the edge, so half its width falls outside the box.
void DrawFrame(QPainter& APainter, const TPreparedItem& AItem, double AK) {
    if (!AItem.Frame.Any())
        return;
    QPen pen(MakeColor(AItem.Frame.Color));
    pen.setWidthF(AItem.Frame.Width * AK);
    APainter.setPen(pen);
    const double l = AItem.Left * AK, t = AItem.Top * AK, r = (AItem.Left + AItem.Width) * AK,
                 b = (AItem.Top + AItem.Height) * AK;
    if (AItem.Frame.Top)
        APainter.drawLine(QPointF(l, t), QPointF(r, t));
    if (AItem.Frame.Bottom)
        APainter.drawLine(QPointF(l, b), QPointF(r, b));
    if (AItem.Frame.Left)
        APainter.drawLine(QPointF(l, t), QPointF(l, b));
    if (AItem.Frame.Right)
        APainter.drawLine(QPointF(r, t), QPointF(r, b));
}

// The pattern alternates bars and spaces, beginning with a bar; "1" is a wide element and any
// other character a narrow one. For "0110" with ratio 3 and quiet zone 10, units are 20 + 1 + 3 +
// 3 + 1 = 28. An item 56 pixels wide then has a module of 2: after 20 blank pixels come a bar of
// 2, a space of 6, a bar of 6 and a space of 2.
void DrawBarcode(QPainter& APainter, const TPreparedItem& AItem, double AK) {
    if (AItem.Pattern.empty())
        return;
    double units = 2.0 * AItem.QuietZone;
    for (char c : AItem.Pattern)
        units += c == '1' ? AItem.WideToNarrow : 1;
    const double module = AItem.Width * AK / units;
    double x = AItem.Left * AK + AItem.QuietZone * module;
    const double top = AItem.Top * AK, height = AItem.Height * AK;
    for (std::size_t i = 0; i < AItem.Pattern.size(); ++i) {
        const double width = (AItem.Pattern[i] == '1' ? AItem.WideToNarrow : 1) * module;
        // Spaces are not painted, so the item's fill or the paper shows through.
        if (i % 2 == 0)
            APainter.fillRect(QRectF(x, top, width, height), Qt::black);
        x += width;
    }
}

// The symbol is a square on the item's shorter side, set at its top left corner. With 21 modules
// and a quiet zone of 4, a side of 290 pixels is divided by 29: each module is 10 pixels and the
// first starts 40 in.
void DrawQr(QPainter& APainter, const TPreparedItem& AItem, double AK) {
    if (!AItem.Qr || AItem.Qr->Size == 0)
        return;
    const TQrMatrix& qr = *AItem.Qr;
    const double side = std::min(AItem.Width, AItem.Height) * AK;
    const double module = side / (qr.Size + 2 * AItem.QuietZone);
    const double left = AItem.Left * AK + AItem.QuietZone * module,
                 top = AItem.Top * AK + AItem.QuietZone * module;
    for (int y = 0; y < qr.Size; ++y)
        for (int x = 0; x < qr.Size; ++x)
            if (qr.At(x, y))
                APainter.fillRect(QRectF(left + x * module, top + y * module, module, module), Qt::black);
}

void DrawPicture(QPainter& APainter, const TPreparedItem& AItem, double AK) {
    if (!AItem.Picture)
        return;
    // A picture that cannot be decoded leaves its box without an image and raises no error, so the
    // rest of the page still comes out.
    QImage image;
    if (!image.loadFromData(AItem.Picture->data(), static_cast<int>(AItem.Picture->size())))
        return;
    QRectF target(AItem.Left * AK, AItem.Top * AK, AItem.Width * AK, AItem.Height * AK);
    // The smaller ratio makes the whole picture fit, centred. An image of 200 by 100 in a box of
    // 100 by 100 is scaled by 0.5 to 100 by 50, with 25 pixels free above and below.
    if (AItem.KeepAspectRatio && image.width() > 0 && image.height() > 0) {
        const double scale = std::min(target.width() / image.width(), target.height() / image.height());
        const QSizeF size(image.width() * scale, image.height() * scale);
        target = QRectF(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }
    APainter.drawImage(target, image);
}

// Qt wants the size in portrait and turns it by the orientation: a page of 297 by 210 mm becomes
// 210 by 297, landscape. ExactMatch keeps an unusual size from being replaced by a similar
// standard one. Margins are zero because item positions count from the sheet's edge.
QPageLayout LayoutOf(const TPreparedPage& APage) {
    const QPageSize size(QSizeF(std::min(APage.Width, APage.Height), std::max(APage.Width, APage.Height)),
                         QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, APage.Width > APage.Height ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Shared by the PDF writer and the printer. A report without pages returns before the device is
// opened, so no output is produced. AWhat names the target in the error message.
template <class TDevice>
void PaintPages(const TPreparedReport& AReport, TDevice& ADevice, const std::string& AWhat) {
    if (AReport.Pages.empty())
        return;
    ADevice.setPageLayout(LayoutOf(AReport.Pages.front()));
    QPainter painter;
    if (!painter.begin(&ADevice))
        throw EReportError("Não foi possível abrir " + AWhat);
    for (std::size_t i = 0; i < AReport.Pages.size(); ++i) {
        // Opening the painter already begins the first page. For the later ones the layout goes
        // before newPage, since it applies to the page being started; this lets sizes and
        // orientations vary within one report.
        if (i > 0) {
            ADevice.setPageLayout(LayoutOf(AReport.Pages[i]));
            ADevice.newPage();
        }
        RenderPage(painter, AReport.Pages[i], ADevice.resolution());
    }
    painter.end();
}

} // namespace

double LineHeightMm(const TFontSpec& AFont) {
    std::lock_guard lock(Measurer().Lock);
    return ToMm(Measurer().Metrics(AFont).lineSpacing());
}

double TextWidthMm(const TFontSpec& AFont, std::string_view AText) {
    std::lock_guard lock(Measurer().Lock);
    return ToMm(Measurer().Metrics(AFont).horizontalAdvance(Clean(AText)));
}

// Line breaks in the text are kept even without word wrap, and empty paragraphs remain as empty
// lines: "a\n\nb" gives three. A paragraph that fits is returned untouched, with its leading
// blanks.
std::vector<std::string> WrapText(const TFontSpec& AFont, std::string_view AText, double AWidthMm,
                                  bool AWordWrap) {
    std::lock_guard lock(Measurer().Lock);
    const QFontMetricsF& metrics = Measurer().Metrics(AFont);
    std::vector<std::string> lines;
    const QStringList paragraphs = Clean(AText).split('\n');
    // Converted once to measuring pixels: 50.8 mm are 2400.
    const double width = AWidthMm * MeasureDpi / 25.4;
    for (const QString& paragraph : paragraphs) {
        if (!AWordWrap || paragraph.isEmpty() || metrics.horizontalAdvance(paragraph) <= width)
            lines.push_back(paragraph.toStdString());
        else
            WrapParagraph(metrics, paragraph, width, lines);
    }
    return lines;
}

// Uses the same decoder as DrawPicture, so bytes accepted here are bytes it can draw. The whole
// image is decoded to find out.
bool IsDecodableImage(const Platform::Rtl::TBytes& ABytes) {
    QImage image;
    return !ABytes.empty() && image.loadFromData(ABytes.data(), static_cast<int>(ABytes.size()));
}

void EnsureGuiApplication() {
    if (QCoreApplication::instance())
        return;
    // A platform already chosen in the environment is respected; otherwise the offscreen one lets
    // reports be made on a machine without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to these arguments, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "zuv-report";
    static char* argv[] = {name, nullptr};
    // Lives to the end of the process, as the program's own application object does.
    new QApplication(argc, argv);
}

// Items are painted in list order, later ones over earlier ones, and within each item the fill
// comes first, then the content, then the frame. The painter gets its own state back at the end.
void RenderPage(QPainter& APainter, const TPreparedPage& APage, double ADpi) {
    const double k = ADpi / 25.4;
    TPageFonts fonts(APainter.device());
    APainter.save();
    // Shapes get hard edges, which keeps bars and QR modules sharp; only text is smoothed.
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const TPreparedItem& item : APage.Items) {
        const QRectF box(item.Left * k, item.Top * k, item.Width * k, item.Height * k);
        // A line's box is merely the extent between its two ends, so filling it would paint a
        // block.
        if (item.FillColor != NoColor && item.Kind != TItemKind::Line)
            APainter.fillRect(box, MakeColor(item.FillColor));
        switch (item.Kind) {
        case TItemKind::Text:
        case TItemKind::Hyperlink:
            DrawText(APainter, item, k, fonts);
            break;
        case TItemKind::Line: {
            QPen pen(Qt::black);
            pen.setWidthF(item.LineWidth * k);
            APainter.setPen(pen);
            // From the box's top left to its bottom right corner: zero height gives a horizontal
            // line, zero width a vertical one.
            APainter.drawLine(QPointF(item.Left * k, item.Top * k),
                              QPointF((item.Left + item.Width) * k, (item.Top + item.Height) * k));
            break;
        }
        case TItemKind::Rectangle: {
            QPen pen(Qt::black);
            pen.setWidthF(item.LineWidth * k);
            APainter.setPen(pen);
            // The inside was already filled above; a brush left on the painter would cover it.
            APainter.setBrush(Qt::NoBrush);
            APainter.drawRect(box);
            break;
        }
        case TItemKind::Picture:
            DrawPicture(APainter, item, k);
            break;
        case TItemKind::Barcode2of5:
            DrawBarcode(APainter, item, k);
            break;
        case TItemKind::QRCode:
            DrawQr(APainter, item, k);
            break;
        }
        DrawFrame(APainter, item, k);
    }
    APainter.restore();
}

void ExportPdf(const TPreparedReport& AReport, const std::string& APath) {
    QPdfWriter writer(QString::fromStdString(APath));
    // The same resolution as the measuring device, and set before painting starts because
    // PaintPages takes its scale from it.
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Zuv"));
    writer.setTitle(
        QString::fromStdString(AReport.Options.Title.empty() ? AReport.Name : AReport.Options.Title));
    PaintPages(AReport, writer, APath);
}

// APage counts from 0, while the error message shows it counted from 1.
void SavePagePng(const TPreparedReport& AReport, std::size_t APage, const std::string& APath, int ADpi) {
    if (APage >= AReport.Pages.size())
        throw EReportError("Página inexistente: " + std::to_string(APage + 1));
    const TPreparedPage& page = AReport.Pages[APage];
    // A page of 210 by 297 mm at 300 dpi becomes 2480 by 3508 pixels.
    QImage image(static_cast<int>(std::lround(page.Width * ADpi / 25.4)),
                 static_cast<int>(std::lround(page.Height * ADpi / 25.4)), QImage::Format_RGB32);
    // Fonts are sized in points, so the image must know its resolution for text to match the
    // millimetre positions.
    image.setDotsPerMeterX(static_cast<int>(std::lround(ADpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(ADpi / 0.0254)));
    image.fill(Qt::white);
    {
        // The painter has to be finished before the image is saved, hence the inner block.
        QPainter painter(&image);
        RenderPage(painter, page, ADpi);
    }
    if (!image.save(QString::fromStdString(APath), "PNG"))
        throw EReportError("Não foi possível gravar " + APath);
}

// Files are numbered from 1: the prefix "r" gives "r-1.png", "r-2.png". If a page fails, the
// exception leaves the files already written on disk.
std::vector<std::string> ExportPng(const TPreparedReport& AReport, const std::string& APathPrefix, int ADpi) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < AReport.Pages.size(); ++i) {
        files.push_back(APathPrefix + "-" + std::to_string(i + 1) + ".png");
        SavePagePng(AReport, i, files.back(), ADpi);
    }
    return files;
}

void PrintReport(const TPreparedReport& AReport, QPrinter& APrinter) {
    // Puts the origin at the paper's edge instead of the printable area's, where the item
    // positions expect it.
    APrinter.setFullPage(true);
    PaintPages(AReport, APrinter, "a impressora");
}

// False means only that the dialog was cancelled; a printer that cannot be opened raises
// EReportError. Without the dialog the default printer is used.
bool PrintOnPrinter(const TPreparedReport& AReport, bool AChoosePrinter) {
    QPrinter printer(QPrinter::HighResolution);
    if (AChoosePrinter) {
        QPrintDialog dialog(&printer);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    PrintReport(AReport, printer);
    return true;
}

} // namespace Platform::Report

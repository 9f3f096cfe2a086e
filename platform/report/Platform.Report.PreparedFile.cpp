// The prepared-report files: the writer and the strict reader of the XML text described in
// docs/REPORT-TEMPLATES.md ("Prepared reports").
#include "Platform.Report.PreparedFile.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include "Platform.Report.Data.h"

namespace Platform::Report {

namespace PreparedFile {

// Written into each file, and the one version the reader accepts. A file without the attribute is
// read as version "1", so raising this number also shuts those files out unless the reader learns
// to handle both.
constexpr int FormatVersion = 1;
// Bounds that keep a damaged or hostile file from making pages no preview could draw.
constexpr double MaxMm = 10000;
// In points, while the other size limit is in mm. The reader accepts font sizes from 1 up to this
// value.
constexpr double MaxFontPoints = 500;
constexpr std::size_t MaxPages = 100000;
// Counted over the whole report, not per page.
constexpr std::size_t MaxItems = 2000000;
// 256 MiB. LoadPrepared applies it while reading a file; text handed straight to ReadPrepared is
// not measured against it.
constexpr std::size_t MaxFileBytes = 256u << 20;

struct TKindName {
    TItemKind Kind;
    const char* Name;
};
// The writer and the reader share this table, so the element names cannot drift apart. A new
// TItemKind needs an entry here: without one KindName returns an empty element name and the reader
// has no name to recognise.
constexpr TKindName Kinds[] = {{TItemKind::Text, "text"},
                               {TItemKind::Line, "line"},
                               {TItemKind::Rectangle, "rectangle"},
                               {TItemKind::Picture, "picture"},
                               {TItemKind::Barcode2of5, "barcode2of5"},
                               {TItemKind::QRCode, "qrcode"},
                               {TItemKind::Hyperlink, "hyperlink"}};

const char* KindName(TItemKind AKind) {
    for (const auto& k : Kinds)
        if (k.Kind == AKind)
            return k.Name;
    return "";
}

// Left is the fallback, matching the writer, which leaves the attribute out for left, and the
// reader, which assumes left when it is absent.
const char* HAlignName(THAlign A) {
    return A == THAlign::Center ? "center" : A == THAlign::Right ? "right" : "left";
}
const char* VAlignName(TVAlign A) {
    return A == TVAlign::Center ? "center" : A == TVAlign::Bottom ? "bottom" : "top";
}

// std::to_chars gives the shortest text that reads back as exactly the same double, with a "."
// whatever the locale: 210.0 becomes "210" and 0.2 becomes "0.2". Real() parses it with the
// matching std::from_chars.
std::string Number(double AValue) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
    return std::string(buffer, result.ptr);
}

// NoColor must be tested first, because its low 24 bits are those of black and it would be written
// as "#000000". The buffer holds "#", six digits and the closing zero.
std::string Color(std::uint32_t AColor) {
    if (AColor == NoColor)
        return "none";
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06X", static_cast<unsigned>(AColor & 0xFFFFFFu));
    return buffer;
}

// The length is passed along because a string_view need not end with a zero byte.
QString Q(std::string_view AText) {
    return QString::fromUtf8(AText.data(), static_cast<qsizetype>(AText.size()));
}

std::string S(QStringView AText) {
    return AText.toUtf8().toStdString();
}

class TWriter {
public:
    // Holds a reference to the report, which has to outlive the writer.
    explicit TWriter(const TPreparedReport& AReport) : FReport(AReport), FXml(&FBuffer) {
        // The indentation this puts between elements comes back as whitespace, which the reader's
        // NextChild passes over.
        FXml.setAutoFormatting(true);
        FXml.setAutoFormattingIndent(1);
    }

    // Good for one call per writer, since the buffer is not emptied; WritePrepared makes a new
    // writer each time. The report's Warnings are not written, so a report read back has none.
    std::string Run() {
        FXml.writeStartDocument();
        FXml.writeStartElement("prepared-report");
        Attr("name", FReport.Name);
        FXml.writeAttribute("version", QString::number(FormatVersion));
        if (!FReport.Options.Title.empty())
            Attr("title", FReport.Options.Title);
        for (const auto& page : FReport.Pages) {
            FXml.writeStartElement("page");
            Attr("width", page.Width);
            Attr("height", page.Height);
            for (const auto& item : page.Items)
                Item(item);
            FXml.writeEndElement();
        }
        FXml.writeEndElement();
        FXml.writeEndDocument();
        return FBuffer.toStdString();
    }

private:
    void Attr(const char* AName, std::string_view AValue) { FXml.writeAttribute(AName, Q(AValue)); }
    // Goes through Number() so that a measure survives saving and loading unchanged.
    void Attr(const char* AName, double AValue) { FXml.writeAttribute(AName, Q(Number(AValue))); }

    void Item(const TPreparedItem& AItem) {
        // Many attributes are written just when they differ from these defaults, and the reader
        // fills the gaps from a default TPreparedItem as well. Changing a default in the struct
        // therefore changes how files already saved are read.
        const TPreparedItem defaults;
        FXml.writeStartElement(KindName(AItem.Kind));
        if (!AItem.Name.empty())
            Attr("name", AItem.Name);
        Attr("left", AItem.Left);
        Attr("top", AItem.Top);
        Attr("width", AItem.Width);
        Attr("height", AItem.Height);
        const bool text = AItem.Kind == TItemKind::Text || AItem.Kind == TItemKind::Hyperlink;
        if (text) {
            Attr("font-family", AItem.Font.Family);
            Attr("font-size", AItem.Font.Size);
            if (AItem.Font.Bold)
                Attr("bold", "true");
            if (AItem.Font.Italic)
                Attr("italic", "true");
            if (AItem.Font.Underline)
                Attr("underline", "true");
            if (AItem.Font.Color != defaults.Font.Color)
                Attr("font-color", Color(AItem.Font.Color));
            if (AItem.HAlign != THAlign::Left)
                Attr("h-align", HAlignName(AItem.HAlign));
            if (AItem.VAlign != TVAlign::Top)
                Attr("v-align", VAlignName(AItem.VAlign));
            // Written even when it is 0; the reader takes a missing line height as 0.
            Attr("line-height", AItem.LineHeight);
            if (AItem.Padding != defaults.Padding)
                Attr("padding", AItem.Padding);
        }
        // Of a barcode or QR symbol the file carries the payload, not the pattern or the module
        // matrix. The reader builds those again from it.
        if (AItem.Kind == TItemKind::Hyperlink || AItem.Kind == TItemKind::Barcode2of5 ||
            AItem.Kind == TItemKind::QRCode)
            Attr("payload", AItem.Payload);
        // Width and colour of the frame are left out with it when no side is drawn, so they return
        // to the defaults after loading.
        if (AItem.Frame.Any()) {
            // The sides are joined by single spaces, as the reader expects: a frame with left and
            // bottom set is written as "left bottom".
            std::string sides;
            for (auto [on, side] :
                 {std::pair{AItem.Frame.Left, "left"}, std::pair{AItem.Frame.Top, "top"},
                  std::pair{AItem.Frame.Right, "right"}, std::pair{AItem.Frame.Bottom, "bottom"}})
                if (on)
                    sides += (sides.empty() ? "" : " ") + std::string(side);
            Attr("frame", sides);
            if (AItem.Frame.Width != defaults.Frame.Width)
                Attr("frame-width", AItem.Frame.Width);
            if (AItem.Frame.Color != defaults.Frame.Color)
                Attr("frame-color", Color(AItem.Frame.Color));
        }
        if (AItem.FillColor != NoColor)
            Attr("fill", Color(AItem.FillColor));
        if (AItem.LineWidth != defaults.LineWidth)
            Attr("line-width", AItem.LineWidth);
        if (AItem.Kind == TItemKind::Barcode2of5 && AItem.WideToNarrow != defaults.WideToNarrow)
            Attr("wide-to-narrow", AItem.WideToNarrow);
        if ((AItem.Kind == TItemKind::Barcode2of5 || AItem.Kind == TItemKind::QRCode) &&
            AItem.QuietZone != defaults.QuietZone)
            Attr("quiet-zone", std::to_string(AItem.QuietZone));
        if (AItem.Kind == TItemKind::Picture) {
            if (!AItem.KeepAspectRatio)
                Attr("keep-aspect-ratio", "false");
            // A null picture leaves the element empty, and the reader turns an empty element back
            // into a null picture. The base 64 text is one unbroken run.
            if (AItem.Picture)
                FXml.writeCharacters(
                    QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(AItem.Picture->data()),
                                                   static_cast<qsizetype>(AItem.Picture->size()))
                                            .toBase64()));
        } else if (text && !AItem.Text.empty()) {
            FXml.writeCharacters(Q(AItem.Text));
        }
        FXml.writeEndElement();
    }

    const TPreparedReport& FReport;
    // Must stay declared before FXml, which receives its address in the constructor; members are
    // initialised in the order of their declaration.
    QByteArray FBuffer;
    QXmlStreamWriter FXml;
};

// Carries the bare message from the helpers up to Run, which adds the source and the line number
// and throws EReportError. It stays inside the reader.
class EInvalid : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TReader {
public:
    // QByteArray copies the text, so AText need not outlive the constructor.
    TReader(std::string_view AText, std::string ASource)
        : FXml(QByteArray(AText.data(), static_cast<qsizetype>(AText.size()))), FSource(std::move(ASource)) {}

    // Reads root, pages and items strictly in document order, since the stream goes forward only.
    // The first problem stops the reading, and no partial report is returned.
    TPreparedReportPtr Run() {
        auto report = std::make_shared<TPreparedReport>();
        try {
            // A text that breaks off before any element also ends here, with the message that it
            // is no prepared report rather than an XML error.
            if (!NextElement() || FXml.name() != u"prepared-report")
                Fail("o texto não é um relatório preparado");
            Allow({"name", "version", "title"});
            const std::string version = Text("version", "1");
            if (version != std::to_string(FormatVersion))
                Fail("versão " + version + " do formato não é conhecida");
            report->Name = Text("name");
            report->Options.Title = Text("title");
            while (NextChild()) {
                if (FXml.name() != u"page")
                    Fail("elemento desconhecido <" + S(FXml.name()) + "> no relatório");
                if (report->Pages.size() >= MaxPages)
                    Fail("páginas demais");
                report->Pages.push_back(Page());
            }
            // The loop above stops at the end of the root element. Reading on to the end of the
            // document brings out a second root element or broken XML behind the first. The loop
            // ends on an error too, hence the check after it.
            while (!FXml.atEnd())
                if (FXml.readNext() == QXmlStreamReader::StartElement)
                    Fail("texto depois do fim do relatório");
            if (FXml.hasError())
                XmlFail();
        } catch (const EInvalid& e) {
            // The line is where the reader stands when the problem is found, which for a bad
            // content may be the element's end rather than its start. An empty source leaves out
            // the " em" part.
            throw EReportError(std::string("Relatório preparado inválido") +
                               (FSource.empty() ? "" : " em " + FSource) + ", linha " +
                               std::to_string(FXml.lineNumber()) + ": " + e.what());
        }
        return report;
    }

private:
    [[noreturn]] void Fail(const std::string& AWhat) { throw EInvalid(AWhat); }
    [[noreturn]] void XmlFail() { Fail("XML mal formado (" + S(FXml.errorString()) + ")"); }

    // The root element; false when the text holds none (no XML at all, or nothing but its prolog).
    bool NextElement() {
        while (!FXml.atEnd()) {
            if (FXml.readNext() == QXmlStreamReader::StartElement)
                return true;
            if (FXml.hasError())
                return false;
        }
        return false;
    }

    // The next start element at this level; false at the end of the enclosing element.
    bool NextChild() {
        // Keeps its place in the tree because each element is read to its end tag before the next
        // call: Page() by calling this until it returns false, Item() through Content(). A new
        // kind of element must do the same, or its end tag would be taken for the end of its
        // parent.
        while (true) {
            const auto token = FXml.readNext();
            // An error is checked before the token, as an invalid token would otherwise land in
            // the default case and the loop would go on.
            if (FXml.hasError())
                XmlFail();
            switch (token) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::EndDocument:
                return false;
            case QXmlStreamReader::Characters:
                // Whitespace is the indentation between elements. Other text has no place there,
                // and the message quotes no more than its first 40 bytes.
                if (!FXml.isWhitespace())
                    Fail("texto fora de um objeto: \"" + S(FXml.text()).substr(0, 40) + "\"");
                break;
            default:
                break;
            }
        }
    }

    std::string Content() {
        // Moves the reader to the element's end tag, after which the start tag's attributes are
        // gone. Item() therefore reads its attributes before it asks for the content.
        const QString text = FXml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (FXml.hasError()) {
            if (FXml.error() == QXmlStreamReader::UnexpectedElementError)
                Fail("<" + FElement + "> não pode conter outros elementos");
            XmlFail();
        }
        return S(text);
    }

    // Rejects attributes outside the list, so a misspelt name is reported instead of silently
    // giving a default. It also sets FElement, which the messages of the attribute helpers rely
    // on, so it has to run before them.
    void Allow(std::initializer_list<const char*> ANames) {
        FElement = S(FXml.name());
        for (const auto& attribute : FXml.attributes()) {
            bool known = false;
            for (const char* name : ANames)
                known = known || attribute.name() == QLatin1String(name);
            if (!known)
                Fail("atributo desconhecido " + S(attribute.name()) + " em <" + FElement + ">");
        }
    }

    bool Has(const char* AName) const { return FXml.attributes().hasAttribute(QLatin1String(AName)); }

    std::string Text(const char* AName, std::string ADefault = {}) const {
        if (!Has(AName))
            return ADefault;
        return S(FXml.attributes().value(QLatin1String(AName)));
    }

    // A missing attribute gives the default, which is not checked against the limits. A present
    // one must be a number from its first character to its last.
    double Real(const char* AName, double ADefault, double AMin, double AMax) {
        if (!Has(AName))
            return ADefault;
        const std::string text = Text(AName);
        double value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // The pointer check refuses trailing text such as "12mm", and the isfinite check refuses
        // "inf" and "nan", which std::from_chars accepts as numbers.
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
            Fail("o atributo " + std::string(AName) + " de <" + FElement + "> não é um número: \"" + text +
                 "\"");
        if (value < AMin || value > AMax)
            Fail("o atributo " + std::string(AName) + " de <" + FElement +
                 "> está fora dos limites: " + text);
        return value;
    }

    // Positions, and the run of a line, may be negative; the measures read by Size() may not.
    double Mm(const char* AName, double ADefault = 0) { return Real(AName, ADefault, -MaxMm, MaxMm); }
    double Size(const char* AName, double ADefault = 0) { return Real(AName, ADefault, 0, MaxMm); }

    // Just the two words are accepted, so "1" or "True" is an error and not a quiet false.
    bool Boolean(const char* AName, bool ADefault) {
        if (!Has(AName))
            return ADefault;
        const std::string text = Text(AName);
        if (text == "true" || text == "false")
            return text == "true";
        Fail("o atributo " + std::string(AName) + " de <" + FElement + "> deve ser true ou false: \"" + text +
             "\"");
    }

    std::uint32_t ColorOf(const char* AName, std::uint32_t ADefault) {
        if (!Has(AName))
            return ADefault;
        const std::string text = Text(AName);
        if (text == "none")
            return NoColor;
        unsigned value = 0;
        // Needs exactly "#" and six hex digits, in either case: "#1A2B3C" gives 0x1A2B3C. Checking
        // the end pointer turns away a text whose digits stop early.
        if (text.size() == 7 && text[0] == '#') {
            const auto result = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
            if (result.ec == std::errc() && result.ptr == text.data() + 7)
                return value;
        }
        Fail("o atributo " + std::string(AName) + " de <" + FElement + "> não é uma cor #RRGGBB: \"" + text +
             "\"");
    }

    TPreparedPage Page() {
        Allow({"width", "height"});
        TPreparedPage page;
        // A page has at least 1 mm each way, so LayOnSheets, which divides by the page size, does
        // not meet a zero in a report read from a file.
        page.Width = Real("width", 210, 1, MaxMm);
        page.Height = Real("height", 297, 1, MaxMm);
        while (NextChild()) {
            // Counted before the item is read, and FItems is not reset from page to page, so the
            // limit holds for the whole report.
            if (++FItems > MaxItems)
                Fail("objetos demais");
            page.Items.push_back(Item());
        }
        return page;
    }

    // Checks the kind, then the attribute names, then the values, then the content, and finally
    // rebuilds the symbol. On return the reader stands on the element's end tag, which NextChild
    // depends on.
    TPreparedItem Item() {
        TPreparedItem item;
        const std::string kind = S(FXml.name());
        bool known = false;
        for (const auto& k : Kinds)
            if (kind == k.Name) {
                item.Kind = k.Kind;
                known = true;
            }
        if (!known)
            Fail("objeto desconhecido <" + kind + "> na página");
        const bool text = item.Kind == TItemKind::Text || item.Kind == TItemKind::Hyperlink;
        const bool symbol = item.Kind == TItemKind::Barcode2of5 || item.Kind == TItemKind::QRCode;
        // The attributes common to all kinds; the ones that suit the kind are added below. A
        // rectangle with a font-size is thus refused as an unknown attribute.
        std::vector<const char*> allowed = {"name",  "left",        "top",         "width", "height",
                                            "frame", "frame-width", "frame-color", "fill",  "line-width"};
        if (text)
            allowed.insert(allowed.end(), {"font-family", "font-size", "bold", "italic", "underline",
                                           "font-color", "h-align", "v-align", "line-height", "padding"});
        if (text || symbol)
            allowed.push_back("payload");
        if (symbol)
            allowed.push_back("quiet-zone");
        if (item.Kind == TItemKind::Barcode2of5)
            allowed.push_back("wide-to-narrow");
        if (item.Kind == TItemKind::Picture)
            allowed.push_back("keep-aspect-ratio");
        // Until here FElement still names the enclosing page, so it must be set before any helper
        // that puts it in a message.
        FElement = kind;
        for (const auto& attribute : FXml.attributes()) {
            bool ok = false;
            for (const char* name : allowed)
                ok = ok || attribute.name() == QLatin1String(name);
            if (!ok)
                Fail("atributo desconhecido " + S(attribute.name()) + " em <" + FElement + ">");
        }
        // The list above admits payload for text and hyperlink together, so plain text has to be
        // turned away separately.
        if (item.Kind == TItemKind::Text && Has("payload"))
            Fail("<text> não tem payload");
        item.Name = Text("name");
        item.Left = Mm("left");
        item.Top = Mm("top");
        // A line runs from its corner by its width and height, either way.
        const bool line = item.Kind == TItemKind::Line;
        // Other kinds have a box, whose sides cannot be negative.
        item.Width = line ? Mm("width") : Size("width");
        item.Height = line ? Mm("height") : Size("height");
        if (text) {
            item.Font.Family = Text("font-family", item.Font.Family);
            item.Font.Size = Real("font-size", item.Font.Size, 1, MaxFontPoints);
            item.Font.Bold = Boolean("bold", false);
            item.Font.Italic = Boolean("italic", false);
            item.Font.Underline = Boolean("underline", false);
            item.Font.Color = ColorOf("font-color", item.Font.Color);
            const std::string h = Text("h-align", "left"), v = Text("v-align", "top");
            if (h != "left" && h != "center" && h != "right")
                Fail("valor desconhecido do atributo h-align de <" + FElement + ">: \"" + h + "\"");
            if (v != "top" && v != "center" && v != "bottom")
                Fail("valor desconhecido do atributo v-align de <" + FElement + ">: \"" + v + "\"");
            item.HAlign = h == "center" ? THAlign::Center : h == "right" ? THAlign::Right : THAlign::Left;
            item.VAlign = v == "center" ? TVAlign::Center : v == "bottom" ? TVAlign::Bottom : TVAlign::Top;
            item.LineHeight = Size("line-height");
            item.Padding = Size("padding", item.Padding);
        }
        item.Payload = Text("payload");
        if (Has("frame")) {
            const std::string sides = Text("frame");
            std::size_t start = 0;
            while (start <= sides.size()) {
                // With no further space, find returns npos and the minimum makes it the end of the
                // text. For "left top" the pieces are 0 to 4 and 5 to 8, then start is 9 and the
                // loop ends. An empty attribute or a double space gives an empty side name, which
                // is an error.
                const std::size_t end = std::min(sides.find(' ', start), sides.size());
                const std::string side = sides.substr(start, end - start);
                if (side == "left")
                    item.Frame.Left = true;
                else if (side == "top")
                    item.Frame.Top = true;
                else if (side == "right")
                    item.Frame.Right = true;
                else if (side == "bottom")
                    item.Frame.Bottom = true;
                else
                    Fail("lado desconhecido da moldura de <" + FElement + ">: \"" + side + "\"");
                start = end + 1;
            }
        }
        item.Frame.Width = Size("frame-width", item.Frame.Width);
        item.Frame.Color = ColorOf("frame-color", item.Frame.Color);
        item.FillColor = ColorOf("fill", NoColor);
        item.LineWidth = Size("line-width", item.LineWidth);
        item.WideToNarrow = Real("wide-to-narrow", item.WideToNarrow, 2, 3);
        // A whole number of modules from 0 to 100; "2.5" is refused because parsing stops at the
        // dot. Without the attribute the struct's default stays.
        if (Has("quiet-zone")) {
            const std::string q = Text("quiet-zone");
            int value = 0;
            const auto result = std::from_chars(q.data(), q.data() + q.size(), value);
            if (result.ec != std::errc() || result.ptr != q.data() + q.size() || value < 0 || value > 100)
                Fail("o atributo quiet-zone de <" + FElement + "> está fora dos limites: " + q);
            item.QuietZone = value;
        }
        item.KeepAspectRatio = Boolean("keep-aspect-ratio", true);
        // The attributes have all been read by now, since this call leaves the start tag behind.
        const std::string content = Content();
        if (item.Kind == TItemKind::Picture) {
            if (!content.empty()) {
                const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(content),
                                                                QByteArray::AbortOnBase64DecodingErrors);
                // On a decoding error Qt returns an empty array here. The content is known not to
                // be empty, so an empty result means it was not base 64; a line break inside the
                // data counts as such an error.
                if (bytes.isEmpty())
                    Fail("a figura de <" + FElement + "> não está em base 64");
                item.Picture = std::make_shared<const Platform::Rtl::TBytes>(bytes.begin(), bytes.end());
            }
        } else if (text) {
            item.Text = content;
        } else if (!content.empty()) {
            // The content is not trimmed, so even a line break between the tags of a line,
            // rectangle or symbol is refused.
            Fail("<" + FElement + "> não tem texto");
        }
        // The symbols are made again from what they carry.
        if (item.Kind == TItemKind::Barcode2of5 && !item.Payload.empty() &&
            !TryInterleaved2of5Pattern(item.Payload, item.Pattern))
            Fail("o código de barras de <" + FElement + "> não é um número de dígitos em pares: \"" +
                 item.Payload.substr(0, 60) + "\"");
        if (item.Kind == TItemKind::QRCode && !item.Payload.empty()) {
            // Turned into the reader's own exception so that the message gets the source and line;
            // Run catches nothing but EInvalid. With an empty payload the matrix stays null.
            try {
                item.Qr = EncodeQr(item.Payload);
            } catch (const EReportError&) {
                Fail("o código QR de <" + FElement + "> não cabe num símbolo");
            }
        }
        return item;
    }

    QXmlStreamReader FXml;
    std::string FSource;
    // The element being read, for the messages; set by Allow() and by Item().
    std::string FElement;
    std::size_t FItems = 0;
};

} // namespace PreparedFile

std::string WritePrepared(const TPreparedReport& AReport) {
    return PreparedFile::TWriter(AReport).Run();
}

void SavePrepared(const TPreparedReport& AReport, const std::string& AFileName) {
    // Built before the file is opened, because opening truncates it: a failure while writing the
    // XML leaves an existing file as it was.
    const std::string text = WritePrepared(AReport);
    std::ofstream out(AFileName, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing writes out what is still buffered, so the state has to be checked after it; a full
    // disk may show up only at this point.
    out.close();
    if (!out)
        throw EReportError("Não foi possível gravar o relatório " + AFileName);
}

TPreparedReportPtr ReadPrepared(std::string_view AText, const std::string& ASource) {
    return PreparedFile::TReader(AText, ASource).Run();
}

TPreparedReportPtr LoadPrepared(const std::string& AFileName) {
    std::ifstream in(AFileName, std::ios::binary);
    if (!in)
        throw EReportError("Não foi possível ler o relatório " + AFileName);
    std::string text;
    char buffer[65536];
    // The last block is usually short: read() then fails but gcount() still tells how many bytes
    // came. A file of 70000 bytes gives 65536, then 4464 with the stream at its end, then 0, which
    // ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Tested after each block, so an oversized file is given up at most one buffer past the
        // limit instead of being loaded whole.
        if (text.size() > PreparedFile::MaxFileBytes)
            throw EReportError("O relatório " + AFileName + " é grande demais");
    }
    // The loop ends in the same way at the end of the file and on a device error; bad() tells them
    // apart, so a half-read file is not parsed.
    if (in.bad())
        throw EReportError("Não foi possível ler o relatório " + AFileName);
    // The file name goes along as the source, to appear in the messages about invalid content.
    return ReadPrepared(text, AFileName);
}

} // namespace Platform::Report

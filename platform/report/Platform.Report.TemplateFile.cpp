// The engine's template files: the writer and the reader of the XML text described in
// docs/REPORT-TEMPLATES.md.
#include "Platform.Report.TemplateFile.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include "Platform.Rtl.Text.h"

namespace Platform::Report {

namespace {

using Platform::Rtl::TVarType;

// Written into the version attribute and compared by the reader as text. It is the single version
// TReader accepts, so raising it makes files saved with the old number unreadable unless the check
// in Run changes too.
constexpr int FormatVersion = 1;
// Bounds that keep a damaged or hostile file from building a template no page could hold.
constexpr double MaxMm = 10000;
// A band directly on a page has depth 1, so 32 levels load and the 33rd is refused. This also
// bounds the recursion of TReader::Band.
constexpr int MaxDepth = 32;
// Counts elements of all sorts below the root, not just items: variables, fields, bands and pages
// use it up as well.
constexpr std::size_t MaxObjects = 200000;
// 64 shifted left by 20 bits is 67108864 bytes. LoadTemplate compares the text read so far with
// it.
constexpr std::size_t MaxFileBytes = 64u << 20;

// --- names of the kinds
// ------------------------------------------------------------------------------------------

template <class E> struct TNamed {
    // One row ties an enumerator to its spelling in the file. The same tables serve NameOf for
    // writing and ValueOf for reading, so the two directions cannot drift apart.
    E Value;
    const char* Name;
};

// These spellings are part of the file format: changing one makes existing files fail with an
// unknown value. The order of the rows has no meaning, because both lookups search by value or by
// name.
constexpr TNamed<TBandKind> BandKinds[] = {{TBandKind::ReportTitle, "report-title"},
                                           {TBandKind::PageHeader, "page-header"},
                                           {TBandKind::ColumnHeader, "column-header"},
                                           {TBandKind::MasterData, "master-data"},
                                           {TBandKind::DetailData, "detail-data"},
                                           {TBandKind::DetailHeader, "detail-header"},
                                           {TBandKind::DetailFooter, "detail-footer"},
                                           {TBandKind::GroupHeader, "group-header"},
                                           {TBandKind::GroupFooter, "group-footer"},
                                           {TBandKind::Child, "child"},
                                           {TBandKind::ReportSummary, "report-summary"},
                                           {TBandKind::PageFooter, "page-footer"},
                                           {TBandKind::Overlay, "overlay"}};

// Unlike the other tables, these names are element names and not attribute values. TReader::Band
// looks a child element up here to tell an item from a nested band.
constexpr TNamed<TItemKind> ItemKinds[] = {{TItemKind::Text, "text"},
                                           {TItemKind::Line, "line"},
                                           {TItemKind::Rectangle, "rectangle"},
                                           {TItemKind::Picture, "picture"},
                                           {TItemKind::Barcode2of5, "barcode2of5"},
                                           {TItemKind::QRCode, "qrcode"},
                                           {TItemKind::Hyperlink, "hyperlink"}};

constexpr TNamed<THAlign> HAligns[] = {
    {THAlign::Left, "left"}, {THAlign::Center, "center"}, {THAlign::Right, "right"}};
constexpr TNamed<TVAlign> VAligns[] = {
    {TVAlign::Top, "top"}, {TVAlign::Center, "center"}, {TVAlign::Bottom, "bottom"}};
// DateTime is spelled "date" here, while in FieldKinds "date" stands for Date and DateTime is
// "datetime". The tables are not interchangeable.
constexpr TNamed<TFormatKind> FormatKinds[] = {{TFormatKind::None, "none"},
                                               {TFormatKind::Number, "number"},
                                               {TFormatKind::DateTime, "date"},
                                               {TFormatKind::Mask, "mask"}};
constexpr TNamed<TFieldKind> FieldKinds[] = {
    {TFieldKind::Integer, "integer"}, {TFieldKind::Decimal, "decimal"},   {TFieldKind::Text, "text"},
    {TFieldKind::Date, "date"},       {TFieldKind::DateTime, "datetime"}, {TFieldKind::Blob, "blob"},
    {TFieldKind::Boolean, "boolean"}};
// String is spelled "text", the type the reader also assumes when a variable has no type
// attribute.
constexpr TNamed<TVarType> VarTypes[] = {
    {TVarType::Null, "null"},       {TVarType::Integer, "integer"},   {TVarType::Int64, "int64"},
    {TVarType::Decimal, "decimal"}, {TVarType::Double, "double"},     {TVarType::String, "text"},
    {TVarType::Boolean, "boolean"}, {TVarType::DateTime, "datetime"}, {TVarType::Bytes, "bytes"}};

// Deduces the table's length, so adding a row needs no other change here.
template <class E, std::size_t N> const char* NameOf(const TNamed<E> (&ATable)[N], E AValue) {
    for (const auto& entry : ATable)
        if (entry.Value == AValue)
            return entry.Name;
    // A value with no row gives an empty string and no error. No table holds an empty name, so the
    // reader would refuse it; a new enumerator therefore needs its row before it can be saved and
    // loaded.
    return "";
}

// The comparison is exact, case included. AValue is written only on success, so a caller may use
// it only after true is returned.
template <class E, std::size_t N>
bool ValueOf(const TNamed<E> (&ATable)[N], std::string_view AName, E& AValue) {
    for (const auto& entry : ATable)
        if (AName == entry.Name) {
            AValue = entry.Value;
            return true;
        }
    return false;
}

// --- numbers and colours
// -----------------------------------------------------------------------------------------

std::string Number(double AValue) {
    // to_chars without a precision gives the shortest text that reads back as the same double,
    // with a point whatever the locale: 0.1 becomes "0.1" and 210.0 becomes "210". Such text is
    // far shorter than 64 characters, so the result code needs no check.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
    return std::string(buffer, result.ptr);
}

std::string Color(std::uint32_t AColor) {
    // Tested before the mask below, which keeps just 24 bits and would turn the marker into an
    // ordinary colour.
    if (AColor == NoColor)
        return "none";
    // Exactly "#", six digits and the closing zero. The mask is what guarantees the six digits:
    // 0x0000EE gives "#0000EE", the form ColorOf expects with its length of 7.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06X", static_cast<unsigned>(AColor & 0xFFFFFFu));
    return buffer;
}

// The engine's strings are taken as UTF-8 and Qt's are UTF-16. Q and S are the crossing points in
// the two directions, so non-ASCII text goes through them and not through Latin-1 conversions.
QString Q(std::string_view AText) {
    return QString::fromUtf8(AText.data(), static_cast<qsizetype>(AText.size()));
}

std::string S(QStringView AText) {
    return AText.toUtf8().toStdString();
}

// --- the writer
// --------------------------------------------------------------------------------------------------

class TWriter {
public:
    // Keeps a reference to the report and a pointer to its own buffer, so the report has to
    // outlive the writer.
    explicit TWriter(const TReport& AReport) : FReport(AReport), FXml(&FBuffer) {
        // The line breaks and indentation this adds between elements are harmless on reading,
        // since NextChild skips text made only of white space.
        FXml.setAutoFormatting(true);
        FXml.setAutoFormattingIndent(2);
    }

    std::string Run() {
        // Callbacks are program code with no form in the file. Dropping them silently would give a
        // template that prints differently, so saving stops with an error that names the object.
        if (FReport.OnStartReport)
            Refuse(FReport.Name(), "OnStartReport");
        FXml.writeStartDocument();
        FXml.writeStartElement("report");
        Attr("name", FReport.Name());
        FXml.writeAttribute("version", QString::number(FormatVersion));
        // The options element is left out when it would be empty; the reader then leaves the title
        // and the picture as the new report has them.
        if (!FReport.PreviewOptions.Title.empty() || FReport.Picture) {
            FXml.writeStartElement("options");
            if (!FReport.PreviewOptions.Title.empty())
                Attr("title", FReport.PreviewOptions.Title);
            if (FReport.Picture)
                Bytes("picture", *FReport.Picture);
            FXml.writeEndElement();
        }
        for (const auto& variable : FReport.Variables())
            Variable(variable.Name, variable.Value);
        // Only the shape of a data set goes to the file: its name, field names and field kinds.
        // Its rows are not written, and the reader rebuilds a TRowSet without adding any.
        for (const auto& set : FReport.DataSets()) {
            FXml.writeStartElement("dataset");
            Attr("name", set->Name());
            for (std::size_t i = 0; i < set->FieldCount(); ++i) {
                FXml.writeStartElement("field");
                Attr("name", set->Field(i).Name);
                Attr("kind", NameOf(FieldKinds, set->Field(i).Kind));
                FXml.writeEndElement();
            }
            FXml.writeEndElement();
        }
        for (const auto& aggregate : FReport.Aggregates()) {
            // An aggregate with Value set is refused like a band or item with a callback, because
            // the file can describe only a kind, a band, a field and a reset band.
            if (aggregate.Value)
                Refuse(aggregate.Name, "o valor do agregado");
            FXml.writeStartElement("aggregate");
            Attr("kind", aggregate.Kind == TAggregateKind::Sum ? "sum" : "count");
            Attr("name", aggregate.Name);
            Attr("band", aggregate.DataBand);
            // The reader requires the field attribute for a sum and does not ask for it on a
            // count.
            if (aggregate.Kind == TAggregateKind::Sum)
                Attr("field", aggregate.Field);
            if (!aggregate.ResetBand.empty())
                Attr("reset", aggregate.ResetBand);
            FXml.writeEndElement();
        }
        for (const auto& page : FReport.Pages())
            Page(*page);
        FXml.writeEndElement();
        FXml.writeEndDocument();
        return FBuffer.toStdString();
    }

private:
    // Throws in the middle of writing, leaving an unfinished document in FBuffer. That does no
    // harm, because the text leaves the writer only when Run returns.
    [[noreturn]] void Refuse(const std::string& AObject, const std::string& AWhat) {
        throw EReportError("O relatório " + FReport.Name() + " tem código em " + AObject + " (" + AWhat +
                           ") e não pode ser gravado em arquivo");
    }

    void Attr(const char* AName, std::string_view AValue) { FXml.writeAttribute(AName, Q(AValue)); }
    void Attr(const char* AName, double AValue) { FXml.writeAttribute(AName, Q(Number(AValue))); }
    // Leaves the attribute out when the value equals ADefault, so ADefault must match what the
    // reader assumes when the attribute is missing. With visible the default is true on both
    // sides: a visible object writes nothing and a hidden one writes "false".
    void Flag(const char* AName, bool AValue, bool ADefault) {
        if (AValue != ADefault)
            Attr(AName, AValue ? "true" : "false");
    }
    void Bytes(const char* AElement, const Platform::Rtl::TBytes& ABytes) {
        FXml.writeStartElement(AElement);
        // Base 64 uses only ASCII characters, so Latin-1 conversion loses nothing and the text
        // needs no XML escaping.
        FXml.writeCharacters(QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(ABytes.data()), static_cast<qsizetype>(ABytes.size()))
                .toBase64()));
        FXml.writeEndElement();
    }

    void Variable(const std::string& AName, const TValue& AValue) {
        FXml.writeStartElement("variable");
        Attr("name", AName);
        Attr("type", NameOf(VarTypes, AValue.Type()));
        switch (AValue.Type()) {
        // A null variable is an element with no text. The reader refuses a null variable that has
        // any, which keeps it distinct from an empty string.
        case TVarType::Null:
            break;
        case TVarType::Boolean:
            FXml.writeCharacters(AValue.AsBoolean() ? "true" : "false");
            break;
        case TVarType::Double:
            FXml.writeCharacters(Q(Number(AValue.AsDouble())));
            break;
        // Stored as the number behind the date, not as a formatted date, so it reads back exactly
        // and does not depend on a locale.
        case TVarType::DateTime:
            FXml.writeCharacters(Q(Number(AValue.AsDateTime().Value())));
            break;
        case TVarType::Bytes: {
            const auto bytes = AValue.AsBytes();
            FXml.writeCharacters(QString::fromLatin1(
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
                    .toBase64()));
            break;
        }
        // The remaining types in the table, the integers, decimals and strings, go out as AsString
        // gives them; VariableValue parses them back according to the type attribute.
        default:
            FXml.writeCharacters(Q(AValue.AsString()));
            break;
        }
        FXml.writeEndElement();
    }

    void Page(const TReportPage& APage) {
        FXml.writeStartElement("page");
        Attr("name", APage.Name());
        Attr("width", APage.PaperWidth);
        Attr("height", APage.PaperHeight);
        Attr("margin-left", APage.MarginLeft);
        Attr("margin-top", APage.MarginTop);
        Attr("margin-right", APage.MarginRight);
        Attr("margin-bottom", APage.MarginBottom);
        Flag("reset-page-numbers", APage.ResetPageNumbers, false);
        Flag("visible", APage.Visible, true);
        // The three lists are written one after another. Order within each list is kept, while the
        // order between bands of different lists is not recorded.
        for (const auto& band : APage.PageBands())
            Band(*band);
        for (const auto& band : APage.MasterBands())
            Band(*band);
        for (const auto& band : APage.FreeBands())
            Band(*band);
        FXml.writeEndElement();
    }

    // Writes a band and, by calling itself, the bands it owns. Nesting in the file carries the
    // ownership: no attribute names the parent, and the reader attaches each band to the element
    // around it.
    void Band(const TBand& ABand) {
        if (ABand.OnBeforePrint)
            Refuse(ABand.Name(), "OnBeforePrint");
        if (ABand.OnAfterPrint)
            Refuse(ABand.Name(), "OnAfterPrint");
        if (ABand.KeyFunction)
            Refuse(ABand.Name(), "a chave do grupo");
        FXml.writeStartElement("band");
        Attr("kind", NameOf(BandKinds, ABand.Kind));
        Attr("name", ABand.Name());
        Attr("height", ABand.Height);
        if (!ABand.DataSet.empty())
            Attr("dataset", ABand.DataSet);
        if (!ABand.MasterField.empty())
            Attr("master-field", ABand.MasterField);
        if (!ABand.DetailField.empty())
            Attr("detail-field", ABand.DetailField);
        if (!ABand.KeyField.empty())
            Attr("key-field", ABand.KeyField);
        Flag("keep-together", ABand.KeepTogether, false);
        Flag("start-new-page", ABand.StartNewPage, false);
        Flag("reset-page-numbers", ABand.ResetPageNumbers, false);
        Flag("allow-split", ABand.AllowSplit, false);
        Flag("print-on-first-page", ABand.PrintOnFirstPage, true);
        if (!ABand.PrintIf.empty())
            Attr("print-if", ABand.PrintIf);
        Flag("print-child-if-hidden", ABand.PrintChildIfHidden, false);
        // Zero is the reader's default for this and for rows-per-page, so it is left out.
        if (ABand.SkipEvery != 0)
            Attr("skip-every", std::to_string(ABand.SkipEvery));
        if (ABand.RowsPerPage != 0)
            Attr("rows-per-page", std::to_string(ABand.RowsPerPage));
        Flag("visible", ABand.Visible, true);
        for (const auto& item : ABand.Items())
            Item(*item);
        // A group's footer is written inside the group's own element when the call reaches that
        // group. The reader depends on this place, because it accepts a group footer only under a
        // group header.
        for (const auto& group : ABand.Groups())
            Band(*group);
        if (ABand.HeaderBand())
            Band(*ABand.HeaderBand());
        if (ABand.FooterBand())
            Band(*ABand.FooterBand());
        if (ABand.ChildBand())
            Band(*ABand.ChildBand());
        for (const auto& detail : ABand.Details())
            Band(*detail);
        FXml.writeEndElement();
    }

    void Item(const TReportItem& AItem) {
        // Checked before the element is opened, as in Band, because an item whose text comes from
        // code has nothing the file could hold.
        if (AItem.OnText)
            Refuse(AItem.Name(), "OnText");
        // A fresh item of the same kind supplies the values to compare with, so most defaults
        // follow the constructor and are not repeated here. The reader mirrors this by using the
        // newly built item's own values when an attribute is missing.
        TReportItem defaults("", AItem.Kind, 0, 0, 0, 0);
        if (AItem.Kind == TItemKind::Hyperlink) {
            // As AddHyperlink makes them.
            defaults.Font.Color = 0x0000EE;
            // With this default a link without underline is written with underline "false",
            // whereas a plain text item without underline writes nothing. If AddHyperlink changes
            // its font, these two values must change with it, or the omitted attributes will read
            // back differently.
            defaults.Font.Underline = true;
        }
        FXml.writeStartElement(NameOf(ItemKinds, AItem.Kind));
        Attr("name", AItem.Name());
        Attr("left", AItem.Left);
        Attr("top", AItem.Top);
        Attr("width", AItem.Width);
        Attr("height", AItem.Height);
        Flag("visible", AItem.Visible, true);
        // Font, alignment, wrapping and stretching are written for these two kinds alone. On other
        // kinds such settings do not reach the file.
        const bool text = AItem.Kind == TItemKind::Text || AItem.Kind == TItemKind::Hyperlink;
        if (text) {
            // Family and size are written even at their default, so a saved text keeps its look if
            // the engine's default font changes.
            Attr("font-family", AItem.Font.Family);
            Attr("font-size", AItem.Font.Size);
            Flag("bold", AItem.Font.Bold, false);
            Flag("italic", AItem.Font.Italic, false);
            Flag("underline", AItem.Font.Underline, defaults.Font.Underline);
            if (AItem.Font.Color != defaults.Font.Color)
                Attr("font-color", Color(AItem.Font.Color));
            if (AItem.HAlign != THAlign::Left)
                Attr("h-align", NameOf(HAligns, AItem.HAlign));
            if (AItem.VAlign != TVAlign::Top)
                Attr("v-align", NameOf(VAligns, AItem.VAlign));
            Flag("word-wrap", AItem.WordWrap, true);
            Flag("stretch", AItem.Stretch, false);
        }
        // The pattern goes with the format: it is written even when empty, and not at all for
        // items whose kind is None.
        if (AItem.Format.Kind != TFormatKind::None) {
            Attr("format", NameOf(FormatKinds, AItem.Format.Kind));
            Attr("pattern", AItem.Format.Pattern);
        }
        if (!AItem.Format.NullText.empty())
            Attr("null-text", AItem.Format.NullText);
        if (AItem.Kind == TItemKind::Hyperlink)
            Attr("url", AItem.Url);
        if (AItem.Frame.Any()) {
            // Builds a list separated by spaces, in the fixed order left, top, right, bottom. For
            // a frame with left and bottom on, the first pass gives "left" and the last gives
            // "left bottom".
            std::string sides;
            for (auto [on, side] :
                 {std::pair{AItem.Frame.Left, "left"}, std::pair{AItem.Frame.Top, "top"},
                  std::pair{AItem.Frame.Right, "right"}, std::pair{AItem.Frame.Bottom, "bottom"}})
                if (on)
                    sides += (sides.empty() ? "" : " ") + std::string(side);
            Attr("frame", sides);
        }
        if (AItem.Frame.Width != defaults.Frame.Width)
            Attr("frame-width", AItem.Frame.Width);
        if (AItem.Frame.Color != defaults.Frame.Color)
            Attr("frame-color", Color(AItem.Frame.Color));
        if (AItem.FillColor != NoColor)
            Attr("fill", Color(AItem.FillColor));
        if (AItem.LineWidth != defaults.LineWidth)
            Attr("line-width", AItem.LineWidth);
        if (AItem.Kind == TItemKind::Barcode2of5 && AItem.WideToNarrow != defaults.WideToNarrow)
            Attr("wide-to-narrow", AItem.WideToNarrow);
        if (AItem.QuietZone != defaults.QuietZone)
            Attr("quiet-zone", std::to_string(AItem.QuietZone));
        // The element's text has one meaning per kind: base 64 image data for a picture, the
        // item's Text for the others. A picture's Text is therefore not written.
        if (AItem.Kind == TItemKind::Picture) {
            Flag("keep-aspect-ratio", AItem.KeepAspectRatio, true);
            Flag("report-picture", AItem.ReportPicture, false);
            if (AItem.Picture())
                FXml.writeCharacters(
                    QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(AItem.Picture()->data()),
                                                   static_cast<qsizetype>(AItem.Picture()->size()))
                                            .toBase64()));
        } else if (!AItem.Text.empty()) {
            FXml.writeCharacters(Q(AItem.Text));
        }
        FXml.writeEndElement();
    }

    const TReport& FReport;
    // Declared before FXml because FXml is built with a pointer to it. Members are constructed in
    // this order and destroyed in reverse, so the buffer exists for the writer's whole life.
    QByteArray FBuffer;
    QXmlStreamWriter FXml;
};

// --- the reader
// --------------------------------------------------------------------------------------------------

class EInvalid : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads one template in a single forward pass and builds the report as it goes. A method that
// handles an element starts on its start tag and must leave the reader on its end tag; NextChild
// depends on that. Attributes can be read only before Content or NextChild moves on, so they come
// first. One object serves for one Run.
class TReader {
public:
    TReader(std::string_view AText, std::string ASource)
        : FXml(QByteArray(AText.data(), static_cast<qsizetype>(AText.size()))), FSource(std::move(ASource)) {}

    std::unique_ptr<TReport> Run() {
        try {
            // False covers a text that ends before any element, such as an empty one, which
            // deserves a plainer message than an XML error.
            if (!NextElement())
                Fail("o texto não é um modelo de relatório");
            if (FXml.name() != u"report")
                Fail("o texto não é um modelo de relatório (elemento <" + S(FXml.name()) + ">)");
            Allow(std::initializer_list<const char*>{"name", "version"});
            // A missing version counts as 1. The comparison is between strings, so "01" is refused
            // although it is the same number.
            const std::string version = Text("version", "1");
            if (version != std::to_string(FormatVersion))
                Fail("versão " + version + " do formato não é conhecida");
            // The report exists from here on, and ReportChild and the methods under it fill it
            // directly. If a later step fails, it is destroyed with the reader and the caller gets
            // just the exception.
            FReport = std::make_unique<TReport>(Required("name"));
            while (NextChild())
                ReportChild();
            // Anything after the root element but white space and comments is an error of the XML reader.
            while (!FXml.atEnd())
                if (FXml.readNext() == QXmlStreamReader::StartElement)
                    Fail("texto depois do fim do modelo");
            // An error also makes atEnd true and so ends the loop above quietly; this check tells
            // it from a proper end of the document.
            if (FXml.hasError())
                XmlFail();
        } catch (const EInvalid& e) {
            // The one place where the source and line are added, giving for instance "... em
            // a.xml, linha 12: ...". The line is where the XML reader has got to, which for a tag
            // or text spread over several lines may be later than where the element began.
            throw EReportError(std::string("Modelo de relatório inválido") +
                               (FSource.empty() ? "" : " em " + FSource) + ", linha " +
                               std::to_string(FXml.lineNumber()) + ": " + e.what());
        }
        // FReport is a member, so it is not moved automatically on return, and a unique_ptr cannot
        // be copied.
        return std::move(FReport);
    }

private:
    [[noreturn]] void Fail(const std::string& AWhat) { throw EInvalid(AWhat); }
    [[noreturn]] void XmlFail() { Fail("XML mal formado (" + S(FXml.errorString()) + ")"); }

    // The next start element at this level; false at the end of the enclosing element.
    bool NextChild() {
        // Knows no depth of its own: an end tag is taken as the end of the enclosing element. That
        // holds only if the previous child was consumed up to its end tag, by Content, NoContent
        // or a loop over its own children.
        while (true) {
            const auto token = FXml.readNext();
            if (FXml.hasError())
                XmlFail();
            switch (token) {
            case QXmlStreamReader::StartElement:
                // Counted before the comparison, so element number 200000 is accepted and the next
                // one fails. The count runs over the whole document and is not reset per parent.
                if (++FObjects > MaxObjects)
                    Fail("objetos demais");
                return true;
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::EndDocument:
                return false;
            case QXmlStreamReader::Characters:
                // Indentation passes, but real text between elements is an error, so misplaced
                // content is not lost unnoticed. The message quotes no more than 40 bytes of it.
                if (!FXml.isWhitespace())
                    Fail("texto fora de um objeto: \"" + S(FXml.text()).substr(0, 40) + "\"");
                break;
            // Comments and processing instructions are skipped.
            default:
                break;
            }
        }
    }

    // The root element; false when the text ends before any element.
    bool NextElement() {
        while (!FXml.atEnd()) {
            if (FXml.readNext() == QXmlStreamReader::StartElement)
                return true;
            // Must come before the general check, since a premature end is also an error and would
            // be reported as malformed XML.
            if (FXml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                return false;
            if (FXml.hasError())
                XmlFail();
        }
        return false;
    }

    // The element's whole text; an element inside it is an error.
    std::string Content() {
        // Leaves the reader on the end tag, as NextChild needs, and makes the current element's
        // attributes unavailable.
        const QString text = FXml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (FXml.hasError()) {
            // An element inside the text sets an error on the XML reader though the XML itself may
            // be well formed, so it gets its own message. Other errors go to XmlFail.
            if (FXml.error() == QXmlStreamReader::CustomError ||
                FXml.error() == QXmlStreamReader::UnexpectedElementError)
                Fail("<" + FElement + "> não pode conter outros elementos");
            XmlFail();
        }
        return S(text);
    }

    void NoContent() {
        // The call also moves the reader to the end tag. Without it, the next NextChild would meet
        // the end of this element and take it for the end of the parent, ending the list after one
        // entry. The text is not trimmed, so a single space inside already fails.
        if (!Content().empty())
            Fail("<" + FElement + "> não tem texto");
    }

    template <class C> void Allow(const C& ANames) {
        // Remembered for the messages of the methods below, so Allow has to be the first call for
        // an element. Once a child element has been read, FElement holds the child's name.
        FElement = S(FXml.name());
        for (const auto& attribute : FXml.attributes()) {
            bool known = false;
            for (const char* name : ANames)
                known = known || attribute.name() == QLatin1String(name);
            // Refusing unknown attributes turns a misspelled name into an error; otherwise the
            // default would be used with no sign of the mistake.
            if (!known)
                Fail("atributo desconhecido " + S(attribute.name()) + " em <" + FElement + ">");
        }
    }

    bool Has(const char* AName) const { return FXml.attributes().hasAttribute(QLatin1String(AName)); }

    std::string Text(const char* AName, std::string ADefault = {}) const {
        // The default stands for a missing attribute only. One that is present but empty gives an
        // empty string.
        if (!Has(AName))
            return ADefault;
        return S(FXml.attributes().value(QLatin1String(AName)));
    }

    std::string Required(const char* AName) {
        // Checks presence, not content: an empty value passes.
        if (!Has(AName))
            Fail("falta o atributo " + std::string(AName) + " em <" + FElement + ">");
        return Text(AName);
    }

    // A missing attribute returns ADefault without a range check. A present one must be a number
    // from first to last character and lie between AMin and AMax, both included.
    double Real(const char* AName, double ADefault, double AMin = -MaxMm, double AMax = MaxMm) {
        if (!Has(AName))
            return ADefault;
        const std::string text = Text(AName);
        double value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character it cannot use, so the pointer test is what
        // refuses "12mm" or "12,5", both of which start with a valid 12. It also accepts words
        // such as "inf" and "nan", hence the test for a finite value.
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
            Fail("o atributo " + std::string(AName) + " de <" + FElement + "> não é um número: \"" + text +
                 "\"");
        if (value < AMin || value > AMax)
            Fail("o atributo " + std::string(AName) + " de <" + FElement +
                 "> está fora dos limites: " + text);
        return value;
    }

    int Integer(const char* AName, int ADefault, int AMin, int AMax) {
        if (!Has(AName))
            return ADefault;
        const std::string text = Text(AName);
        int value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // "10.5" stops at the point and fails. A number too large for int sets the error code as
        // well, so it gets this message and not the one about limits.
        if (result.ec != std::errc() || result.ptr != text.data() + text.size())
            Fail("o atributo " + std::string(AName) + " de <" + FElement + "> não é um número inteiro: \"" +
                 text + "\"");
        if (value < AMin || value > AMax)
            Fail("o atributo " + std::string(AName) + " de <" + FElement +
                 "> está fora dos limites: " + text);
        return value;
    }

    bool Boolean(const char* AName, bool ADefault) {
        if (!Has(AName))
            return ADefault;
        const std::string text = Text(AName);
        if (text == "true")
            return true;
        if (text == "false")
            return false;
        // Only the two lower-case words are accepted; "True" and "1" end here.
        Fail("o atributo " + std::string(AName) + " de <" + FElement + "> deve ser true ou false: \"" + text +
             "\"");
    }

    template <class E, std::size_t N> E Kind(const TNamed<E> (&ATable)[N], const char* AName, E ADefault) {
        if (!Has(AName))
            return ADefault;
        // Left without a value until ValueOf succeeds. On failure Fail throws, so it is not
        // returned unset, and an unknown name does not fall back to ADefault.
        E value;
        const std::string text = Text(AName);
        if (!ValueOf(ATable, text, value))
            Fail("valor desconhecido do atributo " + std::string(AName) + " de <" + FElement + ">: \"" +
                 text + "\"");
        return value;
    }

    std::uint32_t ColorOf(const char* AName, std::uint32_t ADefault) {
        if (!Has(AName))
            return ADefault;
        const std::string text = Text(AName);
        if (text == "none")
            return NoColor;
        unsigned value = 0;
        // The length test makes sure of six digits, and the pointer test that all six were used.
        // "#0000EE" gives 0xEE, while "#12345" fails on length and "#12345G" because parsing stops
        // at the G.
        if (text.size() == 7 && text[0] == '#') {
            const auto result = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
            if (result.ec == std::errc() && result.ptr == text.data() + 7)
                return value;
        }
        Fail("o atributo " + std::string(AName) + " de <" + FElement + "> não é uma cor #RRGGBB: \"" + text +
             "\"");
    }

    Platform::Rtl::TBytes Base64(const std::string& AText) {
        // In this mode a character outside the alphabet, white space included, makes decoding
        // fail. The default mode would skip it and could return damaged bytes.
        const auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(AText),
                                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            Fail("o conteúdo de <" + FElement + "> não está em base 64");
        const QByteArray& bytes = *result;
        return Platform::Rtl::TBytes(bytes.begin(), bytes.end());
    }

    // Builders' own errors (a repeated name, a second band of a kind) carry the file's line.
    template <class F> auto Build(F AMake) -> decltype(AMake()) {
        // The return type is taken from the call itself, so a lambda returning a reference yields
        // that reference; the callers go on to fill the object inside the report, not a copy.
        try {
            return AMake();
        } catch (const EReportError& e) {
            Fail(e.what());
        }
    }

    void ReportChild() {
        // A view into the XML reader's current token, valid only until the reader moves on. The
        // branches compare it before they read further.
        const auto name = FXml.name();
        if (name == u"options") {
            Allow(std::initializer_list<const char*>{"title"});
            FReport->PreviewOptions.Title = Text("title");
            while (NextChild()) {
                if (FXml.name() != u"picture")
                    Fail("elemento desconhecido <" + S(FXml.name()) + "> em <options>");
                Allow(std::initializer_list<const char*>{});
                auto bytes = Base64(Content());
                // An empty picture element leaves Picture unset, so a report has either image
                // bytes or no picture at all.
                if (!bytes.empty())
                    FReport->Picture = std::make_shared<const Platform::Rtl::TBytes>(std::move(bytes));
            }
        } else if (name == u"variable") {
            Allow(std::initializer_list<const char*>{"name", "type"});
            const std::string variable = Required("name");
            // Name and type are read before Content, which moves the reader past the start tag and
            // its attributes.
            const TVarType type = Kind(VarTypes, "type", TVarType::String);
            const std::string text = Content();
            FReport->SetVariable(variable, VariableValue(type, text));
        } else if (name == u"dataset") {
            Allow(std::initializer_list<const char*>{"name"});
            auto set = std::make_shared<TRowSet>(Required("name"));
            while (NextChild()) {
                if (FXml.name() != u"field")
                    Fail("elemento desconhecido <" + S(FXml.name()) + "> em <dataset>");
                Allow(std::initializer_list<const char*>{"name", "kind"});
                const std::string field = Required("name");
                // Checked here so that the message can name the field and be given the line in the
                // file.
                if (set->FindField(field) >= 0)
                    Fail("campo repetido em <dataset>: " + field);
                set->AddField(field, Kind(FieldKinds, "kind", TFieldKind::Text));
                NoContent();
            }
            FReport->AddDataSet(std::move(set));
        } else if (name == u"aggregate") {
            Allow(std::initializer_list<const char*>{"kind", "name", "band", "field", "reset"});
            const std::string kind = Required("kind");
            if (kind == "sum")
                FReport->AddSum(Required("name"), Required("band"), Required("field"), Text("reset"));
            else if (kind == "count")
                FReport->AddCount(Required("name"), Required("band"), Text("reset"));
            else
                Fail("agregado desconhecido: \"" + kind + "\"");
            // Comes after the attributes have been used, and brings the reader to the end tag.
            NoContent();
        } else if (name == u"page") {
            Page();
        } else {
            Fail("elemento desconhecido <" + S(name) + "> em <report>");
        }
    }

    TValue VariableValue(TVarType AType, const std::string& AText) {
        // Used for every type but String, which returns the original text below so that leading
        // and trailing spaces in a text variable survive.
        const std::string trimmed = Platform::Rtl::Trim(AText);
        // Generic, because it serves 32-bit and 64-bit integers and doubles; the variable's type
        // sets the range. Empty text fails, as does anything left over after the number.
        auto number = [&](auto& AValue) {
            const auto result = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), AValue);
            if (result.ec != std::errc() || result.ptr != trimmed.data() + trimmed.size())
                Fail("valor da variável não é um número: \"" + trimmed + "\"");
        };
        switch (AType) {
        case TVarType::Null:
            // White space is tolerated here, since the trimmed text is what is tested.
            if (!trimmed.empty())
                Fail("uma variável nula não tem valor");
            return TValue();
        case TVarType::Integer: {
            std::int32_t value = 0;
            number(value);
            return TValue(static_cast<int>(value));
        }
        case TVarType::Int64: {
            std::int64_t value = 0;
            number(value);
            return TValue(value);
        }
        case TVarType::Decimal: {
            Platform::Rtl::TDecimal value;
            if (!Platform::Rtl::TDecimal::TryParse(trimmed, value))
                Fail("valor da variável não é um número decimal: \"" + trimmed + "\"");
            return TValue(value);
        }
        case TVarType::Double:
        case TVarType::DateTime: {
            double value = 0;
            number(value);
            if (!std::isfinite(value) || std::fabs(value) > 3e6)
                Fail("valor da variável fora dos limites: \"" + trimmed + "\"");
            return AType == TVarType::Double ? TValue(value) : TValue(Platform::Rtl::TDateTime(value));
        }
        case TVarType::Boolean:
            if (trimmed == "true")
                return TValue(true);
            if (trimmed == "false")
                return TValue(false);
            Fail("valor da variável deve ser true ou false: \"" + trimmed + "\"");
        case TVarType::Bytes:
            return TValue(Base64(trimmed));
        case TVarType::String:
            break;
        }
        return TValue(AText);
    }

    void Page() {
        Allow(std::initializer_list<const char*>{"name", "width", "height", "margin-left", "margin-top",
                                                 "margin-right", "margin-bottom", "reset-page-numbers",
                                                 "visible"});
        // The reference points into the report being built, and the page's attributes and bands
        // are added through it.
        TReportPage& page = Build([&]() -> TReportPage& { return FReport->AddPage(Required("name")); });
        // The page's own initial value is the default here and for the other measurements, so a
        // file may leave out what it does not change.
        page.PaperWidth = Real("width", page.PaperWidth, 1, MaxMm);
        page.PaperHeight = Real("height", page.PaperHeight, 1, MaxMm);
        page.MarginLeft = Real("margin-left", page.MarginLeft, 0, MaxMm);
        page.MarginTop = Real("margin-top", page.MarginTop, 0, MaxMm);
        page.MarginRight = Real("margin-right", page.MarginRight, 0, MaxMm);
        page.MarginBottom = Real("margin-bottom", page.MarginBottom, 0, MaxMm);
        // Needs all six measurements, so it comes after them. On a page 210 wide, margins of 100
        // and 110 leave 0 and are refused; 100 and 109 leave 1 and pass.
        if (page.MarginLeft + page.MarginRight >= page.PaperWidth ||
            page.MarginTop + page.MarginBottom >= page.PaperHeight)
            Fail("as margens da página " + page.Name() + " não deixam espaço para imprimir");
        page.ResetPageNumbers = Boolean("reset-page-numbers", false);
        page.Visible = Boolean("visible", true);
        while (NextChild()) {
            if (FXml.name() != u"band")
                Fail("elemento desconhecido <" + S(FXml.name()) + "> em <page>");
            Allow(BandAttributes);
            const TBandKind kind = Kind(BandKinds, "kind", TBandKind::MasterData);
            // Kind returns its default for a missing attribute, so this check is what keeps a band
            // without a kind from becoming master data.
            if (!Has("kind"))
                Fail("falta o atributo kind em <band>");
            const std::string name = Required("name");
            const double height = Real("height", 0, 0, MaxMm);
            TBand& band = Build([&]() -> TBand& {
                // Master data has its own builder because it takes a data set. For the other kinds
                // AddBand decides, and an error it raises comes out of Build with the line.
                if (kind == TBandKind::MasterData)
                    return page.AddMasterData(name, height, Text("dataset"));
                return page.AddBand(kind, name, height);
            });
            Band(band, 1);
        }
    }

    // Shared by Page and Band, since both meet band elements. An attribute added to the reading
    // code has to be added here as well, or Allow will refuse it.
    static constexpr const char* BandAttributes[] = {"kind",           "name",
                                                     "height",         "dataset",
                                                     "master-field",   "detail-field",
                                                     "key-field",      "keep-together",
                                                     "start-new-page", "reset-page-numbers",
                                                     "allow-split",    "print-on-first-page",
                                                     "print-if",       "print-child-if-hidden",
                                                     "skip-every",     "rows-per-page",
                                                     "visible"};

    // The band's attributes but kind, name and height (read by whoever made it), its items and its own bands.
    void Band(TBand& ABand, int ADepth) {
        if (ADepth > MaxDepth)
            Fail("bandas aninhadas demais");
        // The builder may already have set the data set, so the band's current value is the
        // default. The attributes are still those of this band because nothing has moved the
        // reader since its start tag.
        ABand.DataSet = Text("dataset", ABand.DataSet);
        ABand.MasterField = Text("master-field", ABand.MasterField);
        ABand.DetailField = Text("detail-field", ABand.DetailField);
        ABand.KeyField = Text("key-field", ABand.KeyField);
        ABand.KeepTogether = Boolean("keep-together", false);
        ABand.StartNewPage = Boolean("start-new-page", false);
        ABand.ResetPageNumbers = Boolean("reset-page-numbers", false);
        ABand.AllowSplit = Boolean("allow-split", false);
        ABand.PrintOnFirstPage = Boolean("print-on-first-page", true);
        ABand.PrintIf = Text("print-if");
        ABand.PrintChildIfHidden = Boolean("print-child-if-hidden", false);
        ABand.SkipEvery = Integer("skip-every", 0, 0, 1000000);
        ABand.RowsPerPage = Integer("rows-per-page", 0, 0, 1000000);
        ABand.Visible = Boolean("visible", true);
        // All of the band's attributes must have been read by now: the first call moves the reader
        // to another token.
        while (NextChild()) {
            TItemKind itemKind;
            const std::string element = S(FXml.name());
            // Serves as the test and the lookup at once: itemKind is set only when the element's
            // name is an item's.
            if (ValueOf(ItemKinds, element, itemKind)) {
                Item(ABand, itemKind);
                continue;
            }
            if (element != "band")
                Fail("elemento desconhecido <" + element + "> em <band>");
            Allow(BandAttributes);
            if (!Has("kind"))
                Fail("falta o atributo kind em <band>");
            const TBandKind kind = Kind(BandKinds, "kind", TBandKind::Child);
            const std::string name = Required("name");
            const double height = Real("height", 0, 0, MaxMm);
            TBand& band = Build([&]() -> TBand& {
                // The kind chooses the place in the parent, which the writer recorded by nesting
                // alone. The exceptions thrown inside are of the type Build catches, so they too
                // gain a line number.
                switch (kind) {
                case TBandKind::Child:
                    return ABand.AddChild(name, height);
                case TBandKind::DetailData:
                    return ABand.AddDetail(name, height, Text("dataset"));
                case TBandKind::DetailHeader:
                    return ABand.AddHeader(name, height);
                case TBandKind::DetailFooter:
                case TBandKind::GroupFooter:
                    // Both sides must be true or both false. A group footer in a group header
                    // passes, and so does a detail footer in master data; a group footer in master
                    // data, or a detail footer in a group header, is refused.
                    if ((kind == TBandKind::GroupFooter) != (ABand.Kind == TBandKind::GroupHeader))
                        throw EReportError("a banda " + name + " não é do tipo que cabe em " + ABand.Name());
                    return ABand.AddFooter(name, height);
                case TBandKind::GroupHeader:
                    return ABand.AddGroup(name, height, Text("key-field"));
                // The remaining kinds, such as page headers and report titles, can stand only
                // directly under a page.
                default:
                    throw EReportError("a banda " + name + " pertence à página, não à banda " + ABand.Name());
                }
            });
            Band(band, ADepth + 1);
        }
    }

    void Item(TBand& ABand, TItemKind AKind) {
        // One list serves all item kinds, so an attribute is accepted even on a kind for which the
        // writer would not produce it.
        Allow(std::initializer_list<const char*>{
            "name",          "left",           "top",         "width",
            "height",        "visible",        "font-family", "font-size",
            "bold",          "italic",         "underline",   "font-color",
            "h-align",       "v-align",        "word-wrap",   "stretch",
            "format",        "pattern",        "null-text",   "url",
            "frame",         "frame-width",    "frame-color", "fill",
            "line-width",    "wide-to-narrow", "quiet-zone",  "keep-aspect-ratio",
            "report-picture"});
        const std::string name = Required("name");
        const double left = Real("left", 0), top = Real("top", 0);
        // Negative sizes are accepted for items, unlike the heights of bands and the sizes of
        // pages.
        const double width = Real("width", 0, -MaxMm, MaxMm), height = Real("height", 0, -MaxMm, MaxMm);
        TReportItem& item = Build([&]() -> TReportItem& {
            switch (AKind) {
            case TItemKind::Line:
                return ABand.AddLine(name, left, top, width, height);
            case TItemKind::Rectangle:
                return ABand.AddRectangle(name, left, top, width, height);
            case TItemKind::Picture:
                return ABand.AddPicture(name, left, top, width, height);
            case TItemKind::Barcode2of5:
                return ABand.AddBarcode2of5(name, left, top, width, height, {});
            case TItemKind::QRCode: {
                // The builder takes a single size, so the height from the file is set afterwards.
                TReportItem& qr = ABand.AddQRCode(name, left, top, width, {});
                qr.Height = height;
                return qr;
            }
            case TItemKind::Hyperlink:
                // Text and address are passed empty and filled in below; the builder is still
                // needed for the link's default font.
                return ABand.AddHyperlink(name, left, top, width, height, {}, {});
            // Leaves the switch so that the function ends in a return for any value of AKind.
            case TItemKind::Text:
                break;
            }
            return ABand.AddText(name, left, top, width, height);
        });
        item.Visible = Boolean("visible", true);
        // From here on the current value of the item is the default wherever the builder may have
        // set one. A link without a font-color or underline attribute thus keeps what AddHyperlink
        // gave it, matching what the writer leaves out.
        item.Font.Family = Text("font-family", item.Font.Family);
        item.Font.Size = Real("font-size", item.Font.Size, 0.5, 500);
        item.Font.Bold = Boolean("bold", false);
        item.Font.Italic = Boolean("italic", false);
        item.Font.Underline = Boolean("underline", item.Font.Underline);
        item.Font.Color = ColorOf("font-color", item.Font.Color);
        item.HAlign = Kind(HAligns, "h-align", THAlign::Left);
        item.VAlign = Kind(VAligns, "v-align", TVAlign::Top);
        item.WordWrap = Boolean("word-wrap", true);
        item.Stretch = Boolean("stretch", false);
        item.Format.Kind = Kind(FormatKinds, "format", TFormatKind::None);
        item.Format.Pattern = Text("pattern");
        item.Format.NullText = Text("null-text");
        item.Url = Text("url");
        if (Has("frame")) {
            // "left bottom" turns on two sides and leaves the others as the builder made them.
            // Empty pieces, as from a doubled space, are ignored; an unknown word is an error.
            for (const std::string& side : Platform::Rtl::SplitString(Text("frame"), " ")) {
                if (side == "left")
                    item.Frame.Left = true;
                else if (side == "top")
                    item.Frame.Top = true;
                else if (side == "right")
                    item.Frame.Right = true;
                else if (side == "bottom")
                    item.Frame.Bottom = true;
                else if (!side.empty())
                    Fail("lado desconhecido no atributo frame de <" + FElement + ">: \"" + side + "\"");
            }
        }
        item.Frame.Width = Real("frame-width", item.Frame.Width, 0, 100);
        item.Frame.Color = ColorOf("frame-color", item.Frame.Color);
        item.FillColor = ColorOf("fill", item.FillColor);
        item.LineWidth = Real("line-width", item.LineWidth, 0, 100);
        item.WideToNarrow = Real("wide-to-narrow", item.WideToNarrow, 1, 10);
        item.QuietZone = Integer("quiet-zone", item.QuietZone, -1, 1000);
        item.KeepAspectRatio = Boolean("keep-aspect-ratio", true);
        item.ReportPicture = Boolean("report-picture", false);
        // Has to follow the last attribute, because it moves the reader to the item's end tag.
        const std::string content = Content();
        if (AKind == TItemKind::Picture) {
            // Base64 refuses white space, so line breaks around the data are removed first. An
            // element with nothing else in it leaves the item without a loaded picture.
            const std::string trimmed = Platform::Rtl::Trim(content);
            if (!trimmed.empty())
                item.LoadPicture(Base64(trimmed));
        } else if (AKind == TItemKind::Line || AKind == TItemKind::Rectangle) {
            // Not trimmed, so even white space between the tags of a line or rectangle is an
            // error.
            if (!content.empty())
                Fail("<" + FElement + "> não tem texto");
        } else {
            // Kept exactly as read, since spaces and line breaks are part of what is printed.
            item.Text = content;
        }
    }

    QXmlStreamReader FXml;
    std::string FSource;
    std::string FElement;
    std::size_t FObjects = 0;
    // Owned here while it is being built and handed to the caller at the end of Run.
    std::unique_ptr<TReport> FReport;
};

} // namespace

std::string WriteTemplate(const TReport& AReport) {
    return TWriter(AReport).Run();
}

void SaveTemplate(const TReport& AReport, const std::string& AFileName) {
    // The whole text is made before the file is opened. If the writer refuses the report, the
    // exception leaves here and an existing file of that name is untouched.
    const std::string text = WriteTemplate(AReport);
    // Binary mode keeps the bytes as the writer made them, with no translation of line ends.
    std::ofstream out(AFileName, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the check, because buffered data may be written only now and a full disk would
    // show up only here. A failed open or write also leaves the stream in error, so the one test
    // below covers all three.
    out.close();
    if (!out)
        throw EReportError("Não foi possível gravar o modelo de relatório " + AFileName);
}

std::unique_ptr<TReport> ReadTemplate(std::string_view AText, const std::string& ASource) {
    // ASource is used only in error messages and may be empty, in which case the message leaves
    // that part out.
    return TReader(AText, ASource).Run();
}

std::unique_ptr<TReport> LoadTemplate(const std::string& AFileName) {
    std::ifstream in(AFileName, std::ios::binary);
    if (!in)
        throw EReportError("Não foi possível ler o modelo de relatório " + AFileName);
    std::string text;
    char buffer[65536];
    // read reports failure on the last, shorter block, so gcount is what keeps that block. A file
    // of 70000 bytes gives 65536, then a failed read with 4464 bytes that are still appended, then
    // 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so an oversized file is given up at most one buffer past the
        // limit and is not read to its end.
        if (text.size() > MaxFileBytes)
            throw EReportError("O modelo de relatório " + AFileName + " é grande demais");
    }
    // The loop ends the same way at the end of the file and on a device error; this tells them
    // apart, so a partly read file is not parsed as if it were whole.
    if (in.bad())
        throw EReportError("Não foi possível ler o modelo de relatório " + AFileName);
    return ReadTemplate(text, AFileName);
}

} // namespace Platform::Report

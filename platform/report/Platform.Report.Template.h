// Report templates written in C++: design pages, bands and items, found by name, with typed data and
// variables.
//
// A template is built once per launch with the builder members below and prepared into pages
// (Platform.Report.Prepared.h). Texts hold placeholders in brackets, resolved by name (never evaluated):
//   [name]            a variable, else an aggregate, else a field of the rows being printed (innermost first)
//   [set.FIELD]       a field of that row set: its current row while a band prints it, else its first row
//   [name|pattern]    the value in that pattern (its kind follows the value: date, number or edit mask)
//   [name|pattern|x]  and x when the value is null
//   [Page#] [TotalPages#]          page k of n of the whole report
//   [GroupPage#] [GroupPages#]     page k of n since the last band that restarts the page numbers
//   [Line#]                        the row number in the data band being printed
//   [[                             a literal "["
// Page numbers are filled after the layout, once the page count is known.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "Platform.Report.Data.h"
#include "Platform.Report.Format.h"
#include "Platform.Report.Prepared.h"

namespace Platform::Report {

class TReport;
class TBand;

// Named parts of a template: pages, bands and items. Names are unique in a report, without regard to case.
class TReportObject {
public:
    explicit TReportObject(std::string AName) : FName(std::move(AName)) {}
    virtual ~TReportObject() = default;
    TReportObject(const TReportObject&) = delete;
    TReportObject& operator=(const TReportObject&) = delete;
    const std::string& Name() const { return FName; }
    // A hidden page, band or item prints nothing (a hidden band's child bands and details neither).
    bool Visible = true;

private:
    std::string FName;
};

// What a text callback or a band hook reads while a band prints.
class TPrintContext {
public:
    virtual ~TPrintContext() = default;
    // A field of the rows being printed ("FIELD" innermost first, or "set.FIELD"). EReportError when unknown.
    virtual const TValue& Field(std::string_view AName) const = 0;
    virtual const TValue& Variable(std::string_view AName) const = 0;
    // The running value of an aggregate (a sum as TDecimal, a count as an integer).
    virtual TValue Aggregate(std::string_view AName) const = 0;
    // The output page the band goes to (1-based) and the space left on it above the page footer, in mm.
    virtual int PageNumber() const = 0;
    virtual double FreeSpace() const = 0;
    // The row number (1-based) of the innermost data band being printed; 0 outside data bands.
    virtual int Line() const = 0;
};

// What a band hook may change: the template's objects (visibility, texts, pictures), variables, and where the
// band goes.
class TBandContext : public TPrintContext {
public:
    virtual TReport& Report() = 0;
    virtual TBand& Band() = 0;
    // Starts a new page before this band (nothing happens when the page's body is still empty).
    virtual void NewPage() = 0;
    // This band (with its child band and details) is not printed this time.
    virtual void Skip() = 0;
    // Prints a band now, at the rows being printed (from OnAfterPrint: right after this band): a page's free
    // band, repeated while FreeSpace() allows, fills a page with empty lines.
    virtual void ShowBand(TBand& ABand) = 0;
};

using TTextCallback = std::function<std::string(const TPrintContext&)>;
using TBandHook = std::function<void(TBandContext&)>;

// One object of a band. Sizes in mm, relative to the band's top left corner.
class TReportItem : public TReportObject {
public:
    TReportItem(std::string AName, TItemKind AKind, double ALeft, double ATop, double AWidth, double AHeight)
        : TReportObject(std::move(AName)), Kind(AKind), Left(ALeft), Top(ATop), Width(AWidth),
          Height(AHeight) {}

    TItemKind Kind;
    double Left, Top, Width, Height;
    // Text, hyperlink caption, barcode digits or QR payload, with placeholders; OnText replaces it when set.
    std::string Text;
    TTextCallback OnText;
    // Hyperlink target, with placeholders.
    std::string Url;
    TDisplayFormat Format;
    TFontSpec Font;
    THAlign HAlign = THAlign::Left;
    TVAlign VAlign = TVAlign::Top;
    bool WordWrap = true;
    // Grows downwards to hold its whole text; objects below it in the band move down by as much.
    bool Stretch = false;
    TFrame Frame;
    std::uint32_t FillColor = NoColor;
    double LineWidth = 0.2;
    double WideToNarrow = 2;
    int QuietZone = -1; // modules; -1: 10 for interleaved 2 of 5, 4 for QR
    bool KeepAspectRatio = true;
    // Picture: draws the report's own picture (TReport::Picture, a bank's logo) instead of bytes of its own.
    bool ReportPicture = false;

    // Picture: the image file's bytes (JPEG or PNG); none, or bytes that are not an image, print nothing.
    void LoadPicture(Platform::Rtl::TBytes ABytes);
    void ClearPicture() { FPicture.reset(); }
    const std::shared_ptr<const Platform::Rtl::TBytes>& Picture() const { return FPicture; }

    // Builder shorthands.
    TReportItem& SetFont(double ASize, bool ABold = false, bool AItalic = false);
    TReportItem& SetFamily(std::string AFamily);
    TReportItem& Align(THAlign AHAlign, TVAlign AVAlign = TVAlign::Top);
    TReportItem& SetFormat(TDisplayFormat AFormat);
    TReportItem& SetFrame(bool AAll = true, double AWidth = 0.2);
    TReportItem& SetStretch(bool AStretch = true);
    TReportItem& SetText(TTextCallback ACallback);

private:
    std::shared_ptr<const Platform::Rtl::TBytes> FPicture;
};

enum class TBandKind {
    ReportTitle,  // once, at the top of the design page's first output page (above the page header)
    PageHeader,   // at the top of every page
    ColumnHeader, // under the page header on every page
    MasterData,   // once per row of its row set
    DetailData,   // once per row of its row set that matches the printing row (its link), after that row
    DetailHeader, // before and after a detail band's rows (with the detail band, the sub-report)
    DetailFooter,
    GroupHeader,   // when the group's key changes, before the rows of the group
    GroupFooter,   // after the last row of the group
    Child,         // right after its parent band
    ReportSummary, // after the last row of the design page
    PageFooter,    // at the bottom of every page
    Overlay        // over the whole printable area of every page, drawn last
};

class TBand : public TReportObject {
public:
    TBand(TReport& AReport, std::string AName, TBandKind AKind, double AHeight)
        : TReportObject(std::move(AName)), Kind(AKind), Height(AHeight), FReport(&AReport) {}

    TBandKind Kind;
    double Height;
    // Data bands: the row set's name; detail bands also the link: DetailField of the detail's rows equals
    // MasterField of the printing row (both empty: every row).
    std::string DataSet;
    std::string MasterField, DetailField;
    // Group headers: the group's key, a field of the master's rows or a callback ("mm/yyyy" of a date, ...).
    std::string KeyField;
    TTextCallback KeyFunction;
    // Group headers and data bands: the group (header to footer) or the band (with its child and details)
    // moves to the next page whole when it does not fit what is left of the page and would fit an empty one.
    bool KeepTogether = false;
    // A new page before the band, unless the page's body is still empty.
    bool StartNewPage = false;
    // Group headers: [GroupPage#] and [GroupPages#] count from the page this band prints on.
    bool ResetPageNumbers = false;
    // The band may break across pages between text lines; a band taller than a whole page always does.
    bool AllowSplit = false;
    // Page headers and footers: also on the first page.
    bool PrintOnFirstPage = true;
    // The band prints only when this variable, aggregate or field holds a true value ("not NAME": a false
    // one). False are null, false, 0 and the empty text; any other value is true.
    std::string PrintIf;
    // A band that PrintIf or SkipEvery leaves out still prints its child band (which then takes over the
    // band's StartNewPage).
    bool PrintChildIfHidden = false;
    // The band is left out on every n-th line of the data band being printed (a booklet's cut line after the
    // last slip of a sheet); 0: never.
    int SkipEvery = 0;
    // Data bands: a new page before rows n + 1, 2n + 1, ... (n slips a sheet); 0: no such break.
    int RowsPerPage = 0;
    // Before the band is laid out (visibility, texts, counters, new page when a key changes) and after it is
    // placed.
    TBandHook OnBeforePrint;
    TBandHook OnAfterPrint;

    // Items.
    TReportItem& AddText(std::string AName, double ALeft, double ATop, double AWidth, double AHeight,
                         std::string AText = {});
    TReportItem& AddLine(std::string AName, double ALeft, double ATop, double AWidth, double AHeight);
    TReportItem& AddRectangle(std::string AName, double ALeft, double ATop, double AWidth, double AHeight);
    TReportItem& AddPicture(std::string AName, double ALeft, double ATop, double AWidth, double AHeight);
    TReportItem& AddBarcode2of5(std::string AName, double ALeft, double ATop, double AWidth, double AHeight,
                                std::string ADigits);
    TReportItem& AddQRCode(std::string AName, double ALeft, double ATop, double ASize, std::string APayload);
    TReportItem& AddHyperlink(std::string AName, double ALeft, double ATop, double AWidth, double AHeight,
                              std::string AText, std::string AUrl);

    // Related bands.
    TBand& AddChild(std::string AName, double AHeight);
    // A master or detail band's detail: printed after each of its rows, for the rows of ADataSet whose
    // ADetailField equals AMasterField of that row (both empty: all rows). Any band may carry one (a
    // summary's totals sub-report, for one).
    TBand& AddDetail(std::string AName, double AHeight, std::string ADataSet, std::string AMasterField = {},
                     std::string ADetailField = {});
    // A detail band's header and footer.
    TBand& AddHeader(std::string AName, double AHeight);
    TBand& AddFooter(std::string AName, double AHeight);
    // A master or detail band's groups, outermost first; each group header takes its footer with AddFooter.
    TBand& AddGroup(std::string AName, double AHeight, std::string AKeyField);
    TBand& AddGroup(std::string AName, double AHeight, TTextCallback AKey);

    const std::vector<std::unique_ptr<TReportItem>>& Items() const { return FItems; }
    TBand* ChildBand() const { return FChild.get(); }
    TBand* HeaderBand() const { return FHeader.get(); }
    TBand* FooterBand() const { return FFooter.get(); }
    const std::vector<std::unique_ptr<TBand>>& Groups() const { return FGroups; }
    const std::vector<std::unique_ptr<TBand>>& Details() const { return FDetails; }

private:
    TReportItem& AddItem(std::unique_ptr<TReportItem> AItem);
    TBand& NewBand(std::unique_ptr<TBand>& ASlot, std::string AName, TBandKind AKind, double AHeight);

    TReport* FReport;
    std::vector<std::unique_ptr<TReportItem>> FItems;
    std::unique_ptr<TBand> FChild, FHeader, FFooter;
    std::vector<std::unique_ptr<TBand>> FGroups;
    std::vector<std::unique_ptr<TBand>> FDetails;
};

// A design page: paper, margins and bands. Each visible design page starts on a new output page.
class TReportPage : public TReportObject {
public:
    TReportPage(TReport& AReport, std::string AName) : TReportObject(std::move(AName)), FReport(&AReport) {}

    double PaperWidth = 210, PaperHeight = 297; // mm, A4 portrait
    double MarginLeft = 10, MarginTop = 10, MarginRight = 10, MarginBottom = 10;
    // [GroupPage#] and [GroupPages#] start again on this design page.
    bool ResetPageNumbers = false;

    TReportPage& Landscape();
    TReportPage& Margins(double ALeft, double ATop, double ARight, double ABottom);
    // The width between the margins.
    double PrintableWidth() const { return PaperWidth - MarginLeft - MarginRight; }

    // Title, page header, column header, summary, page footer and overlay (one of each), and master data
    // bands, printed one after the other in the order added. A Child band added here is a free band: printed
    // only when a hook shows it.
    TBand& AddBand(TBandKind AKind, std::string AName, double AHeight);
    TBand& AddMasterData(std::string AName, double AHeight, std::string ADataSet);

    TBand* FindBand(TBandKind AKind) const;
    const std::vector<std::unique_ptr<TBand>>& MasterBands() const { return FMasters; }
    // The title, header, footer, summary and overlay bands in the order added, and the free bands.
    const std::vector<std::unique_ptr<TBand>>& PageBands() const { return FBands; }
    const std::vector<std::unique_ptr<TBand>>& FreeBands() const { return FFree; }

private:
    TReport* FReport;
    std::vector<std::unique_ptr<TBand>> FBands;
    std::vector<std::unique_ptr<TBand>> FMasters;
    std::vector<std::unique_ptr<TBand>> FFree;
};

enum class TAggregateKind { Sum, Count };

// Where the layout's warnings go (a picture that is no image, ...) besides the prepared report's Warnings; by
// default the standard error. Returns the previous receiver.
using TReportWarningLog = std::function<void(const std::string&)>;
TReportWarningLog SetReportWarningLog(TReportWarningLog ALog);

class TReport {
public:
    explicit TReport(std::string AName);
    ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    const std::string& Name() const { return FName; }
    TPreviewOptions PreviewOptions;
    // The report's own picture, drawn by the picture items marked ReportPicture (JPEG or PNG bytes; none:
    // they print nothing).
    std::shared_ptr<const Platform::Rtl::TBytes> Picture;

    TReportPage& AddPage(std::string AName);
    const std::vector<std::unique_ptr<TReportPage>>& Pages() const { return FPages; }

    // Row sets by name (case-insensitive); a new one replaces the one of the same name.
    void AddDataSet(std::shared_ptr<const TRowSet> ARowSet);
    std::shared_ptr<const TRowSet> FindDataSet(std::string_view AName) const;

    // Variables are typed values, printed as they are (a text is never quoted nor evaluated).
    void SetVariable(std::string_view AName, TValue AValue);
    // EReportError naming the variable when the template has none of that name.
    const TValue& Variable(std::string_view AName) const;
    bool HasVariable(std::string_view AName) const;
    // Declares a variable with its initial value (null by default).
    void DeclareVariable(std::string_view AName, TValue AValue = {});
    struct TVariableEntry {
        std::string Name;
        TValue Value;
    };
    // Every variable with the name it was first given, in the order the variables came.
    std::vector<TVariableEntry> Variables() const;
    // Every row set, in the order of their names.
    std::vector<std::shared_ptr<const TRowSet>> DataSets() const;

    // Sums and counts over the rows of a data band, reset when AResetBand (a group header) prints, else over
    // the whole report. A sum adds a field (or the callback's value) of each printed row exactly, as a
    // decimal.
    void AddSum(std::string AName, std::string ADataBand, std::string AField, std::string AResetBand = {});
    void AddSum(std::string AName, std::string ADataBand, std::function<TValue(const TPrintContext&)> AValue,
                std::string AResetBand = {});
    void AddCount(std::string AName, std::string ADataBand, std::string AResetBand = {});

    // Objects by name without regard to case. EReportError "Objeto não encontrado: X" when there is none, or
    // when it is of another kind.
    TReportObject* FindObject(std::string_view AName) const;
    TReportObject& Object(std::string_view AName) const;
    TReportItem& Item(std::string_view AName) const;
    TBand& Band(std::string_view AName) const;
    TReportPage& Page(std::string_view AName) const;

    // Runs once before the layout (counters, the first row's values).
    std::function<void(TReport&)> OnStartReport;

    // Lays the visible pages out with the current data, variables and objects into a new prepared report.
    // EReportError for an unknown name, an unusable barcode or QR payload, or a missing row set, naming the
    // object.
    TPreparedReportPtr Prepare();

    // Used by the builders: every new object is registered by name here (EReportError on a repeated name).
    void RegisterObject(TReportObject& AObject);

    struct TAggregateDef {
        std::string Name, DataBand, Field, ResetBand;
        TAggregateKind Kind;
        std::function<TValue(const TPrintContext&)> Value;
    };
    const std::vector<TAggregateDef>& Aggregates() const { return FAggregates; }

private:
    std::string FName;
    std::vector<std::unique_ptr<TReportPage>> FPages;
    std::unordered_map<std::string, TReportObject*> FObjects;
    std::unordered_map<std::string, std::shared_ptr<const TRowSet>> FDataSets;
    struct TVariableSlot {
        std::string Name;
        TValue Value;
        std::size_t Order;
    };
    std::unordered_map<std::string, TVariableSlot> FVariables;
    std::vector<TAggregateDef> FAggregates;
};

} // namespace Platform::Report

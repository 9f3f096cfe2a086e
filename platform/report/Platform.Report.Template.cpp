// Report templates: the builders of pages, bands and items, the name registry, row sets and variables.
#include "Platform.Report.Template.h"

#include <algorithm>

#include "Platform.Rtl.Text.h"

namespace Platform::Report {

namespace {
// Every name lookup and insert in the report goes through this key, so "Total" and "TOTAL" are one
// entry. The maps hold only the upper-cased form; a lookup with the raw name would miss.
std::string RegistryKey(std::string_view AName) {
    return Platform::Rtl::UpperCase(AName);
}
} // namespace

// The bytes become a new shared, read-only block each time, so whoever copied the pointer from
// Picture() before keeps the former image. Empty input leaves a null pointer, the same state as
// ClearPicture.
void TReportItem::LoadPicture(Platform::Rtl::TBytes ABytes) {
    if (ABytes.empty())
        FPicture.reset();
    else
        FPicture = std::make_shared<const Platform::Rtl::TBytes>(std::move(ABytes));
}

TReportItem& TReportItem::SetFont(double ASize, bool ABold, bool AItalic) {
    Font.Size = ASize;
    Font.Bold = ABold;
    Font.Italic = AItalic;
    return *this;
}

TReportItem& TReportItem::SetFamily(std::string AFamily) {
    Font.Family = std::move(AFamily);
    return *this;
}

TReportItem& TReportItem::Align(THAlign AHAlign, TVAlign AVAlign) {
    HAlign = AHAlign;
    VAlign = AVAlign;
    return *this;
}

TReportItem& TReportItem::SetFormat(TDisplayFormat AFormat) {
    Format = std::move(AFormat);
    return *this;
}

// Switches the four sides together; a frame on some sides only is set through Frame itself. The
// width is stored even when AAll is false.
TReportItem& TReportItem::SetFrame(bool AAll, double AWidth) {
    Frame.Left = Frame.Top = Frame.Right = Frame.Bottom = AAll;
    Frame.Width = AWidth;
    return *this;
}

TReportItem& TReportItem::SetStretch(bool AStretch) {
    Stretch = AStretch;
    return *this;
}

// Installs the callback and leaves Text as it was; passing an empty callback removes it again.
TReportItem& TReportItem::SetText(TTextCallback ACallback) {
    OnText = std::move(ACallback);
    return *this;
}

TReportItem& TBand::AddItem(std::unique_ptr<TReportItem> AItem) {
    // Registration comes first because it throws on an empty or repeated name: the item is then
    // freed with AItem and the band stays as it was. The registry keeps a plain pointer, which
    // holds because the item lives on the heap and only its owning pointer moves into FItems.
    FReport->RegisterObject(*AItem);
    FItems.push_back(std::move(AItem));
    return *FItems.back();
}

TReportItem& TBand::AddText(std::string AName, double ALeft, double ATop, double AWidth, double AHeight,
                            std::string AText) {
    auto item =
        std::make_unique<TReportItem>(std::move(AName), TItemKind::Text, ALeft, ATop, AWidth, AHeight);
    item->Text = std::move(AText);
    return AddItem(std::move(item));
}

TReportItem& TBand::AddLine(std::string AName, double ALeft, double ATop, double AWidth, double AHeight) {
    return AddItem(
        std::make_unique<TReportItem>(std::move(AName), TItemKind::Line, ALeft, ATop, AWidth, AHeight));
}

TReportItem& TBand::AddRectangle(std::string AName, double ALeft, double ATop, double AWidth,
                                 double AHeight) {
    return AddItem(
        std::make_unique<TReportItem>(std::move(AName), TItemKind::Rectangle, ALeft, ATop, AWidth, AHeight));
}

TReportItem& TBand::AddPicture(std::string AName, double ALeft, double ATop, double AWidth, double AHeight) {
    return AddItem(
        std::make_unique<TReportItem>(std::move(AName), TItemKind::Picture, ALeft, ATop, AWidth, AHeight));
}

// The digits are stored as given, placeholders included, so an unusable value comes up in Prepare
// and not here.
TReportItem& TBand::AddBarcode2of5(std::string AName, double ALeft, double ATop, double AWidth,
                                   double AHeight, std::string ADigits) {
    auto item =
        std::make_unique<TReportItem>(std::move(AName), TItemKind::Barcode2of5, ALeft, ATop, AWidth, AHeight);
    item->Text = std::move(ADigits);
    return AddItem(std::move(item));
}

// ASize serves as both width and height, which makes the item square.
TReportItem& TBand::AddQRCode(std::string AName, double ALeft, double ATop, double ASize,
                              std::string APayload) {
    auto item = std::make_unique<TReportItem>(std::move(AName), TItemKind::QRCode, ALeft, ATop, ASize, ASize);
    item->Text = std::move(APayload);
    return AddItem(std::move(item));
}

TReportItem& TBand::AddHyperlink(std::string AName, double ALeft, double ATop, double AWidth, double AHeight,
                                 std::string AText, std::string AUrl) {
    auto item =
        std::make_unique<TReportItem>(std::move(AName), TItemKind::Hyperlink, ALeft, ATop, AWidth, AHeight);
    item->Text = std::move(AText);
    item->Url = std::move(AUrl);
    // These are set before the item is returned, so the caller can still change colour and
    // underline through the reference.
    item->Font.Color = 0x0000EE;
    item->Font.Underline = true;
    return AddItem(std::move(item));
}

// Fills one of the single slots (child, header or footer) and refuses a second band there, as
// replacing the first would free a band that FObjects still points to.
TBand& TBand::NewBand(std::unique_ptr<TBand>& ASlot, std::string AName, TBandKind AKind, double AHeight) {
    if (ASlot)
        throw EReportError("A banda " + Name() + " já tem " + ASlot->Name());
    auto band = std::make_unique<TBand>(*FReport, std::move(AName), AKind, AHeight);
    // Registered before it enters the slot, so a refused name leaves the slot empty and a later
    // call can still fill it.
    FReport->RegisterObject(*band);
    ASlot = std::move(band);
    return *ASlot;
}

// Works on a band of any kind but gives it one child; a longer chain is built by calling AddChild
// on the band returned.
TBand& TBand::AddChild(std::string AName, double AHeight) {
    return NewBand(FChild, std::move(AName), TBandKind::Child, AHeight);
}

TBand& TBand::AddDetail(std::string AName, double AHeight, std::string ADataSet, std::string AMasterField,
                        std::string ADetailField) {
    auto band = std::make_unique<TBand>(*FReport, std::move(AName), TBandKind::DetailData, AHeight);
    FReport->RegisterObject(*band);
    band->DataSet = std::move(ADataSet);
    band->MasterField = std::move(AMasterField);
    // Reads band->MasterField because AMasterField has just been moved from. With master field
    // "ID" and no detail field, both sides become "ID"; with both empty there is no link and every
    // row matches.
    band->DetailField = ADetailField.empty() ? band->MasterField : std::move(ADetailField);
    FDetails.push_back(std::move(band));
    return *FDetails.back();
}

TBand& TBand::AddHeader(std::string AName, double AHeight) {
    if (Kind != TBandKind::DetailData)
        throw EReportError("Só uma banda de detalhe tem cabeçalho: " + Name());
    return NewBand(FHeader, std::move(AName), TBandKind::DetailHeader, AHeight);
}

// The band's own kind decides the footer's kind, and both cases share the slot FFooter, so a band
// has at most one footer.
TBand& TBand::AddFooter(std::string AName, double AHeight) {
    if (Kind == TBandKind::GroupHeader)
        return NewBand(FFooter, std::move(AName), TBandKind::GroupFooter, AHeight);
    if (Kind == TBandKind::DetailData)
        return NewBand(FFooter, std::move(AName), TBandKind::DetailFooter, AHeight);
    throw EReportError("Só um grupo ou uma banda de detalhe tem rodapé: " + Name());
}

TBand& TBand::AddGroup(std::string AName, double AHeight, std::string AKeyField) {
    if (Kind != TBandKind::MasterData && Kind != TBandKind::DetailData)
        throw EReportError("Só uma banda de dados tem grupos: " + Name());
    auto band = std::make_unique<TBand>(*FReport, std::move(AName), TBandKind::GroupHeader, AHeight);
    FReport->RegisterObject(*band);
    band->KeyField = std::move(AKeyField);
    // Groups are kept in call order, which is their nesting: the first one added is the outermost.
    FGroups.push_back(std::move(band));
    return *FGroups.back();
}

TBand& TBand::AddGroup(std::string AName, double AHeight, TTextCallback AKey) {
    // The explicit std::string() selects the overload above; a bare {} would fit both overloads.
    // KeyField stays empty and the callback supplies the key.
    TBand& group = AddGroup(std::move(AName), AHeight, std::string());
    group.KeyFunction = std::move(AKey);
    return group;
}

// Swaps only while the paper is taller than wide, so 210 x 297 becomes 297 x 210 and a second call
// changes nothing. The margins keep their sides.
TReportPage& TReportPage::Landscape() {
    if (PaperWidth < PaperHeight)
        std::swap(PaperWidth, PaperHeight);
    return *this;
}

TReportPage& TReportPage::Margins(double ALeft, double ATop, double ARight, double ABottom) {
    MarginLeft = ALeft;
    MarginTop = ATop;
    MarginRight = ARight;
    MarginBottom = ABottom;
    return *this;
}

TBand& TReportPage::AddBand(TBandKind AKind, std::string AName, double AHeight) {
    // The first six kinds fall through to the check for one band of each kind below. Master data
    // and free bands return from the switch, as a page may hold several of them; the kinds that
    // belong inside another band are refused.
    switch (AKind) {
    case TBandKind::ReportTitle:
    case TBandKind::PageHeader:
    case TBandKind::ColumnHeader:
    case TBandKind::ReportSummary:
    case TBandKind::PageFooter:
    case TBandKind::Overlay:
        break;
    case TBandKind::MasterData:
        // The band starts without a row set name; the caller sets DataSet on the band returned.
        return AddMasterData(std::move(AName), AHeight, {});
    case TBandKind::Child: {
        auto band = std::make_unique<TBand>(*FReport, std::move(AName), AKind, AHeight);
        FReport->RegisterObject(*band);
        FFree.push_back(std::move(band));
        return *FFree.back();
    }
    default:
        throw EReportError("A banda " + AName + " pertence a outra banda, não à página " + Name());
    }
    if (FindBand(AKind))
        throw EReportError("A página " + Name() + " já tem uma banda desse tipo: " + FindBand(AKind)->Name());
    auto band = std::make_unique<TBand>(*FReport, std::move(AName), AKind, AHeight);
    FReport->RegisterObject(*band);
    FBands.push_back(std::move(band));
    return *FBands.back();
}

TBand& TReportPage::AddMasterData(std::string AName, double AHeight, std::string ADataSet) {
    auto band = std::make_unique<TBand>(*FReport, std::move(AName), TBandKind::MasterData, AHeight);
    FReport->RegisterObject(*band);
    band->DataSet = std::move(ADataSet);
    FMasters.push_back(std::move(band));
    return *FMasters.back();
}

// Searches FBands alone, so MasterData and Child give null even when the page has such bands;
// those are in MasterBands() and FreeBands().
TBand* TReportPage::FindBand(TBandKind AKind) const {
    for (const auto& band : FBands)
        if (band->Kind == AKind)
            return band.get();
    return nullptr;
}

TReport::TReport(std::string AName) : FName(std::move(AName)) {}

TReport::~TReport() = default;

TReportPage& TReport::AddPage(std::string AName) {
    auto page = std::make_unique<TReportPage>(*this, std::move(AName));
    // Pages share one set of names with bands and items, so a page cannot bear the name of an item
    // either.
    RegisterObject(*page);
    FPages.push_back(std::move(page));
    return *FPages.back();
}

void TReport::RegisterObject(TReportObject& AObject) {
    if (AObject.Name().empty())
        throw EReportError("Objeto sem nome em " + FName);
    // emplace leaves an existing entry untouched and reports false, so the first holder of a name
    // stays registered when the second is refused. The key stays right because an object's name
    // cannot change after construction.
    if (!FObjects.emplace(RegistryKey(AObject.Name()), &AObject).second)
        throw EReportError("Nome repetido em " + FName + ": " + AObject.Name());
}

void TReport::AddDataSet(std::shared_ptr<const TRowSet> ARowSet) {
    // Must come before the next statement, which reads the name through the pointer.
    if (!ARowSet)
        throw EReportError("Conjunto de dados nulo em " + FName);
    FDataSets[RegistryKey(ARowSet->Name())] = std::move(ARowSet);
}

std::shared_ptr<const TRowSet> TReport::FindDataSet(std::string_view AName) const {
    const auto found = FDataSets.find(RegistryKey(AName));
    return found == FDataSets.end() ? nullptr : found->second;
}

void TReport::SetVariable(std::string_view AName, TValue AValue) {
    // For a known name try_emplace keeps the slot, and with it the first spelling and position.
    // Setting "Total" to 1 and then "TOTAL" to 2 leaves one entry, "Total", with value 2. Order is
    // the map's size before the insert: 0 for the first variable, 1 for the next.
    auto [slot, added] =
        FVariables.try_emplace(RegistryKey(AName), TVariableSlot{std::string(AName), {}, FVariables.size()});
    slot->second.Value = std::move(AValue);
}

// Unlike SetVariable, this leaves a variable that already exists alone, so a declaration after a
// value was set does not reset it.
void TReport::DeclareVariable(std::string_view AName, TValue AValue) {
    FVariables.try_emplace(RegistryKey(AName),
                           TVariableSlot{std::string(AName), std::move(AValue), FVariables.size()});
}

std::vector<TReport::TVariableEntry> TReport::Variables() const {
    std::vector<const TVariableSlot*> ordered;
    for (const auto& [key, slot] : FVariables)
        ordered.push_back(&slot);
    // The map has no useful order of its own; Order brings back the order of first appearance.
    // Sorting pointers avoids moving the values about before they are copied out.
    std::sort(ordered.begin(), ordered.end(), [](auto a, auto b) { return a->Order < b->Order; });
    std::vector<TVariableEntry> out;
    for (const TVariableSlot* slot : ordered)
        out.push_back({slot->Name, slot->Value});
    return out;
}

std::vector<std::shared_ptr<const TRowSet>> TReport::DataSets() const {
    std::vector<std::pair<std::string, std::shared_ptr<const TRowSet>>> sets(FDataSets.begin(),
                                                                             FDataSets.end());
    std::sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<const TRowSet>> out;
    // The pointers are moved out of the local copy, so FDataSets keeps its own.
    for (auto& [key, set] : sets)
        out.push_back(std::move(set));
    return out;
}

// Also true for a variable declared with a null value: it tests the name, not the value.
bool TReport::HasVariable(std::string_view AName) const {
    return FVariables.count(RegistryKey(AName)) != 0;
}

// The reference is to the stored value itself, so a later SetVariable of the same name changes
// what it shows; copy the value to keep it.
const TValue& TReport::Variable(std::string_view AName) const {
    const auto found = FVariables.find(RegistryKey(AName));
    if (found == FVariables.end())
        throw EReportError("Variável não encontrada em " + FName + ": " + std::string(AName));
    return found->second.Value;
}

// The bands are kept as names and not looked up here, so a sum may be declared before its bands
// exist.
void TReport::AddSum(std::string AName, std::string ADataBand, std::string AField, std::string AResetBand) {
    FAggregates.push_back({std::move(AName),
                           std::move(ADataBand),
                           std::move(AField),
                           std::move(AResetBand),
                           TAggregateKind::Sum,
                           {}});
}

// Field stays empty here and Value holds the callback; the overload above does the reverse.
void TReport::AddSum(std::string AName, std::string ADataBand,
                     std::function<TValue(const TPrintContext&)> AValue, std::string AResetBand) {
    FAggregates.push_back({std::move(AName),
                           std::move(ADataBand),
                           {},
                           std::move(AResetBand),
                           TAggregateKind::Sum,
                           std::move(AValue)});
}

void TReport::AddCount(std::string AName, std::string ADataBand, std::string AResetBand) {
    FAggregates.push_back(
        {std::move(AName), std::move(ADataBand), {}, std::move(AResetBand), TAggregateKind::Count, {}});
}

// Returns null for an unknown name; Object turns that into an exception that names the report and
// the name asked for.
TReportObject* TReport::FindObject(std::string_view AName) const {
    const auto found = FObjects.find(RegistryKey(AName));
    return found == FObjects.end() ? nullptr : found->second;
}

TReportObject& TReport::Object(std::string_view AName) const {
    TReportObject* object = FindObject(AName);
    if (!object)
        throw EReportError("Objeto não encontrado em " + FName + ": " + std::string(AName));
    return *object;
}

namespace {
template <class T> T& Typed(const TReport& AReport, std::string_view AName) {
    // A cast of the pointer gives null on a wrong type, where a cast of the reference would throw
    // std::bad_cast; the error can then name the object. An unknown name has already thrown in
    // Object.
    T* object = dynamic_cast<T*>(&AReport.Object(AName));
    if (!object)
        throw EReportError("Objeto não encontrado em " + AReport.Name() + ": " + std::string(AName) +
                           " é de outro tipo");
    return *object;
}
} // namespace

TReportItem& TReport::Item(std::string_view AName) const {
    return Typed<TReportItem>(*this, AName);
}
TBand& TReport::Band(std::string_view AName) const {
    return Typed<TBand>(*this, AName);
}
TReportPage& TReport::Page(std::string_view AName) const {
    return Typed<TReportPage>(*this, AName);
}

// One template item can appear many times, once for each printing, so the result is a list in page
// order. The pointers lead into this report's pages and hold only while those stay unchanged.
std::vector<const TPreparedItem*> TPreparedReport::FindItems(std::string_view AName) const {
    std::vector<const TPreparedItem*> items;
    for (const auto& page : Pages)
        for (const auto& item : page.Items)
            if (Platform::Rtl::SameText(item.Name, AName))
                items.push_back(&item);
    return items;
}

std::vector<const TPreparedItem*> TPreparedReport::FindText(std::size_t APage, std::string_view AText) const {
    std::vector<const TPreparedItem*> items;
    if (APage >= Pages.size())
        return items;
    // Both sides are upper-cased, then searched for a part: "total" finds "Subtotal: 5". An empty
    // AText matches every text and hyperlink on the page.
    const std::string wanted = Platform::Rtl::UpperCase(AText);
    for (const auto& item : Pages[APage].Items)
        if ((item.Kind == TItemKind::Text || item.Kind == TItemKind::Hyperlink) &&
            Platform::Rtl::UpperCase(item.Text).find(wanted) != std::string::npos)
            items.push_back(&item);
    return items;
}

std::string TPreparedReport::PageText(std::size_t APage) const {
    std::string text;
    // Page indexes start at 0; one past the end gives an empty text, as does a page without any
    // text.
    if (APage >= Pages.size())
        return text;
    for (const auto& item : Pages[APage].Items)
        if ((item.Kind == TItemKind::Text || item.Kind == TItemKind::Hyperlink) && !item.Text.empty())
            text += item.Text + "\n";
    return text;
}

} // namespace Platform::Report

// The layout: bands over their rows, groups and details, page breaks, stretched and split memos,
// keep-together groups, aggregates, and the page numbers filled in once every page exists.
#include <cmath>
#include <iostream>
#include <mutex>
#include <optional>
#include "Platform.Report.Fonts.h"
#include "Platform.Report.Template.h"
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Text.h"

namespace Platform::Report {

namespace {

constexpr double Eps = 0.001;

// Page numbers are only known after the layout: texts carry these marks until then.
const std::string MarkPage = "\x01P\x02";
const std::string MarkTotal = "\x01T\x02";
const std::string MarkGroupPage = "\x01g\x02";
const std::string MarkGroupPages = "\x01G\x02";

std::mutex& WarningLock() {
    static std::mutex lock;
    return lock;
}

TReportWarningLog& WarningLog() {
    static TReportWarningLog log;
    return log;
}

// A band laid out at its row: its items relative to the band's top (left already on the page) and its height.
struct TInstance {
    const TBand* Band = nullptr;
    double Height = 0;
    std::vector<TPreparedItem> Items;
    bool AllowSplit = false;
    bool StartsRun = false;
};

struct TActiveRow {
    const TRowSet* Set;
    std::size_t Row;
    int Line;
};

struct TAggregateState {
    const TReport::TAggregateDef* Def;
    const TBand* DataBand;
    const TBand* ResetBand;
    Platform::Rtl::TDecimal Sum;
    long long Count = 0;
};

// What a keep-together group needs to be moved whole: where it started and what it placed since.
struct TKeep {
    const TBand* Owner;
    std::size_t Page, Items;
    double Cursor, BodyTop, BodyBottom;
    bool AtTop, FirstOfDesign;
    int RunCounter, PageRun;
    std::vector<TInstance> Log;
};

class TLayout final : public TBandContext {
public:
    explicit TLayout(TReport& AReport) : FReport(AReport), FOut(std::make_shared<TPreparedReport>()) {}

    TPreparedReportPtr Run() {
        FOut->Name = FReport.Name();
        FOut->Options = FReport.PreviewOptions;
        PrepareAggregates();
        if (FOut->Options.Title.empty()) {
            FOut->Options.Title = FReport.Name();
        } else if (FOut->Options.Title.find('[') != std::string::npos) {
            // A title with placeholders reads the report's variables (a listing's period) before any row.
            const TReportItem title("PreviewTitle", TItemKind::Text, 0, 0, 0, 0);
            FOut->Options.Title = Resolve(FOut->Options.Title, title);
        }
        if (FReport.OnStartReport)
            FReport.OnStartReport(FReport);
        for (const auto& page : FReport.Pages()) {
            if (!page->Visible)
                continue;
            FPage = page.get();
            if (page->ResetPageNumbers || FOut->Pages.empty())
                ++FRunCounter;
            StartPage(true);
            for (const auto& master : page->MasterBands())
                RunData(*master);
            if (TBand* summary = page->FindBand(TBandKind::ReportSummary))
                PrintBand(*summary);
            EndPage();
        }
        FillPageNumbers();
        return FOut;
    }

    // TPrintContext
    const TValue& Field(std::string_view AName) const override {
        const TValue* value = FindField(AName);
        if (!value)
            throw EReportError("Campo não encontrado em " + FReport.Name() + ": " + std::string(AName));
        return *value;
    }
    const TValue& Variable(std::string_view AName) const override { return FReport.Variable(AName); }
    TValue Aggregate(std::string_view AName) const override {
        const TAggregateState* state = FindAggregate(AName);
        if (!state)
            throw EReportError("Agregado não encontrado em " + FReport.Name() + ": " + std::string(AName));
        return state->Def->Kind == TAggregateKind::Count ? TValue(static_cast<std::int64_t>(state->Count))
                                                         : TValue(state->Sum);
    }
    int PageNumber() const override { return static_cast<int>(FOut->Pages.size()); }
    double FreeSpace() const override { return FBodyBottom - FCursor; }
    int Line() const override { return FRows.empty() ? 0 : FRows.back().Line; }

    // TBandContext
    TReport& Report() override { return FReport; }
    TBand& Band() override { return *FBand; }
    void NewPage() override { FNewPageRequested = true; }
    void Skip() override { FSkip = true; }
    void ShowBand(TBand& ABand) override {
        if (++FShowDepth > 100) {
            --FShowDepth;
            throw EReportError("Banda " + ABand.Name() + " de " + FReport.Name() +
                               " mostrada dentro de si mesma");
        }
        const bool skip = FSkip, newPage = FNewPageRequested;
        PrintBand(ABand);
        FSkip = skip;
        FNewPageRequested = newPage;
        --FShowDepth;
    }

private:
    // --- names ---------------------------------------------------------------------------------------------

    const TValue* RowValue(const TRowSet& ASet, std::size_t ARow, std::string_view AField) const {
        const int index = ASet.FindField(AField);
        return index < 0 ? nullptr : &ASet.Value(ARow, static_cast<std::size_t>(index));
    }

    const TValue* FindField(std::string_view AName) const {
        static const TValue null;
        const std::size_t dot = AName.find('.');
        if (dot != std::string_view::npos) {
            auto set = FReport.FindDataSet(AName.substr(0, dot));
            if (set) {
                const std::string_view field = AName.substr(dot + 1);
                for (auto row = FRows.rbegin(); row != FRows.rend(); ++row)
                    if (row->Set == set.get())
                        return RowValue(*set, row->Row, field);
                if (set->FindField(field) < 0)
                    return nullptr;
                return set->IsEmpty() ? &null : RowValue(*set, 0, field);
            }
        }
        for (auto row = FRows.rbegin(); row != FRows.rend(); ++row)
            if (const TValue* value = RowValue(*row->Set, row->Row, AName))
                return value;
        return nullptr;
    }

    const TAggregateState* FindAggregate(std::string_view AName) const {
        for (const auto& state : FAggregates)
            if (Platform::Rtl::SameText(state.Def->Name, AName))
                return &state;
        return nullptr;
    }

    TValue Lookup(std::string_view AName, const TReportObject& AObject) const {
        if (FReport.HasVariable(AName))
            return FReport.Variable(AName);
        if (FindAggregate(AName))
            return Aggregate(AName);
        if (const TValue* value = FindField(AName))
            return *value;
        throw EReportError("Objeto " + AObject.Name() + " de " + FReport.Name() + ": nome desconhecido '" +
                           std::string(AName) + "'");
    }

    // A band's PrintIf: NAME or "not NAME"; null, false, 0 and the empty text are false.
    bool Condition(const std::string& ACondition, const TReportObject& ABand) const {
        std::string name = Platform::Rtl::Trim(ACondition);
        bool negate = false;
        if (name.size() > 4 && Platform::Rtl::SameText(name.substr(0, 4), "not ")) {
            negate = true;
            name = Platform::Rtl::Trim(name.substr(4));
        }
        const TValue value = Lookup(name, ABand);
        bool result;
        switch (value.Type()) {
        case Platform::Rtl::TVarType::Null:
            result = false;
            break;
        case Platform::Rtl::TVarType::Boolean:
            result = value.AsBoolean();
            break;
        case Platform::Rtl::TVarType::String:
            result = !value.AsString().empty();
            break;
        case Platform::Rtl::TVarType::Integer:
        case Platform::Rtl::TVarType::Int64:
            result = value.AsInt64() != 0;
            break;
        case Platform::Rtl::TVarType::Decimal:
            result = !value.AsDecimal().IsZero();
            break;
        case Platform::Rtl::TVarType::Double:
            result = value.AsDouble() != 0;
            break;
        default:
            result = true;
            break;
        }
        return result != negate;
    }

    std::string Resolve(const std::string& AText, const TReportItem& AItem) const {
        if (AText.find('[') == std::string::npos)
            return AText;
        std::string out;
        for (std::size_t i = 0; i < AText.size(); ++i) {
            if (AText[i] != '[') {
                out += AText[i];
                continue;
            }
            if (i + 1 < AText.size() && AText[i + 1] == '[') {
                out += '[';
                ++i;
                continue;
            }
            const std::size_t close = AText.find(']', i + 1);
            if (close == std::string::npos) {
                out += AText.substr(i);
                break;
            }
            const std::string token = AText.substr(i + 1, close - i - 1);
            i = close;
            const std::size_t bar = token.find('|');
            const std::string name = Platform::Rtl::Trim(token.substr(0, bar));
            if (Platform::Rtl::SameText(name, "Page#"))
                out += MarkPage;
            else if (Platform::Rtl::SameText(name, "TotalPages#"))
                out += MarkTotal;
            else if (Platform::Rtl::SameText(name, "GroupPage#"))
                out += MarkGroupPage;
            else if (Platform::Rtl::SameText(name, "GroupPages#"))
                out += MarkGroupPages;
            else if (Platform::Rtl::SameText(name, "Line#"))
                out += std::to_string(Line());
            else {
                const TValue value = Lookup(name, AItem);
                if (bar == std::string::npos) {
                    out += FormatValue(value, AItem.Format);
                } else {
                    const std::string rest = token.substr(bar + 1);
                    const std::size_t second = rest.find('|');
                    out += FormatValue(value, TDisplayFormat::ForValue(value, rest.substr(0, second),
                                                                       second == std::string::npos
                                                                           ? std::string()
                                                                           : rest.substr(second + 1)));
                }
            }
        }
        return out;
    }

    // --- bands into instances ------------------------------------------------------------------------------

    void Warn(const std::string& AText) {
        FOut->Warnings.push_back(AText);
        std::lock_guard lock(WarningLock());
        if (WarningLog())
            WarningLog()(AText);
        else
            std::cerr << Platform::Rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", Platform::Rtl::Now())
                      << " [WARN ] " << AText << std::endl;
    }

    // A text of a fixed box never runs over what lies below it: lines beyond the box's height are first made
    // to fit by a smaller print (down to MinShrink of the size, never under MinFontSize points); what still
    // does not fit is cut at the box's last line, which ends with an ellipsis. A single line always prints.
    static void FitBox(const TReportItem& AItem, const std::string& AText, TPreparedItem& AOut,
                       std::vector<std::string>& ALines) {
        constexpr double MinShrink = 0.7, MinFontSize = 5, Step = 0.25;
        const double inner = AItem.Height - 2 * AOut.Padding;
        const auto fitting = [inner](double ALineHeight) {
            return std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(inner / ALineHeight + Eps)));
        };
        if (ALines.size() <= fitting(AOut.LineHeight))
            return;
        const double width = AItem.Width - 2 * AOut.Padding;
        if (AText.find('\x01') == std::string::npos) {
            const double least =
                std::max(AItem.Font.Size * MinShrink, std::min(AItem.Font.Size, MinFontSize));
            for (double size = AItem.Font.Size - Step; size >= least - Eps; size -= Step) {
                TFontSpec font = AItem.Font;
                font.Size = size;
                const double lineHeight = LineHeightMm(font);
                std::vector<std::string> lines = WrapText(font, AText, width, AItem.WordWrap);
                if (lines.size() <= fitting(lineHeight)) {
                    AOut.Font = font;
                    AOut.LineHeight = lineHeight;
                    ALines = std::move(lines);
                    return;
                }
            }
        }
        ALines.resize(fitting(AOut.LineHeight));
        const std::string ellipsis = "\u2026";
        std::string& last = ALines.back();
        last = Platform::Rtl::TrimRight(last);
        while (!last.empty() && TextWidthMm(AItem.Font, last + ellipsis) > width) {
            // Drops the last character (a whole UTF-8 sequence).
            std::size_t cut = last.size() - 1;
            while (cut > 0 && (static_cast<unsigned char>(last[cut]) & 0xC0) == 0x80)
                --cut;
            last = Platform::Rtl::TrimRight(last.substr(0, cut));
        }
        last += ellipsis;
    }

    TInstance Materialize(const TBand& ABand) {
        TInstance instance;
        instance.Band = &ABand;
        instance.AllowSplit = ABand.AllowSplit;
        struct TGrowth {
            double Bottom, Delta, Left, Right;
        };
        std::vector<TGrowth> growths;
        std::vector<double> originalTops;
        for (const auto& source : ABand.Items()) {
            const TReportItem& item = *source;
            if (!item.Visible)
                continue;
            TPreparedItem p;
            p.Kind = item.Kind;
            p.Name = item.Name();
            p.Left = FPage->MarginLeft + item.Left;
            p.Top = item.Top;
            p.Width = item.Width;
            p.Height = item.Height;
            p.Font = item.Font;
            p.HAlign = item.HAlign;
            p.VAlign = item.VAlign;
            p.Frame = item.Frame;
            p.FillColor = item.FillColor;
            p.LineWidth = item.LineWidth;
            p.KeepAspectRatio = item.KeepAspectRatio;
            switch (item.Kind) {
            case TItemKind::Text:
            case TItemKind::Hyperlink: {
                std::string text = item.OnText ? item.OnText(*this) : Resolve(item.Text, item);
                if (item.Kind == TItemKind::Hyperlink)
                    p.Payload = Resolve(item.Url, item);
                p.LineHeight = LineHeightMm(item.Font);
                // Page numbers are unknown yet, so a text holding them keeps its own line breaks only.
                std::vector<std::string> lines =
                    text.find('\x01') != std::string::npos
                        ? Platform::Rtl::SplitString(text, "\n")
                        : WrapText(item.Font, text, item.Width - 2 * p.Padding, item.WordWrap);
                if (!item.Stretch)
                    FitBox(item, text, p, lines);
                p.Text = Platform::Rtl::JoinStrings(lines, "\n");
                const double needed = static_cast<double>(lines.size()) * p.LineHeight + 2 * p.Padding;
                if (item.Stretch && needed > item.Height + Eps) {
                    growths.push_back(
                        {item.Top + item.Height, needed - item.Height, item.Left, item.Left + item.Width});
                    p.Height = needed;
                }
                break;
            }
            case TItemKind::Picture:
                p.Picture = item.ReportPicture ? FReport.Picture : item.Picture();
                if (p.Picture && !IsDecodableImage(*p.Picture)) {
                    Warn("Objeto " + item.Name() + " de " + FReport.Name() +
                         ": a imagem não pôde ser lida e não será impressa");
                    p.Picture.reset();
                }
                break;
            case TItemKind::Barcode2of5:
                p.Payload = item.OnText ? item.OnText(*this) : Resolve(item.Text, item);
                p.WideToNarrow = item.WideToNarrow;
                p.QuietZone = item.QuietZone < 0 ? 10 : item.QuietZone;
                if (!p.Payload.empty() && !TryInterleaved2of5Pattern(p.Payload, p.Pattern))
                    throw EReportError(
                        "Objeto " + item.Name() + " de " + FReport.Name() +
                        ": o código de barras intercalado 2 de 5 precisa de uma quantidade par de "
                        "dígitos, recebeu '" +
                        p.Payload + "'");
                break;
            case TItemKind::QRCode:
                p.Payload = item.OnText ? item.OnText(*this) : Resolve(item.Text, item);
                p.QuietZone = item.QuietZone < 0 ? 4 : item.QuietZone;
                if (!p.Payload.empty()) {
                    try {
                        p.Qr = EncodeQr(p.Payload);
                    } catch (const EReportError& e) {
                        throw EReportError("Objeto " + item.Name() + " de " + FReport.Name() + ": " +
                                           e.what());
                    }
                }
                break;
            case TItemKind::Line:
            case TItemKind::Rectangle:
                break;
            }
            originalTops.push_back(item.Top);
            instance.Items.push_back(std::move(p));
        }
        double height = ABand.Height;
        if (!growths.empty()) {
            // Objects under a grown memo (sharing some of its width) move down by its growth.
            for (std::size_t i = 0; i < instance.Items.size(); ++i) {
                TPreparedItem& p = instance.Items[i];
                const double left = p.Left - FPage->MarginLeft, right = left + p.Width;
                for (const TGrowth& g : growths)
                    if (originalTops[i] >= g.Bottom - Eps && left < g.Right && right > g.Left)
                        p.Top += g.Delta;
                height = std::max(height, p.Top + p.Height);
            }
        }
        instance.Height = height;
        return instance;
    }

    // Prints a band at the current rows: its hook, the band, its child band and its details. False when it
    // was hidden or skipped.
    bool PrintBand(TBand& ABand) {
        if (!ABand.Visible)
            return false;
        TBand* saved = FBand;
        FBand = &ABand;
        FSkip = false;
        FNewPageRequested = ABand.StartNewPage || FInheritNewPage;
        FInheritNewPage = false;
        const bool data = ABand.Kind == TBandKind::MasterData || ABand.Kind == TBandKind::DetailData;
        if (data && ABand.RowsPerPage > 0 && Line() > 1 && (Line() - 1) % ABand.RowsPerPage == 0)
            FNewPageRequested = true;
        if (ABand.OnBeforePrint)
            ABand.OnBeforePrint(*this);
        if (FSkip) {
            FSkip = false;
            FBand = saved;
            return false;
        }
        if ((!ABand.PrintIf.empty() && !Condition(ABand.PrintIf, ABand)) ||
            (ABand.SkipEvery > 0 && Line() > 0 && Line() % ABand.SkipEvery == 0)) {
            const bool newPage = FNewPageRequested;
            FNewPageRequested = false;
            FBand = saved;
            if (ABand.PrintChildIfHidden)
                if (TBand* child = ABand.ChildBand()) {
                    FInheritNewPage = newPage;
                    PrintBand(*child);
                    FInheritNewPage = false;
                }
            return false;
        }
        if (FNewPageRequested && !FInFrame && !BodyEmpty())
            NewPageNow();
        FNewPageRequested = false;
        if (ABand.Kind == TBandKind::MasterData || ABand.Kind == TBandKind::DetailData)
            Accumulate(ABand);
        TInstance instance = Materialize(ABand);
        instance.StartsRun = ABand.Kind == TBandKind::GroupHeader && ABand.ResetPageNumbers;
        Place(std::move(instance));
        if (ABand.OnAfterPrint)
            ABand.OnAfterPrint(*this);
        FBand = saved;
        if (TBand* child = ABand.ChildBand())
            PrintBand(*child);
        for (const auto& detail : ABand.Details())
            RunData(*detail);
        return true;
    }

    void PrintRow(TBand& ABand) {
        const bool keep = ABand.KeepTogether && BeginKeep(&ABand);
        PrintBand(ABand);
        if (keep)
            EndKeep(&ABand);
    }

    std::string GroupKey(const TBand& AGroup) const {
        if (AGroup.KeyFunction)
            return AGroup.KeyFunction(*this);
        if (AGroup.KeyField.empty())
            return {};
        const TValue* value = FindField(AGroup.KeyField);
        if (!value)
            throw EReportError("Grupo " + AGroup.Name() + " de " + FReport.Name() + ": campo desconhecido '" +
                               AGroup.KeyField + "'");
        return std::to_string(static_cast<int>(value->Type())) + ":" + value->AsString();
    }

    void EndGroups(TBand& AData, std::size_t AFrom) {
        const auto& groups = AData.Groups();
        for (std::size_t level = groups.size(); level-- > AFrom;) {
            if (TBand* footer = groups[level]->FooterBand())
                PrintBand(*footer);
            EndKeep(groups[level].get());
        }
    }

    void RunData(TBand& ABand) {
        if (!ABand.Visible)
            return;
        if (ABand.DataSet.empty()) {
            PrintRow(ABand);
            return;
        }
        auto set = FReport.FindDataSet(ABand.DataSet);
        if (!set)
            throw EReportError("Banda " + ABand.Name() + " de " + FReport.Name() +
                               ": conjunto de dados não encontrado '" + ABand.DataSet + "'");
        std::vector<std::size_t> rows;
        if (ABand.Kind == TBandKind::DetailData && !ABand.MasterField.empty()) {
            const TValue* master = FindField(ABand.MasterField);
            if (!master)
                throw EReportError("Banda " + ABand.Name() + " de " + FReport.Name() +
                                   ": campo desconhecido '" + ABand.MasterField + "'");
            const std::size_t field = set->FieldIndex(ABand.DetailField);
            const std::string key = master->AsString();
            for (std::size_t r = 0; r < set->RowCount(); ++r)
                if (!master->IsNull() && set->Value(r, field).AsString() == key)
                    rows.push_back(r);
        } else {
            for (std::size_t r = 0; r < set->RowCount(); ++r)
                rows.push_back(r);
        }
        if (rows.empty())
            return;
        const auto& groups = ABand.Groups();
        FRows.push_back({set.get(), rows.front(), 1});
        if (TBand* header = ABand.HeaderBand())
            PrintBand(*header);
        std::vector<std::string> keys(groups.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            FRows.back() = {set.get(), rows[i], static_cast<int>(i) + 1};
            std::size_t level = 0;
            std::vector<std::string> next(groups.size());
            for (std::size_t g = 0; g < groups.size(); ++g)
                next[g] = GroupKey(*groups[g]);
            if (i > 0) {
                while (level < groups.size() && next[level] == keys[level])
                    ++level;
                if (level < groups.size()) {
                    FRows.back() = {set.get(), rows[i - 1], static_cast<int>(i)};
                    EndGroups(ABand, level);
                    FRows.back() = {set.get(), rows[i], static_cast<int>(i) + 1};
                }
            }
            keys = std::move(next);
            for (std::size_t g = level; g < groups.size(); ++g) {
                TBand& group = *groups[g];
                ResetAggregates(group);
                if (group.KeepTogether)
                    BeginKeep(&group);
                PrintBand(group);
            }
            PrintRow(ABand);
        }
        EndGroups(ABand, 0);
        if (TBand* footer = ABand.FooterBand())
            PrintBand(*footer);
        FRows.pop_back();
    }

    // --- aggregates ----------------------------------------------------------------------------------------

    void PrepareAggregates() {
        for (const auto& def : FReport.Aggregates()) {
            TAggregateState state{&def, &FReport.Band(def.DataBand), nullptr, {}, 0};
            if (!def.ResetBand.empty())
                state.ResetBand = &FReport.Band(def.ResetBand);
            FAggregates.push_back(state);
        }
    }

    void ResetAggregates(const TBand& AGroup) {
        for (auto& state : FAggregates)
            if (state.ResetBand == &AGroup) {
                state.Sum = {};
                state.Count = 0;
            }
    }

    void Accumulate(const TBand& AData) {
        for (auto& state : FAggregates) {
            if (state.DataBand != &AData)
                continue;
            ++state.Count;
            if (state.Def->Kind != TAggregateKind::Sum)
                continue;
            const TValue value = state.Def->Value ? state.Def->Value(*this) : Field(state.Def->Field);
            if (!value.IsNull())
                state.Sum += value.AsDecimal();
        }
    }

    // --- pages ---------------------------------------------------------------------------------------------

    bool BodyEmpty() const { return FCursor <= FBodyTop + Eps; }

    void StartPage(bool AFirst) {
        TPreparedPage page;
        page.Width = FPage->PaperWidth;
        page.Height = FPage->PaperHeight;
        FOut->Pages.push_back(std::move(page));
        FPageRuns.push_back(FRunCounter);
        FFirstOfDesign = AFirst;
        TBand* footer = FPage->FindBand(TBandKind::PageFooter);
        const bool withFooter = footer && footer->Visible && (!AFirst || footer->PrintOnFirstPage);
        FBodyBottom = FPage->PaperHeight - FPage->MarginBottom - (withFooter ? footer->Height : 0);
        FCursor = FPage->MarginTop;
        FBodyTop = FCursor;
        FInFrame = true;
        if (AFirst)
            if (TBand* title = FPage->FindBand(TBandKind::ReportTitle))
                PrintBand(*title);
        if (TBand* header = FPage->FindBand(TBandKind::PageHeader);
            header && (!AFirst || header->PrintOnFirstPage))
            PrintBand(*header);
        if (TBand* columns = FPage->FindBand(TBandKind::ColumnHeader))
            PrintBand(*columns);
        FInFrame = false;
        FBodyTop = FCursor;
    }

    void EndPage() {
        FInFrame = true;
        TBand* footer = FPage->FindBand(TBandKind::PageFooter);
        if (footer && (!FFirstOfDesign || footer->PrintOnFirstPage)) {
            FCursor = FBodyBottom;
            PrintBand(*footer);
        }
        if (TBand* overlay = FPage->FindBand(TBandKind::Overlay)) {
            FCursor = FPage->MarginTop;
            PrintBand(*overlay);
        }
        FInFrame = false;
    }

    void NewPageNow() {
        EndPage();
        StartPage(false);
    }

    void Append(const TInstance& AInstance) {
        if (FKeep && !FReplaying && !FInFrame)
            FKeep->Log.push_back(AInstance);
        if (AInstance.StartsRun)
            FPageRuns.back() = ++FRunCounter;
        auto& items = FOut->Pages.back().Items;
        for (const TPreparedItem& item : AInstance.Items) {
            items.push_back(item);
            items.back().Top += FCursor;
        }
        FCursor += AInstance.Height;
    }

    // The part of a band that fits the height, and the rest; text is split between lines.
    static std::pair<TInstance, TInstance> Split(const TInstance& AInstance, double AHeight) {
        TInstance first, rest;
        first.Band = rest.Band = AInstance.Band;
        first.AllowSplit = rest.AllowSplit = AInstance.AllowSplit;
        first.StartsRun = AInstance.StartsRun;
        double restBottom = 0;
        for (const TPreparedItem& p : AInstance.Items) {
            if (p.Top + p.Height <= AHeight + Eps) {
                first.Items.push_back(p);
                continue;
            }
            const bool text = p.Kind == TItemKind::Text || p.Kind == TItemKind::Hyperlink;
            if (text && p.Top < AHeight && p.LineHeight > 0) {
                std::vector<std::string> lines = Platform::Rtl::SplitString(p.Text, "\n");
                const auto fit = static_cast<std::size_t>(
                    std::max(0.0, std::floor((AHeight - p.Top - 2 * p.Padding) / p.LineHeight + Eps)));
                if (fit >= 1 && fit < lines.size()) {
                    TPreparedItem head = p, tail = p;
                    head.Text = Platform::Rtl::JoinStrings({lines.begin(), lines.begin() + fit}, "\n");
                    head.Height = static_cast<double>(fit) * p.LineHeight + 2 * p.Padding;
                    tail.Text = Platform::Rtl::JoinStrings({lines.begin() + fit, lines.end()}, "\n");
                    tail.Top = 0;
                    tail.Height = static_cast<double>(lines.size() - fit) * p.LineHeight + 2 * p.Padding;
                    first.Items.push_back(std::move(head));
                    restBottom = std::max(restBottom, tail.Height);
                    rest.Items.push_back(std::move(tail));
                    continue;
                }
            }
            TPreparedItem moved = p;
            moved.Top = std::max(0.0, p.Top - AHeight);
            restBottom = std::max(restBottom, moved.Top + moved.Height);
            rest.Items.push_back(std::move(moved));
        }
        first.Height = AHeight;
        rest.Height = std::max(restBottom, AInstance.Height - AHeight);
        return {std::move(first), std::move(rest)};
    }

    void Place(TInstance AInstance) {
        for (;;) {
            if (FInFrame) {
                Append(AInstance);
                return;
            }
            const double space = FBodyBottom - FCursor;
            if (AInstance.Height <= space + Eps) {
                Append(AInstance);
                return;
            }
            const double body = FBodyBottom - FBodyTop;
            if (AInstance.AllowSplit || AInstance.Height > body + Eps) {
                auto [first, rest] = Split(AInstance, std::max(0.0, space));
                if (first.Items.empty() && BodyEmpty()) {
                    // Nothing of it fits even an empty page: print it as it is rather than loop.
                    Append(AInstance);
                    return;
                }
                if (!first.Items.empty())
                    Append(first);
                AInstance = std::move(rest);
                NewPageNow();
                continue;
            }
            if (BodyEmpty()) {
                Append(AInstance);
                return;
            }
            NewPageNow();
        }
    }

    bool BeginKeep(const TBand* AOwner) {
        if (FKeep || FReplaying)
            return false;
        FKeep = TKeep{AOwner,
                      FOut->Pages.size() - 1,
                      FOut->Pages.back().Items.size(),
                      FCursor,
                      FBodyTop,
                      FBodyBottom,
                      BodyEmpty(),
                      FFirstOfDesign,
                      FRunCounter,
                      FPageRuns.back(),
                      {}};
        return true;
    }

    void EndKeep(const TBand* AOwner) {
        if (!FKeep || FKeep->Owner != AOwner)
            return;
        TKeep keep = std::move(*FKeep);
        FKeep.reset();
        if (FOut->Pages.size() - 1 == keep.Page || keep.AtTop)
            return;
        double total = 0;
        for (const TInstance& instance : keep.Log)
            total += instance.Height;
        if (total > keep.BodyBottom - keep.BodyTop + Eps)
            return; // taller than a page: it breaks wherever it starts
        // It broke across pages without starting at the top: take it back and place it on a new page.
        FOut->Pages.resize(keep.Page + 1);
        FPageRuns.resize(keep.Page + 1);
        FPageRuns.back() = keep.PageRun;
        FRunCounter = keep.RunCounter;
        FOut->Pages.back().Items.resize(keep.Items);
        FCursor = keep.Cursor;
        FBodyTop = keep.BodyTop;
        FBodyBottom = keep.BodyBottom;
        FFirstOfDesign = keep.FirstOfDesign;
        NewPageNow();
        FReplaying = true;
        for (TInstance& instance : keep.Log)
            Place(std::move(instance));
        FReplaying = false;
    }

    void FillPageNumbers() {
        const std::size_t count = FOut->Pages.size();
        for (std::size_t i = 0; i < count; ++i) {
            const int run = FPageRuns[i];
            std::size_t groupPage = 0, groupPages = 0;
            for (std::size_t j = 0; j < count; ++j)
                if (FPageRuns[j] == run) {
                    ++groupPages;
                    if (j <= i)
                        ++groupPage;
                }
            for (TPreparedItem& item : FOut->Pages[i].Items) {
                if (item.Text.find('\x01') == std::string::npos)
                    continue;
                std::string& t = item.Text;
                t = Platform::Rtl::StringReplaceAll(t, MarkPage, std::to_string(i + 1));
                t = Platform::Rtl::StringReplaceAll(t, MarkTotal, std::to_string(count));
                t = Platform::Rtl::StringReplaceAll(t, MarkGroupPage, std::to_string(groupPage));
                t = Platform::Rtl::StringReplaceAll(t, MarkGroupPages, std::to_string(groupPages));
            }
        }
    }

    TReport& FReport;
    TPreparedReportPtr FOut;
    const TReportPage* FPage = nullptr;
    TBand* FBand = nullptr;
    std::vector<TActiveRow> FRows;
    std::vector<TAggregateState> FAggregates;
    std::vector<int> FPageRuns;
    int FRunCounter = 0;
    double FCursor = 0, FBodyTop = 0, FBodyBottom = 0;
    bool FInFrame = false, FFirstOfDesign = false, FSkip = false, FNewPageRequested = false,
         FReplaying = false;
    // A child band printed for a band left out by its condition takes over that band's new page.
    bool FInheritNewPage = false;
    int FShowDepth = 0;
    std::optional<TKeep> FKeep;
};

} // namespace

TReportWarningLog SetReportWarningLog(TReportWarningLog ALog) {
    std::lock_guard lock(WarningLock());
    TReportWarningLog previous = std::move(WarningLog());
    WarningLog() = std::move(ALog);
    return previous;
}

TPreparedReportPtr TReport::Prepare() {
    return TLayout(*this).Run();
}

} // namespace Platform::Report

// The server-mode grids' manager: per view the base SQL, filters, sorting, footers and value lists.
#include "Vantrel.UI.Grid.Manager.h"
#include <algorithm>
#include <mutex>
#include "Platform.Db.Identifiers.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Exceptions.h"
#include "Vantrel.UI.Grid.ViewFunctions.h"

namespace Zuv::Ui {

using Platform::Rtl::TValue;

// Turns what the clerk and the screens do to a grid view into SQL and reloads. Register hooks
// handlers into a server view's events; these pass each change to SortingChanged, FilterChanged or
// GroupingChanged, which store it in the view's state and call CarregarDados. getSQL then builds
// the statement from that state, and the value lists and footer totals wrap the same statement.
// Screens reach the state through AddFilter, AddOrder and AddSummary, which hold a TLock so that
// no load starts. A view must be registered before nearly every other call, because State raises
// an error for an unknown key.
RGridColumnInfo ColunaGrade(std::string AFieldName, std::string ACaption, TGridFieldKind AKind) {
    RGridColumnInfo c;
    c.FieldName = std::move(AFieldName);
    c.Caption = std::move(ACaption);
    c.Kind = AKind;
    return c;
}

// Like the other modifiers below, it returns a changed copy and leaves the original alone, so
// calls can be chained, as in ColunaGrade(...).Longa(...).Oculta(); a result that is not used is a
// change lost.
RGridColumnInfo RGridColumnInfo::Longa(std::string ACaption) const {
    RGridColumnInfo c = *this;
    c.LongCaption = std::move(ACaption);
    return c;
}

RGridColumnInfo RGridColumnInfo::NaBanda(std::string ABand) const {
    RGridColumnInfo c = *this;
    c.Band = std::move(ABand);
    return c;
}

RGridColumnInfo RGridColumnInfo::Oculta() const {
    RGridColumnInfo c = *this;
    c.Hidden = true;
    return c;
}

// Goes further than Oculta: it hides the column and also clears Customizable.
RGridColumnInfo RGridColumnInfo::NaoPersonalizavel() const {
    RGridColumnInfo c = *this;
    c.Hidden = true;
    c.Customizable = false;
    return c;
}

RGridColumnInfo RGridColumnInfo::Formato(std::string AFormat) const {
    RGridColumnInfo c = *this;
    c.DisplayFormat = std::move(AFormat);
    return c;
}

RGridColumnInfo RGridColumnInfo::Mascara(Platform::Widgets::TGridDisplayMask AMask) const {
    RGridColumnInfo c = *this;
    c.Mask = AMask;
    return c;
}

RGridColumnInfo RGridColumnInfo::Centrada() const {
    RGridColumnInfo c = *this;
    c.Alignment = Platform::Widgets::TGridAlignment::Center;
    return c;
}

RGridColumnInfo RGridColumnInfo::CabecalhoCentrado() const {
    RGridColumnInfo c = *this;
    c.HeaderAlignment = Platform::Widgets::TGridAlignment::Center;
    return c;
}

// The options for a view registered without a load callback. voApplyBestFitDisabled among them
// also makes AjustarColunasSumario leave the widths as they are.
TViewOptions OpcoesPadraoSemCarga() {
    return {TViewOption::voGroupDisabled, TViewOption::voFilterDisabled, TViewOption::voNavigatorBarDisabled,
            TViewOption::voOverrideStylesDisabled, TViewOption::voApplyBestFitDisabled};
}

// Raises the lock count of a view for a programmatic change.
class TcxGridManager::TLock {
public:
    // A count and not a flag, so locks can nest: two locks give 2, and loads stay off until both
    // have gone. The destructor lowers it also when an exception leaves the scope. The state must
    // stay registered while the lock lives, since the lock holds a reference to it.
    explicit TLock(TViewManager& AState) : FState(AState) { ++FState.FCarregarDadosLockCount; }
    ~TLock() { --FState.FCarregarDadosLockCount; }
    TLock(const TLock&) = delete;
    TLock& operator=(const TLock&) = delete;

private:
    TViewManager& FState;
};

// Looks up by key alone and raises EListError when the key is not registered. The reference leads
// into a std::map, so registering other views does not disturb it; erasing this entry ends it.
TcxGridManager::TViewManager& TcxGridManager::State(const IGridView& AView) {
    auto it = FViews.find(AView.ViewKey());
    if (it == FViews.end())
        throw Platform::Rtl::EListError("Item not found: " + AView.ViewKey());
    return it->second;
}

const TcxGridManager::TViewManager& TcxGridManager::State(const IGridView& AView) const {
    // The cast just reuses the lookup above, which changes nothing; the result goes back as const.
    return const_cast<TcxGridManager*>(this)->State(AView);
}

void TcxGridManager::RegisterView(IGridView& AView, TProcCarregarDados AProcCarregarDados) {
    // Default options are a flag of their own, not a set of options: the empty set passed here is
    // set aside where ADefaults is tested.
    Register(AView, std::move(AProcCarregarDados), true, {});
}

void TcxGridManager::RegisterView(IGridView& AView, TProcCarregarDados AProcCarregarDados,
                                  TViewOptions AOptions) {
    Register(AView, std::move(AProcCarregarDados), false, AOptions);
}

void TcxGridManager::RegisterView(IGridView& AView) {
    // With a null callback CarregarDados does nothing, and ValueList and AtualizarSumarios return
    // before running a query.
    Register(AView, nullptr, false, OpcoesPadraoSemCarga());
}

// Builds a fresh state for the key, so filters, order, groups and summaries from an earlier
// registration are gone. The screen's own handlers are read first, since they are both chained to
// and given back by UnRegisterView.
void TcxGridManager::Register(IGridView& AView, TProcCarregarDados AProc, bool ADefaults,
                              TViewOptions AOptions) {
    const std::string key = AView.ViewKey();
    // Null for a view that is not a server grid. Such a view still gets SQL, filters and order,
    // but no event handlers, footers or captions, and its fields count as text.
    auto* server = dynamic_cast<IServerGridView*>(&AView);
    RGridEvents original = server ? server->Events() : RGridEvents{};
    if (auto it = FViews.find(key); it != FViews.end()) {
        // The same live view again: its handlers from before the first registration come back, so that the
        // new state chains to the screen's handlers and never into the state released here.
        if (it->second.Hooked && it->second.Server == server && server) {
            server->SetEvents(it->second.Saved);
            original = it->second.Saved;
        }
        FViews.erase(it);
    }
    TViewManager state;
    state.View = &AView;
    state.Server = server;
    state.FViewDefaultOptions = ADefaults;
    state.FViewOptions = AOptions;
    state.FProcCarregarDados = std::move(AProc);
    // The query text is later wrapped in "select * from (...)", where a closing ";" would break
    // the statement.
    state.FSQL = SemPontoEVirgulaFinal(AView.QueryText());
    // Keeps the captions as they are before any sort mark; ApplyCaptions starts from these each
    // time, so marks do not pile up. AddFilter also uses the field names as the list of known
    // columns.
    if (server)
        for (const auto& c : server->GridColumns())
            state.FColumnCaptions[c.FieldName] = c.Caption;
    auto& stored = FViews[key] = std::move(state);
    if (!server)
        return;
    stored.Saved = original;
    stored.Hooked = true;
    const bool withCallback = static_cast<bool>(stored.FProcCarregarDados);
    RGridEvents mine;
    // Each handler updates the manager first and then calls the screen's own, which therefore sees
    // the new state. It finds the state by key when it runs and holds no reference to it, so it
    // depends on the view still being registered.
    mine.OnSortingChanged = [this, server, original](const std::vector<RSortedColumn>& ASorted) {
        SortingChanged(*server, ASorted);
        if (original.OnSortingChanged)
            original.OnSortingChanged(ASorted);
    };
    mine.OnFilterChanged = [this, server, original](const std::vector<RFiltroInfo>& AFiltros) {
        FilterChanged(*server, AFiltros);
        if (original.OnFilterChanged)
            original.OnFilterChanged(AFiltros);
    };
    // Value lists and totals run SQL of their own, which is done only for a view with a load
    // callback; otherwise the screen's handlers are put back unwrapped.
    if (withCallback) {
        mine.OnGetValueList = [this, server, original](const std::string& AField,
                                                       std::vector<TValue>& AValues) {
            const auto values = ValueList(*server, AField);
            // The database's values go in first, so the screen's handler receives the filled list
            // and can add to it or change it.
            AValues.insert(AValues.end(), values.begin(), values.end());
            if (original.OnGetValueList)
                original.OnGetValueList(AField, AValues);
        };
        mine.OnAfterSummary = [this, server, original] {
            AtualizarSumarios(*server);
            if (original.OnAfterSummary)
                original.OnAfterSummary();
        };
    } else {
        mine.OnGetValueList = original.OnGetValueList;
        mine.OnAfterSummary = original.OnAfterSummary;
    }
    mine.OnGroupingChanged = [this, server, original](const std::vector<std::string>& AFields) {
        GroupingChanged(*server, AFields);
        if (original.OnGroupingChanged)
            original.OnGroupingChanged(AFields);
    };
    server->SetEvents(std::move(mine));
    // With default options the filter row is hidden, whatever AOptions holds.
    server->SetFilterRowVisible(!ADefaults && AOptions.Has(TViewOption::voFilterRowVisible));
    server->AplicarOpcoes(ADefaults, AOptions);
}

void TcxGridManager::UnRegisterView(IGridView& AView) {
    auto it = FViews.find(AView.ViewKey());
    // The pointer is compared as well as the key, so a view that merely carries the same key
    // cannot drop another's state. An unknown view is ignored without error.
    if (it == FViews.end() || it->second.View != &AView)
        return;
    // The screen's handlers go back before the state is erased; the manager's would otherwise stay
    // in the view and fail in State at the next event.
    if (it->second.Hooked && it->second.Server == dynamic_cast<IServerGridView*>(&AView))
        it->second.Server->SetEvents(it->second.Saved);
    FViews.erase(it);
}

bool TcxGridManager::IsRegistered(const IGridView& AView) const {
    auto it = FViews.find(AView.ViewKey());
    // True only for the very view that was registered, not for another with the same key.
    return it != FViews.end() && it->second.View == &AView;
}

void TcxGridManager::SetSQL(IGridView& AView, const std::string& ASql) {
    State(AView).FSQL = ASql;
}

// A field without a column, or a view that is not a server grid, counts as Texto.
TGridFieldKind TcxGridManager::KindOf(const TViewManager& AState, const std::string& AFieldName) const {
    if (AState.Server)
        if (const auto column = TViewFunctions::Column(*AState.Server, AFieldName))
            return column->Kind;
    return TGridFieldKind::Texto;
}

// Grouped columns come first so that the rows of one group arrive together, then the sorted
// columns that are not grouped, each column once. Grouped by CIDADE and sorted by NOME ascending,
// CIDADE descending, the order is CIDADE descending, NOME ascending. A grouped column that is not
// sorted goes ascending.
std::vector<RSortedColumn> TcxGridManager::Ordem(const TViewManager& AState) {
    std::vector<RSortedColumn> order;
    for (const auto& g : AState.Grouped) {
        // A grouped column keeps the direction it is sorted in.
        bool desc = false;
        for (const auto& s : AState.Sorted)
            if (s.FieldName == g)
                desc = s.Descending;
        order.push_back({g, desc});
    }
    for (const auto& s : AState.Sorted)
        if (std::find(AState.Grouped.begin(), AState.Grouped.end(), s.FieldName) == AState.Grouped.end())
            order.push_back(s);
    return order;
}

RGridSQL TcxGridManager::getSQL(const IGridView& AView) const {
    const TViewManager& state = State(AView);
    RGridSQL result;
    const std::string where = WhereSQL(state.Fixas, state.Conditions, &result, state.Ou);
    // Only Text is assigned, so the parameters gathered in the same object for the WHERE stay
    // beside the statement that names them.
    result.Text = FullSQL(state.FSQL, where, OrderBySQL(Ordem(state)));
    return result;
}

std::string TcxGridManager::getSQL_Where(const IGridView& AView) const {
    const TViewManager& state = State(AView);
    return WhereSQL(state.Fixas, state.Conditions, nullptr, state.Ou);
}

std::string TcxGridManager::getSQL_OrderBy(const IGridView& AView) const {
    return OrderBySQL(Ordem(State(AView)));
}

std::string TcxGridManager::getSQLText(const IGridView& AView) const {
    const TViewManager& state = State(AView);
    return FullSQL(state.FSQL, WhereSQL(state.Fixas, state.Conditions, nullptr, state.Ou),
                   OrderBySQL(Ordem(state)));
}

// Adds to the conditions in force and does not load; the new ones count from the next load.
// Nothing is merged, so adding the same condition twice keeps it twice.
void TcxGridManager::AddFilter(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros) {
    TViewManager& state = State(AView);
    TLock lock(state);
    // A field that no column carries adds nothing once the view has loaded (every field of its result is a
    // column then, the hidden ones included). Before its first load the columns of the fields a screen does
    // not show are not there yet: dropping a condition on one of them would widen the list without a word,
    // so it is kept, and one on a field the result lacks fails at the load.
    std::vector<RFiltroInfo> filtros;
    const std::vector<std::string> campos =
        state.Server ? state.Server->CamposDoResultado() : std::vector<std::string>{};
    // A condition is dropped only if the result's fields are known and neither they nor the
    // captions hold its field. With the result fields ID and NOME, one on MES goes; with no result
    // fields yet, it stays.
    for (const auto& f : AFiltros)
        if (!state.Server || state.FColumnCaptions.count(f.FieldName) || campos.empty() ||
            std::find(campos.begin(), campos.end(), f.FieldName) != campos.end())
            filtros.push_back(f);
    // The conditions are checked in full before any is added, so an error leaves the filter as it
    // was.
    auto conditions = Conditions(state, filtros);
    state.Conditions.insert(state.Conditions.end(), conditions.begin(), conditions.end());
}

// Unlike AddFilter it drops no condition for lack of a column, since losing one would widen the
// list; the check of names and values still applies.
void TcxGridManager::AddFixedFilter(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros) {
    TViewManager& state = State(AView);
    TLock lock(state);
    auto conditions = Conditions(state, AFiltros);
    state.Fixas.insert(state.Fixas.end(), conditions.begin(), conditions.end());
}

void TcxGridManager::ClearFilters(IGridView& AView) {
    TViewManager& state = State(AView);
    TLock lock(state);
    state.Conditions.clear();
    // The OR joins the clerk's conditions, so it goes with them; a condition added later starts
    // from AND again. No load follows.
    state.Ou = false;
}

// Merges the new entries into the present sorting, shows the result in a server grid and stores it
// through SortingChanged, the path a click on a header takes. The lock turns that method's load
// into nothing, so the screen decides when to load.
void TcxGridManager::AddOrder(IGridView& AView, const std::vector<ROrderInfo>& AOrders) {
    TViewManager& state = State(AView);
    TLock lock(state);
    const std::vector<RSortedColumn> sorted = SortingWithOrders(state.Sorted, AOrders);
    if (state.Server)
        state.Server->ShowSorting(sorted);
    SortingChanged(AView, sorted);
}

void TcxGridManager::CarregarDados(IGridView& AView) {
    TViewManager& state = State(AView);
    // A load asked for while the count is above 0 is dropped, not kept for later; code that
    // changes the view under a lock has to load afterwards itself.
    if (state.FProcCarregarDados && state.FCarregarDadosLockCount == 0)
        state.FProcCarregarDados();
}

int TcxGridManager::LockCount(const IGridView& AView) const {
    return State(AView).FCarregarDadosLockCount;
}

void TcxGridManager::ApplyCaptions(TViewManager& AState) {
    if (!AState.Server)
        return;
    for (const auto& [field, caption] : AState.FColumnCaptions)
        AState.Server->SetColumnCaption(field, SortCaption(field, caption, AState.Sorted));
}

void TcxGridManager::SortingChanged(IGridView& AView, const std::vector<RSortedColumn>& ASorted) {
    TViewManager& state = State(AView);
    // Column names become part of the ORDER BY text, where no bound parameter can stand, so each
    // one is checked. The check comes before the state changes, and the load last, so that getSQL
    // already sees the new order.
    for (const auto& s : ASorted)
        Platform::Db::CheckPlainIdentifier(s.FieldName, "column");
    state.Sorted = ASorted;
    ApplyCaptions(state);
    CarregarDados(AView);
}

// Pairs each condition with its column's kind and changes no state, so callers can run it first
// and store the result only when everything passed.
std::vector<RGridCondition> TcxGridManager::Conditions(const TViewManager& AState,
                                                       const std::vector<RFiltroInfo>& AFiltros) const {
    std::vector<RGridCondition> conditions;
    for (const auto& f : AFiltros) {
        Platform::Db::CheckPlainIdentifier(f.FieldName, "column");
        RGridCondition c{f, KindOf(AState, f.FieldName)};
        // The call serves as a check of the value against the column's kind; what is stored is the
        // filter as given.
        for (const auto& v : f.Valor)
            NormalizarValor(v, c.Kind, f.FieldName);
        conditions.push_back(std::move(c));
    }
    return conditions;
}

void TcxGridManager::FilterChanged(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros) {
    // Filters without a stated junction are joined by AND, so a change arriving through the grid's
    // event also ends an OR set earlier.
    FilterChanged(AView, AFiltros, false);
}

// Replaces the clerk's conditions and leaves the fixed ones alone. If a programmatic change raised
// the event, the new filter is stored but CarregarDados skips the load.
void TcxGridManager::FilterChanged(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros, bool AOu) {
    TViewManager& state = State(AView);
    // Every condition is checked before any replaces the filter in force.
    auto conditions = Conditions(state, AFiltros);
    state.Conditions = std::move(conditions);
    state.Ou = AOu;
    CarregarDados(AView);
    // The widths are fitted after the load. The state is used again here, so the load callback
    // must not unregister or re-register this view.
    AjustarColunasSumario(state);
}

// voApplyBestFitDisabled counts only when the view was registered with its own options. A column
// with several summaries is passed on once.
void TcxGridManager::AjustarColunasSumario(TViewManager& AState) {
    if (!AState.Server ||
        (!AState.FViewDefaultOptions && AState.FViewOptions.Has(TViewOption::voApplyBestFitDisabled)))
        return;
    std::vector<std::string> fields;
    for (const auto& s : AState.SummaryItems)
        if (std::find(fields.begin(), fields.end(), s.FieldName) == fields.end())
            fields.push_back(s.FieldName);
    if (!fields.empty())
        AState.Server->AjustarColunas(fields);
}

std::vector<RFiltroInfo> TcxGridManager::Filtros(const IGridView& AView) const {
    std::vector<RFiltroInfo> filtros;
    for (const auto& c : State(AView).Conditions)
        filtros.push_back(c.Filtro);
    return filtros;
}

std::vector<RFiltroInfo> TcxGridManager::FiltrosFixos(const IGridView& AView) const {
    std::vector<RFiltroInfo> filtros;
    for (const auto& c : State(AView).Fixas)
        filtros.push_back(c.Filtro);
    return filtros;
}

bool TcxGridManager::FiltroOu(const IGridView& AView) const {
    return State(AView).Ou;
}

void TcxGridManager::GroupingChanged(IGridView& AView, const std::vector<std::string>& AFields) {
    TViewManager& state = State(AView);
    for (const auto& f : AFields)
        Platform::Db::CheckPlainIdentifier(f, "column");
    // Stored after every name has passed its check, as these names also reach the ORDER BY; the
    // reload is needed because Ordem puts the groups first.
    state.Grouped = AFields;
    CarregarDados(AView);
}

std::vector<std::string> TcxGridManager::Grouping(const IGridView& AView) const {
    return State(AView).Grouped;
}

void TcxGridManager::AddSummary(IGridView& AView, const std::vector<RSummaryInfo>& ASummaries) {
    TViewManager& state = State(AView);
    TLock lock(state);
    for (const auto& s : ASummaries) {
        Platform::Db::CheckPlainIdentifier(s.FieldName, "column");
        state.SummaryItems.push_back(s);
    }
    // Shows the footer cells without totals; the figures come when AtualizarSumarios next runs.
    ShowSummaries(state);
    AjustarColunasSumario(state);
}

// Takes away the first entry with the same field and kind, so an entry added twice remains once.
// No match leaves the list unchanged. The loop must end at the erase, which makes its iterator
// invalid.
void TcxGridManager::RemoveSummary(IGridView& AView, const RSummaryInfo& ASummary) {
    TViewManager& state = State(AView);
    for (auto it = state.SummaryItems.begin(); it != state.SummaryItems.end(); ++it)
        if (it->FieldName == ASummary.FieldName && it->Kind == ASummary.Kind) {
            state.SummaryItems.erase(it);
            break;
        }
    ShowSummaries(state);
}

std::vector<RSummaryInfo> TcxGridManager::Summaries(const IGridView& AView) const {
    return State(AView).SummaryItems;
}
TViewOptions TcxGridManager::Options(const IGridView& AView) const {
    return State(AView).FViewOptions;
}
bool TcxGridManager::DefaultOptions(const IGridView& AView) const {
    return State(AView).FViewDefaultOptions;
}

void TcxGridManager::ShowSummaries(TViewManager& AState) {
    if (!AState.Server)
        return;
    // The footer is visible only while there is something to total, so removing the last summary
    // hides it.
    AState.Server->SetFooterVisible(!AState.SummaryItems.empty());
    AState.Server->ShowSummaries(AState.SummaryItems, {});
}

std::optional<RGridSQL> TcxGridManager::SummaryStatement(const IGridView& AView) const {
    const TViewManager& state = State(AView);
    std::vector<RSummaryItem> items;
    for (const auto& s : state.SummaryItems)
        items.push_back({s.FieldName, s.Kind});
    // The totals are taken over the view's full statement, so they follow the same filters as the
    // rows. Only the text is replaced below; the parameters still fit because the inner statement
    // keeps its names.
    RGridSQL full = getSQL(AView);
    auto text = SummarySQL(items, full.Text);
    if (!text)
        return std::nullopt;
    full.Text = *text;
    return full;
}

// Built on the full statement, so the list offers values from the filtered rows and not from the
// whole base SQL. Date and date-time columns are flagged to ValueListSQL for their own treatment.
RGridSQL TcxGridManager::ValueListStatement(const IGridView& AView, const std::string& AFieldName) const {
    const TViewManager& state = State(AView);
    const TGridFieldKind kind = KindOf(state, AFieldName);
    RGridSQL full = getSQL(AView);
    full.Text =
        ValueListSQL(AFieldName, kind == TGridFieldKind::Data || kind == TGridFieldKind::DataHora, full.Text);
    return full;
}

namespace {

// Runs a statement on the view's own connection, setting the values by parameter name, and hands
// the opened query to the caller, who owns it.
std::unique_ptr<Platform::Db::IDBQuery> Run(IServerGridView& AView, const RGridSQL& ASql) {
    auto query = AView.GridConnection()->CreateQuery();
    query->SetSQLText(ASql.Text);
    for (const auto& [name, value] : ASql.Params)
        query->Params().ParamByName(name).SetValue(value);
    query->Open();
    return query;
}

} // namespace

std::vector<TValue> TcxGridManager::ValueList(IGridView& AView, const std::string& AFieldName) {
    TViewManager& state = State(AView);
    std::vector<TValue> values;
    // Without a server grid or a load callback the answer is an empty list, not an error.
    if (!state.Server || !state.FProcCarregarDados)
        return values;
    auto query = Run(*state.Server, ValueListStatement(AView, AFieldName));
    // The value is the first column of each row; it is moved out, as the rows are not needed
    // afterwards.
    for (auto& row : query->TakeRecords())
        values.push_back(std::move(row[0]));
    return values;
}

void TcxGridManager::AtualizarSumarios(IGridView& AView) {
    TViewManager& state = State(AView);
    // The grid never holds the whole result, so the footer's totals come from the database also while columns
    // are grouped; the group footers total their own groups' rows.
    if (!state.Server || !state.FProcCarregarDados || state.SummaryItems.empty() || !AView.Active())
        return;
    const auto statement = SummaryStatement(AView);
    if (!statement)
        return;
    const auto rows = Run(*state.Server, *statement)->TakeRecords();
    // A statement of totals gives a single row; with any other count the footer keeps what it
    // shows.
    if (rows.size() != 1)
        return;
    // The row's values are matched to the summaries by position: SummaryStatement lists its items
    // in the order of SummaryItems, so the two must not be reordered separately.
    state.Server->ShowSummaries(state.SummaryItems, rows.front());
    // Totals that grew after the columns were fitted (a return file imported into a window opened on no rows)
    // read whole: their columns fit them again, unless the view keeps its widths.
    AjustarColunasSumario(state);
}

namespace {
std::once_flag GInstallOnce;
}

TcxGridManager& cxGridManager() {
    // Made on the first call; the language guarantees that calls from several threads at once
    // still create just one.
    static std::shared_ptr<TcxGridManager> instance = std::make_shared<TcxGridManager>();
    return *instance;
}

void InstalarGridManager() {
    // The manager lives for the process; GridManager() shares it without owning a second copy.
    std::call_once(GInstallOnce, [] {
        // The empty deleter matters: the static pointer in cxGridManager owns the object, and a
        // normal deleter would destroy it a second time. As this runs once, a manager set later
        // through SetGridManager is not displaced by another call to InstalarGridManager.
        SetGridManager(std::shared_ptr<IGridManager>(&cxGridManager(), [](IGridManager*) {}));
    });
}

} // namespace Zuv::Ui

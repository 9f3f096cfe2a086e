// The grid manager and rows of the screens before the server-mode grid: a query's result read whole.
#include "Vantrel.UI.Grid.Basic.h"
#include <mutex>
#include <set>
#include "Platform.Db.Identifiers.h"
#include "Platform.Db.Query.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"
#include "uGlobalConfig.h"

namespace Zuv::Ui {

using Platform::Rtl::TValue;

namespace {

// Keeps each view's statement, filters and orders under its key, and holds query results whole in
// memory. Changing filters or orders only alters the stored state; nothing is loaded until
// CarregarDados calls the view's procedure. getSQL builds the statement from that state, in the
// form that TQueryGridData::Open takes and runs. A view has to be registered first, since the
// methods that need its state raise for an unknown key.
std::mutex GGridManagerLock;
std::shared_ptr<IGridManager> GGridManager;

std::string TrimQuery(const std::string& AText) {
    const auto b = AText.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = AText.find_last_not_of(" \t\r\n");
    return AText.substr(b, e - b + 1);
}

} // namespace

namespace {
std::mutex GChavesLock;
std::set<std::string> GChaves;
} // namespace

TChaveView::~TChaveView() {
    // An empty key was never entered in the set, so there is nothing to release.
    if (FChave.empty())
        return;
    std::lock_guard lock(GChavesLock);
    GChaves.erase(FChave);
}

void TChaveView::Definir(const std::string& ABase) {
    std::lock_guard lock(GChavesLock);
    // The object's own key is released first, so defining the same base again gives it back
    // instead of a numbered one.
    if (!FChave.empty())
        GChaves.erase(FChave);
    FChave = ABase;
    // Tries suffixes from 2 until one is free: with "Lista" and "Lista#2" taken, the key becomes
    // "Lista#3".
    for (int n = 2; GChaves.count(FChave); ++n)
        FChave = ABase + "#" + std::to_string(n);
    GChaves.insert(FChave);
}

IGridManager& GridManager() {
    std::lock_guard lock(GGridManagerLock);
    // Created on first use, and again after SetGridManager was given null. The returned reference
    // does not keep the manager alive, so it should not be held across a SetGridManager call.
    if (!GGridManager)
        GGridManager = std::make_shared<TGridManagerBasico>();
    return *GGridManager;
}

void SetGridManager(std::shared_ptr<IGridManager> AManager) {
    std::lock_guard lock(GGridManagerLock);
    GGridManager = std::move(AManager);
}

TGridManagerBasico::TViewState& TGridManagerBasico::State(const IGridView& AView) {
    auto it = FViews.find(AView.ViewKey());
    // The lookup goes by key alone; IsRegistered and UnRegisterView also compare the view's
    // address.
    if (it == FViews.end())
        throw Platform::Rtl::Exception("Item not found: " + AView.ViewKey());
    return it->second;
}

const TGridManagerBasico::TViewState& TGridManagerBasico::State(const IGridView& AView) const {
    return const_cast<TGridManagerBasico*>(this)->State(AView);
}

void TGridManagerBasico::RegisterView(IGridView& AView, TProcCarregarDados AProcCarregarDados) {
    TViewState state;
    std::string sql = TrimQuery(AView.QueryText());
    // A closing semicolon would end the statement before the clauses added later, so "SELECT *
    // FROM T;" is stored without it. SetSQL does no such trimming.
    if (!sql.empty() && sql.back() == ';')
        sql.pop_back();
    state.View = &AView;
    state.FSQL = sql;
    state.Proc = std::move(AProcCarregarDados);
    // Registering a key again replaces its whole state, including filters and orders.
    FViews[AView.ViewKey()] = std::move(state);
}

void TGridManagerBasico::UnRegisterView(IGridView& AView) {
    auto it = FViews.find(AView.ViewKey());
    // The key may have been registered again by another view, whose state must stay.
    if (it != FViews.end() && it->second.View == &AView)
        FViews.erase(it);
}

bool TGridManagerBasico::IsRegistered(const IGridView& AView) const {
    auto it = FViews.find(AView.ViewKey());
    return it != FViews.end() && it->second.View == &AView;
}

void TGridManagerBasico::SetSQL(IGridView& AView, const std::string& ASql) {
    State(AView).FSQL = ASql;
}

RGridSQL TGridManagerBasico::getSQL(const IGridView& AView) const {
    const TViewState& state = State(AView);
    RGridSQL result;
    const std::string where = WhereSQL(state.Fixas, state.Filtros, &result, false);
    result.Text = FullSQL(state.FSQL, where, OrderBySQL(state.Orders));
    return result;
}

std::string TGridManagerBasico::getSQL_Where(const IGridView& AView) const {
    RGridSQL ignored;
    return WhereSQL(State(AView).Fixas, State(AView).Filtros, &ignored, false);
}

std::string TGridManagerBasico::getSQL_OrderBy(const IGridView& AView) const {
    return OrderBySQL(State(AView).Orders);
}

void TGridManagerBasico::AddFilter(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros) {
    TViewState& state = State(AView);
    for (const auto& f : AFiltros) {
        // A field name becomes part of the SQL text and cannot be bound like a value, so it is
        // checked before it is stored.
        Platform::Db::CheckPlainIdentifier(f.FieldName, "column");
        // Without the columns' kinds the values are bound as the caller gives them.
        state.Filtros.push_back({f, TGridFieldKind::Texto});
    }
}

void TGridManagerBasico::AddFixedFilter(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros) {
    TViewState& state = State(AView);
    for (const auto& f : AFiltros) {
        Platform::Db::CheckPlainIdentifier(f.FieldName, "column");
        state.Fixas.push_back({f, TGridFieldKind::Texto});
    }
}

void TGridManagerBasico::ClearFilters(IGridView& AView) {
    // The fixed filters stay.
    State(AView).Filtros.clear();
}

void TGridManagerBasico::AddOrder(IGridView& AView, const std::vector<ROrderInfo>& AOrders) {
    TViewState& state = State(AView);
    // The new orders are combined with the present ones, not simply appended.
    state.Orders = SortingWithOrders(state.Orders, AOrders);
}

void TGridManagerBasico::CarregarDados(IGridView& AView) {
    TViewState& state = State(AView);
    // While the view is locked the request is dropped, not remembered for later.
    if (state.Proc && state.LockCount == 0)
        state.Proc();
}

TQueryGridData::TQueryGridData(std::string AViewKey, std::string ADesignSQL, TConnectionProvider AConnection)
    : FViewKey(AViewKey), FQueryText(std::move(ADesignSQL)), FConnection(std::move(AConnection)) {
    if (!FConnection)
        FConnection = [] { return Zuv::App::GlobalDBConnection(); };
}

void TQueryGridData::Open(const RGridSQL& ASql) {
    // Closing first means that a statement that fails leaves the rows empty and inactive, not
    // showing the former result.
    Close();
    FStatement = ASql;
    FQueryText = ASql.Text;
    Run();
}

void TQueryGridData::Reopen() {
    // Before any Open the design SQL is run, without parameters. Afterwards the last statement is
    // repeated with its values, which Close does not clear.
    if (FStatement.Text.empty())
        FStatement.Text = FQueryText;
    Close();
    Run();
}

void TQueryGridData::Run() {
    auto connection = FConnection();
    auto query = connection->CreateQuery();
    query->SetSQLText(FStatement.Text);
    // The parameters are looked up by name, so the SQL text has to be set before them.
    for (const auto& [name, value] : FStatement.Params)
        query->Params().ParamByName(name).SetValue(value);
    query->Open();
    FColumns.clear();
    for (int i = 0; i < query->FieldCount(); ++i)
        FColumns.push_back(query->Fields()[i].FieldName());
    FRows = query->TakeRecords();
    FActive = true;
    // -1 stands for no current row; otherwise the first row is current. FAfterScroll is not called
    // for this initial position.
    FCurrent = FRows.empty() ? -1 : 0;
    RowsChanged();
    CurrentChanged();
}

void TQueryGridData::Close() {
    FActive = false;
    FRows.clear();
    FColumns.clear();
    FCurrent = -1;
    RowsChanged();
}

int TQueryGridData::ColumnIndex(const std::string& AColumn) const {
    // Case is ignored for ASCII letters only, and the first of several equal names wins.
    const std::string wanted = Platform::Rtl::AsciiUpperCase(AColumn);
    for (std::size_t i = 0; i < FColumns.size(); ++i)
        if (Platform::Rtl::AsciiUpperCase(FColumns[i]) == wanted)
            return static_cast<int>(i);
    return -1;
}

TValue TQueryGridData::FieldValue(const std::string& AColumn) const {
    const int column = ColumnIndex(AColumn);
    // An unknown column raises only while the data is open, even with no rows. Closed data gives
    // an empty value for whatever name is asked.
    if (FActive && column < 0)
        throw Platform::Rtl::Exception("Field '" + AColumn + "' not found");
    if (!FActive || FCurrent < 0)
        return {};
    return FRows[FCurrent][column];
}

bool TQueryGridData::Locate(const std::string& AColumn, const TValue& AValue) {
    const int column = ColumnIndex(AColumn);
    if (!FActive || column < 0)
        return false;
    // Values are compared as text without regard to case, from the first row down; null fields
    // never match. An unknown column gives false here, where FieldValue would raise.
    const std::string wanted = Platform::Rtl::UpperCase(AValue.AsString());
    for (std::size_t r = 0; r < FRows.size(); ++r)
        if (!FRows[r][column].IsNull() && Platform::Rtl::UpperCase(FRows[r][column].AsString()) == wanted) {
            SetCurrentRow(static_cast<int>(r));
            return true;
        }
    return false;
}

void TQueryGridData::Reposition() {
    CurrentChanged();
}

void TQueryGridData::SetCurrentRow(int ARow) {
    // A row out of range or already current changes nothing and calls nobody, so Locate can return
    // true without a scroll callback.
    if (ARow < 0 || ARow >= RecordCount() || ARow == FCurrent)
        return;
    FCurrent = ARow;
    CurrentChanged();
    if (FAfterScroll)
        FAfterScroll();
}

} // namespace Zuv::Ui

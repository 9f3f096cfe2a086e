// The grid manager and the grid rows that the screens use until the server-mode grid takes their place: the
// manager keeps base SQL, filters and order per view and writes its statement with the server-mode grid's
// builder (every value a bound parameter; the columns' kinds are unknown here, so values pass as given);
// the rows are the query's result read whole, with a current row, behind IGridView. No Qt here; the Qt view
// derives from TQueryGridData.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Vantrel.UI.Grid.Interfaces.h"
#include "Vantrel.UI.Grid.Sql.h"

namespace Zuv::Ui {

class TGridManagerBasico : public IGridManager {
public:
    void RegisterView(IGridView& AView, TProcCarregarDados AProcCarregarDados) override;
    void UnRegisterView(IGridView& AView) override;
    bool IsRegistered(const IGridView& AView) const override;
    void SetSQL(IGridView& AView, const std::string& ASql) override;
    RGridSQL getSQL(const IGridView& AView) const override;
    void AddFilter(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros) override;
    void AddFixedFilter(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros) override;
    void ClearFilters(IGridView& AView) override;
    void AddOrder(IGridView& AView, const std::vector<ROrderInfo>& AOrders) override;
    void CarregarDados(IGridView& AView) override;

    // The WHERE and ORDER BY texts of the view (without the words).
    std::string getSQL_Where(const IGridView& AView) const;
    std::string getSQL_OrderBy(const IGridView& AView) const;

private:
    struct TViewState {
        const IGridView* View = nullptr;
        std::string FSQL;
        std::vector<RGridCondition> Filtros;
        std::vector<RGridCondition> Fixas;
        std::vector<RSortedColumn> Orders;
        TProcCarregarDados Proc;
        int LockCount = 0;
    };
    TViewState& State(const IGridView& AView);
    const TViewState& State(const IGridView& AView) const;
    std::map<std::string, TViewState> FViews;
};

// The rows of a grid view: the statement's whole result, read on open, with a current row. Visual switches
// are plain flags here; the Qt view overrides them.
class TQueryGridData : public IGridView {
public:
    using TConnectionProvider = std::function<std::shared_ptr<Platform::Db::IDBConnection>()>;
    // Null provider: the calling thread's connection of the global configuration.
    TQueryGridData(std::string AViewKey, std::string ADesignSQL, TConnectionProvider AConnection = nullptr);

    std::string ViewKey() const override { return FViewKey.Chave(); }
    void SetViewKey(const std::string& AKey) { FViewKey.Definir(AKey); }
    std::string QueryText() const override { return FQueryText; }
    void SetQueryText(const std::string& AText) override { FQueryText = AText; }

    void Open(const RGridSQL& ASql) override;
    void Reopen() override;
    void Close() override;
    bool Active() const override { return FActive; }
    int RecordCount() const override { return static_cast<int>(FRows.size()); }
    Platform::Rtl::TValue FieldValue(const std::string& AColumn) const override;
    bool Locate(const std::string& AColumn, const Platform::Rtl::TValue& AValue) override;
    void Reposition() override;
    void SetAfterScroll(std::function<void()> AHandler) override { FAfterScroll = std::move(AHandler); }
    std::function<void()> AfterScroll() const override { return FAfterScroll; }

    void SetEnabled(bool AEnabled) override { FEnabled = AEnabled; }
    bool Enabled() const override { return FEnabled; }
    void SetFocus() override { FFocused = true; }
    bool Focused() const override { return FFocused; }
    void SetFilterRowVisible(bool AVisible) override { FFilterRowVisible = AVisible; }
    bool FilterRowVisible() const override { return FFilterRowVisible; }
    bool FocusedRowIsFilterRow() const override { return false; }
    void SetGroupByBoxVisible(bool AVisible) override { FGroupByBoxVisible = AVisible; }
    bool GroupByBoxVisible() const override { return FGroupByBoxVisible; }
    int GroupedColumnCount() const override { return 0; }
    void UngroupAll() override {}
    void SetFocusedColumn(const std::string& AFieldName) override { FFocusedColumn = AFieldName; }
    std::string FocusedColumn() const override { return FFocusedColumn; }
    bool HasCustomNavigatorButton() const override { return false; }
    void PressCustomNavigatorButton() override {}

    // The rows as read: column names (upper case as the server gives them) and values.
    const std::vector<std::string>& Columns() const { return FColumns; }
    const std::vector<std::vector<Platform::Rtl::TValue>>& Rows() const { return FRows; }
    int CurrentRow() const { return FCurrent; }
    // Makes the row current (the after-scroll handler runs when it changes).
    void SetCurrentRow(int ARow);
    // The statement last run.
    const RGridSQL& Statement() const { return FStatement; }

protected:
    // The rows changed (opened, closed) and the current row moved; the Qt view repaints.
    virtual void RowsChanged() {}
    virtual void CurrentChanged() {}
    void MarkUnfocused() { FFocused = false; }

private:
    void Run();
    int ColumnIndex(const std::string& AColumn) const;

    TChaveView FViewKey;
    std::string FQueryText;
    TConnectionProvider FConnection;
    RGridSQL FStatement;
    bool FActive = false;
    std::vector<std::string> FColumns;
    std::vector<std::vector<Platform::Rtl::TValue>> FRows;
    int FCurrent = -1;
    std::function<void()> FAfterScroll;
    bool FEnabled = true, FFocused = false, FFilterRowVisible = false, FGroupByBoxVisible = false;
    std::string FFocusedColumn;
};

} // namespace Zuv::Ui

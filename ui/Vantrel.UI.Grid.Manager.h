// The grid manager of the server-mode grids: per registered view the base SQL, the WHERE of the user's column
// filters, the ORDER BY of the header sorting (with the numbered captions), the footer summaries worked out
// by SQL over the whole result and the filter drop-down's value lists. Views that are IServerGridView get the
// manager's handlers on their events (the earlier handlers run after the manager's work and are given back
// when the view is registered again); plain IGridView views get the statements only. No Qt here.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Db.Connection.h"
#include "Platform.Widgets.GridSource.h"
#include "Vantrel.UI.Grid.Interfaces.h"
#include "Vantrel.UI.Grid.Sql.h"

namespace Zuv::Ui {

// The options of a registered view, bit n the n-th member.
enum class TViewOption : unsigned {
    voIncSearchDisabled,
    voGroupDisabled,
    voFilterRowVisible,
    voFilterDisabled,
    voNavigatorBarDisabled,
    voOverrideStylesDisabled,
    voApplyBestFitDisabled,
};
class TViewOptions {
public:
    TViewOptions() = default;
    TViewOptions(std::initializer_list<TViewOption> AOptions) {
        for (auto o : AOptions)
            FBits |= static_cast<unsigned char>(1u << static_cast<unsigned>(o));
    }
    bool Has(TViewOption AOption) const { return FBits & (1u << static_cast<unsigned>(AOption)); }
    unsigned char Bits() const { return FBits; }

private:
    unsigned char FBits = 0;
};
// The options of RegisterView(View) without callback.
TViewOptions OpcoesPadraoSemCarga();

// One column of a server grid: its field, design caption, what the field holds and how it is shown (the mask
// of the edit page's control: CEP, CPF/CNPJ, telephone, money).
struct RGridColumnInfo {
    std::string FieldName;
    std::string Caption;
    TGridFieldKind Kind = TGridFieldKind::Texto;
    Platform::Widgets::TGridDisplayMask Mask = Platform::Widgets::TGridDisplayMask::None;
    // How the column writes its numbers or dates (",0.00 %", "#,0.00", "dd/mm/yyyy"; "" the grid's own) and
    // where it puts its texts.
    std::string DisplayFormat = {};
    Platform::Widgets::TGridAlignment Alignment = Platform::Widgets::TGridAlignment::Default;
    // The caption of the column chooser and of the export ("" the caption): "CÓDIGO DO CONTRIBUINTE" for the
    // header's "CÓDIGO" under "CONTRIBUINTE".
    std::string LongCaption = {};
    // The band over the column ("" none); consecutive columns of one band share its caption.
    std::string Band = {};
    // Starts hidden; the column chooser shows it again, unless the column is not offered there.
    bool Hidden = false;
    bool Customizable = true;
    Platform::Widgets::TGridAlignment HeaderAlignment = Platform::Widgets::TGridAlignment::Default;

    // The same column with one setting changed, for the screens' column tables.
    RGridColumnInfo Longa(std::string ACaption) const;
    RGridColumnInfo NaBanda(std::string ABand) const;
    RGridColumnInfo Oculta() const;
    // Hidden and not offered in the chooser: a field the screen only reads.
    RGridColumnInfo NaoPersonalizavel() const;
    RGridColumnInfo Formato(std::string AFormat) const;
    RGridColumnInfo Mascara(Platform::Widgets::TGridDisplayMask AMask) const;
    RGridColumnInfo Centrada() const;
    RGridColumnInfo CabecalhoCentrado() const;
};

// A column of a screen's table: its field, caption and kind; the settings follow
// (ColunaGrade(...).Longa(...)).
RGridColumnInfo ColunaGrade(std::string AFieldName, std::string ACaption,
                            TGridFieldKind AKind = TGridFieldKind::Texto);

// One band of a view's band row: its caption and the fields of its columns.
struct RGridBandInfo {
    std::string Caption;
    std::vector<std::string> Fields;
};

// One footer summary of a column.
struct RSummaryInfo {
    std::string FieldName;
    TSummaryKind Kind = TSummaryKind::skNone;
};

// The events of a server grid the manager hooks. Each may be empty.
struct RGridEvents {
    // The user changed the header sorting: the sorted columns in order.
    std::function<void(const std::vector<RSortedColumn>&)> OnSortingChanged;
    // The user changed the filter row: its conditions (typed values as text).
    std::function<void(const std::vector<RFiltroInfo>&)> OnFilterChanged;
    // The filter drop-down of a column asks for its values (appended to the list).
    std::function<void(const std::string&, std::vector<Platform::Rtl::TValue>&)> OnGetValueList;
    // The rows were (re)loaded: footer totals are due.
    std::function<void()> OnAfterSummary;
    // The grouped columns changed: their fields, outermost first.
    std::function<void(const std::vector<std::string>&)> OnGroupingChanged;
};

// A grid view whose sorting, filter row, footer and value lists the manager serves.
class IServerGridView : public IGridView {
public:
    virtual std::vector<RGridColumnInfo> GridColumns() const = 0;
    virtual void SetColumnCaption(const std::string& AFieldName, const std::string& ACaption) = 0;
    // The sort indicators shown in the header.
    virtual void ShowSorting(const std::vector<RSortedColumn>& ASorted) = 0;
    // The footer: the summary items and, in their order, their values (empty: not yet known).
    virtual void ShowSummaries(const std::vector<RSummaryInfo>& AItems,
                               const std::vector<Platform::Rtl::TValue>& AValues) = 0;
    virtual void SetFooterVisible(bool AVisible) = 0;
    virtual RGridEvents Events() const = 0;
    virtual void SetEvents(RGridEvents AEvents) = 0;
    // The connection the view's statements run on.
    virtual std::shared_ptr<Platform::Db::IDBConnection> GridConnection() const = 0;
    // Fits the width of the columns of these fields to what they show.
    virtual void AjustarColunas(const std::vector<std::string>& AFields) { (void)AFields; }
    // The view's set-up by its registration: the defaults, or the options given (incremental search and the
    // navigator follow them).
    virtual void AplicarOpcoes(bool APadrao, TViewOptions AOpcoes) {
        (void)APadrao;
        (void)AOpcoes;
    }
    // The fields of the result the view last loaded, in capitals (empty before its first load).
    virtual std::vector<std::string> CamposDoResultado() const { return {}; }
    // Whether the column of the field shows now (the clerk hides and shows columns, a band's chooser hides
    // the band's columns); without a live grid, as the column table sets it.
    virtual bool ColunaVisivel(const std::string& AFieldName) const {
        for (const auto& c : GridColumns())
            if (c.FieldName == AFieldName)
                return !c.Hidden;
        return false;
    }
    // The bands of the band row in their order (empty without one).
    virtual std::vector<RGridBandInfo> BandasDaVisao() const { return {}; }
    // The grouped columns' fields, outermost first.
    virtual std::vector<std::string> CamposAgrupados() const { return {}; }
};

class TcxGridManager : public IGridManager {
public:
    void RegisterView(IGridView& AView, TProcCarregarDados AProcCarregarDados) override;
    void RegisterView(IGridView& AView, TProcCarregarDados AProcCarregarDados, TViewOptions AOptions);
    // Without callback: the plain options.
    void RegisterView(IGridView& AView);
    void UnRegisterView(IGridView& AView) override;
    bool IsRegistered(const IGridView& AView) const override;
    void SetSQL(IGridView& AView, const std::string& ASql) override;
    RGridSQL getSQL(const IGridView& AView) const override;
    void AddFilter(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros) override;
    void AddFixedFilter(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros) override;
    void ClearFilters(IGridView& AView) override;
    void AddOrder(IGridView& AView, const std::vector<ROrderInfo>& AOrders) override;
    void CarregarDados(IGridView& AView) override;

    void AddSummary(IGridView& AView, const std::vector<RSummaryInfo>& ASummaries);
    void RemoveSummary(IGridView& AView, const RSummaryInfo& ASummary);
    std::vector<RSummaryInfo> Summaries(const IGridView& AView) const;
    TViewOptions Options(const IGridView& AView) const;
    bool DefaultOptions(const IGridView& AView) const;

    // The texts as the view's statement holds them, values written as literals.
    std::string getSQL_Where(const IGridView& AView) const;
    std::string getSQL_OrderBy(const IGridView& AView) const;
    // The full statement with literal values (the lookup edits wrap it).
    std::string getSQLText(const IGridView& AView) const;
    // The statements of the footer totals and of a column's value list over the current result.
    std::optional<RGridSQL> SummaryStatement(const IGridView& AView) const;
    RGridSQL ValueListStatement(const IGridView& AView, const std::string& AFieldName) const;

    // What the hooked events do (public so that plain views and tests can drive them).
    void SortingChanged(IGridView& AView, const std::vector<RSortedColumn>& ASorted);
    void FilterChanged(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros);
    // The filter builder's conditions, joined by OR when asked (else AND).
    void FilterChanged(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros, bool AOu);
    // The grouped columns: the statement orders by them first (each group's rows come together), then loads.
    void GroupingChanged(IGridView& AView, const std::vector<std::string>& AFields);
    std::vector<std::string> Grouping(const IGridView& AView) const;
    // The clerk's conditions as they stand, and whether they are joined by OR.
    std::vector<RFiltroInfo> Filtros(const IGridView& AView) const;
    // The list's own conditions (AddFixedFilter).
    std::vector<RFiltroInfo> FiltrosFixos(const IGridView& AView) const;
    bool FiltroOu(const IGridView& AView) const;
    std::vector<Platform::Rtl::TValue> ValueList(IGridView& AView, const std::string& AFieldName);
    void AtualizarSumarios(IGridView& AView);

    int LockCount(const IGridView& AView) const;

private:
    struct TViewManager {
        IGridView* View = nullptr;
        IServerGridView* Server = nullptr;
        RGridEvents Saved;
        bool Hooked = false;
        bool FViewDefaultOptions = true;
        TViewOptions FViewOptions;
        TProcCarregarDados FProcCarregarDados;
        std::map<std::string, std::string> FColumnCaptions;
        std::string FSQL;
        std::vector<RGridCondition> Conditions;
        // The list's own conditions, which no change of the clerk's filter touches.
        std::vector<RGridCondition> Fixas;
        bool Ou = false;
        std::vector<RSortedColumn> Sorted;
        std::vector<std::string> Grouped;
        std::vector<RSummaryInfo> SummaryItems;
        int FCarregarDadosLockCount = 0;
    };
    class TLock;
    TViewManager& State(const IGridView& AView);
    const TViewManager& State(const IGridView& AView) const;
    void Register(IGridView& AView, TProcCarregarDados AProc, bool ADefaults, TViewOptions AOptions);
    void ApplyCaptions(TViewManager& AState);
    void ShowSummaries(TViewManager& AState);
    // Unless the options switch best fit off: the columns that carry a footer summary fit what they show.
    void AjustarColunasSumario(TViewManager& AState);
    TGridFieldKind KindOf(const TViewManager& AState, const std::string& AFieldName) const;
    // The statement's order: the grouped columns first, then the sorted ones.
    static std::vector<RSortedColumn> Ordem(const TViewManager& AState);
    std::vector<RGridCondition> Conditions(const TViewManager& AState,
                                           const std::vector<RFiltroInfo>& AFiltros) const;
    std::map<std::string, TViewManager> FViews;
};

// The process's server grid manager (the one GridManager() hands out once installed).
TcxGridManager& cxGridManager();
// Installs cxGridManager() as the process's GridManager().
void InstalarGridManager();

} // namespace Zuv::Ui

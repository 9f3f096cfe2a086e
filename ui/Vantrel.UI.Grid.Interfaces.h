// The grid contract of the screens: what a register or list screen needs of its grid view (the rows of its
// query and a few visual switches) and of the grid manager that turns a view into a server-side list (base
// SQL, the user's filters and order, the full SQL to run). The screens code against these two interfaces
// only; the grid widget and the grid manager behind them are replaceable. No Qt here.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Platform.Rtl.Variant.h"

namespace Zuv::Ui {

// The comparison of one filter condition.
enum class TOperadorCondicional {
    toIgual,
    toDiferente,
    toMenor,
    toMenorIgual,
    toMaior,
    toMaiorIgual,
    toContem,
    toNaoContem,
    toEmBranco,
    toPreenchido,
    toEntre,
    toNaoEntre,
    toIn,
    toNotIn,
};

enum class TOrderDirection { odAscending, odDescending };

// One filter condition: the field name of a column, one value (or, for the range and list comparisons, the
// values), the comparison.
struct RFiltroInfo {
    std::string FieldName;
    std::vector<Platform::Rtl::TValue> Valor;
    TOperadorCondicional OperadorCondicional = TOperadorCondicional::toIgual;

    RFiltroInfo() = default;
    RFiltroInfo(std::string AFieldName, Platform::Rtl::TValue AValor, TOperadorCondicional AOperador)
        : FieldName(std::move(AFieldName)), Valor{std::move(AValor)}, OperadorCondicional(AOperador) {}
    RFiltroInfo(std::string AFieldName, std::vector<Platform::Rtl::TValue> AValores,
                TOperadorCondicional AOperador)
        : FieldName(std::move(AFieldName)), Valor(std::move(AValores)), OperadorCondicional(AOperador) {}
};

// One order entry: the field name of a grid column and the direction.
struct ROrderInfo {
    std::string Column;
    TOrderDirection Direction = TOrderDirection::odAscending;
};

// A statement to run: its text with :NAME parameters and their values (values never enter the text).
struct RGridSQL {
    std::string Text;
    std::vector<std::pair<std::string, Platform::Rtl::TValue>> Params;
};

// The key of one live view: the key it asks for or, while another live view holds that one, the key followed
// by
// "#2", "#3", ... so that two open instances of one screen (a screen and a lookup's throwaway copy of it)
// never share the grid manager's state. The key is given back when the holder goes.
class TChaveView {
public:
    TChaveView() = default;
    explicit TChaveView(const std::string& ABase) { Definir(ABase); }
    ~TChaveView();
    TChaveView(const TChaveView&) = delete;
    TChaveView& operator=(const TChaveView&) = delete;
    void Definir(const std::string& ABase);
    const std::string& Chave() const { return FChave; }

private:
    std::string FChave;
};

// The data-load callback of a registered view.
using TProcCarregarDados = std::function<void()>;

// One grid view over the rows of its query. The current row is the focused one.
class IGridView {
public:
    virtual ~IGridView() = default;

    // The grid manager's key of the view: the name of its form, ".", the view's name (unique among the live
    // views, see TChaveView).
    virtual std::string ViewKey() const = 0;
    // The SQL text of the view's query (the design text until the first load).
    virtual std::string QueryText() const = 0;
    virtual void SetQueryText(const std::string& AText) = 0;

    // Detaches the view, closes the query, runs the statement, attaches the view again; the first row is
    // current.
    virtual void Open(const RGridSQL& ASql) = 0;
    // Closes and reopens the query with its current statement (the current row is the first again).
    virtual void Reopen() = 0;
    // Closes the query and detaches the view from it: the grid shows nothing.
    virtual void Close() = 0;
    virtual bool Active() const = 0;
    virtual int RecordCount() const = 0;
    // The value of a column of the current row (Null without one); EDatabaseError for a column the query
    // lacks.
    virtual Platform::Rtl::TValue FieldValue(const std::string& AColumn) const = 0;
    // Makes current the first row whose column equals the value (text compared without regard to case).
    virtual bool Locate(const std::string& AColumn, const Platform::Rtl::TValue& AValue) = 0;
    // Shows the current row again (moves one row and back) without calling the after-scroll handler.
    virtual void Reposition() = 0;
    // Called whenever another row becomes current; null removes it.
    virtual void SetAfterScroll(std::function<void()> AHandler) = 0;
    virtual std::function<void()> AfterScroll() const = 0;

    virtual void SetEnabled(bool AEnabled) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
    virtual void SetFilterRowVisible(bool AVisible) = 0;
    virtual bool FilterRowVisible() const = 0;
    // Whether the focused row is the filter row (Enter there is the filter's, not the form's).
    virtual bool FocusedRowIsFilterRow() const = 0;
    virtual void SetGroupByBoxVisible(bool AVisible) = 0;
    virtual bool GroupByBoxVisible() const = 0;
    virtual int GroupedColumnCount() const = 0;
    // Ungroups every grouped column and makes it visible.
    virtual void UngroupAll() = 0;
    // The column bound to the field becomes the focused one (incremental search works on it).
    virtual void SetFocusedColumn(const std::string& AFieldName) = 0;
    virtual std::string FocusedColumn() const = 0;
    // The view's custom navigator buttons (the print button presses the first).
    virtual bool HasCustomNavigatorButton() const = 0;
    virtual void PressCustomNavigatorButton() = 0;
};

// The process's grid manager: one state per registered view, keyed by IGridView::ViewKey.
class IGridManager {
public:
    virtual ~IGridManager() = default;
    // Registers the view (again: the earlier state of its key is dropped) with its query text, trimmed and
    // without one trailing ";", as base SQL.
    virtual void RegisterView(IGridView& AView, TProcCarregarDados AProcCarregarDados) = 0;
    virtual void UnRegisterView(IGridView& AView) = 0;
    virtual bool IsRegistered(const IGridView& AView) const = 0;
    // Replaces the base SQL with the text unchanged.
    virtual void SetSQL(IGridView& AView, const std::string& ASql) = 0;
    // "select * from (" base ")" with the WHERE of the filters and the ORDER BY of the order; every filter
    // value a parameter. "FSQL está vazio em TViewManager.getSQL" without base SQL.
    virtual RGridSQL getSQL(const IGridView& AView) const = 0;
    // Conditions of the clerk's filter, which the filter box shows and the clerk may change or clear (the
    // month a list opens on); a field no column carries yet (one the rows have not brought) is taken all the
    // same.
    virtual void AddFilter(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros) = 0;
    // The list's own conditions (the slips of one property, the log of one record): joined by AND to the
    // clerk's filter, never shown in the filter box nor offered to the filter builder, and kept by every
    // change of the clerk's (the filter row, the builder, the quick search, the filter box's clear), so that
    // nothing the clerk does widens the list beyond them. They go when the view is registered again.
    virtual void AddFixedFilter(IGridView& AView, const std::vector<RFiltroInfo>& AFiltros) = 0;
    // Removes the clerk's conditions; the list's own stay.
    virtual void ClearFilters(IGridView& AView) = 0;
    virtual void AddOrder(IGridView& AView, const std::vector<ROrderInfo>& AOrders) = 0;
    // A load: the view's callback, unless a programmatic change is running.
    virtual void CarregarDados(IGridView& AView) = 0;
};

// The process's grid manager (made on first use); a replacement installed here serves every later caller.
IGridManager& GridManager();
void SetGridManager(std::shared_ptr<IGridManager> AManager);

} // namespace Zuv::Ui

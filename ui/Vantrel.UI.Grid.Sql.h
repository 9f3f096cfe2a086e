// The statements of the server-side lists, built without a grid: the WHERE of the user's column filters, the
// ORDER BY of the header sorting with its numbered captions, the footer totals, the filter drop-down's value
// lists, and the lookup edits' code search. Every value a user typed is either a bound parameter or a literal
// rendered here (quotes doubled, numbers and dates rewritten and checked); field names must be plain
// identifiers. Both grid managers write their statements here. No Qt here.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "Vantrel.UI.Grid.Interfaces.h"

namespace Zuv::Ui {

// What a column's field holds, for the rewriting of typed values.
enum class TGridFieldKind { Texto, Numero, Data, DataHora };

// The kind of a footer summary, in the grid's order.
enum class TSummaryKind { skNone, skSum, skMin, skMax, skCount, skAverage };

// One condition of a view's filter with the kind of its column.
struct RGridCondition {
    RFiltroInfo Filtro;
    TGridFieldKind Kind = TGridFieldKind::Texto;
};

// One sorted column, in sort order.
struct RSortedColumn {
    std::string FieldName;
    bool Descending = false;
};

// One footer summary item: the field of its column (empty: a column without field) and the kind.
struct RSummaryItem {
    std::string FieldName;
    TSummaryKind Kind = TSummaryKind::skNone;
};

// A design SQL, trimmed, without one trailing ";" (a ";" inside the text, literals included, stays).
std::string SemPontoEVirgulaFinal(const std::string& ASql);

// The typed value rewritten for its column: numbers typed 1.234,56 become the decimal 1234.56, dates typed
// dd/mm/yyyy the date; a text that is not a date, or not a number of at most 18 significant digits (the
// widest exact literal the database takes), for such a column raises EConvertError with "Valor inválido para
// o campo <campo>: <valor>". Texts of text columns pass unchanged; empty text is Null.
Platform::Rtl::TValue NormalizarValor(const Platform::Rtl::TValue& AValor, TGridFieldKind AKind,
                                      const std::string& AFieldName);
// A value as an SQL literal: NULL, a number, 'yyyy-mm-dd' (or with the time), a text in single quotes with
// every quote doubled.
std::string LiteralSQL(const Platform::Rtl::TValue& AValor);

// The WHERE text (without the word) of the conditions joined by AND. With AParams the values become
// parameters :GM_F<n>_<i> appended to it, else literals. "= null" is written "is null", "<> null" "is not
// null".
std::string WhereSQL(const std::vector<RGridCondition>& AConditions, RGridSQL* AParams = nullptr);
// The same, the conditions joined by OR when AOu.
std::string WhereSQL(const std::vector<RGridCondition>& AConditions, RGridSQL* AParams, bool AOu);

// The list's own conditions (AFixas) joined by AND to the clerk's (joined by OR when AOu), which stay one
// term beside them; the parameters numbered across both.
std::string WhereSQL(const std::vector<RGridCondition>& AFixas,
                     const std::vector<RGridCondition>& AConditions, RGridSQL* AParams, bool AOu);

// The ORDER BY text (without the words): the fields in sort order, " DESC" after a descending one, ", ".
std::string OrderBySQL(const std::vector<RSortedColumn>& ASorted);
// The sorting with the orders added in turn: a column sorted again keeps its place with the new direction, a
// new one goes last. Field names must be plain identifiers; a bad one raises before anything is returned.
std::vector<RSortedColumn> SortingWithOrders(std::vector<RSortedColumn> ASorted,
                                             const std::vector<ROrderInfo>& AOrders);
// The caption of a column under the sorting: with more than one sorted column, its place in the sort, " : "
// and its design caption ("1 : Nome"); otherwise the design caption.
std::string SortCaption(const std::string& AFieldName, const std::string& ADesignCaption,
                        const std::vector<RSortedColumn>& ASorted);

// The full statement: "select * from (" base ")" [" where " w] [" order by " o].
std::string FullSQL(const std::string& ABase, const std::string& AWhere, const std::string& AOrderBy);

// "select first 1 SUM(F),COUNT(G) from (" full ")", or nothing when an item has no kind or no field.
std::optional<std::string> SummarySQL(const std::vector<RSummaryItem>& AItems, const std::string& AFullSQL);

// The distinct non-null values of a field in the current result; a date or timestamp field cast to date.
std::string ValueListSQL(const std::string& AFieldName, bool ADateField, const std::string& AFullSQL);

// The code search of a lookup edit: the identifier columns ("|" in a composite key becomes ", ") of the first
// row of the base SQL whose column equals the parameter named after the column, within the trimmed condition
// when there is one.
std::string LookupSQL(const std::string& AIdColumns, const std::string& ABaseSQL,
                      const std::string& ACondition, const std::string& AColumn);

// Where a lookup popup opens, worked out from the popup's wanted size, the editor's place and the screen.
struct RPopupGeometry {
    int X = 0, Y = 0;
    int ClientWidth = 0, ClientHeight = 0;
    // The popup opens down and to the right (grip at the bottom-right corner); else plainly sizeable.
    bool SizeGripBottomRight = true;
};
// AColumnsWidth: the total width of the popup grid's visible columns; AHeightExtra: the popup's frame height
// above its client height; AEditX/Y: the editor's top-left corner on the screen.
RPopupGeometry PosicionarPopup(int AColumnsWidth, int AHeightExtra, int AEditX, int AEditY, int AEditWidth,
                               int AEditHeight, int AScreenWidth, int AScreenHeight);

} // namespace Zuv::Ui

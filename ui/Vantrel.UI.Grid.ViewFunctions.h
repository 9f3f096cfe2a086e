// What the screens ask of a server grid view by column index or field name (its columns and their fields,
// the filter, the grouping, the bands and what of them shows), in one place instead of a loop over the
// columns in each caller. The answers come from the view and, for the filter, from the grid manager that
// serves it. No Qt here.
#pragma once
#include <optional>
#include <string>
#include "Vantrel.UI.Grid.Manager.h"

namespace Zuv::Ui {

class TViewFunctions {
public:
    TViewFunctions() = delete;

    // The column at that index of the view's column table (none outside it).
    static std::optional<RGridColumnInfo> Column(const IServerGridView& AView, int AIndex);
    // The first column bound to that field name, compared exactly (case counts), or none.
    static std::optional<RGridColumnInfo> Column(const IServerGridView& AView, const std::string& AFieldName);
    static int ColumnCount(const IServerGridView& AView);
    // The field of the last loaded result the column reads, as the result names it ("" when the result has
    // no such field, before the first load, or outside the columns).
    static std::string ColumnField(const IServerGridView& AView, int AIndex);
    static std::string Field(const IServerGridView& AView, const RGridColumnInfo& AColumn);
    // Whether the clerk's filter holds a condition on that column (false for a view the manager does not
    // serve).
    static bool ColumnFiltered(const TcxGridManager& AManager, const IServerGridView& AView, int AIndex);
    // The rows of the view's query: the view itself holds them.
    static IGridView& Dataset(IServerGridView& AView);
    static std::string FieldName(const RGridColumnInfo& AColumn);
    static std::string FieldName(const IServerGridView& AView, int AIndex);
    // Whether the filter row shows (its one option here: the grid applies the row 500 ms after the last key).
    static bool FilterRow(const IServerGridView& AView);
    static std::optional<RGridColumnInfo> FocusedColumn(const IServerGridView& AView);
    // The grouped columns, outermost first.
    static std::optional<RGridColumnInfo> GroupedColumn(const IServerGridView& AView, int AIndex);
    static int GroupedColumnCount(const IServerGridView& AView);
    // True when no column of the band (index into the band row) shows; a band outside the row has none.
    static bool IsBandEmpty(const IServerGridView& AView, int ABand);
    // The server grid always reads its cursor in blocks as the clerk scrolls: there is no other mode.
    static void SetGridMode(IServerGridView& AView, bool AGridMode);
    // Every filter becomes a WHERE of the view's statement: the grid never filters the rows it holds itself.
    static void SetAutoDataSetFilter(IServerGridView& AView, bool AAutoDataSetFilter);
    static int VisibledBandCount(const IServerGridView& AView);
    // The columns that show; in a view with a band row, those of the bands that show and those under no band.
    static int VisibledColumnCount(const IServerGridView& AView);
};

} // namespace Zuv::Ui

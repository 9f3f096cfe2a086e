// What the data grid reads its rows from, and the conditions of its filter row: no Qt here, so that the code
// that feeds a grid (an SQL cursor, a test's list) need not include Qt.
#pragma once
#include <string>
#include <vector>
#include "Platform.Rtl.Variant.h"

namespace Platform::Widgets {

// A forward-only source of rows, read in blocks as the grid scrolls.
class IGridRowSource {
public:
    virtual ~IGridRowSource() = default;
    // Appends up to ACount more rows to AOut (one value per column); false once the source is exhausted.
    virtual bool Fetch(int ACount, std::vector<std::vector<Platform::Rtl::TValue>>& AOut) = 0;
};

// What a column shows, for alignment, editing of the filter row and display.
enum class TGridValueKind { Text, Number, Date, DateTime };

// The comparison a filter-row cell asks for: typed "=x", "<>x", "<x", "<=x", ">x", ">=x"; a text column's
// plain text is a LIKE of the text followed by "%"; any other column's plain text is an equality.
enum class TGridFilterOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Like };

struct RGridFilterCell {
    int Column = 0;
    TGridFilterOp Op = TGridFilterOp::Equal;
    std::string Text;
};

// The condition of one filter-row cell's text; false when the text is blank.
bool ParseFilterCell(const std::string& AText, TGridValueKind AKind, RGridFilterCell& AOut);

} // namespace Platform::Widgets

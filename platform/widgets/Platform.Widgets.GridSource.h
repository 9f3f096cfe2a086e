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

// How a column writes its values, as the edit page's controls do: CPF ###.###.###-##, CNPJ
// ##.###.###/####-##, either by the count of digits, CEP #####-###, telephone (##) ####-#### or (##)
// #####-####, money 1.234,56, whole numbers 1.234. Texts of the digit masks are stored as digits.
enum class TGridDisplayMask { None, CPF, CNPJ, CPF_CNPJ, CEP, Telefone, Moeda, Inteiro };

// Where a column puts its texts: by its kind (numbers and amounts at the right, the rest at the left) or as
// told.
enum class TGridAlignment { Default, Left, Right, Center };

// The text of a value under a column's mask ("" for Null); AKind decides dates and plain numbers.
std::string GridDisplayText(const Platform::Rtl::TValue& AValue, TGridValueKind AKind,
                            TGridDisplayMask AMask = TGridDisplayMask::None);
// The same under a column's display format, when it has one: a number is written with the number pattern
// (",0.00 %", "#,0.00", "R$ ,0.0000"), a date with the date pattern ("dd/mm/yyyy"); a value the format does
// not fit (a text under a number pattern) is written as without it. A text format of '9' places and literals
// ("9999.99.99", a budget code) writes the stored digits through it, as a masked edit shows them.
std::string GridDisplayText(const Platform::Rtl::TValue& AValue, TGridValueKind AKind, TGridDisplayMask AMask,
                            const std::string& AFormat);
// Whether a display format is a digit pattern ('9' places and literals, no number or date pattern).
bool IsDigitPattern(const std::string& AFormat);
// Whether a column's texts stand at the right.
bool GridAlignsRight(TGridValueKind AKind, TGridDisplayMask AMask, TGridAlignment AAlignment);
// Whether the mask writes digits that the database stores without its literals.
bool IsDigitMask(TGridDisplayMask AMask);

// The comparison a filter-row cell asks for: typed "=x", "<>x", "<x", "<=x", ">x", ">=x"; a text column's
// plain text is a LIKE of the text followed by "%"; any other column's plain text is an equality.
enum class TGridFilterOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Like };

struct RGridFilterCell {
    int Column = 0;
    TGridFilterOp Op = TGridFilterOp::Equal;
    std::string Text;
};

// The condition of one filter-row cell's text; false when the text is blank. Under a digit mask the value is
// its digits (the user types or picks the masked text).
bool ParseFilterCell(const std::string& AText, TGridValueKind AKind, RGridFilterCell& AOut);
bool ParseFilterCell(const std::string& AText, TGridValueKind AKind, TGridDisplayMask AMask,
                     RGridFilterCell& AOut);
// The same for a column whose display format may be a digit pattern (its value is its digits too).
bool ParseFilterCell(const std::string& AText, TGridValueKind AKind, TGridDisplayMask AMask,
                     const std::string& AFormat, RGridFilterCell& AOut);

// The totals of a group footer, worked out over the group's rows.
enum class TGridSummaryKind { Sum, Min, Max, Count, Average };
struct RGridSummary {
    int Column = 0;
    TGridSummaryKind Kind = TGridSummaryKind::Count;
};
// The total of the values (Null ones left out, as SQL does); Null when nothing is left to total.
Platform::Rtl::TValue GridSummaryValue(TGridSummaryKind AKind,
                                       const std::vector<const Platform::Rtl::TValue*>& AValues);

} // namespace Platform::Widgets

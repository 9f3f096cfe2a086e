// The list screens' data grid on Qt's model/view: rows read in blocks, filters, sorting, groups and footers.
#include "Platform.Widgets.DataGrid.h"
#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <xlsxwriter.h>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"

namespace Platform::Widgets {

using Platform::Rtl::TDecimal;
using Platform::Rtl::TValue;
using Platform::Rtl::TVarType;

namespace {

// Strips plain spaces from both ends; tabs and line breaks stay. A text of nothing but spaces
// comes back empty, which also guarantees that the second search below finds a character. "  ab "
// has its first at 2 and its last at 3, so two characters are taken.
std::string TrimBlanks(const std::string& AText) {
    const auto b = AText.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return AText.substr(b, AText.find_last_not_of(' ') + 1 - b);
}

// Compares character codes instead of calling isdigit, so neither the locale nor the bytes of
// accented letters matter. "123.456-7" gives "1234567"; a text without digits gives "".
std::string DigitsOf(const std::string& AText) {
    std::string digits;
    for (char c : AText)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

// The digits put into a pattern of '#' places; the text unchanged when the count of digits does not fit.
std::string Masked(const std::string& AText, const char* APattern, std::size_t ADigits) {
    // The text is reduced to its digits first, so a value stored with its punctuation and one
    // stored without it come out the same: "01310100" and "01310-100" both show as "01310-100".
    const std::string digits = DigitsOf(AText);
    // This test also guards the loop below, which takes one digit for each '#' without looking at
    // the length. ADigits must therefore be the number of '#' places in APattern.
    if (digits.size() != ADigits)
        return AText;
    std::string out;
    std::size_t next = 0;
    for (const char* p = APattern; *p; ++p)
        out += *p == '#' ? digits[next++] : *p;
    return out;
}

// Judges the value's own type, not the column's kind. Display, comparison and summaries ask here
// before they call AsDecimal or AsDouble, so a new numeric type has to be added to this list to be
// formatted and summed.
bool IsNumberValue(const TValue& AValue) {
    switch (AValue.Type()) {
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Decimal:
    case TVarType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

// Tells codes made of digits from amounts. For these masks the filter drops the punctuation typed
// by the user and the spreadsheet export writes text instead of a number; Moeda and Inteiro stay
// out because their digits are a quantity.
bool IsDigitMask(TGridDisplayMask AMask) {
    switch (AMask) {
    case TGridDisplayMask::CPF:
    case TGridDisplayMask::CNPJ:
    case TGridDisplayMask::CPF_CNPJ:
    case TGridDisplayMask::CEP:
    case TGridDisplayMask::Telefone:
        return true;
    default:
        return false;
    }
}

// The mask has the first say and the value's type decides what is left. A mask that does not
// apply, such as Moeda over a text value, falls through to the second switch instead of giving an
// empty cell. Null ends here as an empty text, before any conversion.
std::string GridDisplayText(const TValue& AValue, TGridValueKind AKind, TGridDisplayMask AMask) {
    if (AValue.IsNull())
        return {};
    switch (AMask) {
    case TGridDisplayMask::CPF:
        return Masked(AValue.AsString(), "###.###.###-##", 11);
    case TGridDisplayMask::CNPJ:
        return Masked(AValue.AsString(), "##.###.###/####-##", 14);
    case TGridDisplayMask::CPF_CNPJ:
        // Fourteen digits choose the longer pattern and any other count tries the shorter one.
        // With a count that is neither 14 nor 11, Masked hands back the stored text, so an
        // incomplete number still shows as it is.
        return DigitsOf(AValue.AsString()).size() == 14 ? Masked(AValue.AsString(), "##.###.###/####-##", 14)
                                                        : Masked(AValue.AsString(), "###.###.###-##", 11);
    case TGridDisplayMask::CEP:
        return Masked(AValue.AsString(), "#####-###", 8);
    case TGridDisplayMask::Telefone:
        // Same scheme as above: 11 digits give "(11) 98765-4321", 10 give "(11) 3456-7890", and
        // any other count shows the stored text.
        return DigitsOf(AValue.AsString()).size() == 11 ? Masked(AValue.AsString(), "(##) #####-####", 11)
                                                        : Masked(AValue.AsString(), "(##) ####-####", 10);
    case TGridDisplayMask::Moeda:
    case TGridDisplayMask::Inteiro:
        if (IsNumberValue(AValue)) {
            const char* pattern = AMask == TGridDisplayMask::Moeda ? "###,###,##0.00" : "###,###,##0";
            // A double is formatted as a double; the other numeric types go through the decimal
            // type, which keeps their digits exact.
            if (AValue.Type() == TVarType::Double)
                return Platform::Rtl::FormatFloat(pattern, AValue.AsDouble());
            return Platform::Rtl::FormatFloat(pattern, AValue.AsDecimal());
        }
        break;
    case TGridDisplayMask::None:
        break;
    }
    switch (AValue.Type()) {
    case TVarType::Decimal:
    case TVarType::Double: {
        // Without a mask a number keeps the decimals it has and gets no thousands separators, just
        // a comma for the point: 1234.5 shows as "1234,5".
        std::string text = AValue.AsString();
        std::replace(text.begin(), text.end(), '.', ',');
        return text;
    }
    case TVarType::DateTime: {
        const auto p = Platform::Rtl::DecodeDateTime(AValue.AsDateTime());
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.Day, p.Month, p.Year);
        std::string text = buf;
        // The time is added only when the column is not a pure date and some part of the time is
        // not zero. A value at midnight therefore shows as "05/03/2024" even in a date and time
        // column, and 14:30 adds " 14:30:00".
        if (AKind != TGridValueKind::Date && (p.Hour || p.Minute || p.Second)) {
            std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", p.Hour, p.Minute, p.Second);
            text += buf;
        }
        return text;
    }
    case TVarType::Bytes:
        return "(BLOB)";
    default:
        return AValue.AsString();
    }
}

// Recognises display formats that are templates for codes, such as "99.999-999". At least one '9'
// is needed, and one '0', '#' or letter is enough to make it a number or date format: "##9.00" is
// not a digit pattern.
bool IsDigitPattern(const std::string& AFormat) {
    if (AFormat.find('9') == std::string::npos)
        return false;
    // Number patterns are written with '0' and '#', date patterns with letters.
    return std::none_of(AFormat.begin(), AFormat.end(), [](char c) {
        return c == '0' || c == '#' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

namespace {

// The digits through a pattern's '9' places, literals between them; the pattern stops where the digits end
// (a shorter code shows what it has), and digits beyond its places are left out.
std::string ThroughDigitPattern(const std::string& ADigits, const std::string& APattern) {
    // Walks the pattern, not the digits, so the literals fall in their places. With the pattern
    // "999.999", the digits "12345" give "123.45" and "1234567" gives "123.456".
    std::string out;
    std::size_t next = 0;
    for (char p : APattern) {
        // Tested before a literal is written as well as before a digit, so a short code does not
        // end in a stray separator: "123" through "999.999" gives "123", not "123.".
        if (next >= ADigits.size())
            break;
        if (p == '9')
            out += ADigits[next++];
        else
            out += p;
    }
    return out;
}

} // namespace

// A column's own format goes before its mask. If the format does not suit the value's type, for
// instance a number format over a text, the call falls back to the mask and type rules of the
// shorter overload.
std::string GridDisplayText(const TValue& AValue, TGridValueKind AKind, TGridDisplayMask AMask,
                            const std::string& AFormat) {
    if (AFormat.empty() || AValue.IsNull())
        return GridDisplayText(AValue, AKind, AMask);
    // Must come before the numeric tests: a code kept in an integer column would otherwise go to
    // FormatFloat, which would read the '9' places as a number format.
    if (IsDigitPattern(AFormat))
        return ThroughDigitPattern(DigitsOf(AValue.AsString()), AFormat);
    if (AValue.Type() == TVarType::Double)
        return Platform::Rtl::FormatFloat(AFormat, AValue.AsDouble());
    if (IsNumberValue(AValue))
        return Platform::Rtl::FormatFloat(AFormat, AValue.AsDecimal());
    if (AValue.Type() == TVarType::DateTime)
        return Platform::Rtl::FormatDateTime(AFormat, AValue.AsDateTime());
    return GridDisplayText(AValue, AKind, AMask);
}

// An alignment set on the column decides alone. Only Default looks at the content, and then a
// numeric kind or an amount mask is enough, so a text column with the mask Moeda aligns right too.
// Painting and the HTML output both ask here.
bool GridAlignsRight(TGridValueKind AKind, TGridDisplayMask AMask, TGridAlignment AAlignment) {
    switch (AAlignment) {
    case TGridAlignment::Right:
        return true;
    case TGridAlignment::Left:
    case TGridAlignment::Center:
        return false;
    case TGridAlignment::Default:
        break;
    }
    return AKind == TGridValueKind::Number || AMask == TGridDisplayMask::Moeda ||
           AMask == TGridDisplayMask::Inteiro;
}

bool ParseFilterCell(const std::string& AText, TGridValueKind AKind, RGridFilterCell& AOut) {
    return ParseFilterCell(AText, AKind, TGridDisplayMask::None, AOut);
}

bool ParseFilterCell(const std::string& AText, TGridValueKind AKind, TGridDisplayMask AMask,
                     RGridFilterCell& AOut) {
    return ParseFilterCell(AText, AKind, AMask, {}, AOut);
}

// Turns what was typed in a filter cell into an operator and an operand; the shorter overloads end
// up here. Blank text returns false and leaves AOut untouched. AOut.Column is not set here, so the
// caller has to fill it.
bool ParseFilterCell(const std::string& AText, TGridValueKind AKind, TGridDisplayMask AMask,
                     const std::string& AFormat, RGridFilterCell& AOut) {
    const std::string text = TrimBlanks(AText);
    if (text.empty())
        return false;
    struct Prefix {
        const char* Text;
        TGridFilterOp Op;
    };
    // The two-character operators have to stand before the one-character ones, because the first
    // prefix that fits wins. With "<" ahead, "<>5" would be read as less than ">5".
    static const Prefix prefixes[] = {{"<>", TGridFilterOp::NotEqual},  {">=", TGridFilterOp::GreaterEqual},
                                      {"<=", TGridFilterOp::LessEqual}, {"=", TGridFilterOp::Equal},
                                      {"<", TGridFilterOp::Less},       {">", TGridFilterOp::Greater}};
    // Either the mask or the display format can mark the column as a digit code. The punctuation
    // the user copies from the screen is then removed, so that the filter compares bare digits.
    const bool digits = IsDigitMask(AMask) || IsDigitPattern(AFormat);
    for (const auto& p : prefixes) {
        const std::string s = p.Text;
        if (text.compare(0, s.size(), s) == 0) {
            // An operator is honoured for each kind of column, and it may stand alone: "=" gives
            // Equal with an empty operand and still returns true. On a CPF column "=
            // 123.456.789-09" becomes Equal with "12345678909".
            AOut.Op = p.Op;
            AOut.Text = TrimBlanks(text.substr(s.size()));
            if (digits)
                AOut.Text = DigitsOf(AOut.Text);
            return true;
        }
    }
    // Text without an operator means "begins with": "Maria" becomes Like "Maria%". On a digit
    // column the punctuation goes first, so "123.4" becomes "1234%".
    if (AKind == TGridValueKind::Text) {
        AOut.Op = TGridFilterOp::Like;
        AOut.Text = (digits ? DigitsOf(text) : text) + "%";
    } else {
        // Numbers and dates have no useful beginning to match, so a bare value asks for equality.
        // The operand stays the text that was typed; it is not converted here.
        AOut.Op = TGridFilterOp::Equal;
        AOut.Text = text;
    }
    return true;
}

namespace {

// -1, 0 or 1; numbers as numbers, dates as dates, anything else as text.
int CompareValues(const TValue& A, const TValue& B) {
    // The two values may be of different numeric types. If either is a double both are compared as
    // doubles, otherwise both as decimals, where no rounding comes in. As numbers 9 sorts before
    // 10; as texts it would come after.
    if (IsNumberValue(A) && IsNumberValue(B)) {
        if (A.Type() == TVarType::Double || B.Type() == TVarType::Double) {
            const double a = A.AsDouble(), b = B.AsDouble();
            return a < b ? -1 : a > b ? 1 : 0;
        }
        const auto c = A.AsDecimal() <=> B.AsDecimal();
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (A.Type() == TVarType::DateTime && B.Type() == TVarType::DateTime) {
        const auto c = A.AsDateTime() <=> B.AsDateTime();
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // The fallback for texts and for pairs of unlike types compares the bytes of their string
    // forms, so upper case sorts before lower case and accented letters after plain ones.
    const auto c = A.AsString().compare(B.AsString());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

// One summary over the values of a column; the callers pass pointers so that the rows are not
// copied. Null pointers and null values are dropped before anything else, so they neither count
// nor lower an average.
TValue GridSummaryValue(TGridSummaryKind AKind, const std::vector<const TValue*>& AValues) {
    std::vector<const TValue*> values;
    for (const TValue* v : AValues)
        if (v && !v->IsNull())
            values.push_back(v);
    // Stands before the test for no values, so an empty set counts as 0, while the other summaries
    // of an empty set give a null value.
    if (AKind == TGridSummaryKind::Count)
        return TValue(static_cast<std::int64_t>(values.size()));
    if (values.empty())
        return {};
    // Works for dates and texts as well as numbers, through CompareValues. The comparison is
    // strict, so the first of several equal values is kept.
    if (AKind == TGridSummaryKind::Min || AKind == TGridSummaryKind::Max) {
        const TValue* best = values.front();
        for (const TValue* v : values) {
            const int c = CompareValues(*v, *best);
            if ((AKind == TGridSummaryKind::Min && c < 0) || (AKind == TGridSummaryKind::Max && c > 0))
                best = v;
        }
        return *best;
    }
    // A sum or an average needs numbers throughout: a single text or date among the values makes
    // the result null rather than a partial total. The same pass finds out whether a double takes
    // part.
    bool anyDouble = false;
    for (const TValue* v : values) {
        if (!IsNumberValue(*v))
            return {};
        anyDouble = anyDouble || v->Type() == TVarType::Double;
    }
    // One double moves the whole sum to floating point. Without one the sum stays in decimals, so
    // that amounts of money add up without rounding errors.
    if (anyDouble) {
        double sum = 0;
        for (const TValue* v : values)
            sum += v->AsDouble();
        return AKind == TGridSummaryKind::Sum ? TValue(sum)
                                              : TValue(sum / static_cast<double>(values.size()));
    }
    TDecimal sum;
    for (const TValue* v : values)
        sum += v->AsDecimal();
    // The scale of the sum is also the scale of the average: 1.00, 2.00 and 2.00 add up to 5.00,
    // and dividing by three keeps two decimals.
    if (AKind == TGridSummaryKind::Sum)
        return TValue(sum);
    // The average keeps the scale of its values, as the database's AVG does.
    return TValue(sum.Divide(TDecimal(static_cast<long long>(values.size())), sum.Scale()));
}

// ---------------------------------------------------------------------------------------------------- model

namespace {

// An empty variant tells Qt's view that the model has no opinion, and the view then uses its
// palette or style sheet. An invalid colour would not mean the same.
QVariant Color(const std::optional<QColor>& AColor) {
    return AColor ? QVariant(*AColor) : QVariant();
}

} // namespace

TGridModel::TGridModel(QObject* AParent) : QAbstractTableModel(AParent) {}

// Rows, source, grouping and summaries all refer to columns by index, so a new set of columns
// drops every one of them. The grid is empty and at its end afterwards, and SetSource has to
// follow to fill it.
void TGridModel::SetColumns(std::vector<TGridColumn> AColumns) {
    beginResetModel();
    FIncRow = FIncColumn = -1;
    FIncLength = 0;
    FColumns = std::move(AColumns);
    FRows.clear();
    FSource.reset();
    FAtEnd = true;
    FSorted.clear();
    FGrouping.clear();
    FGroupSummaries.clear();
    RebuildDisplay();
    endResetModel();
}

// The column chooser and the spreadsheet's headings use this caption, while the header on screen
// shows the short one, where width is scarce.
QString ChooserCaption(const TGridColumn& AColumn) {
    return AColumn.LongCaption.isEmpty() ? AColumn.Caption : AColumn.LongCaption;
}

// Stores the new match before it signals, so that a repaint already reads the new position. Both
// the old and the new cell are signalled, the first to lose its mark and the second to gain it.
// The ranges are tested because -1 clears the match.
void TGridModel::SetIncSearchMatch(int ADisplayRow, int AColumn, int ALength) {
    const int oldRow = FIncRow, oldColumn = FIncColumn;
    FIncRow = ADisplayRow;
    FIncColumn = AColumn;
    FIncLength = ALength;
    if (oldRow >= 0 && oldRow < rowCount() && oldColumn >= 0 && oldColumn < columnCount())
        emit dataChanged(index(oldRow, oldColumn), index(oldRow, oldColumn));
    if (ADisplayRow >= 0 && ADisplayRow < rowCount() && AColumn >= 0 && AColumn < columnCount())
        emit dataChanged(index(ADisplayRow, AColumn), index(ADisplayRow, AColumn));
}

// Sends no signal: the flag is read by ChooserColumns, so a change shows the next time the column
// chooser opens.
void TGridModel::SetCustomizable(int AColumn, bool ACustomizable) {
    if (AColumn >= 0 && AColumn < static_cast<int>(FColumns.size()))
        FColumns[static_cast<std::size_t>(AColumn)].Customizable = ACustomizable;
}

// The signal repaints the header and also makes the grid check its minimum widths, so a longer
// caption widens its column.
void TGridModel::SetCaption(int AColumn, const QString& ACaption) {
    if (AColumn < 0 || AColumn >= static_cast<int>(FColumns.size()))
        return;
    FColumns[static_cast<std::size_t>(AColumn)].Caption = ACaption;
    emit headerDataChanged(Qt::Horizontal, AColumn, AColumn);
}

// Replaces all the rows in one reset. The first block is read before the reset ends, so the views
// find rows at once and need not ask for them. A null source leaves the grid empty and at its end.
void TGridModel::SetSource(std::unique_ptr<IGridRowSource> ASource) {
    beginResetModel();
    FIncRow = FIncColumn = -1;
    FIncLength = 0;
    FRows.clear();
    // clear alone keeps the vector's storage; this gives back the memory of a long list before the
    // next one is read.
    FRows.shrink_to_fit();
    FSource = std::move(ASource);
    FAtEnd = FSource == nullptr;
    if (FSource)
        ReadBlock(BlockSize);
    RebuildDisplay();
    endResetModel();
}

// Puts rows straight into FRows without the insert signals Qt's views rely on, so it may be called
// only between beginResetModel and endResetModel. Outside a reset fetchMore does this work.
void TGridModel::ReadBlock(int ACount) {
    if (!FSource)
        return;
    if (!FSource->Fetch(ACount, FRows)) {
        // The end flag and the release of the source go together: FAtEnd is false only while there
        // is a source, and fetchMore uses FSource without a test on the strength of that.
        FAtEnd = true;
        FSource.reset();
    }
    // Rows are brought to the number of columns, missing cells as null values, because the rest of
    // the class indexes a row by any column without checking its size.
    for (auto& row : FRows)
        if (row.size() != FColumns.size())
            row.resize(FColumns.size());
}

// Ends because fetchMore treats an empty block as the end of the data, even if the source still
// announces more.
void TGridModel::FetchAll() {
    while (!FAtEnd)
        fetchMore({});
}

// Loads whole blocks until the row is there or the data run out, so asking for a far row can read
// a long list. False means that there is no such row; a negative index reads nothing.
bool TGridModel::EnsureRow(int ARow) {
    while (ARow >= static_cast<int>(FRows.size()) && !FAtEnd)
        fetchMore({});
    return ARow >= 0 && ARow < static_cast<int>(FRows.size());
}

// Shows the arrows in the header; the rows are not reordered here. Each pair is a column and
// whether it sorts descending.
void TGridModel::SetSortIndicators(std::vector<std::pair<int, bool>> ASorted) {
    FSorted = std::move(ASorted);
    if (!FColumns.empty())
        emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(FColumns.size()) - 1);
}

void TGridModel::SetStyles(const RGridStyles& AStyles) {
    FStyles = AStyles;
    // With no rows there is no bottom right cell to name, and index(-1, ...) would be invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// The order of the list is the nesting, the first column being the outermost. Unknown and repeated
// columns are dropped: with five columns, {2, 9, 2, 0} leaves {2, 0}. Rows are grouped as they
// come, so they have to arrive sorted by these columns to give one group per value.
void TGridModel::SetGrouping(std::vector<int> AColumns) {
    beginResetModel();
    FGrouping.clear();
    for (int c : AColumns)
        if (c >= 0 && c < static_cast<int>(FColumns.size()) &&
            std::find(FGrouping.begin(), FGrouping.end(), c) == FGrouping.end())
            FGrouping.push_back(c);
    RebuildDisplay();
    endResetModel();
}

// A full reset, because summaries decide whether the groups have footer rows at all and so change
// the number of display rows.
void TGridModel::SetGroupSummaries(std::vector<RGridSummary> ASummaries) {
    beginResetModel();
    FGroupSummaries = std::move(ASummaries);
    RebuildDisplay();
    endResetModel();
}

// Lays out headers, data and footers afresh from the rows already loaded. It sends no signals, so
// its callers wrap it in a reset. The groups are made anew, which means that any collapsed ones
// come back open.
void TGridModel::RebuildDisplay() {
    FDisplay.clear();
    FDataDisplay.clear();
    FGroups.clear();
    FOpen.clear();
    FFootersClosed = false;
    // Without grouping the display lists stay empty, and the other methods take a display row to
    // be the data row of the same number.
    if (!Grouped())
        return;
    Extend(0, FAtEnd, FDisplay);
    // The inverse map, from data row to display row. With one group over the first two rows, the
    // header takes display row 0 and the data rows 0 and 1 are found at 1 and 2.
    FDataDisplay.assign(FRows.size(), -1);
    for (std::size_t i = 0; i < FDisplay.size(); ++i)
        if (FDisplay[i].Kind == TGridRowKind::Data)
            FDataDisplay[static_cast<std::size_t>(FDisplay[i].Data)] = static_cast<int>(i);
}

QString TGridModel::DisplayText(const TValue& AValue, TGridValueKind AKind, TGridDisplayMask AMask,
                                const std::string& AFormat) {
    return QString::fromStdString(GridDisplayText(AValue, AKind, AMask, AFormat));
}

// For a column that does not exist the value is shown by its own type, which lets a summary
// without a usable column still be written.
QString TGridModel::DisplayText(const TValue& AValue, int AColumn) const {
    if (AColumn < 0 || AColumn >= static_cast<int>(FColumns.size()))
        return DisplayText(AValue, TGridValueKind::Text);
    const auto& c = FColumns[static_cast<std::size_t>(AColumn)];
    return DisplayText(AValue, c.Kind, c.Mask, c.DisplayFormat);
}

// Fills the footer texts of a group and adds its footer row. It reads the group's First and Last,
// so Last has to be up to date before the call. Without summaries no footer row is made.
void TGridModel::CloseGroup(int AGroup, std::vector<RDisplayRow>& AOut) {
    if (FGroupSummaries.empty())
        return;
    RGroup& group = FGroups[static_cast<std::size_t>(AGroup)];
    group.Footer.assign(FColumns.size(), QString());
    for (const auto& s : FGroupSummaries) {
        if (s.Column < 0 || s.Column >= static_cast<int>(FColumns.size()))
            continue;
        std::vector<const TValue*> values;
        // Takes all the data rows of the group, including those in nested groups, so an outer
        // footer totals its rows directly and not from the inner footers.
        for (int r = group.First; r <= group.Last; ++r)
            values.push_back(&FRows[static_cast<std::size_t>(r)][static_cast<std::size_t>(s.Column)]);
        const TValue total = GridSummaryValue(s.Kind, values);
        const QString text = SummaryText ? SummaryText(s, total) : DisplayText(total, s.Column);
        QString& cell = group.Footer[static_cast<std::size_t>(s.Column)];
        // Several summaries may fall on one column; they share the cell, as in "3 | 1.234,56", in
        // the order in which they were set.
        cell = cell.isEmpty() ? text : cell + QStringLiteral(" | ") + text;
    }
    AOut.push_back({TGridRowKind::GroupFooter, group.Last, AGroup});
}

// Adds the display rows for the data rows from AFrom on. FOpen holds the open group of each level
// and survives between calls, so a group that runs over the end of a block goes on in the next
// instead of starting twice.
void TGridModel::Extend(int AFrom, bool AEnd, std::vector<RDisplayRow>& AOut) {
    const int levels = static_cast<int>(FGrouping.size());
    for (int i = AFrom; i < static_cast<int>(FRows.size()); ++i) {
        const auto& row = FRows[static_cast<std::size_t>(i)];
        std::vector<QString> keys;
        for (int column : FGrouping) {
            // Dates group by the day, as they are shown.
            const auto& c = FColumns[static_cast<std::size_t>(column)];
            const TGridValueKind kind = c.Kind == TGridValueKind::DateTime ? TGridValueKind::Date : c.Kind;
            // Rows belong together when their keys read the same on screen, so the comparison is
            // between display texts and not between the stored values.
            keys.push_back(DisplayText(row[static_cast<std::size_t>(column)], kind, c.Mask, c.DisplayFormat));
        }
        // Counts the outer levels that stay the same. Grouped by city and street, going from (A,
        // x) to (A, y) gives 1 and only the street changes; going to (B, x) gives 0, and the
        // street starts a new group although its text is equal.
        int level = 0;
        while (level < static_cast<int>(FOpen.size()) &&
               FGroups[static_cast<std::size_t>(FOpen[static_cast<std::size_t>(level)])].Key ==
                   keys[static_cast<std::size_t>(level)])
            ++level;
        if (level < levels) {
            // Closes from the innermost level outwards, so an inner footer stands above the footer
            // of the group around it.
            while (static_cast<int>(FOpen.size()) > level) {
                CloseGroup(FOpen.back(), AOut);
                FOpen.pop_back();
            }
            for (int l = level; l < levels; ++l) {
                RGroup group;
                group.Level = l;
                // The groups are pushed from the outside in, so the parent, one level up, is
                // already on the stack when it is needed. Groups refer to each other by index
                // because FGroups may move in memory as it grows.
                group.Parent = l == 0 ? -1 : FOpen[static_cast<std::size_t>(l - 1)];
                group.First = i;
                group.Key = keys[static_cast<std::size_t>(l)];
                FGroups.push_back(std::move(group));
                FOpen.push_back(static_cast<int>(FGroups.size()) - 1);
                AOut.push_back({TGridRowKind::GroupHeader, i, FOpen.back()});
            }
        }
        // Each open group is stretched to this row, not just the innermost, since CloseGroup
        // totals from First to Last at every level.
        for (int g : FOpen)
            FGroups[static_cast<std::size_t>(g)].Last = i;
        AOut.push_back({TGridRowKind::Data, i, FOpen.empty() ? -1 : FOpen.back()});
    }
    // Groups still open get their footers only once the data have ended, because the next block
    // might add rows to them. The flag keeps the footers from being written again by a later call.
    if (AEnd && !FFootersClosed) {
        while (!FOpen.empty()) {
            CloseGroup(FOpen.back(), AOut);
            FOpen.pop_back();
        }
        FFootersClosed = true;
    }
}

// From a row on screen to a row of data: -1 for headers, footers and rows out of range. Callers
// use that -1 to tell that there is no record.
int TGridModel::DataIndex(int ADisplayRow) const {
    if (!Grouped())
        return ADisplayRow >= 0 && ADisplayRow < static_cast<int>(FRows.size()) ? ADisplayRow : -1;
    if (ADisplayRow < 0 || ADisplayRow >= static_cast<int>(FDisplay.size()))
        return -1;
    const auto& d = FDisplay[static_cast<std::size_t>(ADisplayRow)];
    return d.Kind == TGridRowKind::Data ? d.Data : -1;
}

// The inverse of DataIndex. A row inside a collapsed group still has a display index, because
// collapsing hides rows in the view and does not take them out of the model.
int TGridModel::DisplayIndex(int ADataRow) const {
    if (ADataRow < 0 || ADataRow >= static_cast<int>(FRows.size()))
        return -1;
    return Grouped() ? FDataDisplay[static_cast<std::size_t>(ADataRow)] : ADataRow;
}

// A row out of range also reports Data, so this answer alone does not prove that a record exists;
// DataIndex does.
TGridRowKind TGridModel::RowKind(int ADisplayRow) const {
    if (!Grouped() || ADisplayRow < 0 || ADisplayRow >= static_cast<int>(FDisplay.size()))
        return TGridRowKind::Data;
    return FDisplay[static_cast<std::size_t>(ADisplayRow)].Kind;
}

// Answers for headers and footers. A data row gives -1, although its display entry does know the
// innermost group it belongs to.
int TGridModel::GroupOf(int ADisplayRow) const {
    if (RowKind(ADisplayRow) == TGridRowKind::Data)
        return -1;
    return FDisplay[static_cast<std::size_t>(ADisplayRow)].Group;
}

int TGridModel::GroupLevel(int AGroup) const {
    return AGroup >= 0 && AGroup < static_cast<int>(FGroups.size())
               ? FGroups[static_cast<std::size_t>(AGroup)].Level
               : -1;
}

bool TGridModel::GroupCollapsed(int AGroup) const {
    return AGroup >= 0 && AGroup < static_cast<int>(FGroups.size()) &&
           FGroups[static_cast<std::size_t>(AGroup)].Collapsed;
}

// Changes the flag and nothing else. The caller has to hide or show the rows in the views and
// repaint the header, as TDataGrid::ToggleGroup does.
void TGridModel::SetGroupCollapsed(int AGroup, bool ACollapsed) {
    if (AGroup >= 0 && AGroup < static_cast<int>(FGroups.size()))
        FGroups[static_cast<std::size_t>(AGroup)].Collapsed = ACollapsed;
}

// A row is hidden if any group around it is collapsed, so the search climbs through the parents.
// Closing an outer group hides everything below it, while inner groups remember their own state
// for when it opens again.
bool TGridModel::HiddenByCollapse(int ADisplayRow) const {
    if (!Grouped() || ADisplayRow < 0 || ADisplayRow >= static_cast<int>(FDisplay.size()))
        return false;
    const auto& d = FDisplay[static_cast<std::size_t>(ADisplayRow)];
    int g = d.Group;
    // A header starts at its parent, because the header of a collapsed group must stay in sight to
    // open it again. A footer starts at its own group and disappears with it.
    if (d.Kind == TGridRowKind::GroupHeader && g >= 0)
        g = FGroups[static_cast<std::size_t>(g)].Parent;
    for (; g >= 0; g = FGroups[static_cast<std::size_t>(g)].Parent)
        if (FGroups[static_cast<std::size_t>(g)].Collapsed)
            return true;
    return false;
}

// Four spaces for each level, then the sign and the key: a collapsed group on the second level
// reads "    + Cidade : Recife". The outputs trim the indent away.
QString TGridModel::GroupCaption(int ADisplayRow) const {
    if (RowKind(ADisplayRow) != TGridRowKind::GroupHeader)
        return {};
    const RGroup& group =
        FGroups[static_cast<std::size_t>(FDisplay[static_cast<std::size_t>(ADisplayRow)].Group)];
    const auto& column = FColumns[static_cast<std::size_t>(FGrouping[static_cast<std::size_t>(group.Level)])];
    return QString(group.Level * 4, QLatin1Char(' ')) +
           (group.Collapsed ? QStringLiteral("+ ") : QStringLiteral("- ")) + column.Caption +
           QStringLiteral(" : ") + group.Key;
}

QString TGridModel::CellText(int ADisplayRow, int AColumn) const {
    switch (RowKind(ADisplayRow)) {
    case TGridRowKind::GroupHeader:
        // The header's text lives in the first column alone; the grid spans that cell over the
        // whole row.
        return AColumn == 0 ? GroupCaption(ADisplayRow) : QString();
    case TGridRowKind::GroupFooter: {
        const RGroup& group =
            FGroups[static_cast<std::size_t>(FDisplay[static_cast<std::size_t>(ADisplayRow)].Group)];
        // The size is tested because a group's footer texts stay empty until CloseGroup fills
        // them.
        return AColumn >= 0 && AColumn < static_cast<int>(group.Footer.size())
                   ? group.Footer[static_cast<std::size_t>(AColumn)]
                   : QString();
    }
    case TGridRowKind::Data:
        break;
    }
    const int data = DataIndex(ADisplayRow);
    if (data < 0 || AColumn < 0 || AColumn >= static_cast<int>(FColumns.size()))
        return {};
    return DisplayText(FRows[static_cast<std::size_t>(data)][static_cast<std::size_t>(AColumn)], AColumn);
}

int TGridModel::rowCount(const QModelIndex& AParent) const {
    // Qt asks for the children of a cell too; a table has none, and any other answer would make it
    // look like a tree.
    if (AParent.isValid())
        return 0;
    return static_cast<int>(Grouped() ? FDisplay.size() : FRows.size());
}

int TGridModel::columnCount(const QModelIndex& AParent) const {
    return AParent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

// Background, text colour and font are each asked for separately, so this runs several times for
// one painted cell, the screen's rule included. That rule should therefore stay cheap.
TGridCellStyle TGridModel::StyleOf(int ADisplayRow, int AColumn) const {
    switch (RowKind(ADisplayRow)) {
    case TGridRowKind::GroupHeader:
        return FStyles.GroupRow;
    case TGridRowKind::GroupFooter:
        return CellText(ADisplayRow, AColumn).isEmpty() ? FStyles.GroupFooter : FStyles.GroupFooterSummary;
    case TGridRowKind::Data:
        break;
    }
    // The cells take the content style, every other row the odd rows' fill; the screen's rule comes last.
    TGridCellStyle style = FStyles.Content;
    // Counts display rows, so group headers and footers take part in the alternation, as do rows
    // hidden by a collapsed group.
    if (ADisplayRow % 2 == 1 && FStyles.ContentOdd.Fill)
        style.Fill = FStyles.ContentOdd.Fill;
    // Receives the data row, not the display row, and a style already filled in, so a rule changes
    // just what it cares about and may override the odd rows' fill.
    if (OnGetContentStyle)
        OnGetContentStyle(DataIndex(ADisplayRow), AColumn, style);
    return style;
}

QVariant TGridModel::data(const QModelIndex& AIndex, int ARole) const {
    if (!AIndex.isValid() || AIndex.row() >= rowCount())
        return {};
    const auto& column = FColumns[static_cast<std::size_t>(AIndex.column())];
    switch (ARole) {
    case Qt::DisplayRole:
        return CellText(AIndex.row(), AIndex.column());
    case Qt::TextAlignmentRole:
        if (RowKind(AIndex.row()) == TGridRowKind::GroupHeader)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        // Footers align right in each column, whatever the column's own alignment, since they hold
        // totals. The header case has to be settled before this one.
        if (GridAlignsRight(column.Kind, column.Mask, column.Alignment) ||
            RowKind(AIndex.row()) == TGridRowKind::GroupFooter)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (column.Alignment == TGridAlignment::Center)
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        if (column.Alignment == TGridAlignment::Left)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
        return Color(StyleOf(AIndex.row(), AIndex.column()).Fill);
    case Qt::ForegroundRole:
        return Color(StyleOf(AIndex.row(), AIndex.column()).Text);
    case Qt::FontRole:
        // A font with nothing but bold set: the view fills in family and size from its own font.
        if (StyleOf(AIndex.row(), AIndex.column()).Bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

// The vertical header and sections out of range go to the base class, which numbers the rows.
QVariant TGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
    if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= static_cast<int>(FColumns.size()))
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    const bool sorted =
        std::any_of(FSorted.begin(), FSorted.end(), [&](const auto& s) { return s.first == ASection; });
    switch (ARole) {
    case Qt::DisplayRole: {
        QString caption = FColumns[static_cast<std::size_t>(ASection)].Caption;
        // The arrow becomes part of the text, so whatever measures the header's text also makes
        // room for it. Down marks descending, up ascending; with several sorted columns each has
        // its own arrow.
        for (const auto& [column, desc] : FSorted)
            if (column == ASection)
                caption += desc ? QStringLiteral(" \u25BC") : QStringLiteral(" \u25B2");
        return caption;
    }
    case Qt::TextAlignmentRole:
        switch (FColumns[static_cast<std::size_t>(ASection)].HeaderAlignment) {
        case TGridAlignment::Center:
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        case TGridAlignment::Right:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        }
    case Qt::BackgroundRole:
        // Fill and text colour fall back separately: a sorted style that sets only a fill keeps
        // the normal header's text colour.
        return Color(sorted && FStyles.HeaderSorted.Fill ? FStyles.HeaderSorted.Fill : FStyles.Header.Fill);
    case Qt::ForegroundRole:
        return Color(sorted && FStyles.HeaderSorted.Text ? FStyles.HeaderSorted.Text : FStyles.Header.Text);
    case Qt::FontRole:
        if ((sorted && FStyles.HeaderSorted.Bold) || FStyles.Header.Bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

bool TGridModel::canFetchMore(const QModelIndex& AParent) const {
    return !AParent.isValid() && !FAtEnd;
}

// Reads one more block and tells the views. They call it as they are scrolled to the end;
// FetchAll, EnsureRow and the navigator call it too.
void TGridModel::fetchMore(const QModelIndex& AParent) {
    if (AParent.isValid() || FAtEnd)
        return;
    const int before = static_cast<int>(FRows.size());
    std::vector<std::vector<TValue>> block;
    const bool more = FSource->Fetch(BlockSize, block);
    // An empty block counts as the end even when the source promises more; otherwise the loops
    // that wait for FAtEnd would not finish.
    const bool end = !more || block.empty();
    if (!Grouped()) {
        if (!block.empty()) {
            // Qt wants the new range announced before the row count changes, so the block is kept
            // aside until this call has been made.
            beginInsertRows({}, before, before + static_cast<int>(block.size()) - 1);
            for (auto& row : block) {
                row.resize(FColumns.size());
                FRows.push_back(std::move(row));
            }
            endInsertRows();
        }
    } else {
        // The display rows follow the data rows: the groups these rows open and close, and at the end the
        // footers of the groups left open.
        for (auto& row : block) {
            // Here the data may be appended before the announcement, because with grouping
            // rowCount counts FDisplay, which is still unchanged.
            row.resize(FColumns.size());
            FRows.push_back(std::move(row));
        }
        std::vector<RDisplayRow> added;
        // The new display rows go into a list of their own: their number has to be known for
        // beginInsertRows before FDisplay may grow. New rows are added at the end, since footers
        // wait until their group is closed.
        Extend(before, end, added);
        if (!added.empty()) {
            const int first = static_cast<int>(FDisplay.size());
            beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
            FDataDisplay.resize(FRows.size(), -1);
            for (const auto& d : added) {
                // At this moment the size of FDisplay is the position the entry is about to take,
                // so the map has to be written before the push.
                if (d.Kind == TGridRowKind::Data)
                    FDataDisplay[static_cast<std::size_t>(d.Data)] = static_cast<int>(FDisplay.size());
                FDisplay.push_back(d);
            }
            endInsertRows();
        }
    }
    if (end) {
        FAtEnd = true;
        FSource.reset();
    }
}

// ---------------------------------------------------------------------------------------------------- grid

namespace {

QToolButton* NavButton(QWidget* AParent, const QString& AText, const QString& AName, const QString& AHint) {
    auto* b = new QToolButton(AParent);
    b->setText(AText);
    b->setObjectName(AName);
    b->setToolTip(AHint);
    b->setAutoRaise(true);
    return b;
}

// Writes only the attributes the style sets, so an empty style leaves the widget as it is. A white
// fill with bold gives "background-color: #ffffff;font-weight: bold;".
QString Css(const TGridCellStyle& AStyle) {
    QString css;
    if (AStyle.Fill)
        css += QStringLiteral("background-color: %1;").arg(AStyle.Fill->name());
    if (AStyle.Text)
        css += QStringLiteral("color: %1;").arg(AStyle.Text->name());
    if (AStyle.Bold)
        css += QStringLiteral("font-weight: bold;");
    return css;
}

// Makes a view that lies over the main table and shows its fixed columns. It reads the same model
// and shares the selection, so both mark the same row; without focus or scroll bars of its own it
// leaves the keyboard and the scrolling to the main table.
QTableView* Overlay(QTableView* AMain, TGridModel* AModel) {
    auto* view = new QTableView(AMain);
    view->setModel(AModel);
    // Has to follow setModel, which gives the view a selection model of its own.
    view->setSelectionModel(AMain->selectionModel());
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setFocusPolicy(Qt::NoFocus);
    view->verticalHeader()->hide();
    // The same height as the main table's rows; another value would put the two views out of step.
    view->verticalHeader()->setDefaultSectionSize(22);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->hide();
    return view;
}

// Paints the text the incremental search found in its cell over the style's fill.
class TIncSearchDelegate : public QStyledItemDelegate {
public:
    TIncSearchDelegate(TGridModel& AModel, QObject* AParent) : QStyledItemDelegate(AParent), FModel(AModel) {}
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
               const QModelIndex& AIndex) const override {
        // The cell is painted whole first and the found part is then painted again on top, so the
        // selection, the alignment and the fill come from the normal path.
        QStyledItemDelegate::paint(APainter, AOption, AIndex);
        if (AIndex.row() != FModel.IncSearchRow() || AIndex.column() != FModel.IncSearchColumn() ||
            FModel.IncSearchLength() <= 0)
            return;
        QStyleOptionViewItem option(AOption);
        // AOption comes without the cell's content; this fills a copy with the text, font and
        // alignment that the model gives.
        initStyleOption(&option, AIndex);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
        // The inset a style leaves beside an item's text. Without it the mark would sit a few
        // pixels beside the letters it is meant to cover.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        text.adjust(margin, 0, -margin, 0);
        const QFontMetrics metrics(option.font);
        const QString found = option.text.left(FModel.IncSearchLength());
        // The start of the text depends on its whole width, not on the found part. In a text area
        // from 10 to 109, a right-aligned text 40 wide starts at 70. A text too wide for the cell
        // starts at the left edge.
        const int whole = metrics.horizontalAdvance(option.text);
        int x = text.left();
        if (option.displayAlignment & Qt::AlignRight)
            x = std::max(text.left(), text.right() + 1 - whole);
        else if (option.displayAlignment & Qt::AlignHCenter)
            x = text.left() + std::max(0, (text.width() - whole) / 2);
        // Cut to the text area, so a long match does not paint over the next cell.
        const QRect mark =
            QRect(x, text.top(), metrics.horizontalAdvance(found), text.height()).intersected(text);
        const TGridCellStyle& inc = FModel.Styles().IncSearch;
        APainter->save();
        if (inc.Fill)
            APainter->fillRect(mark, *inc.Fill);
        APainter->setFont(option.font);
        APainter->setPen(inc.Text ? *inc.Text : option.palette.color(QPalette::Text));
        APainter->drawText(mark, Qt::AlignLeft | Qt::AlignVCenter, found);
        APainter->restore();
    }

private:
    TGridModel& FModel;
};

} // namespace

TDataGrid::TDataGrid(QWidget* AParent) : QWidget(AParent) {
    FModel = new TGridModel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FGroupBox = new QWidget(this);
    FGroupBox->setObjectName(QStringLiteral("GroupByBox"));
    FGroupBox->setAttribute(Qt::WA_StyledBackground);
    FGroupBoxLayout = new QHBoxLayout(FGroupBox);
    FGroupBoxLayout->setContentsMargins(4, 3, 4, 3);
    FGroupBox->hide();
    FFilterRow = new QWidget(this);
    FFilterRow->setObjectName(QStringLiteral("FilterRow"));
    FFilterRow->setFixedHeight(24);
    FFilterRow->setAttribute(Qt::WA_StyledBackground);
    FFilterRow->hide();
    // The row's info text lies over its cells while none holds a condition or the focus; a click puts the
    // focus in the cell under it.
    FFilterRowInfo = new QLabel(QStringLiteral("Clique aqui para definir um filtro"), FFilterRow);
    FFilterRowInfo->setObjectName(QStringLiteral("FilterRowInfoText"));
    FFilterRowInfo->setAttribute(Qt::WA_StyledBackground);
    FFilterRowInfo->setIndent(4);
    FFilterRowInfo->installEventFilter(this);
    FTable = new QTableView(this);
    FTable->setModel(FModel);
    // The table does not own a delegate set on it; the table as parent is what deletes it.
    FTable->setItemDelegate(new TIncSearchDelegate(*FModel, FTable));
    FTable->setCornerButtonEnabled(false);
    FTable->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // The odd rows take their fill from the styles (the fixed columns' views read the same model).
    FTable->setAlternatingRowColors(false);
    FTable->setWordWrap(false);
    FTable->setTextElideMode(Qt::ElideRight);
    FTable->verticalHeader()->setDefaultSectionSize(22);
    // The row indicators keep room for the column chooser's button in their corner, rows or none.
    FTable->verticalHeader()->setMinimumWidth(22);
    FTable->horizontalHeader()->setSectionsMovable(true);
    FTable->horizontalHeader()->setSectionsClickable(true);
    FTable->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Keys arrive at the table itself, but mouse events arrive at its viewport and at the header's
    // viewport, so each of the three needs the filter.
    FTable->installEventFilter(this);
    FTable->viewport()->installEventFilter(this);
    FTable->horizontalHeader()->viewport()->installEventFilter(this);
    // The overlays share the table's selection model, so they are made after the table has its
    // model. They are children of the table and lie outside the layout; Relayout places them.
    FFrozen = Overlay(FTable, FModel);
    FFrozen->setObjectName(QStringLiteral("FixedLeft"));
    FFrozenRight = Overlay(FTable, FModel);
    FFrozenRight->setObjectName(QStringLiteral("FixedRight"));
    FFooter = new QWidget(this);
    FFooter->setObjectName(QStringLiteral("Footer"));
    FFooter->setAttribute(Qt::WA_StyledBackground);
    FFooter->setFixedHeight(22);
    FFooter->hide();
    FFooter->installEventFilter(this);
    FFilterBox = new QWidget(this);
    FFilterBox->setObjectName(QStringLiteral("FilterBox"));
    FFilterBox->setAttribute(Qt::WA_StyledBackground);
    auto* filterBox = new QHBoxLayout(FFilterBox);
    filterBox->setContentsMargins(4, 2, 4, 2);
    auto* clear = new QToolButton(FFilterBox);
    clear->setObjectName(QStringLiteral("FilterBoxClear"));
    clear->setText(QStringLiteral("\u2715"));
    clear->setToolTip(QStringLiteral("Limpar o filtro"));
    clear->setAutoRaise(true);
    connect(clear, &QToolButton::clicked, this, [this] {
        if (OnFilterBoxClear)
            OnFilterBoxClear();
    });
    filterBox->addWidget(clear);
    FFilterBoxText = new QLabel(FFilterBox);
    FFilterBoxText->setObjectName(QStringLiteral("FilterBoxText"));
    FFilterBoxText->setWordWrap(true);
    filterBox->addWidget(FFilterBoxText, 1);
    FFilterBox->hide();
    // A child of the table and not in any layout: Relayout puts it over the corner between the row
    // indicators and the header.
    FChooserButton = new QToolButton(FTable);
    FChooserButton->setObjectName(QStringLiteral("ColumnChooser"));
    FChooserButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    FChooserButton->setToolTip(QStringLiteral("Selecionar colunas"));
    FChooserButton->setAutoRaise(true);
    FChooserButton->setFocusPolicy(Qt::NoFocus);
    connect(FChooserButton, &QToolButton::clicked, this, [this] { ShowColumnChooser(); });
    FNavigator = new QWidget(this);
    FNavigator->setObjectName(QStringLiteral("Navigator"));
    auto* nav = new QHBoxLayout(FNavigator);
    nav->setContentsMargins(2, 1, 2, 1);
    nav->setSpacing(1);
    struct B {
        const char* Text;
        const char* Name;
        const char* Hint;
        int Delta;
    };
    // Delta is a code, not always a distance: 1 and -1 step one row, 2 and -2 stand for a page,
    // and the two huge values mean the last and the first row.
    const B buttons[] = {
        {"|<", "btnFirst", "Primeiro", -1000000000}, {"<<", "btnPriorPage", "Página anterior", -2},
        {"<", "btnPrior", "Anterior", -1},           {">", "btnNext", "Próximo", 1},
        {">>", "btnNextPage", "Próxima página", 2},  {">|", "btnLast", "Último", 1000000000}};
    for (const auto& b : buttons) {
        auto* button = NavButton(FNavigator, QString::fromUtf8(b.Text), QString::fromUtf8(b.Name),
                                 QString::fromUtf8(b.Hint));
        const int delta = b.Delta;
        connect(button, &QToolButton::clicked, this, [this, delta] {
            // A page is the rows of 22 pixels that fit, less one so that a row stays in view as a
            // reference: a height of 220 gives 9. At least one row is moved.
            const int page = std::max(1, FTable->viewport()->height() / 22 - 1);
            int row = std::max(0, CurrentDisplayRow());
            if (delta == 1000000000) {
                // The last row is known only when everything has been read, so this button may
                // take a while on a long list.
                FModel->FetchAll();
                row = FModel->rowCount() - 1;
            } else if (delta == -1000000000) {
                row = 0;
            } else {
                const int step = delta == 2 ? page : delta == -2 ? -page : delta;
                const int dir = step > 0 ? 1 : -1;
                // Only rows in sight use up the count; those hidden in a collapsed group are
                // stepped over. At the end of the loaded rows the next block is read, and the walk
                // stops early if there is nothing more.
                for (int n = std::abs(step); n > 0;) {
                    if (row + dir >= FModel->rowCount() && dir > 0 && FModel->canFetchMore({}))
                        FModel->fetchMore({});
                    if (row + dir < 0 || row + dir >= FModel->rowCount())
                        break;
                    row += dir;
                    if (!FTable->isRowHidden(row))
                        --n;
                }
            }
            if (row >= 0 && row < FModel->rowCount()) {
                const QModelIndex index = FModel->index(row, std::max(0, FocusedColumn()));
                FTable->setCurrentIndex(index);
                FTable->scrollTo(index);
            }
        });
        nav->addWidget(button);
    }
    FFilterButton = NavButton(FNavigator, QStringLiteral("Filtro"), QStringLiteral("btnFilter"),
                              QStringLiteral("Filtro"));
    connect(FFilterButton, &QToolButton::clicked, this, [this] {
        // A screen that sets its own handler takes the button over; otherwise it shows or hides
        // the filter row.
        if (OnFilterButton)
            OnFilterButton();
        else
            SetFilterRowVisible(!FilterRowVisible());
    });
    nav->addWidget(FFilterButton);
    FPrint = NavButton(FNavigator, QStringLiteral("Imprimir"), QStringLiteral("btnPrint"),
                       QStringLiteral("Imprimir"));
    FPrint->hide();
    connect(FPrint, &QToolButton::clicked, this, [this] {
        if (FPrintHandler)
            FPrintHandler();
    });
    nav->addWidget(FPrint);
    FInfo = new QLabel(FNavigator);
    FInfo->setObjectName(QStringLiteral("NavigatorInfo"));
    nav->addWidget(FInfo);
    nav->addStretch(1);
    layout->addWidget(FGroupBox);
    layout->addWidget(FFilterRow);
    layout->addWidget(FTable, 1);
    layout->addWidget(FFooter);
    layout->addWidget(FFilterBox);
    layout->addWidget(FNavigator);

    FFilterTimer = new QTimer(this);
    FFilterTimer->setSingleShot(true);
    // Half a second of rest after the last key. Each edit starts the timer again, so the filter
    // runs once for a typed word and not for each letter.
    FFilterTimer->setInterval(500);
    connect(FFilterTimer, &QTimer::timeout, this, [this] { ApplyFilterNow(); });

    auto* header = FTable->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this, [this](int ASection) {
        // Ctrl or Shift adds the column to the sort; a plain click replaces it.
        ClickHeader(ASection, QApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
    });
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint& APos) {
        ShowColumnMenu(header->logicalIndexAt(APos), header->mapToGlobal(APos));
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int ASection, int, int ASize) {
        // The header reports new sizes while a new set of columns is being put in, before the
        // flags have been brought to its length, hence the test. A fixed column passes its width
        // on to its overlay.
        if (ASection < static_cast<int>(FFixed.size())) {
            if (FFixed[static_cast<std::size_t>(ASection)])
                FFrozen->setColumnWidth(ASection, ASize);
            if (FFixedRight[static_cast<std::size_t>(ASection)])
                FFrozenRight->setColumnWidth(ASection, ASize);
        }
        Relayout();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] { Relayout(); });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { Relayout(); });
    connect(FTable->verticalHeader(), &QHeaderView::geometriesChanged, this, [this] { Relayout(); });
    connect(FTable->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Relayout(); });
    for (QTableView* overlay : {FFrozen, FFrozenRight}) {
        // Tied in both directions, so the wheel over a fixed column moves the table too. It does
        // not go round forever, because a scroll bar signals only when its value changes.
        connect(FTable->verticalScrollBar(), &QScrollBar::valueChanged, overlay->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(overlay->verticalScrollBar(), &QScrollBar::valueChanged, FTable->verticalScrollBar(),
                &QScrollBar::setValue);
    }
    // currentChanged also reports a change of column within the row, which ends the search as
    // well. The row handler below uses currentRowChanged, so the screen is not told when only the
    // column changes.
    connect(FTable->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Moving by any other way than the search ends it.
        if (!FIncSearchMoving)
            EndIncSearch();
    });
    connect(FTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        UpdateInfo();
        if (OnCurrentChanged)
            OnCurrentChanged();
    });
    // Rows read later have to be hidden or spanned like those already there. The widths are
    // measured only when rows come into an empty grid, so columns do not jump while the user
    // scrolls.
    connect(FModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int AFirst, int ALast) {
                ApplyRowState(AFirst, ALast);
                UpdateInfo();
                if (AFirst == 0)
                    LargurasMinimas();
            });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        // The spans belong to the old rows. They go first, and ApplyRowState then sets them for
        // the new group headers.
        FTable->clearSpans();
        ApplyRowState(0, FModel->rowCount() - 1);
        UpdateInfo();
        LargurasMinimas();
    });
    connect(FModel, &QAbstractItemModel::headerDataChanged, this, [this] { LargurasMinimas(); });
    connect(FTable, &QTableView::doubleClicked, this, [this](const QModelIndex& AIndex) {
        // FSuppressDouble comes from the last mouse press seen by eventFilter; it stops the action
        // when that press was not a left click on a data row.
        if (FModel->RowKind(AIndex.row()) != TGridRowKind::Data || FSuppressDouble)
            return;
        if (OnDoubleClick)
            OnDoubleClick();
    });
    connect(FTable, &QTableView::clicked, this, [this](const QModelIndex& AIndex) {
        if (FModel->RowKind(AIndex.row()) == TGridRowKind::Data && OnCellClick)
            OnCellClick();
    });
    // Comes last, because it puts a style sheet on nearly all the parts made above.
    ApplyStyleSheets();
    RebuildGroupBox();
}

TDataGrid::~TDataGrid() {
    // The children go after this body: none of their signals or events may call back into the grid while
    // they go (the table's headers resize as it hides its children). That holds for the grid's own handlers
    // and for those of the children beside the table that follow its parts and read the grid (the band row
    // places its chooser button by the header): the table's own connections to its parts stay.
    std::vector<QObject*> listeners{this};
    for (QObject* child : children())
        if (child != FTable && child != FModel)
            listeners.push_back(child);
    // Disconnecting by receiver also removes the lambdas, since each was connected with the grid
    // as its context object. The table is not a listener here, so its own links to its headers,
    // scroll bars and model remain while it is destroyed.
    for (QObject* o : std::initializer_list<QObject*>{
             FTable->horizontalHeader(), FTable->verticalHeader(), FTable->horizontalScrollBar(),
             FTable->verticalScrollBar(), FTable->selectionModel(), FModel})
        for (QObject* listener : listeners)
            QObject::disconnect(o, nullptr, listener, nullptr);
    for (QObject* o : std::initializer_list<QObject*>{
             FTable, FTable->viewport(), FTable->horizontalHeader()->viewport(), FFooter, FFilterRowInfo})
        o->removeEventFilter(this);
    // A cell that has the focus loses it while being destroyed, and that event would otherwise
    // still reach the grid's filter.
    for (auto* edit : FFilterEdits)
        edit->removeEventFilter(this);
}

// Carries the model's groups over to the three views for a range of display rows. The range is cut
// to the rows that exist, so callers may pass -1 as the last row of an empty model. Without
// grouping there is nothing to do.
void TDataGrid::ApplyRowState(int AFirst, int ALast) {
    if (FModel->Grouping().empty())
        return;
    const int columns = FModel->columnCount();
    for (int r = std::max(0, AFirst); r <= ALast && r < FModel->rowCount(); ++r) {
        const bool hidden = FModel->HiddenByCollapse(r);
        // All three views hide the same rows; if one were left out, its rows would no longer stand
        // beside the others.
        FTable->setRowHidden(r, hidden);
        FFrozen->setRowHidden(r, hidden);
        FFrozenRight->setRowHidden(r, hidden);
        if (FModel->RowKind(r) == TGridRowKind::GroupHeader && columns > 1 &&
            FTable->columnSpan(r, 0) != columns)
            FTable->setSpan(r, 0, 1, columns);
    }
}

// Builds the style sheets from the model's styles; call it again after a change of styles. The
// cells' normal colours are not here, they come from the model's data; the style sheet covers
// selection and the parts around the table.
void TDataGrid::ApplyStyleSheets() {
    const RGridStyles& s = FModel->Styles();
    // A selected row without a text colour of its own keeps the text's colour over its fill.
    TGridCellStyle selected = s.RowSelected;
    // Without this a selected row would take the platform's highlighted text colour, often white,
    // over a fill that was chosen for dark text.
    if (!selected.Text)
        selected.Text = palette().color(QPalette::Text);
    FTable->setStyleSheet(QStringLiteral("QTableView::item:selected { %1 }").arg(Css(selected)));
    const QString overlay =
        QStringLiteral("QTableView { border: none; } QTableView::item:selected { %1 }").arg(Css(selected));
    FFrozen->setStyleSheet(overlay);
    FFrozenRight->setStyleSheet(overlay);
    FFilterRow->setStyleSheet(QStringLiteral("QLineEdit { %1 } #FilterRowInfoText { %2 }")
                                  .arg(Css(s.FilterRowEditing), Css(s.FilterRowInfoText)));
    // Labels and buttons inside the box get the text colour and weight but no fill, so that the
    // box's own fill shows behind them.
    FFilterBox->setStyleSheet(
        QStringLiteral("#FilterBox { %1 } #FilterBox QLabel, #FilterBox QToolButton { %2 }")
            .arg(Css(s.FilterBox), Css(TGridCellStyle{std::nullopt, s.FilterBox.Text, s.FilterBox.Bold})));
    // The footer tells its cells apart by the property "summary", which SetFooterText keeps; just
    // those with a text take the summary style.
    FFooter->setStyleSheet(QStringLiteral("#Footer { %1 } QLabel[summary=\"true\"] { %2 }")
                               .arg(Css(s.Footer), Css(s.FooterSummary)));
    FGroupBox->setStyleSheet(
        QStringLiteral("#GroupByBox { %1 } #GroupByBox QLabel { %2 }")
            .arg(Css(s.GroupByBox), Css(TGridCellStyle{std::nullopt, s.GroupByBox.Text, false})));
}

void TDataGrid::SetStyles(const RGridStyles& AStyles) {
    FModel->SetStyles(AStyles);
    ApplyStyleSheets();
}

// The model goes first, since the header's sections follow from it; then the fixed flags, the
// order and the visibility, and last the cells and overlays that read all of these. Filter texts,
// sorting and fixed columns do not survive the call.
void TDataGrid::SetColumns(std::vector<TGridColumn> AColumns) {
    FModel->SetColumns(std::move(AColumns));
    FSorted.clear();
    const std::size_t n = FModel->Columns().size();
    FFixed.assign(n, false);
    FFixedRight.assign(n, false);
    auto* header = FTable->horizontalHeader();
    for (std::size_t i = 0; i < n; ++i) {
        const int c = static_cast<int>(i);
        // A new set of columns starts in its design order.
        if (header->visualIndex(c) != c)
            header->moveSection(header->visualIndex(c), c);
        // Works from the first place to the last, so the places before c are already right and a
        // later move does not disturb them.
        FTable->setColumnHidden(c, !FModel->Columns()[i].Visible);
    }
    RebuildCells();
    RebuildGroupBox();
    SyncFrozen();
}

// The name has to match exactly, upper and lower case included. With a repeated name the first
// column is found; -1 means none.
int TDataGrid::ColumnIndex(const std::string& AFieldName) const {
    const auto& columns = FModel->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].FieldName == AFieldName)
            return static_cast<int>(i);
    return -1;
}

// The focused column is read before the model is reset, because the reset clears the current cell.
// The focus then goes to the first data row in that same column.
void TDataGrid::SetSource(std::unique_ptr<IGridRowSource> ASource) {
    const int column = FocusedColumn();
    FModel->SetSource(std::move(ASource));
    // The first record is not always the first line: with two levels of grouping, two headers
    // stand above it and this gives 2.
    const int first = FModel->DisplayIndex(0);
    if (first >= 0)
        FTable->setCurrentIndex(FModel->index(first, std::max(0, column)));
    UpdateInfo();
}

int TDataGrid::CurrentDisplayRow() const {
    const QModelIndex index = FTable->currentIndex();
    return index.isValid() ? index.row() : -1;
}

// The current record as an index into the model's rows; -1 without a current cell and also when it
// stands on a group's header or footer.
int TDataGrid::CurrentRow() const {
    return FModel->DataIndex(CurrentDisplayRow());
}

// ARow is a data row. Blocks are read until it exists, and a row that cannot be reached gives way
// to the last one. On an empty grid nothing happens.
void TDataGrid::SetCurrentRow(int ARow) {
    if (!FModel->EnsureRow(ARow))
        ARow = FModel->DataRowCount() - 1;
    if (ARow < 0)
        return;
    const int display = FModel->DisplayIndex(ARow);
    if (display < 0)
        return;
    const QModelIndex index = FModel->index(display, std::max(0, FocusedColumn()));
    FTable->setCurrentIndex(index);
    FTable->scrollTo(index);
}

int TDataGrid::FocusedColumn() const {
    const QModelIndex index = FTable->currentIndex();
    return index.isValid() ? index.column() : -1;
}

// Keeps the current row, or takes the first when there is none. On an empty grid there is no cell
// to focus, and the column is not remembered.
void TDataGrid::SetFocusedColumn(int AColumn) {
    if (AColumn < 0 || AColumn >= FModel->columnCount())
        return;
    const int row = std::max(0, CurrentDisplayRow());
    if (FModel->rowCount() > 0)
        FTable->setCurrentIndex(FModel->index(row, AColumn));
}

// Records the sorting and shows its arrows without calling OnSortingChanged, so a screen can set
// it while it loads without starting another load.
void TDataGrid::SetSorting(std::vector<std::pair<int, bool>> ASorted) {
    FSorted = std::move(ASorted);
    FModel->SetSortIndicators(FSorted);
}

// Works out the new sorting, shows it and leaves the reading of the rows to OnSortingChanged. The
// order of the list is the priority, its first column being the main one.
void TDataGrid::ClickHeader(int AColumn, bool AAdd) {
    if (AColumn < 0 || AColumn >= FModel->columnCount())
        return;
    std::vector<std::pair<int, bool>> sorted = FSorted;
    auto it = std::find_if(sorted.begin(), sorted.end(), [&](const auto& s) { return s.first == AColumn; });
    if (AAdd) {
        // A column already in the sort turns round and keeps its priority; a new one goes to the
        // end, ascending.
        if (it != sorted.end())
            it->second = !it->second;
        else
            sorted.emplace_back(AColumn, false);
    } else {
        // A plain click turns the direction only if the column is the sole sorted one. Sorted by A
        // ascending, clicking A gives A descending; sorted by A and B, clicking A gives A alone,
        // ascending.
        const bool desc = it != sorted.end() && sorted.size() == 1 ? !it->second : false;
        sorted.assign(1, {AColumn, desc});
    }
    SetSorting(sorted);
    if (OnSortingChanged)
        OnSortingChanged(FSorted);
}

// Makes one filter edit and one footer label for each column, both indexed like the model's
// columns and not by their place on screen. The old ones are deleted, so texts typed or set before
// are gone.
void TDataGrid::RebuildCells() {
    for (auto* e : FFilterEdits)
        delete e;
    for (auto* l : FFooterLabels)
        delete l;
    FFilterEdits.clear();
    FFooterLabels.clear();
    const auto& columns = FModel->Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        auto* edit = new QLineEdit(FFilterRow);
        edit->setObjectName(QStringLiteral("filtro_") + QString::fromStdString(columns[i].FieldName));
        edit->setFrame(false);
        const int column = static_cast<int>(i);
        QAction* list = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
        list->setText(QStringLiteral("\u25BE"));
        list->setToolTip(QStringLiteral("Valores"));
        connect(list, &QAction::triggered, this, [this, column] { ShowValueList(column); });
        // textEdited reports the user's typing and not setText, so a text set by the program does
        // not start the timer. textChanged below covers both, as the info text has to react to
        // either.
        connect(edit, &QLineEdit::textEdited, this, [this] { FFilterTimer->start(); });
        connect(edit, &QLineEdit::returnPressed, this, [this] { ApplyFilterNow(); });
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateFilterRowInfo(); });
        edit->installEventFilter(this);
        FFilterEdits.push_back(edit);
        auto* label = new QLabel(FFooter);
        label->setObjectName(QStringLiteral("rodape_") + QString::fromStdString(columns[i].FieldName));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FFooterLabels.push_back(label);
    }
    Relayout();
}

// Hidden columns take no room, so a fixed column that is hidden does not count.
int TDataGrid::FixedWidth(const std::vector<bool>& AFixed) const {
    int width = 0;
    for (std::size_t i = 0; i < AFixed.size(); ++i)
        if (AFixed[i] && !FTable->isColumnHidden(static_cast<int>(i)))
            width += FTable->horizontalHeader()->sectionSize(static_cast<int>(i));
    return width;
}

// Puts everything that must line up with the columns in its place: filter cells, footer labels,
// the chooser's button and the fixed views. It runs on each resize, move and scroll, so it only
// places things and reads no rows.
void TDataGrid::Relayout() {
    auto* header = FTable->horizontalHeader();
    // Section positions count from the viewport, while filter row and footer begin at the grid's
    // edge. The difference is the table's frame and the row indicators.
    const int offset = FTable->frameWidth() +
                       (FTable->verticalHeader()->isVisible() ? FTable->verticalHeader()->width() : 0);
    const int rightWidth = FixedWidth(FFixedRight);
    // The right block ends at the viewport's edge, or with the last column if the columns do not
    // fill it. With 100 of fixed width and a viewport of 800, columns of 1500 in all give 700 and
    // columns of 600 give 500.
    const int rightX = std::max(0, std::min(FTable->viewport()->width(), header->length()) - rightWidth);
    for (std::size_t i = 0; i < FFilterEdits.size(); ++i) {
        const int logical = static_cast<int>(i);
        const bool shown = !FTable->isColumnHidden(logical);
        int x = header->sectionViewportPosition(logical) + offset;
        // A fixed column's place comes from its overlay, which does not scroll sideways; the main
        // header would report a place that moves with the scroll bar.
        if (FFixed[i])
            x = FFrozen->horizontalHeader()->sectionViewportPosition(logical) + offset;
        else if (FFixedRight[i])
            x = FFrozenRight->horizontalHeader()->sectionViewportPosition(logical) + offset + rightX;
        const int w = header->sectionSize(logical);
        // One pixel is left free so that a line shows between neighbouring cells; max keeps the
        // width from going below zero for a column of no width.
        FFilterEdits[i]->setGeometry(x, 1, std::max(0, w - 1), FFilterRow->height() - 2);
        FFilterEdits[i]->setVisible(shown);
        FFooterLabels[i]->setGeometry(x, 0, std::max(0, w - 4), FFooter->height());
        FFooterLabels[i]->setVisible(shown);
        // Fixed columns' cells stay above the scrolled ones.
        if (FFixed[i] || FFixedRight[i]) {
            FFilterEdits[i]->raise();
            FFooterLabels[i]->raise();
        }
    }
    FFilterRowInfo->setGeometry(offset, 1, std::max(0, FFilterRow->width() - offset),
                                FFilterRow->height() - 2);
    UpdateFilterRowInfo();
    // The chooser's button sits in the corner where the row indicators meet the header.
    const QHeaderView* indicators = FTable->verticalHeader();
    FChooserButton->setGeometry(FTable->frameWidth(), FTable->frameWidth(),
                                std::max(18, indicators->isVisible() ? indicators->width() : 0),
                                std::max(18, header->height()));
    FChooserButton->setIconSize(QSize(14, 14));
    FChooserButton->raise();
    // The overlays have a header of their own, so they cover the height of the main header as well
    // as the rows. The horizontal scroll bar stays free below them.
    const int height = FTable->viewport()->height() + header->height();
    // isHidden tells whether the view was hidden on purpose, so the layout is also right before
    // the window is shown.
    if (!FFrozen->isHidden())
        FFrozen->setGeometry(offset, FTable->frameWidth(), FixedWidth(FFixed), height);
    if (!FFrozenRight->isHidden())
        FFrozenRight->setGeometry(offset + rightX, FTable->frameWidth(), rightWidth, height);
}

// Brings the overlays in line with the main table: first the order, then which columns show and
// how wide, then whether each overlay is needed at all. Relayout comes last, as it places only
// overlays that are not hidden. Call it after any change of order, visibility or fixing.
void TDataGrid::SyncFrozen() {
    auto* header = FTable->horizontalHeader();
    bool anyLeft = false, anyRight = false;
    for (QTableView* overlay : {FFrozen, FFrozenRight}) {
        // The overlays keep the main header's order, so that their columns line up with it.
        auto* own = overlay->horizontalHeader();
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (own->visualIndex(logical) != v)
                own->moveSection(own->visualIndex(logical), v);
        }
    }
    for (std::size_t i = 0; i < FFixed.size(); ++i) {
        const int c = static_cast<int>(i);
        const bool left = FFixed[i] && !FTable->isColumnHidden(c);
        const bool right = FFixedRight[i] && !FTable->isColumnHidden(c);
        // An overlay holds all the model's columns and hides those that are not fixed on its side,
        // so column numbers are the same in all three views.
        FFrozen->setColumnHidden(c, !left);
        FFrozenRight->setColumnHidden(c, !right);
        if (left)
            FFrozen->setColumnWidth(c, FTable->columnWidth(c));
        if (right)
            FFrozenRight->setColumnWidth(c, FTable->columnWidth(c));
        anyLeft = anyLeft || left;
        anyRight = anyRight || right;
    }
    FFrozen->setVisible(anyLeft);
    FFrozenRight->setVisible(anyRight);
    Relayout();
}

// Finds the place of a column that has just been released: after all those fixed at the left and
// after the free ones that come before it in the design. With column 3 fixed, releasing column 1
// gives 2, behind 3 and 0. The column's own flags must be cleared first, or it counts itself.
void TDataGrid::MoveToDesignPlace(int AColumn) {
    auto* header = FTable->horizontalHeader();
    int target = 0;
    for (std::size_t i = 0; i < FFixed.size(); ++i) {
        const int c = static_cast<int>(i);
        if (FFixed[i])
            ++target;
        else if (!FFixedRight[i] && c != AColumn && c < AColumn)
            ++target;
    }
    // Among the unfixed columns, in their design order.
    target = std::min(target, header->count() - 1);
    header->moveSection(header->visualIndex(AColumn), target);
}

// A column can be fixed on one side only, so fixing or releasing it here also takes it out of the
// right block.
void TDataGrid::SetColumnFixed(int AColumn, bool AFixed) {
    if (AColumn < 0 || AColumn >= static_cast<int>(FFixed.size()))
        return;
    auto* header = FTable->horizontalHeader();
    FFixedRight[static_cast<std::size_t>(AColumn)] = false;
    if (AFixed) {
        // Fixed columns lead, in the order they were fixed.
        int fixedCount = 0;
        // The column itself is left out of the count, so fixing one that is already fixed moves it
        // to the end of the fixed block and not one place too far.
        for (std::size_t i = 0; i < FFixed.size(); ++i)
            fixedCount += FFixed[i] && static_cast<int>(i) != AColumn ? 1 : 0;
        FFixed[static_cast<std::size_t>(AColumn)] = true;
        header->moveSection(header->visualIndex(AColumn), fixedCount);
    } else {
        FFixed[static_cast<std::size_t>(AColumn)] = false;
        MoveToDesignPlace(AColumn);
    }
    SyncFrozen();
}

bool TDataGrid::ColumnFixed(int AColumn) const {
    return AColumn >= 0 && AColumn < static_cast<int>(FFixed.size()) &&
           FFixed[static_cast<std::size_t>(AColumn)];
}

// The mirror of SetColumnFixed: the left flag is cleared, and the column moves to the very end of
// the header, behind those fixed at the right before it.
void TDataGrid::SetColumnFixedRight(int AColumn, bool AFixed) {
    if (AColumn < 0 || AColumn >= static_cast<int>(FFixedRight.size()))
        return;
    auto* header = FTable->horizontalHeader();
    FFixed[static_cast<std::size_t>(AColumn)] = false;
    if (AFixed) {
        // Columns fixed at the right close the row, the last fixed at the far right.
        FFixedRight[static_cast<std::size_t>(AColumn)] = true;
        header->moveSection(header->visualIndex(AColumn), header->count() - 1);
    } else {
        FFixedRight[static_cast<std::size_t>(AColumn)] = false;
        MoveToDesignPlace(AColumn);
    }
    SyncFrozen();
}

bool TDataGrid::ColumnFixedRight(int AColumn) const {
    return AColumn >= 0 && AColumn < static_cast<int>(FFixedRight.size()) &&
           FFixedRight[static_cast<std::size_t>(AColumn)];
}

// An overlay may hold the same column, so the fixed views are brought in line as well.
void TDataGrid::SetColumnVisible(int AColumn, bool AVisible) {
    FTable->setColumnHidden(AColumn, !AVisible);
    SyncFrozen();
}

bool TDataGrid::ColumnVisible(int AColumn) const {
    return !FTable->isColumnHidden(AColumn);
}

int TDataGrid::VisibleColumnCount() const {
    int n = 0;
    for (int i = 0; i < FModel->columnCount(); ++i)
        n += FTable->isColumnHidden(i) ? 0 : 1;
    return n;
}

// Widens columns that are too narrow and narrows none. It runs after a reset, when the first rows
// come and when a caption or sort arrow changes, provided the grid allows minimum widths.
void TDataGrid::LargurasMinimas() {
    if (!LargurasMinimasPermitidas())
        return;
    // A column is never narrower than its caption nor than the first rows' texts as its format writes them; a
    // width the user or the design gave that is wider stays.
    QFont bold = FTable->font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics body(FTable->font());
    // Only the first 50 loaded rows are measured, to keep this cheap on every reload.
    const int rows = std::min(FModel->rowCount(), 50);
    bool changed = false;
    for (int c = 0; c < FModel->columnCount(); ++c) {
        if (FTable->isColumnHidden(c))
            continue;
        // Measured in bold, the widest the header may use, and from the header's text with its
        // sort arrow. A caption of 70 pixels asks for 86 and a cell text of 90 for 102, so the
        // column needs 102.
        int width =
            boldMetrics.horizontalAdvance(FModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
            16;
        for (int r = 0; r < rows; ++r)
            if (FModel->RowKind(r) == TGridRowKind::Data)
                width = std::max(width, body.horizontalAdvance(FModel->CellText(r, c)) + 12);
        // One long text may not push the other columns out of sight; past 400 pixels the cell
        // shows an ellipsis unless the user widens it.
        width = std::min(width, 400);
        if (FTable->columnWidth(c) < width) {
            FTable->setColumnWidth(c, width);
            changed = true;
        }
    }
    if (changed)
        SyncFrozen();
}

// Fits one column, or all the shown ones if AColumn is negative. Unlike LargurasMinimas it narrows
// as well, and it looks at up to 500 loaded rows and at the footers.
void TDataGrid::BestFit(int AColumn) {
    auto* header = FTable->horizontalHeader();
    const QFontMetrics body(FTable->font());
    QFont bold = FTable->font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    const int rows = std::min(FModel->rowCount(), 500);
    std::vector<std::pair<int, int>> cortadas;
    for (int c = 0; c < FModel->columnCount(); ++c) {
        if ((AColumn >= 0 && c != AColumn) || FTable->isColumnHidden(c))
            continue;
        int width =
            boldMetrics.horizontalAdvance(FModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
            16;
        width = std::max(width, header->sectionSizeHint(c));
        for (int r = 0; r < rows; ++r) {
            // A group header's text runs over the whole row, so it says nothing about the width of
            // the first column.
            if (FModel->RowKind(r) == TGridRowKind::GroupHeader)
                continue;
            const QString text = FModel->CellText(r, c);
            // Footers are painted in bold and need more room for the same text.
            const QFontMetrics& m = FModel->RowKind(r) == TGridRowKind::GroupFooter ? boldMetrics : body;
            width = std::max(width, m.horizontalAdvance(text) + 12);
        }
        if (FooterVisible())
            width = std::max(width, boldMetrics.horizontalAdvance(FooterText(c)) + 12);
        // The width is held between 30 and 500 pixels. Columns that wanted more are noted with the
        // width they asked for, for the second round below.
        FTable->setColumnWidth(c, std::clamp(width, 30, 500));
        if (width > FTable->columnWidth(c))
            cortadas.emplace_back(c, width);
    }
    // The room the shown columns leave in the view goes to the ones cut at the limit, so that a long text (a
    // service's LC 116 item) reads whole while there is room for it.
    int sobra = FTable->viewport()->width();
    for (int c = 0; c < FModel->columnCount(); ++c)
        if (!FTable->isColumnHidden(c))
            sobra -= FTable->columnWidth(c);
    // Served from the first column on, each up to what it lacks. With 100 pixels left and two
    // columns cut at 500 that want 560 and 700, the first gets its 60 and the second the remaining
    // 40.
    for (const auto& [c, largura] : cortadas) {
        if (sobra <= 0)
            break;
        const int mais = std::min(sobra, largura - FTable->columnWidth(c));
        FTable->setColumnWidth(c, FTable->columnWidth(c) + mais);
        sobra -= mais;
    }
    SyncFrozen();
}

void TDataGrid::SetFilterRowVisible(bool AVisible) {
    FFilterRow->setVisible(AVisible);
    Relayout();
}

// Asks whether the row was hidden on purpose; isVisible would also say no while the window itself
// is not shown. The footer, the filter box and the group-by box are asked in the same way.
bool TDataGrid::FilterRowVisible() const {
    return !FFilterRow->isHidden();
}

// Only sets the text. The filter is not applied and no timer starts, so ApplyFilterNow has to
// follow if the rows should change.
void TDataGrid::SetFilterText(int AColumn, const QString& AText) {
    if (AColumn >= 0 && AColumn < static_cast<int>(FFilterEdits.size()))
        FFilterEdits[static_cast<std::size_t>(AColumn)]->setText(AText);
    UpdateFilterRowInfo();
}

QString TDataGrid::FilterText(int AColumn) const {
    if (AColumn >= 0 && AColumn < static_cast<int>(FFilterEdits.size()))
        return FFilterEdits[static_cast<std::size_t>(AColumn)]->text();
    return {};
}

void TDataGrid::ClearFilterTexts() {
    for (auto* e : FFilterEdits)
        e->clear();
}

// Collects the cells that hold a condition, in the order of the model's columns; blank ones are
// left out. Hidden columns take part, so a condition set before hiding its column still counts.
std::vector<RGridFilterCell> TDataGrid::FilterCells() const {
    std::vector<RGridFilterCell> cells;
    for (std::size_t i = 0; i < FFilterEdits.size(); ++i) {
        RGridFilterCell cell;
        cell.Column = static_cast<int>(i);
        const auto& column = FModel->Columns()[i];
        if (ParseFilterCell(FFilterEdits[i]->text().toStdString(), column.Kind, column.Mask,
                            column.DisplayFormat, cell))
            cells.push_back(cell);
    }
    return cells;
}

void TDataGrid::ApplyFilterNow() {
    // Enter and the value list come here directly. A timer still running from the typing would
    // apply the same filter a second time.
    FFilterTimer->stop();
    if (OnFilterChanged)
        OnFilterChanged(FilterCells());
}

// The menu deletes itself when it closes, so the returned pointer is good only while it is open.
// Without a handler for the values, or for an unknown column, there is no menu and nullptr comes
// back.
QMenu* TDataGrid::ShowValueList(int AColumn) {
    if (!OnValueList || AColumn < 0 || AColumn >= FModel->columnCount())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ValueList"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* all = menu->addAction(QStringLiteral("(Todos)"));
    connect(all, &QAction::triggered, this, [this, AColumn] {
        SetFilterText(AColumn, {});
        ApplyFilterNow();
    });
    for (const auto& value : OnValueList(AColumn)) {
        // The menu shows the value as the column does; the filter takes it without the display format's
        // decoration ("%", "R$"), as the filter row reads numbers and dates.
        const auto& column = FModel->Columns()[static_cast<std::size_t>(AColumn)];
        auto* action = menu->addAction(FModel->DisplayText(value, AColumn));
        const QString text = TGridModel::DisplayText(value, column.Kind, column.Mask);
        connect(action, &QAction::triggered, this, [this, AColumn, text] {
            // The "=" asks for exactly this value. Without it a text column would match whatever
            // begins with it: choosing "Ana" would also find "Anabela".
            SetFilterText(AColumn, QStringLiteral("=") + text);
            ApplyFilterNow();
        });
    }
    const auto* edit = FFilterEdits[static_cast<std::size_t>(AColumn)];
    menu->popup(edit->mapToGlobal(QPoint(0, edit->height())));
    return menu;
}

// The entries come from the handler. AColumn may be -1 for a click beside the last column, so the
// handler has to cope with that. The menu deletes itself on closing.
QMenu* TDataGrid::ShowColumnMenu(int AColumn, const QPoint& AGlobal) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ColumnMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (OnColumnMenu)
        OnColumnMenu(*menu, AColumn);
    // Qt shows nothing for an empty menu; the disabled line tells the user that the click was
    // noticed.
    if (menu->isEmpty())
        menu->addAction(QStringLiteral("<Nenhuma ação disponível>"))->setEnabled(false);
    menu->popup(AGlobal);
    return menu;
}

void TDataGrid::SetFooterVisible(bool AVisible) {
    FFooter->setVisible(AVisible);
    Relayout();
}

bool TDataGrid::FooterVisible() const {
    return !FFooter->isHidden();
}

void TDataGrid::SetFooterText(int AColumn, const QString& AText) {
    if (AColumn < 0 || AColumn >= static_cast<int>(FFooterLabels.size()))
        return;
    QLabel* label = FFooterLabels[static_cast<std::size_t>(AColumn)];
    label->setText(AText);
    // Summary cells take their own style; the rest of the footer shows its fill.
    label->setProperty("summary", !AText.isEmpty());
    label->style()->unpolish(label);
    label->style()->polish(label);
}

QString TDataGrid::FooterText(int AColumn) const {
    if (AColumn >= 0 && AColumn < static_cast<int>(FFooterLabels.size()))
        return FFooterLabels[static_cast<std::size_t>(AColumn)]->text();
    return {};
}

// The model and the row of group buttons change together. OnGroupingChanged is not called, so the
// screen can use this for its own settings.
void TDataGrid::SetGrouping(std::vector<int> AColumns) {
    FModel->SetGrouping(std::move(AColumns));
    RebuildGroupBox();
}

void TDataGrid::SetGroupByBoxVisible(bool AVisible) {
    FGroupBox->setVisible(AVisible);
}

bool TDataGrid::GroupByBoxVisible() const {
    return !FGroupBox->isHidden();
}

// Empties the box and fills it again from the model's grouping: a hint if there is none, else one
// button for each grouped column, in the order of nesting.
void TDataGrid::RebuildGroupBox() {
    // Taking an item out of a layout does not delete its widget, so both are deleted here. The
    // stretch at the end has no widget, and deleting null does nothing.
    while (QLayoutItem* item = FGroupBoxLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& grouping = FModel->Grouping();
    if (grouping.empty()) {
        auto* hint = new QLabel(
            QStringLiteral("Arraste o cabeçalho de uma coluna para cá para agrupar por ela"), FGroupBox);
        hint->setObjectName(QStringLiteral("GroupByBoxHint"));
        FGroupBoxLayout->addWidget(hint);
    }
    for (std::size_t i = 0; i < grouping.size(); ++i) {
        const int column = grouping[i];
        auto* chip = new QPushButton(FModel->Columns()[static_cast<std::size_t>(column)].Caption +
                                         QStringLiteral("  \u2715"),
                                     FGroupBox);
        chip->setObjectName(
            QStringLiteral("grupo_") +
            QString::fromStdString(FModel->Columns()[static_cast<std::size_t>(column)].FieldName));
        chip->setToolTip(QStringLiteral("Desagrupar"));
        chip->setFlat(false);
        connect(chip, &QPushButton::clicked, this, [this, column] {
            std::vector<int> left = FModel->Grouping();
            left.erase(std::remove(left.begin(), left.end(), column), left.end());
            SetColumnVisible(column, true);
            SetGrouping(left);
            if (OnGroupingChanged)
                OnGroupingChanged(left);
        });
        FGroupBoxLayout->addWidget(chip);
    }
    FGroupBoxLayout->addStretch(1);
}

// Opens or closes the group whose header is on this row; other rows are ignored. The model keeps
// the state, the views hide the rows, and the signal repaints the header so that its sign changes.
void TDataGrid::ToggleGroup(int ADisplayRow) {
    if (FModel->RowKind(ADisplayRow) != TGridRowKind::GroupHeader)
        return;
    const int group = FModel->GroupOf(ADisplayRow);
    FModel->SetGroupCollapsed(group, !FModel->GroupCollapsed(group));
    // All the rows below are gone through again, not just the group's own; for the rest
    // HiddenByCollapse gives the same answer as before.
    ApplyRowState(ADisplayRow + 1, FModel->rowCount() - 1);
    emit FModel->dataChanged(FModel->index(ADisplayRow, 0), FModel->index(ADisplayRow, 0));
}

void TDataGrid::SetNavigatorVisible(bool AVisible) {
    FNavigator->setVisible(AVisible);
}

// The info text covers the whole row, so it has to go as soon as one cell has a text or the focus.
void TDataGrid::UpdateFilterRowInfo() {
    bool empty = true, focus = false;
    for (auto* edit : FFilterEdits) {
        empty = empty && edit->text().isEmpty();
        focus = focus || edit->hasFocus();
    }
    FFilterRowInfo->setVisible(empty && !focus && !FFilterEdits.empty());
    // Relayout lifts the cells of fixed columns above the others; the info text has to lie above
    // those too.
    FFilterRowInfo->raise();
}

void TDataGrid::SetFilterBoxText(const QString& AText) {
    FFilterBoxText->setText(AText);
    FFilterBox->setVisible(!AText.isEmpty());
}

QString TDataGrid::FilterBoxText() const {
    return FFilterBoxText->text();
}

bool TDataGrid::FilterBoxVisible() const {
    return !FFilterBox->isHidden();
}

void TDataGrid::SetColumnChooserEnabled(bool AEnabled) {
    FChooserButton->setVisible(AEnabled);
}

// Follows the order on screen and includes hidden columns, since the chooser is where they are
// brought back. Columns that are not customizable do not appear.
std::vector<int> TDataGrid::ChooserColumns() const {
    std::vector<int> columns;
    const auto* header = FTable->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (logical >= 0 && logical < FModel->columnCount() &&
            FModel->Columns()[static_cast<std::size_t>(logical)].Customizable)
            columns.push_back(logical);
    }
    return columns;
}

// Reorders the listed columns among the places they already hold, so the others do not move. With
// the order 0, 1, 2, 3 and the list {3, 0, 2}, column 1 keeps its place and the result is 3, 1, 0,
// 2.
void TDataGrid::MoveChooserColumns(const std::vector<int>& AOrder) {
    auto* header = FTable->horizontalHeader();
    // The header's order with the listed columns' places taken by them in the new order.
    std::vector<int> order;
    for (int v = 0; v < header->count(); ++v)
        order.push_back(header->logicalIndex(v));
    std::size_t next = 0;
    for (int& logical : order)
        if (std::find(AOrder.begin(), AOrder.end(), logical) != AOrder.end() && next < AOrder.size())
            logical = AOrder[next++];
    // Fills the places from the left; each move changes only places further to the right, which
    // are still to come.
    for (int v = 0; v < static_cast<int>(order.size()); ++v)
        if (header->visualIndex(order[static_cast<std::size_t>(v)]) != v)
            header->moveSection(header->visualIndex(order[static_cast<std::size_t>(v)]), v);
    SyncFrozen();
}

// A popup that closes on a click outside and then deletes itself, so the pointer returned must not
// be kept. Changes take effect at once; there is nothing to confirm.
QWidget* TDataGrid::ShowColumnChooser() {
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("ColumnChooser"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    auto* list = new QListWidget(popup);
    list->setObjectName(QStringLiteral("ColumnChooserList"));
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setUniformItemSizes(true);
    int width = 0;
    const QFontMetrics metrics(list->font());
    for (int c : ChooserColumns()) {
        const QString caption = ChooserCaption(FModel->Columns()[static_cast<std::size_t>(c)]);
        auto* item = new QListWidgetItem(caption, list);
        // The column number travels with the item, since its place in the list changes when it is
        // dragged.
        item->setData(Qt::UserRole, c);
        // Without the drop flag an item cannot be dropped onto another, only between two, which is
        // what a change of order needs.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) &
                       ~Qt::ItemIsDropEnabled);
        item->setCheckState(ColumnVisible(c) ? Qt::Checked : Qt::Unchecked);
        width = std::max(width, metrics.horizontalAdvance(caption));
    }
    // Connected after the list is filled, so setting the first check marks does not trigger it.
    connect(list, &QListWidget::itemChanged, this, [this, list](QListWidgetItem* AItem) {
        const int c = AItem->data(Qt::UserRole).toInt();
        const bool show = AItem->checkState() == Qt::Checked;
        // itemChanged reports other changes of an item as well; only a check mark that differs
        // from the column's state counts.
        if (show == ColumnVisible(c))
            return;
        // The last shown column stays.
        if (!show && VisibleColumnCount() <= 1) {
            // Putting the mark back changes the item again and would call this handler once more.
            // With no column shown there would be no header left to click on.
            const QSignalBlocker block(list);
            AItem->setCheckState(Qt::Checked);
            return;
        }
        SetColumnVisible(c, show);
        if (show && LargurasMinimasPermitidas())
            BestFit(c);
        if (OnColumnVisibilityChanged)
            OnColumnVisibilityChanged(c, show);
    });
    connect(list->model(), &QAbstractItemModel::rowsMoved, this, [this, list] {
        std::vector<int> order;
        for (int i = 0; i < list->count(); ++i)
            order.push_back(list->item(i)->data(Qt::UserRole).toInt());
        MoveChooserColumns(order);
    });
    layout->addWidget(list);
    // An empty list still gets the height of one row; sizeHintForRow gives -1 then, and the font's
    // height takes over. Above 480 pixels the list scrolls.
    const int rows = std::max(1, list->count());
    const int rowHeight = std::max(list->sizeHintForRow(0), metrics.height() + 4);
    popup->resize(width + 60, std::min(rows * rowHeight + 8, 480));
    popup->move(FChooserButton->mapToGlobal(QPoint(0, FChooserButton->height())));
    popup->show();
    list->setFocus();
    if (list->count() > 0)
        list->setCurrentRow(0);
    return popup;
}

void TDataGrid::SetIncSearchEnabled(bool AEnabled) {
    FIncSearchEnabled = AEnabled;
    if (!AEnabled)
        EndIncSearch();
}

// The match is cleared only if there is one, which saves the call on each ordinary move of the
// current cell.
void TDataGrid::EndIncSearch() {
    FIncSearch.clear();
    if (FModel->IncSearchLength() > 0)
        FModel->SetIncSearchMatch(-1, -1, 0);
}

// Looks for a row whose shown text begins with AText, without regard to case, in the focused
// column. Only rows already loaded are searched. If none fits, the earlier search text and its
// mark stay, so a mistyped letter is simply not taken.
bool TDataGrid::IncSearch(const QString& AText) {
    if (!FIncSearchEnabled || AText.isEmpty()) {
        EndIncSearch();
        return false;
    }
    int column = FocusedColumn();
    // Without a usable focused column the first shown one from the left is searched.
    if (column < 0 || FTable->isColumnHidden(column)) {
        const auto* header = FTable->horizontalHeader();
        column = -1;
        for (int v = 0; v < header->count() && column < 0; ++v)
            if (!FTable->isColumnHidden(header->logicalIndex(v)))
                column = header->logicalIndex(v);
    }
    const int rows = FModel->DataRowCount();
    if (column < 0 || rows == 0)
        return false;
    // Begins at the current row itself, so a longer text stays where it is as long as the row
    // still fits. With five rows and the third index current, the order is 3, 4, 0, 1, 2.
    const int start = std::max(0, CurrentRow());
    for (int n = 0; n < rows; ++n) {
        const int r = (start + n) % rows;
        // Compares with the text as the column shows it, so for a formatted value the user types
        // what is on the screen, punctuation included.
        const QString text = FModel->DisplayText(
            FModel->Rows()[static_cast<std::size_t>(r)][static_cast<std::size_t>(column)], column);
        if (!text.startsWith(AText, Qt::CaseInsensitive))
            continue;
        // Moving the current cell normally ends the search; the flag tells the handler of
        // currentChanged that this move belongs to it.
        FIncSearchMoving = true;
        const int display = FModel->DisplayIndex(r);
        if (display >= 0) {
            const QModelIndex index = FModel->index(display, column);
            FTable->setCurrentIndex(index);
            FTable->scrollTo(index);
        }
        FIncSearchMoving = false;
        FIncSearch = AText;
        FModel->SetIncSearchMatch(display, column, static_cast<int>(AText.size()));
        return true;
    }
    return false;
}

// True means that the key is used up and the table does not see it. Keys with Ctrl, Alt or Meta
// are left alone; Shift is not among them, as it is needed for capitals.
bool TDataGrid::IncSearchKey(QKeyEvent* AKey) {
    const bool command = AKey->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (AKey->key() == Qt::Key_Backspace && !command) {
        // With no search under way Backspace is left to the table.
        if (FIncSearch.isEmpty())
            return false;
        // The shortened text is searched from the current row, which still fits it, so going back
        // a letter does not move the focus.
        QString text = FIncSearch;
        text.chop(1);
        if (text.isEmpty())
            EndIncSearch();
        else
            IncSearch(text);
        return true;
    }
    const QString typed = AKey->text();
    // Enter, Tab and Escape carry a text too, but not a printable one, so they pass on to the
    // handling in eventFilter or to the table.
    if (command || typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    // A list whose search is off takes no typed text, nor the view's own search by the first letters.
    if (FIncSearchEnabled)
        IncSearch(FIncSearch + typed);
    return true;
}

void TDataGrid::SetPrintHandler(std::function<void()> AHandler) {
    FPrintHandler = std::move(AHandler);
    FPrint->setVisible(static_cast<bool>(FPrintHandler));
}

// Data rows are counted from 1, so a current cell on a group row, or none at all, reads as 0. The
// "+" says that the source still has rows: "Registro 3 de 500+".
void TDataGrid::UpdateInfo() {
    const int rows = FModel->DataRowCount();
    const QString total =
        FModel->AtEnd() ? QString::number(rows) : QString::number(rows) + QStringLiteral("+");
    FInfo->setText(QStringLiteral("Registro %1 de %2").arg(CurrentRow() + 1).arg(total));
}

// Sees the events of the table, its viewport, its header, the footer, the filter cells and the
// info text before they do. True stops an event there. The order matters: the search takes its
// keys first, and a press sets FSuppressDouble before the double click that may follow.
bool TDataGrid::eventFilter(QObject* AObject, QEvent* AEvent) {
    if (AObject == FFilterRowInfo && AEvent->type() == QEvent::MouseButtonPress) {
        const QPoint at =
            FFilterRowInfo->mapTo(FFilterRow, static_cast<QMouseEvent*>(AEvent)->position().toPoint());
        QLineEdit* target = nullptr;
        // The first shown cell is taken as a fallback and then replaced by the one under the
        // mouse, so a click beyond the last column still lands in a cell.
        for (auto* edit : FFilterEdits)
            if (!edit->isHidden() && (!target || edit->geometry().contains(at)))
                target = edit;
        FFilterRowInfo->hide();
        if (target)
            target->setFocus(Qt::MouseFocusReason);
        return true;
    }
    // When the focus goes from one cell to the next, the first loses it before the second has it.
    // Waiting until the event is over keeps the info text from flashing up in between.
    if (AEvent->type() == QEvent::FocusIn || AEvent->type() == QEvent::FocusOut) {
        if (std::find(FFilterEdits.begin(), FFilterEdits.end(), AObject) != FFilterEdits.end())
            QTimer::singleShot(0, this, [this] { UpdateFilterRowInfo(); });
    }
    if (AObject == FTable && AEvent->type() == QEvent::KeyPress &&
        IncSearchKey(static_cast<QKeyEvent*>(AEvent)))
        return true;
    if (AObject == FTable && AEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // On a group's header Enter opens or closes the group and does not reach the screen's
            // own action.
            if (FModel->RowKind(CurrentDisplayRow()) == TGridRowKind::GroupHeader) {
                ToggleGroup(CurrentDisplayRow());
                return true;
            }
            // Enter stands for the double click only while the last press was on data.
            if (OnEnter && !FSuppressDouble && CurrentRow() >= 0) {
                OnEnter();
                return true;
            }
        }
    }
    // A header dragged onto the group-by box groups by its column.
    if (AObject == FTable->horizontalHeader()->viewport() &&
        (AEvent->type() == QEvent::MouseButtonPress || AEvent->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(AEvent);
        // Remembers where the press began; logicalIndexAt gives -1 beside the columns, which the
        // release then ignores.
        if (AEvent->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            FPressedSection = FTable->horizontalHeader()->logicalIndexAt(mouse->position().toPoint());
        if (AEvent->type() == QEvent::MouseButtonRelease && FPressedSection >= 0) {
            // The press is used up before anything else, so a second release cannot group again.
            // While a button is held Qt sends the release to the widget that was pressed, even if
            // the mouse is by then over the group-by box.
            const int section = FPressedSection;
            FPressedSection = -1;
            const QPoint global =
                FTable->horizontalHeader()->viewport()->mapToGlobal(mouse->position().toPoint());
            // The header ends its own drag first; the grouping (which reloads the rows) follows.
            if (!FGroupBox->isHidden() && OnGroupByColumn &&
                FGroupBox->rect().contains(FGroupBox->mapFromGlobal(global)))
                QTimer::singleShot(0, this, [this, section] {
                    // Tested again because the handler may have been taken away before this runs.
                    if (OnGroupByColumn)
                        OnGroupByColumn(section);
                });
        }
    }
    if (AEvent->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(AEvent);
        if (AObject == FTable->viewport()) {
            const QModelIndex index = FTable->indexAt(mouse->position().toPoint());
            // Only a left press on a data row leaves the double click and Enter active. A press on
            // a group row, on the empty area or with another button turns them off until the next
            // press on data.
            FSuppressDouble = !(mouse->button() == Qt::LeftButton && index.isValid() &&
                                FModel->RowKind(index.row()) == TGridRowKind::Data);
        } else {
            // The header and the footer.
            FSuppressDouble = true;
        }
    }
    if (AObject == FTable->viewport() && AEvent->type() == QEvent::MouseButtonDblClick) {
        // Returning true keeps the table from handling the double click on a group's header.
        const QModelIndex index = FTable->indexAt(static_cast<QMouseEvent*>(AEvent)->position().toPoint());
        if (index.isValid() && FModel->RowKind(index.row()) == TGridRowKind::GroupHeader) {
            ToggleGroup(index.row());
            return true;
        }
    }
    if (AEvent->type() == QEvent::Resize)
        Relayout();
    return QWidget::eventFilter(AObject, AEvent);
}

// ---------------------------------------------------------------------------------------------------- output

namespace {

// The columns as the user has arranged them, from left to right and without the hidden ones. The
// printed table and the spreadsheet both follow this order.
std::vector<int> ShownColumns(const QTableView& ATable) {
    std::vector<int> shown;
    auto* header = ATable.horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!ATable.isColumnHidden(logical))
            shown.push_back(logical);
    }
    return shown;
}

} // namespace

// Writes the rows loaded so far and does not read more, so a full report needs FetchAll first.
// Rows in collapsed groups are written too, since the model still has them. All texts are escaped,
// as data may hold "<" or "&".
QString TDataGrid::HtmlTable(const QString& ATitle) const {
    QString html = QStringLiteral("<h3>") + ATitle.toHtmlEscaped() + QStringLiteral("</h3>");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>");
    const auto& columns = FModel->Columns();
    const std::vector<int> shown = ShownColumns(*FTable);
    for (int c : shown)
        html += QStringLiteral("<th>") + columns[static_cast<std::size_t>(c)].Caption.toHtmlEscaped() +
                QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (int r = 0; r < FModel->rowCount(); ++r) {
        switch (FModel->RowKind(r)) {
        case TGridRowKind::GroupHeader:
            // The number of columns is filled in before the caption is added, so a "%1" inside the
            // data is not taken for a placeholder.
            html += QStringLiteral("<tr><td colspan=\"%1\" bgcolor=\"#e8ecf2\"><b>").arg(shown.size()) +
                    FModel->GroupCaption(r).trimmed().toHtmlEscaped() + QStringLiteral("</b></td></tr>");
            continue;
        case TGridRowKind::GroupFooter:
            html += QStringLiteral("<tr>");
            for (int c : shown)
                html += QStringLiteral("<td align=\"right\" bgcolor=\"#c8c8c8\"><b>") +
                        FModel->CellText(r, c).toHtmlEscaped() + QStringLiteral("</b></td>");
            html += QStringLiteral("</tr>");
            continue;
        case TGridRowKind::Data:
            break;
        }
        html += QStringLiteral("<tr>");
        for (int c : shown) {
            const auto& column = columns[static_cast<std::size_t>(c)];
            if (GridAlignsRight(column.Kind, column.Mask, column.Alignment))
                html += QStringLiteral("<td align=\"right\">");
            else if (column.Alignment == TGridAlignment::Center)
                html += QStringLiteral("<td align=\"center\">");
            else
                html += QStringLiteral("<td>");
            html += FModel->CellText(r, c).toHtmlEscaped() + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    if (FooterVisible()) {
        html += QStringLiteral("<tr>");
        for (int c : shown)
            html += QStringLiteral("<td align=\"right\"><b>") + FooterText(c).toHtmlEscaped() +
                    QStringLiteral("</b></td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

void TDataGrid::Print(QPrinter& APrinter, const QString& AHeaderHtml, const QString& AFooterHtml) const {
    QTextDocument doc;
    doc.setHtml(AHeaderHtml + HtmlTable(QStringLiteral("Título do relatório")) + AFooterHtml);
    doc.print(&APrinter);
}

// Lays out the table as a document and draws each of its pages between a header and a footer of
// its own. Returns the number of pages, or 0 if the printer cannot be opened for painting.
int TDataGrid::Print(QPrinter& APrinter, const RGridPrintPage& APage) const {
    QPainter painter;
    if (!painter.begin(&APrinter))
        return 0;
    const QRectF page = APrinter.pageRect(QPrinter::DevicePixel);
    const double dpi = APrinter.resolution();
    // Everything below is in the printer's own dots; this is how many make a millimetre. At 600
    // per inch it is about 23.6.
    const double mm = dpi / 25.4;
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8);
    painter.setFont(font);
    // Measured for the printer and not for the screen, otherwise the right-aligned texts would
    // miss the margin.
    const QFontMetricsF metrics(font, &APrinter);
    const double line = metrics.height();
    // The logo keeps its pixels at the screen's 96 per inch.
    const QSizeF logo = APage.Logo.isNull()
                            ? QSizeF()
                            : QSizeF(APage.Logo.width() * dpi / 96.0, APage.Logo.height() * dpi / 96.0);
    const int headerLines = static_cast<int>(std::max(APage.HeaderLeft.size(), APage.HeaderRight.size()));
    // The taller of the logo and the header's lines decides, plus 4 mm for the rule and the space
    // around it.
    const double headerHeight = std::max(logo.height(), headerLines * line) + 4 * mm;
    const double footerHeight = line + 3 * mm;

    QTextDocument doc;
    // Has to be set before the document is laid out, so that its font sizes are worked out at the
    // printer's resolution.
    doc.documentLayout()->setPaintDevice(&APrinter);
    doc.setDefaultFont(font);
    doc.setHtml(HtmlTable(APage.Title));
    // The document gets the room left between header and footer as its page size, so it breaks
    // into pages by itself. At least four lines are kept, in case a tall logo fills the page.
    const QSizeF body(page.width(), std::max(line * 4, page.height() - headerHeight - footerHeight));
    doc.setPageSize(body);
    // The number of pages is known before the first is drawn, which is what lets "[Total Pages]"
    // be filled in on page one.
    const int pages = std::max(1, doc.pageCount());
    auto fill = [&](QString AText, int ANumber) {
        return AText.replace(QStringLiteral("[Page #]"), QString::number(ANumber))
            .replace(QStringLiteral("[Total Pages]"), QString::number(pages));
    };
    for (int p = 0; p < pages; ++p) {
        // The first page is already there when the painter begins, so only the later ones are
        // asked for.
        if (p > 0)
            APrinter.newPage();
        painter.save();
        painter.setFont(font);
        double x = 0;
        if (!logo.isEmpty()) {
            painter.drawImage(QRectF(QPointF(0, 0), logo), APage.Logo);
            x = logo.width() + 2 * mm;
        }
        for (int i = 0; i < APage.HeaderLeft.size(); ++i)
            painter.drawText(QPointF(x, line * (i + 1)), fill(APage.HeaderLeft[i], p + 1));
        for (int i = 0; i < APage.HeaderRight.size(); ++i) {
            const QString text = fill(APage.HeaderRight[i], p + 1);
            painter.drawText(QPointF(page.width() - metrics.horizontalAdvance(text), line * (i + 1)), text);
        }
        painter.drawLine(QPointF(0, headerHeight - 2 * mm), QPointF(page.width(), headerHeight - 2 * mm));
        painter.translate(0, headerHeight);
        // The document is one long strip. For the third page with a body of 1000 the slice starts
        // at 2000, and the shift upwards by 2000 brings it just under the header; the clip keeps
        // its neighbours away.
        const QRectF clip(0, p * body.height(), body.width(), body.height());
        painter.translate(0, -clip.top());
        doc.drawContents(&painter, clip);
        // Takes back the two shifts, so the footer is placed from the top of the page again.
        painter.restore();
        const double footerY = page.height() - line * 0.3;
        painter.drawLine(QPointF(0, page.height() - footerHeight + mm),
                         QPointF(page.width(), page.height() - footerHeight + mm));
        painter.drawText(QPointF(0, footerY), fill(APage.FooterLeft, p + 1));
        const QString right = fill(APage.FooterRight, p + 1);
        painter.drawText(QPointF(page.width() - metrics.horizontalAdvance(right), footerY), right);
    }
    painter.end();
    return pages;
}

// Writes the whole list, not just the rows on screen, so the rest is read first; rows of collapsed
// groups are included. False leaves the reason in AError.
bool TDataGrid::ExportXlsx(const std::string& APath, std::string& AError) {
    FModel->FetchAll();
    lxw_workbook* workbook = workbook_new(APath.c_str());
    if (!workbook) {
        AError = "Não foi possível criar o arquivo " + APath;
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* dateTime = workbook_add_format(workbook);
    format_set_num_format(dateTime, "dd/mm/yyyy hh:mm:ss");
    lxw_format* money = workbook_add_format(workbook);
    format_set_num_format(money, "#,##0.00");
    const auto& columns = FModel->Columns();
    const std::vector<int> shown = ShownColumns(*FTable);
    // The first row holds the headings, with the long caption where there is one. Columns in the
    // sheet are numbered by their place on screen, so hidden ones leave no gap.
    for (std::size_t c = 0; c < shown.size(); ++c)
        worksheet_write_string(
            sheet, 0, static_cast<lxw_col_t>(c),
            ChooserCaption(columns[static_cast<std::size_t>(shown[c])]).toStdString().c_str(), bold);
    lxw_row_t r = 1;
    // Both counters advance in the loop's head, so the rows left by continue still take their line
    // in the sheet.
    for (int display = 0; display < FModel->rowCount(); ++display, ++r) {
        const TGridRowKind kind = FModel->RowKind(display);
        if (kind == TGridRowKind::GroupHeader) {
            worksheet_write_string(sheet, r, 0, FModel->GroupCaption(display).trimmed().toStdString().c_str(),
                                   bold);
            continue;
        }
        if (kind == TGridRowKind::GroupFooter) {
            for (std::size_t c = 0; c < shown.size(); ++c) {
                const QString text = FModel->CellText(display, shown[c]);
                if (!text.isEmpty())
                    worksheet_write_string(sheet, r, static_cast<lxw_col_t>(c), text.toStdString().c_str(),
                                           bold);
            }
            continue;
        }
        // The row is known to be data here, so DataIndex gives a valid index.
        const auto& row = FModel->Rows()[static_cast<std::size_t>(FModel->DataIndex(display))];
        for (std::size_t c = 0; c < shown.size(); ++c) {
            const auto& column = columns[static_cast<std::size_t>(shown[c])];
            const TValue& v = row[static_cast<std::size_t>(shown[c])];
            const auto col = static_cast<lxw_col_t>(c);
            // Codes are written as text: as a number "01310100" would lose its leading zero, and a
            // long one would lose its last digits or turn into an exponent.
            if ((IsDigitMask(column.Mask) || IsDigitPattern(column.DisplayFormat)) && !v.IsNull()) {
                worksheet_write_string(
                    sheet, r, col, GridDisplayText(v, column.Kind, column.Mask, column.DisplayFormat).c_str(),
                    nullptr);
                continue;
            }
            // The type of each value decides, not the column's kind, so a number stays a number
            // that the sheet can add up. Null leaves the cell unwritten.
            switch (v.Type()) {
            case TVarType::Null:
                break;
            case TVarType::Integer:
            case TVarType::Int64:
            case TVarType::Decimal:
            case TVarType::Double:
                // A spreadsheet stores its numbers as doubles, so decimals are converted here; the
                // money format only governs how they are shown.
                worksheet_write_number(sheet, r, col, v.AsDouble(),
                                       column.Mask == TGridDisplayMask::Moeda ? money : nullptr);
                break;
            case TVarType::DateTime: {
                const auto p = Platform::Rtl::DecodeDateTime(v.AsDateTime());
                lxw_datetime dt{p.Year, p.Month, p.Day, p.Hour, p.Minute, static_cast<double>(p.Second)};
                // A value at midnight is shown as a date alone, by the same rule as on screen, so
                // no column of zeros appears beside the dates.
                const bool onlyDate =
                    column.Kind == TGridValueKind::Date || (p.Hour == 0 && p.Minute == 0 && p.Second == 0);
                worksheet_write_datetime(sheet, r, col, &dt, onlyDate ? date : dateTime);
                break;
            }
            default:
                // Texts end up here, as do the types without a cell form of their own; binary
                // content is written as "(BLOB)".
                worksheet_write_string(sheet, r, col, GridDisplayText(v, TGridValueKind::Text).c_str(),
                                       nullptr);
            }
        }
    }
    // The file is put together and written by this call, which also frees the workbook and its
    // formats. A full disk or a file open elsewhere therefore shows up only here, so success
    // cannot be reported any earlier.
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        AError = std::string("Erro ao gravar o arquivo: ") + lxw_strerror(error);
        return false;
    }
    return true;
}

} // namespace Platform::Widgets

#include "moc_Platform.Widgets.DataGrid.cpp"

// The statements of the server-side lists, built without a grid, every typed value bound or checked.
#include "Vantrel.UI.Grid.Sql.h"
#include <cmath>
#include <cstdio>
#include "Platform.Db.Identifiers.h"
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Text.h"

namespace Zuv::Ui {

using Platform::Rtl::TValue;
using Platform::Rtl::TVarType;

namespace {

std::string TrimSql(const std::string& AText) {
    const auto b = AText.find_first_not_of(" \t\r\n");
    // Text of blanks alone gives an empty result, which FullSQL and NormalizarValor use as their
    // test for "nothing there". Without this exit, substr would be called with npos and throw.
    if (b == std::string::npos)
        return {};
    const auto e = AText.find_last_not_of(" \t\r\n");
    return AText.substr(b, e - b + 1);
}

// Ends the failing branches of NormalizarValor. As it does not return, the code after each call
// can count on a parsed value.
[[noreturn]] void Invalido(const std::string& AField, const std::string& AText) {
    throw Platform::Rtl::EConvertError("Valor inválido para o campo " + AField + ": " + AText);
}

// The digits of a number's SQL form without its leading zeros: the database takes exact literals of up to 18.
int DigitosSignificativos(const std::string& ANumero) {
    // A zero counts only once another digit has come before it; sign and decimal point are passed
    // over. So "0.050" has 2 digits and "-120.5" has 4.
    int digitos = 0;
    for (char c : ANumero)
        if (c >= '0' && c <= '9' && (c != '0' || digitos > 0))
            ++digitos;
    return digitos;
}

bool AllDigits(const std::string& AText, std::size_t AFrom, std::size_t ACount) {
    // The length test comes first, so callers may ask about positions beyond the end of a short
    // text and just get false.
    if (AFrom + ACount > AText.size())
        return false;
    for (std::size_t i = AFrom; i < AFrom + ACount; ++i)
        if (AText[i] < '0' || AText[i] > '9')
            return false;
    return true;
}

// dd/mm/yyyy, optionally followed by " hh:nn[:ss]".
bool ParseDate(const std::string& AText, bool AWithTime, Platform::Rtl::TDateTime& AOut) {
    // Every position is checked before std::stoi runs, so the conversions below cannot throw, nor
    // let through the signs and blanks that stoi itself would accept. Day and month need both
    // digits: "5/3/2024" is refused.
    if (AText.size() < 10 || !AllDigits(AText, 0, 2) || AText[2] != '/' || !AllDigits(AText, 3, 2) ||
        AText[5] != '/' || !AllDigits(AText, 6, 4))
        return false;
    const int d = std::stoi(AText.substr(0, 2)), m = std::stoi(AText.substr(3, 2)),
              y = std::stoi(AText.substr(6, 4));
    Platform::Rtl::TDateTime date;
    // The layout alone would let 31/02/2024 through; the encoding refuses days that the calendar
    // does not have.
    if (!Platform::Rtl::TryEncodeDate(y, m, d, date))
        return false;
    if (AText.size() == 10) {
        AOut = date;
        return true;
    }
    if (!AWithTime)
        return false;
    // The rest keeps its leading blank, so its length tells the two forms apart: " 08:15" has 6
    // characters and leaves the seconds at zero, " 08:15:30" has 9. Any other length or separator
    // is refused.
    const std::string t = AText.substr(10);
    int hh = 0, nn = 0, ss = 0;
    if (t.size() == 6 && t[0] == ' ' && AllDigits(t, 1, 2) && t[3] == ':' && AllDigits(t, 4, 2)) {
        hh = std::stoi(t.substr(1, 2));
        nn = std::stoi(t.substr(4, 2));
    } else if (t.size() == 9 && t[0] == ' ' && AllDigits(t, 1, 2) && t[3] == ':' && AllDigits(t, 4, 2) &&
               t[6] == ':' && AllDigits(t, 7, 2)) {
        hh = std::stoi(t.substr(1, 2));
        nn = std::stoi(t.substr(4, 2));
        ss = std::stoi(t.substr(7, 2));
    } else {
        return false;
    }
    if (hh > 23 || nn > 59 || ss > 59)
        return false;
    AOut = Platform::Rtl::EncodeDateTime(y, m, d, hh, nn, ss, 0);
    return true;
}

// Operators without a case of their own fall to "=". The range and list operators do not get here,
// as Condition writes them itself.
const char* SqlComparison(TOperadorCondicional AOp) {
    switch (AOp) {
    case TOperadorCondicional::toDiferente:
        return "<>";
    case TOperadorCondicional::toMenor:
        return "<";
    case TOperadorCondicional::toMenorIgual:
        return "<=";
    case TOperadorCondicional::toMaior:
        return ">";
    case TOperadorCondicional::toMaiorIgual:
        return ">=";
    case TOperadorCondicional::toContem:
        return "LIKE";
    case TOperadorCondicional::toNaoContem:
        return "NOT LIKE";
    default:
        return "=";
    }
}

} // namespace

// Prepares a statement for use as a subquery, where a closing semicolon would break the
// parentheses around it. The second trim removes blanks that stood before the semicolon: "select 1
// ; " becomes "select 1".
std::string SemPontoEVirgulaFinal(const std::string& ASql) {
    std::string sql = TrimSql(ASql);
    if (!sql.empty() && sql.back() == ';')
        sql = TrimSql(sql.substr(0, sql.size() - 1));
    return sql;
}

// Turns what was typed in a filter into a value of the column's kind. Values that are not strings
// pass unchanged, so text from the screen and typed values can share this path, and normalising a
// converted value again does no harm.
TValue NormalizarValor(const TValue& AValor, TGridFieldKind AKind, const std::string& AFieldName) {
    if (AValor.Type() != TVarType::String)
        return AValor;
    const std::string text = TrimSql(AValor.AsString());
    // Blank text in a number or date column means "no value" and becomes null, which Condition
    // then writes as "is null" or "is not null". In a text column, blanks are a value like any
    // other and stay untrimmed.
    if (text.empty())
        return AKind == TGridFieldKind::Texto ? AValor : TValue();
    switch (AKind) {
    case TGridFieldKind::Texto:
        return AValor;
    case TGridFieldKind::Numero: {
        // The Brazilian form: "." groups thousands, "," separates the decimals; a column's display format may
        // add "R$" before and "%" after the number, as the user sees it.
        std::string sql;
        // "R$ 1.234,56" becomes "1234.56". A dot is always dropped as a thousands mark, so "1.5"
        // reads as 15, not one and a half. A minus sign is kept, and other letters stay in so that
        // the parse below refuses them.
        for (char c : text)
            if (c == ',')
                sql += '.';
            else if (c != '.' && c != '%' && c != ' ' && c != '$' && c != 'R')
                sql += c;
        Platform::Rtl::TDecimal value;
        if (!Platform::Rtl::TDecimal::TryParse(sql, value) || DigitosSignificativos(value.ToString()) > 18)
            Invalido(AFieldName, text);
        return TValue(value);
    }
    case TGridFieldKind::Data:
    case TGridFieldKind::DataHora: {
        Platform::Rtl::TDateTime value;
        // A date-and-time column also takes a date alone; a plain date column refuses text that
        // carries a time.
        if (!ParseDate(text, AKind == TGridFieldKind::DataHora, value))
            Invalido(AFieldName, text);
        return TValue(value);
    }
    }
    return AValor;
}

// Writes a value straight into the statement, for callers of WhereSQL that pass no parameter list.
// Binary values have no literal here and end in the exception at the bottom.
std::string LiteralSQL(const TValue& AValor) {
    switch (AValor.Type()) {
    case TVarType::Null:
        return "NULL";
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Decimal:
        return AValor.AsString();
    case TVarType::Double: {
        const double d = AValor.AsDouble();
        // Infinity and NaN would print as words, which are not SQL numbers.
        if (!std::isfinite(d))
            throw Platform::Rtl::EConvertError("Valor numérico inválido");
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", d);
        return buf;
    }
    case TVarType::Boolean:
        return AValor.AsBoolean() ? "1" : "0";
    case TVarType::DateTime: {
        const auto p = Platform::Rtl::DecodeDateTime(AValor.AsDateTime());
        char buf[40];
        // A value at exactly midnight is written as a date alone: 5 March 2024 00:00 gives
        // '2024-03-05', and the same day at 08:15 gives '2024-03-05 08:15:00'.
        if (p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.Millisecond == 0)
            std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d'", p.Year, p.Month, p.Day);
        else
            std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d %02d:%02d:%02d'", p.Year, p.Month, p.Day, p.Hour,
                          p.Minute, p.Second);
        return buf;
    }
    case TVarType::String: {
        std::string out = "'";
        for (char c : AValor.AsString()) {
            // A quote inside the text is doubled so that it does not close the literal: D'Avila
            // becomes 'D''Avila'.
            if (c == '\'')
                out += '\'';
            out += c;
        }
        return out + "'";
    }
    case TVarType::Bytes:
        break;
    }
    throw Platform::Rtl::EConvertError("Valor binário não pode ser filtrado");
}

namespace {

// Builds the SQL of one condition. AIndex must differ between the conditions of a statement,
// because it goes into the parameter names. With a null AParams the values are written as literals
// instead.
std::string Condition(const RGridCondition& ACond, std::size_t AIndex, RGridSQL* AParams) {
    const RFiltroInfo& f = ACond.Filtro;
    // A column name cannot be bound as a parameter, so it is checked before it is joined into the
    // text.
    const std::string& field = Platform::Db::CheckPlainIdentifier(f.FieldName, "column");
    auto value = [&](std::size_t i) {
        const TValue v = NormalizarValor(f.Valor.at(i), ACond.Kind, f.FieldName);
        if (!AParams)
            return LiteralSQL(v);
        // Condition number and value position make the name unique: the second value of condition
        // 3 is GM_F3_1. The value is stored under the same name that the text refers to.
        const std::string name = "GM_F" + std::to_string(AIndex) + "_" + std::to_string(i);
        AParams->Params.emplace_back(name, v);
        return ":" + name;
    };
    using O = TOperadorCondicional;
    switch (f.OperadorCondicional) {
    case O::toEntre:
    case O::toNaoEntre:
        if (f.Valor.size() != 2)
            throw Platform::Rtl::EArgumentException("A range condition on " + field + " needs two values");
        return field + (f.OperadorCondicional == O::toEntre ? " BETWEEN " : " NOT BETWEEN ") + value(0) +
               " AND " + value(1);
    case O::toIn:
    case O::toNotIn: {
        // "IN ()" is not valid SQL, so an empty list becomes a constant: nothing is in it (1 = 0),
        // and everything is outside it (1 = 1).
        if (f.Valor.empty())
            return f.OperadorCondicional == O::toIn ? "1 = 0" : "1 = 1";
        std::string list;
        for (std::size_t i = 0; i < f.Valor.size(); ++i)
            list += (i ? ", " : "") + value(i);
        return field + (f.OperadorCondicional == O::toIn ? " IN (" : " NOT IN (") + list + ")";
    }
    default: {
        const std::string op = SqlComparison(f.OperadorCondicional);
        // The value is normalised before the null test, so blanks in a number column count as null
        // too. The test does not go through the lambda, so "is null" leaves no unused parameter
        // behind. Only the first value matters here.
        const bool isNull =
            f.Valor.empty() || NormalizarValor(f.Valor.front(), ACond.Kind, f.FieldName).IsNull();
        if (isNull && op == "=")
            return field + " is null";
        if (isNull && op == "<>")
            return field + " is not null";
        // An ordering or LIKE operator without a value is compared with NULL, which is never true
        // in SQL, so no row matches; value(0) would throw on the empty list.
        if (f.Valor.empty())
            return field + " " + op + " NULL";
        return field + " " + op + " " + value(0);
    }
    }
}

} // namespace

std::string WhereSQL(const std::vector<RGridCondition>& AConditions, RGridSQL* AParams) {
    return WhereSQL(AConditions, AParams, false);
}

std::string WhereSQL(const std::vector<RGridCondition>& AConditions, RGridSQL* AParams, bool AOu) {
    std::string where;
    for (std::size_t i = 0; i < AConditions.size(); ++i) {
        // Numbering starts at 1, so the first condition's parameter is GM_F1_0. A single condition
        // stands without parentheses; two give "(A = :GM_F1_0) AND (B = :GM_F2_0)".
        const std::string c = Condition(AConditions[i], i + 1, AParams);
        where += (i ? (AOu ? " OR " : " AND ") : "") + (AConditions.size() > 1 ? "(" + c + ")" : c);
    }
    // Joined by OR, the conditions stay one term beside the design condition around them.
    if (AOu && AConditions.size() > 1)
        where = "(" + where + ")";
    return where;
}

std::string WhereSQL(const std::vector<RGridCondition>& AFixas,
                     const std::vector<RGridCondition>& AConditions, RGridSQL* AParams, bool AOu) {
    if (AFixas.empty())
        return WhereSQL(AConditions, AParams, AOu);
    // The list's own conditions first, each a term of its own, then the clerk's as one term: joined by OR,
    // the clerk's can never reach past the list's.
    const std::size_t total = AFixas.size() + AConditions.size();
    // One counter runs through both lists, so the parameters of the second continue after those of
    // the first and no name is used twice.
    std::size_t n = 0;
    std::string where;
    for (const auto& f : AFixas) {
        const std::string c = Condition(f, ++n, AParams);
        where += (where.empty() ? "" : " AND ") + (total > 1 ? "(" + c + ")" : c);
    }
    // With one fixed condition and two from the clerk joined by OR, the result is "(A = :GM_F1_0)
    // AND ((B = :GM_F2_0) OR (C = :GM_F3_0))". Without the outer pair, AND would bind tighter and
    // rows matching C alone would come through.
    std::string clerk;
    for (std::size_t i = 0; i < AConditions.size(); ++i)
        clerk += (i ? (AOu ? " OR " : " AND ") : "") + ("(" + Condition(AConditions[i], ++n, AParams) + ")");
    if (AOu && AConditions.size() > 1)
        clerk = "(" + clerk + ")";
    if (!clerk.empty())
        where += " AND " + clerk;
    return where;
}

// The order of the list is the order of precedence. An empty list gives an empty text, for which
// FullSQL writes no "order by".
std::string OrderBySQL(const std::vector<RSortedColumn>& ASorted) {
    std::string order;
    for (const auto& s : ASorted) {
        if (!order.empty())
            order += ", ";
        order += Platform::Db::CheckPlainIdentifier(s.FieldName, "column");
        if (s.Descending)
            order += " DESC";
    }
    return order;
}

// Works on its own copy of the sorting. A column already sorted changes direction but keeps its
// place; a new one goes to the end. Sorting A, B with the orders B descending and C ascending
// gives A, B DESC, C.
std::vector<RSortedColumn> SortingWithOrders(std::vector<RSortedColumn> ASorted,
                                             const std::vector<ROrderInfo>& AOrders) {
    for (const auto& o : AOrders) {
        Platform::Db::CheckPlainIdentifier(o.Column, "column");
        const bool desc = o.Direction == TOrderDirection::odDescending;
        bool found = false;
        for (auto& s : ASorted)
            if (s.FieldName == o.Column) {
                s.Descending = desc;
                found = true;
            }
        if (!found)
            ASorted.push_back({o.Column, desc});
    }
    return ASorted;
}

std::string SortCaption(const std::string& AFieldName, const std::string& ADesignCaption,
                        const std::vector<RSortedColumn>& ASorted) {
    // The position is shown only when several columns sort, since a lone one needs no rank. The
    // second of two, captioned "Nome", becomes "2 : Nome"; unsorted columns keep their caption.
    if (ASorted.size() < 2)
        return ADesignCaption;
    for (std::size_t i = 0; i < ASorted.size(); ++i)
        if (ASorted[i].FieldName == AFieldName)
            return std::to_string(i + 1) + " : " + ADesignCaption;
    return ADesignCaption;
}

std::string FullSQL(const std::string& ABase, const std::string& AWhere, const std::string& AOrderBy) {
    if (TrimSql(ABase).empty())
        throw Platform::Rtl::Exception("FSQL está vazio em TViewManager.getSQL");
    // The base becomes a subquery, so the conditions and the order can name its computed or
    // aliased columns, and a where or group by of its own stays untouched. ABase must come without
    // a closing semicolon.
    std::string sql = "select * from (" + ABase + ")";
    if (!TrimSql(AWhere).empty())
        sql += " where " + AWhere;
    if (!TrimSql(AOrderBy).empty())
        sql += " order by " + AOrderBy;
    return sql;
}

std::optional<std::string> SummarySQL(const std::vector<RSummaryItem>& AItems, const std::string& AFullSQL) {
    std::string list;
    for (const auto& item : AItems) {
        // One item without a field or kind cancels the whole statement, even when the others are
        // complete. Otherwise each item gives one result column, in the order of AItems, so the
        // caller can match totals by position.
        if (item.FieldName.empty() || item.Kind == TSummaryKind::skNone)
            return std::nullopt;
        const char* fn = "";
        switch (item.Kind) {
        case TSummaryKind::skSum:
            fn = "SUM(";
            break;
        case TSummaryKind::skMin:
            fn = "MIN(";
            break;
        case TSummaryKind::skMax:
            fn = "MAX(";
            break;
        case TSummaryKind::skCount:
            fn = "COUNT(";
            break;
        case TSummaryKind::skAverage:
            fn = "AVG(";
            break;
        case TSummaryKind::skNone:
            break;
        }
        list += fn + Platform::Db::CheckPlainIdentifier(item.FieldName, "column") + "),";
    }
    if (list.empty())
        return std::nullopt;
    // Each item was added with a comma after it; the last comma has to go before "from".
    list.pop_back();
    return "select first 1 " + list + " from (" + AFullSQL + ")";
}

std::string ValueListSQL(const std::string& AFieldName, bool ADateField, const std::string& AFullSQL) {
    const std::string& f = Platform::Db::CheckPlainIdentifier(AFieldName, "column");
    // Casting to date folds all times of a day into one entry; without it, distinct would list
    // each moment separately. The order repeats the same cast because a distinct query can sort
    // only by what it selects.
    if (ADateField)
        return "select distinct cast(" + f + " as date) from (" + AFullSQL + ") where " + f +
               " is not null order by cast(" + f + " as date)";
    return "select distinct " + f + " from (" + AFullSQL + ") where " + f + " is not null order by " + f;
}

std::string LookupSQL(const std::string& AIdColumns, const std::string& ABaseSQL,
                      const std::string& ACondition, const std::string& AColumn) {
    std::string ids;
    std::size_t start = 0;
    while (true) {
        // Cuts the key columns at each bar: "ID | NOME" gives "ID, NOME". The last piece has no
        // bar after it, so npos is passed on as the length and takes the rest.
        const auto bar = AIdColumns.find('|', start);
        const std::string part =
            TrimSql(AIdColumns.substr(start, bar == std::string::npos ? bar : bar - start));
        ids += (ids.empty() ? "" : ", ") + Platform::Db::CheckPlainIdentifier(part, "column");
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    const std::string& column = Platform::Db::CheckPlainIdentifier(AColumn, "column");
    const std::string condition = TrimSql(ACondition);
    // The parentheses around the condition keep an OR inside it from bypassing the column match.
    // The parameter bears the column's own name, and the caller must bind the searched value under
    // it.
    if (!condition.empty())
        return "SELECT FIRST 1 " + ids + " FROM (" + ABaseSQL + ") WHERE (" + condition + ") AND (" + column +
               " = :" + column + ")";
    return "SELECT FIRST 1 " + ids + " FROM (" + ABaseSQL + ") WHERE (" + column + " = :" + column + ")";
}

RPopupGeometry PosicionarPopup(int AColumnsWidth, int AHeightExtra, int AEditX, int AEditY, int AEditWidth,
                               int AEditHeight, int AScreenWidth, int AScreenHeight) {
    RPopupGeometry g;
    g.ClientHeight = 200;
    // Columns 300 wide give a popup of 355; columns 900 wide give 700.
    g.ClientWidth = AColumnsWidth >= 700 ? 700 : AColumnsWidth + 55;
    g.X = AEditX;
    g.Y = AEditY;
    bool plain = false;
    // When it would pass the right edge of the screen, the popup is aligned to the edit's right
    // end instead, less 4. Screen 1000, edit at 800 and 150 wide, popup 355: X becomes 800 + 150 -
    // 355 - 4 = 591.
    if (g.ClientWidth + AEditX > AScreenWidth) {
        g.X = g.X + AEditWidth - g.ClientWidth - 4;
        plain = true;
    }
    // Opens below the edit when there is room, else above it with a gap of 6: on a screen 768
    // high, an edit at 600 puts the popup at 394. AHeightExtra counts in this test but not in the
    // position.
    if (g.ClientHeight + AHeightExtra + AEditY > AScreenHeight) {
        g.Y = g.Y - (g.ClientHeight + 6);
        plain = true;
    } else {
        g.Y = g.Y + AEditHeight + 2;
    }
    // Aligned to the right end, the popup may pass the left edge; then it is narrowed. Screen 500,
    // edit at 200 and 100 wide, popup 455: X is -159, and as 300 < 310 the popup runs from 0 with
    // width 296. Otherwise it starts at the edit and ends 4 before the screen's edge.
    if (g.X < 0) {
        g.X = AEditX;
        if (AScreenWidth - AEditX < AEditWidth + AEditX + 10) {
            g.ClientWidth = AEditWidth + AEditX - 4;
            g.X = 0;
        } else {
            g.ClientWidth = AScreenWidth - AEditX - 4;
        }
    }
    // Neither side holds the full height, so the larger one is used and the popup shortened to it.
    // Screen 300, edit at 150 and 20 high: 130 below is less than 150 above, so the popup starts
    // at 0 with height 144.
    if (g.Y < 0) {
        if (AScreenHeight - AEditY - AEditHeight < AEditY) {
            g.ClientHeight = AEditY - 6;
            g.Y = 0;
            plain = true;
        } else {
            g.Y = AEditY + AEditHeight + 2;
            g.ClientHeight = AScreenHeight - g.Y - 4;
        }
    }
    // The grip goes to the bottom right only when no overflow moved the popup, as that corner is
    // then the free one, opposite the edit.
    g.SizeGripBottomRight = !plain;
    return g;
}

} // namespace Zuv::Ui

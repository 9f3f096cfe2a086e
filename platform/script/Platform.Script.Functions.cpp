// The unit of standard functions: arithmetic, rounding, text, dates and the conversions between numbers and
// text, with the Brazilian formats of the run-time library. Texts are measured in characters (code points);
// dates are the run-time library's date-times, days since 1899-12-30, carried as reals.
#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>
#include "Platform.Rtl.DateTime.h"
#include "Platform.Rtl.Format.h"
#include "Platform.Rtl.Text.h"
#include "Platform.Script.Nodes.h"

namespace Platform::Script::Detail {

namespace {

// Every real result that might be infinite or NaN goes through here, so functions such as FSqrt
// and FExp need no domain checks of their own: sqrt(-1) gives NaN and exp(1000) gives infinity,
// and both end as the script's run-time error. The callers count on RunError not returning.
TVal Real(TPos pos, double d) {
    if (!std::isfinite(d))
        RunError(pos, "operação de ponto flutuante inválida");
    return TVal::Real(d);
}

// Accepts whatever IsNumber accepts and widens it to double; fn serves only to name the function
// in the message. Integers beyond 2^53 can lose digits here, which is why several functions handle
// Integer before calling it.
double Num(TPos pos, const TVal& v, const char* fn) {
    if (!v.IsNumber())
        RunError(pos,
                 std::string("argumento numérico esperado em '") + fn + "', encontrado " + KindName(v.K));
    return v.AsReal();
}

// Answers a reference to the text held by the value, not a copy, so it may be used only while the
// argument lives.
const std::string& Str(TPos pos, const TVal& v, const char* fn) {
    if (v.K != TKind::String)
        RunError(pos,
                 std::string("argumento de texto esperado em '") + fn + "', encontrado " + KindName(v.K));
    return *v.S;
}

// The condition is written in the negative so that NaN, for which both comparisons are false, is
// rejected too. Casting a double outside the range would be undefined behaviour, so the test must
// come before the cast.
std::int64_t ToInt(TPos pos, double d) {
    // The largest double below 2^63 still converts; anything above does not fit.
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0))
        RunError(pos, "valor fora da faixa de Integer");
    return static_cast<std::int64_t>(d);
}

// Lets a null argument pass through a function as a null result, ahead of any type check. It hides
// a return and expects the argument array to be called a, so it belongs at the top of a function
// body.
#define ZUV_NULL1                                                                                            \
    if (a[0].K == TKind::Null)                                                                               \
        return TVal();
// The same for two arguments; either one being null is enough. It reads a[1], so it suits only
// functions that are sure to receive two arguments.
#define ZUV_NULL2                                                                                            \
    if (a[0].K == TKind::Null || a[1].K == TKind::Null)                                                      \
        return TVal();

// An Integer is returned as it came, without the trip through double that could change large
// values. For reals, 2.5 gives 2 and 3.5 gives 4.
TVal FRound(TPos p, const TVal* a) {
    ZUV_NULL1
    if (a[0].K == TKind::Integer)
        return a[0];
    return TVal::Int(ToInt(p, std::nearbyint(Num(p, a[0], "Round")))); // ties to even in the default mode
}
// Drops the fraction toward zero, so -2.7 gives -2, and the result is an Integer; FInt does the
// same cut but answers a real.
TVal FTrunc(TPos p, const TVal* a) {
    ZUV_NULL1
    if (a[0].K == TKind::Integer)
        return a[0];
    return TVal::Int(ToInt(p, std::trunc(Num(p, a[0], "Trunc"))));
}
TVal FInt(TPos p, const TVal* a) {
    ZUV_NULL1 return Real(p, std::trunc(Num(p, a[0], "Int")));
}
// The fraction keeps the sign of the number: -2.75 minus its truncation -2 leaves -0.75.
TVal FFrac(TPos p, const TVal* a) {
    ZUV_NULL1
    double d = Num(p, a[0], "Frac");
    return Real(p, d - std::trunc(d));
}
TVal FAbs(TPos p, const TVal* a) {
    ZUV_NULL1
    if (a[0].K == TKind::Integer) {
        // The lowest 64-bit integer has no positive counterpart, so negating it would overflow.
        if (a[0].I == std::numeric_limits<std::int64_t>::min())
            RunError(p, "estouro de inteiro");
        return TVal::Int(a[0].I < 0 ? -a[0].I : a[0].I);
    }
    return Real(p, std::fabs(Num(p, a[0], "Abs")));
}
TVal FSqr(TPos p, const TVal* a) {
    ZUV_NULL1
    if (a[0].K == TKind::Integer) {
        std::int64_t r;
        // The builtin detects the overflow without performing undefined signed arithmetic;
        // 3037000500 is the first positive value whose square no longer fits.
        if (__builtin_mul_overflow(a[0].I, a[0].I, &r))
            RunError(p, "estouro de inteiro");
        return TVal::Int(r);
    }
    double d = Num(p, a[0], "Sqr");
    return Real(p, d * d);
}
TVal FSqrt(TPos p, const TVal* a) {
    ZUV_NULL1 return Real(p, std::sqrt(Num(p, a[0], "Sqrt")));
}
TVal FExp(TPos p, const TVal* a) {
    ZUV_NULL1 return Real(p, std::exp(Num(p, a[0], "Exp")));
}
TVal FLn(TPos p, const TVal* a) {
    ZUV_NULL1
    double d = Num(p, a[0], "Ln");
    if (d <= 0)
        RunError(p, "operação de ponto flutuante inválida");
    return Real(p, std::log(d));
}
TVal FPower(TPos p, const TVal* a) {
    ZUV_NULL2
    double x = Num(p, a[0], "Power"), y = Num(p, a[1], "Power");
    // Caught ahead of pow so that the script sees a division by zero rather than the general
    // message Real gives for an infinite result. A negative base with a fractional exponent yields
    // NaN and is left to Real.
    if (x == 0 && y < 0)
        RunError(p, "divisão por zero");
    return Real(p, std::pow(x, y));
}
// Two Integers are compared as integers and the result stays Integer. If either is a real, both
// are widened and the result is real, so Min(2, 3.5) answers 2 as a real.
TVal FMin(TPos p, const TVal* a) {
    ZUV_NULL2
    if (a[0].K == TKind::Integer && a[1].K == TKind::Integer)
        return a[0].I <= a[1].I ? a[0] : a[1];
    double x = Num(p, a[0], "Min"), y = Num(p, a[1], "Min");
    return TVal::Real(x <= y ? x : y);
}
TVal FMax(TPos p, const TVal* a) {
    ZUV_NULL2
    if (a[0].K == TKind::Integer && a[1].K == TKind::Integer)
        return a[0].I >= a[1].I ? a[0] : a[1];
    double x = Num(p, a[0], "Max"), y = Num(p, a[1], "Max");
    return TVal::Real(x >= y ? x : y);
}
TVal FPi(TPos, const TVal*) {
    return TVal::Real(3.14159265358979323846);
}
TVal FIntToStr(TPos p, const TVal* a) {
    ZUV_NULL1
    if (a[0].K != TKind::Integer)
        RunError(p, std::string("argumento Integer esperado em 'IntToStr', encontrado ") + KindName(a[0].K));
    return TVal::Str(std::to_string(a[0].I));
}
TVal FFloatToStr(TPos p, const TVal* a) {
    ZUV_NULL1 return TVal::Str(RealToText(Num(p, a[0], "FloatToStr")));
}
TVal FStrToFloat(TPos p, const TVal* a) {
    ZUV_NULL1
    const std::string& s = Str(p, a[0], "StrToFloat");
    double d = 0;
    // The finiteness test stops a text that converts to infinity or NaN from entering the script
    // as a value.
    if (!Platform::Rtl::TryStrToFloat(s, d) || !std::isfinite(d))
        RunError(p, "'" + s.substr(0, 100) + "' não é um valor de ponto flutuante válido");
    return TVal::Real(d);
}
// Decimal or "$" hexadecimal, with a sign and leading blanks, within 64 bits.
bool ParseInteger(const std::string& s, std::int64_t& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    // The sign is read here because from_chars, parsing into an unsigned number, accepts none. It
    // comes before the "$", so "-$10" is -16.
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    }
    std::uint64_t u = 0;
    auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), u, base);
    // The whole text must be consumed, so "12a" and trailing blanks fail. The magnitude may reach
    // 2^63 only with a minus sign, which lets the lowest Integer be read; a hexadecimal text has
    // the same limits, so "$FFFFFFFFFFFFFFFF" is refused rather than read as -1.
    bool ok = ec == std::errc() && end == s.data() + s.size() && end != s.data() + i &&
              u <= (negative ? 9223372036854775808ull : 9223372036854775807ull);
    // The caller's variable is written only on success. Negation is done in unsigned arithmetic,
    // where 2^63 wraps to itself instead of overflowing.
    if (ok)
        value = negative ? static_cast<std::int64_t>(0 - u) : static_cast<std::int64_t>(u);
    return ok;
}
TVal FStrToInt(TPos p, const TVal* a) {
    ZUV_NULL1
    const std::string& s = Str(p, a[0], "StrToInt");
    std::int64_t value = 0;
    if (!ParseInteger(s, value))
        RunError(p, "'" + s.substr(0, 100) + "' não é um valor inteiro válido");
    return TVal::Int(value);
}
// The default is type-checked only when the text fails to parse, so a default of another kind goes
// unnoticed while the text is valid. A null default, however, makes the result null even then.
TVal FStrToIntDef(TPos p, const TVal* a) {
    ZUV_NULL2
    const std::string& s = Str(p, a[0], "StrToIntDef");
    std::int64_t value = 0;
    if (ParseInteger(s, value))
        return TVal::Int(value);
    if (a[1].K != TKind::Integer)
        RunError(p,
                 std::string("argumento Integer esperado em 'StrToIntDef', encontrado ") + KindName(a[1].K));
    return a[1];
}
TVal FFormatFloat(TPos p, const TVal* a) {
    ZUV_NULL2
    const std::string& pattern = Str(p, a[0], "FormatFloat");
    double d = Num(p, a[1], "FormatFloat");
    try {
        std::string r = Platform::Rtl::FormatFloat(pattern, d);
        if (r.size() > MaxStringLength)
            RunError(p, "texto longo demais");
        return TVal::Str(std::move(r));
    } catch (const EScriptRuntimeError&) {
        // This clause has to precede the general one: a script error raised inside the block, such
        // as the length check, keeps its own message instead of being reported as an invalid
        // format.
        throw;
    } catch (const std::exception& e) {
        RunError(p, std::string("formato inválido em 'FormatFloat': ") + e.what());
    }
}
// Has no null shortcut, unlike most conversions here: a null value is handed to VarToStr like any
// other.
TVal FVarToStr(TPos, const TVal* a) {
    return TVal::Str(VarToStr(ToValue(a[0])));
}
TVal FVarIsNull(TPos, const TVal* a) {
    return TVal::Bool(a[0].K == TKind::Null);
}

// ---- trigonometry and ordinals ----

TVal FSin(TPos p, const TVal* a) {
    ZUV_NULL1 return Real(p, std::sin(Num(p, a[0], "Sin")));
}
TVal FCos(TPos p, const TVal* a) {
    ZUV_NULL1 return Real(p, std::cos(Num(p, a[0], "Cos")));
}
TVal FArcTan(TPos p, const TVal* a) {
    ZUV_NULL1 return Real(p, std::atan(Num(p, a[0], "ArcTan")));
}

// Strict where Num is lenient: a real is refused even when it holds a whole number such as 2.0.
std::int64_t Integer(TPos p, const TVal& v, const char* fn) {
    if (v.K != TKind::Integer)
        RunError(p, std::string("argumento Integer esperado em '") + fn + "', encontrado " + KindName(v.K));
    return v.I;
}

// Testing the lowest bit also works for negative numbers, whereas the remainder of -3 by 2 would
// be -1.
TVal FOdd(TPos p, const TVal* a) {
    ZUV_NULL1 return TVal::Bool((Integer(p, a[0], "Odd") & 1) != 0);
}

// Inc(x[, n]) and Dec(x[, n]) answer the variable's new value; the compiler stores it.
TVal Step(TPos p, const TVal* a, int n, const char* fn, bool up) {
    if (a[0].K == TKind::Null)
        return TVal();
    const std::int64_t x = Integer(p, a[0], fn);
    std::int64_t by = 1;
    if (n > 1) {
        if (a[1].K == TKind::Null)
            return TVal();
        by = Integer(p, a[1], fn);
    }
    // Subtraction has its own builtin rather than adding the negated step, because the lowest
    // Integer cannot be negated.
    std::int64_t r;
    if (up ? __builtin_add_overflow(x, by, &r) : __builtin_sub_overflow(x, by, &r))
        RunError(p, "estouro de inteiro");
    return TVal::Int(r);
}
TVal FInc(TPos p, const TVal* a, int n) {
    return Step(p, a, n, "Inc", true);
}
TVal FDec(TPos p, const TVal* a, int n) {
    return Step(p, a, n, "Dec", false);
}

// ---- text, by characters ----

// Byte offsets where the characters of a UTF-8 text begin, and its size at the end.
std::vector<std::size_t> CharStarts(const std::string& s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

// Characters from..from+count-1 (0-based, clipped to the text).
std::string Chars(const std::string& s, const std::vector<std::size_t>& starts, std::int64_t from,
                  std::int64_t count) {
    // from is clipped first, then count against what remains, so from + count stays within the
    // list and cannot overflow even for huge arguments.
    const auto length = static_cast<std::int64_t>(starts.size()) - 1;
    from = std::clamp<std::int64_t>(from, 0, length);
    count = std::clamp<std::int64_t>(count, 0, length - from);
    return s.substr(starts[static_cast<std::size_t>(from)],
                    starts[static_cast<std::size_t>(from + count)] - starts[static_cast<std::size_t>(from)]);
}

// Used where a result can be longer than its inputs; Copy and Delete can only shorten a text and
// skip the check.
TVal Text(TPos p, std::string s) {
    if (s.size() > MaxStringLength)
        RunError(p, "texto longo demais");
    return TVal::Str(std::move(s));
}

TVal FLength(TPos p, const TVal* a) {
    ZUV_NULL1
    return TVal::Int(static_cast<std::int64_t>(Platform::Rtl::Utf8Length(Str(p, a[0], "Length"))));
}
// Copy(s, index, count): index 1 is the first character; an index below 1 counts as 1.
TVal FCopy(TPos p, const TVal* a, int) {
    if (a[0].K == TKind::Null || a[1].K == TKind::Null || a[2].K == TKind::Null)
        return TVal();
    const std::string& s = Str(p, a[0], "Copy");
    const std::int64_t index = Integer(p, a[1], "Copy"), count = Integer(p, a[2], "Copy");
    const auto starts = CharStarts(s);
    // The index is raised to 1 before 1 is subtracted, so even the lowest Integer does not
    // overflow. Copy("ação", 2, 2) asks for two characters from offset 1 and gives "çã".
    return TVal::Str(Chars(s, starts, std::max<std::int64_t>(index, 1) - 1, count));
}
// Pos(sub, s): the character where sub first starts, 0 when it does not occur (or is empty).
TVal FPos(TPos p, const TVal* a) {
    ZUV_NULL2
    const std::string& sub = Str(p, a[0], "Pos");
    const std::string& s = Str(p, a[1], "Pos");
    // An empty sub is singled out because find would report it at offset 0, which would become
    // position 1.
    const std::size_t at = sub.empty() ? std::string::npos : s.find(sub);
    if (at == std::string::npos)
        return TVal::Int(0);
    // find answers a byte offset, so the characters before it are counted. For "ã" in "ação" the
    // offset is 3, the bytes before it hold 2 characters, and the answer is 3.
    return TVal::Int(static_cast<std::int64_t>(Platform::Rtl::Utf8Length(std::string_view(s).substr(0, at))) +
                     1);
}
// Delete(s, index, count): an index outside the text leaves it as it is.
TVal FDelete(TPos p, const TVal* a, int) {
    if (a[0].K == TKind::Null)
        return TVal();
    const std::string& s = Str(p, a[0], "Delete");
    const std::int64_t index = Integer(p, a[1], "Delete"), count = Integer(p, a[2], "Delete");
    const auto starts = CharStarts(s);
    const auto length = static_cast<std::int64_t>(starts.size()) - 1;
    // Unlike Copy, an index below 1 is not moved to the start: the text comes back unchanged.
    if (index < 1 || index > length || count <= 0)
        return a[0];
    // Joins what lies before and after the removed stretch: for "abcdef", 2, 3 these are "a" and
    // "ef". Passing length as the last count means "to the end", since Chars clips it.
    return TVal::Str(Chars(s, starts, 0, index - 1) + Chars(s, starts, index - 1 + count, length));
}
// Insert(source, s, index): below 1 inserts at the start, beyond the end appends.
TVal FInsert(TPos p, const TVal* a, int) {
    // A null source or text counts as empty here, so inserting into a null variable works; the
    // index must still be an Integer.
    const std::string source = a[0].K == TKind::Null ? std::string() : Str(p, a[0], "Insert");
    const std::string s = a[1].K == TKind::Null ? std::string() : Str(p, a[1], "Insert");
    const std::int64_t index = Integer(p, a[2], "Insert");
    const auto starts = CharStarts(s);
    const auto length = static_cast<std::int64_t>(starts.size()) - 1;
    // Turns the 1-based index into a 0-based offset from 0 to length, clamping before subtracting.
    // In "abc", index 2 gives 1 and index 10 gives 3, which appends.
    const std::int64_t at = std::clamp<std::int64_t>(index, 1, length + 1) - 1;
    return Text(p, Chars(s, starts, 0, at) + source + Chars(s, starts, at, length));
}
TVal FTrim(TPos p, const TVal* a) {
    ZUV_NULL1 return TVal::Str(Platform::Rtl::Trim(Str(p, a[0], "Trim")));
}
TVal FUpperCase(TPos p, const TVal* a) {
    ZUV_NULL1 return TVal::Str(Platform::Rtl::UpperCase(Str(p, a[0], "UpperCase")));
}
TVal FLowerCase(TPos p, const TVal* a) {
    ZUV_NULL1 return TVal::Str(Platform::Rtl::LowerCase(Str(p, a[0], "LowerCase")));
}

// ---- Format(pattern, [values]) ----

// Digits of a non-negative fixed text ("1234,50") grouped by thousands.
std::string Grouped(const std::string& fixed) {
    const std::size_t comma = fixed.find(',');
    const std::string whole = fixed.substr(0, comma);
    std::string out;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A point goes before a digit when the digits left are a multiple of three, but never
        // before the first: "1234567,50" becomes "1.234.567,50" and "123" stays as it is. A minus
        // sign would be counted as a digit, hence the demand for non-negative text.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += '.';
        out += whole[i];
    }
    return comma == std::string::npos ? out : out + fixed.substr(comma);
}

// The largest double has 309 digits before the decimal point; with a sign, the point and the 18
// decimals the callers allow at most, the text fits in the buffer.
std::string Fixed(double d, int decimals) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, d);
    std::string r = buffer;
    for (char& c : r)
        if (c == '.')
            c = ',';
    return r;
}

// "1,2345E+003": the mantissa with digits significant digits, the exponent with a sign and at least 3 digits.
std::string Scientific(double d, int digits) {
    char buffer[64];
    // One significant digit stands before the point, so the precision is digits - 1, and zero
    // digits count as one.
    std::snprintf(buffer, sizeof buffer, "%.*E", std::max(digits, 1) - 1, d);
    std::string r = buffer;
    const std::size_t e = r.find('E');
    // printf writes at least two exponent digits, so "E+03" is split into the sign at e + 1 and
    // "03" after it, which is then padded to "003".
    std::string mantissa = r.substr(0, e), exponent = r.substr(e + 2);
    for (char& c : mantissa)
        if (c == '.')
            c = ',';
    while (exponent.size() < 3)
        exponent.insert(0, "0");
    return mantissa + "E" + r[e + 1] + exponent;
}

// Copies the pattern to the output, replacing each directive by the next value. a[0] is the
// pattern and the values are a[1] to a[n-1]. Values beyond those the pattern uses are ignored,
// while a directive without a value is an error.
TVal FFormat(TPos p, const TVal* a, int n) {
    ZUV_NULL1
    const std::string& pattern = Str(p, a[0], "Format");
    // Never returns normally, since RunError throws; the code after each call relies on that. The
    // return type merely lets it be declared as answering a value.
    const auto invalid = [&](const std::string& why) -> TVal {
        RunError(p, "formato inválido em 'Format': " + why);
    };
    std::string out;
    int next = 1;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
            continue;
        }
        if (++i >= pattern.size())
            invalid("'%' no fim do formato");
        if (pattern[i] == '%') {
            out += '%';
            continue;
        }
        // [index ":"] ["-"] [width] ["." precision] type
        const auto number = [&](int& value) {
            bool any = false;
            value = 0;
            while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
                value = std::min(value * 10 + (pattern[i++] - '0'), 1 << 16);
                any = true;
            }
            return any;
        };
        int first = 0, width = -1, precision = -1;
        const std::size_t start = i;
        // Leading digits may be an index or a width, and only the colon decides. With "%2:s",
        // first is 2 and next becomes 3, the third value, since indexes count from 0; later
        // directives continue from there. With "%5d" there is no colon, so i goes back and the 5
        // is read again as the width.
        if (number(first) && i < pattern.size() && pattern[i] == ':') {
            next = first + 1;
            ++i;
        } else {
            i = start;
        }
        bool left = false;
        if (i < pattern.size() && pattern[i] == '-') {
            left = true;
            ++i;
        }
        // number leaves 0 when it finds no digits, so the mark for "not given" has to be restored.
        if (!number(width))
            width = -1;
        if (i < pattern.size() && pattern[i] == '.') {
            ++i;
            // A point without digits means precision 0, which differs from -1, where each type
            // applies its own default.
            if (!number(precision))
                precision = 0;
        }
        if (i >= pattern.size())
            invalid("diretiva incompleta");
        // Types are accepted in either case. The cast to unsigned char is needed because tolower
        // is undefined for negative values, which the bytes of accented characters can be.
        const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
        if (next >= n)
            invalid("faltam argumentos");
        const TVal& v = a[next++];
        std::string text;
        const auto number_value = [&]() {
            if (!v.IsNumber())
                invalid(std::string("'%") + pattern[i] + "' requer um número, encontrado " + KindName(v.K));
            return v.AsReal();
        };
        switch (type) {
        case 'd':
        case 'u': {
            if (v.K != TKind::Integer)
                invalid(std::string("'%") + pattern[i] + "' requer um Integer, encontrado " + KindName(v.K));
            const bool negative = v.I < 0;
            // The sign is cut from the text instead of negating the number, which would overflow
            // for the lowest Integer. It is put back after the zeros, so -42 with precision 5
            // gives "-00042".
            std::string digits = negative ? std::to_string(v.I).substr(1) : std::to_string(v.I);
            if (precision > 0 && static_cast<int>(digits.size()) < precision)
                digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
            text = (negative ? "-" : "") + digits;
            break;
        }
        case 'x': {
            if (v.K != TKind::Integer)
                invalid(std::string("'%x' requer um Integer, encontrado ") + KindName(v.K));
            char buffer[32];
            // Negative numbers appear in two's complement over 64 bits: -1 gives sixteen Fs.
            std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(v.I));
            text = buffer;
            if (precision > 0 && static_cast<int>(text.size()) < precision)
                text.insert(0, static_cast<std::size_t>(precision) - text.size(), '0');
            break;
        }
        case 's':
            text = v.K == TKind::String ? v.Text() : VarToStr(ToValue(v));
            // Precision is a maximum length here, counted in characters, so an accented letter is
            // not cut in half.
            if (precision >= 0)
                text = Platform::Rtl::Utf8Left(text, static_cast<std::size_t>(precision));
            break;
        case 'f':
            text = Fixed(number_value(), precision < 0 ? 2 : std::min(precision, 18));
            break;
        case 'n':
        case 'm': {
            const double d = number_value();
            const std::string body =
                Grouped(Fixed(std::fabs(d), precision < 0 ? 2 : std::min(precision, 18)));
            // The sign is decided on the rounded text: -0.001 with two decimals becomes "0,00" and
            // gets no minus. Grouped receives the absolute value, and the sign goes before the
            // currency symbol, as in "-R$ 1.234,50".
            const bool negative = d < 0 && body.find_first_not_of("0.,") != std::string::npos;
            text = std::string(negative ? "-" : "") + (type == 'm' ? "R$ " : "") + body;
            break;
        }
        case 'e':
            text = Scientific(number_value(), precision < 0 ? 15 : std::min(precision, 18));
            break;
        case 'g': {
            const double d = number_value();
            // With no precision, or 15 and above, the text is the one FloatToStr gives; lower
            // values limit the significant digits through printf's %G.
            if (precision < 0 || precision >= 15) {
                text = RealToText(d);
            } else {
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "%.*G", std::max(precision, 1), d);
                text = buffer;
                for (char& c : text)
                    if (c == '.')
                        c = ',';
            }
            break;
        }
        default:
            invalid(std::string("tipo '") + pattern[i] + "' desconhecido");
        }
        // Width is measured in characters, not bytes, so columns with accented text still line up.
        // A text longer than the width is not cut.
        const auto length = static_cast<int>(Platform::Rtl::Utf8Length(text));
        if (width > length) {
            const std::string pad(static_cast<std::size_t>(width - length), ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
        // Checked after each directive, so a pattern with many wide fields stops soon after
        // passing the limit instead of building the whole text first.
        if (out.size() > MaxStringLength)
            RunError(p, "texto longo demais");
    }
    return TVal::Str(std::move(out));
}

// ---- dates ----

// A run-time library call whose conversion error becomes the script's run-time error.
template <class F> TVal Guarded(TPos p, F f) {
    try {
        return f();
    } catch (const EScriptRuntimeError&) {
        throw;
    } catch (const std::exception& e) {
        RunError(p, e.what());
    }
}

Platform::Rtl::TDateTime DateArg(TPos p, const TVal& v, const char* fn) {
    return Platform::Rtl::TDateTime(Num(p, v, fn));
}

TVal FDate(TPos, const TVal*) {
    return TVal::Real(Platform::Rtl::Today().Value());
}
TVal FNow(TPos, const TVal*) {
    return TVal::Real(Platform::Rtl::Now().Value());
}
TVal FDateToStr(TPos p, const TVal* a) {
    ZUV_NULL1
    return Guarded(p, [&] { return TVal::Str(Platform::Rtl::DateToStr(DateArg(p, a[0], "DateToStr"))); });
}
TVal FStrToDate(TPos p, const TVal* a) {
    ZUV_NULL1
    const std::string& s = Str(p, a[0], "StrToDate");
    Platform::Rtl::TDateTime d;
    if (!Platform::Rtl::TryStrToDate(s, d))
        RunError(p, "'" + s.substr(0, 100) + "' não é uma data válida");
    return TVal::Real(d.Value());
}
TVal FYearOf(TPos p, const TVal* a) {
    ZUV_NULL1
    return Guarded(p, [&] { return TVal::Int(Platform::Rtl::YearOf(DateArg(p, a[0], "YearOf"))); });
}
TVal FMonthOf(TPos p, const TVal* a) {
    ZUV_NULL1
    return Guarded(p, [&] { return TVal::Int(Platform::Rtl::MonthOf(DateArg(p, a[0], "MonthOf"))); });
}
TVal FDayOf(TPos p, const TVal* a) {
    ZUV_NULL1
    return Guarded(p, [&] { return TVal::Int(Platform::Rtl::DayOf(DateArg(p, a[0], "DayOf"))); });
}
TVal FIncMonth(TPos p, const TVal* a, int n) {
    // A missing second argument means one month, but a null one is an error, as only the date is
    // tested for null.
    ZUV_NULL1
    const std::int64_t months = n > 1 ? Integer(p, a[1], "IncMonth") : 1;
    // Bounds the count before it is narrowed to int, so the cast cannot change it.
    if (months < -120000 || months > 120000)
        RunError(p, "valor fora da faixa de datas");
    return Guarded(p, [&] {
        return TVal::Real(
            Platform::Rtl::IncMonth(DateArg(p, a[0], "IncMonth"), static_cast<int>(months)).Value());
    });
}

// ---- rounding at a power of ten ----

int Digit(TPos p, const TVal& v, const char* fn) {
    const std::int64_t d = Integer(p, v, fn);
    if (d < -37 || d > 37)
        RunError(p, std::string("dígito fora da faixa em '") + fn + "'");
    return static_cast<int>(d);
}
TVal FRoundTo(TPos p, const TVal* a) {
    ZUV_NULL2
    return Real(p, Platform::Rtl::RoundTo(Num(p, a[0], "RoundTo"), Digit(p, a[1], "RoundTo")));
}
TVal FSimpleRoundTo(TPos p, const TVal* a, int n) {
    // Without a second argument the rounding is at 10^-2, that is, to hundredths.
    ZUV_NULL1
    const int digit = n > 1 ? Digit(p, a[1], "SimpleRoundTo") : -2;
    return Real(p, Platform::Rtl::SimpleRoundTo(Num(p, a[0], "SimpleRoundTo"), digit));
}

} // namespace

const std::vector<TBuiltin>& Builtins() {
    // Built once, on the first call, and shared afterwards, so the reference stays valid. In the
    // longer rows the figure before the function is the least number of arguments, matching the n
    // > 1 tests, and the one after it is the position of the variable that receives the result: 0
    // for Inc, 1 for Insert, whose text comes second. Format takes its pattern and up to 64
    // values. A new function that reads optional arguments must check n.
    static const std::vector<TBuiltin> list = {
        {"Round", 1, FRound},
        {"Trunc", 1, FTrunc},
        {"Int", 1, FInt},
        {"Frac", 1, FFrac},
        {"Abs", 1, FAbs},
        {"Sqr", 1, FSqr},
        {"Sqrt", 1, FSqrt},
        {"Exp", 1, FExp},
        {"Ln", 1, FLn},
        {"Power", 2, FPower},
        {"Min", 2, FMin},
        {"Max", 2, FMax},
        {"Pi", 0, FPi},
        {"IntToStr", 1, FIntToStr},
        {"FloatToStr", 1, FFloatToStr},
        {"StrToFloat", 1, FStrToFloat},
        {"StrToInt", 1, FStrToInt},
        {"FormatFloat", 2, FFormatFloat},
        {"VarToStr", 1, FVarToStr},
        {"VarIsNull", 1, FVarIsNull},
        {"Sin", 1, FSin},
        {"Cos", 1, FCos},
        {"ArcTan", 1, FArcTan},
        {"Odd", 1, FOdd},
        {"Length", 1, FLength},
        {"Pos", 2, FPos},
        {"Trim", 1, FTrim},
        {"UpperCase", 1, FUpperCase},
        {"LowerCase", 1, FLowerCase},
        {"StrToIntDef", 2, FStrToIntDef},
        {"Date", 0, FDate},
        {"Now", 0, FNow},
        {"DateToStr", 1, FDateToStr},
        {"StrToDate", 1, FStrToDate},
        {"YearOf", 1, FYearOf},
        {"MonthOf", 1, FMonthOf},
        {"DayOf", 1, FDayOf},
        {"RoundTo", 2, FRoundTo},
        // optional arguments, lists of values and procedures that change a variable
        {"Inc", 2, nullptr, 1, FInc, 0},
        {"Dec", 2, nullptr, 1, FDec, 0},
        {"Copy", 3, nullptr, 3, FCopy},
        {"Delete", 3, nullptr, 3, FDelete, 0},
        {"Insert", 3, nullptr, 3, FInsert, 1},
        {"Format", 1 + 64, nullptr, 1, FFormat, -1, true},
        {"IncMonth", 2, nullptr, 1, FIncMonth},
        {"SimpleRoundTo", 2, nullptr, 1, FSimpleRoundTo},
    };
    return list;
}

} // namespace Platform::Script::Detail

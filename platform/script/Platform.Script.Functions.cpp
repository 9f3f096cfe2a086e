// The unit of standard functions: arithmetic, rounding and the conversions between numbers and text.
#include <charconv>
#include <cmath>
#include <limits>
#include "Platform.Rtl.Format.h"
#include "Platform.Script.Nodes.h"

namespace Platform::Script::Detail {

namespace {

TVal Real(TPos pos, double d) {
    if (!std::isfinite(d)) RunError(pos, "operação de ponto flutuante inválida");
    return TVal::Real(d);
}

double Num(TPos pos, const TVal& v, const char* fn) {
    if (!v.IsNumber()) RunError(pos, std::string("argumento numérico esperado em '") + fn + "', encontrado " + KindName(v.K));
    return v.AsReal();
}

const std::string& Str(TPos pos, const TVal& v, const char* fn) {
    if (v.K != TKind::String) RunError(pos, std::string("argumento de texto esperado em '") + fn + "', encontrado " + KindName(v.K));
    return *v.S;
}

std::int64_t ToInt(TPos pos, double d) {
    // The largest double below 2^63 still converts; anything above does not fit.
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) RunError(pos, "valor fora da faixa de Integer");
    return static_cast<std::int64_t>(d);
}

#define ZUV_NULL1 if (a[0].K == TKind::Null) return TVal();
#define ZUV_NULL2 if (a[0].K == TKind::Null || a[1].K == TKind::Null) return TVal();

TVal FRound(TPos p, const TVal* a) {
    ZUV_NULL1
    if (a[0].K == TKind::Integer) return a[0];
    return TVal::Int(ToInt(p, std::nearbyint(Num(p, a[0], "Round"))));   // ties to even in the default mode
}
TVal FTrunc(TPos p, const TVal* a) {
    ZUV_NULL1
    if (a[0].K == TKind::Integer) return a[0];
    return TVal::Int(ToInt(p, std::trunc(Num(p, a[0], "Trunc"))));
}
TVal FInt(TPos p, const TVal* a) { ZUV_NULL1 return Real(p, std::trunc(Num(p, a[0], "Int"))); }
TVal FFrac(TPos p, const TVal* a) {
    ZUV_NULL1
    double d = Num(p, a[0], "Frac");
    return Real(p, d - std::trunc(d));
}
TVal FAbs(TPos p, const TVal* a) {
    ZUV_NULL1
    if (a[0].K == TKind::Integer) {
        if (a[0].I == std::numeric_limits<std::int64_t>::min()) RunError(p, "estouro de inteiro");
        return TVal::Int(a[0].I < 0 ? -a[0].I : a[0].I);
    }
    return Real(p, std::fabs(Num(p, a[0], "Abs")));
}
TVal FSqr(TPos p, const TVal* a) {
    ZUV_NULL1
    if (a[0].K == TKind::Integer) {
        std::int64_t r;
        if (__builtin_mul_overflow(a[0].I, a[0].I, &r)) RunError(p, "estouro de inteiro");
        return TVal::Int(r);
    }
    double d = Num(p, a[0], "Sqr");
    return Real(p, d * d);
}
TVal FSqrt(TPos p, const TVal* a) { ZUV_NULL1 return Real(p, std::sqrt(Num(p, a[0], "Sqrt"))); }
TVal FExp(TPos p, const TVal* a) { ZUV_NULL1 return Real(p, std::exp(Num(p, a[0], "Exp"))); }
TVal FLn(TPos p, const TVal* a) {
    ZUV_NULL1
    double d = Num(p, a[0], "Ln");
    if (d <= 0) RunError(p, "operação de ponto flutuante inválida");
    return Real(p, std::log(d));
}
TVal FPower(TPos p, const TVal* a) {
    ZUV_NULL2
    double x = Num(p, a[0], "Power"), y = Num(p, a[1], "Power");
    if (x == 0 && y < 0) RunError(p, "divisão por zero");
    return Real(p, std::pow(x, y));
}
TVal FMin(TPos p, const TVal* a) {
    ZUV_NULL2
    if (a[0].K == TKind::Integer && a[1].K == TKind::Integer) return a[0].I <= a[1].I ? a[0] : a[1];
    double x = Num(p, a[0], "Min"), y = Num(p, a[1], "Min");
    return TVal::Real(x <= y ? x : y);
}
TVal FMax(TPos p, const TVal* a) {
    ZUV_NULL2
    if (a[0].K == TKind::Integer && a[1].K == TKind::Integer) return a[0].I >= a[1].I ? a[0] : a[1];
    double x = Num(p, a[0], "Max"), y = Num(p, a[1], "Max");
    return TVal::Real(x >= y ? x : y);
}
TVal FPi(TPos, const TVal*) { return TVal::Real(3.14159265358979323846); }
TVal FIntToStr(TPos p, const TVal* a) {
    ZUV_NULL1
    if (a[0].K != TKind::Integer) RunError(p, std::string("argumento Integer esperado em 'IntToStr', encontrado ") + KindName(a[0].K));
    return TVal::Str(std::to_string(a[0].I));
}
TVal FFloatToStr(TPos p, const TVal* a) { ZUV_NULL1 return TVal::Str(RealToText(Num(p, a[0], "FloatToStr"))); }
TVal FStrToFloat(TPos p, const TVal* a) {
    ZUV_NULL1
    const std::string& s = Str(p, a[0], "StrToFloat");
    double d = 0;
    if (!Platform::Rtl::TryStrToFloat(s, d) || !std::isfinite(d))
        RunError(p, "'" + s.substr(0, 100) + "' não é um valor de ponto flutuante válido");
    return TVal::Real(d);
}
TVal FStrToInt(TPos p, const TVal* a) {
    ZUV_NULL1
    const std::string& s = Str(p, a[0], "StrToInt");
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') { base = 16; ++i; }
    std::uint64_t u = 0;
    auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), u, base);
    bool ok = ec == std::errc() && end == s.data() + s.size() && end != s.data() + i &&
              u <= (negative ? 9223372036854775808ull : 9223372036854775807ull);
    if (!ok) RunError(p, "'" + s.substr(0, 100) + "' não é um valor inteiro válido");
    return TVal::Int(negative ? static_cast<std::int64_t>(0 - u) : static_cast<std::int64_t>(u));
}
TVal FFormatFloat(TPos p, const TVal* a) {
    ZUV_NULL2
    const std::string& pattern = Str(p, a[0], "FormatFloat");
    double d = Num(p, a[1], "FormatFloat");
    try {
        std::string r = Platform::Rtl::FormatFloat(pattern, d);
        if (r.size() > MaxStringLength) RunError(p, "texto longo demais");
        return TVal::Str(std::move(r));
    } catch (const EScriptRuntimeError&) {
        throw;
    } catch (const std::exception& e) {
        RunError(p, std::string("formato inválido em 'FormatFloat': ") + e.what());
    }
}
TVal FVarToStr(TPos, const TVal* a) { return TVal::Str(VarToStr(ToValue(a[0]))); }
TVal FVarIsNull(TPos, const TVal* a) { return TVal::Bool(a[0].K == TKind::Null); }

}

const std::vector<TBuiltin>& Builtins() {
    static const std::vector<TBuiltin> list = {
        {"Round", 1, FRound},           {"Trunc", 1, FTrunc},       {"Int", 1, FInt},
        {"Frac", 1, FFrac},             {"Abs", 1, FAbs},           {"Sqr", 1, FSqr},
        {"Sqrt", 1, FSqrt},             {"Exp", 1, FExp},           {"Ln", 1, FLn},
        {"Power", 2, FPower},           {"Min", 2, FMin},           {"Max", 2, FMax},
        {"Pi", 0, FPi},                 {"IntToStr", 1, FIntToStr}, {"FloatToStr", 1, FFloatToStr},
        {"StrToFloat", 1, FStrToFloat}, {"StrToInt", 1, FStrToInt}, {"FormatFloat", 2, FFormatFloat},
        {"VarToStr", 1, FVarToStr},     {"VarIsNull", 1, FVarIsNull},
    };
    return list;
}

}

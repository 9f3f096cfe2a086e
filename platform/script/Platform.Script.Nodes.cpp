// Evaluation of the compiled tree: operators with Null propagation, statements, and checked arithmetic.
#include "Platform.Script.Nodes.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include "Platform.Rtl.Format.h"

namespace Platform::Script::Detail {

// Builds the nodes of a compiled script and runs them. The Make functions choose a node class from
// the operator and from the kinds known for the operands. An expression then gives a general value
// through Eval, or, where its kind is known to be Integer or Real, a bare number through Int or
// Real with a flag that is false for Null. Statements run through Exec and hand back a flow that
// blocks pass up and loops act on. The frame given to each call carries the slots, the current
// locals, the step count and the call depth. Arith and Coerce hold the general rules, and the
// faster nodes have to agree with them in results and messages.
const char* KindName(TKind k) {
    switch (k) {
    case TKind::Null:
        return "Null";
    case TKind::Boolean:
        return "Boolean";
    case TKind::Integer:
        return "Integer";
    case TKind::Real:
        return "Real";
    case TKind::String:
        return "String";
    }
    return "?";
}

const char* TypeName(TType t) {
    switch (t) {
    case TType::Boolean:
        return "Boolean";
    case TType::Integer:
        return "Integer";
    case TType::Real:
        return "Real";
    case TType::String:
        return "String";
    case TType::Variant:
        return "Variant";
    }
    return "?";
}

TValue ToValue(const TVal& v) {
    switch (v.K) {
    case TKind::Null:
        return TValue();
    case TKind::Boolean:
        return TValue(v.B);
    case TKind::Integer:
        // Integers that fit 32 bits go out as int, larger ones as 64-bit: 2147483647 is an int,
        // 2147483648 is not.
        if (v.I >= std::numeric_limits<std::int32_t>::min() &&
            v.I <= std::numeric_limits<std::int32_t>::max())
            return TValue(static_cast<int>(v.I));
        return TValue(static_cast<std::int64_t>(v.I));
    case TKind::Real:
        return TValue(v.D);
    case TKind::String:
        return TValue(*v.S);
    }
    return TValue();
}

// The inverse of ToValue, by which host values enter the script. Both integer widths become one
// Integer kind, and decimals become Real and take on the precision of a double.
TVal FromValue(const TValue& v) {
    using Platform::Rtl::TVarType;
    switch (v.Type()) {
    case TVarType::Null:
        return TVal();
    case TVarType::Boolean:
        return TVal::Bool(v.AsBoolean());
    case TVarType::Integer:
    case TVarType::Int64:
        return TVal::Int(v.AsInt64());
    case TVarType::Decimal:
    case TVarType::Double:
        return TVal::Real(v.AsDouble());
    case TVarType::String:
        return TVal::Str(v.AsString());
    default:
        // Raised as misuse of the host interface rather than as a script error, as no position in
        // the text belongs to it.
        throw EScriptError(std::string("tipo de valor sem correspondente no script: ") +
                           Platform::Rtl::VarTypeName(v.Type()));
    }
}

// Callers count on this not returning: several of them end with it in place of a return value, or
// go on as if the bad case were excluded.
void RunError(TPos pos, const std::string& message) {
    throw EScriptRuntimeError("Linha " + std::to_string(pos.Line) + ", coluna " + std::to_string(pos.Column) +
                              ": " + message);
}

void StepLimitExceeded(TPos pos, std::uint64_t limit) {
    RunError(pos, "limite de passos excedido (" + std::to_string(limit) + ")");
}

std::string RealToText(double d) {
    return Platform::Rtl::FloatToStr(d);
}

namespace {

// Names both kinds in operand order, so adding an Integer to a String reports '+' with "String e
// Integer".
[[noreturn]] void Mismatch(TPos pos, const TVal& a, const TVal& b, const char* op) {
    RunError(pos,
             std::string("tipos incompatíveis para '") + op + "': " + KindName(a.K) + " e " + KindName(b.K));
}

// Infinity and NaN are turned into an error at the operation that made them, for instance 1e308 *
// 10, instead of spreading through later results.
inline TVal CheckedReal(TPos pos, double d) {
    if (!std::isfinite(d))
        RunError(pos, "estouro de ponto flutuante");
    return TVal::Real(d);
}

const char* OpText(TBinOp op) {
    switch (op) {
    case TBinOp::Add:
        return "+";
    case TBinOp::Sub:
        return "-";
    case TBinOp::Mul:
        return "*";
    case TBinOp::Div:
        return "/";
    case TBinOp::IntDiv:
        return "div";
    case TBinOp::Mod:
        return "mod";
    case TBinOp::And:
        return "and";
    case TBinOp::Or:
        return "or";
    case TBinOp::Xor:
        return "xor";
    case TBinOp::Shl:
        return "shl";
    case TBinOp::Shr:
        return "shr";
    case TBinOp::Eq:
        return "=";
    case TBinOp::Ne:
        return "<>";
    case TBinOp::Lt:
        return "<";
    case TBinOp::Le:
        return "<=";
    case TBinOp::Gt:
        return ">";
    case TBinOp::Ge:
        return ">=";
    }
    return "?";
}

// -1, 0 or 1; raises on Null and on values that do not compare.
int Compare(TPos pos, const TVal& a, const TVal& b, TBinOp op) {
    // Null does not compare, not even with Null, so a test for equality with Null raises instead
    // of answering True.
    if (a.K == TKind::Null || b.K == TKind::Null)
        RunError(pos, "comparação com valor nulo");
    // Two integers are compared as integers; through double, neighbours above 2^53 could come out
    // equal.
    if (a.K == TKind::Integer && b.K == TKind::Integer)
        return a.I < b.I ? -1 : (a.I > b.I ? 1 : 0);
    // An Integer beside a Real is widened first, so 2 and 2.0 compare as equal.
    if (a.IsNumber() && b.IsNumber()) {
        double x = a.AsReal(), y = b.AsReal();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.K == TKind::String && b.K == TKind::String) {
        // Compares byte by byte, so case counts and "B" comes before "a". The result is brought
        // down to -1, 0 or 1.
        int c = a.S->compare(*b.S);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // False counts as 0 and True as 1, which puts False before True.
    if (a.K == TKind::Boolean && b.K == TKind::Boolean)
        return static_cast<int>(a.B) - static_cast<int>(b.B);
    Mismatch(pos, a, b, OpText(op));
}

// The general rules for the binary operators, checked in this order: two reals, Null, then the
// kinds each operator accepts. Mismatch and RunError do not return, which is why the cases below
// can end with them without a break.
TVal Arith(TPos pos, TBinOp op, const TVal& a, const TVal& b) {
    // Two reals are settled first for the four basic operators; others, such as a comparison or
    // div, leave this switch and meet the general rules below.
    if (a.K == TKind::Real && b.K == TKind::Real) {
        switch (op) {
        case TBinOp::Add:
            return CheckedReal(pos, a.D + b.D);
        case TBinOp::Sub:
            return CheckedReal(pos, a.D - b.D);
        case TBinOp::Mul:
            return CheckedReal(pos, a.D * b.D);
        case TBinOp::Div:
            if (b.D == 0)
                RunError(pos, "divisão por zero");
            return CheckedReal(pos, a.D / b.D);
        default:
            break;
        }
    }
    // Null wins over the type and zero checks: Null / 0 is Null, and so is Null + 'a'. Comparisons
    // are the exception and raise.
    if (a.K == TKind::Null || b.K == TKind::Null) {
        // Needs the comparison operators to stand from Eq to the end of TBinOp; an arithmetic
        // operator added after Eq would be sent to Compare.
        if (op >= TBinOp::Eq)
            Compare(pos, a, b, op); // raises
        return TVal();
    }
    switch (op) {
    case TBinOp::Add:
        if (a.K == TKind::String && b.K == TKind::String) {
            // The length is tested before the joined text is built, so an oversized result costs
            // no memory. A text of exactly MaxStringLength is accepted.
            if (a.S->size() + b.S->size() > MaxStringLength)
                RunError(pos, "texto longo demais");
            return TVal::Str(*a.S + *b.S);
        }
        // An Add that is not of two strings goes on to the numeric rules shared with Sub and Mul.
        [[fallthrough]];
    case TBinOp::Sub:
    case TBinOp::Mul:
        if (a.K == TKind::Integer && b.K == TKind::Integer) {
            std::int64_t r;
            // The builtins report overflow instead of running into the undefined behaviour of
            // signed arithmetic: 9223372036854775807 + 1 raises.
            bool overflow = op == TBinOp::Add   ? __builtin_add_overflow(a.I, b.I, &r)
                            : op == TBinOp::Sub ? __builtin_sub_overflow(a.I, b.I, &r)
                                                : __builtin_mul_overflow(a.I, b.I, &r);
            if (overflow)
                RunError(pos, "estouro de inteiro");
            return TVal::Int(r);
        }
        if (a.IsNumber() && b.IsNumber()) {
            double x = a.AsReal(), y = b.AsReal();
            return CheckedReal(pos, op == TBinOp::Add ? x + y : op == TBinOp::Sub ? x - y : x * y);
        }
        Mismatch(pos, a, b, OpText(op));
    // Two integers also give a Real here: 7 / 2 is 3.5. Whole results come from IntDiv.
    case TBinOp::Div:
        if (a.IsNumber() && b.IsNumber()) {
            if (b.AsReal() == 0)
                RunError(pos, "divisão por zero");
            return CheckedReal(pos, a.AsReal() / b.AsReal());
        }
        Mismatch(pos, a, b, OpText(op));
    case TBinOp::IntDiv:
    case TBinOp::Mod:
    case TBinOp::Shl:
    case TBinOp::Shr:
        if (a.K == TKind::Integer && b.K == TKind::Integer) {
            if (op == TBinOp::Shl || op == TBinOp::Shr) {
                // A shift by a negative count or by more than 63 is undefined in C++ for 64 bits,
                // so it is answered with 0 before the shift.
                if (b.I < 0 || b.I > 63)
                    return TVal::Int(0);
                // Shifting as unsigned makes shr fill with zeros from the left, sign bit included:
                // -1 shr 63 is 1.
                auto u = static_cast<std::uint64_t>(a.I);
                return TVal::Int(static_cast<std::int64_t>(op == TBinOp::Shl ? u << b.I : u >> b.I));
            }
            if (b.I == 0)
                RunError(pos, "divisão por zero");
            // The smallest integer divided by -1 has no 64-bit result and is undefined in C++ for
            // both operators. The remainder is 0 by arithmetic, so Mod answers it, while IntDiv
            // raises.
            if (a.I == std::numeric_limits<std::int64_t>::min() && b.I == -1) {
                if (op == TBinOp::Mod)
                    return TVal::Int(0);
                RunError(pos, "estouro de inteiro");
            }
            // C++ division cuts toward zero and the remainder takes the sign of the left operand:
            // -7 div 2 is -3 and -7 mod 2 is -1.
            return TVal::Int(op == TBinOp::IntDiv ? a.I / b.I : a.I % b.I);
        }
        Mismatch(pos, a, b, OpText(op));
    case TBinOp::And:
    case TBinOp::Or:
    case TBinOp::Xor:
        // Logical on two Booleans, bitwise on two Integers: 6 and 3 is 2, 6 or 3 is 7, 6 xor 3 is
        // 5. A Boolean beside an Integer is a mismatch.
        if (a.K == TKind::Boolean && b.K == TKind::Boolean)
            return TVal::Bool(op == TBinOp::And  ? (a.B && b.B)
                              : op == TBinOp::Or ? (a.B || b.B)
                                                 : (a.B != b.B));
        if (a.K == TKind::Integer && b.K == TKind::Integer)
            return TVal::Int(op == TBinOp::And ? (a.I & b.I) : op == TBinOp::Or ? (a.I | b.I) : (a.I ^ b.I));
        Mismatch(pos, a, b, OpText(op));
    // The comparisons remain here. Compare gives the order as -1, 0 or 1, and the operator turns
    // it into a Boolean; the inner default stands for Ge.
    default: {
        int c = Compare(pos, a, b, op);
        switch (op) {
        case TBinOp::Eq:
            return TVal::Bool(c == 0);
        case TBinOp::Ne:
            return TVal::Bool(c != 0);
        case TBinOp::Lt:
            return TVal::Bool(c < 0);
        case TBinOp::Le:
            return TVal::Bool(c <= 0);
        case TBinOp::Gt:
            return TVal::Bool(c > 0);
        default:
            return TVal::Bool(c >= 0);
        }
    }
    }
}

// Takes nothing but a Boolean: an Integer does not count as true or false, and Null raises instead
// of choosing a branch.
bool Condition(TPos pos, const TVal& v) {
    if (v.K == TKind::Boolean)
        return v.B;
    if (v.K == TKind::Null)
        RunError(pos, "valor nulo em condição");
    RunError(pos, std::string("expressão booleana esperada, encontrado ") + KindName(v.K));
}

// A value made in place: the numeric results of the fast paths below.
inline TVal IntVal(std::int64_t i) {
    TVal v;
    v.K = TKind::Integer;
    v.I = i;
    return v;
}
inline TVal RealVal(double d) {
    TVal v;
    v.K = TKind::Real;
    v.D = d;
    return v;
}

// A number stored in place, where a string may have been before.
inline void SetInt(TVal& target, std::int64_t i) {
    // The string has to be let go while the value is still marked as one; the kind and the number
    // are written after that.
    if (target.K == TKind::String)
        target.S.reset();
    target.K = TKind::Integer;
    target.I = i;
}
inline void SetReal(TVal& target, double d) {
    if (target.K == TKind::String)
        target.S.reset();
    target.K = TKind::Real;
    target.D = d;
}

// The number a variable of a typed declaration holds: false for Null, the one other value such a variable
// holds (every store into it goes through Coerce, the for loop or a typed store of its own kind).
inline TNumber<std::int64_t> IntOf(const TVal& v) {
    // The number is passed along whatever the kind is, so a caller may use it only when the flag
    // is true.
    return {v.I, v.K == TKind::Integer};
}
inline TNumber<double> RealOf(const TVal& v) {
    return {v.D, v.K == TKind::Real};
}

// Gives a literal its typed path. Null, Boolean and String literals come out as Variant, which
// sends readers to Eval.
inline TType TypedKind(const TVal& v) {
    return v.K == TKind::Integer ? TType::Integer : v.K == TKind::Real ? TType::Real : TType::Variant;
}
// Boolean and String variables count as Variant here too, since typed paths exist for numbers
// alone.
inline TType TypedVariable(TType type) {
    return type == TType::Integer || type == TType::Real ? type : TType::Variant;
}

// The value of an expression, through its typed path when it has one.
TVal Evaluate(const TExpr& e, TFrame& f) {
    // A node marked Integer has to supply Int, and one marked Real has to supply Real. Typed nodes
    // send their own Eval here, so those two methods must not call Eval on the same node, or the
    // calls would not end.
    if (e.Typed == TType::Integer) {
        const auto i = e.Int(f);
        return i.Ok ? IntVal(i.Value) : TVal();
    }
    if (e.Typed == TType::Real) {
        const auto d = e.Real(f);
        return d.Ok ? RealVal(d.Value) : TVal();
    }
    return e.Eval(f);
}

// How a value reaches a variable of a declared type without the general Coerce: an Integer into an Integer or
// Variant, an Integer widened into a Real, a Real into a Real or Variant (Null, into any of them, as it is).
enum class TStore : std::uint8_t { General, Int, IntAsReal, Real };

// Pairs the kind known for the value with the declared type of the target. What does not pair,
// such as a Real for an Integer variable or a value of unknown kind, is left to General, where
// Coerce decides at run time.
TStore StoreFor(const TExpr& value, TType target) {
    if (value.Typed == TType::Integer) {
        if (target == TType::Integer || target == TType::Variant)
            return TStore::Int;
        if (target == TType::Real)
            return TStore::IntAsReal;
    }
    if (value.Typed == TType::Real && (target == TType::Real || target == TType::Variant))
        return TStore::Real;
    return TStore::General;
}

// A literal of the text. Readers of numbers are led to Int or Real by Typed, which follows the
// kind of the value, so the flags can be true without a test.
class TConstExpr final : public TExpr {
public:
    TConstExpr(TPos pos, TVal v) : TExpr(pos, TypedKind(v)), FValue(std::move(v)) {}
    TVal Eval(TFrame&) const override { return FValue; }
    TNumber<std::int64_t> Int(TFrame&) const override { return {FValue.I, true}; }
    TNumber<double> Real(TFrame&) const override { return {FValue.D, true}; }
    bool IsConstant() const override { return true; }
    // Lets TOperand copy the value into itself and do without this node.
    const TVal* Literal() const override { return &FValue; }

private:
    TVal FValue;
};

// Reads a variable from the run's shared slots. Its declared type makes it typed, yet it can still
// hold Null, so Int and Real test the kind on each read.
class TSlotExpr final : public TExpr {
public:
    TSlotExpr(TPos pos, int slot, TType type) : TExpr(pos, TypedVariable(type)), FSlot(slot) {}
    TVal Eval(TFrame& f) const override { return f.Slots[FSlot]; }
    TNumber<std::int64_t> Int(TFrame& f) const override { return IntOf(f.Slots[FSlot]); }
    TNumber<double> Real(TFrame& f) const override { return RealOf(f.Slots[FSlot]); }
    // Tells TOperand the index and, through local, which array it belongs to, so the variable can
    // be read without a virtual call.
    int VariableSlot(bool& local) const override {
        local = false;
        return FSlot;
    }

private:
    int FSlot;
};

// The counterpart for a routine's own variables. The index counts from f.Locals, which each
// routine call redirects to its own block, so the same node reads different storage at each level
// of recursion.
class TLocalExpr final : public TExpr {
public:
    TLocalExpr(TPos pos, int slot, TType type) : TExpr(pos, TypedVariable(type)), FSlot(slot) {}
    TVal Eval(TFrame& f) const override { return f.Locals[FSlot]; }
    TNumber<std::int64_t> Int(TFrame& f) const override { return IntOf(f.Locals[FSlot]); }
    TNumber<double> Real(TFrame& f) const override { return RealOf(f.Locals[FSlot]); }
    int VariableSlot(bool& local) const override {
        local = true;
        return FSlot;
    }

private:
    int FSlot;
};

// An operand of an operator: literals and plain variables are read where they are, without a call or a copy;
// anything else is evaluated into the caller's temporary. Typed operands are read through Int and Real as
// well.
class TOperand {
public:
    TOperand() = default;
    // Reads Typed while the expression is still owned here; for a literal or a plain variable the
    // node itself is then dropped, as its value or slot is all that is needed.
    explicit TOperand(PExpr e) : FTyped(e->Typed) {
        bool local = false;
        if (const TVal* literal = e->Literal()) {
            FMode = TMode::Literal;
            FValue = *literal;
        } else if (int slot = e->VariableSlot(local); slot >= 0) {
            FMode = local ? TMode::Local : TMode::Slot;
            FSlot = slot;
        } else {
            FMode = TMode::Expr;
            FExpr = std::move(e);
        }
    }
    // Tests FExpr first because an operand made by the default constructor is in Expr mode with no
    // expression.
    bool IsConstant() const { return FMode == TMode::Literal || (FExpr && FExpr->IsConstant()); }
    [[gnu::always_inline]] const TVal& Get(TFrame& f, TVal& temporary) const {
        // The result refers to the literal, to the variable itself or to the caller's temporary,
        // so the temporary has to outlive its use, and two operands need two temporaries.
        switch (FMode) {
        case TMode::Literal:
            return FValue;
        case TMode::Slot:
            return f.Slots[FSlot];
        case TMode::Local:
            return f.Locals[FSlot];
        default:
            temporary = FExpr->Eval(f);
            return temporary;
        }
    }
    // Of an Integer operand.
    [[gnu::always_inline]] bool Int(TFrame& f, std::int64_t& out) const {
        // Meant for operands whose kind is Integer; a literal is read without a check. The out
        // value is written even for Null, but means something only when true is returned.
        TNumber<std::int64_t> n;
        switch (FMode) {
        case TMode::Literal:
            n = {FValue.I, true};
            break;
        case TMode::Slot:
            n = IntOf(f.Slots[FSlot]);
            break;
        case TMode::Local:
            n = IntOf(f.Locals[FSlot]);
            break;
        default:
            n = FExpr->Int(f);
            break;
        }
        out = n.Value;
        return n.Ok;
    }
    // Of an Integer (widened) or Real operand.
    [[gnu::always_inline]] bool Real(TFrame& f, double& out) const {
        // The operand's own kind decides how it is read: an Integer is fetched as one and widened,
        // so 2 beside 0.5 is worked with as 2.0. A Null passes through as false.
        if (FTyped == TType::Integer) {
            std::int64_t i;
            const bool number = Int(f, i);
            out = static_cast<double>(i);
            return number;
        }
        TNumber<double> n;
        switch (FMode) {
        case TMode::Literal:
            n = {FValue.D, true};
            break;
        case TMode::Slot:
            n = RealOf(f.Slots[FSlot]);
            break;
        case TMode::Local:
            n = RealOf(f.Locals[FSlot]);
            break;
        default:
            n = FExpr->Real(f);
            break;
        }
        out = n.Value;
        return n.Ok;
    }

private:
    enum class TMode : std::uint8_t { Literal, Slot, Local, Expr };
    // The defaults describe an operand not in use, as a general assignment leaves its typed one
    // and a TCondition its pair when it keeps the whole expression.
    TMode FMode = TMode::Expr;
    TType FTyped = TType::Variant;
    int FSlot = -1;
    TVal FValue;
    PExpr FExpr;
};

// The kind of an arithmetic result the compiler knows from its operands' kinds: Integer stays Integer except
// in
// "/", an Integer beside a Real gives a Real; Variant where an operand's kind is not known.
TType ArithType(TBinOp op, const TExpr& l, const TExpr& r) {
    // An operand of unknown kind makes the whole result unknown, which keeps the node on its
    // general path. With known kinds, 1 + 2 is Integer, while 1 + 2.0 and 1 / 2 are Real.
    if (l.Typed == TType::Variant || r.Typed == TType::Variant)
        return TType::Variant;
    const bool integers = l.Typed == TType::Integer && r.Typed == TType::Integer;
    switch (op) {
    case TBinOp::Add:
    case TBinOp::Sub:
    case TBinOp::Mul:
        return integers ? TType::Integer : TType::Real;
    case TBinOp::Div:
        return TType::Real;
    case TBinOp::IntDiv:
    case TBinOp::Mod:
        // A Real operand of div or mod gives Variant rather than an error here, so the mismatch is
        // raised by Arith when the expression is run.
        return integers ? TType::Integer : TType::Variant;
    default:
        return TType::Variant;
    }
}

// Stores a typed operand as the store says (never General).
inline void StoreOperand(TStore store, const TOperand& value, TFrame& f, TVal& target) {
    // The target is written after the value has been worked out, so "x := x + 1" reads the old x,
    // and an error in the value leaves x unchanged. A Null value makes the target Null whatever
    // its type.
    if (store == TStore::Real) {
        double d;
        if (value.Real(f, d)) [[likely]]
            SetReal(target, d);
        else
            target = TVal();
        return;
    }
    std::int64_t i;
    if (!value.Int(f, i)) [[unlikely]]
        target = TVal();
    else if (store == TStore::Int)
        SetInt(target, i);
    else
        SetReal(target, static_cast<double>(i));
}

// Calls a registered host function on each evaluation. The node refers to the function without
// owning it, so the host method table must stay in place as long as the program does.
class THostCallExpr final : public TExpr {
public:
    THostCallExpr(TPos pos, const THostFunction* fn) : TExpr(pos, TType::Real), FFn(fn) {}
    TVal Eval(TFrame& f) const override { return Evaluate(*this, f); }
    TNumber<double> Real(TFrame&) const override {
        const double d = (*FFn)();
        // A host result that is infinite or not a number is reported at the call's position, so it
        // cannot enter the script's arithmetic.
        if (!std::isfinite(d))
            RunError(Pos, "estouro de ponto flutuante");
        return {d, true};
    }

private:
    const THostFunction* FFn;
};

class TUnaryExpr final : public TExpr {
public:
    // The base is set up before FArg takes the argument, so arg->Typed is still readable. Not is
    // marked Variant since its result, Boolean or Integer, is known only from the value.
    TUnaryExpr(TPos pos, TUnOp op, PExpr arg)
        : TExpr(pos, op == TUnOp::Not ? TType::Variant : arg->Typed), FOp(op), FArg(std::move(arg)) {}
    bool IsConstant() const override { return FArg->IsConstant(); }
    TNumber<std::int64_t> Int(TFrame& f) const override {
        auto n = FArg->Int(f);
        if (n.Ok && FOp == TUnOp::Neg) {
            // The smallest integer has no positive counterpart in 64 bits, so negating it raises
            // instead of overflowing.
            if (n.Value == std::numeric_limits<std::int64_t>::min())
                RunError(Pos, "estouro de inteiro");
            n.Value = -n.Value;
        }
        // Plus and Null come out as they went in. Not does not reach this method through the typed
        // path, because it is marked Variant.
        return n;
    }
    TNumber<double> Real(TFrame& f) const override {
        auto n = FArg->Real(f);
        if (n.Ok && FOp == TUnOp::Neg)
            n.Value = -n.Value;
        return n;
    }
    TVal Eval(TFrame& f) const override {
        if (Typed != TType::Variant)
            return Evaluate(*this, f);
        TVal v = FArg->Eval(f);
        // Null stays Null under all three operators, "not" included, so no type error is raised
        // for it.
        if (v.K == TKind::Null)
            return v;
        switch (FOp) {
        case TUnOp::Neg:
            if (v.K == TKind::Real)
                return TVal::Real(-v.D);
            if (v.K == TKind::Integer) {
                if (v.I == std::numeric_limits<std::int64_t>::min())
                    RunError(Pos, "estouro de inteiro");
                return TVal::Int(-v.I);
            }
            break;
        case TUnOp::Plus:
            if (v.IsNumber())
                return v;
            break;
        // Not is logical for a Boolean and flips the bits of an Integer: not 5 is -6.
        case TUnOp::Not:
            if (v.K == TKind::Boolean)
                return TVal::Bool(!v.B);
            if (v.K == TKind::Integer)
                return TVal::Int(~v.I);
            break;
        }
        RunError(Pos, std::string("tipo incompatível para o operador unário: ") + KindName(v.K));
    }

private:
    TUnOp FOp;
    PExpr FArg;
};

// The node for the operators without a specialised class: and, or, xor and the two shifts.
class TBinaryExpr final : public TExpr {
public:
    TBinaryExpr(TPos pos, TBinOp op, PExpr l, PExpr r)
        : TExpr(pos), FOp(op), FLeft(std::move(l)), FRight(std::move(r)) {}
    bool IsConstant() const override { return FLeft.IsConstant() && FRight.IsConstant(); }
    TVal Eval(TFrame& f) const override {
        TVal ta, tb;
        const TVal& a = FLeft.Get(f, ta);
        // Boolean and/or stop early, as compiled Pascal does.
        if (a.K == TKind::Boolean) {
            // The right side is not evaluated at all here, so its errors, its steps and its Null
            // do not count: False and Null is False. With the Null on the left no shortcut
            // applies, and Null and False is Null.
            if (FOp == TBinOp::And && !a.B)
                return a;
            if (FOp == TBinOp::Or && a.B)
                return a;
        }
        const TVal& b = FRight.Get(f, tb);
        return Arith(Pos, FOp, a, b);
    }

private:
    TBinOp FOp;
    TOperand FLeft, FRight;
};

// +, -, * of two integers, checked for overflow; +, -, * and / of two reals, checked for division by zero and
// for a result out of range.
template <TBinOp Op> std::int64_t IntegerArith(TPos pos, std::int64_t x, std::int64_t y) {
    // The builtin leaves a wrapped value in r on overflow, which is discarded because RunError
    // does not return. Anything but Add and Sub is taken as a product, so Div must not be used
    // with this template.
    std::int64_t r;
    bool overflow = Op == TBinOp::Add   ? __builtin_add_overflow(x, y, &r)
                    : Op == TBinOp::Sub ? __builtin_sub_overflow(x, y, &r)
                                        : __builtin_mul_overflow(x, y, &r);
    if (overflow) [[unlikely]]
        RunError(pos, "estouro de inteiro");
    return r;
}
template <TBinOp Op> double RealArith(TPos pos, double x, double y) {
    double r;
    if constexpr (Op == TBinOp::Add)
        r = x + y;
    else if constexpr (Op == TBinOp::Sub)
        r = x - y;
    else if constexpr (Op == TBinOp::Mul)
        r = x * y;
    else {
        // Tested ahead of the division so that zero has its own message; otherwise x / 0 would
        // come out as infinity and be reported as an overflow. Negative zero is caught as well.
        if (y == 0)
            RunError(pos, "divisão por zero");
        r = x / y;
    }
    if (!std::isfinite(r)) [[unlikely]]
        RunError(pos, "estouro de ponto flutuante");
    return r;
}

// Declared ahead so that TNumberBinaryExpr can name it as a friend; the fused assignment takes
// over that node's operands.
template <TBinOp Op, TStore Store> class TArithAssignStmt;

// The arithmetic of numbers without the general dispatch: the common case of every formula. Integers stay
// integers (checked for overflow) except in "/", an integer beside a real is widened, anything else takes the
// general path with its Null rules and messages.
template <TBinOp Op> class TNumberBinaryExpr final : public TExpr {
public:
    // ArithType looks at both operands while the base is being set up, before they are moved into
    // the members.
    TNumberBinaryExpr(TPos pos, PExpr l, PExpr r)
        : TExpr(pos, ArithType(Op, *l, *r)), FLeft(std::move(l)), FRight(std::move(r)) {}
    bool IsConstant() const override { return FLeft.IsConstant() && FRight.IsConstant(); }
    // A Null operand gives Null, once both are evaluated.
    TNumber<std::int64_t> Int(TFrame& f) const override {
        std::int64_t a, b;
        // Both sides are read before either flag is looked at, so an error or a host call on the
        // right happens even when the left is Null, just as in the general path.
        const bool left = FLeft.Int(f, a);
        const bool right = FRight.Int(f, b);
        if (!left || !right) [[unlikely]]
            return {0, false};
        return {Integers(a, b), true};
    }
    TNumber<double> Real(TFrame& f) const override {
        double x, y;
        const bool left = FLeft.Real(f, x);
        const bool right = FRight.Real(f, y);
        // Looked at before the operation, so Null / 0 gives Null and not a division error, in line
        // with Arith.
        if (!left || !right) [[unlikely]]
            return {0, false};
        return {Reals(x, y), true};
    }
    TVal Eval(TFrame& f) const override {
        // Evaluate goes on to Int or Real, so a typed node does not come back here. The rest of
        // the method is for operands whose kinds show only at run time.
        if (Typed != TType::Variant)
            return Evaluate(*this, f);
        TVal ta, tb;
        const TVal& a = FLeft.Get(f, ta);
        const TVal& b = FRight.Get(f, tb);
        // Left out for Div, as two integers must then give a Real: they fall to the next test, are
        // widened, and 7 / 2 is 3.5.
        if constexpr (Op != TBinOp::Div) {
            if (a.K == TKind::Integer && b.K == TKind::Integer)
                return IntVal(Integers(a.I, b.I));
        }
        if (a.IsNumber() && b.IsNumber()) [[likely]]
            return RealVal(Reals(a.AsReal(), b.AsReal()));
        // Left for Arith are Null, the joining of strings and the mismatched kinds with their
        // messages.
        return Arith(Pos, Op, a, b);
    }

private:
    template <TBinOp, TStore> friend class TArithAssignStmt;
    std::int64_t Integers(std::int64_t x, std::int64_t y) const { return IntegerArith<Op>(Pos, x, y); }
    double Reals(double x, double y) const { return RealArith<Op>(Pos, x, y); }
    TOperand FLeft, FRight;
};

// div and mod of two integers; anything else takes the general path.
template <TBinOp Op> class TIntegerDivisionExpr final : public TExpr {
public:
    // ArithType gives Integer or Variant for these operators, so there is an Int method and no
    // need for a Real one.
    TIntegerDivisionExpr(TPos pos, PExpr l, PExpr r)
        : TExpr(pos, ArithType(Op, *l, *r)), FLeft(std::move(l)), FRight(std::move(r)) {}
    bool IsConstant() const override { return FLeft.IsConstant() && FRight.IsConstant(); }
    TNumber<std::int64_t> Int(TFrame& f) const override {
        std::int64_t a, b;
        const bool left = FLeft.Int(f, a);
        const bool right = FRight.Int(f, b);
        // Null is settled before the divisor is looked at: Null div 0 is Null.
        if (!left || !right) [[unlikely]]
            return {0, false};
        return {Integers(a, b), true};
    }
    TVal Eval(TFrame& f) const override {
        if (Typed != TType::Variant)
            return Evaluate(*this, f);
        TVal ta, tb;
        const TVal& a = FLeft.Get(f, ta);
        const TVal& b = FRight.Get(f, tb);
        if (a.K == TKind::Integer && b.K == TKind::Integer) [[likely]]
            return IntVal(Integers(a.I, b.I));
        return Arith(Pos, Op, a, b);
    }

private:
    std::int64_t Integers(std::int64_t x, std::int64_t y) const {
        // A positive divisor rules out both special cases, zero and -1, so the usual division
        // costs a single test.
        if (y > 0) [[likely]]
            return Op == TBinOp::IntDiv ? x / y : x % y;
        if (y == 0)
            RunError(Pos, "divisão por zero");
        // The quotient of the smallest integer by -1 does not fit in 64 bits; the remainder is 0.
        // Results and message follow those of Arith.
        if (x == std::numeric_limits<std::int64_t>::min() && y == -1) {
            if (Op == TBinOp::Mod)
                return 0;
            RunError(Pos, "estouro de inteiro");
        }
        return Op == TBinOp::IntDiv ? x / y : x % y;
    }
    TOperand FLeft, FRight;
};

// Expects a comparison operator: whatever is not one of the first five is treated as "greater or
// equal".
template <class T> bool Holds(TBinOp op, T x, T y) {
    switch (op) {
    case TBinOp::Eq:
        return x == y;
    case TBinOp::Ne:
        return x != y;
    case TBinOp::Lt:
        return x < y;
    case TBinOp::Le:
        return x <= y;
    case TBinOp::Gt:
        return x > y;
    default:
        return x >= y;
    }
}

class TCondition;

// Comparisons of numbers answered straight as a condition; other kinds take the general comparison.
template <TBinOp Op> class TCompareExpr final : public TExpr {
public:
    // Borrows the rule for Add to find the common kind: two Integers compare as Integer, a mixed
    // pair as Real, an unknown kind gives Variant. FNumbers is declared ahead of the operands, so
    // it is worked out before they are moved.
    TCompareExpr(TPos pos, PExpr l, PExpr r)
        : TExpr(pos), FNumbers(ArithType(TBinOp::Add, *l, *r)), FLeft(std::move(l)), FRight(std::move(r)) {}
    bool IsConstant() const override { return FLeft.IsConstant() && FRight.IsConstant(); }
    TVal Eval(TFrame& f) const override {
        // Typed is this class's own method here and hides the field of that name in TExpr; the
        // kind of the operands is kept in FNumbers.
        if (FNumbers != TType::Variant)
            return TVal::Bool(Typed(f));
        TVal ta, tb;
        const TVal& a = FLeft.Get(f, ta);
        const TVal& b = FRight.Get(f, tb);
        if (a.K == TKind::Integer && b.K == TKind::Integer)
            return TVal::Bool(Holds(a.I, b.I));
        if (a.IsNumber() && b.IsNumber())
            return TVal::Bool(Holds(a.AsReal(), b.AsReal()));
        // Strings and Booleans are compared by Arith, which also raises for Null and for kinds
        // that do not match.
        return Arith(Pos, Op, a, b);
    }
    // Follows the same steps as Eval but answers a plain bool, which spares a condition the making
    // and checking of a value. A change to one of the two belongs in the other as well.
    bool Test(TFrame& f) const override {
        if (FNumbers != TType::Variant)
            return Typed(f);
        TVal ta, tb;
        const TVal& a = FLeft.Get(f, ta);
        const TVal& b = FRight.Get(f, tb);
        if (a.K == TKind::Integer && b.K == TKind::Integer) [[likely]]
            return Holds(a.I, b.I);
        if (a.IsNumber() && b.IsNumber())
            return Holds(a.AsReal(), b.AsReal());
        return Condition(Pos, Arith(Pos, Op, a, b));
    }

private:
    // Operands of known numeric kinds, compared without values made for them.
    [[gnu::always_inline]] bool Typed(TFrame& f) const {
        if (FNumbers == TType::Integer) {
            std::int64_t a, b;
            const bool left = FLeft.Int(f, a);
            const bool right = FRight.Int(f, b);
            // Unlike arithmetic, a comparison does not pass Null on: it raises, with the same text
            // as Compare.
            if (!left || !right) [[unlikely]]
                RunError(Pos, "comparação com valor nulo");
            return Holds(a, b);
        }
        double a, b;
        const bool left = FLeft.Real(f, a);
        const bool right = FRight.Real(f, b);
        if (!left || !right) [[unlikely]]
            RunError(Pos, "comparação com valor nulo");
        return Holds(a, b);
    }
    friend class TCondition;
    // Fixes the operator at compile time, so the switch in the shared Holds can be resolved for
    // each class.
    template <class T> static bool Holds(T x, T y) { return Detail::Holds(Op, x, y); }
    TType FNumbers; // the kind both operands are compared as: Integer, Real, or Variant (the general path)
    TOperand FLeft, FRight;
};

class TBuiltinCallExpr final : public TExpr {
public:
    TBuiltinCallExpr(TPos pos, const TBuiltin* fn, std::vector<PExpr> args)
        : TExpr(pos), FFn(fn), FArgs(std::move(args)) {}
    TVal Eval(TFrame& f) const override {
        // Room for two arguments, with no count passed on. Routines called this way must take at
        // most two, as the loop does not check; those with a variable count go through
        // TBuiltinCallNExpr.
        TVal args[2];
        for (std::size_t i = 0; i < FArgs.size(); ++i)
            args[i] = Evaluate(*FArgs[i], f);
        return FFn->Fn(Pos, args);
    }

private:
    const TBuiltin* FFn;
    std::vector<PExpr> FArgs;
};

// Routines with optional arguments or a list of values: any count, told to the routine.
class TBuiltinCallNExpr final : public TExpr {
public:
    TBuiltinCallNExpr(TPos pos, const TBuiltin* fn, std::vector<PExpr> args)
        : TExpr(pos), FFn(fn), FArgs(std::move(args)) {}
    TVal Eval(TFrame& f) const override {
        // With no arguments data() may be null, so the routine has to go by the count.
        std::vector<TVal> args(FArgs.size());
        for (std::size_t i = 0; i < FArgs.size(); ++i)
            args[i] = Evaluate(*FArgs[i], f);
        return FFn->FnN(Pos, args.data(), static_cast<int>(args.size()));
    }

private:
    const TBuiltin* FFn;
    std::vector<PExpr> FArgs;
};

// ---- statements ----

// The condition of an if, while or repeat. A comparison of typed numbers is answered here, without a call for
// it, with its position and messages; anything else through the expression's Test.
class TCondition {
public:
    // Tries the six comparison classes in turn. When one matches, its operands are moved here and
    // the emptied node is dropped; otherwise the expression is kept whole. So FExpr is set exactly
    // when FNumbers stays Variant.
    explicit TCondition(PExpr e) {
        if (!Take<TBinOp::Eq>(*e) && !Take<TBinOp::Ne>(*e) && !Take<TBinOp::Lt>(*e) &&
            !Take<TBinOp::Le>(*e) && !Take<TBinOp::Gt>(*e) && !Take<TBinOp::Ge>(*e))
            FExpr = std::move(e);
    }
    bool Test(TFrame& f) const {
        if (FNumbers == TType::Integer) {
            std::int64_t a, b;
            const bool left = FLeft.Int(f, a);
            const bool right = FRight.Int(f, b);
            // Raises the same error at the same position as the comparison node would have, so
            // taking it apart cannot be noticed from outside.
            if (!left || !right) [[unlikely]]
                RunError(FPos, "comparação com valor nulo");
            return Holds(FOp, a, b);
        }
        if (FNumbers == TType::Real) {
            double a, b;
            const bool left = FLeft.Real(f, a);
            const bool right = FRight.Real(f, b);
            if (!left || !right) [[unlikely]]
                RunError(FPos, "comparação com valor nulo");
            return Holds(FOp, a, b);
        }
        return FExpr->Test(f);
    }

private:
    template <TBinOp Op> bool Take(TExpr& e) {
        // The exact class, compared without the search of a dynamic_cast: conditions are many in a formula.
        if (typeid(e) != typeid(TCompareExpr<Op>))
            return false;
        auto* compare = static_cast<TCompareExpr<Op>*>(&e);
        // Turning down a comparison of unknown kinds leaves the node untouched, and the
        // constructor then keeps it as an expression with its general rules.
        if (compare->FNumbers == TType::Variant)
            return false;
        FOp = Op;
        FNumbers = compare->FNumbers;
        // The comparison's own position is kept because the node goes away and messages must still
        // point at it.
        FPos = compare->Pos;
        FLeft = std::move(compare->FLeft);
        FRight = std::move(compare->FRight);
        return true;
    }
    TBinOp FOp = TBinOp::Eq;
    TType FNumbers = TType::Variant; // Integer or Real: a comparison taken apart; Variant: FExpr
    TPos FPos;
    TOperand FLeft, FRight;
    PExpr FExpr;
};

class TAssignStmt final : public TStmt {
public:
    // FStore is worked out from the value while the parameter still owns it. Just one of FValue
    // and FTypedValue is then filled, and Exec picks by the same FStore.
    TAssignStmt(TPos pos, bool local, int slot, TType type, std::string name, PExpr value)
        : TStmt(pos), FLocal(local), FStore(StoreFor(*value, type)), FSlot(slot), FType(type),
          FName(std::move(name)) {
        if (FStore == TStore::General)
            FValue = std::move(value);
        else
            FTypedValue = TOperand(std::move(value));
    }
    TFlow Exec(TFrame& f) const override {
        CountStep(f, Pos);
        if (FStore != TStore::General) {
            // The target stays where it is while the value is made: a call in it gives the locals back.
            StoreOperand(FStore, FTypedValue, f, (FLocal ? f.Locals : f.Slots)[FSlot]);
            return TFlow::Normal;
        }
        // The value comes first and the target is looked up afterwards, so an error in the
        // expression leaves the variable as it was.
        TVal v = FValue->Eval(f);
        TVal& target = (FLocal ? f.Locals : f.Slots)[FSlot];
        // Null and values already of the declared type go in as they are. What is left needs
        // Coerce, such as an Integer found at run time for a Real variable, or raises there.
        if (FType == TType::Variant || v.K == TKind::Null || KindIsType(v.K, FType)) [[likely]]
            target = std::move(v);
        else
            target = Coerce(Pos, FType, FName, std::move(v));
        return TFlow::Normal;
    }

private:
    bool FLocal;
    TStore FStore;
    int FSlot;
    TType FType;
    std::string FName;
    PExpr FValue;         // the general store
    TOperand FTypedValue; // the typed stores
};

// "x := a op b" of typed numbers (the most common statement of a formula) in one node: the operator's
// arithmetic, with its position and messages, without a call for it.
template <TBinOp Op, TStore Store> class TArithAssignStmt final : public TStmt {
public:
    // Takes the operands out of the arithmetic node, whose shell the caller then drops. Two
    // positions are kept: Pos for the step count and FOpPos for errors of the operator.
    TArithAssignStmt(TPos pos, bool local, int slot, TNumberBinaryExpr<Op>& value)
        : TStmt(pos), FLocal(local), FSlot(slot), FOpPos(value.Pos), FLeft(std::move(value.FLeft)),
          FRight(std::move(value.FRight)) {}
    TFlow Exec(TFrame& f) const override {
        CountStep(f, Pos);
        TVal& target = (FLocal ? f.Locals : f.Slots)[FSlot];
        // The store fixes the arithmetic: a Real result is worked out in reals, with Integer
        // operands widened by the operand itself.
        if constexpr (Store == TStore::Real) {
            double x, y;
            const bool left = FLeft.Real(f, x);
            const bool right = FRight.Real(f, y);
            if (!left || !right) [[unlikely]]
                target = TVal();
            else
                SetReal(target, RealArith<Op>(FOpPos, x, y));
        } else {
            // For a Real target the operation is still done in integers and the result widened
            // afterwards. So a large sum that overflows 64 bits raises, just as it would without
            // the fused node.
            std::int64_t a, b;
            const bool left = FLeft.Int(f, a);
            const bool right = FRight.Int(f, b);
            if (!left || !right) [[unlikely]]
                target = TVal();
            else if constexpr (Store == TStore::Int)
                SetInt(target, IntegerArith<Op>(FOpPos, a, b));
            else
                SetReal(target, static_cast<double>(IntegerArith<Op>(FOpPos, a, b)));
        }
        return TFlow::Normal;
    }

private:
    bool FLocal;
    int FSlot;
    TPos FOpPos;
    TOperand FLeft, FRight;
};

// Answers null when the value is not this operator's node, and then leaves it untouched, so the
// caller can go on to try the next operator. A match empties the node's operands.
template <TBinOp Op> PStmt MakeArithAssign(TPos pos, bool local, int slot, TStore store, TExpr& value) {
    if (typeid(value) != typeid(TNumberBinaryExpr<Op>))
        return nullptr;
    auto* node = static_cast<TNumberBinaryExpr<Op>*>(&value);
    if (store == TStore::Real)
        return std::make_unique<TArithAssignStmt<Op, TStore::Real>>(pos, local, slot, *node);
    // Division has no Integer result, and IntegerArith would take it for a product, so the integer
    // stores are not even instantiated for it.
    if constexpr (Op != TBinOp::Div) {
        if (store == TStore::Int)
            return std::make_unique<TArithAssignStmt<Op, TStore::Int>>(pos, local, slot, *node);
        return std::make_unique<TArithAssignStmt<Op, TStore::IntAsReal>>(pos, local, slot, *node);
    }
    return nullptr;
}

class TCallStmt final : public TStmt {
public:
    TCallStmt(TPos pos, PExpr call) : TStmt(pos), FCall(std::move(call)) {}
    TFlow Exec(TFrame& f) const override {
        CountStep(f, Pos);
        // The call is made for its effects; the value of a function used as a statement is
        // discarded.
        FCall->Eval(f);
        return TFlow::Normal;
    }

private:
    PExpr FCall;
};

// The first flow other than Normal skips the rest of the list and goes up to whoever runs it: a
// loop, a routine or the script's body.
[[gnu::always_inline]] inline TFlow RunBlock(TFrame& f, const std::vector<PStmt>& body) {
    for (const auto& s : body) {
        TFlow flow = s->Exec(f);
        if (flow != TFlow::Normal)
            return flow;
    }
    return TFlow::Normal;
}

// Passes the flow of its statements on unchanged, so a Break inside begin ... end still reaches
// the loop around it.
class TCompoundStmt final : public TStmt {
public:
    TCompoundStmt(TPos pos, std::vector<PStmt> body) : TStmt(pos), FBody(std::move(body)) {}
    TFlow Exec(TFrame& f) const override { return RunBlock(f, FBody); }

private:
    friend std::vector<PStmt> Block(PStmt s);
    std::vector<PStmt> FBody;
};

// A loop's body as a list: a begin ... end counts no step of its own, so its statements run in the loop
// itself.
std::vector<PStmt> Block(PStmt s) {
    std::vector<PStmt> list;
    // A lone statement becomes a list of one, and a null statement, an empty body, becomes an
    // empty list. The compound's statements are moved out, so its shell is dropped at the end.
    if (s && typeid(*s) == typeid(TCompoundStmt))
        list = std::move(static_cast<TCompoundStmt&>(*s).FBody);
    else if (s)
        list.push_back(std::move(s));
    return list;
}

// A null branch stands for an empty statement and counts as Normal. The flow of the chosen branch
// is passed up, so Break and Exit work from inside an if.
class TIfStmt final : public TStmt {
public:
    TIfStmt(TPos pos, PExpr cond, PStmt then, PStmt otherwise)
        : TStmt(pos), FCond(std::move(cond)), FThen(std::move(then)), FElse(std::move(otherwise)) {}
    TFlow Exec(TFrame& f) const override {
        CountStep(f, Pos);
        if (FCond.Test(f))
            return FThen ? FThen->Exec(f) : TFlow::Normal;
        return FElse ? FElse->Exec(f) : TFlow::Normal;
    }

private:
    TCondition FCond;
    PStmt FThen, FElse;
};

class TWhileStmt final : public TStmt {
public:
    TWhileStmt(TPos pos, PExpr cond, PStmt body)
        : TStmt(pos), FCond(std::move(cond)), FBody(Block(std::move(body))) {}
    TFlow Exec(TFrame& f) const override {
        for (;;) {
            // Counted on each turn, before the test, so even a loop with an empty body reaches the
            // step limit. Three turns cost four steps of the loop's own, the last for the test
            // that ends it.
            CountStep(f, Pos);
            if (!FCond.Test(f))
                return TFlow::Normal;
            TFlow flow = RunBlock(f, FBody);
            // Break ends here and is not passed on, so it leaves the innermost loop alone; Exit
            // goes up to end the routine or the script. After another flow the next turn begins.
            if (flow == TFlow::Break)
                return TFlow::Normal;
            if (flow == TFlow::Exit)
                return flow;
        }
    }

private:
    TCondition FCond;
    std::vector<PStmt> FBody;
};

// Runs the body before the first test, so at least once, and stops when the condition becomes
// true, the reverse of while. Each turn counts a step, which bounds a loop whose condition stays
// false.
class TRepeatStmt final : public TStmt {
public:
    TRepeatStmt(TPos pos, std::vector<PStmt> body, PExpr cond)
        : TStmt(pos), FBody(std::move(body)), FCond(std::move(cond)) {}
    TFlow Exec(TFrame& f) const override {
        for (;;) {
            CountStep(f, Pos);
            TFlow flow = RunBlock(f, FBody);
            if (flow == TFlow::Break)
                return TFlow::Normal;
            if (flow == TFlow::Exit)
                return flow;
            if (FCond.Test(f))
                return TFlow::Normal;
        }
    }

private:
    std::vector<PStmt> FBody;
    TCondition FCond;
};

// A bound must be an Integer: a Real is refused even when it is whole, such as 3.0. Errors point
// at the bound's own expression and not at the loop.
std::int64_t IntBound(const TExpr& e, const TVal& v) {
    if (v.K == TKind::Integer)
        return v.I;
    if (v.K == TKind::Null)
        RunError(e.Pos, "valor nulo no limite do laço");
    RunError(e.Pos, std::string("limite do laço deve ser Integer, encontrado ") + KindName(v.K));
}

class TForStmt final : public TStmt {
public:
    TForStmt(TPos pos, bool local, int slot, TType type, std::string name, PExpr from, PExpr to, bool down,
             PStmt body)
        : TStmt(pos), FLocal(local), FSlot(slot), FType(type), FName(std::move(name)), FFrom(std::move(from)),
          FTo(std::move(to)), FDown(down), FBody(Block(std::move(body))) {}
    TFlow Exec(TFrame& f) const override {
        CountStep(f, Pos);
        // Both bounds are evaluated once, before the counter is written, so changes the body makes
        // to variables used in them do not alter the number of turns.
        std::int64_t i = IntBound(*FFrom, Evaluate(*FFrom, f));
        std::int64_t last = IntBound(*FTo, Evaluate(*FTo, f));
        // An empty range returns here with the counter untouched, at the cost of one step.
        if (FDown ? i < last : i > last)
            return TFlow::Normal;
        for (;;) {
            // The counter is set from i at each turn, so a body that assigns to it changes what it
            // reads for the rest of that turn, not the course of the loop.
            TVal& counter = (FLocal ? f.Locals : f.Slots)[FSlot];
            if (FType == TType::Integer || FType == TType::Variant) [[likely]] {
                if (counter.K == TKind::String)
                    counter.S.reset();
                counter.K = TKind::Integer;
                counter.I = i;
            } else {
                // Other declared types go through Coerce: a Real counter gets 1.0 for 1, while a
                // String or Boolean one raises.
                counter = Coerce(Pos, FType, FName, TVal::Int(i));
            }
            TFlow flow = RunBlock(f, FBody);
            if (flow == TFlow::Break)
                return TFlow::Normal;
            if (flow == TFlow::Exit)
                return flow;
            // Tested before stepping, so a loop up to the largest integer ends without i
            // overflowing.
            if (i == last)
                return TFlow::Normal;
            i += FDown ? -1 : 1;
            // The first turn was counted on entry, so a loop from 1 to 3 counts three steps.
            CountStep(f, Pos);
        }
    }

private:
    bool FLocal;
    int FSlot;
    TType FType;
    std::string FName;
    PExpr FFrom, FTo;
    bool FDown;
    std::vector<PStmt> FBody;
};

class TRoutineCallExpr final : public TExpr {
public:
    // A function with an Integer or Real result is typed and can be read through Int or Real;
    // procedures and other functions are Variant. The arguments must match the routine's
    // parameters in number, which is not checked here.
    TRoutineCallExpr(TPos pos, const TRoutine* routine, std::vector<PExpr> args)
        : TExpr(pos, routine->IsFunction ? TypedVariable(routine->ResultType) : TType::Variant),
          FRoutine(routine) {
        for (std::size_t i = 0; i < args.size(); ++i) {
            // The position and the store are taken from the argument before it is moved into its
            // operand, which may drop the node.
            const TPos at = args[i]->Pos;
            const TStore store = StoreFor(*args[i], FRoutine->ParamTypes[i]);
            FArgs.push_back({TOperand(std::move(args[i])), store, at});
        }
    }
    TVal Eval(TFrame& f) const override {
        // The result can be moved out because the locals end with the call.
        return Call(f, [](TVal& result) { return std::move(result); });
    }
    TNumber<std::int64_t> Int(TFrame& f) const override {
        return Call(f, [](TVal& result) { return IntOf(result); });
    }
    TNumber<double> Real(TFrame& f) const override {
        return Call(f, [](TVal& result) { return RealOf(result); });
    }

private:
    // Runs the routine and answers what take makes of its result variable (Null for a procedure) before the
    // locals end.
    template <class TTake> std::invoke_result_t<TTake, TVal&> Call(TFrame& f, TTake take) const {
        CountStep(f, Pos);
        char probe = 0;
        // Two limits apply: the number of calls in progress and the bytes of stack used since the
        // run began. The second catches deep expressions inside few calls, and it relies on a
        // stack that grows toward lower addresses.
        if (f.Depth >= f.DepthLimit || (f.StackBase && f.StackBase - &probe > MaxStackUse))
            RunError(Pos, "limite de recursão excedido (" + std::to_string(f.DepthLimit) + ") em '" +
                              FRoutine->Name + "'");
        TLocals locals(static_cast<std::size_t>(FRoutine->LocalCount));
        // Arguments are evaluated while f.Locals still points at the caller's variables, which
        // they may name; the switch to the new block comes below. They are filled from index 0 on,
        // so parameters are the first locals.
        for (std::size_t i = 0; i < FArgs.size(); ++i) {
            const TArgument& a = FArgs[i];
            if (a.Store != TStore::General) {
                StoreOperand(a.Store, a.Value, f, locals[i]);
            } else {
                TVal temporary;
                // Position, name and type are those of the argument and its parameter, so a
                // mismatch is reported where the argument stands.
                locals[i] = Coerce(a.Pos, FRoutine->ParamTypes[i], FRoutine->ParamNames[i],
                                   a.Value.Get(f, temporary));
            }
        }
        for (const auto& [slot, v] : FRoutine->LocalInitial)
            locals[static_cast<std::size_t>(slot)] = v;
        // Restores the caller's locals and the depth on a normal end and also when an error
        // unwinds the call. Without it the caller would go on with a pointer to locals that no
        // longer exist.
        struct TEnter {
            TFrame& F;
            TVal* Saved;
            TEnter(TFrame& f, TVal* locals) : F(f), Saved(f.Locals) {
                F.Locals = locals;
                ++F.Depth;
            }
            ~TEnter() {
                F.Locals = Saved;
                --F.Depth;
            }
        } enter(f, &locals[0]);
        // The flow is dropped on purpose of the language: an Exit in a routine ends that routine,
        // not its caller.
        RunBlock(f, FRoutine->Body);
        TVal none;
        // The result is read while the locals are still alive. A procedure has a negative
        // ResultSlot and answers from the empty value.
        return take(FRoutine->ResultSlot >= 0 ? locals[static_cast<std::size_t>(FRoutine->ResultSlot)]
                                              : none);
    }

    // A call's locals, Null at entry: a routine's few live on this call's own stack, longer lists on the
    // heap.
    class TLocals {
    public:
        explicit TLocals(std::size_t count) : FCount(count) {
            // Up to 8 locals fit in the block on the stack, so the usual call needs no allocation;
            // 9 or more go to the vector.
            if (count > Inline) {
                FHeap.resize(count);
                FData = FHeap.data();
            } else {
                // Constructs the values in the raw bytes. The function returns the end of the
                // range, so going back by count gives a properly typed pointer to the first one.
                FData = std::uninitialized_value_construct_n(reinterpret_cast<TVal*>(FInline), count) - count;
            }
        }
        ~TLocals() {
            // An empty vector means the values were built in place and have to be destroyed by
            // hand; otherwise the vector destroys its own.
            if (FHeap.empty())
                std::destroy_n(FData, FCount);
        }
        // FData may point into the object itself, so a copy would refer to the original's storage.
        TLocals(const TLocals&) = delete;
        TLocals& operator=(const TLocals&) = delete;
        TVal& operator[](std::size_t i) { return FData[i]; }

    private:
        static constexpr std::size_t Inline = 8;
        alignas(TVal) unsigned char FInline[Inline * sizeof(TVal)];
        std::size_t FCount;
        TVal* FData;
        std::vector<TVal> FHeap;
    };

    struct TArgument {
        TOperand Value;
        TStore Store; // how it reaches its parameter
        TPos Pos;
    };
    const TRoutine* FRoutine;
    std::vector<TArgument> FArgs;
};

// A Null High marks a single value; otherwise both ends belong to the range, so 1..5 matches 1 and
// 5. A label that does not compare with the selector raises, at the selector's position.
bool LabelMatches(TPos pos, const TVal& v, const TCaseLabel& l) {
    if (l.High.K == TKind::Null)
        return Compare(pos, v, l.Low, TBinOp::Eq) == 0;
    return Compare(pos, v, l.Low, TBinOp::Ge) >= 0 && Compare(pos, v, l.High, TBinOp::Le) <= 0;
}

// Evaluates the selector once, then tries the labels in written order. The first match decides, so
// of two overlapping ranges the earlier branch runs, and nothing falls through to the next one.
class TCaseStmt final : public TStmt {
public:
    TCaseStmt(TPos pos, PExpr selector, std::vector<TCaseBranch> branches, PStmt otherwise)
        : TStmt(pos), FSelector(std::move(selector)), FBranches(std::move(branches)),
          FElse(std::move(otherwise)) {}
    TFlow Exec(TFrame& f) const override {
        CountStep(f, Pos);
        TVal v = Evaluate(*FSelector, f);
        // Null raises even when there is an else branch; it is not treated as a value that matches
        // no label.
        if (v.K == TKind::Null)
            RunError(FSelector->Pos, "valor nulo no seletor de 'case'");
        for (const auto& b : FBranches)
            for (const auto& l : b.Labels)
                if (LabelMatches(FSelector->Pos, v, l))
                    return b.Body ? b.Body->Exec(f) : TFlow::Normal;
        return FElse ? FElse->Exec(f) : TFlow::Normal;
    }

private:
    PExpr FSelector;
    std::vector<TCaseBranch> FBranches;
    PStmt FElse;
};

// Carries a jump such as Break or Exit as a plain return value, which blocks hand up until a loop,
// a routine or the run itself deals with it.
class TFlowStmt final : public TStmt {
public:
    TFlowStmt(TPos pos, TFlow flow) : TStmt(pos), FFlow(flow) {}
    TFlow Exec(TFrame& f) const override {
        CountStep(f, Pos);
        return FFlow;
    }

private:
    TFlow FFlow;
};

} // namespace

// The default for nodes without a direct answer: the value is made and must be a Boolean.
// TCompareExpr overrides it to skip that value.
bool TExpr::Test(TFrame& f) const {
    return Condition(Pos, Eval(f));
}

// Checks a value against a declared type. Null passes for each type, and widening an Integer to
// Real is the sole conversion: 3 becomes 3.0, but 3.0 for an Integer raises.
TVal Coerce(TPos pos, TType type, const std::string& name, TVal v) {
    if (v.K == TKind::Null || type == TType::Variant)
        return v;
    switch (type) {
    case TType::Real:
        if (v.K == TKind::Real)
            return v;
        if (v.K == TKind::Integer)
            return TVal::Real(static_cast<double>(v.I));
        break;
    case TType::Integer:
        if (v.K == TKind::Integer)
            return v;
        break;
    case TType::Boolean:
        if (v.K == TKind::Boolean)
            return v;
        break;
    case TType::String:
        if (v.K == TKind::String)
            return v;
        break;
    default:
        break;
    }
    RunError(pos, std::string("tipos incompatíveis: '") + name + "' é " + TypeName(type) + ", o valor é " +
                      KindName(v.K));
}

PExpr MakeConst(TPos pos, TVal value) {
    return std::make_unique<TConstExpr>(pos, std::move(value));
}
PExpr MakeSlot(TPos pos, int slot, TType type) {
    return std::make_unique<TSlotExpr>(pos, slot, type);
}
PExpr MakeLocal(TPos pos, int slot, TType type) {
    return std::make_unique<TLocalExpr>(pos, slot, type);
}
// The depth is one more than that of the deepest argument, or 1 without arguments, and is read
// before the arguments are moved away: arguments of depth 2 and 4 give 5.
PExpr MakeRoutineCall(TPos pos, const TRoutine* routine, std::vector<PExpr> args) {
    int depth = 1;
    for (const auto& a : args)
        depth = std::max(depth, a->Depth + 1);
    PExpr e = std::make_unique<TRoutineCallExpr>(pos, routine, std::move(args));
    e->Depth = depth;
    return e;
}
// The pointer is kept in the node, so the function must outlive the program that calls it.
PExpr MakeHostCall(TPos pos, const THostFunction* fn) {
    return std::make_unique<THostCallExpr>(pos, fn);
}
PExpr MakeUnary(TPos pos, TUnOp op, PExpr arg) {
    int depth = arg->Depth + 1;
    PExpr e = std::make_unique<TUnaryExpr>(pos, op, std::move(arg));
    e->Depth = depth;
    return e;
}
template <template <TBinOp> class TNode, TBinOp Op> PExpr MakeNode(TPos pos, PExpr left, PExpr right) {
    return std::make_unique<TNode<Op>>(pos, std::move(left), std::move(right));
}
// Picks the class that suits the operator; and, or, xor, shl and shr fall to TBinaryExpr. The
// depth is left to MakeBinary, which is the function to call.
static PExpr MakeBinaryNode(TPos pos, TBinOp op, PExpr left, PExpr right) {
    auto l = std::move(left);
    auto r = std::move(right);
    switch (op) {
    case TBinOp::Add:
        return MakeNode<TNumberBinaryExpr, TBinOp::Add>(pos, std::move(l), std::move(r));
    case TBinOp::Sub:
        return MakeNode<TNumberBinaryExpr, TBinOp::Sub>(pos, std::move(l), std::move(r));
    case TBinOp::Mul:
        return MakeNode<TNumberBinaryExpr, TBinOp::Mul>(pos, std::move(l), std::move(r));
    case TBinOp::Div:
        return MakeNode<TNumberBinaryExpr, TBinOp::Div>(pos, std::move(l), std::move(r));
    case TBinOp::IntDiv:
        return MakeNode<TIntegerDivisionExpr, TBinOp::IntDiv>(pos, std::move(l), std::move(r));
    case TBinOp::Mod:
        return MakeNode<TIntegerDivisionExpr, TBinOp::Mod>(pos, std::move(l), std::move(r));
    case TBinOp::Eq:
        return MakeNode<TCompareExpr, TBinOp::Eq>(pos, std::move(l), std::move(r));
    case TBinOp::Ne:
        return MakeNode<TCompareExpr, TBinOp::Ne>(pos, std::move(l), std::move(r));
    case TBinOp::Lt:
        return MakeNode<TCompareExpr, TBinOp::Lt>(pos, std::move(l), std::move(r));
    case TBinOp::Le:
        return MakeNode<TCompareExpr, TBinOp::Le>(pos, std::move(l), std::move(r));
    case TBinOp::Gt:
        return MakeNode<TCompareExpr, TBinOp::Gt>(pos, std::move(l), std::move(r));
    case TBinOp::Ge:
        return MakeNode<TCompareExpr, TBinOp::Ge>(pos, std::move(l), std::move(r));
    default:
        return std::make_unique<TBinaryExpr>(pos, op, std::move(l), std::move(r));
    }
}
PExpr MakeBinary(TPos pos, TBinOp op, PExpr left, PExpr right) {
    // Taken first, as both operands are given away on the next line and may be dissolved into the
    // new node.
    int depth = std::max(left->Depth, right->Depth) + 1;
    PExpr e = MakeBinaryNode(pos, op, std::move(left), std::move(right));
    e->Depth = depth;
    return e;
}
PExpr MakeBuiltinCall(TPos pos, const TBuiltin* fn, std::vector<PExpr> args) {
    int depth = 1;
    for (const auto& a : args)
        depth = std::max(depth, a->Depth + 1);
    // A routine that has FnN gets its arguments with their count; the rest use the fixed array of
    // two.
    PExpr e = fn->FnN ? PExpr(std::make_unique<TBuiltinCallNExpr>(pos, fn, std::move(args)))
                      : PExpr(std::make_unique<TBuiltinCallExpr>(pos, fn, std::move(args)));
    e->Depth = depth;
    return e;
}

// Tries to fuse the assignment with its arithmetic when the kinds are known. A failed attempt
// leaves the value whole for the next operator and finally for TAssignStmt; a successful one has
// taken the operands, so the rest of the value can go.
PStmt MakeAssign(TPos pos, bool local, int slot, TType type, const std::string& name, PExpr value) {
    if (const TStore store = StoreFor(*value, type); store != TStore::General) {
        for (auto make : {MakeArithAssign<TBinOp::Add>, MakeArithAssign<TBinOp::Sub>,
                          MakeArithAssign<TBinOp::Mul>, MakeArithAssign<TBinOp::Div>})
            if (PStmt fused = make(pos, local, slot, store, *value))
                return fused;
    }
    return std::make_unique<TAssignStmt>(pos, local, slot, type, name, std::move(value));
}
PStmt MakeCallStmt(TPos pos, PExpr call) {
    return std::make_unique<TCallStmt>(pos, std::move(call));
}
PStmt MakeCompound(TPos pos, std::vector<PStmt> body) {
    return std::make_unique<TCompoundStmt>(pos, std::move(body));
}
PStmt MakeIf(TPos pos, PExpr cond, PStmt then, PStmt otherwise) {
    return std::make_unique<TIfStmt>(pos, std::move(cond), std::move(then), std::move(otherwise));
}
PStmt MakeWhile(TPos pos, PExpr cond, PStmt body) {
    return std::make_unique<TWhileStmt>(pos, std::move(cond), std::move(body));
}
PStmt MakeRepeat(TPos pos, std::vector<PStmt> body, PExpr cond) {
    return std::make_unique<TRepeatStmt>(pos, std::move(body), std::move(cond));
}
// The body may be null for an empty statement; TForStmt turns it into a list, so a begin ... end
// around it costs no extra node at run time.
PStmt MakeFor(TPos pos, bool local, int slot, TType type, const std::string& name, PExpr from, PExpr to,
              bool down, PStmt body) {
    return std::make_unique<TForStmt>(pos, local, slot, type, name, std::move(from), std::move(to), down,
                                      std::move(body));
}
PStmt MakeCase(TPos pos, PExpr selector, std::vector<TCaseBranch> branches, PStmt otherwise) {
    return std::make_unique<TCaseStmt>(pos, std::move(selector), std::move(branches), std::move(otherwise));
}
PStmt MakeFlow(TPos pos, TFlow flow) {
    return std::make_unique<TFlowStmt>(pos, flow);
}

} // namespace Platform::Script::Detail

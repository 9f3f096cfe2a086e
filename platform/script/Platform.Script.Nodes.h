// The compiled form of a script: values, the expression and statement tree, and the state of one run.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Script.Interpreter.h"

namespace Platform::Script::Detail {

enum class TKind : std::uint8_t { Null, Boolean, Integer, Real, String };
// The declared type of a variable; Variant takes any value.
enum class TType : std::uint8_t { Boolean, Integer, Real, String, Variant };

// Whether a value of this kind is stored as it is in a variable of this type.
inline bool KindIsType(TKind k, TType t) {
    static_assert(static_cast<int>(TKind::Boolean) == static_cast<int>(TType::Boolean) + 1 &&
                  static_cast<int>(TKind::Integer) == static_cast<int>(TType::Integer) + 1 &&
                  static_cast<int>(TKind::Real) == static_cast<int>(TType::Real) + 1 &&
                  static_cast<int>(TKind::String) == static_cast<int>(TType::String) + 1);
    return static_cast<int>(k) == static_cast<int>(t) + 1;
}

// Longest text a run may build.
inline constexpr std::size_t MaxStringLength = 1u << 20;

struct TVal {
    TKind K = TKind::Null;
    union {
        bool B;
        std::int64_t I;
        double D;
    };
    std::shared_ptr<const std::string> S;

    TVal() : I(0) {}
    static TVal Bool(bool b) {
        TVal v;
        v.K = TKind::Boolean;
        v.B = b;
        return v;
    }
    static TVal Int(std::int64_t i) {
        TVal v;
        v.K = TKind::Integer;
        v.I = i;
        return v;
    }
    static TVal Real(double d) {
        TVal v;
        v.K = TKind::Real;
        v.D = d;
        return v;
    }
    static TVal Str(std::string s) {
        TVal v;
        v.K = TKind::String;
        v.S = std::make_shared<const std::string>(std::move(s));
        return v;
    }
    bool IsNumber() const { return K == TKind::Integer || K == TKind::Real; }
    double AsReal() const { return K == TKind::Integer ? static_cast<double>(I) : D; }
    const std::string& Text() const { return *S; }
};

const char* KindName(TKind k);
const char* TypeName(TType t);
TValue ToValue(const TVal& v);
// Raises EScriptError when the value has no script kind (dates, bytes).
TVal FromValue(const TValue& v);

// Line and column in the user's text, 1-based.
struct TPos {
    std::int32_t Line = 1;
    std::int32_t Column = 1;
};

[[noreturn]] void RunError(TPos pos, const std::string& message);

struct TFrame {
    TVal* Slots = nullptr;  // the script's variables
    TVal* Locals = nullptr; // the parameters, variables and result of the running routine
    std::uint64_t Steps = 0;
    std::uint64_t StepLimit = 0;
    int Depth = 0;
    int DepthLimit = 0;
    // Where the run's stack began: deep calls of routines whose bodies nest deeply end before the stack does.
    const char* StackBase = nullptr;
};

inline constexpr std::ptrdiff_t MaxStackUse = 1 << 20;

[[noreturn]] void StepLimitExceeded(TPos pos, std::uint64_t limit);

inline void CountStep(TFrame& f, TPos pos) {
    if (++f.Steps > f.StepLimit) [[unlikely]]
        StepLimitExceeded(pos, f.StepLimit);
}

// A number answered by a typed path, in registers.
template <class T> struct TNumber {
    T Value;
    bool Ok; // false: Null
};

class TExpr {
public:
    explicit TExpr(TPos pos, TType typed = TType::Variant) : Pos(pos), Typed(typed) {}
    virtual ~TExpr() = default;
    virtual TVal Eval(TFrame& f) const = 0;
    // An expression whose kind the compiler knows (Typed is Integer or Real: a variable of that type, a
    // literal, arithmetic of such, a function of that result type) also answers through Int or Real, the
    // number without a value made for it, with the rules and messages of Eval; Ok is false when the value is
    // Null.
    virtual TNumber<std::int64_t> Int(TFrame&) const { return {0, false}; }
    virtual TNumber<double> Real(TFrame&) const { return {0, false}; }
    // The value as the condition of an if, while or until: a Boolean, else a run error at this expression.
    // Comparisons answer it without making a value.
    virtual bool Test(TFrame& f) const;
    // Literals and constants: the compiler folds these.
    virtual bool IsConstant() const { return false; }
    // A literal's value; null for any other expression.
    virtual const TVal* Literal() const { return nullptr; }
    // The slot a plain variable reads (and whether it is a routine's local); -1 for any other expression.
    virtual int VariableSlot(bool& local) const {
        local = false;
        return -1;
    }
    TPos Pos;
    TType Typed;   // Integer or Real: the typed path above answers; Variant: only Eval does
    int Depth = 1; // height of the tree below, which bounds the evaluation's recursion
};
using PExpr = std::unique_ptr<TExpr>;

enum class TFlow : std::uint8_t { Normal, Break, Continue, Exit };

class TStmt {
public:
    explicit TStmt(TPos pos) : Pos(pos) {}
    virtual ~TStmt() = default;
    virtual TFlow Exec(TFrame& f) const = 0;
    TPos Pos;
};
using PStmt = std::unique_ptr<TStmt>;

enum class TBinOp : std::uint8_t {
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge
};
enum class TUnOp : std::uint8_t { Neg, Plus, Not };

PExpr MakeConst(TPos pos, TVal value);
// A variable of the declared type.
PExpr MakeSlot(TPos pos, int slot, TType type);
PExpr MakeLocal(TPos pos, int slot, TType type);
PExpr MakeHostCall(TPos pos, const THostFunction* fn);
PExpr MakeUnary(TPos pos, TUnOp op, PExpr arg);
PExpr MakeBinary(TPos pos, TBinOp op, PExpr left, PExpr right);

// Standard functions: an id per function and its argument count.
struct TBuiltin {
    const char* Name;
    int Arity; // the most arguments
    TVal (*Fn)(TPos pos, const TVal* args);
    // Routines with optional arguments (down to MinArity) or a list of values get the argument count too.
    int MinArity = -1; // -1: exactly Arity
    TVal (*FnN)(TPos pos, const TVal* args, int count) = nullptr;
    // Procedures that change a variable (Inc, Delete, ...): the argument that names it; the routine answers
    // the variable's new value.
    int VarParam = -1;
    // The second argument is a bracketed list of values, passed on as the arguments that follow the first.
    bool OpenArray = false;
    int Least() const { return MinArity < 0 ? Arity : MinArity; }
};
const std::vector<TBuiltin>& Builtins();
PExpr MakeBuiltinCall(TPos pos, const TBuiltin* fn, std::vector<PExpr> args);

PStmt MakeAssign(TPos pos, bool local, int slot, TType type, const std::string& name, PExpr value);
PStmt MakeCallStmt(TPos pos, PExpr call);
PStmt MakeCompound(TPos pos, std::vector<PStmt> body);
PStmt MakeIf(TPos pos, PExpr cond, PStmt then, PStmt otherwise);
PStmt MakeWhile(TPos pos, PExpr cond, PStmt body);
PStmt MakeRepeat(TPos pos, std::vector<PStmt> body, PExpr cond);
PStmt MakeFor(TPos pos, bool local, int slot, TType type, const std::string& name, PExpr from, PExpr to,
              bool down, PStmt body);
struct TCaseLabel {
    TVal Low, High; // High is Null for a single value
};
struct TCaseBranch {
    std::vector<TCaseLabel> Labels;
    PStmt Body;
};
PStmt MakeCase(TPos pos, PExpr selector, std::vector<TCaseBranch> branches, PStmt otherwise);
PStmt MakeFlow(TPos pos, TFlow flow);

// A function or procedure declared in the text. Its parameters are locals 0 .. n-1; every call has locals of
// its own, so it may call itself, up to the recursion limit.
struct TRoutine {
    std::string Name;
    bool IsFunction = false;
    TType ResultType = TType::Variant;
    std::vector<TType> ParamTypes;
    std::vector<std::string> ParamNames;
    int LocalCount = 0;
    int ResultSlot = -1;
    std::vector<std::pair<int, TVal>> LocalInitial; // variables with an initial value
    std::vector<PStmt> Body;
};
PExpr MakeRoutineCall(TPos pos, const TRoutine* routine, std::vector<PExpr> args);

// A value stored in a variable of the given type: Integer widens to Real; any other mismatch raises.
TVal Coerce(TPos pos, TType type, const std::string& name, TVal v);
// Text in the general format of a real (15 significant digits, decimal comma).
std::string RealToText(double d);

} // namespace Platform::Script::Detail

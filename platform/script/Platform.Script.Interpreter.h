// The interpreter of the Pascal-like script language in which the municipality writes its formulas.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Platform.Rtl.Exceptions.h"
#include "Platform.Rtl.Variant.h"

namespace Platform::Script {

using Platform::Rtl::TValue;

// Misuse of the host interface (a malformed method declaration, an unknown variable, running an uncompiled
// script).
ZUV_DECLARE_EXCEPTION(EScriptError, Platform::Rtl::Exception)
// An error of the script's own run: division by zero, a Null in a condition, the step limit. The message
// carries the line and column of the failing construct in the script's text. Errors raised by host functions
// are not wrapped: they reach the caller of Execute as they were raised.
ZUV_DECLARE_EXCEPTION(EScriptRuntimeError, Platform::Rtl::Exception)

// A host function: no arguments, answers a real; it may raise.
using THostFunction = std::function<double()>;

enum class TScriptItemKind { Variable, Constant, Function };

struct TScriptItem {
    std::string Name; // as written where it was declared or registered
    TScriptItemKind Kind;
};

// The general value-to-text conversion: Null is empty, reals in the general format with the decimal comma,
// booleans "True"/"False".
std::string VarToStr(const TValue& value);

// One script. The text is compiled once into a tree whose names are resolved to slots, so a run does no name
// lookup; host functions and variables are registered before compiling. Every input ends with a result or a
// clear error: the compiler limits nesting, a run is limited in steps, and texts are limited in length.
class TScript {
public:
    TScript();
    ~TScript();
    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;

    // The unit of standard functions (Round, Trunc, Sqrt, FloatToStr ...). A script sees them only when this
    // unit is its parent; nothing in it reaches files, processes, the network or the screen.
    static const TScript& GlobalUnit();
    void SetParent(const TScript* parent);
    const TScript* Parent() const;

    // "function <Name>: real;". Raises EScriptError for any other declaration or a name already registered.
    void AddMethod(const std::string& declaration, THostFunction callback);
    // Types: the usual scalar type names ("real", "integer", "boolean", "string", "variant").
    void AddVariable(const std::string& name, const std::string& type, const TValue& value);

    // The source text, one entry per line.
    std::vector<std::string>& Lines();
    const std::vector<std::string>& Lines() const;
    // Text compiled before and after the lines without being part of them: positions in messages are counted
    // in the lines alone.
    void SetWrapping(std::string prologue, std::string epilogue);

    // Compiles the lines; on failure ErrorMsg holds "Linha L, coluna C: <message>" and the script cannot run.
    bool Compile();
    const std::string& ErrorMsg() const;

    // Runs the compiled text. The text's own variables start again from Null (or their initial value) on
    // every run; registered variables keep what they hold. Raises EScriptRuntimeError on the script's own
    // errors.
    void Execute();

    // A variable, constant or host function (which is called) of this script, by name without regard to case.
    TValue GetVariable(const std::string& name) const;
    void SetVariable(const std::string& name, const TValue& value);
    bool HasItem(const std::string& name) const;
    // Registered functions and variables and, after a successful compilation, the text's own variables and
    // constants, ascending by name without regard to case.
    std::vector<TScriptItem> Items() const;

    // A run raises EScriptRuntimeError after this many steps (statements and loop turns).
    void SetStepLimit(std::uint64_t steps);
    std::uint64_t StepLimit() const;
    // Deepest chain of calls of the text's own functions and procedures a run allows; deeper raises
    // EScriptRuntimeError.
    void SetRecursionLimit(int depth);
    int RecursionLimit() const;
    // Deepest nesting of statements and expressions the compiler accepts.
    void SetNestingLimit(int depth);
    int NestingLimit() const;

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};

} // namespace Platform::Script

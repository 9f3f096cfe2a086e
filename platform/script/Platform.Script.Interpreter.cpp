// The script object: registration of host items, compilation, runs and the item list.
#include "Platform.Script.Interpreter.h"
#include <algorithm>
#include <unordered_map>
#include "Platform.Script.Compiler.h"

namespace Platform::Script {

using namespace Detail;

// Holds one script's state: host items by lower-case name, the source lines, the compiled program
// and the slots that carry variable values. Registering an item, setting the parent or wrapping,
// and asking for the editable lines all drop the program, so Compile has to follow them and
// precede Execute. Compile joins the lines, passes them with the host items to CompileProgram and
// lays out the slots; Execute resets the text's variables and runs the body over those slots. Host
// variable values sit in HostValues while nothing is compiled and in Slots while something is, and
// are copied across at each change of state.
std::string VarToStr(const TValue& value) {
    using Platform::Rtl::TVarType;
    switch (value.Type()) {
    case TVarType::Null:
        return "";
    case TVarType::Boolean:
        return value.AsBoolean() ? "True" : "False";
    case TVarType::Integer:
    case TVarType::Int64:
        return std::to_string(value.AsInt64());
    // Decimals are turned into text by way of a double, so the result shows what a double can hold
    // of them.
    case TVarType::Decimal:
    case TVarType::Double:
        return RealToText(value.AsDouble());
    default:
        return value.AsString();
    }
}

struct TScript::TImpl {
    // Held as a plain pointer and not deleted here; Compile compares it with the address of
    // GlobalUnit.
    const TScript* Parent = nullptr;
    std::vector<std::string> Lines;
    std::string Prologue, Epilogue;
    // HostVariables and HostValues run in parallel: the same index gives a variable's name and
    // type in one and its uncompiled value in the other.
    std::vector<THostVariable> HostVariables;
    std::vector<TVal> HostValues;
    // A deque leaves its elements where they are on push_back, so a pointer to a registered
    // function, such as a host call node keeps, is not moved away by later registrations.
    std::deque<THostMethod> HostMethods;
    // Lower-case name -> index into HostVariables (>= 0) or -(index into HostMethods) - 1.
    std::unordered_map<std::string, int> HostNames;

    bool Compiled = false;
    std::string ErrorMsg;
    TProgram Program;
    std::unordered_map<std::string, int> DeclarationNames; // index into Program.Declarations
    std::vector<TVal> Slots;                               // host variables first, then the text's
    bool Running = false;
    std::uint64_t StepLimit = 1'000'000;
    int NestingLimit = 500;
    int RecursionLimit = 200;

    // Every change to what the program was compiled from goes through here first. Calling it twice
    // does no harm: the second call finds Compiled false and leaves HostValues alone.
    void Invalidate() {
        // Without this test an uncompiled script would read from Slots, which is empty then.
        if (Compiled) {
            // Keep the values of the registered variables; the text's slots go with the program.
            for (std::size_t i = 0; i < HostValues.size(); ++i)
                HostValues[i] = Slots[i];
        }
        Compiled = false;
        Program = TProgram();
        DeclarationNames.clear();
        Slots.clear();
    }
    // The index serves both arrays because host variables take the first slots, in order of
    // registration.
    TVal& HostValue(int index) { return Compiled ? Slots[index] : HostValues[index]; }
    const TVal& HostValue(int index) const { return Compiled ? Slots[index] : HostValues[index]; }
};

TScript::TScript() : FImpl(std::make_unique<TImpl>()) {}
TScript::~TScript() = default;

// A single shared object, built on first use. Its identity is what counts: Compile switches the
// standard functions on when the parent is this very object.
const TScript& TScript::GlobalUnit() {
    static const TScript unit;
    return unit;
}

// Null is accepted and leaves the script without standard functions. The check comes before
// Invalidate, so a refused parent leaves a compiled script as it was.
void TScript::SetParent(const TScript* parent) {
    if (parent == this)
        throw EScriptError("um script não pode ser o seu próprio pai");
    FImpl->Invalidate();
    FImpl->Parent = parent;
}

const TScript* TScript::Parent() const {
    return FImpl->Parent;
}

namespace {

std::string Trim(const std::string& s) {
    // A text of blanks alone gives npos here and comes back empty; otherwise blanks inside stay,
    // so " a b\r\n" becomes "a b".
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Accepts ASCII letters, digits and underscore, with no digit in front: "x1" passes, "1x", "é" and
// the empty name do not.
bool ValidName(const std::string& name) {
    if (name.empty())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

// "function <Name>: real;" with an optional empty "()" and any real type name.
std::string MethodName(const std::string& declaration) {
    std::string d = Trim(declaration);
    // Throws for each malformed declaration with the text as it was given. The return type is
    // formal, since the lambda does not return.
    auto bad = [&]() -> std::string {
        throw EScriptError("declaração de método inválida: \"" + declaration + "\"");
    };
    std::string low = Lower(d);
    if (low.rfind("function", 0) != 0)
        bad();
    // Skips the 8 characters of "function". From "function Total(): real;" this leaves "Total():
    // real;", then the semicolon goes, the colon splits it into "Total()" and "real", and the
    // parentheses are cut off the name.
    std::string rest = Trim(d.substr(8));
    if (!rest.empty() && rest.back() == ';')
        rest = Trim(rest.substr(0, rest.size() - 1));
    auto colon = rest.find(':');
    if (colon == std::string::npos)
        bad();
    std::string name = Trim(rest.substr(0, colon));
    std::string type = Trim(rest.substr(colon + 1));
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "()") == 0)
        name = Trim(name.substr(0, name.size() - 2));
    TType t;
    if (!ValidName(name) || !TypeByName(type, t) || t != TType::Real)
        bad();
    return name;
}

} // namespace

// All checks run before Invalidate, so a rejected registration keeps the compiled program and the
// tables unchanged.
void TScript::AddMethod(const std::string& declaration, THostFunction callback) {
    std::string name = MethodName(declaration);
    if (!callback)
        throw EScriptError("método sem implementação: '" + name + "'");
    std::string key = Lower(name);
    if (FImpl->HostNames.count(key))
        throw EScriptError("nome já registrado: '" + name + "'");
    FImpl->Invalidate();
    FImpl->HostMethods.push_back({name, std::move(callback)});
    // Negative numbers mark methods: the first one gets -1 and the second -2, and GetVariable
    // turns -2 back into index 1 with -(-2) - 1.
    FImpl->HostNames[key] = -static_cast<int>(FImpl->HostMethods.size());
}

void TScript::AddVariable(const std::string& name, const std::string& type, const TValue& value) {
    TType t;
    if (!ValidName(name))
        throw EScriptError("nome de variável inválido: '" + name + "'");
    if (!TypeByName(type, t))
        throw EScriptError("tipo desconhecido '" + type + "'");
    std::string key = Lower(name);
    if (FImpl->HostNames.count(key))
        throw EScriptError("nome já registrado: '" + name + "'");
    // Converted before anything changes, so a value that does not fit the type raises and
    // registers nothing. An integer 3 for a "real" is stored as 3.0, and Null is accepted for each
    // type.
    TVal v = Coerce(TPos{}, t, name, FromValue(value));
    FImpl->Invalidate();
    FImpl->HostVariables.push_back({name, t});
    FImpl->HostValues.push_back(std::move(v));
    FImpl->HostNames[key] = static_cast<int>(FImpl->HostVariables.size()) - 1;
}

// The program is dropped when the reference is handed out, even if the caller just reads; the
// const overload reads without that effect.
std::vector<std::string>& TScript::Lines() {
    FImpl->Invalidate();
    return FImpl->Lines;
}
const std::vector<std::string>& TScript::Lines() const {
    return FImpl->Lines;
}

void TScript::SetWrapping(std::string prologue, std::string epilogue) {
    FImpl->Invalidate();
    FImpl->Prologue = std::move(prologue);
    FImpl->Epilogue = std::move(epilogue);
}

// Returns false for a TCompileError, whose position and text go into ErrorMsg; other exceptions
// pass through to the caller. Either way the former program is already gone.
bool TScript::Compile() {
    TImpl& m = *FImpl;
    m.Invalidate();
    m.ErrorMsg.clear();
    TCompileInput in;
    in.Prologue = m.Prologue;
    in.Epilogue = m.Epilogue;
    for (std::size_t i = 0; i < m.Lines.size(); ++i) {
        // Newlines go between the lines, not after the last one, so line numbers in the text match
        // the entries of Lines.
        if (i)
            in.Text += '\n';
        in.Text += m.Lines[i];
    }
    in.HostVariables = &m.HostVariables;
    in.HostMethods = &m.HostMethods;
    in.StandardFunctions = m.Parent == &GlobalUnit();
    in.NestingLimit = m.NestingLimit;
    try {
        m.Program = CompileProgram(in);
    } catch (const TCompileError& e) {
        m.ErrorMsg = "Linha " + std::to_string(e.Pos.Line) + ", coluna " + std::to_string(e.Pos.Column) +
                     ": " + e.Message;
        // An empty program keeps Items and the lookups limited to the host's own items after a
        // failure.
        m.Program = TProgram();
        return false;
    }
    for (std::size_t i = 0; i < m.Program.Declarations.size(); ++i)
        m.DeclarationNames[Lower(m.Program.Declarations[i].Name)] = static_cast<int>(i);
    // All slots start as Null, then the host values fill the first ones and the text's variables
    // take their initial values, so GetVariable answers sensibly even before a run.
    m.Slots.assign(static_cast<std::size_t>(m.Program.SlotCount), TVal());
    for (std::size_t i = 0; i < m.HostValues.size(); ++i)
        m.Slots[i] = m.HostValues[i];
    for (const auto& d : m.Program.Declarations)
        if (d.Kind == TScriptItemKind::Variable)
            m.Slots[d.Slot] = d.Initial;
    // Set last: from here on HostValue reads Slots, which must be filled by then.
    m.Compiled = true;
    return true;
}

const std::string& TScript::ErrorMsg() const {
    return FImpl->ErrorMsg;
}

void TScript::Execute() {
    TImpl& m = *FImpl;
    if (!m.Compiled)
        throw EScriptError("o script não foi compilado");
    if (m.Running)
        throw EScriptError("o script já está em execução");
    // Comes after the Running check, so a host function that calls Execute on the same script is
    // refused before it can reset variables in use.
    for (const auto& d : m.Program.Declarations)
        if (d.Kind == TScriptItemKind::Variable)
            m.Slots[d.Slot] = d.Initial;
    // The destructor clears the flag when a script error or a host exception unwinds the run, so
    // the script can be run again.
    struct TRunning {
        bool& Flag;
        explicit TRunning(bool& f) : Flag(f) { Flag = true; }
        ~TRunning() { Flag = false; }
    } running(m.Running);
    TFrame frame;
    frame.Slots = m.Slots.data();
    frame.StepLimit = m.StepLimit;
    frame.DepthLimit = m.RecursionLimit;
    // The address of this local marks where the run's stack begins; routine calls measure their
    // distance from it to limit stack use.
    char stackBase = 0;
    frame.StackBase = &stackBase;
    // Exit is the one flow that ends the body early; after another flow the next statement runs.
    for (const auto& s : m.Program.Body)
        if (s->Exec(frame) == TFlow::Exit)
            break;
}

// Host names are looked up before the text's declarations, so a host item answers first. Reading a
// host function calls it anew on each read, and its exceptions reach the caller.
TValue TScript::GetVariable(const std::string& name) const {
    const TImpl& m = *FImpl;
    std::string key = Lower(name);
    auto h = m.HostNames.find(key);
    if (h != m.HostNames.end()) {
        if (h->second >= 0)
            return ToValue(m.HostValue(h->second));
        return TValue(m.HostMethods[static_cast<std::size_t>(-h->second - 1)].Fn());
    }
    auto d = m.DeclarationNames.find(key);
    if (d != m.DeclarationNames.end()) {
        const auto& decl = m.Program.Declarations[static_cast<std::size_t>(d->second)];
        return ToValue(decl.Kind == TScriptItemKind::Variable ? m.Slots[decl.Slot] : decl.Initial);
    }
    throw EScriptError("identificador desconhecido '" + name + "'");
}

// Constants and host functions cannot be assigned and end in the same error as an unknown name.
// Coerce runs before the store, so a value of the wrong type leaves the old one in place.
void TScript::SetVariable(const std::string& name, const TValue& value) {
    TImpl& m = *FImpl;
    std::string key = Lower(name);
    auto h = m.HostNames.find(key);
    if (h != m.HostNames.end() && h->second >= 0) {
        const auto& var = m.HostVariables[static_cast<std::size_t>(h->second)];
        m.HostValue(h->second) = Coerce(TPos{}, var.Type, var.Name, FromValue(value));
        return;
    }
    auto d = m.DeclarationNames.find(key);
    if (d != m.DeclarationNames.end()) {
        const auto& decl = m.Program.Declarations[static_cast<std::size_t>(d->second)];
        if (decl.Kind == TScriptItemKind::Variable) {
            // This value lasts until the next Execute, which puts the text's variables back to
            // their initial values.
            m.Slots[decl.Slot] = Coerce(TPos{}, decl.Type, decl.Name, FromValue(value));
            return;
        }
    }
    throw EScriptError("variável desconhecida '" + name + "'");
}

bool TScript::HasItem(const std::string& name) const {
    std::string key = Lower(name);
    return FImpl->HostNames.count(key) || FImpl->DeclarationNames.count(key);
}

std::vector<TScriptItem> TScript::Items() const {
    const TImpl& m = *FImpl;
    std::vector<TScriptItem> items;
    for (const auto& v : m.HostVariables)
        items.push_back({v.Name, TScriptItemKind::Variable});
    for (const auto& f : m.HostMethods)
        items.push_back({f.Name, TScriptItemKind::Function});
    for (const auto& d : m.Program.Declarations)
        items.push_back({d.Name, d.Kind});
    // Sorting is stable, so names equal but for case keep the order in which they were gathered:
    // host variables, host methods, then declarations.
    std::stable_sort(items.begin(), items.end(), [](const TScriptItem& a, const TScriptItem& b) {
        return Lower(a.Name) < Lower(b.Name);
    });
    return items;
}

// Execute copies the limit into its frame at the start, so a change takes effect with the next run
// and needs no new compilation.
void TScript::SetStepLimit(std::uint64_t steps) {
    FImpl->StepLimit = steps;
}
std::uint64_t TScript::StepLimit() const {
    return FImpl->StepLimit;
}
// Values below 1 become 1; like the step limit, this is read when a run starts.
void TScript::SetRecursionLimit(int depth) {
    FImpl->RecursionLimit = depth < 1 ? 1 : depth;
}
int TScript::RecursionLimit() const {
    return FImpl->RecursionLimit;
}
// Read by Compile alone, so a program already compiled stays as it is until the next compilation.
void TScript::SetNestingLimit(int depth) {
    FImpl->NestingLimit = depth < 1 ? 1 : depth;
}
int TScript::NestingLimit() const {
    return FImpl->NestingLimit;
}

} // namespace Platform::Script

// The eight default IPTU formulas, 100,000 evaluations each, in our interpreter and in Lua 5.4 in the same
// process: both call the same host functions (the property's values), compile once and run the formula per
// property.
#include <lua.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "Platform.Script.Interpreter.h"
#include "tax/iptu/UFuncoesImovel.h"

namespace {

using Platform::Rtl::TValue;
using Platform::Script::TScript;

// Compares the speed of two script engines on the same arithmetic. For each formula, main
// registers the host functions in a fresh script and a fresh Lua state, compiles once outside the
// timing, then times a loop that picks a property, resets the result, runs and reads the result
// back. Both engines reach the data through GCurrent and a slot number from SlotOf, so a function
// returns the same value in either. The sums of all results are compared at the end to show that
// both computed the same.
constexpr int Evaluations = 100000;
// Evaluations cycle through the properties, so each one is used 100 times per formula.
constexpr int Properties = 1000;

// One property's values as the registered functions answer them.
struct TProperty {
    // Indexed by SlotOf without a bounds check. The formulas below use 27 distinct names, slots 0
    // to 26; past 32 names this array and the fill loop in main must grow.
    double v[32];
};
std::vector<TProperty> GProperties;
// The property being evaluated, set before each run. It points into GProperties, which must
// therefore not be resized once the loops have begun.
const TProperty* GCurrent = nullptr;

// Kind selects the default formula text and labels the output. Result is the variable that the
// formula assigns.
struct TFormula {
    const char* Kind;
    const char* Result;
    std::vector<const char*> Functions; // the functions the engine registers for the kind, base ones included
    // Must be kept equal to the default formula of the kind, or the checksums drift apart. Names
    // are in upper case because Lua distinguishes case.
    const char* Lua;                    // the same arithmetic
};

const std::vector<const char*> Base = {"Area_Terreno", "Area_Unidade", "Testada_Imovel", "UFM_Valor"};

// Some registered functions, such as Fator_Gleba for VVT, are not called by the Lua text. VVI
// takes VVT and VVE from the property's slots, not from the formulas run before it, so each
// formula stands alone.
std::vector<TFormula> Formulas() {
    auto with = [](std::vector<const char*> own) {
        std::vector<const char*> all = Base;
        all.insert(all.end(), own.begin(), own.end());
        return all;
    };
    return {
        {"VVT", "vvt",
         with({"Valor_M2_Terreno", "Fator_Localizacao", "Topografia", "Situacao", "Pedologia", "Fracao_Ideal",
               "Fator_Gleba"}),
         "VVT = (AREA_TERRENO() * FRACAO_IDEAL()) * VALOR_M2_TERRENO() * FATOR_LOCALIZACAO() * TOPOGRAFIA() "
         "* "
         "SITUACAO() * PEDOLOGIA()"},
        {"VVE", "vve", with({"Valor_M2_Edificado", "Categoria", "Subtipo", "Conservacao"}),
         "VVE = AREA_UNIDADE() * VALOR_M2_EDIFICADO() * (CATEGORIA() / 100) * SUBTIPO() * CONSERVACAO()"},
        {"VVI", "vvi", with({"vvt", "vve"}), "VVI = VVT() + VVE()"},
        {"IPTU", "iptu_valor", with({"vvi", "iptu_aliquota", "Fator_Gleba"}),
         "IPTU_VALOR = VVI() * (IPTU_ALIQUOTA() / 100)"},
        {"TCL", "tcl_valor", with({"Fracao_Ideal", "Area_Total_Edificacao", "tcl_aliquota"}),
         "TCL_VALOR = (TCL_ALIQUOTA() / 100) * UFM_VALOR() * AREA_UNIDADE()"},
        {"TCC", "tcc_valor", with({"TCC_Testada", "Fracao_Ideal", "tcc_aliquota"}),
         "TCC_VALOR = (TCC_ALIQUOTA() / 100) * UFM_VALOR() * TCC_TESTADA()"},
        {"TIP", "tip_valor", with({"TIP_Testada", "Fracao_Ideal", "tip_aliquota"}),
         "TIP_VALOR = (TIP_ALIQUOTA() / 100) * UFM_VALOR() * TIP_TESTADA()"},
        {"TLP", "tlp_valor", with({"TLP_Testada", "Fracao_Ideal", "tlp_aliquota"}),
         "TLP_VALOR = (TLP_ALIQUOTA() / 100) * UFM_VALOR() * TLP_TESTADA()"},
    };
}

// Every function name has one slot of the property's values.
int SlotOf(const std::string& name) {
    // Lives for the whole run, so a name keeps its slot across formulas and engines. Slots are
    // given in order of first use, ignoring case: Area_Terreno gets 0, and "vvt" and "VVT" share
    // one.
    static std::vector<std::string> names;
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == upper)
            return static_cast<int>(i);
    names.push_back(upper);
    return static_cast<int>(names.size()) - 1;
}

std::string Upper(const char* s) {
    std::string u;
    for (; *s; ++s)
        u += static_cast<char>(*s >= 'a' && *s <= 'z' ? *s - 32 : *s);
    return u;
}

// One C function serves all names: the slot is bound to each closure as its first upvalue. The
// return value tells Lua how many results were pushed.
int LuaHost(lua_State* L) {
    auto slot = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
    lua_pushnumber(L, GCurrent->v[slot]);
    return 1;
}

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point a, TClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main() {
    GProperties.resize(Properties);
    for (int i = 0; i < Properties; ++i)
        for (int k = 0; k < 32; ++k)
            GProperties[i].v[k] = 1.0 + (i * 31 + k * 7) % 97 / 10.0;

    std::printf("%-6s %12s %12s %8s\n", "formula", "ours (ms)", "Lua 5.4 (ms)", "ratio");
    double oursTotal = 0, luaTotal = 0, checksumOurs = 0, checksumLua = 0;
    for (const auto& f : Formulas()) {
        // Ours, as the formula engine drives it: reset the result, run, read the result.
        TScript script;
        script.SetParent(&TScript::GlobalUnit());
        script.AddVariable(f.Result, "real", TValue(0.0));
        for (const char* fn : f.Functions) {
            int slot = SlotOf(fn);
            // The lambda reads GCurrent when it is called, so moving to another property needs no
            // new registration.
            script.AddMethod(std::string("function ") + fn + ": real;", [slot] { return GCurrent->v[slot]; });
        }
        script.SetWrapping("begin ", " end.");
        script.Lines().push_back(Zuv::Iptu::TFuncoesCalculoIPTU::getFormulaPadrao(f.Kind));
        if (!script.Compile()) {
            std::printf("%s: %s\n", f.Kind, script.ErrorMsg().c_str());
            return 1;
        }
        auto t0 = TClock::now();
        for (int i = 0; i < Evaluations; ++i) {
            GCurrent = &GProperties[i % Properties];
            // Part of the timed work on both sides, like reading the result back.
            script.SetVariable(f.Result, TValue(0.0));
            script.Execute();
            checksumOurs += script.GetVariable(f.Result).AsDouble();
        }
        auto t1 = TClock::now();

        // Lua: the chunk compiled once, the same host values through C functions, the result read by name.
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        for (const char* fn : f.Functions) {
            lua_pushinteger(L, SlotOf(fn));
            // Takes the slot off the stack as the closure's upvalue; lua_setglobal then takes the
            // closure. Functions and the result share Lua's globals, so a formula's result must
            // not have the name of one of its functions.
            lua_pushcclosure(L, LuaHost, 1);
            lua_setglobal(L, Upper(fn).c_str());
        }
        if (luaL_loadstring(L, f.Lua) != LUA_OK) {
            std::printf("%s: %s\n", f.Kind, lua_tostring(L, -1));
            return 1;
        }
        // Moves the compiled chunk from the stack to the registry. lua_pcall consumes the function
        // it runs, so the loop fetches the chunk again each time.
        int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
        const std::string result = Upper(f.Result);
        auto t2 = TClock::now();
        for (int i = 0; i < Evaluations; ++i) {
            GCurrent = &GProperties[i % Properties];
            lua_pushnumber(L, 0);
            lua_setglobal(L, result.c_str());
            lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
            if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
                std::printf("%s: %s\n", f.Kind, lua_tostring(L, -1));
                return 1;
            }
            lua_getglobal(L, result.c_str());
            checksumLua += lua_tonumber(L, -1);
            // Keeps the stack level; without it every evaluation would leave a value behind.
            lua_pop(L, 1);
        }
        auto t3 = TClock::now();
        lua_close(L);

        double ours = Seconds(t0, t1), lua = Seconds(t2, t3);
        oursTotal += ours;
        luaTotal += lua;
        // A ratio above 1 means that our interpreter took longer than Lua.
        std::printf("%-6s %12.2f %12.2f %8.2f\n", f.Kind, ours * 1000, lua * 1000, ours / lua);
    }
    std::printf("%-6s %12.2f %12.2f %8.2f\n", "total", oursTotal * 1000, luaTotal * 1000,
                oursTotal / luaTotal);
    // The tolerance is relative, one millionth of Lua's sum, because the two engines may round
    // differently over 800,000 additions.
    std::printf("checksums %.6f %.6f (%s)\n", checksumOurs, checksumLua,
                std::abs(checksumOurs - checksumLua) < 1e-6 * std::abs(checksumLua) ? "equal" : "DIFFERENT");
    return 0;
}

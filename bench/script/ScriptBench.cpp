// Times the formula interpreter and Lua 5.4 (the same process, the same work written in each language):
// a numeric loop, recursive calls, and compiling a long formula text. Each case prints both times and the
// ratio ours / Lua's (processor time of the running thread, best of interleaved rounds); the answers of both
// are compared, so a case that computes something else fails the run.
#include <ctime>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <lua.hpp>
#include "Platform.Script.Interpreter.h"

using namespace Platform::Script;
using Platform::Rtl::TValue;

namespace {

constexpr int Rounds = 9;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The processor time of this thread, so that time the machine gives to other work is not counted.
template <class F> double Best(int runs, F&& run) {
    double best = 1e99;
    for (int i = 0; i < runs; ++i) {
        const double start = ThreadSeconds();
        run();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

struct TCase {
    const char* Name;
    std::string Pascal;
    std::string Lua;
};

// The script's answer is the variable "resultado"; Lua's is the chunk's return value.
double RunOurs(TScript& script) {
    script.Execute();
    return script.GetVariable("resultado").AsDouble();
}

std::unique_ptr<TScript> Prepare(const std::string& text) {
    auto script = std::make_unique<TScript>();
    script->SetParent(&TScript::GlobalUnit());
    script->AddVariable("resultado", "real", TValue(0.0));
    script->SetStepLimit(1'000'000'000);
    script->SetRecursionLimit(1000);
    script->Lines().push_back(text);
    if (!script->Compile()) {
        std::fprintf(stderr, "compile: %s\n", script->ErrorMsg().c_str());
        std::exit(1);
    }
    return script;
}

double RunLua(lua_State* L, int ref) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
        std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
    double r = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return r;
}

int LoadLua(lua_State* L, const std::string& text) {
    if (luaL_loadbuffer(L, text.data(), text.size(), "bench") != LUA_OK) {
        std::fprintf(stderr, "lua load: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// A long formula of the shape municipalities write: many assignments, conditions and arithmetic.
void LongTexts(int lines, std::string& pascal, std::string& lua) {
    pascal = "var a, b, c, t: real; i: integer;\nbegin\n  a := 1; b := 2; c := 3; t := 0;\n";
    lua = "local a, b, c, t = 1, 2, 3, 0\n";
    for (int i = 0; i < lines; ++i) {
        std::string k = std::to_string(i % 97 + 1);
        pascal += "  if a * " + k + ".5 > b + c then t := t + (a - b) * " + k + " / (c + 1) else t := t - " +
                  k + " * 0.25;\n";
        lua += "if a * " + k + ".5 > b + c then t = t + (a - b) * " + k + " / (c + 1) else t = t - " + k +
               " * 0.25 end\n";
    }
    pascal += "  resultado := t\nend.";
    lua += "return t\n";
}

} // namespace

int main() {
    std::vector<TCase> cases = {
        {"numeric loop (3,000,000 turns)",
         "var i: integer; s: real;\nbegin\n  s := 0;\n  for i := 1 to 3000000 do\n    s := s + i * 0.5 - (i "
         "mod 7);\n"
         "  resultado := s\nend.",
         "local s = 0\nfor i = 1, 3000000 do\n  s = s + i * 0.5 - (i % 7)\nend\nreturn s\n"},
        {"while loop with conditions (2,000,000 turns)",
         "var i, n: integer; s: real;\nbegin\n  i := 0; n := 0; s := 0;\n  while i < 2000000 do begin\n"
         "    i := i + 1;\n    if i mod 3 = 0 then n := n + 2 else n := n - 1;\n    s := s + n * 0.001\n  "
         "end;\n"
         "  resultado := s\nend.",
         "local i, n, s = 0, 0, 0\nwhile i < 2000000 do\n  i = i + 1\n  if i % 3 == 0 then n = n + 2 else n "
         "= n - 1 end\n"
         "  s = s + n * 0.001\nend\nreturn s\n"},
        {"recursive calls (fib 27)",
         "function Fib(n: integer): integer;\nbegin\n  if n < 2 then Result := n else Result := Fib(n - 1) + "
         "Fib(n - 2)\n"
         "end;\nbegin\n  resultado := Fib(27)\nend.",
         "local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end\nreturn "
         "fib(27)\n"},
    };
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    int failures = 0;
    for (const auto& c : cases) {
        auto script = Prepare(c.Pascal);
        int ref = LoadLua(L, c.Lua);
        double ours = 0, theirs = 0;
        double tOurs = 1e99, tLua = 1e99;
        // Interleaved, so that a change in the machine's load weighs on both alike; the best of each.
        for (int round = 0; round < Rounds; ++round) {
            tOurs = std::min(tOurs, Best(1, [&] { ours = RunOurs(*script); }));
            tLua = std::min(tLua, Best(1, [&] { theirs = RunLua(L, ref); }));
        }
        bool same = std::fabs(ours - theirs) <= 1e-6 * std::max(1.0, std::fabs(theirs));
        if (!same)
            ++failures;
        std::printf("%-46s ours %8.3f ms  Lua %8.3f ms  ratio %.2fx%s\n", c.Name, tOurs * 1e3, tLua * 1e3,
                    tOurs / tLua, same ? "" : "  (DIFFERENT ANSWERS)");
    }
    std::string pascal, lua;
    LongTexts(2000, pascal, lua);
    double tOurs = 1e99, tLua = 1e99;
    for (int round = 0; round < Rounds; ++round) {
        tOurs = std::min(tOurs, Best(1, [&] {
                             for (int i = 0; i < 10; ++i)
                                 Prepare(pascal);
                         }));
        tLua = std::min(tLua, Best(1, [&] {
                            for (int i = 0; i < 10; ++i) {
                                if (luaL_loadbuffer(L, lua.data(), lua.size(), "long") != LUA_OK)
                                    std::exit(1);
                                lua_pop(L, 1);
                            }
                        }));
    }
    std::printf("%-46s ours %8.3f ms  Lua %8.3f ms  ratio %.2fx\n", "compiling 2,000 lines (10 times)",
                tOurs * 1e3, tLua * 1e3, tOurs / tLua);
    auto longScript = Prepare(pascal);
    int longRef = LoadLua(L, lua);
    double a = RunOurs(*longScript), b = RunLua(L, longRef);
    if (std::fabs(a - b) > 1e-6 * std::max(1.0, std::fabs(b))) {
        std::printf("long text: DIFFERENT ANSWERS (%g, %g)\n", a, b);
        ++failures;
    }
    lua_close(L);
    return failures == 0 ? 0 : 1;
}

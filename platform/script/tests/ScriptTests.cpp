// tests/ScriptTests.cpp
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include "Platform.Script.Interpreter.h"

using namespace Platform::Script;
using Platform::Rtl::TValue;

namespace {

// A script as a host would set it up: a real variable vvt that starts at 0, a function that
// answers 360 and a function that throws. The constructor only registers these and adds the text,
// so each test still has to call Compile before Execute. The counting lambda holds the this
// pointer, so the object must stay at its address for as long as Script can call it.
struct TFixture {
    TScript Script;
    // Goes up by one each time the script runs Area_Terreno, which lets a test tell a fresh call
    // from a remembered result.
    int Calls = 0;
    // With standard false the script gets no parent, and names such as Round are then undeclared
    // while vvt and the two host functions still resolve.
    explicit TFixture(const std::string& text, bool standard = true) {
        if (standard)
            Script.SetParent(&TScript::GlobalUnit());
        // Starts at 0.0 and not at Null, since arithmetic on Null gives Null: a text such as vvt
        // := vvt + n would otherwise never reach a number.
        Script.AddVariable("vvt", "real", TValue(0.0));
        Script.AddMethod("function Area_Terreno: real;", [this] {
            ++Calls;
            return 360.0;
        });
        // The return type is spelled out because the body has no return statement: the lambda
        // would otherwise deduce void, which does not fit a function declared as real.
        Script.AddMethod("function Falha: real;",
                         []() -> double { throw std::runtime_error("banco fora do ar"); });
        Script.Lines().push_back(text);
    }
};

// Runs a full program and answers the text of the variable "r" (or the error).
std::string RunProgram(const std::string& program) {
    // A new script for every program, so no variable, limit or error carries over from one case to
    // the next.
    TScript s;
    s.SetParent(&TScript::GlobalUnit());
    // Declared as variant so that a program may store a number, a text or a Boolean in it, and
    // Null at first so that a program that never assigns it answers "Null".
    s.AddVariable("r", "variant", TValue());
    s.Lines().push_back(program);
    // The prefix records the stage that refused the program. Inc(1) has to fail here with
    // "compile: ", while 1 + 'a' has to compile and fail later with "runtime: ".
    if (!s.Compile())
        return "compile: " + s.ErrorMsg();
    try {
        // Only script run errors become text. Any other exception leaves this function and fails
        // the test that called it.
        s.Execute();
    } catch (const EScriptRuntimeError& e) {
        return std::string("runtime: ") + e.what();
    }
    TValue v = s.GetVariable("r");
    // Null is tested first and gets a word of its own, so a case can tell it from a number or an
    // empty text. Reals come out with a decimal comma: 7 / 2 is expected as "3,5".
    return v.IsNull() ? "Null" : VarToStr(v);
}

} // namespace

// Compiles each text without running it and compares the full message, position included. The
// fixture has already registered vvt, which is why declaring it again is refused at column 5, and
// names match without regard to case, so A after a is a redeclaration too.
TEST(Script, CompileCases) {
    // An empty error means that the text must compile.
    struct Case {
        std::string text, error;
    };
    // A syntax error is placed at the token found, not at the one before it: in "begin vvt := 1 +;
    // end." the plus is column 16 and the error is at the semicolon, column 17. At the end of the
    // text the position is one past the last character, so the 15 characters of "begin vvt := 1;"
    // give column 16. A constant's value is worked out while compiling, so 1 div 0 fails here, at
    // column 11 where the expression starts; the same division in a statement fails at run time,
    // at its operator.
    for (const auto& c : std::vector<Case>{
             {"begin vvt := Area_Terreno * 2; end.", ""},
             {"begin vvt := Area_Terreno() * 2 end.", ""},
             {"program P; var a, b: integer; x: real = 1.5; const N = 10; M: real = N / 4;\n"
              "begin for a := 1 to N do x := x + a; vvt := x + M end.",
              ""},
             {"begin end.", ""},
             {"begin vvt := 1 +; end.", "Linha 1, coluna 17: esperado expressão, encontrado ';'"},
             {"begin vvt := 1;", "Linha 1, coluna 16: esperado 'end', encontrado fim do texto"},
             {"begin vvt := 1 end", "Linha 1, coluna 19: esperado '.', encontrado fim do texto"},
             {"begin\n  vvt := 2 * AREA_TERENO;\nend.",
              "Linha 2, coluna 14: identificador não declarado 'AREA_TERENO'"},
             {"begin Area_Terreno := 1 end.", "Linha 1, coluna 7: não é possível atribuir a 'Area_Terreno'"},
             {"const K = 1; begin K := 2 end.", "Linha 1, coluna 20: não é possível atribuir a 'K'"},
             {"begin vvt := Round(1, 2) end.",
              "Linha 1, coluna 14: número de argumentos incorreto para 'Round'"},
             {"begin vvt := Area_Terreno(1) end.",
              "Linha 1, coluna 14: número de argumentos incorreto para 'Area_Terreno'"},
             {"var a: real; A: integer; begin end.", "Linha 1, coluna 14: identificador redeclarado 'A'"},
             {"var vvt: real; begin end.", "Linha 1, coluna 5: identificador redeclarado 'vvt'"},
             {"begin break end.", "Linha 1, coluna 7: 'break' fora de um laço"},
             {"begin vvt := 'abc end.", "Linha 1, coluna 14: texto não terminado"},
             {"begin { vvt := 1 end.", "Linha 1, coluna 7: comentário não terminado"},
             {"function F(a: real): real; begin F := a end; begin vvt := F end.",
              "Linha 1, coluna 59: número de argumentos incorreto para 'F'"},
             {"procedure P; begin end; begin vvt := P end.",
              "Linha 1, coluna 38: o procedimento 'P' não devolve valor"},
             {"procedure P(var a: real); begin end; begin end.",
              "Linha 1, coluna 13: parâmetros por referência ('var') não são suportados"},
             {"procedure P(const a: real); begin a := 1 end; begin end.",
              "Linha 1, coluna 35: não é possível atribuir a 'a'"},
             {"function F: real; function G: real; begin end; begin end; begin end.",
              "Linha 1, coluna 19: rotinas aninhadas não são suportadas"},
             {"begin vvt := 1 ? 2 end.", "Linha 1, coluna 16: caractere inválido '?'"},
             {"var x: decimal; begin end.", "Linha 1, coluna 8: tipo desconhecido 'decimal'"},
             {"const Z = 1 div 0; begin end.", "Linha 1, coluna 11: divisão por zero"},
             {"uses Arquivos; begin end.", "Linha 1, coluna 1: 'uses' não é suportado"},
         }) {
        // Each case needs its own fixture, because a declaration from one text must not count as a
        // redeclaration in the next.
        TFixture f(c.text);
        bool ok = f.Script.Compile();
        // The return value and the message are checked separately, so a success that leaves a
        // message behind, or a refusal without one, is also caught.
        EXPECT_EQ(ok, c.error.empty()) << c.text;
        EXPECT_EQ(f.Script.ErrorMsg(), c.error) << c.text;
    }
}

// The wrapping is text that the user never typed, so errors have to be placed as if it were
// absent. In "VVT := 2 * AREA_TERENO;" the unknown name starts at column 12; counting the six
// characters of "begin " would give 18.
TEST(Script, PositionsCountTheUserTextOnly) {
    TScript s;
    s.SetParent(&TScript::GlobalUnit());
    s.AddVariable("vvt", "real", TValue(0.0));
    // The spaces matter: without the first one, "begin" and the VVT that follows would join into a
    // single name.
    s.SetWrapping("begin ", " end.");
    s.Lines().push_back("VVT := 2 * AREA_TERENO;");
    EXPECT_FALSE(s.Compile());
    EXPECT_EQ(s.ErrorMsg(), "Linha 1, coluna 12: identificador não declarado 'AREA_TERENO'");
    // Replaces the text in the same script. The message after the next Compile must belong to the
    // new text, with nothing left of the earlier error. The semicolon stands at column 14, where
    // the closing parenthesis was due.
    s.Lines() = {"VVT := (1 + 2;"};
    EXPECT_FALSE(s.Compile());
    EXPECT_EQ(s.ErrorMsg(), "Linha 1, coluna 14: esperado ')', encontrado ';'");
    // Accented text in a comment counts one column per character.
    s.Lines() = {"{ área } VVT := X;"};
    // The X is the 17th character. In UTF-8 the á takes two bytes, so a count of bytes would
    // answer 18.
    EXPECT_FALSE(s.Compile());
    EXPECT_EQ(s.ErrorMsg(), "Linha 1, coluna 17: identificador não declarado 'X'");
}

// Null has two behaviours here. Arithmetic passes it on, so x * 2 with an unset x is Null and even
// x / 0 is Null, but a comparison, an if condition or a loop limit raises an error. A Null left
// operand does not skip the right one: n + (1 div 0) still reports the division. Locals are Null
// on entry to every call, including a recursive one, so G(4) adds its own t at each level: 4 + 3 +
// 2 + 1 + 0 = 10.
TEST(Script, Evaluation) {
    // The result is the text that RunProgram answers: the value of r, or the stage prefix followed
    // by the message.
    struct Case {
        std::string program, result;
    };
    // Round takes halves to the even neighbour: 2 + 4 - 2 = 4. Integer division cuts toward zero
    // and mod keeps the sign of the dividend, so -7 gives -3 and -1 with 2. The lowest integer is
    // built as -9223372036854775807 - 1, since its magnitude does not fit an int64; dividing it by
    // -1 overflows, yet its mod is 0. 3037000500 is the smallest positive integer whose square
    // passes the int64 range. A break at 5 while counting down leaves 10 + 9 + 8 + 7 + 6 = 40.
    for (const auto& c : std::vector<Case>{
             {"begin r := 1 + 2 * 3 end.", "7"},
             {"begin r := (1 + 2) * 3 end.", "9"},
             {"begin r := 7 div 2 + 7 mod 2 end.", "4"},
             {"begin r := 7 / 2 end.", "3,5"},
             {"begin r := -2 * 3 end.", "-6"},
             {"begin r := 1 < 2 = true end.", "compile: Linha 1, coluna 18: esperado 'end', encontrado '='"},
             {"begin r := (1 < 2) = True end.", "True"},
             {"begin r := not (1 > 2) and (2 > 1) end.", "True"},
             {"begin r := 6 and 3 end.", "2"},
             {"begin r := 6 or 3 xor 1 end.", "6"},
             {"begin r := $FF + 1.2E-3 end.", "255,0012"},
             {"begin r := 12.5 end.", "12,5"},
             {"begin r := 'it''s' + #13 + 'x' end.", "it's\rx"},
             {"begin r := 'a'#65'b' end.", "aAb"},
             {"begin r := 1 (* comentário *) + { outro } 1 // fim\n end.", "2"},
             {"BEGIN R := ROUND(2.5) + Round(3.5) + round(-2.5) END.", "4"},
             {"begin r := Trunc(-2.7) end.", "-2"},
             {"begin r := Int(2.7) + Frac(2.75) end.", "2,75"},
             {"begin r := Abs(-3) + Sqr(3) + Sqrt(16) end.", "16"},
             {"begin r := Power(2, 10) + Min(3, 4) + Max(1.5, 2) end.", "1029"},
             {"begin r := Round(Exp(Ln(10)) * 1000) end.", "10000"},
             {"begin r := Pi > 3.14 end.", "True"},
             {"begin r := IntToStr(42) + '/' + FloatToStr(0.1 + 0.2) end.", "42/0,3"},
             {"begin r := StrToFloat('1,5') + StrToInt('$10') end.", "17,5"},
             {"begin r := FormatFloat('#,##0.00', 1234.5) end.", "1.234,50"},
             {"var x: real; begin r := VarIsNull(x); end.", "True"},
             {"var x: real; begin r := VarToStr(x) + '-' end.", "-"},
             {"var x: real; begin r := x * 2 end.", "Null"},
             {"var x: real; begin if x > 1 then r := 1 end.",
              "runtime: Linha 1, coluna 25: comparação com valor nulo"},
             {"var x: boolean; begin if x then r := 1 end.",
              "runtime: Linha 1, coluna 26: valor nulo em condição"},
             {"begin r := 1 / 0 end.", "runtime: Linha 1, coluna 14: divisão por zero"},
             {"begin r := 1 div 0 end.", "runtime: Linha 1, coluna 14: divisão por zero"},
             {"begin r := 1 + 'a' end.",
              "runtime: Linha 1, coluna 14: tipos incompatíveis para '+': Integer e String"},
             {"var i: integer; begin i := 1.5 end.",
              "runtime: Linha 1, coluna 23: tipos incompatíveis: 'i' é Integer, o valor é Real"},
             {"begin r := Sqrt(-1) end.",
              "runtime: Linha 1, coluna 12: operação de ponto flutuante inválida"},
             {"begin r := 9223372036854775807 + 1 end.", "runtime: Linha 1, coluna 32: estouro de inteiro"},
             {"begin r := StrToInt('12a') end.",
              "runtime: Linha 1, coluna 12: '12a' não é um valor inteiro válido"},
             {"var i, s: integer; begin s := 0; for i := 1 to 10 do s := s + i; r := s end.", "55"},
             {"var i, s: integer; begin s := 0; for i := 10 downto 1 do begin if i = 5 then break; s := s + "
              "i end; r := s end.",
              "40"},
             {"var i, s: integer; begin s := 0; for i := 1 to 10 do begin if i mod 2 = 0 then continue; s := "
              "s + i end; r := s end.",
              "25"},
             {"var i: integer; begin i := 0; while i < 5 do i := i + 1; r := i end.", "5"},
             {"var i: integer; begin i := 0; repeat i := i + 2 until i >= 7; r := i end.", "8"},
             {"var i: integer; begin for i := 1 to 3 do case i of 1: r := 'um'; 2, 3: r := r + 'x' end end.",
              "umxx"},
             {"begin case 7 of 1..5: r := 'baixo'; 6..9: r := 'alto' else r := 'fora' end end.", "alto"},
             {"begin case 'b' of 'a': r := 1 else r := 2; end end.", "2"},
             {"begin r := 1; exit; r := 2 end.", "1"},
             {"function Fat(n: integer): integer; begin if n <= 1 then Result := 1 else Result := n * Fat(n "
              "- 1) end;\n"
              "begin r := Fat(10) end.",
              "3628800"},
             {"var g: integer; procedure Soma(a, b: integer); var t: integer; begin t := a + b; g := g + t; "
              "if t > 0 then exit; g := -1 end;\n"
              "begin g := 0; Soma(1, 2); Soma(3, 4); r := g end.",
              "10"},
             {"function Dobro(x: real): real; const K = 2; begin Dobro := x * K end; begin r := Dobro(1.25) "
              "+ Dobro(Dobro(1)) end.",
              "6,5"},
             {"function Sem: integer; begin end; begin r := VarIsNull(Sem) end.", "True"},
             {"function F(n: integer): integer; begin Result := F(n + 1) end; begin r := F(1) end.",
              "runtime: Linha 1, coluna 50: limite de recursão excedido (200) em 'F'"},
             {"begin if 1 > 2 then r := 1 else if 2 > 1 then r := 2 else r := 3 end.", "2"},
             // Operators read literals and variables in place; their kinds and limits are those of the
             // general path.
             {"var a, b: integer; begin a := 9223372036854775807; b := 1; r := a + b end.",
              "runtime: Linha 1, coluna 67: estouro de inteiro"},
             {"var a: integer; begin a := -9223372036854775807 - 1; r := a - 1 end.",
              "runtime: Linha 1, coluna 61: estouro de inteiro"},
             {"var a: integer; begin a := 3037000500; r := a * a end.",
              "runtime: Linha 1, coluna 47: estouro de inteiro"},
             {"var a: integer; x: real; begin a := 3; x := 0.5; r := a * x + (a - x) + a / 2 end.", "5,5"},
             {"var a, b: integer; begin a := -7; b := 2; r := IntToStr(a div b) + ' ' + IntToStr(a mod b) "
              "end.",
              "-3 -1"},
             {"var a, b: integer; begin a := 7; b := -2; r := IntToStr(a div b) + ' ' + IntToStr(a mod b) "
              "end.",
              "-3 1"},
             {"var a, b: integer; begin a := -9223372036854775807 - 1; b := -1; r := a mod b end.", "0"},
             {"var a, b: integer; begin a := -9223372036854775807 - 1; b := -1; r := a div b end.",
              "runtime: Linha 1, coluna 73: estouro de inteiro"},
             {"var a, b: integer; begin a := 5; b := 0; r := a mod b end.",
              "runtime: Linha 1, coluna 49: divisão por zero"},
             {"var a: real; begin a := 5; r := a mod 2 end.",
              "runtime: Linha 1, coluna 35: tipos incompatíveis para 'mod': Real e Integer"},
             {"var a: integer; x: real; begin a := 2; x := 2.0; if a = x then r := 'igual' end.", "igual"},
             {"var s: string; begin s := 'b'; if s > 'a' then r := 1; if s <> 'b' then r := 2 end.", "1"},
             {"var s: string; begin s := 'b'; if s > 1 then r := 1 end.",
              "runtime: Linha 1, coluna 37: tipos incompatíveis para '>': String e Integer"},
             {"var b: boolean; begin b := true; if b = (1 < 2) then r := 'sim' end.", "sim"},
             {"var a: integer; begin if a < 1 then r := 1 end.",
              "runtime: Linha 1, coluna 28: comparação com valor nulo"},
             {"var x: real; i: integer; begin x := 0; for i := 1 to 4 do x := x + i / 2; r := x end.", "5"},
             {"var v: variant; s: integer; begin v := 'texto'; s := 0; for v := 1 to 3 do s := s + v; r := s "
              "end.",
              "6"},
             {"var x: real; begin for x := 1 to 2 do r := x end.",
              "compile: Linha 1, coluna 24: a variável de controle 'x' deve ser Integer"},
             // Each call has its own locals, Null at entry, however many there are.
             {"function F(n: integer): integer; var a, b, c, d, e, g, h, k, m: integer; begin if "
              "VarIsNull(m) then m := 0;\n"
              "m := m + n; a := 1; b := 2; c := 3; d := 4; e := 5; g := 6; h := 7; k := 8; Result := m + a + "
              "b + c + d + e + g + h + k end;\n"
              "begin r := F(1) + F(2) end.",
              "75"},
             {"function G(n: integer): integer; var t: integer; begin if not VarIsNull(t) then Result := -1 "
              "else begin t := n;\n"
              "if n > 0 then Result := G(n - 1) + t else Result := 0 end end; begin r := G(4) end.",
              "10"},
             // Declared numeric kinds take typed paths; Null and errors come out as on the general one.
             {"var n, a: integer; begin a := 1; r := VarIsNull(n + a * 2) end.", "True"},
             {"var n: integer; begin r := n + (1 div 0) end.",
              "runtime: Linha 1, coluna 35: divisão por zero"},
             {"var x: real; begin r := VarIsNull(x / 0) and VarIsNull(-x) end.", "True"},
             {"var n: integer; begin if 1 < n then r := 1 end.",
              "runtime: Linha 1, coluna 28: comparação com valor nulo"},
             {"var n, i: integer; begin for i := 1 to n do r := i end.",
              "runtime: Linha 1, coluna 40: valor nulo no limite do laço"},
             {"var a: integer; begin a := -9223372036854775807 - 1; r := -a end.",
              "runtime: Linha 1, coluna 59: estouro de inteiro"},
             {"var x: real; begin x := 1e300; r := x * x end.",
              "runtime: Linha 1, coluna 39: estouro de ponto flutuante"},
             {"function F: integer; begin end; begin r := VarIsNull(F + 1) end.", "True"},
             {"var n: integer; function F(a: real): real; begin Result := a end; begin r := VarIsNull(F(n)) "
              "end.",
              "True"},
             {"function F(a: real): real; begin Result := a / 4 end; begin r := F(2) + F(1.5) end.", "0,875"},
             {"var v: variant; i: integer; begin v := 'a'; i := 2; v := i * 3; r := v + 1 end.", "7"},
             {"var v: variant; i: integer; begin v := 2.5; i := 2; r := v * i - i mod 3 end.", "3"},
             {"var s: string; i: integer; begin i := 2; s := i * 3 end.",
              "runtime: Linha 1, coluna 42: tipos incompatíveis: 's' é String, o valor é Integer"},
             {"var i: integer; begin i := 4; r := (i > 3) and (i / 2 = 2) and not (i mod 2 <> 0) end.",
              "True"},
             {"var i: integer; begin while true do i := 1 end.",
              "runtime: Linha 1, coluna 23: limite de passos excedido (1000000)"},
             {"var s: string; begin s := 'x'; while true do s := s + s end.",
              "runtime: Linha 1, coluna 53: texto longo demais"},
         }) {
        // The endless programs in the table must also get here with a text: a loop that never ends
        // is cut off at 1000000 steps, endless recursion at 200 calls, and a text that doubles
        // itself passes MaxStringLength after about twenty rounds, long before the step limit. The
        // program is printed on a mismatch because the table has no case names.
        EXPECT_EQ(RunProgram(c.program), c.result) << c.program;
    }
}

// A host function may be named with or without parentheses and in any case, and each mention is a
// call: 360 + 360 = 720 with Calls at 2. A result kept from the first mention would give the same
// sum, so the counter is what tells the two apart.
TEST(Script, HostFunctionsAndVariables) {
    TFixture f("vvt := Area_Terreno + AREA_TERRENO();");
    // The text is a bare statement, which is not a program until the wrapping is put around it, so
    // this has to come before Compile.
    f.Script.SetWrapping("begin ", " end.");
    // An ASSERT, not an EXPECT: the lines that follow have nothing to run if the text was refused.
    ASSERT_TRUE(f.Script.Compile()) << f.Script.ErrorMsg();
    f.Script.Execute();
    EXPECT_EQ(f.Script.GetVariable("VVT").AsDouble(), 720.0);
    EXPECT_EQ(f.Calls, 2);
    // A host function's own error reaches the caller unchanged.
    f.Script.Lines() = {"vvt := Falha;"};
    // New text needs another Compile before Execute. The registered variables and functions stay,
    // so Falha is still known.
    ASSERT_TRUE(f.Script.Compile());
    // This check also accepts a class derived from std::runtime_error, so the script is run again
    // below to look at the exact type and message.
    EXPECT_THROW(f.Script.Execute(), std::runtime_error);
    try {
        f.Script.Execute();
    } catch (const EScriptRuntimeError&) {
        // This handler stands before the one for std::runtime_error because handlers are tried in
        // order, and a wrapped error must not be taken by the wider one.
        ADD_FAILURE() << "wrapped as a script error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "banco fora do ar");
    }
    // Bad registrations are refused at once, before any Compile: first a declaration that is a
    // procedure, then a name that differs from Area_Terreno only in case.
    EXPECT_THROW(f.Script.AddMethod("procedure X;", [] { return 0.0; }), EScriptError);
    EXPECT_THROW(f.Script.AddMethod("function area_terreno: real;", [] { return 0.0; }), EScriptError);
}

// Items covers the host's variable and functions as well as the variables and constants declared
// in the text, sorted by name and not by declaration, where zeta came first. The program name X is
// not among them, nor are the standard functions of the parent.
TEST(Script, ItemsInAscendingOrderWithValues) {
    TFixture f("program X; var zeta: integer; Alfa: real; const Beta = 'b'; begin zeta := 3; vvt := 1 end.");
    ASSERT_TRUE(f.Script.Compile()) << f.Script.ErrorMsg();
    f.Script.Execute();
    std::vector<std::string> names;
    for (const auto& i : f.Script.Items())
        names.push_back(i.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alfa", "Area_Terreno", "Beta", "Falha", "vvt", "zeta"}));
    // Alfa is declared but never assigned, so it is still Null after the run. GetVariable finds
    // names in any case.
    EXPECT_TRUE(f.Script.GetVariable("alfa").IsNull());
    EXPECT_EQ(f.Script.GetVariable("ZETA").AsInteger(), 3);
    EXPECT_EQ(f.Script.GetVariable("beta").AsString(), "b");
    // Reading a function by name answers its result, 360, not something that stands for the
    // function.
    EXPECT_EQ(f.Script.GetVariable("area_terreno").AsDouble(), 360.0);
}

// Two runs without compiling again. In each one n starts as Null, is set to 0 and becomes 1, while
// vvt goes 0, 1, 2. If n kept its value, the second run would leave n at 2 and vvt at 3.
TEST(Script, DeclaredVariablesStartNullOnEveryRunRegisteredOnesKeepTheirValue) {
    TFixture f("var n: integer; begin if VarIsNull(n) then n := 0; n := n + 1; vvt := vvt + n end.");
    ASSERT_TRUE(f.Script.Compile());
    f.Script.Execute();
    f.Script.Execute();
    EXPECT_EQ(f.Script.GetVariable("n").AsInteger(), 1);
    EXPECT_EQ(f.Script.GetVariable("vvt").AsDouble(), 2.0);
}

// Inc, Dec, Delete and Insert write their result back to the variable named in the first argument,
// so the compiler refuses a literal or a constant there, and also refuses them as a value. Inc
// takes an Integer variable, leaves Null as Null and checks for overflow. The first case goes 1,
// 2, 12, 10, 9.
TEST(Script, TheDialectsStandardRoutines) {
    struct Case {
        std::string program, result;
    };
    // Text positions are 1-based and count characters, so Length('ação') is 4. Positions outside
    // the text raise nothing: Delete at 0 or past the end changes nothing, Insert at 0 or 99 goes
    // to the nearest end, and Copy from 0 starts at 1. RoundTo takes halves to the even digit (2.5
    // to 2), while SimpleRoundTo takes them away from zero (-2.5 to -3) and keeps two decimals by
    // default. IncMonth shortens the day to fit the month: 31/01/2024 becomes 29/02/2024.
    for (const auto& c : std::vector<Case>{
             // variables changed in place
             {"var i: integer; begin i := 1; Inc(i); Inc(i, 10); Dec(i, 2); Dec(i); r := i end.", "9"},
             {"var i: integer; begin Inc(i); r := VarIsNull(i) end.", "True"},
             {"var x: real; begin x := 1; Inc(x) end.",
              "runtime: Linha 1, coluna 28: argumento Integer esperado em 'Inc', encontrado Real"},
             {"var i: integer; begin i := 9223372036854775807; Inc(i) end.",
              "runtime: Linha 1, coluna 49: estouro de inteiro"},
             {"begin r := Inc(1) end.",
              "compile: Linha 1, coluna 12: o procedimento 'Inc' não devolve valor"},
             {"begin Inc(1) end.", "compile: Linha 1, coluna 11: esperado variável, encontrado '1'"},
             {"const K = 1; begin Inc(K) end.", "compile: Linha 1, coluna 24: não é possível atribuir a 'K'"},
             {"function F(n: integer): integer; begin Result := n; Inc(Result, 2) end; begin r := F(1) end.",
              "3"},
             {"var s: string; begin s := 'abcdef'; Delete(s, 2, 3); r := s end.", "aef"},
             {"var s: string; begin s := 'abc'; Delete(s, 0, 1); Delete(s, 4, 1); Delete(s, 3, 9); r := s "
              "end.",
              "ab"},
             {"var s: string; begin s := 'ação'; Insert('-', s, 3); Insert('<', s, 0); Insert('>', s, 99); r "
              ":= s end.",
              "<aç-ão>"},
             // text by characters
             {"begin r := Length('ação') + Length('') end.", "4"},
             {"begin r := Copy('coração', 3, 3) + '|' + Copy('abc', 0, 2) + '|' + Copy('abc', 3, 9) + '|' + "
              "Copy('abc', 5, 1) end.",
              "raç|ab|c|"},
             {"begin r := Pos('ção', 'coração') * 10 + Pos('x', 'abc') + Pos('', 'abc') end.", "50"},
             {"begin r := '[' + Trim('  a b '#9) + ']' + UpperCase('ação') + LowerCase('ÉX') end.",
              "[a b]AÇÃOéx"},
             {"begin r := StrToIntDef('12', 0) + StrToIntDef('1,5', -1) + StrToIntDef('', 7) end.", "18"},
             // numbers
             {"begin r := Round(Sin(Pi / 2) * 100 + Cos(0) * 10 + ArcTan(1) * 4000) end.", "3252"},
             {"begin r := Odd(3) and not Odd(-4) end.", "True"},
             {"begin r := Odd(1.5) end.",
              "runtime: Linha 1, coluna 12: argumento Integer esperado em 'Odd', encontrado Real"},
             {"begin r := FloatToStr(RoundTo(2.5, 0)) + ' ' + FloatToStr(RoundTo(1250, 2)) + ' ' + "
              "FloatToStr(RoundTo(0.375, -2)) end.",
              "2 1200 0,38"},
             {"begin r := FloatToStr(SimpleRoundTo(2.125)) + ' ' + FloatToStr(SimpleRoundTo(-2.5, 0)) end.",
              "2,13 -3"},
             // Format with the Brazilian separators
             {"begin r := Format('%d-%5d|%-4d|%.3d|%x', [7, 42, 1, 5, 255]) end.", "7-   42|1   |005|FF"},
             {"begin r := Format('%s e %s', ['um', 2]) end.", "um e 2"},
             {"begin r := Format('%.2f|%f|%.0f', [3.14159, 2, 2.5]) end.", "3,14|2,00|2"},
             {"begin r := Format('%n|%m|%.1n', [1234567.891, -1234.5, 0.04]) end.",
              "1.234.567,89|-R$ 1.234,50|0,0"},
             {"begin r := Format('%e|%g|%.3g', [12345.678, 0.5, 1234.5]) end.",
              "1,23456780000000E+004|0,5|1,23E+03"},
             {"begin r := Format('%1:s%0:s%%', ['a', 'b']) end.", "ba%"},
             {"begin r := Format('sem valores', []) end.", "sem valores"},
             {"begin r := Format('%d', [1.5]) end.", "runtime: Linha 1, coluna 12: formato inválido em "
                                                     "'Format': '%d' requer um Integer, encontrado Real"},
             {"begin r := Format('%d %d', [1]) end.",
              "runtime: Linha 1, coluna 12: formato inválido em 'Format': faltam argumentos"},
             {"begin r := Format('%d', 1) end.", "compile: Linha 1, coluna 25: esperado '[', encontrado '1'"},
             // dates
             {"begin r := DateToStr(StrToDate('29/02/2024')) end.", "29/02/2024"},
             {"begin r := YearOf(StrToDate('05/03/2024')) * 10000 + MonthOf(StrToDate('05/03/2024')) * 100 + "
              "DayOf(StrToDate('05/03/2024')) end.",
              "20240305"},
             {"begin r := DateToStr(IncMonth(StrToDate('31/01/2024'))) + ' ' + "
              "DateToStr(IncMonth(StrToDate('31/01/2024'), -2)) end.",
              "29/02/2024 30/11/2023"},
             {"begin r := (Now >= Date) and (Now < Date + 1) and (YearOf(Date) >= 2024) end.", "True"},
             {"begin r := StrToDate('31/02/2024') end.",
              "runtime: Linha 1, coluna 12: '31/02/2024' não é uma data válida"},
         }) {
        // An EXPECT, so one wrong case is reported and the rest of the table still runs.
        EXPECT_EQ(RunProgram(c.program), c.result) << c.program;
    }
}

// The fixture is built without the global unit as parent. vvt is still registered by the host, so
// the first unknown name is Round, at column 14.
TEST(Script, StandardFunctionsOnlyUnderTheGlobalUnit) {
    TFixture f("begin vvt := Round(1.5) end.", false);
    EXPECT_FALSE(f.Script.Compile());
    EXPECT_EQ(f.Script.ErrorMsg(), "Linha 1, coluna 14: identificador não declarado 'Round'");
}

// Feeds in texts that are huge, cut short or out of range. Each must end in a normal run or a
// positioned message, and never in a stack overflow or a stray exception.
TEST(Script, EveryInputEndsWithAResultOrAClearError) {
    // Deep nesting and long chains are refused by the compiler, not by the stack.
    std::string deep = "begin vvt := " + std::string(100000, '(') + "1" + std::string(100000, ')') + " end.";
    // No parentheses here, yet each plus takes the whole sum so far as its left operand, so the
    // tree can grow one level per term although the text looks flat.
    std::string chain = "begin vvt := 1";
    for (int i = 0; i < 100000; ++i)
        chain += " + 1";
    chain += " end.";
    // Nests statements where the other long inputs nest expressions. No block is ever closed.
    std::string blocks;
    for (int i = 0; i < 100000; ++i)
        blocks += "begin ";
    std::string unary = "begin vvt := " + std::string(100000, '-') + "1 end.";
    // Besides the deep texts: a single name of 2097152 characters, two bytes that never occur in
    // UTF-8, a character code one past the last in Unicode (1114111), an integer too long for an
    // int64, a real too large for a double, and a text and a comment that are opened and never
    // closed.
    for (const auto& text :
         {deep, chain, blocks, unary, std::string(1 << 21, 'a'), std::string("\xff\xfe"),
          std::string("begin vvt := #1114112 end."), std::string("begin vvt := 99999999999999999999999 end."),
          std::string("begin vvt := 1e999 end."), std::string("'"), std::string("(*")}) {
        TFixture f(text);
        // The condition is false whatever Compile answers, so both outcomes pass here and what
        // counts is that the call returns. The branch below judges the outcome by the message.
        EXPECT_FALSE(f.Script.Compile() && false);
        if (f.Script.ErrorMsg().empty()) {
            // A text that was accepted must also run without throwing. Only its first 40
            // characters are printed, as some inputs are far too long for a test log.
            EXPECT_NO_THROW(f.Script.Execute()) << text.substr(0, 40);
        } else {
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the message begins with its line number.
            EXPECT_EQ(f.Script.ErrorMsg().rfind("Linha ", 0), 0u) << f.Script.ErrorMsg();
        }
    }
    // Deep calls of a routine whose body nests deeply end with the recursion error, before the stack ends.
    std::string body;
    // Each round opens one more parenthesis, so a single call of F is 240 additions deep before it
    // reaches F(n + 1). That depth must still be within what the compiler accepts, as the ASSERT
    // below requires.
    for (int i = 0; i < 240; ++i)
        body += "1 + (";
    std::string nested = "function F(n: integer): integer; begin Result := " + body + "F(n + 1)" +
                         std::string(240, ')') + " end; begin vvt := F(1) end.";
    TFixture deepCalls(nested);
    // Far above the 200 calls at which the endless recursion in Evaluation stops. 100000 calls of
    // 240 levels each would mean 24 million nested evaluations, so the run has to be ended by the
    // stack it uses, measured from TFrame::StackBase, and not by the number of calls.
    deepCalls.Script.SetRecursionLimit(100000);
    ASSERT_TRUE(deepCalls.Script.Compile()) << deepCalls.Script.ErrorMsg();
    try {
        deepCalls.Script.Execute();
        // Reached only if Execute returns, which would mean that an endless recursion had ended
        // without an error.
        ADD_FAILURE() << "no error";
    } catch (const EScriptRuntimeError& e) {
        // Looks for the fixed part of the message, leaving out the position, the limit and the
        // routine name that surround it.
        EXPECT_NE(std::string(e.what()).find("limite de recursão excedido"), std::string::npos) << e.what();
    }
    TScript uncompiled;
    // Running before any Compile raises an error; it does not pass as an empty program.
    EXPECT_THROW(uncompiled.Execute(), EScriptError);
}

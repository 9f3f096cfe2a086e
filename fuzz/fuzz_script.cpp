// Formula scripts as users type them: compiled and, when they compile, run with a step limit, the way the tax
// formulas are set up (standard functions, host functions, a result variable, the text wrapped in begin ..
// end. when it has no "end."). Every input ends with a compile error, a result or EScriptRuntimeError.
#include <algorithm>
#include <cctype>
#include "FuzzSupport.h"
#include "Platform.Script.Interpreter.h"

using Platform::Rtl::TValue;
using Platform::Script::EScriptRuntimeError;
using Platform::Script::TScript;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ZuvFuzz::Text(data, size);
    TScript script;
    script.SetParent(&TScript::GlobalUnit());
    script.SetStepLimit(100'000);
    script.AddVariable("vvt", "real", TValue(0.0));
    script.AddMethod("function Area_Terreno: real;", [] { return 360.0; });
    script.AddMethod("function UFM_Valor: real;", [] { return 4.5; });
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower.find("end.") == std::string::npos)
        script.SetWrapping("begin ", " end.");
    script.Lines() = ZuvFuzz::Lines(text);
    if (!script.Compile()) {
        (void)script.ErrorMsg();
        return 0;
    }
    try {
        script.Execute();
        (void)Platform::Script::VarToStr(script.GetVariable("vvt"));
        // A second run starts the text's own variables again.
        script.Execute();
    } catch (const EScriptRuntimeError&) {
    }
    return 0;
}

// The compiler of script texts: tokens, declarations and statements into the tree of Platform.Script.Nodes.
#pragma once
#include <deque>
#include <string>
#include <vector>
#include "Platform.Script.Nodes.h"

namespace Platform::Script::Detail {

struct THostVariable {
    std::string Name;
    TType Type;
};

struct THostMethod {
    std::string Name;
    THostFunction Fn;
};

struct TCompileInput {
    std::string Prologue, Text, Epilogue;
    const std::vector<THostVariable>* HostVariables = nullptr; // slots 0 .. n-1
    const std::deque<THostMethod>* HostMethods = nullptr;
    bool StandardFunctions = false;
    int NestingLimit = 500;
};

struct TDeclaration {
    std::string Name;
    TScriptItemKind Kind; // Variable or Constant
    int Slot = -1;        // variables
    TType Type = TType::Variant;
    TVal Initial; // a variable's value at the start of every run; a constant's value
};

struct TProgram {
    std::vector<std::unique_ptr<TRoutine>> Routines;
    std::vector<PStmt> Body;
    std::vector<TDeclaration> Declarations;
    int SlotCount = 0;
};

struct TCompileError {
    TPos Pos;
    std::string Message;
};

// Raises TCompileError.
TProgram CompileProgram(const TCompileInput& input);
// The type named by a declaration ("real", "Integer" ...); false for an unknown name.
bool TypeByName(const std::string& name, TType& type);
std::string Lower(std::string s);

} // namespace Platform::Script::Detail

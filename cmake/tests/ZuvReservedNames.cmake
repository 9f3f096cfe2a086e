# The reserved-names check (cmake/tools/check_reserved_names.py) on a small tree of its own: clean, the tree's
# look-alikes pass; with the one name CASE plants, the check fails naming that name alone, with its file and line.
#
#   cmake -DCASE=<case> -DWORK=<folder> -DPYTHON=<python3> -DTOOL=<check_reserved_names.py> -P ZuvReservedNames.cmake
#
# The tree is made in a new folder under WORK, removed when the case passes.
cmake_minimum_required(VERSION 3.25)
if(NOT CASE OR NOT WORK OR NOT PYTHON OR NOT TOOL)
  message(FATAL_ERROR "ZuvReservedNames.cmake needs -DCASE=<case> -DWORK=<folder> -DPYTHON=<python3> -DTOOL=<tool>")
endif()
# A folder of this run's own, so that two runs of a case at once (two ctest runs in one build) keep apart.
string(RANDOM LENGTH 10 run)
set(tree ${WORK}/${run})

# What the clean tree holds: the reserved forms in literals and comments, the system's names, our own forms, and a
# build tree and a hidden folder, which are not read.
file(WRITE ${tree}/tax/Permissoes.cpp [=[
// The suffixes _MENU and _INS; a__b in a comment.
/* _Block
   comment __x */
#define _GNU_SOURCE
#include <cstdlib>
#include "Permissoes.h"
static const char* const Suffixes[] = {"_MENU", "_INS", "a__b", "\"_EDI\""};
static const char* const Sql = R"sql(SELECT "_X" FROM T__Y WHERE ")" = '_Z')sql";
static const char* const Plain = u8R"(_Raw "_Q")";
static const char Quote = '"'; static const char* const Excluir = "_DEL";
static const char Apostrophe = '\'';
static const long Thousands = 1'000; static const char* const Editar = "'_EDI";
static const unsigned long Mask = 0x1F'FFu;
[[noreturn]] void Stop() { std::_Exit(1); }
#if defined(__GNUC__) && __cplusplus >= 202002L
void Trap() { __builtin_trap(); }
#endif
unsigned __int128 Wide = 0;
#define REGISTER(Class) inline const auto Class##_Registration = Class::Register();
void TPermissoes::Abrir(const char* ATableName, int Conta_Total) { FTable = ATableName; (void)Conta_Total; }
]=])
file(WRITE ${tree}/tax/Permissoes.h [=[
#pragma once
// Opens _TableName's permissions.
class TPermissoes {
public:
    void Abrir(const char* ATableName, int Conta_Total);
private:
    const char* FTable = "_FTable";
};
]=])
file(WRITE ${tree}/build/CMakeCache.txt "")
file(WRITE ${tree}/build/generated/Gerado.h "void Gerado(int _Generated);\n")
file(WRITE ${tree}/.cache/Copia.cpp "void Copia(int _Copy);\n")

# The one name of the case, beside look-alikes on its line, and the check's whole answer: the clean tree's two
# sources read (the build tree and the hidden folder left out), or the rule's heading over the one fault.
string(CONCAT heading "Names the language reserves (_Name, a__b) in the code (cmake/tools/check_reserved_names.py): "
       "parameters are written AName, members FName:")
if(CASE STREQUAL "clean")
  set(expected_result 0)
  set(expected "2 C++ sources, no name the language reserves\n")
elseif(CASE STREQUAL "capital")
  file(WRITE ${tree}/app/Log.Manager.h [=[
#pragma once
// The log.
void Log(const char* ATipo, const char* _Msg = "_INS"); // _Comment
]=])
  set(expected_result 1)
  set(expected "${heading}\n  app/Log.Manager.h:3: _Msg\n")
elseif(CASE STREQUAL "double_underscore")
  file(WRITE ${tree}/app/Totais.cpp [=[
// The totals.
static const char* Nome = "Conta__Total";
int Conta__Total = 0;
]=])
  set(expected_result 1)
  set(expected "${heading}\n  app/Totais.cpp:3: Conta__Total\n")
else()
  message(FATAL_ERROR "ZuvReservedNames.cmake: no case ${CASE}")
endif()

execute_process(COMMAND ${PYTHON} ${TOOL} ${tree} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL expected_result OR NOT output STREQUAL expected)
  message(FATAL_ERROR "The tree of the case ${CASE} ended with ${result} and said:\n${output}\n"
                      "where ${expected_result} and this were expected:\n${expected}")
endif()
file(REMOVE_RECURSE ${tree})

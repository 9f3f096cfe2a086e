# The house-style check (cmake/tools/check_house_style.py) on a small tree of its own: clean, the tree's
# look-alikes pass; with the one fault CASE plants, the check fails naming that fault alone, with its file and line.
#
#   cmake -DCASE=<case> -DWORK=<folder> -DPYTHON=<python3> -DTOOL=<check_house_style.py> -P ZuvHouseStyle.cmake
#
# The tree is made in a new folder under WORK, removed when the case passes.
cmake_minimum_required(VERSION 3.25)
if(NOT CASE OR NOT WORK OR NOT PYTHON OR NOT TOOL)
  message(FATAL_ERROR "ZuvHouseStyle.cmake needs -DCASE=<case> -DWORK=<folder> -DPYTHON=<python3> -DTOOL=<tool>")
endif()
# A folder of this run's own, so that two runs of a case at once (two ctest runs in one build) keep apart.
string(RANDOM LENGTH 10 run)
set(tree ${WORK}/${run})

# What the clean tree holds: the program's own exceptions, a standard one in a comment and a literal, a rethrow,
# std::move of a caught exception, and standard exceptions in tests, test support, benchmarks and fuzz targets; a
# build tree, which is not read.
file(WRITE ${tree}/tax/Calculo.cpp [=[
// The calculation of a charge.
#include <stdexcept>
#include "Calculo.h"
// Not a throw std::runtime_error("...") but the system's own class.
static const char* const Texto = "throw std::logic_error";
void Calcular(int AValor) {
    if (AValor < 0)
        throw Platform::Rtl::EConvertError("Valor inválido.");
    try {
        Outro();
    } catch (const Platform::Rtl::Exception& e) {
        auto copia = e;
        throw std::move(copia);
    } catch (...) {
        std::rethrow_exception(std::current_exception());
    }
}
]=])
file(WRITE ${tree}/tax/Calculo.h "// The calculation of a charge.\n#pragma once\nvoid Calcular(int AValor);\n")
file(WRITE ${tree}/tax/tests/CalculoTests.cpp "// The calculation's tests.\nvoid Falha() { throw std::runtime_error(\"x\"); }\n")
file(WRITE ${tree}/tax/testing/Calculo.Testing.cpp "// Test support.\nvoid Falha() { throw std::logic_error(\"x\"); }\n")
file(WRITE ${tree}/ui/shelltests/ShellTests.cpp "// The shell's window tests.\nvoid Falha() { throw std::runtime_error(\"x\"); }\n")
file(WRITE ${tree}/bench/grid/Grid.Bench.cpp "// The grid's benchmark.\nvoid Falha() { throw std::out_of_range(\"x\"); }\n")
file(WRITE ${tree}/fuzz/fuzz_calculo.cpp "// The calculation's fuzz target.\nvoid Falha() { throw std::bad_alloc(); }\n")
file(WRITE ${tree}/build/CMakeCache.txt "")
file(WRITE ${tree}/build/generated/Gerado.cpp "void Gerado() { throw std::runtime_error(\"x\"); }\n")

set(expected_result 1)
if(CASE STREQUAL "clean")
  set(expected_result 0)
  set(expected "7 C++ sources, each opening with its line, no standard exception thrown by the program\n")
elseif(CASE STREQUAL "first_line")
  # A source that opens on its include, its line below it.
  file(WRITE ${tree}/app/Log.Manager.cpp "#include \"Log.Manager.h\"\n// The general log.\n")
  string(CONCAT expected "A file that does not open with the line that says what it is for (docs/RULES.md, "
         "\"House style\"): write it as its first line, a // comment:\n  app/Log.Manager.cpp:1: #include \"Log.Manager.h\"\n")
elseif(CASE STREQUAL "throw_std")
  file(WRITE ${tree}/app/Totais.cpp [=[
// The totals.
int Total(int AConta) {
    if (AConta < 0) // throw std::invalid_argument would be refused
        throw ::std :: out_of_range("Conta inválida.");
    return AConta;
}
]=])
  string(CONCAT expected "A standard exception thrown by the program (docs/RULES.md, \"House style\"): raise one of "
         "the system's own classes (Platform.Rtl.Exceptions.h and its descendants):\n  app/Totais.cpp:4: throw std::out_of_range\n")
else()
  message(FATAL_ERROR "ZuvHouseStyle.cmake: no case ${CASE}")
endif()

execute_process(COMMAND ${PYTHON} ${TOOL} ${tree} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL expected_result OR NOT output STREQUAL expected)
  message(FATAL_ERROR "The tree of the case ${CASE} ended with ${result} and said:\n${output}\n"
                      "where ${expected_result} and this were expected:\n${expected}")
endif()
file(REMOVE_RECURSE ${tree})

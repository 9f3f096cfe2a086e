# The configure step's checks of the tree (cmake/ZuvLayers.cmake) on a small tree of their own: clean, it passes
# them all; with the one fault CASE plants, the configure stops with that check's message naming that fault alone.
#
#   cmake -DCASE=<case> -DWORK=<folder> [-DGENERATOR=<generator> -DMAKE_PROGRAM=<program>] -P ZuvChecks.cmake
#
# The tree and its build are made in a new folder under WORK, removed when the case passes.
cmake_minimum_required(VERSION 3.25)
get_filename_component(ZUV_CMAKE ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
if(NOT CASE OR NOT WORK)
  message(FATAL_ERROR "ZuvChecks.cmake needs -DCASE=<case> -DWORK=<folder>")
endif()
# A folder of this run's own, so that two runs of a case at once (two ctest runs in one build) keep apart.
string(RANDOM LENGTH 10 run)
set(WORK ${WORK}/${run})
set(tree ${WORK}/tree)

# Writes the file RELATIVE of the tree with the lines given.
function(put RELATIVE)
  list(JOIN ARGN "\n" text)
  file(WRITE ${tree}/${RELATIVE} "${text}\n")
endfunction()

# Each module: one object library over a file that compiles nothing, and the link lines of the clean tree.
set(links_tax_dam "")
set(links_tax_iptu tax_dam)
set(links_tax_nfse tax_dam)
set(links_app tax_dam Qt6::Widgets)
set(links_ui app platform_widgets Qt6::Widgets)
set(links_src_exe ui)
set(sources_app UFMigration.Dialog.cpp)
set(extra_app "")
set(extra_tax_dam "zuv_qualified_headers(tax_dam UFuncoes.h)")
# The program's tests under Xvfb load a driver of their own folder, a Qt plugin.
set(extra_src_exe "add_subdirectory(tests)")

put(platform/widgets/Platform.Widgets.Edit.cpp "#include <QLineEdit>" "#include <QtWidgets/QWidget>")
put(tax/dam/UFuncoes.h "#pragma once")
put(tax/dam/UFuncoes.cpp "#include \"UFuncoes.h\"")
# The QR code library's header looks like a Qt one by its older names and is not one.
put(tax/dam/BoletoLayout.Relatorio.cpp "#include \"BoletoLayout.h\"" "#include \"Platform.Report.Export.h\""
  "#include <qrencode.h>")
put(tax/dam/BoletoLayout.h "#pragma once")
put(tax/iptu/UProcessamentoIPTU.cpp "#include \"tax/dam/UFuncoes.h\"" "#include \"UFuncoesImovel.h\"")
put(tax/iptu/UFuncoesImovel.h "#pragma once")
put(tax/nfse/DataService.NotaFiscal.cpp "#include \"tax/dam/UFuncoes.h\"")
put(app/UFuncoes.h "#pragma once")
put(app/UFuncoes.cpp "#include \"UFuncoes.h\"")
put(app/UFMigration.Dialog.cpp "#include <QDialog>" "#include \"UFMigration.h\"")
put(app/UFMigration.h "#pragma once")
put(app/tests/FuncoesTests.cpp "#include \"app/UFuncoes.h\"" "#include \"../UFMigration.h\"")
put(ui/UFLogin.cpp "#include <QDialog>" "#include \"app/UFuncoes.h\"")
put(fuzz/fuzz_dam.cpp "#include \"tax/dam/UFuncoes.h\"")
put(src/exe/Zuv.cpp "#include \"Zuv.Ui.Registration.h\"")
put(src/exe/tests/Driver.cpp "#include <QGenericPlugin>" "#include \"Walk.h\"")
put(src/exe/tests/Walk.h "#pragma once")
put(src/exe/tests/CMakeLists.txt
  "add_library(zuvtestdriver OBJECT Driver.cpp)"
  "set_source_files_properties(Driver.cpp PROPERTIES HEADER_FILE_ONLY ON)"
  "target_link_libraries(zuvtestdriver PRIVATE Qt6::Widgets)")
set(extra_app "zuv_qualified_headers(app UFuncoes.h)")
# A test support of one subsystem may build the registers of another beside it, along no edge.
set(links_tax_dirf "")
string(APPEND extra_tax_dam "\nadd_library(tax_dam_testing OBJECT Unit.txt)\ntarget_link_libraries(tax_dam_testing PUBLIC tax_dam tax_iptu)")
set(extra_tax_dirf "add_library(tax_dirf_tests OBJECT Unit.txt)\ntarget_link_libraries(tax_dirf_tests PRIVATE tax_dirf)")

# The one fault of the case.
if(CASE STREQUAL "clean")
elseif(CASE STREQUAL "layer_up")
  list(APPEND links_tax_dam app)
elseif(CASE STREQUAL "test_layer_up")
  # Tests stand on the layers as their module does.
  string(APPEND extra_tax_iptu "add_library(tax_iptu_tests OBJECT Unit.txt)\ntarget_link_libraries(tax_iptu_tests PRIVATE tax_iptu app)")
elseif(CASE STREQUAL "test_support_layer_up")
  # Test support too: no test of a module reaches above its layer.
  set(extra_tax_dirf "add_library(tax_dirf_testing OBJECT Unit.txt)\ntarget_link_libraries(tax_dirf_testing PUBLIC tax_dirf app)")
elseif(CASE STREQUAL "sideways")
  list(APPEND links_tax_nfse tax_iptu)
elseif(CASE STREQUAL "qt_include")
  put(tax/dam/BoletoLayout.Relatorio.cpp "#include \"BoletoLayout.h\"" "#include <QPrintDialog>")
elseif(CASE STREQUAL "qt_link")
  list(APPEND links_tax_dam Qt6::PrintSupport)
elseif(CASE STREQUAL "qt_link_beside_wizard")
  # The wizard's window lets the shell's library link Qt, not the shell's other targets.
  string(APPEND extra_app "\nadd_library(app_testing OBJECT Unit.txt)\ntarget_link_libraries(app_testing PUBLIC app Qt6::Widgets)")
elseif(CASE STREQUAL "qt_include_program")
  # The program's entry block starts on the shell's windows and includes no Qt header itself.
  put(src/exe/Zuv.cpp "#include \"Zuv.Ui.Registration.h\"" "#include <QApplication>")
elseif(CASE STREQUAL "qt_link_program")
  list(APPEND links_src_exe Qt6::Widgets)
elseif(CASE STREQUAL "qt_link_below_program")
  # A folder of the program's own below it that is no Qt folder is held to the rule as the program is.
  string(APPEND extra_src_exe "\nadd_subdirectory(tools)")
  put(src/exe/tools/CMakeLists.txt "add_library(zuvtool OBJECT Tool.txt)" "target_link_libraries(zuvtool PRIVATE Qt6::Widgets)")
  put(src/exe/tools/Tool.txt "")
elseif(CASE STREQUAL "qt_include_umbrella")
  put(tax/dam/BoletoLayout.Relatorio.cpp "#include \"BoletoLayout.h\"" "#include <QtPrintSupport>")
elseif(CASE STREQUAL "qt_include_lower_case")
  put(tax/dam/BoletoLayout.Relatorio.cpp "#include \"BoletoLayout.h\"" "#include <qrencode.h>" "#include <qprinter.h>")
elseif(CASE STREQUAL "include_build_interface")
  set(extra_tax_dam "${extra_tax_dam}\ntarget_include_directories(tax_dam PUBLIC $<BUILD_INTERFACE:\${CMAKE_SOURCE_DIR}/app>)")
elseif(CASE STREQUAL "include_relative")
  put(ui/UFLogin.cpp "#include <QDialog>" "#include \"app/UFuncoes.h\"" "#include \"../app/UFMigration.h\"")
elseif(CASE STREQUAL "header_name")
  put(tax/iptu/UFuncoes.h "#pragma once")
elseif(CASE STREQUAL "bare_include")
  put(ui/UFLogin.cpp "#include <QDialog>" "#include \"UFuncoes.h\"")
else()
  message(FATAL_ERROR "ZuvChecks.cmake: no case ${CASE}")
endif()

set(modules platform/widgets tax/dam tax/iptu tax/nfse tax/dirf app ui src/exe)
foreach(module IN LISTS modules)
  string(REPLACE "/" "_" target ${module})
  put(${module}/Unit.txt "")
  set(sources Unit.txt ${sources_${target}})
  put(${module}/CMakeLists.txt
    "add_library(${target} OBJECT ${sources})"
    "set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)"
    "target_include_directories(${target} PUBLIC \${CMAKE_CURRENT_SOURCE_DIR})"
    "target_link_libraries(${target} PUBLIC ${links_${target}})"
    "${extra_${target}}")
endforeach()
put(CMakeLists.txt
  "cmake_minimum_required(VERSION 3.25)"
  "project(ZuvChecks LANGUAGES NONE)"
  "include(${ZUV_CMAKE}/ZuvModule.cmake)"
  "foreach(qt Widgets PrintSupport)"
  "  add_library(Qt6::\${qt} INTERFACE IMPORTED)"
  "endforeach()"
  "set(ZUV_MODULES ${modules})"
  "foreach(module IN LISTS ZUV_MODULES)"
  "  add_subdirectory(\${module})"
  "endforeach()"
  "include(${ZUV_CMAKE}/ZuvLayers.cmake)"
  "zuv_check_layers()"
  "zuv_check_sources()"
  "# The checks passed, and the tree has nothing to build: the configure stops short of generating."
  "message(FATAL_ERROR \"zuv-checks: no fault\")")

set(generator "")
if(GENERATOR)
  set(generator -G ${GENERATOR})
  if(MAKE_PROGRAM)
    list(APPEND generator -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${generator} -S ${tree} -B ${WORK}/build
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

# What each planted fault must be refused with.
set(expected_layer_up "A module reaches up past its layer.*tax_dam \\(tax/dam\\) links app \\(app\\)")
set(expected_test_layer_up "A module reaches up past its layer.*tax_iptu_tests \\(tax/iptu\\) links app \\(app\\)")
set(expected_test_support_layer_up "A module reaches up past its layer.*tax_dirf_testing \\(tax/dirf\\) links app \\(app\\)")
set(expected_sideways "A tax subsystem uses another along no edge of ZUV_TAX_EDGES.*tax_nfse \\(tax/nfse\\) links tax_iptu \\(tax/nfse>tax/iptu\\)")
set(expected_qt_include "Qt outside the windows and the reports.*tax/dam/BoletoLayout.Relatorio.cpp includes a Qt header: #include <QPrintDialog>")
set(expected_qt_link "Qt outside the windows and the reports.*tax_dam \\(tax/dam\\) links Qt6::PrintSupport")
set(expected_qt_link_beside_wizard "Qt outside the windows and the reports.*app_testing \\(app\\) links Qt6::Widgets")
set(expected_qt_include_program "Qt outside the windows and the reports.*src/exe/Zuv.cpp includes a Qt header: #include <QApplication>")
set(expected_qt_link_program "Qt outside the windows and the reports.*src_exe \\(src/exe\\) links Qt6::Widgets")
set(expected_qt_link_below_program "Qt outside the windows and the reports.*zuvtool \\(src/exe\\) links Qt6::Widgets")
set(expected_qt_include_umbrella "Qt outside the windows and the reports.*tax/dam/BoletoLayout.Relatorio.cpp includes a Qt header: #include <QtPrintSupport>")
set(expected_qt_include_lower_case "Qt outside the windows and the reports.*tax/dam/BoletoLayout.Relatorio.cpp includes a Qt header: #include <qprinter.h>")
set(expected_include_build_interface "A module reaches up past its layer.*tax_dam \\(tax/dam\\) includes app \\(app\\)")
set(expected_include_relative "An include reaches into another module by a relative path.*ui/UFLogin.cpp includes \"../app/UFMigration.h\", a header of app")
set(expected_header_name "One header name for two headers.*UFuncoes.h is the name of more than one header \\(app/UFuncoes.h, tax/dam/UFuncoes.h, tax/iptu/UFuncoes.h\\)")
set(expected_bare_include "One header name for two headers.*ui/UFLogin.cpp includes \"UFuncoes.h\" by its name alone")
string(REGEX MATCHALL "\n    [^ \n][^\n]*" faults "${output}")
list(LENGTH faults count)
if(CASE STREQUAL "clean")
  if(NOT output MATCHES "zuv-checks: no fault" OR NOT count EQUAL 0)
    message(FATAL_ERROR "The clean tree was refused:\n${output}")
  endif()
else()
  if(result EQUAL 0 OR output MATCHES "zuv-checks: no fault")
    message(FATAL_ERROR "The tree with the fault ${CASE} passed the checks:\n${output}")
  endif()
  string(REGEX REPLACE "[ \n]+" " " flat "${output}")
  if(NOT flat MATCHES "${expected_${CASE}}")
    message(FATAL_ERROR "The tree with the fault ${CASE} was refused for another reason:\n${output}")
  endif()
  # Only the planted fault: the message names nothing else (each fault is a line of its own, indented under the
  # rule's heading).
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "The tree with the fault ${CASE} was refused with ${count} faults:\n${output}")
  endif()
  message(STATUS "Refused as expected:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK})

# The names the language reserves for the compiler and its library (_Name, a__b) stay out of the code of the
# tree's C++ sources: cmake/tools/check_reserved_names.py reads them under ctest, and
# cmake/tests/ZuvReservedNames.cmake shows it passing a small tree of look-alikes (literals, comments, the
# system's own names) and refusing each planted name with its file and line.
function(zuv_add_reserved_names_tests)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(tool ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tools/check_reserved_names.py)
  add_test(NAME zuv_checks_reserved_names COMMAND ${Python3_EXECUTABLE} ${tool} ${CMAKE_SOURCE_DIR})
  set(tests zuv_checks_reserved_names)
  foreach(case clean capital double_underscore)
    add_test(NAME zuv_checks_reserved_names_${case}
             COMMAND ${CMAKE_COMMAND} -DCASE=${case} -DWORK=${CMAKE_BINARY_DIR}/zuv-checks/reserved_names_${case}
                     -DPYTHON=${Python3_EXECUTABLE} -DTOOL=${tool}
                     -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tests/ZuvReservedNames.cmake)
    list(APPEND tests zuv_checks_reserved_names_${case})
  endforeach()
  set_tests_properties(${tests} PROPERTIES LABELS zuv_checks)
endfunction()

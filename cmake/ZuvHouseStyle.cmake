# Two rules of the house style over the tree's C++ sources: each opens with the line that says what it is for,
# and the program throws no standard exception (cmake/tools/check_house_style.py, read under ctest);
# cmake/tests/ZuvHouseStyle.cmake shows it passing a small tree of look-alikes and refusing each planted fault
# with its file and line.
function(zuv_add_house_style_tests)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(tool ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tools/check_house_style.py)
  add_test(NAME zuv_checks_house_style COMMAND ${Python3_EXECUTABLE} ${tool} ${CMAKE_SOURCE_DIR})
  set(tests zuv_checks_house_style)
  foreach(case clean first_line throw_std)
    add_test(NAME zuv_checks_house_style_${case}
             COMMAND ${CMAKE_COMMAND} -DCASE=${case} -DWORK=${CMAKE_BINARY_DIR}/zuv-checks/house_style_${case}
                     -DPYTHON=${Python3_EXECUTABLE} -DTOOL=${tool}
                     -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tests/ZuvHouseStyle.cmake)
    list(APPEND tests zuv_checks_house_style_${case})
  endforeach()
  set_tests_properties(${tests} PROPERTIES LABELS zuv_checks)
endfunction()

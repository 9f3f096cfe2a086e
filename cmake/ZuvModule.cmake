# One static library per module folder, with its tests in tests/ as one executable.
#
#   zuv_module(<target> [DEPS <public libs>...] [PRIVATE_DEPS <libs>...] [TEST_DEPS <libs>...]
#              [TESTING_DEPS <libs>...])
#
# Sources are the *.cpp files of the folder; tests are tests/*.cpp. Headers are reached by their
# unit name from every module that links this one.
#
# Test support (fixtures other modules' tests use too) lives in the folder's testing/ subfolder: its *.cpp
# become the library <target>_testing, which links <target> and TESTING_DEPS and which only test executables
# link: the module's own and those that name it in TEST_DEPS. No production library or program links it.
function(zuv_module NAME)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;TESTING_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${NAME} STATIC ${sources})
  target_include_directories(${NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${NAME} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})

  file(GLOB testing_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/testing/*.cpp)
  if(testing_sources)
    add_library(${NAME}_testing STATIC ${testing_sources})
    target_include_directories(${NAME}_testing PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/testing)
    target_link_libraries(${NAME}_testing PUBLIC ${NAME} ${M_TESTING_DEPS})
  endif()

  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(test_sources)
    add_executable(${NAME}_tests ${test_sources})
    target_include_directories(${NAME}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(${NAME}_tests PRIVATE ${NAME} ${M_TEST_DEPS} GTest::gtest GTest::gtest_main)
    if(testing_sources)
      target_link_libraries(${NAME}_tests PRIVATE ${NAME}_testing)
    endif()
    gtest_discover_tests(${NAME}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    zuv_test_environment(${NAME}_tests)
  endif()
endfunction()

# The environment of every test that gtest_discover_tests finds in <target>: the headless Qt platform and,
# in a sanitizer build, the sanitizers' options (cmake/ZuvSanitizers.cmake); and the label <target>, so that
# `ctest -L platform_rtl_tests` runs one executable's tests. The discovered tests exist only
# when ctest reads the directory, so the property is set by a script that ctest includes after the discovery
# script; gtest_discover_tests' own PROPERTIES would split the list of variables.
function(zuv_test_environment TARGET)
  set(environment "QT_QPA_PLATFORM=offscreen" ${ZUV_SANITIZER_ENVIRONMENT})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_environment.cmake)
  file(GENERATE OUTPUT ${script} CONTENT
    "if(${TARGET}_TESTS)\n  set_tests_properties(\${${TARGET}_TESTS} PROPERTIES LABELS ${TARGET} ENVIRONMENT [==[${environment}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

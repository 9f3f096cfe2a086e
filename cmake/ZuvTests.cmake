# How the GoogleTest executables become ctest tests.
#
#   zuv_gtest_tests(<target> [SHARD_SIZE <n>])
#
# By default (ZUV_TEST_SHARDS=ON) each executable runs as a few shards, each a process that runs a slice of its
# tests (GoogleTest's own sharding: GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX). When ctest reads the folder it
# lists the executable's tests and makes one ctest test per <n> of them (ZUV_TEST_SHARD_SIZE unless the target
# names its own), named "<target>/<k>of<shards>". A process pays once for what every test of it would pay
# again: loading the database engines, the templates' checks, Qt and the test program's own start.
# With -DZUV_TEST_SHARDS=OFF every test case is a ctest test of its own (gtest_discover_tests), which lets
# `ctest -R <case>` pick one.
#
# Every test carries the label <target> (`ctest -L platform_rtl_tests`) and the environment: the headless Qt
# platform and, in a sanitizer build, the sanitizers' options (cmake/ZuvSanitizers.cmake).
option(ZUV_TEST_SHARDS "Run each test executable as a few shards instead of one process per test case" ON)
set(ZUV_TEST_SHARD_SIZE 12 CACHE STRING "Test cases in one shard, unless the executable names its own size")

function(zuv_gtest_tests TARGET)
  cmake_parse_arguments(T "" "SHARD_SIZE" "" ${ARGN})
  set(environment "QT_QPA_PLATFORM=offscreen" ${ZUV_SANITIZER_ENVIRONMENT})
  if(NOT ZUV_TEST_SHARDS)
    gtest_discover_tests(${TARGET} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    # The discovered tests exist only when ctest reads the folder, so their properties are set by a script
    # ctest includes after the discovery script; gtest_discover_tests' own PROPERTIES would split the list of
    # variables.
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_environment.cmake)
    file(GENERATE OUTPUT ${script} CONTENT
      "if(${TARGET}_TESTS)\n  set_tests_properties(\${${TARGET}_TESTS} PROPERTIES LABELS ${TARGET} ENVIRONMENT [==[${environment}]==])\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    return()
  endif()
  set(size ${ZUV_TEST_SHARD_SIZE})
  if(T_SHARD_SIZE)
    set(size ${T_SHARD_SIZE})
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_shards.cmake)
  file(GENERATE OUTPUT ${script} CONTENT "include([==[${CMAKE_SOURCE_DIR}/cmake/ZuvTestShardsAdd.cmake]==])
zuv_add_test_shards([==[${TARGET}]==] [==[$<TARGET_FILE:${TARGET}>]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==] ${size}
  [==[${environment}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

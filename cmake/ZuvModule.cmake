# One static library per module folder, with its tests in tests/ as one executable.
#
#   zuv_module(<target> [DEPS <public libs>...] [PRIVATE_DEPS <libs>...] [TEST_DEPS <libs>...]
#              [TESTING_DEPS <libs>...] [TEST_SHARD_SIZE <n>])
#
# Sources are the *.cpp files of the folder; tests are tests/*.cpp. Headers are reached by their
# unit name from every module that links this one.
#
# Test support (fixtures other modules' tests use too) lives in the folder's testing/ subfolder: its *.cpp
# become the library <target>_testing, which links <target> and TESTING_DEPS and which only test executables
# link: the module's own and those that name it in TEST_DEPS. No production library or program links it.
#
# The test executable runs under ctest as shards of ZUV_TEST_SHARD_SIZE cases, or TEST_SHARD_SIZE where the
# module's cases are slow (cmake/ZuvTests.cmake).
function(zuv_module NAME)
  cmake_parse_arguments(M "" "TEST_SHARD_SIZE" "DEPS;PRIVATE_DEPS;TEST_DEPS;TESTING_DEPS" ${ARGN})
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
    if(M_TEST_SHARD_SIZE)
      zuv_gtest_tests(${NAME}_tests SHARD_SIZE ${M_TEST_SHARD_SIZE})
    else()
      zuv_gtest_tests(${NAME}_tests)
    endif()
  endif()
endfunction()

# Headers whose name another header of the tree holds too (the units of the original system keep their names):
#
#   zuv_qualified_headers(<target> <header>...)
#
# each <header> (relative to the current folder) is reached as "<its folder from the top of the tree>/<name>"
# ("tax/dam/UFuncoes.h") by <target> and whatever links it, and the configure step (cmake/ZuvLayers.cmake) lets
# the name be shared only by headers declared here, and refuses including them by their name alone from another
# folder.
function(zuv_qualified_headers TARGET)
  set(root ${CMAKE_CURRENT_BINARY_DIR}/qualified)
  foreach(header IN LISTS ARGN)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    get_filename_component(folder ${root}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${relative} SYMBOLIC)
    set_property(GLOBAL APPEND PROPERTY ZUV_QUALIFIED_HEADERS ${relative})
  endforeach()
  target_include_directories(${TARGET} PUBLIC ${root})
endfunction()

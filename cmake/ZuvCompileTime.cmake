# Compile time: unity builds and precompiled headers for every target of the tree (docs/build.md).
#
# Unity build (ZUV_UNITY_BUILD, on by default): each target compiles its sources in batches of
# ZUV_UNITY_BATCH_SIZE files, one translation unit a batch, so the headers are read once a batch. The sources of
# one target must therefore compile together: a name in an anonymous namespace, a static function or a macro
# left defined is unique within the target. A source that cannot follow the rule is named in the module's
# CMakeLists.txt with zuv_no_unity(<file>...) and compiles alone; a target that cannot is built with
# set_target_properties(<target> PROPERTIES UNITY_BUILD OFF).
#
# Precompiled headers (ZUV_PCH, on by default): the standard library (and GoogleTest for the tests, Qt Widgets for
# the targets that run moc) are parsed once into a few shared headers, chosen per target once every target is
# known; the targets whose compile flags match share one by REUSE_FROM. A target sets ZUV_NO_PCH to go without, a
# source is named with zuv_no_pch(<file>...).
# With ccache the launcher below sets the sloppiness that lets ccache cache compiles that use them.
option(ZUV_UNITY_BUILD "Compile the sources of each target in batches (unity build)" ON)
set(ZUV_UNITY_BATCH_SIZE 8 CACHE STRING "Sources in one unity batch")
option(ZUV_PCH "Precompiled headers for the standard library, GoogleTest and Qt" ON)

# Linker (ZUV_LLD, on by default): lld links the test programs three times as fast as the system linker; where it
# is not installed the system linker is used.
option(ZUV_LLD "Link with lld where it is installed" ON)
if(ZUV_LLD)
  find_program(ZUV_LLD_PROGRAM ld.lld)
  if(ZUV_LLD_PROGRAM)
    add_link_options(-fuse-ld=lld)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC moves the unlikely part of a function (a throw, most often) to a section of its own from -O2 on; in
      # programs linked by Debian's lld 14 an exception thrown from such a part found no handler and ended the
      # program (std::terminate) where a catch was waiting. Functions stay in one piece.
      add_compile_options(-fno-reorder-blocks-and-partition)
    endif()
  endif()
endif()

if(ZUV_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ZUV_UNITY_BATCH_SIZE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes a batched source for a header and would warn on every class of it that uses a type of the
    # source's anonymous namespace; that is only a fault in a real header.
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

if(CCACHE_PROGRAM AND ZUV_PCH)
  # ccache hashes a precompiled header only when told that its macros and time stamps may be ignored.
  find_program(ZUV_ENV_PROGRAM env REQUIRED)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZUV_ENV_PROGRAM} CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
endif()

# Sources of the current folder's targets that compile alone, outside the unity batches.
function(zuv_no_unity)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# A target whose sources compile together only in sets: <target> is built in unity groups, each named set of
# sources (GROUP <name> <file>...) in batches of its own, and every source of the target named in no set compiles
# alone. Files are relative to the current folder.
function(zuv_unity_groups TARGET)
  if(NOT ZUV_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${TARGET} PROPERTIES UNITY_BUILD_MODE GROUP)
  set(group "")
  set(count 0)
  set(index 0)
  foreach(item IN LISTS ARGN)
    if(item STREQUAL "GROUP")
      set(group "")
      continue()
    endif()
    if(group STREQUAL "")
      set(group ${item})
      set(count 0)
      set(index 0)
      continue()
    endif()
    if(ZUV_UNITY_BATCH_SIZE GREATER 0 AND count EQUAL ZUV_UNITY_BATCH_SIZE)
      math(EXPR index "${index} + 1")
      set(count 0)
    endif()
    set_source_files_properties(${item} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES UNITY_GROUP ${group}_${index})
    math(EXPR count "${count} + 1")
  endforeach()
endfunction()

# Sources of the current folder's targets that compile without the precompiled headers (and outside the unity
# batches, which carry them).
function(zuv_no_pch)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

set(ZUV_PCH_STD
  <algorithm> <array> <atomic> <cctype> <charconv> <chrono> <cmath> <condition_variable> <cstddef> <cstdint>
  <cstdio> <cstdlib> <cstring> <ctime> <deque> <exception> <filesystem> <fstream> <functional>
  <initializer_list> <iomanip> <istream> <iterator> <limits> <list> <map> <memory> <mutex> <optional> <ostream>
  <set> <shared_mutex> <sstream> <stdexcept> <string> <string_view> <thread> <tuple> <type_traits> <typeindex>
  <typeinfo> <unordered_map> <unordered_set> <utility> <variant> <vector>)
set(ZUV_PCH_GTEST <gtest/gtest.h>)
set(ZUV_PCH_QT <QtWidgets/QtWidgets>)

# The target that carries one shared precompiled header: <kind> is lib or test, PIC and QT as the flags of the
# targets that reuse it.
function(zuv_pch_donor OUT KIND PIC QT)
  set(name zuv_pch_${KIND})
  if(QT)
    string(APPEND name _qt)
  elseif(PIC)
    string(APPEND name _pic)
  endif()
  if(NOT TARGET ${name})
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/pch/Zuv.Pch.cpp)
    set(headers ${ZUV_PCH_STD})
    if(KIND STREQUAL "test")
      target_link_libraries(${name} PRIVATE GTest::gtest)
      list(APPEND headers ${ZUV_PCH_GTEST})
    endif()
    if(QT)
      find_package(Qt6 REQUIRED COMPONENTS Widgets)
      target_link_libraries(${name} PRIVATE Qt6::Widgets)
      list(APPEND headers ${ZUV_PCH_QT})
    endif()
    if(PIC)
      set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
    target_precompile_headers(${name} PRIVATE ${headers})
  endif()
  set(${OUT} ${name} PARENT_SCOPE)
endfunction()

# Whether the compile flags of <target> come with Qt (position-independent code and Qt's definitions): Qt is
# linked by the target or reaches it through the public dependencies of the libraries it links.
function(zuv_links_qt OUT TARGET)
  set(pending ${TARGET})
  set(seen "")
  set(first ON)
  set(result OFF)
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt[0-9]*::")
      set(result ON)
      break()
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported)
      continue()
    endif()
    set(links "")
    if(first)
      get_target_property(links ${item} LINK_LIBRARIES)
      set(first OFF)
    else()
      get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      # Private dependencies of a static library reach its users as $<LINK_ONLY:...>: linked, not compiled with.
      if(link AND NOT link MATCHES "^\\$<LINK_ONLY:")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${OUT} ${result} PARENT_SCOPE)
endfunction()

function(zuv_targets_of DIR OUT)
  get_property(targets DIRECTORY ${DIR} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${DIR} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    zuv_targets_of(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${OUT} ${targets} PARENT_SCOPE)
endfunction()

# Once every folder is read: each C++ library and executable gets the shared header that fits its flags.
function(zuv_assign_precompiled_headers)
  zuv_targets_of(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$" OR target MATCHES "^zuv_pch_")
      continue()
    endif()
    get_target_property(skip ${target} ZUV_NO_PCH)
    if(skip)
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    set(kind lib)
    if(links MATCHES "GTest::")
      set(kind test)
    endif()
    zuv_links_qt(pic ${target})
    # Qt's headers go only to the targets that run moc: elsewhere its keyword macros (emit, signals, slots)
    # would reach code that never asked for Qt.
    get_target_property(moc ${target} AUTOMOC)
    set(qt OFF)
    if(moc)
      set(qt ON)
    endif()
    zuv_pch_donor(donor ${kind} ${pic} ${qt})
    target_precompile_headers(${target} REUSE_FROM ${donor})
    if(moc)
      # Each source includes the moc output of its own header, so the moc's own compilation unit is empty, and
      # loading Qt's precompiled header would be all it does.
      get_target_property(binary_dir ${target} BINARY_DIR)
      set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

if(ZUV_PCH)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zuv_assign_precompiled_headers)
endif()

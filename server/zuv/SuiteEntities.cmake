# suite_entities(<target> <Stem> [DESKTOP]): the entity classes of a suite server module, generated at build
# time from <Stem>.decl of the module's folder into <Stem>.h and <Stem>.cpp of its build folder; with DESKTOP the
# desktop declarations of domain/model are read too.
function(suite_entities TARGET STEM)
  cmake_parse_arguments(E "DESKTOP" "" "" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(SUITE_ENTITIES_GENERATOR ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tools/gen_suite_entities.py)
  set(SUITE_ENTITIES_DESKTOP_DECL ${PROJECT_SOURCE_DIR}/domain/model/Entities.decl)
  set(SUITE_ENTITIES_DESKTOP_TOOL ${PROJECT_SOURCE_DIR}/domain/model/tools/gen_entities.py)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(args "")
  set(deps ${CMAKE_CURRENT_SOURCE_DIR}/${STEM}.decl ${SUITE_ENTITIES_GENERATOR})
  if(E_DESKTOP)
    set(args --desktop ${SUITE_ENTITIES_DESKTOP_DECL})
    list(APPEND deps ${SUITE_ENTITIES_DESKTOP_DECL} ${SUITE_ENTITIES_DESKTOP_TOOL})
  endif()
  add_custom_command(OUTPUT ${out}/${STEM}.h ${out}/${STEM}.cpp
    COMMAND Python3::Interpreter ${SUITE_ENTITIES_GENERATOR} ${CMAKE_CURRENT_SOURCE_DIR}/${STEM}.decl ${out} ${args}
    DEPENDS ${deps}
    COMMENT "Generating the entity classes of ${STEM}")
  target_sources(${TARGET} PRIVATE ${out}/${STEM}.h ${out}/${STEM}.cpp)
  target_include_directories(${TARGET} PUBLIC ${out})
endfunction()

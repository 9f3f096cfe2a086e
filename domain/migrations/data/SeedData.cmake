# The code tables of the migration steps (CNAE tree, LC 116/2003 service list), compiled into the library
# from the CSV files beside this file; the generator checks their row counts and stops the build otherwise.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ZUV_MIGRATIONS_SEED_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ZUV_MIGRATIONS_SEED_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/Zuv.Migrations.SeedData.Rows.cpp)
add_custom_command(OUTPUT ${ZUV_MIGRATIONS_SEED_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND Python3::Interpreter ${ZUV_MIGRATIONS_SEED_DIR}/gen_seed_data.py
          ${ZUV_MIGRATIONS_SEED_DIR}/ti_cnae_seed.csv ${ZUV_MIGRATIONS_SEED_DIR}/lc116_2003.csv
          ${ZUV_MIGRATIONS_SEED_CPP}
  DEPENDS ${ZUV_MIGRATIONS_SEED_DIR}/gen_seed_data.py ${ZUV_MIGRATIONS_SEED_DIR}/ti_cnae_seed.csv
          ${ZUV_MIGRATIONS_SEED_DIR}/lc116_2003.csv
  COMMENT "Generating the CNAE and LC 116/2003 seed rows")
target_sources(domain_migrations PRIVATE ${ZUV_MIGRATIONS_SEED_CPP})

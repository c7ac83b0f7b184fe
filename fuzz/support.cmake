# What the fuzz targets and their corpus replays share: the sample table set and stays, the
# tables input format, the scratch directory, and one function that builds an entry point either
# with the libFuzzer engine or with the plain replay driver.
include_guard(GLOBAL)
set(TALVEN_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${PROJECT_SOURCE_DIR}/tests/support/stay_builder.cmake)

add_library(talven_fuzz_support STATIC
  ${TALVEN_FUZZ_DIR}/sample_set.cpp ${TALVEN_FUZZ_DIR}/table_input.cpp
  ${TALVEN_FUZZ_DIR}/scratch_directory.cpp ${TALVEN_FUZZ_DIR}/reference_lookups.cpp)
target_include_directories(talven_fuzz_support PUBLIC ${TALVEN_FUZZ_DIR})
target_link_libraries(talven_fuzz_support PUBLIC talven_tables talven_stay_builder)
# The demo table set, used in place of the sample set once the build has compiled it.
target_compile_definitions(talven_fuzz_support PRIVATE
  TALVEN_DEMO_TABLES_DIR="${PROJECT_BINARY_DIR}/data/demo-tables")
if(TARGET demo_tables)
  add_dependencies(talven_fuzz_support demo_tables)
endif()
talven_warnings(talven_fuzz_support)

# talven_fuzz_entry(NAME SOURCE ENGINE): ENGINE is `libfuzzer` (link with the fuzzing engine;
# needs clang and the fuzzer instrumentation) or `replay` (run the entry point on files).
function(talven_fuzz_entry name source engine)
  add_executable(${name} ${TALVEN_FUZZ_DIR}/${source})
  target_link_libraries(${name} PRIVATE talven_fuzz_support talven_dispatch)
  if(engine STREQUAL "libfuzzer")
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${TALVEN_FUZZ_DIR}/replay_main.cpp)
  endif()
  talven_warnings(${name})
endfunction()

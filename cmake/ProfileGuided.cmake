# Profile-guided optimisation of the grouper (TALVEN_PGO, GCC on the build machine).
#
# A second, instrumented build of the project (build/<preset>/pgo-train) groups a training
# input: the demo inputs and stays generated for the demo tables. Its profile (pgo-profile/)
# then guides the compilation of the grouper's libraries and executable here, so that the hot
# path is laid out and inlined after what a run really does. The output is the same bytes with
# or without it; only the speed differs.
#
# The profile is made again whenever the instrumented talven is relinked (a source changed);
# every object compiled with it depends on the training stamp and is rebuilt after it.

set(talven_pgo_active OFF)
if(TALVEN_PGO)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CROSSCOMPILING OR TALVEN_SANITIZE
     OR TALVEN_TSAN OR TALVEN_FUZZ)
    message(STATUS "TALVEN_PGO: needs a native GCC build without sanitizers; building without a profile")
  else()
    set(talven_pgo_active ON)
  endif()
endif()

if(talven_pgo_active)
  include(ExternalProject)
  set(talven_pgo_train_dir ${PROJECT_BINARY_DIR}/pgo-train)
  set(talven_pgo_profile_dir ${PROJECT_BINARY_DIR}/pgo-profile)
  set(talven_pgo_stamp ${talven_pgo_profile_dir}/trained.stamp)
  set(talven_pgo_instrumented ${talven_pgo_train_dir}/src/run/talven)
  set(talven_pgo_generator ${talven_pgo_train_dir}/bench/talven-bench-generate)
  # The instrumented build compiles with the same flags as this one: a profile only fits code
  # compiled the same way.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" talven_pgo_config)
  set(talven_pgo_config_flags "${CMAKE_CXX_FLAGS_${talven_pgo_config}}")

  # Object files are named in the profile relative to the build directory, so that the
  # instrumented build and this one find the same names.
  ExternalProject_Add(talven_pgo_instrumented
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${talven_pgo_train_dir}
    CMAKE_ARGS
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      "-DCMAKE_CXX_FLAGS_${talven_pgo_config}=${talven_pgo_config_flags}"
      -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
      "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} -fprofile-generate=${talven_pgo_profile_dir} -fprofile-prefix-path=${talven_pgo_train_dir} -fprofile-update=single"
      -DTALVEN_PGO=OFF
      -DTALVEN_BUILD_TESTS=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
                  --target talven talven-bench-generate demo_tables
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${talven_pgo_instrumented} ${talven_pgo_generator}
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)

  add_custom_command(
    OUTPUT ${talven_pgo_stamp}
    COMMAND ${CMAKE_COMMAND}
            -DTALVEN=${talven_pgo_instrumented}
            -DGENERATOR=${talven_pgo_generator}
            -DEXTRACT_CODES=${PROJECT_SOURCE_DIR}/bench/extract-codes
            -DTABLES_SOURCE=${PROJECT_SOURCE_DIR}/data/demo-tables
            -DTABLES=${talven_pgo_train_dir}/data/demo-tables
            -DDEMO_DIR=${PROJECT_SOURCE_DIR}/data/demo
            -DWORK_DIR=${talven_pgo_train_dir}/training
            -DPROFILE_DIR=${talven_pgo_profile_dir}
            -DSTAMP=${talven_pgo_stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/pgo_train.cmake
    DEPENDS ${talven_pgo_instrumented} ${talven_pgo_generator}
            ${PROJECT_SOURCE_DIR}/cmake/pgo_train.cmake
    COMMENT "Training talven's profile")
  add_custom_target(talven_pgo_profile DEPENDS ${talven_pgo_stamp})
endif()

# Compiles `target` (a library or executable of src/) with the training profile, when active.
function(talven_profile_use target)
  if(NOT talven_pgo_active)
    return()
  endif()
  target_compile_options(${target} PRIVATE
    -fprofile-use=${talven_pgo_profile_dir} -fprofile-prefix-path=${PROJECT_BINARY_DIR}
    -fprofile-partial-training -Wno-missing-profile -Wno-error=coverage-mismatch)
  add_dependencies(${target} talven_pgo_profile)
  get_target_property(sources ${target} SOURCES)
  set_source_files_properties(${sources} TARGET_DIRECTORY ${target}
                              PROPERTIES OBJECT_DEPENDS ${talven_pgo_stamp})
endfunction()

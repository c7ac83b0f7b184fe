# Runs the Windows talven.exe under wine and the Linux talven on every demo input, and checks
# that they write byte-identical files: the output, rsa.err, talvenp.log, rsa.res and
# diffghm.rsa. The Windows run is repeated with the tables directory given as `tables`,
# `tables\` and `tables/`, which must all find the same tables; a damaged table then shows the
# table path that each form gives. The Windows build's own demo table set must equal the Linux
# one.
#   cmake -DLINUX_BUILD=build/test -DWINDOWS_BUILD=build/windows -DDEMO_DIR=data/demo
#         [-DWINE=wine] [-DWINE_PREFIX=...] [-DWORK=...] -P cmake/windows_demo_check.cmake
cmake_minimum_required(VERSION 3.25)

foreach(required LINUX_BUILD WINDOWS_BUILD DEMO_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "windows_demo_check: -D${required}=... is needed")
  endif()
  get_filename_component(${required} "${${required}}" ABSOLUTE)
endforeach()
if(NOT DEFINED WINE)
  find_program(WINE NAMES wine64 wine REQUIRED)
endif()
if(NOT DEFINED WINE_PREFIX)
  set(WINE_PREFIX ${WINDOWS_BUILD}/wine-prefix)
endif()
if(NOT DEFINED WORK)
  set(WORK ${WINDOWS_BUILD}/demo-check)
endif()

set(linux_talven ${LINUX_BUILD}/src/run/talven)
set(windows_talven ${WINDOWS_BUILD}/src/run/talven.exe)
set(tables ${LINUX_BUILD}/data/demo-tables)
set(table_names arbredec.tab diag10cr.tab actecara.tab codegeog.tab)
foreach(file ${linux_talven} ${windows_talven})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "windows_demo_check: ${file} is missing: build it first")
  endif()
endforeach()
foreach(name ${table_names})
  foreach(dir ${tables} ${WINDOWS_BUILD}/data/demo-tables)
    if(NOT EXISTS ${dir}/${name})
      message(FATAL_ERROR "windows_demo_check: ${dir}/${name} is missing: build demo_tables")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${tables}/${name}
                          ${WINDOWS_BUILD}/data/demo-tables/${name}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "windows_demo_check: the Windows table tool built another ${name}")
  endif()
endforeach()
file(GLOB inputs ${DEMO_DIR}/*.rss)
if(NOT inputs)
  message(FATAL_ERROR "windows_demo_check: no .rss file in ${DEMO_DIR}")
endif()

set(fixed_now "2024-12-21 14:05")
set(run_files demo.rsa run/rsa.err run/talvenp.log run/rsa.res run/diffghm.rsa)
set(failures 0)

# A fresh directory holding the input as demo.rss, a copy of the tables in tables/ and an
# empty run/ for the run files.
function(prepare dir input)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/run ${dir}/tables)
  file(COPY_FILE ${input} ${dir}/demo.rss)
  foreach(name ${table_names})
    file(COPY_FILE ${tables}/${name} ${dir}/tables/${name})
  endforeach()
endfunction()

# Runs talven in `dir` with relative arguments, so that the paths the files quote are the same
# on both systems; its output goes to files (a wine server started here would hold a pipe).
function(run_talven dir status_var)
  cmake_parse_arguments(ARG "WINDOWS" "TABLES" "" ${ARGN})
  set(environment TALVEN_RUN_DIR=run "TALVEN_NOW=${fixed_now}")
  if(ARG_WINDOWS)
    set(program ${WINE} ${windows_talven})
    list(APPEND environment WINEPREFIX=${WINE_PREFIX} WINEDEBUG=-all
         WINEDLLOVERRIDES=mscoree,mshtml=)
  else()
    set(program ${linux_talven})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment}
                          ${program} demo.rss demo.rsa ${ARG_TABLES}
                  WORKING_DIRECTORY ${dir}
                  INPUT_FILE /dev/null OUTPUT_FILE ${dir}.out ERROR_FILE ${dir}.out
                  RESULT_VARIABLE status)
  set(${status_var} ${status} PARENT_SCOPE)
endfunction()

foreach(input ${inputs})
  get_filename_component(stem ${input} NAME_WE)
  set(linux_dir ${WORK}/${stem}-linux)
  prepare(${linux_dir} ${input})
  run_talven(${linux_dir} linux_status TABLES tables)
  if(NOT EXISTS ${linux_dir}/demo.rsa)
    message(FATAL_ERROR "windows_demo_check: the Linux run on ${input} wrote no output")
  endif()

  set(form_index 0)
  foreach(form "tables" "tables\\" "tables/")
    math(EXPR form_index "${form_index} + 1")
    set(windows_dir ${WORK}/${stem}-windows-${form_index})
    prepare(${windows_dir} ${input})
    run_talven(${windows_dir} windows_status WINDOWS TABLES "${form}")
    set(differences "")
    if(NOT windows_status STREQUAL linux_status)
      list(APPEND differences "exit status ${windows_status}, Linux ${linux_status}")
    endif()
    foreach(file ${run_files})
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${linux_dir}/${file}
                              ${windows_dir}/${file}
                      RESULT_VARIABLE differs)
      if(differs)
        list(APPEND differences ${file})
      endif()
    endforeach()
    if(differences)
      message(SEND_ERROR "${stem}.rss, tables given as '${form}': differs from Linux in: "
                         "${differences} (see ${windows_dir})")
      math(EXPR failures "${failures} + 1")
    else()
      message(STATUS "${stem}.rss, tables given as '${form}': status ${windows_status}, "
                     "the 5 files byte-identical to Linux")
    endif()
  endforeach()
endforeach()

# talven-explain tells the same on both systems; its console text ends its lines with CR+LF on
# Windows, as console programs there do.
set(linux_explain ${LINUX_BUILD}/tools/talven-explain/talven-explain)
set(windows_explain ${WINDOWS_BUILD}/tools/talven-explain/talven-explain.exe)
if(EXISTS ${linux_explain} AND EXISTS ${windows_explain})
  foreach(input ${inputs})
    get_filename_component(stem ${input} NAME_WE)
    set(dir ${WORK}/${stem}-linux)
    execute_process(COMMAND ${linux_explain} demo.rss tables WORKING_DIRECTORY ${dir}
                    INPUT_FILE /dev/null OUTPUT_FILE ${dir}.explain ERROR_FILE ${dir}.explain
                    RESULT_VARIABLE linux_status)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${WINE_PREFIX} WINEDEBUG=-all
                            WINEDLLOVERRIDES=mscoree,mshtml= ${WINE} ${windows_explain}
                            demo.rss tables
                    WORKING_DIRECTORY ${dir}
                    INPUT_FILE /dev/null OUTPUT_FILE ${dir}.explain-windows
                    ERROR_FILE ${dir}.explain-windows
                    RESULT_VARIABLE windows_status)
    file(READ ${dir}.explain linux_text HEX)
    file(READ ${dir}.explain-windows windows_text HEX)
    # Every LF byte of the Linux text as CR+LF, compared byte for byte.
    string(REGEX REPLACE "(..)" "\\1 " linux_bytes "${linux_text}")
    string(REPLACE "0a " "0d 0a " linux_bytes "${linux_bytes}")
    string(REGEX REPLACE "(..)" "\\1 " windows_bytes "${windows_text}")
    if(NOT linux_status STREQUAL windows_status OR NOT linux_bytes STREQUAL windows_bytes)
      message(SEND_ERROR "talven-explain on ${stem}.rss: Windows (status ${windows_status}) "
                         "differs from Linux (status ${linux_status}): see ${dir}.explain*")
      math(EXPR failures "${failures} + 1")
    else()
      message(STATUS "talven-explain on ${stem}.rss: status ${windows_status}, the same text")
    endif()
  endforeach()
endif()

# The table path that each form gives, as the checksum failure quotes it: a separator is added
# only when the directory does not end with one. A table of three bytes fails its checksum.
list(GET inputs 0 input)
set(form_index 0)
foreach(form "tables" "tables\\" "tables/")
  math(EXPR form_index "${form_index} + 1")
  if(form STREQUAL "tables")
    set(prefix "tables\\")
  else()
    set(prefix "${form}")
  endif()
  set(dir ${WORK}/damaged-${form_index})
  prepare(${dir} ${input})
  file(WRITE ${dir}/tables/arbredec.tab "abc")
  run_talven(${dir} status WINDOWS TABLES "${form}")
  # Compared as hexadecimal: file(READ) as text would drop the CR of the line end.
  file(READ ${dir}/run/rsa.err errors HEX)
  set(expected "Probleme de CRC sur table ${prefix}arbredec.tab : 0 \r\n")
  string(HEX "${expected}" expected_hex)
  if(NOT status STREQUAL "1" OR NOT errors STREQUAL expected_hex)
    message(SEND_ERROR "tables given as '${form}': status ${status}, rsa.err bytes ${errors}, "
                       "expected status 1 and the bytes ${expected_hex}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "tables given as '${form}': the damaged table is ${prefix}arbredec.tab")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "windows_demo_check: ${failures} Windows run(s) differ from Linux")
endif()

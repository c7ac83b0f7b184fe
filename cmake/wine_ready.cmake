# Readies wine for the Windows test suite (run by CTest before the tests):
#   cmake -DWINE=... -DWINESERVER=... -DPREFIX=... -P wine_ready.cmake
# Starts the prefix's wine server with its output away from CTest's pipes (a server that a test
# started would hold that test's output open until the server ends), lingering 10 seconds after
# its last program so that the tests share one, then creates or updates the prefix.
file(MAKE_DIRECTORY ${PREFIX})
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
if(WINESERVER)
  execute_process(COMMAND ${WINESERVER} -p10
                  INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
endif()
execute_process(COMMAND ${WINE} wineboot --init
                INPUT_FILE /dev/null OUTPUT_FILE ${PREFIX}.log ERROR_FILE ${PREFIX}.log
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ ${PREFIX}.log log)
  message(FATAL_ERROR "wine could not prepare ${PREFIX} (status ${status}):\n${log}")
endif()
message(STATUS "wine prefix ${PREFIX} ready")

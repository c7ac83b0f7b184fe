# Renders every manual page as a reader of an 80-column terminal sees it and fails on any
# warning of the formatter (a table wider than the page, a line that cannot be set, a bad
# request), on an empty page, and on a page that lacks a section it must have.
#   cmake -DMAN=man -DPAGES="a.1;b.5" -P check_pages.cmake
cmake_minimum_required(VERSION 3.25)

set(failures 0)
foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 ${MAN} --warnings -l ${page}
                  OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
  get_filename_component(name ${page} NAME)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(SEND_ERROR "${name}: status ${status}: ${warnings}")
    math(EXPR failures "${failures} + 1")
  endif()
  foreach(section NAME DESCRIPTION "SEE ALSO")
    if(NOT text MATCHES "\n${section}\n")
      message(SEND_ERROR "${name}: no ${section} section")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} problem(s) in the manual pages")
endif()

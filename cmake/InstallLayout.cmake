# The installed layout, after GNUInstallDirs:
#   bin/                          talven (the working-directory build), talven-tables, talven-explain,
#                                 talven-report
#   share/man/man1, man5          talven(1), talven-tables(1), talven-explain(1), talven-report(1),
#                                 talven-tables(5)
#   share/talven/demo/            the demo inputs and their expected grouping
#   share/talven/demo-tables/     the demo table set, compiled
#   share/talven/demo-tables-source/  its text source
#   share/doc/talven/             README.md, FORMAT.md, copyright, changelog
#   share/lintian/overrides/      talven: the demo sources are Latin-1 on purpose (not on Windows)
#
# The Windows zip is an install component of its own, `portable`, left out of a plain
# `cmake --install`: the build-tree talven.exe (run files beside it), the tools, the
# compiled demo tables, the demo inputs and README.txt, all in one directory.
set(TALVEN_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/talven)
set(TALVEN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/talven)
set(TALVEN_PORTABLE_COMPONENT portable)

# talven_install_portable(FILES|TARGETS|DIRECTORY ... [DESTINATION dir]): what the Windows zip
# holds of a subdirectory's files, at `dir` inside the zip (its top by default). Nothing outside
# a Windows build.
function(talven_install_portable kind)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DESTINATION" "" ${ARGN})
  if(NOT ARG_DESTINATION)
    set(ARG_DESTINATION .)
  endif()
  if(kind STREQUAL "TARGETS")
    install(TARGETS ${ARG_UNPARSED_ARGUMENTS} RUNTIME DESTINATION ${ARG_DESTINATION}
            COMPONENT ${TALVEN_PORTABLE_COMPONENT} EXCLUDE_FROM_ALL)
  else()
    install(${kind} ${ARG_UNPARSED_ARGUMENTS} DESTINATION ${ARG_DESTINATION}
            COMPONENT ${TALVEN_PORTABLE_COMPONENT} EXCLUDE_FROM_ALL)
  endif()
endfunction()

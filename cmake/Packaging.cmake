# The documentation installed beside the programs, and the packages made of the install:
#   Linux:   talven_VERSION_amd64.deb and talven-VERSION-Linux.tar.gz (the default install)
#   Windows: talven-VERSION-win64.zip (the `portable` component, see InstallLayout.cmake)
# `cmake --workflow --preset packages` and `--preset windows-packages` make them (README).

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/tools/talven-tables/FORMAT.md
              ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${TALVEN_DOC_DIR})

# The changelog carries the project's version; Debian wants it compressed, without a time
# stamp in the gzip header so that two builds give the same bytes.
set(talven_changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${talven_changelog} @ONLY)
find_program(TALVEN_GZIP gzip)
if(TALVEN_GZIP AND NOT WIN32)
  add_custom_command(
    OUTPUT ${talven_changelog}.gz
    COMMAND ${TALVEN_GZIP} -9nf -k ${talven_changelog}
    DEPENDS ${talven_changelog}
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(talven_changelog ALL DEPENDS ${talven_changelog}.gz)
  install(FILES ${talven_changelog}.gz DESTINATION ${TALVEN_DOC_DIR})
else()
  install(FILES ${talven_changelog} DESTINATION ${TALVEN_DOC_DIR})
endif()

# The Windows zip's README: a short text with CR+LF line ends, as Windows editors expect.
if(WIN32)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/windows-readme.txt.in talven_zip_readme)
  string(CONFIGURE "${talven_zip_readme}" talven_zip_readme @ONLY)
  string(REPLACE "\n" "\r\n" talven_zip_readme "${talven_zip_readme}")
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/README.txt "${talven_zip_readme}")
  talven_install_portable(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt)
endif()

set(CPACK_PACKAGE_NAME talven)
set(CPACK_PACKAGE_VENDOR "talven developers")
set(CPACK_PACKAGE_CONTACT "talven maintainers <talven@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch grouper for French hospital discharge data (PMSI)")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_ALL ${TALVEN_PORTABLE_COMPONENT})
  set(CPACK_ARCHIVE_PORTABLE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The extended description; CPack puts the summary above it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "talven reads a file of RSS (one line per RUM), checks every field, groups
each stay by walking a decision tree read from binary grouping tables and
writes one anonymised RSA line per stay, with an errors file, an execution
report, a history line and a file of grouping differences.
.
The package also holds talven-tables, which compiles, dumps and checks table
sets, talven-explain, which tells why each stay got its GHM or its error,
talven-report, which gives the month at a glance as an HTML page and CSV files,
a demo table set and demo inputs under /usr/share/talven.")
endif()

include(CPack)

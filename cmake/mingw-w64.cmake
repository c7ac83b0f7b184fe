# Cross-compiles talven into 64-bit Windows executables with the mingw-w64 toolchain, and runs
# the tests under wine. Every executable is linked statically, so that it needs nothing
# installed on the Windows machine beside itself.
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALVEN_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${TALVEN_MINGW_TRIPLET}-g++ ${TALVEN_MINGW_TRIPLET}-g++-posix
             REQUIRED)
# GoogleTest's own project enables C as well.
find_program(CMAKE_C_COMPILER NAMES ${TALVEN_MINGW_TRIPLET}-gcc ${TALVEN_MINGW_TRIPLET}-gcc-posix
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TALVEN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TALVEN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C99 formatted output of the mingw runtime rather than the system DLL's, so that "%6.2f",
# "%ld" and the rest give the same bytes as on Linux.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest runs the Windows test executables (and the test tools they start) under wine, in a
# wine prefix of the build directory's own, quietly and without the installers of optional
# components.
find_program(TALVEN_WINE NAMES wine64 wine)
find_program(TALVEN_WINESERVER NAMES wineserver)
if(TALVEN_WINE)
  set(TALVEN_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "wine prefix of the tests")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${TALVEN_WINE_PREFIX} WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml= ${TALVEN_WINE})
endif()

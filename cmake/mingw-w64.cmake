# Cross build of korvconv.exe with Debian's mingw-w64 compiler (the POSIX
# threads flavour, whose C++ library has std::thread and friends).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORV_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KORV_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run through wine when it is there. Wine turns Windows names
# into Unix ones through the Unix locale's character set, so it runs in a
# UTF-8 locale whatever the caller's is (C.UTF-8 comes with the C library):
# in the C locale a name outside ASCII could not cross. wine_start.sh makes
# again a start that wine ends before the program runs. The 64-bit loader
# itself, where Debian keeps it off PATH: its `wine` picks the 32-bit one
# once wine32 is installed, which must start the 64-bit one in turn for
# every test program and fails outright in a prefix made without wine32.
find_program(KORV_WINE_LOADER NAMES wine64 wine PATHS /usr/lib/wine)
if(KORV_WINE_LOADER)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env LC_ALL=C.UTF-8 /bin/sh
      ${CMAKE_CURRENT_LIST_DIR}/wine_start.sh ${KORV_WINE_LOADER})
endif()

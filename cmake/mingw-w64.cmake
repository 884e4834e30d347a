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

# Test programs run through wine when it is there, in the wine environment
# of wine_env.sh: the build's own prefix unless WINEPREFIX names one, quiet,
# in a UTF-8 locale. wine_start.sh makes again a start that wine ends before
# the program runs. KORV_WINE_ENV is that environment for wine's other
# programs (wineserver).
find_program(KORV_WINE NAMES wine64 wine)
if(KORV_WINE)
  set(KORV_WINE_ENV /bin/sh ${CMAKE_CURRENT_LIST_DIR}/wine_env.sh ${CMAKE_BINARY_DIR}/wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORV_WINE_ENV} /bin/sh
      ${CMAKE_CURRENT_LIST_DIR}/wine_start.sh ${KORV_WINE})
endif()

# Cross build of korvconv.exe with Debian's mingw-w64 compiler (the POSIX
# threads flavour, whose C++ library has std::thread and friends): for
# 64-bit Windows, or for 32-bit Windows where targets/windows-x86.cmake has
# set KORV_MINGW_PROCESSOR to i686 before it includes this file.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT KORV_MINGW_PROCESSOR)
  set(KORV_MINGW_PROCESSOR x86_64)
endif()
# As Windows names the machine (the archive's name says it).
if(KORV_MINGW_PROCESSOR STREQUAL "i686")
  set(CMAKE_SYSTEM_PROCESSOR x86)
else()
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
endif()

set(KORV_MINGW_PREFIX ${KORV_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${KORV_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KORV_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run through wine: a 64-bit one under wine's 64-bit loader,
# a 32-bit one under `wine`, the 32-bit loader.
include(${CMAKE_CURRENT_LIST_DIR}/wine_emulator.cmake)

# For a Windows toolchain file: its test programs run through wine when it
# is there, in the wine environment of wine_env.sh (the build's own prefix
# unless WINEPREFIX names one, quiet, in a UTF-8 locale); wine_start.sh
# makes again a start that wine ends before the program runs.
# KORV_WINE_ENV is that environment for wine's other programs (wineserver).
# A 64-bit program runs under wine's 64-bit loader itself, where Debian
# keeps it off PATH: its `wine` script picks the 32-bit loader once wine32
# is installed, which must start the 64-bit one in turn for every test
# program and fails outright in a prefix made without wine32.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  find_program(KORV_WINE_LOADER NAMES wine64 wine PATHS /usr/lib/wine)
else()
  find_program(KORV_WINE_LOADER NAMES wine)
endif()
if(KORV_WINE_LOADER)
  set(KORV_WINE_ENV /bin/sh ${CMAKE_CURRENT_LIST_DIR}/wine_env.sh ${CMAKE_BINARY_DIR}/wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORV_WINE_ENV} /bin/sh
      ${CMAKE_CURRENT_LIST_DIR}/wine_start.sh ${KORV_WINE_LOADER})
endif()

# For a Windows toolchain file: its test programs run through wine when it
# is there, in the wine environment of wine_env.sh (the build's own prefix
# unless WINEPREFIX names one, quiet, in a UTF-8 locale); wine_start.sh
# makes again a start that wine ends before the program runs.
# KORV_WINE_ENV is that environment for wine's other programs (wineserver).
# KORV_WINE_NAMES, when the toolchain sets it, names the wine to look for.
if(NOT KORV_WINE_NAMES)
  set(KORV_WINE_NAMES wine64 wine)
endif()
find_program(KORV_WINE NAMES ${KORV_WINE_NAMES})
if(KORV_WINE)
  set(KORV_WINE_ENV /bin/sh ${CMAKE_CURRENT_LIST_DIR}/wine_env.sh ${CMAKE_BINARY_DIR}/wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORV_WINE_ENV} /bin/sh
      ${CMAKE_CURRENT_LIST_DIR}/wine_start.sh ${KORV_WINE})
endif()

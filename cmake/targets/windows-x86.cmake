# 32-bit Windows (i686 and later), with mingw-w64's i686 compiler; its
# tests run under 32-bit wine.
set(KORV_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/../mingw-w64.cmake)

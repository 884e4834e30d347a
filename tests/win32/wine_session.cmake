# Starts the wine session the Windows tests run in, before the first of them.
# The first wine process of a session starts wine's own programs (services,
# the desktop), and they keep that process's standard error open for as long
# as the session lasts: were that process a test, CTest would wait for its
# output to end until the test timed out, however soon it had passed. So the
# session is started here with its output on the null device, and the server
# kept for PERSIST seconds after the last wine process, so the gaps between
# the tests never end it.
# Run as: cmake -DWINESERVER=... -DWINE=<the emulator, ;-list>
#               -DWINE_ENV=<wine's environment, ;-list> -DPERSIST=N -P this
function(wineserver)
  execute_process(COMMAND ${WINE_ENV} ${WINESERVER} ${ARGN} INPUT_FILE /dev/null OUTPUT_FILE /dev/null
                  ERROR_FILE /dev/null RESULT_VARIABLE result TIMEOUT 10)
  set(result ${result} PARENT_SCOPE)
endfunction()

wineserver(-p${PERSIST})
if(NOT result EQUAL 0)
  # A server runs already. One whose last process has ended is going, with
  # its session, in a few seconds: a session the tests joined now would end
  # under them. One that stays this long has programs (or a persistence) of
  # its own, and its session serves the tests.
  wineserver(-w)
  if(result EQUAL 0)
    wineserver(-p${PERSIST})
  endif()
endif()
if(result EQUAL 0)
  message(STATUS "wineserver started, kept ${PERSIST} s after the last wine process")
else()
  message(STATUS "a wineserver that stays runs already: its session serves the tests")
endif()
# Any program starts the session; wineboot is the one meant for it.
execute_process(COMMAND ${WINE} wineboot
                INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
                RESULT_VARIABLE booted)
if(NOT booted EQUAL 0)
  message(FATAL_ERROR "wine could not start its session (wineboot: ${booted})")
endif()

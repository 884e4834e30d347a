# Renders the manual page with man at 80 columns and fails on any warning of
# the formatter or any line wider than that, and checks that man's indexer
# can read its NAME line.
#   cmake -DMANUAL=<page> -P manual_page.cmake
# With -DLINT=ON: mandoc's lint instead, failing on any warning.
# Without the tool the check ends as skipped, naming the package.
if(LINT)
  find_program(mandoc_program mandoc)
  if(NOT mandoc_program)
    message("skipped: mandoc is not installed (apt-get install mandoc)")
    return()
  endif()
  execute_process(COMMAND ${mandoc_program} -T lint -W warning ${MANUAL}
                  RESULT_VARIABLE status OUTPUT_VARIABLE lint ERROR_VARIABLE lint)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mandoc -T lint (status ${status}):\n${lint}")
  endif()
  return()
endif()
foreach(tool IN ITEMS man lexgrog)
  find_program(${tool}_program ${tool})
  if(NOT ${tool}_program)
    message("skipped: ${tool} is not installed (apt-get install man-db)")
    return()
  endif()
endforeach()
execute_process(COMMAND man --warnings -l ${MANUAL}
                RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man -l ${MANUAL} (status ${status}):\n${warnings}")
endif()
if(NOT page MATCHES "EXIT STATUS" OR NOT page MATCHES "korvconv v1")
  message(FATAL_ERROR "the rendered page lacks its sections or its version:\n${page}")
endif()
# A literal line (a command, a message) is never filled to the width: one
# too long would be wrapped by the reader's terminal in the middle of a word.
# In ASCII, one character a column.
execute_process(COMMAND man -E ascii -l ${MANUAL} OUTPUT_VARIABLE ascii_page ERROR_QUIET)
string(REPEAT "[^\n]" 81 too_wide)
string(REGEX MATCH "[^\n]*${too_wide}[^\n]*" wide_line "${ascii_page}")
if(NOT wide_line STREQUAL "")
  message(FATAL_ERROR "a line of the page is wider than 80 columns:\n${wide_line}")
endif()
execute_process(COMMAND lexgrog ${MANUAL} RESULT_VARIABLE status OUTPUT_VARIABLE whatis)
if(NOT status EQUAL 0 OR NOT whatis MATCHES "korvconv - ")
  message(FATAL_ERROR "lexgrog cannot read the NAME line (status ${status}): ${whatis}")
endif()

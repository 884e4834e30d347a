# Renders the manual page with man at 80 columns and fails on any warning of
# the formatter, and checks that man's indexer can read its NAME line.
#   cmake -DMANUAL=<page> -P manual_page.cmake
execute_process(COMMAND man --warnings -l ${MANUAL}
                RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man -l ${MANUAL} (status ${status}):\n${warnings}")
endif()
if(NOT page MATCHES "EXIT STATUS" OR NOT page MATCHES "korvconv v1")
  message(FATAL_ERROR "the rendered page lacks its sections or its version:\n${page}")
endif()
execute_process(COMMAND lexgrog ${MANUAL} RESULT_VARIABLE status OUTPUT_VARIABLE whatis)
if(NOT status EQUAL 0 OR NOT whatis MATCHES "korvconv - ")
  message(FATAL_ERROR "lexgrog cannot read the NAME line (status ${status}): ${whatis}")
endif()

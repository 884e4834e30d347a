# Installs the build into a fresh prefix and checks what a sysop gets: the
# binary in bin/, the manual in share/man/man1/ where man finds it, and a
# manual that names the version the binary reports, and the binary at work
# on a copy of the installed sample named with -C.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<fresh dir> -DMANUAL=<source page> -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}): ${errors}")
endif()

set(program ${PREFIX}/bin/korvconv)
set(page ${PREFIX}/share/man/man1/korvconv.1)
if(NOT EXISTS ${program} OR IS_DIRECTORY ${program})
  message(FATAL_ERROR "no ${program}")
endif()
if(NOT EXISTS ${page})
  message(FATAL_ERROR "no ${page}")
endif()
file(READ ${page} installed)
file(READ ${MANUAL} source)
if(NOT installed STREQUAL source)
  message(FATAL_ERROR "${page} differs from ${MANUAL}")
endif()

# Without man the rest is checked, and the test ends as skipped.
find_program(man_program man)
if(man_program)
  execute_process(COMMAND ${man_program} -M ${PREFIX}/share/man -w korvconv
                  RESULT_VARIABLE status OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT found STREQUAL page)
    message(FATAL_ERROR "man does not find the installed page (${status}): '${found}'")
  endif()
endif()

execute_process(COMMAND ${program} --version RESULT_VARIABLE status OUTPUT_VARIABLE version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${program} --version failed (${status})")
endif()
if(NOT installed MATCHES "\n\\.Os ([^\n]*)\n")
  message(FATAL_ERROR "the manual has no .Os line")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL version)
  message(FATAL_ERROR "the manual says '${CMAKE_MATCH_1}', the binary '${version}'")
endif()

# The installed binary works on an add-on directory named with -C, from
# another current directory, as a sysop runs it from PATH.
set(addon ${PREFIX}-addon)
file(REMOVE_RECURSE ${addon})
file(COPY ${PREFIX}/share/doc/korvconv/examples/sample/ DESTINATION ${addon})
file(WRITE ${PREFIX}-answers "sysop\n\n")
execute_process(COMMAND ${program} -C ${addon} WORKING_DIRECTORY ${PREFIX}
                INPUT_FILE ${PREFIX}-answers RESULT_VARIABLE status
                OUTPUT_VARIABLE screen ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "${program} -C ${addon} ended with ${status}: ${errors}\n${screen}")
endif()
set(expected "C:\\DOORS\\LORD\\\r\nC:\\DOORS\\LORD\\KORVELLA\\\r\nSYSOP\r\nIronhold Keep BBS\r\n")
string(APPEND expected "Ravenshadow\r\nMarta Okonkwo\r\n7\r\n11\r\n2\r\n1234567\r\n125000\r\n42\r\n1500\r\n")
# Compared as files: file(READ) would not keep the CR of each line end.
file(WRITE ${PREFIX}-expected "${expected}")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${PREFIX}-expected ${addon}/KORVELLA.DAT
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${addon}/KORVELLA.DAT is not the sample's conversion")
endif()
if(EXISTS ${PREFIX}/bin/KORVELLA.DAT OR EXISTS ${PREFIX}/KORVELLA.DAT)
  message(FATAL_ERROR "the run wrote beside the binary or in the current directory")
endif()
file(REMOVE_RECURSE ${addon} ${PREFIX}-answers ${PREFIX}-expected)
if(NOT man_program)
  message("skipped: no man to look the page up with (apt-get install man-db)")
endif()

# Installs the build into a fresh prefix and checks what a sysop gets: the
# binary in bin/, the manual in share/man/man1/ where man finds it, and a
# manual that names the version the binary reports.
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
if(NOT man_program)
  message("skipped: no man to look the page up with (apt-get install man-db)")
endif()

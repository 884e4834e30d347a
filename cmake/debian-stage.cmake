# Run by CPack for each package once its files are laid out; it changes
# only the Debian package's tree: the manual page compressed as Debian keeps
# manual pages, and the copyright file, the changelog and the lintian
# override added.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/korvconv)

# gzip -9n: the best compression, and no name or time stamp in the header,
# so the same page gives the same bytes.
function(korv_gzip from to)
  execute_process(COMMAND ${CPACK_KORV_GZIP} -9nc ${from} OUTPUT_FILE ${to} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${from} failed (${status})")
  endif()
  file(CHMOD ${to} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

set(page ${root}/share/man/man1/korvconv.1)
korv_gzip(${page} ${page}.gz)
file(REMOVE ${page})
korv_gzip(${CPACK_KORV_CHANGELOG} ${doc}/changelog.gz)

function(korv_add from to)
  get_filename_component(dir ${to} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${from} ${to})
  file(CHMOD ${to} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

korv_add(${CPACK_KORV_COPYRIGHT} ${doc}/copyright)
korv_add(${CPACK_KORV_LINTIAN_OVERRIDES} ${root}/share/lintian/overrides/korvconv)

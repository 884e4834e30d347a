# korv_require_vterm(<who> <way out>): the imported target PkgConfig::VTERM
# for libvterm, found through pkg-config; when either is missing the
# configure stops naming the Debian packages that bring them.
function(korv_require_vterm who way_out)
  if(TARGET PkgConfig::VTERM)
    return()
  endif()
  find_package(PkgConfig QUIET)
  if(NOT PkgConfig_FOUND)
    message(FATAL_ERROR "${who} find libvterm through pkg-config: "
                        "apt-get install pkg-config libvterm-dev (${way_out}).")
  endif()
  pkg_check_modules(VTERM QUIET IMPORTED_TARGET GLOBAL vterm)
  if(NOT VTERM_FOUND)
    message(FATAL_ERROR "${who} need libvterm: apt-get install libvterm-dev (${way_out}).")
  endif()
endfunction()

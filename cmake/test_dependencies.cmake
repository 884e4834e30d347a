# What the tests need: GoogleTest, and libvterm (through pkg-config) for the
# terminal the screen tests run the program in. Missing, the configure stops
# and names the Debian packages, or says how to build the product alone.
set(korv_without_tests "or configure with -DBUILD_TESTING=OFF to build korvconv alone")

find_package(GTest QUIET)
if(NOT GTest_FOUND)
  message(FATAL_ERROR "The tests need GoogleTest: apt-get install libgtest-dev "
                      "(${korv_without_tests}).")
endif()
include(GoogleTest)

find_package(PkgConfig QUIET)
if(NOT PkgConfig_FOUND)
  message(FATAL_ERROR "The tests find libvterm through pkg-config: apt-get install pkg-config "
                      "libvterm-dev (${korv_without_tests}).")
endif()
pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
if(NOT VTERM_FOUND)
  message(FATAL_ERROR "The tests need libvterm: apt-get install libvterm-dev "
                      "(${korv_without_tests}).")
endif()

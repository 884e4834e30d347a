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

include(${CMAKE_CURRENT_LIST_DIR}/vterm.cmake)
korv_require_vterm("The tests" "${korv_without_tests}")

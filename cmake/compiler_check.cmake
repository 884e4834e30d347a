# The run-time error places come from std::source_location. Compilers that
# claim C++20 without it (clang 14 with the GNU C++ library of GCC 12) would
# fail deep in the build; say so at the configure instead.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
  #include <source_location>
  int main() { return static_cast<int>(std::source_location::current().line()) == 0; }
]] KORV_HAS_SOURCE_LOCATION)
if(NOT KORV_HAS_SOURCE_LOCATION)
  message(FATAL_ERROR
    "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} (${CMAKE_CXX_COMPILER}) cannot compile "
    "std::source_location with this C++ library. GCC 12 or clang 16 can: for clang, "
    "apt-get install clang-16 and configure with CC=clang-16 CXX=clang++-16 in a fresh build "
    "directory.")
endif()

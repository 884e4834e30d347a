# Every target of the project builds with these warnings on. They are errors
# only where CMAKE_COMPILE_WARNING_AS_ERROR says so (the developer presets and
# CI), so a newer compiler's new warning never breaks a user's build.
function(korv_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
    -Wnull-dereference -Wdouble-promotion -Wformat=2)
endfunction()

# A static library of a subsystem folder; its headers are included by their
# path from the top of the source tree ("rtl/dosfile.h").
function(korv_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  korv_warnings(${name})
endfunction()

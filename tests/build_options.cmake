# Configures the source tree afresh as a user would, in one of the cases
# below, and checks the outcome: which targets a build would make, or the
# error that names the missing Debian package.
#   cmake -DCASE=<name> -DSOURCE_DIR=<tree> -DWORK_DIR=<fresh dir>
#         -DC_COMPILER=<cc> -DCXX_COMPILER=<c++> [-DTOOLCHAIN=<file>] -P build_options.cmake
# TOOLCHAIN: the cross build's own toolchain file, for the Linux cases.
#
# case                        options and environment       expected
# product_alone               tests off, GoogleTest and     configures; korvconv is the
#                             pkg-config hidden             only program
# tests_need_googletest       GoogleTest hidden             stops: libgtest-dev
# tests_need_pkg_config       pkg-config hidden             stops: pkg-config libvterm-dev
# tests_need_libvterm         no pkg-config module found    stops: libvterm-dev
# benchmarks_need_libvterm    tests off, benchmarks on,     stops: libvterm-dev
#                             no pkg-config module found
# windows_tests_need_googletest  the mingw-w64 cross build,  stops: googletest
#                             no GoogleTest sources         (skipped without mingw-w64)
set(no_modules ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${WORK_DIR}/no-modules PKG_CONFIG_PATH=)
set(environment "")
set(expected_error "")
if(CASE STREQUAL "product_alone")
  set(options -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
              -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON)
elseif(CASE STREQUAL "tests_need_googletest")
  set(options -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
  set(expected_error "apt-get install libgtest-dev")
elseif(CASE STREQUAL "tests_need_pkg_config")
  set(options -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON)
  set(expected_error "apt-get install pkg-config libvterm-dev")
elseif(CASE STREQUAL "tests_need_libvterm")
  set(options "")
  set(environment ${no_modules})
  set(expected_error "apt-get install libvterm-dev")
elseif(CASE STREQUAL "benchmarks_need_libvterm")
  set(options -DBUILD_TESTING=OFF -DKORV_BENCHMARKS=ON)
  set(environment ${no_modules})
  set(expected_error "apt-get install libvterm-dev")
elseif(CASE STREQUAL "windows_tests_need_googletest")
  find_program(mingw_compiler x86_64-w64-mingw32-g++-posix)
  if(NOT mingw_compiler)
    message("skipped: no mingw-w64 cross compiler (apt-get install g++-mingw-w64-x86-64-posix)")
    return()
  endif()
  # The toolchain names its own compilers.
  set(C_COMPILER x86_64-w64-mingw32-gcc-posix)
  set(CXX_COMPILER x86_64-w64-mingw32-g++-posix)
  set(options -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-w64.cmake
              -DKORV_GTEST_SOURCE=${WORK_DIR}/no-googletest)
  set(expected_error "apt-get install googletest")
else()
  message(FATAL_ERROR "no case '${CASE}'")
endif()
if(TOOLCHAIN AND NOT CASE MATCHES "^windows_")
  list(APPEND options -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()

set(build ${WORK_DIR}/${CASE})
file(REMOVE_RECURSE ${build})
file(MAKE_DIRECTORY ${WORK_DIR}/no-modules)
execute_process(
  COMMAND ${environment} ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G "Unix Makefiles"
          -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} ${options}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(REPLACE "\n" " " flat_errors "${errors}")
string(REGEX REPLACE " +" " " flat_errors "${flat_errors}")

if(expected_error)
  if(status EQUAL 0)
    message(FATAL_ERROR "the configure succeeded; it should stop naming '${expected_error}'")
  endif()
  string(FIND "${flat_errors}" "${expected_error}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the configure failed without naming '${expected_error}':\n${errors}")
  endif()
  return()
endif()

if(NOT status EQUAL 0)
  message(FATAL_ERROR "the configure failed (${status}):\n${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target help
                RESULT_VARIABLE status OUTPUT_VARIABLE targets)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list the targets of ${build}")
endif()
if(NOT targets MATCHES "\\.\\.\\. korvconv\n")
  message(FATAL_ERROR "no korvconv target:\n${targets}")
endif()
# Anything of the tests or the benchmarks: their programs and libraries.
foreach(target IN ITEMS _tests test_support fault_support fault_walk console_probe korvconv-fault
                        lock_stress lock_bench whole_run baseline growth terminal_output)
  if(targets MATCHES "\\.\\.\\. [a-z_]*${target}\n")
    message(FATAL_ERROR "a product-only build would make ${target}:\n${targets}")
  endif()
endforeach()

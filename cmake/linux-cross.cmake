# Cross build for one Linux machine with Debian's cross compiler
# (crossbuild-essential-ARCH), included by that machine's file in targets/,
# which sets KORV_TARGET_PROCESSOR (as `uname -m` names it there),
# KORV_TARGET_TRIPLE (the compiler's prefix), KORV_DEB_ARCH (the Debian
# architecture), KORV_TARGET_QEMU (the qemu-user program that runs its
# programs here; empty where they run as they are) and, where it is not the
# compiler's prefix, KORV_TARGET_MULTIARCH (the libraries' directory name).
#
# The libraries the build links come from the target's library root,
# build/roots/DEB-ARCH, made by scripts/target-root.sh from the Debian
# packages of that architecture. Every program is linked statically, as the
# binary a sysop copies is, so under qemu-user nothing needs the target's
# loader. The C library still loads its character set converters, and the
# shared C library they need, at run time: the emulated programs find the
# target's own in the root (GCONV_PATH, LD_LIBRARY_PATH), as they would on
# that machine. qemu's QEMU_LD_PREFIX is not used: it serves every absolute
# name from the root where the root has it, "/" itself included, and a walk
# of the directories from "/" would walk the root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${KORV_TARGET_PROCESSOR})

set(CMAKE_C_COMPILER ${KORV_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KORV_TARGET_TRIPLE}-g++)
if(NOT KORV_TARGET_MULTIARCH)
  set(KORV_TARGET_MULTIARCH ${KORV_TARGET_TRIPLE})
endif()
set(CMAKE_LIBRARY_ARCHITECTURE ${KORV_TARGET_MULTIARCH})

get_filename_component(KORV_TARGET_ROOT ${CMAKE_CURRENT_LIST_DIR}/../build/roots/${KORV_DEB_ARCH}
                       ABSOLUTE)
if(NOT EXISTS ${KORV_TARGET_ROOT}/.packages)
  message(FATAL_ERROR "The ${KORV_DEB_ARCH} build links the libraries of ${KORV_TARGET_ROOT}, "
                      "which is not made yet: bash scripts/target-root.sh ${KORV_DEB_ARCH} "
                      "${KORV_TARGET_ROOT} (or bash scripts/targets.sh, which makes it too).")
endif()
set(CMAKE_FIND_ROOT_PATH ${KORV_TARGET_ROOT} /usr/${KORV_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# libvterm's module, the target's and no other (unless the caller names
# the modules' directory itself).
if(NOT DEFINED ENV{PKG_CONFIG_LIBDIR})
  set(ENV{PKG_CONFIG_LIBDIR}
      ${KORV_TARGET_ROOT}/usr/lib/${KORV_TARGET_MULTIARCH}/pkgconfig:${KORV_TARGET_ROOT}/usr/share/pkgconfig)
endif()
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${KORV_TARGET_ROOT})
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

if(KORV_TARGET_QEMU)
  find_program(KORV_QEMU ${KORV_TARGET_QEMU})
  if(KORV_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env
        GCONV_PATH=${KORV_TARGET_ROOT}/usr/lib/${KORV_TARGET_MULTIARCH}/gconv
        LD_LIBRARY_PATH=${KORV_TARGET_ROOT}/lib/${KORV_TARGET_MULTIARCH}:${KORV_TARGET_ROOT}/usr/lib/${KORV_TARGET_MULTIARCH}
        ${KORV_QEMU})
  endif()
endif()

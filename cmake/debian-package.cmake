# The Debian package a sysop installs with dpkg or apt, made beside the
# Linux archive by the static preset: korvconv_VERSION_amd64.deb (and by
# each Linux target's preset, for its machine: _arm64, _armhf, _i386) with the
# static binary as /usr/bin/korvconv, the manual page compressed in
# /usr/share/man/man1, and the README, the sample add-on directory, the
# copyright file and the changelog in /usr/share/doc/korvconv. The files
# only a Debian package has are put into the package's tree by
# debian-stage.cmake, so the archive and cmake --install stay as they are.
set(CPACK_PACKAGE_CONTACT "korvconv maintainers <maintainers@users.noreply.c-seed-8b439e77.example>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Statically linked: no library of the system is needed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
# A cross build's machine (cmake/linux-cross.cmake); otherwise cpack asks
# the build machine's dpkg.
if(KORV_DEB_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${KORV_DEB_ARCH})
endif()
set(CPACK_PACKAGE_DESCRIPTION [=[
korvconv is the one-time upgrade tool of the Korvella, an add-on (IGM) of
the LORD door game on a bulletin-board system. It reads the add-on's
version 3.40 configuration, KORVELLA.CFG, asks once for the sysop's handle
in LORD, and writes the version 4.00 configuration, KORVELLA.DAT, beside it;
KORVELLA.CFG is never changed, and an earlier KORVELLA.DAT is replaced only
once the new one is complete.
.
Run it on the add-on's directory: korvconv -C /path/to/korvella
The screen is the add-on's DOS-style colour console, drawn on the terminal.]=])

find_program(KORV_GZIP gzip REQUIRED)
set(KORV_DEB_VERSION ${PROJECT_VERSION})
set(KORV_DEB_MAINTAINER ${CPACK_PACKAGE_CONTACT})
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog
               ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
# What the staging script needs, handed over through CPack's configuration.
set(CPACK_KORV_GZIP ${KORV_GZIP})
set(CPACK_KORV_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog)
set(CPACK_KORV_COPYRIGHT ${CMAKE_CURRENT_LIST_DIR}/debian/copyright)
set(CPACK_KORV_LINTIAN_OVERRIDES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-stage.cmake)

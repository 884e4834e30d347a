# The release archive a sysop downloads, korvconv-VERSION-SYSTEM-MACHINE
# (x86_64 here; a cross build's machine, as its toolchain file names it):
#
# Linux, a .tar.gz made by the static preset (cmake --workflow --preset
# static): the binary, the manual page, the README and the sample add-on
# directory, laid out as the install lays them out (bin/, share/man/man1/,
# share/doc/korvconv/) under one top directory.
#
# Beside the .tar.gz, the Debian package korvconv_VERSION_amd64.deb
# (debian-package.cmake).
#
# Windows, a .zip made by the windows preset (cmake --workflow --preset
# windows): korvconv.exe, the README, the manual page as korvconv.html and
# the sample add-on directory side by side under one top directory, ready to
# copy into an add-on directory.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" korv_platform)
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${korv_platform}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_SOURCE_GENERATOR "")
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-package.cmake)
else()
  set(CPACK_GENERATOR TGZ DEB)
  include(${CMAKE_CURRENT_LIST_DIR}/debian-package.cmake)
endif()
include(CPack)

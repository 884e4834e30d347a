# The release archive a sysop downloads: korvconv-VERSION-linux-x86_64.tar.gz
# with the binary, the manual page, the README and the sample add-on
# directory, laid out as the install lays them out (bin/, share/man/man1/,
# share/doc/korvconv/) under one top directory. Made by the static preset:
#   cmake --workflow --preset static
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" korv_platform)
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${korv_platform}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

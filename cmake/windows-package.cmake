# The Windows release archive: korvconv.exe, the sample configuration and the
# README side by side in one ZIP, ready to unpack into an add-on directory.
#   cmake --build --preset windows --target package
install(TARGETS korvconv RUNTIME DESTINATION . COMPONENT windows)
install(FILES ${PROJECT_SOURCE_DIR}/examples/sample/KORVELLA.CFG DESTINATION sample
        COMPONENT windows)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT windows)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME korvconv)
set(CPACK_PACKAGE_FILE_NAME korvconv-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL windows)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)

# The Windows archive's own layout: its files form a component of their own,
# so the install's Unix directories (bin/, share/) stay out of it.
install(TARGETS korvconv RUNTIME DESTINATION . COMPONENT windows)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/sample DESTINATION . COMPONENT windows)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT windows)
install(FILES ${PROJECT_SOURCE_DIR}/docs/screenshot-prompt.png ${PROJECT_SOURCE_DIR}/docs/screenshot.png
        DESTINATION docs COMPONENT windows)

set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL windows)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)

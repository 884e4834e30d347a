# The Windows archive's own layout: its files form a component of their own,
# so the install's Unix directories (bin/, share/) stay out of it.
install(TARGETS korvconv RUNTIME DESTINATION . COMPONENT windows)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/sample DESTINATION . COMPONENT windows)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT windows)
install(FILES ${PROJECT_SOURCE_DIR}/docs/screenshot-prompt.png ${PROJECT_SOURCE_DIR}/docs/screenshot.png
        DESTINATION docs COMPONENT windows)

# Windows has no man: the manual page the README points to goes into the
# archive as a page any browser opens, korvconv.html, rendered by mandoc.
find_program(KORV_MANDOC mandoc)
if(NOT KORV_MANDOC)
  message(FATAL_ERROR "The Windows archive's manual page is rendered by mandoc: apt-get install mandoc")
endif()
set(korv_manual_html ${CMAKE_CURRENT_BINARY_DIR}/korvconv.html)
add_custom_command(OUTPUT ${korv_manual_html}
                   COMMAND ${KORV_MANDOC} -T html ${PROJECT_SOURCE_DIR}/docs/korvconv.1 > ${korv_manual_html}
                   DEPENDS ${PROJECT_SOURCE_DIR}/docs/korvconv.1 VERBATIM)
add_custom_target(manual_html ALL DEPENDS ${korv_manual_html})
install(FILES ${korv_manual_html} DESTINATION . COMPONENT windows)

set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL windows)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)

# The Windows zip, qvedit-VERSION-win64.zip: cpack -G ZIP in a Windows build directory
# (cmake/mingw-w64-x86_64.cmake). Everything sits at the top of the zip, so that qvedit.exe
# and the demo generator run where the zip was unpacked, beside the user's data files.

# The manual pages as HTML, for a system without man.
find_program(QVEDIT_MANDOC mandoc REQUIRED)
set(QVEDIT_HTML_MANUALS)
foreach(page qvedit qvedit-demo)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${page}.html
    COMMAND ${QVEDIT_MANDOC} -Thtml -Ostyle=none ${page}.1 > ${page}.html
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page}.1
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  list(APPEND QVEDIT_HTML_MANUALS ${CMAKE_CURRENT_BINARY_DIR}/${page}.html)
endforeach()
add_custom_target(qvedit_manual_html ALL DEPENDS ${QVEDIT_HTML_MANUALS})

install(TARGETS qvedit qvedit-demo RUNTIME DESTINATION .)
install(FILES README.md LICENSE NEWS.md ${QVEDIT_HTML_MANUALS} DESTINATION .)

set(CPACK_PACKAGE_NAME qvedit)
set(CPACK_PACKAGE_VENDOR "the qvedit developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME qvedit-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)

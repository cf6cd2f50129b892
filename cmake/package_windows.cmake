# The Windows zip, qvedit-VERSION-win64.zip: cpack -G ZIP in a Windows build directory
# (cmake/mingw-w64-x86_64.cmake). Everything lies in one folder, qvedit-VERSION-win64, so
# that unpacking it anywhere gives one folder and nothing strewn about. The text files are
# for Windows users: README.txt says what applies on Windows, and LICENSE.txt and NEWS.txt
# have CR LF line ends and an extension that opens them.

# The manual pages as HTML, for a system without man, each with mandoc's stylesheet in it.
find_program(QVEDIT_MANDOC mandoc REQUIRED)
set(QVEDIT_HTML_MANUALS)
foreach(page qvedit qvedit-demo)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${page}.html
    COMMAND ${QVEDIT_MANDOC} -Thtml ${page}.1 > ${page}.html
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${page}.1
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  list(APPEND QVEDIT_HTML_MANUALS ${CMAKE_CURRENT_BINARY_DIR}/${page}.html)
endforeach()
add_custom_target(qvedit_manual_html ALL DEPENDS ${QVEDIT_HTML_MANUALS})

set(QVEDIT_ZIP_TEXTS ${CMAKE_CURRENT_BINARY_DIR}/zip)
configure_file(doc/README-windows.txt.in ${QVEDIT_ZIP_TEXTS}/README.txt @ONLY
  NEWLINE_STYLE CRLF)
configure_file(LICENSE ${QVEDIT_ZIP_TEXTS}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(NEWS.md ${QVEDIT_ZIP_TEXTS}/NEWS.txt @ONLY NEWLINE_STYLE CRLF)

install(TARGETS qvedit qvedit-demo RUNTIME DESTINATION .)
install(FILES ${QVEDIT_ZIP_TEXTS}/README.txt ${QVEDIT_ZIP_TEXTS}/LICENSE.txt
  ${QVEDIT_ZIP_TEXTS}/NEWS.txt ${QVEDIT_HTML_MANUALS} DESTINATION .)

set(CPACK_PACKAGE_NAME qvedit)
set(CPACK_PACKAGE_VENDOR "the qvedit developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME qvedit-${PROJECT_VERSION}-win64)
# The one folder, named as the zip is.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

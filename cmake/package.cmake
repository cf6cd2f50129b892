# A Debian package of the installed files: cpack -G DEB in a build directory (README).

# The package's own Debian documents, the licence as Debian's copyright file and a changelog in
# Debian's form, go into the package alone (cmake/package_files.cmake.in): a distribution
# that packages qvedit writes its own, and a plain install has NEWS.md and no Debian files.
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
# The release date in the changelog's form (RFC 5322: "Thu, 24 Dec 2026 00:00:00 +0000").
execute_process(COMMAND date -u -R -d "${QVEDIT_RELEASE_DATE} 00:00:00"
  OUTPUT_VARIABLE QVEDIT_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  COMMAND ${QVEDIT_GZIP} -9 -n -c changelog > changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_custom_target(qvedit_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
set(QVEDIT_PACKAGE_DOCUMENTS ${CMAKE_CURRENT_BINARY_DIR}/copyright
  ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
set(QVEDIT_LINTIAN_OVERRIDES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides)
set(QVEDIT_PACKAGE_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(QVEDIT_PACKAGE_DATADIR ${CMAKE_INSTALL_DATADIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/package_files.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/package_files.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/package_files.cmake)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package_archive.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/package_archive.cmake @ONLY)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/package_archive.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_PACKAGE_NAME qvedit)
set(CPACK_PACKAGE_VENDOR "the qvedit developers")
set(CPACK_PACKAGE_CONTACT "qvedit developers <qvedit@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "qvedit prints the four header values of a level of the NES puzzle game
Quorvanestone, offers to change each of them in place in the ROM image,
reading every write back at once, and draws the level's map in 16 colours.
It also exports a level into a level dump file and opens such dumps.
It runs at a terminal or from a script. qvedit-demo writes a made-up
ROM image and its two data files, to try qvedit on.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's directories 0755 whatever the umask of the one who builds it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
# The sound library is loaded at the first tone, so the library scan cannot see it; without
# it the tones are silent. Debian 13 renamed its package (the 64-bit time transition).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2t64 | libasound2")
include(CPack)

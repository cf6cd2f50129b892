# A Debian package of the installed files: cpack -G DEB in a build directory (README).

# The package's own Debian documents, the licence as Debian's copyright file and NEWS.md as a
# changelog in Debian's form, are written by cpack alone, when the package is made
# (cmake/package_files.cmake.in), with CMake itself: a configure needs none of their tools,
# a distribution that packages qvedit writes its own, and a plain install has NEWS.md and no
# Debian files.
include(${CMAKE_CURRENT_LIST_DIR}/dates.cmake)
# The package's files carry this time, and its archives are made with it, whenever
# SOURCE_DATE_EPOCH does not say another: the same sources give the same bytes.
qvedit_epoch_of_day(QVEDIT_RELEASE_EPOCH "${QVEDIT_RELEASE_DATE}")
set(QVEDIT_PACKAGE_MAINTAINER "qvedit developers <qvedit@example.org>")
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
set(CPACK_PACKAGE_CONTACT "${QVEDIT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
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
# The sound library is loaded at the first tone, so the library scan cannot see it; without
# it the tones are silent. Debian 13 renamed its package (the 64-bit time transition). A
# build without sound (QVEDIT_SOUND=OFF) has no use for it.
if(QVEDIT_HAVE_ALSA)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2t64 | libasound2")
endif()
include(CPack)

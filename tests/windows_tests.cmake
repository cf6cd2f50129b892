# The tests of a Windows build (cmake/mingw-w64-x86_64.cmake): the unit tests, cross-built and
# run under Wine, and the Windows platform's own tests (platform/windows/). Whole runs of
# qvedit.exe on pipes and in a console are driven from the Linux build instead (wine/ there:
# configure it with QVEDIT_WINDOWS_PROGRAM), since their drivers are POSIX programs.

# Debian has no GoogleTest for MinGW: it is built here from Debian's sources (googletest).
set(QVEDIT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
  "GoogleTest's sources, built for the Windows tests")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${QVEDIT_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

file(GLOB_RECURSE QVEDIT_WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS *_test.cpp)
# Left out, each group for its reason:
#   e2e/, terminal/renderer_emulator_test.cpp, support/terminal_emulator.cpp: libvterm, which
#     Debian has for Linux only; the console of qvedit.exe is read through it from the Linux
#     build (wine/);
#   transcript/ whole runs, doc/, tools/, fault/, support/pipe_run.cpp, piped_session.cpp,
#     child_process.cpp: they start programs with fork and exec, as another user, with limits,
#     mounts and signals of POSIX; the same piped sessions of qvedit.exe run from the Linux
#     build (wine/), and the Windows faults have their own tests (platform/windows/);
#   files/posix/: the file layer's promises that only POSIX's means show (FIFOs, devices,
#     permission bits, rlimits, leases, flock locks, signals, errno values as faults); the
#     rest of files/ runs here, and platform/windows/ tests the same promises with Windows'
#     means;
#   level/level_editor_test.cpp, dump/level_dump_export_test.cpp: they take flock locks,
#     permission bits, rlimits and child processes of POSIX;
#   level/value_editors_test.cpp, files/file_witness_test.cpp: their file faults are errno
#     values (ENOSPC, EFBIG, EACCES), which mean other errors to Windows; the code above the
#     platform is the same, and the Wine sessions check the lines it tells the caller;
#   platform/posix/: the other platform.
set(QVEDIT_POSIX_ONLY_TESTS
  "/e2e/" "/fault/" "/doc/" "/tools/" "/platform/posix/" "/wine/"
  "/terminal/renderer_emulator_test.cpp$"
  "/transcript/"
  "/files/posix/" "/level/level_editor_test.cpp$"
  "/dump/level_dump_export_test.cpp$" "/level/value_editors_test.cpp$"
  "/files/file_witness_test.cpp$")
foreach(pattern ${QVEDIT_POSIX_ONLY_TESTS})
  list(FILTER QVEDIT_WINDOWS_TEST_SOURCES EXCLUDE REGEX "${pattern}")
endforeach()
# Of transcript/, the transcript output's own unit tests run here; the rest are whole runs.
list(APPEND QVEDIT_WINDOWS_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/transcript/transcript_output_test.cpp)

add_executable(qvedit_tests ${QVEDIT_WINDOWS_TEST_SOURCES} support/temp_dir.cpp support/temp_dir_windows.cpp
  support/workspace.cpp support/run_end_throws.cpp)
target_include_directories(qvedit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qvedit_tests PRIVATE qvedit_core gtest gtest_main)
target_compile_options(qvedit_tests PRIVATE ${QVEDIT_WARNINGS})
target_link_options(qvedit_tests PRIVATE -static)
target_compile_definitions(qvedit_tests PRIVATE
  QVEDIT_VECTORS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/vectors"
  QVEDIT_VERSION="${PROJECT_VERSION}")

# Another program that holds a file with a sharing mode of its own choice, for the tests of
# sharing (platform/windows/file_safety_test.cpp, and wine/ of the Linux build); it lies beside
# qvedit_tests.exe.
add_executable(qvedit_file_holder platform/windows/file_holder.cpp)
target_compile_options(qvedit_file_holder PRIVATE ${QVEDIT_WARNINGS})
target_link_options(qvedit_file_holder PRIVATE -static)
add_dependencies(qvedit_tests qvedit_file_holder)

# The zip a Windows user unpacks: its layout, its texts' line ends, its manuals.
add_test(NAME WindowsZip.IsOneFolderOfProgramsManualsAndWindowsTexts
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DVERSION=${PROJECT_VERSION}
    -DCPACK=${CMAKE_CPACK_COMMAND} -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/windows_zip_test.cmake)
set_tests_properties(WindowsZip.IsOneFolderOfProgramsManualsAndWindowsTexts PROPERTIES
  TIMEOUT 120)

# Wine in a prefix of this build directory's own, its server started once before the tests
# and stopped after them; every test requires the fixture.
set(QVEDIT_WINE_RUN ${CMAKE_CURRENT_SOURCE_DIR}/support/wine_run)
set(QVEDIT_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set_target_properties(qvedit_tests PROPERTIES
  CROSSCOMPILING_EMULATOR "${QVEDIT_WINE_RUN};${QVEDIT_WINE_PREFIX}")
add_test(NAME Wine.Start COMMAND ${QVEDIT_WINE_RUN} ${QVEDIT_WINE_PREFIX} --start)
add_test(NAME Wine.Stop COMMAND ${QVEDIT_WINE_RUN} ${QVEDIT_WINE_PREFIX} --stop)
set_tests_properties(Wine.Start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(Wine.Stop PROPERTIES FIXTURES_CLEANUP wine)
# Found when the tests are run, after the fixture has made the prefix (the build does not
# run Wine).
gtest_discover_tests(qvedit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
  PROPERTIES FIXTURES_REQUIRED wine)

# The Windows programs' resources: an application manifest (Windows 10 and later, long paths,
# run as the invoker) and the version information that Properties, Details shows, compiled
# with windres (CMake's RC language) and linked into each program.
enable_language(RC)
foreach(program qvedit qvedit-demo)
  set(QVEDIT_PROGRAM ${program})
  if(program STREQUAL qvedit)
    set(QVEDIT_PROGRAM_DESCRIPTION "qvedit: ${PROJECT_DESCRIPTION}")
  else()
    set(QVEDIT_PROGRAM_DESCRIPTION "qvedit-demo: write a made-up workspace to try qvedit on")
  endif()
  configure_file(cmake/windows/program.manifest.in
    ${CMAKE_CURRENT_BINARY_DIR}/resources/${program}.manifest @ONLY)
  configure_file(cmake/windows/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/resources/${program}.rc
    @ONLY)
  target_sources(${program} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/resources/${program}.rc)
endforeach()

# The hardening a distribution gives its programs, applied by the build itself so that a plain
# CMake build is as safe as a distribution's: stack protector, fortified C library calls,
# position-independent code, a read-only relocation table bound at start-up. Each where the
# compiler and the linker take it. Where a distribution's own flags already choose one of these
# (its CXXFLAGS or CPPFLAGS, say -fno-stack-protector or a _FORTIFY_SOURCE level), its choice
# stands.

# CMake reads CXXFLAGS and LDFLAGS from the environment at the first configure, but not
# CPPFLAGS, which is where distributions put -D_FORTIFY_SOURCE; taken the same way here.
set(QVEDIT_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING
  "Preprocessor flags for every target (taken from CPPFLAGS at the first configure)")
separate_arguments(qvedit_cppflags UNIX_COMMAND "${QVEDIT_CPPFLAGS}")
add_compile_options(${qvedit_cppflags})

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
option(QVEDIT_HARDEN "Build with the stack protector, fortified calls and bind-now relro" ON)
if(QVEDIT_HARDEN AND NOT WIN32)
  set(qvedit_given "${CMAKE_CXX_FLAGS} ${QVEDIT_CPPFLAGS}")
  foreach(flag -fstack-protector-strong -fstack-clash-protection)
    string(REGEX REPLACE "^-f(.*-protect)[a-z-]*$" "-f(no-)?\\1" family "${flag}")
    string(MAKE_C_IDENTIFIER "QVEDIT_COMPILER${flag}" flag_known)
    check_cxx_compiler_flag("${flag}" ${flag_known})
    if(${flag_known} AND NOT qvedit_given MATCHES "${family}")
      add_compile_options(${flag})
    endif()
  endforeach()
  # Fortification needs the optimiser (and the C library warns without it), and sanitizers
  # replace the same calls. A level given by the distribution's flags stays.
  string(FIND "${qvedit_given}" "_FORTIFY_SOURCE" qvedit_fortify_given)
  if(qvedit_fortify_given EQUAL -1 AND NOT QVEDIT_SANITIZE)
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  endif()
  foreach(flag -Wl,-z,relro -Wl,-z,now)
    string(MAKE_C_IDENTIFIER "QVEDIT_LINKER${flag}" flag_known)
    check_linker_flag(CXX "${flag}" ${flag_known})
    if(${flag_known})
      add_link_options(${flag})
    endif()
  endforeach()
endif()

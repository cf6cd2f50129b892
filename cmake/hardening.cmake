# The hardening a distribution gives its programs, applied by the build itself so that a plain
# CMake build is as safe as a distribution's: stack protector, stack clash protection,
# fortified C library calls, position-independent programs, a read-only relocation table bound
# at start-up. Each where the compiler and the linker take it, and each only where the flags
# given to the build (CXXFLAGS, CPPFLAGS, LDFLAGS) say nothing about that feature: what they
# choose stands, and nothing they carry is added a second time. QVEDIT_HARDEN=OFF adds none
# of it, PIE included: a distribution that switches hardening features off by leaving their
# flags out (Debian's hardening=-all, say) sets it, and gets exactly its own flags.

# CMake reads CXXFLAGS and LDFLAGS from the environment at the first configure, but not
# CPPFLAGS, which is where distributions put -D_FORTIFY_SOURCE; taken the same way here. Those
# of its words that CXXFLAGS already carries (debhelper copies CPPFLAGS into CXXFLAGS) are not
# given twice.
set(QVEDIT_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING
  "Preprocessor flags for every target (taken from CPPFLAGS at the first configure)")
separate_arguments(qvedit_cppflags UNIX_COMMAND "${QVEDIT_CPPFLAGS}")
separate_arguments(qvedit_cxxflags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
foreach(flag ${qvedit_cppflags})
  if(NOT flag IN_LIST qvedit_cxxflags)
    add_compile_options(${flag})
  endif()
endforeach()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
option(QVEDIT_HARDEN
  "Add the hardening flags (stack protector, fortified calls, PIE, bind-now relro) that the given flags do not choose"
  ON)
if(QVEDIT_HARDEN AND NOT WIN32)
  set(qvedit_given "${CMAKE_CXX_FLAGS} ${QVEDIT_CPPFLAGS}")
  set(qvedit_given_link "${CMAKE_EXE_LINKER_FLAGS}")
  # Each compiler flag, and what in the given flags means that its feature is chosen already.
  set(flags -fstack-protector-strong -fstack-clash-protection)
  set(families "-f(no-)?stack-protector" "-f(no-)?stack-clash-protection")
  foreach(flag family IN ZIP_LISTS flags families)
    string(MAKE_C_IDENTIFIER "QVEDIT_COMPILER${flag}" flag_known)
    if(NOT qvedit_given MATCHES "${family}")
      check_cxx_compiler_flag("${flag}" ${flag_known})
      if(${flag_known})
        add_compile_options(${flag})
      endif()
    endif()
  endforeach()
  # Fortification needs the optimiser (and the C library warns without it), and sanitizers
  # replace the same calls. A level given by the distribution's flags stays.
  if(NOT qvedit_given MATCHES "_FORTIFY_SOURCE" AND NOT QVEDIT_SANITIZE)
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  endif()
  # Position-independent programs, unless the flags choose (-fPIE, -no-pie, a specs file).
  if(NOT " ${qvedit_given} ${qvedit_given_link} " MATCHES
     " (-f(no-)?(pie|PIE)|-(no-)?pie) |pie[-a-z]*\\.specs")
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
  endif()
  set(flags -Wl,-z,relro -Wl,-z,now)
  set(families "-z[, ]*(no)?relro" "-z[, ]*(now|lazy)")
  foreach(flag family IN ZIP_LISTS flags families)
    string(MAKE_C_IDENTIFIER "QVEDIT_LINKER${flag}" flag_known)
    if(NOT qvedit_given_link MATCHES "${family}")
      check_linker_flag(CXX "${flag}" ${flag_known})
      if(${flag_known})
        add_link_options(${flag})
      endif()
    endif()
  endforeach()
endif()

# cmake -DSOURCE=<tree> -DWORK=<dir> -DCXX=<compiler> -P build_switches.cmake
# Configures the tree as distributions do, with their flags in the environment, and reads the
# flags the build then gives the compiler and the linker (the Makefiles' flags.make and
# link.txt): with QVEDIT_HARDEN=ON the build adds each hardening flag that the given flags say
# nothing about and never a second copy of one they carry; with QVEDIT_HARDEN=OFF it adds none,
# PIE included. And QVEDIT_SOUND=ON without the ALSA header stops the configure.

# Debian 12's dpkg-buildflags, as debhelper's cmake build passes them: CPPFLAGS copied into
# CXXFLAGS and left in the environment too.
set(debian_cppflags "-Wdate-time -D_FORTIFY_SOURCE=2")
set(debian_all "-g -O2 -ffile-prefix-map=/build/qvedit=. -fstack-protector-strong -Wformat -Werror=format-security ${debian_cppflags}")
set(debian_all_ld "-Wl,-z,relro -Wl,-z,now")
set(debian_none "-g -O2 -ffile-prefix-map=/build/qvedit=. -Wdate-time")
set(upstream -fstack-protector-strong -fstack-clash-protection -D_FORTIFY_SOURCE=2 -fPIE
  -Wl,-z,relro -Wl,-z,now -pie)

set(failures 0)

# The times text holds flag, as a word.
function(count_of out text flag)
  string(REGEX REPLACE "([][+.*?^$()|\\\\])" "\\\\\\1" pattern "${flag}")
  string(REGEX MATCHALL "(^|[ =])${pattern}( |$)" found " ${text} ")
  list(LENGTH found n)
  set(${out} ${n} PARENT_SCOPE)
endfunction()

# case NAME HARDEN CXXFLAGS CPPFLAGS LDFLAGS then pairs of flag and expected count.
function(check_case name harden cxxflags cppflags ldflags)
  set(dir "${WORK}/${name}")
  file(REMOVE_RECURSE "${dir}")
  set(ENV{CXXFLAGS} "${cxxflags}")
  set(ENV{CPPFLAGS} "${cppflags}")
  set(ENV{LDFLAGS} "${ldflags}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${dir}" -G "Unix Makefiles"
      "-DCMAKE_CXX_COMPILER=${CXX}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
      -DQVEDIT_SOUND=OFF "-DQVEDIT_HARDEN=${harden}"
    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${name}: the configure failed:\n${said}")
    return()
  endif()
  file(READ "${dir}/CMakeFiles/qvedit.dir/flags.make" compile)
  file(READ "${dir}/CMakeFiles/qvedit.dir/link.txt" link)
  string(REGEX MATCH "CXX_FLAGS = [^\n]*" compile_flags "${compile}")
  string(REGEX MATCH "CXX_DEFINES = [^\n]*" defines "${compile}")
  # The link line repeats the compiler's flags: the linker's are counted there, the others in
  # the compiler's.
  set(expected ${ARGN})
  while(expected)
    list(POP_FRONT expected flag times)
    if(flag MATCHES "^-Wl,|^-pie$")
      count_of(n "${link}" "${flag}")
    else()
      count_of(n "${compile_flags} ${defines}" "${flag}")
    endif()
    if(NOT n EQUAL times)
      message(SEND_ERROR "${name}: ${flag} is given ${n} times, not ${times}:\n"
        "${compile_flags}\n${defines}\n${link}")
    endif()
  endwhile()
endfunction()

# Nothing given: the build hardens on its own.
set(each_once)
foreach(flag ${upstream})
  list(APPEND each_once ${flag} 1)
endforeach()
check_case(nothing-given ON "" "" "" ${each_once})

# Debian's hardening=+all: what it carries once, what it says nothing about added.
check_case(debian-hardened ON "${debian_all}" "${debian_cppflags}" "${debian_all_ld}"
  -fstack-protector-strong 1 -D_FORTIFY_SOURCE=2 1 -Wdate-time 1 -Wl,-z,relro 1 -Wl,-z,now 1
  -fstack-clash-protection 1)

# Debian's hardening=-all with QVEDIT_HARDEN=OFF: none of upstream's, PIE included.
set(none_at_all)
foreach(flag ${upstream})
  list(APPEND none_at_all ${flag} 0)
endforeach()
check_case(hardening-off OFF "${debian_none} -specs=/usr/share/dpkg/no-pie-compile.specs" "-Wdate-time"
  "-specs=/usr/share/dpkg/no-pie-link.specs" ${none_at_all} -Wdate-time 1)

# A feature the flags switch off stays off, the others are added.
check_case(chosen-off ON "-O2 -fno-stack-protector -U_FORTIFY_SOURCE" "" "-Wl,-z,lazy"
  -fstack-protector-strong 0 -fno-stack-protector 1 -D_FORTIFY_SOURCE=2 0 -Wl,-z,now 0
  -Wl,-z,relro 1 -fstack-clash-protection 1)

# QVEDIT_SOUND=ON where the ALSA header cannot be found (no system headers at all): the
# configure stops and names the package, instead of building a silent qvedit.
set(ENV{CXXFLAGS} "-nostdinc")
set(ENV{CPPFLAGS} "")
set(ENV{LDFLAGS} "")
file(REMOVE_RECURSE "${WORK}/no-sound-header")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}/no-sound-header"
    -G "Unix Makefiles" "-DCMAKE_CXX_COMPILER=${CXX}" -DBUILD_TESTING=OFF -DQVEDIT_SOUND=ON
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(status EQUAL 0 OR NOT said MATCHES "libasound2-dev.*-DQVEDIT_SOUND=OFF")
  message(SEND_ERROR "QVEDIT_SOUND=ON without the header: status ${status}:\n${said}")
endif()

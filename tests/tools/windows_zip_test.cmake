# The Windows zip as cpack makes it from the Windows build (cmake/package_windows.cmake),
# unpacked and looked at as a Windows user would: one folder of the zip's name with the two
# programs, the HTML manuals and the texts; the texts with CR LF line ends; the manuals saying
# what applies on Windows, with no link to a stylesheet that is not there.
#   cmake -DBUILD_DIR=... -DVERSION=... -DCPACK=... -P windows_zip_test.cmake
set(scratch ${BUILD_DIR}/zip-test)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch}/unpacked)
execute_process(COMMAND ${CPACK} -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake -B ${scratch}
  RESULT_VARIABLE made OUTPUT_VARIABLE said ERROR_VARIABLE said)
set(folder qvedit-${VERSION}-win64)
if(NOT made EQUAL 0 OR NOT EXISTS ${scratch}/${folder}.zip)
  message(FATAL_ERROR "cpack made no ${folder}.zip:\n${said}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${scratch}/${folder}.zip
  WORKING_DIRECTORY ${scratch}/unpacked RESULT_VARIABLE unpacked)
if(NOT unpacked EQUAL 0)
  message(FATAL_ERROR "${folder}.zip does not unpack")
endif()

set(failures "")
file(GLOB top RELATIVE ${scratch}/unpacked ${scratch}/unpacked/*)
if(NOT top STREQUAL folder)
  string(APPEND failures "the zip's top holds \"${top}\", not the one folder ${folder}\n")
endif()
file(GLOB_RECURSE files RELATIVE ${scratch}/unpacked/${folder} ${scratch}/unpacked/${folder}/*)
list(SORT files)
set(expected LICENSE.txt NEWS.txt README.txt qvedit-demo.exe qvedit-demo.html qvedit.exe
  qvedit.html)
if(NOT files STREQUAL expected)
  string(APPEND failures "the folder holds \"${files}\", not \"${expected}\"\n")
endif()

# Looked at byte for byte, in hex: each byte a pair and a blank.
foreach(text LICENSE.txt NEWS.txt README.txt)
  file(READ ${scratch}/unpacked/${folder}/${text} hex HEX)
  string(REGEX REPLACE "(..)" " \\1" bytes "${hex}")
  string(REPLACE " 0d 0a" "" lone "${bytes}")
  string(FIND "${lone}" " 0a" lf)
  string(FIND "${lone}" " 0d" cr)
  if(NOT lf EQUAL -1 OR NOT cr EQUAL -1 OR bytes STREQUAL lone)
    string(APPEND failures "${text} has a line end that is not CR LF\n")
  endif()
endforeach()

# A part each file must hold, and one it must not.
function(expect file part)
  file(READ ${scratch}/unpacked/${folder}/${file} content)
  string(FIND "${content}" "${part}" at)
  if(at EQUAL -1)
    set(failures "${failures}${file} does not hold \"${part}\"\n" PARENT_SCOPE)
  endif()
endfunction()
function(refuse file part)
  file(READ ${scratch}/unpacked/${folder}/${file} content)
  string(FIND "${content}" "${part}" at)
  if(NOT at EQUAL -1)
    set(failures "${failures}${file} holds \"${part}\"\n" PARENT_SCOPE)
  endif()
endfunction()
foreach(part "C:\\qvedit-${VERSION}-win64\\qvedit.exe" "cd /d \"%USERPROFILE%\\qvedit-demo\""
    "Set-Location" "%ERRORLEVEL%" "qvobj2.dat" "levels.dat" "tested under Wine"
    "Press any key to close this window.")
  expect(README.txt "${part}")
endforeach()
refuse(README.txt "apt ")
foreach(part "WINDOWS" "winmm.dll" "Press any key to close this window." "/?")
  expect(qvedit.html "${part}")
endforeach()
foreach(manual qvedit.html qvedit-demo.html)
  refuse(${manual} "stylesheet")
  expect(${manual} "<style>")
endforeach()
expect(qvedit-demo.html "cd /d")
expect(LICENSE.txt "MIT License")
expect(NEWS.txt "## ${VERSION}")

file(REMOVE_RECURSE ${scratch})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

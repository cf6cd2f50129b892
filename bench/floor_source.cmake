# Writes the floor program's source: the benchmark session's output bytes in one array, written
# with one write() and nothing else (bench/CMakeLists.txt runs it at build time). With EDIT set,
# the session changes the four header values of level 1, and the floor also does what every
# change must: it writes each value's bytes into the ROM image, flushes them to the disk and
# reads them back.
#   cmake -DQVEDIT=... -DMAKE_DEMO=... -DANSWERS=... -DWORK=... -DOUT=... [-DEDIT=1]
#     -P floor_source.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${MAKE_DEMO}" "${WORK}/workspace" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${QVEDIT}" WORKING_DIRECTORY "${WORK}/workspace"
  INPUT_FILE "${ANSWERS}" OUTPUT_FILE "${WORK}/session.out" COMMAND_ERROR_IS_FATAL ANY)
file(READ "${WORK}/session.out" hex HEX)
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
set(edits "")
if(EDIT)
  # Level 1's record offset is the first line of the level index; its four values as the
  # session types them: the time limit 300 (two bytes, low first), 5, 2 and 2.
  file(STRINGS "${WORK}/workspace/levels.dat" levels LIMIT_COUNT 1)
  string(STRIP "${levels}" record)
  string(CONCAT edits "#include <fcntl.h>\n#include <string.h>\n"
    "static int change(int fd, long at, const char* bytes, unsigned long count) {\n"
    "  char back[2];\n"
    "  return pwrite(fd, bytes, count, at) == (long)count && fsync(fd) == 0 &&\n"
    "         pread(fd, back, count, at) == (long)count && memcmp(back, bytes, count) == 0;\n"
    "}\n"
    "static int edits() {\n"
    "  const int fd = open(\"quorvane.nes\", O_RDWR);\n"
    "  return fd >= 0 && change(fd, ${record}, \"\\x2c\\x01\", 2) && change(fd, ${record} + 2, \"\\x05\", 1) &&\n"
    "         change(fd, ${record} + 3, \"\\x02\", 1) && change(fd, ${record} + 4, \"\\x02\", 1);\n"
    "}\n")
  set(call "edits() && ")
else()
  set(call "")
endif()
file(WRITE "${OUT}.new" "// Made by bench/floor_source.cmake.\n#include <unistd.h>\n" "${edits}"
  "static const unsigned char kOutput[] = {\n${bytes}\n};\n"
  "int main() { return ${call}write(1, kOutput, sizeof kOutput) == sizeof kOutput ? 0 : 1; }\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")

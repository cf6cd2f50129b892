# Writes the floor program's source: the benchmark session's output bytes in one array, written
# with one write() and nothing else (bench/CMakeLists.txt runs it at build time).
#   cmake -DQVEDIT=... -DMAKE_DEMO=... -DANSWERS=... -DWORK=... -DOUT=... -P floor_source.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${MAKE_DEMO}" "${WORK}/workspace" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${QVEDIT}" WORKING_DIRECTORY "${WORK}/workspace"
  INPUT_FILE "${ANSWERS}" OUTPUT_FILE "${WORK}/session.out" COMMAND_ERROR_IS_FATAL ANY)
file(READ "${WORK}/session.out" hex HEX)
# Sixteen bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.new" "// Made by bench/floor_source.cmake.\n#include <unistd.h>\n"
  "static const unsigned char kOutput[] = {\n${bytes}\n};\n"
  "int main() { return write(1, kOutput, sizeof kOutput) == sizeof kOutput ? 0 : 1; }\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")

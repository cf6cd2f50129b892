# The compiler warnings of every qvedit target, in the main build and in the fuzz build.
set(QVEDIT_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12's -Wrestrict gives false warnings inside libstdc++'s string concatenation when it
  # inlines deeply (-O2 and -O3: "." + std::string); GCC bug 105329, fixed in GCC 13.
  list(APPEND QVEDIT_WARNINGS -Wno-restrict)
endif()

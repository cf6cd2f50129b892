#pragma once

#include <string>
#include <vector>

namespace qv::test {

// qvedit.exe of the Windows build, run under Wine in this build's own prefix (wine_run).
inline std::vector<std::string> wineProgram() {
  return {QVEDIT_WINE_RUN, QVEDIT_WINE_PREFIX, QVEDIT_WINDOWS_PROGRAM};
}

}  // namespace qv::test

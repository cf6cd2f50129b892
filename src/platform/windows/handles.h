#pragma once

#include <windows.h>

namespace qv::platform::windows {

// The interface speaks of descriptors, as small numbers; here they stand for handles. 0, 1 and
// 2 are the standard input, output and error as the process has them now; the others are the
// handles this folder opened, each given a number of its own until it is closed.
HANDLE handleOf(int descriptor);
// Gives the handle a descriptor; -1 when there is none left (the handle is then closed).
int descriptorFor(HANDLE handle);
// Closes the handle behind the descriptor and frees its number.
void closeDescriptor(int descriptor);

// The descriptors' numbers: below the first are the standard streams.
inline constexpr int kFirstFileDescriptor = 3;

}  // namespace qv::platform::windows

/*
 * Keeps a table that lets small descriptor numbers stand for Windows handles. A slot's index plus
 * 3 is its descriptor, and a null slot is free. descriptorFor fills the lowest free slot, handleOf
 * looks it up, and closeDescriptor closes the handle and empties the slot for reuse.
 */
#include "platform/windows/handles.h"

#include <cstddef>
#include <vector>

namespace qv::platform::windows {
namespace {

// Far more than a run holds open at once; a number is never reused while its
// handle is open.
constexpr std::size_t kMostHandles = 1024;
std::vector<HANDLE> g_handles;

}  // namespace

HANDLE handleOf(int descriptor) {
  switch (descriptor) {
    case 0:
      return GetStdHandle(STD_INPUT_HANDLE);
    case 1:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case 2:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      break;
  }
  // Only negative numbers get this far, since 0 to 2 returned above.
  if (descriptor < kFirstFileDescriptor) {
    return INVALID_HANDLE_VALUE;
  }
  // Descriptor 5 is slot 2.
  const auto index = static_cast<std::size_t>(descriptor - kFirstFileDescriptor);
  return index < g_handles.size() && g_handles[index] != nullptr ? g_handles[index]
                                                                 : INVALID_HANDLE_VALUE;
}

int descriptorFor(HANDLE handle) {
  std::size_t index = 0;
  while (index < g_handles.size() && g_handles[index] != nullptr) {
    ++index;
  }
  // Reached only when all 1024 slots are taken, as a shorter table still grows below.
  if (index == kMostHandles) {
    CloseHandle(handle);
    return -1;
  }
  if (index == g_handles.size()) {
    g_handles.push_back(handle);
  } else {
    g_handles[index] = handle;
  }
  return static_cast<int>(index) + kFirstFileDescriptor;
}

void closeDescriptor(int descriptor) {
  if (descriptor < kFirstFileDescriptor) {
    return;
  }
  const auto index = static_cast<std::size_t>(descriptor - kFirstFileDescriptor);
  if (index < g_handles.size() && g_handles[index] != nullptr) {
    CloseHandle(g_handles[index]);
    g_handles[index] = nullptr;
  }
}

}  // namespace qv::platform::windows

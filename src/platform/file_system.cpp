/*
 * Hands out one shared FileSystem object, constructed on the first call.
 */
#include "platform/file_system.h"

namespace qv::platform {

FileSystem& systemFileSystem() {
  static FileSystem system;
  return system;
}

}  // namespace qv::platform

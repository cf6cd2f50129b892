/*
 * Maps each failure code to its fixed English message through a single stateless switch.
 */
#include "base/failure.h"

namespace qv {

// The views refer to string literals, so they stay valid for the whole run.
std::string_view messageText(Failure failure) {
  switch (failure) {
    case Failure::illegalFunctionCall:
      return "Illegal function call";
    case Failure::overflow:
      return "Overflow";
    case Failure::badFileNameOrNumber:
      return "Bad file name or number";
    case Failure::fileNotFound:
      return "File not found";
    case Failure::badFileMode:
      return "Bad file mode";
    case Failure::fileAlreadyOpen:
      return "File already open";
    case Failure::deviceIoError:
      return "Device I/O error";
    case Failure::diskFull:
      return "Disk full";
    case Failure::inputPastEndOfFile:
      return "Input past end of file";
    case Failure::badRecordNumber:
      return "Bad record number";
    case Failure::badFileName:
      return "Bad file name";
    case Failure::tooManyFiles:
      return "Too many files";
    case Failure::permissionDenied:
      return "Permission denied";
    case Failure::pathFileAccessError:
      return "Path/File access error";
    case Failure::pathNotFound:
      return "Path not found";
    // Named instead of a default, so a compiler that warns about unhandled enumerators can point
    // out a newly added code.
    case Failure::none:
      break;
  }
  // Reached by none and by values without an enumerator, such as static_cast<Failure>(7), which
  // the fixed 16-bit underlying type permits.
  return "Unprintable error";
}

}  // namespace qv

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::platform {

// The thin layer of file system calls under the file channels. Every call answers with the
// operating system's error number (0 for none); what an error means is decided above.

enum class FileAccess { readWrite, writeOnly, readOnly };

struct OpenedFile {
  int descriptor = -1;
  int error = 0;
};

// Opens the file named by the bytes of name, close-on-exec, never truncating; with
// createMissing a missing file is created empty (mode 0666 less the umask). The open itself
// never waits (no hang on a FIFO, a serial line or a file under lease); the descriptor it gives
// back blocks as usual.
OpenedFile openFile(const std::string& name, FileAccess access, bool createMissing);

enum class FileKind { regular, directory, fifo, characterDevice, blockDevice, other };

struct FileStatus {
  int error = 0;
  FileKind kind = FileKind::other;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

FileStatus statusOf(int descriptor);
// The status of the file a name leads to (following links).
FileStatus statusOfName(const std::string& name);

struct Transfer {
  std::size_t count = 0;  // bytes moved before the end or the error
  int error = 0;
};

// Reads up to count bytes from the 0-based offset, going on after short reads; fewer bytes
// without an error mean the end of the file.
Transfer readAt(int descriptor, std::uint64_t offset, char* buffer, std::size_t count);
// Writes count bytes at the 0-based offset, going on after short writes; it stops early only
// with an error, or with none when the file takes no further byte.
Transfer writeAt(int descriptor, std::uint64_t offset, const char* bytes, std::size_t count);

// Closes the descriptor; nothing can be done about a failure at this point.
void closeFile(int descriptor);

}  // namespace qv::platform

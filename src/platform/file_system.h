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
// back blocks as usual. Without followLinks a name that is a symbolic link fails with ELOOP.
OpenedFile openFile(const std::string& name, FileAccess access, bool createMissing,
                    bool followLinks = true);

enum class FileKind { regular, directory, fifo, characterDevice, blockDevice, other };

struct FileStatus {
  int error = 0;
  FileKind kind = FileKind::other;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t permissions = 0;  // the mode's permission bits, set-id and sticky bits included
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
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

// Flushes the file's written bytes and metadata to the disk (fsync), a directory's entries
// too when it was opened with openDirectoryOf; 0 or the error number.
int flushFile(int descriptor);

// Takes the exclusive advisory lock (flock) on the open file, trying again for up to waitMs
// milliseconds while another open file holds it; 0, EWOULDBLOCK when it stayed held, or the
// error number. unlockFile gives it up; closing the file does too.
int lockExclusive(int descriptor, int waitMs);
void unlockFile(int descriptor);

// The directory a name lies in: everything before its last slash, "." when it has none.
std::string directoryOf(const std::string& name);
// Opens the directory a name lies in, for flushing its entries.
OpenedFile openDirectoryOf(const std::string& name);

struct TemporaryFile {
  int descriptor = -1;
  std::string name;
  int error = 0;
};
// Creates a new, empty file of a name of its own in the directory the name lies in, for
// reading and writing, close-on-exec, with the permission bits 0666 less the umask.
TemporaryFile createFileBeside(const std::string& name);
// Gives the open file the owner and group, or the group alone, where the system allows it (a
// failure to change them is ignored) and then the permission bits of the status; 0 or the error
// number of the permission change.
int takeOwnerAndPermissions(int descriptor, const FileStatus& like);
// Puts the file from in the place of the name to, at once, replacing what to named (a link
// itself, never its target); 0 or the error number.
int renameFile(const std::string& from, const std::string& to);
// Removes the name; nothing can be done about a failure at this point.
void removeFile(const std::string& name);

}  // namespace qv::platform
